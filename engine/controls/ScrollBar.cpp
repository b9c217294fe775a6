/*
 * Implements a scroll bar made of two arrows, a track and a thumb, drawn from skin entries.
 * layoutParts computes the part rectangles, placeThumb sizes and positions the thumb, and partAt
 * tests the pointer against them. Mouse messages record the part under the pointer in hotPart;
 * presses, drags and timer ticks then act on that part, change positionValue, repaint and report
 * through notifyScroll. The property setters pull the position back into range after a store.
 * Pixel and position conversions depend on trackRect and thumbLength, so the layout has to be done
 * before them.
 */
#include "engine/controls/ScrollBar.h"

#include <oleacc.h>

#include <algorithm>
#include <cmath>

#include "engine/controls/ControlClass.h"
#include "engine/core/Accessible.h"
#include "engine/core/Messages.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Skin.h"
#include "engine/services/TextConvert.h"

namespace engine {

const ControlClassInfo ScrollBar::kClass{"ScrollBar", &Control::kClass};

namespace {

constexpr int kScrollBarType = number(TypeNumber::ScrollBar);
// Period of the timer that repeats a step while an arrow or the track is held down.
constexpr int kRepeatMs = 200;

// Start and length of a rectangle along the bar's axis.
float startOf(const RectF& r, bool horizontal) noexcept { return horizontal ? r.X : r.Y; }
float lengthOf(const RectF& r, bool horizontal) noexcept { return horizontal ? r.Width : r.Height; }
// The conditional yields the member itself, not a copy, so the assignment writes into the caller's
// rectangle.
void setStart(RectF& r, bool horizontal, float value) noexcept { (horizontal ? r.X : r.Y) = value; }
void setLength(RectF& r, bool horizontal, float value) noexcept { (horizontal ? r.Width : r.Height) = value; }

// The cast to short keeps the sign. During a drag the pointer can be left of or above the bar:
// 0xFFFB must read as -5, not 65531.
int pointX(LPARAM point) noexcept { return static_cast<short>(LOWORD(point)); }
int pointY(LPARAM point) noexcept { return static_cast<short>(HIWORD(point)); }

// Left and top edges count as inside, right and bottom do not, so a point on the border between
// two parts belongs to one of them. An empty rectangle contains no point, which makes parts that
// are switched off impossible to hit.
bool inside(const RectF& r, int px, int py) noexcept {
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  return fx >= r.X && fy >= r.Y && fx < r.X + r.Width && fy < r.Y + r.Height;
}

// 128 and 8 are the values the mouse handlers pass to paint(); other values fall back to the
// normal picture.
const char* partStateName(uint32_t state) noexcept {
  if (state == 128) return kSkinHighlight;
  if (state == 8) return kSkinDown;
  return kSkinNormal;
}

}  // namespace

// Joins axis, part and state, as in "h_" + "left_" + state name. The thumb passes an empty part,
// so its name is just axis and state.
std::string ScrollBar::partSkinName(uint32_t paintState, const char* prefix, const char* part) const noexcept {
  std::string name = prefix;
  name += part;
  name += partStateName(paintState);
  return name;
}

// The thumb lies on the track, so it must be tested first; otherwise a press on it would count as
// a press on the track.
int ScrollBar::partAt(LPARAM point) const noexcept {
  const int px = pointX(point);
  const int py = pointY(point);
  if (inside(firstArrowRect, px, py)) return ScrollPart::FirstArrow;
  if (inside(secondArrowRect, px, py)) return ScrollPart::SecondArrow;
  if (inside(thumbRect, px, py)) return ScrollPart::Thumb;
  if (inside(trackRect, px, py)) return ScrollPart::Track;
  return ScrollPart::None;
}

// A hover or pressed paint applies to the hot part alone; the other parts are drawn in state 0.
uint32_t ScrollBar::partState(uint32_t paintState, int part) const noexcept {
  return (paintState == 0 || part == hotPart) ? paintState : 0;
}

// Spreads the scrollable range over the free part of the track. With minimum 0, maximum 100, page
// size 20, a track of 200 pixels starting at 16 and a thumb of 40, position 40 gives 16 + 40 * 160
// / 80 = 96.
float ScrollBar::pixelFromPosition() const noexcept {
  const bool hz = horizontal();
  const float start = startOf(trackRect, hz);
  const int range = maximumValue - minimumValue - pageSizeValue;
  // Nothing to scroll: the thumb rests at the track's start.
  if (range <= 0) return start;
  return start + static_cast<float>(positionValue) * (lengthOf(trackRect, hz) - static_cast<float>(thumbLength)) /
                     static_cast<float>(range);
}

// The way back from a pixel to a position. In the example above, pixel 96 gives (96 - 16) * 80 /
// 160 = 40. Fractions are cut off.
int ScrollBar::positionFromPixel(float c) const noexcept {
  const bool hz = horizontal();
  const float start = startOf(trackRect, hz);
  const float free = lengthOf(trackRect, hz) - static_cast<float>(thumbLength);
  // Also guards the division below: a thumb as long as the track leaves no free pixels.
  if (c <= start || free <= 0) return minimumValue;
  c = std::min(c, start + free);
  return static_cast<int>((c - start) * static_cast<float>(maximumValue - minimumValue - pageSizeValue) / free);
}

// The thumb takes the share of the track that a page takes of the range: 20 of 100 on 200 pixels
// gives 40. Without a range it fills the track. The length must be final before pixelFromPosition
// is called, which uses it.
void ScrollBar::placeThumb() noexcept {
  const bool hz = horizontal();
  const float trackLength = lengthOf(trackRect, hz);
  const int range = maximumValue - minimumValue;
  thumbLength = range > 0 ? static_cast<int>(static_cast<float>(pageSizeValue) * trackLength / static_cast<float>(range))
                          : static_cast<int>(trackLength);
  // With a long range the share shrinks towards 0, so the skin's minimum keeps the thumb big
  // enough to draw and grab.
  thumbLength = std::max(thumbLength, minThumbLength);
  thumbRect = trackRect;
  setLength(thumbRect, hz, static_cast<float>(thumbLength));
  float start = pixelFromPosition();
  const float trackStart = startOf(trackRect, hz);
  // The position may still be out of range here, as WM_PAINT draws before it corrects it. The two
  // limits keep the thumb within the track's ends.
  if (start < trackStart) start = trackStart;
  if (start + static_cast<float>(thumbLength) > trackStart + trackLength) {
    start = trackStart + trackLength - static_cast<float>(thumbLength);
  }
  setStart(thumbRect, hz, start);
}

void ScrollBar::layoutParts(int width, int height) noexcept {
  const bool hz = horizontal();
  const char* prefix = hz ? "h_" : "v_";
  const intptr_t theme = hostTheme();
  const std::string p = prefix;
  // "gird" is how the entry is spelled here and again in paint(); keep both the same. An entry
  // that is not found gives an empty rectangle.
  const RectF grid = controls::themeRect(theme, "ScrollBar", (p + "gird").c_str()).value_or(RectF{});
  // Twice the grid's leading offset plus 10 pixels: an offset of 4 gives a minimum of 18.
  minThumbLength = 2 * static_cast<int>(hz ? grid.X : grid.Y) + 10;
  const float fw = static_cast<float>(width);
  const float fh = static_cast<float>(height);
  float used = 0;
  // Cleared first so that a part switched off since the last layout keeps no old rectangle that
  // could still be hit.
  firstArrowRect = {};
  secondArrowRect = {};
  trackRect = {};
  // Bits of partBits: 2 is the first arrow, 4 the second, 1 the track with its thumb. The default
  // 7 shows them all.
  if (partBits & 2) {
    const RectF r =
        controls::themeRect(theme, "ScrollBar", (p + (hz ? "left_normal" : "up_normal")).c_str()).value_or(RectF{});
    const float w1 = hz ? r.Width : r.Height;
    firstArrowRect = hz ? RectF{0, 0, w1, fh} : RectF{0, 0, fw, w1};
    used = w1;
  }
  if (partBits & 4) {
    const RectF r = controls::themeRect(theme, "ScrollBar", (p + (hz ? "right_normal" : "down_normal")).c_str())
                        .value_or(RectF{});
    const float w2 = hz ? r.Width : r.Height;
    used += w2;
    secondArrowRect = hz ? RectF{fw - w2, 0, w2, fh} : RectF{0, fh - w2, fw, w2};
  }
  // Comes last because the track gets what the arrows leave: at a width of 200 with two arrows of
  // 16 it starts at 16 and is 168 long.
  if (partBits & 1) {
    const float first = lengthOf(firstArrowRect, hz);
    trackRect = hz ? RectF{first, 0, fw - used, fh} : RectF{0, first, fw, fh - used};
    placeThumb();
  }
}

intptr_t ScrollBar::notifyScroll(int code, bool tracking) noexcept {
  if (state & ControlState::Hidden) return 0;
  // Moves the thumb rectangle to the current position even when the event is held back below, so
  // that later hit tests and presses use the new place.
  setStart(thumbRect, horizontal(), pixelFromPosition());
  // trackEventsFlag silences just the calls marked as tracking, which onMouseMove makes during a
  // drag. The release still reports the final position.
  if (tracking && !trackEventsFlag) return 0;
  return raiseEvent(XM_SCROLL, {positionValue, code});
}

void ScrollBar::paint(uint32_t s) noexcept {
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  const bool hz = horizontal();
  const char* prefix = hz ? "h_" : "v_";
  const std::string p = prefix;
  // Bit 16 of hotOnlyBits hides the bar by itself while there is nothing to scroll, and this line
  // brings it back once there is.
  if (!nothingToScroll() && (hotOnlyBits & 16)) state &= ~ControlState::Hidden;
  if (nothingToScroll()) {
    if (positionValue != 0) {
      positionValue = 0;
      notifyScroll(ScrollCode::Corrected, false);
    }
    // Set after the correction above, because notifyScroll sends nothing for a hidden bar.
    if (hotOnlyBits & 16) state |= ControlState::Hidden;
  }
  const char* firstPart = hz ? "left_" : "up_";
  const char* secondPart = hz ? "right_" : "down_";
  if (partBits & 2) {
    const uint32_t st = partState(s, ScrollPart::FirstArrow);
    // Bit 4 leaves this arrow out of a resting paint (s is 0). A hover or press anywhere on the
    // bar shows it, even if another part is the hot one. Bits 8, 2 and 1 do the same for the
    // second arrow, the thumb and the track.
    if (!(st == 0 && s == 0 && (hotOnlyBits & 4))) {
      drawSkinEntry(context.theme, "ScrollBar", graphics, firstArrowRect, partSkinName(st, prefix, firstPart).c_str(),
                    "", 2);
    }
  }
  if (partBits & 4) {
    const uint32_t st = partState(s, ScrollPart::SecondArrow);
    if (!(st == 0 && s == 0 && (hotOnlyBits & 8))) {
      drawSkinEntry(context.theme, "ScrollBar", graphics, secondArrowRect,
                    partSkinName(st, prefix, secondPart).c_str(), "", 2);
    }
  }
  if (partBits & 1) {
    if (!(s == 0 && (hotOnlyBits & 1))) {
      drawSkinEntry(context.theme, "ScrollBar", graphics, trackRect, (p + "bg").c_str(), (p + "bg_gird").c_str());
    }
    if (!nothingToScroll()) {
      // Recomputed at paint time, since the setters for range and page size ask for a redraw
      // without placing the thumb themselves.
      placeThumb();
      const uint32_t st = partState(s, ScrollPart::Thumb);
      if (!(st == 0 && s == 0 && (hotOnlyBits & 2))) {
        drawSkinEntry(context.theme, "ScrollBar", graphics, thumbRect, partSkinName(st, prefix, "").c_str(),
                      (p + "gird").c_str());
      }
    }
  }
  endPaint(ref, context);
}

ControlRef ScrollBar::create(intptr_t parentArg, int x0, int y0, int width, int height,
                             const ScrollBarArgs& args) noexcept {
  // Has to be stored before the page size, whose default asks horizontal() whether to take the
  // width or the height.
  orientationValue = args.orientation.value_or(1);
  pageSizeValue = args.pageSize.value_or(horizontal() ? width : height);
  minimumValue = args.minimum;
  positionValue = minimumValue;
  maximumValue = args.maximum.value_or(100);
  pageStepValue = args.pageStep.value_or(10);
  lineStepValue = args.lineStep.value_or(1);
  trackEventsFlag = args.trackEvents.value_or(1) ? 1 : 0;
  partBits = static_cast<uint32_t>(args.parts.value_or(7));
  hotOnlyBits = static_cast<uint32_t>(args.hotOnly);
  CreateOptions options;
  options.visible = args.visible.value_or(1);
  options.focusable = 1;
  options.tabStop = 0;
  options.drawTabStop = 0;
  options.mouseTrack = 1;
  options.transitionInterval = 25;
  options.transitionFrames = 8;
  return engine::createControl(this, parentArg, x0, y0, width, height, kScrollBarType, "ScrollBar", options);
}

// Brings the position back into range after a store. The lower limit is applied last, so the
// minimum wins if the upper bound falls below it. However many limits were applied, one Corrected
// event goes out. Pass false for redrawNow when several stores follow each other, and true with
// the last.
void ScrollBar::clampAfterStore(bool redrawNow) noexcept {
  bool corrected = false;
  if (positionValue > upperBound()) {
    positionValue = upperBound();
    corrected = true;
  }
  if (positionValue < minimumValue) {
    positionValue = minimumValue;
    corrected = true;
  }
  if (corrected) notifyScroll(ScrollCode::Corrected, false);
  if (redrawNow) redraw();
}

// The value is stored raw and then limited, so the result may differ from what was passed in.
int ScrollBar::position(std::optional<int> value, bool redrawNow) noexcept {
  if (value) {
    positionValue = *value;
    clampAfterStore(redrawNow);
  }
  return positionValue;
}

int ScrollBar::minimum(std::optional<int> value, bool redrawNow) noexcept {
  if (value) {
    minimumValue = *value;
    clampAfterStore(redrawNow);
  }
  return minimumValue;
}

int ScrollBar::maximum(std::optional<int> value, bool redrawNow) noexcept {
  if (value) {
    maximumValue = *value;
    clampAfterStore(redrawNow);
  }
  return maximumValue;
}

int ScrollBar::pageSize(std::optional<int> value, bool redrawNow) noexcept {
  if (value) {
    pageSizeValue = *value;
    clampAfterStore(redrawNow);
  }
  return pageSizeValue;
}

// The step sizes affect neither the layout nor the valid positions, so a plain store is enough.
int ScrollBar::pageStep(std::optional<int> value) noexcept { return controls::storeIf(pageStepValue, value); }
int ScrollBar::lineStep(std::optional<int> value) noexcept { return controls::storeIf(lineStepValue, value); }
int ScrollBar::trackEvents(std::optional<int> value) noexcept { return controls::storeIf(trackEventsFlag, value); }

int ScrollBar::parts(std::optional<int> value) noexcept {
  if (value && static_cast<uint32_t>(*value) != partBits) {
    partBits = static_cast<uint32_t>(*value);
    // The part rectangles depend on these bits and must be rebuilt before the redraw. hotOnly
    // below changes just what is drawn, so it skips this.
    layoutParts(w, h);
    redraw();
  }
  return static_cast<int>(partBits);
}

int ScrollBar::hotOnly(std::optional<int> value) noexcept {
  if (value && static_cast<uint32_t>(*value) != hotOnlyBits) {
    hotOnlyBits = static_cast<uint32_t>(*value);
    redraw();
  }
  return static_cast<int>(hotOnlyBits);
}

int ScrollBar::onScroll(const void* routine, intptr_t userValue) noexcept {
  // Registers for XM_SCROLL, the event notifyScroll raises with the position and a scroll code.
  return registerEvent(events, XM_SCROLL, routine, userValue);
}

void ScrollBar::onMouseMove(WPARAM keys, LPARAM point) noexcept {
  // Without the left button this is hover tracking, repainting only when the pointer enters
  // another part. With the button down hotPart stays as it was, so a drag keeps hold of the thumb
  // when the pointer strays off it.
  if (!(keys & MK_LBUTTON)) {
    const int part = partAt(point);
    if (part != hotPart) {
      hotPart = part;
      transitionFrames(8, std::nullopt);
      paint(128);
    }
    return;
  }
  if (hotPart != ScrollPart::Thumb) return;
  // No transition frames during a drag, so that the thumb follows the pointer directly.
  transitionFrames(0, std::nullopt);
  const int coordinate = horizontal() ? pointX(point) : pointY(point);
  const int next = positionFromPixel(static_cast<float>(coordinate - dragOffset));
  // Several pixels can map to one position; moves within it cause neither a repaint nor an event.
  if (next == positionValue) return;
  positionValue = next;
  paint(8);
  notifyScroll(ScrollCode::Tracking, true);
}

// Acts on hotPart as left by the last mouse move and does no hit test of its own. An arrow or
// track press takes its first step here at once, and onRepeat takes the following ones.
void ScrollBar::onPress(LPARAM point) noexcept {
  const bool hz = horizontal();
  const int coordinate = hz ? pointX(point) : pointY(point);
  int code = ScrollCode::Corrected;
  switch (hotPart) {
    case ScrollPart::Thumb:
      // For the thumb, dragOffset is the distance from its start to the pointer. Grabbed at 106
      // with its start at 96 it is 10, so a move to 130 asks for the position of pixel 120.
      dragOffset = coordinate - static_cast<int>(startOf(thumbRect, hz));
      code = ScrollCode::Tracking;
      break;
    case ScrollPart::FirstArrow:
      // Already at the limit: no timer, repaint or event.
      if (positionValue == minimumValue) return;
      positionValue = std::max(positionValue - lineStepValue, minimumValue);
      code = ScrollCode::LineBack;
      break;
    case ScrollPart::SecondArrow:
      if (nothingToScroll()) return;
      positionValue = std::min(positionValue + lineStepValue, upperBound());
      code = ScrollCode::LineForward;
      break;
    case ScrollPart::Track: {
      if (nothingToScroll()) return;
      const float thumbEnd = startOf(thumbRect, hz) + static_cast<float>(thumbLength);
      if (static_cast<float>(coordinate) > thumbEnd) {
        pageDirection = pageStepValue;
        // For the track, dragOffset is instead the position at which paging stops: the one that
        // brings the thumb's end to the pointer. With the earlier example and a press at 180,
        // pixel 140 gives 62. A page step of 10 goes from 40 to 50 now, then to 60 and 70, where
        // onRepeat stops.
        dragOffset = positionFromPixel(static_cast<float>(coordinate - thumbLength));
        code = ScrollCode::PageForward;
      } else {
        pageDirection = -pageStepValue;
        dragOffset = positionFromPixel(static_cast<float>(coordinate));
        code = ScrollCode::PageBack;
      }
      // The inner max keeps the limits in order, since std::clamp requires that the low one not
      // exceed the high one.
      positionValue = std::clamp(positionValue + pageDirection, minimumValue, std::max(minimumValue, upperBound()));
      break;
    }
    default:
      break;
  }
  // The thumb moves by dragging, so it gets no repeat timer.
  if (hotPart != ScrollPart::Thumb) setTimer(kRepeatMs);
  paint(8);
  notifyScroll(code, false);
}

// One timer tick while the button is held. Reaching a limit stops the timer, but this last step is
// still painted and reported.
void ScrollBar::onRepeat() noexcept {
  int code = ScrollCode::Corrected;
  switch (hotPart) {
    case ScrollPart::FirstArrow:
      positionValue -= lineStepValue;
      if (positionValue <= minimumValue) {
        positionValue = minimumValue;
        setTimer(0);
      }
      code = ScrollCode::LineBack;
      break;
    case ScrollPart::SecondArrow:
      positionValue += lineStepValue;
      if (positionValue >= upperBound()) {
        positionValue = upperBound();
        setTimer(0);
      }
      code = ScrollCode::LineForward;
      break;
    case ScrollPart::Track:
      positionValue += pageDirection;
      if (pageDirection < 0) {
        if (positionValue <= minimumValue) {
          positionValue = minimumValue;
          setTimer(0);
        } else if (positionValue <= dragOffset) {
          setTimer(0);
        }
        code = ScrollCode::PageBack;
      } else {
        if (positionValue >= upperBound()) {
          positionValue = upperBound();
          setTimer(0);
        } else if (positionValue >= dragOffset) {
          setTimer(0);
        }
        code = ScrollCode::PageForward;
      }
      break;
    // The remaining parts have nothing to repeat, so the timer is switched off.
    default:
      setTimer(0);
      break;
  }
  paint(8);
  notifyScroll(code, false);
}

void ScrollBar::onWheel(WPARAM wParam, LPARAM point) noexcept {
  const int part = partAt(point);
  // The wheel delta is signed: negative means the wheel turned towards the user and moves forward.
  // Its size is ignored, so a message with -240 moves one line step just as -120 does.
  const int delta = static_cast<short>(HIWORD(wParam));
  if (delta < 0) {
    if (!nothingToScroll()) positionValue = std::min(positionValue + lineStepValue, upperBound());
  } else if (delta > 0) {
    if (positionValue != minimumValue) positionValue = std::max(positionValue - lineStepValue, minimumValue);
  }
  paint(part ? 128 : 0);
  notifyScroll(ScrollCode::Tracking, false);
}

LRESULT scrollBarHandleMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* bar = controlAs<ScrollBar>(ref);
  if (!bar) return 0;
  switch (message) {
    case WM_CREATE:
    case WM_SIZE:
      bar->layoutParts(LOWORD(lParam), HIWORD(lParam));
      return 0;
    // The same values that create() takes for omitted arguments and sets in its options; keep the
    // two places in step.
    case XM_CREATED:
      bar->trackEventsFlag = 1;
      bar->lineStepValue = 1;
      bar->pageStepValue = 10;
      bar->maximumValue = 100;
      bar->orientationValue = 1;
      bar->partBits = 7;
      bar->focusable(1);
      bar->tabStop(0);
      bar->drawTabStop(0);
      bar->transitionFrames(8, 25);
      return 0;
    case WM_PAINT:
      bar->paint(0);
      if (bar->positionValue > bar->upperBound()) {
        bar->positionValue = bar->upperBound();
        bar->notifyScroll(ScrollCode::Corrected, false);
      }
      if (bar->positionValue < bar->minimumValue) {
        bar->positionValue = bar->minimumValue;
        bar->notifyScroll(ScrollCode::Corrected, false);
      }
      return 0;
    case WM_MOUSEMOVE:
      bar->onMouseMove(wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      bar->onPress(lParam);
      return 0;
    case WM_TIMER:
      bar->onRepeat();
      return 0;
    case WM_LBUTTONUP:
      // Ending a drag sends ThumbReleased, which reaches the listener even with tracking events
      // off. For the other parts the repeat timer must be stopped here, or the bar would go on
      // scrolling.
      if (bar->hotPart == ScrollPart::Thumb) {
        bar->notifyScroll(ScrollCode::ThumbReleased, false);
      } else {
        bar->setTimer(0);
        bar->paint(128);
      }
      return 0;
    case WM_MOUSEWHEEL:
      bar->onWheel(wParam, lParam);
      return 0;
    case XM_MOUSELEAVE:
      // Cleared before the paint, so that the next move onto the same part counts as a change and
      // lights it again.
      bar->hotPart = ScrollPart::None;
      bar->transitionFrames(8, std::nullopt);
      bar->paint(0);
      return 0;
    case XM_TRANSITIONEND:
      // Later paints are immediate until a change of the hot part asks for 8 frames again.
      bar->transitionFrames(0, std::nullopt);
      return 0;
    case XM_ACCESSIBLE:
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        facts->role = ROLE_SYSTEM_SCROLLBAR;
        facts->value = decimalWide(bar->positionValue);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

namespace {

ControlRef createEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, const ScrollBarArgs& args) noexcept {
  auto* bar = controlAs<ScrollBar>(ref);
  return bar ? bar->create(parent, x, y, w, h, args) : 0;
}

}  // namespace

// Builds the table once, on the first call. Control's entries are copied first, so that the
// assignments after them override the inherited ones.
const ControlMethods* scrollBarMethods() noexcept {
  static const ScrollBarMethods table = [] {
    ScrollBarMethods t{};
    t.base = controlMethods();
    setObjectEntries<ScrollBar>(t.base);
    t.base.handleMessage = &scrollBarHandleMessage;
    t.paint = &MethodThunk<&ScrollBar::paint>::call;
    t.layoutParts = &MethodThunk<&ScrollBar::layoutParts>::call;
    t.placeThumb = &MethodThunk<&ScrollBar::placeThumb>::call;
    t.notifyScroll = &MethodThunk<&ScrollBar::notifyScroll>::call;
    t.partSkinName = &MethodThunk<&ScrollBar::partSkinName>::call;
    t.partAt = &MethodThunk<&ScrollBar::partAt>::call;
    t.partState = &MethodThunk<&ScrollBar::partState>::call;
    t.positionFromPixel = &MethodThunk<&ScrollBar::positionFromPixel>::call;
    t.pixelFromPosition = &MethodThunk<&ScrollBar::pixelFromPosition>::call;
    t.create = &createEntry;
    t.position = &MethodThunk<&ScrollBar::position>::call;
    t.minimum = &MethodThunk<&ScrollBar::minimum>::call;
    t.maximum = &MethodThunk<&ScrollBar::maximum>::call;
    t.pageStep = &MethodThunk<&ScrollBar::pageStep>::call;
    t.lineStep = &MethodThunk<&ScrollBar::lineStep>::call;
    t.trackEvents = &MethodThunk<&ScrollBar::trackEvents>::call;
    t.parts = &MethodThunk<&ScrollBar::parts>::call;
    t.hotOnly = &MethodThunk<&ScrollBar::hotOnly>::call;
    t.pageSize = &MethodThunk<&ScrollBar::pageSize>::call;
    t.onScroll = &MethodThunk<&ScrollBar::onScroll>::call;
    t.orientation = &MethodThunk<&ScrollBar::orientation>::call;
    return t;
  }();
  return &table.base;
}

int ScrollBar::orientation(std::optional<int> value) noexcept {
  if (value && *value != orientationValue) {
    orientationValue = *value;
    // A new orientation moves the parts to the other axis, so they are laid out again; the
    // control's own width and height stay as they are.
    layoutParts(w, h);
    redraw();
  }
  return orientationValue;
}

ControlRef makeScrollBarPrototype() noexcept { return makePrototype<ScrollBar>(scrollBarMethods()); }
ScrollBar* newScrollBar() noexcept { return newObject<ScrollBar>(scrollBarMethods()); }

// Creates a bar inside another control and returns its reference, or 0 on failure. The object is
// made through the helper library by class name, then created as a window with the given
// arguments.
ControlRef createChildScrollBar(ControlRef parent, int x, int y, int width, int height, const ScrollBarArgs& args,
                                const void* onScroll) noexcept {
  // A local array, so that the call gets a writable char pointer, which a literal would not give.
  char className[] = "SCROLLBAR";
  const ControlRef object = helper::createObject(className, nullptr);
  ScrollBar* bar = controlAs<ScrollBar>(object);
  const ControlRef ref = bar ? bar->create(static_cast<intptr_t>(parent), x, y, width, height, args) : 0;
  if (!ref) {
    // Covers both an object of another type and a failed create, so a half-made object is not left
    // behind.
    helper::destroyObject(object);
    return 0;
  }
  // Registered after creation, so the routine hears nothing from that phase. The parent's
  // reference is its user value and tells it which control the event belongs to.
  bar->onScroll(onScroll, static_cast<intptr_t>(parent));
  // Overrides the focusable option set in create(), so that the bar does not take the focus from
  // its parent.
  bar->focusable(0);
  bar->mouseTrack(1);
  return ref;
}

}  // namespace engine
