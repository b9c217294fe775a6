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

// Rows of 32-bit premultiplied ARGB pixels in memory, such as a DIB
// section's.
struct PixelRows {
  uint8_t* first = nullptr;  // the first byte of the top row
  ptrdiff_t stride = 0;      // bytes from one row to the one below (negative for a bottom-up DIB)
  int width = 0;
  int height = 0;
};

// Decodes a PNG whose every pixel is opaque by its chunks (grey or RGB
// without a transparent key, a palette without alphas) straight into
// `target`, the picture's top-left corner at (x, y), writing only what
// falls inside `visible` (target coordinates): no buffer of the picture's
// size on the way. False, with nothing written, for whatever decodePng
// refuses and for pictures that may hold transparent pixels (the caller
// draws those another way); false after some rows were written only for
// compressed data that is damaged under sound CRCs.
[[nodiscard]] bool decodeOpaquePngInto(const void* data, size_t size, const PixelRows& target, int x, int y,
                                       const RECT& visible) noexcept;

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
