// Caption buttons, sizing borders and the window's shape.
#include "engine/core/HostWindow.h"
#include "engine/core/Input.h"

namespace engine {

void HostWindow::buildRegions() noexcept {}

void HostWindow::layoutCaption() noexcept {}

bool sizingBorderTakes(HostWindow&, UINT, LPARAM) { return false; }

}  // namespace engine
