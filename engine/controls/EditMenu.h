#pragma once
// Opening the shared Edit context menu (EngineGlobals::editMenu) for an Edit.
namespace engine {

struct Edit;

// The item states the Edit sets before the menu opens.
struct EditMenuStates {
  bool cutEnabled = false;
  bool copyEnabled = false;
  bool pasteEnabled = false;
  int selectAllState = 1;  // 128 with text, 1 (disabled) without
};

// Opens the shared menu for the Edit; the chosen command comes back to the
// Edit as WM_COMMAND. Does nothing while there is no shared menu.
void showEditMenu(Edit& edit, const EditMenuStates& states) noexcept;

}  // namespace engine
