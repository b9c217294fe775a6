#include "engine/controls/EditMenu.h"

namespace engine {

// Popup menus are not part of the engine yet, so there is no menu to open.
void showEditMenu(Edit&, const EditMenuStates&) noexcept {}

}  // namespace engine
