#pragma once
// Small helpers shared by the test executables.
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/services/HelperLibrary.h"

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

// A top-down 32-bit DIB section of width x height, its pixels (0xAARRGGBB as
// GDI stores them) taken from `pixels` in order, the last one repeated to the
// end; null when it could not be made. The caller deletes it.
HBITMAP dibSection(int width, int height, std::initializer_list<uint32_t> pixels);

// Deletes a folder with everything in it (what can be deleted).
void removeTree(const std::wstring& folder);

// Chooses the helper library the engine calls, and gives the earlier choice
// back when done: the 32-bit suite runs the tests of many files in one
// process, so a test that leaves no library behind would silence the next
// file's drawing.
class HelperModuleChoice {
 public:
  void choose(void* module, bool fromMemory = false) noexcept {
    if (!chosen_) saved_ = engine::helper::currentModule();
    chosen_ = true;
    engine::helper::setModule(module, fromMemory);
  }
  void restore() noexcept {
    if (chosen_) engine::helper::setModule(saved_.module, saved_.fromMemory);
    chosen_ = false;
  }

 private:
  engine::helper::ModuleChoice saved_;
  bool chosen_ = false;
};

}  // namespace testing_support
