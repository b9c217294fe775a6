#pragma once
// The element table of a theme package: an XML text of one root element
// holding one <common name="..." attribute="value" .../> per theme element.
//
// The parser reads exactly that shape and nothing more (no comments, no text
// content, no nested elements): the table is ours, and refusing anything else
// keeps a damaged package from being half-read. Names are compared byte for
// byte; values keep their code page 936 bytes.
#include <cstddef>
#include <string>
#include <vector>

namespace vavez {

struct ThemeAttribute {
  std::string element;
  std::string name;
  std::string value;
};

inline constexpr char kThemeRootName[] = "Zo_ZizizaVI_ThemesPack";

// Every attribute of every element except "name", in document order. False,
// with `out` unspecified, when the text is not such a table.
[[nodiscard]] bool parseThemeXml(const char* text, size_t size, std::vector<ThemeAttribute>& out) noexcept;

}  // namespace vavez
