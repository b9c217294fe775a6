#pragma once
// Drawing surfaces: a memory DC with a 32-bit top-down DIB section selected
// into it, and the GDI+ Graphics made on such a DC. Surface owns the pair on
// its own; a record that keeps the DC and the bitmap in two fixed fields
// holds them as OwnedDc and OwnedHbitmap and frees them with releaseSurface,
// which knows their order.
#include <windows.h>

#include <array>
#include <memory>

#include "engine/core/EngineGlobals.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/OwnedHandle.h"

namespace Gdiplus {
class GpGraphics;
}  // namespace Gdiplus

namespace engine {

struct DcDeleter {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
struct HbitmapDeleter {
  void operator()(HBITMAP bitmap) const noexcept { DeleteObject(bitmap); }
};
using OwnedDc = Owned<HDC, DcDeleter>;
using OwnedHbitmap = Owned<HBITMAP, HbitmapDeleter>;

class Surface {
 public:
  Surface() noexcept = default;
  // An empty surface when a handle cannot be made; width and height below 1 become 1.
  static Surface make(int width, int height) noexcept;

  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  [[nodiscard]] explicit operator bool() const noexcept { return dc_ != nullptr; }
  [[nodiscard]] HDC dc() const noexcept { return dc_; }
  [[nodiscard]] HBITMAP bitmap() const noexcept { return bitmap_; }
  [[nodiscard]] void* bits() const noexcept { return bits_; }

  // Ownership passes to the caller, who frees both with releaseSurface.
  void release(HDC& dc, HBITMAP& bitmap) noexcept;
  // Ownership passes to a record's two fields (freeing what they held).
  void release(OwnedDc& dc, OwnedHbitmap& bitmap) noexcept;

 private:
  void reset() noexcept;

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
};

// Width and height of a surface's bitmap; 0, 0 for none.
[[nodiscard]] SIZE surfaceSize(HBITMAP bitmap) noexcept;

// The parts of `whole` around `hole`, a rectangle inside it: the bands above
// and below the hole, then those left and right of it in its rows. Some may
// be empty.
[[nodiscard]] inline std::array<RECT, 4> bandsAround(const RECT& whole, const RECT& hole) noexcept {
  return {{
      {whole.left, whole.top, whole.right, hole.top},
      {whole.left, hole.bottom, whole.right, whole.bottom},
      {whole.left, hole.top, hole.left, hole.bottom},
      {hole.right, hole.top, whole.right, hole.bottom},
  }};
}
// Sets every pixel of a DIB-section surface to 0 (transparent). False when
// the bitmap is not a DIB section.
bool clearSurface(HBITMAP bitmap) noexcept;

// Sets the pixels of `area` (clipped to the surface) of a surface made by
// Surface::make (rows top-down) to `pixel`. False when the bitmap is not a
// 32-bit DIB section.
bool fillSurface(HBITMAP bitmap, const RECT& area, uint32_t pixel) noexcept;
// Copies every pixel of one surface made by Surface::make into another of
// the same size. False, with nothing copied, when they differ or are no
// 32-bit DIB sections.
bool copySurface(HBITMAP from, HBITMAP to) noexcept;

// Frees a DC and the bitmap selected into it (the DC goes first, so that the
// bitmap is no longer selected when it is deleted). Clears both.
void releaseSurface(HDC& dc, HBITMAP& bitmap) noexcept;
void releaseSurface(OwnedDc& dc, OwnedHbitmap& bitmap) noexcept;

using GraphicsDeleter = gp::GraphicsDeleter;
using GraphicsPtr = gp::UniqueGraphics;
using OwnedGraphics = Owned<Gdiplus::GpGraphics*, GraphicsDeleter>;

// Decodes a PNG whose pixels are all opaque by its chunks (decodeOpaquePngInto)
// straight into the top-down DIB section `graphics` draws on (as every
// surface the engine makes is), whole and unscaled, its top-left corner at
// (x, y), inside the clip box of the graphics' DC. Such a picture needs no
// blending nor a decoded copy: this puts it down far faster
// than GDI+ draws it, with the same pixels. The graphics' own clip and
// transform do not apply. False, with nothing drawn, for a picture that may
// have pixels that are not opaque, a surface that is not a 32-bit DIB
// section, a DC mapped other than pixel for pixel or clipped to more than
// one rectangle: the caller draws it with GDI+ instead.
[[nodiscard]] bool drawOpaquePng(Gdiplus::GpGraphics* graphics, const void* png, size_t size, int x, int y) noexcept;

// A premultiplied GDI+ bitmap over the pixels of a surface made by
// Surface::make (rows top-down): what is drawn on its graphics goes straight
// into the surface. Through the surface's DC, GDI+ draws each picture into
// a scratch bitmap of its own and blends that in, which costs a picture
// drawn scaled several times over. Null when the bitmap is not a 32-bit
// DIB section. It must go before the surface does.
[[nodiscard]] gp::UniqueBitmap bitmapOverSurface(HBITMAP bitmap) noexcept;

// A Graphics on `dc`; null when GDI+ refuses (for example when it is not started).
[[nodiscard]] GraphicsPtr makeGraphics(HDC dc) noexcept;
void deleteGraphics(Gdiplus::GpGraphics*& graphics) noexcept;

}  // namespace engine
