#include "engine/core/ControlRef.h"

#include <windows.h>

#include "engine/services/SrwLocks.h"

namespace engine {
namespace {

// One slot per object ever named. `object` comes first: a reference is the
// slot's address and reads as the object's address, which is all the helper
// library follows.
struct Slot {
  void* object;
  RefKind kind;
  uint32_t pins;
  // Set when the object was freed while pinned: the last unpin frees it.
  void* retiredObject;
  void (*retiredFree)(void*) noexcept;
};

// Address space reserved once; pages are committed as slots are handed out.
constexpr size_t kReservedBytes = sizeof(void*) == 8 ? size_t{256} << 20 : size_t{32} << 20;
constexpr size_t kCommitStep = 64 * 1024;

// Readers are every thread that follows a reference; writers are the
// window's thread creating and destroying objects, and pinning threads.
struct SlotBlock {
  SRWLOCK lock = SRWLOCK_INIT;
  unsigned char* base = nullptr;
  size_t used = 0;       // slots handed out
  size_t committed = 0;  // bytes committed
  size_t live = 0;       // slots holding an object
};

SlotBlock& slotBlock() noexcept {
  static SlotBlock block;
  return block;
}

// The slot `ref` is the address of; nullptr for any other value. Under the lock.
Slot* slotOf(SlotBlock& block, ControlRef ref) noexcept {
  if (!ref || !block.base) return nullptr;
  const auto address = static_cast<uintptr_t>(ref);
  const auto first = reinterpret_cast<uintptr_t>(block.base);
  if (address < first) return nullptr;
  const uintptr_t offset = address - first;
  if (offset % sizeof(Slot) != 0 || offset / sizeof(Slot) >= block.used) return nullptr;
  return reinterpret_cast<Slot*>(address);
}

// A fresh slot; nullptr when the reserved block is full. Under the lock.
Slot* newSlot(SlotBlock& block) noexcept {
  if (!block.base) {
    block.base = static_cast<unsigned char*>(VirtualAlloc(nullptr, kReservedBytes, MEM_RESERVE, PAGE_NOACCESS));
    if (!block.base) return nullptr;
  }
  const size_t end = (block.used + 1) * sizeof(Slot);
  if (end > kReservedBytes) return nullptr;
  if (end > block.committed) {
    const size_t grow = end - block.committed < kCommitStep ? kCommitStep : end - block.committed;
    const size_t size = block.committed + grow > kReservedBytes ? kReservedBytes - block.committed : grow;
    if (!VirtualAlloc(block.base + block.committed, size, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
    block.committed += size;
  }
  auto* slot = reinterpret_cast<Slot*>(block.base + block.used * sizeof(Slot));
  ++block.used;
  return slot;
}

}  // namespace

ControlRef registerLiveRef(void* object, RefKind kind) noexcept {
  if (!object) return 0;
  SlotBlock& block = slotBlock();
  ExclusiveLock guard(block.lock);
  Slot* slot = newSlot(block);
  if (!slot) return 0;
  *slot = Slot{object, kind, 0, nullptr, nullptr};
  ++block.live;
  return reinterpret_cast<ControlRef>(slot);
}

void unregisterLiveRef(ControlRef ref) noexcept {
  SlotBlock& block = slotBlock();
  ExclusiveLock guard(block.lock);
  Slot* slot = slotOf(block, ref);
  if (!slot || !slot->object) return;
  slot->object = nullptr;
  --block.live;
}

bool isLiveRef(ControlRef ref, RefKind kind) noexcept { return resolveRef(ref, kind) != nullptr; }

void* resolveRef(ControlRef ref, RefKind kind) noexcept {
  SlotBlock& block = slotBlock();
  SharedLock guard(block.lock);
  const Slot* slot = slotOf(block, ref);
  if (!slot || slot->kind != kind) return nullptr;
  return slot->object;
}

size_t liveRefCount() noexcept {
  SlotBlock& block = slotBlock();
  SharedLock guard(block.lock);
  return block.live;
}

size_t refSlotsUsed() noexcept {
  SlotBlock& block = slotBlock();
  SharedLock guard(block.lock);
  return block.used;
}

void retireObject(ControlRef ref, void* object, void (*free)(void* object) noexcept) noexcept {
  if (!object || !free) return;
  {
    SlotBlock& block = slotBlock();
    ExclusiveLock guard(block.lock);
    if (Slot* slot = slotOf(block, ref)) {
      if (slot->object) {
        slot->object = nullptr;
        --block.live;
      }
      if (slot->pins) {
        slot->retiredObject = object;
        slot->retiredFree = free;
        return;
      }
    }
  }
  free(object);
}

RefPin::RefPin(ControlRef ref, RefKind kind) noexcept {
  SlotBlock& block = slotBlock();
  ExclusiveLock guard(block.lock);
  Slot* slot = slotOf(block, ref);
  if (!slot || !slot->object || slot->kind != kind) return;
  ++slot->pins;
  ref_ = ref;
  object_ = slot->object;
}

RefPin::~RefPin() {
  if (!ref_) return;
  void* retired = nullptr;
  void (*free)(void*) noexcept = nullptr;
  {
    SlotBlock& block = slotBlock();
    ExclusiveLock guard(block.lock);
    Slot* slot = slotOf(block, ref_);
    if (!slot || !slot->pins) return;
    if (--slot->pins == 0 && slot->retiredFree) {
      retired = slot->retiredObject;
      free = slot->retiredFree;
      slot->retiredObject = nullptr;
      slot->retiredFree = nullptr;
    }
  }
  if (free) free(retired);
}

}  // namespace engine
