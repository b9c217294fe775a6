// Input dispatch: hit testing, hover, press, capture and clicks, keyboard
// focus and Tab navigation, access keys and cursors. The host window's
// procedure calls these steps; every message a control gets goes through
// dispatchToControl, so a control destroyed by its own handler is simply not
// reached any more.
#include "engine/core/Input.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <new>
#include <vector>

#include "engine/core/Accessible.h"
#include "engine/core/Composition.h"
#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace {

constexpr uint32_t kNotHittable = ControlState::Hidden | ControlState::Disabled;
constexpr int kImageBoxType = number(TypeNumber::ImageBox);
// ImageBox appends its operations to the base table; the fourth one,
// setPictureFromHandle (reference, handle value), shows an icon.
constexpr size_t kSetPictureFromHandleSlot = sizeof(ControlMethods) / sizeof(void*) + 3;
// The helper library's object of the host window: its first own operation
// (after release, clone and self) takes the value.
constexpr size_t kHelperObjectValueSlot = 3;

int packPoint(int x, int y) noexcept {
  return static_cast<int>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

int pointX(intptr_t packed) noexcept { return static_cast<short>(LOWORD(packed)); }
int pointY(intptr_t packed) noexcept { return static_cast<short>(HIWORD(packed)); }

// Whether the control's surface has a pixel that is not fully transparent at
// the local point (surfaces are top-down 32-bit DIB sections). The surface
// can be smaller than the control (a Page's is one pixel): a point it does
// not cover has no pixel, so nothing opaque.
bool opaqueAt(const Control& c, int localX, int localY) noexcept {
  if (!c.memBitmap || !c.bits) return false;
  BITMAP surface{};
  if (GetObjectW(c.memBitmap, sizeof surface, &surface) != static_cast<int>(sizeof surface)) return false;
  const int height = surface.bmHeight < 0 ? -surface.bmHeight : surface.bmHeight;
  if (localX < 0 || localY < 0 || localX >= surface.bmWidth || localY >= height) return false;
  const auto* pixels = static_cast<const uint8_t*>(c.bits);
  return pixels[static_cast<size_t>(localY) * static_cast<size_t>(surface.bmWidthBytes) +
                static_cast<size_t>(localX) * 4 + 3] != 0;
}

bool takesTabFocus(const Control& c) noexcept {
  return !(c.state & (ControlState::Disabled | ControlState::Hidden)) && (c.state & ControlState::CanFocus) &&
         c.tabStopFlag;
}

// The focused control when keys may reach it, else 0.
ControlRef keyTarget(const HostWindow& host) noexcept {
  const Control* c = Control::fromRef(host.focusedControl);
  return c && controlInView(host, *c) ? host.focusedControl : 0;
}

int foldCase(intptr_t character) noexcept {
  const int ch = static_cast<int>(character);
  return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
}

// A routine read from a method-table slot; casting through the generic
// function pointer type keeps the conversion well defined.
using AnyRoutine = void (*)();

AnyRoutine tableSlot(const void* table, size_t slot) noexcept {
  if (!table) return nullptr;
  return static_cast<const AnyRoutine*>(table)[slot];
}

}  // namespace

bool controlInView(const HostWindow& host, const Control& c) noexcept {
  RECT shown{c.absLeft, c.absTop, c.absRight, c.absBottom};
  for (const Control* a = Control::fromRef(c.parent); a; a = Control::fromRef(a->parent)) {
    if (a->state & ControlState::Hidden) return false;
    const RECT area{a->absLeft, a->absTop, a->absRight, a->absBottom};
    if (!IntersectRect(&shown, &shown, &area)) return false;
  }
  return IntersectRect(&shown, &shown, &host.contentRect) != FALSE;
}

// ---- Hit testing and cursors ----

ControlRef hitTest(ControlRef last, int x, int y, int* out) noexcept {
  const POINT point{x, y};
  for (ControlRef current = last; Control* c = Control::fromRef(current); current = c->prevSibling) {
    if (c->state & kNotHittable) continue;
    const RECT area{c->absLeft, c->absTop, c->absRight, c->absBottom};
    if (!PtInRect(&area, point)) continue;
    const int localX = x - c->absLeft;
    const int localY = y - c->absTop;
    const LRESULT transparent = dispatchToControl(current, WM_NCHITTEST, static_cast<WPARAM>(localX), localY);
    c = Control::fromRef(current);
    if (!c) return 0;
    // A transparent control lets only its own children be hit, never what lies below it.
    if (transparent) return hitTest(c->lastChild, x, y, out);
    if (c->alphaHitFlag && !opaqueAt(*c, localX, localY)) continue;
    if (const ControlRef child = hitTest(c->lastChild, x, y, out)) return child;
    if (out) *out = packPoint(localX, localY);
    return current;
  }
  return 0;
}

void updateCursorFromPoint() noexcept {
  POINT screen{};
  if (!GetCursorPos(&screen)) return;
  const HWND window = WindowFromPoint(screen);
  HostWindow* host = HostWindow::fromWindow(window);
  if (!host || host->detached) return;
  RECT windowRect{};
  if (!GetWindowRect(window, &windowRect)) return;
  const Control* c =
      Control::fromRef(hitTest(host->lastChild, screen.x - windowRect.left, screen.y - windowRect.top, nullptr));
  SetCursor(c && c->cursor ? c->cursor : globals().defaultCursor);
}

// ---- Mouse ----

LRESULT HostWindow::onMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_MOUSEMOVE:
      if (!tracking) {
        tracking = (trackInfo && TrackMouseEvent(trackInfo)) ? 1 : 0;
        updateCursorFromPoint();
      }
      if (windowMouseStep(message, wParam, lParam)) mouseMoveStep(wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (windowMouseStep(message, wParam, lParam)) pressStep(wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (windowMouseStep(message, wParam, lParam)) releaseStep(wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK: {
      const intptr_t handled =
          raiseWindowEvent(WM_LBUTTONDBLCLK, {pointX(lParam), pointY(lParam), keyFlags()});
      if (handled) return handled;
      // The second press of a double click is a press that carries the marker.
      if (windowMouseStep(WM_LBUTTONDOWN, kDoubleClickMarker, lParam)) pressStep(kDoubleClickMarker, lParam);
      return 0;
    }
    default:
      return 0;
  }
}

int HostWindow::windowMouseStep(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (raiseWindowEvent(static_cast<int>(message), {pointX(lParam), pointY(lParam), keyFlags()})) return 0;
  // The event routine may have closed the window.
  if (detached) return 0;
  callOld(message, wParam, lParam);
  if (!ready || detached) return 0;
  return sizingBorderTakes(*this, message, lParam) ? 0 : 1;
}

void HostWindow::mouseMoveStep(WPARAM wParam, LPARAM lParam) noexcept {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (pressed) {
    // While the button is held, moves belong to the pressed control wherever the pointer is.
    const Control* captured = Control::fromRef(capturedControl);
    const int local = captured ? packPoint(x - captured->absLeft, y - captured->absTop) : packPoint(x, y);
    hoverPoint = local;
    hoveredControl = 0;
    dispatchToControl(capturedControl, WM_MOUSEMOVE, wParam, local);
    return;
  }
  int local = packPoint(x, y);
  const ControlRef hit = hitTest(lastChild, x, y, &local);
  hoverPoint = local;
  const ControlRef previous = hoveredControl;
  if (hit != previous) {
    dispatchToControl(previous, XM_MOUSELEAVE, static_cast<WPARAM>(local), static_cast<LPARAM>(hit));
    dispatchToControl(hit, XM_MOUSEENTER, static_cast<WPARAM>(local), static_cast<LPARAM>(previous));
  }
  dispatchToControl(hit, WM_MOUSEMOVE, wParam, local);
  hoveredControl = hit;
}

void HostWindow::startWindowMove(LPARAM clientPoint) noexcept {
  POINT screen{pointX(clientPoint), pointY(clientPoint)};
  ClientToScreen(hwnd, &screen);
  // The system's move loop runs inside this call, until the button is released.
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

void HostWindow::pressStep(WPARAM wParam, LPARAM lParam) noexcept {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  int local = packPoint(x, y);
  const ControlRef hit = hitTest(lastChild, x, y, &local);
  hoverPoint = local;
  hoveredControl = hit;
  const bool doubleClick = wParam == kDoubleClickMarker;

  if (!doubleClick) {
    pressTarget = hit;
    if (!hit) {
      SetCursor(globals().pressCursor);
      if (movable && !(IsZoomed(hwnd) && captionButtons == 0)) startWindowMove(lParam);
      SetCursor(globals().defaultCursor);
      return;
    }
  } else if ((captionButtons & Caption::Maximize) && y < captionHeight) {
    if (!hit || hit == titleControl) {
      ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_SHOWMAXIMIZED);
      return;
    }
    if (hit == iconControl) {
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return;
    }
  }
  Control* c = Control::fromRef(hit);
  if (!c) return;

  if (!c->mouseTrackFlag) {
    // Such a control is part of the window's surface: pressing it drags the window.
    SetCursor(globals().pressCursor);
    if (captionButtons && movable) startWindowMove(lParam);
    SetCursor(globals().defaultCursor);
    return;
  }

  if (const HWND focus = GetFocus(); focus != hwnd) {
    if (focus) SendMessageW(focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    SetFocus(hwnd);
  }
  if (focusedControl != hit && (c->state & ControlState::CanFocus)) {
    const ControlRef previous = focusedControl;
    dispatchToControl(hit, WM_SETFOCUS, 0, static_cast<LPARAM>(previous));
    focusedControl = hit;
  }
  pressed = 1;
  capturedControl = hit;
  SetCapture(hwnd);
  dispatchToControl(hit, WM_LBUTTONDOWN, 1, local);
  if (doubleClick) dispatchToControl(hit, WM_LBUTTONDBLCLK, 1, local);
}

void HostWindow::releaseStep(WPARAM wParam, LPARAM lParam) noexcept {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  int local = packPoint(x, y);
  const ControlRef hit = hitTest(lastChild, x, y, &local);
  hoverPoint = local;
  const ControlRef target = pressTarget;
  pressTarget = 0;
  hoveredControl = hit;

  if (pressed) {
    ReleaseCapture();
    pressed = 0;
    const ControlRef captured = capturedControl;
    dispatchToControl(captured, WM_LBUTTONUP, wParam, local);
    capturedControl = 0;
    if (hit != captured) {
      // Released somewhere else: the press is abandoned, hover moves on.
      dispatchToControl(captured, XM_MOUSELEAVE, static_cast<WPARAM>(local), static_cast<LPARAM>(hit));
      dispatchToControl(hit, XM_MOUSEENTER, static_cast<WPARAM>(local), static_cast<LPARAM>(captured));
      return;
    }
    dispatchToControl(hit, XM_CLICK, wParam, local);
    return;
  }
  if (hit && hit == target) {
    dispatchToControl(hit, WM_LBUTTONUP, wParam, local);
    dispatchToControl(hit, XM_CLICK, wParam, local);
  }
}

LRESULT HostWindow::rightButtonStep(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const intptr_t handled =
      raiseWindowEvent(static_cast<int>(message), {pointX(hoverPoint), pointY(hoverPoint), keyFlags()});
  if (handled) return handled;
  if (detached) return 0;
  callOld(message, wParam, lParam);
  dispatchToControl(hoveredControl, message, wParam, hoverPoint);
  return 0;
}

// ---- Keyboard ----

LRESULT HostWindow::onKeyOrWheel(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const intptr_t handled =
      message == WM_CHAR
          ? raiseWindowEvent(WM_CHAR, {static_cast<intptr_t>(wParam), lParam})
          : raiseWindowEvent(static_cast<int>(message), {static_cast<intptr_t>(wParam), keyFlags()});
  if (handled) return handled;
  // The wheel goes to the focused control, at the pointer's place over the hovered one.
  if (message == WM_MOUSEWHEEL) {
    lParam = hoverPoint;
    return dispatchToControl(focusedControl, message, wParam, lParam);
  }
  return dispatchToControl(keyTarget(*this), message, wParam, lParam);
}

namespace {

// Gives the focus to the next control of the tab list that takes it, or
// with Shift to the previous one, wrapping around the list.
void moveFocusByTab(HostWindow& host, bool backwards) noexcept {
  ControlRef start = host.focusedControl ? host.focusedControl : host.focusFrameControl;
  if (!Control::fromRef(start)) start = 0;
  // A snapshot of the order: a control asked to take the focus may change it.
  std::vector<ControlRef> order;
  for (const Control* c = Control::fromRef(host.firstTabControl); c; c = Control::fromRef(c->nextInTabOrder)) {
    order.push_back(c->ref);
  }
  const size_t count = order.size();
  if (count == 0) return;
  const auto found = std::find(order.begin(), order.end(), start);
  const bool inList = start && found != order.end();
  const size_t from = inList ? static_cast<size_t>(found - order.begin()) : (backwards ? 0 : count - 1);
  // Without a focused control the walk is the list once, from its first (or
  // last) control; with one, every other control once, then it ends there.
  for (size_t step = 1; step <= count; ++step) {
    const size_t at = backwards ? (from + count - step) % count : (from + step) % count;
    const ControlRef current = order[at];
    if (inList && current == start) return;
    const Control* c = Control::fromRef(current);
    if (!c) continue;
    if (takesTabFocus(*c) && controlInView(host, *c) &&
        dispatchToControl(current, WM_SETFOCUS, 1, static_cast<LPARAM>(current)) == 0) {
      if ((c = Control::fromRef(current)) != nullptr && c->drawTabStopFlag) {
        pushControlRect(current, c->x, c->y, c->w, c->h, true);
      }
      return;
    }
  }
}

bool hasKeyButton(const HostWindow& host, int virtualKey) noexcept {
  if (!host.keyButtons) return false;
  return std::any_of(host.keyButtons->begin(), host.keyButtons->end(),
                     [&](const AccessKey& entry) { return entry.character == virtualKey; });
}

// The first button for the key that can be pressed now: live, shown, in
// view and enabled; 0 for none.
ControlRef keyButton(const HostWindow& host, int virtualKey) noexcept {
  if (!host.keyButtons) return 0;
  for (const AccessKey& entry : *host.keyButtons) {
    if (entry.character != virtualKey) continue;
    const Control* c = Control::fromRef(entry.control);
    if (c && !(c->state & kNotHittable) && controlInView(host, *c) &&
        !(describeControl(entry.control).states & STATE_SYSTEM_UNAVAILABLE)) {
      return entry.control;
    }
  }
  return 0;
}

}  // namespace

ControlRef focusFirstIn(HostWindow& host, ControlRef container) noexcept {
  std::vector<ControlRef> order;
  for (const Control* c = Control::fromRef(host.firstTabControl); c; c = Control::fromRef(c->nextInTabOrder)) {
    order.push_back(c->ref);
  }
  for (const ControlRef current : order) {
    const Control* c = Control::fromRef(current);
    if (!c || !takesTabFocus(*c) || !controlInView(host, *c)) continue;
    bool inside = false;
    for (const Control* a = c; a && !inside; a = Control::fromRef(a->parent)) inside = a->ref == container;
    if (!inside) continue;
    if (GetFocus() != host.hwnd && IsWindowVisible(host.hwnd)) SetFocus(host.hwnd);
    if (dispatchToControl(current, WM_SETFOCUS, 1, static_cast<LPARAM>(current)) != 0) continue;
    if ((c = Control::fromRef(current)) != nullptr && c->drawTabStopFlag) {
      pushControlRect(current, c->x, c->y, c->w, c->h, true);
    }
    return current;
  }
  return 0;
}

LRESULT HostWindow::keyDown(WPARAM wParam, LPARAM lParam) noexcept {
  if (const intptr_t handled = raiseWindowEvent(WM_KEYDOWN, {static_cast<intptr_t>(wParam), keyFlags()})) {
    return handled;
  }
  if (const LRESULT answer = dispatchToControl(keyTarget(*this), WM_KEYDOWN, wParam, lParam)) return answer;
  if (detached) return 0;
  switch (wParam) {
    case VK_TAB:
      moveFocusByTab(*this, GetKeyState(VK_SHIFT) < 0);
      break;
    case VK_RETURN: {
      // A control that does not take Enter (a check box, a field) leaves it
      // to the default button, as in every dialog; a window without default
      // buttons clicks whatever has the focus.
      const ControlRef focused = keyTarget(*this);
      const bool own = !hasKeyButton(*this, VK_RETURN) || (focused && describeControl(focused).takesEnter);
      dispatchToControl(own ? focused : keyButton(*this, VK_RETURN), XM_CLICK, 0, 0);
      break;
    }
    case VK_SPACE:
      dispatchToControl(keyTarget(*this), XM_CLICK, 0, 0);
      break;
    case VK_ESCAPE:
      if (const ControlRef cancel = keyButton(*this, VK_ESCAPE)) {
        dispatchToControl(cancel, XM_CLICK, 0, 0);
      } else if (escapeCloses) {
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// Sets, changes or (with 0) removes the control's entry in a table of keys,
// made on first use.
int setKeyEntry(std::unique_ptr<std::vector<AccessKey>>& table, ControlRef control, int key) noexcept {
  if (!table) {
    if (!key) return 0;
    table.reset(new (std::nothrow) std::vector<AccessKey>);
    if (!table) return 0;
  }
  for (auto entry = table->begin(); entry != table->end(); ++entry) {
    if (entry->control != control) continue;
    if (key) {
      entry->character = key;
    } else {
      table->erase(entry);
    }
    return 1;
  }
  if (!key) return 0;
  table->push_back({control, key});
  return 1;
}

}  // namespace

int HostWindow::setKeyButton(ControlRef control, int virtualKey) noexcept {
  return setKeyEntry(keyButtons, control, virtualKey);
}

int HostWindow::setAccessKey(ControlRef control, int character) noexcept {
  return setKeyEntry(accessKeys, control, character);
}

LRESULT HostWindow::sysChar(WPARAM wParam, LPARAM lParam) noexcept {
  dispatchToControl(keyTarget(*this), WM_SYSCHAR, wParam, lParam);
  if (!accessKeys || detached) return 0;
  // A click may change the table (a new caption registers its key): walk a copy.
  const std::vector<AccessKey> keys = *accessKeys;
  const int wanted = foldCase(static_cast<intptr_t>(wParam));
  for (const AccessKey& key : keys) {
    if (foldCase(key.character) != wanted) continue;
    const Control* c = Control::fromRef(key.control);
    if (!c || (c->state & kNotHittable) || !controlInView(*this, *c)) continue;
    dispatchToControl(key.control, XM_CLICK, 0, 0);
    return 1;
  }
  return 0;
}

// ---- Window state ----

void HostWindow::onActivate(WPARAM wParam) noexcept {
  if (LOWORD(wParam)) {
    if (!everActivated) {
      everActivated = 1;
      raiseWindowEvent(XM_WINDOWACTIVATED, {});
    }
    raiseWindowEvent(WM_ACTIVATE, {});
    return;
  }
  if (pressed) {
    // The release will go to another window: end the press here.
    ReleaseCapture();
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    const ControlRef captured = capturedControl;
    pressed = 0;
    capturedControl = 0;
    pressTarget = 0;
    dispatchToControl(captured, WM_LBUTTONUP, 0, packPoint(point.x, point.y));
  }
  raiseWindowEvent(XM_WINDOWDEACTIVATED, {});
}

void HostWindow::onStyleChanged() noexcept {
  const auto style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  // The window never gets a system frame back: the engine draws its own.
  if (style & (WS_DLGFRAME | WS_BORDER)) helper::removeWindowStyle(hwnd, WS_DLGFRAME | WS_BORDER, false);
}

void HostWindow::onSetText(LPARAM lParam) noexcept {
  // The window procedure is a UTF-16 one: the text arrives as UTF-16 (wParam 0 for the Label).
  if (Control::fromRef(titleControl)) dispatchToControl(titleControl, WM_SETTEXT, 0, lParam);
}

void HostWindow::onSetIcon(WPARAM wParam, LPARAM lParam) noexcept {
  if (wParam != ICON_SMALL) return;
  const Control* icon = Control::fromRef(iconControl);
  if (!icon || icon->typeNumber != kImageBoxType) return;
  using SetPictureFromHandle = void (*)(ControlRef, intptr_t) noexcept;
  const auto routine =
      reinterpret_cast<SetPictureFromHandle>(tableSlot(icon->header.methods, kSetPictureFromHandleSlot));
  if (routine) routine(iconControl, static_cast<intptr_t>(lParam));
}

intptr_t HostWindow::helperObjectValue(LPARAM value) noexcept {
  if (!helperObject) helperObject = helper::createObject("53", nullptr);
  if (!helperObject) return 0;
  // The reference names a field that holds the object, whose first field is its method table.
  const auto* object = *reinterpret_cast<const ObjectHeader* const*>(helperObject);
  if (!object) return 0;
  using TakeValue = intptr_t (*)(intptr_t, intptr_t) noexcept;
  const auto routine = reinterpret_cast<TakeValue>(tableSlot(object->methods, kHelperObjectValueSlot));
  if (!routine) return 0;
  routine(helperObject, static_cast<intptr_t>(value));
  return 1;
}

}  // namespace engine
