// Progress bar lengths, direction and the empty range; GroupBox title places.
#include <gtest/gtest.h>

#include "engine/controls/Progress.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::alphaAt;
using controls_test::Objects;
using controls_test::pixelAt;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// Opaque, while the control's background is fully transparent, so a pixel belongs either to the
// bar or to nothing.
constexpr ArgbColor kBar = 0xFF00AFF9;

// Background, border and corner radius are all zero, which leaves the bar as the only thing drawn.
// That lets the tests measure it by counting pixels of its colour. The holder keeps the control
// for the test.
Progress* makeProgress(core_test::TestHost& host, Objects& objects, int w, int h, int position, int minimum,
                       int maximum, int vertical = 0) {
  Progress* p = objects.keep(newProgress());
  ProgressArgs args;
  args.position = position;
  args.minimum = minimum;
  args.maximum = maximum;
  args.vertical = vertical;
  args.barColorFrom = kBar;
  args.backColor = 0;
  args.borderColor = 0;
  args.cornerRadius = 0;
  EXPECT_NE(p->create(host.parentArg(), 0, 0, w, h, args), 0);
  return p;
}

// The inner width is 198, and the length is 198 * (position - minimum) / (maximum - minimum),
// rounded. 25 of 0..100 gives 49.5 and so 50; 15 in 10..20 gives 198 * 5 / 10 = 99. Position 120
// would give 238 pixels, but from x = 1 only the columns 1 to 199 exist, hence 199.
TEST(ProgressBar, LengthFollowsThePositionTable) {
  core_test::TestHost host;
  Objects objects;
  struct Case {
    int position, minimum, maximum;
    int length;  // bar pixels in a 200-pixel control (198 inside the 1-pixel inset)
  } cases[] = {
      {0, 0, 100, 0},     {25, 0, 100, 50},  {50, 0, 100, 99},  {100, 0, 100, 198},
      {120, 0, 100, 199},  // beyond the maximum: cut off by the control itself
      {15, 10, 20, 99},   {1, 0, 3, 66},     {2, 0, 3, 132},    // rounded half away from zero: 66.0, 132.0
      {5, 5, 5, 0},                                              // an empty range draws an empty bar
  };
  for (const Case& c : cases) {
    Progress* p = makeProgress(host, objects, 200, 10, c.position, c.minimum, c.maximum);
    int drawn = 0;
    // Row 5 is the middle of the 10-pixel height; each matching column adds one to the sum.
    for (int x = 0; x < 200; ++x) drawn += pixelAt(*p, x, 5) == kBar;
    EXPECT_EQ(drawn, c.length) << c.position << " in " << c.minimum << ".." << c.maximum;
    if (c.length > 0) {
      EXPECT_EQ(pixelAt(*p, 1, 5), kBar) << "the bar starts after the inset";
    }
    // Column 0 is the inset and stays transparent even when the bar is longer than the control.
    EXPECT_EQ(alphaAt(*p, 0, 5), 0u);
  }
  // 198 * 1 / 396 is exactly 0.5, the value where rounding away from zero differs from truncation;
  // the next line takes its mirror image.
  EXPECT_EQ(progressBarLength(198, 1, 0, 396), 1) << "0.5 rounds up";
  EXPECT_EQ(progressBarLength(198, -1, 0, 396), -1) << "and -0.5 down";
}

TEST(ProgressBar, VerticalBarGrowsFromTwoPixelsAboveTheBottom) {
  core_test::TestHost host;
  Objects objects;
  Progress* p = makeProgress(host, objects, 10, 100, 50, 0, 100, 1);
  // The inset leaves 98 of the 100 rows, and half of that is 49. The bar then fills rows 49 to 97,
  // so the checks below test the row just outside and the row just inside each end.
  EXPECT_EQ(p->barLength, 49);
  EXPECT_EQ(alphaAt(*p, 5, 98), 0u);
  EXPECT_EQ(pixelAt(*p, 5, 97), kBar);
  EXPECT_EQ(pixelAt(*p, 5, 49), kBar);
  EXPECT_EQ(alphaAt(*p, 5, 48), 0u);
}

TEST(ProgressBar, PositionStoreRedraws) {
  core_test::TestHost host;
  Objects objects;
  // A width of 102 leaves 100 pixels inside, so position and length are the same number: 60 covers
  // the columns 1 to 60, and column 50 turns from empty to bar.
  Progress* p = makeProgress(host, objects, 102, 10, 0, 0, 100);
  EXPECT_EQ(alphaAt(*p, 50, 5), 0u);
  p->position(60);
  EXPECT_EQ(p->barLength, 60);
  EXPECT_EQ(pixelAt(*p, 50, 5), kBar);
}

TEST(GroupBox, TitleAlignmentInterruptsTheFrameWhereTheTitleSits) {
  core_test::TestHost host;
  Objects objects;
  for (int align : {0, 1, 2}) {
    GroupBox* g = objects.keep(newGroupBox());
    GroupBoxArgs args;
    args.title = "Title";
    args.titleAlign = align;
    args.borderColor = 0xFF000000;
    ASSERT_NE(g->create(host.parentArg(), 0, 0, 200, 80, args), 0);
    ASSERT_GT(g->titleWidth, 0);
    // The frame's top edge runs through the middle of the title's height, so the title has to
    // interrupt it.
    const int frameY = g->titleHeight / 2;
    // Alignment 0 starts the title 8 pixels from the left, 1 centres it, and 2 ends it 8 pixels
    // before the right edge.
    const int titleX = align == 0 ? 8 : (align == 1 ? (200 - g->titleWidth) / 2 : 200 - g->titleWidth - 8);
    // The frame's top edge is drawn left and right of the title and not just inside its ends.
    EXPECT_EQ(pixelAt(*g, titleX - 2, frameY), 0xFF000000u) << align;
    EXPECT_EQ(pixelAt(*g, titleX + g->titleWidth + 2, frameY), 0xFF000000u) << align;
    EXPECT_NE(pixelAt(*g, titleX, frameY), 0xFF000000u) << align;
    EXPECT_EQ(pixelAt(*g, 100, 79), 0xFF000000u) << "bottom edge";
  }
}

}  // namespace
