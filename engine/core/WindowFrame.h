#pragma once
// What a theme gives a host window's frame (margins, corner diameter, border
// colours, caption height, the shadow picture), read from the element
// "SysShadow.HostWnd" of a top-level window or "SysShadow.SubWnd" of a window
// that has a parent. HostWindow::applyTheme takes these values over and
// HostWindow::paintWindowFrame paints the background, shadow and borders.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/services/Geometry.h"

namespace Gdiplus {
class GpGraphics;
class GpImage;
}  // namespace Gdiplus

namespace engine {

inline constexpr char kHostFrameElement[] = "SysShadow.HostWnd";
inline constexpr char kChildFrameElement[] = "SysShadow.SubWnd";

// The frame element of a window: the child element when GetParent finds a window.
[[nodiscard]] const char* frameElementOf(HWND window) noexcept;

// Sets up a Graphics on one of a window's buffers as every drawing of the
// window's frame and composition expects.
void setUpFrameGraphics(Gdiplus::GpGraphics* graphics) noexcept;

// Draws the shadow's nine-grid of `picture` (cut at `grid`) over a surface of
// width × height, leaving out the cells that lie wholly inside `shape`. With
// `covered`, an area the caller fills afterwards, the parts of cells inside
// it may be left out too; what lies outside it is the same either way.
void drawShadowGrid(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture, int width, int height,
                    const RectF& grid, HRGN shape, const RECT* covered) noexcept;

// A list of ArgbColor values written as decimal integers separated by ","
// (signed values are taken as their 32-bit pattern). Pieces that hold no
// number are skipped; null or empty text gives an empty list.
[[nodiscard]] std::vector<uint32_t> parseColorList(const char* text) noexcept;

}  // namespace engine
