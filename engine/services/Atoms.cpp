/*
 * Looks a text up in the local atom table before adding it, so that finding an existing atom adds
 * no reference; null text is handled as empty.
 */
#include "engine/services/Atoms.h"

#include <string>

namespace engine {

ATOM textToAtom(const char* text) noexcept {
  const std::string copy = text ? text : "";
  ATOM atom = FindAtomA(copy.c_str());
  if (!atom) atom = AddAtomA(copy.c_str());
  if (!atom) {
    const std::string line = "AtomError:" + copy + " " + std::to_string(GetLastError());
    OutputDebugStringA(line.c_str());
  }
  return atom;
}

void debugOutput(const char* text) noexcept {
  const std::string copy = text ? text : "";
  OutputDebugStringA(copy.c_str());
}

}  // namespace engine
