/*
 * Tests decodePng, decodeOpaquePngInto and loadImageFromBytes with PNG files built byte by byte.
 * Samples are filtered row by row, compressed with zlib and wrapped in chunks with correct CRCs,
 * so a test can spoil one thing and leave the rest sound. What the decoder accepts is mostly
 * compared with GDI+'s own decoding of the same bytes, in size, pixels and resolution; what it
 * refuses must give null, and valid files among those must still load through GDI+. The random
 * tests use fixed seeds, so a failing round comes back on the next run.
 */
#include "engine/services/PngDecode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/Images.h"
#include "tests/engine/services/PaintSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// The variable exists for its initializer, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object and deletes it.
const auto* const gdiplusEnvironment = ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

using namespace Gdiplus::DllExports;
using Octets = std::vector<uint8_t>;

// The values go into IHDR as they stand. They are sums of bits: 1 for a palette, 2 for colour and
// 4 for alpha.
enum : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// ---- writing PNG files the way no encoder at hand would ----

void put32(Octets& out, uint32_t v) {
  // PNG stores numbers high byte first, so 0x01020304 goes out as 1, 2, 3, 4.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Needs four bytes from `at` on; nothing is checked here. The casts come before the shifts because
// a byte would otherwise be promoted to int, and one of 0x80 or more moved up by 24 would run into
// the sign bit.
uint32_t get32(const Octets& in, size_t at) {
  return static_cast<uint32_t>(in[at]) << 24 | static_cast<uint32_t>(in[at + 1]) << 16 |
         static_cast<uint32_t>(in[at + 2]) << 8 | in[at + 3];
}

// Length, type, data, CRC: 12 bytes more than the data. The length counts the data alone, while
// the CRC covers type and data but not the length. The type must have at least four characters.
Octets chunk(const char* type, const Octets& data) {
  Octets out;
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  // zlib answers 0 for a null buffer (an empty vector's data), whatever the CRC so far.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  put32(out, static_cast<uint32_t>(crc));
  return out;
}

// Gives 13 bytes of data and so a chunk of 25 bytes, a size that the offsets further down rely on.
// The values are not checked, which lets tests write headers that no valid picture has.
Octets ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0) {
  Octets data;
  put32(data, width);
  put32(data, height);
  data.insert(data.end(), {depth, colourType, 0, 0, interlace});
  return chunk("IHDR", data);
}

// Samples per pixel, which at 8 bits is also bytes per pixel. Grey and palette pictures take the
// default, as a palette index is one byte.
size_t channelsOf(uint8_t colourType) {
  switch (colourType) {
    case kRgb:
      return 3;
    case kGreyAlpha:
      return 2;
    case kRgba:
      return 4;
    default:
      return 1;
  }
}

// Picks the neighbour nearest to a + b - c; on a tie the left one wins over the upper and the
// upper over the corner, and a decoder must use the same order. For a = 10, b = 20, c = 15 the
// estimate is 15, the distances are 5, 5 and 0, and the corner is chosen.
uint8_t paethPredictor(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row filtered with `filter` against the (unfiltered) row above, its
// filter byte in front.
Octets filterRow(const uint8_t* row, const uint8_t* above, size_t length, size_t bpp, int filter) {
  Octets out{static_cast<uint8_t>(filter)};
  for (size_t i = 0; i < length; ++i) {
    // Neighbours are bytes of the same channel, so left is a whole pixel back, not one byte. Those
    // outside the picture count as 0, which covers the first pixel of a row and the whole first
    // row.
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int up = above ? above[i] : 0;
    const int corner = above && i >= bpp ? above[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = up;
        break;
      case 3:
        // The sum is an int and does not wrap at 256: 200 and 100 average to 150.
        predicted = (left + up) / 2;
        break;
      case 4:
        predicted = paethPredictor(left, up, corner);
        break;
      default:
        break;
    }
    // The difference is kept modulo 256. A sample of 5 predicted as 250 is stored as 11, and 250 +
    // 11 wraps back to 5 on decoding.
    out.push_back(static_cast<uint8_t>(row[i] - predicted));
  }
  return out;
}

// What filteredRows and pngFile need to know of a picture. There is no bit depth, since pngFile
// writes 8. Tests fill it in member order, so {13, 9, kRgb, -1} is a 13 x 9 picture with mixed
// filters in a single IDAT.
struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t colourType = kRgba;
  int filter = 0;     // 0 to 4, or -1 for each row its own (row number mod 5)
  int idatParts = 1;  // the compressed data split over this many IDAT chunks
};

// Filter bytes and samples of every row, as the IDAT stream carries them
// before compression.
Octets filteredRows(const Layout& layout, const Octets& samples) {
  // Filters look back one whole pixel, and with 8-bit samples its size in bytes is the channel
  // count.
  const size_t bpp = channelsOf(layout.colourType);
  const size_t length = layout.width * bpp;
  Octets out;
  for (uint32_t y = 0; y < layout.height; ++y) {
    const uint8_t* row = samples.data() + y * length;
    // Points into the unfiltered samples, not into the output, because a decoder has the restored
    // row above at hand when it undoes a filter.
    const uint8_t* above = y ? row - length : nullptr;
    // With -1, rows 0 to 4 take filters 0 to 4 and row 5 starts again at 0, so a picture of five
    // rows or more uses every type.
    const int filter = layout.filter >= 0 ? layout.filter : static_cast<int>(y % 5);
    const Octets filtered = filterRow(row, above, length, bpp, filter);
    out.insert(out.end(), filtered.begin(), filtered.end());
  }
  return out;
}

// A complete zlib stream with its header and check sum, as IDAT needs it, unlike the gzip
// wrapping. `size` goes in as the room available and comes back as the bytes written.
Octets deflated(const Octets& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Octets out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// A whole file: IHDR, `extra` (PLTE, tRNS, ancillary chunks), the image data
// and IEND.
Octets pngFile(const Layout& layout, const Octets& imageData, const Octets& extra = {}) {
  // The image data is compressed as given and never checked against the layout, so callers can
  // pass too many rows, too few, or bad filter bytes. `extra` always lands between IHDR and the
  // first IDAT; chunks after the data have to be put in by the caller.
  Octets out(std::begin(kSignature), std::end(kSignature));
  const Octets header = ihdr(layout.width, layout.height, 8, layout.colourType);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), extra.begin(), extra.end());
  const Octets compressed = deflated(imageData);
  const size_t parts = static_cast<size_t>(layout.idatParts);
  for (size_t i = 0; i < parts; ++i) {
    // Neighbouring parts share a bound, so no byte is lost or written twice. With 100 bytes in 3
    // parts the cuts fall at 33 and 66, and the last part gets the remaining 34. Each part becomes
    // a chunk with its own length and CRC.
    const size_t from = compressed.size() * i / parts, to = compressed.size() * (i + 1) / parts;
    const Octets idat = chunk("IDAT", Octets(compressed.begin() + from, compressed.begin() + to));
    out.insert(out.end(), idat.begin(), idat.end());
  }
  const Octets end = chunk("IEND", {});
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Samples that reach every byte value in every channel, with a few fully
// transparent and fully opaque pixels among them.
Octets samplesFor(const Layout& layout, uint32_t seed, uint32_t paletteSize = 256) {
  const size_t bpp = channelsOf(layout.colourType);
  Octets out(layout.width * layout.height * bpp);
  // The standard fixes the generator's output, so a seed stands for the same samples on every run.
  std::mt19937 random(seed);
  for (uint8_t& s : out) s = static_cast<uint8_t>(random());
  if (layout.colourType == kPalette) {
    // Keeps the indices inside the palette: with 200 colours, 255 becomes 55. The size must not be
    // 0.
    for (uint8_t& s : out) s = static_cast<uint8_t>(s % paletteSize);
  }
  return out;
}

// The parts are joined as they are, so a test can build a file in an order that pngFile would not
// write.
Octets concat(std::initializer_list<Octets> parts) {
  Octets out;
  for (const Octets& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- reading pixels ----

gp::UniqueBitmap ours(const Octets& png) { return gp::UniqueBitmap(decodePng(png.data(), png.size())); }
// True for any null result, whatever the reason. A bitmap that does come back is freed at once.
bool refused(const Octets& png) { return ours(png) == nullptr; }

// GDI+'s own decoding of the bytes.
gp::UniqueBitmap gdiplusDecoding(const Octets& png) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  stream->Write(png.data(), static_cast<ULONG>(png.size()), &written);
  LARGE_INTEGER start{};
  // Writing left the position at the end, where GDI+ would find nothing to read.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromStream(stream, &bitmap);
  // Drops only this function's reference. GDI+ holds its own for as long as the bitmap may still
  // read from the stream.
  stream->Release();
  return gp::UniqueBitmap(bitmap);
}

// A plain copy of a picture: rows from top to bottom with no padding, so pixel (x, y) is at y *
// width + x. It stays at 0 x 0 with no pixels if there was nothing to read.
struct Pixels {
  UINT width = 0;
  UINT height = 0;
  std::vector<uint32_t> argb;
};

Pixels pixelsOf(GpBitmap* bitmap) {
  Pixels p;
  if (!bitmap) return p;
  GdipGetImageWidth(bitmap, &p.width);
  GdipGetImageHeight(bitmap, &p.height);
  const Gdiplus::GpRect all(0, 0, static_cast<INT>(p.width), static_cast<INT>(p.height));
  Gdiplus::BitmapData data{};
  // Asking for 32-bit ARGB makes GDI+ convert other formats, so pictures stored differently can be
  // compared value by value.
  if (GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    return {};
  }
  for (UINT y = 0; y < p.height; ++y) {
    // Rows are found by the stride in bytes, which may be wider than the pixels or negative, so
    // the pointer cannot simply run on from one row to the next.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                        static_cast<ptrdiff_t>(y) * data.Stride);
    p.argb.insert(p.argb.end(), row, row + p.width);
  }
  GdipBitmapUnlockBits(bitmap, &data);
  return p;
}

// Empty when both bitmaps exist and agree in size, resolution and every
// pixel; otherwise the first difference.
std::string difference(GpBitmap* mine, GpBitmap* theirs) {
  // A missing bitmap is reported first and names the side that failed, so a refusal does not look
  // like a difference in pixels.
  if (!mine || !theirs) return mine ? "GDI+ did not decode it" : "decodePng refused it";
  const Pixels a = pixelsOf(mine), b = pixelsOf(theirs);
  std::ostringstream out;
  if (a.width != b.width || a.height != b.height) {
    out << "size " << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
    return out.str();
  }
  if (a.argb.size() != size_t{a.width} * a.height || b.argb.size() != a.argb.size()) return "pixels not readable";
  for (size_t i = 0; i < a.argb.size(); ++i) {
    // Stops at the first difference. The index turns back into a position: in a picture 13 wide,
    // 15 is column 2 of row 1.
    if (a.argb[i] != b.argb[i]) {
      out << std::hex << "pixel " << std::dec << i % a.width << "," << i / a.width << std::hex << ": " << a.argb[i]
          << " vs GDI+ " << b.argb[i];
      return out.str();
    }
  }
  // The pHYs chunk shows up only here, as it changes the resolution and no pixel. The floats must
  // be exactly equal, so both decoders have to convert dots per metre the same way.
  float dpiA = 0, dpiB = 0, verticalA = 0, verticalB = 0;
  GdipGetImageHorizontalResolution(mine, &dpiA);
  GdipGetImageHorizontalResolution(theirs, &dpiB);
  GdipGetImageVerticalResolution(mine, &verticalA);
  GdipGetImageVerticalResolution(theirs, &verticalB);
  if (dpiA != dpiB || verticalA != verticalB) {
    out << "resolution " << dpiA << "x" << verticalA << " vs " << dpiB << "x" << verticalB;
    return out.str();
  }
  return "";
}

// An empty string means agreement. Tests compare with "" instead of asking for a bool, so a
// failure prints what differed.
std::string againstGdiplus(const Octets& png) {
  gp::UniqueBitmap mine = ours(png);
  gp::UniqueBitmap theirs = gdiplusDecoding(png);
  return difference(mine.get(), theirs.get());
}

// A palette of `size` colours and, for the first `alphas` of them, alphas.
Octets paletteChunks(uint32_t size, uint32_t alphas) {
  // The values are taken modulo 256 and spread the entries: colour 1 is (7, 254, 18), and colour
  // 40 is (24, 215, 13) because 280 and 525 wrap. Alphas start at 0, 37, 74, so index 0 is fully
  // transparent. PLTE goes before tRNS, the order PNG asks for.
  Octets colours, transparency;
  for (uint32_t i = 0; i < size; ++i) {
    colours.insert(colours.end(),
                   {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13 + 5)});
  }
  for (uint32_t i = 0; i < alphas; ++i) transparency.push_back(static_cast<uint8_t>(i * 37));
  return alphas ? concat({chunk("PLTE", colours), chunk("tRNS", transparency)}) : chunk("PLTE", colours);
}

// Crosses nine kinds of picture with the five filters and a mix of them. Each file is decoded by
// both decoders, and the transparency chunks must have the same effect in both.
TEST(PngDecode, EveryColourTypeAndFilterGivesGdiplussPixels) {
  struct Kind {
    const char* name;
    uint8_t colourType;
    std::function<Octets(Octets& samples, const Layout&)> extra;  // may set pixels to a colour key
  };
  // A colour key matches some pixels exactly; others share only part of it.
  auto greyKey = [](Octets& samples, const Layout&) {
    // Every third sample becomes the key, so keyed pixels lie among random ones. The chunk holds
    // the key as a 16-bit number, which is why a zero comes before the 8-bit value.
    for (size_t i = 0; i < samples.size(); i += 3) samples[i] = 0x5a;
    return chunk("tRNS", {0, 0x5a});
  };
  auto rgbKey = [](Octets& samples, const Layout&) {
    // Steps of 15 bytes set every fifth pixel to the full key. The next loop sets every seventh,
    // from pixel 2 on, to a colour that differs only in blue, 0x57 for 0x56; a decoder that
    // compared just part of the key would make those transparent too.
    for (size_t i = 0; i + 2 < samples.size(); i += 15) samples[i] = 0x12, samples[i + 1] = 0x34, samples[i + 2] = 0x56;
    for (size_t i = 6; i + 2 < samples.size(); i += 21) samples[i] = 0x12, samples[i + 1] = 0x34, samples[i + 2] = 0x57;
    return chunk("tRNS", {0, 0x12, 0, 0x34, 0, 0x56});
  };
  const Kind kinds[] = {
      {"grey", kGrey, [](Octets&, const Layout&) { return Octets(); }},
      {"grey with a key", kGrey, greyKey},
      {"rgb", kRgb, [](Octets&, const Layout&) { return Octets(); }},
      {"rgb with a key", kRgb, rgbKey},
      {"rgb with a suggested palette", kRgb, [](Octets&, const Layout&) { return paletteChunks(16, 0); }},
      {"palette", kPalette, [](Octets&, const Layout&) { return paletteChunks(200, 0); }},
      {"palette with alphas", kPalette, [](Octets&, const Layout&) { return paletteChunks(256, 100); }},
      {"grey and alpha", kGreyAlpha, [](Octets&, const Layout&) { return Octets(); }},
      {"rgba", kRgba, [](Octets&, const Layout&) { return Octets(); }},
  };
  for (const Kind& kind : kinds) {
    for (int filter : {0, 1, 2, 3, 4, -1}) {
      Layout layout{13, 9, kind.colourType, filter};
      // The seed changes with the filter, from 6 for the mix to 11 for filter 4. Palette indices
      // stay below 200, the size of the smaller of the two palettes used here.
      Octets samples = samplesFor(layout, 7 + filter, kind.colourType == kPalette ? 200 : 256);
      // Has to run before the rows are filtered, because the key functions write into the samples.
      const Octets extra = kind.extra(samples, layout);
      const Octets png = pngFile(layout, filteredRows(layout, samples), extra);
      EXPECT_EQ(againstGdiplus(png), "") << kind.name << ", filter " << filter;
    }
  }
}

// Rows of 32-bit pixels to decode into, filled with a mark that no decoded
// pixel has, stored top-down or bottom-up.
struct Target {
  // Its alpha is 0x12, while pixels decoded straight into rows are opaque with 0xFF, so the two
  // cannot be mixed up.
  static constexpr uint32_t kMark = 0x12345678;
  int width, height;
  bool bottomUp;
  std::vector<uint32_t> pixels;

  Target(int w, int h, bool upsideDown) : width(w), height(h), bottomUp(upsideDown), pixels(w * h, kMark) {}
  // The rows point into `pixels`, so the target must outlive their use. `first` is the row seen at
  // the top: for 8 x 9 bottom-up it starts at byte 256, the last row in memory, and a stride of
  // -32 leads down the picture.
  PixelRows rows() {
    PixelRows r;
    r.width = width;
    r.height = height;
    const ptrdiff_t stride = width * 4;
    auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
    r.first = bottomUp ? bytes + (height - 1) * stride : bytes;
    r.stride = bottomUp ? -stride : stride;
    return r;
  }
  // Takes y as seen, from the top, whichever way the rows are stored. Bottom-up, y = 0 reads the
  // last stored row.
  uint32_t at(int x, int y) const { return pixels[(bottomUp ? height - 1 - y : y) * width + x]; }
  bool untouched() const {
    return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == kMark; });
  }
};

// Each picture is decoded into a top-down and a bottom-up target. Those that have or may have
// transparent pixels must be turned down with the target left alone; for the others, the whole
// target is compared pixel by pixel.
TEST(PngDecode, OpaquePicturesDecodeStraightIntoRowsWhereTheyAreSeen) {
  struct Case {
    const char* name;
    uint8_t colourType;
    Octets extra;
    bool accepted;
  };
  const Case cases[] = {
      {"grey", kGrey, {}, true},
      {"rgb", kRgb, {}, true},
      {"palette without alphas", kPalette, paletteChunks(256, 0), true},
      {"palette with alphas", kPalette, paletteChunks(256, 100), false},
      {"rgba", kRgba, {}, false},
      {"grey with alpha", kGreyAlpha, {}, false},
      // A key makes some pixels transparent, which only decoding would tell.
      {"grey with a key", kGrey, chunk("tRNS", {0, 0x5a}), false},
  };
  // Placed partly off the target's left edge, and seen only below row 2.
  const int x = -2, y = 1;
  // The right and bottom of 100 lie beyond the 8 x 9 target, so its own edges are the limit there.
  // Of the 7 x 5 picture, columns 2 to 6 land at x 0 to 4 and rows 1 to 4 at y 2 to 5.
  const RECT visible{0, 2, 100, 100};
  for (const bool bottomUp : {false, true}) {
    for (const Case& c : cases) {
      // With mixed filters the clipped parts still matter: row 1 uses filter 1, so its first
      // visible pixel depends on the hidden columns 0 and 1.
      const Layout layout{7, 5, c.colourType, -1};
      const Octets png = pngFile(layout, filteredRows(layout, samplesFor(layout, 11)), c.extra);
      Target target(8, 9, bottomUp);
      const std::string what = std::string(c.name) + (bottomUp ? ", bottom-up" : "");
      // An assert, not an expectation, because the checks below rely on the answer being the
      // expected one.
      ASSERT_EQ(decodeOpaquePngInto(png.data(), png.size(), target.rows(), x, y, visible), c.accepted) << what;
      if (!c.accepted) {
        EXPECT_TRUE(target.untouched()) << what;
        continue;
      }
      // decodePng's pixels, where the picture lands inside both the target
      // and the visible part; the mark everywhere else.
      const gp::UniqueBitmap bitmap = ours(png);
      ASSERT_NE(bitmap, nullptr) << what;
      for (int ty = 0; ty < target.height; ++ty) {
        for (int tx = 0; tx < target.width; ++tx) {
          const int px = tx - x, py = ty - y;
          // Only the top of the visible part needs a test: its left side is the target's own edge,
          // and its right and bottom lie outside the target.
          const bool drawn = ty >= visible.top && px >= 0 && px < 7 && py >= 0 && py < 5;
          Gdiplus::ARGB expected = Target::kMark;
          // Outside the drawn part `expected` keeps the mark, so a pixel written where it should
          // not be fails as well.
          if (drawn) GdipBitmapGetPixel(bitmap.get(), px, py, &expected);
          EXPECT_EQ(target.at(tx, ty), expected) << what << " at " << tx << "," << ty;
        }
      }
    }
  }
}

// The cases in the table can be found out from the chunks alone, before decompression, so the
// target must still hold its mark after the refusal.
TEST(PngDecode, DamagedPicturesAreRefusedBeforeAPixelIsWritten) {
  const Layout rgb{6, 4, kRgb, -1};
  const Octets rows = filteredRows(rgb, samplesFor(rgb, 5));
  const Octets good = pngFile(rgb, rows);
  Octets badCrcAtTheEnd = good;
  // The last byte of the file belongs to IEND's CRC, so a decoder that stopped checking after the
  // image data would miss it.
  badCrcAtTheEnd[badCrcAtTheEnd.size() - 1] ^= 1;
  const struct {
    const char* name;
    Octets png;
  } cases[] = {
      {"a colour correction after the data", concat({Octets(good.begin(), good.end() - 12),
                                                     chunk("gAMA", {0, 0, 0xB1, 0x8F}), chunk("IEND", {})})},
      {"the last CRC broken", badCrcAtTheEnd},
      {"bytes after IEND", concat({good, Octets{0}})},
      {"not a PNG", Octets{1, 2, 3}},
  };
  for (const auto& c : cases) {
    Target target(6, 4, false);
    EXPECT_FALSE(decodeOpaquePngInto(c.png.data(), c.png.size(), target.rows(), 0, 0, RECT{0, 0, 6, 4})) << c.name;
    EXPECT_TRUE(target.untouched()) << c.name;
  }
  // Compressed data that holds a row too few or too many is only found out
  // while decoding: refused all the same.
  for (const int rowsMore : {-1, 1}) {
    Octets changed = rows;
    // A row takes 1 + 6 * 3 = 19 bytes, so the 76 bytes become 57 or 95. The added row is zeros,
    // with 0 as a valid filter byte. Only the refusal is checked in this loop, as rows may have
    // been written by the time the length turns out wrong.
    changed.resize(rows.size() + rowsMore * static_cast<ptrdiff_t>(1 + 6 * 3), 0);
    const Octets png = pngFile(rgb, changed);
    Target target(6, 4, false);
    EXPECT_FALSE(decodeOpaquePngInto(png.data(), png.size(), target.rows(), 0, 0, RECT{0, 0, 6, 4})) << rowsMore;
  }
}

// Ways of arranging chunks that a decoder must read or skip without changing the picture. Apart
// from the last case, they hold the same 17 x 11 samples.
TEST(PngDecode, ChunkLayoutsGdiplusReadsGiveItsPixels) {
  const Layout rgba{17, 11, kRgba, -1};
  const Octets samples = samplesFor(rgba, 3);
  const Octets rows = filteredRows(rgba, samples);
  Octets pHYs;
  // Different values for the two directions show whether they get swapped. 5669 per metre times
  // 0.0254 is about 144 per inch.
  put32(pHYs, 5669);  // 144 dots per inch
  put32(pHYs, 2835);  // 72
  pHYs.push_back(1);  // per metre
  struct Case {
    const char* name;
    Octets png;
  } cases[] = {
      {"data over five IDAT chunks", pngFile({17, 11, kRgba, -1, 5}, rows)},
      {"text, time and a private chunk before the data",
       pngFile(rgba, rows,
               concat({chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}), chunk("tIME", {7, 0xe8, 1, 2, 3, 4, 5}),
                       chunk("prVt", {1, 2, 3})}))},
      {"background colour", pngFile(rgba, rows, chunk("bKGD", {0, 1, 0, 2, 0, 3}))},
      {"physical pixel size", pngFile(rgba, rows, chunk("pHYs", pHYs))},
      {"physical pixel size, aspect only", pngFile(rgba, rows, chunk("pHYs", {0, 0, 0, 3, 0, 0, 0, 2, 0}))},
      {"an empty IDAT among the others",
       [&] {
         // Two parts give a first IDAT to insert after; the new chunk then stands between two that
         // carry data, and the zlib stream has to go on across it.
         Octets png = pngFile({17, 11, kRgba, -1, 2}, rows);
         const Octets empty = chunk("IDAT", {});
         // After the first IDAT: signature, IHDR (25), first IDAT.
         const size_t afterFirst = 8 + 25 + 12 + get32(png, 8 + 25);
         png.insert(png.begin() + static_cast<ptrdiff_t>(afterFirst), empty.begin(), empty.end());
         return png;
       }()},
      {"one by one", pngFile({1, 1, kRgba, 4}, {4, 1, 2, 3, 4})},
  };
  // The one-pixel picture uses filter 4 with no neighbours, so the prediction is 0 and its samples
  // stay 1, 2, 3, 4.
  for (const Case& c : cases) EXPECT_EQ(againstGdiplus(c.png), "") << c.name;
}

// Files from another encoder, which chooses filters and chunks for itself, unlike the ones built
// by hand above.
TEST(PngDecode, PicturesGdiplusEncodesComeBackPixelForPixel) {
  for (const Gdiplus::PixelFormat format : {PixelFormat32bppARGB, PixelFormat24bppRGB}) {
    GpBitmap* raw = nullptr;
    // Without a buffer passed in, GDI+ allocates the pixels itself. `raw` stays usable below, but
    // `bitmap` owns the picture.
    ASSERT_EQ(GdipCreateBitmapFromScan0(23, 14, 0, format, nullptr, &raw), Gdiplus::Ok);
    gp::UniqueBitmap bitmap(raw);
    std::mt19937 random(11);
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 23; ++x) {
        // Alpha 0 and 255 and values between, at random.
        const uint32_t alpha = (x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 255 : random() & 0xFF;
        // In the 24-bit format the alpha is dropped, so that round gives an opaque picture.
        GdipBitmapSetPixel(raw, x, y, alpha << 24 | (random() & 0xFFFFFF));
      }
    }
    const Octets png = paint_support::gdiplusPng(raw);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(againstGdiplus(png), "") << "pixel format " << std::hex << format;
  }
}

// Runs over the PNG files in the artwork folder beside the test executable. The index in the
// message follows the order in which the search finds them.
TEST(PngDecode, OurArtworkGivesGdiplussPixels) {
  const std::wstring folder = testing_support::exeDir() + L"artwork\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"*.png").c_str(), &found);
  // Fails when nothing is found, so a missing folder cannot pass as a loop without pictures.
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no artwork beside the test";
  int pictures = 0;
  do {
    const Octets png = testing_support::readFile(folder + found.cFileName);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(againstGdiplus(png), "") << "artwork " << pictures;
    ++pictures;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // A lower bound, so more pictures can be added without touching the test, while lost ones are
  // noticed.
  EXPECT_GE(pictures, 7) << "the theme's picture and the wizard's six";
}

// Refusing is the right answer here: decodePng gives null for files with colour correction chunks,
// and loadImageFromBytes must then still return a picture by way of GDI+.
TEST(PngDecode, ColourCorrectedPicturesAreLeftToGdiplus) {
  const Layout layout{6, 4, kRgb, 0};
  const Octets rows = filteredRows(layout, samplesFor(layout, 5));
  const Octets chrm(32, 1);
  const Octets profile = {'s', 'R', 'G', 'B', 0, 0, 0x78, 0x9c, 0x03, 0, 0, 0, 0, 1};
  for (const Octets& correction :
       {chunk("gAMA", {0, 0, 0xb1, 0x8f}), chunk("sRGB", {0}), chunk("cHRM", chrm), chunk("iCCP", profile)}) {
    const Octets png = pngFile(layout, rows, correction);
    // Bytes 4 to 7 of a chunk are its type, just after the length, and name the case in the
    // message.
    EXPECT_TRUE(refused(png)) << std::string(correction.begin() + 4, correction.begin() + 8);
    gp::OwnedImage loaded(loadImageFromBytes(png.data(), png.size()));
    EXPECT_EQ(imageWidth(loaded), 6) << "GDI+ decodes it instead";
  }
}

TEST(PngDecode, PicturesOfOtherDepthsStillLoadThroughGdiplus) {
  // 16-bit RGB: one opaque red pixel, one green.
  const Octets deep = {0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0};
  // 1-bit grey: black, white, white, black.
  const Octets bits = {0, 0x60};
  // pngFile writes a depth of 8, so these files are put together by hand. Their image data starts
  // with filter byte 0, followed by the packed samples.
  for (const Octets& png : {concat({Octets(std::begin(kSignature), std::end(kSignature)), ihdr(2, 1, 16, kRgb),
                                    chunk("IDAT", deflated(deep)), chunk("IEND", {})}),
                            concat({Octets(std::begin(kSignature), std::end(kSignature)), ihdr(4, 1, 1, kGrey),
                                    chunk("IDAT", deflated(bits)), chunk("IEND", {})})}) {
    EXPECT_TRUE(refused(png));
    gp::OwnedImage loaded(loadImageFromBytes(png.data(), png.size()));
    ASSERT_NE(loaded.get(), nullptr);
    Gdiplus::ARGB left = 0, right = 0;
    // The cast holds because a PNG loads as a bitmap, never as a metafile.
    GdipBitmapGetPixel(static_cast<GpBitmap*>(loaded.get()), 0, 0, &left);
    GdipBitmapGetPixel(static_cast<GpBitmap*>(loaded.get()), 1, 0, &right);
    // Asks only that the two pixels differ, which shows that samples were read, and leaves exact
    // colours to GDI+.
    EXPECT_NE(left, right);
  }
}

// Both decoders give the same pixels, so the test tells them apart by the raw format that GDI+
// records for an image.
TEST(LoadImageFromBytes, OurPngsAreDecodedWithoutGdiplussCodec) {
  const Layout layout{5, 3, kRgba, -1};
  const Octets samples = samplesFor(layout, 9);
  const Octets png = pngFile(layout, filteredRows(layout, samples));
  gp::OwnedImage loaded(loadImageFromBytes(png.data(), png.size()));
  ASSERT_NE(loaded.get(), nullptr);
  GUID format{}, memoryBitmap{};
  GdipGetImageRawFormat(loaded, &format);
  CLSIDFromString(L"{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}", &memoryBitmap);
  // GDI+ would name the PNG format; the zlib decoder's bitmap is one in memory.
  EXPECT_TRUE(IsEqualGUID(format, memoryBitmap));
  EXPECT_EQ(difference(static_cast<GpBitmap*>(loaded.get()), gdiplusDecoding(png).get()), "");
}

// encodeImage saves these pictures as PNG again, and a picture made in memory
// otherwise (as from a handle) as nothing: a picture is forgotten when it is
// disposed, by whichever owner, before its address can come back.
TEST(LoadImageFromBytes, PngPicturesAreKnownUntilDisposed) {
  const Layout layout{5, 3, kRgb, 2};
  const Octets png = pngFile(layout, filteredRows(layout, samplesFor(layout, 4)));
  // Four ways of letting go of a picture. Each must make decodedFromPng forget it, or a later
  // picture at the same address would pass for one from a PNG.
  const std::function<void(GpImage*)> disposals[] = {
      [](GpImage* image) { disposeImage(&image); },
      [](GpImage* image) { gp::OwnedImage owner(image); },
      [](GpImage* image) { gp::UniqueBitmap owner(static_cast<GpBitmap*>(image)); },
      [](GpImage* image) { disposePicture(image); },
  };
  for (const auto& dispose : disposals) {
    GpImage* image = loadImageFromBytes(png.data(), png.size());
    ASSERT_TRUE(decodedFromPng(image));
    // Kept for its value alone: once the picture is disposed the pointer dangles, and the test
    // asks only whether the address is still known.
    const GpImage* const address = image;
    dispose(image);
    EXPECT_FALSE(decodedFromPng(const_cast<GpImage*>(address)));
    // A bitmap of the same size may well get the freed address, so this is where a mark left
    // behind would show.
    gp::UniqueBitmap other = gp::makeArgbBitmap(5, 3);
    EXPECT_FALSE(decodedFromPng(other.get()));
  }
  // GDI+'s own decoding keeps its PNG raw format and needs no mark.
  const Octets corrected = pngFile(layout, filteredRows(layout, samplesFor(layout, 4)), chunk("sRGB", {0}));
  gp::OwnedImage byGdiplus(loadImageFromBytes(corrected.data(), corrected.size()));
  ASSERT_NE(byGdiplus.get(), nullptr);
  EXPECT_FALSE(decodedFromPng(byGdiplus));
  EXPECT_FALSE(decodedFromPng(nullptr));
}

// ---- damaged and unsupported files ----

// A valid 9 x 5 RGBA picture and where its parts lie.
struct Sample {
  Layout layout{9, 5, kRgba, -1};
  Octets samples = samplesFor(layout, 21);
  Octets rows = filteredRows(layout, samples);
  Octets png = pngFile(layout, rows);
  static constexpr size_t kIhdrData = 8 + 8;  // width, height, depth, ...
  static constexpr size_t kIdat = 8 + 25;     // the IDAT chunk
  size_t idatLength() const { return get32(png, kIdat); }
  // IEND carries no data and takes 12 bytes at the end.
  size_t iend() const { return png.size() - 12; }
};

// Recomputes the CRC of the chunk at `at`, so that only the change made
// before is wrong.
void fixCrc(Octets& png, size_t at) {
  // The length is read from the file, so a test that changes it must do that first. The chunk has
  // to lie wholly inside the file.
  const uint32_t length = get32(png, at);
  // Starts at the type, four bytes in, and covers four bytes more than the data.
  const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
  for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// The sample with the IHDR field at `offset` (inside its data) set, CRC fixed.
Octets withHeaderByte(size_t offset, uint8_t value) {
  // Offsets 0 to 7 hold width and height; 8 is the depth, 9 the colour type, 10 the compression,
  // 11 the filter method and 12 the interlacing. The chunk starts at 8, behind the signature.
  Sample s;
  s.png[Sample::kIhdrData + offset] = value;
  fixCrc(s.png, 8);
  return s.png;
}

Octets withSize(uint32_t width, uint32_t height) {
  // Puts a new header with a correct CRC in front of the sample's unchanged 9 x 5 data, so only
  // the size can be the reason for a refusal.
  Sample s;
  Octets png(s.png.begin(), s.png.begin() + 8);
  const Octets header = ihdr(width, height, 8, kRgba);
  png.insert(png.end(), header.begin(), header.end());
  png.insert(png.end(), s.png.begin() + Sample::kIdat, s.png.end());
  return png;
}

// The sample's file with other image data (compressed by the test).
Octets withImageData(const Octets& raw, const Octets& extra = {}) {
  // `raw` is filter bytes and samples before compression. The zlib stream and CRCs come out right,
  // and a mistake shows only once the data is unpacked.
  Sample s;
  return pngFile(s.layout, raw, extra);
}

Octets withIdat(const Octets& compressed) {
  // Takes the bytes as the zlib stream itself, so the stream can be damaged while the chunk around
  // it keeps a correct CRC.
  Sample s;
  return concat({Octets(s.png.begin(), s.png.begin() + Sample::kIdat), chunk("IDAT", compressed), chunk("IEND", {})});
}

// One fault per file where possible, with CRCs put right unless the CRC is the point, so that a
// case reaches the check it names instead of failing earlier.
TEST(PngDecode, DamagedOrUnsupportedFilesGiveNull) {
  const Sample s;
  // A filter byte and nine RGBA pixels make 37 bytes.
  const size_t rowBytes = 1 + 9 * 4;
  Octets oneRowMore = s.rows;
  oneRowMore.insert(oneRowMore.end(), s.rows.begin(), s.rows.begin() + rowBytes);
  Octets badFilter = s.rows;
  // Offset 74 is the filter byte of the third row, and 5 is one past the last filter type.
  badFilter[rowBytes * 2] = 5;
  Octets badAdler = deflated(s.rows);
  // A zlib stream ends with its check sum, so the compressed data before it stays sound.
  badAdler.back() ^= 1;
  Octets trailing = deflated(s.rows);
  trailing.insert(trailing.end(), {1, 2, 3});
  const Octets palette = Octets{static_cast<uint8_t>(0)};

  struct Case {
    const char* name;
    Octets png;
  } cases[] = {
      {"nothing", {}},
      {"the signature alone", Octets(s.png.begin(), s.png.begin() + 8)},
      {"a damaged signature",
       [&] {
         Octets p = s.png;
         p[1] = 'p';
         return p;
       }()},
      {"no IHDR",
       concat({Octets(s.png.begin(), s.png.begin() + 8), Octets(s.png.begin() + Sample::kIdat, s.png.end())})},
      {"IHDR of 12 bytes",
       [&] {
         Octets p = s.png;
         // Byte 11 is the low byte of IHDR's length. The last data byte then goes too, and the CRC
         // is computed over the new length, which leaves a well-formed chunk of the wrong size.
         p[11] = 12;
         p.erase(p.begin() + 8 + 8 + 12);
         fixCrc(p, 8);
         return p;
       }()},
      {"IHDR's CRC",
       [&] {
         Octets p = s.png;
         // The first byte of IHDR's CRC, at 29: 8 of signature, 8 of length and type, 13 of data.
         p[8 + 8 + 13] ^= 0x80;
         return p;
       }()},
      {"IHDR's data changed under its CRC",
       [&] {
         Octets p = s.png;
         // The low byte of the width: 9 becomes 10, and the old CRC no longer fits.
         p[Sample::kIhdrData + 3] = 10;
         return p;
       }()},
      {"IDAT's CRC",
       [&] {
         Octets p = s.png;
         // The byte just before IEND is the last one of IDAT's CRC.
         p[s.iend() - 1] ^= 1;
         return p;
       }()},
      {"IEND's CRC",
       [&] {
         Octets p = s.png;
         p.back() ^= 1;
         return p;
       }()},
      {"width 0", withSize(0, 5)},
      {"height 0", withSize(9, 0)},
      {"width over the cap", withSize(kMaxPngSide + 1, 5)},
      {"height over the cap", withSize(9, kMaxPngSide + 1)},
      {"sides of 2^31", withSize(0x80000000u, 0x80000000u)},
      {"sides of 2^32 - 1", withSize(0xFFFFFFFFu, 0xFFFFFFFFu)},
      {"the cap, and no data for it", withSize(kMaxPngSide, kMaxPngSide)},
      {"16 bits", withHeaderByte(8, 16)},
      {"4 bits", withHeaderByte(8, 4)},
      {"colour type 1", withHeaderByte(9, 1)},
      {"colour type 7", withHeaderByte(9, 7)},
      {"compression method 1", withHeaderByte(10, 1)},
      {"filter method 1", withHeaderByte(11, 1)},
      {"interlaced", withHeaderByte(12, 1)},
      {"cut inside IDAT", Octets(s.png.begin(), s.png.begin() + Sample::kIdat + 8 + 10)},
      {"cut before IEND", Octets(s.png.begin(), s.png.begin() + s.iend())},
      {"cut inside IEND", Octets(s.png.begin(), s.png.end() - 2)},
      {"a chunk longer than the file",
       [&] {
         Octets p = s.png;
         // Makes the top byte of the length 0x7f, so the chunk claims about two billion bytes.
         // Adding that to a position must not carry the decoder past the end of the file.
         p[Sample::kIdat] = 0x7f;
         return p;
       }()},
      {"bytes after IEND", concat({s.png, {0}})},
      {"IEND with data", concat({Octets(s.png.begin(), s.png.begin() + s.iend()), chunk("IEND", {0})})},
      {"no image data", concat({Octets(s.png.begin(), s.png.begin() + Sample::kIdat), chunk("IEND", {})})},
      {"one row short", withImageData(Octets(s.rows.begin(), s.rows.end() - rowBytes))},
      {"one byte short", withImageData(Octets(s.rows.begin(), s.rows.end() - 1))},
      {"one row too many", withImageData(oneRowMore)},
      {"filter type 5", withImageData(badFilter)},
      {"not zlib", withIdat(s.rows)},
      {"zlib's checksum", withIdat(badAdler)},
      {"bytes after the zlib stream", withIdat(trailing)},
      {"the zlib stream cut short", withIdat([&] {
         Octets d = deflated(s.rows);
         // Takes the four bytes of the check sum and the last two of the compressed data.
         d.resize(d.size() - 6);
         return d;
       }())},
      {"an IDAT after the stream's end",
       [&] {
         Octets p = Octets(s.png.begin(), s.png.begin() + s.iend());
         return concat({p, chunk("IDAT", {0x78, 0x9c, 0x03, 0, 0, 0, 0, 1}), chunk("IEND", {})});
       }()},
      {"IDAT split by another chunk",
       [&] {
         const Octets compressed = deflated(s.rows);
         const size_t half = compressed.size() / 2;
         // The two halves would make a whole stream, and their CRCs are right; only the chunk
         // between them breaks the rule that IDAT chunks follow one another.
         return concat({Octets(s.png.begin(), s.png.begin() + Sample::kIdat),
                        chunk("IDAT", Octets(compressed.begin(), compressed.begin() + half)), chunk("tEXt", {'a', 0}),
                        chunk("IDAT", Octets(compressed.begin() + half, compressed.end())), chunk("IEND", {})});
       }()},
      {"IHDR twice", withImageData(s.rows, ihdr(9, 5, 8, kRgba))},
      {"an unknown critical chunk", withImageData(s.rows, chunk("CRIT", {1}))},
      {"a chunk type that is no word", withImageData(s.rows, chunk("tE1t", {1}))},
      {"tRNS in an RGBA picture", withImageData(s.rows, chunk("tRNS", {0, 1, 0, 2, 0, 3}))},
      {"a suggested palette that is not whole colours", withImageData(s.rows, chunk("PLTE", Octets(7, 1)))},
      {"two pHYs", withImageData(s.rows, concat({chunk("pHYs", Octets(9, 1)), chunk("pHYs", Octets(9, 1))}))},
      {"pHYs of another unit", withImageData(s.rows, chunk("pHYs", {0, 0, 1, 0, 0, 0, 1, 0, 2}))},
      {"pHYs after the data",
       [&] {
         return concat({Octets(s.png.begin(), s.png.begin() + s.iend()), chunk("pHYs", Octets(9, 1)),
                        chunk("IEND", {})});
       }()},
  };
  for (const Case& c : cases) EXPECT_TRUE(refused(c.png)) << c.name;
}

// Small pictures whose image data is sound, so the refusals come from PLTE and tRNS: their size,
// number, place or values.
TEST(PngDecode, DamagedPalettesAndKeysGiveNull) {
  // A 4 x 2 palette picture of indices 0 to 3, and a grey and an RGB one.
  const Layout indexed{4, 2, kPalette, 0};
  // Index 3 is in use, so four colours are just enough and three leave an index past the palette.
  const Octets indices = {0, 1, 2, 3, 3, 2, 1, 0};
  const Octets rows = filteredRows(indexed, indices);
  auto paletteFile = [&](const Octets& extra) { return pngFile(indexed, rows, extra); };
  const Octets four = paletteChunks(4, 0);
  const Layout grey{4, 2, kGrey, 0};
  const Layout rgb{4, 2, kRgb, 0};
  const Octets greyRows = filteredRows(grey, samplesFor(grey, 1));
  const Octets rgbRows = filteredRows(rgb, samplesFor(rgb, 1));
  struct Case {
    const char* name;
    Octets png;
  } cases[] = {
      {"no palette", paletteFile({})},
      {"an index past the palette", paletteFile(paletteChunks(3, 0))},
      {"a palette of no colours", paletteFile(chunk("PLTE", {}))},
      {"a palette that is not whole colours", paletteFile(chunk("PLTE", Octets(13, 9)))},
      {"a palette of 257 colours", paletteFile(chunk("PLTE", Octets(3 * 257, 9)))},
      {"two palettes", paletteFile(concat({four, four}))},
      {"more alphas than colours", paletteFile(concat({four, chunk("tRNS", Octets(5, 0))}))},
      {"alphas before the palette", paletteFile(concat({chunk("tRNS", Octets(2, 0)), four}))},
      {"the palette after the data",
       [&] {
         Octets p = paletteFile(four);
         const Octets end = chunk("IEND", {});
         // Cuts off IEND, which is put back behind the palette added after the data.
         p.resize(p.size() - 12);
         return concat({p, four, end});
       }()},
      {"a palette in a grey picture", pngFile(grey, greyRows, four)},
      {"a grey key of two bytes too many", pngFile(grey, greyRows, chunk("tRNS", {0, 1, 0, 2}))},
      {"a grey key beyond 8 bits", pngFile(grey, greyRows, chunk("tRNS", {1, 0}))},
      {"an RGB key of one sample", pngFile(rgb, rgbRows, chunk("tRNS", {0, 1}))},
      {"an RGB key beyond 8 bits", pngFile(rgb, rgbRows, chunk("tRNS", {0, 1, 2, 0, 0, 3}))},
  };
  for (const Case& c : cases) EXPECT_TRUE(refused(c.png)) << c.name;
  // The counterpart to the cases above: with a proper palette the same rows decode, so the
  // refusals are not caused by the indices or the layout.
  EXPECT_FALSE(refused(paletteFile(four))) << "the same picture, sound";
}

// Bytes of the file changed at random, a few thousand times: every result is
// null or a bitmap of the size its IHDR names. Half of the changes get their
// chunk's CRC recomputed, so that they reach the header, the palette and the
// compressed data instead of stopping at the CRC check.
TEST(PngDecode, RandomlyDamagedFilesNeverFault) {
  // A palette with alphas goes to a bitmap only; one without, and plain
  // RGB, are also decoded straight into rows.
  const struct {
    Layout layout;
    Octets extra;
  } pictures[] = {
      {{11, 7, kPalette, -1, 3}, paletteChunks(256, 40)},
      {{11, 7, kPalette, -1, 3}, paletteChunks(256, 0)},
      {{9, 6, kRgb, -1, 2}, {}},
  };
  // The round in a message is enough to find a failure again, as the changes follow from the fixed
  // seed.
  std::mt19937 random(20240601);
  for (const auto& picture : pictures) {
    const Layout& layout = picture.layout;
    const Octets valid = pngFile(layout, filteredRows(layout, samplesFor(layout, 2)), picture.extra);
    // The undamaged file must decode, or the rounds below would say little.
    ASSERT_FALSE(refused(valid));
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
      Octets png = valid;
      const int flips = 1 + static_cast<int>(random() % 4);
      // Starts at 8 to leave the signature alone, since damage there would end each round at the
      // first check. The value is 1 to 255, never 0, so a single change always alters its byte.
      for (int i = 0; i < flips; ++i) png[8 + random() % (png.size() - 8)] ^= static_cast<uint8_t>(1 + random() % 255);
      if (round % 2) {
        // Walks from chunk to chunk by the lengths as they now stand in the file, damaged ones
        // included, and steps over 12 bytes plus the data.
        for (size_t at = 8; at + 12 <= png.size(); at += 12 + get32(png, at)) {
          // A length that runs past the end stops the walk before fixCrc could read or write
          // outside the file. The subtraction cannot wrap, because the loop condition leaves at
          // least 12 bytes.
          if (get32(png, at) > png.size() - at - 12) break;
          fixCrc(png, at);
        }
      }
      gp::UniqueBitmap bitmap = ours(png);
      // What is decoded straight into rows is what the bitmap holds.
      Target target(16, 12, false);
      // Tested in one direction only: what goes into the rows must also give a bitmap, while a
      // bitmap with alphas is rightly not taken for the rows. The picture's corner lands at (2,
      // 3).
      if (decodeOpaquePngInto(png.data(), png.size(), target.rows(), 2, 3, RECT{0, 0, 16, 12})) {
        ASSERT_NE(bitmap, nullptr) << "round " << round;
        Gdiplus::ARGB corner = 0;
        GdipBitmapGetPixel(bitmap.get(), 0, 0, &corner);
        EXPECT_EQ(target.at(2, 3), corner) << "round " << round;
      }
      // Null is a proper answer to damage, so such a round ends here without a failure.
      if (!bitmap) continue;
      ++decoded;
      UINT width = 0, height = 0;
      GdipGetImageWidth(bitmap.get(), &width);
      GdipGetImageHeight(bitmap.get(), &height);
      // The size is read from the damaged file, not from the layout, since a change may have hit
      // the header and had its CRC put right. Width and height are at 16 and 20.
      EXPECT_EQ(width, get32(png, 16)) << "round " << round;
      EXPECT_EQ(height, get32(png, 20)) << "round " << round;
    }
    // Changes to ancillary chunks and to palette colours still decode.
    EXPECT_GT(decoded, 0);
  }
}

// Image data of random filter types and samples, compressed soundly: what
// the decoder takes, it decodes as GDI+ does.
TEST(PngDecode, RandomImageDataDecodesAsGdiplusDecodesIt) {
  // Here the rows do not come from filterRow: filter bytes and samples are random, so a filter can
  // meet values that no encoder would have paired with it.
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    const uint8_t types[] = {kGrey, kRgb, kPalette, kGreyAlpha, kRgba};
    Layout layout;
    // Widths of 1 to 12 and heights of 1 to 6 include single columns and rows, where neighbours
    // are missing.
    layout.width = 1 + static_cast<uint32_t>(random() % 12);
    layout.height = 1 + static_cast<uint32_t>(random() % 6);
    layout.colourType = types[random() % 5];
    layout.idatParts = 1 + static_cast<int>(random() % 3);
    const size_t rowBytes = 1 + layout.width * channelsOf(layout.colourType);
    // The filter bytes are overwritten in a second pass. They come from 0 to 10 halved, which
    // gives 0 to 4 twice each and 5 only from 10, so about one row in eleven is unsound.
    Octets raw(rowBytes * layout.height);
    for (uint8_t& b : raw) b = static_cast<uint8_t>(random());
    // Mostly sound filter types, now and then one past the last.
    for (size_t at = 0; at < raw.size(); at += rowBytes) raw[at] = static_cast<uint8_t>(random() % 11 / 2);
    // With 256 colours a random byte is always a valid index, so the palette is never the reason
    // for a refusal. The alphas run from none to one per colour.
    const Octets extra =
        layout.colourType == kPalette ? paletteChunks(256, static_cast<uint32_t>(random() % 257)) : Octets();
    const Octets png = pngFile(layout, raw, extra);
    gp::UniqueBitmap mine = ours(png);
    bool sound = true;
    for (size_t at = 0; at < raw.size(); at += rowBytes) sound = sound && raw[at] <= 4;
    // Holds in both directions: one bad filter byte in any row must refuse the picture, and
    // without one it must decode.
    EXPECT_EQ(mine != nullptr, sound) << "round " << round;
    if (mine) {
      EXPECT_EQ(difference(mine.get(), gdiplusDecoding(png).get()), "") << "round " << round;
    }
  }
}

}  // namespace
