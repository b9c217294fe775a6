#include "engine/core/Paint.h"

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/core/Composition.h"
#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Surface.h"
#include "engine/services/Drawing.h"
#include "engine/services/Easing.h"

namespace engine {

namespace {

[[nodiscard]] UINT_PTR transitionTimerId(ControlRef ref) noexcept { return static_cast<UINT_PTR>(ref) + 1; }

void pushDirty(Control& c) noexcept {
  const RectF& d = c.dirty;
  pushControlRect(c.ref, static_cast<int>(d.X) + c.x, static_cast<int>(d.Y) + c.y, static_cast<int>(d.Width),
                  static_cast<int>(d.Height), true);
}

// A new paint during a transition: the old frames are dropped and the
// window shows the control's current picture at once. True when the snapshot
// has the size of `rect` and can be used again.
bool interruptTransition(Control& c, const RectF& rect) noexcept {
  KillTimer(c.hwnd, transitionTimerId(c.ref));
  const SIZE size = surfaceSize(c.snapshotBitmap);
  const bool keep = c.snapshotDC && size.cx == static_cast<int>(rect.Width) && size.cy == static_cast<int>(rect.Height);
  if (!keep) releaseSurface(c.snapshotDC, c.snapshotBitmap);
  c.state &= ~ControlState::Transition;
  c.transitionFrameIndex = 0;
  // The whole control: the interrupted frames may have covered more than
  // the rectangle this paint names.
  pushControlRect(c.ref, c.x, c.y, c.w, c.h, true);
  return keep;
}

// The picture before this paint, which the transition fades from.
void takeSnapshot(Control& c, const RectF& rect, bool reuse) noexcept {
  const int x = static_cast<int>(rect.X);
  const int y = static_cast<int>(rect.Y);
  const int w = static_cast<int>(rect.Width);
  const int h = static_cast<int>(rect.Height);
  if (reuse) {
    // It still holds an older picture, and blending adds to what is there.
    clearSurface(c.snapshotBitmap);
  } else {
    Surface::make(w, h).release(c.snapshotDC, c.snapshotBitmap);
  }
  if (!c.snapshotDC || !c.memDC) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(c.alphaValue), AC_SRC_ALPHA};
  GdiAlphaBlend(c.snapshotDC, 0, 0, w, h, c.memDC, x, y, w, h, blend);
}

void endTransition(Control& c) noexcept {
  KillTimer(c.hwnd, transitionTimerId(c.ref));
  releaseSurface(c.snapshotDC, c.snapshotBitmap);
  c.transitionFrameIndex = 0;
  c.state &= ~ControlState::Transition;
  c.dirty = rectFromInts(0, 0, c.w, c.h);
}

}  // namespace

// An area of whole pixels is written straight into the surface: through the
// clip, GDI+ clears a pixel at a time, which costs a control's first paint
// more than drawing it. Only a colour that is its own premultiplied pixel
// (fully transparent or opaque) can be written so.
void clearSurfaceArea(Control& c, const RectF& area, ArgbColor colour) noexcept {
  // Only the part on the surface counts; a caller's rectangle may reach far
  // beyond it, or be no number at all.
  const float edges[4] = {area.X, area.Y, area.X + area.Width, area.Y + area.Height};
  const bool finite = std::all_of(std::begin(edges), std::end(edges), [](float v) { return std::isfinite(v); });
  const SIZE size = surfaceSize(c.memBitmap.get());
  const auto onSurface = [](float v, LONG extent) { return std::clamp(v, 0.0f, static_cast<float>(extent)); };
  const float left = finite ? onSurface(edges[0], size.cx) : 0.0f;
  const float top = finite ? onSurface(edges[1], size.cy) : 0.0f;
  const float right = finite ? onSurface(edges[2], size.cx) : 0.0f;
  const float bottom = finite ? onSurface(edges[3], size.cy) : 0.0f;
  const RECT pixels{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                    static_cast<LONG>(bottom)};
  const bool whole = finite && pixels.left == left && pixels.top == top && pixels.right == right &&
                     pixels.bottom == bottom;
  const uint32_t alpha = colour >> 24;
  if (whole && c.graphics && (alpha == 0 || alpha == 255)) {
    // What GDI+ still holds back lands before the clear, not over it.
    Gdiplus::DllExports::GdipFlush(c.graphics.get(), Gdiplus::FlushIntentionSync);
    if (fillSurface(c.memBitmap.get(), pixels, alpha == 0 ? 0 : colour)) return;
  }
  clearGraphics(c.graphics.get(), colour);
}

bool outOfView(const Control& c) noexcept {
  const HostWindow* host = c.hostWindow();
  // A control without an area has nothing to put off (and keeps the surface
  // its one real side asks for).
  if (!host || c.w <= 0 || c.h <= 0) return false;
  // Parent coordinates, cut by each ancestor's own rectangle on the way up.
  RECT r{c.x, c.y, c.right, c.bottom};
  for (const Control* p = Control::fromRef(c.parent); p; p = Control::fromRef(p->parent)) {
    const RECT inside{0, 0, p->w, p->h};
    if (!IntersectRect(&r, &r, &inside)) return true;
    OffsetRect(&r, p->x, p->y);
  }
  OffsetRect(&r, host->contentMargins.left, host->contentMargins.top);
  RECT shown{};
  return !IntersectRect(&shown, &r, &host->contentRect);
}

namespace {

// Non-zero while paintDeferredControl draws: the composition under way wants
// the picture now.
int paintingDeferred = 0;

bool beforeFirstFrame(const Control& c) noexcept {
  const HostWindow* host = c.hostWindow();
  return host && host->paintsPutOff && !host->framePresented;
}

}  // namespace

void paintDeferredControl(ControlRef ref) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c || !c->paintDeferred) return;
  c->paintDeferred = 0;
  c->dirty = rectFromInts(0, 0, c->w, c->h);
  // No transition and no push of its own: there is no older picture to fade
  // from, and the composition under way shows the new one.
  const int savedRedraw = c->redrawFlag;
  c->redrawFlag = 0;
  ++paintingDeferred;
  c->processMessage(WM_PAINT, 0, 0);
  --paintingDeferred;
  if ((c = Control::fromRef(ref)) != nullptr) c->redrawFlag = savedRedraw;
}

int beginPaint(ControlRef ref, PaintContext& context, RectF& rect, bool useRect, std::optional<bool> clear) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c) return 0;
  // What cannot be seen is drawn when it comes into view, once, as a whole:
  // the pages of a wizard that wait beside the window cost nothing until
  // they slide in.
  // So is everything in a window that puts its paints off until its first
  // frame: the settings that follow a control's creation (its state, its
  // font, its pictures) would each paint it again before anyone could see it.
  if (outOfView(*c) || (!paintingDeferred && beforeFirstFrame(*c))) {
    c->paintDeferred = 1;
    return 0;
  }
  c->makeDeferredSurface();
  if (useRect) {
    c->dirty = rect;
  } else {
    rect = c->dirty;
  }
  HostWindow* host = c->hostWindow();
  context.hostHandle = host ? host->hwnd : nullptr;
  context.hostRef = c->host;
  context.theme = host ? host->windowTheme : 0;
  context.dc = c->memDC;
  context.graphics = c->graphics;
  context.rect = rect;
  context.whole = rectFromInts(0, 0, c->w, c->h);
  context.clear = clear.value_or(true) ? 1 : 0;
  context.state = c->state;

  if (host && host->ready && c->redrawFlag) {
    bool keptSnapshot = false;
    if (c->state & ControlState::Transition) {
      keptSnapshot = interruptTransition(*c, rect);
      c = Control::fromRef(ref);
      if (!c) return 0;
    }
    if (c->transitionFrameCount && c->transitionIntervalMs) {
      takeSnapshot(*c, rect, keptSnapshot);
    } else {
      releaseSurface(c->snapshotDC, c->snapshotBitmap);
    }
  }

  setClipRect(c->graphics, rect, 0 /* replace */);
  if (context.clear) clearSurfaceArea(*c, rect, 0);
  return 1;
}

void endPaint(ControlRef ref, PaintContext& context) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c) return;
  resetClip(c->graphics);
  HostWindow* host = c->hostWindow();
  if (!host || !host->ready || !c->redrawFlag || (c->state & ControlState::Hidden)) return;
  c->dirty = context.rect;
  if (!c->transitionIntervalMs || !c->transitionFrameCount) {
    pushDirty(*c);
    if ((c = Control::fromRef(ref)) != nullptr) c->dirty = rectFromInts(0, 0, c->w, c->h);
    return;
  }
  c->transitionFrameIndex = 0;
  c->state |= ControlState::Transition;
  dispatchToControl(ref, XM_TRANSITIONSTART, 0, 0);
  c = Control::fromRef(ref);
  if (!c) return;
  const UINT interval = static_cast<UINT>(c->transitionIntervalMs);
  SetTimer(c->hwnd, transitionTimerId(ref), interval, c->methods().transitionTick);
}

void CALLBACK transitionTick(HWND window, UINT, UINT_PTR timerId, DWORD) noexcept {
  const auto ref = static_cast<ControlRef>(timerId - 1);
  Control* c = Control::fromRef(ref);
  if (!c || !(c->state & ControlState::Transition)) {
    // A timer that outlived its transition (or its control).
    KillTimer(window, timerId);
    return;
  }
  c->transitionFrameIndex += 1;
  const int64_t interval = c->transitionIntervalMs;
  const int64_t count = c->transitionFrameCount;
  const double t = interval && count ? static_cast<double>(c->transitionFrameIndex * interval) /
                                           static_cast<double>(interval * count)
                                     : 1.0;
  double progress = t;
  if (!ease(c->easingType, 0.0, 1.0, t, progress)) progress = t;
  c->transitionProgress = progress;

  pushDirty(*c);
  c = Control::fromRef(ref);
  if (!c) return;
  if (c->transitionFrameIndex < c->transitionFrameCount) return;
  endTransition(*c);
  dispatchToControl(ref, XM_TRANSITIONEND, 0, 0);
}

}  // namespace engine
