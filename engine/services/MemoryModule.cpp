#include "engine/services/MemoryModule.h"

namespace engine {
void* loadMemoryModule(const void*, size_t, ImportResolver, intptr_t) noexcept { return nullptr; }
int freeMemoryModule(void*) noexcept { return 0; }
bool isLiveMemoryModule(const void*) noexcept { return false; }
void* findMemoryExport(const void*, const char*) noexcept { return nullptr; }
}  // namespace engine
