// Linked into every test program: the engine's system libraries are
// delay-loaded, and a function reached through the delay-load stub before it
// is bound gets its floating-point arguments clobbered. The programs we ship
// bind them first thing; a test program does it before its tests run.
#include "engine/services/DllSearch.h"

namespace {
const bool kBound = (engine::resolveDelayImports(), true);
}  // namespace
