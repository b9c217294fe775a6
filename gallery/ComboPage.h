#pragma once
// The gallery's combo box page (Gallery.exe combo): closed boxes in their
// looks, an editable one, and one at the window's foot. The page's window
// stands on the bottom of the work area, so that the lowest box opens its
// list above itself.
#include <cstdint>
#include <vector>

namespace engine {
struct Control;
}

namespace gallery {

// Builds the page in the engine window `window`; the objects made go to `made`.
void buildComboPage(intptr_t window, std::vector<engine::Control*>& made) noexcept;

}  // namespace gallery
