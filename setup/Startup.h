#pragma once
// Program start-up: the earlier installation, the default folders, the helper
// library, the engine and the wizard's window, and the message loop.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"

namespace setup {

// One single-letter text per logical drive ("C:\" gives "C"); returns the count.
int listDriveLetters(std::vector<std::string>& out) noexcept;

// The part of `text` before the first (case-sensitive) `marker`; empty when
// the marker does not occur.
[[nodiscard]] std::string textBefore(const std::string& text, const std::string& marker) noexcept;

// The machine's registration of the client, below HKEY_LOCAL_MACHINE. The
// per-user class key is never read: any program of the user can write it,
// and it would steer the elevated setup into a folder of its choosing.
inline constexpr char kMachineProtocolKey[] = "Software\\Classes\\tamilo\\";
inline constexpr char kMachineIconKey[] = "Software\\Classes\\tamilo\\DefaultIcon\\";

// The client counts as installed when HKLM\Software\Classes\tamilo has a default value.
[[nodiscard]] bool clientInstalled() noexcept;

// A folder as the settings file and the registry keep it, in code page 936:
// the path itself when every character has a place there, else its short
// 8.3 path when the volume gives it one that has; nothing otherwise (the
// folder cannot be stored without garbling it).
[[nodiscard]] std::optional<std::string> storableFolder(const std::wstring& folder) noexcept;

// A value of an ini file in the ANSI code page; empty when missing.
[[nodiscard]] std::string readIni(const std::string& file, const std::string& section,
                                  const std::string& key) noexcept;

// The shell's folder `csidl` (CSIDL_PROGRAMS, ...) as it is now; empty when
// the shell gives none.
[[nodiscard]] std::wstring shellFolder(int csidl) noexcept;

// The system's folder for 32-bit programs, stored as storableFolder does;
// "C:\Program Files (x86)" only when the system gives none that can be stored.
[[nodiscard]] std::string programFilesFolder() noexcept;

struct DefaultFolders {
  std::string installDir;
  std::string gameDir;
};
// The folders the wizard proposes: the earlier installation's (the default
// folder when its registration names none), or for a fresh machine
// programFilesFolder() and the second drive (the first when there is only one).
[[nodiscard]] DefaultFolders defaultFolders(bool installed, const std::vector<std::string>& drives) noexcept;

// One setup at a time on the machine (the install folder and the machine's
// registry are shared by every session): the mutex a running setup holds,
// and the window property that marks its wizard for a second start.
inline constexpr wchar_t kSetupMutexName[] = L"Global\\TamiloSetup.Running";
inline constexpr wchar_t kWizardWindowProperty[] = L"TamiloSetup.Wizard";
inline constexpr char kAlreadyRunningText[] = "Tamilo安装程序正在运行，请等待它结束后再试。";
inline constexpr char kAlreadyRunningTitle[] = "提示";

// Takes the machine's one setup; true when this process may go on. Otherwise
// another setup runs: its wizard is brought to the front when it is in this
// session, else the user is told with kAlreadyRunningText.
[[nodiscard]] bool claimSingleSetup() noexcept;

// Watches the wizard's window (a subclass over the engine's): every way of
// closing it (Alt+F4, the taskbar, WM_CLOSE, the end of the session) removes
// the payload as the close button does; while the install job runs, closing
// is refused and a session end is held back with a reason until the job ends.
void watchWizardWindow(HWND window) noexcept;
// Tells the watched window that the install job has ended (any thread).
void reportInstallEnded() noexcept;

// The process exit code for the state the setup ended in.
[[nodiscard]] int setupExitCode() noexcept;

// A block of data carried in the program's image as RCDATA; empty when missing.
[[nodiscard]] engine::ByteView embeddedResource(int id) noexcept;

// Maps the helper library carried in the program's image from memory;
// nullptr when it is missing or cannot be loaded.
[[nodiscard]] void* loadHelperLibrary() noexcept;

// The wizard window's show effect, also played when it closes.
inline constexpr intptr_t kWindowEffect[9] = {3, 0, 0, 3, 0, 0, 1, 0, 0};

// Makes `window` the engine window `host` drives, as the wizard wants it:
// white, layered, with the title as its only caption control, the theme's
// shadow in an 8-pixel band on every side, and the close effect recorded.
// A background painter goes on `host` before, since attaching paints the
// background for the first time. 1 when attached, 0 when `window` cannot be attached.
int attachWizardWindow(engine::HostWindow& host, HWND window) noexcept;

// Pumps messages while the window exists; the wParam of the last message taken.
WPARAM runModalLoop(HWND window) noexcept;

// The setup's start routine; its result is the process exit code: 0 when
// the client was installed, 1 when the wizard was closed before that or
// another setup was running (a failed installation ends the process with 2).
int startSetup() noexcept;

// The process's exit hook: destroys the wizard's host window object, then
// releases the engine's shared Edit menu, then forgets the rest of the
// setup's record.
void destroySetupObjects() noexcept;

}  // namespace setup
