#include "engine/services/PngDecode.h"

// zlib's input pointers are const, as it only reads through them.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace engine {
namespace {

using namespace Gdiplus::DllExports;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

uint32_t bigEndian32(const unsigned char* p) noexcept {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) noexcept { return a << 24 | r << 16 | g << 8 | b; }

struct Chunk {
  const unsigned char* type = nullptr;
  const unsigned char* data = nullptr;
  uint32_t length = 0;

  [[nodiscard]] bool is(const char (&name)[5]) const noexcept { return std::memcmp(type, name, 4) == 0; }
  // Bit 5 of the first letter marks a chunk a decoder may skip.
  [[nodiscard]] bool critical() const noexcept { return (type[0] & 0x20) == 0; }
};

// Walks the chunks in order, each one whole and with a sound CRC.
class ChunkReader {
 public:
  ChunkReader(const unsigned char* bytes, size_t size) noexcept : bytes_(bytes), size_(size) {}

  // False at the end of the bytes and for a chunk that is cut off, has a
  // type that is not four letters or fails its CRC.
  [[nodiscard]] bool next(Chunk& chunk) noexcept {
    if (size_ - at_ < 12) return false;
    const uint32_t length = bigEndian32(bytes_ + at_);
    if (length > size_ - at_ - 12) return false;
    const unsigned char* type = bytes_ + at_ + 4;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    const uLong crc = crc32(crc32(crc32(0L, Z_NULL, 0), type, 4), type + 4, static_cast<uInt>(length));
    if (crc != bigEndian32(type + 4 + length)) return false;
    chunk = {type, type + 4, length};
    at_ += 12 + static_cast<size_t>(length);
    return true;
  }
  [[nodiscard]] bool atEnd() const noexcept { return at_ == size_; }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t at_ = 0;
};

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t colourType = 0;
  uint32_t channels = 0;  // bytes per pixel at bit depth 8
};

// Only what this decoder draws exactly as GDI+ does: depth 8, the standard
// compression and filter methods, no interlacing, sides within the cap.
bool readHeader(const Chunk& chunk, Header& header) noexcept {
  if (!chunk.is("IHDR") || chunk.length != 13) return false;
  const unsigned char* d = chunk.data;
  header.width = bigEndian32(d);
  header.height = bigEndian32(d + 4);
  const uint8_t depth = d[8], colourType = d[9], compression = d[10], filter = d[11], interlace = d[12];
  if (header.width == 0 || header.height == 0 || header.width > kMaxPngSide || header.height > kMaxPngSide) {
    return false;
  }
  if (depth != 8 || compression != 0 || filter != 0 || interlace != 0) return false;
  header.colourType = colourType;
  switch (colourType) {
    case kGrey:
    case kPalette:
      header.channels = 1;
      return true;
    case kGreyAlpha:
      header.channels = 2;
      return true;
    case kRgb:
      header.channels = 3;
      return true;
    case kRgba:
      header.channels = 4;
      return true;
    default:
      return false;
  }
}

// a * b, false when the product does not fit.
[[nodiscard]] bool multiply(size_t a, size_t b, size_t& product) noexcept {
  if (a != 0 && b > SIZE_MAX / a) return false;
  product = a * b;
  return true;
}

// The palette as ARGB (with the tRNS alphas) and the colour key of a grey or
// RGB picture's tRNS.
struct Colours {
  std::array<uint32_t, 256> palette{};
  uint32_t paletteSize = 0;
  bool keyed = false;
  uint32_t key[3] = {};  // grey, or red, green, blue
};

bool readPalette(const Chunk& chunk, Colours& colours) noexcept {
  if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 3 * 256) return false;
  colours.paletteSize = chunk.length / 3;
  for (uint32_t i = 0; i < colours.paletteSize; ++i) {
    const unsigned char* p = chunk.data + 3 * i;
    colours.palette[i] = argb(255, p[0], p[1], p[2]);
  }
  return true;
}

bool readTransparency(const Chunk& chunk, uint8_t colourType, Colours& colours) noexcept {
  switch (colourType) {
    case kPalette:
      if (colours.paletteSize == 0 || chunk.length > colours.paletteSize) return false;
      for (uint32_t i = 0; i < chunk.length; ++i) {
        colours.palette[i] = (colours.palette[i] & 0x00FFFFFFu) | static_cast<uint32_t>(chunk.data[i]) << 24;
      }
      return true;
    case kGrey:
    case kRgb: {
      const uint32_t samples = colourType == kGrey ? 1 : 3;
      if (chunk.length != 2 * samples) return false;
      for (uint32_t i = 0; i < samples; ++i) {
        const uint32_t sample = static_cast<uint32_t>(chunk.data[2 * i]) << 8 | chunk.data[2 * i + 1];
        // A key no 8-bit sample can equal is the sign of a damaged file.
        if (sample > 255) return false;
        colours.key[i] = sample;
      }
      colours.keyed = true;
      return true;
    }
    default:  // the alpha channel already says it all
      return false;
  }
}

// Dots per inch of a pHYs chunk in metres, as GDI+ reports them; a chunk
// that gives only the pixels' aspect leaves the bitmap's default.
struct Resolution {
  bool given = false;
  float horizontal = 0;
  float vertical = 0;
};

bool readResolution(const Chunk& chunk, Resolution& resolution) noexcept {
  const uint32_t x = bigEndian32(chunk.data), y = bigEndian32(chunk.data + 4);
  const uint8_t unit = chunk.data[8];
  if (unit > 1) return false;
  resolution.given = unit == 1;
  resolution.horizontal = static_cast<float>(x * 0.0254);
  resolution.vertical = static_cast<float>(y * 0.0254);
  return !resolution.given || (x > 0 && y > 0);
}

uint8_t paeth(int a, int b, int c) noexcept {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes one row's filter in place: `r` is the row's samples, its filter
// byte just before them, `up` the row above, already unfiltered (null for
// the first row). Samples left of the row and above the first row count as
// 0, which makes Paeth take the sample above at a row's start and the left
// one in the first row.
bool unfilterRow(unsigned char* r, const unsigned char* up, size_t bpp, size_t width) noexcept {
  switch (r[-1]) {
    case 0:  // None
      return true;
    case 1:  // Sub
      for (size_t i = bpp; i < width; ++i) r[i] = static_cast<uint8_t>(r[i] + r[i - bpp]);
      return true;
    case 2:  // Up
      if (!up) return true;
      for (size_t i = 0; i < width; ++i) r[i] = static_cast<uint8_t>(r[i] + up[i]);
      return true;
    case 3:  // Average
      if (!up) {
        for (size_t i = bpp; i < width; ++i) r[i] = static_cast<uint8_t>(r[i] + (r[i - bpp] >> 1));
        return true;
      }
      for (size_t i = 0; i < bpp; ++i) r[i] = static_cast<uint8_t>(r[i] + (up[i] >> 1));
      for (size_t i = bpp; i < width; ++i) {
        r[i] = static_cast<uint8_t>(r[i] + ((static_cast<unsigned>(r[i - bpp]) + up[i]) >> 1));
      }
      return true;
    case 4:  // Paeth
      if (!up) {
        for (size_t i = bpp; i < width; ++i) r[i] = static_cast<uint8_t>(r[i] + r[i - bpp]);
        return true;
      }
      for (size_t i = 0; i < bpp; ++i) r[i] = static_cast<uint8_t>(r[i] + up[i]);
      for (size_t i = bpp; i < width; ++i) r[i] = static_cast<uint8_t>(r[i] + paeth(r[i - bpp], up[i], up[i - bpp]));
      return true;
    default:
      return false;
  }
}

// One row of samples as GDI+ ARGB words. False for a palette index past the
// palette: decoders disagree on what to show for it.
bool convertRow(const unsigned char* samples, uint32_t width, const Header& header, const Colours& colours,
                uint32_t* out) noexcept {
  switch (header.colourType) {
    case kGrey:
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t v = samples[x];
        const uint32_t a = colours.keyed && v == colours.key[0] ? 0 : 255;
        out[x] = argb(a, v, v, v);
      }
      return true;
    case kGreyAlpha:
      for (uint32_t x = 0; x < width; ++x, samples += 2) out[x] = argb(samples[1], samples[0], samples[0], samples[0]);
      return true;
    case kRgb:
      for (uint32_t x = 0; x < width; ++x, samples += 3) {
        const bool clear = colours.keyed && samples[0] == colours.key[0] && samples[1] == colours.key[1] &&
                           samples[2] == colours.key[2];
        out[x] = argb(clear ? 0 : 255, samples[0], samples[1], samples[2]);
      }
      return true;
    case kRgba:
      for (uint32_t x = 0; x < width; ++x, samples += 4) out[x] = argb(samples[3], samples[0], samples[1], samples[2]);
      return true;
    case kPalette:
      for (uint32_t x = 0; x < width; ++x) {
        if (samples[x] >= colours.paletteSize) return false;
        out[x] = colours.palette[samples[x]];
      }
      return true;
    default:
      return false;
  }
}

// The bitmap being made, disposed unless it is handed out. (Not
// gp::UniqueBitmap: the helper library builds this file without the rest of
// the engine's services.)
struct BitmapDisposer {
  void operator()(Gdiplus::GpBitmap* bitmap) const noexcept { GdipDisposeImage(bitmap); }
};
using NewBitmap = std::unique_ptr<Gdiplus::GpBitmap, BitmapDisposer>;

class BitsLock {
 public:
  BitsLock(Gdiplus::GpBitmap* bitmap, int width, int height) noexcept : bitmap_(bitmap) {
    const Gdiplus::GpRect area(0, 0, width, height);
    locked_ =
        GdipBitmapLockBits(bitmap_, &area, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data_) == Gdiplus::Ok;
  }
  ~BitsLock() {
    if (locked_) GdipBitmapUnlockBits(bitmap_, &data_);
  }
  BitsLock(const BitsLock&) = delete;
  BitsLock& operator=(const BitsLock&) = delete;

  [[nodiscard]] bool locked() const noexcept { return locked_; }
  [[nodiscard]] uint32_t* row(uint32_t y) const noexcept {
    return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(data_.Scan0) +
                                       static_cast<ptrdiff_t>(y) * data_.Stride);
  }
  // The pixels reach the bitmap only here; false when GDI+ refuses them.
  [[nodiscard]] bool unlock() noexcept {
    if (!locked_) return false;
    locked_ = false;
    return GdipBitmapUnlockBits(bitmap_, &data_) == Gdiplus::Ok;
  }

 private:
  Gdiplus::GpBitmap* bitmap_;
  Gdiplus::BitmapData data_{};
  bool locked_ = false;
};

// What a picture's chunks say besides its image data.
struct Picture {
  Header header;
  Colours colours;
  Resolution resolution;
};

// Bytes of one row with its filter byte; false when they do not fit.
bool rowBytesOf(const Header& header, size_t& rowBytes) noexcept {
  if (!multiply(header.width, header.channels, rowBytes) || rowBytes == SIZE_MAX) return false;
  ++rowBytes;
  return true;
}

// Walks the chunks of a PNG after its signature: the header, then every
// chunk in an order this decoder takes, to IEND and the end of the bytes.
// The image data goes to `feed` chunk by chunk (false from it refuses the
// picture); whether it was all there is the feed's to say afterwards.
template <typename Feed>
bool walkChunks(const void* chunks, size_t size, Picture& out, Feed&& feed) noexcept {
  if (!chunks) return false;
  ChunkReader reader(static_cast<const unsigned char*>(chunks), size);
  Chunk chunk;
  Header& header = out.header;
  if (!reader.next(chunk) || !readHeader(chunk, header)) return false;

  Colours& colours = out.colours;
  Resolution& resolution = out.resolution;
  bool seenPalette = false, seenTransparency = false, seenResolution = false;
  bool inData = false, afterData = false, seenEnd = false;
  while (!seenEnd) {
    if (!reader.next(chunk)) return false;
    if (chunk.is("IDAT")) {
      if (afterData || (header.colourType == kPalette && !seenPalette)) return false;
      inData = true;
      if (!feed(chunk.data, chunk.length)) return false;
      continue;
    }
    // The image data is one run of IDAT chunks.
    if (inData) {
      inData = false;
      afterData = true;
    }
    if (chunk.is("IEND")) {
      seenEnd = true;
    } else if (chunk.is("PLTE")) {
      if (seenPalette || seenTransparency || afterData) return false;
      if (header.colourType == kGrey || header.colourType == kGreyAlpha) return false;
      seenPalette = true;
      // An RGB picture's palette only suggests colours for small screens;
      // it is read all the same, so that a damaged one is refused.
      if (!readPalette(chunk, colours)) return false;
    } else if (chunk.is("tRNS")) {
      if (seenTransparency || afterData || !readTransparency(chunk, header.colourType, colours)) return false;
      seenTransparency = true;
    } else if (chunk.is("pHYs")) {
      // Decoders differ on one out of place; the resolution would then too.
      if (seenResolution || afterData || chunk.length != 9 || !readResolution(chunk, resolution)) return false;
      seenResolution = true;
    } else if (chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("sRGB") || chunk.is("iCCP")) {
      // GDI+ corrects colours by some of these, and not the same way on
      // every system: such a picture is left to it.
      return false;
    } else if (chunk.critical()) {
      return false;  // IHDR again, or a kind of image this decoder does not know
    }
  }
  return chunk.length == 0 && reader.atEnd() && afterData;
}

// Inflates the image data one row at a time into two row buffers, undoes
// each row's filter against the one before and hands it on: no picture is
// decoded through a buffer of its size.
class RowInflater {
 public:
  RowInflater(const Header& header, size_t rowBytes) noexcept
      : header_(header), rowBytes_(rowBytes), rows_(new (std::nothrow) unsigned char[2 * rowBytes]) {
    ready_ = rows_ && inflateInit(&stream_) == Z_OK;
  }
  ~RowInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  RowInflater(const RowInflater&) = delete;
  RowInflater& operator=(const RowInflater&) = delete;

  // `row(y, samples)` for each row as it is complete. False on a zlib
  // error, on a bad filter and on data past the last row or the stream's end.
  template <typename Row>
  [[nodiscard]] bool feed(const unsigned char* data, uint32_t length, Row&& row) noexcept {
    if (!ready_) return false;
    if (ended_) return length == 0;
    stream_.next_in = data;
    stream_.avail_in = length;
    for (;;) {
      unsigned char* current = rows_.get() + (y_ % 2) * rowBytes_;
      stream_.next_out = current + filled_;
      stream_.avail_out = static_cast<uInt>(rowBytes_ - filled_);
      const uLong takenBefore = stream_.total_in, madeBefore = stream_.total_out;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
      // No step forward: the next chunk carries on, unless input is left
      // that zlib will not take.
      if (result != Z_STREAM_END && stream_.total_in == takenBefore && stream_.total_out == madeBefore) {
        return stream_.avail_in == 0;
      }
      filled_ = rowBytes_ - stream_.avail_out;
      if (filled_ == rowBytes_) {
        if (y_ == header_.height) return false;  // more rows than the picture has
        const unsigned char* up = y_ == 0 ? nullptr : rows_.get() + ((y_ + 1) % 2) * rowBytes_ + 1;
        if (!unfilterRow(current + 1, up, header_.channels, rowBytes_ - 1)) return false;
        if (!row(y_, current + 1)) return false;
        ++y_;
        filled_ = 0;
      }
      if (result == Z_STREAM_END) {
        ended_ = true;
        return stream_.avail_in == 0;
      }
    }
  }
  // Every row came, and the stream ended with the last one.
  [[nodiscard]] bool complete() const noexcept { return ended_ && y_ == header_.height && filled_ == 0; }

 private:
  const Header& header_;
  size_t rowBytes_;
  std::unique_ptr<unsigned char[]> rows_;
  z_stream stream_{};
  uint32_t y_ = 0;
  size_t filled_ = 0;
  bool ready_ = false;
  bool ended_ = false;
};

// Every pixel is opaque by what the header and the colour chunks say.
bool opaqueByItsChunks(const Picture& picture) noexcept {
  const Colours& colours = picture.colours;
  switch (picture.header.colourType) {
    case kGrey:
    case kRgb:
      return !colours.keyed;
    case kPalette:
      return std::all_of(colours.palette.begin(), colours.palette.begin() + colours.paletteSize,
                         [](uint32_t colour) { return (colour >> 24) == 0xFF; });
    default:
      return false;
  }
}

// The image data converted a row at a time straight into a new bitmap's
// pixels. The bitmap is made at the first IDAT, where the header and the
// colours are known: a palette and its alphas come before the data.
NewBitmap decodeToBitmap(const void* chunks, size_t size) noexcept {
  Picture picture;
  const Header& h = picture.header;
  NewBitmap bitmap;
  std::optional<BitsLock> bits;
  std::optional<RowInflater> inflater;
  auto convert = [&](uint32_t y, const unsigned char* samples) {
    return convertRow(samples, h.width, h, picture.colours, bits->row(y));
  };
  auto feed = [&](const unsigned char* data, uint32_t length) {
    if (!inflater) {
      size_t rowBytes = 0;
      Gdiplus::GpBitmap* made = nullptr;
      if (!rowBytesOf(h, rowBytes) ||
          GdipCreateBitmapFromScan0(static_cast<int>(h.width), static_cast<int>(h.height), 0, PixelFormat32bppARGB,
                                    nullptr, &made) != Gdiplus::Ok) {
        return false;
      }
      bitmap.reset(made);
      bits.emplace(made, static_cast<int>(h.width), static_cast<int>(h.height));
      if (!bits->locked()) return false;
      inflater.emplace(h, rowBytes);
    }
    return inflater->feed(data, length, convert);
  };
  if (!walkChunks(chunks, size, picture, feed) || !inflater || !inflater->complete() || !bits->unlock()) {
    return nullptr;
  }
  const Resolution& r = picture.resolution;
  if (r.given && GdipBitmapSetResolution(bitmap.get(), r.horizontal, r.vertical) != Gdiplus::Ok) return nullptr;
  return bitmap;
}

}  // namespace

bool wellFormedPngChunks(const void* chunks, size_t size) noexcept {
  if (!chunks) return false;
  ChunkReader reader(static_cast<const unsigned char*>(chunks), size);
  Chunk chunk;
  while (reader.next(chunk)) {
    if (chunk.is("IEND")) return reader.atEnd();
  }
  return false;
}

bool decodeOpaquePngInto(const void* data, size_t size, const PixelRows& target, int x, int y,
                         const RECT& visible) noexcept {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  if (!target.first || target.width <= 0 || target.height <= 0) return false;
  const auto* chunks = static_cast<const unsigned char*>(data) + sizeof kSignature;
  const size_t chunksSize = size - sizeof kSignature;
  // Everything but the compressed data is checked before a pixel is written.
  Picture picture;
  if (!walkChunks(chunks, chunksSize, picture, [](const unsigned char*, uint32_t) { return true; })) return false;
  if (!opaqueByItsChunks(picture)) return false;
  const Header& header = picture.header;
  size_t rowBytes = 0;
  if (!rowBytesOf(header, rowBytes)) return false;

  // The part of the picture that lands inside both the target and `visible`.
  if (x > INT_MAX - static_cast<int>(kMaxPngSide) || y > INT_MAX - static_cast<int>(kMaxPngSide)) return false;
  RECT area{0, 0, target.width, target.height};
  const RECT placed{x, y, x + static_cast<int>(header.width), y + static_cast<int>(header.height)};
  if (!IntersectRect(&area, &area, &visible) || !IntersectRect(&area, &area, &placed)) area = RECT{};
  std::unique_ptr<uint32_t[]> converted(new (std::nothrow) uint32_t[header.width]);
  if (!converted) return false;

  RowInflater inflater(header, rowBytes);
  auto writeRow = [&](uint32_t row, const unsigned char* samples) {
    const int64_t targetY = int64_t{y} + row;
    if (targetY < area.top || targetY >= area.bottom) return true;
    // Opaque ARGB words are their own premultiplied form.
    if (!convertRow(samples, header.width, header, picture.colours, converted.get())) return false;
    auto* line = reinterpret_cast<uint32_t*>(target.first + static_cast<ptrdiff_t>(targetY) * target.stride);
    std::memcpy(line + area.left, converted.get() + (area.left - x),
                static_cast<size_t>(area.right - area.left) * sizeof(uint32_t));
    return true;
  };
  Picture again;
  return walkChunks(chunks, chunksSize, again,
                    [&](const unsigned char* bytes, uint32_t length) {
                      return inflater.feed(bytes, length, writeRow);
                    }) &&
         inflater.complete();
}

Gdiplus::GpBitmap* decodePngChunks(const void* chunks, size_t size) noexcept {
  return decodeToBitmap(chunks, size).release();
}

Gdiplus::GpBitmap* decodePng(const void* data, size_t size) noexcept {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return nullptr;
  return decodePngChunks(static_cast<const unsigned char*>(data) + sizeof kSignature, size - sizeof kSignature);
}

}  // namespace engine
