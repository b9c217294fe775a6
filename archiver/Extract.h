#pragma once
// One extraction run of the archiver and its result as a process exit code.
#include <string>

#include "archiver/CommandLine.h"

namespace archiver {

// Exit codes, as console archivers report them: the worst thing that happened.
enum ExitCode : int {
  kSuccess = 0,
  kWarning = 1,        // entries refused (unsafe names); the rest was extracted
  kCrcError = 3,       // damaged data, a wrong or missing password, a method we cannot read
  kWriteError = 5,     // a folder or file in the destination could not be written
  kOpenError = 6,      // the archive could not be opened
  kBadCommandLine = 7,
  kNoFiles = 10,       // the archive holds no entries
};

// Extracts the whole archive below the request's destination, keeping the
// stored paths. Nothing is ever written outside the destination folder.
[[nodiscard]] int extractArchive(const ExtractRequest& request) noexcept;

// The whole run for a command line given as UTF-8 text (program name first).
[[nodiscard]] int runCommandLine(const std::string& utf8Line) noexcept;

}  // namespace archiver
