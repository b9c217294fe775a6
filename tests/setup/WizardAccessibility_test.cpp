// The wizard as a screen reader and a keyboard user meet it, built in this
// process in a real engine window: the accessible children of each page,
// "快速安装" pressed through its default action, the events of focus, check,
// progress and slides, and the pages walked with keys alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/services/Animation.h"
#include "setup/InstallJob.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"
#include "setup/Wizard.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/engine/core/AccessibleTestSupport.h"
#include "tests/setup/WizardPagesSupport.h"

namespace {

using accessible_test::Child;
using engine::Control;
using setup::state;
using wizard_test::leftOf;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// What the wizard shows in message boxes, and process ends, in their place.
int boxesShown = 0;
int recordBox(HWND, const char*, const char*, UINT) noexcept {
  ++boxesShown;
  return IDOK;
}
int endsAsked = 0;
void recordEnd(UINT) noexcept { ++endsAsked; }
void noPause(DWORD) noexcept {}
// The window's close event: counted and refused, so the window stays.
int closesAsked = 0;
intptr_t refuseClose(intptr_t) noexcept {
  ++closesAsked;
  return 1;
}

// One wizard per test in a hidden popup of the wizard's size, with the
// install job's boxes and process end replaced. Without a payload a job
// fails at once, so a started install ends quickly.
struct WizardWindow {
  accessible_test::ComScope com;
  HWND hwnd = nullptr;
  engine::HostWindow* host = nullptr;
  setup::InstallHooks saved = setup::installHooks();
  // Escape reaches the close button's handler, which frees a helper library
  // loaded from memory; the tests' library is not theirs to free.
  const int helperFromMemory = engine::globals().helperFromMemory;
  WizardWindow() {
    engine::globals().helperFromMemory = 0;
    hwnd = core_test::makePopup(WS_POPUP, 716, 500);
    host = engine::HostWindow::make();
    setup::attachWizardWindow(*host, hwnd);
    state().hostWindowHandle = hwnd;
    state().hostWindow = host;
    state().installDir = "C:\\Program Files (x86)";
    state().gameDir = "D:";
    state().installStarted.store(false);
    state().archiverPath.clear();
    setup::buildWizard();
    setup::installHooks().messageBox = &recordBox;
    setup::installHooks().endProcess = &recordEnd;
    setup::installHooks().pause = &noPause;
    host->onEvent<WM_CLOSE>(reinterpret_cast<const void*>(&refuseClose), 0);
    boxesShown = endsAsked = closesAsked = 0;
  }
  ~WizardWindow() {
    for (int i = 0; i < 500 && state().installRunning.load(); ++i) engine::waitWithMessages(10000);
    setup::installHooks() = saved;
    engine::globals().helperFromMemory = helperFromMemory;
    state().hostWindowHandle = nullptr;
    state().hostWindow = nullptr;
    DestroyWindow(hwnd);
    host->header.methods->release(host);
    if (state().installStarted.load()) {
      // What a started install made before the job failed.
      testing_support::removeTree(setup::toWide(setup::startMenuFolder()));
      wchar_t desktop[MAX_PATH] = {};
      SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
      DeleteFileW((std::wstring(desktop) + L"\\Tamilo\u6e38\u620f.lnk").c_str());
    }
  }
  void key(WPARAM virtualKey) const { SendMessageW(hwnd, WM_KEYDOWN, virtualKey, 1); }
};

// Serves the window until the page has stopped, then a little longer for
// what the slide's end posts.
void settle(engine::ControlRef page) {
  wizard_test::pumpUntilStill(page);
  accessible_test::pump(100);
}

struct Row {
  long role;
  std::wstring name;
  std::wstring value;
  long states;
};

void expectChildren(IAccessible* object, const std::vector<Row>& rows, const char* page) {
  const std::vector<Child> children = accessible_test::childrenOf(object);
  std::wstring seen;
  for (const Child& c : children) seen += std::to_wstring(c.role) + L":" + c.name + L"; ";
  ASSERT_EQ(children.size(), rows.size()) << page << ": " << testing::PrintToString(seen);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(children[i].role, rows[i].role) << page << " row " << i;
    EXPECT_EQ(children[i].name, rows[i].name) << page << " row " << i;
    EXPECT_EQ(children[i].value, rows[i].value) << page << " row " << i;
    EXPECT_EQ(children[i].states, rows[i].states) << page << " row " << i;
  }
}

constexpr long kFocusable = STATE_SYSTEM_FOCUSABLE;
constexpr long kLink = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED;
constexpr long kText = STATE_SYSTEM_READONLY;

TEST(WizardAccessibility, EachPageShowsItsControlsAndNothingOfThePagesOutOfView) {
  WizardWindow w;
  const setup::SetupState& s = state();
  accessible_test::ComPtr<IAccessible> object = accessible_test::accessibleOf(w.hwnd);
  ASSERT_NE(object.Get(), nullptr) << "the wizard's window gave no accessible object";
  const Row close{ROLE_SYSTEM_PUSHBUTTON, L"关闭", L"", kFocusable};

  expectChildren(object.Get(),
                 {{ROLE_SYSTEM_CHECKBUTTON, L"同意Tamilo客户端的", L"", kFocusable | STATE_SYSTEM_CHECKED},
                  {ROLE_SYSTEM_LINK, L"自定义安装>>", L"", kLink},
                  {ROLE_SYSTEM_LINK, L"用户许可协议", L"", kLink},
                  {ROLE_SYSTEM_PUSHBUTTON, L"快速安装", L"", kFocusable},
                  close},
                 "welcome");

  setup::onCustomInstallClicked();
  settle(s.pages[setup::kCustomPage]);
  // The folder fields are named by the captions above them; the focus
  // starts on the page's first control.
  expectChildren(object.Get(),
                 {{ROLE_SYSTEM_STATICTEXT, L"请选择安装目录：", L"", kText},
                  {ROLE_SYSTEM_STATICTEXT, L"请选择游戏目录：", L"", kText},
                  {ROLE_SYSTEM_CHECKBUTTON, L"创建桌面快捷方式", L"",
                   kFocusable | STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSED},
                  {ROLE_SYSTEM_CHECKBUTTON, L"添加开机启动", L"", kFocusable},
                  {ROLE_SYSTEM_TEXT, L"请选择安装目录：", L"C:\\Program Files (x86)", kFocusable},
                  {ROLE_SYSTEM_PUSHBUTTON, L"浏览...", L"", kFocusable},
                  {ROLE_SYSTEM_TEXT, L"请选择游戏目录：", L"D:", kFocusable},
                  {ROLE_SYSTEM_PUSHBUTTON, L"浏览...", L"", kFocusable},
                  {ROLE_SYSTEM_PUSHBUTTON, L"开始安装", L"", kFocusable},
                  {ROLE_SYSTEM_PUSHBUTTON, L"上一步", L"", kFocusable},
                  close},
                 "custom");

  setup::slidePages(setup::kCustomPage, setup::kProgressPage, true);
  settle(s.pages[setup::kProgressPage]);
  expectChildren(object.Get(),
                 {{ROLE_SYSTEM_STATICTEXT, L"正在复制...", L"", kText},
                  // The bar is the page's one tab stop: the focus is there, and
                  // a screen reader says how far the install is.
                  {ROLE_SYSTEM_PROGRESSBAR, L"", L"0%", kText | kFocusable | STATE_SYSTEM_FOCUSED},
                  close},
                 "progress");

  setup::slidePages(setup::kProgressPage, setup::kFinishedPage, true);
  settle(s.pages[setup::kFinishedPage]);
  expectChildren(object.Get(),
                 {{ROLE_SYSTEM_PUSHBUTTON, L"立即体验", L"", kFocusable | STATE_SYSTEM_FOCUSED}, close}, "finished");
}

TEST(WizardAccessibility, TheDefaultActionOfQuickInstallStartsTheInstall) {
  WizardWindow w;
  const setup::SetupState& s = state();
  accessible_test::ComPtr<IAccessible> object = accessible_test::accessibleOf(w.hwnd);
  ASSERT_NE(object.Get(), nullptr);
  const long quick = engine::accessibleChildId(s.roundButtons[setup::kQuickInstallButton]);
  EXPECT_EQ(accessible_test::textOf(
                [&](BSTR* text) { return object->get_accDefaultAction(accessible_test::child(quick), text); }),
            L"按下");
  ASSERT_EQ(object->accDoDefaultAction(accessible_test::child(quick)), S_OK);
  settle(s.pages[setup::kProgressPage]);
  EXPECT_TRUE(s.installStarted.load());
  EXPECT_EQ(leftOf(s.pages[setup::kProgressPage]), 0) << "the wizard went on to the progress page";
}

TEST(WizardAccessibility, FocusChecksProgressAndSlidesRaiseTheirEvents) {
  WizardWindow w;
  const setup::SetupState& s = state();
  accessible_test::EventRecorder events;
  ASSERT_TRUE(events.hooked());
  auto id = [](engine::ControlRef c) { return engine::accessibleChildId(c); };

  setup::onCustomInstallClicked();
  settle(s.pages[setup::kCustomPage]);
  EXPECT_TRUE(events.saw(EVENT_OBJECT_HIDE, w.hwnd, id(s.checkBoxes[setup::kAgreeBox])));
  EXPECT_TRUE(events.saw(EVENT_OBJECT_HIDE, w.hwnd, id(s.roundButtons[setup::kQuickInstallButton])));
  EXPECT_TRUE(events.saw(EVENT_OBJECT_SHOW, w.hwnd, id(s.folderEdits[setup::kInstallFolder])));
  EXPECT_TRUE(events.saw(EVENT_OBJECT_SHOW, w.hwnd, id(s.backButton)));
  EXPECT_FALSE(events.saw(EVENT_OBJECT_SHOW, w.hwnd, id(s.progressBar))) << "a page that stays out of view";
  const engine::ControlRef shortcut = s.checkBoxes[setup::kDesktopShortcutBox];
  EXPECT_TRUE(events.saw(EVENT_OBJECT_FOCUS, w.hwnd, id(shortcut)));

  // Space toggles the focused box; Tab moves the focus on.
  events.clear();
  w.key(VK_SPACE);
  accessible_test::pump(100);
  EXPECT_EQ(static_cast<engine::CheckButton*>(Control::fromRef(shortcut))->checked(std::nullopt), 0);
  EXPECT_TRUE(events.saw(EVENT_OBJECT_STATECHANGE, w.hwnd, id(shortcut)));
  w.key(VK_TAB);
  accessible_test::pump(100);
  EXPECT_TRUE(events.saw(EVENT_OBJECT_FOCUS, w.hwnd, id(s.checkBoxes[setup::kAutostartBox])));

  // The install job's progress: the bar's value and the text beside it.
  events.clear();
  setup::installHooks().setProgressPosition(s.progressBar, 42);
  Control::fromRef(s.labels[setup::kProgressText])
      ->sendMessage(WM_SETTEXT, 1, reinterpret_cast<LPARAM>(setup::toAnsi(L"安装中 42%").c_str()));
  accessible_test::pump(100);
  EXPECT_TRUE(events.saw(EVENT_OBJECT_VALUECHANGE, w.hwnd, id(s.progressBar)));
  EXPECT_TRUE(events.saw(EVENT_OBJECT_NAMECHANGE, w.hwnd, id(s.labels[setup::kProgressText])));
  EXPECT_EQ(engine::describeControl(s.progressBar).value, L"42%");
}

TEST(WizardAccessibility, KeysAloneWalkThePages) {
  WizardWindow w;
  const setup::SetupState& s = state();
  auto focused = [&] { return w.host->focusedControl; };

  // Tab reaches the agree box; unchecked, the default button is held back
  // and Enter does nothing.
  w.key(VK_TAB);
  ASSERT_EQ(focused(), s.checkBoxes[setup::kAgreeBox]);
  w.key(VK_SPACE);
  w.key(VK_RETURN);
  accessible_test::pump(100);
  EXPECT_FALSE(s.installStarted.load());
  EXPECT_EQ(leftOf(s.pages[setup::kWelcomePage]), 0);

  // The custom link takes its own Enter: to page 1, where the focus starts
  // on the first control.
  w.key(VK_SPACE);
  w.key(VK_TAB);
  ASSERT_EQ(focused(), s.links[setup::kCustomInstallLink]);
  w.key(VK_RETURN);
  settle(s.pages[setup::kCustomPage]);
  ASSERT_EQ(leftOf(s.pages[setup::kCustomPage]), 0);
  EXPECT_EQ(focused(), s.checkBoxes[setup::kDesktopShortcutBox]);

  // "上一步" takes its own Enter rather than the default "开始安装".
  for (int i = 0; i < 12 && focused() != s.backButton; ++i) w.key(VK_TAB);
  ASSERT_EQ(focused(), s.backButton);
  w.key(VK_RETURN);
  settle(s.pages[setup::kWelcomePage]);
  EXPECT_EQ(leftOf(s.pages[setup::kWelcomePage]), 0);
  EXPECT_FALSE(s.installStarted.load());
  EXPECT_EQ(focused(), s.checkBoxes[setup::kAgreeBox]);

  // Escape does what the close button does.
  w.key(VK_ESCAPE);
  EXPECT_EQ(closesAsked, 1);

  // From the agree box, Enter goes to "快速安装".
  w.key(VK_RETURN);
  settle(s.pages[setup::kProgressPage]);
  EXPECT_TRUE(s.installStarted.load());
  EXPECT_EQ(leftOf(s.pages[setup::kProgressPage]), 0);
}

}  // namespace
