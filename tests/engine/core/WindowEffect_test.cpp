// Opening and closing effects: the helper library's animateWindow names the
// frames, the host window draws them. Without a compositor the picture does
// not show the alpha, so the tests read what the window was handed: the
// frame messages (alpha and offset) through the window's message hook, and
// the places the window was moved to.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Messages.h"
#include "engine/services/Animation.h"
#include "tests/engine/core/CoreTestSupport.h"

using core_test::TestHost;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// One entry per effect message (frames, start and end) and per WM_SHOWWINDOW;
// before each frame an entry WM_MOVE with the window's place at that moment.
struct Seen {
  UINT message;
  int a;  // alpha / mode / x
  int b;  // dx / y
  int c;  // dy
};
// Global because the hook is a plain function with no object of its own. SetUp empties it, and a
// test that opens several windows must clear it between them.
std::vector<Seen> seen;
// Posts WM_CLOSE to the window at this frame number (counted from 1), 0 = never.
size_t closeAtFrame = 0;
// Starts at 0 for each test and is raised before it is compared, so a closeAtFrame of 0 never
// matches. Clearing seen does not reset it.
size_t framesSeen = 0;

// Runs inside the window's message handling, before the window acts on the message. It only
// records and returns 0, and the tests count on the window still moving and showing itself
// afterwards.
intptr_t recordHook(intptr_t window, intptr_t message, intptr_t wParam, intptr_t lParam) {
  const auto m = static_cast<UINT>(message);
  if (m == engine::XM_TRANSITIONFRAME) {
    // Where the previous frame put the window, before this one moves it.
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(window), &r);
    seen.push_back({WM_MOVE, r.left, r.top, 0});
    // The offsets travel as two signed 16-bit halves of lParam. The cast to short restores the
    // sign: -24 arrives as 0xFFE8 and would read as 65512 without it.
    seen.push_back({m, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam))});
    // Posted, not sent, so the close waits in the queue and does not run nested inside the frame
    // that is being handled.
    if (++framesSeen == closeAtFrame) PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
  } else if (m == engine::XM_TRANSITIONSTART || m == engine::XM_TRANSITIONEND || m == WM_SHOWWINDOW) {
    // For start and end, a is the mode: 0 opening, 1 closing. For WM_SHOWWINDOW it is nonzero when
    // the window is being shown.
    seen.push_back({m, static_cast<int>(wParam), 0, 0});
  }
  return 0;
}

// Keeps the order of arrival, so entry i of the frames and entry i of the WM_MOVE places belong to
// the same frame.
std::vector<Seen> only(UINT message) {
  std::vector<Seen> out;
  for (const Seen& s : seen) {
    if (s.message == message) out.push_back(s);
  }
  return out;
}

// Handles what is still queued and returns once the queue is empty, without waiting for new
// messages.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class WindowEffect : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the helper
    // library.
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    engine::helper::EngineServices services;
    // The helper gets the address of the engine's step routine, through which its effects are
    // played. It is handed over again before each test, so initialize has to succeed repeatedly.
    services.animationStepRoutine = reinterpret_cast<const void*>(&engine::runAnimationRoutine);
    services.processHeap = GetProcessHeap();
    ASSERT_EQ(engine::helper::initialize(services), 1);
    seen.clear();
    closeAtFrame = 0;
    framesSeen = 0;
    options.alpha = 255;  // layered, as the wizard
  }

  engine::AttachOptions options;
};

TEST_F(WindowEffect, TheWizardsOpeningFadesInAndRisesToWhereTheWindowRests) {
  TestHost host(options);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  // Effect 3 rises from below. Distance 0 gives the default 24 pixels, the third value 0 the
  // OutCubic curve, the fourth counts hundreds of milliseconds (300), and step 0 gives 15 ms.
  const intptr_t effect[9] = {3, 0, 0, 3, 0, 0, 1, 0, 0};
  EXPECT_EQ(host.host->showWindowAnimated(effect, 9), 1);

  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().message, engine::XM_TRANSITIONSTART);
  EXPECT_EQ(seen.back().message, engine::XM_TRANSITIONEND);
  EXPECT_EQ(seen.back().a, 0) << "opening";
  const std::vector<Seen> frames = only(engine::XM_TRANSITIONFRAME);
  ASSERT_GE(frames.size(), 3u) << "the first frame, steps of 15 ms, the last frame";
  // From 24 pixels below at alpha 0, but nothing is shown at alpha 0: the
  // window appears with the first 15 ms step of 300 (OutCubic 0.05 = 0.143).
  EXPECT_EQ(frames.front().a, 36);
  EXPECT_EQ(frames.front().b, 0);
  // At 0.143 of the way 24 * 0.857 = 20.6 pixels are left, rounded to 21; the alpha is 255 * 0.143
  // = 36.4, rounded to 36.
  EXPECT_EQ(frames.front().c, 21);
  const auto firstFrame = std::find_if(seen.begin(), seen.end(),
                                       [](const Seen& s) { return s.message == engine::XM_TRANSITIONFRAME; });
  const auto shown = std::find_if(seen.begin(), seen.end(),
                                  [](const Seen& s) { return s.message == WM_SHOWWINDOW && s.a != 0; });
  // Without this check a window that was never shown would give the end iterator, and the order
  // test below would pass for nothing.
  ASSERT_NE(shown, seen.end());
  EXPECT_LT(firstFrame, shown) << "the window is shown once it has its first frame";
  // Neighbouring frames may be equal, because alpha and offset are rounded to whole numbers.
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].a, frames[i - 1].a) << i;
    EXPECT_LE(frames[i].c, frames[i - 1].c) << i;
  }
  bool between = false;
  // A jump straight from 0 to 255 would also pass the rising check above, so one value strictly
  // between them is required.
  for (const Seen& f : frames) between = between || (f.a > 0 && f.a < 255);
  EXPECT_TRUE(between) << "a fade, not a jump";
  EXPECT_EQ(frames.back().a, 255);
  EXPECT_EQ(frames.back().c, 0);

  // The window itself went where each frame said, from 24 pixels below to its place.
  const std::vector<Seen> places = only(WM_MOVE);
  ASSERT_EQ(places.size(), frames.size());
  for (size_t i = 1; i < frames.size(); ++i) {
    // The place is read before frame i moves the window, so it shows the offset of frame i - 1.
    // The test window rests at 10, 10: after the first frame's offset of 21 it stands at 31.
    EXPECT_EQ(places[i].a, 10 + frames[i - 1].b) << i;
    EXPECT_EQ(places[i].b, 10 + frames[i - 1].c) << i;
  }
  // No later frame records where the last one put the window, so its place is read directly.
  RECT r{};
  GetWindowRect(host.hwnd, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  EXPECT_EQ(host.host->isReady(), 1);
  EXPECT_EQ(host.host->frameAlpha, 255);
}

// Effect, distance: where the opening starts and the closing ends.
struct EffectCase {
  intptr_t effect;
  intptr_t distance;
  int dx;
  int dy;
};

TEST_F(WindowEffect, EachEffectStartsAndEndsAtItsOwnSide) {
  // Distance 0 becomes 24 pixels for effects 2 and 5, while 3 and 4 use the distance given. The
  // unknown effect 77 behaves like 1, a fade without movement.
  const EffectCase cases[] = {
      {1, 0, 0, 0}, {2, 0, -24, 0}, {3, 10, 0, 10}, {4, 30, 30, 0}, {5, 0, 0, -24}, {77, 0, 0, 0},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.effect);
    seen.clear();
    TestHost host(options);
    host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
    // With a hidden alpha of 40 the starting position itself is visible, so the first frame
    // carries the full offset and not that of the first step.
    const intptr_t open[9] = {c.effect, c.distance, 0, 1, 0, 40, 1, 0, 0};
    host.host->showWindowAnimated(open, 9);
    std::vector<Seen> frames = only(engine::XM_TRANSITIONFRAME);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().a, 40) << "value 6: the alpha of the hidden end";
    EXPECT_EQ(frames.front().b, c.dx);
    EXPECT_EQ(frames.front().c, c.dy);
    EXPECT_EQ(frames.back().a, 255);
    EXPECT_EQ(frames.back().b, 0);
    EXPECT_EQ(frames.back().c, 0);

    // Drops the opening's frames, so that front and back below belong to the closing.
    seen.clear();
    const intptr_t close[8] = {c.effect, c.distance, 0, 1, 0, 0, 0, 0};
    host.host->setCloseAnimation(close);
    // Sent, not posted: the whole closing effect has played and the window is destroyed by the
    // time the call returns.
    SendMessageW(host.hwnd, WM_CLOSE, 0, 0);
    frames = only(engine::XM_TRANSITIONFRAME);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().a, 255);
    EXPECT_EQ(frames.back().a, 0) << "fades out";
    EXPECT_EQ(frames.back().b, c.dx) << "and leaves the way it came";
    EXPECT_EQ(frames.back().c, c.dy);
    EXPECT_FALSE(IsWindow(host.hwnd));
  }
}

TEST_F(WindowEffect, NoEffectShowsTheLastFrameAtOnce) {
  TestHost host(options);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  // The duration of 300 ms is still given, but effect 0 makes it irrelevant: one frame, already
  // opaque.
  const intptr_t effect[9] = {0, 0, 0, 3, 0, 0, 1, 0, 0};
  EXPECT_EQ(host.host->showWindowAnimated(effect, 9), 1);
  const std::vector<Seen> frames = only(engine::XM_TRANSITIONFRAME);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].a, 255);
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  EXPECT_EQ(host.host->isReady(), 1);
}

TEST_F(WindowEffect, StepsThatStopShortOfTheEndStillEndOnTheExactLastFrame) {
  TestHost host(options);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  // 100 ms in steps of 30 ms: the steps end at t = 0.9, linear.
  const intptr_t effect[9] = {3, 20, 1, 1, 30, 0, 1, 0, 0};
  host.host->showWindowAnimated(effect, 9);
  const std::vector<Seen> frames = only(engine::XM_TRANSITIONFRAME);
  ASSERT_GE(frames.size(), 3u);
  const Seen& lastStep = frames[frames.size() - 2];
  // At t = 0.9 the alpha is 255 * 0.9 = 229.5 and 20 * 0.1 = 2 pixels are left. A late timer may
  // skip steps, so both are bounds and not exact values.
  EXPECT_LE(lastStep.a, 230) << "the steps end at t = 0.9 or before";
  EXPECT_GE(lastStep.c, 2);
  EXPECT_EQ(frames.back().a, 255);
  EXPECT_EQ(frames.back().c, 0);
}

TEST_F(WindowEffect, AClosingThatInterruptsTheOpeningTakesOverFromItsCurrentFrame) {
  TestHost host(options);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  const intptr_t close[8] = {3, 0, 1, 2, 0, 0, 0, 0};
  host.host->setCloseAnimation(close);
  closeAtFrame = 3;
  // One second, linear, so that the opening is still far from its end when the close posted at the
  // third frame arrives.
  const intptr_t open[9] = {3, 0, 1, 10, 0, 0, 1, 0, 0};
  EXPECT_EQ(host.host->showWindowAnimated(open, 9), 1);
  pump();

  // The size stands for not found. The hook adds nothing more after pump, so the pointers into
  // seen taken below stay valid.
  size_t closeStart = seen.size();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].message == engine::XM_TRANSITIONSTART && seen[i].a == 1) closeStart = i;
  }
  ASSERT_LT(closeStart, seen.size()) << "the close played an effect";
  // The opening's last frame before the close took over.
  const Seen* lastOpening = nullptr;
  for (size_t i = 0; i < closeStart; ++i) {
    if (seen[i].message == engine::XM_TRANSITIONFRAME) lastOpening = &seen[i];
  }
  ASSERT_NE(lastOpening, nullptr);
  EXPECT_GT(lastOpening->a, 0);
  EXPECT_LT(lastOpening->a, 255);
  const Seen* firstClosing = nullptr;
  const Seen* lastFrame = nullptr;
  for (size_t i = closeStart; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].message == engine::XM_TRANSITIONEND && seen[i].a == 0) << "the opening never ends";
    if (seen[i].message != engine::XM_TRANSITIONFRAME) continue;
    if (!firstClosing) firstClosing = &seen[i];
    lastFrame = &seen[i];
  }
  ASSERT_NE(firstClosing, nullptr);
  EXPECT_EQ(firstClosing->a, lastOpening->a) << "no jump back to opaque";
  EXPECT_EQ(firstClosing->c, lastOpening->c);
  EXPECT_EQ(lastFrame->a, 0);
  // The closing still ends the full 24 pixels from the rest, although it began part of the way
  // there.
  EXPECT_EQ(lastFrame->c, 24);
  const std::vector<Seen> ends = only(engine::XM_TRANSITIONEND);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].a, 1) << "only the closing ended";
  EXPECT_FALSE(IsWindow(host.hwnd));
}

TEST_F(WindowEffect, AFrameMovesTheWindowFromItsRestAndTheEndPutsItBack) {
  TestHost host(options);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  // Shows the window without an effect, so the messages sent by hand below start from its rest at
  // 10, 10.
  host.host->showWindowAnimated(nullptr, 0);
  SendMessageW(host.hwnd, engine::XM_TRANSITIONSTART, 0, 0);
  SendMessageW(host.hwnd, engine::XM_TRANSITIONFRAME, 90, MAKELONG(0, 5));
  EXPECT_EQ(host.host->frameAlpha, 90);
  RECT r{};
  GetWindowRect(host.hwnd, &r);
  EXPECT_EQ(r.top, 15);
  // 10 - 3 = 7 and 10 + 7 = 17. Counted from the previous frame, the top would be 15 + 7 = 22.
  SendMessageW(host.hwnd, engine::XM_TRANSITIONFRAME, 120, MAKELONG(-3, 7));
  GetWindowRect(host.hwnd, &r);
  EXPECT_EQ(r.left, 7) << "offsets count from the rest, not from the last frame";
  EXPECT_EQ(r.top, 17);
  // Ends without a closing frame at alpha 255 and offset 0, so the end message itself must restore
  // both.
  SendMessageW(host.hwnd, engine::XM_TRANSITIONEND, 0, 0);
  EXPECT_EQ(host.host->frameAlpha, 255);
  GetWindowRect(host.hwnd, &r);
  EXPECT_EQ(r.top, 10) << "back where it rests";
}

}  // namespace
