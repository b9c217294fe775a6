#pragma once
// The program's flat colour buttons: RoundButton (a capsule filled with a
// colour per state) and RoundButton2 in a square and a rounded form (frame
// and fill per state). They keep their own state: a release returns them to
// normal, and an enabled-state change shows the disabled colour until the
// next pointer event.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Control.h"
#include "engine/services/Color.h"

namespace engine {

namespace RoundState {
inline constexpr uint32_t Normal = 0;
inline constexpr uint32_t DisabledLook = 1;
inline constexpr uint32_t Pressed = 8;
inline constexpr uint32_t Hover = 128;
}  // namespace RoundState

struct RoundButtonMethods;
struct RoundButton2Methods;

// The state colours by number, in the order of the create arguments: what
// `stateColor` reads and writes.
namespace RoundColor {
inline constexpr int Normal = 0, Hover = 1, Pressed = 2, Fourth = 3, Disabled = 4;  // RoundButton
inline constexpr int Border = 0, Fill = 1, Hover2 = 2, Pressed2 = 3, Fifth = 4, Disabled2 = 5;  // RoundButton2
}  // namespace RoundColor

struct RoundButton : Control {
  static const ControlClassInfo kClass;
  using Methods = RoundButtonMethods;

  std::string text;
  uint32_t look = 0;
  ArgbColor normalColor = 0;
  ArgbColor hoverColor = 0;
  ArgbColor pressedColor = 0;
  ArgbColor fourthColor = 0;
  ArgbColor disabledColor = 0;

  ControlRef create(intptr_t parent, int x, int y, int width, int height, const char* caption, ArgbColor normal,
                    ArgbColor hover, ArgbColor pressed, ArgbColor fourth, ArgbColor disabledLook) noexcept;
  void paint() noexcept;

  // What a window description sets: the caption and the state colours
  // (RoundColor numbers; 0 for another number). A store repaints.
  const char* caption(std::optional<const char*> value) noexcept;
  ArgbColor stateColor(int which, std::optional<ArgbColor> value) noexcept;
};

struct RoundButton2 : Control {
  static const ControlClassInfo kClass;
  using Methods = RoundButton2Methods;

  std::string text;
  uint32_t look = 0;
  ArgbColor borderColor = 0;
  ArgbColor fillColor = 0;
  ArgbColor hoverColor = 0;
  ArgbColor pressedColor = 0;
  ArgbColor fifthColor = 0;
  ArgbColor disabledColor = 0;

  ControlRef create(intptr_t parent, int x, int y, int width, int height, const char* caption, ArgbColor border,
                    ArgbColor fill, ArgbColor hover, ArgbColor pressed, ArgbColor fifth,
                    ArgbColor disabledLook) noexcept;
  void paint() noexcept;

  // As RoundButton's, with the RoundButton2 colour numbers.
  const char* caption(std::optional<const char*> value) noexcept;
  ArgbColor stateColor(int which, std::optional<ArgbColor> value) noexcept;
  // 1 for the rounded form, 0 for the square one; a store changes the
  // painting (the object's table) and repaints.
  int rounded(std::optional<int> value) noexcept;
};

// The tables. Both classes' `create` comes first after the base class's; the
// description entries are appended.
struct RoundButtonMethods {
  ControlMethods base;
  ControlRef (*create)(ControlRef, intptr_t, int, int, int, int, const char*, ArgbColor, ArgbColor, ArgbColor,
                       ArgbColor, ArgbColor) noexcept;
  const char* (*caption)(ControlRef, std::optional<const char*>) noexcept;
  ArgbColor (*stateColor)(ControlRef, int, std::optional<ArgbColor>) noexcept;
};

struct RoundButton2Methods {
  ControlMethods base;
  ControlRef (*create)(ControlRef, intptr_t, int, int, int, int, const char*, ArgbColor, ArgbColor, ArgbColor,
                       ArgbColor, ArgbColor, ArgbColor) noexcept;
  int roundedForm;  // which form this table paints
  const char* (*caption)(ControlRef, std::optional<const char*>) noexcept;
  ArgbColor (*stateColor)(ControlRef, int, std::optional<ArgbColor>) noexcept;
  int (*rounded)(ControlRef, std::optional<int>) noexcept;
};

// The class tables: RoundButton2Square and RoundButton2Rounded share the
// record, class name and type number and differ only in painting.
[[nodiscard]] const ControlMethods* roundButtonMethods() noexcept;
[[nodiscard]] const ControlMethods* roundButton2SquareMethods() noexcept;
[[nodiscard]] const ControlMethods* roundButton2RoundedMethods() noexcept;
[[nodiscard]] RoundButton* newRoundButton() noexcept;
[[nodiscard]] RoundButton2* newRoundButton2Square() noexcept;
[[nodiscard]] RoundButton2* newRoundButton2Rounded() noexcept;
// The prototypes the class registry clones: a RoundButton, and a RoundButton2
// in the square form (the attribute "Rounded" switches a new one's form).
[[nodiscard]] ControlRef makeRoundButtonPrototype() noexcept;
[[nodiscard]] ControlRef makeRoundButton2Prototype() noexcept;

}  // namespace engine
