/*
 * Keeps two tables of control classes, a fixed one and a growing one for the program's own, and
 * turns them into prototypes registered with the helper library. Installing a factory or adding a
 * class only edits a table; registerControlClasses is the step that runs the factories and passes
 * each result on. A prototype, once made, stays in its slot and is reused, so a factory has to be
 * in place before the first registration that uses it.
 */
#include "engine/core/ControlClassRegistry.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/Control.h"
#include "engine/core/SysButton.h"
#include "engine/services/HelperLibrary.h"

namespace engine {
namespace {

struct ClassSlot {
  ControlClassEntry entry;
  ControlRef prototype;  // made once, lives as long as the process
};

// Built on first use, so the table is ready whichever function here is called first. A prototype
// of 0 means "not made yet". SysButton starts with a factory of its own; the other classes start
// with the plain one until setPrototypeFactory replaces it.
std::array<ClassSlot, 17>& classSlots() noexcept {
  static std::array<ClassSlot, 17> slots = {{
      {{"SysButton", TypeNumber::SysButton, &makeSysButtonPrototype}, 0},
      {{"Label", TypeNumber::Label, &makePlainPrototype}, 0},
      {{"ImageBox", TypeNumber::ImageBox, &makePlainPrototype}, 0},
      {{"Button", TypeNumber::Button, &makePlainPrototype}, 0},
      {{"CheckButton", TypeNumber::CheckButton, &makePlainPrototype}, 0},
      {{"RadioButton", TypeNumber::RadioButton, &makePlainPrototype}, 0},
      {{"Edit", TypeNumber::Edit, &makePlainPrototype}, 0},
      {{"Link", TypeNumber::Link, &makePlainPrototype}, 0},
      {{"Progress", TypeNumber::Progress, &makePlainPrototype}, 0},
      {{"ComboBox", TypeNumber::ComboBox, &makePlainPrototype}, 0},
      {{"GroupBox", TypeNumber::GroupBox, &makePlainPrototype}, 0},
      {{"ScrollBar", TypeNumber::ScrollBar, &makePlainPrototype}, 0},
      {{"ImageButton", TypeNumber::ImageButton, &makePlainPrototype}, 0},
      {{"ListBox", TypeNumber::ListBox, &makePlainPrototype}, 0},
      {{"Page", TypeNumber::Page, &makePlainPrototype}, 0},
      {{"ThunderButton", TypeNumber::ThunderButton, &makePlainPrototype}, 0},
      {{"ImageListButton", TypeNumber::ImageListButton, &makePlainPrototype}, 0},
  }};
  return slots;
}

// Holds its own copy of the name, so the caller's text need not outlive addControlClass.
struct AddedClass {
  std::string name;
  int typeNumber = 0;
  PrototypeFactory factory = nullptr;
  ControlRef prototype = 0;  // made once, lives as long as the process
};

// Few enough for a fixed list: the program's own classes are a handful.
constexpr size_t kMaxAddedClasses = 16;
struct AddedClasses {
  std::array<AddedClass, kMaxAddedClasses> slots;
  size_t count = 0;
};

AddedClasses& addedClasses() noexcept {
  static AddedClasses added;
  return added;
}

std::string upperCase(const char* name) {
  std::string upper = name ? name : "";
  // Converts in place by length, in the ANSI code page. A null name has already become an empty
  // text, which skips the call.
  if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

// Copies the entries out afresh on each call, so factories installed since the last one show up.
// The span refers to one shared static array that the next call overwrites; changing the real
// table goes through setPrototypeFactory.
std::span<const ControlClassEntry> controlClasses() noexcept {
  static std::array<ControlClassEntry, 17> entries;
  auto& slots = classSlots();
  for (size_t i = 0; i < slots.size(); ++i) entries[i] = slots[i].entry;
  return entries;
}

int setPrototypeFactory(const char* name, PrototypeFactory factory) noexcept {
  if (!name || !factory) return 0;
  for (ClassSlot& slot : classSlots()) {
    if (lstrcmpiA(slot.entry.name, name) == 0) {
      // Only the factory changes. A prototype already in the slot stays, because
      // registerControlClasses runs a factory only while the slot holds 0.
      slot.entry.factory = factory;
      return 1;
    }
  }
  return 0;
}

ControlRef makePlainPrototype() noexcept { return makePrototype<Control>(&controlMethods()); }

intptr_t registerControlClass(const char* name, int typeNumber, ControlRef prototype) noexcept {
  if (!name || !prototype) return 0;
  const std::string upper = upperCase(name);
  return helper::registerClass(prototype, upper.c_str(), typeNumber);
}

int addControlClass(const char* name, int typeNumber, PrototypeFactory factory) noexcept {
  if (!name || !*name || !factory) return 0;
  AddedClasses& added = addedClasses();
  for (size_t i = 0; i < added.count; ++i) {
    AddedClass& known = added.slots[i];
    if (lstrcmpiA(known.name.c_str(), name) != 0) continue;
    // A known name is updated where it stands and keeps its place in the order and its prototype.
    // The new type number is therefore used by the next registration even when the new factory is
    // not.
    known.typeNumber = typeNumber;
    known.factory = factory;
    return 1;
  }
  // Tested after the search, so a name already in the list can still be changed when all 16 places
  // are taken.
  if (added.count == added.slots.size()) return 0;
  AddedClass& slot = added.slots[added.count];
  slot.name = name;
  slot.typeNumber = typeNumber;
  slot.factory = factory;
  slot.prototype = 0;
  ++added.count;
  return 1;
}

// May be called again: existing prototypes are registered once more rather than rebuilt. A factory
// that returned 0 leaves its slot empty; registerControlClass refuses the zero prototype, the
// class is not counted, and the next call tries the factory again.
int registerControlClasses() noexcept {
  int accepted = 0;
  for (ClassSlot& slot : classSlots()) {
    if (!slot.prototype && slot.entry.factory) slot.prototype = slot.entry.factory();
    if (registerControlClass(slot.entry.name, number(slot.entry.type), slot.prototype)) ++accepted;
  }
  AddedClasses& added = addedClasses();
  for (size_t i = 0; i < added.count; ++i) {
    AddedClass& slot = added.slots[i];
    if (!slot.prototype) slot.prototype = slot.factory();
    if (registerControlClass(slot.name.c_str(), slot.typeNumber, slot.prototype)) ++accepted;
  }
  return accepted;
}

}  // namespace engine
