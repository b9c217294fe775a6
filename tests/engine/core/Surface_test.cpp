// Surfaces written straight through their pixels: the window frame fills its
// background and keeps a copy of it this way instead of through GDI+.
#include "engine/core/Surface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

using engine::Surface;

namespace {

constexpr int kWidth = 12;
constexpr int kHeight = 9;

uint32_t pixelAt(const Surface& s, int x, int y) {
  return static_cast<const uint32_t*>(s.bits())[y * kWidth + x];
}

// What the system itself reads at (x, y): rows in the order GDI sees them.
COLORREF gdiPixelAt(const Surface& s, int x, int y) { return GetPixel(s.dc(), x, y); }

TEST(SurfaceTest, FillSetsExactlyTheClippedAreaFromTheTopRow) {
  struct Case {
    RECT area;
    RECT expected;  // the area clipped to the surface
  } const cases[] = {
      {{2, 1, 5, 3}, {2, 1, 5, 3}},                  // inside, near the top
      {{-4, -4, 3, 2}, {0, 0, 3, 2}},                // over the top-left corner
      {{10, 7, 40, 40}, {10, 7, kWidth, kHeight}},   // over the bottom-right corner
      {{20, 20, 30, 30}, {0, 0, 0, 0}},              // outside: nothing, and still true
      {{4, 4, 4, 8}, {0, 0, 0, 0}},                  // empty
  };
  for (const Case& c : cases) {
    Surface s = Surface::make(kWidth, kHeight);
    ASSERT_TRUE(s);
    ASSERT_TRUE(engine::clearSurface(s.bitmap()));
    EXPECT_TRUE(engine::fillSurface(s.bitmap(), c.area, 0xFF102030));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const POINT p{x, y};
        const bool inside = PtInRect(&c.expected, p) != FALSE;
        EXPECT_EQ(pixelAt(s, x, y), inside ? 0xFF102030u : 0u)
            << "area " << c.area.left << "," << c.area.top << " at " << x << "," << y;
      }
    }
    // The first filled row is the one GDI draws at the top, not the bottom.
    if (!IsRectEmpty(&c.expected)) {
      EXPECT_EQ(gdiPixelAt(s, c.expected.left, c.expected.top), RGB(0x10, 0x20, 0x30));
    }
  }
}

TEST(SurfaceTest, CopyTakesEveryPixelOfASurfaceOfTheSameSizeOnly) {
  Surface from = Surface::make(kWidth, kHeight);
  Surface to = Surface::make(kWidth, kHeight);
  Surface other = Surface::make(kWidth + 1, kHeight);
  ASSERT_TRUE(from && to && other);
  auto* bits = static_cast<uint32_t*>(from.bits());
  for (int i = 0; i < kWidth * kHeight; ++i) bits[i] = 0xFF000000u | static_cast<uint32_t>(i);

  EXPECT_TRUE(engine::copySurface(from.bitmap(), to.bitmap()));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(pixelAt(to, x, y), pixelAt(from, x, y)) << x << "," << y;
  }

  EXPECT_TRUE(engine::clearSurface(other.bitmap()));
  EXPECT_FALSE(engine::copySurface(from.bitmap(), other.bitmap()));
  EXPECT_EQ(static_cast<const uint32_t*>(other.bits())[0], 0u);
}

TEST(SurfaceTest, APictureThatIsNoDibSectionIsRefused) {
  HDC screen = GetDC(nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, kWidth, kHeight);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(device, nullptr);
  Surface s = Surface::make(kWidth, kHeight);
  const RECT all{0, 0, kWidth, kHeight};
  EXPECT_FALSE(engine::clearSurface(device));
  EXPECT_FALSE(engine::fillSurface(device, all, 0xFFFFFFFF));
  EXPECT_FALSE(engine::copySurface(s.bitmap(), device));
  EXPECT_FALSE(engine::fillSurface(nullptr, all, 0xFFFFFFFF));
  DeleteObject(device);
}

}  // namespace
