#pragma once
// Conversion between the engine's ANSI texts and UTF-16. Engine texts are in
// code page 936 whatever the system's ANSI code page is, so 936 is the
// default of every operation here.
#include <windows.h>

#include <charconv>
#include <string>

#include "engine/services/Bytes.h"

namespace engine {

inline constexpr UINT kEngineCodePage = 936;

// UTF-16 form of `ansi` including its terminating NUL character; an empty
// buffer when `ansi` is null or the conversion fails.
[[nodiscard]] Bytes toWideText(const char* ansi, UINT codePage = kEngineCodePage) noexcept;

// ANSI form of the UTF-16 characters in `wide` (size ÷ 2 of them), up to the
// first NUL; "" when the conversion fails.
[[nodiscard]] std::string toAnsiText(const Bytes& wide, UINT codePage = kEngineCodePage) noexcept;

// ANSI form of a NUL-terminated UTF-16 string; "" for null or on failure.
[[nodiscard]] std::string wideZToAnsi(const wchar_t* text, UINT codePage = kEngineCodePage) noexcept;

// The string up to and including its NUL; an empty buffer for null.
[[nodiscard]] Bytes wideZToBytes(const wchar_t* text) noexcept;

// The same conversions for callers that hold std::string / std::wstring
// (window titles, registry values, file names); "" on failure.
[[nodiscard]] std::wstring toWideString(const std::string& ansi, UINT codePage = kEngineCodePage) noexcept;
[[nodiscard]] std::string toAnsiString(const std::wstring& wide, UINT codePage = kEngineCodePage) noexcept;

// True when a byte of the text is above 0x80, i.e. it holds a double-byte
// (Chinese) character; labels move such text one pixel down.
[[nodiscard]] bool containsWideChars(const char* ansi) noexcept;

// The decimal form of a number as UTF-16. Written out here rather than with
// the standard library's wide conversion, which goes through the C runtime's
// formatted printing and brings all of it into the image.
[[nodiscard]] inline std::wstring decimalWide(long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::wstring(digits, end);
}

}  // namespace engine
