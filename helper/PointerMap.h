#pragma once
// A map from pointer-sized keys to small values, for the library's tables and
// registries. Built without exceptions: allocation failures are reported by
// `set` returning false and leave the map as it was.
#include <cstddef>
#include <cstdint>
#include <new>

namespace vavez {

template <class Value>
class PointerMap {
 public:
  PointerMap() = default;
  explicit PointerMap(size_t sizeHint) noexcept { reserve(sizeHint); }
  ~PointerMap() { delete[] slots_; }
  PointerMap(const PointerMap&) = delete;
  PointerMap& operator=(const PointerMap&) = delete;

  // Stores or replaces; false when memory ran out.
  [[nodiscard]] bool set(uintptr_t key, const Value& value) noexcept {
    if (Slot* slot = lookup(key)) {
      slot->value = value;
      return true;
    }
    // Keep a quarter of the slots empty so that probing always ends.
    if ((occupied_ + 1) * 4 > capacity_ * 3 && !rehash(count_ + 1)) return false;
    Slot* slot = insertionSlot(key);
    if (slot->state == State::Empty) ++occupied_;
    *slot = Slot{key, value, State::Full};
    ++count_;
    return true;
  }

  // Null when the key is absent; valid until the map changes.
  [[nodiscard]] Value* find(uintptr_t key) noexcept {
    Slot* slot = lookup(key);
    return slot ? &slot->value : nullptr;
  }

  // False when the key was absent.
  bool erase(uintptr_t key) noexcept {
    Slot* slot = lookup(key);
    if (!slot) return false;
    // The slot stays a tombstone so that keys probed past it are still found.
    slot->state = State::Removed;
    slot->value = Value{};
    --count_;
    return true;
  }

  [[nodiscard]] size_t size() const noexcept { return count_; }

  // Calls visit(key, value) for every entry; the map must not change meanwhile.
  template <class Visit>
  void forEach(Visit visit) const noexcept {
    for (size_t i = 0; i < capacity_; ++i) {
      if (slots_[i].state == State::Full) visit(slots_[i].key, slots_[i].value);
    }
  }

 private:
  enum class State : uint8_t { Empty, Full, Removed };
  struct Slot {
    uintptr_t key = 0;
    Value value{};
    State state = State::Empty;
  };

  static constexpr size_t kMinCapacity = 8;

  // Capacity (a power of two) that holds `count` entries below the load limit.
  static size_t capacityFor(size_t count) noexcept {
    size_t capacity = kMinCapacity;
    while (count * 4 > capacity * 3) capacity *= 2;
    return capacity;
  }

  size_t home(uintptr_t key) const noexcept {
    // Fibonacci hashing: addresses and small numbers alike spread over the slots.
    const uint64_t mixed = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (capacity_ - 1);
  }

  Slot* lookup(uintptr_t key) noexcept {
    if (!slots_) return nullptr;
    for (size_t i = home(key), n = 0; n < capacity_; i = (i + 1) & (capacity_ - 1), ++n) {
      Slot& slot = slots_[i];
      if (slot.state == State::Empty) return nullptr;
      if (slot.state == State::Full && slot.key == key) return &slot;
    }
    return nullptr;
  }

  // The first reusable slot on the key's probe path; the key must be absent.
  Slot* insertionSlot(uintptr_t key) noexcept {
    size_t i = home(key);
    while (slots_[i].state == State::Full) i = (i + 1) & (capacity_ - 1);
    return &slots_[i];
  }

  bool reserve(size_t count) noexcept { return capacityFor(count) <= capacity_ || rehash(count); }

  bool rehash(size_t count) noexcept {
    const size_t capacity = capacityFor(count > count_ ? count : count_);
    Slot* fresh = new (std::nothrow) Slot[capacity];
    if (!fresh) return false;
    Slot* old = slots_;
    const size_t oldCapacity = capacity_;
    slots_ = fresh;
    capacity_ = capacity;
    occupied_ = count_;
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (old[i].state == State::Full) *insertionSlot(old[i].key) = old[i];
    }
    delete[] old;
    return true;
  }

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;
  size_t count_ = 0;     // full slots
  size_t occupied_ = 0;  // full slots and tombstones
};

}  // namespace vavez
