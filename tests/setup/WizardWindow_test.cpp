// The wizard's window as start-up attaches it: an engine window of 716 × 500
// pixels, layered and white, whose 8-pixel band on every side carries the
// theme's drawn shadow.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "setup/Startup.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace {

// The engine's theme is the built-in package, as after start-up.
class WizardEnvironment : public core_test::EngineEnvironment {
 public:
  void SetUp() override {
    // The base environment comes up before the theme is loaded, and TearDown undoes the steps in
    // the opposite order.
    EngineEnvironment::SetUp();
    const auto package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    engine::globals().theme = engine::helper::loadTheme(package.data(), package.size());
    engine::helper::setDefaultTheme(engine::globals().theme);
  }
  void TearDown() override {
    // The default is cleared before the theme it refers to is released, so it never names a
    // released theme.
    engine::helper::setDefaultTheme(0);
    engine::helper::releaseTheme(engine::globals().theme);
    engine::globals().theme = 0;
    EngineEnvironment::TearDown();
  }
};

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WizardEnvironment);

uint32_t backgroundPixel(const engine::HostWindow& host, int x, int y) {
  // GDI may batch drawing calls; flushing completes them before the bitmap's memory is read
  // directly.
  GdiFlush();
  DIBSECTION dib{};
  GetObjectW(host.backgroundBitmap, sizeof dib, &dib);
  // Four-byte pixels leave no row padding, so the width alone is the stride: in a bitmap 716 wide,
  // (358, 494) is element 494 * 716 + 358 = 354062.
  return static_cast<const uint32_t*>(dib.dsBm.bmBits)[y * dib.dsBm.bmWidth + x];
}

TEST(WizardWindow, IsAttachedWhiteLayeredWithAnEightPixelShadowBand) {
  ASSERT_NE(engine::globals().theme, 0) << "default.theme not found beside the test";
  HWND hwnd = core_test::makePopup(WS_POPUP, 716, 500);
  engine::HostWindow* host = engine::HostWindow::make();
  ASSERT_EQ(setup::attachWizardWindow(*host, hwnd), 1);

  EXPECT_EQ(engine::HostWindow::fromWindow(hwnd), host);
  EXPECT_EQ(host->captionButtons, engine::Caption::Title);
  EXPECT_EQ(host->layeredAlpha, 255);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(host->backgroundFillType, 0);
  EXPECT_EQ(host->backgroundColor, 0xFFFFFFu);
  const RECT margins{8, 8, -8, -8};
  // The negative margins count back from the far edges: 716 - 8 = 708 and 500 - 8 = 492.
  const RECT content{8, 8, 708, 492};
  EXPECT_TRUE(EqualRect(&host->contentMargins, &margins));
  EXPECT_TRUE(EqualRect(&host->contentRect, &content));
  // Fatal on null, because the loop below reads through the pointer.
  ASSERT_NE(host->closeAnimation, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(host->closeAnimation->values[i], setup::kWindowEffect[i]) << i;

  // The background buffer after the margins changed: white content, shadow
  // only in the band, strongest along the bottom and the right.
  const struct {
    // A RECT's right and bottom are exclusive, so 707 and 491 are the last content column and row.
    int x, y;
    bool white;
  } points[] = {
      {8, 8, true},     {707, 8, true},    {8, 491, true},    {707, 491, true}, {358, 250, true},
      {358, 494, false}, {710, 250, false}, {358, 3, false},   {3, 250, false},
  };
  for (const auto& p : points) {
    const uint32_t pixel = backgroundPixel(*host, p.x, p.y);
    if (p.white) {
      EXPECT_EQ(pixel, 0xFFFFFFFFu) << p.x << ", " << p.y;
    } else {
      // The top byte is alpha, the lowest is blue.
      EXPECT_LT(pixel >> 24, 255u) << p.x << ", " << p.y;
      EXPECT_LT(pixel & 0xFF, 64u) << "a dark shadow at " << p.x << ", " << p.y;
    }
  }
  // A fully transparent pixel of 0 would pass both shadow checks in the loop; these lower bounds
  // on alpha prove that something was drawn.
  EXPECT_GT(backgroundPixel(*host, 358, 494) >> 24, 40u) << "below the window the shadow shows";
  EXPECT_GT(backgroundPixel(*host, 710, 250) >> 24, 20u) << "to its right as well";
  // Row 499 is the band's outermost, five rows beyond 494.
  EXPECT_LT(backgroundPixel(*host, 358, 499) >> 24, backgroundPixel(*host, 358, 494) >> 24) << "fading outward";

  DestroyWindow(hwnd);
  host->header.methods->release(host);
}

}  // namespace
