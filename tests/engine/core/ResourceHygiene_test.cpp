// Making and destroying many controls and host windows gives back every
// heap block, window and GDI object: measured over repeated rounds after a
// warm-up round (the first round fills caches that then stay).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/ResourceUsage.h"

using engine::Control;
using engine::ControlRef;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

using testing_support::expectSameUsage;
using testing_support::gdiObjectCount;
using testing_support::measureUsage;

// The trees and the host windows register this by address, so it needs the four-argument shape of
// a handler; it keeps no state that could disturb the usage counts.
intptr_t onClick(intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

// A tree of 1,000 controls: one root, 39 branches, 960 leaves.
void controlTreeRound(core_test::TestHost& host) {
  // Holds all 1,000 objects, because destroying the root does not release them: each is read once
  // more afterwards and then released by hand.
  std::vector<Control*> objects;
  auto make = [&objects](intptr_t parent, int x, int y, int w, int h) {
    auto* c = new Control;
    objects.push_back(c);
    engine::createControl(c, parent, x, y, w, h, engine::number(engine::TypeNumber::Label), "Label");
    // Registration goes by ref, so it has to follow createControl; the children use the same ref
    // as their parent argument.
    engine::controlMethods().onClick(c->ref, reinterpret_cast<const void*>(&onClick), 5);
    return c;
  };
  Control* root = make(host.parentArg(), 0, 0, 280, 180);
  std::vector<Control*> branches;
  for (int b = 0; b < 39; ++b) {
    branches.push_back(make(root->ref, b % 10, b / 10, 20, 20));
    branches.back()->setTooltip("tip");
  }
  // Leaves go round the branches: leaf 100 lands under branch 100 % 39 = 22, at x 0 and y 25 % 4 =
  // 1. As 960 is 24 * 39 + 24, the first 24 branches get 25 leaves and the others 24.
  for (int l = 0; l < 960; ++l) make(branches[l % 39]->ref, l % 4, l / 4 % 4, 4, 4)->title("leaf");
  EXPECT_EQ(objects.size(), 1000u);
  for (Control* c : objects) EXPECT_EQ(c->created, 1);
  // One call on the root has to reach both levels below it, which the zero refs then show.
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

// Tear-down is left to the destructors, which run in reverse order: the pool goes first, while the
// host is still there.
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

// The program releases the object while its window is still there: the same
// tear-down as the window's destruction runs (controls, theme, buffers,
// tooltip), and the window keeps working on its own procedure.
void releasedWhileAttachedRound() {
  // Window and host object are made separately here, so the test itself has to destroy the window
  // after releasing the host.
  HWND hwnd = core_test::makePopup();
  engine::HostWindow* host = engine::HostWindow::make();
  ASSERT_EQ(host->attachWindow(hwnd, layered()), 1);
  core_test::ControlPool pool;
  Control* top = pool.make(reinterpret_cast<intptr_t>(hwnd), 0, 0, 50, 50);
  pool.make(top->ref, 0, 0, 10, 10);
  top->setTooltip("tip");
  const intptr_t animation[8] = {};
  host->setCloseAnimation(animation);
  host->header.methods->release(host);
  // The property ties the window to its host, so it must be gone before DestroyWindow sends its
  // messages to this window.
  EXPECT_EQ(GetPropA(hwnd, engine::kHostProperty), nullptr);
  EXPECT_EQ(top->ref, 0);
  DestroyWindow(hwnd);
}

// Checks the counter itself: if it never moved, the comparisons in the tests below would prove
// nothing about GDI objects.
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
  // Made before the first measurement and still alive at the second, so its own cost cancels out.
  // All rounds share it, so whatever a tree leaves in the window shows up as well.
  core_test::TestHost host;
  controlTreeRound(host);
  const testing_support::Usage before = measureUsage();
  for (int round = 0; round < 3; ++round) controlTreeRound(host);
  expectSameUsage(before, measureUsage());
}

// Here the window is part of each round, so a single object lost per window would add up to 100.
TEST(ResourceHygiene, HundredHostWindowsGiveEverythingBack) {
  ASSERT_NE(core_test::EngineEnvironment::module(), nullptr);
  hostWindowRound();
  const testing_support::Usage before = measureUsage();
  for (int round = 0; round < 100; ++round) hostWindowRound();
  expectSameUsage(before, measureUsage());
}

TEST(ResourceHygiene, HostWindowsReleasedWhileAttachedGiveEverythingBack) {
  ASSERT_NE(core_test::EngineEnvironment::module(), nullptr);
  releasedWhileAttachedRound();
  const testing_support::Usage before = measureUsage();
  for (int round = 0; round < 20; ++round) releasedWhileAttachedRound();
  expectSameUsage(before, measureUsage());
}

}  // namespace
