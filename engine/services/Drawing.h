#pragma once
// Measuring and drawing text, and the shape primitives of the controls, the
// window chrome, the frames and the popup menus. Every brush, pen and path is
// made for one call and deleted before it returns; nothing is cached. A null
// graphics, font or path draws nothing.
#include "engine/services/GdiplusApi.h"

#include <cstdint>
#include <optional>
#include <span>

#include "engine/services/Color.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/Geometry.h"

namespace engine {

using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpPath;
using Gdiplus::GpRegion;
using Gdiplus::GpStringFormat;

// Halo drawn behind text. Values other than these draw no halo.
enum class TextEffect : int32_t {
  None = 0,
  Glow = 3,     // soft blur of the text
  Outline = 4,  // sharp one-pixel ring
};

// Frame of drawBorder. Any value other than these is an ArgbColor in which a
// solid rectangle is drawn.
enum class BorderStyle : uint32_t {
  None = 0,
  Sunken = 1,
  Raised = 2,
  Solid = 3,
  Dashed = 4,
};

constexpr BorderStyle borderOfColor(ArgbColor colour) noexcept { return static_cast<BorderStyle>(colour); }

// Bounding box of the whole text; an all-zero layout measures without bounds.
// All zero when it cannot be measured.
[[nodiscard]] RectF measureText(GpGraphics* graphics, const wchar_t* text, GpFont* font, GpStringFormat* format,
                                const RectF& layout) noexcept;

// Bounds of the characters [first, first + length) (first counts from 0),
// measured as the one character range of `format` (which is left set on it),
// with the width increased by 2 pixels. When `keptRegion` is given, the
// measured region is handed over there instead of being deleted. Returns
// false, leaving *bounds untouched, when the range cannot be measured.
bool measureCharRange(GpGraphics* graphics, const wchar_t* text, GpFont* font, GpStringFormat* format, int first,
                      int length, const RectF& layout, RectF* bounds, GpRegion** keptRegion = nullptr) noexcept;

// Draws UTF-16 text into rect. effectColour 0 chooses a halo colour that
// contrasts with `colour`. With text-rendering hint 5 (ClearType) the helper
// library draws the text; without the library nothing is drawn then.
void renderText(GpGraphics* graphics, const RectF& rect, const wchar_t* text, GpFont* font, ArgbColor colour,
                GpStringFormat* format, TextEffect effect = TextEffect::None, ArgbColor effectColour = 0) noexcept;

void fillRect(GpGraphics* graphics, const RectF& rect, ArgbColor colour) noexcept;
// mode: 0 horizontal, 1 vertical, 2 forward diagonal, 3 backward diagonal.
void fillGradientRect(GpGraphics* graphics, const RectF& rect, ArgbColor colour1, ArgbColor colour2,
                      int mode = 1) noexcept;
void drawLine(GpGraphics* graphics, ArgbColor colour, float x1, float y1, float x2, float y2,
              float width = 1.0f) noexcept;
void drawGradientLine(GpGraphics* graphics, ArgbColor colour1, ArgbColor colour2, float x1, float y1, float x2,
                      float y2, float width = 1.0f) noexcept;
void fillPolygon(GpGraphics* graphics, std::span<const PointF> points, ArgbColor colour) noexcept;
void drawPolygon(GpGraphics* graphics, std::span<const PointF> points, ArgbColor colour, float width = 1.0f) noexcept;

// Closed path of four quarter arcs in d × d squares; the right and bottom
// arcs sit one pixel inside so that the outline stays within the rectangle's
// Width × Height pixels. fillMode 0 alternate, 1 winding. Null on failure.
[[nodiscard]] gp::UniquePath roundRectPath(const RectF& rect, int diameter, int fillMode = 0) noexcept;
// The diameter is truncated toward zero.
void fillRoundRect(GpGraphics* graphics, const RectF& rect, float diameter, ArgbColor colour) noexcept;
// dashStyle: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
void drawRoundRect(GpGraphics* graphics, const RectF& rect, int diameter, ArgbColor colour, int dashStyle = 0,
                   float width = 1.0f) noexcept;
void fillPath(GpGraphics* graphics, GpPath* path, ArgbColor colour) noexcept;
void drawPath(GpGraphics* graphics, GpPath* path, ArgbColor colour, float width = 1.0f) noexcept;

// Radial white spot of diameter 36 around (x, y), opaque in the middle and
// faint at its edge; the highlight that follows the mouse over a button.
void drawLightSpot(GpGraphics* graphics, float x, float y) noexcept;

// colour applies to Solid and Dashed; without it they are grey RGB(100, 100,
// 100) and black with alpha 81.
void drawBorder(GpGraphics* graphics, const RectF& rect, BorderStyle style,
                std::optional<ArgbColor> colour = std::nullopt, float width = 1.0f) noexcept;

// The caller still owns (and deletes) the GDI region. Null on failure.
[[nodiscard]] gp::UniqueRegion regionFromHrgn(HRGN region) noexcept;

// combineMode: 0 replace, 1 intersect, 2 union, 3 xor, 4 exclude, 5 complement.
// True on success.
bool setClipRect(GpGraphics* graphics, const RectF& rect, int combineMode = 0) noexcept;
bool setClipRegion(GpGraphics* graphics, GpRegion* region, int combineMode = 0) noexcept;
bool resetClip(GpGraphics* graphics) noexcept;

void clearGraphics(GpGraphics* graphics, ArgbColor colour) noexcept;

// With a value: sets it and returns it. Without: the current value (0 for a
// null graphics).
int textRenderingHint(GpGraphics* graphics, std::optional<int> value = std::nullopt) noexcept;
int smoothingMode(GpGraphics* graphics, std::optional<int> value = std::nullopt) noexcept;

}  // namespace engine
