// The real program from start to end, as a user runs it: TamiloSetup.exe
// copied into a folder of its own, driven by clicks posted to its window at
// the controls' places, and everything a run leaves behind checked after it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/setup/WizardE2eSupport.h"

namespace {

using namespace wizard_e2e;

TEST_F(WizardEndToEnd, QuickInstallationThenAnUpgradeOfIt) {
  const std::wstring client = std::wstring(kInstallDir) + L"\\tamilo";
  const std::wstring settings = client + L"\\tamilopc\\pcaz1.ini";
  const std::wstring startMenu = folderOf(CSIDL_PROGRAMS) + L"\\" + wide(u8"Tamilo客户端");
  {
    SetupRun run;
    ASSERT_TRUE(run.start()) << "build dist/x64/TamiloSetup.exe first";
    ASSERT_TRUE(run.payloadComplete());
    run.click(kQuickX, kQuickY);
    // The fresh path registers the protocol handler last, then slides to the finish page.
    ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
    Sleep(1000);
    run.click(kExperienceX, kExperienceY);
    ASSERT_TRUE(run.ended());

    EXPECT_TRUE(exists(client + L"\\tamilopcd.exe"));
    EXPECT_TRUE(exists(client + L"\\tamiloupdate.exe"));
    EXPECT_TRUE(exists(client + L"\\Uninstall.exe"));
    EXPECT_EQ(readIni(settings, wide(u8"安装"), wide(u8"路径")), secondDrive() + L"\\tamilopc");
    EXPECT_EQ(readIni(settings, wide(u8"音效"), wide(u8"类")), client + L"\\images\\download.wav");
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo", nullptr), L"URL:tamilo Protocol Handler");
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo\\DefaultIcon", nullptr), client + L"\\tamilopcd.exe");
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo\\shell\\open\\command", nullptr),
              L"\"" + client + L"\\tamilopcd.exe\" %1\\");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"V1.5.4");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"),
              L"\"" + client + L"\\Uninstall.exe\"");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo"), L"<none>") << "autostart is off by default";
    EXPECT_TRUE(exists(folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk")));
    for (const char8_t* name : {u8"Tamilo游戏.lnk", u8"Tamilo升级工具.lnk", u8"Tamilo卸载.lnk", u8"Tamilo官方网站.url"}) {
      EXPECT_TRUE(exists(startMenu + L"\\" + wide(name))) << reinterpret_cast<const char*>(name);
    }
    EXPECT_FALSE(run.payloadPresent());
    HWND started = nullptr;
    EXPECT_TRUE(waitFor([&] { return (started = FindWindowW(nullptr, L"tamilopcd.exe")) != nullptr; }, 15000));
    if (started) PostMessageW(started, WM_CLOSE, 0, 0);
    waitFor([] { return FindWindowW(nullptr, L"tamilopcd.exe") == nullptr; }, 10000);
  }

  // A second run finds the installation: the upgrade archive, the game folder
  // the user had kept, the version written; this run ends on the finish page
  // with the close button, which takes the payload away as well.
  WritePrivateProfileStringW(wide(u8"安装").c_str(), wide(u8"路径").c_str(), L"F:\\Lib\\tamilopc", settings.c_str());
  WritePrivateProfileStringW(wide(u8"版本").c_str(), wide(u8"当前").c_str(), L"1.0.0", settings.c_str());
  {
    SetupRun run;
    ASSERT_TRUE(run.start());
    run.click(kCustomLinkX, kCustomLinkY);  // there is no custom link now: nothing happens
    Sleep(800);
    run.click(kQuickX, kQuickY);
    ASSERT_TRUE(waitFor([&] { return readIni(settings, wide(u8"版本"), wide(u8"当前")) == L"1.5.4"; }, 60000));
    Sleep(1000);
    EXPECT_TRUE(run.payloadComplete());
    run.clickClose();
    ASSERT_TRUE(run.ended());
    EXPECT_FALSE(run.payloadPresent());
    EXPECT_EQ(readIni(settings, wide(u8"安装"), wide(u8"路径")), L"F:\\Lib\\tamilopc") << "the user's game folder stays";
    EXPECT_EQ(FindWindowW(nullptr, L"tamilopcd.exe"), nullptr) << "closing does not start the client";
  }
}

// A user without a pointer: Tab reaches the agree box, which leaves Enter to
// the page's default button ("快速安装"); after the last slide the focus is on
// "立即体验", which takes the Enter that ends the setup.
TEST_F(WizardEndToEnd, AQuickInstallationWithTheKeyboardAlone) {
  const std::wstring client = std::wstring(kInstallDir) + L"\\tamilo";
  SetupRun run;
  ASSERT_TRUE(run.start()) << "build dist/x64/TamiloSetup.exe first";
  ASSERT_TRUE(run.payloadComplete());
  run.key(VK_TAB);
  run.key(VK_RETURN);
  ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
  Sleep(1000);
  run.key(VK_RETURN);
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.exitCode(), 0u);
  EXPECT_TRUE(exists(client + L"\\tamilopc\\pcaz1.ini"));
  EXPECT_TRUE(exists(folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk")));
  EXPECT_FALSE(run.payloadPresent());
  HWND started = nullptr;
  EXPECT_TRUE(waitFor([&] { return (started = FindWindowW(nullptr, L"tamilopcd.exe")) != nullptr; }, 15000));
  if (started) PostMessageW(started, WM_CLOSE, 0, 0);
  waitFor([] { return FindWindowW(nullptr, L"tamilopcd.exe") == nullptr; }, 10000);
}

TEST_F(WizardEndToEnd, CustomInstallationIntoChosenFoldersWithAutostart) {
  SetupRun run;
  const std::wstring installDir = run.folder() + L"\\" + wide(u8"软件");
  const std::wstring gameDir = run.folder() + L"\\games";
  CreateDirectoryW(run.folder().c_str(), nullptr);
  CreateDirectoryW(installDir.c_str(), nullptr);
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", installDir.c_str());
  SetEnvironmentVariableW(L"TAMILO_TEST_GAME_DIR", gameDir.c_str());
  const bool started = run.start(seamExe());
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", nullptr);
  SetEnvironmentVariableW(L"TAMILO_TEST_GAME_DIR", nullptr);
  ASSERT_TRUE(started);

  run.click(kCustomLinkX, kCustomLinkY);
  Sleep(1500);
  run.click(592 + 45, 323 + 16);  // browse for the install folder
  run.click(592 + 45, 390 + 16);  // and for the game folder
  Sleep(1200);                    // two clicks in a row would make a double click
  run.click(157 + 8, 450 + 10);   // autostart on
  Sleep(1200);
  run.click(18 + 8, 450 + 10);    // no desktop shortcut
  Sleep(300);
  run.click(590 + 45, 440 + 15);  // "开始安装"
  ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
  Sleep(1000);
  run.clickClose();
  ASSERT_TRUE(run.ended());

  const std::wstring client = installDir + L"\\tamilo";
  EXPECT_TRUE(exists(client + L"\\tamilopcd.exe"));
  EXPECT_FALSE(exists(std::wstring(kInstallDir) + L"\\tamilo"));
  EXPECT_EQ(readIni(client + L"\\tamilopc\\pcaz1.ini", wide(u8"安装"), wide(u8"路径")), gameDir + L"\\tamilopc");
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo\\DefaultIcon", nullptr), client + L"\\tamilopcd.exe");
  EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo"), L"\"" + client + L"\\tamilopcd.exe\"");
  EXPECT_FALSE(exists(folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk")));
  EXPECT_FALSE(run.payloadPresent());
}

TEST_F(WizardEndToEnd, ARunFolderThatCannotBeWrittenEndsWithTheFailureMessage) {
  SetupRun run;
  // Folders where the payload files would go: neither file can be written.
  CreateDirectoryW((run.folder() + L"\\rarshow.exe").c_str(), nullptr);
  CreateDirectoryW((run.folder() + L"\\tamilo.rar").c_str(), nullptr);
  ASSERT_TRUE(run.start());
  run.click(kQuickX, kQuickY);
  std::wstring title;
  EXPECT_EQ(takeFailureBox(run.pid(), &title), wide(u8"安装失败\r\n请检查安装目录是否设置正确."));
  EXPECT_EQ(title, wide(u8"错误"));
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo", nullptr), L"<none>");
}

TEST_F(WizardEndToEnd, AnExtractionThatFailsEndsWithTheFailureMessage) {
  SetupRun run;
  // A file where the client's folder would go: the archiver cannot extract.
  const std::wstring installDir = run.folder() + L"\\blocked";
  CreateDirectoryW(installDir.c_str(), nullptr);
  HANDLE blocker = CreateFileW((installDir + L"\\tamilo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", installDir.c_str());
  const bool started = run.start(seamExe());
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", nullptr);
  ASSERT_TRUE(started);
  run.click(kCustomLinkX, kCustomLinkY);
  Sleep(1500);
  run.click(592 + 45, 323 + 16);  // browse for the install folder
  Sleep(300);
  run.click(590 + 45, 440 + 15);  // "开始安装"
  std::wstring title;
  EXPECT_EQ(takeFailureBox(run.pid(), &title), wide(u8"安装失败\r\n请检查安装目录是否设置正确."));
  EXPECT_EQ(title, wide(u8"错误"));
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo", nullptr), L"<none>");
}

TEST_F(WizardEndToEnd, TheCloseButtonOnTheCustomPageRemovesThePayload) {
  SetupRun run;
  ASSERT_TRUE(run.start());
  run.click(kCustomLinkX, kCustomLinkY);
  Sleep(1500);
  EXPECT_TRUE(run.payloadComplete());
  run.clickClose();
  ASSERT_TRUE(run.ended());
  EXPECT_FALSE(run.payloadPresent());
  EXPECT_FALSE(exists(std::wstring(kInstallDir) + L"\\tamilo"));
}

}  // namespace

// Failed installations end to end: what a failed run must leave behind, and
// the exit code deployment tools read.
namespace {

// Every file and folder below `folder` with its size and digest, by relative path.
void listTree(const std::wstring& folder, const std::wstring& prefix,
              std::vector<std::pair<std::wstring, std::wstring>>& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = d.cFileName;
    if (name == L"." || name == L"..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.emplace_back(prefix + name + L"\\", L"");
      listTree(folder + L"\\" + name, prefix + name + L"\\", out);
    } else {
      const std::vector<unsigned char> bytes = testing_support::readFile(folder + L"\\" + name);
      out.emplace_back(prefix + name, std::to_wstring(bytes.size()) + L" bytes, " +
                                          std::to_wstring(std::hash<std::string>()(std::string(bytes.begin(), bytes.end()))));
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
}
std::vector<std::pair<std::wstring, std::wstring>> treeOf(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  listTree(folder, L"", out);
  std::sort(out.begin(), out.end());
  return out;
}

void writeBytes(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// The registration an installation has, as text.
std::vector<std::wstring> registration() {
  return {readValue(HKEY_CLASSES_ROOT, L"tamilo", nullptr),
          readValue(HKEY_CLASSES_ROOT, L"tamilo\\DefaultIcon", nullptr),
          readValue(HKEY_CLASSES_ROOT, L"tamilo\\shell\\open\\command", nullptr),
          readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName"),
          readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"),
          readValue(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo")};
}

// Copies the setup leaves beside the client's folder.
bool backupLeftBehind() {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((std::wstring(kInstallDir) + L"\\tamilo-backup-*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// A quick installation that fails: the failure box's text; the process's
// exit code in `exitCode`.
std::wstring failedQuickInstallation(SetupRun& run, DWORD* exitCode) {
  if (!run.start()) return L"<not started>";
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, run.pid());
  run.click(kQuickX, kQuickY);
  const std::wstring text = takeFailureBox(run.pid(), nullptr);
  WaitForSingleObject(process, 20000);
  GetExitCodeProcess(process, exitCode);
  CloseHandle(process);
  return text;
}

TEST_F(WizardEndToEnd, AnUpgradeThatFailsPartWayLeavesTheEarlierInstallationAsItWas) {
  const std::wstring client = std::wstring(kInstallDir) + L"\\tamilo";
  {
    SetupRun run;
    ASSERT_TRUE(run.start());
    run.click(kQuickX, kQuickY);
    ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
    Sleep(1000);
    run.clickClose();
    ASSERT_TRUE(run.ended());
  }
  // An earlier version of every file the upgrade replaces, and the user's settings.
  for (const wchar_t* file : {L"\\tamilopcd.exe", L"\\tamiloupdate.exe", L"\\images\\download.wav"}) {
    writeBytes(client + file, "earlier");
  }
  WritePrivateProfileStringW(wide(u8"安装").c_str(), wide(u8"路径").c_str(), L"F:\\Lib\\tamilopc",
                             (client + L"\\tamilopc\\pcaz1.ini").c_str());
  const auto filesBefore = treeOf(client);
  const auto registrationBefore = registration();
  const std::wstring shortcut = folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk");
  const std::vector<unsigned char> shortcutBefore = testing_support::readFile(shortcut);

  // The updater is in use: the archive's second entry cannot be replaced.
  HANDLE updater = CreateFileW((client + L"\\tamiloupdate.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(updater, INVALID_HANDLE_VALUE);
  SetupRun run;
  DWORD exitCode = 0;
  EXPECT_EQ(failedQuickInstallation(run, &exitCode), wide(u8"安装失败\r\n请检查安装目录、软件注册表是否设置正确."));
  CloseHandle(updater);
  EXPECT_EQ(exitCode, 2u);
  EXPECT_EQ(treeOf(client), filesBefore) << "the client's files and settings as they were";
  EXPECT_EQ(registration(), registrationBefore);
  EXPECT_EQ(testing_support::readFile(shortcut), shortcutBefore);
  EXPECT_FALSE(backupLeftBehind());
  EXPECT_FALSE(run.payloadPresent());
}

TEST_F(WizardEndToEnd, AFreshInstallationThatFailsPartWayRemovesWhatItMade) {
  // A folder left from before with one file in use: the archive's second entry.
  const std::wstring client = std::wstring(kInstallDir) + L"\\tamilo";
  CreateDirectoryW(client.c_str(), nullptr);
  writeBytes(client + L"\\tamiloupdate.exe", "left from before");
  const auto filesBefore = treeOf(client);
  HANDLE updater = CreateFileW((client + L"\\tamiloupdate.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(updater, INVALID_HANDLE_VALUE);
  SetupRun run;
  DWORD exitCode = 0;
  EXPECT_EQ(failedQuickInstallation(run, &exitCode), wide(u8"安装失败\r\n请检查安装目录是否设置正确."));
  CloseHandle(updater);
  EXPECT_EQ(exitCode, 2u);
  EXPECT_EQ(treeOf(client), filesBefore) << "only what was there before";
  EXPECT_FALSE(exists(folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk")));
  EXPECT_FALSE(exists(folderOf(CSIDL_PROGRAMS) + L"\\" + wide(u8"Tamilo客户端")));
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo", nullptr), L"<none>");
  EXPECT_FALSE(backupLeftBehind());
  EXPECT_FALSE(run.payloadPresent());
}

}  // namespace
