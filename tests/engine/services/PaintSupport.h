/*
 * Lets drawing tests paint off screen and look at the result. The environment starts GDI+ before
 * the first test and shuts it down after the last; in between, a Canvas hands out its graphics to
 * draw on and reads pixels back from the bitmap behind it. The bounds, alpha and comparison
 * helpers go through the same single-pixel read. GDI+ objects, canvases included, must be gone
 * before the shutdown.
 */
#pragma once
// Painting into memory for the drawing tests: GDI+ for the whole test
// executable and a transparent 32-bit ARGB canvas whose pixels can be read.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/services/GdiplusHandles.h"

namespace paint_support {

// PNG bytes of `image`, written by GDI+'s own encoder; empty on failure.
inline std::vector<uint8_t> gdiplusPng(Gdiplus::GpImage* image) {
  CLSID png;
  CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
  IStream* stream = nullptr;
  // TRUE gives the memory to the stream, which frees it on its last Release, so the bytes are
  // copied out before that.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  std::vector<uint8_t> bytes;
  if (Gdiplus::DllExports::GdipSaveImageToStream(image, stream, &png, nullptr) == Gdiplus::Ok) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    // The length comes from the stream, because the memory block behind it may be larger than what
    // was written.
    if (data) bytes.assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  stream->Release();
  return bytes;
}

// Registered once per test executable with ::testing::AddGlobalTestEnvironment.
class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

struct Pixel {
  uint32_t argb;
  unsigned a() const { return argb >> 24; }
  unsigned r() const { return (argb >> 16) & 0xFF; }
  unsigned g() const { return (argb >> 8) & 0xFF; }
  unsigned b() const { return argb & 0xFF; }
};

struct Box {
  // The box starts inside out, so the first pixel sets all four sides: one at (3, 4) gives 3, 4,
  // 3, 4. While empty it contains no point.
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    bitmap_ = engine::gp::makeArgbBitmap(width, height);
    graphics_ = engine::gp::graphicsOf(bitmap_.get());
    EXPECT_NE(graphics_, nullptr);
    if (graphics_) Gdiplus::DllExports::GdipGraphicsClear(graphics_.get(), 0);
  }
  Gdiplus::GpGraphics* graphics() const { return graphics_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

  Pixel at(int x, int y) const {
    // Stays 0, which reads as fully transparent, if GDI+ does not fill it in.
    Gdiplus::ARGB argb = 0;
    Gdiplus::DllExports::GdipBitmapGetPixel(bitmap_.get(), x, y, &argb);
    return {argb};
  }

  // Bounds of every pixel with a non-zero alpha.
  Box inkBox() const {
    Box box;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (at(x, y).a() == 0) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    }
    return box;
  }

  unsigned maxAlpha() const {
    unsigned best = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) best = std::max(best, at(x, y).a());
    return best;
  }

  // Walks this canvas's width and height, so both canvases need the same size for a full
  // comparison.
  bool samePixels(const Canvas& other) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (at(x, y).argb != other.at(x, y).argb) return false;
    return true;
  }

 private:
  int width_;
  int height_;
  engine::gp::UniqueBitmap bitmap_;
  // Declared after the bitmap and so destroyed before it, since it draws into that bitmap.
  engine::gp::UniqueGraphics graphics_;
};

}  // namespace paint_support
