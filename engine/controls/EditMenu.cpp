// The menu is shared by every Edit: its item states are set afresh for each
// opening, from the Edit that opens it.
#include "engine/controls/EditMenu.h"

#include "engine/controls/Edit.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/PopupMenu.h"

namespace engine {

namespace {

// Item positions (from 1) in the shared menu; 4 is the separator.
constexpr int kCutItem = 1;
constexpr int kCopyItem = 2;
constexpr int kPasteItem = 3;
constexpr int kSelectAllItem = 5;

int32_t enabledState(bool enabled) noexcept { return enabled ? MenuItemState::Normal : MenuItemState::Disabled; }

}  // namespace

void showEditMenu(Edit& edit, const EditMenuStates& states) noexcept {
  const ControlRef menuRef = globals().editMenu;
  PopupMenu* menu = PopupMenu::fromRef(menuRef);
  if (!menu || !edit.isValid()) return;
  menu->menuItemState(kCutItem, enabledState(states.cutEnabled));
  menu->menuItemState(kCopyItem, enabledState(states.copyEnabled));
  menu->menuItemState(kPasteItem, enabledState(states.pasteEnabled));
  menu->menuItemState(kSelectAllItem, states.selectAllState);
  // Returns once the menu window is gone; the choice has reached the Edit
  // as WM_COMMAND by then.
  edit.methods().popupMenu(edit.ref, menuRef, 0, 0);
}

}  // namespace engine
