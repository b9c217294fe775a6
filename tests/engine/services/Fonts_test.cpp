/*
 * Exercises the font and string-format wrappers on real GDI+ objects, so a GDI+ environment is
 * registered before the tests run. Fonts and formats are held as raw pointers, and the delete
 * calls take the pointer's address so that they can clear it. The tests create an object, read its
 * properties back and delete it, with null pointers and an unknown family as the failing cases.
 */
#include "engine/services/Fonts.h"

#include <gtest/gtest.h>

#include "tests/engine/services/PaintSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using paint_support::Canvas;

namespace {
// Runs during static initialisation, before any test starts. googletest takes ownership of the
// environment, so it is not deleted here.
const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);
}  // namespace

TEST(Fonts, CreatesFontsFromAnsiAndWideFamilyNames) {
  const std::string songti = testing_support::ansi936("宋体");
  GpFont* font = createFont(songti.c_str(), 16.0f, kFontBold | kFontItalic);
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(fontSize(font), 16.0f);
  EXPECT_EQ(fontStyle(font), kFontBold | kFontItalic);
  Canvas canvas(4, 4);
  EXPECT_GT(fontHeight(font, canvas.graphics()), 16.0f);
  deleteFont(&font);
  EXPECT_EQ(font, nullptr);
  deleteFont(&font);  // an empty holder is fine

  GpFont* wide = createFont(L"WenQuanYi Micro Hei", 13.0f, 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(fontStyle(wide), 0);
  // GDI+ reports the family's localised (Chinese) name; it comes back as ANSI
  // text from which the same family can be made again.
  const std::string name = fontFamilyName(wide);
  ASSERT_FALSE(name.empty());
  GpFont* again = createFont(name.c_str(), 13.0f, 0);
  ASSERT_NE(again, nullptr) << name;
  EXPECT_EQ(fontFamilyName(again), name);
  deleteFont(&again);
  deleteFont(&wide);
}

TEST(Fonts, MissingFamilyOrNullFontYieldsNothing) {
  EXPECT_EQ(createFont("No Such Family 1234", 12.0f, 0), nullptr);
  // The cast picks the narrow overload; a bare nullptr would fit the wide one equally well and not
  // compile.
  EXPECT_EQ(createFont(static_cast<const char*>(nullptr), 12.0f, 0), nullptr);
  EXPECT_EQ(fontFamilyName(nullptr), "");
  EXPECT_EQ(fontSize(nullptr), 0.0f);
  EXPECT_EQ(fontHeight(nullptr, nullptr), 0.0f);
}

TEST(StringFormats, SettersReportSuccessAndGettersReadBack) {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(stringFormatFlags(format), kFormatNoWrap);

  EXPECT_TRUE(setStringFormatAlign(format, 1));
  EXPECT_TRUE(setStringFormatLineAlign(format, 2));
  EXPECT_TRUE(setStringFormatTrimming(format, 3));
  EXPECT_TRUE(setStringFormatHotkeyPrefix(format, 1));
  // kFormatNoWrap is left out on purpose: the equality check further down fails if the setter adds
  // to the old flags instead of replacing them.
  const int wrapping = kFormatMeasureTrailingSpaces | kFormatNoClip | kFormatLineLimit;
  EXPECT_TRUE(setStringFormatFlags(format, wrapping));
  EXPECT_EQ(stringFormatAlign(format), 1);
  EXPECT_EQ(stringFormatLineAlign(format), 2);
  EXPECT_EQ(stringFormatTrimming(format), 3);
  EXPECT_EQ(stringFormatFlags(format), wrapping);

  EXPECT_TRUE(deleteStringFormat(&format));
  EXPECT_EQ(format, nullptr);
  // The holder is already null, so there is nothing to delete and the call reports false.
  EXPECT_FALSE(deleteStringFormat(&format));
  EXPECT_FALSE(setStringFormatAlign(nullptr, 1));
}
