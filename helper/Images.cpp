// GDI+ pictures made from Windows picture handles (imageFromHandle and
// imageFromHandleAlt). The handle may be a bitmap (HBITMAP) or an icon or
// cursor (HICON); it stays the caller's and is not changed. The picture is a
// copy in memory of its own, which the caller owns and disposes.
//
// The two forms differ in what they make of a 32-bit picture's fourth byte:
// imageFromHandle keeps it as the picture's alpha (the pixels are taken as
// straight alpha, as icons and pictures drawn for layered windows carry it),
// imageFromHandleAlt draws the picture the way GDI shows it, opaque, with the
// fourth byte ignored. Pictures without alpha (fewer than 32 bits, or a
// fourth byte that is 0 everywhere) come out opaque from both, and icons
// without alpha get their mask as transparency from both.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "helper/Exports.h"

namespace vavez {
namespace {

using namespace Gdiplus::DllExports;

struct DcFree {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
using OwnedDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcFree>;
struct GdiFree {
  void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiFree>;

// The bitmap's pixels as top-down 32-bit BGRA rows; empty when it cannot be read.
struct Pixels {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint32_t[]> data;
};

Pixels readPixels(HBITMAP bitmap) noexcept {
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0) return {};
  Pixels p;
  p.width = info.bmWidth;
  p.height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  p.data.reset(new (std::nothrow) uint32_t[static_cast<size_t>(p.width) * p.height]);
  if (!p.data) return {};
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = p.width;
  request.bmiHeader.biHeight = -p.height;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  OwnedDc dc(CreateCompatibleDC(nullptr));
  if (!dc || GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(p.height), p.data.get(), &request, DIB_RGB_COLORS) !=
                 p.height) {
    return {};
  }
  return p;
}

bool hasAlpha(const Pixels& p, int bitsPerPixel) noexcept {
  if (bitsPerPixel != 32) return false;
  const size_t count = static_cast<size_t>(p.width) * p.height;
  for (size_t i = 0; i < count; ++i) {
    if (p.data[i] & 0xFF000000u) return true;
  }
  return false;
}

// A GDI+ 32-bit ARGB bitmap holding a copy of the pixels.
Gdiplus::GpBitmap* toPicture(const Pixels& p) noexcept {
  Gdiplus::GpBitmap* picture = nullptr;
  if (GdipCreateBitmapFromScan0(p.width, p.height, 0, PixelFormat32bppARGB, nullptr, &picture) != Gdiplus::Ok) {
    return nullptr;
  }
  Gdiplus::Rect all{0, 0, p.width, p.height};
  Gdiplus::BitmapData locked{};
  if (GdipBitmapLockBits(picture, &all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &locked) != Gdiplus::Ok) {
    GdipDisposeImage(picture);
    return nullptr;
  }
  for (int y = 0; y < p.height; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride,
                p.data.get() + static_cast<size_t>(y) * p.width, static_cast<size_t>(p.width) * 4);
  }
  GdipBitmapUnlockBits(picture, &locked);
  return picture;
}

int bitsOf(HBITMAP bitmap) noexcept {
  BITMAP info{};
  return GetObjectW(bitmap, sizeof info, &info) ? info.bmBitsPixel : 0;
}

Gdiplus::GpImage* fromBitmap(HBITMAP bitmap, bool keepAlpha) noexcept {
  Pixels p = readPixels(bitmap);
  if (!p.data) return nullptr;
  const bool alpha = keepAlpha && hasAlpha(p, bitsOf(bitmap));
  if (!alpha) {
    const size_t count = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < count; ++i) p.data[i] |= 0xFF000000u;
  }
  return toPicture(p);
}

Gdiplus::GpImage* fromIcon(HICON icon, bool keepAlpha) noexcept {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return nullptr;
  OwnedBitmap colour(info.hbmColor);
  OwnedBitmap mask(info.hbmMask);
  if (!colour) {
    // A monochrome icon: the mask's upper half is its picture.
    Gdiplus::GpBitmap* made = nullptr;
    if (GdipCreateBitmapFromHICON(icon, &made) != Gdiplus::Ok) return nullptr;
    return made;
  }
  Pixels p = readPixels(colour.get());
  Pixels m = readPixels(mask.get());
  if (!p.data) return nullptr;
  const size_t count = static_cast<size_t>(p.width) * p.height;
  if (!(keepAlpha && hasAlpha(p, bitsOf(colour.get())))) {
    const bool useMask = m.data && m.width == p.width && m.height >= p.height;
    for (size_t i = 0; i < count; ++i) {
      const bool transparent = useMask && (m.data[i] & 0x00FFFFFFu) != 0;
      p.data[i] = transparent ? 0 : (p.data[i] | 0xFF000000u);
    }
  }
  return toPicture(p);
}

Gdiplus::GpImage* fromHandle(intptr_t handle, bool keepAlpha) noexcept {
  if (!handle) return nullptr;
  const auto object = reinterpret_cast<HGDIOBJ>(handle);
  if (GetObjectType(object) == OBJ_BITMAP) return fromBitmap(static_cast<HBITMAP>(object), keepAlpha);
  return fromIcon(reinterpret_cast<HICON>(handle), keepAlpha);
}

}  // namespace
}  // namespace vavez

extern "C" {

// A new picture (the caller's) from a bitmap or icon handle, alpha kept; 0
// for anything else.
VZ_EXPORT intptr_t vz_imageFromHandle(intptr_t handle) {
  return reinterpret_cast<intptr_t>(vavez::fromHandle(handle, true));
}

// As imageFromHandle, with a 32-bit picture's fourth byte ignored (opaque).
VZ_EXPORT intptr_t vz_imageFromHandleAlt(intptr_t handle) {
  return reinterpret_cast<intptr_t>(vavez::fromHandle(handle, false));
}
}
