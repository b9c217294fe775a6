// The class registry and the objects the library makes from it.
//
// A class is known by its upper-case name and a prototype; new objects are
// clones of the prototype made through its own method table. Each object the
// library made is remembered with its address and method table as they were
// at creation: the engine zeroes an object's fields when it is destroyed, so
// they could not be read back from the object later, and a reference the
// library did not make is never followed.
#include <windows.h>

#include <cstring>
#include <new>

#include "engine/services/ObjectHeader.h"
#include "helper/Exports.h"
#include "helper/PointerMap.h"

namespace vavez {
namespace {

struct RegisteredClass {
  RegisteredClass* next = nullptr;
  char* name = nullptr;
  intptr_t prototypeRef = 0;
  intptr_t typeNumber = 0;

  ~RegisteredClass() { delete[] name; }
};

struct ClassRegistry {
  RegisteredClass* first = nullptr;

  ~ClassRegistry() {
    while (first) {
      RegisteredClass* next = first->next;
      delete first;
      first = next;
    }
  }

  RegisteredClass* find(const char* name) const noexcept {
    for (RegisteredClass* c = first; c; c = c->next) {
      if (std::strcmp(c->name, name) == 0) return c;
    }
    return nullptr;
  }
};

struct MadeObject {
  void* object = nullptr;
  const engine::ObjectMethods* methods = nullptr;
};

ClassRegistry& classes() noexcept {
  static ClassRegistry registry;
  return registry;
}

// Reference -> what it named when the library made it.
PointerMap<MadeObject>& madeObjects() noexcept {
  static PointerMap<MadeObject> objects;
  return objects;
}

// The object a reference names and its method table; both null when the
// reference or the object has been cleared.
MadeObject resolve(intptr_t ref) noexcept {
  if (!ref) return {};
  void* object = *reinterpret_cast<void* const*>(ref);
  if (!object) return {};
  return {object, static_cast<const engine::ObjectHeader*>(object)->methods};
}

}  // namespace
}  // namespace vavez

extern "C" {

// Returns 1 when the class is registered (again: the new prototype replaces
// the old), 0 for a missing prototype or name or when memory ran out.
VZ_EXPORT intptr_t vz_registerClass(intptr_t prototypeRef, intptr_t upperName, intptr_t typeNumber) {
  const auto* name = reinterpret_cast<const char*>(upperName);
  if (!prototypeRef || !name) return 0;

  vavez::ClassRegistry& registry = vavez::classes();
  if (vavez::RegisteredClass* known = registry.find(name)) {
    known->prototypeRef = prototypeRef;
    known->typeNumber = typeNumber;
    return 1;
  }
  auto* entry = new (std::nothrow) vavez::RegisteredClass;
  if (!entry) return 0;
  const size_t length = std::strlen(name);
  entry->name = new (std::nothrow) char[length + 1];
  if (!entry->name) {
    delete entry;
    return 0;
  }
  std::memcpy(entry->name, name, length + 1);
  entry->prototypeRef = prototypeRef;
  entry->typeNumber = typeNumber;
  entry->next = registry.first;
  registry.first = entry;
  return 1;
}

// Returns the new object's reference, 0 for an unknown class, a prototype
// that has been destroyed, a failed clone or when memory ran out.
VZ_EXPORT intptr_t vz_createObject(intptr_t upperName, intptr_t outTypeNumber) {
  const auto* name = reinterpret_cast<const char*>(upperName);
  if (!name) return 0;
  const vavez::RegisteredClass* registered = vavez::classes().find(name);
  if (!registered) return 0;
  const vavez::MadeObject prototype = vavez::resolve(registered->prototypeRef);
  if (!prototype.methods || !prototype.methods->clone) return 0;

  const intptr_t ref = prototype.methods->clone(prototype.object);
  const vavez::MadeObject made = vavez::resolve(ref);
  if (!made.methods) return 0;
  if (!vavez::madeObjects().set(static_cast<uintptr_t>(ref), made)) {
    // Unrecorded, it could never be destroyed through the library.
    if (made.methods->release) made.methods->release(made.object);
    return 0;
  }
  if (outTypeNumber) *reinterpret_cast<intptr_t*>(outTypeNumber) = registered->typeNumber;
  return ref;
}

// Frees an object the library made; any other reference is left alone.
// Returns 1 when an object was released.
VZ_EXPORT intptr_t vz_destroyObject(intptr_t ref) {
  vavez::MadeObject* entry = vavez::madeObjects().find(static_cast<uintptr_t>(ref));
  if (!entry) return 0;
  const vavez::MadeObject made = *entry;
  // Forgotten first: releasing may destroy the object's children through here.
  vavez::madeObjects().erase(static_cast<uintptr_t>(ref));
  if (made.methods->release) made.methods->release(made.object);
  return 1;
}
}
