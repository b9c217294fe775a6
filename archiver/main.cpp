// Console entry of the bundled archiver.
#include <windows.h>

#include <string>

#include "archiver/Extract.h"
#include "engine/services/DllSearch.h"

namespace {

// True when what the archiver prints would reach no one: it was asked to keep
// its window hidden, as the setup starts it, and its output goes to a
// console (a file or a pipe keeps what it is given). Asking the console
// itself anything is left out on purpose: every question is a round trip to
// the console's host, which is still busy making its window while the
// archiver starts, and costs more than the whole check saves.
bool outputUnseen() noexcept {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW) || startup.wShowWindow != SW_HIDE) return false;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return !out || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_CHAR;
}

}  // namespace

int main() {
  engine::restrictDllSearch();
  archiver::setReporting(!outputUnseen());
  // The wide command line keeps every character of the paths whatever the
  // system's ANSI code page is; the parser works on its UTF-8 form.
  const wchar_t* line = GetCommandLineW();
  const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(utf8.find('\0'));
  return archiver::runCommandLine(utf8);
}
