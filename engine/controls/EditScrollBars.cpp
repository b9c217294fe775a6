// The Edit's bars are ordinary ScrollBar controls made through the class
// registry, so that the library frees them with the rest of its objects.
#include "engine/controls/EditScrollBars.h"

#include "engine/controls/Edit.h"
#include "engine/controls/ScrollBar.h"
#include "engine/services/HelperLibrary.h"

namespace engine::scrollbars {

namespace {

// Track and both arrows drawn only while the pointer is over the bar.
constexpr int kHotOnlyParts = 13;

ScrollBar* barOf(ControlRef ref) noexcept { return controlAs<ScrollBar>(ref); }

// The bar's scroll event, registered with the Edit's reference as user value.
// The Edit is named, not pointed at: it may be gone while its bar still ticks.
// Goes through the Edit's table so that forms of the Edit can override it.
intptr_t verticalEvent(const intptr_t* editRef, intptr_t, intptr_t, intptr_t) noexcept {
  if (!editRef) return 0;
  if (Edit* edit = Edit::fromRef(*editRef)) edit->editMethods().verticalScrolled(edit->ref);
  return 0;
}

intptr_t horizontalEvent(const intptr_t* editRef, intptr_t, intptr_t, intptr_t) noexcept {
  if (!editRef) return 0;
  if (Edit* edit = Edit::fromRef(*editRef)) edit->editMethods().horizontalScrolled(edit->ref);
  return 0;
}

}  // namespace

ControlRef create(Edit& edit, bool vertical, int x, int y, int width, int height) noexcept {
  ScrollBarArgs args;
  args.maximum = 0;
  args.trackEvents = 1;
  args.orientation = vertical ? 0 : 1;
  args.hotOnly = kHotOnlyParts;
  return createChildScrollBar(edit.ref, x, y, width, height, args,
                              reinterpret_cast<const void*>(vertical ? &verticalEvent : &horizontalEvent));
}

void move(ControlRef ref, int x, int y, int width, int height) noexcept {
  if (ScrollBar* bar = barOf(ref)) bar->move(x, y, width, height, false);
}

void setMinimum(ControlRef ref, int value) noexcept {
  if (ScrollBar* bar = barOf(ref)) bar->minimum(value, false);
}

void setMaximum(ControlRef ref, int value, bool redraw) noexcept {
  if (ScrollBar* bar = barOf(ref)) bar->maximum(value, redraw);
}

void setPosition(ControlRef ref, int value, bool redraw) noexcept {
  if (ScrollBar* bar = barOf(ref)) bar->position(value, redraw);
}

void setPageSize(ControlRef ref, int value) noexcept {
  if (ScrollBar* bar = barOf(ref)) bar->pageSize(value);
}

void setSteps(ControlRef ref, int lineStep, int pageStep) noexcept {
  ScrollBar* bar = barOf(ref);
  if (!bar) return;
  bar->lineStep(lineStep);
  bar->pageStep(pageStep);
}

int position(ControlRef ref) noexcept {
  const ScrollBar* bar = barOf(ref);
  return bar ? bar->positionValue : 0;
}

void wheel(ControlRef ref, WPARAM wParam, LPARAM lParam) noexcept {
  if (barOf(ref)) dispatchToControl(ref, WM_MOUSEWHEEL, wParam, lParam);
}

}  // namespace engine::scrollbars
