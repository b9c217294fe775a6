// The base class: sending and posting, and the bookkeeping every message goes through.
#include "engine/core/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/Accessible.h"
#include "engine/core/Composition.h"
#include "engine/core/ControlParts.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/PopupMenu.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace control_parts;

// ---- Messages ----

LRESULT Control::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // The message travels through the window as XM_ROUTE with the control's reference and a heap
  // block holding the three values. After the send the block belongs to the receiver and must not
  // be touched here.
  HostWindow* hostObject = hostWindow();
  // Only an attached window frees the block.
  if (!hostObject || hostObject->detached || hostObject->hwnd != hwnd || !hwnd) return 0;
  auto* block = static_cast<RouteBlock*>(heapAlloc(sizeof(RouteBlock)));
  if (!block) return 0;
  *block = {static_cast<intptr_t>(message), static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam)};
  return SendMessageW(hwnd, XM_ROUTE, static_cast<WPARAM>(ref), reinterpret_cast<LPARAM>(block));
}

// Same route as sendMessage, but without waiting. A result of 1 means the message was queued, not
// that it was handled.
int Control::postMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject || hostObject->detached || hostObject->hwnd != hwnd || !hwnd) return 0;
  auto* block = static_cast<RouteBlock*>(heapAlloc(sizeof(RouteBlock)));
  if (!block) return 0;
  *block = {static_cast<intptr_t>(message), static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam)};
  if (!PostMessageW(hwnd, XM_ROUTE, static_cast<WPARAM>(ref), reinterpret_cast<LPARAM>(block))) {
    // A failed post has no receiver to free the block, so it is released here.
    heapFree(block);
    return 0;
  }
  return 1;
}

// Three stages in fixed order: the class's preMessage, the base bookkeeping, the class's
// handleMessage. A non-zero preMessage answer hides the message from both later stages and is
// returned as 1; the bookkeeping can end it by setting `done`.
LRESULT Control::processMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const ControlMethods& table = methods();
  if (table.preMessage && table.preMessage(hwnd, ref, message, wParam, lParam)) return 1;
  bool done = false;
  const LRESULT result = runBookkeeping(message, wParam, lParam, done);
  if (done) return result;
  // `ref` is read after the bookkeeping, which may have run event routines; without a reference
  // the class handler is not called.
  if (!table.handleMessage || !ref) return 0;
  return table.handleMessage(hwnd, ref, message, wParam, lParam);
}

// Each step answers for one message; `done` ends the message there (the
// class handler does not see it).
LRESULT Control::runBookkeeping(UINT message, WPARAM wParam, LPARAM lParam, bool& done) noexcept {
  // A step's return value counts only when it sets `done`. Otherwise processMessage drops it and
  // returns the class handler's answer.
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case XM_CLICK:
      return pointerEventStep(message, lParam, done);
    case WM_LBUTTONDOWN:
      return pressStep(lParam, done);
    case WM_LBUTTONUP:
      return releaseStep(lParam, done);
    case XM_MOUSEENTER:
      return mouseEnterStep();
    case XM_MOUSELEAVE:
      return mouseLeaveStep();
    case WM_KEYDOWN:
    case WM_KEYUP:
      return keyEventStep(message, wParam, done);
    case WM_CHAR:
      return charEventStep(wParam, lParam, done);
    case WM_SETFOCUS:
      return setFocusStep(wParam, done);
    case WM_KILLFOCUS:
      return killFocusStep();
    case WM_SHOWWINDOW:
      return showStep();
    case XM_HIDE:
      return hideStep();
    case kEventDropFiles:
      return dropFilesStep(lParam);
    case WM_DESTROY:
      // `done` lives in processMessage's frame, not in the control, so it can still be read after
      // the destroy routine returns.
      done = true;
      return onDestroyMessage();
    case WM_MOVE:
    case WM_SIZE:
      // lParam points to a RectF here, unlike the packed values of the Windows messages of the
      // same name. The message ends at this stage because onMoveOrSize calls the class handler
      // itself; enableChangedStep below does the same.
      done = true;
      return onMoveOrSize(message, reinterpret_cast<const RectF*>(lParam));
    case WM_PAINT:
      return paintStep(done);
    case WM_SETFONT:
      done = true;
      setFontMessage(reinterpret_cast<Gdiplus::GpFont*>(wParam), lParam != 0);
      return 0;
    case WM_GETFONT:
      done = true;
      return reinterpret_cast<LRESULT>(fontHandle.get());
    case XM_ENABLECHANGED:
      done = true;
      return enableChangedStep(wParam, lParam);
    case XM_UPDATE:
      pushControlRect(ref, x, y, w, h, true);
      return 0;
    case XM_PARENTRESIZED:
      return parentResizedStep(wParam, lParam);
    case XM_PARENTMOVED:
      return parentMovedStep(wParam, lParam);
    default:
      return 0;
  }
}

namespace {

// An event routine's answer for mouse and key events: non-zero handles the
// message, which ends it.
LRESULT endIfHandled(intptr_t eventResult, bool& done) noexcept {
  if (eventResult) done = true;
  return eventResult ? 1 : 0;
}

// The halves are read as signed 16-bit values, since a captured mouse can be left of or above the
// origin: a low word of 0xFFFB gives -5, not 65531.
intptr_t pointX(LPARAM lParam) noexcept { return static_cast<short>(LOWORD(lParam)); }
intptr_t pointY(LPARAM lParam) noexcept { return static_cast<short>(HIWORD(lParam)); }

}  // namespace

// The message number doubles as the event number, so one step serves all five messages.
LRESULT Control::pointerEventStep(UINT message, LPARAM lParam, bool& done) noexcept {
  return endIfHandled(raiseEvent(static_cast<int>(message), {pointX(lParam), pointY(lParam), keyFlags()}), done);
}

LRESULT Control::pressStep(LPARAM lParam, bool& done) noexcept {
  state |= ControlState::Pressed;
  // The control is asked first; a non-zero answer means it has dealt with the cursor. Otherwise
  // its own press cursor is used, then the engine's. The Pressed bit is already set, so the
  // control can answer by it.
  if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) {
    SetCursor(pressCursorHandle ? pressCursorHandle : globals().pressCursor);
  }
  return endIfHandled(raiseEvent(WM_LBUTTONDOWN, {pointX(lParam), pointY(lParam), keyFlags()}), done);
}

LRESULT Control::releaseStep(LPARAM lParam, bool& done) noexcept {
  // Cleared before the cursor query and the event, so that both see the control as released.
  state &= ~ControlState::Pressed;
  if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) SetCursor(cursor ? cursor : globals().defaultCursor);
  return endIfHandled(raiseEvent(WM_LBUTTONUP, {pointX(lParam), pointY(lParam), keyFlags()}), done);
}

// The event routine's answer is ignored, so entering cannot be swallowed and the class handler
// still gets the message. Leaving works the same way.
LRESULT Control::mouseEnterStep() noexcept {
  state |= ControlState::Hover;
  if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) SetCursor(cursor ? cursor : globals().defaultCursor);
  if (tooltipText) showTooltipEx(tooltipText, nullptr, nullptr);
  raiseEvent(XM_MOUSEENTER, {});
  return 0;
}

LRESULT Control::mouseLeaveStep() noexcept {
  state &= ~ControlState::Hover;
  // Set without asking the control, as the pointer is no longer over it.
  SetCursor(globals().defaultCursor);
  if (tooltipText) {
    if (HostWindow* hostObject = hostWindow(); hostObject && hostObject->tooltipHwnd) {
      SendMessageW(hostObject->tooltipHwnd, TTM_POP, 0, 0);
    }
  }
  raiseEvent(XM_MOUSELEAVE, {});
  return 0;
}

LRESULT Control::keyEventStep(UINT message, WPARAM key, bool& done) noexcept {
  return endIfHandled(raiseEvent(static_cast<int>(message), {static_cast<intptr_t>(key), keyFlags()}), done);
}

LRESULT Control::charEventStep(WPARAM character, LPARAM lParam, bool& done) noexcept {
  // Only an answer of exactly 1 swallows a character.
  if (raiseEvent(WM_CHAR, {static_cast<intptr_t>(character), static_cast<intptr_t>(lParam)}) != 1) return 0;
  done = true;
  return 1;
}

LRESULT Control::setFocusStep(WPARAM cause, bool& done) noexcept {
  // A control that cannot take focus ends the message here: no host field changes and neither the
  // event nor the class handler runs.
  if (!(state & ControlState::CanFocus)) {
    done = true;
    return 0;
  }
  // An answer of 1 means the control already had the focus, so the event is not raised a second
  // time.
  if (onSetFocusMessage(cause) == 1) {
    done = true;
    return 1;
  }
  raiseEvent(WM_SETFOCUS, {});
  return 0;
}

LRESULT Control::killFocusStep() noexcept {
  // Gives up focus and mouse capture but keeps the hover, because the pointer may still be over
  // the control.
  dropFocusCaptureHover(false, false);
  raiseEvent(WM_KILLFOCUS, {});
  return 0;
}

LRESULT Control::showStep() noexcept {
  state &= ~ControlState::Hidden;
  raiseEvent(WM_SHOWWINDOW, {});
  pushControlRect(ref, x, y, w, h, true);
  return 0;
}

LRESULT Control::hideStep() noexcept {
  // Done before the Hidden bit is set below, so a hovered control gets its leave message first.
  // The old area is pushed last, when the control already counts as hidden.
  dropFocusCaptureHover(true, true);
  state |= ControlState::Hidden;
  raiseEvent(XM_HIDE, {});
  pushControlRect(ref, x, y, w, h, true);
  return 0;
}

LRESULT Control::dropFilesStep(LPARAM lParam) noexcept {
  raiseEvent(kEventDropFiles, {static_cast<intptr_t>(lParam)});
  return 0;
}

LRESULT Control::paintStep(bool& done) noexcept {
  // Nothing to paint on: the class is not asked.
  if (!isValid() || w == 0 || h == 0) done = true;
  return 0;
}

LRESULT Control::enableChangedStep(WPARAM wParam, LPARAM lParam) noexcept {
  // With a non-zero lParam a focused control loses the focus first, through the normal kill-focus
  // path, before the class hears of the change.
  if (lParam && (state & ControlState::Focused)) dispatchToControl(ref, WM_KILLFOCUS, 0, 0);
  const ControlMethods& table = methods();
  const LRESULT answer = table.handleMessage ? table.handleMessage(hwnd, ref, XM_ENABLECHANGED, wParam, lParam) : 0;
  // The class's answer is remembered. Non-zero leaves the look of the disabled state, and the
  // repaint, to the class; with 0 the area is pushed for redrawing here.
  drawsOwnDisabled = static_cast<int>(answer);
  if (answer) return answer;
  pushControlRect(ref, x, y, w, h, true);
  return 0;
}

LRESULT Control::parentResizedStep(WPARAM wParam, LPARAM lParam) noexcept {
  // This control adjusts itself before its children are told, so they find it already in its new
  // place.
  applyAnchoring();
  for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
    dispatchToControl(child, XM_PARENTRESIZED, wParam, lParam);
  }
  return 0;
}

LRESULT Control::parentMovedStep(WPARAM wParam, LPARAM lParam) noexcept {
  if (!wParam && !lParam) return 0;
  // The offsets arrive in unsigned or pointer-sized parameters and are cast back to signed, so -10
  // survives the trip: absLeft 100 with width 50 becomes 90, and absRight 140. x and y stay as
  // they are, being relative to the parent; each child passes the offset on to its own children.
  absLeft += static_cast<int>(static_cast<intptr_t>(wParam));
  absTop += static_cast<int>(lParam);
  absRight = absLeft + w;
  absBottom = absTop + h;
  for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
    dispatchToControl(child, XM_PARENTMOVED, wParam, lParam);
  }
  return 0;
}

// Moves the host's focus to this control. It returns 1 when the control already has it, and 0
// otherwise, including when there is no host.
LRESULT Control::onSetFocusMessage(WPARAM cause) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return 0;
  if (hostObject->focusedControl == ref) return 1;
  state |= ControlState::Focused;
  const ControlRef previous = hostObject->focusedControl;
  // Remembers a frame control that has already been sent WM_KILLFOCUS, so that it is not told
  // again below as the previous focus holder.
  ControlRef told = 0;
  if (const ControlRef frame = hostObject->focusFrameControl) {
    hostObject->focusFrameControl = 0;
    Control* f = fromRef(frame);
    if (f && f->tabStopFlag && previous == frame) {
      told = frame;
      const LRESULT answer = dispatchToControl(frame, WM_KILLFOCUS, cause, static_cast<LPARAM>(ref));
      // The reference is resolved again because the kill-focus handling may have destroyed the
      // control. The area is pushed only if the control did not answer and draws a tab-stop frame.
      if (answer == 0 && (f = fromRef(frame)) != nullptr && f->drawTabStopFlag) {
        pushControlRect(frame, f->x, f->y, f->w, f->h, true);
      }
    }
  }
  // Stored before the previous control is told. Its dropFocusCaptureHover clears focusedControl
  // only if it still names that control, so the new holder stays in place.
  hostObject->focusedControl = ref;
  // Only cause 1 on a tab-stop control records a focus frame; focus gained for another cause
  // leaves the field at 0.
  if (cause == 1 && tabStopFlag) hostObject->focusFrameControl = ref;
  if (previous && previous != told) {
    dispatchToControl(previous, WM_KILLFOCUS, cause, static_cast<LPARAM>(ref));
  }
  notifyAccessible(EVENT_OBJECT_FOCUS, ref);
  return 0;
}

// Each host field is cleared only if it names this control, so a focus, capture or hover that has
// passed to another control is left alone. The Focused bit goes even without a host.
void Control::dropFocusCaptureHover(bool dropHover, bool sendLeave) noexcept {
  state &= ~ControlState::Focused;
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return;
  if (hostObject->focusFrameControl == ref) hostObject->focusFrameControl = 0;
  if (hostObject->capturedControl == ref) {
    ReleaseCapture();
    hostObject->pressed = 0;
    hostObject->capturedControl = 0;
  }
  if (hostObject->focusedControl == ref) hostObject->focusedControl = 0;
  if (dropHover && hostObject->hoveredControl == ref) {
    // Sent while hoveredControl still names this control; the field is cleared afterwards.
    if (sendLeave) dispatchToControl(ref, XM_MOUSELEAVE, 0, 0);
    hostObject->hoveredControl = 0;
  }
}

// The target is in the coordinates of x and y, with fractions cut off: 10.9 becomes 10. The order
// matters: surface and fields first, then the class handler, the size event and paint, the repaint
// of the screen area, and at last the children.
LRESULT Control::onMoveOrSize(UINT message, const RectF* target) noexcept {
  if (!target) return 0;
  const int savedRedraw = redrawFlag;
  // Redrawing is held off while the control is between two positions, and the saved value returns
  // once the new content has been painted.
  redrawFlag = 0;
  const int oldX = x;
  const int oldY = y;
  const int oldW = w;
  const int oldH = h;
  const int newX = static_cast<int>(target->X);
  const int newY = static_cast<int>(target->Y);
  const int newW = static_cast<int>(target->Width);
  const int newH = static_cast<int>(target->Height);
  const bool sized = newW != oldW || newH != oldH;
  const bool moved = newX != oldX || newY != oldY;

  if (sized) {
    // Pages get a surface of 1 by 1 whatever their size; other controls get one of the new size.
    if (typeNumber == kPageType) {
      makeSurface(1, 1, currentTextRenderingHint(graphics));
    } else {
      makeSurface(newW, newH, currentTextRenderingHint(graphics));
    }
    dirty = rectFromInts(0, 0, newW, newH);
  }
  x = newX;
  y = newY;
  w = newW;
  h = newH;
  right = x + w;
  bottom = y + h;
  // A child shifts by the same amount as its relative position. A top-level control is computed
  // from the host's content margins instead: a left margin of 8 and x of 10 give absLeft 18.
  if (parent) {
    absLeft += newX - oldX;
    absTop += newY - oldY;
  } else {
    HostWindow* hostObject = hostWindow();
    absLeft = (hostObject ? static_cast<int>(hostObject->contentMargins.left) : 0) + x;
    absTop = (hostObject ? static_cast<int>(hostObject->contentMargins.top) : 0) + y;
  }
  absRight = absLeft + w;
  absBottom = absTop + h;

  const RECT oldRect{oldX, oldY, oldX + oldW, oldY + oldH};
  const RECT newRect{x, y, right, bottom};
  RECT repaint = newRect;
  RECT overlap{};
  // Overlapping areas are repainted as one: a control 100 wide moved from x 0 to 20 repaints 0 to
  // 120. Moved to 200 instead, the old area is pushed on its own and the new one later, which
  // avoids redrawing the gap.
  if (IntersectRect(&overlap, &oldRect, &newRect)) {
    UnionRect(&repaint, &oldRect, &newRect);
  } else {
    pushControlRect(ref, oldRect.left, oldRect.top, oldW, oldH, true);
  }

  const ControlRef self = ref;
  const ControlMethods& table = methods();
  // The handler gets the new size packed in lParam for a move as well as a size, and reads the
  // position from the control.
  const LRESULT answer =
      table.handleMessage ? table.handleMessage(hwnd, ref, message, 0, MAKELPARAM(newW, newH)) : 0;
  // The handler, and below it the size event or the paint, may have ended the control; then
  // nothing more is pushed or sent.
  if (!isValid()) return answer;
  if (sized) {
    raiseEvent(WM_SIZE, {newW, newH});
    dispatchToControl(self, WM_PAINT, 0, 0);
    if (!isValid()) return answer;
  }
  redrawFlag = savedRedraw;
  pushControlRect(ref, repaint.left, repaint.top, repaint.right - repaint.left, repaint.bottom - repaint.top, true);
  // Children keep absolute positions of their own, so they need the offset. A change of size alone
  // sends them nothing from here.
  if (moved) {
    for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
      dispatchToControl(child, XM_PARENTMOVED, static_cast<WPARAM>(newX - oldX), static_cast<LPARAM>(newY - oldY));
    }
  }
  return answer;
}

}  // namespace engine
