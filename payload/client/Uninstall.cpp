// The client's uninstaller, <install folder>\tamilo\Uninstall.exe. It removes
// what the setup made and nothing else: the files and folders listed in the
// install manifest beside it (a folder only once it is empty, so whatever the
// user put there stays, and the folder with it), the shortcuts on the desktop
// and in the start menu, the start-menu folder when empty, the URL protocol
// handler, the start-with-Windows value and the uninstall entry. It ends a
// running client first and leaves the game folder alone.
//
//   Uninstall.exe        asks first, then says how it went
//   Uninstall.exe /S     silent
// Exit code: 0 removed, 1 the user said no, 2 something could not be
// removed, 3 no install manifest (nothing is removed then).
//
// A program cannot delete its own file while it runs. Once the uninstall is
// done this one copies itself into a new folder with a random name that it
// creates under the temporary folder, starts the copy and ends with the
// uninstall's exit code; the copy waits for it to end, deletes the original,
// the manifest and the folders that are empty now, and has itself and its
// folder removed at the next restart.
//
// It loads nothing from a folder that others can write to: it imports only
// DLLs that Windows maps from its known list, restricts the DLL search to the
// system folder before anything else, and its copy runs from a folder that
// it has just created for itself.
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/services/OwnedHandle.h"
#include "payload/client/InstallManifest.h"

namespace {

enum ExitCode : int { kRemoved = 0, kDeclined = 1, kIncomplete = 2, kNoManifest = 3 };

constexpr wchar_t kCleanupSwitch[] = L"/cleanup";
constexpr wchar_t kTitle[] = L"Tamilo\x5378\x8F7D";  // "Tamilo卸载"
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamilopc";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kProtocolKey[] = L"Software\\Classes\\tamilo";

using UniqueHandle = engine::UniqueKernelHandle;

struct KeyCloser {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct LocalFreer {
  void operator()(void* p) const noexcept { LocalFree(p); }
};

// Before anything can load a DLL on this program's behalf: the system folder
// only, never the program's own folder or the current one.
void restrictDllSearch() noexcept {
  SetDllDirectoryW(L"");
  using SetDefault = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (auto set = reinterpret_cast<SetDefault>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))) {
      set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
  }
}

// This program's path in its long form: the registry names the installation
// that way, and a start through a short (8.3) name must still match it.
std::wstring modulePath() noexcept {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n < path.size() ? n : 0);
  if (path.empty()) return path;
  std::wstring longPath(32768, L'\0');
  const DWORD m = GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
  if (m == 0 || m >= longPath.size()) return path;
  longPath.resize(m);
  return longPath;
}

std::wstring parentOf(const std::wstring& path) noexcept {
  const size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) noexcept {
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool containsPath(const std::wstring& text, const std::wstring& path) noexcept {
  if (path.empty() || text.size() < path.size()) return false;
  for (size_t at = 0; at + path.size() <= text.size(); ++at) {
    if (CompareStringOrdinal(text.c_str() + at, static_cast<int>(path.size()), path.c_str(),
                             static_cast<int>(path.size()), TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

bool exists(const std::wstring& path) noexcept { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> readFile(const std::wstring& path) noexcept {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 16 * 1024 * 1024) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// Where the setup put the client, found from this program's own place.
struct Installation {
  std::wstring installDir;  // holds "tamilo"
  std::wstring clientDir;   // installDir + "\tamilo", where this program lies
  std::wstring self;        // this program's path there
  std::wstring manifest;
  std::wstring gameDir;  // from the client's settings; empty when none
};

Installation installationOf(const std::wstring& self) noexcept {
  Installation in;
  in.self = self;
  in.clientDir = parentOf(self);
  in.installDir = parentOf(in.clientDir);
  in.manifest = in.clientDir + L"\\" + install_manifest::kFileName;
  wchar_t game[MAX_PATH] = {};
  // "[安装] 路径" of the client's settings.
  GetPrivateProfileStringW(L"\x5B89\x88C5", L"\x8DEF\x5F84", L"", game, MAX_PATH,
                           (in.clientDir + L"\\tamilopc\\pcaz1.ini").c_str());
  in.gameDir = game;
  while (!in.gameDir.empty() && in.gameDir.back() == L'\\') in.gameDir.pop_back();
  return in;
}

// True when the path below the install folder may be acted on: it lies
// outside the game folder, and no folder on the way to it is a link or
// junction that would lead somewhere else.
bool mayTouch(const Installation& in, const std::wstring& entry) noexcept {
  const std::wstring full = in.installDir + L"\\" + entry;
  if (!in.gameDir.empty() && (startsWith(full + L"\\", in.gameDir + L"\\") || startsWith(in.gameDir + L"\\", full))) {
    return false;
  }
  for (size_t cut = entry.find(L'\\'); cut != std::wstring::npos && cut + 1 < entry.size();
       cut = entry.find(L'\\', cut + 1)) {
    const DWORD a = GetFileAttributesW((in.installDir + L"\\" + entry.substr(0, cut)).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  }
  return true;
}

// Deletes one file; one that is in use goes at the next restart. False when
// neither worked.
bool removeFile(const std::wstring& path) noexcept {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return false;  // a folder where the setup put a file: not ours
  if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileW(path.c_str())) return true;
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

// The manifest's folders that are empty now, deepest first; the others stay.
void removeEmptyFolders(const Installation& in, const std::vector<std::wstring>& entries) noexcept {
  std::vector<std::wstring> folders;
  for (const std::wstring& e : entries) {
    if (install_manifest::isFolderEntry(e) && mayTouch(in, e)) folders.push_back(e);
  }
  std::sort(folders.begin(), folders.end(),
            [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders) {
    const std::wstring full = in.installDir + L"\\" + folder.substr(0, folder.size() - 1);
    const DWORD a = GetFileAttributesW(full.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
      RemoveDirectoryW(full.c_str());
    }
  }
}

// Ends every process running a program from the client's folder (this one
// aside) and waits for it to be gone, so that its files can be deleted.
void endRunningClient(const Installation& in) noexcept {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) {
    snapshot.release();
    return;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    bool ours = false;
    if (QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) {
      image.resize(length);
      ours = startsWith(image, in.clientDir + L"\\");
    } else {
      ours = lstrcmpiW(entry.szExeFile, L"tamilopcd.exe") == 0;
    }
    if (!ours) continue;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 5000);
  }
}

std::wstring shellFolder(int csidl) noexcept {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

// The shortcuts the setup made: on the desktop, and in the start menu with
// their folder when nothing else is left in it.
bool removeShortcuts() noexcept {
  bool complete = true;
  const std::wstring desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
  if (!desktop.empty()) complete &= removeFile(desktop + L"\\Tamilo\x6E38\x620F.lnk");  // "Tamilo游戏.lnk"
  const std::wstring programs = shellFolder(CSIDL_PROGRAMS);
  if (programs.empty()) return complete;
  const std::wstring folder = programs + L"\\Tamilo\x5BA2\x6237\x7AEF";  // "Tamilo客户端"
  for (const wchar_t* name : {L"Tamilo\x6E38\x620F.lnk",                  // "Tamilo游戏.lnk"
                              L"Tamilo\x5347\x7EA7\x5DE5\x5177.lnk",      // "Tamilo升级工具.lnk"
                              L"Tamilo\x5378\x8F7D.lnk",                  // "Tamilo卸载.lnk"
                              L"Tamilo\x5B98\x65B9\x7F51\x7AD9.url"}) {   // "Tamilo官方网站.url"
    complete &= removeFile(folder + L"\\" + name);
  }
  RemoveDirectoryW(folder.c_str());
  return complete;
}

std::wstring readText(HKEY root, const wchar_t* key, const wchar_t* name) noexcept {
  wchar_t buffer[2048] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return buffer;
}

bool keyExists(HKEY root, const wchar_t* key) noexcept {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool deleteTree(HKEY root, const wchar_t* key) noexcept {
  const LSTATUS status = RegDeleteTreeW(root, key);
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
    RegDeleteKeyW(root, key);  // the key itself, where the call above leaves it
    return !keyExists(root, key);
  }
  return false;
}

// The machine's registration, each part only while it still names this
// installation (another installation may have taken it over since).
bool removeRegistration(const Installation& in) noexcept {
  bool complete = true;
  const std::wstring command = std::wstring(kProtocolKey) + L"\\shell\\open\\command";
  const std::wstring icon = std::wstring(kProtocolKey) + L"\\DefaultIcon";
  if (keyExists(HKEY_LOCAL_MACHINE, kProtocolKey)) {
    const std::wstring handler = readText(HKEY_LOCAL_MACHINE, command.c_str(), nullptr);
    const std::wstring picture = readText(HKEY_LOCAL_MACHINE, icon.c_str(), nullptr);
    if (containsPath(handler, in.clientDir + L"\\") || (handler.empty() && containsPath(picture, in.clientDir))) {
      complete &= deleteTree(HKEY_LOCAL_MACHINE, kProtocolKey);
    }
  }
  if (containsPath(readText(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo"), in.clientDir + L"\\")) {
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      UniqueKey key(run);
      complete &= RegDeleteValueW(key.get(), L"Tamilo") == ERROR_SUCCESS;
    } else {
      complete = false;
    }
  }
  if (containsPath(readText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), in.self)) {
    complete &= deleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
  return complete;
}

// The uninstall proper; this program's own file, the manifest and the
// folders that hold them are the cleanup's.
ExitCode uninstall(const Installation& in, const std::vector<std::wstring>& entries) noexcept {
  endRunningClient(in);
  bool complete = true;
  for (const std::wstring& e : entries) {
    if (install_manifest::isFolderEntry(e) || !mayTouch(in, e)) continue;
    const std::wstring full = in.installDir + L"\\" + e;
    if (install_manifest::sameEntry(full, in.self) || install_manifest::sameEntry(full, in.manifest)) continue;
    complete &= removeFile(full);
  }
  removeEmptyFolders(in, entries);
  complete &= removeShortcuts();
  complete &= removeRegistration(in);
  return complete ? kRemoved : kIncomplete;
}

// What the original leaves to its copy, and what the copy does when the
// original could not start it.
void cleanUp(const Installation& in, bool originalEnding) noexcept {
  // The original's file can be deleted once its process is gone; a virus
  // scanner or the system may hold it a moment longer.
  for (int tries = 0; tries < (originalEnding ? 50 : 1) && exists(in.self) && !DeleteFileW(in.self.c_str()); ++tries) {
    Sleep(100);
  }
  if (exists(in.self)) MoveFileExW(in.self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  const std::optional<std::string> text = readFile(in.manifest);
  const std::vector<std::wstring> entries =
      install_manifest::parse(text.value_or("")).value_or(std::vector<std::wstring>{});
  DeleteFileW(in.manifest.c_str());
  removeEmptyFolders(in, entries);
  if (exists(in.clientDir)) RemoveDirectoryW(in.clientDir.c_str());
  // A client folder that still holds this program gets removed with it at
  // the next restart, when empty by then.
  if (exists(in.self)) MoveFileExW(in.clientDir.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// A new folder with a random name under the temporary folder, made by this
// process, which only the system, administrators and its owner may change;
// empty when none could be made.
std::wstring makePrivateFolder() noexcept {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return {};
  PSECURITY_DESCRIPTOR raw = nullptr;
  for (const wchar_t* sddl : {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                              L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;CO)"}) {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw, nullptr)) break;
    raw = nullptr;
  }
  std::unique_ptr<void, LocalFreer> descriptor(raw);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  for (int tries = 0; tries < 20; ++tries) {
    unsigned char random[8] = {};
    HCRYPTPROV provider = 0;
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
      CryptGenRandom(provider, sizeof random, random);
      CryptReleaseContext(provider, 0);
    } else {
      const ULONGLONG mix = GetTickCount64() ^ (static_cast<ULONGLONG>(GetCurrentProcessId()) << 32) ^ tries;
      std::copy_n(reinterpret_cast<const unsigned char*>(&mix), sizeof random, random);
    }
    std::wstring folder = std::wstring(temp) + L"tamilo-uninstall-";
    for (unsigned char b : random) {
      folder += L"0123456789abcdef"[b >> 4];
      folder += L"0123456789abcdef"[b & 15];
    }
    // Fails when the name is taken: a folder someone else made is never used.
    if (CreateDirectoryW(folder.c_str(), descriptor ? &attributes : nullptr)) return folder;
  }
  return {};
}

// Starts the copy that removes the original once this process has ended;
// false when it could not be started.
bool startCleanupCopy(const Installation& in) noexcept {
  const std::wstring folder = makePrivateFolder();
  if (folder.empty()) return false;
  const std::wstring copy = folder + L"\\Uninstall.exe";
  HANDLE self = nullptr;
  if (!CopyFileW(in.self.c_str(), copy.c_str(), TRUE) ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return false;
  }
  UniqueHandle selfHandle(self);
  std::wstring line = L"\"" + copy + L"\" " + kCleanupSwitch + L" " +
                      std::to_wstring(reinterpret_cast<ULONG_PTR>(self)) + L" \"" + in.self + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi)) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// The copy: waits for the original to end, cleans up, and has itself and
// its folder removed at the next restart.
int runCleanup(HANDLE original, const std::wstring& originalPath) noexcept {
  if (original) {
    WaitForSingleObject(original, INFINITE);
    CloseHandle(original);
  }
  if (originalPath.size() > 3 && originalPath.find(L'\\') != std::wstring::npos) {
    cleanUp(installationOf(originalPath), true);
  }
  const std::wstring self = modulePath();
  MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(parentOf(self).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return 0;
}

void say(bool silent, const wchar_t* text, UINT icon) noexcept {
  if (!silent) MessageBoxW(nullptr, text, kTitle, MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  restrictDllSearch();
  int argc = 0;
  std::unique_ptr<void, LocalFreer> argvOwner;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  argvOwner.reset(argv);
  if (argv && argc == 4 && lstrcmpiW(argv[1], kCleanupSwitch) == 0) {
    return runCleanup(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(_wcstoui64(argv[2], nullptr, 10))), argv[3]);
  }
  bool silent = false;
  for (int i = 1; argv && i < argc; ++i) {
    if (lstrcmpiW(argv[i], L"/S") == 0) silent = true;
  }

  const std::wstring self = modulePath();
  if (self.empty()) return kIncomplete;
  const Installation in = installationOf(self);
  const std::optional<std::string> text = readFile(in.manifest);
  const std::optional<std::vector<std::wstring>> entries =
      text ? install_manifest::parse(*text) : std::optional<std::vector<std::wstring>>{};
  if (!entries) {
    // "找不到安装清单，无法卸载。\n请重新运行安装程序后再卸载。"
    say(silent,
        L"\x627E\x4E0D\x5230\x5B89\x88C5\x6E05\x5355\xFF0C\x65E0\x6CD5\x5378\x8F7D\x3002\n"
        L"\x8BF7\x91CD\x65B0\x8FD0\x884C\x5B89\x88C5\x7A0B\x5E8F\x540E\x518D\x5378\x8F7D\x3002",
        MB_ICONERROR);
    return kNoManifest;
  }
  // "确定要卸载Tamilo游戏吗？\n您自己放入安装目录的文件和游戏目录将保留。"
  if (!silent && MessageBoxW(nullptr,
                             L"\x786E\x5B9A\x8981\x5378\x8F7D" L"Tamilo\x6E38\x620F\x5417\xFF1F\n"
                             L"\x60A8\x81EA\x5DF1\x653E\x5165\x5B89\x88C5\x76EE\x5F55\x7684\x6587\x4EF6"
                             L"\x548C\x6E38\x620F\x76EE\x5F55\x5C06\x4FDD\x7559\x3002",
                             kTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return kDeclined;
  }
  const ExitCode result = uninstall(in, *entries);
  if (result == kRemoved) {
    // "Tamilo游戏已成功卸载。"
    say(silent, L"Tamilo\x6E38\x620F\x5DF2\x6210\x529F\x5378\x8F7D\x3002", MB_ICONINFORMATION);
  } else {
    // "卸载未能全部完成\n部分文件或注册表项无法删除，请检查后重试。"
    say(silent,
        L"\x5378\x8F7D\x672A\x80FD\x5168\x90E8\x5B8C\x6210\n"
        L"\x90E8\x5206\x6587\x4EF6\x6216\x6CE8\x518C\x8868\x9879\x65E0\x6CD5\x5220\x9664\xFF0C\x8BF7\x68C0\x67E5"
        L"\x540E\x91CD\x8BD5\x3002",
        MB_ICONERROR);
  }
  if (!startCleanupCopy(in)) {
    // No copy to leave it to: what is not in use goes now, the rest at the
    // next restart.
    cleanUp(in, false);
  }
  return result;
}
