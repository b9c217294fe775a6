#pragma once
// The 34 easing curves shared by stepped animations and control transitions.
#include <cstdint>

namespace engine {

enum class EasingType : int32_t {
  Linear = 1,
  Angle = 2,
  Spring = 3,
  Punch = 4,
  InQuad = 5,
  OutQuad = 6,
  InOutQuad = 7,
  InCubic = 8,
  OutCubic = 9,
  InOutCubic = 10,
  InQuart = 11,
  OutQuart = 12,
  InOutQuart = 13,
  InQuint = 14,
  OutQuint = 15,
  InOutQuint = 16,
  InSine = 17,
  OutSine = 18,
  InOutSine = 19,
  InExpo = 20,
  OutExpo = 21,
  InOutExpo = 22,
  InCirc = 23,
  OutCirc = 24,
  InOutCirc = 25,
  InBounce = 26,
  OutBounce = 27,
  InOutBounce = 28,
  InBack = 29,
  OutBack = 30,
  InOutBack = 31,
  InElastic = 32,
  OutElastic = 33,
  InOutElastic = 34,
};

// Tolerance of every real comparison made by the curves and the animation loop.
inline constexpr double kRealTolerance = 1e-7;

// The eased value between `start` and `end` at progress `t` (clamped to 0..1).
// Returns false and leaves `value` untouched when `type` is not 1..34.
[[nodiscard]] bool ease(int32_t type, double start, double end, double t, double& value) noexcept;

// The bounce curve used by types 26 to 28; `t` is taken as given, unclamped.
[[nodiscard]] double bounceOut(double start, double end, double t) noexcept;

}  // namespace engine
