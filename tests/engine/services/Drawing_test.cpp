/*
 * Draws into small off-screen canvases and checks the pixels, or asks GDI+ for the geometry and
 * compares it with what the drawing functions report. A global environment registered at start-up
 * surrounds all tests, and small owner types release fonts and formats. The text tests share a
 * fixture that first selects no helper library, so that GDI+ itself draws the text; one test then
 * loads the library and selects it. Colours are compared exactly where the drawing is solid and
 * with a tolerance where blending or blurring rounds them.
 */
#include "engine/services/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/services/PaintSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using paint_support::Box;
using paint_support::Canvas;
using paint_support::Pixel;

namespace {

// The variable exists only so that its initializer registers the environment before the tests run;
// GoogleTest takes ownership of the object.
const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

using namespace Gdiplus::DllExports;

// Owns the font and deletes it at the end of the scope, so it must not be copied. The pointer can
// be null when the font cannot be created, which tests check before drawing.
struct OwnedFont {
  GpFont* font;
  explicit OwnedFont(float size, int style = 0) : font(createFont(L"WenQuanYi Micro Hei", size, style)) {}
  ~OwnedFont() { deleteFont(&font); }
};

struct OwnedFormat {
  GpStringFormat* format;
  explicit OwnedFormat(int flags = kFormatNoWrap) : format(createStringFormat(flags)) {}
  ~OwnedFormat() { deleteStringFormat(&format); }
};

// Adds the tolerance on either side instead of subtracting, because an unsigned difference such as
// 3 - 255 would wrap to a huge number.
bool within(unsigned value, unsigned expected, unsigned tolerance) {
  return value + tolerance >= expected && value <= expected + tolerance;
}

}  // namespace

// The last argument is the side of the square around each corner arc, so 10 gives a radius of 5.
// The right arcs then end at 89 + 10 = 99 and the bottom ones at 19 + 10 = 29.
TEST(RoundRectPath, RightAndBottomArcsSitOnePixelInside) {
  gp::UniquePath path = roundRectPath({0, 0, 100, 30}, 10);
  ASSERT_NE(path, nullptr);

  Gdiplus::RectF bounds;
  ASSERT_EQ(GdipGetPathWorldBounds(path.get(), &bounds, nullptr, nullptr), Gdiplus::Ok);
  EXPECT_FLOAT_EQ(bounds.X, 0);
  EXPECT_FLOAT_EQ(bounds.Y, 0);
  EXPECT_FLOAT_EQ(bounds.X + bounds.Width, 99);  // right arcs in the square at x = 89
  EXPECT_FLOAT_EQ(bounds.Y + bounds.Height, 29);  // bottom arcs in the square at y = 19

  int count = 0;
  ASSERT_EQ(GdipGetPointCount(path.get(), &count), Gdiplus::Ok);
  std::vector<Gdiplus::PointF> points(count);
  ASSERT_EQ(GdipGetPathPoints(path.get(), points.data(), count), Gdiplus::Ok);
  // Start and end of each quarter arc, in the order the corners are added.
  const Gdiplus::PointF arcEnds[] = {{0, 5}, {5, 0}, {94, 0}, {99, 5}, {99, 24}, {94, 29}, {5, 29}, {0, 24}};
  // Counts the arc ends met so far. The path also holds the control points of its curves, which
  // match nothing and are passed over, so only the order of the ends matters.
  size_t next = 0;
  for (const Gdiplus::PointF& p : points) {
    if (next < std::size(arcEnds) && std::fabs(p.X - arcEnds[next].X) < 0.01f &&
        std::fabs(p.Y - arcEnds[next].Y) < 0.01f) {
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(arcEnds)) << "arc end " << next << " not found in order";
}

TEST(RoundRectPath, FillStaysWithinWidthByHeightPixels) {
  Canvas canvas(110, 40);
  fillRoundRect(canvas.graphics(), {0, 0, 100, 30}, 10.9f, 0xFF0000FF);
  const Box ink = canvas.inkBox();
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.top, 0);
  // The ink box includes its last pixel, so a right edge below 100 means at most 100 columns are
  // touched, even with a fractional corner size.
  EXPECT_LT(ink.right, 100);
  EXPECT_LT(ink.bottom, 30);
  EXPECT_EQ(canvas.at(50, 15).argb, 0xFF0000FFu);
  EXPECT_EQ(canvas.at(0, 0).a(), 0u);  // the corner is rounded off
}

TEST(MeasureCharRange, WidthIsTwoPixelsWiderThanGdiplusReports) {
  Canvas canvas(8, 8);
  OwnedFont font(20);
  OwnedFormat format;
  ASSERT_NE(font.font, nullptr);
  const wchar_t* text = L"\u4E2D\u6587 text";
  const RectF layout{0, 0, 400, 100};

  // The three ranges cover two Chinese characters, a Chinese character with the space after it,
  // and two Latin letters.
  for (int first : {0, 1, 3}) {
    RectF ours;
    GpRegion* kept = nullptr;
    ASSERT_TRUE(measureCharRange(canvas.graphics(), text, font.font, format.format, first, 2, layout, &ours, &kept));
    ASSERT_NE(kept, nullptr);

    // GDI+'s own measurement of the same range.
    const Gdiplus::CharacterRange range(first, 2);
    ASSERT_EQ(GdipSetStringFormatMeasurableCharacterRanges(format.format, 1, &range), Gdiplus::Ok);
    GpRegion* region = nullptr;
    ASSERT_EQ(GdipCreateRegion(&region), Gdiplus::Ok);
    // Takes ownership at once, so that a failing assertion further down still releases the region.
    gp::UniqueRegion owned(region);
    const Gdiplus::RectF gpLayout(0, 0, 400, 100);
    ASSERT_EQ(GdipMeasureCharacterRanges(canvas.graphics(), text, lstrlenW(text), font.font, gpLayout, format.format,
                                         1, &region),
              Gdiplus::Ok);
    Gdiplus::RectF theirs;
    ASSERT_EQ(GdipGetRegionBounds(region, canvas.graphics(), &theirs), Gdiplus::Ok);
    EXPECT_GT(theirs.Width, 0);
    EXPECT_FLOAT_EQ(ours.Width, theirs.Width + 2) << "first " << first;
    EXPECT_FLOAT_EQ(ours.X, theirs.X);
    EXPECT_FLOAT_EQ(ours.Height, theirs.Height);

    // The kept region is the measured one.
    Gdiplus::RectF keptBounds;
    ASSERT_EQ(GdipGetRegionBounds(kept, canvas.graphics(), &keptBounds), Gdiplus::Ok);
    // The two extra pixels are added to the reported rectangle only; the region keeps the width
    // GDI+ measured.
    EXPECT_FLOAT_EQ(keptBounds.Width, theirs.Width);
    // The region handed out through the last argument belongs to the caller.
    GdipDeleteRegion(kept);
  }
  RectF untouched{1, 2, 3, 4};
  // Without a font the call fails and must leave the caller's rectangle as it was.
  EXPECT_FALSE(measureCharRange(canvas.graphics(), text, nullptr, format.format, 0, 1, layout, &untouched));
  EXPECT_FLOAT_EQ(untouched.Width, 3);
}

TEST(MeasureText, ZeroLayoutMeasuresWithoutBounds) {
  Canvas canvas(8, 8);
  OwnedFont font(20);
  OwnedFormat format;
  // An all-zero layout means no limit, so the caption keeps its full width, while the 30 pixel box
  // below holds it to 30.
  const RectF free = measureText(canvas.graphics(), L"a fairly long caption", font.font, format.format, {});
  const RectF narrow =
      measureText(canvas.graphics(), L"a fairly long caption", font.font, format.format, {0, 0, 30, 30});
  EXPECT_GT(free.Width, 100);
  EXPECT_LE(narrow.Width, 30);
}

// Draws the same bold text into the same rectangle for each test, so whole canvases can be
// compared with each other. The helper library choice is process-wide state for these tests, which
// is why it is put back afterwards.
class RenderText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(font.font, nullptr);
    helperChoice_.choose(nullptr);
  }
  void TearDown() override { helperChoice_.restore(); }
  testing_support::HelperModuleChoice helperChoice_;

  // Text in the middle of a canvas with room around it for a halo.
  void render(Canvas& canvas, ArgbColor colour, TextEffect effect, ArgbColor effectColour = 0) {
    renderText(canvas.graphics(), textRect, L"\u4E2D\u6587Ab", font.font, colour, format.format, effect, effectColour);
  }

  OwnedFont font{28, kFontBold};
  OwnedFormat format;
  // Leaves 20 clear pixels on every side of a 180 by 80 canvas: 20 + 140 + 20 and 20 + 40 + 20.
  const RectF textRect{20, 20, 140, 40};
};

TEST_F(RenderText, EffectsOtherThanGlowAndOutlineDrawTheTextOnly) {
  Canvas plain(180, 80);
  render(plain, 0xFF202020, TextEffect::None);
  const Box ink = plain.inkBox();
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 20);
  EXPECT_GE(ink.top, 20);
  EXPECT_LT(ink.right, 160);
  EXPECT_LT(ink.bottom, 60);
  for (int effect : {1, 2, 7}) {
    Canvas other(180, 80);
    render(other, 0xFF202020, static_cast<TextEffect>(effect));
    EXPECT_TRUE(other.samePixels(plain)) << "effect " << effect;
  }
}

TEST_F(RenderText, OpaqueColourIsDrawnOneStepBelowOpaque) {
  struct Case {
    ArgbColor colour;
    // Fully covered pixels inside the strokes show the alpha really used: 255 is lowered to 254,
    // while 0xC8 stays at 200.
    unsigned maxAlpha;
  } cases[] = {{0xFF000000, 254}, {0xFFFF0000, 254}, {0xC8000000, 200}};
  for (const Case& c : cases) {
    Canvas canvas(180, 80);
    render(canvas, c.colour, TextEffect::None);
    EXPECT_EQ(canvas.maxAlpha(), c.maxAlpha) << std::hex << c.colour;
  }
}

// Distance in pixels from (x, y) to the nearest pixel of the box (0 inside).
int distanceTo(const Box& box, int x, int y) {
  const int dx = x < box.left ? box.left - x : (x > box.right ? x - box.right : 0);
  const int dy = y < box.top ? box.top - y : (y > box.bottom ? y - box.bottom : 0);
  // The larger of the two offsets counts, so a diagonal neighbour is at distance 1, just as a
  // shifted copy of the text would reach it. Two right of and one below the box gives 2.
  return std::max(dx, dy);
}

TEST_F(RenderText, GlowAndOutlineDrawAHaloOfTheChosenColourAroundTheText) {
  Canvas plain(180, 80);
  render(plain, 0xFF000000, TextEffect::None);
  const Box ink = plain.inkBox();
  ASSERT_FALSE(ink.empty());

  struct Case {
    ArgbColor text;
    // Zero leaves the choice to the renderer, which takes a halo that contrasts with the text
    // colour; any other colour given here is used unchanged, alpha included.
    ArgbColor effectColour;
    TextEffect effect;
    ArgbColor halo;  // the colour the halo must be drawn in
  } cases[] = {
      {0xFF000000, 0, TextEffect::Glow, 0x55FFFFFF},  // dark text: white, alpha 85
      {0xFF000000, 0, TextEffect::Outline, 0x55FFFFFF},
      {0xFFFFFFFF, 0, TextEffect::Glow, 0x4B000000},  // light text: black, alpha 75
      {0xFFFFFFFF, 0, TextEffect::Outline, 0x4B000000},
      {0xFF000000, 0xFF00FF00, TextEffect::Glow, 0xFF00FF00},
      {0xFF000000, 0xFF00FF00, TextEffect::Outline, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "text " << c.text << " halo " << c.halo << " effect "
                                      << static_cast<int>(c.effect));
    Canvas canvas(180, 80);
    render(canvas, c.text, c.effect, c.effectColour);
    const Pixel want{c.halo};
    unsigned ringAlpha = 0;  // strongest halo pixel just outside the text
    int farPixels = 0;       // halo pixels two or more pixels away from the text
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const Pixel p = canvas.at(x, y);
        const int distance = distanceTo(ink, x, y);
        // Inside the ink box text and halo mix, so only pixels outside it can show the halo's own
        // colour.
        if (distance == 0 || p.a() == 0) continue;
        if (distance == 1) ringAlpha = std::max(ringAlpha, p.a());
        // Counted before faint pixels are skipped below, because the outer part of a blurred glow
        // may be very faint and still has to count.
        if (distance >= 2) ++farPixels;
        if (p.a() < 16) continue;  // colour of nearly transparent pixels is imprecise
        // Ends the test at the first wrong pixel, which keeps one wrong colour from filling the
        // log with thousands of failures.
        ASSERT_TRUE(within(p.r(), want.r(), 8) && within(p.g(), want.g(), 8) && within(p.b(), want.b(), 8))
            << std::hex << p.argb << " at " << std::dec << x << "," << y;
      }
    }
    if (c.effect == TextEffect::Outline) {
      // One copy of the text, shifted by one pixel, covers the ring: the halo
      // colour's own alpha (less edge anti-aliasing), and nothing beyond it.
      EXPECT_LE(ringAlpha, want.a());
      // For the white halo with alpha 85 the strongest ring pixel must lie between 85 * 8 / 10 =
      // 68 and 85, for the black one with alpha 75 between 60 and 75.
      EXPECT_GE(ringAlpha, want.a() * 8 / 10);
      EXPECT_EQ(farPixels, 0);
    } else {
      // The glow is blurred: it spreads further out than the outline.
      EXPECT_GT(ringAlpha, 10u);
      EXPECT_GT(farPixels, 50);
    }
  }
}

// With hint 5 the drawing depends on the library alone: there is no fallback to GDI+ when none is
// selected. Canvases with the library selected are then checked for position, for full alpha and
// for the hint being kept.
TEST_F(RenderText, ClearTypeHintHandsTheTextToTheHelperLibrary) {
  Canvas without(180, 80);
  textRenderingHint(without.graphics(), 5);
  render(without, 0xFF000000, TextEffect::None);
  EXPECT_TRUE(without.inkBox().empty()) << "no library, nothing drawn";

  HMODULE library = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
  ASSERT_NE(library, nullptr);
  helperChoice_.choose(library);
  Canvas with(180, 80);
  textRenderingHint(with.graphics(), 5);
  render(with, 0xFF000000, TextEffect::None);
  const Box ink = with.inkBox();
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 20);
  EXPECT_GE(ink.top, 20);
  EXPECT_EQ(with.maxAlpha(), 255u);  // the library draws the colour as given
  EXPECT_EQ(textRenderingHint(with.graphics()), 5);

  // The library draws into the rectangle truncated to whole pixels.
  Canvas fractional(180, 80);
  textRenderingHint(fractional.graphics(), 5);
  renderText(fractional.graphics(), {20.9f, 20.9f, 140.9f, 40.9f}, L"\u4E2D\u6587Ab", font.font, 0xFF000000,
             format.format);
  // 20.9, 20.9, 140.9 and 40.9 truncate to 20, 20, 140 and 40, which is the fixture's own
  // rectangle, so the pixels must be identical.
  EXPECT_TRUE(fractional.samePixels(with));

  // Deselected before it is unloaded, so that no later drawing reaches a module that is gone.
  helperChoice_.choose(nullptr);
  FreeLibrary(library);
}

TEST(DrawBorder, StylesAndColours) {
  constexpr ArgbColor kDark = 0x6E000000;
  constexpr ArgbColor kLight = 0xF5FFFFFF;
  constexpr ArgbColor kTransparent = 0;
  const RectF rect{5, 5, 30, 20};  // edges: x 5 and 34, y 5 and 24
  struct Case {
    const char* name;
    // A style can also carry a colour itself, as borderOfColor does in the last row; no separate
    // colour is then needed.
    BorderStyle style;
    std::optional<ArgbColor> colour;
    ArgbColor top, left, bottom, right;
  } cases[] = {
      {"none", BorderStyle::None, std::nullopt, kTransparent, kTransparent, kTransparent, kTransparent},
      {"sunken", BorderStyle::Sunken, std::nullopt, kDark, kDark, kLight, kLight},
      {"raised", BorderStyle::Raised, std::nullopt, kLight, kLight, kDark, kDark},
      {"solid default", BorderStyle::Solid, std::nullopt, 0xFF646464, 0xFF646464, 0xFF646464, 0xFF646464},
      {"solid given", BorderStyle::Solid, 0xFF3366CC, 0xFF3366CC, 0xFF3366CC, 0xFF3366CC, 0xFF3366CC},
      {"colour as style", borderOfColor(0xFF00C000), std::nullopt, 0xFF00C000, 0xFF00C000, 0xFF00C000,
       0xFF00C000},
  };
  for (const Case& c : cases) {
    Canvas canvas(40, 30);
    drawBorder(canvas.graphics(), rect, c.style, c.colour);
    // Samples lie away from the corners, where two edges of different colours meet.
    EXPECT_EQ(canvas.at(15, 5).argb, c.top) << c.name;
    EXPECT_EQ(canvas.at(5, 15).argb, c.left) << c.name;
    EXPECT_EQ(canvas.at(15, 24).argb, c.bottom) << c.name;
    EXPECT_EQ(canvas.at(34, 15).argb, c.right) << c.name;
    EXPECT_EQ(canvas.at(15, 15).argb, kTransparent) << c.name << ": inside stays clear";
    EXPECT_EQ(canvas.at(35, 15).argb, kTransparent) << c.name << ": nothing right of the edge";
    EXPECT_EQ(canvas.at(15, 25).argb, kTransparent) << c.name << ": nothing below the edge";
  }
}

TEST(DrawBorder, DashedLeavesGapsInDefaultBlackAlpha81) {
  for (std::optional<ArgbColor> colour : {std::optional<ArgbColor>(), std::optional<ArgbColor>(0xFFFF0000)}) {
    Canvas canvas(70, 30);
    drawBorder(canvas.graphics(), {5, 5, 60, 20}, BorderStyle::Dashed, colour);
    int drawn = 0;
    int gaps = 0;
    // The edge covers x 5 to 64; starting at 6 and ending at 62 keeps the corners and the side
    // edges out of the count.
    for (int x = 6; x < 63; ++x) {
      const Pixel p = canvas.at(x, 5);
      if (p.a() == 0) {
        ++gaps;
        continue;
      }
      ++drawn;
      EXPECT_EQ(p.argb, colour.value_or(0x51000000));
    }
    EXPECT_GT(drawn, 10);
    EXPECT_GT(gaps, 10);
  }
}

TEST(FillGradientRect, EndsTakeTheTwoColours) {
  struct Case {
    // Mode 1 runs from top to bottom and mode 0 from left to right, so the sample points move
    // along y in the first row and along x in the second.
    int mode;
    int firstX, firstY, lastX, lastY;
  } cases[] = {{1, 10, 0, 10, 99}, {0, 0, 50, 99, 50}};
  for (const Case& c : cases) {
    Canvas canvas(100, 100);
    fillGradientRect(canvas.graphics(), {0, 0, 100, 100}, 0xFFFF0000, 0xFF0000FF, c.mode);
    const Pixel first = canvas.at(c.firstX, c.firstY);
    const Pixel last = canvas.at(c.lastX, c.lastY);
    const Pixel middle = canvas.at((c.firstX + c.lastX) / 2, (c.firstY + c.lastY) / 2);
    EXPECT_TRUE(within(first.r(), 255, 8) && within(first.b(), 0, 8)) << std::hex << first.argb;
    EXPECT_TRUE(within(last.r(), 0, 8) && within(last.b(), 255, 8)) << std::hex << last.argb;
    // Halfway, at 49 of 99, both colours contribute about half, hence roughly 128 of each.
    EXPECT_TRUE(within(middle.r(), 128, 20) && within(middle.b(), 128, 20)) << std::hex << middle.argb;
    // Perpendicular to the gradient nothing changes.
    const Pixel across = c.mode == 1 ? canvas.at(90, c.firstY) : canvas.at(c.firstX, 90);
    EXPECT_EQ(across.argb, first.argb);
  }
}

TEST(DrawLightSpot, WhiteCentreFadingToFaintEdgeInsideTheCircle) {
  Canvas canvas(100, 100);
  drawLightSpot(canvas.graphics(), 50, 50);
  const Pixel centre = canvas.at(50, 50);
  EXPECT_GE(centre.a(), 230u);
  EXPECT_TRUE(within(centre.r(), 255, 2) && within(centre.g(), 255, 2) && within(centre.b(), 255, 2));
  const Pixel edge = canvas.at(50 + 16, 50);
  EXPECT_GT(edge.a(), 30u);
  EXPECT_LT(edge.a(), 110u);
  // The light must fall off on the way out: 16 pixels from the centre is fainter than 8, and at 19
  // nothing is left.
  EXPECT_LT(edge.a(), canvas.at(50 + 8, 50).a());
  EXPECT_EQ(canvas.at(50 + 17, 50 + 17).a(), 0u);  // the square's corner lies outside the circle
  EXPECT_EQ(canvas.at(50 + 19, 50).a(), 0u);
}

// All steps draw on one canvas and later checks rely on what earlier steps left there, so their
// order matters.
TEST(Shapes, LinesPolygonsAndClipping) {
  Canvas canvas(60, 60);
  GpGraphics* g = canvas.graphics();
  drawLine(g, 0xFF00FF00, 0, 2, 59, 2);
  EXPECT_EQ(canvas.at(30, 2).argb, 0xFF00FF00u);
  EXPECT_EQ(canvas.at(30, 4).a(), 0u);

  drawGradientLine(g, 0xFFFF0000, 0xFF0000FF, 0, 6, 59, 6);
  EXPECT_TRUE(within(canvas.at(1, 6).r(), 255, 12));
  EXPECT_TRUE(within(canvas.at(58, 6).b(), 255, 12));

  const PointF triangle[] = {{10, 10}, {50, 10}, {10, 50}};
  fillPolygon(g, triangle, 0xFF0000FF);
  // The slanted side runs along x + y = 60: (15, 15) with sum 30 is inside, (45, 45) with sum 90
  // is outside.
  EXPECT_EQ(canvas.at(15, 15).argb, 0xFF0000FFu);
  EXPECT_EQ(canvas.at(45, 45).a(), 0u);

  ASSERT_TRUE(setClipRect(g, {0, 40, 60, 20}));
  fillRect(g, {0, 0, 60, 60}, 0xFFFF0000);
  EXPECT_EQ(canvas.at(15, 15).argb, 0xFF0000FFu);  // outside the clip
  EXPECT_EQ(canvas.at(55, 55).argb, 0xFFFF0000u);

  HRGN hrgn = CreateRectRgn(0, 0, 5, 5);
  gp::UniqueRegion region = regionFromHrgn(hrgn);
  // The GDI+ region is a copy, so the GDI handle can be deleted before the region is used.
  DeleteObject(hrgn);
  ASSERT_NE(region, nullptr);
  // Mode 0 replaces the clip. Intersecting with the earlier one, rows 40 to 59, would leave
  // nothing of rows 0 to 4, and the pixel at (2, 2) would not turn white.
  ASSERT_TRUE(setClipRegion(g, region.get(), 0));
  clearGraphics(g, 0xFFFFFFFF);
  EXPECT_EQ(canvas.at(2, 2).argb, 0xFFFFFFFFu);
  EXPECT_EQ(canvas.at(55, 55).argb, 0xFFFF0000u);
  // Clearing respects the clip too, so it has to be lifted before the whole canvas can be wiped.
  ASSERT_TRUE(resetClip(g));
  clearGraphics(g, 0);
  EXPECT_EQ(canvas.at(55, 55).argb, 0u);
}

// With a value the accessors set the mode and return it; without one they only read it. A null
// graphics gives 0 even when a value is passed.
TEST(Shapes, HintAndSmoothingAccessorsSetOnlyWithAValue) {
  Canvas canvas(4, 4);
  GpGraphics* g = canvas.graphics();
  EXPECT_EQ(textRenderingHint(g, 3), 3);
  EXPECT_EQ(textRenderingHint(g), 3);
  EXPECT_EQ(textRenderingHint(g, 5), 5);
  EXPECT_EQ(textRenderingHint(g), 5);
  EXPECT_EQ(smoothingMode(g, 4), 4);
  EXPECT_EQ(smoothingMode(g), 4);
  EXPECT_EQ(textRenderingHint(nullptr, 3), 0);
}
