#include "engine/services/ShellLibrary.h"

#include "engine/services/DllSearch.h"

namespace engine {

FARPROC shellProcedure(const char* name) noexcept {
  // Kept for the life of the process, as an import would be; a static is
  // initialised once even when two threads ask first together.
  static const HMODULE shell = loadSystemLibrary(L"shell32.dll");
  return shell && name ? GetProcAddress(shell, name) : nullptr;
}

}  // namespace engine
