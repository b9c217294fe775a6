// What each control class tells screen readers, and the window's accessible
// object as a client walks it: children in view, names without "&", the
// access key as shortcut, places on the screen, stable child ids, the
// default action through the click path, and Enter and Escape on the
// window's default and cancel buttons.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/ComboBox.h"
#include "engine/controls/Edit.h"
#include "engine/controls/Label.h"
#include "engine/controls/ListView.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/Accessible.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/engine/core/AccessibleTestSupport.h"

namespace {

using namespace engine;
using accessible_test::Child;
using accessible_test::utf8;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// Controls take their text as char strings, so a Chinese caption is converted to code page 936
// before it is passed in. The facts come back as wide strings, which is why the expected name of
// the same button is written as an L literal.
std::string ansi(const char8_t* utf8) { return testing_support::ansi936(utf8); }

// Shared by each control wired through countClicksOn, and it lives as long as the process. A test
// that reads it sets it to 0 first, or clicks from an earlier test would be counted too.
int clicks = 0;
intptr_t countClick(intptr_t) noexcept {
  ++clicks;
  return 0;
}

// A click routine with a user value: the counter it adds to.
intptr_t countInto(intptr_t* user, intptr_t) noexcept {
  // The routine gets a pointer to the stored user value, not the value itself. *user is the
  // counter's address, passed to onEvent as an intptr_t, so it is cast back to int* before the
  // increment. That int has to be alive for as long as clicks can arrive.
  ++*reinterpret_cast<int*>(*user);
  return 0;
}

// The routine is handed over as an untyped pointer, so the compiler does not check its signature
// against what the event calls.
template <class T>
void countClicksOn(T* control) {
  // The template keyword is needed because the type of control depends on T; without it the <
  // after onEvent would be parsed as a comparison.
  control->template onEvent<static_cast<int>(XM_CLICK)>(reinterpret_cast<const void*>(&countClick), 0);
}

// Makes one control of each class on a single host, then compares what describeControl says with
// one table row per control. buttonArgs and labelArgs are reused with only the text changed, so
// another field set here would carry over into the controls made after it.
TEST(AccessibleFacts, EachClassSaysWhatItIs) {
  core_test::TestHost host;
  Objects objects;
  const intptr_t parent = host.parentArg();
  ButtonArgs buttonArgs;
  buttonArgs.text = "&Save";
  const ControlRef button = objects.keep(newButton())->create(parent, 0, 0, 60, 20, buttonArgs);
  buttonArgs.text = "Keep";
  CheckButton* box = objects.keep(newCheckButton());
  const ControlRef check = box->create(parent, 0, 20, 60, 20, buttonArgs);
  // Checked before it is described, so the row expects STATE_SYSTEM_CHECKED and the action that
  // unchecks. The radio button below stays unchecked and shows the opposite wording.
  box->checked(1);
  buttonArgs.text = "One";
  const ControlRef radio = objects.keep(newRadioButton())->create(parent, 0, 40, 60, 20, buttonArgs);
  LabelArgs labelArgs;
  labelArgs.text = "Folder:";
  const ControlRef label = objects.keep(newLabel())->create(parent, 0, 60, 60, 20, labelArgs);
  labelArgs.text = "Terms";
  const ControlRef link = objects.keep(newLink())->create(parent, 0, 80, 60, 20, labelArgs);
  // The numbers 1 to 5 fill the colour arguments. No pixel is read in this test, so their values
  // do not matter.
  const ControlRef round = objects.keep(newRoundButton())
                               ->create(parent, 0, 100, 60, 20, ansi(u8"快速安装").c_str(), 1, 2, 3, 4, 5);
  EditCreateArgs editArgs;
  editArgs.parent = parent;
  editArgs.y = 120;
  editArgs.width = 100;
  editArgs.height = 24;
  editArgs.text = "secret";
  // The text "secret" is set on purpose: the row for this control expects an empty value, which
  // would prove nothing if the field were empty.
  editArgs.inputMode = EditMode::Password;
  const ControlRef password = objects.keep(newEdit())->create(editArgs);
  ProgressArgs progressArgs;
  // With a maximum of 200, position 50 is 50 / 200, so the value reads "25%". A maximum of 100
  // could not tell a percentage from the raw position.
  progressArgs.maximum = 200;
  Progress* bar = objects.keep(newProgress());
  const ControlRef progress = bar->create(parent, 0, 150, 100, 10, progressArgs);
  bar->position(50);
  ScrollBarArgs scrollArgs;
  const ControlRef scroll = objects.keep(newScrollBar())->create(parent, 0, 160, 100, 16, scrollArgs);
  const char* const items[] = {"Alpha", "Beta"};
  ComboBoxArgs comboArgs;
  comboArgs.itemTexts = items;
  comboArgs.selectedIndex = 2;  // items count from 1
  const ControlRef combo = objects.keep(newComboBox())->create(parent, 130, 110, 100, 24, comboArgs);
  ListViewArgs listArgs;
  const ControlRef list = objects.keep(newListView())->create(parent, 120, 0, 100, 100, listArgs);

  // One row per control. The states are compared as a whole word, so an extra bit fails the row
  // just as a missing one does.
  const struct {
    ControlRef control;
    long role;
    std::wstring name, value;
    uint32_t states;
    std::wstring action;
    // Whether the control handles Enter itself when it has the focus. The push buttons and the
    // link do; the check box and the radio button do not, so that Enter can go on to the window's
    // default button, as the KeyButtons test shows with real key messages.
    bool takesEnter;
  } expected[] = {
      {button, ROLE_SYSTEM_PUSHBUTTON, L"Save", L"", STATE_SYSTEM_FOCUSABLE, L"按下", true},
      {check, ROLE_SYSTEM_CHECKBUTTON, L"Keep", L"", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, L"取消选中", false},
      {radio, ROLE_SYSTEM_RADIOBUTTON, L"One", L"", STATE_SYSTEM_FOCUSABLE, L"选择", false},
      {label, ROLE_SYSTEM_STATICTEXT, L"Folder:", L"", STATE_SYSTEM_READONLY, L"", false},
      {link, ROLE_SYSTEM_LINK, L"Terms", L"", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED, L"跳转", true},
      {round, ROLE_SYSTEM_PUSHBUTTON, L"快速安装", L"", STATE_SYSTEM_FOCUSABLE, L"按下", true},
      // No value for a password: what it holds is not read out.
      {password, ROLE_SYSTEM_TEXT, L"", L"", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PROTECTED, L"", false},
      // The class's defaults put a bar in the tab order.
      {progress, ROLE_SYSTEM_PROGRESSBAR, L"", L"25%", STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE, L"", false},
      {scroll, ROLE_SYSTEM_SCROLLBAR, L"", L"0", STATE_SYSTEM_FOCUSABLE, L"", false},
      {combo, ROLE_SYSTEM_COMBOBOX, L"", L"Beta",
       STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_COLLAPSED, L"打开", false},
      {list, ROLE_SYSTEM_LIST, L"", L"", STATE_SYSTEM_FOCUSABLE, L"", false},
  };
  for (const auto& e : expected) {
    // The creates above are not checked one by one, so a zero reference is caught here before
    // describeControl is given it. ASSERT ends the test, so the rows after it are not compared.
    ASSERT_NE(e.control, 0);
    const AccessibleFacts facts = describeControl(e.control);
    // Several rows have an empty name, so the role number is added to tell which row failed.
    const std::string row = utf8(e.name) + " role " + std::to_string(e.role);
    EXPECT_EQ(facts.role, e.role) << row;
    EXPECT_EQ(facts.name, e.name) << row;
    EXPECT_EQ(facts.value, e.value) << row;
    EXPECT_EQ(facts.states, e.states) << row;
    EXPECT_EQ(facts.defaultAction, e.action) << row;
    EXPECT_EQ(facts.takesEnter, e.takesEnter) << row;
  }

  // A disabled control is unavailable and cannot take the focus; a hidden
  // one is invisible.
  Control::fromRef(button)->disabled(1);
  // Comparing the whole word also proves that STATE_SYSTEM_FOCUSABLE has gone, not just that the
  // unavailable bit was added.
  EXPECT_EQ(describeControl(button).states, static_cast<uint32_t>(STATE_SYSTEM_UNAVAILABLE));
  Control::fromRef(label)->visible(0);
  // Only the one bit is tested here; the label's other states may stay as they were.
  EXPECT_TRUE(describeControl(label).states & STATE_SYSTEM_INVISIBLE);
}

// Five controls are made and three are expected. Each of the two left out has a single reason to
// be missing, so a failure points at one rule.
TEST(AccessibleObject, ChildrenAreTheControlsInViewWithStableIds) {
  // Declared first so that it is destroyed last: the ComPtr below releases its object while this
  // scope still stands.
  accessible_test::ComScope com;
  core_test::TestHost host;
  Objects objects;
  const intptr_t parent = host.parentArg();
  LabelArgs labelArgs;
  // The edit field is given no name of its own. Its text "Ann" is reported as its value, while its
  // name comes from this label.
  labelArgs.text = "Name:";
  objects.keep(newLabel())->create(parent, 10, 10, 60, 20, labelArgs);
  EditCreateArgs editArgs;
  editArgs.parent = parent;
  editArgs.x = 10;
  editArgs.y = 36;
  editArgs.width = 120;
  editArgs.height = 24;
  editArgs.text = "Ann";
  Edit* edit = objects.keep(newEdit());
  const ControlRef field = edit->create(editArgs);
  ButtonArgs buttonArgs;
  buttonArgs.text = "&Go";
  Button* go = objects.keep(newButton());
  const ControlRef goRef = go->create(parent, 10, 70, 60, 24, buttonArgs);
  buttonArgs.text = "Hidden";
  Button* hidden = objects.keep(newButton());
  hidden->create(parent, 80, 70, 60, 24, buttonArgs);
  // The button lies inside the window beside "Go", so only its visibility can keep it out of the
  // list.
  hidden->visible(0);
  buttonArgs.text = "Outside";
  objects.keep(newButton())->create(parent, 1000, 70, 60, 24, buttonArgs);

  accessible_test::ComPtr<IAccessible> object = accessible_test::accessibleOf(host.hwnd);
  ASSERT_NE(object.Get(), nullptr) << "WM_GETOBJECT gave no accessible object";
  const std::vector<Child> children = accessible_test::childrenOf(object.Get());
  // ASSERT rather than EXPECT, because the checks below index elements 0 to 2.
  ASSERT_EQ(children.size(), 3u) << "the hidden button and the one out of the window are not children";
  // The controls were made from top to bottom, at y 10, 36 and 70, so creation order and screen
  // order agree here and the test does not tell which of them decides the order.
  EXPECT_EQ(children[0].role, ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(children[0].name, L"Name:");
  EXPECT_EQ(children[1].role, ROLE_SYSTEM_TEXT);
  EXPECT_EQ(children[1].name, L"Name:") << "a field is named by the caption above it";
  EXPECT_EQ(children[1].value, L"Ann");
  EXPECT_EQ(children[2].name, L"Go");
  EXPECT_EQ(children[2].shortcut, L"Alt+G");
  EXPECT_EQ(children[2].id, accessibleChildId(goRef));

  // The place on the screen, and the child found there.
  long left = 0, top = 0, width = 0, height = 0;
  // ASSERT, because the hit test further down uses the left and top filled in here.
  ASSERT_EQ(object->accLocation(&left, &top, &width, &height, accessible_test::child(children[2].id)), S_OK);
  // absLeft and absTop are client coordinates, while accLocation answers in screen pixels, so the
  // point is converted in place before the two are compared.
  POINT origin{go->absLeft, go->absTop};
  ClientToScreen(host.hwnd, &origin);
  EXPECT_EQ(left, origin.x);
  EXPECT_EQ(top, origin.y);
  EXPECT_EQ(width, 60);
  EXPECT_EQ(height, 24);
  VARIANT hit;
  // Five pixels in from the corner is well inside the 60 x 24 button. VT_I4 means the answer is a
  // child id rather than an object of its own.
  ASSERT_EQ(object->accHitTest(left + 5, top + 5, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, children[2].id);
  VARIANT next;
  ASSERT_EQ(object->accNavigate(NAVDIR_NEXT, accessible_test::child(children[1].id), &next), S_OK);
  EXPECT_EQ(next.lVal, children[2].id);

  // The ids stay: a control made since does not move them, and a destroyed
  // control's id names nothing.
  buttonArgs.text = "Later";
  // This button is in view, so the count goes from 3 to 4, while the field keeps the id that was
  // read before it was made.
  objects.keep(newButton())->create(parent, 150, 10, 60, 24, buttonArgs);
  EXPECT_EQ(accessibleChildId(field), children[1].id);
  EXPECT_EQ(accessible_test::childrenOf(object.Get()).size(), 4u);
  go->destroy();
  // Starts as null so that the SysFreeString below is valid whether or not the call fills it in;
  // freeing a null BSTR does nothing.
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(accessible_test::child(children[2].id), &name), E_INVALIDARG);
  SysFreeString(name);
}

// accDoDefaultAction only asks for the click and returns; the click itself arrives while messages
// are pumped. So each check of the counter comes after a pump, and the state change is looked for
// in the recorded events.
TEST(AccessibleObject, DefaultActionClicksAsTheKeyboardDoes) {
  accessible_test::ComScope com;
  core_test::TestHost host;
  Objects objects;
  ButtonArgs args;
  args.text = "Keep";
  CheckButton* box = objects.keep(newCheckButton());
  const ControlRef check = box->create(host.parentArg(), 10, 10, 80, 20, args);
  countClicksOn(box);
  accessible_test::ComPtr<IAccessible> object = accessible_test::accessibleOf(host.hwnd);
  ASSERT_NE(object.Get(), nullptr);
  // Set up before the action, since events raised before the hook is in place are not recorded.
  accessible_test::EventRecorder events;
  ASSERT_TRUE(events.hooked());
  clicks = 0;

  const long id = accessibleChildId(check);
  ASSERT_EQ(object->accDoDefaultAction(accessible_test::child(id)), S_OK);
  // The click comes once the client's call has returned.
  accessible_test::pump(200);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(box->checked(std::nullopt), 1) << "the box toggled as a click toggles it";
  // The event carries the same child id that accessibleChildId gives, so a client can match it to
  // the child it already knows.
  EXPECT_TRUE(events.saw(EVENT_OBJECT_STATECHANGE, host.hwnd, id));

  // A disabled control does nothing.
  box->disabled(1);
  // S_FALSE still passes SUCCEEDED, so a caller has to compare with S_OK to learn that nothing was
  // done. The pump after it gives a late click time to show up.
  EXPECT_EQ(object->accDoDefaultAction(accessible_test::child(id)), S_FALSE);
  accessible_test::pump(100);
  EXPECT_EQ(clicks, 1);
}

// The counters are not reset between the steps, so each expectation is a running total: okClicks
// reaches 1 at the second Enter and has to stay 1 to the end.
TEST(KeyButtons, EnterGoesToTheDefaultButtonUnlessTheFocusedControlTakesIt) {
  core_test::TestHost host;
  Objects objects;
  const intptr_t parent = host.parentArg();
  ButtonArgs args;
  args.text = "Box";
  CheckButton* box = objects.keep(newCheckButton());
  box->create(parent, 10, 10, 80, 20, args);
  args.text = "Other";
  Button* other = objects.keep(newButton());
  other->create(parent, 10, 40, 80, 20, args);
  args.text = "OK";
  Button* ok = objects.keep(newButton());
  ok->create(parent, 10, 70, 80, 20, args);
  args.text = "Cancel";
  Button* cancel = objects.keep(newButton());
  cancel->create(parent, 100, 70, 80, 20, args);
  int okClicks = 0, otherClicks = 0, cancelClicks = 0, boxClicks = 0;
  auto counted = [&](Button* b, int* n) {
    // Each button gets the address of its own counter as the user value, which countInto adds to.
    b->onEvent<static_cast<int>(XM_CLICK)>(reinterpret_cast<const void*>(&countInto), reinterpret_cast<intptr_t>(n));
  };
  counted(ok, &okClicks);
  counted(other, &otherClicks);
  counted(cancel, &cancelClicks);
  counted(box, &boxClicks);
  // SendMessageW returns after the window procedure has handled the key, so the counters can be
  // read straight away without pumping messages.
  auto press = [&](WPARAM key) { SendMessageW(host.hwnd, WM_KEYDOWN, key, 0); };

  // Without default buttons, Enter clicks whatever has the focus.
  box->setFocus();
  press(VK_RETURN);
  EXPECT_EQ(boxClicks, 1);
  EXPECT_EQ(box->checked(std::nullopt), 1);

  // From here on Enter belongs to the OK button and Escape to Cancel. The focus stays on the check
  // box, so the next Enter differs from the first one only in these two calls.
  host.host->setKeyButton(ok->ref, VK_RETURN);
  host.host->setKeyButton(cancel->ref, VK_ESCAPE);
  // A check box leaves Enter to the default button.
  press(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(boxClicks, 1);
  // A button takes its own Enter.
  other->setFocus();
  press(VK_RETURN);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(okClicks, 1);
  // Escape presses the cancel button.
  press(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  // A disabled default button is not pressed, and Enter does nothing else.
  ok->disabled(1);
  box->setFocus();
  press(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(boxClicks, 1);
  // The first Enter left the box checked. Had this one reached the box, it would have toggled it
  // back to 0.
  EXPECT_EQ(box->checked(std::nullopt), 1);
}

}  // namespace
