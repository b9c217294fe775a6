#pragma once
// What a control class's drawing works with. A class's paint brackets its
// drawing with beginPaint and endPaint; between them it draws only into its
// own surface (context.dc / context.graphics), and endPaint takes the changed
// rectangle to the window.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "engine/core/ControlRef.h"
#include "engine/services/Color.h"
#include "engine/services/Geometry.h"

namespace Gdiplus {
class GpGraphics;
}  // namespace Gdiplus

namespace engine {

struct Control;

struct PaintContext {
  HWND hostHandle = nullptr;
  ControlRef hostRef = 0;
  intptr_t theme = 0;
  HDC dc = nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  RectF rect;   // the rectangle to draw, control coordinates
  RectF whole;  // 0, 0, w, h
  int clear = 0;
  uint32_t state = 0;
};

// Handed to a control with XM_TRANSITIONFRAME; a non-zero answer means the
// control drew the frame itself.
struct TransitionFrame {
  HDC backDC = nullptr;
  HDC controlDC = nullptr;
  HDC snapshotDC = nullptr;
  HDC scratchDC = nullptr;
  RectF controlRect;  // in the parent's coordinates
  RectF area;         // what to draw, parent coordinates
  int frameIndex = 0;
  int frameCount = 0;
  double progress = 0.0;
  int alpha = 0;
  int originX = 0;  // where the parent's coordinates start in the back buffer
  int originY = 0;
};

// True when no part of the control can reach the window: it lies outside the
// window's content rectangle or outside one of its ancestors (a page moved
// out of view, say).
[[nodiscard]] bool outOfView(const Control& c) noexcept;

// Draws a control whose paint was put off, as a whole, into its surface
// only: the caller is composing the window and blends the surface itself.
void paintDeferredControl(ControlRef ref) noexcept;

// Sets the area (control coordinates) of the control's surface to `colour`,
// within the clip its Graphics has, as a clear through GDI+ would.
void clearSurfaceArea(Control& c, const RectF& area, ArgbColor colour) noexcept;

// Fills `context` for drawing the control. With `useRect` the given rectangle
// becomes the control's dirty rectangle, otherwise `rect` receives the dirty
// rectangle. Clips the control's Graphics to it and, unless `clear` is false,
// clears it to transparent. Returns 1; 0 for a reference that is not live,
// and 0 for a control out of view, whose drawing waits until it is composed
// (the class then draws nothing now).
int beginPaint(ControlRef ref, PaintContext& context, RectF& rect, bool useRect,
               std::optional<bool> clear = std::nullopt) noexcept;
// Ends drawing: the changed rectangle is composed into the window and shown,
// or a transition to the new picture starts.
void endPaint(ControlRef ref, PaintContext& context) noexcept;

// The timer routine of a running transition (the base entry of
// ControlMethods::transitionTick). The timer's identifier is the control's
// reference + 1; each tick draws the next eased frame, the last one ends the
// transition with XM_TRANSITIONEND.
void CALLBACK transitionTick(HWND window, UINT message, UINT_PTR timerId, DWORD time) noexcept;

}  // namespace engine
