/*
 * Converts strings between code page 936 and UTF-16 in two passes, the first to measure the result
 * and the second to fill it; empty input or a failed measurement gives an empty string.
 */
#include "setup/Text.h"

#include <windows.h>

namespace setup {

std::wstring toWide(const std::string& ansi) noexcept {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(936, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::string toAnsi(const std::wstring& wide) noexcept {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  // With both default-character arguments null, a character that has no place in the code page is
  // replaced without any report.
  WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace setup
