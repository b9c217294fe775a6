// Console entry of the bundled archiver.
#include <windows.h>

#include <string>

#include "archiver/Extract.h"
#include "engine/services/DllSearch.h"

int main() {
  engine::restrictDllSearch();
  // The wide command line keeps every character of the paths whatever the
  // system's ANSI code page is; the parser works on its UTF-8 form.
  const wchar_t* line = GetCommandLineW();
  const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(utf8.find('\0'));
  return archiver::runCommandLine(utf8);
}
