// The list view's pointer handling and selection model: hot tracking, hover
// selection, presses and releases with single or multiple selection (Ctrl
// toggles, Shift extends from the anchor, a band dragged on empty space),
// check boxes, column resizing by a header divider, and the events.
#include <oleacc.h>

#include <algorithm>

#include "engine/controls/ControlClass.h"
#include "engine/controls/ListView.h"
#include "engine/controls/ListViewParts.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"

namespace engine {

namespace {

// The rows area is kept in floats while pointer positions are whole pixels.
int truncated(float value) noexcept { return static_cast<int>(value); }

// The modifier keys held: Ctrl 1, Shift 2, Alt 4. The host window hands a
// left press on without the message's key flags, so the keyboard is asked;
// a message that still carries them adds them.
int modifiersOf(WPARAM keys) noexcept {
  // The flags are combined with OR, so a key reported by both sources counts once.
  int flags = keyFlags();
  if (keys & MK_CONTROL) flags |= 1;
  if (keys & MK_SHIFT) flags |= 2;
  return flags;
}

// Presses compare the whole set of flags with these, so Ctrl and Shift together give 3, match
// neither and act as a plain press.
constexpr int kCtrl = 1;
constexpr int kShift = 2;

}  // namespace

// ---- Pointer moves ----

void ListView::onMouseLeave() noexcept {
  // A selected row keeps its look when the pointer leaves; just the hot tint is taken off.
  if (validRow(hotRow) && rowAt(hotRow).state == RowState::Hot) setRowStateAndDraw(hotRow, RowState::Normal, true);
  hotRow = 0;
  if (headerButtons && hotColumn) {
    table().drawHeader(ref, 0, HeaderLook::Normal, true);
    hotColumn = 0;
  }
}

// A running drag is handled first and ends the call. Otherwise the pointer either selects, with
// hover selection on, or moves the hot look between rows and header columns.
void ListView::onMouseMove(WPARAM keys, int px, int py) noexcept {
  const ListViewMethods& t = table();
  const bool leftHeld = keys == MK_LBUTTON;
  if (leftHeld && dragMode == ListDrag::ColumnResize) {
    RectF strip;
    // The strip covers both the old and the new line, so one redraw erases the first and draws the
    // second. From 100 to 110 it starts at 100 and is 11 wide.
    if (px > dragA) {
      strip = rectFromInts(dragA, truncated(rowsArea.Y), px - dragA + 1, truncated(rowsArea.Height));
    } else {
      // The line never passes the column's left edge.
      px = std::max(px, dragB - columnWidth(hotColumn));
      // dragB still holds where the divider was pressed, so dragB minus the column width is the
      // column's left edge: 180 - 80 stops the line at 100.
      strip = rectFromInts(px, truncated(rowsArea.Y), dragA - px + 1, truncated(rowsArea.Height));
    }
    // Must follow the strip, which needs the old position, and precede the drawing, which reads
    // the new one.
    dragA = px;
    t.drawDragFeedback(ref, strip, true, false, RectF{});
    return;
  }
  if (leftHeld && dragMode == ListDrag::Band) {
    const int left = truncated(rowsArea.X), top = truncated(rowsArea.Y);
    // Limits the band to pixels inside the rows area: a 200-pixel area at 0 allows 0 to 199. The
    // selection is not touched until the release.
    const int qx = std::clamp(px, left, left + truncated(rowsArea.Width) - 1);
    const int qy = std::clamp(py, top, top + truncated(rowsArea.Height) - 1);
    const RectF band = rectFromInts(std::min(qx, dragA), std::min(qy, dragB), std::abs(qx - dragA),
                                    std::abs(qy - dragB));
    t.drawDragFeedback(ref, rowsArea, false, true, band);
    return;
  }
  if (leftHeld && !hoverSelectFlag) return;

  int r = 0, c = 0, x = 0, y = 0;
  // The result is 1 for the header and 2 for the rows; 0 is handled as neither.
  const int where = t.locatePoint(ref, px, py, &r, &c, true, &x, &y);
  if (hoverSelectFlag) {
    if (where != 2 || r == currentRow) return;
    ListSelectionReport report(*this);
    // Raised before anything changes, so the handler gets the new row and the old one. It may
    // destroy the list, hence the isValid test before members are used again.
    raiseEvent(XM_SELCHANGE, {c ? r : 0, currentRow});
    if (!isValid()) return;
    if (validRow(currentRow)) setRowStateAndDraw(currentRow, RowState::Normal, true);
    currentRow = 0;
    if (isValidCell(r, c)) {
      setRowStateAndDraw(r, RowState::Selected, true);
      currentRow = hotRow = r;
    }
    return;
  }

  // The row left behind goes back to normal unless it is selected, but hotRow is cleared either
  // way.
  if (hotRow && hotRow != r) {
    if (validRow(hotRow) && rowAt(hotRow).state != RowState::Selected) {
      setRowStateAndDraw(hotRow, RowState::Normal, true);
    }
    hotRow = 0;
  }
  if (where == 0) {
    if (hotColumn && headerButtons) {
      t.drawHeader(ref, 0, HeaderLook::Normal, true);
      hotColumn = 0;
    }
    return;
  }
  if (where == 1) {
    int zoneColumn = 0;
    // Over a divider the column it resizes is highlighted, which need not be the one under the
    // pointer.
    if (t.hitDivider(ref, x, y, &zoneColumn, nullptr)) c = zoneColumn;
    if (c != hotColumn && headerButtons) {
      t.drawHeader(ref, c, HeaderLook::Hot, true);
      hotColumn = c;
    }
    return;
  }
  if (headerButtons && hotColumn) {
    SetCursor(cursor ? cursor : globals().defaultCursor);
    t.drawHeader(ref, 0, HeaderLook::Normal, true);
    hotColumn = 0;
  }
  if (isValidCell(r, c)) {
    // Just normal rows turn hot, so a selected row is not overwritten by the hover look.
    if (rowAt(r).state == RowState::Normal) setRowStateAndDraw(r, RowState::Hot, true);
    t.onHover(ref, r, c, x, y);
    hotRow = r;
  }
}

// ---- Presses ----

void ListView::onPress(bool left, WPARAM keys, int px, int py) noexcept {
  const ListViewMethods& t = table();
  int r = 0, c = 0, x = 0, y = 0;
  const int where = t.locatePoint(ref, px, py, &r, &c, true, &x, &y);
  // Drops a drag left over from an earlier press, whose release may not have arrived.
  dragMode = ListDrag::None;
  if (where == 0) return;
  if (where == 1) {
    if (!left) return;
    int column = 0, edge = 0;
    if (t.hitDivider(ref, x, y, &column, &edge)) {
      hotColumn = column;
      // Both start at the divider. During the drag dragA follows the pointer, while dragB keeps
      // the start for the left limit and for resizeColumn.
      dragA = dragB = truncated(static_cast<float>(edge - hScrollPos) - headerRect.X + 1);
      dragMode = ListDrag::ColumnResize;
      return;
    }
    if (c && headerButtons) t.drawHeader(ref, c, HeaderLook::Pressed, true);
    // Remembered so that onRelease raises a header click just when the button comes up over the
    // same column.
    hotColumn = c;
    return;
  }
  pressRow(left, keys, r, c, px, py);
}

// A check box hit is handled first and leaves the selection alone. Otherwise the change is
// announced, then applied by single selection, Shift, Ctrl or a plain press. The cell may be
// invalid, as on empty space, which a plain press uses to clear the selection.
void ListView::pressRow(bool left, WPARAM keys, int r, int c, int px, int py) noexcept {
  const ListViewMethods& t = table();
  const bool valid = isValidCell(r, c) != 0;
  hotRow = r;
  ListSelectionReport report(*this);

  if (valid && checkBoxes && r >= firstVisibleRow && r <= firstVisibleRow + visibleRowCount) {
    RectF place{};
    rowRect(r, &place);
    // Turns the row's place in the rows image into control coordinates, with the box 2 pixels in
    // and centred vertically. A row at 40, the area at 24, an offset of 5, a height of 20 and a
    // 16-pixel box give a top of 61.
    const int left0 = truncated(place.X + rowsArea.X) + 2;
    const int top0 = truncated(place.Y + rowsArea.Y) - rowOffset() +
                     (truncated(place.Height) - static_cast<int>(checkBoxSize.cy)) / 2;
    const RECT box{left0, top0, left0 + static_cast<int>(checkBoxSize.cx), top0 + static_cast<int>(checkBoxSize.cy)};
    if (PtInRect(&box, POINT{px, py})) {
      ListRow& item = rowAt(r);
      item.checked = item.checked ? 0 : 1;
      t.drawRow(ref, r, true);
      notifyAccessibleItem(EVENT_OBJECT_STATECHANGE, ref, r);
      // Raised after the toggle, so the event carries the new value. Nothing of the list is used
      // afterwards.
      raiseEvent(XM_CHECKCHANGE, {r, item.checked});
      return;
    }
  }

  if (currentRow != r) {
    raiseEvent(XM_SELCHANGE, {c ? r : 0, currentRow});
    if (!isValid()) return;
  }

  // Here currentRow alone records the selection; the selection list is not used.
  if (singleSelectionFlag) {
    if (currentRow != r) {
      if (validRow(currentRow)) setRowStateAndDraw(currentRow, RowState::Normal, true);
      currentRow = 0;
      if (valid) setRowStateAndDraw(r, RowState::Selected, true);
    }
    currentRow = r;
    return;
  }

  // A band can start on empty space or on an unselected row, but not on a selected one.
  if (left && (!valid || rowAt(r).state != RowState::Selected)) {
    dragMode = ListDrag::Band;
    dragA = px;
    dragB = py;
  }
  const int modifiers = modifiersOf(keys);
  if (modifiers == kShift) {
    if (valid) {
      // currentRow is the anchor. Rows outside the range lose their look here, and the list is
      // then rebuilt from the anchor to the pressed row.
      const int low = std::min(currentRow, r), high = std::max(currentRow, r);
      for (const int32_t s : selection) {
        if (s < low || s > high) setRowStateAndDraw(s, RowState::Normal, true);
      }
      selection.clear();
      const int step = r >= currentRow ? 1 : -1;
      // Runs in either direction and includes both ends: anchor 5 and row 2 give 5, 4, 3, 2.
      // Without an anchor it starts at 0, which validRow skips.
      for (int i = currentRow;; i += step) {
        if (validRow(i)) {
          if (rowAt(i).state != RowState::Selected) setRowStateAndDraw(i, RowState::Selected, true);
          selection.push_back(i);
        }
        if (i == r) break;
      }
    }
    // The anchor stays where it was.
    return;
  }
  if (modifiers == kCtrl) {
    if (valid) {
      int position = 0;
      if (findInSelection(r, &position)) {
        // findInSelection gives positions counted from 1.
        selection.erase(selection.begin() + (position - 1));
        setRowStateAndDraw(r, RowState::Normal, true);
      } else {
        selection.push_back(r);
        setRowStateAndDraw(r, RowState::Selected, true);
      }
    }
  } else if (left || !findInSelection(r, nullptr)) {
    // Reached by a plain left press, or by a right press on a row outside the selection. A right
    // press on a selected row keeps the whole selection.
    const bool wasSelected = findInSelection(r, nullptr) != 0;
    for (const int32_t s : selection) {
      if (s != r) setRowStateAndDraw(s, RowState::Normal, true);
    }
    selection.clear();
    // currentRow may be selected without being in the list, as after selectedRow, so it is reset
    // separately.
    if (validRow(currentRow) && currentRow != r) setRowStateAndDraw(currentRow, RowState::Normal, true);
    currentRow = 0;
    if (valid) {
      selection.push_back(r);
      if (!wasSelected) setRowStateAndDraw(r, RowState::Selected, true);
    }
  }
  // The pressed row becomes the anchor for the next Shift press, even when Ctrl has just
  // deselected it.
  currentRow = r;
}

// ---- Releases ----

void ListView::onRelease(bool left, int px, int py) noexcept {
  const ListViewMethods& t = table();
  int r = 0, c = 0, x = 0, y = 0;
  const int where = t.locatePoint(ref, px, py, &r, &c, true, &x, &y);
  const int mode = dragMode;
  dragMode = ListDrag::None;
  if (mode == ListDrag::ColumnResize) {
    t.resizeColumn(ref, hotColumn, dragB, px);
    if (headerButtons && hotColumn) t.drawHeader(ref, hotColumn, HeaderLook::Hot, true);
    return;
  }
  if (mode == ListDrag::Band) {
    ListSelectionReport report(*this);
    t.drawDragFeedback(ref, rowsArea, false, false, RectF{});
    const int left0 = truncated(rowsArea.X), top0 = truncated(rowsArea.Y);
    const int qx = std::clamp(px, left0, left0 + truncated(rowsArea.Width) - 1);
    // A band with both its start and its end beside the columns selects nothing.
    if (!t.columnAt(ref, dragA) && !t.columnAt(ref, qx)) return;
    const int qy = std::clamp(py, top0, top0 + truncated(rowsArea.Height) - 1);
    const int top = std::min(qy, dragB), bottom = std::max(qy, dragB);
    // From here dragA and dragB hold row numbers instead of pixels. With first visible row 3, 45
    // pixels down, offset 5 and row height 20, the row is 3 + 50 / 20 = 5.
    dragA = firstVisibleRow + (top - top0 + rowOffset()) / rowHeight;
    dragB = firstVisibleRow + (bottom - top0 + rowOffset()) / rowHeight;
    if (rows.empty()) return;
    for (int i = dragA; i <= dragB; ++i) {
      // The band adds to what is selected; skipping selected rows keeps them from being listed
      // twice.
      if (!validRow(i) || rowAt(i).state == RowState::Selected) continue;
      selection.push_back(i);
      setRowStateAndDraw(i, RowState::Selected, true);
    }
    return;
  }
  if (where == 1) {
    if (c && headerButtons) {
      t.drawHeader(ref, c, HeaderLook::Hot, true);
      if (c == hotColumn) raiseEvent(left ? XM_HEADERCLICK : XM_HEADERRCLICK, {c, x, y});
    }
    return;
  }
  if (where == 2) {
    const int event = left ? XM_ITEMCLICK : XM_ITEMRCLICK;
    // A click beside the columns or without a hot row is reported with zeros. Otherwise the row
    // must be both current and hot, so toggling a check box on a row that isn't current raises no
    // item click.
    if (!c || hotRow == 0) {
      raiseEvent(event, {0, 0, 0, 0});
    } else if (currentRow == hotRow) {
      raiseEvent(event, {currentRow, c, x, y});
    }
  }
}

// ---- Selection operations ----

uint32_t ListView::rowState(int row, std::optional<uint32_t> value) noexcept {
  if (!validRow(row)) return 0;
  // Stores the state alone: no redraw, and the selection list is not updated.
  if (value) rowAt(row).state = *value;
  return rowAt(row).state;
}

// Without a value this is just a query. With one it deselects the rest and makes that row current
// without adding it to the list; an invalid row, such as 0, leaves nothing selected.
int ListView::selectedRow(std::optional<int> row) noexcept {
  if (row) {
    ListSelectionReport report(*this);
    // Walks a copy, so the loop holds even if drawing a row changes the list.
    for (const int32_t s : std::vector<int32_t>(selection)) setRowStateAndDraw(s, RowState::Normal, true);
    selection.clear();
    if (validRow(currentRow)) setRowStateAndDraw(currentRow, RowState::Normal, true);
    currentRow = validRow(*row) ? *row : 0;
    if (currentRow) setRowStateAndDraw(currentRow, RowState::Selected, true);
  }
  // A press on empty space can leave an invalid number in currentRow, which is reported as 0.
  return validRow(currentRow) ? currentRow : 0;
}

int ListView::addToSelection(int row) noexcept {
  if (!validRow(row) || singleSelectionFlag) return 0;
  // A row already in the list counts as success and is not added twice.
  if (findInSelection(row, nullptr)) return 1;
  ListSelectionReport report(*this);
  selection.push_back(row);
  setRowStateAndDraw(row, RowState::Selected, true);
  return 1;
}

int ListView::removeFromSelection(int row) noexcept {
  if (!validRow(row)) return 0;
  int position = 0;
  // A row that is not in the list also counts as success; 0 is returned just for an invalid row.
  if (!findInSelection(row, &position)) return 1;
  ListSelectionReport report(*this);
  selection.erase(selection.begin() + (position - 1));
  setRowStateAndDraw(row, RowState::Normal, true);
  return 1;
}

// Goes by the row's state and not the list, so it also holds for a row selected through currentRow
// alone.
int ListView::isSelected(int row) const noexcept {
  return validRow(row) && rowAt(row).state == RowState::Selected ? 1 : 0;
}

// With select false the selection is left as it is, not cleared; check likewise can set the boxes
// but not clear them.
void ListView::selectAll(bool select, bool check) noexcept {
  if (singleSelectionFlag) return;
  ListSelectionReport report(*this);
  if (select) {
    selection.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // The list holds row numbers counted from 1, so index 0 stores row 1. States are written
      // directly to avoid a redraw for each row.
      selection[i] = static_cast<int32_t>(i + 1);
      rows[i].state = RowState::Selected;
    }
  }
  if (check) {
    for (ListRow& item : rows) item.checked = 1;
  }
  // The rows image has to be up to date before paint copies it to the control.
  drawVisibleRows();
  table().paint(ref);
}

int ListView::checked(int row) const noexcept { return validRow(row) ? rowAt(row).checked : 0; }

// Any nonzero value is stored as 1. An unchanged value causes no redraw or notification, and
// unlike a press on the box, a change raises no XM_CHECKCHANGE here.
int ListView::setChecked(int row, int value) noexcept {
  if (!validRow(row)) return 0;
  const int next = value ? 1 : 0;
  if (rowAt(row).checked != next) {
    rowAt(row).checked = next;
    table().drawRow(ref, row, true);
    notifyAccessibleItem(EVENT_OBJECT_STATECHANGE, ref, row);
  }
  return rowAt(row).checked;
}

// When set, moving the pointer over a row selects it without a press.
int ListView::hoverSelect(std::optional<int> value) noexcept { return controls::storeIf(hoverSelectFlag, value); }

// When set, presses keep just one row selected, and addToSelection and selectAll do nothing.
int ListView::singleSelection(std::optional<int> value) noexcept {
  return controls::storeIf(singleSelectionFlag, value);
}

}  // namespace engine
