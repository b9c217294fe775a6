#pragma once
// Reading a ZIP archive's central directory from bytes in memory. Every
// offset and length is checked against the buffer, so a damaged or hostile
// archive yields an error instead of a read outside it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archiver {

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;

struct ZipEntry {
  std::string name;         // as stored: '/' separators, encoding per `utf8Name`
  bool utf8Name = false;    // general-purpose flag bit 11
  bool encrypted = false;   // flag bit 0
  uint16_t method = 0;
  uint16_t modTime = 0;     // DOS time; checks the password when a data descriptor follows
  bool hasDescriptor = false;  // flag bit 3
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  size_t localOffset = 0;   // the entry's local header
  size_t dataOffset = 0;    // first byte of the entry's data in the archive
  [[nodiscard]] bool isDirectory() const noexcept { return !name.empty() && name.back() == '/'; }
};

// The entries in directory order; nothing when the bytes hold no readable
// archive (no end record, a record or data range outside the buffer, a ZIP64
// archive) or when two entries share bytes: each entry's local header and
// data must lie before the central directory, apart from every other entry's.
// Entries that share one stream would let a small archive write its data
// again and again.
[[nodiscard]] std::optional<std::vector<ZipEntry>> readZipDirectory(const uint8_t* data, size_t size) noexcept;

// The relative Windows path ('\' separators) an entry may be written to, or
// nothing when the name could reach outside the destination folder: an
// absolute path, a drive letter or stream name (any ':'), a component made of
// dots and blanks only ("..", ". ."), an empty component, a device name
// (CON, NUL, COM1, COM¹, LPT³, ... with or without an extension, any case) or
// a control character.
[[nodiscard]] std::optional<std::wstring> safeRelativePath(const std::wstring& name) noexcept;

}  // namespace archiver
