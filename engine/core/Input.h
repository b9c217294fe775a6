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
struct Control;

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

// Whether any of the control shows: its rectangle, clipped by every ancestor
// (none of them hidden) and by the window's content area, is not empty. A
// control on a page slid out of the window is not in view.
[[nodiscard]] bool controlInView(const HostWindow& host, const Control& c) noexcept;

// Gives the keyboard focus to the first control of the window's tab list
// inside `container` (the container or a descendant of it) that takes it as
// Tab would: enabled, focusable, a tab stop, in view, not refusing. The
// control that took it, or 0.
ControlRef focusFirstIn(HostWindow& host, ControlRef container) noexcept;

// True when the window chrome takes a mouse message in the sizing borders;
// the control step then does not run.
[[nodiscard]] bool sizingBorderTakes(HostWindow& host, UINT message, LPARAM lParam);

}  // namespace engine
