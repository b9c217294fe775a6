// Style bits of Win32 windows: `extended` 1 = GWL_EXSTYLE, 0 = GWL_STYLE.
#include <windows.h>

#include "helper/Exports.h"

namespace {

HWND windowOf(intptr_t value) noexcept {
  HWND hwnd = reinterpret_cast<HWND>(value);
  return value && IsWindow(hwnd) ? hwnd : nullptr;
}

int styleIndex(intptr_t extended) noexcept { return extended ? GWL_EXSTYLE : GWL_STYLE; }

// Styles are 32-bit words; on x64 the high half of the pointer-sized values
// is not part of them, whichever way it was extended.
DWORD styleOf(HWND window, int index) noexcept { return static_cast<DWORD>(GetWindowLongPtrW(window, index)); }

void setStyle(HWND window, int index, DWORD style) noexcept {
  SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(static_cast<LONG>(style)));
}

}  // namespace

extern "C" {

// Returns 1 when the bits were set, 0 when `hwnd` is not a window.
VZ_EXPORT intptr_t vz_addWindowStyle(intptr_t hwnd, intptr_t bits, intptr_t extended) {
  HWND window = windowOf(hwnd);
  if (!window) return 0;
  const int index = styleIndex(extended);
  setStyle(window, index, styleOf(window, index) | static_cast<DWORD>(bits));
  return 1;
}

// Returns 1 when the bits were cleared, 0 when `hwnd` is not a window.
VZ_EXPORT intptr_t vz_removeWindowStyle(intptr_t hwnd, intptr_t bits, intptr_t extended) {
  HWND window = windowOf(hwnd);
  if (!window) return 0;
  const int index = styleIndex(extended);
  setStyle(window, index, styleOf(window, index) & ~static_cast<DWORD>(bits));
  return 1;
}

// 1 when every one of `bits` is set; 0 otherwise or when `hwnd` is not a window.
VZ_EXPORT intptr_t vz_hasWindowStyle(intptr_t hwnd, intptr_t bits, intptr_t extended) {
  HWND window = windowOf(hwnd);
  if (!window) return 0;
  const auto wanted = static_cast<DWORD>(bits);
  return (styleOf(window, styleIndex(extended)) & wanted) == wanted ? 1 : 0;
}
}
