// The base control: references, events, the pipeline's bookkeeping, the
// child tree and tab order, geometry, alpha, routed messages and destruction,
// driven through a real host window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ControlRef.h"
#include "engine/core/Messages.h"
#include "tests/engine/core/CoreTestSupport.h"

using engine::Control;
using engine::ControlRef;
using engine::ControlState::Hidden;
using core_test::ControlPool;
using core_test::RecordingControl;
using core_test::TestHost;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Busy blocks and bytes of the process heap, where the engine keeps its records.
struct HeapUse {
  // Both numbers are compared, so a block swapped for one of another size shows up even when the
  // count stays equal.
  size_t blocks = 0;
  size_t bytes = 0;
  bool operator==(const HeapUse&) const = default;
};

// Walks the heap and sums the busy blocks, giving a snapshot. Two equal snapshots around some work
// mean that the work left no extra blocks behind.
HeapUse processHeapUse() {
  HeapUse use;
  HANDLE heap = GetProcessHeap();
  // The lock keeps other threads from allocating or freeing during the walk, which would make
  // HeapWalk unreliable.
  HeapLock(heap);
  // A zeroed entry tells HeapWalk to start at the first block; after that the entry carries the
  // position from call to call.
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
      ++use.blocks;
      use.bytes += entry.cbData;
    }
  }
  HeapUnlock(heap);
  return use;
}

// Event routines record their argument slots here.
struct Call {
  int routine;
  intptr_t slots[5];
};
// Shared by all tests in this file, so the fixture clears it before each one.
std::vector<Call> calls;

// Id tells the routines apart in the log, and each pair of arguments gives a function with its own
// address. Result is the answer to the engine: a nonzero one marks the event as handled.
template <int Id, intptr_t Result>
intptr_t recordRoutine(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
  calls.push_back({Id, {a, b, c, d, e}});
  return Result;
}

// Follows the forward links until a reference names no control, which is how the zero after the
// last sibling ends the loop.
std::vector<ControlRef> order(ControlRef first) {
  std::vector<ControlRef> refs;
  for (ControlRef r = first; Control* c = Control::fromRef(r); r = c->nextSibling) refs.push_back(r);
  return refs;
}

// Follows the backward links but inserts at the front, so the result reads first to last. It
// equals order() just when both link directions agree.
std::vector<ControlRef> reverseOrder(ControlRef last) {
  std::vector<ControlRef> refs;
  for (ControlRef r = last; Control* c = Control::fromRef(r); r = c->prevSibling) refs.insert(refs.begin(), r);
  return refs;
}

// Walks the window's own list, which is kept apart from the sibling links and also holds nested
// controls.
std::vector<ControlRef> tabOrder(const engine::HostWindow& host) {
  std::vector<ControlRef> refs;
  for (ControlRef r = host.firstTabControl; Control* c = Control::fromRef(r); r = c->nextInTabOrder) {
    refs.push_back(r);
  }
  return refs;
}

// Gives 0 by 0 for a null bitmap or a handle that GetObjectW rejects, so a missing surface fails
// the size checks instead of leaving garbage.
SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

class ControlTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on the library
  // and the host being there.
  void SetUp() override {
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    ASSERT_NE(host.host->ref, 0);
    calls.clear();
  }

  // Members are destroyed in reverse order, so the pool declared after the host goes before it.
  TestHost host;
  ControlPool pool;
};

// ---------------------------------------------------------------------------
// Events

TEST_F(ControlTest, SecondRegistrationReplacesTheFirstAndFreesItsRecord) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  const auto& m = engine::controlMethods();
  ASSERT_EQ(m.onLButtonDown(c->ref, reinterpret_cast<const void*>(&recordRoutine<1, 0>), 0), 1);
  // Taken after the first registration, so the baseline already includes one event record. The 50
  // replacements that follow must leave the heap exactly here.
  const HeapUse afterFirst = processHeapUse();
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(m.onLButtonDown(c->ref, reinterpret_cast<const void*>(&recordRoutine<1, 0>), 0), 1);
    ASSERT_EQ(m.onLButtonDown(c->ref, reinterpret_cast<const void*>(&recordRoutine<2, 0>), 0), 1);
  }
  EXPECT_EQ(processHeapUse(), afterFirst) << "replaced records must be freed";

  // The loop ended by registering routine 2, so one press must produce one call, to routine 2
  // only.
  engine::dispatchToControl(c->ref, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].routine, 2);
}

TEST_F(ControlTest, EventSlotsCarryTheReferenceOrAPointerToTheUserValueFirst) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  const auto& m = engine::controlMethods();
  // With a user value of 0 the slots are the reference, x and y. With a nonzero value, as below, a
  // pointer to that value comes first and the rest move up by one.
  m.onMouseMove(c->ref, reinterpret_cast<const void*>(&recordRoutine<1, 0>), 0);
  // MAKELPARAM keeps just the low 16 bits of -5, so x arrives as -5 only if the word is read as
  // signed.
  engine::dispatchToControl(c->ref, WM_MOUSEMOVE, 0, MAKELPARAM(-5, 7));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slots[0], c->ref);
  EXPECT_EQ(calls[0].slots[1], -5) << "x is the signed low word";
  EXPECT_EQ(calls[0].slots[2], 7);
  EXPECT_EQ(calls[0].slots[4], 0) << "unused slots are zero";

  calls.clear();
  struct Capture {
    static intptr_t routine(intptr_t* user, intptr_t ref, intptr_t x, intptr_t, intptr_t) {
      calls.push_back({3, {*user, ref, x, 0, 0}});
      *user = 999;  // a copy: the stored value must not change
      return 0;
    }
  };
  m.onMouseMove(c->ref, reinterpret_cast<const void*>(&Capture::routine), 42);
  // The second call is the real check: had the routine been given the stored value itself, it
  // would now find 999 instead of 42.
  for (int i = 0; i < 2; ++i) engine::dispatchToControl(c->ref, WM_MOUSEMOVE, 0, MAKELPARAM(9, 1));
  ASSERT_EQ(calls.size(), 2u);
  for (const Call& call : calls) {
    EXPECT_EQ(call.slots[0], 42);
    EXPECT_EQ(call.slots[1], c->ref);
    EXPECT_EQ(call.slots[2], 9);
  }
}

TEST_F(ControlTest, RoutineThatIsNotCodeIsSkipped) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  // Plain data, not a function. The engine has to notice this before calling, and then act as if
  // no routine had handled the event.
  static const unsigned char notCode[16] = {0xCC};
  engine::controlMethods().onClick(c->ref, notCode, 0);
  EXPECT_EQ(engine::raiseEvent(c->ref, engine::XM_CLICK, {1, 2, 0}), 0);
  // The click still reaches the class: nothing handled it.
  c->seen.clear();
  engine::dispatchToControl(c->ref, engine::XM_CLICK, 0, 0);
  EXPECT_TRUE(c->saw(engine::XM_CLICK));
}

TEST_F(ControlTest, HandledPressNeverReachesTheClass) {
  RecordingControl* handled = pool.make(host.parentArg(), 0, 0, 20, 20);
  RecordingControl* unhandled = pool.make(host.parentArg(), 30, 0, 20, 20);
  const auto& m = engine::controlMethods();
  // The two routines differ in their answer: 1 ends the dispatch and becomes its result, while 0
  // lets the message go on to the class.
  m.onLButtonDown(handled->ref, reinterpret_cast<const void*>(&recordRoutine<1, 1>), 0);
  m.onLButtonDown(unhandled->ref, reinterpret_cast<const void*>(&recordRoutine<2, 0>), 0);

  EXPECT_EQ(engine::dispatchToControl(handled->ref, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2)), 1);
  EXPECT_FALSE(handled->saw(WM_LBUTTONDOWN));
  EXPECT_TRUE(handled->state & engine::ControlState::Pressed) << "bookkeeping runs before the routine";

  engine::dispatchToControl(unhandled->ref, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2));
  EXPECT_TRUE(unhandled->saw(WM_LBUTTONDOWN));
  EXPECT_EQ(calls.size(), 2u);
}

// ---------------------------------------------------------------------------
// Creation and the tree

TEST_F(ControlTest, CreationFillsTheRecordAndLinksIntoTheWindow) {
  engine::CreateOptions options;
  options.tabIndex = 4;
  options.cursorId = 32649;  // IDC_HAND
  // Uneven margins of 8 and 6 make a mix-up of the two directions visible in the absolute
  // positions below.
  host.host->setMargins(8, 6, -8, -8, false);
  RecordingControl* parent = pool.make(host.parentArg(), 10, 20, 100, 80);
  RecordingControl* child = pool.make(parent->ref, 5, 7, 30, 40, options, engine::number(engine::TypeNumber::Button), "Button");

  EXPECT_EQ(child->created, 1);
  // The reference is a slot holding the object's address.
  EXPECT_EQ(*reinterpret_cast<Control* const*>(child->ref), child);
  EXPECT_EQ(child->selfPtr, child);
  EXPECT_EQ(child->hwnd, host.hwnd);
  EXPECT_EQ(child->host, host.host->ref);
  EXPECT_EQ(child->parent, parent->ref);
  EXPECT_EQ(parent->parent, 0);
  EXPECT_STREQ(child->classNameText, "BUTTON");
  EXPECT_EQ(child->alphaValue, 255);
  EXPECT_EQ(child->redrawFlag, 1);
  EXPECT_EQ(child->tabIndexValue, 4);
  EXPECT_EQ(child->cursor, LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
  EXPECT_EQ(child->pressCursorHandle, child->cursor) << "a missing press cursor takes the normal one";
  // Relative edges come from the child's own rectangle: 5 + 30 = 35 and 7 + 40 = 47.
  EXPECT_EQ(child->right, 35);
  EXPECT_EQ(child->bottom, 47);
  // Absolute positions add the margin, the parent's offset and the child's own: 8 + 10 + 5 = 23
  // and 6 + 20 + 7 = 33.
  EXPECT_EQ(child->absLeft, 8 + 10 + 5);
  EXPECT_EQ(child->absTop, 6 + 20 + 7);
  EXPECT_EQ(child->absRight, child->absLeft + 30);
  EXPECT_EQ(child->absBottom, child->absTop + 40);
  EXPECT_NE(child->bits, nullptr);
  EXPECT_NE(child->graphics, nullptr);
  EXPECT_NE(child->events, nullptr);
  EXPECT_EQ(parent->firstChild, child->ref);
  EXPECT_EQ(host.host->firstChild, parent->ref);

  // WM_CREATE carries the size; the first paint follows.
  ASSERT_GE(child->seen.size(), 2u);
  EXPECT_EQ(child->seen[0].message, static_cast<UINT>(WM_CREATE));
  // Width sits in the low word and height in the high word, as in WM_SIZE.
  EXPECT_EQ(child->seen[0].lParam, MAKELPARAM(30, 40));
  EXPECT_TRUE(child->saw(WM_PAINT));

  // A valid control is returned unchanged.
  EXPECT_EQ(engine::createControl(child, parent->ref, 0, 0, 1, 1, 4, "Button"), child->ref);
  EXPECT_EQ(child->x, 5);
}

TEST_F(ControlTest, CreationFailsForUnusableParents) {
  // Nothing, a number that names nothing, and a real window that is not an engine host. The last
  // shows that a valid window handle alone is not enough.
  const intptr_t parents[] = {0, 0x1234, reinterpret_cast<intptr_t>(GetDesktopWindow())};
  for (intptr_t parent : parents) {
    RecordingControl* c = core_test::newRecording();
    pool.controls.push_back(c);
    EXPECT_EQ(engine::createControl(c, parent, 0, 0, 10, 10, 2, "Label"), 0) << parent;
    EXPECT_EQ(c->created, 0);
  }
}

TEST_F(ControlTest, InvisibleControlsStayInTheTree) {
  engine::CreateOptions hidden;
  hidden.visible = 0;
  RecordingControl* a = pool.make(host.parentArg(), 0, 0, 10, 10);
  RecordingControl* b = pool.make(host.parentArg(), 0, 0, 10, 10, hidden);
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 10, 10);
  EXPECT_EQ(order(host.host->firstChild), (std::vector<ControlRef>{a->ref, b->ref, c->ref}));
  EXPECT_TRUE(b->state & Hidden);
  // An empty argument only reads the property. A value sets it and the result is the new state, a
  // convention the other property methods share.
  EXPECT_EQ(b->visible(std::nullopt), 0);
  // Hiding does not take a control out of the tab list either; all three are still linked.
  EXPECT_EQ(tabOrder(*host.host).size(), 3u);

  EXPECT_EQ(b->visible(1), 1);
  // Showing and hiding use different messages: WM_SHOWWINDOW for the first, XM_HIDE for the
  // second.
  EXPECT_TRUE(b->saw(WM_SHOWWINDOW));
  EXPECT_EQ(a->visible(0), 0);
  EXPECT_TRUE(a->saw(engine::XM_HIDE));
  EXPECT_EQ(order(host.host->firstChild).size(), 3u);
}

TEST_F(ControlTest, TabOrderKeepsCreationOrderForEqualIndexesAndNeverDisplacesTheFirst) {
  struct Step {
    int index;
  };
  const Step steps[] = {{5}, {5}, {1}, {3}, {5}};
  std::vector<ControlRef> refs;
  for (const Step& s : steps) {
    engine::CreateOptions options;
    options.tabIndex = s.index;
    refs.push_back(pool.make(host.parentArg(), 0, 0, 5, 5, options)->ref);
  }
  // 5a first; 1 goes after the first entry; 3 before the 5s; equal 5s in creation order.
  EXPECT_EQ(tabOrder(*host.host), (std::vector<ControlRef>{refs[0], refs[2], refs[3], refs[1], refs[4]}));

  // Raising the index from 1 to 9 takes the control out and puts it back by its new index, after
  // the last 5.
  Control::fromRef(refs[2])->tabIndex(9);
  EXPECT_EQ(tabOrder(*host.host), (std::vector<ControlRef>{refs[0], refs[3], refs[1], refs[4], refs[2]}));
  // Once taken out, the list starts with index 3. The new 4 goes after it and before the first 5,
  // so the protection of the first place holds only for controls being added.
  Control::fromRef(refs[0])->tabIndex(4);
  EXPECT_EQ(tabOrder(*host.host), (std::vector<ControlRef>{refs[3], refs[0], refs[1], refs[4], refs[2]}))
      << "a re-sorted first entry goes back in by its index";
}

TEST_F(ControlTest, SetZOrderPositionsKeepBothLinkDirections) {
  struct Case {
    int moved;     // index among A B C D
    int position;  // setZOrder position
    const char* expected;
  };
  // As the rows show, 1 means first, 2 last, 3 one step earlier, 4 one step later, 5 second and 6
  // last but one, while 7 leaves the order alone. A step past either end changes nothing: A moved
  // by 3 stays "ABCD".
  const Case cases[] = {
      {1, 1, "BACD"}, {0, 1, "ABCD"}, {0, 2, "BCDA"}, {3, 2, "ABCD"}, {2, 3, "ACBD"}, {1, 3, "BACD"},
      {0, 3, "ABCD"}, {1, 4, "ACBD"}, {2, 4, "ABDC"}, {3, 4, "ABCD"}, {3, 5, "ADBC"}, {0, 5, "BACD"},
      {0, 6, "BCAD"}, {3, 6, "ABDC"}, {1, 6, "ACBD"}, {1, 7, "ABCD"},
  };
  for (const Case& k : cases) {
    // A new parent for each case gives every row the same starting order ABCD.
    RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 50, 50);
    std::vector<ControlRef> refs;
    for (int i = 0; i < 4; ++i) refs.push_back(pool.make(parent->ref, i, 0, 5, 5)->ref);
    Control::fromRef(refs[k.moved])->setZOrder(static_cast<engine::ZOrder>(k.position));

    std::string forward;
    // Turns references back into letters by creation index, so that a failure prints a readable
    // order.
    for (ControlRef r : order(parent->firstChild)) {
      for (int i = 0; i < 4; ++i) {
        if (refs[i] == r) forward += static_cast<char>('A' + i);
      }
    }
    EXPECT_EQ(forward, k.expected) << "moving " << static_cast<char>('A' + k.moved) << " to " << k.position;
    // A move has to repair both link directions. A list that is right forwards but wrong backwards
    // would fail only here.
    EXPECT_EQ(reverseOrder(parent->lastChild), order(parent->firstChild)) << k.expected;
    EXPECT_EQ(Control::fromRef(parent->firstChild)->prevSibling, 0);
    EXPECT_EQ(Control::fromRef(parent->lastChild)->nextSibling, 0);
  }
}

TEST_F(ControlTest, SetParentMovesTheControlToTheEndOfTheNewContainer) {
  RecordingControl* left = pool.make(host.parentArg(), 10, 10, 50, 50);
  RecordingControl* right = pool.make(host.parentArg(), 100, 10, 50, 50);
  RecordingControl* a = pool.make(left->ref, 1, 1, 5, 5);
  RecordingControl* b = pool.make(left->ref, 2, 2, 5, 5);
  RecordingControl* c = pool.make(right->ref, 3, 3, 5, 5);

  // The moved control goes behind c, which was already there, and its absolute position is worked
  // out again from the new parent: 100 + 1 = 101.
  a->setParent(right->ref, true);
  EXPECT_EQ(order(left->firstChild), (std::vector<ControlRef>{b->ref}));
  EXPECT_EQ(reverseOrder(left->lastChild), (std::vector<ControlRef>{b->ref}));
  EXPECT_EQ(order(right->firstChild), (std::vector<ControlRef>{c->ref, a->ref}));
  EXPECT_EQ(reverseOrder(right->lastChild), (std::vector<ControlRef>{c->ref, a->ref}));
  EXPECT_EQ(a->parent, right->ref);
  EXPECT_EQ(a->absLeft, 100 + 1);

  // A window handle is accepted as the new parent too. The control then becomes top level, with a
  // parent of 0, at the end of the host's own list.
  b->setParent(reinterpret_cast<intptr_t>(host.hwnd), false);
  EXPECT_EQ(b->parent, 0);
  // Losing its last child must clear both ends of the list; a leftover lastChild would name a
  // control that now belongs elsewhere.
  EXPECT_EQ(left->firstChild, 0);
  EXPECT_EQ(left->lastChild, 0);
  EXPECT_EQ(host.host->lastChild, b->ref);
}

TEST_F(ControlTest, SurfacesAreMadeAtTheControlSizeAndPagesAreOnePixel) {
  struct Case {
    int type;
    int w, h;
    SIZE surface;
    SIZE afterResize;  // after a move to 70 x 60
  };
  // A page gets a 1 by 1 surface whatever its size and keeps it when resized. For the other type a
  // zero width is raised to 1 for the bitmap only.
  const Case cases[] = {
      {2, 40, 30, {40, 30}, {70, 60}},
      {19, 400, 300, {1, 1}, {1, 1}},
      {2, 0, 25, {1, 25}, {70, 60}},
  };
  for (const Case& k : cases) {
    RecordingControl* c = pool.make(host.parentArg(), 0, 0, k.w, k.h, {}, k.type, k.type == 19 ? "Page" : "Label");
    SIZE s = bitmapSize(c->memBitmap);
    EXPECT_EQ(s.cx, k.surface.cx) << k.type;
    EXPECT_EQ(s.cy, k.surface.cy) << k.type;
    // The record keeps the size asked for, even where the surface is smaller or was raised from 0.
    EXPECT_EQ(c->w, k.w);
    c->move(std::nullopt, std::nullopt, 70, 60, true);
    s = bitmapSize(c->memBitmap);
    EXPECT_EQ(s.cx, k.afterResize.cx) << k.type;
    EXPECT_EQ(s.cy, k.afterResize.cy) << k.type;
    EXPECT_EQ(c->w, 70);
  }
}

// ---------------------------------------------------------------------------
// Geometry, alpha, state

TEST_F(ControlTest, MoveDeliversPositionOrSizeAndMovesTheSubtree) {
  RecordingControl* parent = pool.make(host.parentArg(), 10, 10, 100, 100);
  RecordingControl* child = pool.make(parent->ref, 5, 5, 20, 20);
  const auto& m = engine::controlMethods();
  m.onSize(parent->ref, reinterpret_cast<const void*>(&recordRoutine<5, 0>), 0);

  parent->seen.clear();
  // Empty size arguments keep the current size, so this is a pure move: the right edge becomes 30
  // + 100 = 130 and the child follows without being touched itself.
  EXPECT_EQ(parent->move(30, 40, std::nullopt, std::nullopt, true), 1);
  ASSERT_TRUE(parent->saw(WM_MOVE));
  EXPECT_FALSE(parent->saw(WM_SIZE));
  EXPECT_EQ(parent->x, 30);
  EXPECT_EQ(parent->right, 130);
  EXPECT_EQ(child->absLeft, 30 + 5);
  EXPECT_EQ(child->absTop, 40 + 5);
  EXPECT_TRUE(calls.empty()) << "a pure move raises no size event";

  parent->seen.clear();
  // Only the size is given, so the position from the step before stays and the bottom edge becomes
  // 40 + 50 = 90.
  EXPECT_EQ(parent->move(std::nullopt, std::nullopt, 60, 50, false), 1);
  ASSERT_TRUE(parent->saw(WM_SIZE));
  for (const core_test::Seen& s : parent->seen) {
    if (s.message == WM_SIZE) {
      EXPECT_EQ(s.lParam, MAKELPARAM(60, 50));
    }
  }
  ASSERT_EQ(calls.size(), 1u);
  // With no user value slot 0 is the reference, so width and height are in slots 1 and 2.
  EXPECT_EQ(calls[0].slots[1], 60);
  EXPECT_EQ(calls[0].slots[2], 50);
  EXPECT_EQ(parent->bottom, 40 + 50);

  parent->seen.clear();
  // The same rectangle again returns 0 and sends neither message, so repeated layout calls cost
  // the class nothing.
  EXPECT_EQ(parent->move(30, 40, 60, 50, true), 0) << "no change, nothing delivered";
  EXPECT_TRUE(parent->seen.empty());
  EXPECT_EQ(parent->left(31), 31);
  EXPECT_EQ(parent->height(std::nullopt), 50);
}

TEST_F(ControlTest, AnchoringKeepsDistancesWhenTheParentResizes) {
  RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 200, 100);
  // Its gap to the parent's right edge is 200 - 150 - 30 = 20. At a parent width of 300 the kept
  // gap puts it at 300 - 20 - 30 = 250.
  RecordingControl* rightSide = pool.make(parent->ref, 150, 10, 30, 20);
  RecordingControl* stretched = pool.make(parent->ref, 10, 60, 170, 20);
  // The two calls differ only in the first flag, the left edge. Without it the control moves; with
  // both side edges held it has to stretch.
  rightSide->anchor(false, true, true, false);
  stretched->anchor(true, true, true, false);

  parent->move(std::nullopt, std::nullopt, 300, 100, false);
  // The positions are checked after this message, which tells the parent's children to apply their
  // anchors.
  engine::dispatchToControl(parent->ref, engine::XM_PARENTRESIZED, 0, 0);
  EXPECT_EQ(rightSide->x, 250);
  EXPECT_EQ(rightSide->w, 30);
  EXPECT_EQ(stretched->x, 10);
  // Left gap 10 and right gap 200 - 10 - 170 = 20 are both kept, so the width becomes 300 - 10 -
  // 20 = 270.
  EXPECT_EQ(stretched->w, 270);
}

TEST_F(ControlTest, SetAlphaReachesDescendantsOnlyWhenRedrawingAndAsked) {
  RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 50, 50);
  RecordingControl* child = pool.make(parent->ref, 0, 0, 20, 20);
  RecordingControl* grandchild = pool.make(child->ref, 0, 0, 10, 10);
  RecordingControl* sibling = pool.make(parent->ref, 0, 0, 10, 10);
  RecordingControl* outside = pool.make(host.parentArg(), 0, 0, 10, 10);
  struct Case {
    int value;
    bool redraw;
    bool descendants;
    int parentAlpha;
    int belowAlpha;
  };
  // The rows run on the same tree, each starting from what the last one left. The 128 in the
  // second and third rows is the value the first row gave, kept because either flag alone being
  // off stops the spread.
  const Case cases[] = {
      {128, true, true, 128, 128},
      {64, true, false, 64, 128},
      {32, false, true, 32, 128},
      {200, true, true, 200, 200},
  };
  for (const Case& k : cases) {
    parent->setAlpha(k.value, k.redraw, k.descendants);
    EXPECT_EQ(parent->alphaValue, k.parentAlpha);
    for (RecordingControl* below : {child, grandchild, sibling}) EXPECT_EQ(below->alphaValue, k.belowAlpha);
    // A control beside the parent must never be touched, so it keeps its starting value of 255
    // through all rows.
    EXPECT_EQ(outside->alphaValue, 255);
  }
  // The property form has no flags and behaves as if both were on: it reaches the grandchild too.
  EXPECT_EQ(parent->alpha(90), 90);
  EXPECT_EQ(grandchild->alphaValue, 90);
}

TEST_F(ControlTest, DisablingStoresTheClassAnswerAndDropsTheFocus) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  // The class answers 1 only when told that it is being disabled, with a nonzero lParam. The
  // control stores that answer in drawsOwnDisabled, and enabling it again stores 0.
  c->answer = [](RecordingControl&, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    return message == engine::XM_ENABLECHANGED && lParam ? 1 : 0;
  };
  // The focus is taken first, because the test is about losing it when the control is disabled.
  c->setFocus();
  ASSERT_EQ(host.host->focusedControl, c->ref);
  ASSERT_EQ(c->hasFocus(), 1);

  EXPECT_EQ(c->disabled(1), 1);
  EXPECT_EQ(c->drawsOwnDisabled, 1);
  EXPECT_EQ(c->hasFocus(), 0);
  EXPECT_EQ(host.host->focusedControl, 0);
  EXPECT_TRUE(c->saw(WM_KILLFOCUS));

  EXPECT_EQ(c->disabled(0), 0);
  EXPECT_EQ(c->drawsOwnDisabled, 0);
}

TEST_F(ControlTest, FocusMovesBetweenControlsAndIgnoresThoseThatCannotTakeIt) {
  engine::CreateOptions noFocus;
  noFocus.focusable = 0;
  RecordingControl* a = pool.make(host.parentArg(), 0, 0, 20, 20);
  RecordingControl* b = pool.make(host.parentArg(), 0, 0, 20, 20);
  RecordingControl* never = pool.make(host.parentArg(), 0, 0, 20, 20, noFocus);

  a->setFocus();
  b->setFocus();
  EXPECT_EQ(host.host->focusedControl, b->ref);
  EXPECT_EQ(a->hasFocus(), 0);
  EXPECT_TRUE(a->saw(WM_KILLFOCUS));
  // A refused request must leave the focus where it was, not clear it, and the refusing control
  // must not be told anything.
  never->setFocus();
  EXPECT_EQ(host.host->focusedControl, b->ref);
  EXPECT_FALSE(never->saw(WM_SETFOCUS));

  // Removing the ability while the control holds the focus also drops it, so the window never
  // points at a control that cannot have it.
  b->focusable(0);
  EXPECT_EQ(host.host->focusedControl, 0);
  EXPECT_EQ(b->hasFocus(), 0);
}

TEST_F(ControlTest, ClassTimerReachesTheClassThroughTheWindow) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  ASSERT_EQ(c->setTimer(10), 1);
  const DWORD start = GetTickCount();
  MSG msg;
  // Timer messages arrive only while messages are dispatched, so the loop pumps them, for at most
  // five seconds. The unsigned subtraction stays right when the tick count wraps.
  while (!c->saw(WM_TIMER) && GetTickCount() - start < 5000) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  ASSERT_TRUE(c->saw(WM_TIMER));
  for (const core_test::Seen& s : c->seen) {
    if (s.message == WM_TIMER) {
      EXPECT_EQ(static_cast<ControlRef>(s.wParam), c->ref) << "the timer id is the reference";
    }
  }
  EXPECT_EQ(c->setTimer(0), 1);
  // KillTimer fails when the window has no timer with this id, which proves that the interval of 0
  // really stopped it.
  EXPECT_FALSE(KillTimer(host.hwnd, static_cast<UINT_PTR>(c->ref))) << "stopped";
}

// ---------------------------------------------------------------------------
// References

// Controls of one size made and freed in turn land at the addresses freed
// before them; the references of the freed ones still name nothing.
TEST_F(ControlTest, ReferenceOfAFreedControlNeverNamesALaterOne) {
  std::vector<ControlRef> stale;
  std::vector<const Control*> addresses;
  // Becomes true once an address comes back. Without that, the loop would prove nothing about
  // references to reused memory.
  bool reused = false;
  for (int i = 0; i < 200; ++i) {
    // Not put in the pool, because the loop releases each control itself.
    auto* c = new Control;
    ASSERT_NE(engine::createControl(c, host.parentArg(), 0, 0, 10, 10, 2, "Label"), 0);
    // Compares addresses only. The old objects are gone and must not be read through these
    // pointers.
    for (const Control* old : addresses) reused = reused || old == c;
    for (ControlRef r : stale) {
      ASSERT_NE(r, c->ref);
      ASSERT_EQ(Control::fromRef(r), nullptr);
    }
    // The reference is saved before the release, since the object cannot be asked for it
    // afterwards.
    stale.push_back(c->ref);
    addresses.push_back(c);
    c->header.methods->release(c);
  }
  // Otherwise the allocator gave nothing back to reuse and nothing was shown.
  EXPECT_TRUE(reused);
}

// A record that counts its frees, to see when the memory goes.
struct CountedControl : Control {
  static inline int freed = 0;
  ~CountedControl() { ++freed; }
};

// The base table with just the object entries swapped for those of CountedControl, so that a
// release ends in the destructor that counts.
const engine::ControlMethods& countedMethods() {
  static const engine::ControlMethods table = [] {
    engine::ControlMethods t = engine::controlMethods();
    engine::setObjectEntries<CountedControl>(t);
    return t;
  }();
  return table;
}

// Shared between the test and its thread. The two events fix the order: the thread reports that it
// holds the pin, then waits until the test has released the control. The struct must outlive the
// thread, so the test waits for the thread to end.
struct PinningThread {
  ControlRef ref = 0;
  HANDLE pinned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE unpin = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A start of -1 means never read; it differs from both expected values, 12 and 0.
  int widthWhilePinned = -1;
  int widthAfterDestruction = -1;
  ~PinningThread() {
    CloseHandle(pinned);
    CloseHandle(unpin);
  }
};

DWORD WINAPI pinAndRead(void* argument) {
  auto& t = *static_cast<PinningThread*>(argument);
  {
    // The inner block bounds the pin's life, so it is let go before the thread returns.
    engine::RefPin pin(t.ref, engine::RefKind::Control);
    const auto* c = static_cast<const Control*>(pin.get());
    t.widthWhilePinned = c ? c->w : -1;
    // Signalled only after the pin is held and the first width is read, so the test cannot release
    // the control too early.
    SetEvent(t.pinned);
    WaitForSingleObject(t.unpin, INFINITE);
    // Destroyed meanwhile: the fields read as zeros, the memory is still there.
    t.widthAfterDestruction = c ? c->w : -1;
  }
  return 0;
}

// Another thread holding a control pinned keeps its memory until it lets go.
TEST_F(ControlTest, APinnedControlIsFreedWhenTheLastPinGoes) {
  CountedControl::freed = 0;
  auto* c = engine::newObject<CountedControl>(&countedMethods());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(engine::createControl(c, host.parentArg(), 0, 0, 12, 10, 2, "Label"), 0);
  PinningThread shared;
  shared.ref = c->ref;
  HANDLE thread = CreateThread(nullptr, 0, &pinAndRead, &shared, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Without this wait the release below could come before the pin, and the control would be freed
  // at once.
  WaitForSingleObject(shared.pinned, INFINITE);

  // Two things come apart here: the reference names nothing from this point on, while the memory
  // stays for as long as the pin is held.
  c->header.methods->release(c);
  EXPECT_EQ(Control::fromRef(shared.ref), nullptr);
  EXPECT_EQ(CountedControl::freed, 0);

  SetEvent(shared.unpin);
  // The thread's end guarantees that the pin is gone and that both widths are written before they
  // are checked.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(shared.widthWhilePinned, 12);
  EXPECT_EQ(shared.widthAfterDestruction, 0);
  EXPECT_EQ(CountedControl::freed, 1);
}

TEST_F(ControlTest, StaleAndArbitraryReferencesReadZeroAndWritesAreSkipped) {
  RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 50, 50);
  RecordingControl* gone = pool.make(parent->ref, 3, 4, 20, 20);
  // Gives the control texts of its own, so the zero check below also covers pointers to allocated
  // memory.
  gone->title("title");
  gone->setTooltip("tip");
  // Has to be copied now, because destruction clears the fields.
  const ControlRef stale = gone->ref;
  gone->destroy();

  // Every field of the destroyed control is zero; only the method table, the
  // record's class and its retired slot stay (they precede the fields).
  const size_t first = offsetof(Control, created);
  std::vector<unsigned char> zeros(sizeof(Control) - first, 0);
  // The cast to the base type limits the comparison to Control's part; what RecordingControl adds
  // is not zeroed and not compared.
  EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(static_cast<Control*>(gone)) + first, zeros.data(),
                        zeros.size()),
            0);

  int notAControl = 77;
  // Zero, a destroyed control, an address that means nothing, readable memory that is no
  // reference, and a live reference of another kind. Each must be told apart from a control
  // without a crash.
  const ControlRef refs[] = {0, stale, 0x1234, reinterpret_cast<ControlRef>(&notAControl), host.host->ref};
  const auto& m = engine::controlMethods();
  for (ControlRef r : refs) {
    EXPECT_EQ(Control::fromRef(r), nullptr);
    EXPECT_EQ(m.width(r, std::nullopt), 0);
    EXPECT_EQ(m.left(r, std::nullopt), 0);
    EXPECT_EQ(m.visible(r, std::nullopt), 0);
    EXPECT_EQ(m.isValid(r), 0);
    EXPECT_EQ(m.windowHandle(r), nullptr);
    EXPECT_EQ(m.parent(r), 0);
    EXPECT_EQ(m.title(r, std::nullopt), nullptr);
    EXPECT_EQ(m.alpha(r, std::nullopt), 0);
    EXPECT_EQ(m.sendMessage(r, WM_USER, 1, 2), 0);
    EXPECT_EQ(m.onClick(r, reinterpret_cast<const void*>(&recordRoutine<1, 0>), 0), 0);
    EXPECT_EQ(engine::dispatchToControl(r, WM_USER, 0, 0), 0);
  }
  // Writes through null or stale references change nothing and do not crash.
  for (ControlRef r : {ControlRef{0}, stale}) {
    m.width(r, 40);
    m.setAlpha(r, 10, true, true);
    m.title(r, "x");
    m.move(r, 1, 2, 3, 4, true);
    m.setZOrder(r, engine::ZOrder::Last);
    m.destroy(r);
  }
  EXPECT_EQ(notAControl, 77);
  // The destroyed child was unlinked from its parent, and the later setZOrder and move through its
  // stale reference did not link it again.
  EXPECT_EQ(order(parent->firstChild).size(), 0u);
  EXPECT_EQ(parent->alphaValue, 255);
}

// ---------------------------------------------------------------------------
// Destruction

TEST_F(ControlTest, DestructionRunsDepthFirstAndLeavesTheWindowConsistent) {
  RecordingControl* keep = pool.make(host.parentArg(), 0, 0, 10, 10);
  RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 50, 50);
  RecordingControl* childA = pool.make(parent->ref, 0, 0, 20, 20);
  RecordingControl* grandchild = pool.make(childA->ref, 0, 0, 5, 5);
  RecordingControl* childB = pool.make(parent->ref, 0, 0, 20, 20);
  RecordingControl* last = pool.make(host.parentArg(), 0, 0, 10, 10);
  // Listed parent, first child, grandchild, second child: the order in which the destroy routines
  // are expected to run.
  const ControlRef refs[] = {parent->ref, childA->ref, grandchild->ref, childB->ref};
  for (ControlRef r : refs) {
    engine::controlMethods().onDestroy(r, reinterpret_cast<const void*>(&recordRoutine<2, 0>), 0);
  }
  // The focus and a running timer sit on a nested control, so the test shows that clearing them
  // works below the control being destroyed.
  childB->setFocus();
  childB->setTimer(1000);
  // The handles are copied out now because the fields no longer hold them after destruction.
  const HBITMAP surface = grandchild->memBitmap;
  const HDC dc = grandchild->memDC;

  parent->destroy();

  ASSERT_EQ(calls.size(), 4u);
  const ControlRef expected[] = {refs[0], refs[1], refs[2], refs[3]};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(calls[i].slots[0], expected[i]) << i;
  for (ControlRef r : refs) EXPECT_EQ(Control::fromRef(r), nullptr);
  // The destroyed parent stood between keep and last, so the neighbours have to be joined to each
  // other in both directions.
  EXPECT_EQ(order(host.host->firstChild), (std::vector<ControlRef>{keep->ref, last->ref}));
  EXPECT_EQ(reverseOrder(host.host->lastChild), (std::vector<ControlRef>{keep->ref, last->ref}));
  EXPECT_EQ(tabOrder(*host.host), (std::vector<ControlRef>{keep->ref, last->ref}))
      << "the tab list still reaches the controls after the destroyed ones";
  EXPECT_EQ(host.host->focusedControl, 0);
  EXPECT_FALSE(KillTimer(host.hwnd, static_cast<UINT_PTR>(refs[3]))) << "the class timer was killed";
  // GetObjectType returns 0 for a handle that is no longer valid, which tells a deleted object
  // from one merely forgotten.
  EXPECT_EQ(GetObjectType(surface), 0u) << "surface bitmap deleted";
  EXPECT_EQ(GetObjectType(dc), 0u) << "surface DC deleted";
}

// ---------------------------------------------------------------------------
// Routed messages

TEST_F(ControlTest, WorkerThreadSendMessageRunsOnTheWindowThread) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  c->answer = [](RecordingControl&, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_USER + 7) return 0;
    // Puts the id of the running thread into the answer, so the result itself shows where the
    // class ran. The last part is 3 + 4 = 7.
    return static_cast<LRESULT>(GetCurrentThreadId()) * 1000 + static_cast<LRESULT>(wParam + lParam);
  };
  struct Job {
    ControlRef ref;
    std::atomic<LRESULT> answer{0};
    DWORD workerThread = 0;
  } job;
  job.ref = c->ref;
  struct Worker {
    static DWORD WINAPI run(void* p) {
      auto* j = static_cast<Job*>(p);
      j->workerThread = GetCurrentThreadId();
      // Blocks until the window's thread has handled the message, so the test must keep serving
      // messages or both would wait for each other.
      j->answer = engine::controlMethods().sendMessage(j->ref, WM_USER + 7, 3, 4);
      return 0;
    }
  };
  HANDLE worker = CreateThread(nullptr, 0, &Worker::run, &job, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  // Serve the sent message while waiting for the worker.
  while (MsgWaitForMultipleObjects(1, &worker, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  CloseHandle(worker);
  // The expected value uses the test's own thread id, since the test's thread made the window.
  EXPECT_EQ(job.answer.load(), static_cast<LRESULT>(GetCurrentThreadId()) * 1000 + 7);
  EXPECT_NE(job.workerThread, GetCurrentThreadId());
}

TEST_F(ControlTest, RouteBlocksAreFreedByTheWindow) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  c->answer = [](RecordingControl&, UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_USER + 8; };
  // Empties the queue first; messages left from creation could free or allocate memory between the
  // two snapshots.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  const HeapUse before = processHeapUse();
  // A sent message is answered before the call returns, whereas the posted one below returns 1 at
  // once and reaches the class only when messages are dispatched.
  EXPECT_EQ(c->sendMessage(WM_USER + 8, 0, 0), 1);
  EXPECT_EQ(c->postMessage(WM_USER + 9, 5, 6), 1);
  EXPECT_FALSE(c->saw(WM_USER + 9));
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_TRUE(c->saw(WM_USER + 9));
  // Checked after both have been delivered, because the posted message needs its block until then.
  EXPECT_EQ(processHeapUse(), before);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Fonts, tooltips, cursors, timer routines

class ControlWithFontTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Gdiplus::GpFontFamily* family = nullptr;
    // Takes the first family that is installed, so the test does not depend on one particular
    // font.
    for (const wchar_t* name : {L"Tahoma", L"Arial", L"DejaVu Sans", L"Liberation Sans"}) {
      if (Gdiplus::DllExports::GdipCreateFontFamilyFromName(name, nullptr, &family) == Gdiplus::Ok) break;
      family = nullptr;
    }
    ASSERT_NE(family, nullptr) << "no font family installed";
    ASSERT_EQ(Gdiplus::DllExports::GdipCreateFont(family, 12.0f, 0, Gdiplus::UnitWorld, &defaultFont_), Gdiplus::Ok);
    // The font does not need the family object once it has been made, so it is let go here.
    Gdiplus::DllExports::GdipDeleteFontFamily(family);
    // Set for the whole process, so it must be in place before a control is created, and TearDown
    // has to take it back for the tests that follow.
    engine::globals().defaultFont = defaultFont_;
  }
  void TearDown() override {
    // Cleared before the font is deleted, so the global never names a deleted font.
    engine::globals().defaultFont = nullptr;
    Gdiplus::DllExports::GdipDeleteFont(defaultFont_);
  }
  Gdiplus::GpFont* defaultFont_ = nullptr;
};

TEST_F(ControlWithFontTest, FontPropertiesMakeOwnFontsAndFallBackToTheDefaultFamily) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  ASSERT_EQ(c->fontHandle, defaultFont_);
  // Copied into a string, so the comparison further down does not depend on the control's buffer.
  const std::wstring defaultFamily = c->fontNameWide(std::nullopt);
  ASSERT_FALSE(defaultFamily.empty());

  // Changing a property makes a font for this control alone; the shared default is left as it was.
  EXPECT_EQ(c->fontSize(20), 20);
  EXPECT_NE(c->fontHandle, defaultFont_);
  EXPECT_EQ(c->fontStyle(std::nullopt), 0);
  EXPECT_EQ(c->fontStyle(1), 1);
  EXPECT_EQ(c->fontSize(std::nullopt), 20) << "style changes keep the size";
  EXPECT_EQ(engine::dispatchToControl(c->ref, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(c->fontHandle.get()));

  // An unknown family is not an error: the default family takes its place and the size of 20 is
  // kept.
  EXPECT_EQ(std::wstring(c->fontNameWide(L"No Such Family Anywhere")), defaultFamily);
  EXPECT_EQ(c->fontSize(std::nullopt), 20);
  std::string wideAsAnsi;
  // Dropping the high byte is right only for names in plain Latin letters, which holds for the
  // families tried in SetUp.
  for (wchar_t ch : defaultFamily) wideAsAnsi += static_cast<char>(ch);
  EXPECT_EQ(std::string(c->fontName(std::nullopt)), wideAsAnsi) << "family names are Latin here";

  // A null font is no font: the current one stays.
  Gdiplus::GpFont* current = c->fontHandle;
  c->font(nullptr);
  EXPECT_EQ(c->fontHandle, current);
}

TEST_F(ControlTest, TooltipFollowsTheControlRectangleAndEmptyTextClearsIt) {
  host.host->setMargins(8, 8, -8, -8, false);
  RecordingControl* c = pool.make(host.parentArg(), 10, 20, 30, 40);
  c->showTooltip("tip text", nullptr);
  ASSERT_NE(host.host->toolInfo, nullptr);
  // The rectangle is absolute: 8 + 10 = 18 and 8 + 20 = 28 for the corner, then 30 and 40 more for
  // the far edges.
  const RECT shown = host.host->toolInfo->rect;
  EXPECT_EQ(shown.left, 18);
  EXPECT_EQ(shown.top, 28);
  EXPECT_EQ(shown.right, 48);
  EXPECT_EQ(shown.bottom, 68);
  char text[64] = {};
  // A copy of the tool's record identifies the tool to the tooltip window, while the text pointer
  // is turned to a local buffer so the original stays unchanged.
  TOOLINFOA query = *host.host->toolInfo;
  query.lpszText = text;
  SendMessageA(host.host->tooltipHwnd, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&query));
  EXPECT_STREQ(text, "tip text");

  // Empty text does not remove the tool. It leaves it with an empty rectangle, so there is no area
  // left that could show a tip.
  c->showTooltipEx("", nullptr, nullptr);
  const RECT cleared = host.host->toolInfo->rect;
  EXPECT_EQ(cleared.right - cleared.left, 0);
  EXPECT_EQ(cleared.bottom - cleared.top, 0);
}

// A text may be set from the control's own copy of it: the new copy is made
// before the old one is freed.
TEST_F(ControlTest, TextsCanBeSetFromTheControlsOwnCopy) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  const char* const text = "a text longer than the links a freed heap block holds";
  c->title(text);
  // The inner call returns the stored text itself, so the argument points into the very memory
  // being replaced.
  c->title(c->title(std::nullopt));
  EXPECT_STREQ(c->title(std::nullopt), text);
  c->setTooltip(text);
  c->setTooltip(c->tooltipText);
  EXPECT_STREQ(c->tooltipText, text);
  c->className("a class name longer than the links a freed heap block holds");
  c->className(c->className(std::nullopt));
  EXPECT_STREQ(c->className(std::nullopt), "A CLASS NAME LONGER THAN THE LINKS A FREED HEAP BLOCK HOLDS");
}

TEST_F(ControlTest, CursorsAreLoadedFromIdentifiersOrTakenAsHandles) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  const HCURSOR cross = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));
  // The first flag says whether the value is a handle or an identifier. With no press cursor
  // given, the normal one serves for both.
  c->setCursors(32649, false, std::nullopt, false);
  EXPECT_EQ(c->cursor, hand);
  EXPECT_EQ(c->pressCursorHandle, hand);
  // Each cursor has its own flag, so a handle and an identifier can be mixed in one call.
  c->setCursors(reinterpret_cast<intptr_t>(cross), true, 32649, false);
  EXPECT_EQ(c->cursor, cross);
  EXPECT_EQ(c->pressCursorHandle, hand);
}

// A cursor handed over as a handle is the control's: freed when replaced or
// when the control goes. The system's shared cursors are never destroyed.
TEST_F(ControlTest, OwnCursorsAreFreedAndSharedOnesKept) {
  // GetIconInfo fails for a destroyed cursor, which makes it a test for life. On success it
  // creates bitmaps that belong to the caller, so they are deleted here.
  const auto alive = [](HCURSOR cursor) {
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info)) return false;
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return true;
  };
  const auto madeCursor = [] {
    // A row of 32 one-bit pixels takes 4 bytes, and there are 32 rows.
    const BYTE and_mask[4 * 32] = {};
    const BYTE xor_mask[4 * 32] = {};
    return CreateCursor(GetModuleHandleW(nullptr), 0, 0, 32, 32, and_mask, xor_mask);
  };
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  const HCURSOR first = madeCursor();
  const HCURSOR second = madeCursor();
  ASSERT_TRUE(first && second);

  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  c->setCursors(reinterpret_cast<intptr_t>(first), true, std::nullopt, false);
  // The same handle is passed again as the normal cursor. Freeing the old value without comparing
  // it to the new one would destroy the cursor just set.
  c->setCursors(reinterpret_cast<intptr_t>(first), true, reinterpret_cast<intptr_t>(second), true);
  EXPECT_TRUE(alive(first)) << "given again, so kept";
  // Now the first cursor is really replaced and freed, while the second, given again, survives
  // until the control goes.
  c->setCursors(32649, false, reinterpret_cast<intptr_t>(second), true);
  EXPECT_FALSE(alive(first)) << "replaced";
  EXPECT_TRUE(alive(second));
  c->destroy();
  EXPECT_FALSE(alive(second)) << "freed with its control";
  EXPECT_TRUE(alive(hand));
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)), hand);

  // The shared cursor fills both places here, so destroying the control passes it twice through
  // the cleanup that must spare it.
  RecordingControl* d = pool.make(host.parentArg(), 0, 0, 20, 20);
  d->setCursors(32649, false, 32649, false);
  d->destroy();
  EXPECT_TRUE(alive(hand)) << "a system cursor outlives the controls that show it";
}

// A plain timer callback has no pointer for test data, so the count is kept in a global.
int timerRoutineCalls = 0;
void CALLBACK countingTimer(HWND, UINT, UINT_PTR, DWORD) { ++timerRoutineCalls; }

TEST_F(ControlTest, TimerRoutinesRunAndStop) {
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 20, 20);
  // A nonzero interval without a routine is refused, while an interval of 0 further down needs
  // none, because it stops the timer.
  EXPECT_EQ(c->setTimerProc(5, nullptr, false), 0) << "a routine timer needs a routine";
  ASSERT_EQ(c->setTimerProc(5, &countingTimer, false), 1);
  timerRoutineCalls = 0;
  const DWORD start = GetTickCount();
  // DispatchMessageW calls the routine itself for such a timer, so the loop has to pump messages,
  // with five seconds as the limit.
  while (timerRoutineCalls == 0 && GetTickCount() - start < 5000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_GT(timerRoutineCalls, 0);
  EXPECT_FALSE(c->saw(WM_TIMER)) << "a routine timer does not reach the class";
  EXPECT_EQ(c->setTimerProc(0, nullptr, false), 1);
  // The timer was set under the control's reference as its id; a failing KillTimer shows that none
  // is left.
  EXPECT_FALSE(KillTimer(host.hwnd, static_cast<UINT_PTR>(c->ref)));
}

}  // namespace
