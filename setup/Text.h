#pragma once
// Conversions between the product's ANSI texts (code page 936) and UTF-16.
#include <string>

#include "engine/services/TextConvert.h"

namespace setup {

inline std::wstring toWide(const std::string& ansi) noexcept { return engine::toWideString(ansi); }
inline std::string toAnsi(const std::wstring& wide) noexcept { return engine::toAnsiString(wide); }

}  // namespace setup
