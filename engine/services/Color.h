#pragma once
// The two colour forms. RgbColor (0x00BBGGRR) is what the setup, control
// properties and window descriptions give; ArgbColor (0xAARRGGBB) is what
// every drawing operation takes.
#include <cstdint>

namespace engine {

using RgbColor = uint32_t;
using ArgbColor = uint32_t;

constexpr ArgbColor toArgb(RgbColor rgb, uint32_t alpha = 255) noexcept {
  return ((alpha & 0xFFu) << 24) | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

struct RgbWithAlpha {
  RgbColor rgb;
  uint32_t alpha;
};

constexpr RgbWithAlpha toRgb(ArgbColor argb) noexcept {
  return {((argb & 0xFFu) << 16) | (argb & 0xFF00u) | ((argb >> 16) & 0xFFu), (argb >> 24) & 0xFFu};
}

constexpr ArgbColor withAlpha(ArgbColor argb, uint32_t alpha) noexcept {
  return (argb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

constexpr uint32_t alphaOf(ArgbColor argb) noexcept { return (argb >> 24) & 0xFFu; }

// True for a visibly dark colour: luminance below 192 and alpha above 128.
// Chooses the halo colour of text and the look of popup menus.
[[nodiscard]] bool isDarkColor(ArgbColor argb) noexcept;

}  // namespace engine
