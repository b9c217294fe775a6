// The list view as screen readers see it: an object of its own whose
// children are its rows (list items), numbered 1..count as the rows stand
// now, and the events that tell clients what the selection and the current
// row did.
//
// Events name the list's object by its child id as the object id and the
// row by its number (see notifyAccessibleItem): EVENT_OBJECT_SELECTION when
// one row became the only selected one, EVENT_OBJECT_SELECTIONADD and
// SELECTIONREMOVE for rows added to and removed from a multiple selection
// (EVENT_OBJECT_SELECTIONWITHIN for the list when many changed at once),
// EVENT_OBJECT_FOCUS for the new current row while the list has the focus,
// EVENT_OBJECT_STATECHANGE for a row checked or cleared, and
// EVENT_OBJECT_REORDER for the list when rows come, go or are sorted.
#include <oleacc.h>

#include <algorithm>
#include <iterator>

#include "engine/controls/ControlClass.h"
#include "engine/controls/ListView.h"
#include "engine/controls/ListViewParts.h"
#include "engine/core/Accessible.h"
#include "engine/core/Messages.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace {

int truncated(float value) noexcept { return static_cast<int>(value); }

// More rows than this changed at once are told as one change within the list.
constexpr size_t kManyRows = 20;

// The text of a row beyond its name: each further column's text after its
// title, as "title: text", the columns separated by ", ".
std::wstring otherColumns(const ListView& list, int row) {
  std::wstring out;
  for (int column = 2; column <= list.columnCount(); ++column) {
    const std::wstring text = list.cellTextWide(row, column);
    if (text.empty()) continue;
    if (!out.empty()) out += L", ";
    const std::wstring& title = list.columns[static_cast<size_t>(column - 1)].title;
    if (!title.empty()) out += title + L": ";
    out += text;
  }
  return out;
}

}  // namespace

std::vector<int32_t> ListView::selectedRowSet() const noexcept {
  std::vector<int32_t> out;
  out.reserve(selection.size() + 1);
  for (const int32_t r : selection) {
    if (validRow(r) && rowAt(r).state == RowState::Selected) out.push_back(r);
  }
  if (validRow(currentRow) && rowAt(currentRow).state == RowState::Selected) out.push_back(currentRow);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

RECT ListView::rowClientRect(int row) const noexcept {
  const int left = absLeft + truncated(rowsArea.X) - barPosition(hScrollBar);
  const int top = absTop + truncated(rowsArea.Y) + (row - firstVisibleRow) * rowHeight - rowOffset();
  const int width = std::max(contentWidth, truncated(rowsClip().Width));
  return RECT{left, top, left + width, top + rowHeight};
}

bool ListView::rowInView(int row) const noexcept {
  const RECT place = rowClientRect(row);
  const RectF clip = rowsClip();
  const int clipTop = absTop + truncated(clip.Y);
  const int clipBottom = clipTop + truncated(clip.Height);
  return place.bottom > clipTop && place.top < clipBottom;
}

bool ListView::rowsActOnDoubleClick() const noexcept {
  return helper::hashTableGet(events.get(), XM_ITEMCLICK) || helper::hashTableGet(events.get(), WM_LBUTTONDBLCLK);
}

void ListView::describeRow(int row, AccessibleItemQuery& query) const noexcept {
  AccessibleFacts& facts = query.facts;
  facts.role = ROLE_SYSTEM_LISTITEM;
  facts.name = cellTextWide(row, 1);
  facts.description = otherColumns(*this, row);
  facts.states = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
  if (!singleSelectionFlag) facts.states |= STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE;
  if (rowAt(row).state == RowState::Selected) facts.states |= STATE_SYSTEM_SELECTED;
  if (checkBoxes && rowAt(row).checked) facts.states |= STATE_SYSTEM_CHECKED;
  if (!rowInView(row)) facts.states |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  if (rowsActOnDoubleClick()) facts.defaultAction = L"双击";
  query.place = rowClientRect(row);
}

// accSelect on a row, as far as the selection mode allows: taking the
// selection (or, in a single-selection list, the focus) selects the row as
// a press does and tells the program as a press tells it; adding and
// removing need a multiple selection; the focus alone moves the current row.
long ListView::selectRowFor(int row, long flags) noexcept {
  constexpr long kKnown =
      SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_EXTENDSELECTION | SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION;
  if (flags == 0 || (flags & ~kKnown)) return E_INVALIDARG;
  const bool take = flags & SELFLAG_TAKESELECTION;
  const bool add = flags & SELFLAG_ADDSELECTION;
  const bool remove = flags & SELFLAG_REMOVESELECTION;
  if ((take && (add || remove)) || (add && remove)) return E_INVALIDARG;
  if (flags & SELFLAG_EXTENDSELECTION) return E_INVALIDARG;  // no anchor to extend from is kept for clients
  if (singleSelectionFlag && (add || remove)) return E_INVALIDARG;

  // Each selection operation tells clients what it changed.
  const ControlRef self = ref;
  if (take || (singleSelectionFlag && (flags & SELFLAG_TAKEFOCUS))) {
    if (currentRow != row) {
      raiseEvent(XM_SELCHANGE, {row, currentRow});
      if (!controlAs<ListView>(self)) return S_OK;
    }
    selectedRow(row);
    if (!singleSelectionFlag) selection.assign(1, row);
  } else if (add) {
    addToSelection(row);
  } else if (remove) {
    removeFromSelection(row);
  }
  if (!(flags & SELFLAG_TAKEFOCUS)) return S_OK;
  ensureVisible(row);
  if (!singleSelectionFlag && currentRow != row) {
    // Told as a focus event while the list has the focus already; otherwise
    // taking the focus below tells of the new current row.
    ListSelectionReport report(*this);
    const int previous = currentRow;
    currentRow = row;
    if (validRow(previous)) table().drawRow(ref, previous, true);
    table().drawRow(ref, row, true);
  }
  if (!hasFocus()) {
    SetFocus(hwnd);
    dispatchToControl(self, WM_SETFOCUS, 1, static_cast<LPARAM>(self));
  }
  return S_OK;
}

// A row's default action, once the client's call has returned: a double
// click on the row, the row scrolled into view first, as the pointer gives
// it (the first click selects it and reports it, the second reports the
// double click and the click again).
void ListView::doubleClickRow(int row) noexcept {
  if (!validRow(row)) return;
  ensureVisible(row);
  const RECT place = rowClientRect(row);
  const RectF clip = rowsClip();
  int x = (place.left - absLeft) + std::min(columnWidth(1), truncated(clip.Width)) / 2;
  if (checkBoxes) x = std::max(x, truncated(rowsArea.X) + static_cast<int>(checkBoxSize.cx) + 6);
  const int y = std::clamp(static_cast<int>((place.top + place.bottom) / 2 - absTop), truncated(clip.Y),
                           truncated(clip.Y + clip.Height) - 1);
  const LPARAM point = MAKELPARAM(x, y);
  const ControlRef self = ref;
  for (const UINT message : {UINT{WM_LBUTTONDOWN}, UINT{WM_LBUTTONUP}, XM_CLICK, UINT{WM_LBUTTONDOWN},
                             UINT{WM_LBUTTONDBLCLK}, UINT{WM_LBUTTONUP}, XM_CLICK}) {
    if (!controlAs<ListView>(self)) return;
    dispatchToControl(self, message, message == XM_CLICK ? 0 : MK_LBUTTON, point);
  }
}

LRESULT ListView::answerAccessibleItem(WPARAM wParam, LPARAM lParam) noexcept {
  auto* query = reinterpret_cast<AccessibleItemQuery*>(wParam);
  if (!query) {
    doubleClickRow(static_cast<int>(lParam));
    return 1;
  }
  using Ask = AccessibleItemQuery::Ask;
  switch (query->ask) {
    case Ask::Count:
      query->count = rowCount();
      return 1;
    case Ask::Describe:
      if (!validRow(query->item)) return 0;
      describeRow(static_cast<int>(query->item), *query);
      return 1;
    case Ask::Select:
      query->result = validRow(query->item) ? selectRowFor(static_cast<int>(query->item), query->flags) : E_INVALIDARG;
      return 1;
    case Ask::DoDefaultAction:
      if (!validRow(query->item) || !rowsActOnDoubleClick()) {
        query->result = DISP_E_MEMBERNOTFOUND;
      } else {
        query->result = postMessage(XM_ACCESSIBLEITEM, 0, query->item) ? S_OK : E_FAIL;
      }
      return 1;
    case Ask::Focused:
      query->count = validRow(currentRow) ? currentRow : 0;
      return 1;
    case Ask::Selected: {
      const std::vector<int32_t> rowsNow = selectedRowSet();
      query->items.assign(rowsNow.begin(), rowsNow.end());
      return 1;
    }
    case Ask::HitTest: {
      int row = 0;
      const int where = locatePoint(query->point.x - absLeft, query->point.y - absTop, &row, nullptr, false, nullptr,
                                    nullptr);
      query->count = where == 2 && validRow(row) ? row : 0;
      return 1;
    }
  }
  return 0;
}

LRESULT ListView::answerAccessible(AccessibleFacts* facts) const noexcept {
  if (!facts) return 0;
  facts->role = ROLE_SYSTEM_LIST;
  facts->hasItems = true;
  if (!singleSelectionFlag) facts->states |= STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE;
  return 1;
}

// ---- Telling clients what an operation did ----

ListSelectionReport::ListSelectionReport(const ListView& list) noexcept : list_(list.ref) {
  listening_ = accessibleEventWanted(EVENT_OBJECT_SELECTION) || accessibleEventWanted(EVENT_OBJECT_SELECTIONADD) ||
               accessibleEventWanted(EVENT_OBJECT_SELECTIONREMOVE) ||
               accessibleEventWanted(EVENT_OBJECT_SELECTIONWITHIN) || accessibleEventWanted(EVENT_OBJECT_FOCUS);
  if (!listening_) return;
  before_ = list.selectedRowSet();
  current_ = list.currentRow;
}

ListSelectionReport::~ListSelectionReport() {
  if (!listening_) return;
  const ListView* list = controlAs<ListView>(list_);
  if (!list) return;
  const std::vector<int32_t> after = list->selectedRowSet();
  std::vector<int32_t> added, removed;
  std::set_difference(after.begin(), after.end(), before_.begin(), before_.end(), std::back_inserter(added));
  std::set_difference(before_.begin(), before_.end(), after.begin(), after.end(), std::back_inserter(removed));
  const int current = list->currentRow;
  if (current != current_ && list->validRow(current) && list->hasFocus()) {
    notifyAccessibleItem(EVENT_OBJECT_FOCUS, list_, current);
  }
  if (added.empty() && removed.empty()) return;
  if (after.size() == 1 && added.size() == 1) {
    notifyAccessibleItem(EVENT_OBJECT_SELECTION, list_, after.front());
  } else if (added.size() + removed.size() > kManyRows) {
    notifyAccessibleItem(EVENT_OBJECT_SELECTIONWITHIN, list_, 0);
  } else {
    for (const int32_t r : removed) notifyAccessibleItem(EVENT_OBJECT_SELECTIONREMOVE, list_, r);
    for (const int32_t r : added) notifyAccessibleItem(EVENT_OBJECT_SELECTIONADD, list_, r);
  }
}

}  // namespace engine
