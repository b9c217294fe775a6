#include "setup/Startup.h"

#include <shlobj.h>

#include <algorithm>
#include <iterator>

#include "engine/controls/ControlClasses.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/PopupMenu.h"
#include "engine/services/MemoryModule.h"
#include "engine/services/PackedModule.h"
#include "engine/services/ShellLibrary.h"
#include "resources/ResourceIds.h"
#include "setup/InstallJob.h"
#include "setup/Payload.h"
#include "setup/Registry.h"
#include "setup/SetupState.h"
#include "setup/Text.h"
#include "setup/Wizard.h"

namespace setup {
namespace {

constexpr char kClientExe[] = "\\tamilo\\tamilopcd.exe";
constexpr char kSettingsFile[] = "\\tamilo\\tamilopc\\pcaz1.ini";
constexpr char kFixedProgramFiles[] = "C:\\Program Files (x86)";
// Shown by Windows while the setup holds a session end back.
constexpr wchar_t kShutdownReason[] = L"正在安装Tamilo客户端，请等待安装完成。";
// Posted to the wizard's window when the install job has ended.
constexpr UINT kInstallEndedMessage = WM_APP + 0x154;

// The setup's hold on kSetupMutexName, for the life of the process.
OwnedHandle& setupMutex() noexcept {
  static OwnedHandle held;
  return held;
}

// The window procedure under our subclass (the engine's), and whether a
// session end is being held back.
WNDPROC engineWindowProc = nullptr;
HWND watchedWindow = nullptr;
bool sessionEndBlocked = false;

// Text in code page 936 that converts back to exactly `wide`; nothing when
// some character has no place in that code page.
std::optional<std::string> exactlyIn936(const std::wstring& wide) noexcept {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(936, 0, wide.c_str(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string ansi(static_cast<size_t>(n), '\0');
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(936, 0, wide.c_str(), length, ansi.data(), n, nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  // Best-fit mappings (a look-alike in place of the character) do not say
  // so: only a round trip shows them.
  const int back = MultiByteToWideChar(936, 0, ansi.c_str(), n, nullptr, 0);
  std::wstring again(static_cast<size_t>(std::max(back, 0)), L'\0');
  if (back > 0) MultiByteToWideChar(936, 0, ansi.c_str(), n, again.data(), back);
  if (again != wide) return std::nullopt;
  return ansi;
}

struct WizardSearch {
  DWORD ownProcess;
  HWND found;
};

BOOL CALLBACK matchWizard(HWND window, LPARAM param) noexcept {
  auto* search = reinterpret_cast<WizardSearch*>(param);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->ownProcess && lstrcmpW(className, L"Zo_ZizizaVI") == 0 &&
      GetPropW(window, kWizardWindowProperty) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

void writePayloadOnce() noexcept {
  SetupState& s = state();
  if (s.payloadWritten) return;
  s.payloadWritten = true;
  writePayload();
}

// The folders the custom page proposes. Only that page shows them and only
// an install uses them, and finding them maps the shell library.
void findDefaultFolders() noexcept {
  SetupState& s = state();
  listDriveLetters(s.driveLetters);
  const DefaultFolders folders = defaultFolders(clientInstalled(), s.driveLetters);
  s.installDir = folders.installDir;
  s.gameDir = folders.gameDir;
}

// What the first frame does not need: the payload on disk, the default
// folders and the pages that are out of view. Done once the opening effect
// has played, or before the wizard acts on anything the user does,
// whichever comes first.
void finishStartUp() noexcept {
  writePayloadOnce();
  if (!state().otherPagesPending) return;
  findDefaultFolders();
  buildOtherPages();
}

// What acts for the user: keys and the pointer's buttons and wheel. A
// pointer that merely moves over the window only lights controls up: it
// arrives as soon as the window appears under it, and would put the disk
// write in front of the first frame.
bool isKeyOrPress(UINT message) noexcept {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message > WM_MOUSEMOVE && message <= WM_MOUSELAST);
}

// The same, or a message routed to a control that clicks it or runs its
// default action: how a screen reader presses a button. The engine also
// routes messages of its own while the pages are being built; those act
// for no one.
bool isInput(UINT message, LPARAM lParam) noexcept {
  if (isKeyOrPress(message)) return true;
  if (message != engine::XM_ROUTE || !lParam) return false;
  const auto routed = static_cast<UINT>(reinterpret_cast<const engine::RouteBlock*>(lParam)->message);
  return routed == engine::XM_CLICK || routed == engine::XM_ACCESSIBLEACTION || isKeyOrPress(routed);
}

LRESULT CALLBACK wizardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const WNDPROC next = engineWindowProc;
  SetupState& s = state();
  // Whatever the user does acts on a written payload and finds every page
  // built: a key or a click that comes while the window is still opening
  // finishes the start-up first. A wizard closed before then never needs
  // the payload.
  if (isInput(message, lParam)) finishStartUp();
  if (message == WM_CLOSE) s.payloadWritten = true;
  switch (message) {
    case WM_CLOSE:
      // Alt+F4 and the taskbar arrive here as WM_SYSCOMMAND SC_CLOSE turned
      // into WM_CLOSE. The archiver may be writing into the install folder:
      // closing waits until the job has ended.
      if (s.installRunning.load()) return 0;
      deletePayload();
      break;
    case WM_QUERYENDSESSION:
      if (s.installRunning.load()) {
        sessionEndBlocked = ShutdownBlockReasonCreate(window, kShutdownReason) != FALSE;
        return FALSE;
      }
      return TRUE;
    case WM_ENDSESSION:
      // The session really ends now (a shutdown that another program
      // refused would have left the wizard without its payload).
      if (wParam && !s.installRunning.load()) deletePayload();
      return 0;
    case kInstallEndedMessage:
      if (sessionEndBlocked) ShutdownBlockReasonDestroy(window);
      sessionEndBlocked = false;
      return 0;
    case WM_DESTROY:
      RemovePropW(window, kWizardWindowProperty);
      watchedWindow = nullptr;
      break;
    default:
      break;
  }
  return next ? CallWindowProcW(next, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::string readIni(const std::string& file, const std::string& section, const std::string& key) noexcept {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), L"", buffer, 1024, toWide(file).c_str());
  return toAnsi(buffer);
}

engine::ByteView embeddedResource(int id) noexcept { return engine::ownResource(id); }

SetupState& state() noexcept {
  static SetupState record;
  return record;
}

int listDriveLetters(std::vector<std::string>& out) noexcept {
  out.clear();
  char buffer[255] = {};
  const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
  if (length == 0 || length > sizeof buffer) return 0;
  for (DWORD i = 0; i < length;) {
    const size_t n = strnlen(buffer + i, length - i);
    if (n > 0) out.emplace_back(1, buffer[i]);
    i += static_cast<DWORD>(n) + 1;
  }
  return static_cast<int>(out.size());
}

std::string textBefore(const std::string& text, const std::string& marker) noexcept {
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

bool clientInstalled() noexcept { return readRegistryText(HKEY_LOCAL_MACHINE, kMachineProtocolKey).has_value(); }

std::optional<std::string> storableFolder(const std::wstring& folder) noexcept {
  if (std::optional<std::string> direct = exactlyIn936(folder)) return direct;
  const DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring shortPath(needed, L'\0');
  const DWORD n = GetShortPathNameW(folder.c_str(), shortPath.data(), needed);
  if (n == 0 || n >= needed) return std::nullopt;
  shortPath.resize(n);
  std::optional<std::string> stored = exactlyIn936(shortPath);
  if (stored && stored->empty()) return std::nullopt;
  return stored;
}

std::wstring shellFolder(int csidl) noexcept {
  static const auto folderPath = engine::shellFunction<decltype(&SHGetFolderPathW)>("SHGetFolderPathW");
  wchar_t path[MAX_PATH] = {};
  if (!folderPath || FAILED(folderPath(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

std::string programFilesFolder() noexcept {
  if (const std::wstring path = shellFolder(CSIDL_PROGRAM_FILESX86); !path.empty()) {
    if (std::optional<std::string> stored = storableFolder(path); stored && !stored->empty()) return *stored;
  }
  return kFixedProgramFiles;
}

DefaultFolders defaultFolders(bool installed, const std::vector<std::string>& drives) noexcept {
  DefaultFolders folders;
  if (installed) {
    const std::string icon = readRegistryText(HKEY_LOCAL_MACHINE, kMachineIconKey).value_or("");
    folders.installDir = textBefore(icon, kClientExe);
    // A registration without the client's path names no folder: the
    // default one, never the root of the drive or the working folder.
    if (folders.installDir.empty()) folders.installDir = programFilesFolder();
    const std::string library = readIni(folders.installDir + kSettingsFile, "安装", "路径");
    folders.gameDir = textBefore(library, "\\tamilopc");
    return folders;
  }
  folders.installDir = programFilesFolder();
  // A machine with a single drive has no second one: propose the first.
  if (drives.size() >= 2) {
    folders.gameDir = drives[1] + ":";
  } else if (!drives.empty()) {
    folders.gameDir = drives[0] + ":";
  }
  return folders;
}

void* loadHelperLibrary() noexcept {
  const engine::ByteView library = embeddedResource(IDR_HELPER_DLL);
  return engine::loadPackedMemoryModule(library.data, library.size);
}

int attachWizardWindow(engine::HostWindow& host, HWND window) noexcept {
  engine::AttachOptions options;
  options.backgroundColor = 0xFFFFFF;
  options.captionButtons = engine::Caption::Title;
  options.alpha = 255;
  options.fillType = 0;
  // The 8-pixel band for the drop shadow on every side. Given to the attach,
  // the frame is painted once, with these margins: set afterwards, they
  // would paint it a second time.
  options.margins = RECT{8, 8, -8, -8};
  if (!host.attachWindow(window, options)) return 0;
  intptr_t closeEffect[8] = {};
  std::copy_n(kWindowEffect, 8, closeEffect);
  host.setCloseAnimation(closeEffect);
  return 1;
}

WPARAM runModalLoop(HWND window) noexcept {
  MSG msg{};
  while (IsWindow(window)) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return msg.wParam;
}

bool claimSingleSetup() noexcept {
  OwnedHandle mutex(CreateMutexW(nullptr, FALSE, kSetupMutexName));
  // A mutex that cannot even be opened belongs to a setup of another user.
  const bool first = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
  if (first) {
    setupMutex() = std::move(mutex);
    return true;
  }
  WizardSearch search{GetCurrentProcessId(), nullptr};
  EnumWindows(&matchWizard, reinterpret_cast<LPARAM>(&search));
  if (search.found) {
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    SetForegroundWindow(search.found);
  } else {
    installHooks().messageBox(nullptr, kAlreadyRunningText, kAlreadyRunningTitle, MB_OK | MB_ICONINFORMATION);
  }
  return false;
}

void watchWizardWindow(HWND window) noexcept {
  if (!IsWindow(window) || watchedWindow) return;
  SetPropW(window, kWizardWindowProperty, reinterpret_cast<HANDLE>(1));
  watchedWindow = window;
  engineWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&wizardWindowProc)));
}

void reportInstallEnded() noexcept {
  if (HWND window = watchedWindow) PostMessageW(window, kInstallEndedMessage, 0, 0);
}

int setupExitCode() noexcept { return state().installSucceeded.load() ? kExitInstalled : kExitNotInstalled; }

int startSetup() noexcept {
  SetupState& s = state();
  if (!claimSingleSetup()) return kExitNotInstalled;
  void* helperModule = loadHelperLibrary();

  engine::installControlClasses();
  engine::InitEngineOptions init;
  init.helperModule = helperModule;
  init.helperFromMemory = true;
  init.themePackage = embeddedResource(IDR_THEME);
  init.fontName = "微软雅黑";
  init.fontSize = 13;
  init.textRenderingHint = 5;
  engine::initEngine(init);

  engine::HostWindowOptions window;
  window.size = SIZE{716, 500};
  window.sizeBox = false;
  window.showInTaskbar = true;
  // Layered from the start, as the attach makes it anyway: a window made
  // layered afterwards costs the first frame some milliseconds more.
  window.exStyle = WS_EX_LAYERED;
  // With the styles the attach leaves it (no minimise or maximise box: the
  // wizard has only a close button), it needs no frame change either.
  window.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
  // Its icons come with the first messages it handles, after its first frame.
  window.iconsWhenShown = true;
  s.hostWindowHandle = engine::createHostWindow(window);

  if (s.hostWindow) {
    s.hostWindow->setBackgroundPainter(reinterpret_cast<const void*>(&onPaintBackground), 0);
    // Put off from the attach on, whose frame paint keeps its copy for
    // later too.
    s.hostWindow->putOffPaintsUntilShown();
  }
  s.payloadAfterFirstFrame = true;
  if (s.hostWindow && attachWizardWindow(*s.hostWindow, s.hostWindowHandle)) {
    watchWizardWindow(s.hostWindowHandle);
    // The first frame shows the welcome page only: the rest of the wizard
    // and the payload wait until the window is on the screen (and its
    // opening effect has played, which disk writes would make stutter).
    buildFirstPage();
    s.hostWindow->showWindowAnimated(kWindowEffect, std::size(kWindowEffect));
    if (IsWindow(s.hostWindowHandle)) finishStartUp();
  } else {
    // Without the engine nothing would ever fill a layered window in.
    SetWindowLongPtrW(s.hostWindowHandle, GWL_EXSTYLE,
                      GetWindowLongPtrW(s.hostWindowHandle, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ShowWindow(s.hostWindowHandle, SW_SHOWNORMAL);
  }
  runModalLoop(s.hostWindowHandle);
  engine::freeMemoryModule(helperModule);
  return setupExitCode();
}

void destroySetupObjects() noexcept {
  SetupState& s = state();
  if (s.hostWindow) s.hostWindow->header.methods->release(s.hostWindow);
  s.hostWindow = nullptr;
  s.hostWindowHandle = nullptr;
  engine::EngineGlobals& g = engine::globals();
  if (engine::PopupMenu* menu = engine::PopupMenu::fromRef(g.editMenu)) menu->header.methods->release(menu);
  g.editMenu = 0;
  s.driveLetters.clear();
}

}  // namespace setup
