#include "setup/InstallJob.h"

#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <memory>

#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/services/MemoryModule.h"
#include "setup/Payload.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"

namespace setup {
namespace {

constexpr char kClientExe[] = "\\tamilo\\tamilopcd.exe";
constexpr char kUpdateExe[] = "\\tamilo\\tamiloupdate.exe";
constexpr char kUninstallExe[] = "\\tamilo\\Uninstall.exe";
constexpr char kSettingsFile[] = "\\tamilo\\tamilopc\\pcaz1.ini";
constexpr char kSoundFile[] = "\\tamilo\\images\\download.wav";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamilopc";
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// The shell's automation object, which makes Internet shortcuts.
constexpr CLSID kShellAutomation = {0xF935DC22, 0x1CF0, 0x11d0, {0xAD, 0xB9, 0x00, 0xC0, 0x4F, 0xD5, 0x8A, 0x0B}};

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct ComReleaser {
  void operator()(IUnknown* p) const noexcept { p->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComReleaser>;

// COM for the calling thread, for as long as the guard lives.
class ComScope {
 public:
  ComScope() noexcept : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

struct BstrFree {
  void operator()(BSTR b) const noexcept { SysFreeString(b); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrFree>;

UniqueBstr makeBstr(const std::string& ansi) noexcept { return UniqueBstr(SysAllocString(toWide(ansi).c_str())); }

int defaultMessageBox(HWND owner, const char* text, const char* title, UINT type) noexcept {
  return MessageBoxW(owner, toWide(text).c_str(), toWide(title).c_str(), type);
}
void defaultEndProcess(UINT exitCode) noexcept { ExitProcess(exitCode); }
void defaultPause(DWORD milliseconds) noexcept { Sleep(milliseconds); }

std::string folderOf(int csidl) noexcept {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return toAnsi(path);
}

bool fileExists(const std::string& path) noexcept {
  const DWORD a = GetFileAttributesW(toWide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void writeIni(const std::string& file, const char* section, const char* key, const std::string& value) noexcept {
  WritePrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), toWide(value).c_str(),
                             toWide(file).c_str());
}

void writeRegistry(const RegistryWrite& w) noexcept {
  const size_t cut = w.path.rfind('\\');
  const std::wstring key = toWide(cut == std::string::npos ? std::string() : w.path.substr(0, cut));
  const std::wstring name = toWide(cut == std::string::npos ? w.path : w.path.substr(cut + 1));
  HKEY handle = nullptr;
  if (RegCreateKeyExW(w.root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring value = toWide(w.value);
  RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

void deleteRegistryKey(HKEY root, const char* key) noexcept { RegDeleteKeyW(root, toWide(key).c_str()); }

std::string quoted(const std::string& path) noexcept { return "\"" + path + "\""; }

// Ends the running client: by its window's title first, else by its
// executable's name in a process snapshot. At most one process.
void endRunningClient() noexcept {
  DWORD pid = 0;
  if (HWND window = FindWindowW(nullptr, L"tamilopcd.exe")) GetWindowThreadProcessId(window, &pid);
  if (pid == 0) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (snapshot.get() != INVALID_HANDLE_VALUE && Process32FirstW(snapshot.get(), &entry)) {
      do {
        if (lstrcmpiW(entry.szExeFile, L"tamilopcd.exe") == 0) {
          pid = entry.th32ProcessID;
          break;
        }
      } while (Process32NextW(snapshot.get(), &entry));
    }
  }
  if (pid == 0) return;
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!process) return;
  TerminateProcess(process.get(), 0);
  // The archiver is about to replace its files: let it be gone first.
  WaitForSingleObject(process.get(), 5000);
}

void setProgressText(const std::string& text) noexcept {
  // WM_SETTEXT travels through the host window, so the label changes on the
  // window's thread; a reference of 0 or a destroyed label is skipped.
  if (engine::Control* label = engine::Control::fromRef(state().labels[kProgressText])) {
    label->sendMessage(WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void showProgress() noexcept {
  InstallHooks& hooks = installHooks();
  for (int i = 1; i <= 100; ++i) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%", i);
    setProgressText(std::string("安装中,请稍后... ") + percent);
    hooks.pause(50);
    hooks.pause(10);
    if (hooks.setProgressPosition && state().progressBar) hooks.setProgressPosition(state().progressBar, i);
  }
}

// The extraction step of both paths; false when the archiver failed.
bool extractPayload() noexcept {
  const SetupState& s = state();
  DWORD exitCode = kArchiverNotStarted;
  runArchiver(runFolder() + L"\\" + kArchiveFileName, toWide(s.installDir + "\\"), L"", true, true, false, &exitCode);
  // The settings file alone cannot tell whether the extraction worked: on an
  // upgrade it is still there from the earlier installation, so a damaged
  // archive or a folder the archiver could not write would pass as success
  // while the client's files stay old or half replaced. An archiver that did
  // not start or ended with an error (2 and above; 1 is a warning) counts as
  // a failed extraction on both paths.
  return exitCode < 2;
}

void createStartMenuEntries() noexcept {
  const std::string folder = startMenuFolder();
  CreateDirectoryW(toWide(folder).c_str(), nullptr);
  createUrlShortcut(folder + "\\Tamilo官方网站.url", webRoot(kProductWebSite), "", "");
}

// Shows the failure message and ends the process.
void failInstallation(const char* text) noexcept {
  InstallHooks& hooks = installHooks();
  hooks.messageBox(state().hostWindowHandle, text, kFailureTitle, MB_OK | MB_ICONERROR);
  hooks.endProcess(kExitInstallFailed);
}

void runUpgrade() noexcept {
  const SetupState& s = state();
  endRunningClient();
  const bool extracted = extractPayload();
  showProgress();
  const std::string settings = s.installDir + kSettingsFile;
  if (!extracted || !fileExists(settings)) {
    deleteRegistryKey(HKEY_CLASSES_ROOT, "tamilo\\shell\\open\\command");
    deleteRegistryKey(HKEY_CLASSES_ROOT, "tamilo\\shell\\open");
    deleteRegistryKey(HKEY_CLASSES_ROOT, "tamilo\\shell");
    deleteRegistryKey(HKEY_CLASSES_ROOT, "tamilo\\DefaultIcon");
    deleteRegistryKey(HKEY_CLASSES_ROOT, "tamilo");
    deleteRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    InstallHooks& hooks = installHooks();
    hooks.messageBox(s.hostWindowHandle, kUpgradeFailedText, kFailureTitle, MB_OK | MB_ICONERROR);
    // Let the box's owner finish whatever the closing sent this thread.
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 20) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      hooks.pause(1);
    }
    hooks.endProcess(kExitInstallFailed);
    return;
  }
  writeIni(settings, "版本", "当前", kProductVersion);
  writeIni(settings, "音效", "类", s.installDir + kSoundFile);
  createStartMenuEntries();
  if (installHooks().slidePages) installHooks().slidePages(kProgressPage, kFinishedPage, true);
}

void runFreshInstall() noexcept {
  const SetupState& s = state();
  const bool extracted = extractPayload();
  createStartMenuEntries();
  showProgress();
  const std::string settings = s.installDir + kSettingsFile;
  if (!extracted || !fileExists(settings)) {
    failInstallation(kInstallFailedText);
    return;
  }
  writeIni(settings, "安装", "路径", s.gameDir + "\\tamilopc");
  writeIni(settings, "音效", "类", s.installDir + kSoundFile);
  for (const RegistryWrite& w : protocolHandlerWrites(s.installDir)) writeRegistry(w);
  for (const RegistryWrite& w : uninstallEntryWrites(s.installDir)) writeRegistry(w);
  if (installHooks().slidePages) installHooks().slidePages(kProgressPage, kFinishedPage, true);
}

}  // namespace

InstallHooks& installHooks() noexcept {
  static InstallHooks hooks{&defaultMessageBox, &defaultEndProcess, &defaultPause, nullptr, nullptr};
  return hooks;
}

std::vector<RegistryWrite> protocolHandlerWrites(const std::string& installDir) noexcept {
  const std::string client = installDir + kClientExe;
  return {
      {HKEY_CLASSES_ROOT, "tamilo\\", "URL:tamilo Protocol Handler"},
      {HKEY_CLASSES_ROOT, "tamilo\\URL Protocol", ""},
      {HKEY_CLASSES_ROOT, "tamilo\\DefaultIcon\\", client},
      {HKEY_CLASSES_ROOT, "tamilo\\shell\\", ""},
      {HKEY_CLASSES_ROOT, "tamilo\\shell\\open\\", ""},
      {HKEY_CLASSES_ROOT, "tamilo\\shell\\open\\command\\", quoted(client) + " %1\\"},
  };
}

std::vector<RegistryWrite> uninstallEntryWrites(const std::string& installDir) noexcept {
  const std::string key = std::string(kUninstallKey) + "\\";
  return {
      {HKEY_LOCAL_MACHINE, key + "DisplayIcon", installDir + kClientExe},
      {HKEY_LOCAL_MACHINE, key + "DisplayName", kDisplayName},
      {HKEY_LOCAL_MACHINE, key + "DisplayVersion", kDisplayVersion},
      {HKEY_LOCAL_MACHINE, key + "UninstallString", quoted(installDir + kUninstallExe)},
      {HKEY_LOCAL_MACHINE, key + "Publisher", kPublisher},
      {HKEY_LOCAL_MACHINE, key + "URLInfoAbout", webRoot(kProductWebSite)},
  };
}

std::string webRoot(const std::string& address) noexcept {
  std::string url = address;
  size_t hostStart = url.find("://");
  if (hostStart == std::string::npos) {
    url = "http://" + url;
    hostStart = 4;
  }
  hostStart += 3;
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd != std::string::npos) url.resize(hostEnd);
  return url + "/";
}

std::string startMenuFolder() noexcept { return folderOf(CSIDL_PROGRAMS) + "\\Tamilo客户端"; }

DWORD WINAPI runInstallJob(void*) noexcept {
  if (clientInstalled()) {
    runUpgrade();
  } else {
    runFreshInstall();
  }
  return 0;
}

void createDesktopShortcut() noexcept {
  createShortcut(folderOf(CSIDL_DESKTOPDIRECTORY) + "\\Tamilo游戏", state().installDir + kClientExe,
                 "Tamilo游戏资源聚合平台");
}

void setAutostart() noexcept {
  writeRegistry({HKEY_LOCAL_MACHINE, std::string(kRunKey) + "\\Tamilo", quoted(state().installDir + kClientExe)});
}

void finishSetup() noexcept {
  const SetupState& s = state();
  const std::string folder = startMenuFolder();
  createShortcut(folder + "\\Tamilo游戏.lnk", s.installDir + kClientExe);
  createShortcut(folder + "\\Tamilo升级工具.lnk", s.installDir + kUpdateExe);
  createShortcut(folder + "\\Tamilo卸载.lnk", s.installDir + kUninstallExe);
  deletePayload();
  installHooks().pause(500);
  runProgram(s.installDir + kClientExe, "", 0);
  if (s.hostWindowHandle) SendMessageW(s.hostWindowHandle, WM_CLOSE, 0, 0);
  engine::EngineGlobals& g = engine::globals();
  if (g.helperFromMemory) engine::freeMemoryModule(g.helperModule);
}

bool createShortcut(const std::string& path, const std::string& target, const char* description) noexcept {
  ComScope com;
  IShellLinkW* rawLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&rawLink)))) {
    return false;
  }
  ComPtr<IShellLinkW> link(rawLink);
  link->SetPath(toWide(target).c_str());
  link->SetShowCmd(SW_SHOW);
  if (description) link->SetDescription(toWide(description).c_str());
  IPersistFile* rawFile = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) return false;
  ComPtr<IPersistFile> file(rawFile);
  std::wstring where = toWide(path);
  if (*PathFindExtensionW(where.c_str()) == L'\0') where += L".lnk";
  return SUCCEEDED(file->Save(where.c_str(), TRUE));
}

namespace {

// A named method call or property write on an automation object.
HRESULT invokeByName(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT count,
                     VARIANT* result) noexcept {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{args, nullptr, count, 0};
  DISPID putId = DISPID_PROPERTYPUT;
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr);
}

void putText(IDispatch* object, const wchar_t* name, const std::string& text) noexcept {
  UniqueBstr value = makeBstr(text);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = value.get();
  invokeByName(object, name, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

void putNumber(IDispatch* object, const wchar_t* name, int number) noexcept {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = number;
  invokeByName(object, name, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

// The same file the automation object writes, for systems without it.
void writeUrlFile(const std::string& path, const std::string& url) noexcept {
  writeIni(path, "InternetShortcut", "URL", url);
}

}  // namespace

bool createUrlShortcut(std::string path, const std::string& url, const std::string& iconLocation,
                       const std::string& hotKey) noexcept {
  ComScope com;
  if (std::string(PathFindExtensionA(path.c_str())) != ".url") path += ".url";
  IDispatch* rawShell = nullptr;
  const bool haveShell = SUCCEEDED(CoCreateInstance(kShellAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                                    reinterpret_cast<void**>(&rawShell)));
  ComPtr<IDispatch> shell(rawShell);
  ComPtr<IDispatch> shortcut;
  if (haveShell) {
    UniqueBstr where = makeBstr(path);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = where.get();
    VARIANT result;
    VariantInit(&result);
    if (SUCCEEDED(invokeByName(shell.get(), L"CreateShortcut", DISPATCH_METHOD, &arg, 1, &result)) &&
        result.vt == VT_DISPATCH && result.pdispVal) {
      shortcut.reset(result.pdispVal);  // the reference the call returned is ours now
    } else {
      VariantClear(&result);
    }
  }
  if (shortcut) {
    putText(shortcut.get(), L"TargetPath", url);
    putNumber(shortcut.get(), L"WindowStyle", 2);
    putText(shortcut.get(), L"IconLocation", iconLocation);
  } else {
    writeUrlFile(path, url);
  }
  writeIni(path, "InternetShortcut", "IconFile", iconLocation);
  writeIni(path, "InternetShortcut", "IconIndex", "0");
  if (shortcut) {
    putText(shortcut.get(), L"Hotkey", hotKey);
    invokeByName(shortcut.get(), L"Save", DISPATCH_METHOD, nullptr, 0, nullptr);
  }
  return PathFileExistsW(toWide(path).c_str()) != FALSE;
}

void runProgram(const std::string& file, const std::string& parameters, int showMode) noexcept {
  const int show = showMode == 1 ? SW_HIDE : showMode == 2 ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
  ShellExecuteW(nullptr, L"open", toWide(file).c_str(), toWide(parameters).c_str(), L"", show);
}

}  // namespace setup
