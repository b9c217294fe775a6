/*
 * Checks how the setup arrives at the folders it proposes, how it stores a chosen folder as code
 * page 936 text, and how it releases its shared objects at exit. The folder tests use the real
 * registry and the temporary directory, so they need write access to HKEY_LOCAL_MACHINE and must
 * put back or remove what they write. Those about an earlier installation write a class
 * registration, and in one case a settings file, then compare what clientInstalled and
 * defaultFolders make of it. The drive letters are passed in by the tests, which keeps the
 * proposed game folder independent of the machine's drives.
 */
#include "setup/Startup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/PopupMenu.h"
#include "setup/SetupState.h"
#include "setup/Text.h"
#include "tests/support/TestSupport.h"

using testing_support::ansi936;

namespace {

// A missing marker and a marker at the very start both give an empty string, so the result alone
// cannot tell them apart. With two markers the text ends at the first: "a\tamilopc\b\tamilopc"
// gives "a".
TEST(TextBefore, CutsAtTheFirstCaseSensitiveMarker) {
  struct Case {
    const char* text;
    const char* marker;
    const char* expected;
  } cases[] = {
      {"E:\\Games\\tamilo\\tamilopcd.exe", "\\tamilo\\tamilopcd.exe", "E:\\Games"},
      {"E:\\Games\\TAMILO\\tamilopcd.exe", "\\tamilo\\tamilopcd.exe", ""},  // other case: no match
      {"F:\\Lib\\tamilopc", "\\tamilopc", "F:\\Lib"},
      {"a\\tamilopc\\b\\tamilopc", "\\tamilopc", "a"},
      {"", "\\tamilopc", ""},
      {"\\tamilopc", "\\tamilopc", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::textBefore(c.text, c.marker), c.expected) << c.text;
}

TEST(Drives, ListsOneLetterPerLogicalDrive) {
  std::vector<std::string> drives;
  int n = setup::listDriveLetters(drives);
  ASSERT_EQ(n, static_cast<int>(drives.size()));
  // Stops here on an empty list, because drives[0] is read below.
  ASSERT_GE(n, 1);
  for (const std::string& d : drives) EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(drives[0], "C");
}

const wchar_t kCurrentVersion[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kProgramFilesX86[] = L"ProgramFilesDir (x86)";

// Gives an empty string when the value is missing, is not a plain string or does not fit the
// buffer; the caller uses that to stop before it overwrites anything.
std::wstring readCurrentVersion(const wchar_t* name) {
  wchar_t buffer[MAX_PATH] = {};
  // The size is in bytes, not characters: 260 wide characters make 520.
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return {};
  }
  return buffer;
}

void writeCurrentVersion(const wchar_t* name, const std::wstring& value) {
  // The length is in bytes and includes the terminating null, so a value of 4 characters is
  // written as 10 bytes.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool windowsIs64Bit() {
  // The native call reports the real processor even to a 32-bit process on 64-bit Windows, where
  // GetSystemInfo would report a 32-bit one. Any architecture other than x86 counts as 64-bit.
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
}

TEST(DefaultFolders, FreshMachineProposesTheSystemsFolderFor32BitProgramsAndTheSecondDrive) {
  // A usual 64-bit machine: C:\Program Files (x86); 32-bit Windows has only
  // C:\Program Files, where its 32-bit programs go.
  auto f = setup::defaultFolders(false, {"C", "D", "E"});
  EXPECT_EQ(f.installDir, windowsIs64Bit() ? "C:\\Program Files (x86)" : "C:\\Program Files");
  EXPECT_EQ(f.gameDir, "D:");
  // A single drive has no second one: the first is proposed.
  EXPECT_EQ(setup::defaultFolders(false, {"C"}).gameDir, "C:");
  // The registry value moved below is the one of 64-bit Windows.
  if (!windowsIs64Bit()) return;
  // Windows elsewhere: the system's folder, wherever it is (a folder that
  // exists; the system gives none that does not).
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring elsewhere = std::wstring(temp) + L"\u7a0b\u5e8f32-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));  // ...\程序32-<pid>
  const std::wstring saved = readCurrentVersion(kProgramFilesX86);
  // Without the old value there would be nothing to restore, so the test stops before it changes
  // the registry.
  ASSERT_FALSE(saved.empty());
  writeCurrentVersion(kProgramFilesX86, elsewhere);
  // The answer is taken while the registry points elsewhere and compared only after the value is
  // restored and the folder removed.
  const std::string moved = setup::defaultFolders(false, {"C", "D"}).installDir;
  writeCurrentVersion(kProgramFilesX86, saved);
  RemoveDirectoryW(elsewhere.c_str());
  EXPECT_EQ(moved, setup::toAnsi(elsewhere));
}

// A folder named with characters outside code page 936 (Japanese, Korean,
// an emoji) is stored by its 8.3 path; one without a short path (here: a
// folder that does not exist) cannot be stored; others are stored as they are.
TEST(StorableFolder, KeepsCodePage936PathsAndShortensOthers) {
  EXPECT_EQ(setup::storableFolder(L"C:\\Program Files (x86)"), "C:\\Program Files (x86)");
  EXPECT_EQ(setup::storableFolder(L"D:\\\u6e38\u620f"), ansi936(u8"D:\\游戏"));
  EXPECT_EQ(setup::storableFolder(L""), "");

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring foreign = std::wstring(temp) + L"\u30d5\u30a9\u30eb\u30c0\ud3f4\ub354\U0001F600-" +
                               std::to_wstring(GetCurrentProcessId());  // フォルダ폴더😀
  // This must come before the folder is created, since a short path exists only for something on
  // disk.
  EXPECT_EQ(setup::storableFolder(foreign), std::nullopt) << "not there: no short path";
  ASSERT_TRUE(CreateDirectoryW(foreign.c_str(), nullptr));
  const std::optional<std::string> stored = setup::storableFolder(foreign);
  ASSERT_TRUE(stored.has_value());
  wchar_t longPath[MAX_PATH] = {};
  // Expanding the stored short path must lead back to the same folder. The lookup needs the folder
  // to exist, so the removal comes after it.
  GetLongPathNameW(setup::toWide(*stored).c_str(), longPath, MAX_PATH);
  EXPECT_EQ(std::wstring(longPath), foreign) << *stored;
  RemoveDirectoryW(foreign.c_str());
}

// Ends in a backslash because setDefault appends the key name to it, under the user's root as well
// as the machine's.
const wchar_t kMachineClasses[] = L"Software\\Classes\\";
const wchar_t kUserClasses[] = L"Software\\Classes\\tamilo";

// The earlier installation as the machine's registration and the client's
// settings file record it, written into the test prefix and removed afterwards.
class EarlierInstallation : public ::testing::Test {
 protected:
  // Cleaning beforehand too keeps a registration left by an interrupted run from deciding the
  // result.
  void SetUp() override { clean(); }
  static void clean() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kMachineClasses) + L"tamilo").c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, kUserClasses);
  }
  void TearDown() override {
    clean();
    if (!folder_.empty()) {
      // Only tests that called makeInstallFolder have a folder to remove. The order runs from the
      // file outwards, because RemoveDirectoryW takes only empty folders.
      DeleteFileW((folder_ + L"\\tamilo\\tamilopc\\pcaz1.ini").c_str());
      RemoveDirectoryW((folder_ + L"\\tamilo\\tamilopc").c_str());
      RemoveDirectoryW((folder_ + L"\\tamilo").c_str());
      RemoveDirectoryW(folder_.c_str());
    }
  }
  // A null value name addresses the default value of the key. Creating a key that exists just
  // opens it, so a second call replaces the value.
  static void setDefault(const wchar_t* key, const std::wstring& value, HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY k = nullptr;
    const std::wstring path = std::wstring(kMachineClasses) + key;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  std::wstring makeInstallFolder(const wchar_t* iniLibraryPath) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tamilo-startup-test-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\tamilo").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\tamilo\\tamilopc").c_str(), nullptr);
    // The profile call creates the file but not its folders, so the three levels above must exist
    // first.
    WritePrivateProfileStringW(L"\u5b89\u88c5", L"\u8def\u5f84", iniLibraryPath,
                               (folder_ + L"\\tamilo\\tamilopc\\pcaz1.ini").c_str());
    return folder_;
  }
  std::wstring folder_;
};

// The key alone, even with a "URL Protocol" value, is not an installation; the same key counts
// once its default value is set.
TEST_F(EarlierInstallation, KeyWithoutDefaultValueDoesNotCount) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\tamilo", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
  RegCloseKey(k);
  EXPECT_FALSE(setup::clientInstalled());
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  EXPECT_TRUE(setup::clientInstalled());
}

TEST_F(EarlierInstallation, DefaultIconGivesTheInstallFolder) {
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  setDefault(L"tamilo\\DefaultIcon", L"E:\\Games\\tamilo\\tamilopcd.exe");
  auto f = setup::defaultFolders(setup::clientInstalled(), {"C", "D"});
  EXPECT_EQ(f.installDir, "E:\\Games");
  // The drives C and D are passed in, yet no D: is proposed: the second-drive rule applies only
  // when no client is installed.
  EXPECT_EQ(f.gameDir, "");  // no settings file there
}

TEST_F(EarlierInstallation, SettingsFileGivesTheGameFolder) {
  std::wstring folder = makeInstallFolder(L"F:\\Lib\\tamilopc");
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  // Only the text of this path matters; no tamilopcd.exe is created in the folder.
  setDefault(L"tamilo\\DefaultIcon", folder + L"\\tamilo\\tamilopcd.exe");
  auto f = setup::defaultFolders(setup::clientInstalled(), {"C", "D"});
  EXPECT_EQ(f.installDir, setup::toAnsi(folder));
  EXPECT_EQ(f.gameDir, "F:\\Lib");
}

TEST_F(EarlierInstallation, ChineseFolderNamesSurviveTheRoundTrip) {
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  setDefault(L"tamilo\\DefaultIcon", L"D:\\\u6e38\u620f\\tamilo\\tamilopcd.exe");  // D:\游戏
  auto f = setup::defaultFolders(true, {"C", "D"});
  EXPECT_EQ(f.installDir, ansi936(u8"D:\\游戏"));
}

// A registration that names no client folder (another case, an empty or
// missing value) gives the default folder, never the root of a drive.
TEST_F(EarlierInstallation, AnIconPathWithoutTheClientGivesTheDefaultFolder) {
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  // The second path begins with the marker, so nothing is left in front of it to serve as a
  // folder.
  for (const wchar_t* icon : {L"E:\\Games\\Tamilo\\tamilopcd.exe", L"\\tamilo\\tamilopcd.exe", L""}) {
    setDefault(L"tamilo\\DefaultIcon", icon);
    EXPECT_EQ(setup::defaultFolders(true, {"C"}).installDir,
              windowsIs64Bit() ? "C:\\Program Files (x86)" : "C:\\Program Files")
        << setup::toAnsi(icon);
  }
}

// A program without administrator rights can write the per-user class key:
// it counts for nothing, whether or not the machine has a registration.
TEST_F(EarlierInstallation, ThePerUserClassKeyIsNeverRead) {
  // HKEY_CLASSES_ROOT merges both roots and prefers the user's entries, so a lookup through it
  // would find this key. The two roots name different folders, so E:\Games below shows which one
  // was read.
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler", HKEY_CURRENT_USER);
  setDefault(L"tamilo\\DefaultIcon", L"C:\\Windows\\tamilo\\tamilopcd.exe", HKEY_CURRENT_USER);
  EXPECT_FALSE(setup::clientInstalled());
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  setDefault(L"tamilo\\DefaultIcon", L"E:\\Games\\tamilo\\tamilopcd.exe");
  EXPECT_TRUE(setup::clientInstalled());
  EXPECT_EQ(setup::defaultFolders(true, {"C"}).installDir, "E:\\Games");
}

TEST(ExitHook, DestroysTheWindowObjectAndReleasesTheSharedEditMenu) {
  // The state and the globals are shared by the whole test process, so the earlier values are kept
  // and put back at the end.
  setup::SetupState& s = setup::state();
  engine::HostWindow* previousHost = s.hostWindow;
  const engine::ControlRef previousMenu = engine::globals().editMenu;
  s.hostWindow = engine::HostWindow::make();
  const engine::ControlRef menu = engine::buildEditMenu();
  // Shows that the reference resolves at first, so that the null after the cleanup proves the menu
  // was destroyed.
  ASSERT_NE(engine::PopupMenu::fromRef(menu), nullptr);
  engine::globals().editMenu = menu;
  s.driveLetters = {"C", "D"};

  setup::destroySetupObjects();
  EXPECT_EQ(s.hostWindow, nullptr);
  EXPECT_EQ(engine::globals().editMenu, 0);
  EXPECT_EQ(engine::PopupMenu::fromRef(menu), nullptr) << "the menu object is gone";
  EXPECT_TRUE(s.driveLetters.empty());

  s.hostWindow = previousHost;
  engine::globals().editMenu = previousMenu;
}

}  // namespace
