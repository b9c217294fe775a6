#pragma once
// How engine objects are named: a ControlRef is the address of a slot that
// holds the object's address. Host windows and menus share the scheme.
//
// The slots live in one reserved block of address space that never moves,
// and a slot is given to one object only: it is cleared when its object is
// destroyed and never handed out again. References are handed around freely
// (in window messages, as timer identifiers, kept by the program after the
// object is gone), so a stale reference then names an empty slot and reads
// as nothing, whatever objects were made since at the same addresses. An
// arbitrary value is recognised as no slot by its address alone. A slot costs
// a few bytes for every object ever made in the process.
//
// Timers use a reference and the reference + 1 as identifiers: slots are
// further apart than that, so the two never name another object.
#include <cstddef>
#include <cstdint>

namespace engine {

using ControlRef = intptr_t;

enum class RefKind : uint8_t { Control = 1, HostWindow = 2, PopupMenu = 3, PictureList = 4 };

// A new reference naming `object` as an object of `kind`; 0 when no slot is
// left (or for a null object).
[[nodiscard]] ControlRef registerLiveRef(void* object, RefKind kind) noexcept;
// Empties the slot of `ref`: later lookups of it resolve to nothing, for good.
void unregisterLiveRef(ControlRef ref) noexcept;
// True when `ref` names a live object of that kind.
[[nodiscard]] bool isLiveRef(ControlRef ref, RefKind kind) noexcept;
// The object `ref` names when it is live and of that kind; nullptr otherwise
// (also for 0 and for values that are no reference). For the thread that
// owns the object: another thread holds a RefPin while it uses the object.
[[nodiscard]] void* resolveRef(ControlRef ref, RefKind kind) noexcept;
// Number of live references (for leak checks).
[[nodiscard]] size_t liveRefCount() noexcept;
// Number of slots handed out since the process started (for leak checks,
// which allow for one per object made).
[[nodiscard]] size_t refSlotsUsed() noexcept;

// Frees an object whose reference has been (or is now) emptied: at once when
// no RefPin holds it, else when the last pin goes. `free` runs on the thread
// that ends up freeing it, outside the registry's lock.
void retireObject(ControlRef ref, void* object, void (*free)(void* object) noexcept) noexcept;

// Keeps the object a reference names from being freed while it is held, so
// that a thread other than the owner's can use it. Resolves like resolveRef;
// the object's fields may still be zeroed by a destruction meanwhile (a
// destroyed object reads as zeros), but its memory stays.
class RefPin {
 public:
  RefPin(ControlRef ref, RefKind kind) noexcept;
  ~RefPin();
  RefPin(const RefPin&) = delete;
  RefPin& operator=(const RefPin&) = delete;

  [[nodiscard]] void* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  ControlRef ref_ = 0;
  void* object_ = nullptr;
};

}  // namespace engine
