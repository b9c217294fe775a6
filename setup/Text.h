#pragma once
// Conversions between the product's ANSI texts (code page 936) and UTF-16.
#include <string>

namespace setup {

[[nodiscard]] std::wstring toWide(const std::string& ansi) noexcept;
[[nodiscard]] std::string toAnsi(const std::wstring& wide) noexcept;

}  // namespace setup
