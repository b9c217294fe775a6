#pragma once
// Input dispatch: how window messages find the control they concern. The host
// window's procedure hands mouse and key messages to the steps declared with
// HostWindow (defined in Input.cpp); the functions here are what those steps
// and other engine parts share.
#include <windows.h>

#include <cstdint>

#include "engine/core/ControlRef.h"

namespace engine {

struct HostWindow;

// wParam of an internal WM_LBUTTONDOWN that comes from a double click.
inline constexpr WPARAM kDoubleClickMarker = 10086;

// The control under client point (x, y), searched from `last` backwards
// (top-most sibling first) and then into the children of the control found.
// Hidden and disabled controls are never hit; a control answering
// WM_NCHITTEST with non-zero is transparent (only its children can be hit);
// a control with alphaHitFlag is not hit over a fully transparent pixel.
// 0 when nothing is hit, and then `out` is left unchanged; otherwise `out`
// receives the point relative to the control (low 16 bits x, high 16 bits y).
[[nodiscard]] ControlRef hitTest(ControlRef last, int x, int y, int* out) noexcept;

// Sets the cursor for the control under the screen pointer (the default
// cursor over an engine window's empty areas; nothing outside engine windows).
void updateCursorFromPoint() noexcept;

// True when the window chrome takes a mouse message in the sizing borders;
// the control step then does not run.
[[nodiscard]] bool sizingBorderTakes(HostWindow& host, UINT message, LPARAM lParam);

}  // namespace engine
