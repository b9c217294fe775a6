// A DLL planted beside the setup, where a download folder lets any program
// of the user write, must never be loaded by it: the setup runs elevated.
// Wine prefers its builtin DLLs; WINEDLLOVERRIDES "<name>=n,b" makes it take
// a native DLL found on the search path instead, the program's folder first,
// as Windows does for a DLL it does not map from its KnownDLLs list. Wine
// reads it from the Unix environment a program starts with, which a Windows
// process cannot change for its children: CTest sets it for this test (see
// dllsearchfixtures.cmake). The planted DLL leaves a marker file when loaded.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "tests/setup/WizardE2eSupport.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring setupExe() { return testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\TamiloSetup.exe"; }
std::wstring plantedDll() { return testing_support::exeDir() + L"..\\planted\\planted.dll"; }

using wizard_e2e::exists;
using wizard_e2e::removeTree;

std::wstring environment(const wchar_t* name) {
  wchar_t value[2048] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, 2048);
  return n < 2048 ? std::wstring(value, n) : std::wstring();
}

class DllPlanting : public ::testing::TestWithParam<const wchar_t*> {};

// riched20: loaded by name for the folder fields' text services, which the
// wizard makes with its pages before the window shows. gdiplus: delay-loaded
// on the first drawing call.
TEST_P(DllPlanting, ALibraryBesideTheSetupIsNeverLoaded) {
  const std::wstring library = GetParam();
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp) + L"tamilo-plant-" + std::to_wstring(GetCurrentProcessId()) + L"-" + library;
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring exe = folder + L"\\TamiloSetup.exe";
  const std::wstring planted = folder + L"\\" + library + L".dll";
  ASSERT_TRUE(CopyFileW(setupExe().c_str(), exe.c_str(), FALSE)) << "build dist/x64/TamiloSetup.exe first";
  ASSERT_TRUE(CopyFileW(plantedDll().c_str(), planted.c_str(), FALSE));

  ASSERT_NE(environment(L"WINEDLLOVERRIDES").find(L"riched20,gdiplus=n,b"), std::wstring::npos)
      << "run through CTest, which makes Wine prefer native DLLs for these names";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  const BOOL started =
      CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi);
  ASSERT_TRUE(started);

  HWND window = nullptr;
  // A loaded machine can take long to start the program: up to a minute.
  for (int i = 0; i < 1200 && !window && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; ++i) {
    Sleep(50);
    window = testing_support::visibleEngineWindowOf(pi.dwProcessId);
  }
  EXPECT_TRUE(window) << "the wizard did not come up";
  EXPECT_FALSE(exists(planted + L".loaded")) << "the planted " << testing::PrintToString(library) << " was loaded";

  if (window) {
    // The close button (inside the window's 8-pixel shadow band).
    const LPARAM onClose = MAKELPARAM(8 + 665 + 10, 8 + 14 + 10);
    PostMessageW(window, WM_MOUSEMOVE, 0, onClose);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, onClose);
    PostMessageW(window, WM_LBUTTONUP, 0, onClose);
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  removeTree(folder);
}

INSTANTIATE_TEST_SUITE_P(SetupFolder, DllPlanting, ::testing::Values(L"riched20", L"gdiplus"),
                         [](const auto& info) {
                           const std::wstring name = info.param;
                           return std::string(name.begin(), name.end());
                         });

}  // namespace
