// Captions are laid out from their measured size and drawn into exactly that
// box, at the engine's text-rendering hint 5 through the helper library. A
// box narrower than what is drawn cuts the last glyph off, so for each
// caption the text drawn into its measured box must be the text drawn with
// room to spare, pixel for pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cwchar>
#include <iterator>
#include <string>

#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/services/PaintSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using paint_support::Canvas;

namespace {

::testing::Environment* const kGdiplus = ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

class HelperEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    library_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    ASSERT_NE(library_, nullptr);
    helperChoice_.choose(library_);
  }
  void TearDown() override {
    helperChoice_.restore();
    if (library_) FreeLibrary(library_);
  }

 private:
  HMODULE library_ = nullptr;
  testing_support::HelperModuleChoice helperChoice_;
};
::testing::Environment* const kHelper = ::testing::AddGlobalTestEnvironment(new HelperEnvironment);

constexpr int kClearTypeGridFit = 5;
constexpr float kLeft = 7;
constexpr float kTop = 4;

struct OwnedFont {
  GpFont* font;
  OwnedFont(const wchar_t* family, float size, int style) : font(createFont(family, size, style)) {}
  ~OwnedFont() { deleteFont(&font); }
};

// The format of button captions: one line, near, untrimmed, "&" underlines.
struct CaptionFormat {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  CaptionFormat() {
    setStringFormatAlign(format, 0);
    setStringFormatTrimming(format, 0);
    setStringFormatHotkeyPrefix(format, 1);
  }
  ~CaptionFormat() { deleteStringFormat(&format); }
};

void drawCaption(Canvas& canvas, const RectF& box, const wchar_t* caption, GpFont* font, GpStringFormat* format) {
  textRenderingHint(canvas.graphics(), kClearTypeGridFit);
  renderText(canvas.graphics(), box, caption, font, 0xFF000000, format);
}

TEST(CaptionFit, CaptionsFitTheirMeasuredWidthAtTheEngineHint) {
  struct Font {
    const wchar_t* family;
    float size;
    int style;
  };
  const Font fonts[] = {
      {L"\x5FAE\x8F6F\x96C5\x9ED1", 13, 0},  // the engine's default font
      {L"WenQuanYi Micro Hei", 13, 0},
      {L"WenQuanYi Micro Hei", 12, 1},
      {L"Tahoma", 9, 0},
  };
  const wchar_t* const captions[] = {
      L"\x6B63\x5E38(&N)",              // 正常(&N)
      L"\x672A\x9009\x4E2D",            // 未选中
      L"\x5FEB\x901F\x5B89\x88C5",      // 快速安装
      L"\x7ACB\x5373\x4F53\x9A8C",      // 立即体验
      L"OK",
      L"Cancel",
      L"&Browse...",
      L"Wil",
      L"i",
      L"\x81EA\x5B9A\x4E49 Setup 1.5.4",  // mixed
  };
  CaptionFormat format;
  int fontsTried = 0;
  for (const Font& f : fonts) {
    OwnedFont font(f.family, f.size, f.style);
    if (!font.font) continue;
    ++fontsTried;
    for (size_t index = 0; index < std::size(captions); ++index) {
      const wchar_t* caption = captions[index];
      SCOPED_TRACE(testing::Message() << "font " << fontsTried << " caption " << index);
      Canvas measuring(400, 60);
      textRenderingHint(measuring.graphics(), kClearTypeGridFit);
      const RectF room{kLeft, kTop, 380, 50};

      // As labels lay their captions out: the measured string box.
      const RectF box = measureText(measuring.graphics(), caption, font.font, format.format, room);
      EXPECT_EQ(textRenderingHint(measuring.graphics()), kClearTypeGridFit) << "measuring keeps the hint";

      Canvas spacious(400, 60);
      drawCaption(spacious, room, caption, font.font, format.format);
      const paint_support::Box ink = spacious.inkBox();
      ASSERT_FALSE(ink.empty());

      const RectF laidOut[] = {{kLeft, kTop, box.Width, box.Height}};
      for (const RectF& r : laidOut) {
        Canvas fitted(400, 60);
        drawCaption(fitted, r, caption, font.font, format.format);
        const paint_support::Box fittedInk = fitted.inkBox();
        EXPECT_EQ(fittedInk.right, ink.right) << "last glyph cut: box width " << r.Width;
        EXPECT_EQ(fittedInk.bottom, ink.bottom) << "box height " << r.Height;
        EXPECT_TRUE(fitted.samePixels(spacious)) << "box " << r.Width << " x " << r.Height;
      }
    }
  }
  EXPECT_GE(fontsTried, 2);
}

}  // namespace
