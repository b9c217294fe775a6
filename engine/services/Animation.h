#pragma once
// Stepped animations: a fixed number of equally spaced steps over a duration,
// each handing an eased value to a step callback. An animation has no object
// or handle; it lives for one runAnimation call.
//
// The step callback is any routine address, called through callRoutine (its
// result is ignored) with these arguments:
//   context (only when the request's context is non-zero), t (double),
//   value (double), step count, step number from 1, address of the stop flag
//   (int32_t*, 0 on entry to the first step), user word 1, user word 2.
// The integer arguments are pointer-sized words. Storing a non-zero value
// through the stop flag ends the animation after the current step.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace engine {

// The parameters of one animation, in the order the helper library also
// uses. An asynchronous animation copies it into a zero-initialised block on
// the process heap; the animation thread frees the block. On i686 that block
// is 44 bytes: seven four-byte fields, then the two doubles.
#if !defined(_WIN64)
#pragma pack(push, 4)
#endif
struct AnimationRequest {
  int32_t easingType = 0;  // an EasingType; any other value runs one step at t = 1
  int32_t duration = 0;    // milliseconds
  int32_t step = 0;        // milliseconds between steps; must be positive
  const void* callback = nullptr;
  intptr_t context = 0;    // first callback argument when non-zero
  intptr_t userWord1 = 0;
  intptr_t userWord2 = 0;
  double start = 0.0;      // value at t = 0
  double end = 0.0;        // value at t = 1
};
#if !defined(_WIN64)
#pragma pack(pop)
static_assert(sizeof(AnimationRequest) == 44);
static_assert(offsetof(AnimationRequest, start) == 28);
#endif
static_assert(offsetof(AnimationRequest, callback) < offsetof(AnimationRequest, context));
static_assert(offsetof(AnimationRequest, userWord2) < offsetof(AnimationRequest, start));

// Runs the animation on the calling thread, keeping its messages served
// between steps. Returns the step count when all steps ran, 1 when the
// callback (or an unknown easing type) ended it early, and 0 when no step was
// run (step <= 0 or duration shorter than one step).
int runAnimationRequest(const AnimationRequest& request) noexcept;

// Thread-procedure form: `block` is a process-heap AnimationRequest, which
// is read and freed before the first step. A null block runs nothing.
// Returns as runAnimationRequest.
DWORD WINAPI runAnimation(void* block) noexcept;

// The animation routine handed to the helper library: either `block` is a
// process-heap AnimationRequest (read and freed, the other arguments
// ignored) or it is null and the fields follow by value. On i686 these are
// twelve 32-bit words (each double two words, low word first); on x64 one
// word per argument. Returns as runAnimationRequest.
intptr_t WINAPI runAnimationRoutine(AnimationRequest* block, int32_t easingType, int32_t duration, int32_t step,
                                    const void* callback, intptr_t context, intptr_t userWord1,
                                    intptr_t userWord2, double start, double end) noexcept;

// Starts an animation. Synchronous: runs it on the calling thread and returns
// runAnimationRequest's result. Asynchronous: copies the request to the
// process heap, starts a thread on runAnimation and returns 1 at once; 0 when
// the block or the thread could not be made (the animation does not run).
int startAnimation(int32_t easingType, int32_t duration, int32_t step, double start, double end,
                   const void* callback, intptr_t context = 0, bool asynchronous = false, intptr_t userWord1 = 0,
                   intptr_t userWord2 = 0) noexcept;

// Waits `microseconds` on a one-shot waitable timer while dispatching every
// message that reaches the calling thread, so a window owned by it stays
// responsive.
void waitWithMessages(int64_t microseconds) noexcept;

}  // namespace engine
