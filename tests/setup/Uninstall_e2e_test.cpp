// The client's uninstaller as a user meets it: the real program installs the
// client, the user adds files of their own, Uninstall.exe runs silently from
// the install folder, and every trace of the installation is checked gone
// while the user's files and the game folder stay; then the machine takes a
// new installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "payload/client/InstallManifest.h"
#include "tests/setup/WizardE2eSupport.h"

namespace {

using namespace wizard_e2e;

const std::wstring kClient = std::wstring(kInstallDir) + L"\\tamilo";

std::string fileBytes(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(f, nullptr), '\0');
  DWORD n = 0;
  if (!bytes.empty()) ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
  return bytes;
}

void writeFile(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// A quick installation to the end: "快速安装", then "立即体验", which starts the client.
void installQuickly() {
  SetupRun run;
  ASSERT_TRUE(run.start()) << "build dist/x64/TamiloSetup.exe first";
  run.click(kQuickX, kQuickY);
  ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
  Sleep(1000);
  run.click(kExperienceX, kExperienceY);
  ASSERT_TRUE(run.ended());
}

// Runs a program with `arguments` and waits for it; its exit code, or -1.
long long runAndWait(const std::wstring& program, const std::wstring& arguments) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pi.hProcess, &code);
  } else {
    TerminateProcess(pi.hProcess, 1);  // a program that waits for the user holds the machine for the next run
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Each run ends with the client that the finish step started: it is gone
// before the machine is cleaned, or its program file would stay behind and
// hold up the next installation.
class UninstallEndToEnd : public WizardEndToEnd {
 protected:
  void TearDown() override {
    if (HWND client = FindWindowW(nullptr, L"tamilopcd.exe")) PostMessageW(client, WM_CLOSE, 0, 0);
    waitFor([] { return FindWindowW(nullptr, L"tamilopcd.exe") == nullptr; }, 10000);
    WizardEndToEnd::TearDown();
  }
};

TEST_F(UninstallEndToEnd, TheUninstallerRemovesWhatTheSetupMadeAndKeepsTheUsersFiles) {
  installQuickly();
  if (HasFatalFailure()) return;
  const std::wstring uninstaller = kClient + L"\\Uninstall.exe";
  const std::wstring manifest = kClient + L"\\Uninstall.lst";
  const std::wstring startMenu = folderOf(CSIDL_PROGRAMS) + L"\\" + wide(u8"Tamilo客户端");
  const std::wstring desktopShortcut = folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\" + wide(u8"Tamilo游戏.lnk");
  const auto entries = install_manifest::parse(fileBytes(manifest));
  ASSERT_TRUE(entries.has_value()) << "the installation wrote its manifest";
  ASSERT_TRUE(exists(desktopShortcut));
  ASSERT_TRUE(exists(startMenu));
  EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"), L"\"" + uninstaller + L"\" /S");
  // The start-with-Windows value, as the custom page's option writes it.
  const std::wstring autostart = L"\"" + kClient + L"\\tamilopcd.exe\"";
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo", REG_SZ, autostart.c_str(),
                            static_cast<DWORD>((autostart.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // The user's own files: beside the client and inside one of its folders;
  // and the game folder the settings name, with a game in it.
  writeFile(kClient + L"\\notes.txt", "the user's");
  writeFile(kClient + L"\\images\\mine.png", "the user's picture");
  const std::wstring gameDir = readIni(kClient + L"\\tamilopc\\pcaz1.ini", wide(u8"安装"), wide(u8"路径"));
  ASSERT_NE(gameDir, L"<none>");
  SHCreateDirectoryExW(nullptr, gameDir.c_str(), nullptr);
  writeFile(gameDir + L"\\game.dat", "a game");
  ASSERT_TRUE(exists(gameDir + L"\\game.dat"));
  // The client the finish step started is still running.
  ASSERT_TRUE(waitFor([] { return FindWindowW(nullptr, L"tamilopcd.exe") != nullptr; }, 15000));

  EXPECT_EQ(runAndWait(uninstaller, L"/S"), 0);

  EXPECT_EQ(FindWindowW(nullptr, L"tamilopcd.exe"), nullptr) << "the running client was ended";
  // The copy in the temporary folder removes the uninstaller and the manifest
  // once the uninstaller has ended.
  EXPECT_TRUE(waitFor([&] { return !exists(uninstaller) && !exists(manifest); }, 20000));
  for (const std::wstring& e : *entries) {
    const std::wstring path = std::wstring(kInstallDir) + L"\\" + e;
    if (e == L"tamilo\\" || e == L"tamilo\\images\\") {
      EXPECT_TRUE(exists(path)) << "a folder that holds the user's file stays";
    } else {
      EXPECT_FALSE(exists(path)) << testing::PrintToString(e);
    }
  }
  EXPECT_EQ(fileBytes(kClient + L"\\notes.txt"), "the user's");
  EXPECT_EQ(fileBytes(kClient + L"\\images\\mine.png"), "the user's picture");
  EXPECT_EQ(fileBytes(gameDir + L"\\game.dat"), "a game");
  EXPECT_FALSE(exists(desktopShortcut));
  EXPECT_FALSE(exists(startMenu)) << "the start-menu folder, empty now, is gone";
  for (const wchar_t* key : {L"tamilo", L"tamilo\\DefaultIcon", L"tamilo\\shell\\open\\command"}) {
    HKEY opened = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened), ERROR_SUCCESS) << key;
    if (opened) RegCloseKey(opened);
  }
  EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kRunKey, L"Tamilo"), L"<none>");
  HKEY entry = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &entry), ERROR_SUCCESS);
  if (entry) RegCloseKey(entry);

  // The machine is clean: the setup finds no installation and installs anew
  // (the full archive, its settings file and registration).
  installQuickly();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(exists(kClient + L"\\tamilopcd.exe"));
  EXPECT_TRUE(exists(uninstaller));
  EXPECT_TRUE(install_manifest::parse(fileBytes(manifest)).has_value());
  EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), L"\"" + uninstaller + L"\"");
  EXPECT_EQ(fileBytes(kClient + L"\\notes.txt"), "the user's");
  removeTree(gameDir);
}

// Asked first, the user can say no; without its manifest the uninstaller
// cannot tell the setup's files from the user's. Either way it removes
// nothing and says so with its exit code.
TEST_F(UninstallEndToEnd, TheUninstallerRemovesNothingWhenTheUserSaysNoOrItsManifestIsGone) {
  installQuickly();
  if (HasFatalFailure()) return;
  const std::wstring uninstaller = kClient + L"\\Uninstall.exe";

  std::wstring line = L"\"" + uninstaller + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(uninstaller.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND box = nullptr;
  wchar_t text[256] = {};
  waitFor(
      [&] {
        box = testing_support::topWindowOf(pi.dwProcessId, L"#32770", false);
        return box && GetDlgItemTextW(box, 0xFFFF, text, 256) > 0;
      },
      20000);
  EXPECT_NE(std::wstring(text).find(wide(u8"确定要卸载Tamilo游戏吗")), std::wstring::npos);
  if (box) PostMessageW(box, WM_COMMAND, IDNO, 0);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 9);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 1u);
  EXPECT_TRUE(exists(kClient + L"\\tamilopcd.exe"));
  EXPECT_TRUE(exists(kClient + L"\\Uninstall.lst"));
  EXPECT_NE(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), L"<none>");

  ASSERT_TRUE(DeleteFileW((kClient + L"\\Uninstall.lst").c_str()));
  EXPECT_EQ(runAndWait(uninstaller, L"/S"), 3);
  EXPECT_TRUE(exists(uninstaller));
  EXPECT_TRUE(exists(kClient + L"\\tamilopcd.exe"));
  EXPECT_NE(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), L"<none>");
}

}  // namespace
