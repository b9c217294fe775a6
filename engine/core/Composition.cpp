#include "engine/core/Composition.h"

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>

#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/Surface.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;

namespace {

constexpr int kNotLayered = -1;
constexpr ArgbColor kFocusFrameColor = 0x51000000;  // black, alpha 81
constexpr UINT kMinimizeButton = 16;

[[nodiscard]] int widthOf(const RECT& r) noexcept { return r.right - r.left; }
[[nodiscard]] int heightOf(const RECT& r) noexcept { return r.bottom - r.top; }

[[nodiscard]] RECT moved(RECT r, int dx, int dy) noexcept {
  OffsetRect(&r, dx, dy);
  return r;
}

[[nodiscard]] RectF toRectF(const RECT& r) noexcept { return rectFromInts(r.left, r.top, widthOf(r), heightOf(r)); }

[[nodiscard]] BLENDFUNCTION blendOf(int constantAlpha, bool perPixel) noexcept {
  return {AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(constantAlpha, 0, 255)),
          static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
}

// The control's rectangle in its parent's coordinates.
[[nodiscard]] RECT boundsOf(const Control& c) noexcept { return {c.x, c.y, c.right, c.bottom}; }

// The opacity a control is blended with. composeChildren dims a disabled
// control unless its class claimed the disabled look with exactly 1; the
// whole-window pass dims only when the class answered 0.
[[nodiscard]] int opacityOf(const Control& c, bool wholeWindow, bool& dimmed) noexcept {
  const bool disabled = (c.state & ControlState::Disabled) != 0;
  dimmed = disabled && (wholeWindow ? c.drawsOwnDisabled == 0 : c.drawsOwnDisabled != 1);
  return dimmed ? static_cast<int>(c.alphaValue * 0.5) : c.alphaValue;
}

// Blends part of a control's surface (`part`, parent coordinates) into `hdc`.
// A part the surface does not hold is not drawn at all, as the blend itself
// would refuse it: a Page's 1 x 1 surface shows nothing.
void blendSurface(HDC hdc, const Control& c, const RECT& part, int originX, int originY, int alpha) noexcept {
  if (alpha <= 0 || !c.memDC) return;
  const SIZE size = surfaceSize(c.memBitmap);
  const RECT surface{c.x, c.y, c.x + size.cx, c.y + size.cy};
  RECT inside{};
  if (!IntersectRect(&inside, &part, &surface) || !EqualRect(&inside, &part)) return;
  GdiAlphaBlend(hdc, originX + part.left, originY + part.top, widthOf(part), heightOf(part), c.memDC,
                part.left - c.x, part.top - c.y, widthOf(part), heightOf(part), blendOf(alpha, true));
}

// The old picture fades out and the new one in: the back buffer gets the
// old picture over the background, the scratch surface the new one over the
// same background, and the scratch is laid over the back buffer with the
// eased progress as constant alpha.
void crossFade(HDC hdc, const Control& c, const RECT& part, int originX, int originY, HDC scratch,
               const POINT& snapshotOrigin) noexcept {
  const int w = widthOf(part);
  const int h = heightOf(part);
  const int dx = originX + part.left;
  const int dy = originY + part.top;
  BitBlt(scratch, 0, 0, w, h, hdc, dx, dy, SRCCOPY);
  GdiAlphaBlend(hdc, dx, dy, w, h, c.snapshotDC, part.left - snapshotOrigin.x, part.top - snapshotOrigin.y, w, h,
                blendOf(255, true));
  GdiAlphaBlend(scratch, 0, 0, w, h, c.memDC, part.left - c.x, part.top - c.y, w, h, blendOf(255, true));
  const int alpha = static_cast<int>(c.alphaValue * c.transitionProgress);
  GdiAlphaBlend(hdc, dx, dy, w, h, scratch, 0, 0, w, h, blendOf(alpha, false));
}

// One frame of a running transition over `part` (parent coordinates). The
// snapshot holds the old picture of the rectangle that was repainted, so the
// frame is drawn where the snapshot reaches; the rest of the control did not
// change and is blended as usual.
void drawTransitionFrame(HDC hdc, Control& c, const RECT& part, int originX, int originY) noexcept {
  const SIZE snapshotSize = surfaceSize(c.snapshotBitmap);
  const POINT snapshotOrigin{c.x + static_cast<int>(c.dirty.X), c.y + static_cast<int>(c.dirty.Y)};
  const RECT snapshot{snapshotOrigin.x, snapshotOrigin.y, snapshotOrigin.x + snapshotSize.cx,
                      snapshotOrigin.y + snapshotSize.cy};
  RECT fade{};
  if (!c.snapshotDC || !IntersectRect(&fade, &part, &snapshot)) {
    blendSurface(hdc, c, part, originX, originY, c.alphaValue);
    return;
  }
  for (const RECT& band : bandsAround(part, fade)) {
    if (!IsRectEmpty(&band)) blendSurface(hdc, c, band, originX, originY, c.alphaValue);
  }

  Surface scratch = Surface::make(widthOf(fade), heightOf(fade));
  TransitionFrame frame;
  frame.backDC = hdc;
  frame.controlDC = c.memDC;
  frame.snapshotDC = c.snapshotDC;
  frame.scratchDC = scratch.dc();
  frame.controlRect = rectFromInts(c.x, c.y, c.w, c.h);
  frame.area = toRectF(fade);
  frame.frameIndex = c.transitionFrameIndex;
  frame.frameCount = c.transitionFrameCount;
  frame.progress = c.transitionProgress;
  frame.alpha = c.alphaValue;
  frame.originX = originX;
  frame.originY = originY;
  const ControlRef self = c.ref;
  if (dispatchToControl(self, XM_TRANSITIONFRAME, 0, reinterpret_cast<LPARAM>(&frame))) return;
  // The control may have let go of its snapshot or itself while answering.
  Control* again = Control::fromRef(self);
  if (!again || !again->snapshotDC || !scratch) return;
  crossFade(hdc, *again, fade, originX, originY, scratch.dc(), snapshotOrigin);
}

// The dashed frame of the control that shows keyboard focus.
void drawFocusFrame(HostWindow& host, Control& c, const RECT& area, int originX, int originY) noexcept {
  if (!host.backGraphics) return;
  RectF frame = rectFromInts(0, 0, c.w, c.h);
  if (const auto hook = c.methods().focusRect) hook(c.ref, &frame);
  frame = offsetRect(frame, originX + c.x, originY + c.y, 0, 0);
  const RectF visible = toRectF(moved(area, originX, originY));
  if (host.clipRegionPlus) {
    setClipRegion(host.backGraphics, host.clipRegionPlus, 0);
    setClipRect(host.backGraphics, visible, 1);
  } else {
    setClipRect(host.backGraphics, visible, 0);
  }
  drawBorder(host.backGraphics, frame, BorderStyle::Dashed, kFocusFrameColor);
  resetClip(host.backGraphics);
}

void drawFocusFrameIfAny(Control& c, const RECT& area, int originX, int originY) noexcept {
  HostWindow* host = c.hostWindow();
  if (host && host->focusFrameControl == c.ref && c.drawTabStopFlag) drawFocusFrame(*host, c, area, originX, originY);
}

void composeWholeList(HDC hdc, const RECT& area, int originX, int originY, ControlRef first, int repaintValue,
                      intptr_t repaintParam) noexcept {
  ControlRef current = first;
  while (Control* c = Control::fromRef(current)) {
    const ControlRef next = c->nextSibling;
    RECT part{};
    const RECT bounds = boundsOf(*c);
    if (!(c->state & ControlState::Hidden) && IntersectRect(&part, &bounds, &area)) {
      if (c->paintDeferred && !outOfView(*c)) {
        paintDeferredControl(current);
        if (!(c = Control::fromRef(current))) {
          current = next;
          continue;
        }
      }
      if (repaintValue) {
        dispatchToControl(current, XM_REPAINT, static_cast<WPARAM>(repaintValue), static_cast<LPARAM>(repaintParam));
        c = Control::fromRef(current);
        if (!c) {
          current = next;
          continue;
        }
      }
      bool dimmed = false;
      blendSurface(hdc, *c, part, originX, originY, opacityOf(*c, true, dimmed));
      drawFocusFrameIfAny(*c, area, originX, originY);
      if (c->firstChild) {
        composeWholeList(hdc, moved(part, -c->x, -c->y), originX + c->x, originY + c->y, c->firstChild,
                         repaintValue, repaintParam);
      }
    }
    current = next;
  }
}

// After a restore to the same size the minimise button still shows its
// pressed look; it is repainted once without a fade.
void repaintMinimizeButton(HostWindow& host) noexcept {
  Control* button = Control::fromRef(host.captionButton(kMinimizeButton));
  if (!button) return;
  const ControlRef ref = button->ref;
  const int interval = button->transitionIntervalMs;
  button->transitionIntervalMs = 0;
  button->redraw();
  if (Control* again = Control::fromRef(ref)) again->transitionIntervalMs = interval;
}

}  // namespace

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

void composeWindowRect(HostWindow& host, const RECT& area, bool show) noexcept {
  if (!host.ready || !host.backDC) return;
  RECT part{};
  if (!IntersectRect(&part, &area, &host.contentRect)) return;
  const int marginLeft = host.contentMargins.left;
  const int marginTop = host.contentMargins.top;
  host.settleBackground();
  SelectClipRgn(host.backDC, host.clipRegion);
  BitBlt(host.backDC, part.left, part.top, widthOf(part), heightOf(part), host.backgroundDC, part.left, part.top,
         SRCCOPY);
  composeChildren(host.backDC, moved(part, -marginLeft, -marginTop), marginLeft, marginTop, host.firstChild, 0);
  SelectClipRgn(host.backDC, nullptr);
  if (show) presentRect(host, part);
}

void composeChildren(HDC hdc, const RECT& area, int originX, int originY, ControlRef first,
                     ControlRef stopAt) noexcept {
  ControlRef current = first;
  while (Control* c = Control::fromRef(current)) {
    const ControlRef next = c->nextSibling;
    RECT part{};
    const RECT bounds = boundsOf(*c);
    if (!(c->state & ControlState::Hidden) && IntersectRect(&part, &bounds, &area) && c->paintDeferred &&
        !outOfView(*c)) {
      paintDeferredControl(current);
      c = Control::fromRef(current);
    }
    if (c && !(c->state & ControlState::Hidden) && IntersectRect(&part, &bounds, &area)) {
      bool dimmed = false;
      const int alpha = opacityOf(*c, false, dimmed);
      if (!dimmed && (c->state & ControlState::Transition) && c->transitionFrameIndex != c->transitionFrameCount) {
        drawTransitionFrame(hdc, *c, part, originX, originY);
        c = Control::fromRef(current);
      } else {
        blendSurface(hdc, *c, part, originX, originY, alpha);
      }
      if (c) {
        drawFocusFrameIfAny(*c, area, originX, originY);
        if (c->firstChild) {
          composeChildren(hdc, moved(part, -c->x, -c->y), originX + c->x, originY + c->y, c->firstChild, stopAt);
        }
      }
    }
    if (current == stopAt) break;
    current = next;
  }
}

void composeAll(HostWindow& host, int repaintValue, intptr_t repaintParam) noexcept {
  if (!host.backDC) return;
  const RECT area{0, 0, host.clientSize.cx, host.clientSize.cy};
  composeWholeList(host.backDC, area, host.contentMargins.left, host.contentMargins.top, host.firstChild,
                   repaintValue, repaintParam);
}

void presentRect(HostWindow& host, const RECT& area) noexcept {
  if (!host.hwnd) return;
  if (host.layeredAlpha != kNotLayered) {
    if (!host.backDC) return;
    SIZE size = host.clientSize;
    POINT source{0, 0};
    // While an opening or closing effect plays, a control's redraw keeps the
    // effect's current alpha instead of flashing the window opaque.
    BLENDFUNCTION blend = blendOf(host.frameAlpha, true);
    UpdateLayeredWindow(host.hwnd, nullptr, nullptr, &size, host.backDC, &source, 0, &blend, ULW_ALPHA);
    return;
  }
  InvalidateRect(host.hwnd, &area, FALSE);
}

void presentEffectFrame(HostWindow& host, int alpha, int dx, int dy) noexcept {
  if (!host.hwnd) return;
  // An opening effect's frames show the whole window: its first one is the
  // window's first frame.
  host.framePresented = true;
  host.frameAlpha = std::clamp(alpha, 0, 255);
  POINT place{host.effectRest.x + dx, host.effectRest.y + dy};
  if (host.layeredAlpha == kNotLayered || !host.backDC) {
    // An opaque window can only travel; its alpha is not ours to change.
    SetWindowPos(host.hwnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  SIZE size = host.clientSize;
  POINT source{0, 0};
  BLENDFUNCTION blend = blendOf(host.frameAlpha, true);
  UpdateLayeredWindow(host.hwnd, nullptr, &place, &size, host.backDC, &source, 0, &blend, ULW_ALPHA);
}

void presentWholeWindow(HostWindow& host) noexcept {
  if (host.layeredAlpha == kNotLayered) {
    if (host.windowRegion) {
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      if (copy && CombineRgn(copy, host.windowRegion, nullptr, RGN_COPY) != ERROR &&
          SetWindowRgn(host.hwnd, copy, TRUE)) {
        copy = nullptr;  // the system owns the copy now
      }
      if (copy) DeleteObject(copy);
    }
  } else if (host.blurBehind == 1) {
    helper::call(helper::Ordinal::SetBlurBehind, {helper::arg(host.hwnd), helper::arg(host.windowRegion.get()),
                                                  static_cast<intptr_t>(host.layeredAlpha)});
  }
  presentRect(host, RECT{0, 0, host.clientSize.cx, host.clientSize.cy});
  host.ready = 1;
  host.framePresented = true;
}

LRESULT paintHostWindow(HostWindow& host) noexcept {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(host.hwnd, &paint);
  if (dc && host.backDC) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, widthOf(r), heightOf(r), host.backDC, r.left, r.top, SRCCOPY);
  }
  EndPaint(host.hwnd, &paint);
  return 0;
}

void resizeHostWindow(HostWindow& host, WPARAM sizeType, LPARAM clientSize) noexcept {
  if (sizeType != SIZE_RESTORED && sizeType != SIZE_MINIMIZED && sizeType != SIZE_MAXIMIZED) return;
  if (sizeType == SIZE_MINIMIZED) {
    RECT window{};
    // Minimised windows are parked far off the screen; that is no new size.
    if (GetWindowRect(host.hwnd, &window) && window.left < 0 && window.top < 0) return;
  }
  const int width = LOWORD(clientSize);
  const int height = HIWORD(clientSize);
  if (width == host.clientSize.cx && height == host.clientSize.cy) {
    if (sizeType == SIZE_RESTORED) repaintMinimizeButton(host);
    return;
  }
  host.ready = 0;
  host.clientSize = {width, height};
  // The content area follows the client size at the same margins; the
  // window shape and every composition are cut to it.
  const RECT& m = host.contentMargins;
  host.contentRect = {m.left, m.top, width + m.right, height + m.bottom};
  host.buildRegions();
  host.remakeBuffers();
  ControlRef current = host.firstChild;
  while (Control* c = Control::fromRef(current)) {
    const ControlRef next = c->nextSibling;
    dispatchToControl(current, XM_PARENTRESIZED, 0, 0);
    current = next;
  }
  host.paintWindowFrame(nullptr, static_cast<int>(host.backgroundColor), -2);
  host.presentWindow();
  host.raiseWindowEvent(WM_SIZE, {width, height});
}

}  // namespace engine
