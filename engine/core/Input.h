#pragma once
// Input dispatch: how window messages find the control they concern.
#include <windows.h>

#include "engine/core/ControlRef.h"

namespace engine {

// Sets the cursor for the control under the screen pointer.
void updateCursorFromPoint() noexcept;

}  // namespace engine
