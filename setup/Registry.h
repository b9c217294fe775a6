#pragma once
// Registry access in the setup's path notation: the part before the last
// backslash names the key, the part after it the value; a path that ends with
// a backslash names the key's default value. Texts are ANSI (code page 936).
#include <windows.h>

#include <optional>
#include <string>

namespace setup {

// The REG_SZ value at `path` below `root`; nothing when the key or value is missing.
[[nodiscard]] std::optional<std::string> readRegistryText(HKEY root, const std::string& path) noexcept;

}  // namespace setup
