#include "engine/services/ShellLibrary.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

using namespace engine;

// A bound function is the system shell's own: it answers as the system does,
// and the library it comes from is the one in the system directory.
TEST(ShellLibrary, BindsTheSystemShellsFunctionsAndNothingElse) {
  const auto folderPath = shellFunction<decltype(&SHGetFolderPathW)>("SHGetFolderPathW");
  ASSERT_NE(folderPath, nullptr);
  wchar_t path[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(folderPath(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, path)));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  EXPECT_EQ(lstrcmpiW(path, windows), 0) << "shell: " << path << " system: " << windows;

  HMODULE shell = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(folderPath)), &shell));
  wchar_t file[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(shell, file, MAX_PATH), 0u);
  wchar_t system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(CompareStringOrdinal(file, static_cast<int>(n), system, static_cast<int>(n), TRUE), CSTR_EQUAL) << file;
  EXPECT_EQ(lstrcmpiW(file + n, L"\\shell32.dll"), 0) << file;

  // The same binding again, and names the library does not export.
  EXPECT_EQ(reinterpret_cast<void*>(shellProcedure("SHGetFolderPathW")), reinterpret_cast<void*>(folderPath));
  EXPECT_EQ(shellProcedure("NoSuchShellFunction"), nullptr);
  EXPECT_EQ(shellProcedure(nullptr), nullptr);
}
