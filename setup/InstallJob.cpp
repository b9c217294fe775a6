#include "setup/InstallJob.h"

#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sddl.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include "archiver/Extract.h"
#include "archiver/ZipDirectory.h"

#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/services/MemoryModule.h"
#include "engine/services/OwnedHandle.h"
#include "engine/services/ShellLibrary.h"
#include "payload/client/InstallManifest.h"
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
#ifndef TAMILO_QUIET_UNINSTALL
#define TAMILO_QUIET_UNINSTALL 1
#endif
// Whether the shipped uninstaller takes /S (a build setting, see payload/).
constexpr bool kQuietUninstall = TAMILO_QUIET_UNINSTALL != 0;
// The shell's automation object, which makes Internet shortcuts.
constexpr CLSID kShellAutomation = {0xF935DC22, 0x1CF0, 0x11d0, {0xAD, 0xB9, 0x00, 0xC0, 0x4F, 0xD5, 0x8A, 0x0B}};
// The shell's link object, its window list and the service of its top-level browser. Spelled
// out here (and interfaces named by __uuidof): the import library defines
// them in one object with hundreds of other identifiers, which would all
// ride along in the image.
constexpr CLSID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr CLSID kShellWindows = {0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr GUID kTopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};

using UniqueHandle = engine::UniqueKernelHandle;

struct FindCloser {
  void operator()(HANDLE h) const noexcept { FindClose(h); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

struct KeyCloser {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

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

std::string folderOf(int csidl) noexcept { return toAnsi(shellFolder(csidl)); }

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
    wsprintfA(percent, "%d%%", i);
    setProgressText(std::string("安装中,请稍后... ") + percent);
    hooks.pause(50);
    hooks.pause(10);
    if (hooks.setProgressPosition && state().progressBar) hooks.setProgressPosition(state().progressBar, i);
  }
}

std::wstring parentOf(const std::wstring& path) noexcept {
  const size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Deletes a folder and everything below it; a link or junction found inside
// is removed itself, never followed.
void deleteTree(const std::wstring& folder) noexcept {
  WIN32_FIND_DATAW found{};
  HANDLE first = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (first != INVALID_HANDLE_VALUE) {
    UniqueFind search(first);
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      }
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(path.c_str());
      } else {
        deleteTree(path);
      }
    } while (FindNextFileW(search.get(), &found));
  }
  RemoveDirectoryW(folder.c_str());
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::wstring& path) noexcept {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x40000000) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

bool writeWholeFile(const std::wstring& path, const std::string& bytes) noexcept {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return false;
  }
  DWORD written = 0;
  return bytes.empty() ||
         (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

bool sameContent(const std::wstring& a, const std::wstring& b) noexcept {
  const std::optional<std::string> first = readWholeFile(a);
  const std::optional<std::string> second = first ? readWholeFile(b) : std::nullopt;
  return first && second && *first == *second;
}

ULONGLONG freeBytesOn(const std::wstring& path) noexcept {
  if (InstallHooks& hooks = installHooks(); hooks.freeBytes) return hooks.freeBytes(path);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

// Everything the archiver may change below the install folder, and a copy of
// every file it would replace, taken before it runs so that a failed run can
// put the folder back as it was. The entries come from the archive's own
// directory and go through the archiver's own name checks, so the list is
// exactly what the archiver will write.
class ExtractionBackup {
 public:
  enum class Result { kReady, kUnreadableArchive, kNoSpace, kNoCopy };

  ExtractionBackup() = default;
  ExtractionBackup(const ExtractionBackup&) = delete;
  ExtractionBackup& operator=(const ExtractionBackup&) = delete;
  ~ExtractionBackup() { commit(); }

  // Lists the archive, checks that the volume holds the copies and the
  // archive's declared contents, and copies the files to be replaced into a
  // fresh folder beside the client's. Anything but kReady leaves the disk as
  // it was.
  [[nodiscard]] Result prepare(const std::wstring& archivePath, const std::wstring& installDir) noexcept {
    const std::optional<std::string> archive = readWholeFile(archivePath);
    if (!archive) return Result::kUnreadableArchive;
    const auto entries =
        archiver::readZipDirectory(reinterpret_cast<const uint8_t*>(archive->data()), archive->size());
    if (!entries || entries->empty()) return Result::kUnreadableArchive;
    const std::wstring root = archiver::fullPath(installDir + L"\\");
    if (root.size() < 2 || root.back() != L'\\') return Result::kUnreadableArchive;
    root_ = root.substr(0, root.size() - 1);

    std::set<std::wstring> folders;
    ULONGLONG declared = 0, copies = 0;
    std::vector<std::pair<std::wstring, std::wstring>> toCopy;  // target, relative name
    for (std::wstring folder = root_; !folder.empty() && !archiver::isDirectory(folder); folder = parentOf(folder)) {
      folders.insert(folder);
    }
    for (const archiver::ZipEntry& e : *entries) {
      const std::optional<std::wstring> relative = archiver::safeRelativePath(nameOf(e));
      if (!relative) continue;  // the archiver refuses it
      std::wstring target = archiver::fullPath(root + *relative);
      while (!target.empty() && target.back() == L'\\') target.pop_back();
      if (target.size() <= root.size() || target.compare(0, root.size(), root) != 0) continue;
      for (std::wstring folder = parentOf(target); folder.size() > root_.size(); folder = parentOf(folder)) {
        if (!archiver::isDirectory(folder)) folders.insert(folder);
        archived_.push_back(folder.substr(root.size()) + L"\\");
      }
      if (e.isDirectory()) {
        if (!archiver::isDirectory(target)) folders.insert(target);
        archived_.push_back(target.substr(root.size()) + L"\\");
        continue;
      }
      archived_.push_back(target.substr(root.size()));
      declared += e.size;
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) {
        newFiles_.push_back(target);
      } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        copies += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        toCopy.emplace_back(target, target.substr(root.size()));
      }
    }
    newFolders_.assign(folders.begin(), folders.end());

    std::wstring existing = root_;
    while (!existing.empty() && !archiver::isDirectory(existing)) existing = parentOf(existing);
    if (freeBytesOn(existing + L"\\") < declared + copies) return Result::kNoSpace;
    if (toCopy.empty()) return Result::kReady;

    for (unsigned n = GetTickCount() ^ GetCurrentProcessId(), tries = 0; tries < 100 && copyFolder_.empty(); ++n, ++tries) {
      wchar_t name[32];
      wsprintfW(name, L"\\tamilo-backup-%08x", n);
      if (CreateDirectoryW((root_ + name).c_str(), nullptr)) copyFolder_ = root_ + name;
    }
    if (copyFolder_.empty()) return Result::kNoCopy;
    for (const auto& [target, relative] : toCopy) {
      const std::wstring copy = copyFolder_ + L"\\" + relative;
      // A file that cannot even be read (opened by someone with no sharing)
      // stops the run before anything is replaced.
      if (!archiver::createDirectories(parentOf(copy)) || !CopyFileW(target.c_str(), copy.c_str(), TRUE)) {
        deleteTree(copyFolder_);
        copyFolder_.clear();
        saved_.clear();
        return Result::kNoCopy;
      }
      saved_.push_back({target, copy});
    }
    return Result::kReady;
  }

  // What the archive puts into the install folder, relative to it: files,
  // and folders with a trailing backslash (repeats included).
  [[nodiscard]] const std::vector<std::wstring>& archived() const noexcept { return archived_; }

  // The copy of `target` taken before the extraction; empty when it had none.
  [[nodiscard]] std::wstring copyOf(const std::wstring& target) const noexcept {
    const std::wstring full = archiver::fullPath(target);
    for (const Saved& s : saved_) {
      if (CompareStringOrdinal(s.target.c_str(), -1, full.c_str(), -1, TRUE) == CSTR_EQUAL) return s.copy;
    }
    return {};
  }

  // Puts every replaced file back and removes the files and folders the
  // extraction made. False when something could not be put back; the copies
  // then stay where they are, for the user.
  bool rollBack() noexcept {
    bool complete = true;
    for (const Saved& s : saved_) {
      SetFileAttributesW(s.target.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (MoveFileExW(s.copy.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING)) continue;
      // A file in use was not replaced either: it still holds the same bytes.
      if (sameContent(s.copy, s.target)) continue;
      if (!CopyFileW(s.copy.c_str(), s.target.c_str(), FALSE)) complete = false;
    }
    for (const std::wstring& file : newFiles_) {
      if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(file.c_str())) complete = false;
    }
    // Deepest first; a folder that has come to hold something else stays.
    std::sort(newFolders_.begin(), newFolders_.end(),
              [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    for (const std::wstring& folder : newFolders_) RemoveDirectoryW(folder.c_str());
    saved_.clear();
    newFiles_.clear();
    newFolders_.clear();
    if (complete) commit();
    copyFolder_.clear();
    return complete;
  }

  // Keeps the new files: the copies go.
  void commit() noexcept {
    if (!copyFolder_.empty()) deleteTree(copyFolder_);
    copyFolder_.clear();
    saved_.clear();
  }

 private:
  static std::wstring nameOf(const archiver::ZipEntry& e) noexcept {
    const UINT codePage = e.utf8Name ? CP_UTF8 : 936;
    const int n = MultiByteToWideChar(codePage, 0, e.name.data(), static_cast<int>(e.name.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, e.name.data(), static_cast<int>(e.name.size()), out.data(), n);
    return out;
  }

  struct Saved {
    std::wstring target;
    std::wstring copy;
  };
  std::wstring root_;        // the install folder, without a trailing backslash
  std::wstring copyFolder_;  // the copies, beside the client's folder
  std::vector<Saved> saved_;
  std::vector<std::wstring> newFiles_;
  std::vector<std::wstring> newFolders_;
  std::vector<std::wstring> archived_;
};

// Writes the install manifest beside the client: `entries` added to those of
// the manifest already there. The new list goes to a fresh file that only
// the system, administrators and its owner (this setup) may change, which
// then replaces the old one in one step: a run that stops half-way leaves
// the earlier list whole.
bool writeInstallManifest(const std::wstring& installDir, const std::vector<std::wstring>& entries) noexcept {
  const std::wstring path = installDir + L"\\tamilo\\" + install_manifest::kFileName;
  std::vector<std::wstring> earlier;
  if (const std::optional<std::string> text = readWholeFile(path)) {
    earlier = install_manifest::parse(*text).value_or(std::vector<std::wstring>{});
  }
  const std::string text = install_manifest::format(install_manifest::merged(std::move(earlier), entries));
  const std::wstring fresh = path + L".new";
  DeleteFileW(fresh.c_str());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  for (const wchar_t* sddl : {L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)(A;;FR;;;BU)",
                              L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;CO)(A;;FR;;;BU)"}) {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) break;
    descriptor = nullptr;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  UniqueHandle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, descriptor ? &attributes : nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (descriptor) LocalFree(descriptor);
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return false;
  }
  DWORD written = 0;
  const bool complete = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                        written == text.size() && FlushFileBuffers(file.get());
  file.reset();
  if (!complete || !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
}

// The extraction step of both paths: false when the archiver did not start or
// ended with an error (2 and above; 1 is a warning).
bool runExtraction() noexcept {
  const SetupState& s = state();
  DWORD exitCode = kArchiverNotStarted;
  runArchiver(runFolder() + L"\\" + kArchiveFileName, toWide(s.installDir + "\\"), L"", true, true, false, &exitCode);
  // The settings file alone cannot tell whether the extraction worked: on an
  // upgrade it is still there from the earlier installation, so a damaged
  // archive or a folder the archiver could not write would pass as success
  // while the client's files stay old or half replaced.
  return exitCode < 2;
}

// The settings file from before the extraction holds the user's own values
// (the game folder, whatever the client stored); a settings file that the
// archive brings along replaces it. The new file's keys are the product's and
// stay; every other key of the earlier file comes back.
void keepEarlierSettings(const std::wstring& earlier, const std::wstring& now) noexcept {
  std::vector<wchar_t> sections(32 * 1024);
  const DWORD n = GetPrivateProfileSectionNamesW(sections.data(), static_cast<DWORD>(sections.size()), earlier.c_str());
  std::vector<wchar_t> lines(32 * 1024);
  std::vector<wchar_t> present(8);
  for (const wchar_t* section = sections.data(); section < sections.data() + n && *section;
       section += wcslen(section) + 1) {
    const DWORD m = GetPrivateProfileSectionW(section, lines.data(), static_cast<DWORD>(lines.size()), earlier.c_str());
    for (const wchar_t* line = lines.data(); line < lines.data() + m && *line; line += wcslen(line) + 1) {
      const wchar_t* equals = wcschr(line, L'=');
      if (!equals || *line == L';') continue;
      const std::wstring key(line, equals);
      // A key of the new file, even an empty one, reads back as something
      // other than this marker.
      GetPrivateProfileStringW(section, key.c_str(), L"\x01", present.data(), static_cast<DWORD>(present.size()),
                               now.c_str());
      if (present[0] == L'\x01' && present[1] == L'\0') {
        WritePrivateProfileStringW(section, key.c_str(), equals + 1, now.c_str());
      }
    }
  }
}

// A file outside the client's folder as it was before this run changed it.
struct FileBefore {
  std::wstring path;
  std::optional<std::string> bytes;  // nothing: there was no such file
};

// A registry value as it was before this run changed it.
struct ValueBefore {
  HKEY root = nullptr;
  std::wstring key;
  std::wstring name;
  bool existed = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// What this run has made or replaced outside the client's folder: the
// shortcuts, the start-menu folder and the autostart value. The custom page's
// options write on the main thread while the job runs, hence the lock.
struct RunChanges {
  SRWLOCK lock = SRWLOCK_INIT;
  bool failed = false;  // the run is being taken back: nothing more is made
  std::vector<FileBefore> files;
  std::vector<ValueBefore> values;
  std::vector<std::wstring> folders;  // made by this run
};

RunChanges& runChanges() noexcept {
  static RunChanges changes;
  return changes;
}

class RunChangesLock {
 public:
  RunChangesLock() noexcept { AcquireSRWLockExclusive(&runChanges().lock); }
  ~RunChangesLock() { ReleaseSRWLockExclusive(&runChanges().lock); }
  RunChangesLock(const RunChangesLock&) = delete;
  RunChangesLock& operator=(const RunChangesLock&) = delete;
};

// Under the lock: remembers `path` as it is now, once per run.
void rememberFile(const std::wstring& path) noexcept {
  RunChanges& c = runChanges();
  for (const FileBefore& f : c.files) {
    if (CompareStringOrdinal(f.path.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) return;
  }
  c.files.push_back({path, GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::nullopt
                                                                                      : readWholeFile(path)});
}

// Under the lock: remembers a registry value as it is now, once per run.
void rememberValue(HKEY root, const std::wstring& key, const std::wstring& name) noexcept {
  RunChanges& c = runChanges();
  for (const ValueBefore& v : c.values) {
    if (v.root == root && v.key == key && v.name == name) return;
  }
  ValueBefore before;
  before.root = root;
  before.key = key;
  before.name = name;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS) {
    UniqueKey handle(opened);
    DWORD bytes = 0;
    if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, &before.type, nullptr, &bytes) == ERROR_SUCCESS) {
      before.data.resize(bytes);
      before.existed = RegQueryValueExW(handle.get(), name.c_str(), nullptr, &before.type, before.data.data(),
                                        &bytes) == ERROR_SUCCESS;
      before.data.resize(bytes);
    }
  }
  c.values.push_back(std::move(before));
}

// Puts back everything the run made or replaced outside the client's folder;
// from now on the options make nothing.
void takeBackRunChanges() noexcept {
  RunChangesLock locked;
  RunChanges& c = runChanges();
  c.failed = true;
  for (auto f = c.files.rbegin(); f != c.files.rend(); ++f) {
    if (f->bytes) {
      writeWholeFile(f->path, *f->bytes);
    } else {
      DeleteFileW(f->path.c_str());
    }
  }
  for (const ValueBefore& v : c.values) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(v.root, v.key.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) continue;
    UniqueKey handle(opened);
    if (v.existed) {
      RegSetValueExW(handle.get(), v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
    } else {
      RegDeleteValueW(handle.get(), v.name.c_str());
    }
  }
  for (auto f = c.folders.rbegin(); f != c.folders.rend(); ++f) RemoveDirectoryW(f->c_str());
}

// The run's changes stay: nothing is remembered any more.
void keepRunChanges() noexcept {
  RunChangesLock locked;
  RunChanges& c = runChanges();
  c.files.clear();
  c.values.clear();
  c.folders.clear();
}

void createStartMenuEntries() noexcept {
  RunChangesLock locked;
  if (runChanges().failed) return;
  const std::string folder = startMenuFolder();
  if (CreateDirectoryW(toWide(folder).c_str(), nullptr)) runChanges().folders.push_back(toWide(folder));
  const std::string url = folder + "\\Tamilo官方网站.url";
  rememberFile(toWide(url));
  createUrlShortcut(url, webRoot(kProductWebSite), "", "");
}

void deleteProtocolAndUninstallKeys() noexcept {
  // The machine's registration only (detection reads nothing else), the
  // deepest key first.
  const std::string protocol(kMachineProtocolKey, sizeof kMachineProtocolKey - 2);  // without the last '\\'
  for (const char* key : {"\\shell\\open\\command", "\\shell\\open", "\\shell", "\\DefaultIcon", ""}) {
    deleteRegistryKey(HKEY_LOCAL_MACHINE, (protocol + key).c_str());
  }
  deleteRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey);
}

// After a failure has been taken back: the message, the payload removed and
// the process ended with the failure's exit code.
DWORD failInstallation(const char* text, bool upgrade) noexcept {
  InstallHooks& hooks = installHooks();
  hooks.messageBox(state().hostWindowHandle, text, kFailureTitle, MB_OK | MB_ICONERROR);
  if (upgrade) {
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
  }
  deletePayload();
  hooks.endProcess(kExitInstallFailed);
  // Only reached when the process goes on (under test hooks): a later run
  // starts with nothing remembered.
  RunChangesLock locked;
  RunChanges& c = runChanges();
  c.failed = false;
  c.files.clear();
  c.values.clear();
  c.folders.clear();
  return kExitInstallFailed;
}

// Extraction, progress and the check of the result, both paths; true when
// the client's files are in place. A failed run has been taken back when this
// returns false.
bool extractAndCheck(bool upgrade, bool* settingsKept) noexcept {
  const SetupState& s = state();
  const std::wstring settings = toWide(s.installDir + kSettingsFile);
  ExtractionBackup backup;
  const bool prepared =
      backup.prepare(runFolder() + L"\\" + kArchiveFileName, toWide(s.installDir)) ==
      ExtractionBackup::Result::kReady;
  const bool extracted = prepared && runExtraction();
  if (!upgrade) createStartMenuEntries();
  showProgress();
  if (extracted && fileExists(s.installDir + kSettingsFile)) {
    if (const std::wstring earlier = backup.copyOf(settings); !earlier.empty()) keepEarlierSettings(earlier, settings);
    backup.commit();
    // The settings file is the installation's too: the job writes it on both
    // paths, and an upgrade archive does not carry it.
    std::vector<std::wstring> entries = backup.archived();
    entries.push_back(toWide(std::string(kSettingsFile).substr(1)));
    writeInstallManifest(toWide(s.installDir), entries);
    return true;
  }
  if (prepared) backup.rollBack();
  takeBackRunChanges();
  *settingsKept = fileExists(s.installDir + kSettingsFile);
  return false;
}

// The sizes of the files the manifest lists, in KB rounded up.
DWORD installedKilobytes(const std::string& installDir) noexcept {
  const std::wstring root = toWide(installDir) + L"\\";
  std::optional<std::string> text = readWholeFile(root + L"tamilo\\" + install_manifest::kFileName);
  ULONGLONG bytes = 0;
  for (const std::wstring& entry : install_manifest::parse(text.value_or("")).value_or(std::vector<std::wstring>{})) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (install_manifest::isFolderEntry(entry) ||
        !GetFileAttributesExW((root + entry).c_str(), GetFileExInfoStandard, &data)) {
      continue;
    }
    bytes += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return static_cast<DWORD>(std::min<ULONGLONG>((bytes + 1023) / 1024, 0xFFFFFFFFu));
}

void writeDword(const char* name, DWORD value) noexcept {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, toWide(kUninstallKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  UniqueKey key(handle);
  RegSetValueExW(key.get(), toWide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// What the system's list of programs and other tools read from an uninstall
// entry besides the values above: where the client lies, its size, that it
// offers no change or repair, and the silent command when the uninstaller
// takes /S. Sizes and flags are REG_DWORD, as those readers expect.
void writeUninstallEntryExtras(const std::string& installDir) noexcept {
  const std::string key = std::string(kUninstallKey) + "\\";
  writeRegistry({HKEY_LOCAL_MACHINE, key + "InstallLocation", installDir + "\\tamilo"});
  writeDword("EstimatedSize", installedKilobytes(installDir));
  writeDword("NoModify", 1);
  writeDword("NoRepair", 1);
  if (kQuietUninstall) {
    writeRegistry({HKEY_LOCAL_MACHINE, key + "QuietUninstallString", quietUninstallCommand(installDir)});
  }
}

DWORD runUpgrade() noexcept {
  const SetupState& s = state();
  endRunningClient();
  bool settingsKept = false;
  if (!extractAndCheck(true, &settingsKept)) {
    // The earlier installation is back as it was and stays registered; only
    // one whose settings file is gone loses its registration.
    if (!settingsKept) deleteProtocolAndUninstallKeys();
    return failInstallation(kUpgradeFailedText, true);
  }
  const std::string settings = s.installDir + kSettingsFile;
  writeIni(settings, "版本", "当前", kProductVersion);
  writeIni(settings, "音效", "类", s.installDir + kSoundFile);
  createStartMenuEntries();
  keepRunChanges();
  if (installHooks().slidePages) installHooks().slidePages(kProgressPage, kFinishedPage, true);
  return 0;
}

DWORD runFreshInstall() noexcept {
  const SetupState& s = state();
  bool settingsKept = false;
  if (!extractAndCheck(false, &settingsKept)) return failInstallation(kInstallFailedText, false);
  const std::string settings = s.installDir + kSettingsFile;
  // A settings file left in this folder by an earlier installation keeps
  // the user's game library, unless this run picked another one.
  if (s.gameDirChosen || readIni(settings, "安装", "路径").empty()) {
    writeIni(settings, "安装", "路径", s.gameDir + "\\tamilopc");
  }
  writeIni(settings, "音效", "类", s.installDir + kSoundFile);
  for (const RegistryWrite& w : protocolHandlerWrites(s.installDir)) writeRegistry(w);
  for (const RegistryWrite& w : uninstallEntryWrites(s.installDir)) writeRegistry(w);
  writeUninstallEntryExtras(s.installDir);
  keepRunChanges();
  if (installHooks().slidePages) installHooks().slidePages(kProgressPage, kFinishedPage, true);
  return 0;
}

}  // namespace

InstallHooks& installHooks() noexcept {
  static InstallHooks hooks{&defaultMessageBox, &defaultEndProcess, &defaultPause, nullptr, nullptr, nullptr, nullptr};
  return hooks;
}

std::vector<RegistryWrite> protocolHandlerWrites(const std::string& installDir) noexcept {
  const std::string client = installDir + kClientExe;
  const std::string key = kMachineProtocolKey;
  return {
      {HKEY_LOCAL_MACHINE, key, "URL:tamilo Protocol Handler"},
      {HKEY_LOCAL_MACHINE, key + "URL Protocol", ""},
      {HKEY_LOCAL_MACHINE, key + "DefaultIcon\\", client},
      {HKEY_LOCAL_MACHINE, key + "shell\\", ""},
      {HKEY_LOCAL_MACHINE, key + "shell\\open\\", ""},
      {HKEY_LOCAL_MACHINE, key + "shell\\open\\command\\", quoted(client) + " %1\\"},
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

std::string quietUninstallCommand(const std::string& installDir) noexcept {
  return quoted(installDir + kUninstallExe) + " /S";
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

DWORD WINAPI runInstallJob(void*) noexcept { return clientInstalled() ? runUpgrade() : runFreshInstall(); }

void createDesktopShortcut() noexcept {
  RunChangesLock locked;
  if (runChanges().failed) return;
  const std::string shortcut = folderOf(CSIDL_DESKTOPDIRECTORY) + "\\Tamilo游戏";
  rememberFile(toWide(shortcut + ".lnk"));
  createShortcut(shortcut, state().installDir + kClientExe, "Tamilo游戏资源聚合平台");
}

void setAutostart() noexcept {
  RunChangesLock locked;
  if (runChanges().failed) return;
  rememberValue(HKEY_LOCAL_MACHINE, toWide(kRunKey), L"Tamilo");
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
  if (FAILED(CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                              reinterpret_cast<void**>(&rawLink)))) {
    return false;
  }
  ComPtr<IShellLinkW> link(rawLink);
  link->SetPath(toWide(target).c_str());
  link->SetShowCmd(SW_SHOW);
  if (description) link->SetDescription(toWide(description).c_str());
  IPersistFile* rawFile = nullptr;
  if (FAILED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&rawFile)))) return false;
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
  const std::wstring wideFile = toWide(file), wideParameters = toWide(parameters);
  auto asDesktopUser = installHooks().startAsDesktopUser ? installHooks().startAsDesktopUser : &startAsDesktopUser;
  if (asDesktopUser(wideFile, wideParameters, show)) return;
  static const auto execute = engine::shellFunction<decltype(&ShellExecuteW)>("ShellExecuteW");
  if (execute) execute(nullptr, L"open", wideFile.c_str(), wideParameters.c_str(), L"", show);
}

bool startAsDesktopUser(const std::wstring& file, const std::wstring& parameters, int show) noexcept {
  // The desktop's shell runs with the rights the user logged on with; a
  // program it starts gets those, whatever token this process carries. The
  // way to it: the desktop's shell window, its browser, the browser's view,
  // the view's automation object and that object's application.
  ComScope com;
  IShellWindows* rawWindows = nullptr;
  if (FAILED(CoCreateInstance(kShellWindows, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows),
                              reinterpret_cast<void**>(&rawWindows)))) {
    return false;
  }
  ComPtr<IShellWindows> windows(rawWindows);
  VARIANT noLocation;
  VariantInit(&noLocation);
  long desktopWindow = 0;
  IDispatch* rawDesktop = nullptr;
  if (windows->FindWindowSW(&noLocation, &noLocation, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                            &rawDesktop) != S_OK ||
      !rawDesktop) {
    return false;
  }
  ComPtr<IDispatch> desktop(rawDesktop);
  IServiceProvider* rawServices = nullptr;
  if (FAILED(desktop->QueryInterface(__uuidof(IServiceProvider), reinterpret_cast<void**>(&rawServices)))) return false;
  ComPtr<IServiceProvider> services(rawServices);
  IShellBrowser* rawBrowser = nullptr;
  if (FAILED(services->QueryService(kTopLevelBrowser, __uuidof(IShellBrowser), reinterpret_cast<void**>(&rawBrowser)))) {
    return false;
  }
  ComPtr<IShellBrowser> browser(rawBrowser);
  IShellView* rawView = nullptr;
  if (FAILED(browser->QueryActiveShellView(&rawView)) || !rawView) return false;
  ComPtr<IShellView> view(rawView);
  IDispatch* rawBackground = nullptr;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(&rawBackground))) ||
      !rawBackground) {
    return false;
  }
  ComPtr<IDispatch> background(rawBackground);
  IShellFolderViewDual* rawFolderView = nullptr;
  if (FAILED(background->QueryInterface(__uuidof(IShellFolderViewDual), reinterpret_cast<void**>(&rawFolderView)))) {
    return false;
  }
  ComPtr<IShellFolderViewDual> folderView(rawFolderView);
  IDispatch* rawApplication = nullptr;
  if (FAILED(folderView->get_Application(&rawApplication)) || !rawApplication) return false;
  ComPtr<IDispatch> application(rawApplication);
  IShellDispatch2* rawShell = nullptr;
  if (FAILED(application->QueryInterface(__uuidof(IShellDispatch2), reinterpret_cast<void**>(&rawShell)))) return false;
  ComPtr<IShellDispatch2> shell(rawShell);

  UniqueBstr what(SysAllocString(file.c_str()));
  UniqueBstr arguments(SysAllocString(parameters.c_str()));
  UniqueBstr verb(SysAllocString(L"open"));
  VARIANT args, folder, operation, showCommand;
  VariantInit(&args);
  args.vt = VT_BSTR;
  args.bstrVal = arguments.get();
  VariantInit(&folder);
  folder.vt = VT_BSTR;
  folder.bstrVal = nullptr;
  VariantInit(&operation);
  operation.vt = VT_BSTR;
  operation.bstrVal = verb.get();
  VariantInit(&showCommand);
  showCommand.vt = VT_I4;
  showCommand.lVal = show;
  if (!what) return false;
  return SUCCEEDED(shell->ShellExecute(what.get(), args, folder, operation, showCommand));
}

}  // namespace setup
