#pragma once
// How the engine and the helper library see an engine object.
//
// Every engine object (controls, host windows, menus, ...) begins with the
// address of its class's method table. A reference to an object is the
// address of one of its fields, and that field holds the object's own
// address. The first three method-table entries are shared by all classes;
// the helper library uses them to make objects of a registered class
// (`clone` of the class prototype) and to free objects it made (`release`).
#include <cstdint>

namespace engine {

struct ObjectMethods {
  // Destroys the members the object owns and frees the object itself.
  void (*release)(void* object) noexcept;
  // A new heap copy of the object; returns its reference, 0 on failure.
  intptr_t (*clone)(void* object) noexcept;
  // The object's reference.
  intptr_t (*self)(void* object) noexcept;
};

struct ObjectHeader {
  const ObjectMethods* methods;
};

}  // namespace engine
