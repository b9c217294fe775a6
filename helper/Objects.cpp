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

// The library's own class "53": the helper object of a host window, made on
// demand when a control hands its window a value (hostValue). It keeps the
// last value and how many values it was given; its method table has, after
// the three shared entries, takeValue (object reference, value) -> 1,
// lastValue (object reference) -> the last value and valueCount (object
// reference) -> how many values it took.
struct HostValueObject;
struct HostValueMethods {
  engine::ObjectMethods object;
  intptr_t (*takeValue)(intptr_t ref, intptr_t value) noexcept;
  intptr_t (*lastValue)(intptr_t ref) noexcept;
  intptr_t (*valueCount)(intptr_t ref) noexcept;
};

struct HostValueObject {
  engine::ObjectHeader header{};
  HostValueObject* selfPtr = nullptr;
  intptr_t last = 0;
  intptr_t count = 0;
  intptr_t ref() noexcept { return reinterpret_cast<intptr_t>(&selfPtr); }
};

HostValueObject* hostValueOf(intptr_t ref) noexcept {
  return ref ? *reinterpret_cast<HostValueObject**>(ref) : nullptr;
}

const HostValueMethods& hostValueMethods() noexcept;

void releaseHostValue(void* object) noexcept { delete static_cast<HostValueObject*>(object); }
intptr_t cloneHostValue(void*) noexcept {
  auto* made = new (std::nothrow) HostValueObject;
  if (!made) return 0;
  made->header.methods = &hostValueMethods().object;
  made->selfPtr = made;
  return made->ref();
}
intptr_t selfHostValue(void* object) noexcept { return static_cast<HostValueObject*>(object)->ref(); }
intptr_t takeHostValue(intptr_t ref, intptr_t value) noexcept {
  HostValueObject* o = hostValueOf(ref);
  if (!o) return 0;
  o->last = value;
  ++o->count;
  return 1;
}
intptr_t lastHostValue(intptr_t ref) noexcept {
  const HostValueObject* o = hostValueOf(ref);
  return o ? o->last : 0;
}
intptr_t hostValueCount(intptr_t ref) noexcept {
  const HostValueObject* o = hostValueOf(ref);
  return o ? o->count : 0;
}

const HostValueMethods& hostValueMethods() noexcept {
  static const HostValueMethods table = {
      {&releaseHostValue, &cloneHostValue, &selfHostValue}, &takeHostValue, &lastHostValue, &hostValueCount};
  return table;
}

ClassRegistry& classes() noexcept {
  static ClassRegistry registry;
  return registry;
}

// The prototype of class "53" unless the engine registered a class of that
// name itself.
struct BuiltInClass {
  intptr_t prototypeRef = 0;
  intptr_t typeNumber = 0;
};
BuiltInClass builtInClass(const char* name) noexcept {
  static HostValueObject prototype;
  if (std::strcmp(name, "53") != 0) return {};
  prototype.header.methods = &hostValueMethods().object;
  prototype.selfPtr = &prototype;
  return {prototype.ref(), 53};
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
  vavez::BuiltInClass chosen = vavez::builtInClass(name);
  if (registered) chosen = {registered->prototypeRef, registered->typeNumber};
  if (!chosen.prototypeRef) return 0;
  const vavez::MadeObject prototype = vavez::resolve(chosen.prototypeRef);
  if (!prototype.methods || !prototype.methods->clone) return 0;

  const intptr_t ref = prototype.methods->clone(prototype.object);
  const vavez::MadeObject made = vavez::resolve(ref);
  if (!made.methods) return 0;
  if (!vavez::madeObjects().set(static_cast<uintptr_t>(ref), made)) {
    // Unrecorded, it could never be destroyed through the library.
    if (made.methods->release) made.methods->release(made.object);
    return 0;
  }
  if (outTypeNumber) *reinterpret_cast<intptr_t*>(outTypeNumber) = chosen.typeNumber;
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

// ---- Bindings ----
//
// A binding ties a native object to an engine variable (the address of an
// object reference, covering 4 bytes: one reference, or 28: a control's
// reference block). While bound, the variable owns the native object: an
// object the library made is released when its binding ends, by
// unbindObject or by binding the variable to another object. Objects the
// library did not make are only remembered.

namespace vavez {
namespace {

struct Binding {
  intptr_t nativeObject = 0;
  intptr_t count = 0;
};

PointerMap<Binding>& bindings() noexcept {
  static PointerMap<Binding> table;
  return table;
}

bool validCount(intptr_t count) noexcept { return count == 4 || count == 28; }

}  // namespace
}  // namespace vavez

extern "C" {

// Returns 1 when the variable is bound to the object, 0 for a null variable
// or object, a count other than 4 or 28, or when memory ran out.
VZ_EXPORT intptr_t vz_bindObject(intptr_t variable, intptr_t nativeObject, intptr_t count) {
  if (!variable || !nativeObject || !vavez::validCount(count)) return 0;
  const auto key = static_cast<uintptr_t>(variable);
  intptr_t previous = 0;
  if (const vavez::Binding* known = vavez::bindings().find(key)) previous = known->nativeObject;
  if (!vavez::bindings().set(key, {nativeObject, count})) return 0;
  if (previous && previous != nativeObject) vz_destroyObject(previous);
  return 1;
}

// Ends the variable's binding made with the same count and releases the
// object when the library made it. Returns 1 when a binding ended.
VZ_EXPORT intptr_t vz_unbindObject(intptr_t variable, intptr_t count) {
  const auto key = static_cast<uintptr_t>(variable);
  const vavez::Binding* known = vavez::bindings().find(key);
  if (!known || known->count != count) return 0;
  const intptr_t nativeObject = known->nativeObject;
  vavez::bindings().erase(key);
  vz_destroyObject(nativeObject);
  return 1;
}
}
