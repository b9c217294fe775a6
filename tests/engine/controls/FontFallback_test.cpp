// Text is drawn when the font families the program and the engine ask for are
// all missing: the default font falls back to an installed family that has
// glyphs for Chinese, and a caption in it looks as it does in that family.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/controls/ControlClass.h"
#include "engine/controls/Label.h"
#include "engine/core/EngineStartup.h"
#include "engine/services/Fonts.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/TextConvert.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

constexpr wchar_t kNowhere[] = L"Tamilo No Such Family 7Q";
// The CJK family the test machines have (Wine's prefix maps the product's
// families onto it).
constexpr wchar_t kInstalled[] = L"WenQuanYi Micro Hei";
constexpr wchar_t kLatinOnly[] = L"DejaVu Sans";

// Makes every family that the default font's chain and the program ask for
// missing for one test ("宋体", the caption font's face, "微软雅黑", and the
// message font's face), the way a machine without them (or a Wine prefix
// without the replacements) would be.
class WithoutTheProductFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
    hidden_ = {L"宋体", L"微软雅黑", L"SimSun", L"Microsoft YaHei", metrics.lfCaptionFont.lfFaceName,
               metrics.lfMessageFont.lfFaceName};
    for (const std::wstring& family : hidden_) renameFontFamilyForTesting(family.c_str(), kNowhere);
    savedDefault_ = globals().defaultFont;
  }
  void TearDown() override {
    globals().defaultFont = savedDefault_;
    for (const std::wstring& family : hidden_) renameFontFamilyForTesting(family.c_str(), nullptr);
  }

 private:
  std::vector<std::wstring> hidden_;
  Gdiplus::GpFont* savedDefault_ = nullptr;
};

std::vector<uint32_t> surface(const Control& c) {
  const auto* bits = static_cast<const uint32_t*>(c.bits);
  return {bits, bits + static_cast<size_t>(c.w) * static_cast<size_t>(c.h)};
}

TEST(FontCoverage, OnlyAnInstalledFamilyWithGlyphsForEveryCharacterCovers) {
  EXPECT_TRUE(familyCoversText(kInstalled, L"快速安装 Setup 1.5"));
  // A Latin family of the test machines, without Chinese glyphs.
  ASSERT_TRUE(familyCoversText(kLatinOnly, L"Setup"));
  EXPECT_FALSE(familyCoversText(kLatinOnly, L"Setup 安装"));
  EXPECT_FALSE(familyCoversText(kNowhere, L"Setup"));
  EXPECT_FALSE(familyCoversText(nullptr, L"Setup"));
}

TEST_F(WithoutTheProductFamilies, TheFallbackTakesOnlyAFamilyWithChineseGlyphs) {
  const std::string songti = testing_support::ansi936(u8"宋体");
  EXPECT_EQ(createFont(songti.c_str(), 12.0f, 0), nullptr);
  EXPECT_FALSE(familyCoversText(L"宋体", L"安装"));

  gp::UniqueFont chinese(createFallbackFont(L"快速安装", 12.0f, 0));
  ASSERT_NE(chinese, nullptr);

  // Text that no font can draw (code points with no character assigned)
  // finds no font at all.
  EXPECT_EQ(createFallbackFont(L"\x0378\x0379", 12.0f, 0), nullptr);
}

TEST_F(WithoutTheProductFamilies, ACaptionInAMissingFamilyIsDrawnAsInAnInstalledOne) {
  gp::UniqueFont fallback(createDefaultFont());
  ASSERT_NE(fallback, nullptr) << "no default font: no control would draw any text";
  globals().defaultFont = fallback.get();
  const std::string installed = toAnsiString(kInstalled);

  core_test::TestHost host;
  Objects objects;
  const std::string nowhere = toAnsiString(kNowhere);
  auto caption = [&](const char8_t* text, const std::string& family, int y) {
    const std::string ansi = testing_support::ansi936(text);
    LabelArgs args;
    args.text = ansi.c_str();
    args.fontFamily = family.c_str();
    Label* label = objects.keep(newLabel());
    EXPECT_NE(label->create(host.parentArg(), 0, y, 120, 30, args), 0);
    return label;
  };
  Label* missing = caption(u8"快速安装", nowhere, 0);
  Label* reference = caption(u8"快速安装", installed, 40);
  // Boxes would look alike whatever the characters: real glyphs do not.
  Label* reordered = caption(u8"装安速快", nowhere, 80);

  ASSERT_GE(controls_test::inkRows(*reference).top, 0) << "the reference caption was not drawn";
  EXPECT_GE(controls_test::inkRows(*missing).top, 0) << "the caption in a missing family was not drawn";
  EXPECT_EQ(surface(*missing), surface(*reference));
  EXPECT_NE(surface(*missing), surface(*reordered));
}

}  // namespace
