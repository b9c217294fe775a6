#include "engine/core/Input.h"

namespace engine {

void updateCursorFromPoint() noexcept {}

}  // namespace engine
