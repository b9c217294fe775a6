/*
 * Turns a reference text into bytes by first classifying its prefix and then running the one
 * reader that fits. Classification hashes the upper-cased prefix with a system routine looked up
 * at run time, so without that routine only brace lists are recognised. The readers share one
 * convention: an empty vector stands for every failure as well as for no bytes, so a caller cannot
 * tell the two apart. No state is kept between calls except the looked-up routine address.
 */
#include "engine/services/ResourceReference.h"

#include <cstring>
#include <string>

namespace engine {
namespace {

using Crc32Routine = DWORD(WINAPI*)(DWORD initial, const BYTE* data, INT length);

// Looked up once and kept, a null result included, so callers have to test it.
Crc32Routine crc32Routine() noexcept {
  static const auto routine = reinterpret_cast<Crc32Routine>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlComputeCrc32")));
  return routine;
}

std::vector<uint8_t> readWholeFile(std::string_view path) noexcept {
  std::vector<uint8_t> bytes;
  // 32767 characters is the longest path Windows accepts, and the bound also keeps the lengths
  // below within an int.
  if (path.empty() || path.size() > 32767) return bytes;
  const std::string ansiPath(path);
  const int chars = MultiByteToWideChar(CP_ACP, 0, ansiPath.c_str(), -1, nullptr, 0);
  if (chars <= 0) return bytes;
  std::wstring widePath(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansiPath.c_str(), -1, widePath.data(), chars);
  HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<uint64_t>(size.QuadPart) <= kMaxReferencedFileSize) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as failure, so a caller gets the whole file or nothing.
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

std::vector<uint8_t> loadResource(std::string_view name, ResourceLoader loader) noexcept {
  std::vector<uint8_t> bytes;
  if (!loader) return bytes;
  const std::string text(name);
  int freeIt = 0;
  const intptr_t data = loader(text.c_str(), &freeIt);
  if (!data) return bytes;
  uint32_t count = 0;
  // The count sits 4 bytes before the data; memcpy reads it without assuming alignment.
  std::memcpy(&count, reinterpret_cast<const void*>(data - 4), sizeof count);
  const auto* first = reinterpret_cast<const uint8_t*>(data);
  bytes.assign(first, first + count);
  // The heap block starts at data - 8, and that address must be freed, after the copy above.
  if (freeIt) HeapFree(GetProcessHeap(), 0, reinterpret_cast<void*>(data - 8));
  return bytes;
}

}  // namespace

uint32_t upperCrc32(std::string_view text) noexcept {
  const Crc32Routine routine = crc32Routine();
  // 0 doubles as the failure value; it equals none of the three prefix constants, so a failed hash
  // matches no kind.
  if (!routine || text.size() > 64) return 0;
  char upper[64];
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return routine(0, reinterpret_cast<const BYTE*>(upper), static_cast<INT>(text.size()));
}

ReferenceKind referenceKind(std::string_view reference) noexcept {
  if (!reference.empty() && reference.front() == '{') return ReferenceKind::ByteList;
  if (reference.size() >= 5) {
    const uint32_t crc = upperCrc32(reference.substr(0, 5));
    if (crc == kResourceNameCrc) return ReferenceKind::ResourceName;
    if (crc == kFilePathCrc) return ReferenceKind::FilePath;
  }
  // "@URL" is hashed over four characters, so it needs its own check after the five-character
  // ones.
  if (reference.size() >= 4 && upperCrc32(reference.substr(0, 4)) == kAddressCrc) return ReferenceKind::Address;
  return ReferenceKind::None;
}

std::vector<uint8_t> parseByteList(std::string_view list) noexcept {
  std::vector<uint8_t> bytes;
  if (list.empty() || list.front() != '{') return bytes;
  list.remove_prefix(1);
  const size_t close = list.find('}');
  // Without a closing brace the rest of the text is taken as the list.
  if (close != std::string_view::npos) list = list.substr(0, close);
  bool blank = true;
  for (char c : list) blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
  if (blank) return bytes;

  // Each entry is read digit by digit modulo 256, so any length is fine.
  unsigned value = 0;
  bool negative = false;
  for (char c : list) {
    if (c == ',' || c == '.') {
      // "{300,-1}" gives 44 (300 % 256) and 255 (256 - 1); "-0" makes 256, which the cast turns
      // into 0.
      bytes.push_back(static_cast<uint8_t>(negative ? 256 - value : value));
      value = 0;
      negative = false;
    } else if (c >= '0' && c <= '9') {
      value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;
    } else if (c == '-') {
      negative = true;
    }
  }
  // The last entry has no separator after it, so it is stored here; "{65,}" therefore gives 65 and
  // 0.
  bytes.push_back(static_cast<uint8_t>(negative ? 256 - value : value));
  return bytes;
}

std::vector<uint8_t> resolveReference(std::string_view reference, ResourceLoader loader) noexcept {
  switch (referenceKind(reference)) {
    case ReferenceKind::ByteList:
      return parseByteList(reference);
    case ReferenceKind::ResourceName:
      // Six characters are skipped, the five hashed ones and the separator; a reference with
      // nothing after them yields no bytes.
      return reference.size() > 6 ? loadResource(reference.substr(6), loader) : std::vector<uint8_t>();
    case ReferenceKind::FilePath:
      return reference.size() > 6 ? readWholeFile(reference.substr(6)) : std::vector<uint8_t>();
    case ReferenceKind::Address:
    case ReferenceKind::None:
      break;
  }
  return {};
}

}  // namespace engine
