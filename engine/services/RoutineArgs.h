#pragma once
// An argument list for callRoutine that also carries doubles the way a
// routine declared with double parameters expects them on each target.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/services/CallRoutine.h"

namespace engine {

class RoutineArgs {
 public:
  // Words beyond kMaxRoutineArgs are dropped; callRoutine could not pass them.
  void add(intptr_t word) noexcept {
    if (count_ < words_.size()) words_[count_++] = word;
  }

  // i686: two 32-bit words, low word first. x64: one word holding the
  // double's bit pattern (callRoutine also loads it into the floating-point
  // register when it lands in one of the first four slots).
  void addDouble(double value) noexcept {
    static_assert(sizeof(double) == 8);
    if constexpr (sizeof(intptr_t) == 8) {
      intptr_t word = 0;
      std::memcpy(&word, &value, sizeof value);
      add(word);
    } else {
      uint32_t halves[2] = {};
      std::memcpy(halves, &value, sizeof value);
      add(static_cast<intptr_t>(halves[0]));
      add(static_cast<intptr_t>(halves[1]));
    }
  }

  [[nodiscard]] std::span<const intptr_t> words() const noexcept { return {words_.data(), count_}; }

 private:
  std::array<intptr_t, kMaxRoutineArgs> words_{};
  size_t count_ = 0;
};

}  // namespace engine
