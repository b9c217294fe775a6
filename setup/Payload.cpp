#include "setup/Payload.h"

#include <memory>

#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/Images.h"
#include "engine/services/MemoryModule.h"
#include "resources/ResourceIds.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Text.h"

namespace setup {
namespace {

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

bool fileExists(const std::string& path) noexcept {
  const DWORD a = GetFileAttributesW(toWide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Replaces `path` with the bytes; a partial file is removed again.
void writeWholeFile(const std::string& path, engine::ByteView bytes) noexcept {
  if (!bytes.data) return;
  const std::wstring wide = toWide(path);
  UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return;
  }
  DWORD written = 0;
  const bool complete = WriteFile(file.get(), bytes.data, static_cast<DWORD>(bytes.size), &written, nullptr) &&
                        written == bytes.size;
  file.reset();
  if (!complete) DeleteFileW(wide.c_str());
}

}  // namespace

std::string runFolder() noexcept {
  const std::string& chosen = state().runFolder;
  if (!chosen.empty()) return chosen;
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  if (n == 0 || n >= MAX_PATH * 4) return {};
  std::wstring folder(path, n);
  folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
  return toAnsi(folder);
}

intptr_t WINAPI onPaintBackground(HWND, Gdiplus::GpGraphics* graphics, intptr_t, intptr_t) noexcept {
  const engine::ByteView picture = embeddedResource(IDR_WIZARD_BACKGROUND);
  std::unique_ptr<Gdiplus::GpImage, engine::gp::ImageDeleter> image(
      engine::loadImageFromBytes(picture.data, picture.size));
  if (graphics && image) {
    engine::drawImageAt(graphics, image.get(), engine::rectFromInts(8, 8, engine::imageWidth(image.get()),
                                                                    engine::imageHeight(image.get())));
  }
  image.reset();
  writePayload();
  return 0;
}

void writePayload() noexcept {
  const std::string folder = runFolder();
  writeWholeFile(folder + "\\" + kArchiverFileName, embeddedResource(IDR_ARCHIVER));
  writeWholeFile(folder + "\\" + kArchiveFileName,
                 embeddedResource(clientInstalled() ? IDR_UPGRADE_ARCHIVE : IDR_FULL_ARCHIVE));
  findArchiver(std::nullopt, std::string(kArchiverFileName));
}

int findArchiver(std::optional<std::string> fullPath, std::optional<std::string> fileName) noexcept {
  std::string& found = state().archiverPath;
  const std::string name = fileName.value_or("rar.exe");
  if (fullPath && fileExists(*fullPath)) {
    found = *fullPath;
  } else if (const std::string beside = runFolder() + "\\" + name; fileExists(beside)) {
    found = beside;
  } else {
    found.clear();
  }
  return found.empty() ? 0 : 1;
}

std::string archiverCommandLine(const std::string& archive, const std::string& destination,
                                const std::string& password, bool overwrite) noexcept {
  std::string line = "\"" + state().archiverPath + "\"";
  line += overwrite ? " x -iext -ow -er -o+ " : " x -iext -ow -er -o- ";
  line += "\"" + archive + "\" \"" + destination + "\"";
  if (!password.empty()) line += " -p" + password;
  return line;
}

std::string runArchiver(const std::string& archive, const std::string& destination, const std::string& password,
                        bool overwrite, bool wait, bool showWindow, DWORD* exitCode) noexcept {
  if (exitCode) *exitCode = kArchiverNotStarted;
  if (state().archiverPath.empty()) return kNoArchiverMessage;
  // The line is code page 936 text like every text of ours; handing it over
  // as UTF-16 keeps Chinese folder names intact whatever the system's ANSI
  // code page is.
  std::wstring line = toWide(archiverCommandLine(archive, destination, password, overwrite));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showWindow ? SW_SHOWNORMAL : SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return {};
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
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
  const std::string folder = runFolder();
  DeleteFileW(toWide(folder + "\\" + kArchiveFileName).c_str());
  DeleteFileW(toWide(folder + "\\" + kArchiverFileName).c_str());
}

void cancelSetup() noexcept {
  deletePayload();
  if (HWND window = state().hostWindowHandle) SendMessageW(window, WM_CLOSE, 0, 0);
  engine::EngineGlobals& g = engine::globals();
  if (g.helperFromMemory) engine::freeMemoryModule(g.helperModule);
}

}  // namespace setup
