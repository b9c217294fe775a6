// Without the ScrollBar class the Edit has no bars: the text services still
// scroll with the keyboard, the mouse and the scrolling operations.
#include "engine/controls/EditScrollBars.h"

namespace engine::scrollbars {

ControlRef create(Edit&, bool, int, int, int, int) noexcept { return 0; }
void move(ControlRef, int, int, int, int) noexcept {}
void setMinimum(ControlRef, int) noexcept {}
void setMaximum(ControlRef, int, bool) noexcept {}
void setPosition(ControlRef, int, bool) noexcept {}
void setPageSize(ControlRef, int) noexcept {}
void setSteps(ControlRef, int, int) noexcept {}
int position(ControlRef) noexcept { return 0; }
void wheel(ControlRef, WPARAM, LPARAM) noexcept {}

}  // namespace engine::scrollbars
