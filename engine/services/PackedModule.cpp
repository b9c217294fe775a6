#include "engine/services/PackedModule.h"

#include <windows.h>
#include <zlib.h>

#include <utility>

#include "engine/services/MemoryModule.h"

namespace engine {
namespace {

constexpr size_t kMostUnpacked = size_t{64} << 20;
constexpr size_t kTrailerSize = 8;  // CRC-32, then the size modulo 2^32

uint32_t littleEndian32(const uint8_t* p) noexcept {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

UnpackedBytes::UnpackedBytes(UnpackedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

UnpackedBytes& UnpackedBytes::operator=(UnpackedBytes&& other) noexcept {
  if (this != &other) {
    UnpackedBytes gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

UnpackedBytes::~UnpackedBytes() {
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
}

UnpackedBytes gunzip(const void* packed, size_t size) noexcept {
  UnpackedBytes out;
  // The smallest member: a 10-byte header, an empty deflate block, the trailer.
  if (!packed || size < 18 || size > UINT32_MAX) return out;
  const auto* bytes = static_cast<const uint8_t*>(packed);
  // The trailer's size is the content's modulo 2^32: exact below the cap.
  const size_t expected = littleEndian32(bytes + size - kTrailerSize + 4);
  if (expected == 0 || expected > kMostUnpacked) return out;
  auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, expected, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!pages) return out;
  out.data_ = pages;

  z_stream stream{};
  // 16 + 15: a gzip wrapper around a stream with a window of 32 KiB.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return UnpackedBytes();
  stream.next_in = const_cast<Bytef*>(bytes);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = pages;
  stream.avail_out = static_cast<uInt>(expected);
  const int result = inflate(&stream, Z_FINISH);
  // zlib checks the CRC and the size against the trailer itself; a member
  // that ends early or with bytes after it is no image we packed.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == expected;
  inflateEnd(&stream);
  if (!whole) return UnpackedBytes();
  out.size_ = expected;
  return out;
}

void* loadPackedMemoryModule(const void* packed, size_t size) noexcept {
  const UnpackedBytes image = gunzip(packed, size);
  return image ? loadMemoryModule(image.data(), image.size()) : nullptr;
}

}  // namespace engine
