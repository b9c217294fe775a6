#include "engine/services/DllSearch.h"

#include <windows.h>

#include <cwchar>

namespace engine {
namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

// Present from Windows 8 on, and on Windows 7 with its loader update, which
// also brings the LOAD_LIBRARY_SEARCH_* flags of LoadLibraryEx.
SetDefaultDllDirectoriesFn setDefaultDllDirectories() noexcept {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

// Whether the activation context (the program's manifest) redirects `name`
// into the side-by-side store, as it does the version-6 common controls.
// The store is written by the system only, and the loader applies the
// redirection before any search.
bool redirectedByManifest(const wchar_t* name) noexcept {
  ACTCTX_SECTION_KEYED_DATA data{};
  data.cbSize = sizeof data;
  return FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &data) != FALSE;
}

}  // namespace

void restrictDllSearch() noexcept {
  const SetDefaultDllDirectoriesFn restrict = setDefaultDllDirectories();
  // Without it the program's own folder stays in the search; what the
  // product loads itself names the system directory (loadSystemLibrary).
  if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

HMODULE loadSystemLibrary(const wchar_t* name) noexcept {
  if (!name || !*name || wcspbrk(name, L"\\/:")) return nullptr;
  if (setDefaultDllDirectories()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (redirectedByManifest(name)) return LoadLibraryW(name);

  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  const size_t nameLength = wcslen(name);
  if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
  path[length] = L'\\';
  wmemcpy(path + length + 1, name, nameLength + 1);
  // The library's own imports are then looked for in its folder first.
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE loadSystemLibrary(const char* name) noexcept {
  if (!name) return nullptr;
  // System libraries have ASCII names; anything else (a damaged import
  // table) is not looked for at all.
  for (const char* c = name; *c; ++c) {
    if (*c < 0x20 || *c > 0x7e) return nullptr;
  }
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, MAX_PATH) == 0) return nullptr;
  return loadSystemLibrary(wide);
}

}  // namespace engine
