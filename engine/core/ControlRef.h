#pragma once
// How engine objects are named: a ControlRef is the address of the object's
// own `selfPtr` field, which holds the object's address. Host windows share
// the scheme.
//
// References are handed around freely (in window messages, as timer
// identifiers, kept by the program after the object is gone), so one is only
// followed after the process-wide registry of live references has confirmed
// it. An object enters the registry when its `selfPtr` is set and leaves it
// when it is destroyed or freed; a stale or arbitrary value then resolves to
// nothing and reads as 0.
#include <cstdint>

namespace engine {

using ControlRef = intptr_t;

enum class RefKind : uint8_t { Control = 1, HostWindow = 2, PopupMenu = 3 };

// Makes `ref` resolvable as an object of `kind`. Registering again replaces the kind.
void registerLiveRef(ControlRef ref, RefKind kind) noexcept;
// Forgets `ref`; later lookups of it resolve to nothing.
void unregisterLiveRef(ControlRef ref) noexcept;
// True when `ref` is registered with that kind.
[[nodiscard]] bool isLiveRef(ControlRef ref, RefKind kind) noexcept;
// The object `ref` names when it is registered with that kind and its slot
// still holds an object; nullptr otherwise (also for 0).
[[nodiscard]] void* resolveRef(ControlRef ref, RefKind kind) noexcept;
// Number of registered references (for leak checks).
[[nodiscard]] size_t liveRefCount() noexcept;

}  // namespace engine
