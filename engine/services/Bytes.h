#pragma once
// A length-counted byte buffer. The helper library receives such a buffer as
// the address of its first byte and finds the byte count in the 32-bit word
// just before it, with a dimension word (always 1) before that; the buffer
// therefore keeps those two words in front of its content at all times.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Bytes {
 public:
  Bytes() noexcept;
  // `count` zero bytes.
  explicit Bytes(size_t count) noexcept;
  Bytes(const void* data, size_t count) noexcept;

  [[nodiscard]] size_t size() const noexcept { return storage_.size() - kHeaderSize; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] uint8_t* data() noexcept { return storage_.data() + kHeaderSize; }
  [[nodiscard]] const uint8_t* data() const noexcept { return storage_.data() + kHeaderSize; }

  // New bytes are zero.
  void resize(size_t count) noexcept;

  // The content as UTF-16 characters (for buffers holding wide text).
  [[nodiscard]] const wchar_t* wide() const noexcept { return reinterpret_cast<const wchar_t*>(data()); }
  [[nodiscard]] wchar_t* wide() noexcept { return reinterpret_cast<wchar_t*>(data()); }

  // The form handed to the helper library: the first byte, preceded by the
  // count and dimension words. Valid until the buffer is resized or destroyed;
  // an empty buffer still yields a readable address with a count of 0.
  [[nodiscard]] const uint8_t* helperData() const noexcept { return data(); }

  // The byte count of data in the helper library's form; 0 for null.
  [[nodiscard]] static size_t countBefore(const void* first) noexcept;

 private:
  static constexpr size_t kHeaderSize = 8;
  void writeHeader() noexcept;

  std::vector<uint8_t> storage_;  // dimension word, count word, content
};

}  // namespace engine
