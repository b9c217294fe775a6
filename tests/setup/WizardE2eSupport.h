#pragma once
// What the end-to-end runs of the real program share: the machine cleaned of
// an installation, one run of TamiloSetup.exe from a folder of its own, clicks
// at the controls' places, the failure box, and the fixture.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace wizard_e2e {


inline const wchar_t kProtocolKey[] = L"tamilo";
inline const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamilopc";
inline const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline const wchar_t kInstallDir[] = L"C:\\Program Files (x86)";

inline std::wstring wide(const char8_t* utf8) {
  const auto* text = reinterpret_cast<const char*>(utf8);
  std::wstring out(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()));
  out.resize(out.size() - 1);
  return out;
}

inline std::wstring setupExe() { return testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\TamiloSetup.exe"; }
// The same program whose folder dialog answers from the environment.
inline std::wstring seamExe() { return testing_support::exeDir() + L"TamiloSetupSeam.exe"; }

inline std::wstring folderOf(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The game folder a fresh installation proposes: the second drive.
inline std::wstring secondDrive() {
  wchar_t drives[256] = {};
  const DWORD n = GetLogicalDriveStringsW(255, drives);
  const size_t second = wcslen(drives) + 1;
  return second < n ? std::wstring(1, drives[second]) + L":" : std::wstring(L"C:");
}

inline bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline void removeTree(const std::wstring& path) {
  std::wstring from = path;
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

inline std::wstring readValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return L"<none>";
  return buffer;
}

inline std::wstring readIni(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<none>", buffer, 1024, file.c_str());
  return buffer;
}

// Everything an installation leaves: the protocol handler, the uninstall
// entry, the Run value, the client's folder and the shortcuts.
inline void cleanMachine() {
  for (const wchar_t* sub : {L"tamilo\\shell\\open\\command", L"tamilo\\shell\\open", L"tamilo\\shell",
                             L"tamilo\\DefaultIcon", L"tamilo"}) {
    RegDeleteKeyW(HKEY_CLASSES_ROOT, sub);
  }
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  HKEY run = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
    RegDeleteValueW(run, L"Tamilo");
    RegCloseKey(run);
  }
  removeTree(std::wstring(kInstallDir) + L"\\tamilo");
  DeleteFileW((folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk")).c_str());
  removeTree(folderOf(CSIDL_PROGRAMS) + L"\\" + wide(u8"Tamilo客户端"));
}

inline bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}

struct FoundWindow {
  DWORD pid;
  HWND hwnd;
};

// One run of the program from a temporary folder of its own, whose name
// ends with `suffix` when one is given.
class SetupRun {
 public:
  explicit SetupRun(const std::wstring& suffix = L"") {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tamilo-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++runs_) + suffix;
    CreateDirectoryW(folder_.c_str(), nullptr);
    exe_ = folder_ + L"\\TamiloSetup.exe";
  }
  ~SetupRun() {
    if (process_.hProcess) {
      // Gone for good before the next run: it holds the one-setup mutex.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    removeTree(folder_);
  }
  SetupRun(const SetupRun&) = delete;
  SetupRun& operator=(const SetupRun&) = delete;

  // Starts the program without waiting for anything; false when it cannot.
  bool launch(const std::wstring& program = setupExe()) {
    if (!CopyFileW(program.c_str(), exe_.c_str(), FALSE)) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe_ + L"\"";
    return CreateProcessW(exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &si,
                          &process_) != FALSE;
  }

  // Starts the program and waits for its window; false when either fails.
  bool start(const std::wstring& program = setupExe()) {
    if (!launch(program)) return false;
    FoundWindow found{process_.dwProcessId, nullptr};
    waitFor(
        [&] {
          found.hwnd = testing_support::visibleEngineWindowOf(found.pid);
          return found.hwnd != nullptr;
        },
        15000);
    window_ = found.hwnd;
    // The show animation runs before the window takes clicks.
    Sleep(600);
    return window_ != nullptr;
  }

  // A click at a point of the page area (the window keeps an 8-pixel band).
  void click(int x, int y) const {
    const LPARAM at = MAKELPARAM(8 + x, 8 + y);
    PostMessageW(window_, WM_MOUSEMOVE, 0, at);
    PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window_, WM_LBUTTONUP, 0, at);
  }
  void clickClose() const { click(665 + 10, 14 + 10); }
  // A key pressed and released while the window has the keyboard.
  void key(WPARAM virtualKey) const {
    PostMessageW(window_, WM_KEYDOWN, virtualKey, 1);
    PostMessageW(window_, WM_KEYUP, virtualKey, 0xC0000001);
  }

  bool ended(int milliseconds = 20000) const {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
  }
  [[nodiscard]] bool payloadPresent() const {
    return exists(folder_ + L"\\rarshow.exe") || exists(folder_ + L"\\tamilo.rar");
  }
  [[nodiscard]] bool payloadComplete() const {
    return exists(folder_ + L"\\rarshow.exe") && exists(folder_ + L"\\tamilo.rar");
  }
  [[nodiscard]] const std::wstring& folder() const { return folder_; }
  [[nodiscard]] DWORD pid() const { return process_.dwProcessId; }
  [[nodiscard]] HWND window() const { return window_; }
  // The process's exit code once it has ended; STILL_ACTIVE before.
  [[nodiscard]] DWORD exitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  static inline int runs_ = 0;
  std::wstring folder_;
  std::wstring exe_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// The failure box of the install job: its text, and the box closed.
inline std::wstring takeFailureBox(DWORD pid, std::wstring* title) {
  // The box shows up before its text is in place: wait for both.
  HWND box = nullptr;
  wchar_t text[512] = {};
  waitFor(
      [&] {
        box = testing_support::topWindowOf(pid, L"#32770", false);
        return box && GetDlgItemTextW(box, 0xFFFF, text, 512) > 0;  // the box's static text
      },
      30000);
  if (!box) return L"<no box>";
  wchar_t caption[64] = {};
  GetWindowTextW(box, caption, 64);
  if (title) *title = caption;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}

// Quick-install and finish-page places.
inline constexpr int kQuickX = 226 + 125, kQuickY = 322 + 30;
inline constexpr int kExperienceX = 226 + 125, kExperienceY = 350 + 30;
inline constexpr int kCustomLinkX = 599 + 30, kCustomLinkY = 450 + 10;

class WizardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { cleanMachine(); }
  void TearDown() override {
    if (HWND client = FindWindowW(nullptr, L"tamilopcd.exe")) PostMessageW(client, WM_CLOSE, 0, 0);
    cleanMachine();
  }
};

}  // namespace wizard_e2e
