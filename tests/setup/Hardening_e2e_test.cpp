// The real program against what a hostile or unlucky machine gives it: files
// planted beside it, a second start, every way of closing its window, folders
// named in scripts outside code page 936, and the exit code of each ending.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setup/Startup.h"
#include "setup/Text.h"
#include "tests/setup/WizardE2eSupport.h"

namespace {

using namespace wizard_e2e;

// The genuine payload as the build makes it.
std::wstring builtArchiver() { return testing_support::exeDir() + L"rarshow.exe"; }
std::wstring builtFullArchive() { return testing_support::exeDir() + L"..\\payload\\tamilo-full.zip"; }

// Posts Alt+F4's command (as the taskbar's close does) to the window.
void closeFromTheSystemMenu(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// What a session end asks the window; -1 when it did not answer.
LRESULT askToEndSession(HWND window) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer)) {
    return -1;
  }
  return static_cast<LRESULT>(answer);
}

class Hardening : public WizardEndToEnd {};

// Another program (any program of the user) puts a payload file of its own
// beside the setup and keeps it open so that it cannot be replaced: here the
// genuine archiver and archive, which would install the client if they ran.
// Nothing planted runs: the installation fails with its message and code 2.
TEST_F(Hardening, APlantedPayloadFileHeldOpenIsNeverRun) {
  struct Case {
    const wchar_t* name;
    std::wstring source;
  } cases[] = {{L"rarshow.exe", builtArchiver()}, {L"tamilo.rar", builtFullArchive()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cleanMachine();
    SetupRun run;
    const std::wstring planted = run.folder() + L"\\" + c.name;
    ASSERT_TRUE(CopyFileW(c.source.c_str(), planted.c_str(), FALSE));
    HANDLE held = CreateFileW(planted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(run.start());
    run.click(kQuickX, kQuickY);
    std::wstring title;
    EXPECT_EQ(takeFailureBox(run.pid(), &title), wide(u8"安装失败\r\n请检查安装目录是否设置正确."));
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitCode(), 2u);
    EXPECT_FALSE(exists(std::wstring(kInstallDir) + L"\\tamilo")) << "nothing was extracted";
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr), L"<none>");
    CloseHandle(held);
    EXPECT_EQ(testing_support::readFile(planted), testing_support::readFile(c.source)) << "the planted file is untouched";
  }
}

// A file of that name that nobody holds is replaced by ours, and it is ours
// that the close removes.
TEST_F(Hardening, APlantedFileNobodyHoldsIsReplacedAndAltF4RemovesThePayload) {
  SetupRun run;
  const std::wstring archiver = run.folder() + L"\\rarshow.exe";
  HANDLE planted = CreateFileW(archiver.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(planted, "MZ planted", 10, &written, nullptr);
  CloseHandle(planted);
  ASSERT_TRUE(run.start());
  EXPECT_EQ(testing_support::readFile(archiver), testing_support::readFile(builtArchiver()));
  // Neither the archiver nor the archive can be changed while the wizard runs.
  HANDLE writer = CreateFileW(archiver.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW((run.folder() + L"\\tamilo.rar").c_str()));

  closeFromTheSystemMenu(run.window());
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.exitCode(), 1u) << "closed before installing";
  EXPECT_FALSE(run.payloadPresent());
}

// A session that ends before the installation: the setup lets it end and
// takes its payload away.
TEST_F(Hardening, TheEndOfTheSessionBeforeInstallingRemovesThePayload) {
  SetupRun run;
  ASSERT_TRUE(run.start());
  EXPECT_EQ(askToEndSession(run.window()), TRUE);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(run.window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &ignored);
  EXPECT_FALSE(run.payloadPresent());
}

// While the job runs, neither a close nor a session end takes the wizard
// away; once the client is installed, the close button ends the setup with 0.
// A second click on "快速安装" and an Enter start no second job.
TEST_F(Hardening, ClosingWaitsForTheInstallationAndAGoodOneEndsWithZero) {
  SetupRun run;
  ASSERT_TRUE(run.start());
  run.click(kQuickX, kQuickY);
  run.click(kQuickX, kQuickY);
  PostMessageW(run.window(), WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(run.window(), WM_KEYUP, VK_RETURN, 0);
  // The job is under way once the archiver has made the client's folder; it
  // counts its progress for seconds after that.
  ASSERT_TRUE(waitFor([] { return exists(std::wstring(kInstallDir) + L"\\tamilo"); }, 60000));
  closeFromTheSystemMenu(run.window());
  PostMessageW(run.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(askToEndSession(run.window()), FALSE) << "the job holds the session end back";
  EXPECT_FALSE(run.ended(500));
  ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 60000));
  Sleep(1000);
  EXPECT_TRUE(IsWindowVisible(run.window())) << "the wizard stayed";
  EXPECT_TRUE(run.payloadComplete());
  run.clickClose();
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.exitCode(), 0u);
  EXPECT_FALSE(run.payloadPresent());
}

// A second start while a setup runs brings the running wizard to the front
// and ends with 1; a setup of another session (here: its mutex, held by this
// test, with no wizard to be found) is reported in a box, and the start ends
// with 1 as well.
TEST_F(Hardening, OneSetupAtATime) {
  SetupRun first;
  ASSERT_TRUE(first.start());
  SetupRun second;
  ASSERT_TRUE(second.launch());
  ASSERT_TRUE(second.ended());
  EXPECT_EQ(second.exitCode(), 1u);
  EXPECT_FALSE(second.payloadPresent()) << "the second start wrote nothing";
  EXPECT_EQ(GetForegroundWindow(), first.window());
  EXPECT_TRUE(first.payloadComplete()) << "the first setup goes on";
  first.clickClose();
  ASSERT_TRUE(first.ended());

  HANDLE otherSession = CreateMutexW(nullptr, FALSE, setup::kSetupMutexName);
  ASSERT_TRUE(otherSession);
  SetupRun third;
  ASSERT_TRUE(third.launch());
  std::wstring title;
  EXPECT_EQ(takeFailureBox(third.pid(), &title), wide(u8"Tamilo安装程序正在运行，请等待它结束后再试。"));
  EXPECT_EQ(title, wide(u8"提示"));
  ASSERT_TRUE(third.ended());
  EXPECT_EQ(third.exitCode(), 1u);
  EXPECT_EQ(testing_support::visibleEngineWindowOf(third.pid()), nullptr);
  CloseHandle(otherSession);
}

// A setup in a folder named in Japanese, Korean and an emoji (none of them in
// code page 936) installs into such a folder: the payload goes beside it, the
// client into the chosen folder, which the settings and registry name by its
// 8.3 path.
TEST_F(Hardening, FoldersNamedOutsideCodePage936) {
  const std::wstring foreign = L"-\u30bb\u30c3\u30c8\ud55c\uad6d\U0001F600";  // セット한국😀
  SetupRun run(foreign);
  const std::wstring installDir = run.folder() + L"\\\u30d7\u30ed\u30b0\u30e9\u30e0\uc124\uce58";  // プログラム설치
  ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", installDir.c_str());
  const bool started = run.start(seamExe());
  SetEnvironmentVariableW(L"TAMILO_TEST_INSTALL_DIR", nullptr);
  ASSERT_TRUE(started);
  EXPECT_TRUE(run.payloadComplete());
  run.click(kCustomLinkX, kCustomLinkY);
  // Browsing again does no harm: a second click makes sure of the folder when
  // a loaded machine slows the slide.
  for (int i = 0; i < 2; ++i) {
    Sleep(2000);
    run.click(592 + 45, 323 + 16);  // browse for the install folder
  }
  Sleep(1200);
  run.click(590 + 45, 440 + 15);  // "开始安装"
  ASSERT_TRUE(waitFor([] { return readValue(HKEY_CLASSES_ROOT, kProtocolKey, nullptr) != L"<none>"; }, 120000))
      << "box: " << setup::toAnsi(takeFailureBox(run.pid(), nullptr));
  Sleep(1000);
  run.clickClose();
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.exitCode(), 0u);

  EXPECT_TRUE(exists(installDir + L"\\tamilo\\tamilopcd.exe"));
  wchar_t shortDir[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameW(installDir.c_str(), shortDir, MAX_PATH), 0u);
  EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, L"tamilo\\DefaultIcon", nullptr), std::wstring(shortDir) + L"\\tamilo\\tamilopcd.exe");
  EXPECT_FALSE(run.payloadPresent());
}

}  // namespace
