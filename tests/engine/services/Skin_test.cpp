/*
 * Checks which skin state a control's state bits select, and that drawing a theme element puts the
 * right pixels on a canvas. The first tests run without a theme; the SkinWithTheme fixture then
 * loads the helper library and a theme package, and keeps the theme's picture as the reference for
 * comparison. Drawn pixels are compared with areas of that picture, so expected colours are never
 * written out by hand.
 */
#include "engine/services/Skin.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/services/HelperLibrary.h"
#include "tests/engine/services/PaintSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using paint_support::Canvas;

namespace {

// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the object and deletes it.
const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

}  // namespace

TEST(StateNameOf, HoverWinsOverPressedAndPressedOverFocused) {
  const struct {
    uint32_t state;
    const char* name;
  } cases[] = {
      {128 + 8, "highlight"}, {128, "highlight"}, {128 + 8 + 4, "highlight"}, {8 + 4, "down"}, {8, "down"},
      {4, "focus"},           {4 + 16, "focus"},  {0, "normal"},              {1, "normal"}, {16 + 32 + 64, "normal"},
  };
  // Bit 128 beats 8, and 8 beats 4: 128 + 8 + 4 gives "highlight", 8 + 4 gives "down". Bits 1, 16,
  // 32 and 64 do not change the name, so 4 + 16 is still "focus".
  for (const auto& c : cases) EXPECT_EQ(std::string(stateNameOf(c.state)), c.name) << "state " << c.state;
}

TEST(DrawSkinEntry, WithoutThemeOrEntryReportsFalseAndDrawsNothing) {
  Canvas canvas(40, 30);
  // No theme, and (in this executable) no helper library to look entries up in.
  EXPECT_FALSE(drawSkinEntry(0, "SysButton.Close", canvas.graphics(), {0, 0, 33, 26}, "normal"));
  EXPECT_FALSE(drawSkinImage(0, "Button", canvas.graphics(), {0, 0, 40, 30}, 128, "gird", 1));
  // The theme value is non-zero here, so this case does not rest on the theme being absent.
  EXPECT_FALSE(drawSkinEntry(1, "NoSuchElement", canvas.graphics(), {0, 0, 40, 30}, "normal", "gird", 3));
  EXPECT_EQ(canvas.maxAlpha(), 0u);
}

namespace {

// The helper library and the built-in theme package, both built beside the test.
class SkinWithTheme : public ::testing::Test {
 protected:
  // The order matters: the module must be chosen before the helper calls that load the theme, and
  // the picture is fetched from that theme. A failed assertion ends SetUp early, but TearDown
  // still runs, hence its checks on the members.
  void SetUp() override {
    module_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    ASSERT_NE(module_, nullptr);
    helperChoice_.choose(module_);
    const auto package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    theme_ = helper::loadTheme(package.data(), package.size());
    ASSERT_NE(theme_, 0);
    picture_ = helper::getThemeImage(theme_, 1);
    ASSERT_NE(picture_, nullptr);
  }
  void TearDown() override {
    // The theme goes first, while the library that made it is still chosen and loaded; unloading
    // the module comes last.
    if (theme_) helper::releaseTheme(theme_);
    helperChoice_.restore();
    if (module_) FreeLibrary(module_);
  }

  // Pixel of the theme's picture.
  uint32_t themePixel(int x, int y) const {
    Gdiplus::ARGB argb = 0;
    Gdiplus::DllExports::GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(picture_), x, y, &argb);
    return argb;
  }

  HMODULE module_ = nullptr;
  testing_support::HelperModuleChoice helperChoice_;
  intptr_t theme_ = 0;
  GpImage* picture_ = nullptr;
};

}  // namespace

TEST_F(SkinWithTheme, StatePicturesComeFromTheirAreaOfTheThemePicture) {
  // The close button: 33 × 26 at (0, 0) normal, (34, 0) hovered, (68, 0) pressed.
  const struct {
    uint32_t state;
    int sourceX;
  } cases[] = {{0, 0}, {128 + 8, 34}, {8, 68}};
  for (const auto& c : cases) {
    // A new canvas for each state keeps pixels of the previous picture out of the comparison.
    Canvas canvas(33, 26);
    ASSERT_TRUE(drawSkinImage(theme_, "SysButton.Close", canvas.graphics(), {0, 0, 33, 26}, c.state));
    int differing = 0;
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 33; ++x) differing += canvas.at(x, y).argb != themePixel(c.sourceX + x, y);
    // Counting mismatches over the 33 × 26 area gives one failure per state instead of up to 858.
    EXPECT_EQ(differing, 0) << "state " << c.state;
    // Without this, a fully transparent result would pass wherever the source area is transparent
    // too.
    EXPECT_GT(canvas.maxAlpha(), 0u) << "state " << c.state;
  }
}

TEST_F(SkinWithTheme, FillTypeAndGridComeFromTheElement) {
  // The minimise button's 25-pixel picture is centred in its 28-pixel cell (fill type 2).
  Canvas min(28, 26);
  ASSERT_TRUE(drawSkinImage(theme_, "SysButton.Min", min.graphics(), {0, 0, 28, 26}, 0));
  const paint_support::Box ink = min.inkBox();
  ASSERT_FALSE(ink.empty());
  // 28 - 25 leaves 3 spare columns, about 1.5 on each side, so ink in column 0 would mean the
  // picture was not centred.
  EXPECT_GE(ink.left, 1);
  EXPECT_LE(ink.right, 25);

  // A button face is nine-grid stretched: the corners of the 15 × 26 picture stay.
  Canvas button(60, 40);
  ASSERT_TRUE(drawSkinImage(theme_, "Button", button.graphics(), {0, 0, 60, 40}, 0));
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) {
      ASSERT_EQ(button.at(x, y).argb, themePixel(x, 104 + y)) << x << "," << y;
      // The bottom right corner moves by the growth in size, 60 - 15 = 45 across and 40 - 26 = 14
      // down. For x = y = 1, canvas pixel (55, 35) must equal picture pixel (10, 125), where 104
      // is the top of the button's area.
      ASSERT_EQ(button.at(54 + x, 34 + y).argb, themePixel(9 + x, 104 + 20 + y)) << x << "," << y;
    }

  // Elements the theme lacks draw nothing.
  Canvas none(40, 30);
  // The fill type and grid passed by the caller do not make up for a missing element.
  EXPECT_FALSE(drawSkinImage(theme_, "ScrollBar", none.graphics(), {0, 0, 40, 30}, 0, "gird", 1));
  // This element exists, as the tests above draw it, but it has no entry for "focus", and
  // drawSkinEntry does not fall back to another state.
  EXPECT_FALSE(drawSkinEntry(theme_, "SysButton.Close", none.graphics(), {0, 0, 40, 30}, "focus"));
  EXPECT_EQ(none.maxAlpha(), 0u);
}
