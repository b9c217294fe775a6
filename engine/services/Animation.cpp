#include "engine/services/Animation.h"

#include <cmath>

#include "engine/services/CallRoutine.h"
#include "engine/services/Easing.h"
#include "engine/services/RoutineArgs.h"

namespace engine {
namespace {

// The engine's small blocks live on the process heap (EngineGlobals keeps the
// same handle); the helper library frees blocks it is given from there too.
HANDLE animationHeap() noexcept { return GetProcessHeap(); }

// Owns a kernel handle; closes it on scope exit.
class KernelHandle {
 public:
  explicit KernelHandle(HANDLE handle) noexcept : handle_(handle) {}
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  ~KernelHandle() {
    if (handle_) CloseHandle(handle_);
  }
  [[nodiscard]] HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

void dispatchPendingMessages() noexcept {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Takes the request out of a heap block and frees the block.
AnimationRequest takeRequest(AnimationRequest* block) noexcept {
  const AnimationRequest request = *block;
  HeapFree(animationHeap(), 0, block);
  return request;
}

}  // namespace

void waitWithMessages(int64_t microseconds) noexcept {
  KernelHandle timer(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  if (!timer) return;
  LARGE_INTEGER due{};
  due.QuadPart = -10 * microseconds;  // relative, in 100-nanosecond units
  if (!SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE)) return;
  // Every input kind except raw input.
  constexpr DWORD kWakeMask = 0xFF;
  HANDLE handles[1] = {timer.get()};
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, kWakeMask);
    if (result == WAIT_OBJECT_0) return;
    // A failed wait would fail again at once; spinning on it would hang the thread.
    if (result == WAIT_FAILED) return;
    dispatchPendingMessages();
  }
}

int runAnimationRequest(const AnimationRequest& request) noexcept {
  if (request.step <= 0) return 0;
  const int32_t steps = request.duration / request.step;
  if (steps < 1) return 0;

  int32_t stopFlag = 0;
  double value = 0.0;
  for (int32_t i = 1; i <= steps; ++i) {
    // The time base is the step count: a slow callback stretches the animation.
    waitWithMessages(static_cast<int64_t>(request.step) * 1000);
    double t = static_cast<double>(i) * request.step / request.duration;
    if (!ease(request.easingType, request.start, request.end, t, value)) t = 1.0;

    RoutineArgs args;
    if (request.context != 0) args.add(request.context);
    args.addDouble(t);
    args.addDouble(value);
    args.add(steps);
    args.add(i);
    args.add(reinterpret_cast<intptr_t>(&stopFlag));
    args.add(request.userWord1);
    args.add(request.userWord2);
    callRoutine(request.callback, args.words());

    const bool reachedEnd = std::fabs(t - 1.0) <= kRealTolerance;
    if (reachedEnd || stopFlag != 0) return i == steps ? steps : 1;
  }
  return steps;
}

namespace {

AnimationRequest makeRequest(int32_t easingType, int32_t duration, int32_t step, const void* callback,
                             intptr_t context, intptr_t userWord1, intptr_t userWord2, double start,
                             double end) noexcept {
  AnimationRequest request;
  request.easingType = easingType;
  request.duration = duration;
  request.step = step;
  request.callback = callback;
  request.context = context;
  request.userWord1 = userWord1;
  request.userWord2 = userWord2;
  request.start = start;
  request.end = end;
  return request;
}

}  // namespace

DWORD WINAPI runAnimation(void* block) noexcept {
  if (!block) return 0;
  return static_cast<DWORD>(runAnimationRequest(takeRequest(static_cast<AnimationRequest*>(block))));
}

intptr_t WINAPI runAnimationRoutine(AnimationRequest* block, int32_t easingType, int32_t duration, int32_t step,
                                    const void* callback, intptr_t context, intptr_t userWord1,
                                    intptr_t userWord2, double start, double end) noexcept {
  if (block) return runAnimationRequest(takeRequest(block));
  return runAnimationRequest(
      makeRequest(easingType, duration, step, callback, context, userWord1, userWord2, start, end));
}

int startAnimation(int32_t easingType, int32_t duration, int32_t step, double start, double end,
                   const void* callback, intptr_t context, bool asynchronous, intptr_t userWord1,
                   intptr_t userWord2) noexcept {
  const AnimationRequest request =
      makeRequest(easingType, duration, step, callback, context, userWord1, userWord2, start, end);
  if (!asynchronous) return runAnimationRequest(request);

  auto* block = static_cast<AnimationRequest*>(HeapAlloc(animationHeap(), HEAP_ZERO_MEMORY, sizeof request));
  if (!block) return 0;
  *block = request;
  // From here the block belongs to the animation thread, which frees it.
  KernelHandle thread(CreateThread(nullptr, 0, &runAnimation, block, 0, nullptr));
  if (!thread) {
    HeapFree(animationHeap(), 0, block);
    return 0;
  }
  return 1;
}

}  // namespace engine
