/*
 * Runs step animations against callbacks that append every call to a Recorder, then compares the
 * recorded progress, values, step numbers and threads with the expected ones. The recorder's
 * address travels as user word 1, so one set of callbacks serves every test. It also steers the
 * run: a chosen step number or two handled window messages raise the stop flag, and an event
 * reports the step at t = 1. The animation is entered directly, through a heap block, through
 * callRoutine and on its own thread. Recorders are locals, so a run has to end before its test
 * returns.
 */
#include "engine/services/Animation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "engine/services/CallRoutine.h"
#include "engine/services/RoutineArgs.h"

namespace {

struct Step {
  double t;
  double value;
  intptr_t steps;
  intptr_t number;
  intptr_t context;
  intptr_t userWord2;
  DWORD thread;
};

// What the step callbacks write to; user word 1 (or the context) carries its address.
struct Recorder {
  std::vector<Step> steps;
  intptr_t stopAtStep = 0;
  bool stopFlagWasZeroOnFirstStep = false;
  HANDLE doneEvent = nullptr;  // set on the step that sees t = 1
  void* watchedBlock = nullptr;
  // Starts as true so that a run without a first step fails the check instead of passing it.
  bool watchedBlockBusyAtFirstStep = true;
  // Set by the test window procedure while the animation runs.
  volatile LONG windowMessagesHandled = 0;
};

// Walks the process heap under its lock, because allocations by other threads would change the
// list during the walk. The result is also false when the lock cannot be taken, so a false answer
// alone does not prove that a block was freed.
bool isBusyHeapBlock(void* address) {
  HANDLE heap = GetProcessHeap();
  bool busy = false;
  if (!HeapLock(heap)) return false;
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.lpData == address) {
      busy = true;
      break;
    }
  }
  HeapUnlock(heap);
  return busy;
}

void record(Recorder* r, intptr_t context, double t, double value, intptr_t steps, intptr_t number, int32_t* stop,
            intptr_t userWord2) {
  if (number == 1) {
    r->stopFlagWasZeroOnFirstStep = (*stop == 0);
    // The heap is examined before push_back below, whose allocation may be given the very address
    // just freed and make the block look busy again.
    if (r->watchedBlock) r->watchedBlockBusyAtFirstStep = isBusyHeapBlock(r->watchedBlock);
  }
  r->steps.push_back({t, value, steps, number, context, userWord2, GetCurrentThreadId()});
  if (r->stopAtStep != 0 && number == r->stopAtStep) *stop = 1;
  // The count stays 0 except in the window test, so this stop does not affect the other runs.
  if (r->windowMessagesHandled >= 2) *stop = 1;
  // Signalled after the step is stored, so a thread that waits for the event finds the list
  // complete. The exact comparison relies on the last step giving precisely 1.0.
  if (r->doneEvent && t == 1.0) SetEvent(r->doneEvent);
}

// Declared with double parameters: on i686 each double arrives as two stack
// words, on x64 in its floating-point register or stack slot.
void WINAPI stepCallback(double t, double value, intptr_t steps, intptr_t number, int32_t* stop, intptr_t userWord1,
                         intptr_t userWord2) {
  record(reinterpret_cast<Recorder*>(userWord1), 0, t, value, steps, number, stop, userWord2);
}

// The context takes the first slot and moves every other argument back by one, so this signature
// only fits an animation started with a nonzero context.
void WINAPI stepCallbackWithContext(intptr_t context, double t, double value, intptr_t steps, intptr_t number,
                                    int32_t* stop, intptr_t userWord1, intptr_t userWord2) {
  record(reinterpret_cast<Recorder*>(userWord1), context, t, value, steps, number, stop, userWord2);
}

const void* address(auto* routine) { return reinterpret_cast<const void*>(routine); }

constexpr intptr_t kUserWord2 = 0x5eed;

// Linear from 0 to 100 unless the row says otherwise; `calls` callbacks expected.
struct RunCase {
  const char* name;
  int32_t easingType;
  int32_t duration;
  int32_t step;
  int expectedCalls;
  int expectedResult;
};

// The number of steps is duration / step, truncated: 47 / 10 gives 4 calls and the last one sees t
// = 40 / 47, about 0.85, not 1. An unknown easing makes a single call, although the step total it
// is told is still 100 / 10 = 10. A quotient or step of zero or less makes no call.
constexpr RunCase kRunCases[] = {
    {"500/20 reaches t = 1", 1, 500, 20, 25, 25},
    {"50/20 ends short of t = 1", 1, 50, 20, 2, 2},
    {"duration not a multiple", 1, 47, 10, 4, 4},
    {"unknown easing", 99, 100, 10, 1, 1},
    {"step of zero", 1, 100, 0, 0, 0},
    {"negative step", 1, 100, -5, 0, 0},
    {"duration below one step", 1, 10, 20, 0, 0},
    {"negative duration", 1, -100, 10, 0, 0},
};

TEST(Animation, StepCountsProgressAndValues) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    const int result = engine::startAnimation(c.easingType, c.duration, c.step, 0.0, 100.0, address(&stepCallback),
                                              0, false, reinterpret_cast<intptr_t>(&r), kUserWord2);
    EXPECT_EQ(result, c.expectedResult);
    ASSERT_EQ(static_cast<int>(r.steps.size()), c.expectedCalls);
    for (size_t k = 0; k < r.steps.size(); ++k) {
      const Step& s = r.steps[k];
      const intptr_t i = static_cast<intptr_t>(k) + 1;
      EXPECT_EQ(s.number, i);
      // The row with a step of zero never divides here: it expects no calls, and the assertion
      // above ends the test if there were some.
      EXPECT_EQ(s.steps, c.duration / c.step);
      EXPECT_EQ(s.userWord2, kUserWord2);
      EXPECT_EQ(s.thread, GetCurrentThreadId());
      if (c.easingType == 99) {
        EXPECT_EQ(s.t, 1.0);
        // Progress is complete, yet the value stays at 0 and does not jump to the end value 100.
        EXPECT_EQ(s.value, 0.0);
      } else {
        // Progress is measured against the duration, not the step total: step 3 of 47/10 is at 30
        // / 47, not 3 / 4.
        EXPECT_NEAR(s.t, static_cast<double>(i * c.step) / c.duration, 1e-12);
        EXPECT_NEAR(s.value, 100.0 * s.t, 1e-9);
      }
    }
    if (c.expectedCalls > 0) {
      EXPECT_TRUE(r.stopFlagWasZeroOnFirstStep);
    }
  }
}

TEST(Animation, FiveHundredByTwentyEndsOnTheEndValue) {
  Recorder r;
  engine::startAnimation(9, 500, 20, 700.0, 0.0, address(&stepCallback), 0, false, reinterpret_cast<intptr_t>(&r));
  ASSERT_EQ(r.steps.size(), 25u);
  for (size_t k = 0; k < r.steps.size(); ++k) EXPECT_NEAR(r.steps[k].t, 0.04 * static_cast<double>(k + 1), 1e-12);
  EXPECT_EQ(r.steps.back().t, 1.0);
  EXPECT_EQ(r.steps.back().value, 0.0);
  // OutCubic from 700 to 0 at t = 0.04: 700 - 700 * (1 - 0.96^3).
  EXPECT_NEAR(r.steps.front().value, 619.3152, 1e-9);
}

TEST(Animation, StopFlagAtStepThreeOfTwentyFiveGivesThreeCalls) {
  Recorder r;
  r.stopAtStep = 3;
  const int result = engine::startAnimation(1, 125, 5, 0.0, 1.0, address(&stepCallback), 0, false,
                                            reinterpret_cast<intptr_t>(&r));
  // A stopped run returns 1, not the 3 calls made or the 25 planned, while the callback is still
  // told the full total of 125 / 5 = 25.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_EQ(r.steps.back().steps, 25);
}

TEST(Animation, NonZeroContextComesFirst) {
  Recorder r;
  const intptr_t context = 0x7a11;
  engine::startAnimation(1, 20, 10, 0.0, 8.0, address(&stepCallbackWithContext), context, false,
                         reinterpret_cast<intptr_t>(&r), kUserWord2);
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].context, context);
  EXPECT_EQ(r.steps[0].t, 0.5);
  EXPECT_EQ(r.steps[0].value, 4.0);
  EXPECT_EQ(r.steps[1].steps, 2);
  EXPECT_EQ(r.steps[1].userWord2, kUserWord2);
}

// The routine the helper library calls: 0 followed by the fields by value,
// doubles passed the way a routine with double parameters takes them.
TEST(Animation, RoutineTakesTheFieldsByValue) {
  Recorder r;
  engine::RoutineArgs args;
  // A first word of 0 says that the fields follow by value; a nonzero one is taken as the address
  // of a request block, as the heap block test does.
  args.add(0);
  args.add(1);   // easing
  args.add(30);  // duration
  args.add(10);  // step
  args.add(reinterpret_cast<intptr_t>(address(&stepCallback)));
  args.add(0);  // context
  args.add(reinterpret_cast<intptr_t>(&r));
  args.add(kUserWord2);
  args.addDouble(-3.0);
  args.addDouble(3.0);
  // Eight plain words and two doubles: 8 + 2 * 2 = 12 words where a double needs two, 8 + 2 = 10
  // where it fits in one.
  EXPECT_EQ(args.words().size(), sizeof(intptr_t) == 4 ? 12u : 10u);
  EXPECT_EQ(engine::callRoutine(address(&engine::runAnimationRoutine), args.words()), 3);
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_NEAR(r.steps[0].value, -1.0, 1e-12);
  EXPECT_NEAR(r.steps[2].value, 3.0, 1e-12);
  EXPECT_EQ(r.steps[2].userWord2, kUserWord2);
}

// The block comes from the process heap, the one isBusyHeapBlock walks. Running the animation
// frees it, so the caller must neither free nor read it afterwards. Returns null when the
// allocation fails.
engine::AnimationRequest* newHeapRequest(const engine::AnimationRequest& request) {
  auto* block = static_cast<engine::AnimationRequest*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(engine::AnimationRequest)));
  if (block) *block = request;
  return block;
}

TEST(Animation, HeapBlockIsReadAndFreedBeforeTheFirstStep) {
  for (const bool throughRoutine : {false, true}) {
    SCOPED_TRACE(throughRoutine ? "helper routine" : "thread procedure");
    Recorder r;
    engine::AnimationRequest request;
    request.easingType = 1;
    request.duration = 20;
    request.step = 10;
    request.callback = address(&stepCallback);
    request.userWord1 = reinterpret_cast<intptr_t>(&r);
    request.userWord2 = kUserWord2;
    request.start = 10.0;
    request.end = 20.0;
    auto* block = newHeapRequest(request);
    ASSERT_NE(block, nullptr);
    // Shows that the walk does find a live block, so that "not busy" at the first step really
    // means freed.
    ASSERT_TRUE(isBusyHeapBlock(block));
    r.watchedBlock = block;
    intptr_t result = 0;
    if (throughRoutine) {
      // The fields after the block address are ignored.
      result = engine::callRoutine(address(&engine::runAnimationRoutine), {reinterpret_cast<intptr_t>(block), 99, 0, 0});
    } else {
      result = engine::runAnimation(block);
    }
    EXPECT_EQ(result, 2);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_FALSE(r.watchedBlockBusyAtFirstStep);
    EXPECT_EQ(r.steps[0].value, 15.0);
    EXPECT_EQ(r.steps[1].value, 20.0);
    EXPECT_EQ(r.steps[1].userWord2, kUserWord2);
  }
}

TEST(Animation, AsynchronousAnimationRunsOnItsOwnThread) {
  Recorder r;
  r.doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(r.doneEvent, nullptr);
  // An asynchronous start returns 1 at once, whatever the number of steps; the ten calls are
  // counted after the wait.
  EXPECT_EQ(engine::startAnimation(21, 100, 10, 0.0, 700.0, address(&stepCallback), 0, true,
                                   reinterpret_cast<intptr_t>(&r), kUserWord2),
            1);
  ASSERT_EQ(WaitForSingleObject(r.doneEvent, 10000), WAIT_OBJECT_0);
  CloseHandle(r.doneEvent);
  ASSERT_EQ(r.steps.size(), 10u);
  for (const Step& s : r.steps) EXPECT_NE(s.thread, GetCurrentThreadId());
  EXPECT_NEAR(r.steps[0].t, 0.1, 1e-12);
  EXPECT_NEAR(r.steps[0].value, 350.0, 1e-9);  // 700 * (1 - 2^-1)
  // This easing does not quite reach its end value: 700 * (1 - 2^-10) = 700 - 0.68359375.
  EXPECT_NEAR(r.steps.back().value, 699.31640625, 1e-9);
  EXPECT_EQ(r.steps.back().userWord2, kUserWord2);
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

// --- A synchronous animation keeps the calling thread's window served. ---

constexpr UINT kPostedMessage = WM_APP + 1;
constexpr UINT kSentMessage = WM_APP + 2;
// The window procedure finds the recorder through this pointer. It is set only while the animation
// test runs, and when it is null the two messages go to the default procedure.
Recorder* g_windowRecorder = nullptr;

LRESULT CALLBACK testWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == kPostedMessage || message == kSentMessage) && g_windowRecorder) {
    InterlockedIncrement(&g_windowRecorder->windowMessagesHandled);
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Poker {
  HWND window;
  HANDLE started;
  LRESULT sendResult = 0;
  BOOL sendOk = FALSE;
};

// Waits for the first step, so both messages arrive while the animation occupies the window's
// thread. The posted one needs that thread to fetch and dispatch it; the sent one blocks here
// until the window answers, or fails after 10 seconds instead of hanging.
DWORD WINAPI pokeWindow(void* param) {
  auto* p = static_cast<Poker*>(param);
  WaitForSingleObject(p->started, INFINITE);
  PostMessageW(p->window, kPostedMessage, 0, 0);
  DWORD_PTR result = 0;
  p->sendOk = SendMessageTimeoutW(p->window, kSentMessage, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
  p->sendResult = static_cast<LRESULT>(result);
  return 0;
}

void WINAPI signalingStepCallback(double t, double value, intptr_t steps, intptr_t number, int32_t* stop,
                                  intptr_t userWord1, intptr_t userWord2) {
  if (number == 1) SetEvent(reinterpret_cast<HANDLE>(userWord2));
  stepCallback(t, value, steps, number, stop, userWord1, userWord2);
}

TEST(Animation, SynchronousAnimationKeepsTheWindowResponsive) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &testWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"AnimationTestWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  Recorder r;
  g_windowRecorder = &r;
  Poker poker{window, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &pokeWindow, &poker, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  // Long enough never to end on its own in this test: the callback stops it
  // once both messages were handled, which can only happen during the waits.
  const int result = engine::startAnimation(1, 20000, 10, 0.0, 1.0, address(&signalingStepCallback), 0, false,
                                            reinterpret_cast<intptr_t>(&r),
                                            reinterpret_cast<intptr_t>(poker.started));
  // The thread writes its results into the local poker and uses the event, so it has to end before
  // either is read or closed.
  WaitForSingleObject(thread, 20000);
  CloseHandle(thread);
  CloseHandle(poker.started);
  g_windowRecorder = nullptr;
  DestroyWindow(window);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);

  EXPECT_EQ(result, 1);
  EXPECT_EQ(r.windowMessagesHandled, 2);
  // The full run would take 20000 / 10 = 2000 steps, so fewer means that the messages ended it.
  EXPECT_LT(r.steps.size(), 2000u);
  EXPECT_TRUE(poker.sendOk);
  EXPECT_EQ(poker.sendResult, 1);
}

}  // namespace
