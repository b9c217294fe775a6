#pragma once
// The caption buttons of engine windows (class "SysButton", type number 1):
// close, maximise, minimise and the program's own menu, skin, report and
// settings buttons, each skinned from the window's theme.
#include <windows.h>

#include <cstdint>

#include "engine/core/Control.h"

namespace engine {

// Button kinds, the caption-button bits of the window.
namespace SysButtonKind {
inline constexpr int Close = 4;
inline constexpr int Maximize = 8;
inline constexpr int Minimize = 16;
inline constexpr int Menu = 32;
inline constexpr int Skin = 64;
inline constexpr int Report = 128;
inline constexpr int Settings = 256;
}  // namespace SysButtonKind

inline constexpr int kSysButtonType = number(TypeNumber::SysButton);
// Sent by a theme change: read the size again.
inline constexpr UINT XM_CAPTIONTHEMECHANGED = 20203;

// The theme element of a kind, for the window's current show state; null for
// an unknown kind.
[[nodiscard]] const char* sysButtonElement(int kind, HWND window) noexcept;
// Width and height of a kind's button in a theme (0, 0 when the theme has no
// size for it).
[[nodiscard]] SIZE sysButtonSize(intptr_t theme, int kind) noexcept;

struct SysButtonMethods;

struct SysButton : Control {
  static const ControlClassInfo kClass;
  using Methods = SysButtonMethods;

  int buttonKind = 0;

  [[nodiscard]] static SysButton* fromRef(ControlRef ref) noexcept;
  // A new object with the class's method table (not yet created as a control);
  // null when memory ran out.
  [[nodiscard]] static SysButton* make() noexcept;

  // ---- Operations of the class, after the base class's ----
  void refreshSize() noexcept;
  // The button's reference, 0 when `parent` is not an engine window.
  ControlRef createButton(HWND parent, intptr_t theme, int x0, int y0, int kind) noexcept;
  [[nodiscard]] int kind() const noexcept { return buttonKind; }

  // Draws the state picture that `message` calls for.
  void paint(UINT message) noexcept;
  void click() noexcept;
};

struct SysButtonMethods {
  ControlMethods base;
  void (*refreshSize)(ControlRef) noexcept;
  ControlRef (*createButton)(ControlRef, HWND, intptr_t, int, int, int) noexcept;
  int (*kind)(ControlRef) noexcept;
};

[[nodiscard]] const SysButtonMethods& sysButtonMethods() noexcept;

// The class prototype for the registry.
[[nodiscard]] ControlRef makeSysButtonPrototype() noexcept;

}  // namespace engine
