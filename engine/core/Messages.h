#pragma once
// Private message numbers between the engine's parts and the control classes.
// They travel as Win32-style messages, to controls (processMessage) and to
// host windows (the window procedure).
#include <cstdint>

namespace engine {

inline constexpr unsigned XM_WINDOWACTIVATED = 20101;
inline constexpr unsigned XM_WINDOWDEACTIVATED = 20102;
// To the host window: deliver a message to a control. wParam = ControlRef,
// lParam = a process-heap RouteBlock that the window procedure frees.
inline constexpr unsigned XM_ROUTE = 20103;
inline constexpr unsigned XM_HIDE = 20104;
inline constexpr unsigned XM_TRAYNOTIFY = 20105;
inline constexpr unsigned XM_MOUSEENTER = 20106;
inline constexpr unsigned XM_MOUSELEAVE = 20107;
inline constexpr unsigned XM_CLICK = 20108;
inline constexpr unsigned XM_REPAINT = 20109;
inline constexpr unsigned XM_CREATED = 20110;
inline constexpr unsigned XM_TRANSITIONSTART = 20111;
inline constexpr unsigned XM_TRANSITIONEND = 20112;
inline constexpr unsigned XM_TRANSITIONFRAME = 20113;
inline constexpr unsigned XM_ACCESSKEY = 20116;
// lParam = the new disabled value.
inline constexpr unsigned XM_ENABLECHANGED = 20117;
inline constexpr unsigned XM_RADIOGROUP = 20118;
// To a control: describe yourself to assistive technology. wParam = an
// AccessibleFacts (engine/core/Accessible.h) to fill in; answer 1 when filled.
inline constexpr unsigned XM_ACCESSIBLE = 20119;
// To a control whose items are children of their own (a list's rows): tell
// of them. wParam = an AccessibleItemQuery (engine/core/Accessible.h);
// answer 1 when answered. Posted with wParam 0 by the control itself:
// lParam = the item whose default action is done now.
inline constexpr unsigned XM_ACCESSIBLEITEM = 20120;
// Posted to a control by a client's default action when its class names it
// instead of XM_CLICK (AccessibleFacts::actionMessage).
inline constexpr unsigned XM_ACCESSIBLEACTION = 20121;
// Posted to a window of the host class made with iconsWhenShown: it takes
// the program's icons when it first handles its messages.
inline constexpr unsigned XM_SETAPPICONS = 20122;
inline constexpr unsigned XM_UPDATE = 20201;
// To the host window: lParam is a value for the host's helper object.
inline constexpr unsigned XM_HOSTVALUE = 20202;
inline constexpr unsigned XM_PARENTRESIZED = 20204;
// wParam, lParam = how far the parent moved.
inline constexpr unsigned XM_PARENTMOVED = 20206;

// Event numbers that are not message numbers.
inline constexpr int kEventDropFiles = 563;

// The message an XM_ROUTE carries, one pointer-sized value each.
struct RouteBlock {
  intptr_t message;
  intptr_t wParam;
  intptr_t lParam;
};

}  // namespace engine
