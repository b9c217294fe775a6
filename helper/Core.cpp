// Start-up of the library and the engine's extra data block.
#include <windows.h>

#include <cstring>
#include <new>

#include "helper/Exports.h"
#include "helper/Library.h"

namespace vavez {
namespace {

EngineContext& mutableContext() noexcept {
  static EngineContext context;
  return context;
}

// The library's own copy: the engine's block may be freed once the call returns.
struct ExtraDataCopy {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  ~ExtraDataCopy() { delete[] bytes; }
};

ExtraDataCopy& extraDataCopy() noexcept {
  static ExtraDataCopy copy;
  return copy;
}

template <class T>
T* as(intptr_t value) noexcept {
  return reinterpret_cast<T*>(value);
}

}  // namespace

const EngineContext& engineContext() noexcept { return mutableContext(); }

ExtraData extraData() noexcept {
  const ExtraDataCopy& copy = extraDataCopy();
  return {copy.bytes, copy.size};
}

}  // namespace vavez

extern "C" {

// Returns 1: there is nothing here that can fail.
VZ_EXPORT intptr_t vz_initialize(intptr_t reserved, intptr_t registerClassRoutine, intptr_t dataBlock,
                                 intptr_t loadModule, intptr_t freeModule, intptr_t findExport,
                                 intptr_t animationStep, intptr_t textToAtom, intptr_t windowsVersion,
                                 intptr_t imageAttributes, intptr_t debugOutput, intptr_t processHeap) {
  using vavez::as;
  vavez::EngineContext& c = vavez::mutableContext();
  c.reserved = reserved;
  c.registerClassRoutine = as<void>(registerClassRoutine);
  c.dataBlock = as<const void>(dataBlock);
  c.loadModuleRoutine = as<void>(loadModule);
  c.freeModuleRoutine = as<void>(freeModule);
  c.findExportRoutine = as<void>(findExport);
  c.animationStepRoutine = as<void>(animationStep);
  c.textToAtomRoutine = as<void>(textToAtom);
  c.windowsVersion = as<const float>(windowsVersion);
  c.imageAttributes = as<void>(imageAttributes);
  c.debugOutputRoutine = as<void>(debugOutput);
  c.processHeap = as<void>(processHeap);
  c.initialized = true;
  return 1;
}

// `data` points at the first byte of a length-counted block whose 32-bit byte
// count sits just before it; null is an empty block. Returns 1 when the copy
// was kept, 0 when memory for it ran out (the previous block is then dropped).
VZ_EXPORT intptr_t vz_setExtraData(intptr_t data) {
  vavez::ExtraDataCopy& copy = vavez::extraDataCopy();
  delete[] copy.bytes;
  copy.bytes = nullptr;
  copy.size = 0;
  if (!data) return 1;

  const auto* bytes = vavez::as<const unsigned char>(data);
  uint32_t count = 0;
  std::memcpy(&count, bytes - sizeof(count), sizeof(count));
  if (count == 0) return 1;
  copy.bytes = new (std::nothrow) unsigned char[count];
  if (!copy.bytes) return 0;
  std::memcpy(copy.bytes, bytes, count);
  copy.size = count;
  return 1;
}
}
