#include "helper/ThemePackage.h"

#include <zlib.h>

#include <cstring>

namespace vavez {
namespace {

uint32_t u32At(const unsigned char* p) noexcept {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16At(const unsigned char* p) noexcept { return static_cast<uint16_t>(p[0] | p[1] << 8); }

class Inflater {
 public:
  Inflater() noexcept { ready_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // True when `in` is exactly one complete stream inflating to exactly `out`.
  bool inflateExactly(const unsigned char* in, uint32_t inSize, unsigned char* out, uint32_t outSize) noexcept {
    if (!ready_) return false;
    stream_.next_in = const_cast<Bytef*>(in);
    stream_.avail_in = inSize;
    stream_.next_out = out;
    stream_.avail_out = outSize;
    // With the whole output space given, anything but the stream's end means
    // damaged data or more output than the header declared.
    if (inflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
    return stream_.avail_in == 0 && stream_.avail_out == 0;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

bool unpackTheme(const unsigned char* package, size_t size, ThemeContent& out) noexcept {
  if (!package || size < kThemeHeaderSize) return false;
  const unsigned char* h = package;
  if (std::memcmp(h, "ZZVT", 4) != 0 || u16At(h + 4) != 1) return false;
  // Bit 0 is password protection, which this library does not decrypt;
  // unknown bits mean a format we do not know.
  if (u16At(h + 6) != 0) return false;
  const uint32_t inflatedSize = u32At(h + 8);
  const uint32_t crc = u32At(h + 12);
  const uint32_t compressedSize = u32At(h + 16);
  if (u32At(h + 20) != 0 || u16At(h + 24) != 0) return false;
  if (compressedSize != size - kThemeHeaderSize) return false;
  if (inflatedSize < 8 || inflatedSize > kThemeMaxInflatedSize) return false;

  out.inflated.assign(inflatedSize, 0);
  Inflater inflater;
  if (!inflater.inflateExactly(package + kThemeHeaderSize, compressedSize, out.inflated.data(), inflatedSize)) {
    return false;
  }
  if (crc32(crc32(0, nullptr, 0), out.inflated.data(), inflatedSize) != crc) return false;

  const unsigned char* data = out.inflated.data();
  size_t left = inflatedSize - 4;
  const uint32_t xmlSize = u32At(data);
  if (xmlSize > left - 4) return false;
  left -= static_cast<size_t>(xmlSize) + 4;
  const size_t pngLengthAt = 4 + static_cast<size_t>(xmlSize);
  const uint32_t pngSize = u32At(data + pngLengthAt);
  if (pngSize != left || pngSize == 0) return false;

  out.xmlOffset = 4;
  out.xmlSize = xmlSize;
  out.pngOffset = pngLengthAt + 4;
  out.pngSize = pngSize;
  return true;
}

}  // namespace vavez
