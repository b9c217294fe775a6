/*
 * Computes one point of an easing curve: ease takes a curve number, two end values and a progress,
 * and writes the eased value. It rejects unknown numbers, clamps the progress and then runs one
 * switch whose cases scale a shape by the difference of the ends. The bounce cases go through
 * bounceOut and the elastic ones through elasticWave, while less, greater and equal choose
 * branches within kRealTolerance. No state is kept between calls, so they need no order.
 */
#include "engine/services/Easing.h"

#include <cmath>

namespace engine {
namespace {

// The curves were tuned with these rounded constants; more precise ones would
// move every value slightly.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kBack = 1.70158;
constexpr double kBackPlusOne = 2.70158;
// 1.70158 × 1.525: the overshoot is enlarged because each half of the in-out curve covers only
// half the way.
constexpr double kBackInOut = 2.5949095;
constexpr double kBackInOutPlusOne = 3.5949095;
constexpr double kElasticPeriod = 0.3;
// A quarter of the period, so elasticWave(0) is sin(-π/2) = -1. That makes OutElastic set off from
// `start` and InElastic arrive at `end`.
constexpr double kElasticPhase = 0.075;

// A value within the tolerance counts as not less: 0.99999995 is not less than 1, so it already
// belongs to the piece after the boundary.
bool less(double x, double c) noexcept { return x - c < -kRealTolerance; }
bool greater(double x, double c) noexcept { return x - c > kRealTolerance; }
bool equal(double x, double c) noexcept { return std::fabs(x - c) <= kRealTolerance; }

double pow2(double x) noexcept { return std::pow(2.0, x); }

// Truncation toward zero into 32 bits; out of range gives INT32_MIN, as the
// processor's own conversion does.
int32_t truncToInt32(double x) noexcept {
  // Written as a negation so that NaN, which fails both comparisons, gives INT32_MIN too.
  // -2147483648.5 still truncates into range; 2147483648.0 does not.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

double elasticWave(double x) noexcept { return std::sin((x - kElasticPhase) * kTwoPi / kElasticPeriod); }

}  // namespace

// Four parabolas of equal steepness, 7.5625 = 2.75 × 2.75, so the first reaches `end` at t =
// 1/2.75. The later ones dip to 3/4, 15/16 and 63/64 of the way and touch `end` where they meet.
double bounceOut(double start, double end, double t) noexcept {
  const double d = end - start;
  if (less(t, 1.0 / 2.75)) return start + d * 7.5625 * t * t;
  if (less(t, 2.0 / 2.75)) {
    const double u = t - 1.5 / 2.75;
    return start + d * (7.5625 * u * u + 0.75);
  }
  if (less(t, 2.5 / 2.75)) {
    const double u = t - 2.25 / 2.75;
    return start + d * (7.5625 * u * u + 0.9375);
  }
  const double u = t - 2.625 / 2.75;
  return start + d * (7.5625 * u * u + 0.984375);
}

bool ease(int32_t type, double start, double end, double t, double& value) noexcept {
  if (type < 1 || type > 34) return false;
  if (less(t, 0.0)) t = 0.0;
  if (greater(t, 1.0)) t = 1.0;
  // A progress just outside 0..1, within the tolerance, is put on the edge
  // too: the square roots and the spring's fractional power would turn it
  // into NaN.
  t = std::fmin(std::fmax(t, 0.0), 1.0);
  // A NaN progress has become 0 by now, since fmax returns its other operand.
  const double d = end - start;
  double r = 0.0;
  // There is no default case because the range check admits only declared values. A new curve
  // needs that upper bound raised as well as a case here.
  switch (static_cast<EasingType>(type)) {
    case EasingType::Linear:
      r = start + d * t;
      break;
    case EasingType::Angle:
      // The shorter way round; the result is deliberately not wrapped into 0..360.
      if (less(d, -180.0)) {
        // From 350 to 10, d is -340 and the turn becomes +20, ending at 370. Only one full turn is
        // taken off, so ends more than 540 apart still go the long way.
        r = start + t * (d + 360.0);
      } else if (greater(d, 180.0)) {
        r = start + t * (d - 360.0);
      } else {
        r = start + d * t;
      }
      break;
    case EasingType::Spring:
      // The factor (1 - t)^2.2 damps the swing to nothing, so the curve ends on `end` exactly.
      r = start + d * (t + std::sin(kPi * t * (2.5 * t * t * t + 0.2)) * std::pow(1.0 - t, 2.2)) * (1.0 + 1.2 * (1.0 - t));
      break;
    case EasingType::Punch:
      // An offset swinging around 0 with amplitude `end`; `start` plays no part.
      if (equal(t, 0.0) || equal(t, 1.0)) {
        // The sine is not zero at t = 1; without this case the offset would stop at about 0.0008 ×
        // `end` instead of 0.
        r = 0.0;
      } else {
        r = end * pow2(-10.0 * t) * std::sin(t * kTwoPi / kElasticPeriod);
      }
      break;
    case EasingType::InQuad:
      r = start + d * t * t;
      break;
    case EasingType::OutQuad:
      r = start - d * t * (t - 2.0);
      break;
    case EasingType::InOutQuad: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start + d / 2.0 * u * u;
      } else {
        // Restarts u at 0 for the second half. For t = 0.75, u is 0.5 and the bracket -1.75, which
        // gives 0.875 of the way.
        u -= 1.0;
        r = start - d / 2.0 * (u * (u - 2.0) - 1.0);
      }
      break;
    }
    case EasingType::InCubic:
      r = start + d * t * t * t;
      break;
    case EasingType::OutCubic: {
      const double u = t - 1.0;
      r = start + d * (u * u * u + 1.0);
      break;
    }
    case EasingType::InOutCubic: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start + d / 2.0 * u * u * u;
      } else {
        u -= 2.0;
        r = start + d / 2.0 * (u * u * u + 2.0);
      }
      break;
    }
    case EasingType::InQuart:
      r = start + d * t * t * t * t;
      break;
    case EasingType::OutQuart: {
      const double u = t - 1.0;
      // An even power loses the sign of u, so the term is subtracted here where the cubic and
      // quintic curves add it.
      r = start - d * (u * u * u * u - 1.0);
      break;
    }
    case EasingType::InOutQuart: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start + d / 2.0 * u * u * u * u;
      } else {
        u -= 2.0;
        r = start - d / 2.0 * (u * u * u * u - 2.0);
      }
      break;
    }
    case EasingType::InQuint:
      r = start + d * t * t * t * t * t;
      break;
    case EasingType::OutQuint: {
      const double u = t - 1.0;
      r = start + d * (u * u * u * u * u + 1.0);
      break;
    }
    case EasingType::InOutQuint: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start + d / 2.0 * u * u * u * u * u;
      } else {
        u -= 2.0;
        r = start + d / 2.0 * (u * u * u * u * u + 2.0);
      }
      break;
    }
    case EasingType::InSine:
      r = start + d - d * std::cos(t * kPi / 2.0);
      break;
    case EasingType::OutSine:
      r = start + d * std::sin(t * kPi / 2.0);
      break;
    case EasingType::InOutSine:
      r = start - d / 2.0 * (std::cos(kPi * t) - 1.0);
      break;
    case EasingType::InExpo:
      r = start + d * pow2(10.0 * (t - 1.0));
      break;
    case EasingType::OutExpo:
      // Ends at 1 - 2^-10 of the way, short of `end`: the page slides rely on it.
      r = start + d * (1.0 - pow2(-10.0 * t));
      break;
    case EasingType::InOutExpo: {
      const double u = 2.0 * t - 1.0;
      if (less(u, 0.0)) {
        // At t = 0 this is 2^-11 of the way past `start`, and at t = 1 the other half stops
        // equally short of `end`.
        r = start + d / 2.0 * pow2(10.0 * u);
      } else {
        r = start + d / 2.0 * (2.0 - pow2(-10.0 * u));
      }
      break;
    }
    case EasingType::InCirc:
      r = start - d * (std::sqrt(1.0 - t * t) - 1.0);
      break;
    case EasingType::OutCirc: {
      const double u = t - 1.0;
      r = start + d * std::sqrt(1.0 - u * u);
      break;
    }
    case EasingType::InOutCirc: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start - d / 2.0 * (std::sqrt(1.0 - u * u) - 1.0);
      } else {
        u -= 2.0;
        r = start + d / 2.0 * (std::sqrt(1.0 - u * u) + 1.0);
      }
      break;
    }
    case EasingType::InBounce:
      // OutBounce run backwards: at t = 0 bounceOut gives the whole d, leaving `start`; at t = 1
      // it gives 0, leaving `end`.
      r = start + d - bounceOut(0.0, d, 1.0 - t);
      break;
    case EasingType::OutBounce:
      r = bounceOut(start, end, t);
      break;
    case EasingType::InOutBounce: {
      // Integer ends: this curve has always bounced between whole numbers.
      const int32_t s = truncToInt32(start);
      const int32_t e = truncToInt32(end);
      // Subtracted as doubles, because the difference of two 32-bit integers can overflow 32 bits.
      const double span = static_cast<double>(e) - static_cast<double>(s);
      if (less(t, 0.5)) {
        // For 0 to 100 at t = 0.25, bounceOut at 0.5 gives 76.5625, so the result is (100 -
        // 76.5625) / 2 = 11.71875.
        r = s + (span - bounceOut(0.0, span, 1.0 - 2.0 * t)) * 0.5;
      } else {
        r = s + bounceOut(0.0, span, 2.0 * t - 1.0) * 0.5 + span * 0.5;
      }
      break;
    }
    case EasingType::InBack:
      // Negative until t reaches about 0.63, so the value first moves back behind `start`, by a
      // tenth of d near t = 0.42.
      r = start + d * t * t * (kBackPlusOne * t - kBack);
      break;
    case EasingType::OutBack: {
      const double u = t - 1.0;
      r = start + d * (u * u * (kBackPlusOne * u + kBack) + 1.0);
      break;
    }
    case EasingType::InOutBack: {
      double u = 2.0 * t;
      if (less(u, 1.0)) {
        r = start + d / 2.0 * u * u * (kBackInOutPlusOne * u - kBackInOut);
      } else {
        u -= 2.0;
        r = start + d / 2.0 * (u * u * (kBackInOutPlusOne * u + kBackInOut) + 2.0);
      }
      break;
    }
    case EasingType::InElastic:
      if (equal(t, 0.0)) {
        r = start;
      } else if (equal(t, 1.0)) {
        r = end;
      } else {
        const double u = t - 1.0;
        r = start - d * pow2(10.0 * u) * elasticWave(u);
      }
      break;
    case EasingType::OutElastic:
      if (equal(t, 0.0)) {
        r = start;
      } else if (equal(t, 1.0)) {
        r = end;
      } else {
        r = end + d * pow2(-10.0 * t) * elasticWave(t);
      }
      break;
    case EasingType::InOutElastic: {
      const double u = 2.0 * t;
      if (equal(t, 0.0)) {
        r = start;
      } else if (equal(u, 2.0)) {
        r = end;
      } else {
        const double v = u - 1.0;
        // Both halves meet in the middle: at v = 0 the wave is -1, so each formula gives start + d
        // / 2.
        if (less(u, 1.0)) {
          r = start - 0.5 * d * pow2(10.0 * v) * elasticWave(v);
        } else {
          r = end + 0.5 * d * pow2(-10.0 * v) * elasticWave(v);
        }
      }
      break;
    }
  }
  value = r;
  return true;
}

}  // namespace engine
