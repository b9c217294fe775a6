// The delay-load helper of every image the engine is linked into (see
// DllSearch.h). It replaces the toolchain's own, which loads the library by
// bare name, and is linked as an object file rather than from the services
// library so that it is the one the linker picks.
#include <windows.h>
#include <delayimp.h>

#include <cstdint>

#include "engine/services/DllSearch.h"

extern "C" {

extern IMAGE_DOS_HEADER __ImageBase;

// Binds one delay-imported function on its first call: loads its library
// from the system directory (never by bare name, whatever the search order)
// and stores the function's address in its import slot, so later calls go
// straight to it. Called from the stub that the linker puts in front of each
// delay-imported function; on x64 through the register-keeping wrapper in
// DelayLoad.S, as the stub itself keeps only the integer argument registers.
// A system library or function that is missing raises the toolchain's usual
// delay-load exception, as the stock helper does.
FARPROC WINAPI tamilo_bind_delay_import(PCImgDelayDescr descriptor, FARPROC* slot) {
  auto* const base = reinterpret_cast<char*>(&__ImageBase);
  // Descriptors made for 64-bit images always hold addresses relative to
  // the image; older 32-bit ones may hold plain addresses.
  const bool relative = (descriptor->grAttrs & dlattrRva) != 0;
  const auto at = [&](DWORD value) -> char* {
    return relative ? base + value : reinterpret_cast<char*>(static_cast<uintptr_t>(value));
  };
  auto* const module = reinterpret_cast<HMODULE*>(at(descriptor->rvaHmod));
  const char* const dll = at(descriptor->rvaDLLName);
  auto* const slots = reinterpret_cast<FARPROC*>(at(descriptor->rvaIAT));
  auto* const names = reinterpret_cast<const IMAGE_THUNK_DATA*>(at(descriptor->rvaINT));

  HMODULE loaded = *module;
  if (!loaded) {
    loaded = engine::loadSystemLibrary(dll);
    if (!loaded) {
      RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 0, nullptr);
      return nullptr;
    }
    // Two threads may bind functions of one library at once: the first
    // module handle stored stays, the other reference goes back.
    const HMODULE earlier = static_cast<HMODULE>(InterlockedCompareExchangePointer(
        reinterpret_cast<void* volatile*>(module), loaded, nullptr));
    if (earlier) {
      FreeLibrary(loaded);
      loaded = earlier;
    }
  }

  const IMAGE_THUNK_DATA& entry = names[slot - slots];
  const char* const procedure =
      IMAGE_SNAP_BY_ORDINAL(entry.u1.Ordinal)
          ? MAKEINTRESOURCEA(IMAGE_ORDINAL(entry.u1.Ordinal))
          : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(static_cast<DWORD>(entry.u1.AddressOfData)))->Name;
  const FARPROC address = GetProcAddress(loaded, procedure);
  if (!address) {
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_PROC_NOT_FOUND), 0, 0, nullptr);
    return nullptr;
  }
  *slot = address;
  return address;
}

#if !defined(__x86_64__)
// On 32-bit Windows every argument travels on the stack, which the stub
// leaves untouched, so the binding can be the helper itself.
FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot) {
  return tamilo_bind_delay_import(descriptor, slot);
}
#endif

}  // extern "C"
