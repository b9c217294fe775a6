// Input dispatch through the real window procedure: hit testing, hover,
// press, capture and clicks, window moves, double clicks, Tab navigation,
// Enter/Space/Escape, access keys and the window-level messages. Messages are
// sent to an attached engine window (kept hidden); the pointer tests at the
// end move the X server's pointer with xdotool over a shown window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/TestSupport.h"

using engine::Control;
using engine::ControlRef;
using engine::HostWindow;
using core_test::ControlPool;
using core_test::RecordingControl;
using core_test::TestHost;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Every message that reaches a recording class, across controls, in order.
struct Delivery {
  ControlRef control;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Delivery> deliveries;

// Messages the class answers with non-zero, per test.
UINT transparentMessage = 0;  // WM_NCHITTEST for transparent controls
bool refuseFocus = false;

std::wstring textSeen;

LRESULT logAll(RecordingControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  deliveries.push_back({c.ref, message, wParam, lParam});
  if (message == WM_SETTEXT && lParam) textSeen = reinterpret_cast<const wchar_t*>(lParam);
  if (message == WM_NCHITTEST && transparentMessage == WM_NCHITTEST) return 1;
  return 0;
}

LRESULT logAndAnswerHitTest(RecordingControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  deliveries.push_back({c.ref, message, wParam, lParam});
  return message == WM_NCHITTEST ? 1 : 0;
}

LRESULT logAndRefuseFocus(RecordingControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  deliveries.push_back({c.ref, message, wParam, lParam});
  return message == WM_SETFOCUS ? 1 : 0;
}

LRESULT logAndTakeKeys(RecordingControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  deliveries.push_back({c.ref, message, wParam, lParam});
  return message == WM_KEYDOWN ? 1 : 0;
}

// The deliveries of the given messages, in order.
std::vector<Delivery> only(std::initializer_list<UINT> messages) {
  std::vector<Delivery> picked;
  for (const Delivery& d : deliveries) {
    for (UINT m : messages) {
      if (d.message == m) picked.push_back(d);
    }
  }
  return picked;
}

int count(ControlRef control, UINT message) {
  int n = 0;
  for (const Delivery& d : deliveries) n += (d.control == control && d.message == message) ? 1 : 0;
  return n;
}

// Event routines: (first, args...) and a result chosen per test.
struct EventCall {
  int event;
  intptr_t first;
  intptr_t a, b, c;
};
std::vector<EventCall> events;
intptr_t eventResult = 0;

template <int Event>
intptr_t recordEvent(intptr_t first, intptr_t a, intptr_t b, intptr_t c) {
  events.push_back({Event, first, a, b, c});
  return eventResult;
}

template <int Event>
const void* routine() {
  return reinterpret_cast<const void*>(&recordEvent<Event>);
}

int eventCount(int event, intptr_t first = 0) {
  int n = 0;
  for (const EventCall& e : events) n += (e.event == event && (first == 0 || e.first == first)) ? 1 : 0;
  return n;
}

// The message hook keeps window moves and closes from running their system
// loops in the test and records them.
std::vector<Delivery> hooked;
intptr_t swallowMovesAndCloses(intptr_t, intptr_t message, intptr_t wParam, intptr_t lParam) {
  if (message == WM_NCLBUTTONDOWN || message == WM_CLOSE) {
    hooked.push_back({0, static_cast<UINT>(message), static_cast<WPARAM>(wParam), lParam});
    return 1;
  }
  return 0;
}

int hookedCount(UINT message) {
  int n = 0;
  for (const Delivery& d : hooked) n += d.message == message ? 1 : 0;
  return n;
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

engine::CreateOptions withoutMouseTrack() {
  engine::CreateOptions o;
  o.mouseTrack = 0;
  return o;
}
engine::CreateOptions withoutTabStop() {
  engine::CreateOptions o;
  o.tabStop = 0;
  return o;
}
engine::CreateOptions withoutFocus() {
  engine::CreateOptions o;
  o.focusable = 0;
  return o;
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
int packed(int x, int y) { return static_cast<int>(MAKELONG(x, y)); }

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    deliveries.clear();
    events.clear();
    hooked.clear();
    eventResult = 0;
    transparentMessage = 0;
    refuseFocus = false;
    host_ = std::make_unique<TestHost>();
    h = host_->host;
    hwnd = host_->hwnd;
    // A composed window: the control steps run. Leave tracking counts as
    // started, so that a pointer elsewhere on the screen sends no leave.
    h->releaseDrawing();
    h->tracking = 1;
    h->setMessageHook(reinterpret_cast<const void*>(&swallowMovesAndCloses), 0);
  }
  void TearDown() override {
    if (IsWindow(hwnd)) ShowWindow(hwnd, SW_HIDE);
    pool_.reset();
    host_.reset();
  }

  RecordingControl* make(intptr_t parent, int x, int y, int w, int height, const engine::CreateOptions& options = {},
                         int type = 2) {
    RecordingControl* c = pool_->make(parent, x, y, w, height, options, type);
    c->answer = &logAll;
    return c;
  }
  RecordingControl* top(int x, int y, int w, int height, const engine::CreateOptions& options = {}) {
    return make(host_->parentArg(), x, y, w, height, options);
  }
  LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, message, wParam, lParam); }
  void click(int x, int y) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
    send(WM_LBUTTONUP, 0, at(x, y));
  }

  std::unique_ptr<TestHost> host_;
  std::unique_ptr<ControlPool> pool_ = std::make_unique<ControlPool>();
  HostWindow* h = nullptr;
  HWND hwnd = nullptr;
};

// ---- Hit testing ----

TEST_F(InputTest, HitTestFindsTheTopMostQualifyingControl) {
  RecordingControl* low = top(10, 10, 100, 100);
  RecordingControl* high = top(50, 50, 100, 100);   // overlaps low from (50, 50)
  RecordingControl* child = make(high->ref, 10, 10, 20, 20);  // at (60, 60) in the window
  RecordingControl* hidden = top(0, 150, 40, 40);
  RecordingControl* disabled = top(0, 150, 40, 40);
  RecordingControl* under = top(200, 0, 50, 50);
  RecordingControl* glass = top(200, 0, 50, 50);  // alpha hit testing over `under`
  RecordingControl* holder = top(200, 100, 80, 80);
  RecordingControl* holderChild = make(holder->ref, 0, 0, 20, 20);
  RecordingControl* below = top(0, 150, 40, 40, {});
  below->setZOrder(engine::ZOrder::First);
  hidden->visible(0);
  disabled->disabled(1);
  glass->alphaHitTest(1);
  // One opaque pixel in the glass control's surface, at its local (5, 6).
  static_cast<uint8_t*>(glass->bits)[(6 * glass->w + 5) * 4 + 3] = 0xFF;
  holder->answer = &logAndAnswerHitTest;

  struct Case {
    int x, y;
    ControlRef expected;
    int localX, localY;
  };
  const Case cases[] = {
      {20, 20, low->ref, 10, 10},
      {55, 55, high->ref, 5, 5},         // the later sibling wins
      {60, 60, child->ref, 0, 0},        // the child of the control hit wins
      {79, 79, child->ref, 19, 19},
      {80, 80, high->ref, 30, 30},       // right and bottom are outside
      {10, 160, below->ref, 10, 10},     // hidden and disabled are passed over
      {205, 6, glass->ref, 5, 6},        // the opaque pixel
      {206, 6, under->ref, 6, 6},        // a transparent pixel lets the point through
      {205, 105, holderChild->ref, 5, 5},  // transparent holder: its children only
      {0, 0, 0, -1, -1},
  };
  for (const Case& k : cases) {
    int out = packed(0x7FF, 0x7FF);
    EXPECT_EQ(engine::hitTest(h->lastChild, k.x, k.y, &out), k.expected) << k.x << "," << k.y;
    if (k.expected) {
      EXPECT_EQ(out, packed(k.localX, k.localY)) << k.x << "," << k.y;
    } else {
      EXPECT_EQ(out, packed(0x7FF, 0x7FF)) << "no hit leaves the point alone";
    }
  }
  // A transparent holder with no child under the point hits nothing, not what lies below it.
  RecordingControl* underHolder = top(250, 150, 40, 40);
  underHolder->setZOrder(engine::ZOrder::First);
  EXPECT_EQ(engine::hitTest(h->lastChild, 260, 160, nullptr), 0);

  // The class sees the hit test with the local point.
  deliveries.clear();
  (void)engine::hitTest(h->lastChild, 215, 125, nullptr);
  const auto asked = only({WM_NCHITTEST});
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].control, holder->ref);
  EXPECT_EQ(asked[0].wParam, 15u);
  EXPECT_EQ(asked[0].lParam, 25);
}

TEST_F(InputTest, AlphaHitTestingStaysInsideTheSurfaceOfAPage) {
  // A Page's surface is one pixel, whatever its size.
  RecordingControl* under = top(0, 0, 100, 100);
  RecordingControl* page = make(host_->parentArg(), 0, 0, 100, 100, {}, 19);
  page->alphaHitTest(1);
  static_cast<uint8_t*>(page->bits)[3] = 0xFF;
  EXPECT_EQ(engine::hitTest(h->lastChild, 0, 0, nullptr), page->ref);
  EXPECT_EQ(engine::hitTest(h->lastChild, 90, 90, nullptr), under->ref) << "no pixel there";
}

// ---- Hover ----

TEST_F(InputTest, HoverSendsLeaveBeforeEnterAndFollowsThePointer) {
  RecordingControl* a = top(0, 0, 50, 50);
  RecordingControl* b = top(60, 0, 50, 50);
  send(WM_MOUSEMOVE, 0, at(10, 10));
  send(WM_MOUSEMOVE, 0, at(70, 20));
  send(WM_MOUSEMOVE, 0, at(200, 150));

  const auto seen = only({engine::XM_MOUSEENTER, engine::XM_MOUSELEAVE, WM_MOUSEMOVE});
  struct Expected {
    ControlRef control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Expected expected[] = {
      {a->ref, engine::XM_MOUSEENTER, static_cast<WPARAM>(packed(10, 10)), 0},
      {a->ref, WM_MOUSEMOVE, 0, packed(10, 10)},
      {a->ref, engine::XM_MOUSELEAVE, static_cast<WPARAM>(packed(10, 20)), static_cast<LPARAM>(b->ref)},
      {b->ref, engine::XM_MOUSEENTER, static_cast<WPARAM>(packed(10, 20)), static_cast<LPARAM>(a->ref)},
      {b->ref, WM_MOUSEMOVE, 0, packed(10, 20)},
      {b->ref, engine::XM_MOUSELEAVE, static_cast<WPARAM>(packed(200, 150)), 0},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].control, expected[i].control) << i;
    EXPECT_EQ(seen[i].message, expected[i].message) << i;
    EXPECT_EQ(seen[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(seen[i].lParam, expected[i].lParam) << i;
  }
  EXPECT_EQ(h->hoveredControl, 0);
  EXPECT_FALSE(a->state & engine::ControlState::Hover);

  // Leaving the window drops the hover.
  send(WM_MOUSEMOVE, 0, at(10, 10));
  EXPECT_TRUE(a->state & engine::ControlState::Hover);
  send(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(h->hoveredControl, 0);
  EXPECT_EQ(h->tracking, 0);
  EXPECT_FALSE(a->state & engine::ControlState::Hover);
}

// ---- Press, release, capture, clicks, window moves ----

TEST_F(InputTest, ClickNeedsPressAndReleaseOnTheSameControl) {
  RecordingControl* a = top(4, 0, 46, 50);
  RecordingControl* b = top(60, 0, 50, 50);
  a->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  b->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);

  click(10, 12);
  EXPECT_EQ(eventCount(engine::XM_CLICK, a->ref), 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, 6) << "relative to the control";
  EXPECT_EQ(events[0].b, 12);
  EXPECT_EQ(h->focusedControl, a->ref) << "a press gives the focus";
  EXPECT_EQ(count(a->ref, WM_SETFOCUS), 1);
  const auto down = only({WM_LBUTTONDOWN});
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].wParam, 1u);
  EXPECT_EQ(h->pressed, 0);
  EXPECT_EQ(h->capturedControl, 0);

  // Press on a, move over b, release on b: moves stay with a; no click.
  deliveries.clear();
  events.clear();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
  EXPECT_EQ(h->pressed, 1);
  EXPECT_EQ(h->capturedControl, a->ref);
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_TRUE(a->state & engine::ControlState::Pressed);
  send(WM_MOUSEMOVE, MK_LBUTTON, at(70, 5));
  EXPECT_EQ(count(b->ref, WM_MOUSEMOVE), 0);
  ASSERT_EQ(count(a->ref, WM_MOUSEMOVE), 1);
  EXPECT_EQ(only({WM_MOUSEMOVE})[0].lParam, packed(66, 5)) << "relative to the pressed control";
  send(WM_LBUTTONUP, 0, at(70, 5));
  EXPECT_TRUE(events.empty()) << "no click anywhere";
  EXPECT_EQ(count(a->ref, WM_LBUTTONUP), 1);
  EXPECT_FALSE(a->state & engine::ControlState::Pressed);
  const auto moves = only({engine::XM_MOUSELEAVE, engine::XM_MOUSEENTER});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].control, a->ref);
  EXPECT_EQ(moves[0].lParam, static_cast<LPARAM>(b->ref));
  EXPECT_EQ(moves[1].control, b->ref);
  EXPECT_EQ(moves[1].lParam, static_cast<LPARAM>(a->ref));
  EXPECT_EQ(h->pressed, 0);
  EXPECT_NE(GetCapture(), hwnd);

  // Press on b, release on a: b's press is abandoned.
  events.clear();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(70, 5));
  send(WM_LBUTTONUP, 0, at(10, 10));
  EXPECT_TRUE(events.empty());
}

TEST_F(InputTest, PressesOnEmptyAreasAndUntrackedControlsMoveTheWindow) {
  RecordingControl* logo = top(0, 0, 50, 50, withoutMouseTrack());
  logo->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);

  struct Case {
    int x, y;
    int movable;
    int moves;
  };
  const Case cases[] = {
      {100, 100, 1, 1},  // empty area of a movable window
      {100, 100, 0, 0},
      {10, 10, 1, 1},    // a control that does not track the mouse
      {10, 10, 0, 0},
  };
  for (const Case& k : cases) {
    hooked.clear();
    h->dragMove(k.movable);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(k.x, k.y));
    EXPECT_EQ(hookedCount(WM_NCLBUTTONDOWN), k.moves) << k.x << " movable " << k.movable;
    if (k.moves) {
      EXPECT_EQ(hooked[0].wParam, static_cast<WPARAM>(HTCAPTION));
      POINT screen{k.x, k.y};
      ClientToScreen(hwnd, &screen);
      EXPECT_EQ(hooked[0].lParam, MAKELPARAM(screen.x, screen.y));
    }
    EXPECT_EQ(h->pressed, 0) << "nothing is captured";
    send(WM_LBUTTONUP, 0, at(k.x, k.y));
  }
  EXPECT_EQ(count(logo->ref, WM_LBUTTONDOWN), 0) << "the press is the window's";
  // The release over the pressed control still clicks it.
  EXPECT_EQ(eventCount(engine::XM_CLICK, logo->ref), 2);

  // Releasing on an empty area after pressing there clicks nothing.
  events.clear();
  click(100, 100);
  EXPECT_TRUE(events.empty());
}

TEST_F(InputTest, HandledEventsStopTheDefaultProcessing) {
  RecordingControl* a = top(0, 0, 50, 50);
  const auto& window = engine::hostWindowMethods();

  // A click routine that answers 1 keeps the class from seeing the click.
  a->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  eventResult = 1;
  click(10, 10);
  EXPECT_EQ(eventCount(engine::XM_CLICK), 1);
  EXPECT_EQ(count(a->ref, engine::XM_CLICK), 0);
  eventResult = 0;
  click(10, 10);
  EXPECT_EQ(count(a->ref, engine::XM_CLICK), 1);

  // A window-level press routine that answers 1 keeps the press from the controls.
  deliveries.clear();
  window.onLButtonDown(h->ref, routine<WM_LBUTTONDOWN>(), 0);
  eventResult = 1;
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
  EXPECT_EQ(count(a->ref, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(h->pressed, 0);
  ASSERT_EQ(eventCount(WM_LBUTTONDOWN, reinterpret_cast<intptr_t>(hwnd)), 1);
  EXPECT_EQ(events.back().a, 10);
  eventResult = 0;

  // A window that is not composed yet passes nothing to its controls.
  h->holdDrawing();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
  send(WM_MOUSEMOVE, 0, at(10, 10));
  EXPECT_EQ(count(a->ref, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(count(a->ref, WM_MOUSEMOVE), 0);
}

TEST_F(InputTest, DoubleClickPressesWithTheMarkerAndTogglesMaximiseInTheCaption) {
  TestHost maximisable({}, WS_POPUP | WS_MAXIMIZEBOX);
  HostWindow* m = maximisable.host;
  ASSERT_TRUE(m->captionButtons & engine::Caption::Maximize);
  m->releaseDrawing();
  m->tracking = 1;
  m->captionHeight = 30;
  m->setMessageHook(reinterpret_cast<const void*>(&swallowMovesAndCloses), 0);
  engine::hostWindowMethods().onLButtonDown(m->ref, routine<WM_LBUTTONDOWN>(), 0);
  make(maximisable.parentArg(), 100, 100, 50, 50);
  RecordingControl* title = make(maximisable.parentArg(), 30, 0, 100, 30);
  RecordingControl* icon = make(maximisable.parentArg(), 0, 0, 16, 16);
  m->titleControl = title->ref;
  m->iconControl = icon->ref;
  auto dblclk = [&](int x, int y) { SendMessageW(maximisable.hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(x, y)); };

  // On a control: a press with the marker, then the double click.
  dblclk(110, 110);
  const auto seen = only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(seen[1].wParam, 1u);
  EXPECT_EQ(seen[1].lParam, packed(10, 10));
  ASSERT_EQ(eventCount(WM_LBUTTONDOWN), 1) << "the window's press event runs for the double click's press";
  SendMessageW(maximisable.hwnd, WM_LBUTTONUP, 0, at(110, 110));

  // In the caption band on empty space or the title: maximise, then restore.
  ASSERT_FALSE(IsZoomed(maximisable.hwnd));
  dblclk(200, 10);
  EXPECT_TRUE(IsZoomed(maximisable.hwnd));
  dblclk(50, 10);
  EXPECT_FALSE(IsZoomed(maximisable.hwnd));
  EXPECT_EQ(count(title->ref, WM_LBUTTONDOWN), 0);
  ShowWindow(maximisable.hwnd, SW_HIDE);
  // Below the caption band it is an ordinary press.
  hooked.clear();
  dblclk(200, 150);
  EXPECT_FALSE(IsZoomed(maximisable.hwnd));
  EXPECT_EQ(hookedCount(WM_NCLBUTTONDOWN), 0) << "a double click's press is no window move";
  // On the icon: the window is asked to close.
  dblclk(5, 5);
  pump();
  EXPECT_EQ(hookedCount(WM_CLOSE), 1);

  // Without a maximise button the caption band is ordinary space.
  TestHost plain;
  plain.host->releaseDrawing();
  plain.host->captionHeight = 30;
  SendMessageW(plain.hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(200, 10));
  EXPECT_FALSE(IsZoomed(plain.hwnd));
  EXPECT_FALSE(IsWindowVisible(plain.hwnd));
}

// ---- Keyboard ----

TEST_F(InputTest, TabWalksTheTabOrderSkippingWhatCannotTakeTheFocusAndWraps) {
  RecordingControl* first = top(0, 0, 10, 10);
  RecordingControl* disabled = top(0, 0, 10, 10);
  RecordingControl* hidden = top(0, 0, 10, 10);
  RecordingControl* noTabStop = top(0, 0, 10, 10, withoutTabStop());
  RecordingControl* unfocusable = top(0, 0, 10, 10, withoutFocus());
  RecordingControl* refusing = top(0, 0, 10, 10);
  RecordingControl* last = top(0, 0, 10, 10);
  disabled->disabled(1);
  hidden->visible(0);
  refusing->answer = &logAndRefuseFocus;

  struct Step {
    ControlRef focused;
  };
  const Step steps[] = {{first->ref}, {last->ref}, {first->ref}, {last->ref}};
  for (const Step& s : steps) {
    send(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(h->focusedControl, s.focused);
  }
  EXPECT_EQ(h->focusFrameControl, last->ref) << "keyboard focus draws the frame";
  EXPECT_TRUE(last->state & engine::ControlState::Focused);
  EXPECT_FALSE(first->state & engine::ControlState::Focused);
  EXPECT_FALSE(refusing->state & engine::ControlState::Focused) << "lost it again to the next control";
  for (RecordingControl* skipped : {disabled, hidden, noTabStop, unfocusable}) {
    EXPECT_EQ(count(skipped->ref, WM_SETFOCUS), 0);
  }
  EXPECT_EQ(count(refusing->ref, WM_SETFOCUS), 2) << "asked each time and skipped";
  const auto asked = only({WM_SETFOCUS});
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].wParam, 1u) << "cause: keyboard";
  EXPECT_EQ(asked[0].lParam, static_cast<LPARAM>(first->ref));

  // The only control that qualifies keeps the focus.
  last->disabled(1);
  refusing->disabled(1);
  send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(h->focusedControl, first->ref);
  send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(h->focusedControl, first->ref);
}

TEST_F(InputTest, ShiftTabWalksTheTabOrderBackwards) {
  RecordingControl* first = top(0, 0, 10, 10);
  RecordingControl* skipped = top(0, 0, 10, 10);
  RecordingControl* middle = top(0, 0, 10, 10);
  RecordingControl* last = top(0, 0, 10, 10);
  skipped->disabled(1);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  // From nothing focused the walk starts at the end, then wraps from the first to the last.
  const ControlRef expected[] = {last->ref, middle->ref, first->ref, last->ref};
  for (const ControlRef focused : expected) {
    send(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(h->focusedControl, focused);
  }
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(h->focusedControl, first->ref) << "without Shift, forwards again";
  EXPECT_EQ(count(skipped->ref, WM_SETFOCUS), 0);
}

TEST_F(InputTest, EnterAndSpaceClickTheFocusedControlAndEscapeClosesWhenAsked) {
  RecordingControl* a = top(0, 0, 10, 10);
  a->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(events.empty()) << "nothing focused";
  send(WM_KEYDOWN, VK_TAB, 0);
  send(WM_KEYDOWN, VK_RETURN, 0);
  send(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(eventCount(engine::XM_CLICK, a->ref), 2);

  send(WM_KEYDOWN, VK_ESCAPE, 0);
  pump();
  EXPECT_EQ(hookedCount(WM_CLOSE), 0);
  h->escapeToClose(1);
  send(WM_KEYDOWN, VK_ESCAPE, 0);
  pump();
  EXPECT_EQ(hookedCount(WM_CLOSE), 1);

  // A control that takes the key, or a window routine that handles it, stops the step.
  a->answer = &logAndTakeKeys;
  send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(eventCount(engine::XM_CLICK), 2);
  a->answer = &logAll;
  engine::hostWindowMethods().onKeyDown(h->ref, routine<WM_KEYDOWN>(), 0);
  eventResult = 1;
  send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(eventCount(engine::XM_CLICK), 2);
  ASSERT_EQ(eventCount(WM_KEYDOWN), 1);
  EXPECT_EQ(events.back().a, VK_RETURN);
}

// A page slid out of the window, and a control outside the parent that clips
// it: neither Tab, nor Enter, Space, other keys or access keys reach what the
// user cannot see.
TEST_F(InputTest, ControlsOutOfViewTakeNeitherTheFocusByTabNorKeys) {
  RecordingControl* shown = top(0, 0, 10, 10);
  RecordingControl* page = make(host_->parentArg(), 0, 20, 300, 180, withoutTabStop(), 19);  // a Page
  RecordingControl* onPage = make(page->ref, 10, 10, 60, 24);
  RecordingControl* frame = top(100, 0, 20, 20, withoutTabStop());
  RecordingControl* clipped = make(frame->ref, 30, 0, 10, 10);
  for (RecordingControl* c : {shown, onPage, clipped}) c->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  send(engine::XM_ACCESSKEY, onPage->ref, 'k');

  // In view, the button on the page takes the focus, Enter and its access key.
  send(WM_KEYDOWN, VK_TAB, 0);
  send(WM_KEYDOWN, VK_TAB, 0);
  ASSERT_EQ(h->focusedControl, onPage->ref);
  send(WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(hwnd, WM_SYSCHAR, 'k', 0);
  EXPECT_EQ(eventCount(engine::XM_CLICK, onPage->ref), 2);

  // The page slides out while its button has the focus: keys to it are ignored.
  page->left(400);
  ASSERT_GE(onPage->absLeft, 300) << "the page is outside the 300-pixel window";
  deliveries.clear();
  events.clear();
  for (int key : {VK_RETURN, VK_SPACE, int{'A'}}) send(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  send(WM_CHAR, 'a', 0);
  send(WM_KEYUP, 'A', 0);
  SendMessageW(hwnd, WM_SYSCHAR, 'k', 0);
  EXPECT_TRUE(events.empty()) << "no click";
  for (UINT message : {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSCHAR}) EXPECT_EQ(count(onPage->ref, message), 0) << message;

  // Tab walks past what is out of view, from the control that had the focus.
  for (int i = 0; i < 3; ++i) {
    send(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(h->focusedControl, shown->ref);
  }
  EXPECT_EQ(count(onPage->ref, WM_SETFOCUS), 0);
  EXPECT_EQ(count(clipped->ref, WM_SETFOCUS), 0);
  send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(eventCount(engine::XM_CLICK, shown->ref), 1);

  // Back in view, it takes them again.
  page->left(0);
  send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(h->focusedControl, onPage->ref);
}

TEST_F(InputTest, AccessKeysClickTheFirstVisibleEnabledMatchIgnoringCase) {
  RecordingControl* hiddenD = top(0, 0, 10, 10);
  RecordingControl* d = top(0, 0, 10, 10);
  RecordingControl* e = top(0, 0, 10, 10);
  for (RecordingControl* c : {hiddenD, d, e}) c->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  EXPECT_EQ(send(engine::XM_ACCESSKEY, hiddenD->ref, 'D'), 1);
  send(engine::XM_ACCESSKEY, d->ref, 'D');
  send(engine::XM_ACCESSKEY, e->ref, 'e');
  hiddenD->visible(0);

  struct Case {
    WPARAM character;
    ControlRef clicked;
  };
  const Case cases[] = {{'d', d->ref}, {'D', d->ref}, {'E', e->ref}, {'x', 0}};
  for (const Case& k : cases) {
    events.clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_SYSCHAR, k.character, 0), 0);
    if (k.clicked) {
      ASSERT_EQ(events.size(), 1u) << static_cast<char>(k.character);
      EXPECT_EQ(events[0].first, k.clicked);
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
  // A new code replaces the old one; 0 removes the entry.
  send(engine::XM_ACCESSKEY, d->ref, 'F');
  events.clear();
  SendMessageW(hwnd, WM_SYSCHAR, 'd', 0);
  EXPECT_TRUE(events.empty());
  ASSERT_NE(h->accessKeys, nullptr);
  EXPECT_EQ(h->accessKeys->size(), 3u);
  send(engine::XM_ACCESSKEY, e->ref, 0);
  EXPECT_EQ(h->accessKeys->size(), 2u);
  // A destroyed control leaves the table.
  d->destroy();
  EXPECT_EQ(h->accessKeys->size(), 1u);

  // The focused control sees the character first.
  send(WM_KEYDOWN, VK_TAB, 0);
  deliveries.clear();
  SendMessageW(hwnd, WM_SYSCHAR, 'q', 0);
  EXPECT_EQ(only({WM_SYSCHAR}).size(), 1u);
}

// ---- The other window messages ----

TEST_F(InputTest, RightButtonWheelKeysAndCharactersReachTheirControls) {
  RecordingControl* a = top(0, 0, 50, 50);
  RecordingControl* b = top(60, 0, 50, 50);
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));  // focus a
  send(WM_LBUTTONUP, 0, at(5, 5));
  send(WM_MOUSEMOVE, 0, at(70, 7));             // hover b
  deliveries.clear();

  send(WM_RBUTTONDOWN, MK_RBUTTON, at(70, 7));
  send(WM_RBUTTONUP, 0, at(70, 7));
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at(500, 500));
  send(WM_KEYUP, 'A', 0x1234);
  send(WM_CHAR, 'a', 0x5678);
  struct Expected {
    ControlRef control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Expected expected[] = {
      {b->ref, WM_RBUTTONDOWN, MK_RBUTTON, packed(10, 7)},
      {b->ref, WM_RBUTTONUP, 0, packed(10, 7)},
      {a->ref, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), packed(10, 7)},  // the pointer's place, to the focus
      {a->ref, WM_KEYUP, 'A', 0x1234},
      {a->ref, WM_CHAR, 'a', 0x5678},
  };
  const auto seen = only({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYUP, WM_CHAR});
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].control, expected[i].control) << i;
    EXPECT_EQ(seen[i].message, expected[i].message) << i;
    EXPECT_EQ(seen[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(seen[i].lParam, expected[i].lParam) << i;
  }

  // Window routines that handle them keep them from the controls.
  const auto& window = engine::hostWindowMethods();
  window.onRButtonDown(h->ref, routine<WM_RBUTTONDOWN>(), 0);
  window.onMouseWheel(h->ref, routine<WM_MOUSEWHEEL>(), 0);
  window.onChar(h->ref, routine<WM_CHAR>(), 0);
  eventResult = 1;
  deliveries.clear();
  EXPECT_EQ(SendMessageW(hwnd, WM_RBUTTONDOWN, 0, at(70, 7)), 1);
  send(WM_MOUSEWHEEL, 0, 0);
  send(WM_CHAR, 'z', 0);
  EXPECT_TRUE(only({WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_CHAR}).empty());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].a, 10) << "right-button events report the hover point";
  EXPECT_EQ(events[2].a, 'z');
}

TEST_F(InputTest, ActivationEventsAndDeactivationEndsAPress) {
  RecordingControl* a = top(0, 0, 50, 50);
  const auto& window = engine::hostWindowMethods();
  window.onFirstActivate(h->ref, routine<engine::XM_WINDOWACTIVATED>(), 0);
  window.onActivate(h->ref, routine<WM_ACTIVATE>(), 0);
  window.onDeactivate(h->ref, routine<engine::XM_WINDOWDEACTIVATED>(), 0);
  send(WM_ACTIVATE, WA_ACTIVE, 0);
  send(WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(eventCount(engine::XM_WINDOWACTIVATED), 1);
  // The default handling may activate the window for real as well: every activation counts.
  EXPECT_GE(eventCount(WM_ACTIVATE), 2);
  EXPECT_EQ(h->everActivated, 1);

  send(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  ASSERT_EQ(h->pressed, 1);
  send(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(count(a->ref, WM_LBUTTONUP), 1);
  EXPECT_FALSE(a->state & engine::ControlState::Pressed);
  EXPECT_EQ(h->pressed, 0);
  EXPECT_EQ(h->capturedControl, 0);
  EXPECT_EQ(h->pressTarget, 0);
  EXPECT_EQ(eventCount(engine::XM_WINDOWDEACTIVATED), 1);
}

TEST_F(InputTest, WindowMessagesRaiseTheirWindowEvents) {
  const auto& window = engine::hostWindowMethods();
  window.onMove(h->ref, routine<WM_MOVE>(), 0);
  window.onHotKey(h->ref, routine<WM_HOTKEY>(), 0);
  window.onTrayNotify(h->ref, routine<engine::XM_TRAYNOTIFY>(), 0);
  window.onShow(h->ref, routine<WM_SHOWWINDOW>(), 0);
  window.onHide(h->ref, routine<engine::XM_HIDE>(), 0);
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int event;
    intptr_t a, b, c;
  };
  const Case cases[] = {
      {WM_MOVE, 0, MAKELPARAM(-5, 40), WM_MOVE, -5, 40, 0},
      {WM_HOTKEY, 7, MAKELPARAM(MOD_ALT, 'K'), WM_HOTKEY, 7, MOD_ALT, 'K'},
      {engine::XM_TRAYNOTIFY, 1, WM_LBUTTONUP, static_cast<int>(engine::XM_TRAYNOTIFY), WM_LBUTTONUP, 0, 0},
      {WM_SHOWWINDOW, 1, 0, WM_SHOWWINDOW, 0, 0, 0},
      {WM_SHOWWINDOW, 0, 0, static_cast<int>(engine::XM_HIDE), 0, 0, 0},
  };
  for (const Case& k : cases) {
    events.clear();
    send(k.message, k.wParam, k.lParam);
    ASSERT_EQ(events.size(), 1u) << k.message;
    EXPECT_EQ(events[0].event, k.event);
    EXPECT_EQ(events[0].first, reinterpret_cast<intptr_t>(hwnd));
    if (k.event == WM_SHOWWINDOW || k.event == static_cast<int>(engine::XM_HIDE)) continue;
    EXPECT_EQ(events[0].a, k.a) << k.message;
    EXPECT_EQ(events[0].b, k.b) << k.message;
    EXPECT_EQ(events[0].c, k.c) << k.message;
  }
}

TEST_F(InputTest, StyleChangesNeverGiveTheWindowASystemFrame) {
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_CAPTION);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & (WS_BORDER | WS_DLGFRAME), 0);
}

// The icon control's class appends operations after the base table; the
// fourth takes the new icon's handle.
std::vector<intptr_t> iconsTaken;
void takeIcon(ControlRef, intptr_t handle) noexcept { iconsTaken.push_back(handle); }

struct ImageBoxLikeMethods {
  engine::ControlMethods base;
  void (*appended[4])(ControlRef, intptr_t) noexcept;
};

TEST_F(InputTest, TitleAndIconControlsFollowTheWindowTextAndSmallIcon) {
  RecordingControl* title = top(20, 0, 100, 20);
  h->titleControl = title->ref;
  SetWindowTextW(hwnd, L"\u5b89\u88c5");
  const auto seen = only({WM_SETTEXT});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wParam, 0u) << "UTF-16 text";
  EXPECT_EQ(textSeen, L"\u5b89\u88c5");

  static ImageBoxLikeMethods table{engine::controlMethods(), {nullptr, nullptr, nullptr, &takeIcon}};
  table.base.handleMessage = core_test::recordingMethods().handleMessage;
  table.base.object.release = core_test::recordingMethods().object.release;
  RecordingControl* icon = make(host_->parentArg(), 0, 0, 16, 16, {}, 3);
  icon->header.methods = &table.base.object;
  h->iconControl = icon->ref;
  const HICON hand = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  iconsTaken.clear();
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hand));
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hand));
  ASSERT_EQ(iconsTaken.size(), 1u) << "only the small icon";
  EXPECT_EQ(iconsTaken[0], reinterpret_cast<intptr_t>(hand));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), hand)
      << "the window stores it as well";
}

}  // namespace

// ---- The pointer of the X server ----

using testing_support::xdotool;

// Pumps the window's messages until `done` holds or a few seconds passed.
template <class Condition>
bool pumpUntil(Condition done) {
  for (int i = 0; i < 300 && !done(); ++i) {
    pump();
    Sleep(10);
  }
  return done();
}

TEST_F(InputTest, PointerMovesAndClicksFromTheXServerReachTheControls) {
  h->tracking = 0;
  // A corner of the screen where the other test executables show no windows,
  // above everything in case one does.
  MoveWindow(hwnd, 1500, 800, 300, 200, FALSE);
  engine::CreateOptions handCursor;
  handCursor.cursorId = 32649;  // IDC_HAND
  RecordingControl* a = top(20, 20, 100, 80, handCursor);
  RecordingControl* b = top(170, 20, 100, 80);
  for (RecordingControl* c : {a, b}) c->onEvent<engine::XM_CLICK>(routine<engine::XM_CLICK>(), 0);
  h->showWindowAnimated(nullptr, 0);
  h->topMost(true);
  SetForegroundWindow(hwnd);
  pump();

  // Over a (client 60, 50): hovered, with its cursor.
  ASSERT_TRUE(xdotool(L"mousemove 1560 850"));
  ASSERT_TRUE(pumpUntil([&] { return h->hoveredControl == a->ref; })) << "the pointer never reached the control";
  EXPECT_EQ(h->tracking, 1);
  EXPECT_EQ(GetCursor(), a->cursor);
  // A transition end sets the cursor of the control under the pointer again.
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
  send(engine::XM_TRANSITIONEND, 0, 0);
  EXPECT_EQ(GetCursor(), a->cursor);

  // A click on a.
  ASSERT_TRUE(xdotool(L"click 1"));
  ASSERT_TRUE(pumpUntil([&] { return eventCount(engine::XM_CLICK) == 1; }));
  EXPECT_EQ(events[0].first, a->ref);
  EXPECT_EQ(events[0].a, 40) << "relative to the control";
  EXPECT_EQ(events[0].b, 30);

  // Press on a, release over b: no click, b is hovered afterwards.
  deliveries.clear();
  ASSERT_TRUE(xdotool(L"mousedown 1 mousemove 1700 850 mouseup 1"));
  ASSERT_TRUE(pumpUntil([&] { return count(a->ref, WM_LBUTTONUP) == 1 && h->hoveredControl == b->ref; }));
  pump();
  EXPECT_EQ(eventCount(engine::XM_CLICK), 1);
  EXPECT_EQ(h->pressed, 0);

  // Out of the window: leave tracking drops the hover.
  ASSERT_TRUE(xdotool(L"mousemove 1450 750"));
  EXPECT_TRUE(pumpUntil([&] { return h->hoveredControl == 0 && h->tracking == 0; }));
  EXPECT_FALSE(b->state & engine::ControlState::Hover);
}
