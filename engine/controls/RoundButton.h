#pragma once
// The program's flat colour buttons: RoundButton (a capsule filled with a
// colour per state) and RoundButton2 in a square and a rounded form (frame
// and fill per state). They keep their own state: a release returns them to
// normal, and an enabled-state change shows the disabled colour until the
// next pointer event.
#include <windows.h>

#include <cstdint>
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

struct RoundButton2Methods;

struct RoundButton : Control {
  static const ControlClassInfo kClass;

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
};

// The class tables: RoundButton2Square and RoundButton2Rounded share the
// record, class name and type number and differ only in painting.
[[nodiscard]] const ControlMethods* roundButtonMethods() noexcept;
[[nodiscard]] const ControlMethods* roundButton2SquareMethods() noexcept;
[[nodiscard]] const ControlMethods* roundButton2RoundedMethods() noexcept;
[[nodiscard]] RoundButton* newRoundButton() noexcept;
[[nodiscard]] RoundButton2* newRoundButton2Square() noexcept;
[[nodiscard]] RoundButton2* newRoundButton2Rounded() noexcept;

}  // namespace engine
