/*
 * Draws text, shapes and borders and sets clipping through the flat GDI+ API. A typical drawing
 * call checks the graphics pointer, builds a brush, pen or path in an owning wrapper, draws if
 * that worked and lets the wrapper delete it on return, so a failed creation draws nothing and is
 * not reported. Measuring and clipping do report failure, through their results. renderText joins
 * several pieces: it paints the halo first, then reads the rendering hint held by the graphics to
 * choose between the helper library and GDI+ for the glyphs.
 */
#include "engine/services/Drawing.h"

#include <cmath>
#include <vector>

#include "engine/services/HelperLibrary.h"

namespace engine {
namespace {

using namespace Gdiplus::DllExports;

constexpr int kClearTypeGridFit = 5;
// Named after the text colour: dark text gets the white halo, light text the black one.
constexpr ArgbColor kHaloOnDark = toArgb(0xFFFFFF, 85);
constexpr ArgbColor kHaloOnLight = toArgb(0x000000, 75);
constexpr ArgbColor kBorderDark = 0x6E000000;   // black, alpha 110
constexpr ArgbColor kBorderLight = 0xF5FFFFFF;  // white, alpha 245
constexpr ArgbColor kSolidBorderDefault = toArgb(0x646464, 255);
constexpr ArgbColor kDashedBorderDefault = 0x51000000;  // black, alpha 81

Gdiplus::RectF gpRect(const RectF& r) noexcept { return Gdiplus::RectF(r.X, r.Y, r.Width, r.Height); }

RectF engineRect(const Gdiplus::RectF& r) noexcept { return {r.X, r.Y, r.Width, r.Height}; }

std::vector<Gdiplus::PointF> gpPoints(std::span<const PointF> points) noexcept {
  std::vector<Gdiplus::PointF> out;
  out.reserve(points.size());
  for (const PointF& p : points) out.emplace_back(p.X, p.Y);
  return out;
}

int textLength(const wchar_t* text) noexcept { return text ? lstrlenW(text) : 0; }

// A fully opaque text brush lets GDI+ treat the surface as opaque, which
// leaves wrong alpha around the glyphs of our layered surfaces; one step below
// opaque keeps the text blended.
ArgbColor plainTextColour(ArgbColor colour) noexcept {
  // Only alpha 255 is changed: 0xFF102030 becomes 0xFE102030, while a colour that is already
  // translucent passes as it is.
  return alphaOf(colour) == 255 ? withAlpha(colour, 254) : colour;
}

// The halo: the text drawn five times, one pixel apart, into a scratch bitmap
// 7 pixels larger than rect, shrunk by `factor` and stretched back over rect.
// Shrinking by 3 blurs it into a glow; a factor of 1 leaves a sharp ring.
void drawHalo(GpGraphics* graphics, const RectF& rect, const wchar_t* text, GpFont* font, ArgbColor colour,
              GpStringFormat* format, float factor) noexcept {
  const float w = rect.Width;
  const float h = rect.Height;
  // The sizes are truncated to whole pixels: a width of 64.33 gives a bitmap 71 pixels wide.
  gp::UniqueBitmap layered = gp::makeArgbBitmap(static_cast<int>(w + 7), static_cast<int>(h + 7));
  gp::UniqueGraphics layeredGraphics = gp::graphicsOf(layered.get());
  if (!layeredGraphics) return;
  GdipSetSmoothingMode(layeredGraphics.get(), Gdiplus::SmoothingModeAntiAlias);
  GdipSetTextRenderingHint(layeredGraphics.get(), Gdiplus::TextRenderingHintAntiAliasGridFit);
  gp::UniqueBrush<Gdiplus::GpSolidFill> brush = gp::makeSolidBrush(colour);
  if (!brush) return;
  // The last entry is the centre copy at (4, 4); the others lie one pixel right, left, up and down
  // of it. The 4 pixel margin is taken off again when the result is placed on the target.
  static constexpr float kOffsets[5][2] = {{5, 4}, {3, 4}, {4, 3}, {4, 5}, {4, 4}};
  const int length = textLength(text);
  for (const auto& offset : kOffsets) {
    const Gdiplus::RectF layout(offset[0], offset[1], w, h);
    GdipDrawString(layeredGraphics.get(), text, length, font, &layout, format, brush.get());
  }

  // With factor 3, a 64.33 by 20 rectangle becomes 71.33 / 3 = 23 by 27 / 3 = 9 pixels.
  const int scaledWidth = static_cast<int>((w + 7) / factor);
  const int scaledHeight = static_cast<int>((h + 7) / factor);
  gp::UniqueBitmap scaled = gp::makeArgbBitmap(scaledWidth, scaledHeight);
  gp::UniqueGraphics scaledGraphics = gp::graphicsOf(scaled.get());
  if (!scaledGraphics) return;
  GdipSetSmoothingMode(scaledGraphics.get(), Gdiplus::SmoothingModeAntiAlias);
  GdipSetCompositingQuality(scaledGraphics.get(), Gdiplus::CompositingQualityGammaCorrected);
  GdipSetInterpolationMode(scaledGraphics.get(), Gdiplus::InterpolationModeHighQualityBilinear);
  // The source rectangle repeats the truncated size of the first bitmap, so that exactly its
  // pixels are read and no area beyond its edge is mixed in.
  GdipDrawImageRectRect(scaledGraphics.get(), layered.get(), 0, 0, static_cast<float>(scaledWidth),
                        static_cast<float>(scaledHeight), 0, 0, static_cast<float>(static_cast<int>(w + 7)),
                        static_cast<float>(static_cast<int>(h + 7)), Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
  // Moving back by 4 puts the centre copy of the halo where the real text will be drawn. The
  // stretch back to full size uses the interpolation mode of the target graphics, which is not
  // changed here.
  GdipDrawImageRect(graphics, scaled.get(), rect.X - 4, rect.Y - 4, w + 7, h + 7);
}

void strokeRect(GpGraphics* graphics, const RectF& rect, ArgbColor colour, int dashStyle, float width) noexcept {
  gp::UniquePen pen = gp::makePen(colour, width);
  if (!pen) return;
  if (dashStyle != 0) GdipSetPenDashStyle(pen.get(), static_cast<Gdiplus::DashStyle>(dashStyle));
  // GDI+ draws the right and bottom lines at X + Width and Y + Height, so one is taken off to keep
  // a one pixel border inside the rectangle: 10 wide at X = 0 has its right line at 9.
  GdipDrawRectangle(graphics, pen.get(), rect.X, rect.Y, rect.Width - 1, rect.Height - 1);
}

}  // namespace

// An empty rectangle stands for missing arguments as well as for a failed measurement. The format
// may be null, which GDI+ takes as its default layout.
RectF measureText(GpGraphics* graphics, const wchar_t* text, GpFont* font, GpStringFormat* format,
                  const RectF& layout) noexcept {
  if (!graphics || !text || !font) return {};
  const Gdiplus::RectF gpLayout = gpRect(layout);
  Gdiplus::RectF box;
  if (GdipMeasureString(graphics, text, textLength(text), font, &gpLayout, format, &box, nullptr, nullptr) !=
      Gdiplus::Ok) {
    return {};
  }
  return engineRect(box);
}

// Finds the box around `length` characters starting at `first`, as they fall when the whole text
// is laid out in `layout`. The result is false on any failure, and then neither bounds nor
// keptRegion has been written.
bool measureCharRange(GpGraphics* graphics, const wchar_t* text, GpFont* font, GpStringFormat* format, int first,
                      int length, const RectF& layout, RectF* bounds, GpRegion** keptRegion) noexcept {
  if (!graphics || !text || !font || !format || !bounds) return false;
  const Gdiplus::CharacterRange range(first, length);
  // The range is stored in the caller's format object and stays there after the call, so a format
  // shared with other measurements carries it along.
  if (GdipSetStringFormatMeasurableCharacterRanges(format, 1, &range) != Gdiplus::Ok) return false;
  GpRegion* rawRegion = nullptr;
  if (GdipCreateRegion(&rawRegion) != Gdiplus::Ok) return false;
  gp::UniqueRegion region(rawRegion);
  const Gdiplus::RectF gpLayout = gpRect(layout);
  // GDI+ fills the region made above and does not create one. rawRegion and the owning wrapper
  // point to the same object, which is why the bounds can be read through the wrapper.
  if (GdipMeasureCharacterRanges(graphics, text, textLength(text), font, gpLayout, format, 1, &rawRegion) !=
      Gdiplus::Ok) {
    return false;
  }
  Gdiplus::RectF box;
  if (GdipGetRegionBounds(region.get(), graphics, &box) != Gdiplus::Ok) return false;
  *bounds = engineRect(box);
  // Only the width grows; the left edge stays where it was measured, so both extra pixels lie to
  // the right.
  bounds->Width += 2;
  // Ownership passes to the caller, who must then delete the region. Without keptRegion the
  // wrapper deletes it here.
  if (keptRegion) *keptRegion = region.release();
  return true;
}

void renderText(GpGraphics* graphics, const RectF& rect, const wchar_t* text, GpFont* font, ArgbColor colour,
                GpStringFormat* format, TextEffect effect, ArgbColor effectColour) noexcept {
  if (!graphics || !text || !font) return;
  // Zero means that the caller chose no effect colour, so a fully transparent black cannot be
  // asked for.
  if (effectColour == 0) effectColour = isDarkColor(colour) ? kHaloOnDark : kHaloOnLight;
  // The halo has to come before the glyphs, or it would cover them.
  if (effect == TextEffect::Glow) drawHalo(graphics, rect, text, font, effectColour, format, 3.0f);
  if (effect == TextEffect::Outline) drawHalo(graphics, rect, text, font, effectColour, format, 1.0f);

  if (textRenderingHint(graphics) == kClearTypeGridFit) {
    // The library takes whole pixels. A truncated width is narrower than the
    // measured text (64 for a caption measured 64.33), and the last glyph is
    // clipped or wraps out of sight: the box reaches the pixel that holds
    // the rectangle's right (and bottom) edge instead.
    const int left = static_cast<int>(rect.X);
    const int top = static_cast<int>(rect.Y);
    // The right edge is rounded up before left is subtracted, so the fraction lost from X is
    // counted too: X = 10.5 and width 64.33 end at 74.83, which gives 75 - 10 = 65.
    const int width = static_cast<int>(std::ceil(rect.X + rect.Width)) - left;
    const int height = static_cast<int>(std::ceil(rect.Y + rect.Height)) - top;
    // This path hands over the colour unchanged; the step down from full opacity applies only to
    // text that GDI+ draws below.
    helper::drawClearTypeText(graphics, text, left, top, width, height, font, colour, format);
    return;
  }
  gp::UniqueBrush<Gdiplus::GpSolidFill> brush = gp::makeSolidBrush(plainTextColour(colour));
  if (!brush) return;
  const Gdiplus::RectF layout = gpRect(rect);
  GdipDrawString(graphics, text, textLength(text), font, &layout, format, brush.get());
}

void fillRect(GpGraphics* graphics, const RectF& rect, ArgbColor colour) noexcept {
  if (!graphics) return;
  gp::UniqueBrush<Gdiplus::GpSolidFill> brush = gp::makeSolidBrush(colour);
  if (brush) GdipFillRectangle(graphics, brush.get(), rect.X, rect.Y, rect.Width, rect.Height);
}

void fillGradientRect(GpGraphics* graphics, const RectF& rect, ArgbColor colour1, ArgbColor colour2,
                      int mode) noexcept {
  if (!graphics) return;
  const Gdiplus::RectF area = gpRect(rect);
  Gdiplus::GpLineGradient* rawBrush = nullptr;
  // If GDI+ refuses the rectangle, for example one without width, there is no brush and the area
  // stays unpainted.
  GdipCreateLineBrushFromRect(&area, colour1, colour2, static_cast<Gdiplus::LinearGradientMode>(mode),
                              Gdiplus::WrapModeTileFlipXY, &rawBrush);
  gp::UniqueBrush<Gdiplus::GpLineGradient> brush(rawBrush);
  if (brush) GdipFillRectangle(graphics, brush.get(), rect.X, rect.Y, rect.Width, rect.Height);
}

void drawLine(GpGraphics* graphics, ArgbColor colour, float x1, float y1, float x2, float y2, float width) noexcept {
  if (!graphics) return;
  gp::UniquePen pen = gp::makePen(colour, width);
  if (pen) GdipDrawLine(graphics, pen.get(), x1, y1, x2, y2);
}

void drawGradientLine(GpGraphics* graphics, ArgbColor colour1, ArgbColor colour2, float x1, float y1, float x2,
                      float y2, float width) noexcept {
  if (!graphics) return;
  const Gdiplus::PointF from(x1, y1);
  const Gdiplus::PointF to(x2, y2);
  Gdiplus::GpLineGradient* rawBrush = nullptr;
  // The gradient runs between the ends of the line itself, so colour1 lies at (x1, y1) and colour2
  // at (x2, y2).
  GdipCreateLineBrush(&from, &to, colour1, colour2, Gdiplus::WrapModeTile, &rawBrush);
  gp::UniqueBrush<Gdiplus::GpLineGradient> brush(rawBrush);
  if (!brush) return;
  Gdiplus::GpPen* rawPen = nullptr;
  GdipCreatePen2(brush.get(), width, Gdiplus::UnitWorld, &rawPen);
  // Declared after the brush, the pen is destroyed before the brush it was made from.
  gp::UniquePen pen(rawPen);
  if (pen) GdipDrawLine(graphics, pen.get(), x1, y1, x2, y2);
}

void fillPolygon(GpGraphics* graphics, std::span<const PointF> points, ArgbColor colour) noexcept {
  if (!graphics || points.empty()) return;
  const std::vector<Gdiplus::PointF> gpPts = gpPoints(points);
  gp::UniqueBrush<Gdiplus::GpSolidFill> brush = gp::makeSolidBrush(colour);
  if (brush) {
    // Alternate filling counts crossings, so where an outline overlaps itself an area enclosed
    // twice stays empty.
    GdipFillPolygon(graphics, brush.get(), gpPts.data(), static_cast<int>(gpPts.size()), Gdiplus::FillModeAlternate);
  }
}

void drawPolygon(GpGraphics* graphics, std::span<const PointF> points, ArgbColor colour, float width) noexcept {
  if (!graphics || points.empty()) return;
  const std::vector<Gdiplus::PointF> gpPts = gpPoints(points);
  gp::UniquePen pen = gp::makePen(colour, width);
  // GDI+ joins the last point to the first, so callers need not repeat the starting point.
  if (pen) GdipDrawPolygon(graphics, pen.get(), gpPts.data(), static_cast<int>(gpPts.size()));
}

// Builds the closed outline that the filled and the stroked round rectangle share. The diameter is
// that of the full corner circle, so 10 gives corners of radius 5. The result is null when GDI+
// cannot create the path.
gp::UniquePath roundRectPath(const RectF& rect, int diameter, int fillMode) noexcept {
  GpPath* rawPath = nullptr;
  if (GdipCreatePath(static_cast<Gdiplus::FillMode>(fillMode), &rawPath) != Gdiplus::Ok) return nullptr;
  gp::UniquePath path(rawPath);
  const float d = static_cast<float>(diameter);
  // These are the left and top of the far corner circles. A 100 by 40 rectangle at the origin with
  // diameter 10 gives 89 and 29, so the outline ends at 99 and 39, the last pixel inside.
  const float right = rect.X + rect.Width - d - 1;
  const float bottom = rect.Y + rect.Height - d - 1;
  // The arcs run clockwise from the left edge, each a quarter turn. GDI+ links the end of one arc
  // to the start of the next with a straight line, which forms the sides; another order would make
  // them cross.
  GdipAddPathArc(path.get(), rect.X, rect.Y, d, d, 180, 90);
  GdipAddPathArc(path.get(), right, rect.Y, d, d, 270, 90);
  GdipAddPathArc(path.get(), right, bottom, d, d, 0, 90);
  GdipAddPathArc(path.get(), rect.X, bottom, d, d, 90, 90);
  GdipClosePathFigure(path.get());
  return path;
}

void fillRoundRect(GpGraphics* graphics, const RectF& rect, float diameter, ArgbColor colour) noexcept {
  if (!graphics) return;
  // The diameter loses its fraction here, so 7.9 draws as 7. A null path needs no test, as
  // fillPath ignores it.
  gp::UniquePath path = roundRectPath(rect, static_cast<int>(diameter), 0);
  fillPath(graphics, path.get(), colour);
}

void drawRoundRect(GpGraphics* graphics, const RectF& rect, int diameter, ArgbColor colour, int dashStyle,
                   float width) noexcept {
  if (!graphics) return;
  gp::UniquePath path = roundRectPath(rect, diameter, 0);
  gp::UniquePen pen = gp::makePen(colour, width);
  if (!path || !pen) return;
  // A new pen is solid already, so style 0 needs no call.
  if (dashStyle != 0) GdipSetPenDashStyle(pen.get(), static_cast<Gdiplus::DashStyle>(dashStyle));
  GdipDrawPath(graphics, pen.get(), path.get());
}

void fillPath(GpGraphics* graphics, GpPath* path, ArgbColor colour) noexcept {
  if (!graphics || !path) return;
  gp::UniqueBrush<Gdiplus::GpSolidFill> brush = gp::makeSolidBrush(colour);
  if (brush) GdipFillPath(graphics, brush.get(), path);
}

void drawPath(GpGraphics* graphics, GpPath* path, ArgbColor colour, float width) noexcept {
  if (!graphics || !path) return;
  gp::UniquePen pen = gp::makePen(colour, width);
  if (pen) GdipDrawPath(graphics, pen.get(), path);
}

void drawLightSpot(GpGraphics* graphics, float x, float y) noexcept {
  if (!graphics) return;
  GpPath* rawPath = nullptr;
  if (GdipCreatePath(Gdiplus::FillModeAlternate, &rawPath) != Gdiplus::Ok) return;
  gp::UniquePath path(rawPath);
  // The circle has a radius of 18 around the given point, and the brush takes its shape from it.
  GdipAddPathEllipse(path.get(), x - 18, y - 18, 36, 36);
  Gdiplus::GpPathGradient* rawBrush = nullptr;
  GdipCreatePathGradientFromPath(path.get(), &rawBrush);
  gp::UniqueBrush<Gdiplus::GpPathGradient> brush(rawBrush);
  if (!brush) return;
  GdipSetPathGradientCenterColor(brush.get(), 0xFFFFFFFF);
  const Gdiplus::ARGB surround = 0x32FFFFFF;  // white, alpha 50
  int count = 1;
  // One surround colour serves the whole edge, so the spot fades evenly from opaque white in the
  // middle to the faint white at its rim.
  GdipSetPathGradientSurroundColorsWithCount(brush.get(), &surround, &count);
  // A path gradient brush paints nothing outside its path, so filling the bounding square still
  // gives a round spot.
  GdipFillRectangle(graphics, brush.get(), x - 18, y - 18, 36, 36);
}

// Lines are placed on the last pixel row and column inside the rectangle. The two-tone styles
// ignore `colour`; Solid and Dashed use it or their own default.
void drawBorder(GpGraphics* graphics, const RectF& rect, BorderStyle style, std::optional<ArgbColor> colour,
                float width) noexcept {
  if (!graphics) return;
  const float left = rect.X;
  const float top = rect.Y;
  const float right = rect.X + rect.Width - 1;
  const float bottom = rect.Y + rect.Height - 1;
  switch (style) {
    case BorderStyle::None:
      return;
    case BorderStyle::Sunken: {
      gp::UniquePen dark = gp::makePen(kBorderDark, width);
      gp::UniquePen light = gp::makePen(kBorderLight, width);
      // Both pens must exist before the first line, so a border is never left with one tone only.
      if (!dark || !light) return;
      GdipDrawLine(graphics, dark.get(), left, top, right, top);
      GdipDrawLine(graphics, dark.get(), left, top, left, bottom);
      // The light lines come last and so win the corners they share with the dark ones. This one
      // runs on to X + Width, one further than the top line.
      GdipDrawLine(graphics, light.get(), left, bottom, rect.X + rect.Width, bottom);
      GdipDrawLine(graphics, light.get(), right, top, right, bottom);
      return;
    }
    case BorderStyle::Raised: {
      gp::UniquePen dark = gp::makePen(kBorderDark, width);
      gp::UniquePen light = gp::makePen(kBorderLight, width);
      if (!dark || !light) return;
      // Here the light lines stop one short of the far corners, leaving those to the dark lines.
      GdipDrawLine(graphics, light.get(), left, top, right - 1, top);
      GdipDrawLine(graphics, light.get(), left, top, left, bottom - 1);
      GdipDrawLine(graphics, dark.get(), left, bottom, right, bottom);
      GdipDrawLine(graphics, dark.get(), right, top, right, bottom - 1);
      return;
    }
    case BorderStyle::Solid:
      strokeRect(graphics, rect, colour.value_or(kSolidBorderDefault), 0, width);
      return;
    case BorderStyle::Dashed:
      // Dash style 1 is the plain dash of GDI+.
      strokeRect(graphics, rect, colour.value_or(kDashedBorderDefault), 1, width);
      return;
  }
  // A style that is none of the named ones is itself taken as the ARGB colour of a solid border,
  // and `colour` is not looked at. A new enumerator therefore needs its own case, or its number
  // would be drawn as a colour.
  strokeRect(graphics, rect, static_cast<ArgbColor>(style), 0, width);
}

// GDI+ copies the shape, so the HRGN remains the caller's to delete.
gp::UniqueRegion regionFromHrgn(HRGN region) noexcept {
  GpRegion* out = nullptr;
  if (!region || GdipCreateRegionHrgn(region, &out) != Gdiplus::Ok) return nullptr;
  return gp::UniqueRegion(out);
}

// combineMode is the GDI+ number: 0 replaces the current clip, 1 intersects with it. The clip
// stays on the graphics until it is changed or reset.
bool setClipRect(GpGraphics* graphics, const RectF& rect, int combineMode) noexcept {
  return graphics && GdipSetClipRect(graphics, rect.X, rect.Y, rect.Width, rect.Height,
                                     static_cast<Gdiplus::CombineMode>(combineMode)) == Gdiplus::Ok;
}

bool setClipRegion(GpGraphics* graphics, GpRegion* region, int combineMode) noexcept {
  return graphics && region &&
         GdipSetClipRegion(graphics, region, static_cast<Gdiplus::CombineMode>(combineMode)) == Gdiplus::Ok;
}

bool resetClip(GpGraphics* graphics) noexcept { return graphics && GdipResetClip(graphics) == Gdiplus::Ok; }

// Clearing overwrites pixels instead of blending, so a colour with alpha 0 makes a layered surface
// transparent again.
void clearGraphics(GpGraphics* graphics, ArgbColor colour) noexcept {
  if (graphics) GdipGraphicsClear(graphics, colour);
}

// Sets the hint when a value is given and otherwise reads it. A set returns the value passed in,
// even if GDI+ refused it, not the previous hint, so a caller who wants to restore that must read
// it first.
int textRenderingHint(GpGraphics* graphics, std::optional<int> value) noexcept {
  if (!graphics) return 0;
  if (value) {
    GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(*value));
    return *value;
  }
  // Starting from the default gives a defined answer when the read fails.
  Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
  GdipGetTextRenderingHint(graphics, &hint);
  return static_cast<int>(hint);
}

// Works as textRenderingHint does, for the smoothing of shapes; a null graphics gives 0, which is
// also the number of the default mode.
int smoothingMode(GpGraphics* graphics, std::optional<int> value) noexcept {
  if (!graphics) return 0;
  if (value) {
    GdipSetSmoothingMode(graphics, static_cast<Gdiplus::SmoothingMode>(*value));
    return *value;
  }
  Gdiplus::SmoothingMode mode = Gdiplus::SmoothingModeDefault;
  GdipGetSmoothingMode(graphics, &mode);
  return static_cast<int>(mode);
}

}  // namespace engine
