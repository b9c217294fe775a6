#pragma once
// The rectangles of all drawing.
#include <cstdint>

namespace engine {

// Layout-compatible with the GDI+ RectF that the flat API takes.
struct RectF {
  float X = 0.0f;
  float Y = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
};

struct PointF {
  float X = 0.0f;
  float Y = 0.0f;
};

// Integer rectangle where GDI+ wants integers (bitmap locking).
struct RectI {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

constexpr RectF rectFromInts(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

// Moves, grows or shrinks a rectangle; every such change in the engine goes
// through here so that it stays in whole pixels.
constexpr RectF offsetRect(RectF r, int32_t dx, int32_t dy, int32_t dw, int32_t dh) noexcept {
  return {r.X + static_cast<float>(dx), r.Y + static_cast<float>(dy), r.Width + static_cast<float>(dw),
          r.Height + static_cast<float>(dh)};
}

}  // namespace engine
