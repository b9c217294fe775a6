// Making and destroying many controls and host windows gives back every
// heap block, window and GDI object: measured over repeated rounds after a
// warm-up round (the first round fills caches that then stay).
#include <gtest/gtest.h>
#include <windows.h>

#include <winternl.h>

#include <vector>

#include "tests/engine/core/CoreTestSupport.h"

using engine::Control;
using engine::ControlRef;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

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
size_t gdiObjectCount() {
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

BOOL CALLBACK countWindow(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// Busy blocks of every heap of the process: the engine's records, the GDI+
// objects and (on Wine) the GDI objects themselves all live there.
Usage measure() {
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
  EnumThreadWindows(GetCurrentThreadId(), &countWindow, reinterpret_cast<LPARAM>(&u.threadWindows));
  u.gdiObjects = gdiObjectCount();
  u.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  u.liveRefs = engine::liveRefCount();
  return u;
}

void expectSame(const Usage& before, const Usage& after) {
  EXPECT_EQ(after.heapBlocks, before.heapBlocks);
  EXPECT_EQ(after.heapBytes, before.heapBytes);
  EXPECT_EQ(after.threadWindows, before.threadWindows);
  EXPECT_EQ(after.liveRefs, before.liveRefs);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  // Where the system counts them (Wine does not), the USER counts must match too.
  EXPECT_EQ(after.userObjects, before.userObjects);
}

intptr_t onClick(intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

// A tree of 1,000 controls: one root, 39 branches, 960 leaves.
void controlTreeRound(core_test::TestHost& host) {
  std::vector<Control*> objects;
  auto make = [&objects](intptr_t parent, int x, int y, int w, int h) {
    auto* c = new Control;
    objects.push_back(c);
    engine::createControl(c, parent, x, y, w, h, 2, "Label");
    engine::controlMethods().onClick(c->ref, reinterpret_cast<const void*>(&onClick), 5);
    return c;
  };
  Control* root = make(host.parentArg(), 0, 0, 280, 180);
  std::vector<Control*> branches;
  for (int b = 0; b < 39; ++b) {
    branches.push_back(make(root->ref, b % 10, b / 10, 20, 20));
    branches.back()->setTooltip("tip");
  }
  for (int l = 0; l < 960; ++l) make(branches[l % 39]->ref, l % 4, l / 4 % 4, 4, 4)->title("leaf");
  EXPECT_EQ(objects.size(), 1000u);
  for (Control* c : objects) EXPECT_EQ(c->created, 1);
  root->destroy();
  for (Control* c : objects) {
    EXPECT_EQ(c->ref, 0);
    c->header.methods->release(c);
  }
}

engine::AttachOptions layered() {
  engine::AttachOptions options;
  options.alpha = 255;
  return options;
}

void hostWindowRound() {
  core_test::TestHost host(layered());
  core_test::ControlPool pool;
  Control* top = pool.make(host.parentArg(), 0, 0, 50, 50);
  pool.make(top->ref, 0, 0, 10, 10);
  engine::hostWindowMethods().onClose(host.host->ref, reinterpret_cast<const void*>(&onClick), 0);
  top->setTooltip("tip");
  const intptr_t animation[8] = {};
  host.host->setCloseAnimation(animation);
}

TEST(ResourceHygiene, GdiCountSeesObjectsComeAndGo) {
  const size_t before = gdiObjectCount();
  std::vector<HRGN> regions;
  for (int i = 0; i < 10; ++i) regions.push_back(CreateRectRgn(0, 0, 1, 1));
  EXPECT_EQ(gdiObjectCount(), before + 10);
  for (HRGN r : regions) DeleteObject(r);
  EXPECT_EQ(gdiObjectCount(), before);
}

TEST(ResourceHygiene, ThousandControlTreesGiveEverythingBack) {
  ASSERT_NE(core_test::EngineEnvironment::module(), nullptr);
  core_test::TestHost host;
  controlTreeRound(host);
  const Usage before = measure();
  for (int round = 0; round < 3; ++round) controlTreeRound(host);
  expectSame(before, measure());
}

TEST(ResourceHygiene, HundredHostWindowsGiveEverythingBack) {
  ASSERT_NE(core_test::EngineEnvironment::module(), nullptr);
  hostWindowRound();
  const Usage before = measure();
  for (int round = 0; round < 100; ++round) hostWindowRound();
  expectSame(before, measure());
}

}  // namespace
