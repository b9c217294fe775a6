// The real program, started as a user starts it: one executable in a folder
// of its own, its window, and the end of the process.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/EngineStartup.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring setupExe() {
  // The product is written to dist/<arch>/ beside the build tree.
  return testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\TamiloSetup.exe";
}

std::vector<std::wstring> filesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

struct FoundWindow {
  DWORD pid;
  HWND hwnd;
};

TEST(TamiloSetup, ShowsItsWindowCentredWritesThePayloadAndItsCloseButtonRemovesIt) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tamilo-run-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring exe = folder + L"\\TamiloSetup.exe";
  ASSERT_TRUE(CopyFileW(setupExe().c_str(), exe.c_str(), FALSE)) << "build dist/x64/TamiloSetup.exe first";

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));

  FoundWindow found{pi.dwProcessId, nullptr};
  for (int i = 0; i < 300 && !found.hwnd; ++i) {
    Sleep(50);
    found.hwnd = testing_support::visibleEngineWindowOf(found.pid);
  }
  if (!found.hwnd) TerminateProcess(pi.hProcess, 1);  // see the close below
  ASSERT_TRUE(found.hwnd) << "no visible host window";

  // The window rises into place with its opening effect, and takes no
  // clicks until the effect has ended there.
  const POINT centre = engine::centredPosition(engine::getWorkArea(), 716, 500);
  RECT r{};
  for (int i = 0; i < 200; ++i) {
    GetWindowRect(found.hwnd, &r);
    if (r.left == centre.x && r.top == centre.y) break;
    Sleep(50);
  }
  EXPECT_EQ(r.right - r.left, 716);
  EXPECT_EQ(r.bottom - r.top, 500);
  EXPECT_EQ(r.left, centre.x);
  EXPECT_EQ(r.top, centre.y);
  Sleep(300);

  // The first background paint writes the payload beside the program (the
  // helper library is mapped from memory and never written).
  std::vector<std::wstring> written = filesIn(folder);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::wstring>{L"TamiloSetup.exe", L"rarshow.exe", L"tamilo.rar"}));

  // The close button (21 x 21 at 665, 14 of the page area, inside the
  // window's 8-pixel shadow band) takes the payload away again.
  const LPARAM onClose = MAKELPARAM(8 + 665 + 10, 8 + 14 + 10);
  PostMessageW(found.hwnd, WM_MOUSEMOVE, 0, onClose);
  PostMessageW(found.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onClose);
  PostMessageW(found.hwnd, WM_LBUTTONUP, 0, onClose);
  const DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
  // A setup left running would keep every later one from starting.
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  ASSERT_EQ(waited, WAIT_OBJECT_0);
  DWORD code = 1234;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 1u) << "closed before installing";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  EXPECT_EQ(filesIn(folder), std::vector<std::wstring>{L"TamiloSetup.exe"});
  DeleteFileW(exe.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(TamiloSetup, CarriesItsIconAsGroup129With16And32PixelImages) {
  HMODULE image = LoadLibraryExW(setupExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(image);
  HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(129), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  ASSERT_TRUE(group);
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(image, group)));
  for (int size : {16, 32}) {
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC icon = FindResourceW(image, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_ICON));
    ASSERT_TRUE(icon) << size;
    auto* bits = static_cast<BYTE*>(LockResource(LoadResource(image, icon)));
    // The image really has that size: a BITMAPINFOHEADER of size x 2*size.
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(bits)->biWidth, size);
  }
  FreeLibrary(image);
}

}  // namespace
