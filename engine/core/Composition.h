#pragma once
// The steps through which control and window pictures reach the screen.
// They are called at every place where the picture changes; composing and
// showing are filled in by the rendering pipeline, and until then they leave
// the back buffer and the screen as they are.
#include <windows.h>

#include "engine/core/ControlRef.h"

namespace engine {

struct HostWindow;

// A rectangle in the coordinates of the control's parent, recomposed into the
// window (and shown when `show` is set).
void pushControlRect(ControlRef control, int x, int y, int width, int height, bool show) noexcept;
// Rebuilds a client rectangle of the back buffer; shows it when `show` is set.
void composeWindowRect(HostWindow& host, const RECT& area, bool show) noexcept;
// Rebuilds the whole back buffer from the top-level controls over the
// background; `repaintValue` non-zero first asks every control to repaint.
void composeAll(HostWindow& host, int repaintValue, intptr_t repaintParam) noexcept;
// Shows a rectangle of the back buffer.
void presentRect(HostWindow& host, const RECT& area) noexcept;

}  // namespace engine
