#pragma once
// The payload carried in the program's image (our archiver and the full or
// upgrade archive of the client), written out beside the program, and the
// archiver's run that extracts it into the install folder.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Gdiplus {
class GpGraphics;
}  // namespace Gdiplus

namespace setup {

inline constexpr char kArchiverFileName[] = "rarshow.exe";
inline constexpr char kArchiveFileName[] = "tamilo.rar";
// What runArchiver returns when there is no archiver to run.
inline constexpr char kNoArchiverMessage[] = "rar路径不存在，请确认是否初始化成功";
// The exit code runArchiver reports when no archiver process was started.
inline constexpr DWORD kArchiverNotStarted = 0xFFFFFFFF;

// Folder the payload is written to, without a trailing backslash: the
// SetupState's runFolder when set, else the folder of the program.
[[nodiscard]] std::string runFolder() noexcept;

// The host window's background painter: draws the wizard's background
// picture at (8, 8) at its natural size, then writes the payload. The width
// and height are not used. Always 0.
intptr_t WINAPI onPaintBackground(HWND window, Gdiplus::GpGraphics* graphics, intptr_t width,
                                  intptr_t height) noexcept;

// Writes the archiver to runFolder()\rarshow.exe and the upgrade archive (the
// client is installed) or the full archive to runFolder()\tamilo.rar,
// replacing older files, then looks for the archiver. Write errors show up
// later as an empty archiverPath.
void writePayload() noexcept;

// Sets archiverPath to `fullPath` when that file exists, else to
// runFolder() + "\" + fileName ("rar.exe" when none is given) when that
// exists, else to "". 1 when an archiver was found, else 0.
int findArchiver(std::optional<std::string> fullPath, std::optional<std::string> fileName) noexcept;

// The archiver's command line for archiverPath: extract with paths, overwrite
// (-o+) or keep (-o-) existing files; the password, when not empty, follows
// the destination unquoted as -pPASSWORD.
[[nodiscard]] std::string archiverCommandLine(const std::string& archive, const std::string& destination,
                                              const std::string& password, bool overwrite) noexcept;

// Runs the archiver once, hidden unless `showWindow`; with `wait`, until it
// ends, else until it is idle (at most one second). "" when it was started,
// kNoArchiverMessage when archiverPath is empty. `exitCode`, when given,
// receives the archiver's exit code after a wait, or kArchiverNotStarted when
// no process could be started (STILL_ACTIVE when not waited for).
std::string runArchiver(const std::string& archive, const std::string& destination, const std::string& password,
                        bool overwrite, bool wait, bool showWindow, DWORD* exitCode = nullptr) noexcept;

// Deletes the written payload files; failures (a file in use) are ignored.
void deletePayload() noexcept;

// The close button's handler: deletes the payload, closes the wizard's
// window and releases the helper library. An install job still running is
// not waited for.
void cancelSetup() noexcept;

}  // namespace setup
