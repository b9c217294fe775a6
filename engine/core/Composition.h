#pragma once
// How control pictures reach the screen. Each control draws into its own
// surface; whenever one has drawn, the changed rectangle of the window's back
// buffer is rebuilt at once from the background buffer and the surfaces of
// every control overlapping it, in z-order, and shown. Nothing is deferred.
#include <windows.h>

#include <cstdint>

#include "engine/core/ControlRef.h"

namespace engine {

struct HostWindow;

// A rectangle in the coordinates of the control's parent, recomposed into the
// window (and shown when `show` is set).
void pushControlRect(ControlRef control, int x, int y, int width, int height, bool show) noexcept;
// Rebuilds a client rectangle of the back buffer; shows it when `show` is set.
// Does nothing while the host is not ready.
void composeWindowRect(HostWindow& host, const RECT& area, bool show) noexcept;
// Blends the sibling list starting at `first`, and everything under it, into
// `hdc`. `area` is in the coordinates of the siblings' parent, which start at
// (originX, originY) in `hdc`. Stops after `stopAt` (0: the whole list).
void composeChildren(HDC hdc, const RECT& area, int originX, int originY, ControlRef first,
                     ControlRef stopAt) noexcept;
// Rebuilds the whole back buffer from the top-level controls over what it
// holds (callers copy the background in and select the clip region around
// it). `repaintValue` non-zero first asks every control to repaint itself
// (XM_REPAINT with repaintValue, repaintParam). Running transitions are not
// drawn: every surface is blended as it is.
void composeAll(HostWindow& host, int repaintValue, intptr_t repaintParam) noexcept;
// Shows a rectangle of the back buffer: a layered window gets the whole back
// buffer, any other window has the rectangle invalidated for its WM_PAINT.
void presentRect(HostWindow& host, const RECT& area) noexcept;
// Applies the window shape, shows the whole back buffer and marks the host ready.
void presentWholeWindow(HostWindow& host) noexcept;
// One frame of an opening or closing effect: the composed window at that
// alpha (layered windows only), `dx`, `dy` away from where it rests
// (HostWindow::effectRest). Later presents keep the alpha.
void presentEffectFrame(HostWindow& host, int alpha, int dx, int dy) noexcept;

// The host window's WM_PAINT: copies the invalid rectangle from the back buffer.
LRESULT paintHostWindow(HostWindow& host) noexcept;
// The host window's WM_SIZE: a new client size re-makes the buffers, lets the
// controls re-anchor, repaints the frame and presents the window.
void resizeHostWindow(HostWindow& host, WPARAM sizeType, LPARAM clientSize) noexcept;

}  // namespace engine
