#pragma once
// The gallery's list view page (Gallery.exe list): a few thousand rows of
// mixed Chinese and Latin text with pictures, check boxes and three
// sortable columns.
#include <cstdint>
#include <vector>

namespace engine {
struct Control;
}

namespace gallery {

// Builds the page in the engine window `window`; the objects made go to `made`.
void buildListPage(intptr_t window, std::vector<engine::Control*>& made) noexcept;

}  // namespace gallery
