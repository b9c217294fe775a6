// The wizard built in a real engine window with the real control classes:
// the controls where the pages want them, the agree box's hold on the two
// ways forward, page slides (a newer one ends an older one), and the browse
// buttons with the folder dialog replaced.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/Edit.h"
#include "engine/controls/Label.h"
#include "engine/controls/RoundButton.h"
#include "engine/services/Animation.h"
#include "setup/InstallJob.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"
#include "setup/Wizard.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/setup/WizardPagesSupport.h"

namespace {

using engine::Control;
using setup::state;
using wizard_test::leftOf;
using wizard_test::pumpUntilStill;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// One wizard per test in a hidden popup of the wizard's size.
struct WizardWindow {
  HWND hwnd = nullptr;
  engine::HostWindow* host = nullptr;
  WizardWindow() {
    hwnd = core_test::makePopup(WS_POPUP, 716, 500);
    host = engine::HostWindow::make();
    setup::attachWizardWindow(*host, hwnd);
    state().hostWindowHandle = hwnd;
    state().hostWindow = host;
    state().installDir = "C:\\Program Files (x86)";
    state().gameDir = "D:";
    setup::buildWizard();
  }
  ~WizardWindow() {
    setup::setFolderChooser(nullptr);
    state().hostWindowHandle = nullptr;
    state().hostWindow = nullptr;
    DestroyWindow(hwnd);
    host->header.methods->release(host);
  }
};

// Serves the window while slides run on their own threads.
void pumpFor(int milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) engine::waitWithMessages(10000);
}

bool disabledNow(engine::ControlRef ref) {
  Control* c = Control::fromRef(ref);
  return c && c->disabled(std::nullopt);
}

std::string editText(engine::ControlRef ref) {
  engine::Edit* e = engine::Edit::fromRef(ref);
  return e ? e->text(std::nullopt) : std::string("<none>");
}

TEST(Wizard, PlacesEveryControlOfTheFourPagesAndTheCloseButton) {
  WizardWindow w;
  const setup::SetupState& s = state();
  const struct {
    engine::ControlRef ref;
    engine::ControlRef parent;
    int x, y, width, height;
  } expected[] = {
      {s.pages[0], 0, 0, 0, 700, 496},
      {s.pages[1], 0, 700, 0, 700, 496},
      {s.pages[2], 0, 700, 0, 700, 496},
      {s.pages[3], 0, 700, 0, 700, 496},
      {s.pictures[setup::kWelcomeLogo], s.pages[0], 195, 77, 300, 125},
      {s.checkBoxes[setup::kAgreeBox], s.pages[0], 18, 450, 140, 20},
      {s.links[setup::kLicenceLink], s.pages[0], 155, 449, 100, 20},
      {s.links[setup::kCustomInstallLink], s.pages[0], 599, 450, 100, 20},
      {s.roundButtons[setup::kQuickInstallButton], s.pages[0], 226, 322, 250, 60},
      {s.pictures[setup::kCustomLogo], s.pages[1], 195, 77, 300, 125},
      {s.labels[setup::kInstallCaption], s.pages[1], 18, 296, 110, 20},
      {s.labels[setup::kGameCaption], s.pages[1], 18, 364, 110, 20},
      {s.checkBoxes[setup::kDesktopShortcutBox], s.pages[1], 18, 450, 120, 20},
      {s.checkBoxes[setup::kAutostartBox], s.pages[1], 157, 450, 120, 20},
      {s.folderEdits[setup::kInstallFolder], s.pages[1], 20, 323, 565, 32},
      {s.browseButtons[setup::kInstallFolder], s.pages[1], 592, 323, 90, 32},
      {s.folderEdits[setup::kGameFolder], s.pages[1], 20, 390, 565, 32},
      {s.browseButtons[setup::kGameFolder], s.pages[1], 592, 390, 90, 32},
      {s.roundButtons[setup::kStartInstallButton], s.pages[1], 590, 440, 90, 31},
      {s.backButton, s.pages[1], 480, 440, 90, 31},
      {s.pictures[setup::kProgressLogo], s.pages[2], 195, 77, 300, 125},
      {s.labels[setup::kProgressText], s.pages[2], 18, 392, 180, 20},
      {s.progressBar, s.pages[2], -1, 373, 701, 14},
      {s.pictures[setup::kFinishPicture], s.pages[3], 222, 117, 253, 45},
      {s.roundButtons[setup::kExperienceNowButton], s.pages[3], 226, 350, 250, 60},
      {s.closeButton, 0, 665, 14, 21, 21},
  };
  int row = 0;
  for (const auto& e : expected) {
    Control* c = Control::fromRef(e.ref);
    ASSERT_NE(c, nullptr) << "row " << row;
    EXPECT_EQ(c->parent, e.parent) << "row " << row;
    EXPECT_EQ(c->x, e.x) << "row " << row;
    EXPECT_EQ(c->y, e.y) << "row " << row;
    EXPECT_EQ(c->w, e.width) << "row " << row;
    EXPECT_EQ(c->h, e.height) << "row " << row;
    ++row;
  }

  auto* agree = static_cast<engine::CheckButton*>(Control::fromRef(s.checkBoxes[setup::kAgreeBox]));
  auto* shortcut = static_cast<engine::CheckButton*>(Control::fromRef(s.checkBoxes[setup::kDesktopShortcutBox]));
  auto* autostart = static_cast<engine::CheckButton*>(Control::fromRef(s.checkBoxes[setup::kAutostartBox]));
  EXPECT_EQ(agree->checked(std::nullopt), 1);
  EXPECT_EQ(shortcut->checked(std::nullopt), 1);
  EXPECT_EQ(autostart->checked(std::nullopt), 0);
  EXPECT_EQ(std::string(agree->text(std::nullopt)), testing_support::ansi936(u8"同意Tamilo客户端的"));
  auto* licence = static_cast<engine::Link*>(Control::fromRef(s.links[setup::kLicenceLink]));
  EXPECT_EQ(std::string(licence->text(std::nullopt)), testing_support::ansi936(u8"用户许可协议"));
  EXPECT_EQ(licence->textColorValue, 0xFF03B1FBu);
  EXPECT_EQ(licence->hoverColorValue, 0xFF03B1FBu);
  EXPECT_EQ(licence->visitedColorValue, 0xFF03B1FBu);
  auto* quick = static_cast<engine::RoundButton*>(Control::fromRef(s.roundButtons[setup::kQuickInstallButton]));
  EXPECT_EQ(quick->text, testing_support::ansi936(u8"快速安装"));
  EXPECT_EQ(quick->normalColor, 0xFF00AFF9u);
  EXPECT_EQ(quick->disabledColor, 0xFFC5C5C5u);
  EXPECT_EQ(editText(s.folderEdits[setup::kInstallFolder]), "C:\\Program Files (x86)");
  EXPECT_EQ(editText(s.folderEdits[setup::kGameFolder]), "D:");
}

int childCount(engine::ControlRef parent) {
  int n = 0;
  const Control* p = Control::fromRef(parent);
  for (const Control* c = p ? Control::fromRef(p->firstChild) : nullptr; c; c = Control::fromRef(c->nextSibling)) ++n;
  return n;
}

// Start-up builds what the first frame shows; the pages out of view are
// filled once the opening has played, or as soon as the user does anything.
TEST(Wizard, TheWelcomePageComesFirstAndTheUsersFirstActionBuildsTheRest) {
  HWND hwnd = core_test::makePopup(WS_POPUP, 716, 500);
  engine::HostWindow* host = engine::HostWindow::make();
  setup::attachWizardWindow(*host, hwnd);
  setup::SetupState& s = state();
  s.hostWindowHandle = hwnd;
  s.hostWindow = host;
  s.payloadWritten = true;  // nothing to write beside the test
  setup::watchWizardWindow(hwnd);
  setup::buildFirstPage();

  const Control* quick = Control::fromRef(s.roundButtons[setup::kQuickInstallButton]);
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->parent, s.pages[setup::kWelcomePage]);
  EXPECT_TRUE(Control::fromRef(s.closeButton));
  for (const int page : {setup::kCustomPage, setup::kProgressPage, setup::kFinishedPage}) {
    EXPECT_TRUE(Control::fromRef(s.pages[page])) << page;
    EXPECT_EQ(childCount(s.pages[page]), 0) << page;
  }
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
  EXPECT_EQ(childCount(s.pages[setup::kCustomPage]), 0) << "a pointer passing over does nothing";

  SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 1);
  const int custom = childCount(s.pages[setup::kCustomPage]);
  EXPECT_GT(custom, 0);
  EXPECT_GT(childCount(s.pages[setup::kProgressPage]), 0);
  EXPECT_GT(childCount(s.pages[setup::kFinishedPage]), 0);
  EXPECT_TRUE(engine::Edit::fromRef(s.folderEdits[setup::kInstallFolder]));
  setup::buildOtherPages();
  EXPECT_EQ(childCount(s.pages[setup::kCustomPage]), custom) << "once";

  s.hostWindowHandle = nullptr;
  s.hostWindow = nullptr;
  s.payloadWritten = false;
  DestroyWindow(hwnd);
  host->header.methods->release(host);
}

TEST(Wizard, TheAgreeBoxHoldsBackQuickInstallAndTheCustomLink) {
  WizardWindow w;
  const setup::SetupState& s = state();
  auto* agree = static_cast<engine::CheckButton*>(Control::fromRef(s.checkBoxes[setup::kAgreeBox]));
  for (int round = 0; round < 2; ++round) {
    // The box inverts itself before the click handler runs.
    agree->checked(0);
    setup::onAgreeClicked();
    EXPECT_TRUE(disabledNow(s.roundButtons[setup::kQuickInstallButton]));
    EXPECT_TRUE(disabledNow(s.links[setup::kCustomInstallLink]));
    agree->checked(1);
    setup::onAgreeClicked();
    EXPECT_FALSE(disabledNow(s.roundButtons[setup::kQuickInstallButton]));
    EXPECT_FALSE(disabledNow(s.links[setup::kCustomInstallLink]));
  }
  // The start button of the custom page does not depend on the box.
  agree->checked(0);
  setup::onAgreeClicked();
  EXPECT_FALSE(disabledNow(s.roundButtons[setup::kStartInstallButton]));
}

TEST(Wizard, SlidesPagesAndANewerSlideEndsTheOlderOne) {
  WizardWindow w;
  const setup::SetupState& s = state();
  // Out-expo eases to 700 × (1 − 2^−10) = 699.3 at the last step; the pages
  // still land on the full width, with no column of the old page left.
  setup::onCustomInstallClicked();
  pumpUntilStill(s.pages[0]);
  EXPECT_EQ(leftOf(s.pages[0]), -700);
  EXPECT_EQ(leftOf(s.pages[1]), 0);

  setup::onBackClicked();
  pumpUntilStill(s.pages[0]);
  EXPECT_EQ(leftOf(s.pages[0]), 0);
  EXPECT_EQ(leftOf(s.pages[1]), 700);

  // "上一步" in the middle of the forward slide: the forward thread stops
  // after its current step and the pages end where the back slide puts them.
  setup::onCustomInstallClicked();
  pumpFor(150);
  const int midway = leftOf(s.pages[0]);
  EXPECT_LT(midway, 0);
  EXPECT_GT(midway, -700);
  setup::onBackClicked();
  // From here page 0 only comes back: a forward slide still running would
  // pull it left again between the back slide's steps. The forward slide
  // may still finish the one step it was in.
  std::vector<int> seen{leftOf(s.pages[0])};
  for (int i = 0; i < 400 && seen.back() != 0; ++i) {
    engine::waitWithMessages(5000);
    if (leftOf(s.pages[0]) != seen.back()) seen.push_back(leftOf(s.pages[0]));
  }
  pumpUntilStill(s.pages[0]);
  ASSERT_GE(seen.size(), 4u);
  for (size_t i = 3; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "change " << i;
  EXPECT_EQ(leftOf(s.pages[0]), 0);
  EXPECT_EQ(leftOf(s.pages[1]), 700);
  EXPECT_EQ(leftOf(s.pages[2]), 700);
}

TEST(Wizard, PagesBesideTheWindowAreDrawnOnlyWhenTheySlideIn) {
  WizardWindow w;
  const setup::SetupState& s = state();
  auto deferred = [](engine::ControlRef ref) {
    Control* c = Control::fromRef(ref);
    return c ? c->paintDeferred : -1;
  };
  EXPECT_EQ(deferred(s.pictures[setup::kWelcomeLogo]), 0);
  EXPECT_EQ(deferred(s.roundButtons[setup::kQuickInstallButton]), 0);
  const engine::ControlRef custom[] = {s.pictures[setup::kCustomLogo], s.folderEdits[setup::kInstallFolder],
                                       s.labels[setup::kGameCaption], s.roundButtons[setup::kStartInstallButton]};
  const engine::ControlRef later[] = {s.pictures[setup::kProgressLogo], s.progressBar, s.labels[setup::kProgressText],
                                      s.pictures[setup::kFinishPicture], s.roundButtons[setup::kExperienceNowButton]};
  for (const engine::ControlRef ref : custom) EXPECT_EQ(deferred(ref), 1);
  for (const engine::ControlRef ref : later) EXPECT_EQ(deferred(ref), 1);

  w.host->ready = 1;  // as once the window is shown
  setup::onCustomInstallClicked();
  pumpUntilStill(s.pages[0]);
  for (const engine::ControlRef ref : custom) EXPECT_EQ(deferred(ref), 0);
  for (const engine::ControlRef ref : later) EXPECT_EQ(deferred(ref), 1) << "a page that never came into view";
  // The start button's blue reached the window: drawn before it was composed.
  EXPECT_EQ(w.host->composedColorAt(8 + 590 + 16, 8 + 440 + 15), RGB(0, 175, 249));
}

std::wstring chosenFolder;
std::string lastTitle;
std::string lastInitial;
std::wstring fakeChooser(const char* title, const char* initial) noexcept {
  lastTitle = title;
  lastInitial = initial;
  return chosenFolder;
}

TEST(Wizard, BrowseButtonsTakeTheChosenFolderAndACancelKeepsThePreviousOne) {
  WizardWindow w;
  setup::SetupState& s = state();
  setup::setFolderChooser(&fakeChooser);

  chosenFolder = L"E:\\Apps";
  setup::onBrowseInstallDir();
  EXPECT_EQ(lastTitle, testing_support::ansi936(u8"请选择软件安装目录"));
  EXPECT_EQ(lastInitial, "C:\\");
  EXPECT_EQ(s.installDir, "E:\\Apps");
  EXPECT_EQ(editText(s.folderEdits[setup::kInstallFolder]), "E:\\Apps");
  Control* field = Control::fromRef(s.folderEdits[setup::kInstallFolder]);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->parent, s.pages[setup::kCustomPage]);
  EXPECT_EQ(field->x, 20);
  EXPECT_EQ(field->y, 323);

  chosenFolder = L"F:\\Lib";
  setup::onBrowseGameDir();
  EXPECT_EQ(lastInitial, "D:\\");
  EXPECT_EQ(s.gameDir, "F:\\Lib");
  EXPECT_EQ(editText(s.folderEdits[setup::kGameFolder]), "F:\\Lib");

  chosenFolder = L"";  // the dialog was cancelled
  setup::onBrowseInstallDir();
  setup::onBrowseGameDir();
  EXPECT_EQ(s.installDir, "E:\\Apps");
  EXPECT_EQ(s.gameDir, "F:\\Lib");
  EXPECT_EQ(editText(s.folderEdits[setup::kInstallFolder]), "E:\\Apps");

  // Typing into a field does not change where the client goes.
  engine::Edit::fromRef(s.folderEdits[setup::kInstallFolder])->text("Z:\\Elsewhere");
  EXPECT_EQ(s.installDir, "E:\\Apps");
}

// What the wizard shows in message boxes, in place of the boxes.
std::vector<std::pair<std::string, std::string>> boxes;
int recordBox(HWND, const char* text, const char* title, UINT) noexcept {
  boxes.emplace_back(text, title);
  return IDOK;
}
int recordedEnds = 0;
void recordEnd(UINT) noexcept { ++recordedEnds; }
void noPause(DWORD) noexcept {}

// Folders are stored in code page 936: one named outside it is stored by its
// 8.3 path, one that cannot be (no short path) is refused with a message and
// the folder stays as it was.
TEST(Wizard, AFolderOutsideCodePage936IsStoredByItsShortPathOrRefused) {
  WizardWindow w;
  setup::SetupState& s = state();
  setup::setFolderChooser(&fakeChooser);
  const setup::InstallHooks saved = setup::installHooks();
  setup::installHooks().messageBox = &recordBox;
  boxes.clear();

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring korean = std::wstring(temp) + L"\ud55c\uad6d\uc5b4-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(korean.c_str(), nullptr));
  chosenFolder = L"  " + korean + L" ";  // blanks around it are trimmed
  setup::onBrowseInstallDir();
  wchar_t shortPath[MAX_PATH] = {};
  GetShortPathNameW(korean.c_str(), shortPath, MAX_PATH);
  EXPECT_EQ(s.installDir, setup::toAnsi(shortPath));
  EXPECT_NE(s.installDir.find('~'), std::string::npos) << s.installDir;
  EXPECT_EQ(editText(s.folderEdits[setup::kInstallFolder]), s.installDir);
  EXPECT_TRUE(boxes.empty());

  chosenFolder = korean + L"\\\u65e5\u672c\u8a9e";  // 日本語, not there
  setup::onBrowseGameDir();
  EXPECT_EQ(s.gameDir, "D:");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, testing_support::ansi936(u8"所选目录的路径中含有无法保存的字符，请选择其他目录。"));
  EXPECT_EQ(boxes[0].second, testing_support::ansi936(u8"提示"));
  setup::installHooks() = saved;
  RemoveDirectoryW(korean.c_str());
}

// A click on "快速安装" followed by an Enter on the button that kept the focus
// (or a second click) starts one install job, not two racing on the same
// files. Without a payload the job fails at once: one failure, one end.
TEST(Wizard, TheInstallJobStartsOncePerProcess) {
  WizardWindow w;
  setup::SetupState& s = state();
  const setup::InstallHooks saved = setup::installHooks();
  setup::installHooks().messageBox = &recordBox;
  setup::installHooks().endProcess = &recordEnd;
  setup::installHooks().pause = &noPause;
  boxes.clear();
  recordedEnds = 0;
  s.archiverPath.clear();
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\tamilo");

  EXPECT_TRUE(setup::startInstall());
  setup::onQuickInstallClicked();
  setup::onStartInstallClicked();
  EXPECT_FALSE(setup::startInstall());
  for (int i = 0; i < 500 && s.installRunning.load(); ++i) engine::waitWithMessages(10000);
  pumpFor(300);
  EXPECT_FALSE(s.installRunning.load());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(recordedEnds, 1);
  EXPECT_EQ(leftOf(s.pages[setup::kProgressPage]), 700) << "a refused start slides nothing";
  setup::installHooks() = saved;
  testing_support::removeTree(setup::toWide(setup::startMenuFolder()));
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  DeleteFileW((std::wstring(desktop) + L"\\Tamilo\u6e38\u620f.lnk").c_str());  // the desktop shortcut the start made
}

}  // namespace
