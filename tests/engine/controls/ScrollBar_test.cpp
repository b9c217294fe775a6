// ScrollBar: clamping with its corrections, arrows, track paging with the
// repeat timer, the wheel, thumb dragging and the scroll event 20501.
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ScrollBar.h"
#include "engine/core/Messages.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// The defaulted comparison lets a test compare a whole recorded sequence at once, so a surplus,
// missing or reordered event fails too.
struct Scroll {
  intptr_t position;
  intptr_t code;
  bool operator==(const Scroll&) const = default;
};

// The first argument points to the user value given to onScroll(), and that value is the address
// of the fixture's event vector.
intptr_t recordScroll(intptr_t* user, intptr_t, intptr_t position, intptr_t code) {
  reinterpret_cast<std::vector<Scroll>*>(*user)->push_back({position, code});
  return 0;
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// A 200 x 14 horizontal bar over 0..100 with a page of 10: arrows of 14
// pixels from the theme, a track from 14 to 186.
struct ScrollFixture : ::testing::Test {
  core_test::TestHost host;
  Objects objects;
  ScrollBar* bar = nullptr;
  std::vector<Scroll> events;

  void SetUp() override {
    bar = objects.keep(newScrollBar());
    ScrollBarArgs args;
    args.pageSize = 10;
    ASSERT_NE(bar->create(host.parentArg(), 0, 0, 200, 14, args), 0);
    // The bar keeps the address of the vector, so tests empty it with clear() and never replace
    // it.
    bar->onScroll(reinterpret_cast<const void*>(&recordScroll), reinterpret_cast<intptr_t>(&events));
  }
  // The move comes before the press, as with a real mouse. y = 7 is the middle of the 14-pixel
  // bar.
  void press(int x) {
    dispatchToControl(bar->ref, WM_MOUSEMOVE, 0, at(x, 7));
    dispatchToControl(bar->ref, WM_LBUTTONDOWN, MK_LBUTTON, at(x, 7));
  }
  void release(int x) { dispatchToControl(bar->ref, WM_LBUTTONUP, 0, at(x, 7)); }
  // Stands in for the repeat timer, whose id is the bar's own reference; the KillTimer checks
  // below use the same id.
  void tick() { dispatchToControl(bar->ref, WM_TIMER, static_cast<WPARAM>(bar->ref), 0); }
};

TEST_F(ScrollFixture, PartsComeFromTheSkin) {
  EXPECT_EQ(bar->firstArrowRect.Width, 14);
  // 200 less one 14-pixel arrow is 186, and the track between the arrows is 186 - 14 = 172 pixels
  // long.
  EXPECT_EQ(bar->secondArrowRect.X, 186);
  EXPECT_EQ(bar->trackRect.X, 14);
  EXPECT_EQ(bar->trackRect.Width, 172);
  EXPECT_EQ(bar->minThumbLength, 20);
  EXPECT_EQ(bar->thumbLength, 20) << "17 pixels by the page, raised to the minimum";
  EXPECT_EQ(bar->partAt(at(5, 7)), ScrollPart::FirstArrow);
  EXPECT_EQ(bar->partAt(at(195, 7)), ScrollPart::SecondArrow);
  // At position 0 the thumb fills the 20 pixels from x = 14, so x = 20 hits it while x = 100 is
  // bare track.
  EXPECT_EQ(bar->partAt(at(20, 7)), ScrollPart::Thumb);
  EXPECT_EQ(bar->partAt(at(100, 7)), ScrollPart::Track);
  // The rows run from 0 to 13, so y = 14 is just below the bar.
  EXPECT_EQ(bar->partAt(at(100, 14)), ScrollPart::None);
}

TEST_F(ScrollFixture, StoresClampToTheRangeAndAnnounceCorrections) {
  // The highest position is the maximum less the page, 100 - 10 = 90. Storing 500 is therefore cut
  // to 90 and announced, while storing 90 itself, or any value in range, raises nothing.
  struct Case {
    int stored;
    int position;
    bool corrected;
  } cases[] = {{50, 50, false}, {500, 90, true}, {90, 90, false}, {-5, 0, true}, {0, 0, false}};
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(bar->position(c.stored), c.position);
    if (c.corrected) {
      EXPECT_EQ(events, (std::vector<Scroll>{{c.position, ScrollCode::Corrected}})) << c.stored;
    } else {
      EXPECT_TRUE(events.empty()) << c.stored;
    }
  }
  // A larger page shrinks the range.
  bar->position(80);
  events.clear();
  // The bound drops to 100 - 40 = 60, so the stored 80 no longer fits and is pulled back with a
  // correction event.
  bar->pageSize(40);
  EXPECT_EQ(bar->positionValue, 60);
  EXPECT_EQ(events, (std::vector<Scroll>{{60, 0}}));
}

TEST_F(ScrollFixture, ArrowsStepByLinesAndRepeatUntilTheirLimit) {
  press(5);
  release(5);
  EXPECT_TRUE(events.empty()) << "at the minimum the first arrow does nothing";
  bar->position(3);
  events.clear();
  // The press steps from 3 to 2 at once and the ticks give 1, 0 and 0 again. The last one finds
  // nothing left to move, still announces the position and ends the repeat.
  press(5);
  tick();
  tick();
  tick();  // reaches the minimum here and stops
  // KillTimer fails when the timer does not exist, which shows that the bar had already stopped
  // it.
  EXPECT_FALSE(KillTimer(bar->hwnd, static_cast<UINT_PTR>(bar->ref)));
  release(5);
  EXPECT_EQ(events, (std::vector<Scroll>{{2, 1}, {1, 1}, {0, 1}, {0, 1}}));

  bar->position(89);
  events.clear();
  press(195);
  press(195);  // at the upper bound: unchanged, still announced
  release(195);
  EXPECT_EQ(events, (std::vector<Scroll>{{90, 2}, {90, 2}}));
}

TEST_F(ScrollFixture, TrackPressesPageTowardsThePointer) {
  press(150);  // beyond the thumb's end
  EXPECT_EQ(events, (std::vector<Scroll>{{10, ScrollCode::PageForward}}));
  // During a track press this field holds the position under the pointer, where paging has to
  // stop.
  const int target = bar->dragOffset;
  EXPECT_GT(target, 50);
  // The limit of 20 ticks keeps the test from hanging if the position never gets there.
  for (int i = 0; i < 20 && bar->positionValue < target; ++i) tick();
  // Paging ran up to the target, and the repeat timer is gone.
  EXPECT_GE(bar->positionValue, target);
  // Each tick adds a page of 10, so the stop may overshoot the target by less than one page.
  EXPECT_LT(bar->positionValue, target + 10);
  EXPECT_FALSE(KillTimer(bar->hwnd, static_cast<UINT_PTR>(bar->ref)));
  release(150);
  for (const Scroll& s : events) EXPECT_EQ(s.code, ScrollCode::PageForward);

  events.clear();
  // Paging has moved the thumb to the right, so x = 20, which was on the thumb at position 0, is
  // now track before it.
  press(20);  // before the thumb
  EXPECT_EQ(events.front().code, ScrollCode::PageBack);
  EXPECT_EQ(events.front().position, bar->positionValue);
}

TEST_F(ScrollFixture, WheelMovesOneLineEachWay) {
  // The wheel distance is the signed high word of wParam; a negative one raises the position.
  dispatchToControl(bar->ref, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at(100, 7));
  dispatchToControl(bar->ref, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at(100, 7));
  dispatchToControl(bar->ref, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at(100, 7));
  EXPECT_EQ(events, (std::vector<Scroll>{{1, 6}, {2, 6}, {1, 6}}));
}

TEST_F(ScrollFixture, DraggingTheThumbTracksAndReleases) {
  const int start = static_cast<int>(bar->thumbRect.X) + 5;
  press(start);
  events.clear();
  dispatchToControl(bar->ref, WM_MOUSEMOVE, MK_LBUTTON, at(start + 76, 7));
  // The thumb can travel 172 - 20 = 152 pixels. A drag of 76 is half of that, and half of 0..90 is
  // 45.
  EXPECT_EQ(bar->positionValue, 45) << "half of the free track is half of the range";
  release(start + 76);
  // Code 6 marks the move during the drag and code 5 the release that ends it, both with the same
  // position.
  EXPECT_EQ(events, (std::vector<Scroll>{{45, 6}, {45, 5}}));

  // Without track events only the release is announced.
  bar->trackEvents(0);
  press(static_cast<int>(bar->thumbRect.X) + 5);
  events.clear();
  dispatchToControl(bar->ref, WM_MOUSEMOVE, MK_LBUTTON, at(20, 7));
  release(20);
  EXPECT_EQ(events, (std::vector<Scroll>{{0, 5}}));
}

TEST_F(ScrollFixture, NothingToScrollResetsAndIgnoresPresses) {
  bar->position(30);
  bar->pageSize(100, false);
  events.clear();
  // Written straight into the field, past the clamping of position(), so that it is the paint that
  // has to find and reset the stale 30.
  bar->positionValue = 30;
  dispatchToControl(bar->ref, WM_PAINT, 0, 0);
  EXPECT_EQ(bar->positionValue, 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Scroll{0, 0}));
  events.clear();
  // With a page as large as the range neither the arrow nor the track has anywhere to go, so not
  // even an unchanged position is announced.
  press(195);
  press(100);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScrollFixture, AHiddenBarMovesButRaisesNothing) {
  bar->visible(0);
  // Drops whatever hiding the bar may have recorded, so that only the store below counts.
  events.clear();
  // On a visible bar this same store raises a correction; here the value is still clamped to 90,
  // but silently.
  EXPECT_EQ(bar->position(500), 90);
  EXPECT_TRUE(events.empty());
}

}  // namespace
