#pragma once
// The Edit's two scroll bars, reached through these few calls so that the
// Edit works whether or not the ScrollBar class is built in. Every call on a
// bar reference of 0 does nothing (and `position` answers 0).
#include <windows.h>

#include "engine/core/ControlRef.h"

namespace engine {

struct Edit;

namespace scrollbars {

// A new bar as a child of the Edit: maximum 0, tracking its events, its parts
// shown only while hot, not focusable, and calling the Edit's scroll
// callback. 0 when no bar can be made.
ControlRef create(Edit& edit, bool vertical, int x, int y, int width, int height) noexcept;
void move(ControlRef bar, int x, int y, int width, int height) noexcept;
void setMinimum(ControlRef bar, int value) noexcept;
void setMaximum(ControlRef bar, int value, bool redraw) noexcept;
void setPosition(ControlRef bar, int value, bool redraw) noexcept;
void setPageSize(ControlRef bar, int value) noexcept;
void setSteps(ControlRef bar, int lineStep, int pageStep) noexcept;
[[nodiscard]] int position(ControlRef bar) noexcept;
// Hands a wheel message to the bar, which scrolls and calls back.
void wheel(ControlRef bar, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace scrollbars
}  // namespace engine
