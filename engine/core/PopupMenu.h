#pragma once
// Popup menus: a PopupMenu holds a list of items; opening it makes a skinned,
// layered pop-up engine window sized to the items, fills it with one
// MenuItem control per item and runs a message loop until the window is gone.
// An item may open another PopupMenu beside it; choosing a command closes the
// whole chain and sends WM_COMMAND or calls the item's routine.
//
// Menus are named by reference like every engine object (PopupMenu::ref);
// they run on the thread of their owner window.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Control.h"
#include "engine/services/Bytes.h"
#include "engine/services/Color.h"
#include "engine/services/Fonts.h"
#include "engine/services/GdiplusHandles.h"

namespace engine {

// Window properties of menu windows.
inline constexpr char kMenuFlagsProperty[] = "Ex_Wnd_Flags";
inline constexpr char kMenuRootProperty[] = "Zo_ZizizaVI_Host";
inline constexpr char kMenuTargetProperty[] = "Zo_ZizizaVI_Event";
inline constexpr char kMenuSubProperty[] = "Zo_ZizizaVI_Sub";
inline constexpr char kMenuActiveProperty[] = "Zo_ZizizaVI_Act";

// The menu window's timer for the 300 ms hover decision.
inline constexpr UINT_PTR kMenuHoverTimer = 20205;
inline constexpr UINT kMenuHoverMs = 300;

inline constexpr int kMenuItemType = number(TypeNumber::MenuItem);

namespace MenuItemState {
inline constexpr int32_t Normal = 0;
inline constexpr int32_t Disabled = 1;
inline constexpr int32_t Checked = 16;
inline constexpr int32_t Hidden = 0x8000;
}  // namespace MenuItemState

namespace MenuItemKind {
inline constexpr intptr_t Command = 1;
inline constexpr intptr_t Separator = 2;
// Any other value is the reference of the PopupMenu the item opens.
}  // namespace MenuItemKind

struct MenuItemRecord {
  Bytes text;  // UTF-16 with terminator
  Bytes icon;  // an encoded picture, empty = none
  int32_t state = MenuItemState::Normal;
  intptr_t kind = MenuItemKind::Command;
  int32_t mode = 0;             // nonzero: WM_COMMAND with the id; 0: call the routine
  intptr_t commandOrRoutine = 0;
  intptr_t userValue = 0;       // passed to the routine (by address) when nonzero
  ArgbColor textColor = 0xFF000000;
  int32_t iconLeft = 0;         // 0 = the theme's "left_icon"
  int32_t textLeft = 0;         // 0 = the theme's "left_text"

  [[nodiscard]] bool opensSubmenu() const noexcept {
    return kind != MenuItemKind::Command && kind != MenuItemKind::Separator;
  }
};

// What addMenuItem takes; texts are ANSI (code page 936).
struct MenuItemSpec {
  const char* text = "";
  const void* icon = nullptr;
  size_t iconSize = 0;
  int32_t state = 0;
  intptr_t kind = MenuItemKind::Command;
  int32_t mode = 1;
  intptr_t commandOrRoutine = 0;
  intptr_t userValue = 0;
  ArgbColor textColor = 0xFF000000;
  int32_t iconLeft = 0;
  int32_t textLeft = 0;
};

// The menu's layout values of the theme element "SysShadow.Menu".
struct MenuMetrics {
  RECT margin{};  // left, top, right, bottom (right and bottom zero or negative)
  int leftText = 0;
  int leftIcon = 0;
  int leftCutline = 0;
  int rightCutline = 0;
};
[[nodiscard]] MenuMetrics menuMetrics(intptr_t theme) noexcept;

// Row heights: an item is trunc(font line spacing + 11), a separator 3.
[[nodiscard]] int menuRowHeight(const MenuItemRecord& item, int itemHeight) noexcept;
// The menu window's width from the widest text (w): trunc(w + 2 × left_text +
// margin left − margin right − 5), 10 more when an item opens a submenu.
[[nodiscard]] int menuWidthFor(float widestText, const MenuMetrics& metrics, bool anySubmenu) noexcept;

struct PopupMenu {
  ObjectHeader header{};
  ControlRef ref = 0;  // the address of selfPtr
  RgbColor backgroundColor = 0;
  std::unique_ptr<std::vector<MenuItemRecord>> items;
  int fixedWidth = 0;
  Callback onOpen;   // called when a menu window opens
  Callback onPaint;  // the menu window's background painter
  PopupMenu* selfPtr = nullptr;

  // A new empty menu, or nullptr; freed with its method table's release.
  [[nodiscard]] static PopupMenu* make() noexcept;
  [[nodiscard]] static PopupMenu* fromRef(ControlRef ref) noexcept;

  // ---- Operations, in method-table order ----

  // Opens the menu and returns when its window is gone. `owner` must be an
  // engine window; `target` (a control, or 0) receives the command. x = y = 0
  // opens a top-level menu at the cursor.
  void showPopup(HWND owner, ControlRef target, int x, int y, bool topLevel) noexcept;
  void openMenu(HWND owner, ControlRef target, int x, int y, bool topLevel) noexcept;
  void addMenuItem(const MenuItemSpec& spec) noexcept;
  // False when the index (from 1) is out of range.
  bool removeMenuItem(int index) noexcept;
  void clearMenuItems() noexcept;
  // The item's state after the change; 0 for a bad index.
  int32_t menuItemState(int index, std::optional<int32_t> state) noexcept;
  // Item texts; "" for a bad index.
  std::string menuItemText(int index, std::optional<const char*> text) noexcept;
  std::wstring menuItemTextWide(int index, std::optional<const wchar_t*> text) noexcept;
  // The picture bytes; empty for a bad index.
  Bytes menuItemIcon(int index, std::optional<Bytes> icon) noexcept;
  void setMenuItemAction(int index, std::optional<intptr_t> kind, std::optional<int32_t> mode,
                         std::optional<intptr_t> commandOrRoutine, std::optional<intptr_t> userValue) noexcept;
  [[nodiscard]] bool isValidMenuItem(int index) const noexcept;
  void setMenuWidth(int width) noexcept { fixedWidth = width; }
  void setMenuBackgroundColor(ArgbColor color) noexcept { backgroundColor = toRgb(color).rgb; }
  void setMenuOnOpen(const void* routine, intptr_t userValue) noexcept;
  void setMenuPaintRoutine(const void* routine, intptr_t userValue) noexcept;

  [[nodiscard]] MenuItemRecord* item(int index) noexcept;
};

// The menu operations reached through the method table.
struct PopupMenuMethods {
  ObjectMethods object;
  void (*showPopup)(ControlRef, HWND, ControlRef, int, int, bool) noexcept;
  // Background painter of menu windows: (address of the menu reference,
  // window, graphics, width, height).
  intptr_t (*paintMenuFrame)(const intptr_t*, HWND, Gdiplus::GpGraphics*, intptr_t, intptr_t) noexcept;
  // Message hook of menu windows: (address of the window's state, window,
  // message, wParam, lParam); non-zero means handled.
  intptr_t (*onMenuWindowMessage)(const intptr_t*, HWND, intptr_t, intptr_t, intptr_t) noexcept;
  void (*onHoverTimer)(HWND) noexcept;
  void (*openMenu)(ControlRef, HWND, ControlRef, int, int, bool) noexcept;
  void (*addMenuItem)(ControlRef, const MenuItemSpec&) noexcept;
  bool (*removeMenuItem)(ControlRef, int) noexcept;
  void (*clearMenuItems)(ControlRef) noexcept;
  int32_t (*menuItemState)(ControlRef, int, std::optional<int32_t>) noexcept;
  std::string (*menuItemText)(ControlRef, int, std::optional<const char*>) noexcept;
  std::wstring (*menuItemTextWide)(ControlRef, int, std::optional<const wchar_t*>) noexcept;
  Bytes (*menuItemIcon)(ControlRef, int, std::optional<Bytes>) noexcept;
  void (*setMenuItemAction)(ControlRef, int, std::optional<intptr_t>, std::optional<int32_t>,
                            std::optional<intptr_t>, std::optional<intptr_t>) noexcept;
  bool (*isValidMenuItem)(ControlRef, int) noexcept;
  void (*setMenuWidth)(ControlRef, int) noexcept;
  void (*setMenuBackgroundColor)(ControlRef, ArgbColor) noexcept;
  void (*setMenuOnOpen)(ControlRef, const void*, intptr_t) noexcept;
  void (*setMenuPaintRoutine)(ControlRef, const void*, intptr_t) noexcept;
};

[[nodiscard]] const PopupMenuMethods& popupMenuMethods() noexcept;

// The control class of the menu's rows (type number 20, "MenuItem").
struct MenuItem : Control {
  std::unique_ptr<MenuItemRecord> record;  // a copy of the menu's entry
  gp::OwnedStringFormat format;

  [[nodiscard]] static MenuItem* fromRef(ControlRef ref) noexcept;
  [[nodiscard]] static MenuItem* make() noexcept;

  ControlRef create(HWND menuWindow, int x0, int y0, int width, int height, const MenuItemRecord& source) noexcept;
  void setRecord(const MenuItemRecord& source) noexcept;
  // state 0 normal, 128 hovered.
  void paint(uint32_t paintState) noexcept;
};

struct MenuItemMethods {
  ControlMethods base;
  ControlRef (*create)(ControlRef, HWND, int, int, int, int, const MenuItemRecord&) noexcept;
  void (*setRecord)(ControlRef, const MenuItemRecord&) noexcept;
  void (*paint)(ControlRef, uint32_t) noexcept;
};

[[nodiscard]] const MenuItemMethods& menuItemMethods() noexcept;

// `popupMenu` of a control: opens a menu with the control as its command
// target, at (x, y) on the screen (0, 0: at the cursor).
void controlPopupMenu(ControlRef control, ControlRef menu, int x, int y) noexcept;
// `windowPopupMenu` of a host window: the owner window receives the command.
void windowPopupMenu(ControlRef host, ControlRef menu, int x, int y) noexcept;

// The shared context menu of Edit controls: cut, copy, paste, a separator
// and select all, with the command ids of their letters (88, 67, 86, 65).
[[nodiscard]] ControlRef buildEditMenu() noexcept;

}  // namespace engine
