#include "engine/core/HostWindow.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Accessible.h"
#include "engine/core/Chrome.h"
#include "engine/core/Composition.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "engine/core/PopupMenu.h"
#include "engine/core/Surface.h"
#include "engine/core/SysButton.h"
#include "engine/core/WindowFrame.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"
#include "engine/services/ThreadLocal.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;

namespace {

constexpr int kNotLayered = -1;
// Read as a signed int this is -1, the value attachWindow also passes to paintWindowFrame when no
// colour was given.
constexpr uint32_t kNoColor = 0xFFFFFFFFu;
constexpr int kAnimationValues = 9;

HANDLE heap() noexcept {
  // The fallback serves objects made before startEngine has stored the heap. Both are the process
  // heap, so a block may be taken before that moment and freed after it.
  HANDLE h = globals().processHeap;
  return h ? h : GetProcessHeap();
}

// A zeroed block of the process heap held by one of the record's fields.
template <class T>
void heapNew(HeapBlock<T>& field) noexcept {
  // A failed allocation leaves the field null, which callers check before use. Any earlier block
  // in the field is freed by the reset.
  field.reset(static_cast<T*>(HeapAlloc(heap(), HEAP_ZERO_MEMORY, sizeof(T))));
}

// Null until setCaptionControlMaker is called; windows attached before then get no icon or title
// control.
CaptionControlMaker captionControlMaker = nullptr;

// The version code is stored as a float. 6.1f widened to double is about 9.5e-8 below 6.1, so ==
// would fail while this tolerance still accepts it. The server code 6.11 stays clearly apart.
bool nearlyEqual(double a, double b) noexcept { return std::fabs(a - b) < 1e-7; }

// A Graphics on one of the window's buffers, set up as every drawing of
// the window's frame and composition expects.
GraphicsPtr bufferGraphics(HDC dc) noexcept {
  GraphicsPtr g = makeGraphics(dc);
  if (g) setUpFrameGraphics(g.get());
  return g;
}

// Makes a surface and hands its handles to a record's fields.
void makeBuffer(int width, int height, OwnedDc& dc, OwnedHbitmap& bitmap) noexcept {
  // The old pair is released before the new one is made. Any Graphics on the old DC must be gone
  // by now; remakeBuffers sees to that.
  releaseSurface(dc, bitmap);
  Surface::make(width, height).release(dc, bitmap);
}

// Searches from the last sibling backwards, each control before its own children. When an id
// occurs twice among siblings, the later sibling is found. Returns 0 when nothing matches.
ControlRef findById(ControlRef last, int controlId) noexcept {
  for (ControlRef current = last; Control* c = Control::fromRef(current); current = c->prevSibling) {
    if (c->id == controlId) return current;
    if (ControlRef found = findById(c->lastChild, controlId)) return found;
  }
  return 0;
}

}  // namespace

void setCaptionControlMaker(CaptionControlMaker maker) noexcept { captionControlMaker = maker; }

// ---- Objects ----

HostWindow* HostWindow::make() noexcept {
  // The new object has no reference and no window yet; attachWindow or cloneHost registers it.
  auto* object = new (std::nothrow) HostWindow;
  if (!object) return nullptr;
  object->header.methods = &hostWindowMethods().object;
  return object;
}

HostWindow* HostWindow::fromRef(ControlRef ref) noexcept {
  return static_cast<HostWindow*>(resolveRef(ref, RefKind::HostWindow));
}

HostWindow* HostWindow::fromWindow(HWND window) noexcept {
  if (!window) return nullptr;
  // The property holds a reference, not a pointer. A window that is not the engine's yields 0, and
  // one whose object is gone yields a dead reference; both give nullptr.
  return fromRef(reinterpret_cast<ControlRef>(GetPropA(window, kHostProperty)));
}

intptr_t HostWindow::raiseWindowEvent(int eventNumber, std::initializer_list<intptr_t> args) noexcept {
  return raiseEventIn(events, eventNumber, reinterpret_cast<intptr_t>(hwnd), args);
}

void HostWindow::appendChild(ControlRef child) noexcept {
  Control* c = Control::fromRef(child);
  if (!c) return;
  // If lastChild no longer names a live control the list counts as empty, and the child becomes
  // both ends. The child must be in no other list, and its `parent` field is left as it is.
  Control* last = Control::fromRef(lastChild);
  c->prevSibling = last ? lastChild : 0;
  c->nextSibling = 0;
  if (last) {
    last->nextSibling = child;
  } else {
    firstChild = child;
  }
  lastChild = child;
}

LRESULT HostWindow::callOld(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // A previous procedure has to be called through CallWindowProcW, since the stored value may be a
  // handle that converts between ANSI and Unicode and not a plain function address.
  if (oldWndProc) return CallWindowProcW(oldWndProc, hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- What a control may ask of its window ----

ControlRef HostWindow::controlAt(int clientX, int clientY) const noexcept {
  int local = 0;
  return hitTest(lastChild, clientX, clientY, &local);
}

void HostWindow::endPointerHold() noexcept {
  ReleaseCapture();
  // All the pointer fields are cleared along with the capture, so none of them goes on naming a
  // control from the ended press.
  pressed = 0;
  capturedControl = 0;
  pressTarget = 0;
  hoveredControl = 0;
}

bool HostWindow::drawOverWindow(Gdiplus::GpImage* picture, const RECT& area) noexcept {
  if (!ready || !backGraphics || !picture) return false;
  // The picture goes into the back buffer, limited to the window's shape, and is not remembered
  // anywhere: composing that area again will not bring it back. The clip is reset afterwards
  // because the Graphics is shared by later drawing.
  setClipRegion(backGraphics, clipRegionPlus, 0);
  gdip::GdipDrawImageRectI(backGraphics, picture, area.left, area.top, area.right - area.left,
                           area.bottom - area.top);
  resetClip(backGraphics);
  presentRect(*this, area);
  return true;
}

COLORREF HostWindow::composedColorAt(int clientX, int clientY) const noexcept {
  // Reads the composed buffer and not the screen, so windows lying above this one do not affect
  // the colour. GetPixel gives CLR_INVALID for a point outside the buffer too.
  if (!backDC) return CLR_INVALID;
  return GetPixel(backDC, clientX, clientY);
}

// ---- Attaching ----

int HostWindow::attachWindow(HWND window, const AttachOptions& options) noexcept {
  if (!IsWindow(window) || window == hwnd) return 0;

  HostWindow* owner = options.owner ? fromWindow(*options.owner) : nullptr;
  backgroundSource = options.owner ? *options.owner : nullptr;

  const int corner = options.cornerDiameter.value_or(owner ? owner->cornerDiameter : -1);
  const int alpha = options.alpha.value_or(owner ? owner->layeredAlpha : kNotLayered);
  const int fillType = options.fillType.value_or(0);
  const uint32_t color = options.backgroundColor.value_or(kNoColor);

  const double version = globals().windowsVersion;
  const bool blurAllowed = nearlyEqual(version, 6.0) || (nearlyEqual(version, 6.1) && alpha != kNotLayered);
  const int blur = blurAllowed ? options.blurBehind.value_or(owner ? owner->blurBehind : 1) : 0;

  const LONG_PTR styleBefore = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR exStyleBefore = GetWindowLongPtrW(window, GWL_EXSTYLE);
  uint32_t buttons = options.captionButtons.value_or(0);
  if (!options.captionButtons || buttons != 0) helper::addWindowStyle(window, WS_SYSMENU, false);
  if (!options.captionButtons || (buttons & Caption::Automatic)) {
    buttons |= Caption::Icon | Caption::Title | Caption::Close;
    if (helper::hasWindowStyle(window, WS_MAXIMIZEBOX, false)) buttons |= Caption::Maximize;
    if (helper::hasWindowStyle(window, WS_MINIMIZEBOX, false)) buttons |= Caption::Minimize;
  }

  selfPtr = this;
  if (!ref || HostWindow::fromRef(ref) != this) {
    ref = registerLiveRef(this, RefKind::HostWindow);
    slotRef = ref;
  }
  // No per-object thunk: the window procedure finds this object through the
  // window property.
  wndProcThunk = &hostWindowProcedure;
  captionButtons = buttons;
  hwnd = window;
  layeredAlpha = alpha;
  backgroundFillType = fillType;
  blurBehind = blur;
  backgroundGrid = options.grid;
  sizeBox = helper::hasWindowStyle(window, WS_THICKFRAME, false) ? 1 : 0;
  movable = options.movable.value_or(1);
  cornerDiameter = corner;
  backgroundColor = color;

  heapNew(trackInfo);
  if (trackInfo) *trackInfo = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};

  helper::addWindowStyle(hwnd, WS_POPUP, false);
  helper::removeWindowStyle(hwnd, WS_THICKFRAME | WS_DLGFRAME | WS_BORDER, false);
  if (!(buttons & Caption::Minimize)) helper::removeWindowStyle(hwnd, WS_MINIMIZEBOX, false);
  if (!(buttons & Caption::Maximize)) helper::removeWindowStyle(hwnd, WS_MAXIMIZEBOX, false);
  if (alpha != kNotLayered) helper::addWindowStyle(hwnd, WS_EX_LAYERED, true);
  if (options.captionButtons && buttons == 0) helper::removeWindowStyle(hwnd, WS_SYSMENU, false);
  // The system's sizing loop needs the style; no frame is drawn for it.
  if (sizeBox) helper::addWindowStyle(hwnd, WS_THICKFRAME, false);

  RECT windowRect{};
  GetWindowRect(hwnd, &windowRect);
  clientSize = {windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
  remakeBuffers();

  // The tooltip window itself waits for the first tip (tooltipWindow).
  heapNew(toolInfo);
  if (toolInfo) {
    toolInfo->cbSize = TTTOOLINFOA_V2_SIZE;
    toolInfo->uFlags = TTF_SUBCLASS | TTF_TRANSPARENT | TTF_PARSELINKS;
    toolInfo->hwnd = hwnd;
    toolInfo->uId = static_cast<UINT_PTR>(ref);
  }

  SetPropA(hwnd, kHostProperty, reinterpret_cast<HANDLE>(ref));
  if (!events) events.reset(helper::createHashTable(12));
  ready = 0;

  static const std::vector<uint32_t> kNoColors;
  applyTheme(owner ? owner->windowTheme : 0, options.themePackage, options.themePassword,
             options.borderColors ? *options.borderColors : kNoColors, false);
  if (options.margins) {
    const RECT& m = *options.margins;
    contentMargins = m;
    contentRect = {m.left, m.top, clientSize.cx + m.right, clientSize.cy + m.bottom};
    buildRegions();
  }

  detached = 0;
  oldWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wndProcThunk)));
  // The new styles take effect with a frame change; a window made with them
  // already needs none (it would cost its first frame a millisecond).
  const bool stylesChanged = GetWindowLongPtrW(hwnd, GWL_STYLE) != styleBefore ||
                             GetWindowLongPtrW(hwnd, GWL_EXSTYLE) != exStyleBefore;
  if (alpha != kNotLayered && stylesChanged) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  if (captionButtons) {
    captionInset = (std::max(captionHeight, 16) - 16) / 2;
    if (captionControlMaker) {
      if (captionButtons & Caption::Icon) iconControl = captionControlMaker(*this, Caption::Icon);
      if (captionButtons & Caption::Title) titleControl = captionControlMaker(*this, Caption::Title);
    }
    createCaptionButtons(*this);
  }

  // The frame painting takes the picture over (its average colour, faded edges).
  paintWindowFrame(options.backgroundPicture, options.backgroundColor ? static_cast<int>(color) : -1, -1);
  return 1;
}

// Made on first use: most windows never show a tip, and making the window
// (which brings in the common controls) would cost every window's first
// frame some 20 ms.
HWND HostWindow::tooltipWindow() noexcept {
  // Returns the existing window if there is one; a detached object or one without tool data makes
  // no new one, and then the result may be null.
  if (tooltipHwnd || detached || !IsWindow(hwnd) || !toolInfo) return tooltipHwnd;
  tooltipHwnd = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, nullptr,
                                nullptr, nullptr, nullptr);
  if (!tooltipHwnd) return nullptr;
  SetWindowPos(tooltipHwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Setting a maximum width is also what allows a tip to have several lines.
  SendMessageW(tooltipHwnd, TTM_SETMAXTIPWIDTH, 0, 1024);
  // Sent as the ANSI message because toolInfo is the ANSI structure.
  SendMessageA(tooltipHwnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(toolInfo.get()));
  return tooltipHwnd;
}

// ---- Tear-down ----

void HostWindow::tearDown() noexcept {
  // Set first, so that messages arriving while the parts are taken down go straight to the old
  // procedure and not to handlers that use them.
  detached = 1;
  // Raised while the controls, the reference and the window handle still work, so the program can
  // use them one last time. The event table goes right after it.
  raiseWindowEvent(WM_DESTROY, {});
  events.reset();
  ready = 0;
  if (tooltipHwnd) SendMessageW(tooltipHwnd, WM_CLOSE, 0, 0);
  tooltipHwnd = nullptr;
  Control::destroyChildList(firstChild);
  iconControl = 0;
  titleControl = 0;
  removeTrayIcon();
  unregisterAllHotKeys();
  if (windowTheme) helper::call(helper::Ordinal::ReleaseTheme, {windowTheme});
  if (helperObject) helper::destroyObject(helperObject);
  helperObject = 0;
  releaseMembers();
  if (hwnd) {
    // Until here the engine's procedure still receives messages and forwards them through callOld,
    // which needs hwnd and oldWndProc. That is why both are cleared only after the old procedure
    // is back in place.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldWndProc));
    RemovePropA(hwnd, kHostProperty);
  }
  // From here on references to this window resolve to nothing, while the object's memory stays
  // until releaseHost retires it.
  unregisterLiveRef(ref);
  hwnd = nullptr;
  oldWndProc = nullptr;
  ref = 0;
  windowTheme = 0;
}

void HostWindow::releaseMembers() noexcept {
  // Runs from both tearDown and the destructor. Each reset empties its field, so the second pass
  // finds nothing left to free.
  toolInfo.reset();
  trackInfo.reset();
  closeAnimation.reset();
  trayData.reset();
  hotKeyIds.reset();
  backgroundPicture.reset();
  windowRegion.reset();
  clipRegion.reset();
  clipRegionPlus.reset();
  // The Graphics before its DC, and each DC before the bitmap selected into it.
  backGraphics.reset();
  releaseSurface(backDC, backBitmap);
  releaseSurface(backgroundDC, backgroundBitmap);
  accessKeys.reset();
  keyButtons.reset();
  borderColors.reset();
  captionButtonObjects.reset();
  wndProcThunk = nullptr;
}

HostWindow::~HostWindow() { releaseMembers(); }

void HostWindow::remakeBuffers() noexcept {
  // The Graphics draws on the back DC, so it has to go before that DC is replaced.
  backGraphics.reset();
  // A frame copy still owed belonged to the old buffers. The new ones hold none of the old
  // picture, so the caller has to paint the frame again.
  backgroundOwed = false;
  makeBuffer(clientSize.cx, clientSize.cy, backgroundDC, backgroundBitmap);
  makeBuffer(clientSize.cx, clientSize.cy, backDC, backBitmap);
  if (GraphicsPtr g = bufferGraphics(backDC)) backGraphics.reset(g.release());
}

void HostWindow::settleBackground() noexcept {
  // The frame may have been painted into the back buffer alone, with its copy for the background
  // buffer put off. This draws that copy when it is due; the flag is cleared first, so it is
  // attempted once.
  if (!backgroundOwed) return;
  backgroundOwed = false;
  if (!backgroundDC) return;
  const GraphicsPtr g = bufferGraphics(backgroundDC);
  if (g) drawFrame(backgroundBitmap, g.get());
}

// Uses the same heap as heapNew. Routed message blocks are freed this way too, so whoever sends
// one must allocate it from the process heap.
void HeapBlockFree::operator()(void* block) const noexcept { HeapFree(heap(), 0, block); }
void HrgnFree::operator()(HRGN region) const noexcept { DeleteObject(region); }
void PictureFree::operator()(Gdiplus::GpImage* picture) const noexcept { disposePicture(picture); }
void PlusRegionFree::operator()(Gdiplus::GpRegion* region) const noexcept { gdip::GdipDeleteRegion(region); }
void CaptionButtonsFree::operator()(std::vector<ControlRef>* buttons) const noexcept {
  // The vector holds references, so the button objects have to be destroyed one by one before the
  // list itself goes.
  for (const ControlRef button : *buttons) helper::destroyObject(button);
  delete buttons;
}

// ---- The window procedure ----

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // One procedure serves every attached window. Without a live object the message gets the
  // system's default handling, since the previous procedure is known only to the object.
  HostWindow* host = HostWindow::fromWindow(window);
  if (!host) return DefWindowProcW(window, message, wParam, lParam);
  return host->hostWindowProc(message, wParam, lParam);
}

LRESULT HostWindow::hostWindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (detached) return callOld(message, wParam, lParam);
  // The hook sees each message before the engine does. A nonzero result ends the handling and
  // becomes the answer; 0 means carry on as usual.
  if (messageHook) {
    const intptr_t result = Callback{messageHook, messageHookValue}.call(
        {reinterpret_cast<intptr_t>(hwnd), static_cast<intptr_t>(message), static_cast<intptr_t>(wParam),
         static_cast<intptr_t>(lParam)});
    if (result) return result;
  }

  switch (message) {
    case XM_ROUTE: {
      bool handled = false;
      const LRESULT answer = onRoute(wParam, lParam, handled);
      // An answer of 0 cannot be told from "not handled" here, so the message then goes on to the
      // previous procedure as well.
      if (answer) return answer;
      break;
    }
    case WM_TIMER:
      // Control timers use the control's reference as their identifier. A tick still queued for a
      // destroyed control no longer names a live one and is passed on as an ordinary timer.
      if (isLiveRef(static_cast<ControlRef>(wParam), RefKind::Control)) {
        return dispatchToControl(static_cast<ControlRef>(wParam), WM_TIMER, wParam, lParam);
      }
      break;
    case WM_DESTROY: {
      // tearDown clears both fields, but the previous procedure must still receive WM_DESTROY
      // afterwards.
      const WNDPROC previous = oldWndProc;
      const HWND window = hwnd;
      tearDown();
      return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                      : DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_CLOSE:
      return onClose(wParam, lParam);
    case WM_PAINT:
      return paintHostWindow(*this);
    case WM_SIZE:
      resizeHostWindow(*this, wParam, lParam);
      break;
    case WM_NCHITTEST:
      // The whole window counts as client area, so moves and clicks over the drawn caption and
      // borders arrive as the client mouse messages handled below.
      return HTCLIENT;
    case WM_NCCALCSIZE:
      if (wParam) return onNcCalcSize(*this, lParam);  // no non-client area
      break;
    case WM_GETMINMAXINFO:
      return onGetMinMaxInfo(*this, lParam);
    case WM_NCACTIVATE:
      // Agrees to the change of activation without letting the default procedure draw a system
      // caption over the engine's frame.
      return 1;
    case WM_SETCURSOR:
      // Applies to this window alone; when the pointer is over a child window, the previous
      // procedure decides.
      if (reinterpret_cast<HWND>(wParam) == hwnd) return 1;  // the engine sets cursors itself
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return onMouseMessage(message, wParam, lParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return rightButtonStep(message, wParam, lParam);
    case WM_KEYDOWN:
      return keyDown(wParam, lParam);
    case WM_KEYUP:
    case WM_MOUSEWHEEL:
    case WM_CHAR:
      return onKeyOrWheel(message, wParam, lParam);
    case WM_SYSCHAR:
      if (sysChar(wParam, lParam)) return 0;
      break;
    case WM_MOUSELEAVE: {
      // Leave tracking is a one-time request to the system, so it has to be asked for again after
      // each leave.
      tracking = 0;
      ReleaseCapture();
      // The field is cleared before the control is told, so its handler already sees that nothing
      // is hovered.
      const ControlRef left = hoveredControl;
      hoveredControl = 0;
      dispatchToControl(left, XM_MOUSELEAVE, wParam, lParam);
      return 0;
    }
    case WM_MOVE:
      // The halves are signed, because a window left of or above the primary screen has negative
      // coordinates: 0xFFF6 means -10.
      raiseWindowEvent(WM_MOVE, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      break;
    case WM_ACTIVATE:
      onActivate(wParam);
      break;
    case WM_STYLECHANGED:
      onStyleChanged();
      break;
    case WM_SHOWWINDOW:
      // Showing and hiding arrive as one message but are raised as two different events.
      raiseWindowEvent(wParam ? WM_SHOWWINDOW : XM_HIDE, {});
      break;
    case WM_SETTEXT: {
      // The previous procedure stores the text first; onSetText runs only if that succeeded.
      const LRESULT result = callOld(message, wParam, lParam);
      if (result == 1) onSetText(lParam);
      return result;
    }
    case WM_SETICON:
      onSetIcon(wParam, lParam);
      break;
    case XM_HOSTVALUE:
      return helperObjectValue(lParam);
    // An opening or closing effect (wParam 0 or 1) played by the helper
    // library: it names the frames, the window draws them.
    case XM_TRANSITIONSTART:
      onEffectStart();
      break;
    case XM_TRANSITIONFRAME:
      presentEffectFrame(*this, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)),
                         static_cast<short>(HIWORD(lParam)));
      return 1;
    case XM_TRANSITIONEND:
      onEffectEnd(wParam);
      updateCursorFromPoint();
      break;
    case XM_TRAYNOTIFY:
      raiseWindowEvent(XM_TRAYNOTIFY, {lParam});
      break;
    case WM_HOTKEY:
      raiseWindowEvent(WM_HOTKEY, {static_cast<intptr_t>(wParam), LOWORD(lParam), HIWORD(lParam)});
      break;
    case XM_ACCESSKEY:
      return setAccessKey(static_cast<ControlRef>(wParam), static_cast<int>(lParam));
    case WM_GETOBJECT:
      // Screen readers: the controls as accessible children of the client area.
      if (const LRESULT answer = answerGetObject(*this, wParam, lParam)) return answer;
      break;
    default:
      break;
  }
  return callOld(message, wParam, lParam);
}

LRESULT HostWindow::onRoute(WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
  auto* block = reinterpret_cast<RouteBlock*>(lParam);
  if (!block) return 0;
  // The receiver owns the block. It is copied and freed before dispatching, so it is released
  // exactly once whatever the control's handler does, including destroying this window.
  const RouteBlock routed = *block;
  HeapBlockFree{}(block);
  handled = true;
  return dispatchToControl(static_cast<ControlRef>(wParam), static_cast<UINT>(routed.message),
                           static_cast<WPARAM>(routed.wParam), static_cast<LPARAM>(routed.lParam));
}

LRESULT HostWindow::onClose(WPARAM wParam, LPARAM lParam) noexcept {
  // A handler that returns 1 cancels the close, and nothing has been changed by then.
  if (raiseWindowEvent(WM_CLOSE, {}) == 1) return 1;
  if (closeAnimation) {
    const intptr_t* v = closeAnimation->values;
    // The 1 after the reference marks a closing effect. Eight values are stored, and the ninth
    // that the call takes is sent as 0.
    helper::call(helper::Ordinal::AnimateWindow, {ref, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 0});
  } else {
    SendMessageW(hwnd, XM_TRANSITIONSTART, 1, 0);
    SendMessageW(hwnd, XM_TRANSITIONEND, 1, 0);
  }
  ShowWindow(hwnd, SW_HIDE);
  // Hidden, the window goes back to where and how it rested, in case it
  // outlives its close.
  if (effectPlaying || frameAlpha != 255) {
    // The effect may have moved or faded the window. With both reset here, a window that is shown
    // again instead of destroyed starts opaque and in its old place.
    effectPlaying = 0;
    frameAlpha = 255;
    SetWindowPos(hwnd, nullptr, effectRest.x, effectRest.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // By default this destroys the window, which runs tearDown on this object, so no member may be
  // used after the call.
  return callOld(WM_CLOSE, wParam, lParam);
}

void HostWindow::onEffectStart() noexcept {
  // A newer effect taking over keeps the resting place of the first.
  if (effectPlaying) return;
  RECT r{};
  if (GetWindowRect(hwnd, &r)) effectRest = {r.left, r.top};
  effectPlaying = 1;
}

void HostWindow::onEffectEnd(WPARAM mode) noexcept {
  if (!effectPlaying) return;
  effectPlaying = 0;
  if (mode != 0) return;  // closing: the window is hidden next, faded out
  // An opening effect ends with one full frame at no offset, whatever step the library drew last,
  // and normal drawing is allowed from then on.
  frameAlpha = 255;
  presentEffectFrame(*this, 255, 0, 0);
  ready = 1;
}

void HostWindow::presentWindow() noexcept { presentWholeWindow(*this); }

// ---- Window operations ----

int HostWindow::bindEventById(int controlId, int eventNumber, const void* routine, intptr_t userValue) noexcept {
  Control* c = Control::fromRef(findById(lastChild, controlId));
  if (!c) return 0;
  return registerEvent(c->events, eventNumber, routine, userValue);
}

int HostWindow::moveWindow(std::optional<int> newX, std::optional<int> newY, std::optional<int> newW,
                           std::optional<int> newH) noexcept {
  RECT r{};
  // Values left out come from the present rectangle, so moving only x keeps y and the size. If the
  // rectangle cannot be read nothing is moved.
  if (!GetWindowRect(hwnd, &r)) return 0;
  return MoveWindow(hwnd, newX.value_or(r.left), newY.value_or(r.top), newW.value_or(r.right - r.left),
                    newH.value_or(r.bottom - r.top), TRUE)
             ? 1
             : 0;
}

int HostWindow::windowLeft(std::optional<int> value) noexcept {
  // The position is read back after the move, so the result is what the window really got and not
  // simply the value asked for. The same goes for the top, width and height accessors.
  if (value) moveWindow(value, std::nullopt, std::nullopt, std::nullopt);
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r.left;
}

int HostWindow::windowTop(std::optional<int> value) noexcept {
  if (value) moveWindow(std::nullopt, value, std::nullopt, std::nullopt);
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r.top;
}

int HostWindow::windowWidth(std::optional<int> value) noexcept {
  if (value) moveWindow(std::nullopt, std::nullopt, value, std::nullopt);
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r.right - r.left;
}

int HostWindow::windowHeight(std::optional<int> value) noexcept {
  if (value) moveWindow(std::nullopt, std::nullopt, std::nullopt, value);
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r.bottom - r.top;
}

namespace {

// What the title accessors return: valid until the thread's next call.
struct TitleBuffers {
  // Room for 512 characters and a terminator. The ANSI half allows two bytes for each, the most a
  // character takes in code page 936.
  wchar_t wide[513];
  char ansi[512 * 2 + 1];
};
ThreadLocal<TitleBuffers> titleBuffers;

}  // namespace

const wchar_t* HostWindow::windowTitleWide(std::optional<const wchar_t*> text) noexcept {
  // A missing argument only reads the title, while a null pointer inside it sets an empty one.
  if (text) SetWindowTextW(hwnd, *text ? *text : L"");
  TitleBuffers* buffers = titleBuffers.get();
  if (!buffers) return L"";
  wchar_t* buffer = buffers->wide;
  buffer[0] = L'\0';
  GetWindowTextW(hwnd, buffer, 512);
  return buffer;
}

const char* HostWindow::windowTitle(std::optional<const char*> text) noexcept {
  std::optional<const wchar_t*> wide;
  std::vector<wchar_t> converted;
  if (text) {
    const char* source = *text ? *text : "";
    // The length includes the terminator, since -1 asks for the whole string. If the conversion
    // fails the vector still holds one zero, and the title becomes empty.
    const int length = MultiByteToWideChar(936, 0, source, -1, nullptr, 0);
    converted.assign(static_cast<size_t>(std::max(length, 1)), L'\0');
    if (length > 0) MultiByteToWideChar(936, 0, source, -1, converted.data(), length);
    wide = converted.data();
  }
  // The result lies in the wide half of this thread's buffers and the conversion below writes to
  // the ANSI half, so the two do not overlap.
  const wchar_t* current = windowTitleWide(wide);
  TitleBuffers* buffers = titleBuffers.get();
  if (!buffers) return "";
  char* buffer = buffers->ansi;
  buffer[0] = '\0';
  WideCharToMultiByte(936, 0, current, -1, buffer, sizeof buffers->ansi, nullptr, nullptr);
  return buffer;
}

int HostWindow::showState(std::optional<int> state) noexcept {
  if (state) {
    switch (*state) {
      case 0:
        ShowWindow(hwnd, SW_SHOWNORMAL);
        break;
      case 1:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
      case 2:
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        break;
      case 3: {
        // Centred on the full primary screen and not on the work area: a window 800 wide on a 1920
        // screen starts at 560.
        const int left = (GetSystemMetrics(SM_CXSCREEN) - clientSize.cx) / 2;
        const int top = (GetSystemMetrics(SM_CYSCREEN) - clientSize.cy) / 2;
        SetWindowPos(hwnd, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
        break;
      }
      default:
        ShowWindow(hwnd, SW_HIDE);
        break;
    }
  }
  // What comes back is the present state and not the argument. Centring or hiding a window that is
  // neither minimised nor maximised therefore returns 0.
  if (IsIconic(hwnd)) return 1;
  if (IsZoomed(hwnd)) return 2;
  return 0;
}

int HostWindow::topMost(bool on) noexcept {
  return SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) ? 1 : 0;
}

int HostWindow::setWindowZOrder(int position) noexcept {
  // Any position other than 2, 3 and 4 brings the window to the top.
  HWND after = HWND_TOP;
  switch (position) {
    case 2:
      after = HWND_BOTTOM;
      break;
    case 3:
      after = HWND_TOPMOST;
      break;
    case 4:
      after = HWND_NOTOPMOST;
      break;
    default:
      break;
  }
  return SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) ? 1 : 0;
}

HICON HostWindow::windowIcon(std::optional<HICON> icon, bool big) noexcept {
  const WPARAM kind = big ? ICON_BIG : ICON_SMALL;
  if (icon) SendMessageW(hwnd, WM_SETICON, kind, reinterpret_cast<LPARAM>(*icon));
  auto current = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, kind, 0));
  if (current) return current;
  // A window without an icon of its own reports that of its class, which may be null. The handle
  // still belongs to the window or class, so the caller must not destroy it.
  return reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, big ? GCLP_HICON : GCLP_HICONSM));
}

int HostWindow::windowAlpha(std::optional<int> value) noexcept {
  if (value && *value != layeredAlpha) {
    // Drawing is held while the style and regions change, so nothing is presented from a
    // half-changed state.
    ready = 0;
    if (*value == kNotLayered) {
      if (helper::hasWindowStyle(hwnd, WS_EX_LAYERED, true)) helper::removeWindowStyle(hwnd, WS_EX_LAYERED, true);
    } else {
      if (!helper::hasWindowStyle(hwnd, WS_EX_LAYERED, true)) helper::addWindowStyle(hwnd, WS_EX_LAYERED, true);
      // Any region set for the unlayered window is taken off before the regions are built anew.
      SetWindowRgn(hwnd, nullptr, TRUE);
      buildRegions();
    }
    layeredAlpha = *value;
    repaintFrame();
  }
  return layeredAlpha;
}

void HostWindow::repaintFrame() noexcept {
  // The controls are composed again over the new frame: a frame-only paint
  // would leave the back buffer without them until their next change.
  paintWindowFrame(nullptr, static_cast<int>(backgroundColor), 1);
  presentWindow();
}

LRESULT HostWindow::sendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return SendMessageW(hwnd, message, wParam, lParam);
}

int HostWindow::postWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return PostMessageW(hwnd, message, wParam, lParam) ? 1 : 0;
}

void HostWindow::setMargins(int leftMargin, int topMargin, int rightMargin, int bottomMargin, bool repaint) noexcept {
  contentMargins = {leftMargin, topMargin, rightMargin, bottomMargin};
  // Example: a client area of 800 by 600 with margins 8, 30, -8, -8 gives the rectangle 8, 30,
  // 792, 592.
  contentRect = {leftMargin, topMargin, clientSize.cx + rightMargin, clientSize.cy + bottomMargin};
  buildRegions();
  // Held at 0 while the caption items move, then set back to what it was and not to 1, because the
  // window may not have been shown yet.
  const int wasReady = ready;
  ready = 0;
  layoutCaption();
  ready = wasReady;
  if (repaint) repaintFrame();
}

void HostWindow::setCaptionButtonOffset(int rightOffset, int topOffset, bool repaint) noexcept {
  captionButtonOffset = {rightOffset, topOffset};
  // Without a repaint the new offset is only stored and takes effect at the next caption layout.
  if (!repaint) return;
  const int wasReady = ready;
  ready = 0;
  layoutCaption();
  ready = wasReady;
}

int HostWindow::border(std::optional<int> on) noexcept {
  if (on) hasBorder = *on;
  return hasBorder;
}

ControlRef HostWindow::captionButton(int kind) const noexcept {
  // Kinds 1 and 2 are controls kept in fields of their own; the other kinds are searched for in
  // the button list, where destroyed buttons are skipped.
  if (kind == 1) return iconControl;
  if (kind == 2) return titleControl;
  if (!captionButtonObjects) return 0;
  for (const ControlRef button : *captionButtonObjects) {
    const SysButton* b = SysButton::fromRef(button);
    if (b && b->buttonKind == kind) return button;
  }
  return 0;
}

int HostWindow::escapeToClose(std::optional<int> on) noexcept {
  if (on) escapeCloses = *on;
  return escapeCloses;
}

int HostWindow::sizable(std::optional<int> on) noexcept {
  if (on) {
    if (*on) {
      helper::addWindowStyle(hwnd, WS_THICKFRAME, false);
    } else {
      helper::removeWindowStyle(hwnd, WS_THICKFRAME, false);
    }
    // The engine's own flag changes together with the window style, so its sizing and the system's
    // sizing loop agree.
    sizeBox = *on ? 1 : 0;
  }
  return helper::hasWindowStyle(hwnd, WS_THICKFRAME, false) ? 1 : 0;
}

int HostWindow::dragMove(std::optional<int> on) noexcept {
  if (on) movable = *on;
  return movable;
}

void HostWindow::setTrackSizes(int maxWidth, int maxHeight, int minWidth, int minHeight) noexcept {
  // The arguments come with the maximum first and the minimum second.
  maxTrackSize = {maxWidth, maxHeight};
  minTrackSize = {minWidth, minHeight};
}

intptr_t HostWindow::showWindowAnimated(const intptr_t* effect, size_t count) noexcept {
  ready = 0;
  if (backDC && backgroundDC) {
    // Limits the composing below to the window's shape. The clip is removed again afterwards
    // because other drawing shares this DC.
    if (clipRegion) SelectClipRgn(backDC, clipRegion);
    // An owed background is the frame the back buffer still holds alone.
    if (!backgroundOwed) BitBlt(backDC, 0, 0, clientSize.cx, clientSize.cy, backgroundDC, 0, 0, SRCCOPY);
    layoutCaption();
    composeAll(*this, 0, 0);
    SelectClipRgn(backDC, nullptr);
  }
  if (effect && count) {
    intptr_t values[kAnimationValues] = {};
    // Missing values stay 0 and surplus ones are dropped: an effect given with three values is
    // sent with six zeros after them.
    std::copy_n(effect, std::min(count, static_cast<size_t>(kAnimationValues)), values);
    const intptr_t played = helper::call(helper::Ordinal::AnimateWindow,
                                         {ref, 0, values[0], values[1], values[2], values[3], values[4], values[5],
                                          values[6], values[7], values[8]});
    // The window is at rest: the frame's copy is painted now, unless a
    // redraw during the effect needed it sooner.
    settleBackground();
    if (played) return played;
    // The library could not play the effect: the window is still shown, at once.
  }
  // The plain showing sends the same start and end messages as an effect, so the resting place and
  // state are kept the same way. The content is presented before the window is shown.
  SendMessageW(hwnd, XM_TRANSITIONSTART, 0, 0);
  presentWindow();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  updateCursorFromPoint();
  SendMessageW(hwnd, XM_TRANSITIONEND, 0, 0);
  ready = 1;
  settleBackground();
  return 1;
}

void HostWindow::setCloseAnimation(const intptr_t (&values)[8]) noexcept {
  if (!closeAnimation) heapNew(closeAnimation);
  // If the block could not be allocated nothing is stored, and onClose then closes without an
  // effect.
  if (closeAnimation) std::copy_n(values, 8, closeAnimation->values);
}

void HostWindow::setBackgroundOffset(int offsetX, int offsetY) noexcept { backgroundOffset = {offsetX, offsetY}; }

void HostWindow::setBackgroundPainter(const void* routine, intptr_t userValue) noexcept {
  backgroundPainter = reinterpret_cast<intptr_t>(routine);
  backgroundPainterValue = userValue;
}

void HostWindow::setMessageHook(const void* routine, intptr_t userValue) noexcept {
  // A null routine switches the hook off, because hostWindowProc tests this field before calling
  // it.
  messageHook = reinterpret_cast<intptr_t>(routine);
  messageHookValue = userValue;
}

// ---- Method table ----

namespace {

void deleteHost(void* object) noexcept { delete static_cast<HostWindow*>(object); }

void releaseHost(void* object) noexcept {
  auto* host = static_cast<HostWindow*>(object);
  if (!host) return;
  // Still attached: the window outlives the object. The same tear-down as
  // the window's destruction gives it its old procedure back and frees the
  // controls, the theme and every member.
  if (host->hwnd && !host->detached) host->tearDown();
  // tearDown has already done this for a window that was attached; an object that never had a
  // window still holds its table here.
  host->events.reset();
  // Uses slotRef because `ref` is 0 after a tear-down. A RefPin on another thread can delay the
  // deletion, so the object must not be touched after this call.
  retireObject(host->slotRef, host, &deleteHost);
}

// Copies nothing from the given object: the result is an empty host with a reference of its own
// and no window, ready for attachWindow. Without a free slot it is deleted and 0 is returned.
intptr_t cloneHost(void*) noexcept {
  HostWindow* copy = HostWindow::make();
  if (!copy) return 0;
  copy->selfPtr = copy;
  copy->ref = registerLiveRef(copy, RefKind::HostWindow);
  copy->slotRef = copy->ref;
  if (!copy->ref) {
    delete copy;
    return 0;
  }
  return copy->ref;
}

intptr_t selfHost(void* object) noexcept { return object ? static_cast<HostWindow*>(object)->ref : 0; }

LRESULT hostWindowProcEntry(ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // Takes a reference where the method takes an object, so a call for a window object that is gone
  // returns 0 and does not touch freed memory.
  HostWindow* host = HostWindow::fromRef(ref);
  return host ? host->hostWindowProc(message, wParam, lParam) : 0;
}

template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

// The entries must follow the order of the structure's declaration. Methods without a routine keep
// a null entry, so those after them do not move up; callers have to expect null there.
constexpr HostWindowMethods kHostWindowMethods = {
    .object = {&releaseHost, &cloneHost, &selfHost},
    .onDestroy = thunk<&HostWindow::onEvent<WM_DESTROY>>,
    .onSize = thunk<&HostWindow::onEvent<WM_SIZE>>,
    .onShow = thunk<&HostWindow::onEvent<WM_SHOWWINDOW>>,
    .onHide = thunk<&HostWindow::onEvent<XM_HIDE>>,
    .onLButtonDown = thunk<&HostWindow::onEvent<WM_LBUTTONDOWN>>,
    .onLButtonUp = thunk<&HostWindow::onEvent<WM_LBUTTONUP>>,
    .onRButtonDown = thunk<&HostWindow::onEvent<WM_RBUTTONDOWN>>,
    .onRButtonUp = thunk<&HostWindow::onEvent<WM_RBUTTONUP>>,
    .onMouseMove = thunk<&HostWindow::onEvent<WM_MOUSEMOVE>>,
    .onLButtonDblClk = thunk<&HostWindow::onEvent<WM_LBUTTONDBLCLK>>,
    .onKeyDown = thunk<&HostWindow::onEvent<WM_KEYDOWN>>,
    .onKeyUp = thunk<&HostWindow::onEvent<WM_KEYUP>>,
    .onMouseWheel = thunk<&HostWindow::onEvent<WM_MOUSEWHEEL>>,
    .onChar = thunk<&HostWindow::onEvent<WM_CHAR>>,
    .hostWindowProc = &hostWindowProcEntry,
    .rightButtonStep = thunk<&HostWindow::rightButtonStep>,
    .windowMouseStep = thunk<&HostWindow::windowMouseStep>,
    .sizingBorderCheck = nullptr,
    .helperObjectValue = thunk<&HostWindow::helperObjectValue>,
    .mouseMoveStep = thunk<&HostWindow::mouseMoveStep>,
    .pressStep = thunk<&HostWindow::pressStep>,
    .releaseStep = thunk<&HostWindow::releaseStep>,
    .getMinMaxInfo = nullptr,
    .tearDown = thunk<&HostWindow::tearDown>,
    .resize = nullptr,
    .sysChar = thunk<&HostWindow::sysChar>,
    .keyDown = thunk<&HostWindow::keyDown>,
    .setAccessKey = thunk<&HostWindow::setAccessKey>,
    .buildRegions = thunk<&HostWindow::buildRegions>,
    .attachWindow = thunk<&HostWindow::attachWindow>,
    .createFromDescription = thunk<&HostWindow::createFromDescription>,
    .addFromDescription = thunk<&HostWindow::addFromDescription>,
    .bindEventById = thunk<&HostWindow::bindEventById>,
    .applyTheme = thunk<&HostWindow::applyTheme>,
    .paintWindowFrame = thunk<&HostWindow::paintWindowFrame>,
    .layoutCaption = thunk<&HostWindow::layoutCaption>,
    .presentWindow = thunk<&HostWindow::presentWindow>,
    .moveWindow = thunk<&HostWindow::moveWindow>,
    .windowLeft = thunk<&HostWindow::windowLeft>,
    .windowTop = thunk<&HostWindow::windowTop>,
    .windowWidth = thunk<&HostWindow::windowWidth>,
    .windowHeight = thunk<&HostWindow::windowHeight>,
    .windowTitle = thunk<&HostWindow::windowTitle>,
    .windowTitleWide = thunk<&HostWindow::windowTitleWide>,
    .showState = thunk<&HostWindow::showState>,
    .topMost = thunk<&HostWindow::topMost>,
    .windowIcon = thunk<&HostWindow::windowIcon>,
    .windowAlpha = thunk<&HostWindow::windowAlpha>,
    .repaintFrame = thunk<&HostWindow::repaintFrame>,
    .holdDrawing = thunk<&HostWindow::holdDrawing>,
    .releaseDrawing = thunk<&HostWindow::releaseDrawing>,
    .isReady = thunk<&HostWindow::isReady>,
    .setWindowZOrder = thunk<&HostWindow::setWindowZOrder>,
    .sendWindowMessage = thunk<&HostWindow::sendWindowMessage>,
    .postWindowMessage = thunk<&HostWindow::postWindowMessage>,
    .setMargins = thunk<&HostWindow::setMargins>,
    .setCaptionButtonOffset = thunk<&HostWindow::setCaptionButtonOffset>,
    .border = thunk<&HostWindow::border>,
    .captionButton = thunk<&HostWindow::captionButton>,
    .escapeToClose = thunk<&HostWindow::escapeToClose>,
    .sizable = thunk<&HostWindow::sizable>,
    .dragMove = thunk<&HostWindow::dragMove>,
    .setTrackSizes = thunk<&HostWindow::setTrackSizes>,
    .registerHotKey = thunk<&HostWindow::registerHotKey>,
    .unregisterHotKey = thunk<&HostWindow::unregisterHotKey>,
    .trayIcon = thunk<&HostWindow::setTrayIcon>,
    .windowPopupMenu = &windowPopupMenu,
    .showWindowAnimated = thunk<&HostWindow::showWindowAnimated>,
    .setCloseAnimation = thunk<&HostWindow::setCloseAnimation>,
    .setBackgroundOffset = thunk<&HostWindow::setBackgroundOffset>,
    .hostHandle = thunk<&HostWindow::hostHandle>,
    .hostTheme = thunk<&HostWindow::hostTheme>,
    .onClose = thunk<&HostWindow::onEvent<WM_CLOSE>>,
    .setBackgroundPainter = thunk<&HostWindow::setBackgroundPainter>,
    .onTrayNotify = thunk<&HostWindow::onEvent<XM_TRAYNOTIFY>>,
    .onMove = thunk<&HostWindow::onEvent<WM_MOVE>>,
    .onFirstActivate = thunk<&HostWindow::onEvent<XM_WINDOWACTIVATED>>,
    .onActivate = thunk<&HostWindow::onEvent<WM_ACTIVATE>>,
    .onDeactivate = thunk<&HostWindow::onEvent<XM_WINDOWDEACTIVATED>>,
    .onHotKey = thunk<&HostWindow::onEvent<WM_HOTKEY>>,
    .setMessageHook = thunk<&HostWindow::setMessageHook>,
};

// The checks below fix entries by position, counted in pointers: three for `object`, so onDestroy
// is at byte 12 with 4-byte pointers and 24 with 8-byte ones. Inserting or removing an entry
// shifts all that follow and stops the build here.
constexpr size_t kSlot = sizeof(void*);
static_assert(offsetof(HostWindowMethods, object) == 0);
static_assert(offsetof(HostWindowMethods, onDestroy) == 3 * kSlot);
static_assert(offsetof(HostWindowMethods, hostWindowProc) == 17 * kSlot);
static_assert(offsetof(HostWindowMethods, tearDown) == 26 * kSlot);
static_assert(offsetof(HostWindowMethods, setAccessKey) == 30 * kSlot);
static_assert(offsetof(HostWindowMethods, attachWindow) == 32 * kSlot);
static_assert(offsetof(HostWindowMethods, moveWindow) == 40 * kSlot);
static_assert(offsetof(HostWindowMethods, setTrackSizes) == 65 * kSlot);
static_assert(offsetof(HostWindowMethods, showWindowAnimated) == 70 * kSlot);
static_assert(offsetof(HostWindowMethods, setMessageHook) == 83 * kSlot);
static_assert(sizeof(HostWindowMethods) == 84 * kSlot);

}  // namespace

const HostWindowMethods& hostWindowMethods() noexcept { return kHostWindowMethods; }

}  // namespace engine
