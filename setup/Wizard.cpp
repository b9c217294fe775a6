/*
 * Builds the wizard's four pages inside the host window, slides between them and answers their
 * buttons. Building has two stages: the first creates the page containers, fills the welcome page
 * and sets the hooks, and the second fills the other pages from the folders held in state(). That
 * shared record also keeps the controls' refs, which the click handlers turn back into controls.
 * An install runs on its own thread and a slide on the animation's thread; the slide's last step
 * posts a message, so that focus and screen-reader events are handled on the window's thread.
 */
#include "setup/Wizard.h"

#include <shlobj.h>

#include <cstring>
#include <optional>

#include "engine/controls/Button.h"
#include "engine/controls/Edit.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Label.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/core/Accessible.h"
#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "engine/services/Animation.h"
#include "engine/services/Drawing.h"
#include "engine/services/ShellLibrary.h"
#include "resources/ResourceIds.h"
#include "setup/InstallJob.h"
#include "setup/Payload.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"

namespace setup {
namespace {

using engine::ArgbColor;
using engine::Control;

// The window is 716 wide with an 8-pixel band on each side, which leaves 700 for a page. A slide
// travels the same distance, and slidePages spells it as 700.0, so the two change together.
constexpr int kPageWidth = 700;
constexpr int kPageHeight = 496;
constexpr int kSlideEasing = 21;
constexpr int kSlideDuration = 500;
constexpr int kSlideStep = 20;

constexpr ArgbColor kWhite = 0xFFFFFFFF;
constexpr ArgbColor kBlack = 0xFF000000;
constexpr ArgbColor kLinkBlue = 0xFF03B1FB;
constexpr ArgbColor kCaptionGrey = 0xFF343434;
constexpr ArgbColor kProgressGrey = 0xFF363636;
constexpr ArgbColor kFieldFrame = 0xFFE6E7E7;
constexpr ArgbColor kBlue = 0xFF00AFF9;
constexpr ArgbColor kBlueHover = 0xFF2BBDFA;
constexpr ArgbColor kBluePressed = 0xFF009EE9;
constexpr ArgbColor kDisabledGrey = 0xFFC5C5C5;
constexpr ArgbColor kBrowseHover = 0xFF00ACFE;
constexpr ArgbColor kBar = 0xFF52B6F4;
constexpr ArgbColor kTrack = 0xFFDEDFDF;

// Posted by a slide's last step to the wizard's window (wParam: the page that
// left the view, lParam: the page that came into it), so that what follows
// the slide runs on the window's thread.
constexpr UINT kSlideEndedMessage = WM_APP + 0x155;

// Takes the place of the shell's folder dialog while set; null means askForFolder uses
// chooseFolder.
FolderChooser folderChooser = nullptr;

// The pages and the close button are children of the window itself; the other controls take a page
// as parent and so move with it.
intptr_t windowParent() noexcept { return reinterpret_cast<intptr_t>(state().hostWindowHandle); }

engine::Bytes picture(int id) noexcept {
  const engine::ByteView data = embeddedResource(id);
  return engine::Bytes(data.data, data.size);
}

// The engine takes the handler as an untyped pointer, so this parameter's type is what makes the
// compiler check its signature. A null control is skipped, which lets callers pass on the result
// of a failed creation unchecked.
void onClick(Control* control, void (*handler)() noexcept) noexcept {
  if (control) control->onEvent<static_cast<int>(engine::XM_CLICK)>(reinterpret_cast<const void*>(handler), 0);
}

// Gives 0 and changes nothing when the ref leads to no control, as for the custom-install link
// that is left out when the client is already installed.
int setDisabled(ControlRef ref, int value) noexcept {
  Control* c = Control::fromRef(ref);
  return c ? c->disabled(value) : 0;
}

ControlRef makeLogo(ControlRef page, int x, int y, int w, int h, int pictureId) noexcept {
  engine::ImageBox* box = engine::newImageBox();
  if (!box) return 0;
  engine::ImageBoxArgs args;
  args.picture = picture(pictureId);
  args.drawMode = 0;
  const ControlRef ref = box->create(static_cast<intptr_t>(page), x, y, w, h, args);
  box->mouseTrack(0);
  // A picture that does nothing takes no focus: Tab and the focus a slide
  // gives go to the page's first control that does something.
  box->focusable(0);
  return ref;
}

engine::CheckButton* makeCheckBox(ControlRef page, int x, int y, int w, const char* text, int checked) noexcept {
  engine::CheckButton* box = engine::newCheckButton();
  if (!box) return nullptr;
  engine::ButtonArgs args;
  args.text = text;
  args.fontSize = 12.0f;
  box->create(static_cast<intptr_t>(page), x, y, w, 20, args);
  box->checked(checked);
  return box;
}

engine::Link* makeLink(ControlRef page, int x, int y, const char* text, ArgbColor colour) noexcept {
  engine::Link* link = engine::newLink();
  if (!link) return nullptr;
  engine::LabelArgs args;
  args.text = text;
  args.textColor = colour;
  args.fontSize = 12.0f;
  link->create(static_cast<intptr_t>(page), x, y, 100, 20, args);
  // Both colours equal the text colour, so neither pointing at the link nor having used it changes
  // how it looks; the hand cursor is the cue.
  link->hoverColor(colour);
  link->visitedColor(colour);
  const auto hand = reinterpret_cast<intptr_t>(IDC_HAND);
  link->setCursors(hand, false, hand, false);
  return link;
}

// Gives back the ref and not the object, unlike the link and button helpers, because no caller
// attaches a handler to a label.
ControlRef makeLabel(ControlRef page, int x, int y, int w, const char* text, ArgbColor colour) noexcept {
  engine::Label* label = engine::newLabel();
  if (!label) return 0;
  engine::LabelArgs args;
  args.text = text;
  args.textColor = colour;
  args.fontSize = 12.0f;
  return label->create(static_cast<intptr_t>(page), x, y, w, 20, args);
}

engine::RoundButton* makeBlueButton(ControlRef page, int x, int y, int w, int h, const char* text,
                                    int fontSize) noexcept {
  engine::RoundButton* button = engine::newRoundButton();
  if (!button) return nullptr;
  button->create(static_cast<intptr_t>(page), x, y, w, h, text, kBlue, kBlueHover, kBluePressed, kWhite,
                 kDisabledGrey);
  button->fontSize(fontSize);
  return button;
}

engine::RoundButton2* makeBrowseButton(ControlRef page, int y) noexcept {
  engine::RoundButton2* button = engine::newRoundButton2Square();
  if (!button) return nullptr;
  // The folder field ends at 20 + 565 = 585 and the button starts at 592, leaving 7 pixels between
  // them. Both are 32 high, so a shared y lines them up.
  button->create(static_cast<intptr_t>(page), 592, y, 90, 32, "浏览...", kFieldFrame, kWhite, kBrowseHover,
                 kBluePressed, 0, 0);
  button->fontSize(12);
  return button;
}

// The folder fields only show a folder: a new folder makes a new field.
ControlRef makeFolderField(ControlRef page, int y, const std::string& folder) noexcept {
  engine::Edit* field = engine::newEdit(&engine::insetEditMethods());
  if (!field) return 0;
  engine::EditCreateArgs args;
  args.parent = static_cast<intptr_t>(page);
  args.x = 20;
  args.y = y;
  args.width = 565;
  args.height = 32;
  args.text = folder.c_str();
  args.textColor = kCaptionGrey;
  args.backColor = kWhite;
  args.borderStyle = engine::borderOfColor(kFieldFrame);
  return field->create(args);
}

// Tops of the two field rows, indexed by WizardFolder. The browse buttons repeat 323 and 390 as
// plain numbers and the captions stand above at 296 and 364, so moving a row means changing all
// three.
constexpr int kFolderFieldY[2] = {323, 390};

void replaceFolderField(WizardFolder which, const std::string& folder) noexcept {
  SetupState& s = state();
  if (Control* old = Control::fromRef(s.folderEdits[which])) {
    // The control is taken down before its reference is given up; the other way round, destroy
    // could run on an object that is already freed.
    old->destroy();
    old->header.methods->release(old);
  }
  // If the new field cannot be made the slot holds 0 and not the ref of the destroyed one, so the
  // old control is not reached again.
  s.folderEdits[which] = makeFolderField(s.pages[kCustomPage], kFolderFieldY[which], folder);
}

// Called on the slide's animation thread for each eased step.
void WINAPI slideStep(double t, double value, intptr_t, intptr_t, int32_t* stop, intptr_t token,
                      intptr_t pagesMoved) noexcept {
  SetupState& s = state();
  // Undoes the packing of slidePages: 0x12 gives from = 1 and to = 2.
  const int from = static_cast<int>(pagesMoved >> 4) & 0xF;
  const int to = static_cast<int>(pagesMoved) & 0xF;
  // The out-expo curve ends at 700 × (1 − 2^−10) = 699.3, which would leave
  // the pages a pixel short of the full width: the last step lands them.
  const bool lastStep = t >= 1.0 - 1e-9;
  // Half the width tells which end was meant: a forward slide ends at 699.3, above 350, and lands
  // on 700, while a backward one ends near 0.7 and lands on 0. Earlier steps just drop the
  // fraction.
  const int v = lastStep ? (value >= kPageWidth / 2.0 ? kPageWidth : 0) : static_cast<int>(value);
  // The two pages stay edge to edge: at v = 300 the left one stands at -300 and the right one at
  // 400, exactly one page width further on.
  if (Control* page = Control::fromRef(s.pages[from])) page->left(-v);
  if (Control* page = Control::fromRef(s.pages[to])) page->left(kPageWidth - v);
  // Each slide stores a token of its own, so a step of an older slide finds a mismatch, asks its
  // animation to stop and posts no end message. The cast recovers the same 32 bits even where
  // intptr_t is a signed 32-bit type.
  const bool current = static_cast<uint32_t>(token) == s.slideToken.load();
  if (stop && !current) *stop = 1;
  if (lastStep && current) {
    // A backward slide brings `from` back into view.
    const bool forward = v == kPageWidth;
    PostMessageW(s.hostWindowHandle, kSlideEndedMessage, static_cast<WPARAM>(forward ? from : to), forward ? to : from);
  }
}

// After a slide: screen readers learn which controls left the view and which
// came into it, and the keyboard starts on the new page's first control.
void afterSlide(int left, int shown) noexcept {
  SetupState& s = state();
  // The page numbers come out of message parameters, so they are checked against the four slots
  // before they index the array.
  if (left < 0 || left >= 4 || shown < 0 || shown >= 4 || !s.hostWindow) return;
  const Control* page = Control::fromRef(s.pages[shown]);
  // A newer slide has taken over; it says so itself when it ends.
  if (!page || page->x != 0) return;
  engine::notifyAccessibleTree(EVENT_OBJECT_HIDE, s.pages[left]);
  engine::notifyAccessibleTree(EVENT_OBJECT_SHOW, s.pages[shown]);
  // Focus moves last, after the page has been reported as shown; otherwise a screen reader would
  // hear of a focused control on a page it does not yet know to be in view.
  engine::focusFirstIn(*s.hostWindow, s.pages[shown]);
}

// Gives 1 for the slide's end message and 0 for others. buildFirstPage hands it to the host as an
// untyped pointer, so the compiler would not notice a changed signature.
intptr_t WINAPI wizardMessage(intptr_t, intptr_t message, intptr_t wParam, intptr_t lParam) noexcept {
  if (static_cast<UINT>(message) != kSlideEndedMessage) return 0;
  afterSlide(static_cast<int>(wParam), static_cast<int>(lParam));
  return 1;
}

void slideHook(int from, int to, bool forward) noexcept { slidePages(from, to, forward); }

void setProgressHook(ControlRef bar, int position) noexcept {
  // The store is plain; the repaint the position asks for goes through the
  // host window, so the bar is drawn on the window's thread.
  Control* c = Control::fromRef(bar);
  if (!c) return;
  // The cast checks nothing: the ref has to be that of a Progress control, as s.progressBar is.
  static_cast<engine::Progress*>(c)->position(position);
}

std::wstring trimmed(const std::wstring& text) noexcept {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  // Since some character is not blank, the backward search must find one too. In "  D:\Play " the
  // first is at 2 and the last at 8, so 8 - 2 + 1 = 7 characters remain.
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

int CALLBACK selectInitialFolder(HWND dialog, UINT message, LPARAM, LPARAM initial) noexcept {
  // The dialog can take a selection only once it reports itself initialised. TRUE says that the
  // value is a path text and not an item list; it is the pointer chooseFolder put into
  // info.lParam.
  if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, initial);
  return 0;
}

// An empty result stands for a cancelled dialog, whichever chooser was asked; a text of blanks
// alone is trimmed to the same.
std::wstring askForFolder(const char* title, const char* initialSelection) noexcept {
  return trimmed(folderChooser ? folderChooser(title, initialSelection) : chooseFolder(title, initialSelection));
}

// A cancelled dialog keeps the folder the user had: an empty install folder
// would put the client at the root of the archiver's working folder. A
// folder that cannot be stored in code page 936 (the settings file and the
// registry keep it so) is refused rather than stored garbled.
void browse(WizardFolder which, std::string& folder, const char* initialSelection) noexcept {
  const std::wstring chosen = askForFolder(kChooseFolderTitle, initialSelection);
  if (!chosen.empty()) {
    if (std::optional<std::string> stored = storableFolder(chosen); stored && !stored->empty()) {
      // The parameter refers to the folder inside state(), so this assignment is the whole update.
      folder = *stored;
    } else {
      installHooks().messageBox(state().hostWindowHandle, kFolderRefusedText, kFolderRefusedTitle,
                                MB_OK | MB_ICONWARNING);
    }
  }
  // Runs after a cancel or a refusal too, and then shows the unchanged folder again.
  replaceFolderField(which, folder);
}

// The install job's thread: the job, then what the exit code and the close
// handling need to know of its end.
DWORD WINAPI installThread(void*) noexcept {
  SetupState& s = state();
  const DWORD result = runInstallJob(nullptr);
  // Success is recorded before installRunning is cleared. From that moment the window may close,
  // and setupExitCode could otherwise read the old value and report that nothing was installed.
  if (result == 0) s.installSucceeded.store(true);
  s.installRunning.store(false);
  // Sent after the flag is cleared, so that the window lifts its hold on a session end only when
  // closing is allowed again.
  reportInstallEnded();
  return result;
}

}  // namespace

// Returns the chooser set before, so a caller can put it back; passing null brings back the
// shell's dialog.
FolderChooser setFolderChooser(FolderChooser chooser) noexcept {
  const FolderChooser previous = folderChooser;
  folderChooser = chooser;
  return previous;
}

// Runs both stages at once. Unlike finishStartUp it does not look up the default folders, so the
// folder fields show whatever state() already holds.
void buildWizard() noexcept {
  buildFirstPage();
  buildOtherPages();
}

void buildFirstPage() noexcept {
  SetupState& s = state();
  const bool installed = clientInstalled();
  // All four containers are made now, although three stay empty, because later building and slides
  // need their refs. Index 0 starts in view and so must be the welcome page; the others wait at x
  // = 700, just past the right edge.
  for (int i = 0; i < 4; ++i) {
    engine::Page* page = engine::newPage();
    s.pages[i] = page ? page->create(windowParent(), i == 0 ? 0 : kPageWidth, 0, kPageWidth, kPageHeight) : 0;
  }

  const ControlRef welcome = s.pages[kWelcomePage];
  s.pictures[kWelcomeLogo] = makeLogo(welcome, 195, 77, 300, 125, IDR_WIZARD_LOGO);
  engine::CheckButton* agree = makeCheckBox(welcome, 18, 450, 140, "同意Tamilo客户端的", 1);
  s.checkBoxes[kAgreeBox] = agree ? agree->ref : 0;
  onClick(agree, &onAgreeClicked);
  // With the client already registered the link is left out, and with it the click that opens the
  // custom page.
  if (!installed) {
    engine::Link* custom = makeLink(welcome, 599, 450, "自定义安装>>", kBlack);
    s.links[kCustomInstallLink] = custom ? custom->ref : 0;
    onClick(custom, &onCustomInstallClicked);
  }
  engine::Link* licence = makeLink(welcome, 155, 449, "用户许可协议", kLinkBlue);
  s.links[kLicenceLink] = licence ? licence->ref : 0;
  onClick(licence, &onLicenceClicked);
  engine::RoundButton* quick = makeBlueButton(welcome, 226, 322, 250, 60, "快速安装", 20);
  s.roundButtons[kQuickInstallButton] = quick ? quick->ref : 0;
  onClick(quick, &onQuickInstallClicked);
  // The box starts ticked and the button enabled. They have to match from the start, since
  // onAgreeClicked brings them into line only when the box is clicked.
  if (agree) agree->checked(1);
  if (quick) quick->disabled(0);

  // A child of the window and not of a page, so it keeps its place while the pages slide.
  if (engine::ImageButton* close = engine::newImageButton()) {
    engine::ButtonArgs args;
    s.closeButton = close->create(windowParent(), 665, 14, 21, 21, args);
    const engine::Bytes normal = picture(IDR_CLOSE_NORMAL);
    const engine::Bytes hover = picture(IDR_CLOSE_HOVER);
    const engine::Bytes pressed = picture(IDR_CLOSE_PRESSED);
    close->setImages(&normal, &hover, &pressed, &hover, nullptr, std::nullopt, std::nullopt);
    onClick(close, &cancelSetup);
  }

  // Enter presses the page's natural way forward when the focused control
  // does not take it; Escape does what the close button does.
  if (engine::HostWindow* host = s.hostWindow) {
    host->setKeyButton(s.roundButtons[kQuickInstallButton], VK_RETURN);
    host->setKeyButton(s.closeButton, VK_ESCAPE);
    host->setMessageHook(reinterpret_cast<const void*>(&wizardMessage), 0);
  }
  // The close button shows only a picture.
  engine::setAccessibleName(s.closeButton, L"关闭");

  // Set along with the first page, so that a job started from the quick-install button already
  // finds them.
  InstallHooks& hooks = installHooks();
  hooks.setProgressPosition = &setProgressHook;
  hooks.slidePages = &slideHook;
  // Tells finishStartUp and buildOtherPages that the second stage is still due.
  s.otherPagesPending = true;
}

void buildOtherPages() noexcept {
  SetupState& s = state();
  if (!s.otherPagesPending) return;
  // Cleared before any control is made: a call that arrives while the pages are being built
  // returns at once and does not build them twice.
  s.otherPagesPending = false;
  const ControlRef custom = s.pages[kCustomPage];
  s.pictures[kCustomLogo] = makeLogo(custom, 195, 77, 300, 125, IDR_WIZARD_LOGO);
  s.labels[kInstallCaption] = makeLabel(custom, 18, 296, 110, "请选择安装目录：", kCaptionGrey);
  s.labels[kGameCaption] = makeLabel(custom, 18, 364, 110, "请选择游戏目录：", kCaptionGrey);
  // startInstall reads this box and the next one for a quick install too, so their initial states,
  // ticked here and unticked for autostart, decide what a user gets who never opens this page.
  engine::CheckButton* shortcut = makeCheckBox(custom, 18, 450, 120, "创建桌面快捷方式", 1);
  s.checkBoxes[kDesktopShortcutBox] = shortcut ? shortcut->ref : 0;
  engine::CheckButton* autostart = makeCheckBox(custom, 157, 450, 120, "添加开机启动", 0);
  s.checkBoxes[kAutostartBox] = autostart ? autostart->ref : 0;
  // Shows the folder as it stands now, which is why finishStartUp finds the default folders before
  // it builds these pages.
  s.folderEdits[kInstallFolder] = makeFolderField(custom, kFolderFieldY[kInstallFolder], s.installDir);
  engine::RoundButton2* browseInstall = makeBrowseButton(custom, 323);
  s.browseButtons[kInstallFolder] = browseInstall ? browseInstall->ref : 0;
  onClick(browseInstall, &onBrowseInstallDir);
  s.folderEdits[kGameFolder] = makeFolderField(custom, kFolderFieldY[kGameFolder], s.gameDir);
  engine::RoundButton2* browseGame = makeBrowseButton(custom, 390);
  s.browseButtons[kGameFolder] = browseGame ? browseGame->ref : 0;
  onClick(browseGame, &onBrowseGameDir);
  engine::RoundButton* start = makeBlueButton(custom, 590, 440, 90, 31, "开始安装", 12);
  s.roundButtons[kStartInstallButton] = start ? start->ref : 0;
  onClick(start, &onStartInstallClicked);
  if (engine::RoundButton2* back = engine::newRoundButton2Rounded()) {
    s.backButton = back->create(static_cast<intptr_t>(custom), 480, 440, 90, 31, "上一步", 0xFFD2D2D2, 0xFFF6F6F6,
                                kBrowseHover, kBluePressed, kWhite, kDisabledGrey);
    back->fontSize(12);
    onClick(back, &onBackClicked);
  }

  const ControlRef progress = s.pages[kProgressPage];
  s.pictures[kProgressLogo] = makeLogo(progress, 195, 77, 300, 125, IDR_WIZARD_LOGO);
  s.labels[kProgressText] = makeLabel(progress, 18, 392, 180, "正在复制...", kProgressGrey);
  if (engine::Progress* bar = engine::newProgress()) {
    engine::ProgressArgs args;
    // The scale for setProgressHook: positions run from 0 to 100.
    args.minimum = 0;
    args.maximum = 100;
    args.position = 0;
    args.barColorFrom = kBar;
    args.barColorTo = kBar;
    args.borderColor = kWhite;
    args.backColor = kTrack;
    // Starts one pixel left of the page and ends at -1 + 701 = 700, so the bar spans the full
    // width with its left edge out of view.
    s.progressBar = bar->create(static_cast<intptr_t>(progress), -1, 373, 701, 14, args);
  }

  const ControlRef finished = s.pages[kFinishedPage];
  s.pictures[kFinishPicture] = makeLogo(finished, 222, 117, 253, 45, IDR_WIZARD_FINISH);
  engine::RoundButton* experience = makeBlueButton(finished, 226, 350, 250, 60, "立即体验", 20);
  s.roundButtons[kExperienceNowButton] = experience ? experience->ref : 0;
  onClick(experience, &onExperienceNowClicked);

  if (engine::HostWindow* host = s.hostWindow) {
    for (const int button : {kStartInstallButton, kExperienceNowButton}) {
      // With the quick-install button registered earlier, the welcome, custom and finished pages
      // have one Enter button each; the progress page has none.
      host->setKeyButton(s.roundButtons[button], VK_RETURN);
    }
  }
}

// Here from names the left page and to the right one, whichever way the slide goes. Going back
// from the custom page is therefore slidePages(kWelcomePage, kCustomPage, false), with the value
// running from 700 down to 0.
void slidePages(int from, int to, bool forward) noexcept {
  SetupState& s = state();
  // Two slides started within one tick of the clock still need tokens of their own.
  uint32_t token = GetTickCount();
  if (token == s.slideToken.load()) ++token;
  // Stored before the animation starts: a first step that still found the older token would take
  // itself for outdated and stop the new slide.
  s.slideToken.store(token);
  // Four bits for each page, so that both fit the callback's one spare argument: from 1 to 2
  // becomes 0x12.
  const intptr_t pagesMoved = ((from & 0xF) << 4) | (to & 0xF);
  engine::startAnimation(kSlideEasing, kSlideDuration, kSlideStep, forward ? 0.0 : 700.0, forward ? 700.0 : 0.0,
                         reinterpret_cast<const void*>(&slideStep), 0, true, static_cast<intptr_t>(token),
                         pagesMoved);
}

bool startInstall() noexcept {
  SetupState& s = state();
  // Two jobs would race on the same files: the first start is the only one.
  if (s.installStarted.exchange(true)) return false;
  // Set before the thread exists. Set afterwards, it could overwrite the false of a job that ended
  // quickly, and the window would refuse to close from then on.
  s.installRunning.store(true);
  if (HANDLE job = CreateThread(nullptr, 0, &installThread, nullptr, 0, nullptr)) {
    // Gives up only this handle; the thread runs on, and reports its end through the flags and the
    // posted message.
    CloseHandle(job);
  } else {
    // No thread will clear the flag in this case, and left set it would make the window refuse
    // WM_CLOSE for good.
    s.installRunning.store(false);
  }
  auto isChecked = [](ControlRef ref) {
    Control* c = Control::fromRef(ref);
    // A box that was never built counts as unticked. Passing std::nullopt reads the state; passing
    // a number sets it.
    return c && static_cast<engine::CheckButton*>(c)->checked(std::nullopt) != 0;
  };
  // This and the autostart step run on the caller's thread, while the job may still be at work on
  // its own.
  if (isChecked(s.checkBoxes[kDesktopShortcutBox])) createDesktopShortcut();
  if (isChecked(s.checkBoxes[kAutostartBox])) setAutostart();
  return true;
}

std::wstring chooseFolder(const char* title, const char* initialSelection) noexcept {
  const std::wstring wideTitle = toWide(title);
  const std::wstring initial = toWide(initialSelection);
  BROWSEINFOW info{};
  // The structure only borrows this pointer and the one in lParam, so both strings must live until
  // the dialog has returned.
  info.lpszTitle = wideTitle.c_str();
  // The new dialog style needs COM initialised on the calling thread.
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_BROWSEINCLUDEFILES;
  info.lpfn = &selectInitialFolder;
  info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
  // Both functions are looked up on the first call only; if one is not found then, later calls
  // give an empty path as well.
  static const auto browseForFolder = engine::shellFunction<decltype(&SHBrowseForFolderW)>("SHBrowseForFolderW");
  static const auto pathOf = engine::shellFunction<decltype(&SHGetPathFromIDListW)>("SHGetPathFromIDListW");
  if (!browseForFolder || !pathOf) return {};
  PIDLIST_ABSOLUTE chosen = browseForFolder(&info);
  if (!chosen) return {};
  wchar_t path[MAX_PATH] = {};  // what the call may write
  // Fails for an item that has no place in the file system, such as a virtual folder; the caller
  // then sees the same empty text as after a cancel.
  const bool found = pathOf(chosen, path) != FALSE;
  CoTaskMemFree(chosen);  // the shell hands the list to us
  return found ? trimmed(path) : std::wstring();
}

void onAgreeClicked() noexcept {
  const SetupState& s = state();
  Control* c = Control::fromRef(s.checkBoxes[kAgreeBox]);
  if (!c) return;
  auto* agree = static_cast<engine::CheckButton*>(c);
  const int agreed = agree->checked(std::nullopt) ? 1 : 0;
  // Writes the state back as exactly 0 or 1, the value the two controls below are switched by.
  agree->checked(agreed);
  setDisabled(s.roundButtons[kQuickInstallButton], !agreed);
  setDisabled(s.links[kCustomInstallLink], !agreed);
}

void onLicenceClicked() noexcept { runProgram(std::string(kProductWebSite) + "/company/contract", "", 0); }

void onCustomInstallClicked() noexcept { slidePages(kWelcomePage, kCustomPage, true); }

void onBackClicked() noexcept { slidePages(kWelcomePage, kCustomPage, false); }

void onQuickInstallClicked() noexcept {
  // A second click, say while the slide is still running, gets false and so starts neither another
  // job nor another slide.
  if (startInstall()) slidePages(kWelcomePage, kProgressPage, true);
}

void onStartInstallClicked() noexcept {
  if (startInstall()) slidePages(kCustomPage, kProgressPage, true);
}

void onBrowseInstallDir() noexcept { browse(kInstallFolder, state().installDir, "C:\\"); }

void onBrowseGameDir() noexcept {
  // A copy is needed because browse changes gameDir in place. Cancelling, or picking the proposed
  // folder again, leaves the text equal and does not mark the folder as the user's choice.
  const std::string proposed = state().gameDir;
  browse(kGameFolder, state().gameDir, "D:\\");
  if (state().gameDir != proposed) state().gameDirChosen = true;
}

void onExperienceNowClicked() noexcept { finishSetup(); }

}  // namespace setup
