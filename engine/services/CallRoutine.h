#pragma once
// The generic call: invokes any routine address with up to fifteen
// pointer-sized arguments. The stack frame is restored after the call, so
// callee-cleans (stdcall) and caller-cleans (cdecl) routines both work on
// i686. On x64 each of the first four arguments is loaded into both the
// integer and the floating-point register of its slot (as for a variadic
// call), so a routine may declare a double there and receive the value whose
// bit pattern was passed.
#include <cstdint>
#include <initializer_list>
#include <span>

namespace engine {

inline constexpr int kMaxRoutineArgs = 15;

// Returns the routine's result, or 0 without calling when `address` is null
// or does not lie in committed executable memory.
intptr_t callRoutine(const void* address, std::span<const intptr_t> args) noexcept;

inline intptr_t callRoutine(const void* address, std::initializer_list<intptr_t> args) noexcept {
  return callRoutine(address, std::span<const intptr_t>(args.begin(), args.size()));
}

// A program's routine with the user value it was given with: how event
// routines, hooks and menu actions are kept and called. The routine gets a
// pointer to a copy of the value first when the value is not 0 (it may change
// its copy, never the registration), then the arguments, then zeros up to the
// fifteen slots.
struct Callback {
  intptr_t routine = 0;
  intptr_t userValue = 0;

  [[nodiscard]] explicit operator bool() const noexcept { return routine != 0; }
  // The routine's result; 0 when there is no routine (or it is not code).
  intptr_t call(std::span<const intptr_t> args) const noexcept;
  intptr_t call(std::initializer_list<intptr_t> args) const noexcept {
    return call(std::span<const intptr_t>(args.begin(), args.size()));
  }
};

}  // namespace engine
