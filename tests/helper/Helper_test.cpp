// The helper library's start-up, object, hash-table, extra-data and window
// style ordinals, called the way the engine calls them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/services/HelperLibrary.h"
#include "engine/services/ObjectHeader.h"
#include "tests/support/TestSupport.h"

namespace helper = engine::helper;

namespace {

// One copy of vavez.dll serves the whole suite, so what a test leaves inside it, such as a
// registered class, is still there for the next test in the same process. That is why each test
// registers under class names of its own.
class HelperLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    helperChoice_.choose(module_);
  }
  // The choice is restored while the module is still loaded; the other way round it would for a
  // moment refer to an unloaded library.
  static void TearDownTestSuite() {
    helperChoice_.restore();
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  // A fatal assertion in SetUp makes googletest skip the test body, so a missing library fails
  // each test with this message instead of running calls against a null module.
  void SetUp() override { ASSERT_NE(module_, nullptr) << "vavez.dll not found beside the test"; }

  static HMODULE module_;
  static inline testing_support::HelperModuleChoice helperChoice_;
};
HMODULE HelperLibrary::module_ = nullptr;

// ---------------------------------------------------------------------------
// A minimal engine object: header, then the field holding the object's
// address, whose address is the reference. Its method table counts calls.

struct Counters {
  int clones = 0;
  int releases = 0;
  // Addresses kept for comparison only: the objects behind them are already deleted and must not
  // be read.
  std::vector<void*> released;
};
// Shared by the tests that make objects; each of them resets it first, so the expected counts
// start from zero.
Counters counters;

struct TestObject {
  engine::ObjectHeader header;
  // Must hold the address of the object itself, because objectOf() reads it to get from a
  // reference back to the object.
  void* selfPtr;
  int payload;

  intptr_t ref() { return reinterpret_cast<intptr_t>(&selfPtr); }
};

// Receives the start of the object, not its reference. It ends in delete, so it may only run on
// clones made with new, never on a Prototype, which lives on a test's stack.
void releaseTestObject(void* object) noexcept {
  ++counters.releases;
  counters.released.push_back(object);
  delete static_cast<TestObject*>(object);
}

// The copy constructor also copies selfPtr, which still names the source object. Without resetting
// it, the reference returned here would lead back to the prototype.
intptr_t cloneTestObject(void* object) noexcept {
  ++counters.clones;
  auto* copy = new TestObject(*static_cast<TestObject*>(object));
  copy->selfPtr = copy;
  return copy->ref();
}

intptr_t selfTestObject(void* object) noexcept { return static_cast<TestObject*>(object)->ref(); }

const engine::ObjectMethods kTestMethods = {&releaseTestObject, &cloneTestObject, &selfTestObject};

// The reverse of ref(): it reads the selfPtr field the reference points at. It works only while
// the object is alive and that field has not been zeroed.
TestObject* objectOf(intptr_t ref) { return *reinterpret_cast<TestObject**>(ref); }

// The reference points into this struct, and the library reads it again when an object is created,
// so a Prototype must stay alive as long as its class name may still be asked for. Copying one
// would leave selfPtr naming the old object.
struct Prototype {
  TestObject object{{&kTestMethods}, nullptr, 0};
  explicit Prototype(int payload) {
    object.selfPtr = &object;
    object.payload = payload;
  }
};

}  // namespace

TEST_F(HelperLibrary, InitializeTakesTheEngineServices) {
  // Static, as are the version and the process heap, so the addresses handed over stay valid after
  // this test has returned.
  static const unsigned char block[64] = {};
  static float version = 6.1f;
  helper::EngineServices services;
  services.dataBlock = block;
  services.windowsVersion = &version;
  services.processHeap = GetProcessHeap();
  EXPECT_EQ(helper::initialize(services), 1);
  // Again, as a second engine start would.
  EXPECT_EQ(helper::initialize(helper::EngineServices{}), 1);
}

// ---------------------------------------------------------------------------

TEST_F(HelperLibrary, HashTableStoresReplacesAndMisses) {
  void* table = helper::createHashTable();
  ASSERT_NE(table, nullptr);
  void* other = helper::createHashTable();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, table);

  struct Case {
    intptr_t key;
    intptr_t value;
  };
  // Event numbers, addresses and the extremes of the key range.
  const Case cases[] = {{2, 0x1111},   {20108, 0x2222},        {513, -1},
                        {0, 0x3333},   {INTPTR_MAX, 0x4444},   {INTPTR_MIN, 0x5555},
                        {-1, 0x6666},  {reinterpret_cast<intptr_t>(&counters), 0x7777}};
  // All entries are stored before any is read, so a key that overwrote another one would show up
  // as a wrong value.
  for (const Case& c : cases) helper::hashTableSet(table, c.key, c.value);
  for (const Case& c : cases) EXPECT_EQ(helper::hashTableGet(table, c.key), c.value) << "key " << c.key;

  helper::hashTableSet(table, 20108, 0x9999);
  EXPECT_EQ(helper::hashTableGet(table, 20108), 0x9999);
  EXPECT_EQ(helper::hashTableGet(table, 2), 0x1111);

  // Next to the stored key 513 but never stored itself. A miss answers 0, which is why no case
  // above stores 0 as its value.
  EXPECT_EQ(helper::hashTableGet(table, 514), 0);
  // Tables are independent.
  EXPECT_EQ(helper::hashTableGet(other, 2), 0);
  helper::hashTableSet(other, 2, 42);
  EXPECT_EQ(helper::hashTableGet(other, 2), 42);
  EXPECT_EQ(helper::hashTableGet(table, 2), 0x1111);

  helper::destroyHashTable(other);
  helper::destroyHashTable(table);
}

TEST_F(HelperLibrary, HashTableKeepsEveryKeyAsItGrows) {
  void* table = helper::createHashTable(12);
  ASSERT_NE(table, nullptr);
  constexpr intptr_t kCount = 5000;
  // Keys spaced like heap addresses, which share their low bits.
  for (intptr_t i = 0; i < kCount; ++i) helper::hashTableSet(table, 0x100000 + i * 16, i + 1);
  // Replaces every second value once the table is full: for i = 2 the key 0x100020 goes from 3 to
  // -3, while i = 3 keeps 4. An update that added a second entry instead of finding the first
  // could leave the old value showing.
  for (intptr_t i = 0; i < kCount; i += 2) helper::hashTableSet(table, 0x100000 + i * 16, -(i + 1));
  // Mismatches are counted and checked once, so a broken table gives one failure rather than
  // thousands.
  intptr_t wrong = 0;
  for (intptr_t i = 0; i < kCount; ++i) {
    const intptr_t expected = i % 2 == 0 ? -(i + 1) : i + 1;
    if (helper::hashTableGet(table, 0x100000 + i * 16) != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // The first key past the last one stored: 0x100000 + 5000 * 16 = 0x113880.
  EXPECT_EQ(helper::hashTableGet(table, 0x100000 + kCount * 16), 0);
  helper::destroyHashTable(table);
}

TEST_F(HelperLibrary, DestroyedOrUnknownTableIsIgnored) {
  void* table = helper::createHashTable();
  ASSERT_NE(table, nullptr);
  helper::hashTableSet(table, 7, 70);
  helper::destroyHashTable(table);

  // A new table must not answer for the old handle.
  void* next = helper::createHashTable();
  ASSERT_NE(next, nullptr);
  // The same key with a different value, so an answer from the wrong table can be recognised: 70
  // belongs to the destroyed table, 71 to the new one.
  helper::hashTableSet(next, 7, 71);
  EXPECT_NE(next, table);

  EXPECT_EQ(helper::hashTableGet(table, 7), 0);
  // Storing through the dead handle must neither revive it nor reach the new table, which still
  // has to answer 71 below.
  helper::hashTableSet(table, 7, 72);
  EXPECT_EQ(helper::hashTableGet(table, 7), 0);
  helper::destroyHashTable(table);  // a second time: nothing
  EXPECT_EQ(helper::hashTableGet(next, 7), 71);

  // Values that were never tables, including readable and unreadable memory.
  int local = 0;
  // The last two addresses lie at the very bottom and the very top of the address space, so a
  // library that read through a handle to check it would fault there.
  for (void* bogus : {static_cast<void*>(nullptr), static_cast<void*>(&local), reinterpret_cast<void*>(0x10),
                      reinterpret_cast<void*>(~uintptr_t{0} - 7)}) {
    helper::hashTableSet(bogus, 7, 73);
    EXPECT_EQ(helper::hashTableGet(bogus, 7), 0);
    helper::destroyHashTable(bogus);
  }
  // Still 0, so none of the calls wrote through the address of a plain variable.
  EXPECT_EQ(local, 0);
  EXPECT_EQ(helper::hashTableGet(next, 7), 71);
  helper::destroyHashTable(next);
}

// ---------------------------------------------------------------------------

TEST_F(HelperLibrary, CreateObjectClonesTheRegisteredPrototype) {
  counters = {};
  Prototype label(2);
  ASSERT_EQ(helper::registerClass(label.object.ref(), "TESTLABEL", 2), 1);

  // Starts at a value no class here uses, so the 2 expected below must have been written by the
  // call.
  intptr_t type = -1;
  const intptr_t ref = helper::createObject("TESTLABEL", &type);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(counters.clones, 1);
  EXPECT_EQ(type, 2);
  EXPECT_NE(ref, label.object.ref());
  // Looked up now, because after destroyObject() the reference points into freed memory.
  TestObject* made = objectOf(ref);
  EXPECT_EQ(made->header.methods, &kTestMethods);
  EXPECT_EQ(made->payload, 2);

  // Without an out address the object is still made.
  const intptr_t second = helper::createObject("TESTLABEL", nullptr);
  ASSERT_NE(second, 0);
  EXPECT_EQ(counters.clones, 2);
  // Taken before the memset below, which clears selfPtr and with it the way from the reference to
  // the object.
  TestObject* secondObject = objectOf(second);

  helper::destroyObject(ref);
  ASSERT_EQ(counters.releases, 1);
  EXPECT_EQ(counters.released[0], made);

  // The engine zeroes a destroyed object's fields before the library frees it;
  // the release must still reach the right object.
  std::memset(secondObject, 0, sizeof(TestObject));
  // The method table pointer is zeroed as well, so neither the object nor its release method can
  // be found through the reference. The library has to remember both from the time it made the
  // object.
  helper::destroyObject(second);
  ASSERT_EQ(counters.releases, 2);
  EXPECT_EQ(counters.released[1], secondObject);
}

TEST_F(HelperLibrary, DestroyObjectIgnoresWhatTheLibraryDidNotMake) {
  counters = {};
  Prototype button(4);
  ASSERT_EQ(helper::registerClass(button.object.ref(), "TESTBUTTON", 4), 1);
  const intptr_t ref = helper::createObject("TESTBUTTON", nullptr);
  ASSERT_NE(ref, 0);

  helper::destroyObject(ref);
  ASSERT_EQ(counters.releases, 1);
  helper::destroyObject(ref);  // a second time
  // The prototype is on the stack; releasing it would hand delete an address that new never
  // returned.
  helper::destroyObject(button.object.ref());  // registered, but not made by the library
  int local = 0;
  helper::destroyObject(reinterpret_cast<intptr_t>(&local));
  helper::destroyObject(0);
  helper::destroyObject(0x10);
  EXPECT_EQ(counters.releases, 1);
  EXPECT_EQ(button.object.selfPtr, &button.object);
}

TEST_F(HelperLibrary, RegisteringANameAgainReplacesThePrototype) {
  counters = {};
  // Payload and type number are the same within each prototype, so both results below tell which
  // of the two was cloned.
  Prototype first(10), second(20);
  ASSERT_EQ(helper::registerClass(first.object.ref(), "TESTREPLACED", 10), 1);
  ASSERT_EQ(helper::registerClass(second.object.ref(), "TESTREPLACED", 20), 1);

  intptr_t type = 0;
  const intptr_t ref = helper::createObject("TESTREPLACED", &type);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(type, 20);
  EXPECT_EQ(objectOf(ref)->payload, 20);
  helper::destroyObject(ref);
  EXPECT_EQ(counters.releases, 1);
}

TEST_F(HelperLibrary, CreateObjectFailsWithoutAUsableClass) {
  counters = {};
  Prototype proto(5);
  // A refused registration answers 0 and must leave no class behind, which the first
  // createObject() below confirms.
  EXPECT_EQ(helper::registerClass(0, "TESTNULLREF", 5), 0);
  EXPECT_EQ(helper::registerClass(proto.object.ref(), nullptr, 5), 0);

  intptr_t type = -1;
  EXPECT_EQ(helper::createObject("TESTNULLREF", &type), 0);
  EXPECT_EQ(helper::createObject("NOSUCHCLASS", &type), 0);
  EXPECT_EQ(helper::createObject(nullptr, &type), 0);
  // Still the starting value: a failed creation leaves the out address untouched.
  EXPECT_EQ(type, -1);

  // Names are kept as given: the engine upper-cases them before it asks.
  ASSERT_EQ(helper::registerClass(proto.object.ref(), "TESTCASE", 5), 1);
  EXPECT_EQ(helper::createObject("TestCase", &type), 0);

  // A prototype whose fields were zeroed (destroyed) is not cloned.
  ASSERT_EQ(helper::registerClass(proto.object.ref(), "TESTZEROED", 5), 1);
  // Cleared after a successful registration, so the check has to happen when the object is
  // created, not when the class is registered.
  proto.object.selfPtr = nullptr;
  EXPECT_EQ(helper::createObject("TESTZEROED", &type), 0);
  EXPECT_EQ(type, -1);
  // None of the failures in this test got as far as calling the clone method.
  EXPECT_EQ(counters.clones, 0);
}

// ---------------------------------------------------------------------------

TEST_F(HelperLibrary, SetExtraDataAcceptsAnEmptyAndACountedBlock) {
  helper::setExtraData(nullptr);

  // A Bytes block: dimension word, byte count, then the bytes.
  struct {
    uint32_t dimension;
    uint32_t count;
    char bytes[8];
  } block = {1, 5, "extra"};
  // The address passed is that of the bytes, not of the block. The count 5 sits in the four bytes
  // just before it, and the dimension word before that.
  helper::setExtraData(block.bytes);
  // The library keeps its own copy: the engine's block may go right away.
  std::memset(&block, 0xcc, sizeof(block));
  // The memset left 0xcccccccc in the count, so it has to be set to 0 before the block can serve
  // as an empty one.
  block.count = 0;
  helper::setExtraData(block.bytes);
  helper::setExtraData(nullptr);

  // Called by ordinal to see the result itself: clearing the data with a null address also answers
  // 1.
  EXPECT_EQ(helper::call(helper::Ordinal::SetExtraData, {0}), 1);
}

// ---------------------------------------------------------------------------

TEST_F(HelperLibrary, WindowStylesAreAddedRemovedAndTested) {
  // Created with WS_POPUP alone and never shown, so the bits tried below start out clear.
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);

  struct Case {
    LONG_PTR bits;
    bool extended;
    int index;
  };
  const Case cases[] = {{WS_EX_LAYERED, true, GWL_EXSTYLE},
                        {WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, true, GWL_EXSTYLE},
                        {WS_CLIPCHILDREN, false, GWL_STYLE},
                        {WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, GWL_STYLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // The other style word is watched too, to prove that the extended flag selects one word and
    // leaves its neighbour alone.
    const int otherIndex = c.index == GWL_STYLE ? GWL_EXSTYLE : GWL_STYLE;
    // Reduced to 32 bits because WS_POPUP sets the top bit, and a sign-extended 64-bit result
    // would differ from the plain style value.
    const DWORD before = static_cast<DWORD>(GetWindowLongPtrW(hwnd, c.index));
    const DWORD otherBefore = static_cast<DWORD>(GetWindowLongPtrW(hwnd, otherIndex));
    // The bits must be clear beforehand, otherwise removing them could not bring back the earlier
    // style word.
    ASSERT_EQ(before & static_cast<DWORD>(c.bits), 0u);
    EXPECT_FALSE(helper::hasWindowStyle(hwnd, c.bits, c.extended));

    helper::addWindowStyle(hwnd, c.bits, c.extended);
    // Compares the whole word, so adding the bits must also keep those that were already there.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, c.index)), before | static_cast<DWORD>(c.bits));
    EXPECT_TRUE(helper::hasWindowStyle(hwnd, c.bits, c.extended));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, otherIndex)), otherBefore);

    helper::removeWindowStyle(hwnd, c.bits, c.extended);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, c.index)), before);
    EXPECT_FALSE(helper::hasWindowStyle(hwnd, c.bits, c.extended));
  }

  // Only all of the bits count.
  helper::addWindowStyle(hwnd, WS_EX_TOOLWINDOW, true);
  EXPECT_TRUE(helper::hasWindowStyle(hwnd, WS_EX_TOOLWINDOW, true));
  // The mask is 0x80 | 0x80000 = 0x80080 and only 0x80 is set. A test for any common bit would
  // wrongly answer true.
  EXPECT_FALSE(helper::hasWindowStyle(hwnd, WS_EX_TOOLWINDOW | WS_EX_LAYERED, true));
  // WS_POPUP is the top bit of the style word.
  EXPECT_TRUE(helper::hasWindowStyle(hwnd, WS_POPUP, false));

  // A bare comparison for zero bits would succeed even on a destroyed window, so the false answer
  // below shows that the window itself is checked.
  DestroyWindow(hwnd);
  // No longer a window.
  EXPECT_FALSE(helper::hasWindowStyle(hwnd, 0, false));
  // Called by ordinal to see the failure result: a destroyed window and a null one both answer 0.
  EXPECT_EQ(helper::call(helper::Ordinal::AddWindowStyle, {helper::arg(hwnd), WS_EX_LAYERED, 1}), 0);
  EXPECT_EQ(helper::call(helper::Ordinal::RemoveWindowStyle, {0, WS_EX_LAYERED, 1}), 0);
}
