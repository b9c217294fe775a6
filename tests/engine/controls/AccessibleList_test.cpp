// A list view's rows and a combo box as screen readers get them: the list is
// an object of its own whose children are its rows (names, states, places,
// selection through accSelect, the events, the default action), numbers of
// rows that are gone and a list that is gone give errors; the combo box
// tells its value and whether it is open, and its default action opens and
// closes its list, whose rows are read the same way.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls/ComboBox.h"
#include "engine/controls/ListView.h"
#include "engine/core/Accessible.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/engine/controls/ListViewTestSupport.h"
#include "tests/engine/core/AccessibleTestSupport.h"

namespace {

using namespace engine;
using accessible_test::Child;
using accessible_test::utf8;
using accessible_test::ComPtr;
using accessible_test::child;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);
::testing::Environment* const kBarEnvironment =
    ::testing::AddGlobalTestEnvironment(new listview_test::ScrollBarClassEnvironment);

// The object a client gets for a control with items: through the window's
// object, as clients walking the tree reach it.
ComPtr<IAccessible> itemsObject(IAccessible* window, ControlRef control) {
  ComPtr<IAccessible> object;
  ComPtr<IDispatch> dispatch;
  if (!window || window->get_accChild(child(accessibleChildId(control)), dispatch.GetAddressOf()) != S_OK ||
      !dispatch) {
    return object;
  }
  dispatch.As(&object);
  return object;
}

// The object WM_GETOBJECT answers for an object id, as a client handling an
// event about a row asks for it.
ComPtr<IAccessible> objectById(HWND window, long id) {
  ComPtr<IAccessible> object;
  if (accessible_test::oleAcc().fromWindow) {
    accessible_test::oleAcc().fromWindow(window, static_cast<DWORD>(id), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(object.GetAddressOf()));
  }
  return object;
}

long roleOf(IAccessible* object, long id) {
  VARIANT role;
  VariantInit(&role);
  return SUCCEEDED(object->get_accRole(child(id), &role)) && role.vt == VT_I4 ? role.lVal : -1;
}

long statesOf(IAccessible* object, long id) {
  VARIANT state;
  VariantInit(&state);
  return SUCCEEDED(object->get_accState(child(id), &state)) && state.vt == VT_I4 ? state.lVal : -1;
}

// The selection a list object reports, as row numbers.
std::vector<long> selectionOf(IAccessible* object) {
  std::vector<long> rows;
  VARIANT selection;
  VariantInit(&selection);
  if (object->get_accSelection(&selection) != S_OK) return rows;
  if (selection.vt == VT_I4) rows.push_back(selection.lVal);
  if (selection.vt == VT_UNKNOWN && selection.punkVal) {
    ComPtr<IEnumVARIANT> list;
    if (SUCCEEDED(selection.punkVal->QueryInterface(__uuidof(IEnumVARIANT),
                                                    reinterpret_cast<void**>(list.GetAddressOf())))) {
      VARIANT one;
      ULONG got = 0;
      while (list->Next(1, &one, &got) == S_OK && got == 1) {
        if (one.vt == VT_I4) rows.push_back(one.lVal);
      }
    }
  }
  VariantClear(&selection);
  return rows;
}

int itemClicks = 0;
int lastItemClicked = 0;
intptr_t countItemClick(ControlRef, intptr_t row, intptr_t, intptr_t, intptr_t) noexcept {
  ++itemClicks;
  lastItemClicked = static_cast<int>(row);
  return 0;
}

int selChanges = 0;
intptr_t countSelChange(ControlRef, intptr_t, intptr_t) noexcept {
  ++selChanges;
  return 0;
}

// A window with two lists: `names` (one selection, two columns, more rows
// than fit) and `boxes` (check boxes, several selected rows).
struct ListWindow {
  core_test::TestHost host;
  Objects objects;
  ListView* names = nullptr;
  ListView* boxes = nullptr;

  ListWindow() {
    ListViewArgs args;
    names = objects.keep(newListView());
    names->create(host.parentArg(), 10, 10, 160, 100, args);
    names->insertColumnWide(0, L"名称", 90, std::nullopt, 0);
    names->insertColumnWide(0, L"大小", 60, std::nullopt, 0);
    const wchar_t* const rows[][2] = {{L"Alpha", L"3 KB"}, {L"Beta", L""}, {L"Gamma", L"7 KB"}};
    for (const auto& row : rows) {
      const int at = names->insertRowWide(0, row[0], {});
      names->setCellTextWide(at, 2, row[1], 0, true);
    }
    for (int i = 4; i <= 12; ++i) names->insertRowWide(0, (L"Row " + std::to_wstring(i)).c_str(), {});
    args.checkBoxes = true;
    args.singleSelection = false;
    boxes = objects.keep(newListView());
    boxes->create(host.parentArg(), 200, 10, 160, 120, args);
    boxes->insertColumnWide(0, L"", 150, std::nullopt, 0);
    for (const wchar_t* text : {L"One", L"Two", L"Three"}) boxes->insertRowWide(0, text, {});
  }
};

// ---- The rows ----

TEST(AccessibleList, RowsAreListItemsWithTheirNamesStatesAndPlaces) {
  accessible_test::ComScope com;
  ListWindow w;
  w.names->selectedRow(2);
  w.boxes->setChecked(2, 1);
  w.boxes->addToSelection(1);
  w.boxes->addToSelection(3);

  ComPtr<IAccessible> window = accessible_test::accessibleOf(w.host.hwnd);
  ASSERT_NE(window.Get(), nullptr);
  const std::vector<Child> top = accessible_test::childrenOf(window.Get());
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].role, ROLE_SYSTEM_LIST);
  EXPECT_EQ(top[1].states & STATE_SYSTEM_MULTISELECTABLE, STATE_SYSTEM_MULTISELECTABLE);
  ComPtr<IAccessible> names = itemsObject(window.Get(), w.names->ref);
  ComPtr<IAccessible> boxes = itemsObject(window.Get(), w.boxes->ref);
  ASSERT_NE(names.Get(), nullptr) << "a list is an object of its own";
  ASSERT_NE(boxes.Get(), nullptr);
  EXPECT_EQ(roleOf(names.Get(), CHILDID_SELF), ROLE_SYSTEM_LIST);
  ComPtr<IDispatch> parent;
  ASSERT_EQ(names->get_accParent(parent.GetAddressOf()), S_OK);
  ComPtr<IAccessible> parentObject;
  ASSERT_TRUE(SUCCEEDED(parent.As(&parentObject)));
  EXPECT_EQ(roleOf(parentObject.Get(), CHILDID_SELF), ROLE_SYSTEM_CLIENT);

  const long base = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
  const long multi = base | STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE;
  const long away = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  const struct {
    IAccessible* list;
    size_t row;
    std::wstring name, description;
    long states;
  } expected[] = {
      {names.Get(), 1, L"Alpha", L"大小: 3 KB", base},
      {names.Get(), 2, L"Beta", L"", base | STATE_SYSTEM_SELECTED},
      {names.Get(), 3, L"Gamma", L"大小: 7 KB", base},
      {names.Get(), 12, L"Row 12", L"", base | away},  // scrolled out of view
      {boxes.Get(), 1, L"One", L"", multi | STATE_SYSTEM_SELECTED},
      {boxes.Get(), 2, L"Two", L"", multi | STATE_SYSTEM_CHECKED},
      {boxes.Get(), 3, L"Three", L"", multi | STATE_SYSTEM_SELECTED},
  };
  const std::vector<Child> nameRows = accessible_test::childrenOf(names.Get());
  const std::vector<Child> boxRows = accessible_test::childrenOf(boxes.Get());
  ASSERT_EQ(nameRows.size(), 12u);
  ASSERT_EQ(boxRows.size(), 3u);
  for (const auto& e : expected) {
    const Child& row = (e.list == names.Get() ? nameRows : boxRows)[e.row - 1];
    const std::string label = utf8(e.name);
    EXPECT_EQ(row.id, static_cast<long>(e.row)) << label;
    EXPECT_EQ(row.role, ROLE_SYSTEM_LISTITEM) << label;
    EXPECT_EQ(row.name, e.name) << label;
    EXPECT_EQ(row.states, e.states) << label;
    EXPECT_EQ(row.action, L"") << label << ": nothing acts on the rows' clicks";
    const std::wstring description =
        accessible_test::textOf([&](BSTR* text) { return e.list->get_accDescription(child(row.id), text); });
    EXPECT_EQ(description, e.description) << label;
  }
  EXPECT_EQ(selectionOf(names.Get()), std::vector<long>{2});
  EXPECT_EQ(selectionOf(boxes.Get()), (std::vector<long>{1, 3}));

  // A row's place on the screen, and the row found there.
  long left = 0, topEdge = 0, width = 0, height = 0;
  ASSERT_EQ(names->accLocation(&left, &topEdge, &width, &height, child(2)), S_OK);
  POINT origin{w.names->absLeft + static_cast<int>(w.names->rowsArea.X),
               w.names->absTop + static_cast<int>(w.names->rowsArea.Y) + w.names->rowHeight};
  ClientToScreen(w.host.hwnd, &origin);
  EXPECT_EQ(left, origin.x);
  EXPECT_EQ(topEdge, origin.y);
  EXPECT_EQ(height, w.names->rowHeight);
  EXPECT_GE(width, 150);
  VARIANT hit;
  ASSERT_EQ(names->accHitTest(left + 5, topEdge + height / 2, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, 2);
  // The window finds the list's object there.
  ASSERT_EQ(window->accHitTest(left + 5, topEdge + height / 2, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  VariantClear(&hit);
  VARIANT next;
  ASSERT_EQ(names->accNavigate(NAVDIR_NEXT, child(2), &next), S_OK);
  EXPECT_EQ(next.lVal, 3);

  // Scrolled to the end, the last row is in view and the first is not.
  w.names->ensureVisible(12);
  EXPECT_EQ(statesOf(names.Get(), 12) & away, 0);
  EXPECT_EQ(statesOf(names.Get(), 1) & away, away);
}

TEST(AccessibleList, AccSelectFollowsTheSelectionModeAndRaisesEvents) {
  accessible_test::ComScope com;
  ListWindow w;
  w.names->onEvent<XM_SELCHANGE>(reinterpret_cast<const void*>(&countSelChange), 0);
  ComPtr<IAccessible> window = accessible_test::accessibleOf(w.host.hwnd);
  ComPtr<IAccessible> names = itemsObject(window.Get(), w.names->ref);
  ComPtr<IAccessible> boxes = itemsObject(window.Get(), w.boxes->ref);
  ASSERT_NE(names.Get(), nullptr);
  ASSERT_NE(boxes.Get(), nullptr);
  accessible_test::EventRecorder events;
  ASSERT_TRUE(events.hooked());
  const HWND hwnd = w.host.hwnd;
  const long namesId = accessibleChildId(w.names->ref);
  const long boxesId = accessibleChildId(w.boxes->ref);
  selChanges = 0;

  // One selection: taking it selects the row as a press does.
  ASSERT_EQ(names->accSelect(SELFLAG_TAKESELECTION, child(3)), S_OK);
  EXPECT_EQ(w.names->selectedRow(std::nullopt), 3);
  EXPECT_EQ(selChanges, 1) << "the program hears of it as of a press";
  EXPECT_EQ(statesOf(names.Get(), 3) & STATE_SYSTEM_SELECTED, STATE_SYSTEM_SELECTED);
  // Adding to or removing from a single selection is not possible.
  EXPECT_EQ(names->accSelect(SELFLAG_ADDSELECTION, child(1)), E_INVALIDARG);
  EXPECT_EQ(names->accSelect(SELFLAG_REMOVESELECTION, child(3)), E_INVALIDARG);
  EXPECT_EQ(names->accSelect(SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION, child(1)), E_INVALIDARG);
  EXPECT_EQ(w.names->selectedRow(std::nullopt), 3);
  // Taking the focus there moves the selection with it, and the list has the focus.
  ASSERT_EQ(names->accSelect(SELFLAG_TAKEFOCUS, child(1)), S_OK);
  EXPECT_EQ(w.names->selectedRow(std::nullopt), 1);
  EXPECT_EQ(w.host.host->focusedControl, w.names->ref);
  VARIANT focus;
  ASSERT_EQ(names->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, 1);
  EXPECT_EQ(statesOf(names.Get(), 1) & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED);
  EXPECT_EQ(statesOf(names.Get(), 3) & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED), 0);
  // The window's focus is the list's object, whose focus is the row.
  VARIANT windowFocus;
  ASSERT_EQ(window->get_accFocus(&windowFocus), S_OK);
  ASSERT_EQ(windowFocus.vt, VT_DISPATCH);
  ComPtr<IAccessible> focusedList;
  ASSERT_TRUE(SUCCEEDED(windowFocus.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                             reinterpret_cast<void**>(focusedList.GetAddressOf()))));
  VariantClear(&windowFocus);
  ASSERT_EQ(focusedList->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.lVal, 1);

  // Several selected rows: added and removed one by one.
  ASSERT_EQ(boxes->accSelect(SELFLAG_TAKESELECTION, child(1)), S_OK);
  ASSERT_EQ(boxes->accSelect(SELFLAG_ADDSELECTION, child(3)), S_OK);
  EXPECT_EQ(selectionOf(boxes.Get()), (std::vector<long>{1, 3}));
  ASSERT_EQ(boxes->accSelect(SELFLAG_REMOVESELECTION, child(1)), S_OK);
  EXPECT_EQ(selectionOf(boxes.Get()), std::vector<long>{3});
  // The focus alone moves the current row and leaves the selection.
  ASSERT_EQ(boxes->accSelect(SELFLAG_TAKEFOCUS, child(2)), S_OK);
  EXPECT_EQ(selectionOf(boxes.Get()), std::vector<long>{3});
  EXPECT_EQ(statesOf(boxes.Get(), 2) & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED), STATE_SYSTEM_FOCUSED);
  // The list's own focus: unfocused lists report none.
  ASSERT_EQ(names->get_accFocus(&focus), S_FALSE);

  accessible_test::pump(200);
  const struct {
    DWORD event;
    long list, row;
  } told[] = {
      {EVENT_OBJECT_SELECTION, namesId, 3},     {EVENT_OBJECT_SELECTION, namesId, 1},
      {EVENT_OBJECT_FOCUS, namesId, 1},         {EVENT_OBJECT_SELECTION, boxesId, 1},
      {EVENT_OBJECT_SELECTIONADD, boxesId, 3},  {EVENT_OBJECT_SELECTIONREMOVE, boxesId, 1},
      {EVENT_OBJECT_FOCUS, boxesId, 2},
  };
  for (const auto& t : told) {
    EXPECT_TRUE(events.sawItem(t.event, hwnd, t.list, t.row))
        << "event " << std::hex << t.event << std::dec << " for row " << t.row << " of list " << t.list;
  }
  EXPECT_FALSE(events.sawItem(EVENT_OBJECT_SELECTIONADD, hwnd, namesId, 1)) << "one selection is taken, not added";
  EXPECT_EQ(events.count(EVENT_OBJECT_SELECTION), 3) << "each change is told once";
  EXPECT_EQ(events.count(EVENT_OBJECT_SELECTIONADD), 1);
  EXPECT_EQ(events.count(EVENT_OBJECT_SELECTIONREMOVE), 1);

  // The object an event names is the list's: a client handling the event
  // reaches the row through it.
  ComPtr<IAccessible> named = objectById(hwnd, boxesId);
  ASSERT_NE(named.Get(), nullptr);
  EXPECT_EQ(roleOf(named.Get(), CHILDID_SELF), ROLE_SYSTEM_LIST);
  EXPECT_EQ(accessible_test::readChild(named.Get(), 3).name, L"Three");

  // Checking a row tells of its new state.
  events.clear();
  w.boxes->setChecked(1, 1);
  accessible_test::pump(100);
  EXPECT_TRUE(events.sawItem(EVENT_OBJECT_STATECHANGE, hwnd, boxesId, 1));
  EXPECT_EQ(statesOf(boxes.Get(), 1) & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
}

TEST(AccessibleList, RowDefaultActionIsTheDoubleClickTheProgramActsOn) {
  accessible_test::ComScope com;
  ListWindow w;
  ComPtr<IAccessible> window = accessible_test::accessibleOf(w.host.hwnd);
  ComPtr<IAccessible> names = itemsObject(window.Get(), w.names->ref);
  ASSERT_NE(names.Get(), nullptr);
  EXPECT_EQ(names->accDoDefaultAction(child(2)), DISP_E_MEMBERNOTFOUND) << "nothing acts on a click yet";

  methodsAs<ListView>(w.names->ref)->onItemClick(w.names->ref, reinterpret_cast<const void*>(&countItemClick), 0);
  EXPECT_EQ(accessible_test::readChild(names.Get(), 2).action, L"双击");
  itemClicks = 0;
  lastItemClicked = 0;
  // A row out of view is scrolled to and clicked twice, once the client's call has returned.
  ASSERT_EQ(names->accDoDefaultAction(child(11)), S_OK);
  EXPECT_EQ(itemClicks, 0);
  accessible_test::pump(200);
  EXPECT_EQ(itemClicks, 2);
  EXPECT_EQ(lastItemClicked, 11);
  EXPECT_EQ(w.names->selectedRow(std::nullopt), 11);
  EXPECT_EQ(statesOf(names.Get(), 11) & STATE_SYSTEM_INVISIBLE, 0);
}

TEST(AccessibleList, GoneRowsAndAGoneListGiveErrors) {
  accessible_test::ComScope com;
  ListWindow w;
  ComPtr<IAccessible> window = accessible_test::accessibleOf(w.host.hwnd);
  ComPtr<IAccessible> names = itemsObject(window.Get(), w.names->ref);
  ASSERT_NE(names.Get(), nullptr);
  ASSERT_EQ(accessible_test::readChild(names.Get(), 12).name, L"Row 12");

  // Rows removed: a number past the end names nothing.
  for (int i = 0; i < 4; ++i) w.names->removeRow(1);
  long count = 0;
  ASSERT_EQ(names->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 8);
  BSTR text = nullptr;
  EXPECT_EQ(names->get_accName(child(12), &text), E_INVALIDARG);
  EXPECT_EQ(names->get_accName(child(0x7FFFFFFF), &text), E_INVALIDARG);
  EXPECT_EQ(names->accSelect(SELFLAG_TAKESELECTION, child(9)), E_INVALIDARG);
  VARIANT state;
  EXPECT_EQ(names->get_accState(child(9), &state), E_INVALIDARG);
  long left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(names->accLocation(&left, &top, &width, &height, child(9)), E_INVALIDARG);
  EXPECT_EQ(names->accDoDefaultAction(child(9)), E_INVALIDARG);
  EXPECT_EQ(accessible_test::readChild(names.Get(), 8).name, L"Row 12") << "the numbers follow the rows as they stand";
  w.names->clearRows();
  EXPECT_EQ(names->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names->get_accName(child(1), &text), E_INVALIDARG);

  // The list destroyed: the object a client still holds is no longer connected.
  w.names->destroy();
  EXPECT_EQ(names->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(names->get_accName(child(CHILDID_SELF), &text), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(names->get_accRole(child(CHILDID_SELF), &state), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(names->accSelect(SELFLAG_TAKEFOCUS, child(1)), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(names->accDoDefaultAction(child(1)), CO_E_OBJNOTCONNECTED);
  ComPtr<IDispatch> parent;
  EXPECT_EQ(names->get_accParent(parent.GetAddressOf()), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(text, nullptr);
}

// ---- The combo box ----

// What a test does while the combo box's list is open, run from a thread
// timer that the list's own loop dispatches.
std::function<void(ComboBox&)> gWhileOpen;
ControlRef gOpenCombo = 0;
int gOpened = 0;

void CALLBACK whileOpenTick(HWND, UINT, UINT_PTR id, DWORD) {
  ComboBox* c = controlAs<ComboBox>(gOpenCombo);
  if (!c || !c->popupWindow || !c->popupList) return;
  KillTimer(nullptr, id);
  ++gOpened;
  auto action = std::move(gWhileOpen);
  gWhileOpen = nullptr;
  if (action) action(*c);
}

// A list the action failed to close is closed after a while, so that a
// failing test ends.
int gLeftOpen = 0;
void CALLBACK closeLeftOpen(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  ComboBox* c = controlAs<ComboBox>(gOpenCombo);
  if (!c || !c->popupWindow) return;
  ++gLeftOpen;
  PostMessageW(c->popupWindow, WM_CLOSE, 0, 0);
}

// Opens the list by the combo box's default action and runs `action` while
// it is open; returns once the list has closed. The pop-up rightly closes
// when it loses activation, which a window of another test process on the
// same display can take: then the attempt is made again.
void openByDefaultAction(IAccessible* window, ComboBox& combo, const std::function<void(ComboBox&)>& action) {
  gOpenCombo = combo.ref;
  for (int attempt = 0; attempt < 3; ++attempt) {
    gWhileOpen = action;
    gOpened = gLeftOpen = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &whileOpenTick);
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, &closeLeftOpen);
    // Posted: the call returns at once, and the list's loop runs in the pump.
    EXPECT_EQ(window->accDoDefaultAction(child(accessibleChildId(combo.ref))), S_OK);
    EXPECT_EQ(combo.droppedDown, 0) << "the list does not open inside the client's call";
    accessible_test::pump(300);
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    gWhileOpen = nullptr;
    if (gOpened) break;
  }
  EXPECT_EQ(gOpened, 1) << "the list opened";
  EXPECT_EQ(gLeftOpen, 0) << "the list was closed by the test's action";
}

TEST(AccessibleCombo, ValueOpenStateAndTheDefaultActionThatOpensAndClosesTheList) {
  accessible_test::ComScope com;
  core_test::TestHost host;
  Objects objects;
  const char* const items[] = {"Alpha", "Beta", "Gamma"};
  ComboBoxArgs args;
  args.itemTexts = items;
  args.selectedIndex = 2;
  ComboBox* combo = objects.keep(newComboBox());
  ASSERT_NE(combo->create(host.parentArg(), 20, 20, 120, 24, args), 0);
  ComPtr<IAccessible> window = accessible_test::accessibleOf(host.hwnd);
  ASSERT_NE(window.Get(), nullptr);
  const long id = accessibleChildId(combo->ref);
  Child closed = accessible_test::readChild(window.Get(), id);
  EXPECT_EQ(closed.role, ROLE_SYSTEM_COMBOBOX);
  EXPECT_EQ(closed.value, L"Beta");
  EXPECT_EQ(closed.states & (STATE_SYSTEM_COLLAPSED | STATE_SYSTEM_EXPANDED), STATE_SYSTEM_COLLAPSED);
  EXPECT_EQ(closed.action, L"打开");
  accessible_test::EventRecorder events;
  ASSERT_TRUE(events.hooked());

  // Opened by the default action: expanded, its list readable, moved by a
  // key; a second default action closes it without a choice.
  Child open;
  std::vector<Child> rows;
  HWND popup = nullptr;
  long listId = 0;
  openByDefaultAction(window.Get(), *combo, [&](ComboBox& c) {
    open = accessible_test::readChild(window.Get(), id);
    popup = c.popupWindow;
    listId = accessibleChildId(c.popupList);
    ComPtr<IAccessible> popupObject = accessible_test::accessibleOf(popup);
    ComPtr<IAccessible> list = itemsObject(popupObject.Get(), c.popupList);
    if (list) rows = accessible_test::childrenOf(list.Get());
    SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(window->accDoDefaultAction(child(id)), S_OK);
  });
  EXPECT_EQ(open.states & (STATE_SYSTEM_COLLAPSED | STATE_SYSTEM_EXPANDED), STATE_SYSTEM_EXPANDED);
  EXPECT_EQ(open.action, L"关闭");
  ASSERT_EQ(rows.size(), 3u);
  const long row = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
  const struct {
    std::wstring name;
    long states;
  } expectedRows[] = {
      {L"Alpha", row},
      {L"Beta", row | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED},  // the chosen item, where the list opens
      {L"Gamma", row},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].role, ROLE_SYSTEM_LISTITEM);
    EXPECT_EQ(rows[i].name, expectedRows[i].name);
    EXPECT_EQ(rows[i].states, expectedRows[i].states) << utf8(rows[i].name);
    EXPECT_EQ(rows[i].action, L"双击") << "a click on a row chooses it";
  }
  EXPECT_EQ(combo->droppedDown, 0);
  EXPECT_EQ(combo->textWide(std::nullopt), L"Beta") << "closing is no choice";
  EXPECT_EQ(accessible_test::readChild(window.Get(), id).states & STATE_SYSTEM_COLLAPSED, STATE_SYSTEM_COLLAPSED);
  EXPECT_TRUE(events.sawItem(EVENT_OBJECT_SELECTION, popup, listId, 3)) << "the key moved the selection";
  EXPECT_TRUE(events.sawItem(EVENT_OBJECT_FOCUS, popup, listId, 3));
  EXPECT_GE(events.count(EVENT_OBJECT_STATECHANGE), 2) << "opened and closed";
  EXPECT_TRUE(events.saw(EVENT_OBJECT_STATECHANGE, host.hwnd, id));
  EXPECT_FALSE(events.saw(EVENT_OBJECT_VALUECHANGE, host.hwnd, id));

  // A row's default action in the open list chooses it.
  events.clear();
  openByDefaultAction(window.Get(), *combo, [&](ComboBox& c) {
    ComPtr<IAccessible> list = itemsObject(accessible_test::accessibleOf(c.popupWindow).Get(), c.popupList);
    ASSERT_NE(list.Get(), nullptr);
    EXPECT_EQ(list->accDoDefaultAction(child(3)), S_OK);
  });
  EXPECT_EQ(combo->selectedIndex(std::nullopt), 3);
  const Child chosen = accessible_test::readChild(window.Get(), id);
  EXPECT_EQ(chosen.value, L"Gamma");
  EXPECT_TRUE(events.saw(EVENT_OBJECT_VALUECHANGE, host.hwnd, id));
}

TEST(AccessibleCombo, ANewChosenItemIsANewValueInBothModes) {
  core_test::TestHost host;
  Objects objects;
  const char* const items[] = {"Alpha", "Beta", "Gamma"};
  for (const bool editable : {false, true}) {
    SCOPED_TRACE(editable ? "editable" : "fixed");
    ComboBoxArgs args;
    args.itemTexts = items;
    args.editable = editable;
    ComboBox* combo = objects.keep(newComboBox());
    ASSERT_NE(combo->create(host.parentArg(), 20, editable ? 60 : 20, 120, 24, args), 0);
    const long id = accessibleChildId(combo->ref);
    accessible_test::EventRecorder events;
    ASSERT_TRUE(events.hooked());
    combo->selectedIndex(3);
    accessible_test::pump(50);
    EXPECT_TRUE(events.saw(EVENT_OBJECT_VALUECHANGE, host.hwnd, id));
    EXPECT_EQ(describeControl(combo->ref).value, L"Gamma");
    events.clear();
    combo->selectedIndex(3);
    accessible_test::pump(50);
    EXPECT_FALSE(events.saw(EVENT_OBJECT_VALUECHANGE, host.hwnd, id)) << "the same item again changes nothing";
  }
}

}  // namespace
