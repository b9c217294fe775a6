/*
 * Weighs the channels into a luminance from 0 to 255; the small tolerance keeps exactly 192
 * counted as light.
 */
#include "engine/services/Color.h"

namespace engine {

bool isDarkColor(ArgbColor argb) noexcept {
  const double red = (argb >> 16) & 0xFFu;
  const double green = (argb >> 8) & 0xFFu;
  const double blue = argb & 0xFFu;
  const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
  return luminance - 192.0 < -1e-7 && alphaOf(argb) > 128;
}

}  // namespace engine
