#include "engine/core/ControlClassRegistry.h"

namespace engine {
void registerControlClasses() noexcept {}
}  // namespace engine
