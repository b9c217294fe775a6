#pragma once
// The shell library (shell32) is bound on the first call that needs it
// rather than imported: mapping it, with what it brings in, cost the wizard
// about ten milliseconds before its first frame (measured under Wine), for
// functions (the folder dialog, starting programs, the tray icon) that only
// later actions of the user need. Like every library the product
// loads itself, it comes from the system directory (DllSearch.h).
#include <windows.h>

namespace engine {

// The address of the shell library's exported function `name`, the library
// loaded on the first call; nullptr when the library or the function is
// missing.
[[nodiscard]] FARPROC shellProcedure(const char* name) noexcept;

// The same, typed as the function whose declaration gives `Fn`:
//   static const auto browse = shellFunction<decltype(&SHBrowseForFolderW)>("SHBrowseForFolderW");
// The declaration is only looked at, so nothing is imported for it.
template <typename Fn>
[[nodiscard]] Fn shellFunction(const char* name) noexcept {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(shellProcedure(name)));
}

}  // namespace engine
