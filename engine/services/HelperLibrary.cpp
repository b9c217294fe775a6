/*
 * Keeps one library choice for the program and sends every ordinal call through it. setModule
 * replaces the choice and empties the address cache; call checks that the module is still usable,
 * fills the ordinal's slot through findExport on first use and hands the address to callRoutine.
 */
#include "engine/services/HelperLibrary.h"

#include <array>

#include "engine/services/CallRoutine.h"
#include "engine/services/MemoryModule.h"

namespace engine::helper {
namespace {

struct LibraryState {
  void* module = nullptr;
  bool fromMemory = false;
  // Address per ordinal, looked up once; kNotLooked until the first use.
  std::array<void*, 0x30> cache{};
  // Kept apart from the address so that a missing ordinal, stored as null, is not searched for
  // again at each call.
  std::array<bool, 0x30> looked{};
};

LibraryState& state() noexcept {
  static LibraryState s;
  return s;
}

bool moduleIsUsable(const LibraryState& s) noexcept {
  if (!s.module) return false;
  // A memory module that has been freed must not be called into again.
  return !s.fromMemory || isLiveMemoryModule(s.module);
}

}  // namespace

void setModule(void* module, bool fromMemory) noexcept {
  LibraryState& s = state();
  s.module = module;
  s.fromMemory = fromMemory;
  resetExportCache();
}

ModuleChoice currentModule() noexcept { return {state().module, state().fromMemory}; }

void resetExportCache() noexcept {
  state().cache.fill(nullptr);
  state().looked.fill(false);
}

void* findExport(const char* nameOrOrdinal) noexcept {
  const LibraryState& s = state();
  if (!moduleIsUsable(s)) return nullptr;
  if (s.fromMemory) return findMemoryExport(s.module, nameOrOrdinal);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(s.module), nameOrOrdinal));
}

intptr_t call(Ordinal ordinal, std::initializer_list<intptr_t> args) noexcept {
  LibraryState& s = state();
  if (!moduleIsUsable(s)) return 0;
  const auto index = static_cast<size_t>(ordinal);
  // Ordinals index the arrays directly, so 0x2f is the highest that fits; a negative one becomes a
  // huge size_t and is refused here too.
  if (index >= s.cache.size()) return 0;
  if (!s.looked[index]) {
    s.cache[index] = findExport(MAKEINTRESOURCEA(index));
    s.looked[index] = true;
  }
  return callRoutine(s.cache[index], args);
}

}  // namespace engine::helper
