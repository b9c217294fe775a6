// The base class: event registration and raising.
#include "engine/core/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/Composition.h"
#include "engine/core/ControlParts.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/PopupMenu.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace control_parts;

namespace {

// Event numbers stored per events table: the helper library's tables do not
// enumerate, and the records they hold are ours to free.
struct EventTableIndex {
  SRWLOCK lock = SRWLOCK_INIT;
  // Keyed by the table's address; each list names the events for which that table holds a record.
  std::unordered_map<void*, std::vector<int>> numbers;
};

EventTableIndex& eventTableIndex() noexcept {
  static EventTableIndex index;
  return index;
}

// Each number is kept once, however often its event is registered again. A duplicate would make
// destroyEventTable fetch and free the same record twice.
void noteEventNumber(void* table, int eventNumber) noexcept {
  EventTableIndex& index = eventTableIndex();
  AcquireSRWLockExclusive(&index.lock);
  std::vector<int>& numbers = index.numbers[table];
  bool known = false;
  for (int n : numbers) known = known || n == eventNumber;
  if (!known) numbers.push_back(eventNumber);
  ReleaseSRWLockExclusive(&index.lock);
}

// Takes the list and removes its entry under one lock, so a later table at the same address starts
// with no numbers. The records themselves are freed by the caller, outside the lock.
std::vector<int> takeEventNumbers(void* table) noexcept {
  EventTableIndex& index = eventTableIndex();
  std::vector<int> numbers;
  AcquireSRWLockExclusive(&index.lock);
  const auto found = index.numbers.find(table);
  if (found != index.numbers.end()) {
    numbers = std::move(found->second);
    index.numbers.erase(found);
  }
  ReleaseSRWLockExclusive(&index.lock);
  return numbers;
}

}  // namespace

// ---- Events ----

int registerEvent(void* table, int eventNumber, const void* routine, intptr_t userValue) noexcept {
  if (!table) return 0;
  // The previous record is fetched before it is overwritten but freed only once the new one is
  // confirmed in the table. A failed registration therefore leaves the old routine working.
  auto* old = reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber));
  auto* record = static_cast<EventRecord*>(heapAlloc(sizeof(EventRecord)));
  if (!record) return 0;
  record->routine = reinterpret_cast<intptr_t>(routine);
  record->userValue = userValue;
  helper::hashTableSet(table, eventNumber, reinterpret_cast<intptr_t>(record));
  if (reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber)) != record) {
    // The table did not take it (the library is gone): keep what was there.
    heapFree(record);
    return 0;
  }
  heapFree(old);
  noteEventNumber(table, eventNumber);
  return 1;
}

// Returns the routine's answer, or 0 when there is no table, no record or a null routine.
// Registering a null routine thus silences an event.
intptr_t raiseEventIn(void* table, int eventNumber, intptr_t first, std::initializer_list<intptr_t> args) noexcept {
  if (!table) return 0;
  const auto* record = reinterpret_cast<const EventRecord*>(helper::hashTableGet(table, eventNumber));
  if (!record || !record->routine) return 0;
  // The routine may replace its own record: call a copy.
  const Callback callback = *record;
  intptr_t all[kMaxRoutineArgs] = {};
  size_t count = 0;
  all[count++] = first;
  for (intptr_t a : args) {
    // `first` takes one of the kMaxRoutineArgs places; arguments beyond the limit are dropped, and
    // the routine is called with only the `count` values filled in.
    if (count == kMaxRoutineArgs) break;
    all[count++] = a;
  }
  return callback.call(std::span<const intptr_t>(all, count));
}

// Records are freed first, since their addresses can be read only through the table. The caller's
// pointer is set to null, which makes a second call do nothing.
void destroyEventTable(void*& table) noexcept {
  if (!table) return;
  for (int eventNumber : takeEventNumbers(table)) {
    auto* record = reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber));
    heapFree(record);
  }
  helper::destroyHashTable(table);
  table = nullptr;
}

// Bits add up: Ctrl 1, Shift 2, Alt 4, so Ctrl with Alt gives 5. The high bit of GetAsyncKeyState
// means the key is down at the moment of the call, not when the message being handled was queued.
int keyFlags() noexcept {
  int flags = 0;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= 1;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= 2;
  if (GetAsyncKeyState(VK_MENU) & 0x8000) flags |= 4;
  return flags;
}

}  // namespace engine
