// Method thunks and blur behind.
//
// A method thunk is a few instructions in memory of its own that turn a
// window procedure call into a call of a method of one object: it puts the
// object in the place of the window handle and jumps to the method, which
// therefore has the window procedure's shape and calling convention with the
// object first: on i686 `LRESULT __stdcall method(object, message, wParam,
// lParam)` (the object replaces the first stack argument; the method removes
// the four arguments as a window procedure does), on x64 the one x64
// convention (the object replaces rcx). The memory is written while it is
// only writable and then made execute-only; it is never writable and
// executable at once. The caller owns it and frees it with VirtualFree
// (MEM_RELEASE) once no window can call it any more.
#include <windows.h>
#include <dwmapi.h>

#include <cstring>

#include "engine/services/DllSearch.h"
#include "helper/Exports.h"

namespace vavez {
namespace {

#if defined(_WIN64)
// mov rcx, imm64 ; mov rax, imm64 ; jmp rax
constexpr unsigned char kThunkCode[] = {0x48, 0xB9, 0, 0, 0, 0, 0, 0, 0, 0,   // object at 2
                                        0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0,   // method at 12
                                        0xFF, 0xE0};
constexpr size_t kObjectAt = 2;
constexpr size_t kMethodAt = 12;
#else
// mov dword [esp+4], imm32 ; mov eax, imm32 ; jmp eax
constexpr unsigned char kThunkCode[] = {0xC7, 0x44, 0x24, 0x04, 0, 0, 0, 0,  // object at 4
                                        0xB8, 0, 0, 0, 0,                    // method at 9
                                        0xFF, 0xE0};
constexpr size_t kObjectAt = 4;
constexpr size_t kMethodAt = 9;
#endif

using EnableBlurBehind = HRESULT(WINAPI*)(HWND, const DWM_BLURBEHIND*);

// The platform's blur behind, from the system directory only; null on
// systems without the desktop window manager's library.
EnableBlurBehind blurRoutine() noexcept {
  static EnableBlurBehind routine = [] {
    HMODULE dwm = engine::loadSystemLibrary(L"dwmapi.dll");
    if (!dwm) return EnableBlurBehind{};
    return reinterpret_cast<EnableBlurBehind>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmEnableBlurBehindWindow")));
  }();
  return routine;
}

}  // namespace
}  // namespace vavez

extern "C" {

// Returns the thunk's address (a window procedure), 0 for a null method or
// when memory could not be had or protected.
VZ_EXPORT intptr_t vz_makeMethodThunk(intptr_t object, intptr_t method) {
  if (!method) return 0;
  void* memory = VirtualAlloc(nullptr, sizeof vavez::kThunkCode, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!memory) return 0;
  auto* code = static_cast<unsigned char*>(memory);
  std::memcpy(code, vavez::kThunkCode, sizeof vavez::kThunkCode);
  std::memcpy(code + vavez::kObjectAt, &object, sizeof object);
  std::memcpy(code + vavez::kMethodAt, &method, sizeof method);
  DWORD previous = 0;
  if (!VirtualProtect(memory, sizeof vavez::kThunkCode, PAGE_EXECUTE, &previous)) {
    VirtualFree(memory, 0, MEM_RELEASE);
    return 0;
  }
  FlushInstructionCache(GetCurrentProcess(), memory, sizeof vavez::kThunkCode);
  return reinterpret_cast<intptr_t>(memory);
}

// Turns the platform's blur behind on for the window (within `region`, null
// for the whole window), or off for alpha -1 (a window that is not layered).
// Returns 1 when the platform took it, 0 when it refused, the window is not
// one, or the platform has no blur behind.
VZ_EXPORT intptr_t vz_setBlurBehind(intptr_t window, intptr_t region, intptr_t alpha) {
  const auto hwnd = reinterpret_cast<HWND>(window);
  if (!IsWindow(hwnd)) return 0;
  const vavez::EnableBlurBehind enable = vavez::blurRoutine();
  if (!enable) return 0;
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | (region ? DWM_BB_BLURREGION : 0);
  blur.fEnable = alpha != -1;
  blur.hRgnBlur = reinterpret_cast<HRGN>(region);
  return SUCCEEDED(enable(hwnd, &blur)) ? 1 : 0;
}
}
