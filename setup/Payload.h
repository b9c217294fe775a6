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

inline constexpr wchar_t kArchiverFileName[] = L"rarshow.exe";
inline constexpr wchar_t kArchiveFileName[] = L"tamilo.rar";
// What runArchiver returns when there is no archiver to run.
inline constexpr char kNoArchiverMessage[] = "rar路径不存在，请确认是否初始化成功";
// The exit code runArchiver reports when no archiver process was started.
inline constexpr DWORD kArchiverNotStarted = 0xFFFFFFFF;

// Folder the payload is written to, without a trailing backslash: the
// SetupState's runFolder when set (tests), else the folder of the program,
// in UTF-16 whatever characters it holds.
[[nodiscard]] std::wstring runFolder() noexcept;

// The host window's background painter: draws the wizard's background
// picture at (8, 8) at its natural size; the first time it runs it also
// writes the payload (later redraws do not write it again). The width and
// height are not used. Always 0.
intptr_t WINAPI onPaintBackground(HWND window, Gdiplus::GpGraphics* graphics, intptr_t width,
                                  intptr_t height) noexcept;

// Writes the archiver to runFolder()\rarshow.exe and the upgrade archive (the
// client is installed) or the full archive to runFolder()\tamilo.rar, then
// looks for the archiver. Each file is made anew (an older file of that name
// is deleted first; one that cannot be deleted, a planted file held open,
// fails the write), then held open read-only with writing and deleting denied
// and its bytes compared with ours through that handle. Unless both files
// are written and verified, nothing of ours stays and archiverPath is empty.
// A payload written before is removed first.
void writePayload() noexcept;

// Sets archiverPath to `fullPath` when that is the archiver we wrote and
// hold, else to runFolder() + "\" + fileName ("rar.exe" when none is given)
// when that is, else to "". Any other file, whatever its name, is no
// archiver of ours. 1 when an archiver was found, else 0.
int findArchiver(std::optional<std::wstring> fullPath, std::optional<std::wstring> fileName) noexcept;

// The archiver's command line for archiverPath: extract with paths, overwrite
// (-o+) or keep (-o-) existing files; the password, when not empty, follows
// the destination unquoted as -pPASSWORD.
[[nodiscard]] std::wstring archiverCommandLine(const std::wstring& archive, const std::wstring& destination,
                                               const std::wstring& password, bool overwrite) noexcept;

// Runs the archiver once, hidden unless `showWindow`; with `wait`, until it
// ends, else until it is idle (at most one second). "" when it was started,
// kNoArchiverMessage when archiverPath is empty. `exitCode`, when given,
// receives the archiver's exit code after a wait, or kArchiverNotStarted when
// no process could be started (STILL_ACTIVE when not waited for).
std::string runArchiver(const std::wstring& archive, const std::wstring& destination, const std::wstring& password,
                        bool overwrite, bool wait, bool showWindow, DWORD* exitCode = nullptr) noexcept;

// Lets go of the payload files and deletes the ones this process wrote;
// archiverPath becomes empty. Failures (a file in use) are ignored.
void deletePayload() noexcept;

// The close button's handler: unless the install job is running (then the
// wizard stays, as every other way of closing it does), deletes the payload,
// closes the wizard's window and releases the helper library.
void cancelSetup() noexcept;

}  // namespace setup
