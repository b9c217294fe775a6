/*
 * Fetches one text value from the registry, working in UTF-16 between the ANSI path it takes and
 * the ANSI text it returns.
 */
#include "setup/Registry.h"

#include <vector>

#include "setup/Text.h"

namespace setup {

std::optional<std::string> readRegistryText(HKEY root, const std::string& path) noexcept {
  // "A\B\C" gives key "A\B" and name "C"; without a backslash the key is empty, which opens `root`
  // itself.
  const size_t cut = path.rfind('\\');
  const std::wstring key = toWide(cut == std::string::npos ? std::string() : path.substr(0, cut));
  const std::wstring name = toWide(cut == std::string::npos ? path : path.substr(cut + 1));
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, bytes = 0;
  const wchar_t* valueName = name.empty() ? nullptr : name.c_str();
  LSTATUS status = RegQueryValueExW(handle, valueName, nullptr, &type, nullptr, &bytes);
  std::optional<std::string> result;
  // REG_EXPAND_SZ text comes back with its %variables% unexpanded.
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Stored text may lack its terminator, so one zeroed element is added: 10 bytes give 6
    // elements.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) ==
        ERROR_SUCCESS) {
      result = toAnsi(std::wstring(buffer.data()));
    }
  }
  RegCloseKey(handle);
  return result;
}

}  // namespace setup
