/*
 * Converts in two passes, the first call measuring the result and the second filling a buffer of
 * that size. Failures come back as empty results, never as partial text. The string overloads at
 * the end go through the pointer versions, so they stop at the first NUL even if the string object
 * holds more.
 */
#include "engine/services/TextConvert.h"

#include <climits>
#include <cstring>

namespace engine {

Bytes toWideText(const char* ansi, UINT codePage) noexcept {
  if (!ansi) return {};
  // The NUL is counted in, so it is converted too: "AB" gives 3 characters, 6 bytes, and "" gives
  // 2 bytes rather than an empty buffer.
  const size_t length = strlen(ansi) + 1;
  if (length > INT_MAX) return {};
  const int sourceLength = static_cast<int>(length);
  const int chars = MultiByteToWideChar(codePage, 0, ansi, sourceLength, nullptr, 0);
  if (chars <= 0) return {};
  Bytes wide(static_cast<size_t>(chars) * 2);
  if (MultiByteToWideChar(codePage, 0, ansi, sourceLength, wide.wide(), chars) <= 0) return {};
  return wide;
}

std::string toAnsiText(const Bytes& wide, UINT codePage) noexcept {
  // An odd last byte is ignored: 7 bytes hold 3 characters.
  const size_t chars = wide.size() / 2;
  if (chars == 0 || chars > INT_MAX) return {};
  const int sourceLength = static_cast<int>(chars);
  const int size = WideCharToMultiByte(codePage, 0, wide.wide(), sourceLength, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string ansi(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, 0, wide.wide(), sourceLength, ansi.data(), size, nullptr, nullptr) <= 0) {
    return {};
  }
  // The input may lack a NUL, so the scan is bounded by the converted size.
  ansi.resize(strnlen(ansi.c_str(), ansi.size()));
  return ansi;
}

std::string wideZToAnsi(const wchar_t* text, UINT codePage) noexcept {
  if (!text) return {};
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string ansi(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, 0, text, -1, ansi.data(), size, nullptr, nullptr) <= 0) return {};
  // Length -1 made the conversion include the NUL; this trims it from the string.
  ansi.resize(strnlen(ansi.c_str(), ansi.size()));
  return ansi;
}

Bytes wideZToBytes(const wchar_t* text) noexcept {
  if (!text) return {};
  return Bytes(text, (wcslen(text) + 1) * sizeof(wchar_t));
}

std::wstring toWideString(const std::string& ansi, UINT codePage) noexcept {
  const Bytes wide = toWideText(ansi.c_str(), codePage);
  // Fewer than 2 bytes means the conversion failed, leaving no terminated text to read.
  return wide.size() < 2 ? std::wstring() : std::wstring(wide.wide());
}

std::string toAnsiString(const std::wstring& wide, UINT codePage) noexcept {
  return wideZToAnsi(wide.c_str(), codePage);
}

bool containsWideChars(const char* ansi) noexcept {
  if (!ansi) return false;
  for (const char* p = ansi; *p; ++p) {
    // The cast matters where char is signed, since such bytes would compare as negative; 0x80
    // itself does not count.
    if (static_cast<unsigned char>(*p) > 0x80) return true;
  }
  return false;
}

}  // namespace engine
