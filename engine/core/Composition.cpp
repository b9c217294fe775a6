#include "engine/core/Composition.h"

#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"

namespace engine {

void pushControlRect(ControlRef control, int x, int y, int width, int height, bool show) noexcept {
  Control* c = Control::fromRef(control);
  if (!c) return;
  HostWindow* host = c->hostWindow();
  if (!host) return;
  // Parent coordinates -> window client coordinates.
  RECT area{x + host->contentMargins.left, y + host->contentMargins.top, 0, 0};
  for (Control* p = Control::fromRef(c->parent); p; p = Control::fromRef(p->parent)) {
    area.left += p->x;
    area.top += p->y;
  }
  area.right = area.left + width;
  area.bottom = area.top + height;
  composeWindowRect(*host, area, show);
}

void composeWindowRect(HostWindow&, const RECT&, bool) noexcept {}

void composeAll(HostWindow&, int, intptr_t) noexcept {}

void presentRect(HostWindow&, const RECT&) noexcept {}

}  // namespace engine
