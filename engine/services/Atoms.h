#pragma once
// Local atoms name theme keys, and the engine's diagnostics go to the debugger.
#include <windows.h>

namespace engine {

// Local atom of a text (found or added); 0 and one "AtomError:" debug line
// when it can be neither.
ATOM textToAtom(const char* text) noexcept;
void debugOutput(const char* text) noexcept;

}  // namespace engine
