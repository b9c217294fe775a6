/*
 * Calls routines known only by address. Callback::call lays out the argument slots and hands them
 * to callRoutine, which checks that the address is executable, copies at most fifteen words and
 * jumps through the external tamilo_invoke.
 */
#include "engine/services/CallRoutine.h"

#include <windows.h>

#include <algorithm>

extern "C" intptr_t tamilo_invoke(const void* routine, const intptr_t* args, size_t count);

namespace engine {
namespace {

// True when the address lies in committed memory that may be executed. This
// asks the memory manager; it never touches the address itself.
bool isExecutable(const void* address) noexcept {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof info) != sizeof info) return false;
  if (info.State != MEM_COMMIT) return false;
  // PAGE_GUARD is a modifier set beside an execute right, so the test for execute rights below
  // would not exclude such a page.
  if (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  constexpr DWORD kExec = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & kExec) != 0;
}

}  // namespace

intptr_t callRoutine(const void* address, std::span<const intptr_t> args) noexcept {
  if (!address || !isExecutable(address)) return 0;
  intptr_t slots[kMaxRoutineArgs + 1] = {};
  const size_t count = std::min(args.size(), static_cast<size_t>(kMaxRoutineArgs));
  std::copy_n(args.begin(), count, slots);
  return tamilo_invoke(address, slots, count);
}

intptr_t Callback::call(std::span<const intptr_t> args) const noexcept {
  if (!routine) return 0;
  intptr_t valueCopy = userValue;
  intptr_t slots[kMaxRoutineArgs] = {};
  size_t count = 0;
  if (valueCopy) slots[count++] = reinterpret_cast<intptr_t>(&valueCopy);
  for (intptr_t a : args) {
    if (count == kMaxRoutineArgs) break;
    slots[count++] = a;
  }
  // All fifteen slots go out, not just count. With a user value set, a fifteenth argument no
  // longer fits and is dropped.
  return callRoutine(reinterpret_cast<const void*>(routine), std::span<const intptr_t>(slots, kMaxRoutineArgs));
}

}  // namespace engine
