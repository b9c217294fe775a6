#pragma once
// Where the program's DLLs come from. The setup runs elevated from a folder
// any program of the user can write to (Downloads), so a DLL looked up by
// bare name must never be taken from there: every library the product loads
// itself comes from the system directory, and the search is restricted before
// anything else runs. The executables import only libraries the system maps
// from its known-DLL list; the others are delay-loaded, and the delay-load
// helper defined beside these functions takes them from the system directory.
#include <windows.h>

namespace engine {

// Restricts the process's DLL search to the system directory where the
// system can (Windows 8, or 7 with its loader update); elsewhere takes the
// current directory out of the search. Called first thing in every program
// entry, before any library is loaded.
void restrictDllSearch() noexcept;

// Loads the system library `name` (a bare file name such as L"riched20.dll")
// from the system directory, or from the side-by-side store when the
// program's manifest redirects it. nullptr when `name` holds a path or the
// library is not there.
[[nodiscard]] HMODULE loadSystemLibrary(const wchar_t* name) noexcept;
// The same for an ASCII name (an image's import table); nullptr for any other.
[[nodiscard]] HMODULE loadSystemLibrary(const char* name) noexcept;

}  // namespace engine
