#pragma once
// What leak tests count: busy heap blocks and bytes of every heap of the
// process, the calling thread's windows, GDI and USER objects and the
// engine's live references. Measured over repeated rounds after a warm-up
// round (the first round fills caches that then stay).
#include <gtest/gtest.h>
#include <windows.h>

#include <winternl.h>

#include <vector>

#include "engine/core/ControlRef.h"

namespace testing_support {

struct Usage {
  size_t heapBlocks = 0;
  size_t heapBytes = 0;
  int threadWindows = 0;
  size_t gdiObjects = 0;
  DWORD userObjects = 0;
  size_t liveRefs = 0;
};

// Live GDI objects of the process. Where GetGuiResources does not count
// (Wine), the process's GDI handle table (PEB GdiSharedHandleTable, 65,536
// entries of 24 bytes on x64, the object type at offset 14) is counted.
inline size_t gdiObjectCount() {
  if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
  if (sizeof(void*) != 8) return 0;
  PROCESS_BASIC_INFORMATION info{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0) {
    return 0;
  }
  const auto* peb = reinterpret_cast<const unsigned char*>(info.PebBaseAddress);
  const auto* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
  if (!table) return 0;
  size_t count = 0;
  for (size_t i = 0; i < 0x10000; ++i) count += table[i * 24 + 14] != 0 ? 1 : 0;
  return count;
}

inline BOOL CALLBACK countThreadWindow(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// Busy blocks of every heap of the process: the engine's records, the GDI+
// objects and (on Wine) the GDI objects themselves all live there. The
// reference slots do not: they are committed pages of their own.
inline Usage measureUsage() {
  Usage u;
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
        ++u.heapBlocks;
        u.heapBytes += entry.cbData;
      }
    }
    HeapUnlock(heap);
  }
  EnumThreadWindows(GetCurrentThreadId(), &countThreadWindow, reinterpret_cast<LPARAM>(&u.threadWindows));
  u.gdiObjects = gdiObjectCount();
  u.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  u.liveRefs = engine::liveRefCount();
  return u;
}

// `sameBytes` false: only the number of heap blocks must match. For rounds
// whose objects the helper library makes: its table of made objects is keyed
// by references that are never reused, so it rehashes at moments that depend
// on how many objects are alive, and its size in bytes varies while a leaked
// object would still add a block.
inline void expectSameUsage(const Usage& before, const Usage& after, bool sameBytes = true) {
  EXPECT_EQ(after.heapBlocks, before.heapBlocks);
  if (sameBytes) {
    EXPECT_EQ(after.heapBytes, before.heapBytes);
  }
  EXPECT_EQ(after.threadWindows, before.threadWindows);
  EXPECT_EQ(after.liveRefs, before.liveRefs);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  // Where the system counts them (Wine does not), the USER counts must match too.
  EXPECT_EQ(after.userObjects, before.userObjects);
}

}  // namespace testing_support
