#include "setup/Startup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setup/Text.h"
#include "tests/support/TestSupport.h"

using testing_support::ansi936;

namespace {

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
  ASSERT_GE(n, 1);
  for (const std::string& d : drives) EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(drives[0], "C");
}

TEST(DefaultFolders, FreshMachineProposesProgramFilesAndTheSecondDrive) {
  auto f = setup::defaultFolders(false, {"C", "D", "E"});
  EXPECT_EQ(f.installDir, "C:\\Program Files (x86)");
  EXPECT_EQ(f.gameDir, "D:");
  // A single drive has no second one: the first is proposed.
  EXPECT_EQ(setup::defaultFolders(false, {"C"}).gameDir, "C:");
}

// The earlier installation as the registry and the client's settings file
// record it, written into the test prefix and removed afterwards.
class EarlierInstallation : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"tamilo"); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"tamilo");
    if (!folder_.empty()) {
      DeleteFileW((folder_ + L"\\tamilo\\tamilopc\\pcaz1.ini").c_str());
      RemoveDirectoryW((folder_ + L"\\tamilo\\tamilopc").c_str());
      RemoveDirectoryW((folder_ + L"\\tamilo").c_str());
      RemoveDirectoryW(folder_.c_str());
    }
  }
  static void setDefault(const wchar_t* key, const std::wstring& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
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
    WritePrivateProfileStringW(L"\u5b89\u88c5", L"\u8def\u5f84", iniLibraryPath,
                               (folder_ + L"\\tamilo\\tamilopc\\pcaz1.ini").c_str());
    return folder_;
  }
  std::wstring folder_;
};

TEST_F(EarlierInstallation, KeyWithoutDefaultValueDoesNotCount) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"tamilo", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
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
  EXPECT_EQ(f.gameDir, "");  // no settings file there
}

TEST_F(EarlierInstallation, SettingsFileGivesTheGameFolder) {
  std::wstring folder = makeInstallFolder(L"F:\\Lib\\tamilopc");
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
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

TEST_F(EarlierInstallation, IconPathInAnotherCaseGivesNoFolder) {
  setDefault(L"tamilo", L"URL:tamilo Protocol Handler");
  setDefault(L"tamilo\\DefaultIcon", L"E:\\Games\\Tamilo\\tamilopcd.exe");
  EXPECT_EQ(setup::defaultFolders(true, {"C"}).installDir, "");
}

}  // namespace
