#pragma once
// The installation proper: extracting the payload into the install folder,
// the settings file, the registration with Windows (URL protocol handler,
// uninstall entry, start with Windows), the shortcuts, and the finish step.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/ControlRef.h"

namespace setup {

// Fixed texts of the product.
inline constexpr char kProductVersion[] = "1.5.4";
inline constexpr char kDisplayVersion[] = "V1.5.4";
inline constexpr char kDisplayName[] = "Tamilo游戏";
inline constexpr char kPublisher[] = "Tamilosoft";
// The product web site, a build setting (TAMILO_WEBSITE).
inline constexpr char kProductWebSite[] = TAMILO_WEBSITE;

inline constexpr char kUpgradeFailedText[] = "安装失败\r\n请检查安装目录、软件注册表是否设置正确.";
inline constexpr char kInstallFailedText[] = "安装失败\r\n请检查安装目录是否设置正确.";
inline constexpr char kFailureTitle[] = "错误";

// What the job needs from outside itself. The defaults are the real thing;
// tests replace them to see a message instead of a blocking box, to keep the
// process alive after a failure and to skip the waits. The wizard fills in
// the two entries that need its controls; a null entry is skipped.
struct InstallHooks {
  int (*messageBox)(HWND owner, const char* text, const char* title, UINT type) noexcept;
  void (*endProcess)(UINT exitCode) noexcept;
  void (*pause)(DWORD milliseconds) noexcept;
  // Sets the progress bar's position (Progress `position`).
  void (*setProgressPosition)(engine::ControlRef bar, int position) noexcept;
  // The wizard's page slide (from page, to page, forward).
  void (*slidePages)(int from, int to, bool forward) noexcept;
  // Bytes free to the caller on the volume of `folder`; null: asks the system.
  ULONGLONG (*freeBytes)(const std::wstring& folder) noexcept;
  // Starts a program as the desktop's user; false when that way is not
  // available (runProgram then starts it itself). Null: startAsDesktopUser.
  bool (*startAsDesktopUser)(const std::wstring& file, const std::wstring& parameters, int show) noexcept;
};
[[nodiscard]] InstallHooks& installHooks() noexcept;

// One REG_SZ value in the setup's path notation (see Registry.h).
struct RegistryWrite {
  HKEY root;
  std::string path;
  std::string value;
};
// The URL protocol handler under HKCR\tamilo, in the order it is written.
[[nodiscard]] std::vector<RegistryWrite> protocolHandlerWrites(const std::string& installDir) noexcept;
// The uninstall entry under HKLM, in the order it is written.
[[nodiscard]] std::vector<RegistryWrite> uninstallEntryWrites(const std::string& installDir) noexcept;
// The uninstaller's silent command: its quoted path and " /S". The uninstall
// entry carries it as "QuietUninstallString" when the shipped uninstaller
// takes /S (ours does; a vendor's says so at build time).
[[nodiscard]] std::string quietUninstallCommand(const std::string& installDir) noexcept;
// "scheme://host/" of a web address; "http://" is assumed when it has no scheme.
[[nodiscard]] std::string webRoot(const std::string& address) noexcept;
// Start menu Programs folder + "\Tamilo客户端".
[[nodiscard]] std::string startMenuFolder() noexcept;

// The install job's thread routine (no argument): the upgrade path when the
// client is installed, else the fresh path. Ends by sliding to the finished
// page and returning 0, or after a failure by putting back what the run
// changed, showing the failure message, removing the payload and ending the
// process with kExitInstallFailed (which it returns when the process
// goes on, as it does under test hooks).
DWORD WINAPI runInstallJob(void* unused) noexcept;

// The two options of the custom page, run next to the job on the main thread.
// What they replace is remembered so that a failed job can put it back; once
// the job has failed they make nothing.
void createDesktopShortcut() noexcept;
void setAutostart() noexcept;

// "立即体验": the start-menu shortcuts, the payload removed, the client
// started, the wizard closed and the helper library released.
void finishSetup() noexcept;

// A shell link at `path` (".lnk" appended when the name has no extension)
// to `target`; true when it was saved.
bool createShortcut(const std::string& path, const std::string& target, const char* description = nullptr) noexcept;

// An Internet shortcut at `path` (".url" appended unless it ends so); true
// when the file exists afterwards.
bool createUrlShortcut(std::string path, const std::string& url, const std::string& iconLocation,
                       const std::string& hotKey) noexcept;

// Opens `file` as the desktop's user would: through the shell that runs the
// desktop, so the program gets the user's normal rights and not the setup's
// elevated ones; by ShellExecute when that shell cannot be reached. Show
// mode 0 normal, 1 hidden, 2 minimised without activation.
void runProgram(const std::string& file, const std::string& parameters, int showMode) noexcept;

// Asks the shell that runs the desktop (its ShellExecute, reached from the
// desktop's shell window) to open `file` with the `show` command; false when
// the desktop shell or one of its interfaces is not available.
[[nodiscard]] bool startAsDesktopUser(const std::wstring& file, const std::wstring& parameters, int show) noexcept;

}  // namespace setup
