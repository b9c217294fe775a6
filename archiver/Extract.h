#pragma once
// One extraction run of the archiver and its result as a process exit code.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archiver/CommandLine.h"
#include "archiver/ZipDirectory.h"

namespace archiver {

// Exit codes, as console archivers report them: the worst thing that happened.
enum ExitCode : int {
  kSuccess = 0,
  kWarning = 1,        // entries refused (unsafe names); the rest was extracted
  kCrcError = 3,       // damaged data or directory (entries sharing bytes), content longer than
                       // declared, a wrong or missing password, a method we cannot read
  kWriteError = 5,     // a folder or file in the destination could not be written, a link or
                       // junction stood in the way, or the volume lacks the space
  kOpenError = 6,      // the archive could not be opened
  kBadCommandLine = 7,
  kNoFiles = 10,       // the archive holds no entries
};

// The bytes the caller may still write on the volume that holds `folder`;
// nothing when the system cannot tell.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::wstring& folder)>;
[[nodiscard]] std::optional<uint64_t> systemFreeSpace(const std::wstring& folder) noexcept;

// Takes an entry's content piece by piece; false when it could not be stored.
class ContentSink {
 public:
  virtual bool write(const uint8_t* data, size_t length) noexcept = 0;

 protected:
  ~ContentSink() = default;
};

// Decrypts and decodes one entry of the archive in memory into `sink`:
// kSuccess when the content has the entry's declared size and CRC, kCrcError
// for damaged data, a wrong or missing password, an unknown method or content
// longer than declared (the sink never receives more than the declared size),
// kWriteError when the sink refused a piece.
[[nodiscard]] int decodeEntry(const ZipEntry& entry, const uint8_t* archive, const std::string& password,
                              ContentSink& sink) noexcept;

// Extracts the whole archive below the request's destination, keeping the
// stored paths. Nothing is ever written outside the destination folder, nor
// through a link or junction below it; nothing at all when `freeSpace` says
// the files would not fit. A new file is made in its place and removed again
// when its content does not check out; an existing file is replaced through
// a temporary file beside it, moved there only once its content checked out,
// so it is either replaced whole or left as it was.
[[nodiscard]] int extractArchive(const ExtractRequest& request,
                                 const FreeSpaceQuery& freeSpace = systemFreeSpace) noexcept;

// The whole run for a command line given as UTF-8 text (program name first).
[[nodiscard]] int runCommandLine(const std::string& utf8Line) noexcept;

// Whether the run prints its lines (one per file, failures, the usage). The
// setup starts the archiver with its console hidden and reads only the exit
// code; there each line would cost a round trip to the console's host for
// nobody to read, more than writing the file itself.
void setReporting(bool on) noexcept;

// Folder helpers the setup's install job shares with the extraction.
// Whether `path` names an existing folder.
[[nodiscard]] bool isDirectory(const std::wstring& path) noexcept;
// Makes `path` and every missing folder above it; true when it exists after.
bool createDirectories(const std::wstring& path) noexcept;
// The absolute form of `path`; empty when it has none.
[[nodiscard]] std::wstring fullPath(const std::wstring& path) noexcept;

}  // namespace archiver
