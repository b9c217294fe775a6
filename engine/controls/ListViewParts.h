#pragma once
// What the parts of the list view share beyond ListView.h.
#include <windows.h>

#include "engine/core/ControlRef.h"

namespace engine {

// The class's message handler (ListView.cpp).
LRESULT listViewHandleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;

}  // namespace engine
