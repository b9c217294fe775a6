#pragma once
// State the helper library keeps for the whole process: what the engine hands
// over at start-up, read by the ordinals that need the engine's services.
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace vavez {

// The engine's routines and shared values given to `initialize`, in the
// order they arrive. Routines are kept as addresses: they are called through
// their own typed forms where they are used.
struct EngineContext {
  intptr_t reserved = 0;
  void* registerClassRoutine = nullptr;  // (name, type number, prototype reference)
  const void* dataBlock = nullptr;       // the engine's built-in 59,904-byte block
  void* loadModuleRoutine = nullptr;
  void* freeModuleRoutine = nullptr;
  void* findExportRoutine = nullptr;
  void* animationStepRoutine = nullptr;
  void* textToAtomRoutine = nullptr;
  const float* windowsVersion = nullptr;  // the engine's own variable, read when needed
  void* imageAttributes = nullptr;        // GDI+ image attributes owned by the engine
  void* debugOutputRoutine = nullptr;
  HANDLE processHeap = nullptr;
  bool initialized = false;
};

// All zero until `initialize` has run.
[[nodiscard]] const EngineContext& engineContext() noexcept;

// The extra block last given to `setExtraData`; size 0 when none or empty.
struct ExtraData {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
};
[[nodiscard]] ExtraData extraData() noexcept;

}  // namespace vavez
