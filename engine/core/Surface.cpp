#include "engine/core/Surface.h"

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/services/PngDecode.h"

namespace engine {

Surface Surface::make(int width, int height) noexcept {
  width = std::max(width, 1);
  height = std::max(height, 1);
  Surface surface;
  surface.dc_ = CreateCompatibleDC(nullptr);
  if (!surface.dc_) return {};

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  surface.bitmap_ = CreateDIBSection(surface.dc_, &info, DIB_RGB_COLORS, &surface.bits_, nullptr, 0);
  if (!surface.bitmap_) return {};
  // The DC's initial bitmap is the stock one: nothing to delete.
  SelectObject(surface.dc_, surface.bitmap_);
  return surface;
}

Surface::Surface(Surface&& other) noexcept
    : dc_(std::exchange(other.dc_, nullptr)),
      bitmap_(std::exchange(other.bitmap_, nullptr)),
      bits_(std::exchange(other.bits_, nullptr)) {}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    reset();
    dc_ = std::exchange(other.dc_, nullptr);
    bitmap_ = std::exchange(other.bitmap_, nullptr);
    bits_ = std::exchange(other.bits_, nullptr);
  }
  return *this;
}

Surface::~Surface() { reset(); }

void Surface::reset() noexcept {
  releaseSurface(dc_, bitmap_);
  bits_ = nullptr;
}

void Surface::release(HDC& dc, HBITMAP& bitmap) noexcept {
  dc = std::exchange(dc_, nullptr);
  bitmap = std::exchange(bitmap_, nullptr);
  bits_ = nullptr;
}

void Surface::release(OwnedDc& dc, OwnedHbitmap& bitmap) noexcept {
  releaseSurface(dc, bitmap);
  dc.reset(std::exchange(dc_, nullptr));
  bitmap.reset(std::exchange(bitmap_, nullptr));
  bits_ = nullptr;
}

SIZE surfaceSize(HBITMAP bitmap) noexcept {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, std::abs(info.bmHeight)};
}

bool clearSurface(HBITMAP bitmap) noexcept {
  DIBSECTION section{};
  if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return false;
  GdiFlush();  // pending GDI drawing must not land after the clear
  std::memset(section.dsBm.bmBits, 0,
              static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(std::abs(section.dsBm.bmHeight)));
  return true;
}

namespace {

// The pixels of a surface made by Surface::make (a 32-bit top-down DIB
// section), or nothing.
struct Pixels {
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};

Pixels pixelsOf(HBITMAP bitmap) noexcept {
  DIBSECTION section{};
  // The system reports every DIB section's height as positive, top-down or
  // not, so the row order cannot be read back here: it is the surface's.
  if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits ||
      section.dsBm.bmBitsPixel != 32) {
    return {};
  }
  return {static_cast<uint32_t*>(section.dsBm.bmBits), section.dsBm.bmWidth, std::abs(section.dsBm.bmHeight)};
}

}  // namespace

bool fillSurface(HBITMAP bitmap, const RECT& area, uint32_t pixel) noexcept {
  const Pixels p = pixelsOf(bitmap);
  if (!p.bits) return false;
  RECT r{};
  const RECT whole{0, 0, p.width, p.height};
  if (!IntersectRect(&r, &area, &whole)) return true;
  GdiFlush();  // pending GDI drawing must not land after the fill
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = p.bits + static_cast<size_t>(y) * static_cast<size_t>(p.width);
    std::fill(row + r.left, row + r.right, pixel);
  }
  return true;
}

bool copySurface(HBITMAP from, HBITMAP to) noexcept {
  const Pixels source = pixelsOf(from);
  const Pixels target = pixelsOf(to);
  if (!source.bits || !target.bits || source.width != target.width || source.height != target.height) return false;
  GdiFlush();
  std::memcpy(target.bits, source.bits,
              static_cast<size_t>(source.width) * static_cast<size_t>(source.height) * sizeof(uint32_t));
  return true;
}

void releaseSurface(HDC& dc, HBITMAP& bitmap) noexcept {
  if (dc) DeleteDC(std::exchange(dc, nullptr));
  if (bitmap) DeleteObject(std::exchange(bitmap, nullptr));
}

void releaseSurface(OwnedDc& dc, OwnedHbitmap& bitmap) noexcept {
  // The DC first: a bitmap still selected into a DC cannot be deleted.
  dc.reset();
  bitmap.reset();
}

gp::UniqueBitmap bitmapOverSurface(HBITMAP bitmap) noexcept {
  const Pixels p = pixelsOf(bitmap);
  if (!p.bits) return nullptr;
  // What GDI still holds back for these pixels lands before what is drawn here.
  GdiFlush();
  Gdiplus::GpBitmap* over = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(p.width, p.height, p.width * 4, PixelFormat32bppPARGB,
                                                     reinterpret_cast<BYTE*>(p.bits), &over) != Gdiplus::Ok) {
    return nullptr;
  }
  return gp::UniqueBitmap(over);
}

GraphicsPtr makeGraphics(HDC dc) noexcept {
  Gdiplus::GpGraphics* graphics = nullptr;
  if (!dc || Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return nullptr;
  return GraphicsPtr(graphics);
}

void deleteGraphics(Gdiplus::GpGraphics*& graphics) noexcept {
  GraphicsPtr owned(std::exchange(graphics, nullptr));
}

bool drawOpaquePng(Gdiplus::GpGraphics* graphics, const void* png, size_t size, int x, int y) noexcept {
  if (!graphics || !png) return false;
  HDC target = nullptr;
  if (Gdiplus::DllExports::GdipGetDC(graphics, &target) != Gdiplus::Ok || !target) return false;
  bool drawn = false;
  DIBSECTION dib{};
  const HGDIOBJ bitmap = GetCurrentObject(target, OBJ_BITMAP);
  POINT mapped[2] = {{0, 0}, {1, 1}};
  RECT clip{};
  const int clipKind = GetClipBox(target, &clip);
  const bool pixelForPixel = LPtoDP(target, mapped, 2) && mapped[0].x == 0 && mapped[0].y == 0 && mapped[1].x == 1 &&
                             mapped[1].y == 1;
  if (bitmap && GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits &&
      dib.dsBm.bmBitsPixel == 32 && dib.dsBmih.biCompression == BI_RGB && pixelForPixel &&
      (clipKind == SIMPLEREGION || clipKind == NULLREGION)) {
    // What GDI still holds back for these pixels lands before ours.
    GdiFlush();
    // The system reports every DIB section's height as positive: the rows
    // are taken to run top-down, as in every surface the engine makes.
    PixelRows rows;
    rows.first = static_cast<uint8_t*>(dib.dsBm.bmBits);
    rows.stride = dib.dsBm.bmWidthBytes;
    rows.width = dib.dsBm.bmWidth;
    rows.height = std::abs(dib.dsBm.bmHeight);
    drawn = decodeOpaquePngInto(png, size, rows, x, y, clip);
  }
  Gdiplus::DllExports::GdipReleaseDC(graphics, target);
  return drawn;
}

}  // namespace engine
