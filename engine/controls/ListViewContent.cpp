// The list view's content: columns and rows in and out, cells, the content
// size and the scroll bars kept in step with them, sorting and search.
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "engine/controls/ListView.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/Accessible.h"
#include "engine/services/Drawing.h"
#include "engine/services/TextConvert.h"

namespace engine {

namespace {

// Cuts toward zero, so a rows area 199.75 wide counts as 199 whole pixels and never as one more
// than is there.
int truncated(float value) noexcept { return static_cast<int>(value); }

// Null when the reference does not lead to a scroll bar; the callers below test for that before
// each use, so the list works with either bar absent.
ScrollBar* barOf(ControlRef ref) noexcept { return controlAs<ScrollBar>(ref); }

// A heap copy of the text; null for an empty one, which reads as "".
std::unique_ptr<wchar_t[]> copyText(const wchar_t* text) noexcept {
  if (!text || !*text) return nullptr;
  const size_t length = wcslen(text);
  // A failed allocation also gives null, so the cell then reads as empty instead of stopping the
  // program.
  std::unique_ptr<wchar_t[]> copy(new (std::nothrow) wchar_t[length + 1]);
  if (copy) std::memcpy(copy.get(), text, (length + 1) * sizeof(wchar_t));
  return copy;
}

// Days from 1860-12-30 (the zero of date keys) to 1899-12-30 (the zero of
// the platform's date values).
constexpr double kDateKeyEpochDays = 14244.0;

// The date key of a text: seconds since 1860-12-30 00:00:00, kept in 32 bits
// as the low word of the count (so dates from 1929-01-18 03:14:08 on wrap
// round). 0 when the text is no date.
int32_t dateKeyOf(const wchar_t* text) noexcept {
  DATE date = 0;
  if (!text || !*text) return 0;
  if (FAILED(VarDateFromStr(const_cast<OLECHAR*>(text), LOCALE_INVARIANT, 0, &date))) return 0;
  // A negative date counts whole days back and the time of day forward.
  const double days = std::trunc(date);
  // For example, -1.25 means one day back and then 6 hours forward: days is -1, real is -0.75,
  // which is 1899-12-29 06:00. With the epoch added, that is 14243.25 days or 1230616800 seconds.
  const double real = days + std::fabs(date - days);
  // Times of day are binary fractions that seldom hold a whole second exactly; rounding to the
  // nearest second keeps 10:00:01 from being cut to 10:00:00.
  const auto seconds = static_cast<int64_t>(std::llround((real + kDateKeyEpochDays) * 86400.0));
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

// The integer the text starts with (after blanks and a sign); 0 when none.
int32_t numberKeyOf(const wchar_t* text) noexcept {
  // Reading stops at the first character that is not a digit, so "12 files" gives 12 and "1,500"
  // gives 1.
  return text ? static_cast<int32_t>(static_cast<int64_t>(wcstoll(text, nullptr, 10))) : 0;
}

}  // namespace

// ---- Columns ----

int ListView::insertColumn(int position, const char* title, std::optional<int> width, std::optional<int> alignment,
                           int image) noexcept {
  // Converts the text and goes on through the method table, so a form of the class that replaces
  // insertColumnWide receives these calls too. An empty conversion is passed as L"", not as null.
  const Bytes wide = toWideText(title ? title : "");
  return table().insertColumnWide(ref, position, wide.empty() ? L"" : wide.wide(), width, alignment, image);
}

// Position 0 appends; 1..count + 1 puts the column before the one now standing there. With three
// columns, 0 becomes 4, while 5 is refused with 0 and nothing changes. On success the new column's
// number is returned.
int ListView::insertColumnWide(int position, const wchar_t* title, std::optional<int> width,
                               std::optional<int> alignment, int image) noexcept {
  const int count = columnCount();
  const int at = position == 0 ? count + 1 : position;
  if (at < 1 || at > count + 1) return 0;
  ListColumn column;
  column.title = title ? title : L"";
  column.image = image;
  // The first column is always left-aligned.
  column.alignment = (alignment && count > 0) ? *alignment : 0;
  column.width = width.value_or(50);
  columns.insert(columns.begin() + (at - 1), std::move(column));
  // A row's cells are an array of exactly one cell per column, so each row gets a new array, one
  // longer. i walks the new array and j the old one: with three columns and at = 2, new cells 0, 2
  // and 3 take old cells 0, 1 and 2, and new cell 1 stays blank.
  for (ListRow& row : rows) {
    std::unique_ptr<ListCell[]> cells(new (std::nothrow) ListCell[static_cast<size_t>(count) + 1]);
    if (!cells) continue;
    for (int i = 0, j = 0; i <= count; ++i) {
      if (i == at - 1) continue;
      cells[static_cast<size_t>(i)] = std::move(row.cells[static_cast<size_t>(j++)]);
    }
    row.cells = std::move(cells);
  }
  // Summed afresh from the columns; a plain view is as wide as its rows area whatever the column
  // widths are.
  contentWidth = 0;
  if (plainView) {
    contentWidth = truncated(rowsArea.Width);
  } else {
    for (const ListColumn& c : columns) contentWidth += c.width;
  }
  ScrollBar* hb = barOf(hScrollBar);
  ScrollBar* vb = barOf(vScrollBar);
  if (hb && !barVisible(hScrollBar) && static_cast<float>(contentWidth) > rowsArea.Width) {
    // The range first: a bar with nothing to scroll hides itself again when shown.
    hb->maximum(contentWidth + (barVisible(vScrollBar) ? barExtent(vScrollBar, true) : 0), false);
    hb->visible(1);
    // The bar just shown takes height from the view, so the vertical range grows by that height
    // and the last rows can still be scrolled clear of it.
    if (vb && barVisible(vScrollBar)) vb->maximum(contentHeight + hb->h, false);
  }
  if (hb) hb->maximum(contentWidth + (barVisible(vScrollBar) ? barExtent(vScrollBar, true) : 0), false);
  table().computeDividerZones(ref);
  // The new column shows at once.
  if (validRow(firstVisibleRow)) drawVisibleRows();
  table().paint(ref);
  return at;
}

// The last remaining column cannot be removed: the call returns 0 and changes nothing, so rows are
// not left without cells.
int ListView::removeColumn(int column) noexcept {
  if (!validColumn(column) || columnCount() < 2) return 0;
  const int width = columns[static_cast<size_t>(column - 1)].width;
  contentWidth -= width;
  // The view moves back by the width that went, but not past the left edge: at position 30,
  // removing a column 50 wide gives 0.
  hScrollPos = std::max(0, hScrollPos - width);
  if (ScrollBar* hb = barOf(hScrollBar)) {
    hb->position(hScrollPos, false);
    hb->maximum(contentWidth + (barVisible(vScrollBar) ? barExtent(vScrollBar, true) : 0), true);
  }
  // Taken before the erase, because the loop below still walks the old cell arrays, which have
  // this many cells; the new ones have one less.
  const int count = columnCount();
  columns.erase(columns.begin() + (column - 1));
  for (ListRow& row : rows) {
    std::unique_ptr<ListCell[]> cells(new (std::nothrow) ListCell[static_cast<size_t>(count) - 1]);
    if (!cells) continue;
    for (int i = 0, j = 0; i < count; ++i) {
      if (i == column - 1) continue;
      cells[static_cast<size_t>(j++)] = std::move(row.cells[static_cast<size_t>(i)]);
    }
    row.cells = std::move(cells);
  }
  table().computeDividerZones(ref);
  drawVisibleRows();
  table().paint(ref);
  return 1;
}

// Only the difference between from and to matters, so they may be two pointer positions or two
// widths. d is what the column loses and is negative when it grows: a column 80 wide dragged from
// 100 to 70 ends at 50, and dragged from 100 to 10 it stops at 0, as d is held to 80.
void ListView::resizeColumn(int column, int from, int to) noexcept {
  if (!validColumn(column)) return;
  ListColumn& col = columns[static_cast<size_t>(column - 1)];
  int d = from - to;
  if (col.width - d < 0) d = col.width;
  const int boxMinimum = static_cast<int>(checkBoxSize.cx) + 6;
  // The first column keeps room for its check box. With a box 13 wide the minimum is 19: a column
  // 50 wide asked to lose 40 loses 31. One already narrower, say 10, gets d = -9 and grows to 19.
  if (column == 1 && checkBoxes && col.width - d < boxMinimum) d = col.width - boxMinimum;
  col.width -= d;
  contentWidth -= d;
  // Only a narrower column pulls the view back; widening leaves the scroll position where it is.
  if (d > 0) {
    hScrollPos = std::max(0, hScrollPos - d);
    if (ScrollBar* hb = barOf(hScrollBar)) hb->position(hScrollPos, false);
  }
  if (ScrollBar* hb = barOf(hScrollBar)) {
    hb->maximum(contentWidth + (barVisible(vScrollBar) ? barExtent(vScrollBar, true) : 0), false);
  }
  // Done after the horizontal bar has its new range, since the vertical range includes that bar's
  // height only while it is visible.
  if (ScrollBar* vb = barOf(vScrollBar)) {
    vb->maximum(contentHeight + (barVisible(hScrollBar) ? barExtent(hScrollBar, false) : 0), false);
  }
  table().computeDividerZones(ref);
  drawVisibleRows();
  table().paint(ref);
}

int ListView::columnWidth(int column) const noexcept {
  return validColumn(column) ? columns[static_cast<size_t>(column - 1)].width : 0;
}

// Passes the present width as the start of the drag, so the limits of resizeColumn hold here too.
// The result is the width reached, which can differ from the one asked for: a negative width ends
// at 0, or at the check box minimum in a first column with boxes.
int ListView::setColumnWidth(int column, int width) noexcept {
  if (!validColumn(column)) return 0;
  table().resizeColumn(ref, column, columnWidth(column), width);
  return columnWidth(column);
}

// ---- Rows ----

int ListView::insertRow(int position, const char* text, const ListRowArgs& args) noexcept {
  const Bytes wide = toWideText(text ? text : "");
  return table().insertRowWide(ref, position, wide.empty() ? L"" : wide.wide(), args);
}

// Position 0 appends, as for columns. Without columns, or with a position outside 1..count + 1,
// nothing is inserted and the position comes back as given; 0 comes back when the cells cannot be
// allocated. The text goes into the first cell and the others start blank.
int ListView::insertRowWide(int position, const wchar_t* text, const ListRowArgs& args) noexcept {
  if (columns.empty()) return position;
  const int count = rowCount();
  const int at = position == 0 ? count + 1 : position;
  if (at < 1 || at > count + 1) return position;
  ListRow row;
  row.cells.reset(new (std::nothrow) ListCell[columns.size()]);
  if (!row.cells) return 0;
  row.cells[0].text = copyText(text);
  row.cells[0].image = args.picture;
  row.data = args.data;
  row.indent = args.indent;
  row.textColor = args.textColor.value_or(textColor);
  row.backColor = args.backColor;
  rows.insert(rows.begin() + (at - 1), std::move(row));
  // Row numbers below the new row move down with their rows.
  for (int32_t& s : selection) {
    // The selection holds row numbers, not rows: with 2 and 5 selected, a row inserted at 3 makes
    // them 2 and 6.
    if (s >= at) ++s;
  }
  if (at < count + 1) {
    if (currentRow >= at) ++currentRow;
    if (hotRow >= at) ++hotRow;
  }
  // In a plain view the rows do not add to the content height.
  if (!plainView) contentHeight += rowHeight;
  ScrollBar* vb = barOf(vScrollBar);
  ScrollBar* hb = barOf(hScrollBar);
  // Same order as for the horizontal bar in insertColumnWide: the range is set before the bar is
  // shown. Once shown it takes width from the view, so the horizontal range grows by vb->w.
  if (vb && !barVisible(vScrollBar) && static_cast<float>(contentHeight) > rowsArea.Height) {
    vb->maximum(contentHeight + (barVisible(hScrollBar) ? barExtent(hScrollBar, false) : 0), false);
    vb->visible(1);
    if (hb && barVisible(hScrollBar)) hb->maximum(contentWidth + vb->w, false);
  }
  if (vb) vb->maximum(contentHeight + (barVisible(hScrollBar) ? barExtent(hScrollBar, false) : 0), redrawFlag != 0);
  table().showInsertedRow(ref, at, args.present);
  // Screen readers read the rows again.
  notifyAccessibleItem(EVENT_OBJECT_REORDER, ref, 0);
  return at;
}

// Brings the rows image up to date by shifting what is already drawn and drawing one row, instead
// of drawing them all. It must run after the row is in the vector and the numbers have moved,
// since it draws by the new numbers.
void ListView::showInsertedRow(int row, bool present) noexcept {
  const ListViewMethods& t = table();
  const float imageWidth = rowsArea.Width;
  // The image holds one row more than visibleRowCount, so that a row cut off at the bottom edge
  // has a place too.
  const float imageHeight = static_cast<float>(rowHeight * (visibleRowCount + 1));
  const float step = static_cast<float>(rowHeight);
  if (row > firstVisibleRow + visibleRowCount) return;
  if (row < firstVisibleRow) {
    t.moveRowsImage(ref, {0, 0, imageWidth, imageHeight - step}, {0, step, imageWidth, imageHeight - step});
    // The scroll position stays, so everything slides down one place. With row 5 first in view and
    // a row inserted at 2, the old row 4 is now row 5 and is drawn into the freed top place.
    t.drawRow(ref, firstVisibleRow, false);
  } else {
    // With row 5 first, rows 20 high and a new row 7, top is 40: what was at 40 moves to 60 and
    // row 7 is drawn at 40. For the last place in the image the moved height comes to 0 and only
    // the row is drawn.
    const float top = static_cast<float>((row - firstVisibleRow) * rowHeight);
    t.moveRowsImage(ref, {0, top, imageWidth, imageHeight - top - step}, {0, top + step, imageWidth,
                                                                         imageHeight - top - step});
    t.drawRow(ref, row, false);
  }
  // The rows below moved too: show the whole rows area.
  if (present) t.presentRows(ref, true);
}

int ListView::removeRow(int row) noexcept {
  if (!validRow(row)) return 0;
  // Clearing comes before the shifts below: 0 is never above a valid row number, so a cleared
  // value stays 0. Removing row 3 turns a current row 5 into 4 and a current row 3 into none.
  if (hotRow == row) hotRow = 0;
  if (currentRow == row) currentRow = 0;
  // The numbers of the rows below move up with their rows.
  if (hotRow > row) --hotRow;
  if (currentRow > row) --currentRow;
  int position = 0;
  // Must come before the renumbering: that loop lowers only numbers above row, so an entry left
  // equal to row would then name the row that moved up into its place. The position found is
  // 1-based.
  if (findInSelection(row, &position)) selection.erase(selection.begin() + (position - 1));
  rows.erase(rows.begin() + (row - 1));
  for (int32_t& s : selection) {
    if (s > row) --s;
  }
  if (!plainView) contentHeight -= rowHeight;
  ScrollBar* vb = barOf(vScrollBar);
  const ListViewMethods& t = table();
  if (row < firstVisibleRow) {
    // The same rows stay in view, one row higher up in the content.
    firstVisibleRow -= 1;
    // Number and scroll position go down together, so the image already shows the right rows and
    // needs no shifting.
    vScrollPos = std::max(0, vScrollPos - rowHeight);
    if (vb) vb->position(vScrollPos, false);
  } else if (row <= firstVisibleRow + visibleRowCount) {
    const float imageWidth = rowsArea.Width;
    const float imageHeight = static_cast<float>(rowHeight * (visibleRowCount + 1));
    const float top = static_cast<float>((row - firstVisibleRow) * rowHeight);
    const float step = static_cast<float>(rowHeight);
    // The reverse of showInsertedRow: what lies below the removed row moves up one place. With row
    // 5 first and 10 visible, removing row 7 frees the place of row 15; rows 14 and 15 are then
    // drawn anew.
    t.moveRowsImage(ref, {0, top + step, imageWidth, imageHeight - top - step},
                    {0, top, imageWidth, imageHeight - top - step});
    t.drawRow(ref, firstVisibleRow + visibleRowCount - 1, false);
    t.drawRow(ref, firstVisibleRow + visibleRowCount, false);
  }
  if (vb) {
    vb->maximum(contentHeight + (barVisible(hScrollBar) ? barExtent(hScrollBar, false) : 0), true);
    // A shorter content may have pulled the bar back: follow it.
    if (vb->positionValue != vScrollPos) t.onVScroll(ref, vScrollBar, vb->positionValue);
  }
  t.presentRows(ref, true);
  notifyAccessibleItem(EVENT_OBJECT_REORDER, ref, 0);
  return 1;
}

void ListView::clearRows() noexcept {
  if (rows.empty()) return;
  selection.clear();
  rows.clear();
  // The columns and contentWidth stay. firstVisibleRow goes to 1, not 0, so that the next row
  // inserted, number 1, is drawn at the top of the image.
  hotRow = currentRow = vScrollPos = hScrollPos = contentHeight = 0;
  firstVisibleRow = 1;
  if (rowsGraphics) clearGraphics(rowsGraphics, 0);
  for (const ControlRef bar : {vScrollBar, hScrollBar}) {
    if (ScrollBar* b = barOf(bar)) {
      b->position(0, false);
      b->maximum(0, false);
      b->visible(0);
    }
  }
  table().drawDragFeedback(ref, rowsArea, false, false, RectF{});
  notifyAccessibleItem(EVENT_OBJECT_REORDER, ref, 0);
}

int ListView::redrawRow(int row, std::optional<bool> present) noexcept {
  return table().drawRow(ref, row, present.value_or(true));
}

// ---- Cells and row values ----

int ListView::setCellText(int row, std::optional<int> column, const char* text, int picture,
                          std::optional<bool> present) noexcept {
  const Bytes wide = toWideText(text ? text : "");
  return table().setCellTextWide(ref, row, column, wide.empty() ? L"" : wide.wide(), picture, present);
}

// Sets text and picture together, so a caller changing only the text must pass the present picture
// again. The column defaults to the first. A row outside the image is stored without drawing, and
// the result is still 1.
int ListView::setCellTextWide(int row, std::optional<int> column, const wchar_t* text, int picture,
                              std::optional<bool> present) noexcept {
  const int c = column.value_or(1);
  if (!validRow(row) || !validColumn(c)) return 0;
  ListCell& cell = rowAt(row).cells[static_cast<size_t>(c - 1)];
  cell.text = copyText(text);
  cell.image = picture;
  if (row >= firstVisibleRow && row <= firstVisibleRow + visibleRowCount) {
    table().drawRow(ref, row, present.value_or(true));
  }
  return 1;
}

// An invalid row or column reads as an empty text, so the result alone does not tell a missing
// cell from a blank one.
const wchar_t* ListView::cellTextWide(int row, std::optional<int> column) const noexcept {
  const int c = column.value_or(1);
  if (!validRow(row) || !validColumn(c)) return L"";
  return rowAt(row).cells[static_cast<size_t>(c - 1)].textOrEmpty();
}

const char* ListView::cellText(int row, std::optional<int> column) noexcept {
  // One cache serves every call on this list: the returned pointer holds only until the next
  // cellText, so a caller comparing two cells must copy the first text.
  ansiCache_ = wideZToAnsi(cellTextWide(row, column));
  return ansiCache_.c_str();
}

int ListView::setRowData(int row, intptr_t value) noexcept {
  if (!validRow(row)) return 0;
  rowAt(row).data = value;
  return 1;
}

// 0 stands both for a row that does not exist and for a row whose value is 0.
intptr_t ListView::rowData(int row) const noexcept { return validRow(row) ? rowAt(row).data : 0; }

// Only the colors given are changed; the row is then drawn whether or not either was.
int ListView::setRowColors(int row, std::optional<ArgbColor> text, std::optional<ArgbColor> back,
                           std::optional<bool> present) noexcept {
  if (!validRow(row)) return 0;
  if (text) rowAt(row).textColor = *text;
  if (back) rowAt(row).backColor = *back;
  table().drawRow(ref, row, present.value_or(true));
  return 1;
}

int ListView::setCellImage(int row, int column, int picture, std::optional<bool> present) noexcept {
  if (!validRow(row) || !validColumn(column)) return 0;
  rowAt(row).cells[static_cast<size_t>(column - 1)].image = picture;
  table().drawRow(ref, row, present.value_or(true));
  return 1;
}

int ListView::cellImage(int row, int column) const noexcept {
  if (!validRow(row) || !validColumn(column)) return 0;
  return rowAt(row).cells[static_cast<size_t>(column - 1)].image;
}

// ---- Sorting ----

void ListView::swapRows(int k) noexcept {
  // Exchanges row k with the one below it, whole: cells, data, colors and sort key go along. The
  // key must travel with its row, because sortRows works the keys out only once, before the first
  // exchange.
  if (!validRow(k) || !validRow(k + 1)) return;
  std::swap(rowAt(k), rowAt(k + 1));
}

// The order both sorts keep: a row moves before another only when its key
// comes strictly first, so rows with equal keys keep their order. Text
// sorts only in the two orders; numbers and dates in any other order sort
// from the largest down.
namespace {

struct RowOrder {
  // Points at the list's own vector, so each comparison sees the rows as the exchanges so far have
  // left them.
  const std::vector<ListRow>* rows;
  int column;
  int kind;
  int order;

  [[nodiscard]] bool textKind() const noexcept { return kind == SortKind::Text; }
  // True when row b must come before row a (a and b 0-based).
  [[nodiscard]] bool before(size_t b, size_t a) const noexcept {
    const ListRow& rb = (*rows)[b];
    const ListRow& ra = (*rows)[a];
    if (textKind()) {
      // lstrcmpW compares by the user's locale, not by character codes, so "apple" comes before
      // "Banana" although 'B' has the lower code.
      const int c = lstrcmpW(rb.cells[static_cast<size_t>(column - 1)].textOrEmpty(),
                             ra.cells[static_cast<size_t>(column - 1)].textOrEmpty());
      return order == SortOrder::Ascending ? c < 0 : order == SortOrder::Descending && c > 0;
    }
    return order == SortOrder::Ascending ? rb.sortKey < ra.sortKey : ra.sortKey < rb.sortKey;
  }
};

}  // namespace

int ListView::sortRows(int column, int order, int kind) noexcept {
  if (!validColumn(column) || rowCount() < 2) return 0;
  // The selected state is stored in the row and would travel with it, while the selection holds
  // numbers that stay put. Both are therefore cleared before any row moves.
  if (validRow(currentRow)) rowAt(currentRow).state = RowState::Normal;
  for (const int32_t s : selection) {
    if (validRow(s)) rowAt(s).state = RowState::Normal;
  }
  selection.clear();
  for (ListColumn& c : columns) c.sortOrder = SortOrder::None;
  // Each text is parsed once here instead of in every comparison. As numbers 9 comes before 10; as
  // text "10" comes before "9".
  if (kind != SortKind::Text) {
    for (ListRow& row : rows) {
      const wchar_t* text = row.cells[static_cast<size_t>(column - 1)].textOrEmpty();
      row.sortKey = kind == SortKind::Date ? dateKeyOf(text) : numberKeyOf(text);
    }
  }
  const RowOrder ordering{&rows, column, kind, order};
  const ListViewMethods& t = table();
  const ListViewMethods& own = *reinterpret_cast<const ListViewMethods*>(listViewMethods());
  // A method table whose swapRows differs from the class's own means that a form of the class
  // wants to see the exchanges; only then is the slower path taken.
  if (t.swapRows == own.swapRows) {
    // Nobody watches the exchanges: sort the keys with the row numbers, then
    // move each row once. The keys sit side by side, as the rows do not.
    struct Keyed {
      const wchar_t* text;
      int32_t key;
      uint32_t row;
    };
    // The text pointers lead into the cells, so the rows must not change until the sort is done;
    // only the entries here are moved around.
    std::vector<Keyed> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      keyed[i] = {rows[i].cells[static_cast<size_t>(column - 1)].textOrEmpty(), rows[i].sortKey,
                  static_cast<uint32_t>(i)};
    }
    // A stable sort, so rows with equal keys keep their order, just as the exchanges of neighbours
    // do.
    const auto sortBy = [&keyed](auto before) { std::stable_sort(keyed.begin(), keyed.end(), before); };
    if (kind == SortKind::Text && order == SortOrder::Ascending) {
      sortBy([](const Keyed& a, const Keyed& b) { return lstrcmpW(a.text, b.text) < 0; });
    } else if (kind == SortKind::Text && order == SortOrder::Descending) {
      sortBy([](const Keyed& a, const Keyed& b) { return lstrcmpW(a.text, b.text) > 0; });
    } else if (kind != SortKind::Text && order == SortOrder::Ascending) {
      sortBy([](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    } else if (kind != SortKind::Text) {
      sortBy([](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    }
    std::vector<ListRow> sorted;
    sorted.reserve(rows.size());
    // With keys 30, 10, 20 in ascending order, the entries end as rows 1, 2, 0, and the rows are
    // moved out in that order. A text sort in neither of the two orders leaves the entries alone,
    // so the rows come back as they were.
    for (const Keyed& k : keyed) sorted.push_back(std::move(rows[k.row]));
    rows = std::move(sorted);
  } else {
    // A form of the class sees every exchange of neighbours through its swapRows.
    size_t n = rows.size();
    // Each pass ends where the previous one made its last exchange, as everything from there on is
    // in place. Keys 1, 3, 2, 4 ascending: the first pass exchanges at k = 2, the second looks
    // only at the first two rows, finds nothing and sets n to 0.
    while (n > 0) {
      size_t last = 0;
      for (size_t k = 1; k < n; ++k) {
        if (!ordering.before(k, k - 1)) continue;
        // k counts from 0 in the comparison but from 1 in swapRows, so passing k exchanges the
        // rows at indexes k - 1 and k.
        t.swapRows(ref, static_cast<int>(k));
        last = k;
      }
      n = last;
    }
  }
  columns[static_cast<size_t>(column - 1)].sortOrder = order;
  // The view returns to the top, and the whole image is drawn again from row 1.
  if (ScrollBar* vb = barOf(vScrollBar)) vb->position(0, true);
  vScrollPos = 0;
  firstVisibleRow = 1;
  drawRows(1, visibleRowCount + 1);
  t.paint(ref);
  notifyAccessibleItem(EVENT_OBJECT_REORDER, ref, 0);
  return 1;
}

// ---- Search ----

int ListView::findRow(const char* text, std::optional<int> start, std::optional<bool> exact,
                      std::optional<int> column) noexcept {
  const Bytes wide = toWideText(text ? text : "");
  return table().findRowWide(ref, wide.empty() ? L"" : wide.wide(), start, exact, column);
}

// Returns the first matching row from start on, start included, or 0; to go on after a hit in row
// 4, pass 5. Column 0 searches all columns, and none given means the first. The comparison is
// case-sensitive. With exact off, an empty text matches the first row looked at, since wcsstr
// finds it in any cell.
int ListView::findRowWide(const wchar_t* text, std::optional<int> start, std::optional<bool> exact,
                          std::optional<int> column) noexcept {
  if (rows.empty() || plainView || !text) return 0;
  const int c = column.value_or(1);
  if (c != 0 && !validColumn(c)) return 0;
  const bool whole = exact.value_or(true);
  // Matches are whole characters: a part of a cell matches only where a
  // character of it starts.
  const auto matches = [text, whole](const wchar_t* cell) {
    return whole ? wcscmp(cell, text) == 0 : wcsstr(cell, text) != nullptr;
  };
  for (int r = std::max(1, start.value_or(1)); r <= rowCount(); ++r) {
    const ListRow& row = rowAt(r);
    if (c != 0) {
      if (matches(row.cells[static_cast<size_t>(c - 1)].textOrEmpty())) return r;
      continue;
    }
    for (int i = 0; i < columnCount(); ++i) {
      if (matches(row.cells[static_cast<size_t>(i)].textOrEmpty())) return r;
    }
  }
  return 0;
}

// The start row is included, and one below 1 counts as 1. Unlike the text search, this also looks
// through the rows of a plain view.
int ListView::findRowByData(std::optional<int> start, intptr_t value) const noexcept {
  for (int r = std::max(1, start.value_or(1)); r <= rowCount(); ++r) {
    if (rowAt(r).data == value) return r;
  }
  return 0;
}

}  // namespace engine
