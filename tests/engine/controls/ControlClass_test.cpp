// What every control class shares: controls the helper library makes are
// freed with their parent, downcasts from a reference check the class, and
// forms of a class are recognised however many there are.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/Edit.h"
#include "engine/controls/Label.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/support/ResourceUsage.h"

using core_test::TestHost;
using engine::Control;
using engine::ControlRef;
using engine::Edit;

namespace {

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// The classes the library makes objects of here, as initEngine registers them.
class LibraryClassesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char scrollBar[] = "SCROLLBAR";
    ASSERT_EQ(engine::helper::registerClass(engine::makeScrollBarPrototype(), scrollBar,
                                            engine::number(engine::TypeNumber::ScrollBar)),
              1);
    char label[] = "LABEL";
    ASSERT_EQ(
        engine::helper::registerClass(engine::makeLabelPrototype(), label, engine::number(engine::TypeNumber::Label)),
        1);
  }
};
::testing::Environment* const kLibraryClasses = ::testing::AddGlobalTestEnvironment(new LibraryClassesEnvironment);

class ControlClassTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(core_test::EngineEnvironment::module(), nullptr); }
  TestHost host;
};

// Multi-line Edits with both bars: each makes its two ScrollBars through the
// library as its children. Made and destroyed in batches of the same size,
// so that the tables that grow with the number of live objects reach the
// same size in the warm-up round as in the measured one.
constexpr int kEditBatch = 50;

void editRound(const TestHost& host, int count) {
  std::vector<Edit*> edits;
  for (int i = 0; i < count; ++i) {
    Edit* e = engine::newEdit();
    ASSERT_NE(e, nullptr);
    edits.push_back(e);
    engine::EditCreateArgs args;
    args.parent = host.parentArg();
    args.width = 120;
    args.height = 60;
    args.multiLine = true;
    args.scrollBars = 3;
    args.text = "line";
    ASSERT_NE(e->create(args), 0);
    ASSERT_NE(e->vScrollBar, 0);
    ASSERT_NE(e->hScrollBar, 0);
  }
  for (Edit* e : edits) {
    const ControlRef bar = e->vScrollBar;
    e->destroy();
    EXPECT_EQ(Control::fromRef(bar), nullptr);
    e->header.methods->release(e);
  }
}

TEST_F(ControlClassTest, ThousandEditsGiveTheirLibraryMadeBarsBack) {
  editRound(host, kEditBatch);
  const testing_support::Usage before = testing_support::measureUsage();
  const size_t slots = engine::refSlotsUsed();
  for (int made = 0; made < 1000; made += kEditBatch) editRound(host, kEditBatch);
  testing_support::expectSameUsage(before, testing_support::measureUsage());
  // What is allowed to stay: one reference slot for each object made, outside
  // the heaps (an Edit and its two bars).
  EXPECT_EQ(engine::refSlotsUsed() - slots, 3000u);
}

// A Label the library made, holding library-made Labels two levels deep:
// destroying it frees the whole tree.
ControlRef libraryLabel(intptr_t parent, int x) {
  const ControlRef ref = engine::helper::createObject("LABEL", nullptr);
  engine::Label* label = engine::controlAs<engine::Label>(ref);
  if (!label) return 0;
  engine::LabelArgs args;
  args.text = "made by the library";
  return label->create(parent, x, 0, 40, 20, args);
}

void libraryTreeRound(const TestHost& host) {
  const ControlRef root = libraryLabel(host.parentArg(), 0);
  ASSERT_NE(root, 0);
  for (int i = 0; i < 10; ++i) {
    const ControlRef child = libraryLabel(root, i);
    ASSERT_NE(child, 0);
    ASSERT_NE(libraryLabel(child, 0), 0);
  }
  Control::fromRef(root)->destroy();
  engine::helper::destroyObject(root);
}

TEST_F(ControlClassTest, ControlsTheLibraryMadeAreFreedWithTheirParent) {
  libraryTreeRound(host);
  const testing_support::Usage before = testing_support::measureUsage();
  for (int round = 0; round < 20; ++round) libraryTreeRound(host);
  testing_support::expectSameUsage(before, testing_support::measureUsage(), false);
}

// Records given texts, fonts and string formats but never created, then
// released: what they were given goes with them.
void uncreatedRound() {
  engine::Label* label = engine::newLabel();
  ASSERT_NE(label, nullptr);
  label->title("a title that is never shown");
  label->setTooltip("a tooltip that is never shown");
  label->font(engine::createFont("Arial", 14.0f, 0));
  label->stringFormat(engine::createStringFormat(0));
  label->header.methods->release(label);

  engine::Button* button = engine::newButton();
  ASSERT_NE(button, nullptr);
  button->className("NeverMade");
  button->stringFormat(engine::createStringFormat(0));
  button->header.methods->release(button);
}

TEST_F(ControlClassTest, RecordsNeverCreatedFreeWhatTheyWereGiven) {
  uncreatedRound();
  const testing_support::Usage before = testing_support::measureUsage();
  for (int round = 0; round < 20; ++round) uncreatedRound();
  testing_support::expectSameUsage(before, testing_support::measureUsage());
}

// A reference reaches a class's record or table only when it names a control
// of that class or of a class derived from it.
TEST_F(ControlClassTest, DowncastsCheckTheClass) {
  engine::Label* label = engine::newLabel();
  engine::Link* link = engine::newLink();
  engine::Button* button = engine::newButton();
  engine::CheckButton* check = engine::newCheckButton();
  engine::RoundButton2* rounded = engine::newRoundButton2Rounded();
  engine::RoundButton2* square = engine::newRoundButton2Square();
  engine::Progress* progress = engine::newProgress();
  const std::array<Control*, 7> all = {label, link, button, check, rounded, square, progress};
  for (Control* c : all) ASSERT_NE(c, nullptr);

  const struct {
    Control* object;
    bool label, link, button, roundButton2;
  } cases[] = {
      {label, true, false, false, false},   {link, true, true, false, false},
      {button, false, false, true, false},  {check, false, false, true, false},
      {rounded, false, false, false, true}, {square, false, false, false, true},
      {progress, false, false, false, false},
  };
  for (const auto& c : cases) {
    const ControlRef ref = c.object->ref;
    EXPECT_EQ(engine::controlAs<engine::Label>(ref) != nullptr, c.label) << c.object->recordClass->name;
    EXPECT_EQ(engine::controlAs<engine::Link>(ref) != nullptr, c.link) << c.object->recordClass->name;
    EXPECT_EQ(engine::controlAs<engine::Button>(ref) != nullptr, c.button) << c.object->recordClass->name;
    EXPECT_EQ(engine::controlAs<engine::RoundButton2>(ref) != nullptr, c.roundButton2)
        << c.object->recordClass->name;
    EXPECT_EQ(engine::controlAs<Control>(ref), c.object);
    EXPECT_EQ(engine::methodsAs<engine::Label>(ref) != nullptr, c.label);
  }

  // The Label's own entries on a control of another class do nothing.
  const auto* labelTable = reinterpret_cast<const engine::LabelMethods*>(engine::labelMethods());
  EXPECT_EQ(labelTable->textWide(button->ref, L"not a label"), nullptr);
  EXPECT_EQ(labelTable->textColor(progress->ref, 0xFF112233u), 0u);
  EXPECT_STREQ(labelTable->textWide(link->ref, L"a link is a label"), L"a link is a label");

  for (Control* c : all) c->header.methods->release(c);
}

// Every form of the Edit (a table copied from the Edit's and changed) is an
// Edit, for as long as its Edits live: there is no limit to their number.
TEST_F(ControlClassTest, EditFormsAreAllRecognised) {
  std::vector<engine::EditMethods> forms(12, engine::editMethods());
  std::vector<Edit*> edits;
  for (engine::EditMethods& form : forms) {
    form.adjustTextRect = [](ControlRef, RECT* rect, int) noexcept {
      if (rect) rect->left += 3;
    };
    Edit* e = engine::newEdit(&form);
    ASSERT_NE(e, nullptr);
    edits.push_back(e);
    engine::EditCreateArgs args;
    args.parent = host.parentArg();
    args.width = 100;
    args.height = 24;
    ASSERT_NE(e->create(args), 0);
    EXPECT_EQ(Edit::fromRef(e->ref), e);
    EXPECT_EQ(form.text(e->ref, "form"), "form");
  }
  for (Edit* e : edits) e->header.methods->release(e);
}

}  // namespace
