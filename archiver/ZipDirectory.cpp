/*
 * Reads a ZIP central directory into a list of entries and turns stored names into relative
 * Windows paths. The end record leads to the directory, and each directory record leads to a local
 * header, which tells where the data starts. One bad record refuses the whole archive, so a caller
 * never gets a partial list. The path check works on text alone and asks the file system nothing.
 */
#include "archiver/ZipDirectory.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <utility>

namespace archiver {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

// Little-endian reads over bytes it does not own. u16, u32 and chars check no bounds, so the range
// must be proven first, usually with has.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) noexcept : data_(data), size_(size) {}
  [[nodiscard]] bool has(size_t offset, size_t length) const noexcept {
    // Written as a subtraction because offset + length could wrap around; size_ - offset cannot
    // once the first test holds.
    return offset <= size_ && length <= size_ - offset;
  }
  [[nodiscard]] uint16_t u16(size_t at) const noexcept {
    return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
  }
  [[nodiscard]] uint32_t u32(size_t at) const noexcept {
    return static_cast<uint32_t>(u16(at)) | (static_cast<uint32_t>(u16(at + 2)) << 16);
  }
  [[nodiscard]] const char* chars(size_t at) const noexcept { return reinterpret_cast<const char*>(data_ + at); }
  [[nodiscard]] size_t size() const noexcept { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// The end record is the last thing in the file, followed by a comment of up
// to 65,535 bytes: search backwards for its signature.
std::optional<size_t> findEndRecord(const Reader& r) noexcept {
  if (r.size() < kEndSize) return std::nullopt;
  // A file of 100,000 bytes is searched down to 100,000 - 22 - 65,535 = 34,443.
  const size_t lowest = r.size() - kEndSize > 0xFFFF ? r.size() - kEndSize - 0xFFFF : 0;
  for (size_t at = r.size() - kEndSize + 1; at-- > lowest;) {
    // The signature may also turn up by chance inside the comment, so the comment length must lead
    // exactly to the end of the file.
    if (r.u32(at) == kEndSignature && at + kEndSize + r.u16(at + 20) == r.size()) return at;
  }
  return std::nullopt;
}

bool isDeviceName(std::wstring stem) noexcept {
  for (auto& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* d : kDevices) {
    if (stem == d) return true;
  }
  // Windows also reserves the ports numbered with the Latin-1 superscript
  // digits (U+00B9, U+00B2, U+00B3).
  const bool digit = stem.size() == 4 && ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == 0x00B9 ||
                                          stem[3] == 0x00B2 || stem[3] == 0x00B3);
  // COM1 matches, COM10 does not: its stem has five characters.
  return digit && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0);
}

}  // namespace

std::optional<std::vector<ZipEntry>> readZipDirectory(const uint8_t* data, size_t size) noexcept {
  const Reader r(data, size);
  const std::optional<size_t> end = findEndRecord(r);
  if (!end) return std::nullopt;
  const uint16_t count = r.u16(*end + 10);
  const uint32_t directorySize = r.u32(*end + 12);
  const uint32_t directoryOffset = r.u32(*end + 16);
  if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF) return std::nullopt;  // ZIP64
  // The first test keeps the sum within the file size, so the addition in the second cannot wrap.
  if (!r.has(directoryOffset, directorySize) || directoryOffset + size_t{directorySize} > *end) return std::nullopt;

  std::vector<ZipEntry> entries;
  std::vector<std::pair<size_t, size_t>> spans;  // [local header, end of data) of every entry
  size_t at = directoryOffset;
  for (uint16_t i = 0; i < count; ++i) {
    if (!r.has(at, kCentralSize) || r.u32(at) != kCentralSignature) return std::nullopt;
    ZipEntry e;
    const uint16_t flags = r.u16(at + 8);
    e.encrypted = (flags & 1) != 0;
    e.utf8Name = (flags & 0x800) != 0;
    e.hasDescriptor = (flags & 8) != 0;
    e.method = r.u16(at + 10);
    e.modTime = r.u16(at + 12);
    e.crc = r.u32(at + 16);
    e.compressedSize = r.u32(at + 20);
    e.size = r.u32(at + 24);
    const uint16_t nameLength = r.u16(at + 28);
    // Name, extra field and comment follow the fixed part: with lengths 8, 4 and 0 the next record
    // starts 46 + 12 = 58 bytes on.
    const size_t tail = size_t{nameLength} + r.u16(at + 30) + r.u16(at + 32);
    const uint32_t localOffset = r.u32(at + 42);
    if (!r.has(at + kCentralSize, tail)) return std::nullopt;
    e.name.assign(r.chars(at + kCentralSize), nameLength);
    at += kCentralSize + tail;

    if (!r.has(localOffset, kLocalSize) || r.u32(localOffset) != kLocalSignature) return std::nullopt;
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so the data start must come from these.
    e.dataOffset = localOffset + kLocalSize + r.u16(localOffset + 26) + r.u16(localOffset + 28);
    if (!r.has(e.dataOffset, e.compressedSize)) return std::nullopt;
    const size_t dataEnd = e.dataOffset + e.compressedSize;
    if (dataEnd > directoryOffset) return std::nullopt;
    e.localOffset = localOffset;
    spans.emplace_back(localOffset, dataEnd);
    entries.push_back(std::move(e));
  }
  // Once sorted by start, comparing neighbours is enough to find any overlap. Spans that only
  // touch, such as [0, 50) and [50, 90), pass; two records sharing a local header do not. The
  // entries themselves stay in directory order.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) return std::nullopt;
  }
  return entries;
}

std::optional<std::wstring> safeRelativePath(const std::wstring& name) noexcept {
  std::wstring path = name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (path.empty() || path.front() == L'\\') return std::nullopt;
  // Only one separator is dropped: "docs//" still ends in one, and the empty component after it is
  // refused below.
  if (path.back() == L'\\') path.pop_back();  // a directory entry
  if (path.empty()) return std::nullopt;
  size_t start = 0;
  // The test is <= so that an empty component after a last separator is seen too.
  while (start <= path.size()) {
    size_t stop = path.find(L'\\', start);
    if (stop == std::wstring::npos) stop = path.size();
    const std::wstring part = path.substr(start, stop - start);
    if (part.empty()) return std::nullopt;
    // Windows drops trailing dots and blanks from a path component, so ". ."
    // or "..." would act as ".." once it reaches the file system.
    if (part.find_first_not_of(L". ") == std::wstring::npos) return std::nullopt;
    for (wchar_t c : part) {
      // Refusing the colon rules out drive letters and alternate data streams.
      if (c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') {
        return std::nullopt;
      }
    }
    // Device names stay reserved with an extension: "nul .txt" is cut to "nul " and then trimmed
    // to "nul".
    std::wstring stem = part.substr(0, part.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    if (isDeviceName(stem)) return std::nullopt;
    start = stop + 1;
  }
  return path;
}

}  // namespace archiver
