/*
 * Keeps header and content in one vector and rewrites the header after every size change, so that
 * countBefore can read the byte count from the four bytes in front of the content.
 */
#include "engine/services/Bytes.h"

#include <cstring>

namespace engine {

Bytes::Bytes() noexcept : storage_(kHeaderSize) { writeHeader(); }

Bytes::Bytes(size_t count) noexcept : storage_(kHeaderSize + count) { writeHeader(); }

// Null data gives an empty buffer, whatever the count says.
Bytes::Bytes(const void* data, size_t count) noexcept : storage_(kHeaderSize + (data ? count : 0)) {
  if (data && count) memcpy(storage_.data() + kHeaderSize, data, count);
  writeHeader();
}

void Bytes::resize(size_t count) noexcept {
  storage_.resize(kHeaderSize + count);
  writeHeader();
}

void Bytes::writeHeader() noexcept {
  const uint32_t header[2] = {1, static_cast<uint32_t>(size())};
  memcpy(storage_.data(), header, sizeof header);
}

size_t Bytes::countBefore(const void* first) noexcept {
  if (!first) return 0;
  uint32_t count = 0;
  memcpy(&count, static_cast<const uint8_t*>(first) - sizeof count, sizeof count);
  return count;
}

}  // namespace engine
