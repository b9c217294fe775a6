// The opening and closing effects of host windows (animateWindow).
//
// The library decides what an effect looks like and when its frames come;
// the window draws them. Every frame is sent to the window as
// XM_TRANSITIONFRAME (wParam the alpha 0..255, lParam the offset from the
// window's resting place, x in the low and y in the high signed 16-bit word),
// between an XM_TRANSITIONSTART and an XM_TRANSITIONEND whose wParam is the
// mode (0 opening, 1 closing). The steps are timed by the engine's own
// animation routine with its easing curves, on the calling thread, which keeps
// its messages served meanwhile; when the frames fall behind the clock the
// effect ends at its duration with its last frame. A hidden window opening
// from alpha 0 appears with its first step's frame: one at alpha 0 would
// show nothing and only hold back the first frame the user sees.
//
// The nine values, in order (README.md lists them for the program's authors):
//   1 effect: 0 none, 1 fade, 2 from the left, 3 from below, 4 from the
//     right, 5 from above (2 to 5 fade while the window travels; a closing
//     window leaves the way it came); any other value fades;
//   2 distance travelled in pixels, 0 = 24;
//   3 easing curve 1..34, 0 or unknown = OutCubic opening, InCubic closing;
//   4 duration in tenths of a second, 0 = 2;
//   5 milliseconds between frames, 0 = 15;
//   6 alpha of the hidden end: where an opening starts, where a closing ends;
//   7 opening: 1 activates the window when it appears;
//   8 milliseconds to wait before the first frame;
//   9 opening: 1 centres the window on its monitor's work area first.
// A closing effect has eight values; the ninth is not used.
#include <windows.h>

#include <algorithm>
#include <cmath>

#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Easing.h"
#include "engine/services/ObjectHeader.h"
#include "engine/services/ThreadLocal.h"
#include "helper/Exports.h"
#include "helper/Library.h"

namespace vavez {
namespace {

constexpr int kOpen = 0;
constexpr int kDefaultDistance = 24;
constexpr int kMaxDistance = 4000;
constexpr int kDefaultDuration = 200;  // ms
constexpr int kMaxDuration = 10000;
constexpr int kDefaultStep = 15;  // ms
constexpr int kMaxStep = 1000;
constexpr int kMaxDelay = 5000;
constexpr int kOutCubic = 9;
constexpr int kInCubic = 8;

// The engine's animation routine (runAnimationRoutine): a null block, then
// the request's fields by value.
using RunAnimation = intptr_t(WINAPI*)(void* block, int32_t easingType, int32_t duration, int32_t step,
                                       const void* callback, intptr_t context, intptr_t userWord1,
                                       intptr_t userWord2, double start, double end);

struct Frame {
  int alpha = 255;
  int dx = 0;
  int dy = 0;
};

// One effect being played. Plays live on the stack of animateWindow and are
// chained per thread: a newer effect on the same window (a close while the
// window is still opening, say) takes over from the older one's current
// frame, and the older one stops without touching the window again.
struct Play {
  HWND window = nullptr;
  int mode = kOpen;
  Frame from;
  Frame to;
  Frame current;
  bool superseded = false;
  // The effect's length in milliseconds of the clock and when it started:
  // frames that take longer to show than their step (a busy machine) must
  // not stretch it.
  ULONGLONG started = 0;
  int duration = 0;
  // An opening that starts unseen skips the steps that would show nothing:
  // the milliseconds of the effect already behind it when its steps begin,
  // and the curve to place the remaining steps on.
  int skipped = 0;
  int easing = 0;
  Play* outer = nullptr;
};

// The effects playing on this thread, innermost first (a window's effect can
// start while another one plays, from a message its steps dispatched).
engine::ThreadPointer<Play> activePlays;

int clampInt(intptr_t value, int low, int high) noexcept {
  return static_cast<int>(std::clamp<intptr_t>(value, low, high));
}

int mix(int a, int b, double v) noexcept { return a + static_cast<int>(std::lround((b - a) * v)); }

Frame frameAt(const Play& play, double value) noexcept {
  Frame f{mix(play.from.alpha, play.to.alpha, value), mix(play.from.dx, play.to.dx, value),
          mix(play.from.dy, play.to.dy, value)};
  f.alpha = std::clamp(f.alpha, 0, 255);
  return f;
}

// The eased value at `t` of the whole effect (0 to 1).
double easedAt(int easing, double t) noexcept {
  double value = 1.0;
  return engine::ease(easing, 0.0, 1.0, t, value) ? value : 1.0;
}

void sendFrame(HWND window, const Frame& f) noexcept {
  const auto x = static_cast<WORD>(static_cast<int16_t>(f.dx));
  const auto y = static_cast<WORD>(static_cast<int16_t>(f.dy));
  SendMessageW(window, engine::XM_TRANSITIONFRAME, static_cast<WPARAM>(std::clamp(f.alpha, 0, 255)),
               static_cast<LPARAM>(MAKELONG(x, y)));
}

// Step callback of the engine's animation routine.
void WINAPI effectStep(Play* play, double t, double value, intptr_t, intptr_t, int32_t* stop, intptr_t,
                       intptr_t) noexcept {
  if (play->superseded || !IsWindow(play->window)) {
    if (stop) *stop = 1;
    return;
  }
  // The steps then run over what is left of the effect: their progress is
  // placed back on the whole effect's curve.
  if (play->skipped > 0) {
    const double whole = (play->skipped + t * (play->duration - play->skipped)) / play->duration;
    value = easedAt(play->easing, whole);
  }
  play->current = frameAt(*play, value);
  sendFrame(play->window, play->current);
  if (stop && GetTickCount64() - play->started >= static_cast<ULONGLONG>(play->duration)) *stop = 1;
}

void WINAPI waitStep(double, double, intptr_t, intptr_t, int32_t*, intptr_t, intptr_t) noexcept {}

// The window a reference names: a host window's reference (its handle comes
// from the object's own method table), or a window handle itself.
HWND windowOf(intptr_t value) noexcept {
  if (!value) return nullptr;
  if (IsWindow(reinterpret_cast<HWND>(value))) return reinterpret_cast<HWND>(value);
  const auto* object = *reinterpret_cast<const engine::ObjectHeader* const*>(value);
  if (!object || !object->methods) return nullptr;
  const auto* methods = reinterpret_cast<const engine::HostWindowMethods*>(object->methods);
  if (!methods->hostHandle) return nullptr;
  HWND window = methods->hostHandle(value);
  return IsWindow(window) ? window : nullptr;
}

// Where the window starts (opening) or ends (closing) its travel.
Frame hiddenEnd(intptr_t effect, int distance, int alpha) noexcept {
  switch (effect) {
    case 2:
      return {alpha, -distance, 0};
    case 3:
      return {alpha, 0, distance};
    case 4:
      return {alpha, distance, 0};
    case 5:
      return {alpha, 0, -distance};
    default:
      return {alpha, 0, 0};
  }
}

void centreOnWorkArea(HWND window) noexcept {
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const int x = work.left + ((work.right - work.left) - (r.right - r.left)) / 2;
  const int y = work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace
}  // namespace vavez

extern "C" {

// Plays an opening (mode 0) or closing (mode 1) effect. Returns 0 when
// `windowRef` names no window, else 1: the window ends in the effect's final
// state (shown at full alpha where it rests, or faded out for closing, which
// the caller then hides), or a newer effect took the window over, or the
// window went away meanwhile. Without the engine's animation routine the
// final frame is shown at once.
VZ_EXPORT intptr_t vz_animateWindow(intptr_t windowRef, intptr_t mode, intptr_t v1, intptr_t v2, intptr_t v3,
                                    intptr_t v4, intptr_t v5, intptr_t v6, intptr_t v7, intptr_t v8,
                                    intptr_t v9) {
  using namespace vavez;
  HWND window = windowOf(windowRef);
  if (!window) return 0;
  const bool opening = mode == kOpen;

  const int distance = v2 == 0 ? kDefaultDistance : clampInt(v2, -kMaxDistance, kMaxDistance);
  const int easing = (v3 >= 1 && v3 <= 34) ? static_cast<int>(v3) : (opening ? kOutCubic : kInCubic);
  const int duration = v4 <= 0 ? kDefaultDuration : clampInt(v4 * 100, 0, kMaxDuration);
  const int step = v5 <= 0 ? kDefaultStep : clampInt(v5, 1, kMaxStep);
  const int hiddenAlpha = clampInt(v6, 0, 255);
  const int delay = clampInt(v8, 0, kMaxDelay);
  const bool none = v1 == 0;

  Play play;
  play.window = window;
  play.mode = opening ? 0 : 1;
  const Frame shown{255, 0, 0};
  const Frame hidden = hiddenEnd(v1, distance, hiddenAlpha);
  play.from = opening ? hidden : shown;
  play.to = opening ? shown : hidden;
  // An effect still playing on this window hands over its current frame.
  for (Play* p = activePlays.get(); p; p = p->outer) {
    if (p->window == window && !p->superseded) {
      p->superseded = true;
      play.from = p->current;
    }
  }
  play.current = play.from;
  play.outer = activePlays.get();
  // Without a slot for the list the effect still plays, only without
  // handing over to or from another one.
  activePlays.set(&play);

  if (opening && v9 == 1) centreOnWorkArea(window);
  SendMessageW(window, engine::XM_TRANSITIONSTART, static_cast<WPARAM>(play.mode), 0);
  auto run = reinterpret_cast<RunAnimation>(engineContext().animationStepRoutine);
  if (!none && run) {
    // A window appearing from alpha 0 would show nothing for its first frame
    // and first step: it appears with the first step's frame instead, that
    // much sooner. A delay asked for is waited out before anything is seen.
    if (opening && delay == 0 && play.from.alpha == 0 && !IsWindowVisible(window) && step < duration) {
      play.skipped = step;
      play.current = frameAt(play, easedAt(easing, static_cast<double>(step) / duration));
    }
    sendFrame(window, play.current);
    if (opening && !IsWindowVisible(window)) ShowWindow(window, v7 == 1 ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    if (delay > 0) run(nullptr, 1, delay, delay, reinterpret_cast<const void*>(&waitStep), 0, 0, 0, 0.0, 1.0);
    if (!play.superseded && IsWindow(window)) {
      play.started = GetTickCount64() - static_cast<ULONGLONG>(play.skipped);
      play.duration = duration;
      play.easing = easing;
      run(nullptr, easing, duration - play.skipped, step, reinterpret_cast<const void*>(&effectStep),
          reinterpret_cast<intptr_t>(&play), 0, 0, 0.0, 1.0);
    }
  }

  activePlays.set(play.outer);
  if (play.superseded || !IsWindow(window)) return 1;
  // The steps may end before t reaches 1 (a duration that is not a whole
  // number of steps) or overshoot on the way: the last frame is always the
  // exact end.
  play.current = play.to;
  sendFrame(window, play.current);
  if (opening && !IsWindowVisible(window)) ShowWindow(window, v7 == 1 ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  SendMessageW(window, engine::XM_TRANSITIONEND, static_cast<WPARAM>(play.mode), 0);
  return 1;
}
}
