// Surfaces written straight through their pixels: the window frame fills its
// background and keeps a copy of it this way instead of through GDI+.
#include "engine/core/Surface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "engine/services/PngDecode.h"
#include "tests/engine/services/PaintSupport.h"

using engine::Surface;

namespace {

const auto* const gdiplusEnvironment = ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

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

// A 3 x 2 picture of distinct colours, opaque unless one pixel is not.
engine::PngPixels picture(uint32_t alphaOfLast) {
  engine::PngPixels p;
  p.width = 3;
  p.height = 2;
  p.argb = std::make_unique<uint32_t[]>(6);
  for (uint32_t i = 0; i < 6; ++i) p.argb[i] = 0xFF000000u | (0x101010u * (i + 1));
  p.argb[5] = (alphaOfLast << 24) | (p.argb[5] & 0xFFFFFF);
  p.opaque = alphaOfLast == 0xFF;
  return p;
}

TEST(SurfaceTest, AnOpaquePictureIsCopiedExactlyWhereItGoes) {
  Surface s = Surface::make(kWidth, kHeight);
  ASSERT_TRUE(s);
  ASSERT_TRUE(engine::clearSurface(s.bitmap()));
  const engine::GraphicsPtr graphics = engine::makeGraphics(s.dc());
  ASSERT_NE(graphics, nullptr);
  const engine::PngPixels opaque = picture(0xFF);
  ASSERT_TRUE(engine::copyOpaquePicture(graphics.get(), opaque, 4, 5));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
      const uint32_t expected = inside ? opaque.argb[(y - 5) * 3 + (x - 4)] : 0u;
      EXPECT_EQ(pixelAt(s, x, y), expected) << x << "," << y;
    }
  }

  // One pixel that is not opaque would need blending: nothing is copied.
  ASSERT_TRUE(engine::clearSurface(s.bitmap()));
  EXPECT_FALSE(engine::copyOpaquePicture(graphics.get(), picture(0x80), 0, 0));
  EXPECT_FALSE(engine::copyOpaquePicture(graphics.get(), engine::PngPixels{}, 0, 0));
  EXPECT_FALSE(engine::copyOpaquePicture(nullptr, opaque, 0, 0));
  for (int i = 0; i < kWidth * kHeight; ++i) EXPECT_EQ(static_cast<const uint32_t*>(s.bits())[i], 0u) << i;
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
