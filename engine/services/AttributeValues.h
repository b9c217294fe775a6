#pragma once
// How attribute values are read, the same in the engine and in the helper
// library (header only, so both images carry their own copy).
//
//   integer   decimal, optional sign and blanks; anything else reads as 0
//   flag      an integer (non-zero is on) or "true" / "false"
//   colour    "#RRGGBB" (opaque), "#AARRGGBB", or a decimal 0x00BBGGRR value
//             (opaque); anything else is 0 (transparent)
//   alignment "left" / "top" / "near" 0, "center" / "middle" 1,
//             "right" / "bottom" / "far" 2, or an integer
//   fontStyle an integer of the bits 1 bold, 2 italic, 4 underline,
//             8 strikeout, or their names joined by "|", "," or blanks
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::attribute_values {

// Splits at every `separator`; always at least one part.
[[nodiscard]] inline std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return parts;
}

[[nodiscard]] inline std::string_view trim(std::string_view text) noexcept {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

[[nodiscard]] inline char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Compares with ASCII letters folded; meant for comparing with names made of
// ASCII only, where no byte of a double-byte character can match a letter.
[[nodiscard]] inline bool sameAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

[[nodiscard]] inline int integer(std::string_view text) noexcept {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

[[nodiscard]] inline int flag(std::string_view text) noexcept {
  text = trim(text);
  if (sameAscii(text, "true")) return 1;
  if (sameAscii(text, "false")) return 0;
  return integer(text) != 0 ? 1 : 0;
}

[[nodiscard]] inline uint32_t colour(std::string_view text) noexcept {
  text = trim(text);
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return 0;
    uint32_t value = 0;
    for (char c : text) {
      const char l = lowerAscii(c);
      uint32_t digit = 0;
      if (l >= '0' && l <= '9') {
        digit = static_cast<uint32_t>(l - '0');
      } else if (l >= 'a' && l <= 'f') {
        digit = static_cast<uint32_t>(l - 'a' + 10);
      } else {
        return 0;
      }
      value = value << 4 | digit;
    }
    return text.size() == 6 ? (0xFF000000u | value) : value;
  }
  // Only a number is a decimal colour: a word ("blue") is no colour at all,
  // not black.
  const std::string_view digits = (!text.empty() && (text.front() == '-' || text.front() == '+')) ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const uint32_t rgb = static_cast<uint32_t>(integer(text));
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// A 32-bit value written as a colour ("#...") or as a decimal integer.
[[nodiscard]] inline uint32_t bits(std::string_view text) noexcept {
  text = trim(text);
  if (!text.empty() && text.front() == '#') return colour(text);
  return static_cast<uint32_t>(integer(text));
}

[[nodiscard]] inline int alignment(std::string_view text) noexcept {
  text = trim(text);
  for (std::string_view name : {"left", "top", "near"}) {
    if (sameAscii(text, name)) return 0;
  }
  for (std::string_view name : {"center", "middle"}) {
    if (sameAscii(text, name)) return 1;
  }
  for (std::string_view name : {"right", "bottom", "far"}) {
    if (sameAscii(text, name)) return 2;
  }
  return integer(text);
}

[[nodiscard]] inline int fontStyle(std::string_view text) noexcept {
  text = trim(text);
  if (!text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '-')) return integer(text);
  int style = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '|' && text[i] != ',' && text[i] != ' ') continue;
    const std::string_view word = text.substr(start, i - start);
    start = i + 1;
    if (sameAscii(word, "bold")) style |= 1;
    if (sameAscii(word, "italic")) style |= 2;
    if (sameAscii(word, "underline")) style |= 4;
    if (sameAscii(word, "strikeout")) style |= 8;
  }
  return style;
}

// The text in UTF-16 (from the engine's code page, 936).
[[nodiscard]] inline std::wstring wideText(std::string_view text) {
  std::wstring out;
  if (text.empty() || text.size() > INT_MAX) return out;
  const int length = static_cast<int>(text.size());
  const int chars = MultiByteToWideChar(936, 0, text.data(), length, nullptr, 0);
  if (chars <= 0) return out;
  out.resize(static_cast<size_t>(chars));
  MultiByteToWideChar(936, 0, text.data(), length, out.data(), chars);
  return out;
}

}  // namespace engine::attribute_values
