// Pointer-keyed tables handed to the engine (each control's event table).
//
// A table handle is a number that is never reused rather than the table's
// address: a handle kept after `destroyHashTable` then names no table at all,
// instead of whichever table later took the freed memory.
#include "helper/Exports.h"
#include "helper/PointerMap.h"

namespace vavez {
namespace {

using HashTable = PointerMap<intptr_t>;

struct TableRegistry {
  PointerMap<HashTable*> live;
  uintptr_t lastHandle = 0;

  // Tables the engine never destroyed are freed when the library is unloaded.
  ~TableRegistry() {
    live.forEach([](uintptr_t, HashTable* table) { delete table; });
  }
};

TableRegistry& tables() noexcept {
  static TableRegistry registry;
  return registry;
}

HashTable* findTable(intptr_t handle) noexcept {
  HashTable** table = tables().live.find(static_cast<uintptr_t>(handle));
  return table ? *table : nullptr;
}

}  // namespace
}  // namespace vavez

extern "C" {

// Returns the new table's handle, 0 when memory ran out.
VZ_EXPORT intptr_t vz_createHashTable(intptr_t sizeHint) {
  vavez::TableRegistry& registry = vavez::tables();
  auto* table = new (std::nothrow) vavez::HashTable(sizeHint > 0 ? static_cast<size_t>(sizeHint) : 0);
  if (!table) return 0;
  const uintptr_t handle = ++registry.lastHandle;
  if (!registry.live.set(handle, table)) {
    delete table;
    return 0;
  }
  return static_cast<intptr_t>(handle);
}

// The values are the caller's; only the table goes.
VZ_EXPORT intptr_t vz_destroyHashTable(intptr_t handle) {
  vavez::HashTable* table = vavez::findTable(handle);
  if (!table) return 0;
  vavez::tables().live.erase(static_cast<uintptr_t>(handle));
  delete table;
  return 1;
}

// Stores or replaces the key's value. Returns 1 when stored, 0 for an unknown
// table or when memory ran out.
VZ_EXPORT intptr_t vz_hashTableSet(intptr_t handle, intptr_t key, intptr_t value) {
  vavez::HashTable* table = vavez::findTable(handle);
  if (!table) return 0;
  return table->set(static_cast<uintptr_t>(key), value) ? 1 : 0;
}

// The key's value; 0 for a missing key or an unknown table.
VZ_EXPORT intptr_t vz_hashTableGet(intptr_t handle, intptr_t key) {
  vavez::HashTable* table = vavez::findTable(handle);
  if (!table) return 0;
  const intptr_t* value = table->find(static_cast<uintptr_t>(key));
  return value ? *value : 0;
}
}
