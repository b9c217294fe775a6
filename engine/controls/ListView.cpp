// The list view's creation, geometry, scrolling and message handler.
#include "engine/controls/ListView.h"

#include <windowsx.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/controls/Button.h"
#include "engine/controls/ControlClass.h"
#include "engine/controls/ListViewParts.h"
#include "engine/controls/PictureList.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"

namespace engine {

const ControlClassInfo ListView::kClass{"ListView", &Control::kClass};

namespace {

// Width of the vertical bar and height of the horizontal one, in pixels; layout() also leaves this
// much free where they would meet.
constexpr int kBarThickness = 10;
// Track and both arrows only while hot, and hidden while there is nothing to scroll.
constexpr int kBarHotOnly = 29;
constexpr int kVerticalBar = 2;
constexpr int kHorizontalBar = 1;

ScrollBar* barOf(ControlRef ref) noexcept { return controlAs<ScrollBar>(ref); }

// The bars' scroll events, registered with the list's reference as user
// value: the list is named, not pointed at, and may be gone before its bar.
intptr_t verticalScrolled(const intptr_t* listRef, intptr_t bar, intptr_t position, intptr_t) noexcept {
  if (!listRef) return 0;
  // The lookup gives null once the list is gone, and the late event is dropped.
  if (const ListView* list = controlAs<ListView>(*listRef)) {
    // Goes through the method table, so a replaced scroll handler is the one called.
    list->table().onVScroll(list->ref, bar, static_cast<int>(position));
  }
  return 0;
}

intptr_t horizontalScrolled(const intptr_t* listRef, intptr_t bar, intptr_t position, intptr_t) noexcept {
  if (!listRef) return 0;
  if (const ListView* list = controlAs<ListView>(*listRef)) {
    list->table().onHScroll(list->ref, bar, static_cast<int>(position));
  }
  return 0;
}

// A bar made through the class registry, so that the helper library frees it
// with the list's other children.
ControlRef makeBar(ListView& list, bool vertical, int x, int y, int width, int height) noexcept {
  ScrollBarArgs args;
  // The page is the bar's own length until layout() sets the real one. Maximum 0 and visible 0
  // start the bar hidden, with nothing to scroll.
  args.pageSize = vertical ? height : width;
  args.maximum = 0;
  // The steps are fixed here, so rowHeight must be known before a bar is made. A row height of 22
  // gives a line step of 22 and a page step of 66.
  args.pageStep = 3 * list.rowHeight;
  args.lineStep = list.rowHeight;
  args.orientation = vertical ? kVerticalBar : kHorizontalBar;
  args.hotOnly = kBarHotOnly;
  args.visible = 0;
  return createChildScrollBar(list.ref, x, y, width, height, args,
                              reinterpret_cast<const void*>(vertical ? &verticalScrolled : &horizontalScrolled));
}

// Cuts towards zero. Rectangles are kept as floats, but hit tests and bar positions work in whole
// pixels.
int truncated(float value) noexcept { return static_cast<int>(value); }
int widthOfImage(GpImage* image) noexcept { return imageWidth(image); }
int heightOfImage(GpImage* image) noexcept { return imageHeight(image); }

}  // namespace

// Falls back to the plain list table when the reference has none, so callers can use the result
// unchecked. The calls through it are what let another table replace drawing, layout and
// scrolling.
const ListViewMethods& ListView::table() const noexcept {
  const ListViewMethods* t = methodsAs<ListView>(ref);
  return t ? *t : *reinterpret_cast<const ListViewMethods*>(listViewMethods());
}

// ---- Small queries ----

int ListView::barPosition(ControlRef bar) const noexcept {
  // A missing bar reads as position 0, so the geometry below also works before the bars exist.
  const ScrollBar* b = barOf(bar);
  return b ? b->positionValue : 0;
}

bool ListView::barVisible(ControlRef bar) const noexcept {
  const ScrollBar* b = barOf(bar);
  return b && !(b->state & ControlState::Hidden);
}

// The thickness that the bar takes from the rows: width for the vertical bar, height for the
// horizontal one.
int ListView::barExtent(ControlRef bar, bool vertical) const noexcept {
  const ScrollBar* b = barOf(bar);
  if (!b) return 0;
  return vertical ? b->w : b->h;
}

// How many pixels of the first visible row are scrolled off the top: position 50 with rows of 22
// gives 6. The guard avoids a division by zero while the row height is not yet set.
int ListView::rowOffset() const noexcept { return rowHeight > 0 ? barPosition(vScrollBar) % rowHeight : 0; }

// The bars lie over the rows area, so the visible ones are taken off here; rowsArea itself keeps
// its full size.
RectF ListView::rowsClip() const noexcept {
  RectF r = rowsArea;
  if (barVisible(vScrollBar)) r.Width -= static_cast<float>(barExtent(vScrollBar, true));
  if (barVisible(hScrollBar)) r.Height -= static_cast<float>(barExtent(hScrollBar, false));
  return r;
}

RgbColor ListView::hostColor() const noexcept {
  const HostWindow* w = hostWindow();
  return w ? w->backgroundColor : 0;
}

int ListView::hostAlpha() const noexcept {
  const HostWindow* w = hostWindow();
  // A negative value means that the window is not layered, which counts as fully opaque.
  if (!w || w->layeredAlpha < 0) return 255;
  return w->layeredAlpha;
}

// ---- Creation and layout ----

ControlRef ListView::create(intptr_t parentArg, int x0, int y0, int width, int height,
                            const ListViewArgs& args) noexcept {
  // Works as in a label: one font argument makes a new font, the missing ones fall back to the
  // default family, size 12 and style 0, and a failure keeps the present font.
  if (args.fontFamily || args.fontSize || args.fontStyle) {
    const std::string family = args.fontFamily ? std::string(args.fontFamily) : fontFamilyName(globals().defaultFont);
    if (GpFont* made = createFont(family.c_str(), static_cast<float>(args.fontSize.value_or(12)),
                                  args.fontStyle.value_or(0))) {
      fontHandle.reset(made);
    }
  }
  makeStringFormat();
  plainView = args.plainView ? 1 : 0;
  // Stored as given, not reduced to 0 or 1, because layout() tests its lowest bit.
  headerHidden = args.headerHidden;
  headerButtons = args.headerButtons.value_or(true) ? 1 : 0;
  singleSelectionFlag = args.singleSelection.value_or(true) ? 1 : 0;
  checkBoxes = args.checkBoxes ? 1 : 0;
  headerImages = args.headerImages;
  rowImages = args.rowImages;
  textColor = args.textColor.value_or(0xF0000000);
  backColor = args.backColor.value_or(toArgb(0xFFFFFF, 255));
  // Black at alpha 0x66, or 102 of 255. A border colour of 0 makes layout() leave out the frame's
  // one-pixel margin.
  borderColor = args.borderColor.value_or(0x66000000);
  CreateOptions options;
  options.visible = args.visible.value_or(true) ? 1 : 0;
  options.focusable = 1;
  options.mouseTrack = 1;
  options.tabStop = 1;
  options.drawTabStop = 0;
  return engine::createControl(this, parentArg, x0, y0, width, height, kListViewType, "ListView", options);
}

void ListView::makeStringFormat() noexcept {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  // Trimming 3 ends a text too long for its cell in an ellipsis.
  setStringFormatTrimming(format, 3);
  stringFormat.reset(format);
}

// The order matters: the row height is settled first because the bars take their steps from it,
// and the bars exist before layout() moves them and sets their ranges.
void ListView::onCreate() noexcept {
  clipScrollBars = 1;
  if (const auto size = controls::themeRect(hostTheme(), "CheckButton", "size")) {
    checkBoxSize = {truncated(size->Width), truncated(size->Height)};
  }
  // The row takes the tallest of its contents. A font height of 17.6 gives 20, a row of 22 and a
  // header of 26; a picture 24 high raises that to 28 and the row to 30. Check boxes and pictures
  // get 4 pixels of room.
  int base = truncated(fontHeight(fontHandle, graphics) + 3);
  if (checkBoxes) base = std::max(base, static_cast<int>(checkBoxSize.cy) + 4);
  if (const PictureList* pictures = PictureList::fromRef(headerImages)) base = std::max(base, pictures->height() + 4);
  if (const PictureList* pictures = PictureList::fromRef(rowImages)) base = std::max(base, pictures->height() + 4);
  rowHeight = base + 2;
  headerHeight = truncated(static_cast<float>(rowHeight) * 1.2f);
  vScrollBar = makeBar(*this, true, w - kBarThickness, 0, kBarThickness, h);
  hScrollBar = makeBar(*this, false, 0, h - kBarThickness, w, kBarThickness);
  table().layout(ref);
  // Rows and columns are numbered from 1, and 0 stands for none.
  firstVisibleRow = 1;
}

void ListView::layout() noexcept {
  // Comes first, since the table's entry may change the heights that the rest is computed from.
  table().adjustMetrics(ref, &headerHeight, &spareMetric, &rowHeight);
  // Every division below is by the row height.
  if (rowHeight < 1) rowHeight = 1;
  rowsArea = rectFromInts(0, 0, w, h);
  if (borderColor) rowsArea = offsetRect(rowsArea, 1, 1, -2, -2);
  // Stays empty when there is no header, so locatePoint can find no point in it.
  headerRect = {};
  if (!(headerHidden & 1) && !plainView) {
    headerRect = rowsArea;
    headerRect.Height = static_cast<float>(headerHeight);
    // With h 200, a border and a header of 26, the rows area starts at 1 + 26 = 27 and is 198 - 26
    // = 172 high.
    rowsArea = offsetRect(rowsArea, 0, headerHeight, 0, -headerHeight);
  }
  // A list smaller than its header and border would get a negative size here.
  rowsArea.Width = std::max(rowsArea.Width, 0.0f);
  rowsArea.Height = std::max(rowsArea.Height, 0.0f);
  // Happens while no content width is set; after that a resize leaves the width alone.
  if (contentWidth == 0) contentWidth = truncated(rowsArea.Width);
  columnsPerLine = 1;
  const int areaHeight = truncated(rowsArea.Height);
  // A partly shown last row counts too: 172 / 22 is 7 with 18 left over, so 8 rows.
  visibleRowCount = areaHeight / rowHeight * columnsPerLine + (areaHeight % rowHeight ? 1 : 0);

  // The graphics object draws on the image, so it has to go first.
  rowsGraphics.reset();
  rowsImage.reset();
  GpBitmap* bitmap = nullptr;
  const int imageWidth = truncated(rowsArea.Width);
  // One row more than is visible, because scrolling by part of a row uncovers another at the
  // bottom. Here 9 * 22 = 198 covers the 172 pixels plus an offset of up to 21.
  const int imageHeight = rowHeight * (visibleRowCount + 1);
  // Without an area there is no image, and rowsImage and rowsGraphics stay empty; moveRowsImage
  // checks for that.
  if (imageWidth > 0 && imageHeight > 0) {
    Gdiplus::DllExports::GdipCreateBitmapFromScan0(imageWidth, imageHeight, 0, PixelFormat32bppPARGB, nullptr,
                                                   &bitmap);
  }
  rowsImage.reset(bitmap);
  if (rowsImage) {
    rowsGraphics.reset(gp::graphicsOf(rowsImage).release());
    engine::smoothingMode(rowsGraphics, 1);
    engine::textRenderingHint(rowsGraphics, globals().defaultTextRenderingHint);
  }
  // A trial layout with an empty caption, of which just the text height is kept. It uses the
  // control's own graphics when there is no rows image.
  cellTextHeight = layoutPictureAndCaption(rowsGraphics ? rowsGraphics.get() : graphics.get(), nullptr,
                                           rectFromInts(0, 0, 1000, rowHeight), L"", fontHandle, stringFormat, 4, 0,
                                           0, 2)
                       .textHeight;

  const int left = truncated(rowsArea.X);
  const int top = truncated(rowsArea.Y);
  const int areaWidth = truncated(rowsArea.Width);
  if (ScrollBar* v = barOf(vScrollBar)) {
    v->move(left + areaWidth - kBarThickness, top, kBarThickness, areaHeight, false);
  }
  if (ScrollBar* hb = barOf(hScrollBar)) {
    // Ends one bar thickness short of the right edge, so that the two bars do not overlap in the
    // corner.
    hb->move(left, top + areaHeight - kBarThickness, areaWidth - kBarThickness, kBarThickness, false);
  }
  updateScrollRanges(false);
}

// The range grows by the other bar's thickness while that one is visible, so the last row or
// column can be scrolled out from under it: 500 pixels of rows with a horizontal bar shown give a
// maximum of 510.
void ListView::updateScrollRanges(bool redrawBars) noexcept {
  if (ScrollBar* hb = barOf(hScrollBar)) {
    hb->pageSize(truncated(rowsArea.Width), false);
    hb->maximum(contentWidth + (barVisible(vScrollBar) ? barExtent(vScrollBar, true) : 0), redrawBars);
  }
  if (ScrollBar* v = barOf(vScrollBar)) {
    v->pageSize(truncated(rowsArea.Height), false);
    v->maximum(contentHeight + (barVisible(hScrollBar) ? barExtent(hScrollBar, false) : 0), redrawBars);
  }
}

// ---- Geometry ----

int ListView::isValidCell(std::optional<int> row, std::optional<int> column) const noexcept {
  if (row && !validRow(*row)) return 0;
  if (column && !validColumn(*column)) return 0;
  return 1;
}

// The position reported counts from 1, and is left untouched when the row is not selected.
int ListView::findInSelection(int row, int* position) const noexcept {
  const auto it = std::find(selection.begin(), selection.end(), row);
  if (it == selection.end()) return 0;
  if (position) *position = static_cast<int>(it - selection.begin()) + 1;
  return 1;
}

// The result says whether the row exists, not whether the rectangle was written; a row away from
// the visible range leaves *out as it was. The rectangle is in rows-image coordinates: with first
// row 3 and height 22, row 5 starts at 44.
int ListView::rowRect(int row, RectF* out) const noexcept {
  if (out && row >= firstVisibleRow && row <= firstVisibleRow + visibleRowCount + 1) {
    *out = rectFromInts(-barPosition(hScrollBar), (row - firstVisibleRow) * rowHeight, contentWidth, rowHeight);
  }
  return validRow(row) ? 1 : 0;
}

// Adds up widths from the scrolled left edge. With the area at 1, a scroll of 30 and widths 80 and
// 120, column 1 spans -29 to 50 and column 2 spans 51 to 170. A column of width 0 never matches,
// and a point past the last one gives 0.
int ListView::columnAt(int px) const noexcept {
  int c = truncated(rowsArea.X) - barPosition(hScrollBar);
  for (int i = 1; i <= columnCount(); ++i) {
    const int width = columns[static_cast<size_t>(i - 1)].width;
    if (c <= px && px < c + width) return i;
    c += width;
  }
  return 0;
}

// Returns 2 over the rows, 1 over the header and 0 elsewhere. The row can lie beyond the last one
// when the point is below it; the column then stays 0, so callers must check the row. Outputs that
// are given are always written, with zeros outside both areas.
int ListView::locatePoint(int px, int py, int* row, int* column, bool wantColumn, int* x, int* y) const noexcept {
  int r = 0, c = 0, lx = 0, ly = 0, result = 0;
  const auto inside = [px, py](const RectF& area) {
    const int left = truncated(area.X), top = truncated(area.Y);
    return px >= left && px < left + truncated(area.Width) && py >= top && py < top + truncated(area.Height);
  };
  if (inside(rowsArea)) {
    const int top = truncated(rowsArea.Y);
    // The offset puts back the part of the first row scrolled away. With top 27, offset 6 and rows
    // of 22, py 70 gives 49 / 22 = 2 rows below the first, and ly = 43 - 44 + 6 = 5 inside that
    // row.
    r = firstVisibleRow + (py - top + rowOffset()) / rowHeight;
    if (wantColumn && validRow(r)) c = columnAt(px);
    // Counted from the content's left edge, so it does not change its meaning when the list is
    // scrolled sideways.
    lx = px - truncated(rowsArea.X) + barPosition(hScrollBar);
    ly = py - top - (r - firstVisibleRow) * rowHeight + rowOffset();
    result = 2;
  } else if (inside(headerRect)) {
    if (wantColumn) c = columnAt(px);
    lx = px - truncated(headerRect.X) + barPosition(hScrollBar);
    ly = py - truncated(headerRect.Y);
    result = 1;
  }
  if (row) *row = r;
  if (column) *column = c;
  if (x) *x = lx;
  if (y) *y = ly;
  return result;
}

// Must run again after a column width changes, because hitDivider tests these stored zones. Their
// x counts from the content's left edge without the scroll position, while their y follows
// headerRect.
int ListView::computeDividerZones() noexcept {
  dividerZones.clear();
  dividerZones.reserve(columns.size());
  const int top = truncated(headerRect.Y);
  const int bottom = top + truncated(headerRect.Height) - 2;
  int edge = 0;
  for (const ListColumn& column : columns) {
    edge += column.width;
    // The zone is 7 pixels wide around the edge: for edge 80 it covers 77 to 83. A column of width
    // 0 gets a zone starting at its edge, 80 to 86, which leaves it some pixels outside its left
    // neighbour's.
    const int left = column.width ? edge - 3 : edge;
    dividerZones.push_back(RECT{left, top, left + 7, bottom});
  }
  return columnCount();
}

// Also sets the cursor, in both outcomes. Without a hit, column and edge are not written.
int ListView::hitDivider(int px, int py, int* column, int* edge) noexcept {
  int e = 0;
  const POINT point{px, py};
  // The first match wins where zones overlap. Both sizes are checked, since the zones may date
  // from before a change of columns.
  for (size_t i = 0; i < dividerZones.size() && i < columns.size(); ++i) {
    e += columns[i].width;
    if (!PtInRect(&dividerZones[i], point)) continue;
    int found = static_cast<int>(i) + 1;
    // A collapsed column right of the divider is the one to open again.
    if (e < px && i + 1 < columns.size() && columns[i + 1].width <= 3) {
      found += 1;
      e += columns[i + 1].width;
    }
    if (column) *column = found;
    if (edge) *edge = e;
    SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
    return 1;
  }
  SetCursor(cursor ? cursor : globals().defaultCursor);
  return 0;
}

// ---- The rows image and scrolling ----

void ListView::moveRowsImage(const RectF& from, const RectF& to) noexcept {
  if (!rowsImage) return;
  // The image holds its own pixels: moving them in place is what drawing a
  // copy over a cleared destination gives, without the copy.
  const int imageWidth = static_cast<int>(widthOfImage(rowsImage));
  const int imageHeight = static_cast<int>(heightOfImage(rowsImage));
  // The smaller of the two sizes is used, so nothing is stretched.
  int sx = truncated(from.X), sy = truncated(from.Y), dx = truncated(to.X), dy = truncated(to.Y);
  int width = std::min(truncated(from.Width), truncated(to.Width));
  int height = std::min(truncated(from.Height), truncated(to.Height));
  // Keep both rectangles inside the image.
  const int shiftX = std::max({0, -sx, -dx});
  const int shiftY = std::max({0, -sy, -dy});
  // Moving both origins by the same amount keeps the pixels paired: a source x of -5 shifts source
  // and destination right by 5 and takes 5 off the width.
  sx += shiftX, dx += shiftX, width -= shiftX;
  sy += shiftY, dy += shiftY, height -= shiftY;
  width = std::min({width, imageWidth - sx, imageWidth - dx});
  height = std::min({height, imageHeight - sy, imageHeight - dy});
  if (width <= 0 || height <= 0) return;
  Gdiplus::BitmapData data{};
  const Gdiplus::Rect all(0, 0, imageWidth, imageHeight);
  // If the pixels cannot be locked, the image stays as it was.
  if (Gdiplus::DllExports::GdipBitmapLockBits(rowsImage, &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                                              PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
    return;
  }
  auto* base = static_cast<uint8_t*>(data.Scan0);
  const size_t bytes = static_cast<size_t>(width) * 4;
  // The row offset is signed, because a bitmap's stride can be negative.
  const auto line = [&](int y) { return base + static_cast<ptrdiff_t>(y) * data.Stride; };
  // Moving down starts with the bottom line; from the top, the copy would overwrite source lines
  // not yet read. memmove takes care of overlap within one line.
  if (dy > sy) {
    for (int i = height - 1; i >= 0; --i) std::memmove(line(dy + i) + dx * 4, line(sy + i) + sx * 4, bytes);
  } else {
    for (int i = 0; i < height; ++i) std::memmove(line(dy + i) + dx * 4, line(sy + i) + sx * 4, bytes);
  }
  Gdiplus::DllExports::GdipBitmapUnlockBits(rowsImage, &data);
}

// Both ends are included, and the numbers can run past the last row, so a drawRow entry must
// accept those.
void ListView::drawRows(int first, int last) noexcept {
  const ListViewMethods& t = table();
  for (int r = first; r <= last; ++r) t.drawRow(ref, r, false);
}

// Draws one row more than visibleRowCount, which fills the image's spare row: 3 to 11 for first
// row 3 and 8 visible.
void ListView::drawVisibleRows() noexcept { drawRows(firstVisibleRow, firstVisibleRow + visibleRowCount); }

void ListView::onVScroll(ControlRef, int position) noexcept {
  // Makes a repeated call for the same position harmless; ensureVisible relies on this.
  if (position == vScrollPos) return;
  const int oldFirst = vScrollPos / rowHeight + 1;
  const int newFirst = position / rowHeight + 1;
  // Set before drawing, since rows are placed in the image relative to it.
  firstVisibleRow = newFirst;
  if (oldFirst != newFirst) {
    // Rows still in view are moved and just the new ones drawn. From 50 to 120 with rows of 22,
    // the first row goes from 3 to 6, so n is 3 and the picture moves by 66 pixels.
    const int n = std::abs(oldFirst - newFirst);
    const ListViewMethods& t = table();
    const float imageWidth = static_cast<float>(widthOfImage(rowsImage));
    const float imageHeight = static_cast<float>(heightOfImage(rowsImage));
    const float moved = static_cast<float>(n * rowHeight);
    if (n < visibleRowCount && oldFirst < newFirst) {
      t.moveRowsImage(ref, {0, moved, imageWidth, imageHeight - moved}, {0, 0, imageWidth, imageHeight - moved});
      // The new rows come in at the bottom: for first row 6 and 8 visible, these are 14, 13 and
      // 12.
      for (int j = 1; j <= n; ++j) t.drawRow(ref, newFirst + visibleRowCount + 1 - j, false);
    } else if (n < visibleRowCount) {
      t.moveRowsImage(ref, {0, 0, imageWidth, imageHeight - moved}, {0, moved, imageWidth, imageHeight - moved});
      // Scrolling back, the n rows from the new first one come in at the top.
      for (int j = 1; j <= n; ++j) t.drawRow(ref, newFirst + j - 1, false);
    } else {
      drawRows(newFirst, newFirst + visibleRowCount);
    }
  }
  // A move within the same row reaches this without any row drawn, as just the offset changes. The
  // position is stored before the rows are presented.
  vScrollPos = position;
  if (dragMode != ListDrag::Band) table().presentRows(ref, true);
}

void ListView::onHScroll(ControlRef, int position) noexcept {
  if (!barVisible(hScrollBar)) return;
  hScrollPos = position;
  // Rows in the image are drawn already shifted sideways, so a new horizontal position means
  // drawing the visible ones again.
  if (validRow(firstVisibleRow)) drawVisibleRows();
  table().paint(ref);
}

int ListView::ensureVisible(int row) noexcept {
  if (!validRow(row)) return 0;
  // A row cut off by the area's edge already counts as visible and causes no scrolling.
  if (row >= firstVisibleRow && row <= firstVisibleRow + visibleRowCount - 1) return 1;
  const int areaHeight = truncated(rowsArea.Height);
  // Puts the row's lower edge at the bottom of the area: row 20 of 22 pixels in an area of 172
  // gives 440 - 172 = 268. The next line keeps this from going past the end of the content.
  int p = plainView ? 0 : row * rowHeight - areaHeight;
  p = std::min(p, contentHeight - areaHeight);
  if (ScrollBar* v = barOf(vScrollBar)) {
    v->position(p, true);
    // Uses the position the bar really took, which can differ from p. If the bar's own event has
    // already brought it here, onVScroll returns at once.
    table().onVScroll(ref, vScrollBar, v->positionValue);
  }
  return 1;
}

// ---- Messages ----

void ListView::onDestroy() noexcept {
  // As in layout(), the graphics object goes before the image it draws on.
  rowsGraphics.reset();
  rowsImage.reset();
  selection.clear();
  rows.clear();
  columns.clear();
  dividerZones.clear();
  hotRow = currentRow = vScrollPos = hScrollPos = contentHeight = 0;
  firstVisibleRow = 1;
}

void ListView::onSize() noexcept {
  table().layout(ref);
  // layout() has just made a new, blank image, so the rows must be drawn again; an empty list has
  // nothing to draw.
  if (validRow(firstVisibleRow)) drawVisibleRows();
}

void ListView::onRepaint() noexcept {
  const ListViewMethods& t = table();
  if (validRow(currentRow)) t.drawRow(ref, currentRow, false);
  // Goes through a copy, so a drawRow entry that changes the selection cannot break the loop.
  for (const int32_t r : std::vector<int32_t>(selection)) t.drawRow(ref, r, false);
  t.paint(ref);
}

LRESULT listViewHandleMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* list = controlAs<ListView>(ref);
  if (!list) return 0;
  // Taken from every message, but they hold a position just for the mouse ones. The macros keep
  // the sign, so points left of or above the list come out negative.
  const int px = GET_X_LPARAM(lParam);
  const int py = GET_Y_LPARAM(lParam);
  switch (message) {
    case XM_CREATED:
      // Made from attributes, without create's arguments: the cells still
      // need their one-line, trimmed text format.
      list->makeStringFormat();
      return 0;
    case WM_CREATE:
      list->onCreate();
      return 0;
    case WM_DESTROY:
      list->onDestroy();
      return 0;
    case WM_SIZE:
      list->onSize();
      return 0;
    case WM_PAINT:
      list->onRepaint();
      // The bars are painted after the rows because they lie on top of them. XM_REPAINT redraws
      // the list without them.
      dispatchToControl(list->vScrollBar, WM_PAINT, wParam, lParam);
      dispatchToControl(list->hScrollBar, WM_PAINT, wParam, lParam);
      return 0;
    case XM_REPAINT:
      list->onRepaint();
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel scrolls sideways when there is no visible vertical bar.
      dispatchToControl(list->barVisible(list->vScrollBar) ? list->vScrollBar : list->hScrollBar, message, wParam,
                        lParam);
      return 0;
    case XM_MOUSELEAVE:
      list->onMouseLeave();
      return 0;
    case WM_SETFOCUS:
      // Tab passes over a list without a current row.
      return (wParam == 1 && list->currentRow == 0) ? 1 : 0;
    case WM_MOUSEMOVE:
      list->onMouseMove(wParam, px, py);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      list->onPress(message == WM_LBUTTONDOWN, wParam, px, py);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      list->onRelease(message == WM_LBUTTONUP, px, py);
      return 0;
    case XM_ACCESSIBLE:
      return list->answerAccessible(reinterpret_cast<AccessibleFacts*>(wParam));
    case XM_ACCESSIBLEITEM:
      return list->answerAccessibleItem(wParam, lParam);
    default:
      return 0;
  }
}

}  // namespace engine
