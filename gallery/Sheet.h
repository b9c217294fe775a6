#pragma once
// The part of the gallery that a window description can say as well: plain
// labels and links, buttons, check and radio buttons, progress bars, a group
// box with a page, scroll bars. gallery/sheet.xml describes the same
// controls; the gallery test compares the two by their pixels.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/Control.h"

namespace gallery {

// Makes the controls in `window` (an engine window's handle as a parent
// argument); every object made is appended to `made`, which owns them.
void buildSheet(intptr_t window, std::vector<engine::Control*>& made) noexcept;

}  // namespace gallery
