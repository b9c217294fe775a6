// Surfaces written straight through their pixels: the window frame fills its
// background and keeps a copy of it this way instead of through GDI+.
#include "engine/core/Surface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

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

using Octets = std::vector<uint8_t>;

// PNG bytes of `argb` (rows top-down) as GDI+ writes them: RGB from a 24-bit
// bitmap, RGBA from a 32-bit one.
Octets pngOf(int width, int height, const std::vector<uint32_t>& argb, bool alpha) {
  Gdiplus::GpBitmap* raw = nullptr;
  EXPECT_EQ(Gdiplus::DllExports::GdipCreateBitmapFromScan0(width, height, 0,
                                                           alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB,
                                                           nullptr, &raw),
            Gdiplus::Ok);
  const engine::gp::UniqueBitmap bitmap(raw);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Gdiplus::DllExports::GdipBitmapSetPixel(raw, x, y, argb[y * width + x]);
  }
  return paint_support::gdiplusPng(raw);
}

TEST(SurfaceTest, AnOpaquePngIsDecodedStraightIntoTheSurfaceWhereItGoes) {
  Surface s = Surface::make(kWidth, kHeight);
  ASSERT_TRUE(s);
  ASSERT_TRUE(engine::clearSurface(s.bitmap()));
  const engine::GraphicsPtr graphics = engine::makeGraphics(s.dc());
  ASSERT_NE(graphics, nullptr);
  // 3 x 2 pixels of distinct colours.
  std::vector<uint32_t> colours(6);
  for (uint32_t i = 0; i < 6; ++i) colours[i] = 0xFF000000u | (0x101010u * (i + 1));
  const Octets png = pngOf(3, 2, colours, false);
  ASSERT_TRUE(engine::drawOpaquePng(graphics.get(), png.data(), png.size(), 4, 5));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
      const uint32_t expected = inside ? colours[(y - 5) * 3 + (x - 4)] : 0u;
      EXPECT_EQ(pixelAt(s, x, y), expected) << x << "," << y;
    }
  }
  // GDI sees the picture's top row at the top too.
  EXPECT_EQ(gdiPixelAt(s, 4, 5), RGB(0x10, 0x10, 0x10));

  // Only inside the DC's clip box: columns 0 to 4.
  ASSERT_TRUE(engine::clearSurface(s.bitmap()));
  HRGN left = CreateRectRgn(0, 0, 5, kHeight);
  SelectClipRgn(s.dc(), left);
  DeleteObject(left);
  EXPECT_TRUE(engine::drawOpaquePng(graphics.get(), png.data(), png.size(), 4, 5));
  SelectClipRgn(s.dc(), nullptr);
  EXPECT_EQ(pixelAt(s, 4, 5), colours[0]);
  EXPECT_EQ(pixelAt(s, 5, 5), 0u);

  // A picture that may hold pixels that are not opaque would need blending:
  // nothing is drawn, and the caller draws it with GDI+.
  ASSERT_TRUE(engine::clearSurface(s.bitmap()));
  std::vector<uint32_t> translucent = colours;
  translucent[5] = 0x80FFFFFF;
  const Octets withAlpha = pngOf(3, 2, translucent, true);
  EXPECT_FALSE(engine::drawOpaquePng(graphics.get(), withAlpha.data(), withAlpha.size(), 0, 0));
  EXPECT_FALSE(engine::drawOpaquePng(graphics.get(), png.data(), png.size() - 1, 0, 0));
  EXPECT_FALSE(engine::drawOpaquePng(nullptr, png.data(), png.size(), 0, 0));
  for (int i = 0; i < kWidth * kHeight; ++i) EXPECT_EQ(static_cast<const uint32_t*>(s.bits())[i], 0u) << i;

  // A surface that is no DIB section has no pixels to write into.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP device = CreateCompatibleBitmap(screen, kWidth, kHeight);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, device);
  if (const engine::GraphicsPtr onDevice = engine::makeGraphics(memory)) {
    EXPECT_FALSE(engine::drawOpaquePng(onDevice.get(), png.data(), png.size(), 0, 0));
  }
  SelectObject(memory, old);
  DeleteObject(device);
  DeleteDC(memory);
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
