// Caption buttons, sizing borders and the window's shape.
#include "engine/core/HostWindow.h"

namespace engine {

void HostWindow::buildRegions() noexcept {}

void HostWindow::layoutCaption() noexcept {}

}  // namespace engine
