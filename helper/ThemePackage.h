#pragma once
// The theme package: a 26-byte header, then a zlib stream that ends the file.
//
// Header, little-endian: "ZZVT", u16 version (1), u16 flags (bit 0: the
// content is password-protected), u32 inflated size, u32 CRC-32 of the
// inflated bytes, u32 compressed size, u32 and u16 reserved (0).
// The stream inflates to a u32 length and that many bytes of XML text, then
// a u32 length and the PNG picture without its 8-byte signature.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vavez {

inline constexpr size_t kThemeHeaderSize = 26;
// Far above any theme we ship; keeps a forged size field from allocating much.
inline constexpr uint32_t kThemeMaxInflatedSize = 4u << 20;

struct ThemeContent {
  std::vector<unsigned char> inflated;
  size_t xmlOffset = 0;
  size_t xmlSize = 0;
  size_t pngOffset = 0;  // the picture, without the PNG signature
  size_t pngSize = 0;
};

// Checks the header, inflates the stream and splits it. False for anything
// that is not a sound, unprotected package: every size field must match what
// is really there and the CRC must hold.
[[nodiscard]] bool unpackTheme(const unsigned char* package, size_t size, ThemeContent& out) noexcept;

}  // namespace vavez
