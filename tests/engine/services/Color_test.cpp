#include "engine/services/Color.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Color, ToArgbExchangesRedAndBlueAndPutsAlphaOnTop) {
  struct Case {
    RgbColor rgb;
    uint32_t alpha;
    ArgbColor expected;
  } cases[] = {
      {0x00FF8000, 255, 0xFF0080FF},  // red 0, green 128, blue 255
      {0x000000FF, 255, 0xFFFF0000},
      {0x00123456, 0, 0x00563412},
      {0xAB123456, 85, 0x55563412},  // the high byte of an RgbColor is ignored
      {0x00FFFFFF, 0x1FF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toArgb(c.rgb, c.alpha), c.expected) << std::hex << c.rgb << " alpha " << c.alpha;
    const RgbWithAlpha back = toRgb(c.expected);
    EXPECT_EQ(back.rgb, c.rgb & 0x00FFFFFF);
    EXPECT_EQ(back.alpha, c.alpha & 0xFF);
  }
  EXPECT_EQ(toArgb(0x00FF8000), 0xFF0080FFu);  // no alpha given: opaque
}

TEST(Color, WithAlphaReplacesOnlyTheHighByte) {
  EXPECT_EQ(withAlpha(0xFF102030, 0x40), 0x40102030u);
  EXPECT_EQ(withAlpha(0x00102030, 0xFF), 0xFF102030u);
  EXPECT_EQ(alphaOf(0x80102030), 0x80u);
  EXPECT_EQ(alphaOf(0x00FFFFFF), 0u);
}

TEST(Color, IsDarkColorNeedsLowLuminanceAndMoreThanHalfAlpha) {
  struct Case {
    ArgbColor argb;
    bool dark;
  } cases[] = {
      {0xFFFFFFFF, false},  // white
      {0xC8000000, true},   // black, alpha 200
      {0x80000000, false},  // black, alpha 128: alpha must be above 128
      {0x81000000, true},
      {0xFFC0C0C0, false},  // luminance exactly 192 is not below it
      {0xFFBFBFBF, true},   // 191
      {0xFF0000FF, true},   // blue is dark (luminance 29)
      {0xFFFFFF00, false},  // yellow is light (226)
      {0xFF00FF00, true},   // green 149.7
  };
  for (const Case& c : cases) EXPECT_EQ(isDarkColor(c.argb), c.dark) << std::hex << c.argb;
}
