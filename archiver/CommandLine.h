#pragma once
// The archiver's command line. It accepts exactly what the setup gives it:
//   "rarshow.exe" x -iext -ow -er -o+|-o- "archive" "destination\" [-pPASSWORD]
// Quotes group text and are dropped; a backslash never escapes anything,
// because the destination ends in a backslash right before its closing quote
// and the C runtime's rules would read that pair as a literal quote.
#include <optional>
#include <string>
#include <vector>

namespace archiver {

// Splits a command line at blanks and tabs outside double quotes. The first
// token is the program itself.
[[nodiscard]] std::vector<std::string> splitCommandLine(const std::string& line) noexcept;

struct ExtractRequest {
  std::string archive;
  std::string destination;  // ends with a backslash
  bool overwrite = false;   // -o+ replaces existing files, -o- keeps them
  std::string password;     // empty when none was given
};

// The extraction the tokens (program name first) ask for; nothing when the
// line is not one the archiver accepts.
[[nodiscard]] std::optional<ExtractRequest> parseCommandLine(const std::vector<std::string>& tokens) noexcept;

}  // namespace archiver
