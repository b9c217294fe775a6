#pragma once
// ScrollBar: two arrows, a track and a thumb drawn from the "ScrollBar" skin,
// each with its own hover and pressed look. Arrows and track presses repeat
// every 200 ms while held; the thumb drags; the wheel moves one line. Every
// move raises the scroll event (XM_SCROLL) with the new position and a code.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Control.h"
#include "engine/core/Paint.h"

namespace engine {

// Event of the ScrollBar: raised with (reference, position, code).
inline constexpr int XM_SCROLL = 20501;

// Why the position changed.
namespace ScrollCode {
inline constexpr int Corrected = 0;  // by a property change or by painting
inline constexpr int LineBack = 1;
inline constexpr int LineForward = 2;
inline constexpr int PageBack = 3;
inline constexpr int PageForward = 4;
inline constexpr int ThumbReleased = 5;
inline constexpr int Tracking = 6;  // thumb dragged or wheel turned
}  // namespace ScrollCode

// Parts, as partAt and hotPart name them.
namespace ScrollPart {
inline constexpr int None = 0;
inline constexpr int Thumb = 1;
inline constexpr int FirstArrow = 2;
inline constexpr int SecondArrow = 4;
inline constexpr int Track = 8;
}  // namespace ScrollPart

struct ScrollBarArgs {
  std::optional<int> pageSize;  // default the bar's length
  std::optional<int> position;  // not used: a new bar starts at its minimum
  int minimum = 0;
  std::optional<int> maximum;    // default 100
  std::optional<int> pageStep;   // default 10
  std::optional<int> lineStep;   // default 1
  std::optional<int> trackEvents;  // default true
  std::optional<int> orientation;  // default 1 (horizontal)
  std::optional<int> parts;        // default 7
  int hotOnly = 0;
  std::optional<int> visible;
};

struct ScrollBarMethods;

struct ScrollBar : Control {
  static const ControlClassInfo kClass;
  using Methods = ScrollBarMethods;

  int32_t positionValue = 0;
  int32_t minimumValue = 0;
  int32_t maximumValue = 100;
  int32_t pageStepValue = 10;
  int32_t lineStepValue = 1;
  int trackEventsFlag = 1;
  int orientationValue = 1;  // 1 horizontal, any other value vertical
  uint32_t hotOnlyBits = 0;
  int32_t dragOffset = 0;
  int32_t pageDirection = 0;
  uint32_t partBits = 7;
  RectF firstArrowRect, secondArrowRect, trackRect, thumbRect;
  int hotPart = 0;
  int thumbLength = 0;
  int32_t pageSizeValue = 0;
  int minThumbLength = 0;

  void paint(uint32_t paintState) noexcept;
  void layoutParts(int width, int height) noexcept;
  void placeThumb() noexcept;
  intptr_t notifyScroll(int code, bool tracking) noexcept;
  [[nodiscard]] std::string partSkinName(uint32_t paintState, const char* prefix, const char* part) const noexcept;
  [[nodiscard]] int partAt(LPARAM point) const noexcept;
  [[nodiscard]] uint32_t partState(uint32_t paintState, int part) const noexcept;
  [[nodiscard]] int positionFromPixel(float coordinate) const noexcept;
  [[nodiscard]] float pixelFromPosition() const noexcept;
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ScrollBarArgs& args) noexcept;
  // Stores clamp the position into its range; redraw unless `redrawNow` is false.
  int position(std::optional<int> value, bool redrawNow = true) noexcept;
  int minimum(std::optional<int> value, bool redrawNow = true) noexcept;
  int maximum(std::optional<int> value, bool redrawNow = true) noexcept;
  int pageStep(std::optional<int> value) noexcept;
  int lineStep(std::optional<int> value) noexcept;
  int trackEvents(std::optional<int> value) noexcept;
  int parts(std::optional<int> value) noexcept;
  int hotOnly(std::optional<int> value) noexcept;
  int pageSize(std::optional<int> value, bool redrawNow = true) noexcept;
  int onScroll(const void* routine, intptr_t userValue) noexcept;
  // A store lays the parts out again.
  int orientation(std::optional<int> value) noexcept;

  [[nodiscard]] bool horizontal() const noexcept { return orientationValue == 1; }
  // The highest position: maximum − minimum − pageSize.
  [[nodiscard]] int upperBound() const noexcept { return maximumValue - minimumValue - pageSizeValue; }
  [[nodiscard]] bool nothingToScroll() const noexcept { return (maximumValue - minimumValue) - pageSizeValue <= 0; }

 private:
  void clampAfterStore(bool redrawNow) noexcept;
  void onPress(LPARAM point) noexcept;
  void onRepeat() noexcept;
  void onWheel(WPARAM wParam, LPARAM point) noexcept;
  void onMouseMove(WPARAM keys, LPARAM point) noexcept;
  friend LRESULT scrollBarHandleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
};

struct ScrollBarMethods {
  ControlMethods base;
  void (*paint)(ControlRef, uint32_t) noexcept;
  void (*layoutParts)(ControlRef, int, int) noexcept;
  void (*placeThumb)(ControlRef) noexcept;
  intptr_t (*notifyScroll)(ControlRef, int, bool) noexcept;
  std::string (*partSkinName)(ControlRef, uint32_t, const char*, const char*) noexcept;
  int (*partAt)(ControlRef, LPARAM) noexcept;
  uint32_t (*partState)(ControlRef, uint32_t, int) noexcept;
  int (*positionFromPixel)(ControlRef, float) noexcept;
  float (*pixelFromPosition)(ControlRef) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ScrollBarArgs&) noexcept;
  int (*position)(ControlRef, std::optional<int>, bool) noexcept;
  int (*minimum)(ControlRef, std::optional<int>, bool) noexcept;
  int (*maximum)(ControlRef, std::optional<int>, bool) noexcept;
  int (*pageStep)(ControlRef, std::optional<int>) noexcept;
  int (*lineStep)(ControlRef, std::optional<int>) noexcept;
  int (*trackEvents)(ControlRef, std::optional<int>) noexcept;
  int (*parts)(ControlRef, std::optional<int>) noexcept;
  int (*hotOnly)(ControlRef, std::optional<int>) noexcept;
  int (*pageSize)(ControlRef, std::optional<int>, bool) noexcept;
  int (*onScroll)(ControlRef, const void*, intptr_t) noexcept;
  int (*orientation)(ControlRef, std::optional<int>) noexcept;
};

[[nodiscard]] const ControlMethods* scrollBarMethods() noexcept;
[[nodiscard]] ControlRef makeScrollBarPrototype() noexcept;
[[nodiscard]] ScrollBar* newScrollBar() noexcept;

// A bar inside a composite control (the Edit, the list view), made through
// the class registry so that the helper library frees it with its parent's
// other children: not focusable, mouse-tracked, its scroll routine called
// with the parent's reference. 0 when it cannot be made.
ControlRef createChildScrollBar(ControlRef parent, int x, int y, int width, int height, const ScrollBarArgs& args,
                                const void* onScroll) noexcept;

}  // namespace engine
