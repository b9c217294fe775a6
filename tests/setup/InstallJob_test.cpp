// The install job without a window: a fresh installation and an upgrade
// against the test prefix's registry and files, the failure paths with their
// messages, the custom page's two options and the finish step.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "payload/client/InstallManifest.h"
#include "setup/InstallJob.h"
#include "setup/Payload.h"
#include "setup/Registry.h"
#include "setup/SetupState.h"
#include "engine/services/TextConvert.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ansi936;

std::wstring wide(const std::string& ansi) { return engine::toWideString(ansi); }
bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring readIni(const std::string& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[512] = {};
  GetPrivateProfileStringW(section, key, L"<none>", buffer, 512, wide(file).c_str());
  return buffer;
}

std::string registryText(HKEY root, const char* path) {
  return setup::readRegistryText(root, path).value_or("<none>");
}

using testing_support::removeTree;

// The file's bytes as text; "<none>" when it cannot be read.
std::string fileText(const std::string& path) {
  HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<none>";
  std::string bytes(GetFileSize(f, nullptr), '\0');
  DWORD n = 0;
  if (!bytes.empty()) ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
  return bytes;
}

void writeText(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

std::string specialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return engine::toAnsiString(path);
}

// What the job showed and did through its hooks.
struct Seen {
  std::vector<std::pair<std::string, std::string>> messages;  // text, title
  UINT messageType = 0;
  int processEnds = 0;
  UINT exitCode = 0;
  std::vector<int> positions;
  std::vector<std::pair<int, int>> slides;
  size_t positionsBeforeSlide = 0;
} seen;

int recordMessage(HWND, const char* text, const char* title, UINT type) noexcept {
  seen.messages.emplace_back(text, title);
  seen.messageType = type;
  return IDOK;
}
void recordEnd(UINT code) noexcept {
  ++seen.processEnds;
  seen.exitCode = code;
}
void noPause(DWORD) noexcept {}
void recordPosition(engine::ControlRef, int position) noexcept { seen.positions.push_back(position); }
void recordSlide(int from, int to, bool forward) noexcept {
  if (forward) seen.slides.emplace_back(from, to);
  seen.positionsBeforeSlide = seen.positions.size();
}

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamilopc\\";

class InstallJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root_ = engine::toAnsiString(temp) + "tamilo-job-" + std::to_string(GetCurrentProcessId());
    removeTree(wide(root_));
    CreateDirectoryW(wide(root_).c_str(), nullptr);
    CreateDirectoryW(wide(root_ + "\\run").c_str(), nullptr);
    setup::SetupState& s = setup::state();
    s.runFolder = root_ + "\\run";
    s.installDir = root_ + ansi936(u8"\\程序 目录");
    s.gameDir = "D:";
    s.archiverPath.clear();
    s.hostWindowHandle = nullptr;
    s.progressBar = 77;  // any non-zero reference: the hook receives it
    seen = Seen{};
    setup::installHooks() = {&recordMessage, &recordEnd, &noPause, &recordPosition, &recordSlide, nullptr, nullptr};
    cleanRegistry();
  }
  void TearDown() override {
    cleanRegistry();
    removeTree(wide(setup::startMenuFolder()));
    removeTree(wide(root_));
    setup::state().runFolder.clear();
    setup::state().progressBar = 0;
  }
  static void cleanRegistry() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\tamilo");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\tamilo");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(std::string(kUninstallKey).substr(0, strlen(kUninstallKey) - 1)).c_str());
  }
  std::string settings() const { return setup::state().installDir + "\\tamilo\\tamilopc\\pcaz1.ini"; }
  std::string client() const { return setup::state().installDir + "\\tamilo\\tamilopcd.exe"; }

  DWORD runJob() {
    seen = Seen{};
    return setup::runInstallJob(nullptr);
  }

  void installFresh() {
    setup::writePayload();
    EXPECT_EQ(runJob(), 0u);
    ASSERT_TRUE(seen.messages.empty()) << seen.messages[0].first;
  }

  std::string root_;
};

TEST_F(InstallJobTest, AFreshInstallationExtractsWritesSettingsAndRegistersTheClient) {
  // A class key of the user's own (which any program of the user can make)
  // neither receives the machine's registration nor is changed by it.
  const std::string planted = "C:\\elsewhere\\tamilo\\tamilopcd.exe";
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Classes\\tamilo\\DefaultIcon", nullptr, REG_SZ,
                            planted.c_str(), static_cast<DWORD>(planted.size() + 1)),
            ERROR_SUCCESS);
  installFresh();
  EXPECT_EQ(registryText(HKEY_CURRENT_USER, "Software\\Classes\\tamilo\\DefaultIcon\\"), planted);
  EXPECT_EQ(registryText(HKEY_CURRENT_USER, "Software\\Classes\\tamilo\\shell\\open\\command\\"), "<none>");
  const std::string dir = setup::state().installDir;
  for (const char* file : {"\\tamilo\\tamilopcd.exe", "\\tamilo\\tamiloupdate.exe", "\\tamilo\\Uninstall.exe",
                           "\\tamilo\\images\\download.wav"}) {
    EXPECT_TRUE(exists(dir + file)) << file;
  }
  EXPECT_EQ(readIni(settings(), L"安装", L"路径"), L"D:\\tamilopc");
  EXPECT_EQ(readIni(settings(), L"音效", L"类"), wide(dir + "\\tamilo\\images\\download.wav"));

  struct Value {
    HKEY root;
    std::string path;
    std::string expected;
  } values[] = {
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\", "URL:tamilo Protocol Handler"},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\URL Protocol", ""},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\DefaultIcon\\", client()},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\shell\\", ""},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\shell\\open\\", ""},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\shell\\open\\command\\", "\"" + client() + "\" %1\\"},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "DisplayIcon", client()},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "DisplayName", ansi936(u8"Tamilo游戏")},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "DisplayVersion", "V1.5.4"},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "UninstallString",
       "\"" + dir + "\\tamilo\\Uninstall.exe\""},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Publisher", "Tamilosoft"},
      {HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "URLInfoAbout", setup::webRoot(TAMILO_WEBSITE)},
  };
  for (const Value& v : values) EXPECT_EQ(registryText(v.root, v.path.c_str()), v.expected) << v.path;

  const std::string url = setup::startMenuFolder() + ansi936(u8"\\Tamilo官方网站.url");
  EXPECT_TRUE(exists(url));
  EXPECT_EQ(readIni(url, L"InternetShortcut", L"URL"), wide(setup::webRoot(TAMILO_WEBSITE)));
  // The progress ran to 100 before the finished page slid in.
  ASSERT_EQ(seen.positions.size(), 100u);
  EXPECT_EQ(seen.positions.front(), 1);
  EXPECT_EQ(seen.positions.back(), 100);
  EXPECT_EQ(seen.slides, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(seen.positionsBeforeSlide, 100u);
  EXPECT_EQ(seen.processEnds, 0);
}

TEST_F(InstallJobTest, AnUpgradeEndsTheRunningClientAndKeepsTheUsersSettings) {
  installFresh();
  WritePrivateProfileStringW(L"安装", L"路径", L"F:\\Lib\\tamilopc", wide(settings()).c_str());
  WritePrivateProfileStringW(L"版本", L"当前", L"1.0.0", wide(settings()).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(std::string(kUninstallKey).substr(0, strlen(kUninstallKey) - 1)).c_str());

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNOACTIVATE;
  PROCESS_INFORMATION running{};
  std::wstring line = L"\"" + wide(client()) + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &running));
  for (int i = 0; i < 200 && !FindWindowW(nullptr, L"tamilopcd.exe"); ++i) Sleep(50);
  ASSERT_TRUE(FindWindowW(nullptr, L"tamilopcd.exe"));

  setup::writePayload();  // installed now: the upgrade archive
  runJob();
  EXPECT_EQ(WaitForSingleObject(running.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(running.hThread);
  CloseHandle(running.hProcess);

  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(readIni(settings(), L"版本", L"当前"), L"1.5.4");
  EXPECT_EQ(readIni(settings(), L"安装", L"路径"), L"F:\\Lib\\tamilopc");
  // An upgrade registers nothing anew.
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "DisplayName").c_str()), "<none>");
  EXPECT_EQ(seen.slides, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(seen.positions.size(), 100u);
}

// Every way an installation fails ends with its path's message, the payload
// removed and the process's end with exit code 2; an upgrade keeps its
// registration unless its settings file is gone.
TEST_F(InstallJobTest, FailuresShowTheirPathsMessageAndEndTheProcess) {
  const std::string freshText = ansi936(u8"安装失败\r\n请检查安装目录是否设置正确.");
  const std::string upgradeText = ansi936(u8"安装失败\r\n请检查安装目录、软件注册表是否设置正确.");
  enum Payload { kNone, kDamaged, kGood };
  struct Case {
    const char* what;
    bool upgrade;
    Payload payload;
    bool settingsBefore;  // a settings file from an earlier installation
    std::string text;
    bool keysKept;
  } cases[] = {
      {"fresh, no payload written", false, kNone, false, freshText, false},
      // The settings file alone would call these successes.
      {"fresh, damaged archive over an old folder", false, kDamaged, true, freshText, false},
      {"upgrade, damaged archive", true, kDamaged, true, upgradeText, true},
      {"upgrade, archive without settings into an empty folder", true, kGood, false, upgradeText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cleanRegistry();
    removeTree(wide(setup::state().installDir));
    DeleteFileW(wide(setup::state().runFolder + "\\tamilo.rar").c_str());
    DeleteFileW(wide(setup::state().runFolder + "\\rarshow.exe").c_str());
    setup::state().archiverPath.clear();
    if (c.upgrade) {
      for (const auto& w : setup::protocolHandlerWrites(setup::state().installDir)) {
        HKEY key = nullptr;
        const std::string k = w.path.substr(0, w.path.rfind('\\'));
        RegCreateKeyExW(w.root, wide(k).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        const std::wstring value = wide(w.value);
        const std::wstring name = wide(w.path.substr(w.path.rfind('\\') + 1));
        RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(key);
      }
      HKEY key = nullptr;
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(std::string(kUninstallKey).substr(0, strlen(kUninstallKey) - 1)).c_str(),
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
      RegCloseKey(key);
    }
    if (c.settingsBefore) {
      SHCreateDirectoryExW(nullptr, wide(setup::state().installDir + "\\tamilo\\tamilopc").c_str(), nullptr);
      WritePrivateProfileStringW(L"版本", L"当前", L"1.0.0", wide(settings()).c_str());
    }
    if (c.payload != kNone) setup::writePayload();
    if (c.payload == kDamaged) {
      // The setup holds its archive against writing; a damaged archive is
      // what an archive of ours that went wrong would look like.
      setup::state().archiveFile.reset();
      HANDLE f = CreateFileW(wide(setup::state().runFolder + "\\tamilo.rar").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
      DWORD n = 0;
      WriteFile(f, "PK damaged", 10, &n, nullptr);
      CloseHandle(f);
    }
    const std::string settingsBefore = c.settingsBefore ? fileText(settings()) : "<none>";
    EXPECT_EQ(runJob(), 2u);
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0].first, c.text);
    EXPECT_EQ(seen.messages[0].second, ansi936(u8"错误"));
    EXPECT_EQ(seen.messageType, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(seen.processEnds, 1);
    EXPECT_EQ(seen.exitCode, 2u);
    EXPECT_TRUE(seen.slides.empty());
    EXPECT_FALSE(exists(setup::state().runFolder + "\\tamilo.rar"));
    EXPECT_FALSE(exists(setup::state().runFolder + "\\rarshow.exe"));
    EXPECT_EQ(c.settingsBefore ? fileText(settings()) : "<none>", settingsBefore);
    // The fresh path touches no key; a failed upgrade keeps the earlier
    // installation's unless its settings file is gone.
    EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\"),
              c.keysKept ? std::string("URL:tamilo Protocol Handler") : std::string("<none>"));
    EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\DefaultIcon\\"), c.keysKept ? client() : "<none>");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            wide(std::string(kUninstallKey).substr(0, strlen(kUninstallKey) - 1)).c_str(), 0,
                            KEY_READ, &key) == ERROR_SUCCESS,
              c.keysKept);
    if (key) RegCloseKey(key);
  }
}

TEST_F(InstallJobTest, PathsWithBlanksStayOneQuotedPathInEveryCommand) {
  const std::string dir = "C:\\Program Files (x86)";
  const auto protocol = setup::protocolHandlerWrites(dir);
  ASSERT_EQ(protocol.size(), 6u);
  EXPECT_EQ(protocol.back().path, "Software\\Classes\\tamilo\\shell\\open\\command\\");
  EXPECT_EQ(protocol.back().value, "\"C:\\Program Files (x86)\\tamilo\\tamilopcd.exe\" %1\\");
  const auto uninstall = setup::uninstallEntryWrites(dir);
  ASSERT_EQ(uninstall.size(), 6u);
  EXPECT_EQ(uninstall[3].value, "\"C:\\Program Files (x86)\\tamilo\\Uninstall.exe\"");

  setup::state().installDir = dir;
  setup::setAutostart();
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Tamilo"),
            "\"C:\\Program Files (x86)\\tamilo\\tamilopcd.exe\"");
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tamilo");
}

TEST(InstallJobWebRoot, KeepsSchemeAndHostOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.tamilo.example", "https://www.tamilo.example/"},
      {"https://www.tamilo.example/company/contract?x=1", "https://www.tamilo.example/"},
      {"http://host:8080#top", "http://host:8080/"},
      {"www.tamilo.example/a", "http://www.tamilo.example/"},
  };
  for (const auto& [address, root] : cases) EXPECT_EQ(setup::webRoot(address), root) << address;
}

TEST_F(InstallJobTest, ShortcutsOnTheDesktopAndInTheStartMenuAndTheFinishStep) {
  installFresh();
  setup::createDesktopShortcut();
  const std::string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY) + ansi936(u8"\\Tamilo游戏.lnk");
  EXPECT_TRUE(exists(desktop));
  DeleteFileW(wide(desktop).c_str());

  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  setup::state().hostWindowHandle = window;
  setup::finishSetup();
  setup::state().hostWindowHandle = nullptr;
  const std::string menu = setup::startMenuFolder();
  for (const char8_t* name : {u8"\\Tamilo游戏.lnk", u8"\\Tamilo升级工具.lnk", u8"\\Tamilo卸载.lnk"}) {
    EXPECT_TRUE(exists(menu + ansi936(name))) << ansi936(name);
  }
  EXPECT_FALSE(exists(setup::state().runFolder + "\\tamilo.rar"));
  EXPECT_FALSE(exists(setup::state().runFolder + "\\rarshow.exe"));
  EXPECT_FALSE(IsWindow(window));

  // The client was started.
  HWND started = nullptr;
  for (int i = 0; i < 200 && !started; ++i) {
    started = FindWindowW(nullptr, L"tamilopcd.exe");
    if (!started) Sleep(50);
  }
  ASSERT_TRUE(started);
  DWORD pid = 0;
  GetWindowThreadProcessId(started, &pid);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

// What an earlier installation has beside the client's folder: the values
// the job could change or remove, each read back as text.
std::vector<std::string> registrationNow() {
  std::vector<std::string> now;
  for (const char* key : {"tamilo\\", "tamilo\\URL Protocol", "tamilo\\DefaultIcon\\", "tamilo\\shell\\open\\command\\"}) {
    now.push_back(registryText(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\") + key).c_str()));
  }
  for (const char* name : {"DisplayIcon", "DisplayName", "UninstallString"}) {
    now.push_back(registryText(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + name).c_str()));
  }
  now.push_back(registryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Tamilo"));
  return now;
}

// Every file below `folder` with its contents, by path relative to it.
void listFiles(const std::string& folder, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(wide(folder + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = engine::toAnsiString(d.cFileName);
    if (name == "." || name == "..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.emplace_back(prefix + name + "\\", "");
      listFiles(folder + "\\" + name, prefix + name + "\\", out);
    } else {
      const std::string bytes = fileText(folder + "\\" + name);  // by size and digest: binaries print badly
      out.emplace_back(prefix + name, std::to_string(bytes.size()) + " bytes, " +
                                          std::to_string(std::hash<std::string>()(bytes)));
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
}
std::vector<std::pair<std::string, std::string>> filesBelow(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  listFiles(folder, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

std::string desktopShortcut() { return specialFolder(CSIDL_DESKTOPDIRECTORY) + ansi936(u8"\\Tamilo游戏.lnk"); }

// A file of the installation held open by someone else for the length of a
// run: read sharing only, as a running program holds its image, or none.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD sharing)
      : handle_(CreateFileW(wide(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  [[nodiscard]] bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// An upgrade that cannot replace a file in the middle of the archive (its
// second entry, the updater, held open by someone else) or cannot even copy
// it leaves the earlier installation as it was: every file, the settings,
// the registration and the options the wizard set while it ran.
TEST_F(InstallJobTest, AFailedUpgradeLeavesTheEarlierInstallationAsItWas) {
  const struct {
    const char* what;
    DWORD sharing;
  } cases[] = {
      {"updater in use (read sharing only)", FILE_SHARE_READ},
      {"updater opened with no sharing", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cleanRegistry();
    removeTree(wide(setup::state().installDir));
    installFresh();
    const std::string dir = setup::state().installDir + "\\tamilo";
    // An earlier version: other bytes in every file, one file it did not
    // have, a file of the user's, the user's settings.
    for (const char* file : {"\\tamilopcd.exe", "\\tamiloupdate.exe", "\\images\\download.wav"}) {
      writeText(dir + file, std::string("earlier ") + file);
    }
    DeleteFileW(wide(dir + "\\Uninstall.exe").c_str());
    writeText(dir + "\\user.dat", "the user's");
    WritePrivateProfileStringW(L"安装", L"路径", L"F:\\Lib\\tamilopc", wide(settings()).c_str());
    WritePrivateProfileStringW(L"版本", L"当前", L"1.0.0", wide(settings()).c_str());
    writeText(desktopShortcut(), "the user's shortcut");
    const auto filesBefore = filesBelow(setup::state().installDir);
    const auto registrationBefore = registrationNow();

    setup::writePayload();  // the upgrade archive
    {
      HeldOpen updater(dir + "\\tamiloupdate.exe", c.sharing);
      ASSERT_TRUE(updater.held());
      setup::createDesktopShortcut();  // the wizard's options, made while the job runs
      setup::setAutostart();
      EXPECT_EQ(runJob(), 2u);
    }

    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0].first, ansi936(u8"安装失败\r\n请检查安装目录、软件注册表是否设置正确."));
    EXPECT_EQ(seen.exitCode, 2u);
    EXPECT_EQ(filesBelow(setup::state().installDir), filesBefore) << "files, settings and no copies left behind";
    EXPECT_EQ(registrationNow(), registrationBefore);
    EXPECT_EQ(fileText(desktopShortcut()), "the user's shortcut");
    EXPECT_FALSE(exists(setup::state().runFolder + "\\tamilo.rar"));
  }
  DeleteFileW(wide(desktopShortcut()).c_str());
}

// Too little room for the copies and the new files: the upgrade does not
// start, and nothing changes.
TEST_F(InstallJobTest, AnUpgradeWithoutRoomForItsCopiesChangesNothing) {
  installFresh();
  const std::string dir = setup::state().installDir + "\\tamilo";
  writeText(dir + "\\tamilopcd.exe", "earlier client");
  const auto filesBefore = filesBelow(setup::state().installDir);
  setup::writePayload();
  setup::installHooks().freeBytes = [](const std::wstring&) noexcept -> ULONGLONG { return 4096; };
  EXPECT_EQ(runJob(), 2u);
  setup::installHooks().freeBytes = nullptr;
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(filesBelow(setup::state().installDir), filesBefore);
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\DefaultIcon\\"), client());
}

// A fresh installation that fails part-way takes back what it made (files,
// folders, shortcuts, the start-menu folder, the autostart value) and keeps
// what was there before it, byte for byte.
TEST_F(InstallJobTest, AFailedFreshInstallationRemovesWhatItMade) {
  const std::string dir = setup::state().installDir + "\\tamilo";
  SHCreateDirectoryExW(nullptr, wide(dir + "\\tamilopc").c_str(), nullptr);
  writeText(dir + "\\tamiloupdate.exe", "left from before");
  writeText(dir + "\\tamilopc\\pcaz1.ini", ansi936(u8"[安装]\r\n路径=F:\\Lib\\tamilopc\r\n[用户]\r\n名=someone\r\n"));
  writeText(dir + "\\user.dat", "the user's");
  const auto filesBefore = filesBelow(setup::state().installDir);
  DeleteFileW(wide(desktopShortcut()).c_str());
  removeTree(wide(setup::startMenuFolder()));
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tamilo");

  setup::writePayload();  // the full archive
  {
    HeldOpen updater(dir + "\\tamiloupdate.exe", FILE_SHARE_READ);
    ASSERT_TRUE(updater.held());
    setup::createDesktopShortcut();
    setup::setAutostart();
    EXPECT_EQ(runJob(), 2u);
  }

  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].first, ansi936(u8"安装失败\r\n请检查安装目录是否设置正确."));
  EXPECT_EQ(filesBelow(setup::state().installDir), filesBefore);
  EXPECT_FALSE(exists(desktopShortcut()));
  EXPECT_FALSE(exists(setup::startMenuFolder()));
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Tamilo"), "<none>");
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\tamilo\\"), "<none>");

  // A later run starts afresh.
  installFresh();
  setup::createDesktopShortcut();
  EXPECT_TRUE(exists(desktopShortcut()));
  DeleteFileW(wide(desktopShortcut()).c_str());
}

// A fresh installation over a folder that still holds settings keeps the
// user's own values, the game library among them unless this run picked
// one; the archive's file brings the product's.
TEST_F(InstallJobTest, ARepeatedInstallationKeepsTheUsersSettings) {
  const struct Case {
    const char* earlierLibrary;  // nullptr: the earlier file has none
    bool chosen;
    const wchar_t* expected;
  } cases[] = {
      {"F:\\Lib\\tamilopc", false, L"F:\\Lib\\tamilopc"},
      {"F:\\Lib\\tamilopc", true, L"E:\\Games\\tamilopc"},
      {nullptr, false, L"E:\\Games\\tamilopc"},
  };
  const std::string dir = setup::state().installDir + "\\tamilo";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.earlierLibrary ? c.earlierLibrary : "none") << " chosen " << c.chosen);
    removeTree(wide(dir));
    SHCreateDirectoryExW(nullptr, wide(dir + "\\tamilopc").c_str(), nullptr);
    std::string earlier = ansi936(u8"[版本]\r\n当前=1.0.0\r\n[用户]\r\n名=someone\r\n[窗口]\r\n宽=1280\r\n");
    if (c.earlierLibrary) earlier += ansi936(u8"[安装]\r\n路径=") + c.earlierLibrary + "\r\n";
    writeText(settings(), earlier);
    setup::state().gameDir = "E:\\Games";
    setup::state().gameDirChosen = c.chosen;
    installFresh();
    setup::state().gameDir = "D:";
    setup::state().gameDirChosen = false;
    EXPECT_EQ(readIni(settings(), L"用户", L"名"), L"someone");
    EXPECT_EQ(readIni(settings(), L"窗口", L"宽"), L"1280");
    EXPECT_EQ(readIni(settings(), L"版本", L"当前"), L"1.5.4");
    EXPECT_EQ(readIni(settings(), L"安装", L"路径"), c.expected);
    EXPECT_EQ(readIni(settings(), L"音效", L"类"), wide(setup::state().installDir + "\\tamilo\\images\\download.wav"));
    cleanRegistry();
  }
}

// Whether the shell lists a desktop window that can be asked to start programs.
bool desktopShellWindow() {
  CoInitialize(nullptr);
  IShellWindows* windows = nullptr;
  bool found = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows)))) {
    VARIANT empty;
    VariantInit(&empty);
    long handle = 0;
    IDispatch* desktop = nullptr;
    found = windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH, &desktop) == S_OK && desktop;
    if (desktop) desktop->Release();
    windows->Release();
  }
  CoUninitialize();
  return found;
}

// Waits for the client's window; ends the client. False when none came.
bool endStartedClient() {
  HWND started = nullptr;
  for (int i = 0; i < 200 && !started; ++i) {
    started = FindWindowW(nullptr, L"tamilopcd.exe");
    if (!started) Sleep(50);
  }
  if (!started) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(started, &pid);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  return true;
}

// Starting the client asks the desktop's shell; when that is not there,
// ShellExecute starts it all the same.
TEST_F(InstallJobTest, TheClientStartsThroughTheDesktopShellOrWithoutIt) {
  installFresh();
  if (desktopShellWindow()) {
    EXPECT_TRUE(setup::startAsDesktopUser(wide(client()), L"", SW_SHOWNORMAL));
    EXPECT_TRUE(endStartedClient()) << "the desktop's shell";
  } else {
    // Without a desktop shell window (Wine's desktop started without the
    // shell's window list) the chain has nothing to ask: it must say so.
    EXPECT_FALSE(setup::startAsDesktopUser(wide(client()), L"", SW_SHOWNORMAL));
  }

  static int asked = 0;
  setup::installHooks().startAsDesktopUser = [](const std::wstring&, const std::wstring&, int) noexcept {
    ++asked;
    return false;
  };
  setup::runProgram(client(), "", 0);
  setup::installHooks().startAsDesktopUser = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(endStartedClient()) << "ShellExecute";
}

}  // namespace

// The manifest's entries: only paths that stay inside the install folder
// survive writing and reading; the text reads back as it was written.
TEST(InstallManifest, KeepsOnlyEntriesInsideTheInstallFolder) {
  const struct {
    const wchar_t* entry;
    bool safe;
  } cases[] = {
      {L"tamilo\\tamilopcd.exe", true},
      {L"tamilo\\images\\", true},
      {L"tamilo\\\x6E38\x620F.dat", true},
      {L"", false},
      {L"\\", false},
      {L"\\Windows\\system32\\kernel32.dll", false},
      {L"C:\\Windows\\win.ini", false},
      {L"tamilo\\..\\..\\Windows\\win.ini", false},
      {L"tamilo\\.\\x", false},
      {L"tamilo\\\\x", false},
      {L"tamilo\\x.exe:stream", false},
      {L"tamilo/../x", false},
      {L"tamilo\\*", false},
      {L"tamilo\\x. ", false},
      {L"tamilo\\x.", false},
  };
  std::vector<std::wstring> all;
  for (const auto& c : cases) {
    EXPECT_EQ(install_manifest::isSafeEntry(c.entry), c.safe) << testing::PrintToString(std::wstring(c.entry));
    all.push_back(c.entry);
  }
  const auto read = install_manifest::parse(install_manifest::format(all));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (std::vector<std::wstring>{L"tamilo\\tamilopcd.exe", L"tamilo\\images\\",
                                              L"tamilo\\\x6E38\x620F.dat"}));
  EXPECT_FALSE(install_manifest::parse("tamilo\\tamilopcd.exe\r\n").has_value()) << "no marker: not a manifest";
  EXPECT_EQ(install_manifest::merged({L"tamilo\\A.exe", L"tamilo\\b\\"}, {L"TAMILO\\a.exe", L"tamilo\\c"}),
            (std::vector<std::wstring>{L"tamilo\\A.exe", L"tamilo\\b\\", L"tamilo\\c"}));
}

// After extraction the job lists what the archive put into the install folder
// (and the settings file it writes); an upgrade adds its entries to the
// earlier ones; a failed upgrade leaves the earlier list as it was.
TEST_F(InstallJobTest, TheManifestListsWhatTheArchivePutThereAndFollowsUpgrades) {
  const std::string dir = setup::state().installDir + "\\tamilo";
  const std::string manifest = dir + "\\Uninstall.lst";
  auto entries = [&] { return install_manifest::parse(fileText(manifest)).value_or(std::vector<std::wstring>{}); };
  auto listed = [&](const std::wstring& entry) {
    const auto all = entries();
    return std::find(all.begin(), all.end(), entry) != all.end();
  };
  installFresh();
  writeText(dir + "\\user.dat", "the user's");
  EXPECT_EQ(entries(), (std::vector<std::wstring>{
                           L"tamilo\\", L"tamilo\\Uninstall.exe", L"tamilo\\images\\",
                           L"tamilo\\images\\download.wav", L"tamilo\\tamilopc\\", L"tamilo\\tamilopc\\pcaz1.ini",
                           L"tamilo\\tamilopcd.exe", L"tamilo\\tamiloupdate.exe"}));


  // The entry's values after the ones every installation writes: REG_SZ
  // texts, the size and the two flags as REG_DWORD.
  const std::wstring key = wide(std::string(kUninstallKey).substr(0, strlen(kUninstallKey) - 1));
  auto dword = [&](const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    return RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                   ERROR_SUCCESS
               ? static_cast<long long>(value)
               : -1;
  };
  ULONGLONG bytes = 0;
  for (const std::wstring& e : entries()) {
    if (!install_manifest::isFolderEntry(e)) {
      bytes += fileText(setup::state().installDir + "\\" + engine::toAnsiString(e)).size();
    }
  }
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "InstallLocation").c_str()), dir);
  EXPECT_EQ(dword(L"EstimatedSize"), static_cast<long long>((bytes + 1023) / 1024));
  EXPECT_GT(dword(L"EstimatedSize"), 0);
  EXPECT_EQ(dword(L"NoModify"), 1);
  EXPECT_EQ(dword(L"NoRepair"), 1);
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "QuietUninstallString").c_str()),
            "\"" + dir + "\\Uninstall.exe\" /S");

  // An earlier version put a file there that this one's archive lacks: it
  // stays listed, and so does the settings file the upgrade archive lacks.
  writeText(manifest, fileText(manifest) + "tamilo\\old.dll\r\n");
  setup::writePayload();  // installed: the upgrade archive
  EXPECT_EQ(runJob(), 0u);
  EXPECT_TRUE(listed(L"tamilo\\old.dll"));
  EXPECT_TRUE(listed(L"tamilo\\tamilopc\\pcaz1.ini"));
  EXPECT_TRUE(listed(L"tamilo\\tamilopcd.exe"));
  EXPECT_FALSE(listed(L"tamilo\\user.dat"));
  EXPECT_FALSE(exists(manifest + ".new"));

  const std::string before = fileText(manifest);
  setup::writePayload();
  {
    HeldOpen updater(dir + "\\tamiloupdate.exe", 0);
    ASSERT_TRUE(updater.held());
    writeText(manifest, before + "tamilo\\kept-by-the-rollback.dll\r\n");
    EXPECT_EQ(runJob(), 2u);
  }
  EXPECT_EQ(fileText(manifest), before + "tamilo\\kept-by-the-rollback.dll\r\n");
}
