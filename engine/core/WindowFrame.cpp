// The window's background, frame and drawn shadow.
#include <new>

#include "engine/core/HostWindow.h"

namespace engine {

void HostWindow::applyTheme(intptr_t, const void*, const void*, const std::vector<uint32_t>& colors, bool) noexcept {
  if (!borderColors) borderColors = new (std::nothrow) std::vector<uint32_t>;
  if (borderColors) *borderColors = colors;
}

void HostWindow::paintWindowFrame(Gdiplus::GpImage*, int, int) noexcept {}

}  // namespace engine
