#pragma once
// Small helpers shared by the test executables.
#include <windows.h>
#include <string>
#include <vector>

namespace testing_support {

// Folder of the running test executable, with a trailing backslash. Test DLLs
// and the helper library are built next to it.
std::wstring exeDir();

// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> readFile(const std::wstring& path);

// UTF-8 (source files) -> code page 936 ANSI text, as the product stores texts.
std::string ansi936(const char* utf8);
inline std::string ansi936(const char8_t* utf8) { return ansi936(reinterpret_cast<const char*>(utf8)); }

// Runs xdotool on the X server under Wine (a Unix program, started through
// Wine's start /unix) and waits for it. False when it could not be started.
bool xdotool(const std::wstring& arguments);

// The first top-level window of a process with the given class, or null.
HWND topWindowOf(DWORD processId, const wchar_t* className, bool visibleOnly);

// The visible engine window ("Zo_ZizizaVI") of a process, or null.
HWND visibleEngineWindowOf(DWORD processId);

// Deletes a folder with everything in it (what can be deleted).
void removeTree(const std::wstring& folder);

}  // namespace testing_support
