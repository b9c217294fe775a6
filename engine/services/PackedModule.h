#pragma once
// A DLL image carried gzip-packed (the build packs the helper library so,
// which halves what it adds to every image that carries it), unpacked into
// pages of its own and mapped from memory by loadMemoryModule.
#include <cstddef>
#include <cstdint>

namespace engine {

// Unpacked bytes in pages of their own, given back to the system as a whole
// when this goes: a heap would keep the pages of a block this size committed
// for the rest of the process.
class UnpackedBytes {
 public:
  UnpackedBytes() noexcept = default;
  UnpackedBytes(UnpackedBytes&& other) noexcept;
  UnpackedBytes& operator=(UnpackedBytes&& other) noexcept;
  UnpackedBytes(const UnpackedBytes&) = delete;
  UnpackedBytes& operator=(const UnpackedBytes&) = delete;
  ~UnpackedBytes();

  [[nodiscard]] const uint8_t* data() const noexcept { return data_; }
  [[nodiscard]] size_t size() const noexcept { return size_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }

 private:
  friend UnpackedBytes gunzip(const void* packed, size_t size) noexcept;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The content of one gzip member: nothing (an empty result) when the data is
// not gzip, is cut short, fails its check sum, has bytes after the member,
// or would unpack to more than 64 MiB.
[[nodiscard]] UnpackedBytes gunzip(const void* packed, size_t size) noexcept;

// gunzip, then loadMemoryModule; the unpacked image is let go once mapped.
// nullptr when either step fails.
[[nodiscard]] void* loadPackedMemoryModule(const void* packed, size_t size) noexcept;

}  // namespace engine
