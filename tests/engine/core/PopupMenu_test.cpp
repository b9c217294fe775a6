// Popup menus: item records, the layout values, the shared Edit menu, and
// menus opened in real windows, driven from their open routine with keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineStartup.h"
#include "engine/core/Messages.h"
#include "engine/core/PopupMenu.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/core/AccessibleTestSupport.h"
#include "tests/engine/core/CoreTestSupport.h"

using namespace engine;
using core_test::ControlPool;
using core_test::RecordingControl;
using core_test::TestHost;
using testing_support::ansi936;

namespace {

// Adds the theme and default font to the engine start-up, which the menus are laid out and drawn
// with. The theme handle is static so that a test without a fixture, such as the layout one, can
// read it too.
class MenuEnvironment : public core_test::EngineEnvironment {
 public:
  void SetUp() override {
    EngineEnvironment::SetUp();
    const auto package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    theme = helper::loadTheme(package.data(), package.size());
    helper::setDefaultTheme(theme);
    globals().theme = theme;
    globals().defaultFont = createFont(L"WenQuanYi Micro Hei", 13.0f, 0);
    // A fatal failure here makes GoogleTest skip the tests, so none of them has to check the font
    // again.
    ASSERT_NE(globals().defaultFont, nullptr);
  }
  static inline intptr_t theme = 0;
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership and
// deletes the object itself.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);

// Owns one menu and gives it back through its own method table when the scope ends. A copy would
// release the same menu twice, so pass the holder by reference. Where one menu hangs under
// another, declare the submenu's holder first: destruction runs in reverse, so the parent that
// names it goes first.
struct MenuHolder {
  PopupMenu* menu = PopupMenu::make();
  ~MenuHolder() { menu->header.methods->release(menu); }
  PopupMenu* operator->() const { return menu; }
  // The kind argument does double duty: a MenuItemKind constant makes a plain row or a separator,
  // while another menu's ref makes a row that opens that menu. With mode 1 the id is delivered as
  // a command; mode 0 treats it as a routine to call.
  void add(const char* text, int32_t state = 0, intptr_t kind = MenuItemKind::Command, intptr_t id = 0,
           int32_t mode = 1) {
    MenuItemSpec spec;
    spec.text = text;
    spec.state = state;
    spec.kind = kind;
    spec.mode = mode;
    spec.commandOrRoutine = id;
    menu->addMenuItem(spec);
  }
};

// ---- Records and layout ----

TEST(PopupMenuItems, IndexOperationsCountFromOneAndRefuseBadIndexes) {
  MenuHolder menu;
  menu.add("one", 0, MenuItemKind::Command, 11);
  menu.add("two", MenuItemState::Disabled, MenuItemKind::Command, 12);
  // Covers both sides of the valid range, which for two items is 1 to 2.
  const struct {
    int index;
    bool valid;
  } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(menu->isValidMenuItem(c.index), c.valid) << c.index;
    // An empty optional only reads. A bad index reads as 0, the same as an enabled item, so
    // validity has to be asked for separately.
    EXPECT_EQ(menu->menuItemState(c.index, std::nullopt), c.index == 2 ? 1 : 0) << c.index;
    EXPECT_EQ(menu->menuItemText(c.index, std::nullopt), c.valid ? (c.index == 1 ? "one" : "two") : "") << c.index;
  }
  // Passing a value stores it and returns the new state; on a bad index nothing is stored and the
  // result is 0, not the value passed in.
  EXPECT_EQ(menu->menuItemState(1, 16), 16);
  EXPECT_EQ(menu->menuItemState(7, 16), 0);
  EXPECT_EQ(menu->menuItemText(2, ansi936(u8"二").c_str()), ansi936(u8"二"));
  // The text was set as code page 936 bytes, so this read also checks the conversion to UTF-16.
  EXPECT_EQ(menu->menuItemTextWide(2, std::nullopt), L"二");
  const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  EXPECT_EQ(menu->menuItemIcon(1, Bytes(png, sizeof png)).size(), sizeof png);
  EXPECT_TRUE(menu->menuItemIcon(3, Bytes(png, sizeof png)).empty());
  // The last two arguments land in commandOrRoutine and userValue, in that order.
  menu->setMenuItemAction(1, MenuItemKind::Command, 0, 1234, 5);
  EXPECT_EQ(menu->item(1)->commandOrRoutine, 1234);
  EXPECT_EQ(menu->item(1)->userValue, 5);

  EXPECT_FALSE(menu->removeMenuItem(3));
  EXPECT_TRUE(menu->removeMenuItem(1));
  // Removing item 1 moves the former item 2 down to index 1, so indexes held across a removal go
  // stale.
  EXPECT_EQ(menu->menuItemText(1, std::nullopt), ansi936(u8"二"));
  menu->clearMenuItems();
  EXPECT_FALSE(menu->isValidMenuItem(1));

  // A value that names no menu reads as nothing through the method table.
  EXPECT_FALSE(popupMenuMethods().isValidMenuItem(menu->ref + 8, 1));
  EXPECT_EQ(popupMenuMethods().menuItemState(0, 1, 5), 0);
}

TEST(PopupMenuLayout, ThemeValuesRowsAndWidth) {
  // Right and bottom are negative because they are offsets back from the far edge: -9 means the
  // rows stop 9 pixels short of it.
  const MenuMetrics m = menuMetrics(MenuEnvironment::theme);
  EXPECT_EQ(m.margin.left, 5);
  EXPECT_EQ(m.margin.top, 4);
  EXPECT_EQ(m.margin.right, -9);
  EXPECT_EQ(m.margin.bottom, -9);
  EXPECT_EQ(m.leftText, 30);
  EXPECT_EQ(m.leftIcon, 5);
  EXPECT_EQ(m.leftCutline, 2);
  EXPECT_EQ(m.rightCutline, -2);

  MenuItemRecord row;
  // The second argument is the height of an ordinary row. A separator ignores it and takes 3, and
  // a hidden row takes 0.
  EXPECT_EQ(menuRowHeight(row, 28), 28);
  row.kind = MenuItemKind::Separator;
  EXPECT_EQ(menuRowHeight(row, 28), 3);
  row.kind = MenuItemKind::Command;
  row.state = MenuItemState::Hidden;
  EXPECT_EQ(menuRowHeight(row, 28), 0);

  // trunc(40.7 + 60 + 14 - 5) = 109; a submenu arrow needs 10 more.
  EXPECT_EQ(menuWidthFor(40.7f, m, false), 109);
  EXPECT_EQ(menuWidthFor(40.7f, m, true), 119);
}

TEST(EditMenu, HoldsCutCopyPasteSeparatorAndSelectAll) {
  const ControlRef ref = buildEditMenu();
  PopupMenu* menu = PopupMenu::fromRef(ref);
  ASSERT_NE(menu, nullptr);
  // The separator differs from the commands in kind, 2 instead of 1, and carries neither mode nor
  // id.
  const struct {
    const char8_t* text;
    int32_t state;
    intptr_t kind;
    int32_t mode;
    intptr_t id;
  } rows[] = {
      {u8"剪切(&T)", 0, 1, 1, 88}, {u8"复制(&C)", 16, 1, 1, 67}, {u8"粘贴(&P)", 0, 1, 1, 86},
      {u8"", 0, 2, 0, 0},          {u8"全部选择(&A)", 0, 1, 1, 65},
  };
  // Fatal on purpose: with fewer items the loop below would look up rows that do not exist.
  ASSERT_EQ(menu->items->size(), std::size(rows));
  for (int i = 0; i < 5; ++i) {
    const auto& row = rows[i];
    const MenuItemRecord* item = menu->item(i + 1);
    EXPECT_EQ(menu->menuItemText(i + 1, std::nullopt), ansi936(row.text)) << i;
    EXPECT_EQ(item->state, row.state) << i;
    EXPECT_EQ(item->kind, row.kind) << i;
    EXPECT_EQ(item->mode, row.mode) << i;
    EXPECT_EQ(item->commandOrRoutine, row.id) << i;
  }
  // This menu did not come from a MenuHolder, so the test has to release it by hand.
  menu->header.methods->release(menu);
}

// ---- Menus in real windows ----

// What an open routine saw and does: it runs after the items are made and
// before the menu window shows, so it can look at the window and post the
// keys that drive it.
struct OpenScript {
  std::vector<WPARAM> keys;  // posted to the menu window as WM_KEYDOWN
  HWND window = nullptr;
  // Starts at -1 so that a routine that never ran differs from one called for a submenu, which
  // gets 0.
  intptr_t topLevel = -1;
  RECT windowRect{};
  std::vector<RECT> rows;  // the item controls, in the window's child order
  std::vector<uint32_t> rowStates;
  std::string rootIs, targetIs, flags;
  // Filled only when the window has an owner; for a submenu that owner is the parent menu's
  // window.
  HWND parentSub = nullptr;
  ControlRef parentActive = 0;
  HWND root = nullptr;
  std::vector<accessible_test::Child> accessible;  // the window's children as a screen reader reads them

  // Receives a pointer to the value registered in attachTo, which is the script's address.
  // Everything is copied out here because the window is gone by the time the popup call returns.
  // The row lists are appended to, not cleared, so a script used for a second opening holds the
  // rows of both.
  static void opened(intptr_t* value, HWND hwnd, intptr_t topLevel) {
    auto* s = reinterpret_cast<OpenScript*>(*value);
    s->window = hwnd;
    s->topLevel = topLevel;
    GetWindowRect(hwnd, &s->windowRect);
    if (HostWindow* host = HostWindow::fromWindow(hwnd)) {
      // The walk ends when a ref no longer resolves to a control, which is how the end of the
      // sibling chain shows.
      for (ControlRef r = host->firstChild; Control* c = Control::fromRef(r); r = c->nextSibling) {
        s->rows.push_back(RECT{c->x, c->y, c->right, c->bottom});
        s->rowStates.push_back(c->state);
      }
    }
    s->root = static_cast<HWND>(GetPropA(hwnd, kMenuRootProperty));
    s->flags = std::to_string(reinterpret_cast<intptr_t>(GetPropA(hwnd, kMenuFlagsProperty)));
    if (HWND owner = GetWindow(hwnd, GW_OWNER)) {
      s->parentSub = static_cast<HWND>(GetPropA(owner, kMenuSubProperty));
      s->parentActive = reinterpret_cast<ControlRef>(GetPropA(owner, kMenuActiveProperty));
    }
    s->accessible = accessible_test::childrenOf(accessible_test::accessibleOf(hwnd).Get());
    // Posted, not sent: the keys wait in the queue until the menu's message loop takes them. Sent
    // keys would be handled inside this routine, before the menu shows.
    for (WPARAM key : s->keys) PostMessageW(hwnd, WM_KEYDOWN, key, 0);
  }
  // The menu keeps the script's raw address, so the script must stay in place and alive for as
  // long as the menu may open. Changing keys between openings needs no new attach.
  void attachTo(PopupMenu& menu) {
    menu.setMenuOnOpen(reinterpret_cast<const void*>(&opened), reinterpret_cast<intptr_t>(this));
  }
};

// Gives each test an owner window with one recording control in it, which is the target that
// chosen commands should reach.
class MenuWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.host);
    owner_.host->setMargins(0, 0, 0, 0, false);
    target_ = pool_.make(owner_.parentArg(), 10, 10, 50, 20);
    ASSERT_TRUE(target_->isValid());
  }
  // Row height follows the measured font, so the tests compute it instead of fixing a number. The
  // sum is cut to a whole pixel: a font height of 17.4 gives 28.
  int itemHeight() const { return static_cast<int>(fontHeight(globals().defaultFont, owner_.host->backGraphics) + 11); }

  TestHost owner_;
  ControlPool pool_;
  RecordingControl* target_ = nullptr;
};

// Finds the first WM_COMMAND recorded, or null if there is none. The pointer leads into the seen
// list, so it is no longer good once that list changes.
const core_test::Seen* commandSeen(const RecordingControl& c) {
  for (const core_test::Seen& s : c.seen) {
    if (s.message == WM_COMMAND) return &s;
  }
  return nullptr;
}

TEST_F(MenuWindows, AMenuFromAControlShowsItsRowsAndDeliversTheChosenCommand) {
  const accessible_test::ComScope com;
  MenuHolder menu;
  menu.add("Open", 0, MenuItemKind::Command, 101);
  menu.add("", 0, MenuItemKind::Separator);
  menu.add("Hidden", MenuItemState::Hidden, MenuItemKind::Command, 102);
  menu.add("Disabled", MenuItemState::Disabled, MenuItemKind::Command, 103);
  menu.add("Save as", 0, MenuItemKind::Command, 104);
  OpenScript script;
  // Down: "Open"; down again skips the separator and the disabled row.
  script.keys = {VK_DOWN, VK_DOWN, VK_RETURN};
  script.attachTo(*menu.menu);

  // Returns only after the menu has closed, so the checks below can read the finished script
  // straight away.
  controlPopupMenu(target_->ref, menu->ref, 200, 150);

  ASSERT_NE(script.window, nullptr);
  EXPECT_FALSE(IsWindow(script.window));
  EXPECT_EQ(script.topLevel, 1);
  EXPECT_EQ(script.root, script.window);
  EXPECT_EQ(script.flags, "1");

  // Four rows: the hidden one takes no room.
  const int h = itemHeight();
  ASSERT_EQ(script.rows.size(), 4u);
  // With h = 28 the tops are 1, 29, 32 and 60: the separator adds 3 and the hidden row adds
  // nothing.
  const int tops[] = {1, 1 + h, 1 + h + 3, 1 + 2 * h + 3};
  const int heights[] = {h, 3, h, h};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(script.rows[i].left, 1) << i;
    EXPECT_EQ(script.rows[i].top, tops[i]) << i;
    EXPECT_EQ(script.rows[i].bottom - script.rows[i].top, heights[i]) << i;
  }
  // Index 2 is the disabled row, although it was added fourth, because the hidden item before it
  // made no control.
  EXPECT_NE(script.rowStates[2] & ControlState::Disabled, 0u);
  EXPECT_EQ(script.rowStates[3] & ControlState::Disabled, 0u);
  // Rows + margins (4 and 9) + 2, at the asked place.
  EXPECT_EQ(script.windowRect.bottom - script.windowRect.top, 3 * h + 3 + 13 + 2);
  EXPECT_EQ(script.windowRect.left, 200);
  EXPECT_EQ(script.windowRect.top, 150);
  const int width = script.windowRect.right - script.windowRect.left;
  // Rows span the window less the left margin of 5, the right margin of 9 and the same 2 pixels as
  // in the height.
  EXPECT_EQ(script.rows[0].right - script.rows[0].left, width - 5 - 9 - 2);

  // A screen reader reads the shown rows: the hidden one is not there, the
  // disabled one is unavailable.
  struct Read {
    long role;
    const wchar_t* name;
    long unavailable;
  };
  const Read read[] = {{ROLE_SYSTEM_MENUITEM, L"Open", 0},
                       {ROLE_SYSTEM_SEPARATOR, L"", 0},
                       {ROLE_SYSTEM_MENUITEM, L"Disabled", STATE_SYSTEM_UNAVAILABLE},
                       {ROLE_SYSTEM_MENUITEM, L"Save as", 0}};
  ASSERT_EQ(script.accessible.size(), std::size(read));
  for (size_t i = 0; i < std::size(read); ++i) {
    EXPECT_EQ(script.accessible[i].role, read[i].role) << i;
    EXPECT_EQ(script.accessible[i].name, read[i].name) << i;
    // Masked to one bit, so other states such as focus do not affect the comparison.
    EXPECT_EQ(script.accessible[i].states & STATE_SYSTEM_UNAVAILABLE, read[i].unavailable) << i;
  }
  EXPECT_EQ(script.accessible[0].action, L"执行");

  const core_test::Seen* command = commandSeen(*target_);
  ASSERT_NE(command, nullptr);
  // Two presses of Down reach id 104 from a menu with no active row: the first lands on 101, the
  // second passes the separator, the hidden row and the disabled 103.
  EXPECT_EQ(command->wParam, 104u);
  EXPECT_EQ(command->lParam, static_cast<LPARAM>(target_->ref));
}

TEST_F(MenuWindows, UpWrapsToTheLastRowAndEscapeChoosesNothing) {
  MenuHolder menu;
  menu.add("First", 0, MenuItemKind::Command, 1);
  menu.add("Last", 0, MenuItemKind::Command, 2);
  OpenScript script;
  // No row is active at first, so Up goes straight to the last one.
  script.keys = {VK_UP, VK_RETURN};
  script.attachTo(*menu.menu);
  controlPopupMenu(target_->ref, menu->ref, 200, 150);
  ASSERT_NE(commandSeen(*target_), nullptr);
  EXPECT_EQ(commandSeen(*target_)->wParam, 2u);

  // Without this the command from the first opening would still be found and the null check below
  // would fail.
  target_->seen.clear();
  script.keys = {VK_DOWN, VK_ESCAPE};
  controlPopupMenu(target_->ref, menu->ref, 200, 150);
  EXPECT_FALSE(IsWindow(script.window));
  EXPECT_EQ(commandSeen(*target_), nullptr);
}

TEST_F(MenuWindows, RightOpensTheSubmenuBesideItsRowAndEscapeClosesTheChain) {
  MenuHolder sub;
  sub.add("Inner one", 0, MenuItemKind::Command, 301);
  sub.add("Inner two", 0, MenuItemKind::Command, 302);
  OpenScript inner;
  // Escape is posted only to the inner window, so the outer one closing as well shows that the
  // whole chain ends together.
  inner.keys = {VK_ESCAPE};
  inner.attachTo(*sub.menu);

  MenuHolder menu;
  menu.add("Plain", 0, MenuItemKind::Command, 201);
  menu.add("More", 0, sub->ref);
  OpenScript outer;
  outer.keys = {VK_DOWN, VK_DOWN, VK_RIGHT};
  outer.attachTo(*menu.menu);

  controlPopupMenu(target_->ref, menu->ref, 200, 150);
  ASSERT_NE(inner.window, nullptr);
  EXPECT_FALSE(IsWindow(inner.window));
  EXPECT_FALSE(IsWindow(outer.window));
  EXPECT_EQ(commandSeen(*target_), nullptr);

  EXPECT_EQ(inner.topLevel, 0);
  EXPECT_EQ(inner.root, outer.window);
  // The parent already names the submenu's window when the submenu's open routine runs, since the
  // script read it there.
  EXPECT_EQ(inner.parentSub, inner.window);
  EXPECT_NE(inner.parentActive, 0);
  // Beside the parent: its right edge + margin right (-9) + 1, at the row's top - 1.
  const int h = itemHeight();
  EXPECT_EQ(inner.windowRect.left, outer.windowRect.right - 9 + 1);
  // The 4 is the top margin, the first 1 the offset of the first row, and h the height of "Plain"
  // above. With h = 28 and the parent at 150 the submenu opens at 182.
  EXPECT_EQ(inner.windowRect.top, outer.windowRect.top + 4 + 1 + h - 1);
}

TEST_F(MenuWindows, ChoosingInASubmenuClosesTheChainAndReachesTheRootTarget) {
  MenuHolder sub;
  sub.add("Inner one", 0, MenuItemKind::Command, 301);
  sub.add("Inner two", 0, MenuItemKind::Command, 302);
  OpenScript inner;
  // Up wraps inside the submenu too, so Enter picks "Inner two", id 302.
  inner.keys = {VK_UP, VK_RETURN};
  inner.attachTo(*sub.menu);
  MenuHolder menu;
  menu.add("More", 0, sub->ref);
  OpenScript outer;
  outer.keys = {VK_DOWN, VK_RIGHT};
  outer.attachTo(*menu.menu);

  controlPopupMenu(target_->ref, menu->ref, 200, 150);
  EXPECT_FALSE(IsWindow(inner.window));
  EXPECT_FALSE(IsWindow(outer.window));
  ASSERT_NE(commandSeen(*target_), nullptr);
  // The target was given only for the outer menu, so the submenu's choice must have travelled by
  // way of the root.
  EXPECT_EQ(commandSeen(*target_)->wParam, 302u);
}

TEST_F(MenuWindows, ASubmenuRowMakesTheMenuTenPixelsWider) {
  MenuHolder sub;
  sub.add("x", 0, MenuItemKind::Command, 1);
  OpenScript plainScript;
  plainScript.keys = {VK_ESCAPE};
  MenuHolder plain;
  plain.add("Same text", 0, MenuItemKind::Command, 1);
  plainScript.attachTo(*plain.menu);
  controlPopupMenu(target_->ref, plain->ref, 200, 150);

  OpenScript withSubScript;
  withSubScript.keys = {VK_ESCAPE};
  MenuHolder withSub;
  // The same text as the plain menu, so the text widths cancel out and only the arrow's room is
  // left in the difference.
  withSub.add("Same text", 0, sub->ref);
  withSubScript.attachTo(*withSub.menu);
  controlPopupMenu(target_->ref, withSub->ref, 200, 150);

  const int plainWidth = plainScript.windowRect.right - plainScript.windowRect.left;
  const int subWidth = withSubScript.windowRect.right - withSubScript.windowRect.left;
  EXPECT_EQ(subWidth - plainWidth, 10);
  // 69 is the fixed part of the width; anything above it comes from the measured text.
  EXPECT_GT(plainWidth, 60 + 14 - 5);
}

// Records WM_COMMAND reaching the owner window.
struct OwnerLog {
  std::vector<core_test::Seen> commands;
  // The value points at the number registered with the hook, here the log's address. The hook sees
  // other messages as well, hence the filter.
  static intptr_t hook(intptr_t* value, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) reinterpret_cast<OwnerLog*>(*value)->commands.push_back({message, wParam, lParam});
    return 0;
  }
};

// File-level variables because the menu calls a plain function that cannot carry state of its own.
// The count runs for the whole process, so another test using this routine must reset it first.
int gRoutineCalls = 0;
intptr_t gRoutineValue = 0;
intptr_t chosenRoutine(intptr_t* value) {
  ++gRoutineCalls;
  // A null pointer is recorded as -1, which cannot be mistaken for the 77 the test expects.
  gRoutineValue = value ? *value : -1;
  return 0;
}

TEST_F(MenuWindows, WithoutTargetTheOwnerGetsTheCommandAndRoutinesAreCalled) {
  OwnerLog log;
  owner_.host->setMessageHook(reinterpret_cast<const void*>(&OwnerLog::hook), reinterpret_cast<intptr_t>(&log));
  MenuHolder menu;
  menu.add("Copy", 0, MenuItemKind::Command, 67);
  MenuItemSpec routine;
  routine.text = "Run";
  // Mode 0 makes the next field a function address to call instead of a command id to send.
  routine.mode = 0;
  routine.commandOrRoutine = reinterpret_cast<intptr_t>(&chosenRoutine);
  routine.userValue = 77;
  menu->addMenuItem(routine);
  OpenScript script;
  script.keys = {VK_DOWN, VK_RETURN};
  script.attachTo(*menu.menu);

  windowPopupMenu(owner_.host->ref, menu->ref, 200, 150);
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0].wParam, 67u);
  // No control started this menu, so lParam is 0 where a control's menu would carry the target's
  // ref.
  EXPECT_EQ(log.commands[0].lParam, 0);

  script.keys = {VK_UP, VK_RETURN};
  windowPopupMenu(owner_.host->ref, menu->ref, 200, 150);
  EXPECT_EQ(gRoutineCalls, 1);
  EXPECT_EQ(gRoutineValue, 77);
  // Still one command, the one from "Copy": a row with a routine calls it and sends no WM_COMMAND.
  EXPECT_EQ(log.commands.size(), 1u);
}

TEST_F(MenuWindows, NearTheWorkAreaEdgeATopLevelMenuOpensToTheLeftAndAbove) {
  const WorkArea area = getWorkArea();
  MenuHolder menu;
  menu.add("Edge", 0, MenuItemKind::Command, 1);
  OpenScript script;
  script.keys = {VK_ESCAPE};
  script.attachTo(*menu.menu);
  // Five pixels from the far corner leave no room to the right or below, so the asked point
  // becomes the menu's bottom right corner. On an area 1920 wide, a menu 109 wide starts at 1806.
  controlPopupMenu(target_->ref, menu->ref, area.width - 5, area.height - 5);
  const int width = script.windowRect.right - script.windowRect.left;
  const int height = script.windowRect.bottom - script.windowRect.top;
  EXPECT_EQ(script.windowRect.left, area.width - 5 - width);
  EXPECT_EQ(script.windowRect.top, area.height - 5 - height);
}

TEST(PopupMenuOwner, AWindowThatIsNotAnEngineWindowOpensNothing) {
  MenuHolder menu;
  menu.add("x", 0, MenuItemKind::Command, 1);
  OpenScript script;
  script.attachTo(*menu.menu);
  const HWND plain = core_test::makePopup();
  // The script holds no keys because none should be needed: the call must return without making a
  // window, and the open routine must not run.
  menu->showPopup(plain, 0, 10, 10, true);
  EXPECT_EQ(script.window, nullptr);
  DestroyWindow(plain);
}

}  // namespace
