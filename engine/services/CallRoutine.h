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

}  // namespace engine
