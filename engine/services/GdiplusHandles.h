#pragma once
// Owning wrappers for the handles of the GDI+ flat API. Brushes, pens, paths
// and scratch bitmaps live for one drawing call; fonts and string formats are
// handed out to their owners with release().
#include "engine/services/GdiplusApi.h"

#include <memory>

#include "engine/services/OwnedHandle.h"

namespace engine {
// Disposes a GDI+ image of any kind, and forgets it as a picture the engine
// decoded from PNG itself (Images.cpp, decodedFromPng).
void disposePicture(Gdiplus::GpImage* image) noexcept;
}  // namespace engine

namespace engine::gp {

using namespace Gdiplus;

struct BrushDeleter {
  void operator()(GpBrush* p) const noexcept { DllExports::GdipDeleteBrush(p); }
};
struct PenDeleter {
  void operator()(GpPen* p) const noexcept { DllExports::GdipDeletePen(p); }
};
struct PathDeleter {
  void operator()(GpPath* p) const noexcept { DllExports::GdipDeletePath(p); }
};
struct RegionDeleter {
  void operator()(GpRegion* p) const noexcept { DllExports::GdipDeleteRegion(p); }
};
struct ImageDeleter {
  void operator()(GpImage* p) const noexcept { disposePicture(p); }
};
struct GraphicsDeleter {
  void operator()(GpGraphics* p) const noexcept { DllExports::GdipDeleteGraphics(p); }
};
struct FontFamilyDeleter {
  void operator()(GpFontFamily* p) const noexcept { DllExports::GdipDeleteFontFamily(p); }
};
struct StringFormatDeleter {
  void operator()(GpStringFormat* p) const noexcept { DllExports::GdipDeleteStringFormat(p); }
};
struct FontDeleter {
  void operator()(GpFont* p) const noexcept { DllExports::GdipDeleteFont(p); }
};

template <class T = GpBrush>
using UniqueBrush = std::unique_ptr<T, BrushDeleter>;
using UniquePen = std::unique_ptr<GpPen, PenDeleter>;
using UniquePath = std::unique_ptr<GpPath, PathDeleter>;
using UniqueRegion = std::unique_ptr<GpRegion, RegionDeleter>;
using UniqueBitmap = std::unique_ptr<GpBitmap, ImageDeleter>;
using UniqueGraphics = std::unique_ptr<GpGraphics, GraphicsDeleter>;
using UniqueFontFamily = std::unique_ptr<GpFontFamily, FontFamilyDeleter>;
using UniqueStringFormat = std::unique_ptr<GpStringFormat, StringFormatDeleter>;
using UniqueFont = std::unique_ptr<GpFont, FontDeleter>;

// The same objects held by a record's fields (see OwnedHandle.h).
using OwnedImage = Owned<GpImage*, ImageDeleter>;
using OwnedBitmap = Owned<GpBitmap*, ImageDeleter>;
using OwnedStringFormat = Owned<GpStringFormat*, StringFormatDeleter>;

// Pen width in world units; the stroke width of every engine pen.
[[nodiscard]] inline UniquePen makePen(ARGB colour, float width) noexcept {
  GpPen* pen = nullptr;
  DllExports::GdipCreatePen1(colour, width, UnitWorld, &pen);
  return UniquePen(pen);
}

[[nodiscard]] inline UniqueBrush<GpSolidFill> makeSolidBrush(ARGB colour) noexcept {
  GpSolidFill* brush = nullptr;
  DllExports::GdipCreateSolidFill(colour, &brush);
  return UniqueBrush<GpSolidFill>(brush);
}

// A 32-bit ARGB bitmap; null when it cannot be made (e.g. an empty size).
[[nodiscard]] inline UniqueBitmap makeArgbBitmap(int width, int height) noexcept {
  GpBitmap* bitmap = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  DllExports::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  return UniqueBitmap(bitmap);
}

[[nodiscard]] inline UniqueGraphics graphicsOf(GpImage* image) noexcept {
  GpGraphics* graphics = nullptr;
  if (image) DllExports::GdipGetImageGraphicsContext(image, &graphics);
  return UniqueGraphics(graphics);
}

}  // namespace engine::gp
