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

std::array<ClassSlot, 17>& classSlots() noexcept {
  static std::array<ClassSlot, 17> slots = {{
      {{"SysButton", 1, &makeSysButtonPrototype}, 0},
      {{"Label", 2, &makePlainPrototype}, 0},
      {{"ImageBox", 3, &makePlainPrototype}, 0},
      {{"Button", 4, &makePlainPrototype}, 0},
      {{"CheckButton", 5, &makePlainPrototype}, 0},
      {{"RadioButton", 6, &makePlainPrototype}, 0},
      {{"Edit", 9, &makePlainPrototype}, 0},
      {{"Link", 8, &makePlainPrototype}, 0},
      {{"Progress", 13, &makePlainPrototype}, 0},
      {{"ComboBox", 11, &makePlainPrototype}, 0},
      {{"GroupBox", 10, &makePlainPrototype}, 0},
      {{"ScrollBar", 16, &makePlainPrototype}, 0},
      {{"ImageButton", 7, &makePlainPrototype}, 0},
      {{"ListBox", 12, &makePlainPrototype}, 0},
      {{"Page", 19, &makePlainPrototype}, 0},
      {{"ThunderButton", 22, &makePlainPrototype}, 0},
      {{"ImageListButton", 23, &makePlainPrototype}, 0},
  }};
  return slots;
}

std::string upperCase(const char* name) {
  std::string upper = name ? name : "";
  if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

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
      slot.entry.factory = factory;
      return 1;
    }
  }
  return 0;
}

ControlRef makePlainPrototype() noexcept {
  auto* prototype = new (std::nothrow) Control;
  if (!prototype) return 0;
  adoptObject(prototype, &controlMethods());
  return prototype->ref;
}

intptr_t registerControlClass(const char* name, int typeNumber, ControlRef prototype) noexcept {
  if (!name || !prototype) return 0;
  const std::string upper = upperCase(name);
  return helper::registerClass(prototype, upper.c_str(), typeNumber);
}

int registerControlClasses() noexcept {
  int accepted = 0;
  for (ClassSlot& slot : classSlots()) {
    if (!slot.prototype && slot.entry.factory) slot.prototype = slot.entry.factory();
    if (registerControlClass(slot.entry.name, slot.entry.typeNumber, slot.prototype)) ++accepted;
  }
  return accepted;
}

}  // namespace engine
