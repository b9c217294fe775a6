#pragma once
// Pictures held in memory and the ways the engine draws them: whole, at
// natural size, stretched, with transparency, nine-grid stretched and with
// faded edges. A null graphics or image draws nothing.
//
// Transparency goes through an image-attributes object carrying a colour
// matrix. The engine shares one (EngineGlobals::imageAttributes); the drawing
// calls take it as their last argument and reset it after use. When none is
// given, a temporary one is made for the call.
#include "engine/services/GdiplusApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/services/Bytes.h"
#include "engine/services/Color.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/Geometry.h"

namespace engine {

using Gdiplus::GpBitmap;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;
using Gdiplus::GpImageAttributes;

// How a picture fills its destination rectangle.
enum class FillType : int32_t {
  TopLeft = 0,   // natural size at the destination's top-left corner
  Stretch = 1,   // stretched to the destination
  Centre = 2,    // natural size, centred (offsets truncated toward zero)
  NineGrid = 3,  // nine-grid with the grid rectangle
};

// Edge bits of drawImagePart's fading.
inline constexpr uint32_t kFadeLeft = 1;
inline constexpr uint32_t kFadeTop = 2;
inline constexpr uint32_t kFadeRight = 4;
inline constexpr uint32_t kFadeBottom = 8;

// Decodes any format GDI+ reads. The image belongs to the caller
// (disposeImage, or an owner whose deleter is gp::ImageDeleter); null for
// empty or undecodable bytes. A PNG that decodePng takes becomes a 32-bit
// ARGB bitmap held in memory, whose raw format is then GDI+'s memory bitmap
// rather than PNG (see decodedFromPng).
[[nodiscard]] GpImage* loadImageFromBytes(const void* data, size_t size) noexcept;
[[nodiscard]] inline GpImage* loadImageFromBytes(const Bytes& bytes) noexcept {
  return loadImageFromBytes(bytes.data(), bytes.size());
}

// Whether the picture is one that loadImageFromBytes decoded from PNG bytes
// itself: encodeImage saves it as PNG, as it would a picture GDI+ decoded,
// where the raw format alone would make it a memory bitmap like one made
// from a handle. Exact while every such picture is disposed through
// disposeImage, disposePicture or gp::ImageDeleter, which forget it before
// GDI+ can give its address to another picture.
[[nodiscard]] bool decodedFromPng(GpImage* image) noexcept;

// Disposes a non-null image and clears the holder.
void disposeImage(GpImage** holder) noexcept;

// Pixel size; 0 for a null image.
[[nodiscard]] int imageWidth(GpImage* image) noexcept;
[[nodiscard]] int imageHeight(GpImage* image) noexcept;

// The whole image stretched into dest. Alpha 255 draws without attributes.
void drawImage(GpGraphics* graphics, GpImage* image, const RectF& dest, int alpha = 255,
               GpImageAttributes* shared = nullptr) noexcept;

// The image at natural size at dest's top-left corner, or centred in dest.
void drawImageAt(GpGraphics* graphics, GpImage* image, const RectF& dest, int alpha = 255, bool centred = false,
                 GpImageAttributes* shared = nullptr) noexcept;

// A new bitmap of that area in the image's own pixel format, owned by the
// caller; width and height default to the image's. Null when the area does
// not lie inside the image or the image is not a bitmap.
[[nodiscard]] gp::UniqueBitmap cropImage(GpImage* image, int x, int y, std::optional<int> width = std::nullopt,
                                         std::optional<int> height = std::nullopt) noexcept;

// The source area (default: the whole image) drawn into dest with the fill
// type; `fadeBits` (kFade*) fade the crop's edges over `fadeFraction` of its
// smaller side first. The image itself is never changed.
void drawImagePart(GpGraphics* graphics, GpImage* image, std::optional<RectF> source, const RectF& dest,
                   FillType fill, const RectF& grid, int alpha = 255, uint32_t fadeBits = 0,
                   float fadeFraction = 0.25f, GpImageAttributes* shared = nullptr) noexcept;

struct NineGridCell {
  RectF dest;
  RectF source;
};

// The nine cells (row by row, top left first) that draw an iw × ih picture
// into dest with `grid` as its stretchable centre. Corners keep their size,
// edges stretch along their side, the centre both ways. All values except
// the centre's source are whole pixels.
[[nodiscard]] std::array<NineGridCell, 9> nineGridCells(float iw, float ih, const RectF& dest,
                                                        const RectF& grid) noexcept;

// alpha 255 (or none) draws the cells without attributes.
void drawNineGrid(GpGraphics* graphics, GpImage* image, const RectF& dest, const RectF& grid,
                  std::optional<int> alpha = std::nullopt, GpImageAttributes* shared = nullptr) noexcept;

// Fades the chosen edges of a bitmap to transparent over bands of
// trunc(fraction × smaller side) pixels; only alpha bytes change. Corner
// pixels of two faded edges fade twice. A band that cannot be locked stays.
void fadeEdges(GpImage* image, bool left, bool top, bool right, bool bottom, float fraction = 0.25f) noexcept;

// Mean colour of the picture's pixels (over a black background for
// transparent ones); 0 (black) when it cannot be read.
[[nodiscard]] RgbColor averageColor(HDC dc, GpImage* image) noexcept;

}  // namespace engine
