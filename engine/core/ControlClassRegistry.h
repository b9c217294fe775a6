#pragma once
// The control classes known to the helper library. At engine start one
// prototype of each class is made and registered; the library makes new
// objects of a class by cloning its prototype.
//
// The core does not know the control classes themselves: each class starts
// out with a plain-Control prototype, and the layer that implements a class
// installs its own prototype factory before the engine starts.
#include <cstdint>
#include <span>

#include "engine/core/ControlRef.h"

namespace engine {

// The type number of each class, as the helper library and the window
// descriptions know them: the registered classes, then the engine's and the
// program's own classes, which are not registered.
enum class TypeNumber : int {
  SysButton = 1,
  Label = 2,
  ImageBox = 3,
  Button = 4,
  CheckButton = 5,
  RadioButton = 6,
  ImageButton = 7,
  Link = 8,
  Edit = 9,
  GroupBox = 10,
  ComboBox = 11,
  ListBox = 12,
  Progress = 13,
  ScrollBar = 16,
  Page = 19,
  ThunderButton = 22,
  ImageListButton = 23,
  MenuItem = 20,
  RoundButton = 3564,
  RoundButton2 = 3565,
};

[[nodiscard]] constexpr int number(TypeNumber type) noexcept { return static_cast<int>(type); }

// Makes a prototype object of a class; returns its reference, 0 on failure.
using PrototypeFactory = ControlRef (*)() noexcept;

struct ControlClassEntry {
  const char* name;  // as registered; the library receives it upper-cased
  TypeNumber type;
  PrototypeFactory factory;
};

// The seventeen classes in registration order.
[[nodiscard]] std::span<const ControlClassEntry> controlClasses() noexcept;

// Installs the prototype factory of a class, found by name without regard to
// case. 1 when the class is known. Takes effect for prototypes not yet made.
int setPrototypeFactory(const char* name, PrototypeFactory factory) noexcept;

// A bare Control with the base method table, never created as a control.
[[nodiscard]] ControlRef makePlainPrototype() noexcept;

// Adds a class of the program's own beyond the seventeen (the way the
// controls layer adds its colour buttons): registered after them by
// registerControlClasses, under its name upper-cased, so that createObject
// and window descriptions make it like any other class. Adding a name again
// replaces its type number and factory (the factory, as setPrototypeFactory's,
// for a prototype not yet made). 1 when added, 0 for a missing name or
// factory or when the list is full.
int addControlClass(const char* name, int typeNumber, PrototypeFactory factory) noexcept;

// Makes the prototypes (once per process) and registers each class with the
// helper library: the seventeen in table order, then the added classes.
// Returns the number of classes the library accepted.
int registerControlClasses() noexcept;

// The class-registration routine handed to the helper library: registers a
// prototype under a NUL-terminated name (upper-cased here). 1 when accepted.
intptr_t registerControlClass(const char* name, int typeNumber, ControlRef prototype) noexcept;

}  // namespace engine
