// The class registry: the seventeen classes in their order, prototypes made
// by replaceable factories, and objects the helper library makes from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/core/ControlClassRegistry.h"
#include "tests/engine/core/CoreTestSupport.h"

using engine::Control;
using engine::ControlRef;
using core_test::RecordingControl;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Counts calls of releasePage. The test sets it to zero just before the destruction it wants to
// measure.
int pageReleases = 0;

void releasePage(void* object) noexcept {
  ++pageReleases;
  core_test::releaseRecording(object);
}

// Declared ahead because the table needs this function's address and the function's body needs the
// table.
intptr_t clonePage(void*) noexcept;

// The table is built once and then shared, so its address is stable. The test compares that
// address to prove that a page object kept this table.
const engine::ControlMethods& pageMethods() {
  static const engine::ControlMethods table = [] {
    engine::ControlMethods t = core_test::recordingMethods();
    t.object.release = &releasePage;
    t.object.clone = &clonePage;
    return t;
  }();
  return table;
}

// The argument is ignored: each call makes a fresh object with the page table and returns its
// reference. That is why the prototype factory can call it with null.
intptr_t clonePage(void*) noexcept {
  auto* copy = new RecordingControl;
  engine::adoptObject(copy, &pageMethods());
  return copy->ref;
}

ControlRef makePagePrototype() noexcept { return clonePage(nullptr); }

TEST(ControlClassRegistry, ListsTheSeventeenClassesInRegistrationOrder) {
  struct Expected {
    const char* name;
    int type;
  };
  // The numbers do not rise with the position, for example Link is 8 but comes after Edit with 9,
  // so order and number are checked separately.
  const Expected expected[] = {
      {"SysButton", 1}, {"Label", 2},     {"ImageBox", 3},     {"Button", 4},       {"CheckButton", 5},
      {"RadioButton", 6}, {"Edit", 9},    {"Link", 8},         {"Progress", 13},    {"ComboBox", 11},
      {"GroupBox", 10}, {"ScrollBar", 16}, {"ImageButton", 7}, {"ListBox", 12},     {"Page", 19},
      {"ThunderButton", 22}, {"ImageListButton", 23},
  };
  const auto classes = engine::controlClasses();
  // Must stop on a mismatch, since the loop indexes the expected array by the registry's size.
  ASSERT_EQ(classes.size(), std::size(expected));
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_STREQ(classes[i].name, expected[i].name) << i;
    EXPECT_EQ(engine::number(classes[i].type), expected[i].type) << expected[i].name;
    EXPECT_NE(classes[i].factory, nullptr);
  }
}

TEST(ControlClassRegistry, LibraryMakesObjectsFromPrototypesAndFreesThemWithTheirParent) {
  ASSERT_NE(core_test::EngineEnvironment::module(), nullptr);
  // A higher layer supplies its class before the engine starts.
  EXPECT_EQ(engine::setPrototypeFactory("page", &makePagePrototype), 1);
  // A name outside the registry is refused with 0, while "page" above was accepted for "Page"
  // regardless of case.
  EXPECT_EQ(engine::setPrototypeFactory("NoSuchClass", &makePagePrototype), 0);
  ASSERT_EQ(engine::registerControlClasses(), 17);

  intptr_t type = 0;
  const ControlRef label = engine::helper::createObject("LABEL", &type);
  ASSERT_NE(label, 0);
  EXPECT_EQ(type, 2);
  Control* plain = Control::fromRef(label);
  ASSERT_NE(plain, nullptr) << "a clone of a plain prototype is a live, bare Control";
  EXPECT_EQ(plain->created, 0);
  // Label had no factory set here, so its clone carries the base table and not the page's.
  EXPECT_EQ(&plain->methods(), &engine::controlMethods());
  EXPECT_EQ(engine::helper::createObject("NOSUCHCLASS", &type), 0);

  const ControlRef page = engine::helper::createObject("PAGE", &type);
  ASSERT_NE(page, 0);
  EXPECT_EQ(type, 19);
  auto* pageObject = static_cast<RecordingControl*>(Control::fromRef(page));
  ASSERT_NE(pageObject, nullptr);
  EXPECT_EQ(&pageObject->methods(), &pageMethods());

  core_test::TestHost host;
  core_test::ControlPool pool;
  RecordingControl* parent = pool.make(host.parentArg(), 0, 0, 100, 100);
  // By now type holds 19 from the page call, so both objects are created with the page's type
  // number.
  for (Control* made : {plain, static_cast<Control*>(pageObject)}) {
    // Set before createControl, because WM_CREATE is sent during that call and already reports it
    // in wParam.
    made->libraryOwned = 1;
    ASSERT_NE(engine::createControl(made, parent->ref, 0, 0, 50, 50, type, "Page"), 0);
  }
  EXPECT_EQ(pageObject->seen.front().wParam, 1u) << "WM_CREATE tells the class it is library-made";

  pageReleases = 0;
  // Destroying the parent takes both children with it. The checks below show that their references
  // are dead, and that asking the library to destroy them again yields 0.
  parent->destroy();
  EXPECT_EQ(pageReleases, 1) << "the library released the page through its own table";
  EXPECT_EQ(Control::fromRef(label), nullptr);
  EXPECT_EQ(engine::helper::call(engine::helper::Ordinal::DestroyObject, {label}), 0) << "already released";
  EXPECT_EQ(engine::helper::call(engine::helper::Ordinal::DestroyObject, {page}), 0) << "already released";

  EXPECT_EQ(engine::registerControlClasses(), 17) << "registering again reuses the prototypes";
}

}  // namespace
