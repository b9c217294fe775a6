// The list view's drawing: the whole control, the header, the rows into the
// rows image, presenting the rows image, and the drag feedback.
#include <algorithm>

#include "engine/controls/Button.h"
#include "engine/controls/ListView.h"
#include "engine/controls/PictureList.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/Images.h"
#include "engine/services/Skin.h"

namespace engine {

namespace {

// Drops the fraction toward zero: 12.75 gives 12 and -0.5 gives 0.
int truncated(float value) noexcept { return static_cast<int>(value); }

// Rectangles that don't meet give a zero size, never a negative one: spans 0 to 10 and 20 to 25
// give left 20, right 10 and so width 0.
RectF intersection(const RectF& a, const RectF& b) noexcept {
  const float left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
  const float right = std::min(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y + a.Height, b.Y + b.Height);
  return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// Clips to `part` within `base` (the paint rectangle).
void clipWithin(GpGraphics* graphics, const RectF& base, const RectF& part) noexcept {
  // The first call replaces whatever clip was left before and the second narrows it, so the order
  // of the two matters.
  setClipRect(graphics, base, 0);
  setClipRect(graphics, part, 1);
}

GpImage* pictureOf(ControlRef list, int index) noexcept {
  const PictureList* pictures = PictureList::fromRef(list);
  return pictures ? pictures->pictureAt(index) : nullptr;
}


// Shows the rows image at its place in the control's surface, within `clip`
// (control coordinates): its premultiplied pixels over the surface's, pixel
// for pixel. Both are 32-bit premultiplied at the same scale, so this is
// what drawing the picture gives, without the resampling path of drawing
// a picture.
void blendRowsImage(Control& c, GpBitmap* image, int left, int top, const RectF& clip) noexcept {
  if (!image || !c.bits || !c.graphics) return;
  const int width = imageWidth(image);
  const int height = imageHeight(image);
  // The copied block is cut to three bounds at once: the image, the clip and the control's
  // surface. The pixel loops below do no bounds checks of their own and depend on this.
  const int x0 = std::max({left, static_cast<int>(clip.X), 0});
  const int y0 = std::max({top, static_cast<int>(clip.Y), 0});
  const int x1 = std::min({left + width, static_cast<int>(clip.X + clip.Width), c.w});
  const int y1 = std::min({top + height, static_cast<int>(clip.Y + clip.Height), c.h});
  if (x0 >= x1 || y0 >= y1) return;
  // Drawing still queued in GDI+ or GDI has to reach the pixels before they are read and written
  // directly, or it could land later on top of the blended rows.
  Gdiplus::DllExports::GdipFlush(c.graphics, Gdiplus::FlushIntentionSync);
  GdiFlush();
  Gdiplus::BitmapData data{};
  // The locked area is in image coordinates, and Scan0 then points at its first pixel. That is why
  // the source row below is y - y0 and not y - top.
  const Gdiplus::Rect area(x0 - left, y0 - top, x1 - x0, y1 - y0);
  if (Gdiplus::DllExports::GdipBitmapLockBits(image, &area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB,
                                              &data) != Gdiplus::Ok) {
    return;
  }
  auto* surface = static_cast<uint32_t*>(c.bits);
  for (int y = y0; y < y1; ++y) {
    const auto* source =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y - y0) * data.Stride);
    // Surface rows are c.w pixels apart with no padding, and row 0 is the top one.
    uint32_t* target = surface + static_cast<size_t>(y) * static_cast<size_t>(c.w) + x0;
    for (int x = 0; x < x1 - x0; ++x) {
      const uint32_t s = source[x];
      const uint32_t a = s >> 24;
      // Opaque pixels are copied and fully transparent ones leave the surface as it is; just the
      // partly transparent ones need the arithmetic.
      if (a == 255) {
        target[x] = s;
      } else if (a != 0) {
        const uint32_t d = target[x];
        const uint32_t keep = 255 - a;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          // Source-over for premultiplied pixels, rounded: with alpha 128, a source channel of 64
          // over 200 gives 64 + (200 * 127 + 127) / 255 = 164. Alpha goes through the same formula
          // as the colours.
          const uint32_t channel = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * keep + 127) / 255;
          // The cap keeps a channel above 255 from carrying into its neighbour.
          out |= std::min(channel, 255u) << shift;
        }
        target[x] = out;
      }
    }
  }
  Gdiplus::DllExports::GdipBitmapUnlockBits(image, &data);
}

// The picture at the cell's left edge and the text filling the rest, both
// centred vertically: the header's layout, with the text's height given.
PictureCaptionLayout placeInCell(GpImage* picture, const RectF& cell, float textHeight) noexcept {
  constexpr float kGap = 2;
  const float pw = static_cast<float>(imageWidth(picture));
  const float ph = static_cast<float>(imageHeight(picture));
  // Truncating each coordinate keeps pictures and text on whole pixels. A 16-pixel picture in a
  // 21-pixel cell gets the offset 2, not 2.5.
  const auto whole = [](float v) { return static_cast<float>(static_cast<int>(v)); };
  PictureCaptionLayout out;
  out.picture = {whole(cell.X), whole(cell.Y + whole((cell.Height - ph) / 2)), pw, ph};
  out.text = {whole(out.picture.X + pw + kGap), whole(cell.Y + whole((cell.Height - textHeight) / 2)),
              whole(cell.Width - pw - kGap), whole(textHeight)};
  out.textHeight = textHeight;
  return out;
}

// Fills a rectangle of the control's surface with one colour, premultiplied,
// as clearing it through its Graphics does, without that path's cost.
void fillSurface(Control& c, const RectF& rect, ArgbColor colour) noexcept {
  if (!c.bits || !c.graphics) return;
  const int x0 = std::max(static_cast<int>(rect.X), 0);
  const int y0 = std::max(static_cast<int>(rect.Y), 0);
  const int x1 = std::min(static_cast<int>(rect.X + rect.Width), c.w);
  const int y1 = std::min(static_cast<int>(rect.Y + rect.Height), c.h);
  if (x0 >= x1 || y0 >= y1) return;
  Gdiplus::DllExports::GdipFlush(c.graphics, Gdiplus::FlushIntentionSync);
  GdiFlush();
  const uint32_t a = colour >> 24;
  uint32_t premultiplied = a << 24;
  // Scales each colour channel by alpha with rounding; alpha itself is already in place.
  // 0x80FF0000 becomes 0x80800000. The result overwrites the surface and is not blended with it.
  for (int shift = 0; shift < 24; shift += 8) premultiplied |= ((((colour >> shift) & 0xFF) * a + 127) / 255) << shift;
  auto* surface = static_cast<uint32_t*>(c.bits);
  for (int y = y0; y < y1; ++y) {
    uint32_t* line = surface + static_cast<size_t>(y) * static_cast<size_t>(c.w);
    std::fill(line + x0, line + x1, premultiplied);
  }
}

// Zero without a picture list, so row indents then take no room.
int pictureWidthOf(ControlRef list) noexcept {
  const PictureList* pictures = PictureList::fromRef(list);
  return pictures ? pictures->width() : 0;
}

}  // namespace

// Paints back to front: background, border, header, then rows. The header and rows are told not to
// open a paint of their own, because this one is already open and they use its graphics and dirty
// rectangle.
void ListView::paint() noexcept {
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  clearGraphics(graphics, backColor);
  if (borderColor) drawBorder(graphics, context.whole, borderOfColor(borderColor));
  const ListViewMethods& t = table();
  t.drawHeader(ref, 0, HeaderLook::Normal, false);
  // drawHeader leaves the clip narrowed to the header, so it is set back to the paint area before
  // the rows are shown.
  setClipRect(graphics, area, 0);
  t.presentRows(ref, false);
  endPaint(ref, context);
}

// Column numbers start at 1, and 0 highlights none. With ownPaint the header opens and closes its
// own paint; without it, the caller must have one open. A hook that returns nonzero has done that
// part, and the default drawing is skipped.
void ListView::drawHeader(int column, uint32_t look, bool ownPaint) noexcept {
  if (headerRect.Width <= 0 || headerRect.Height <= 0) return;
  const int alpha = hostAlpha();
  const RgbColor bg = hostColor();
  PaintContext context;
  RectF area = headerRect;
  if (ownPaint) {
    if (!beginPaint(ref, context, area, true)) return;
  } else {
    area = dirty;
  }
  GpGraphics* g = graphics;
  clipWithin(g, area, headerRect);
  clearGraphics(g, backColor);
  if (borderColor) drawBorder(g, rectFromInts(0, 0, w, h), borderOfColor(borderColor));
  const ListViewMethods& t = table();
  if (!t.drawHeaderBackground(ref, g, headerRect)) fillRect(g, headerRect, toArgb(bg, truncated(0.2f * alpha)));

  // Starts left of the header by the scroll position. Columns scrolled out are still walked to
  // keep x right, and the clip hides them.
  float x = headerRect.X - static_cast<float>(hScrollPos);
  for (int i = 1; i <= columnCount(); ++i) {
    const ListColumn& col = columns[static_cast<size_t>(i - 1)];
    if (col.width == 0) continue;
    RectF cell{x, headerRect.Y, static_cast<float>(col.width), headerRect.Height};
    if (i == column && (look == HeaderLook::Hot || look == HeaderLook::Pressed)) {
      // The minimum keeps the highlight visible on a faint host: with alpha 40, hot would be 16
      // and is raised to 21.
      const int a = look == HeaderLook::Hot ? std::max(truncated(0.4f * alpha), 21)
                                            : std::max(truncated(0.6f * alpha), 51);
      // The cell is cleared back to the plain background first, so the highlight replaces the
      // header's tint instead of adding to it. The clip is then widened to the whole header again.
      clipWithin(g, area, cell);
      clearGraphics(g, backColor);
      clipWithin(g, area, headerRect);
      if (!t.fillHeaderCell(ref, g, cell, i, look)) fillRect(g, cell, toArgb(bg, static_cast<uint32_t>(a)));
    }
    // Insets the content: a 100 by 24 cell at 0, 0 becomes 95 by 20 at 2, 2.
    cell = offsetRect(cell, 2, 2, -5, -4);
    setStringFormatAlign(stringFormat, col.alignment);
    GpImage* picture = pictureOf(headerImages, col.image);
    const PictureCaptionLayout placed =
        layoutPictureAndCaption(g, picture, cell, col.title.c_str(), fontHandle, stringFormat, 4, 0, 0, 2);
    if (!t.drawHeaderCell(ref, g, cell, 0, i, placed.picture, placed.text)) {
      if (picture) drawImageAt(g, picture, placed.picture);
      renderText(g, placed.text, col.title.c_str(), fontHandle, textColor, stringFormat);
      // Taken from x and the column width, since cell is already inset: the divider belongs on the
      // column's last pixel.
      const float lineX = x + static_cast<float>(col.width) - 1;
      drawGradientLine(g, 0x00000000, 0x33000000, lineX, cell.Y - 1, lineX, cell.Y + cell.Height + 1);
    }
    if (col.sortOrder != SortOrder::None) {
      // The arrow is 8 pixels wide. With right alignment it goes before the text: a cell ending at
      // 97 with 40 pixels of text puts it at 43 to 51, six short of the text. Otherwise it starts
      // 4 pixels after the text.
      const float left = col.alignment == 2 ? cell.X + cell.Width - placed.textWidth - 14
                                            : static_cast<float>(truncated(placed.text.X + placed.textWidth + 4));
      const bool up = col.sortOrder == SortOrder::Ascending;
      const float middle = cell.Y + cell.Height / 2;
      // y1 is the flat side and y2 the tip. With the middle at 12, ascending gives 14 and 10,
      // pointing up; descending gives 10 and 14.
      const float y1 = static_cast<float>(truncated(up ? middle + 2 : middle - 2));
      const float y2 = up ? y1 - 4 : y1 + 4;
      const PointF arrow[3] = {{left, y1}, {left + 4, y2}, {left + 8, y1}};
      fillPolygon(g, arrow, toArgb(bg, 153));
      drawPolygon(g, arrow, toArgb(bg, 153), 1.0f);
    }
    x += static_cast<float>(col.width);
  }
  const float bottom = headerRect.Y + headerRect.Height - 1;
  drawLine(g, 0x33000000, headerRect.X, bottom, headerRect.X + headerRect.Width - 1, bottom);
  if (ownPaint) endPaint(ref, context);
}

// Copies the finished rows image to the control without redrawing any row. Called from paint, it
// works on the open paint's dirty rectangle, where the background is already cleared; with
// ownPaint it opens a paint and lays the background itself.
void ListView::presentRows(bool ownPaint) noexcept {
  RectF area = rowsArea;
  PaintContext context;
  GpGraphics* g = graphics;
  RectF base = dirty;
  if (ownPaint) {
    if (!beginPaint(ref, context, area, true, false)) return;
    base = area;
    if (!table().drawRowBackground(ref, g, area)) fillSurface(*this, area, backColor);
  }
  if (clipScrollBars) {
    area = rowsClip();
    clipWithin(g, base, area);
  }
  // blendRowsImage writes pixels directly and ignores the clip of the Graphics, so the same limit
  // has to be worked out as a rectangle.
  const RectF shown = clipScrollBars ? intersection(base, area) : base;
  // The image is moved up by the row offset: with the rows area at 24 and an offset of 5 its top
  // is at 19.
  blendRowsImage(*this, rowsImage, truncated(rowsArea.X), truncated(rowsArea.Y) - rowOffset(), shown);
  if (ownPaint) endPaint(ref, context);
}

// Redraws one row in the rows image and, with present, copies just that strip to the control.
// Returns what rowRect returned for the row.
int ListView::drawRow(int row, bool present) noexcept {
  RectF r{};
  const int ok = rowRect(row, &r);
  const ListViewMethods& t = table();
  PaintContext context;
  // r is in the rows image's coordinates; shown is the same strip in the control's.
  RectF shown = offsetRect(r, truncated(rowsArea.X), truncated(rowsArea.Y) - rowOffset(), 0, 0);
  if (present) {
    if (!beginPaint(ref, context, shown, true, false)) return ok;
    if (clipScrollBars) clipWithin(graphics, shown, rowsClip());
    // The background goes down first because the row image is transparent where nothing is drawn,
    // and the old row would show through the blend.
    if (!t.drawRowBackground(ref, graphics, shown)) {
      fillSurface(*this, clipScrollBars ? intersection(shown, rowsClip()) : shown, backColor);
    }
  }
  GpGraphics* g = rowsGraphics;
  RectF visible = r;
  visible.Width = std::min(visible.Width, rowsArea.Width);
  if (g) {
    setClipRect(g, visible, 0);
    // Clears to transparent, limited by the clip to this row, so the other rows in the image
    // survive.
    clearGraphics(g, 0);
  }
  if (g && ok && r.Height > 0) {
    const ListRow& item = rowAt(row);
    if (!t.fillRow(ref, g, r, item.state, row)) {
      // The row's own colour goes under the state tint. States other than hot and selected leave a
      // at 0 and add no tint.
      if (item.backColor) fillRect(g, r, item.backColor);
      const int alpha = hostAlpha();
      int a = 0;
      if (item.state == RowState::Hot) a = std::max(truncated(0.3f * alpha), 21);
      if (item.state == RowState::Selected) a = std::max(truncated(0.6f * alpha), 51);
      if (a) fillRect(g, r, toArgb(hostColor(), static_cast<uint32_t>(a)));
    }
    float x = r.X;
    for (int c = 1; c <= columnCount(); ++c) {
      const ListColumn& col = columns[static_cast<size_t>(c - 1)];
      if (col.width == 0) continue;
      RectF cell{x, r.Y, static_cast<float>(col.width), r.Height};
      // Set before the first cell is shifted, so the clip covers the whole column, check box
      // included, and long text can't run into the next one.
      clipWithin(g, visible, cell);
      if (c == 1) {
        const RectF box{r.X, r.Y, checkBoxes ? static_cast<float>(checkBoxSize.cx + 4) : 0.0f, r.Height};
        if (checkBoxes) {
          drawSkinEntry(hostTheme(), "CheckButton", g, box, item.checked ? "normal_ck" : "normal",
                        kDefaultGridName, 2);
        }
        // Check box and indent push the first column's content right: a 16-pixel box, indent 2 and
        // 16-pixel pictures give 20 + 32 = 52. The width shrinks by as much, so the right edge
        // stays.
        const int shift = truncated(box.Width) + item.indent * pictureWidthOf(rowImages);
        cell = offsetRect(cell, shift, 0, -shift, 0);
      }
      // Needs a cell in the row for each visible column; the index is not checked here.
      const ListCell& data = item.cells[static_cast<size_t>(c - 1)];
      setStringFormatAlign(stringFormat, col.alignment);
      GpImage* picture = pictureOf(rowImages, data.image);
      const PictureCaptionLayout placed = placeInCell(picture, cell, cellTextHeight);
      if (!t.drawCell(ref, g, cell, item.state, row, c, placed.picture, placed.text)) {
        if (picture) drawImageAt(g, picture, placed.picture);
        renderText(g, placed.text, data.textOrEmpty(), fontHandle, item.textColor, stringFormat);
      }
      x += static_cast<float>(col.width);
    }
  }
  // rowsGraphics outlives this call, so the last cell's clip must not stay on it.
  if (g) resetClip(g);
  if (present) {
    blendRowsImage(*this, rowsImage, truncated(rowsArea.X), truncated(rowsArea.Y) - rowOffset(),
                   clipScrollBars ? intersection(shown, rowsClip()) : shown);
    endPaint(ref, context);
  }
  return ok;
}

// Rebuilds the area from the background and the rows image, which wipes the previous line or band,
// then draws the new one on top. With neither flag set it just restores the rows, as the end of a
// band drag needs.
void ListView::drawDragFeedback(const RectF& area, bool line, bool band, const RectF& bandRect) noexcept {
  PaintContext context;
  RectF r = area;
  if (!beginPaint(ref, context, r, true)) return;
  const RectF clip = rowsClip();
  clipWithin(graphics, r, clip);
  clearGraphics(graphics, backColor);
  if (borderColor) drawBorder(graphics, context.whole, borderOfColor(borderColor));
  blendRowsImage(*this, rowsImage, truncated(rowsArea.X), truncated(rowsArea.Y) - rowOffset(), intersection(r, clip));
  const RgbColor bg = hostColor();
  if (line) {
    // The line's place comes from dragA, not from a parameter, so the caller must update dragA
    // first.
    const float lx = static_cast<float>(dragA);
    drawLine(graphics, toArgb(bg, 204), lx, r.Y, lx, r.Y + r.Height);
  }
  if (band) {
    clipWithin(graphics, r, clip);
    fillRect(graphics, bandRect, toArgb(bg, 51));
    drawBorder(graphics, bandRect, borderOfColor(toArgb(bg, 204)));
  }
  endPaint(ref, context);
}

// Changes the row's state and look but neither the selection list nor currentRow; callers keep
// those in step. An invalid row is ignored.
void ListView::setRowStateAndDraw(int row, uint32_t value, bool present) noexcept {
  if (!validRow(row)) return;
  rowAt(row).state = value;
  table().drawRow(ref, row, present);
}

// ---- Hooks: the list view draws every part itself ----

void ListView::adjustMetrics(int32_t*, int32_t*, int32_t*) noexcept {}
// Zero tells the caller to fill the background itself.
int ListView::drawRowBackground(GpGraphics*, const RectF&) noexcept { return 0; }
// A nonzero result would skip both the row's own colour and the hot or selected tint.
int ListView::fillRow(GpGraphics*, const RectF&, uint32_t, int) noexcept { return 0; }
// Gets the picture and text places already worked out, so a replacement can draw at the same
// spots.
int ListView::drawCell(GpGraphics*, const RectF&, uint32_t, int, int, const RectF&, const RectF&) noexcept {
  return 0;
}
int ListView::drawHeaderCell(GpGraphics*, const RectF&, int, int, const RectF&, const RectF&) noexcept { return 0; }
int ListView::drawHeaderBackground(GpGraphics*, const RectF&) noexcept { return 0; }
int ListView::fillHeaderCell(GpGraphics*, const RectF&, int, uint32_t) noexcept { return 0; }
// Called by onMouseMove for the valid cell under the pointer, on each such move and not just when
// the row changes.
void ListView::onHover(int, int, int, int) noexcept {}

}  // namespace engine
