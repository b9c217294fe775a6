/*
 * Holds the one shared engine state, built on first use.
 */
#include "engine/core/EngineGlobals.h"

namespace engine {

EngineGlobals& globals() noexcept {
  static EngineGlobals instance;
  return instance;
}

}  // namespace engine
