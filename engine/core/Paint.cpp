#include "engine/core/Paint.h"

#include "engine/core/Composition.h"
#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"
#include "engine/services/Drawing.h"

namespace engine {

int beginPaint(ControlRef ref, PaintContext& context, RectF& rect, bool useRect, std::optional<bool> clear) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c) return 0;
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

  setClipRect(c->graphics, rect, 0 /* replace */);
  if (context.clear) clearGraphics(c->graphics, 0);
  return 1;
}

void endPaint(ControlRef ref, PaintContext& context) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c) return;
  resetClip(c->graphics);
  HostWindow* host = c->hostWindow();
  if (!host || !host->ready || !c->redrawFlag || (c->state & ControlState::Hidden)) return;
  c->dirty = context.rect;
  const RectF& d = c->dirty;
  pushControlRect(ref, static_cast<int>(d.X) + c->x, static_cast<int>(d.Y) + c->y, static_cast<int>(d.Width),
                  static_cast<int>(d.Height), true);
  c->dirty = rectFromInts(0, 0, c->w, c->h);
}

}  // namespace engine
