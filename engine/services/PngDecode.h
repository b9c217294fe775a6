#pragma once
// PNG pictures decoded with zlib into GDI+ bitmaps. Starting GDI+'s own codec
// costs tens of milliseconds the first time, all of it on the way to the
// wizard's first frame, and every picture the program carries is a plain
// 8-bit, non-interlaced PNG. Whatever this decoder does not handle, or does
// not handle exactly as GDI+ would, it refuses, and the caller decodes it
// with GDI+ instead.
#include "engine/services/GdiplusApi.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

// Neither side may exceed this: it bounds the memory a forged header can
// make the decoder ask for.
inline constexpr uint32_t kMaxPngSide = 4096;

// A PNG's pixels as plain memory, for drawing that needs no GDI+ picture:
// an opaque one is copied straight (copyOpaquePicture).
struct PngPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::unique_ptr<uint32_t[]> argb;  // width * height ARGB words (not premultiplied), rows top-down
  bool opaque = false;               // every pixel's alpha is 255
};

// Decodes what decodePng takes into `out`; false, with `out` empty, for
// whatever decodePng refuses.
[[nodiscard]] bool decodePngPixels(const void* data, size_t size, PngPixels& out) noexcept;

// A new 32-bit ARGB (not premultiplied) bitmap that owns its pixels, the
// same pixels GDI+'s decoder gives for the file; the caller disposes it.
// Null when the bytes are not a PNG this decoder takes: another format,
// another bit depth than 8, interlaced, a colour-correcting chunk, larger
// than kMaxPngSide, or damaged in any way (chunk lengths, CRCs, compressed
// data, too little or too much image data, anything after IEND).
[[nodiscard]] Gdiplus::GpBitmap* decodePng(const void* data, size_t size) noexcept;

// The same for a PNG without its 8-byte signature, the chunks alone.
[[nodiscard]] Gdiplus::GpBitmap* decodePngChunks(const void* chunks, size_t size) noexcept;

// Whether the chunks of a PNG without its signature tile the bytes exactly,
// each whole, named by four letters and with a sound CRC, the last one IEND.
[[nodiscard]] bool wellFormedPngChunks(const void* chunks, size_t size) noexcept;

}  // namespace engine
