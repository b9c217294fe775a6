// UiPreview end to end: it opens a description file as a window, builds the
// window again when the file is saved, and shows where a broken description
// goes wrong.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

// Runs the built preview program as a separate process and judges it from outside, by the title
// and width of its visible window. The test keeps overwriting one file in the temp folder, and
// waitForTitle polls until the program shows the new content. Each step uses a title the step
// before did not have, so a match cannot come from the earlier window.
std::wstring previewExe() { return testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\UiPreview.exe"; }

// CREATE_ALWAYS empties an existing file first, so a shorter description leaves no tail of a
// longer one. A failed ASSERT here ends only this helper, not the calling test.
void writeFile(const std::wstring& path, const std::string& utf8) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

// The title goes into the XML unescaped, so it must hold no quote, ampersand or angle bracket.
std::string description(const char* title, int width) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ui width=\"" + std::to_string(width) +
         "\" height=\"200\" sizebox=\"0\" title=\"" + title +
         "\">\n  <a objtype=\"Label\" Rect=\"10,10,200,24\" ID=\"1\" Text=\"预览\"/>\n</ui>\n";
}

// The preview's visible window once its title starts with `prefix` (the window
// is made again on every reload), or null after ten seconds.
HWND waitForTitle(DWORD pid, const std::wstring& prefix) {
  for (int i = 0; i < 200; ++i) {
    if (HWND hwnd = testing_support::visibleEngineWindowOf(pid)) {
      wchar_t title[256] = {};
      GetWindowTextW(hwnd, title, 256);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (std::wstring(title).rfind(prefix, 0) == 0) return hwnd;
    }
    Sleep(50);
  }
  return nullptr;
}

}  // namespace

TEST(UiPreview, ShowsADescriptionAndRebuildsItWhenTheFileIsSaved) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"uipreview-test.xml";
  writeFile(path, description("First", 300));

  const std::wstring exe = previewExe();
  // Both paths are quoted because either may contain blanks.
  std::wstring cmd = L"\"" + exe + L"\" \"" + path + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << "build dist/x64/UiPreview.exe first";

  HWND first = waitForTitle(pi.dwProcessId, L"First");
  ASSERT_NE(first, nullptr);
  RECT r{};
  GetWindowRect(first, &r);
  EXPECT_EQ(r.right - r.left, 300);

  writeFile(path, description("Second", 360));
  HWND second = waitForTitle(pi.dwProcessId, L"Second");
  ASSERT_NE(second, nullptr) << "the saved file was not shown";
  GetWindowRect(second, &r);
  EXPECT_EQ(r.right - r.left, 360);

  writeFile(path, "<?xml version=\"1.0\"?>\n<ui>\n  <a x=1/>\n</ui>\n");
  HWND broken = waitForTitle(pi.dwProcessId, L"UiPreview: 第 3 行，第 8 列");
  EXPECT_NE(broken, nullptr) << "the problem was not shown";

  writeFile(path, description("Third", 300));
  HWND third = waitForTitle(pi.dwProcessId, L"Third");
  ASSERT_NE(third, nullptr) << "a fixed file is shown again";

  // Posting returns at once, so the process handle shows when the program has really ended.
  PostMessageW(third, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DeleteFileW(path.c_str());
}
