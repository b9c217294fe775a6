#include "setup/Payload.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Surface.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/Images.h"
#include "engine/services/MemoryModule.h"
#include "resources/ResourceIds.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"

namespace setup {
namespace {

// Where the background picture goes in the window.
constexpr int kBackgroundX = 8;
constexpr int kBackgroundY = 8;

// The wizard's background picture at its place. The window keeps its frame
// once painted, so the picture is decoded for each of the rare frame paints
// rather than held. Opaque, it is decoded straight into the window's
// pixels: there in a fraction of the time GDI+ takes to blend it.
void drawBackground(Gdiplus::GpGraphics* graphics) noexcept {
  const engine::ByteView bytes = embeddedResource(IDR_WIZARD_BACKGROUND);
  if (engine::drawOpaquePng(graphics, bytes.data, bytes.size, kBackgroundX, kBackgroundY)) return;
  // A picture that may have transparent pixels is blended by GDI+ (our own
  // background never comes this way).
  const engine::gp::OwnedImage picture(engine::loadImageFromBytes(bytes.data, bytes.size));
  if (!picture) return;
  engine::drawImageAt(graphics, picture, engine::rectFromInts(kBackgroundX, kBackgroundY, engine::imageWidth(picture),
                                                               engine::imageHeight(picture)));
}

// The bytes behind `file` (read from its start) are exactly `bytes`.
bool holdsBytes(HANDLE file, engine::ByteView bytes) noexcept {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) != bytes.size) return false;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  const auto* expected = static_cast<const unsigned char*>(bytes.data);
  std::vector<unsigned char> chunk(64 * 1024);
  size_t done = 0;
  while (done < bytes.size) {
    const DWORD want = static_cast<DWORD>(std::min(chunk.size(), bytes.size - done));
    DWORD got = 0;
    if (!ReadFile(file, chunk.data(), want, &got, nullptr) || got != want) return false;
    if (std::memcmp(chunk.data(), expected + done, got) != 0) return false;
    done += got;
  }
  return true;
}

// Makes `path` anew with the bytes and returns it held open read-only, with
// writing and deleting denied to everyone, after checking through that very
// handle that it holds our bytes; null when any step fails. `created` tells
// whether this call made a file at `path` (so it is ours to delete).
OwnedHandle writeVerifiedFile(const std::wstring& path, engine::ByteView bytes, bool& created) noexcept {
  created = false;
  if (!bytes.data) return {};
  // Whatever has this name goes first: a file that is held open cannot be
  // deleted, and then the new file cannot be made either.
  DeleteFileW(path.c_str());
  {
    OwnedHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (writer.get() == INVALID_HANDLE_VALUE) return {};
    created = true;
    DWORD written = 0;
    if (!WriteFile(writer.get(), bytes.data, static_cast<DWORD>(bytes.size), &written, nullptr) ||
        written != bytes.size) {
      writer.reset();
      DeleteFileW(path.c_str());
      created = false;
      return {};
    }
  }
  // Between closing the writer and opening the reader the name could be
  // taken over; what the reader holds is checked, so that cannot matter.
  // A link put in its place is read as itself, never followed.
  OwnedHandle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (reader.get() == INVALID_HANDLE_VALUE) reader.release();
  if (!reader || !holdsBytes(reader.get(), bytes)) return {};
  return reader;
}

// `path` names the same file as the open `held` (volume and file index).
bool isHeldFile(const std::wstring& path, HANDLE held) noexcept {
  if (!held) return false;
  // Reading attributes is not subject to the held handle's sharing.
  OwnedHandle other(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (other.get() == INVALID_HANDLE_VALUE) {
    other.release();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return GetFileInformationByHandle(held, &a) && GetFileInformationByHandle(other.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::wstring runFolder() noexcept {
  const std::string& chosen = state().runFolder;
  if (!chosen.empty()) return toWide(chosen);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const size_t cut = path.find_last_of(L'\\');
  path.resize(cut == std::wstring::npos ? 0 : cut);
  return path;
}

intptr_t WINAPI onPaintBackground(HWND, Gdiplus::GpGraphics* graphics, intptr_t, intptr_t) noexcept {
  if (graphics) drawBackground(graphics);
  // The payload is written once, during start-up: a later redraw (a new
  // size, a new theme) must not replace files the archiver may be reading.
  SetupState& s = state();
  if (!s.payloadWritten && !s.payloadAfterFirstFrame) {
    s.payloadWritten = true;
    writePayload();
  }
  return 0;
}

void writePayload() noexcept {
  SetupState& s = state();
  deletePayload();
  const std::wstring folder = runFolder();
  if (folder.empty()) return;
  const std::wstring archiverName = folder + L"\\" + kArchiverFileName;
  const std::wstring archiveName = folder + L"\\" + kArchiveFileName;
  bool archiverCreated = false;
  bool archiveCreated = false;
  OwnedHandle archiver = writeVerifiedFile(archiverName, embeddedResource(IDR_ARCHIVER), archiverCreated);
  OwnedHandle archive;
  if (archiver) {
    archive = writeVerifiedFile(archiveName, embeddedResource(clientInstalled() ? IDR_UPGRADE_ARCHIVE : IDR_FULL_ARCHIVE),
                                archiveCreated);
  }
  if (archiverCreated) s.writtenArchiver = archiverName;
  if (archiveCreated) s.writtenArchive = archiveName;
  if (!archiver || !archive) {
    // Half a payload is no payload: nothing will be run.
    archiver.reset();
    archive.reset();
    deletePayload();
    return;
  }
  s.archiverFile = std::move(archiver);
  s.archiveFile = std::move(archive);
  findArchiver(std::nullopt, std::wstring(kArchiverFileName));
}

int findArchiver(std::optional<std::wstring> fullPath, std::optional<std::wstring> fileName) noexcept {
  SetupState& s = state();
  std::wstring& found = s.archiverPath;
  const std::wstring name = fileName.value_or(L"rar.exe");
  HANDLE ours = s.archiverFile.get();
  if (fullPath && isHeldFile(*fullPath, ours)) {
    found = *fullPath;
  } else if (const std::wstring beside = runFolder() + L"\\" + name; isHeldFile(beside, ours)) {
    found = beside;
  } else {
    found.clear();
  }
  return found.empty() ? 0 : 1;
}

std::wstring archiverCommandLine(const std::wstring& archive, const std::wstring& destination,
                                 const std::wstring& password, bool overwrite) noexcept {
  std::wstring line = L"\"" + state().archiverPath + L"\"";
  line += overwrite ? L" x -iext -ow -er -o+ " : L" x -iext -ow -er -o- ";
  line += L"\"" + archive + L"\" \"" + destination + L"\"";
  if (!password.empty()) line += L" -p" + password;
  return line;
}

std::string runArchiver(const std::wstring& archive, const std::wstring& destination, const std::wstring& password,
                        bool overwrite, bool wait, bool showWindow, DWORD* exitCode) noexcept {
  if (exitCode) *exitCode = kArchiverNotStarted;
  if (state().archiverPath.empty()) return kNoArchiverMessage;
  std::wstring line = archiverCommandLine(archive, destination, password, overwrite);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showWindow ? SW_SHOWNORMAL : SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return {};
  }
  OwnedHandle processHandle(process.hProcess);
  OwnedHandle threadHandle(process.hThread);
  if (wait) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = kArchiverNotStarted;
    if (exitCode && GetExitCodeProcess(process.hProcess, &code)) *exitCode = code;
  } else {
    WaitForInputIdle(process.hProcess, 1000);
    if (exitCode) *exitCode = STILL_ACTIVE;
  }
  return {};
}

void deletePayload() noexcept {
  SetupState& s = state();
  s.archiverPath.clear();
  s.archiverFile.reset();
  s.archiveFile.reset();
  // Only what this process made: a planted file it could not replace stays.
  if (!s.writtenArchive.empty()) DeleteFileW(s.writtenArchive.c_str());
  if (!s.writtenArchiver.empty()) DeleteFileW(s.writtenArchiver.c_str());
  s.writtenArchive.clear();
  s.writtenArchiver.clear();
}

void cancelSetup() noexcept {
  // The archiver may be writing into the install folder: the wizard stays
  // until the job has ended, whichever way the user tries to close it.
  if (state().installRunning.load()) return;
  deletePayload();
  if (HWND window = state().hostWindowHandle) SendMessageW(window, WM_CLOSE, 0, 0);
  engine::EngineGlobals& g = engine::globals();
  if (g.helperFromMemory) engine::freeMemoryModule(g.helperModule);
}

}  // namespace setup
