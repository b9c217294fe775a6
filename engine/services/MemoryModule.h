#pragma once
// Maps a DLL image held in memory into freshly allocated pages, relocates it,
// binds its imports (libraries from the system directory, or the resolver),
// gives each section the page protection its characteristics ask for, runs
// its TLS callbacks and entry point, and finds its exports. The image is
// never written to disk.
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace engine {

// Resolves one import: (library name, procedure name or decimal ordinal text,
// user value) -> address, or nullptr to fall back to GetProcAddress.
using ImportResolver = FARPROC(__stdcall*)(const char* library, const char* procedure, intptr_t userValue);

// Returns the base address of the loaded module, or nullptr when the image is
// malformed, truncated, not an executable image of this build's machine type,
// its sections cannot be protected as they ask (a page both writable and
// executable that no section asks for), an import cannot be resolved, or the
// entry point refused the attach.
[[nodiscard]] void* loadMemoryModule(const void* image, size_t size, ImportResolver resolver = nullptr,
                                     intptr_t resolverValue = 0) noexcept;

// Detaches and releases a module loaded by loadMemoryModule. Returns non-zero
// when memory was released; 0 (and nothing happens) for anything that is not a
// live module, such as a base that was already freed.
int freeMemoryModule(void* base) noexcept;

// True while `base` is a module loaded by loadMemoryModule and not yet freed.
[[nodiscard]] bool isLiveMemoryModule(const void* base) noexcept;

// Address of an export of a live memory module, or nullptr. `nameOrOrdinal`
// is an ANSI name, or an ordinal in the low 16 bits of the pointer value
// (values below 0x10000 are ordinals, as with GetProcAddress).
[[nodiscard]] void* findMemoryExport(const void* base, const char* nameOrOrdinal) noexcept;

}  // namespace engine
