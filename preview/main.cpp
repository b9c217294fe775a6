// UiPreview: opens a window description as a window and builds it again
// whenever the file is saved, so that a person can edit a description and see
// the result at once. A description that does not load shows why (the line,
// column and reason) in place of the window.
//
//   UiPreview.exe description.xml
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/controls/ControlClasses.h"
#include "engine/controls/Label.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/core/WindowDescription.h"
#include "engine/services/DllSearch.h"
#include "engine/services/MemoryModule.h"
#include "engine/services/PackedModule.h"
#include "engine/services/TextConvert.h"
#include "engine/services/XmlCheck.h"
#include "resources/ResourceIds.h"

namespace {

using namespace engine;

constexpr UINT kPollMs = 250;

struct HostRelease {
  void operator()(HostWindow* host) const noexcept { host->header.methods->release(host); }
};

// The window on show: from the description, or the report of why it did not load.
class Preview {
 public:
  explicit Preview(std::wstring path) noexcept : path_(std::move(path)), ansiPath_(wideZToAnsi(path_.c_str())) {}

  // Builds the window again; keeps the old one's place on the screen.
  void rebuild() noexcept {
    RECT place{};
    const bool hadWindow = hwnd_ && IsWindow(hwnd_);
    if (hadWindow) GetWindowRect(hwnd_, &place);
    close();
    if (!buildFromDescription()) showProblem();
    if (hadWindow && hwnd_) SetWindowPos(hwnd_, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (host_) host_->showWindowAnimated(nullptr, 0);
  }

  // True when the file was written since it was last read.
  bool fileChanged() noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return false;
    const uint64_t stamp = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (stamp == stamp_ && size == size_) return false;
    stamp_ = stamp;
    size_ = size;
    return true;
  }

  // The user closed the window (not a rebuild).
  [[nodiscard]] bool closedByUser() const noexcept { return hwnd_ && !IsWindow(hwnd_); }

  void close() noexcept {
    report_.clear();
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    // Controls made from a description are the window's and go with it; the
    // report's label is ours.
    if (reportLabel_) reportLabel_->header.methods->release(reportLabel_);
    reportLabel_ = nullptr;
    host_.reset();
  }

 private:
  bool buildFromDescription() noexcept {
    host_.reset(HostWindow::make());
    if (!host_) return false;
    hwnd_ = loadWindowFromDescriptionFile(*host_, ansiPath_.c_str(), nullptr);
    return hwnd_ != nullptr;
  }

  std::string readFile() const noexcept {
    std::string text;
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
      text.resize(static_cast<size_t>(size.QuadPart));
      DWORD read = 0;
      if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
      text.resize(read);
    }
    CloseHandle(file);
    return text;
  }

  // A plain window saying where the description goes wrong.
  void showProblem() noexcept {
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      report_ = "找不到文件 File not found: " + ansiPath_;
    } else if (const auto problem = findXmlProblem(readFile())) {
      report_ = "第 " + std::to_string(problem->line) + " 行，第 " + std::to_string(problem->column) + " 列: " +
                problem->reason;
    } else {
      report_ = "描述无法载入 The description could not be loaded (no window was made)";
    }
    host_.reset(HostWindow::make());
    if (!host_) return;
    HostWindowOptions options;
    options.title = "UiPreview: " + report_;
    options.size = SIZE{640, 160};
    options.sizeBox = true;
    options.showInTaskbar = true;
    hwnd_ = createHostWindow(options);
    AttachOptions attach;
    attach.backgroundColor = 0xFFFFFF;
    if (!hwnd_ || !host_->attachWindow(hwnd_, attach)) return;
    host_->setMargins(0, 0, 0, 0, false);
    reportLabel_ = newLabel();
    if (!reportLabel_) return;
    LabelArgs args;
    args.text = report_.c_str();
    args.multiLine = 1;
    args.textColor = 0xFFC00000;
    reportLabel_->create(reinterpret_cast<intptr_t>(hwnd_), 16, 40, 608, 100, args);
  }

  std::wstring path_;
  std::string ansiPath_;
  uint64_t stamp_ = 0;
  uint64_t size_ = 0;
  std::unique_ptr<HostWindow, HostRelease> host_;
  HWND hwnd_ = nullptr;
  Label* reportLabel_ = nullptr;
  std::string report_;
};

Preview* gPreview = nullptr;

void CALLBACK pollFile(HWND, UINT, UINT_PTR, DWORD) {
  if (gPreview && gPreview->fileChanged()) gPreview->rebuild();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 2) {
    MessageBoxW(nullptr, L"UiPreview.exe description.xml", L"UiPreview", MB_OK);
    if (arguments) LocalFree(arguments);
    return 2;
  }
  wchar_t full[MAX_PATH * 2] = {};
  GetFullPathNameW(arguments[1], static_cast<DWORD>(std::size(full)), full, nullptr);
  LocalFree(arguments);

  engine::restrictDllSearch();
  startEngine();
  const ByteView library = ownResource(IDR_HELPER_DLL);
  void* helperModule = engine::loadPackedMemoryModule(library.data, library.size);
  installControlClasses();
  InitEngineOptions init;
  init.helperModule = helperModule;
  init.helperFromMemory = true;
  init.themePackage = ownResource(IDR_THEME);
  init.fontName = "微软雅黑";
  init.fontSize = 13;
  init.textRenderingHint = 5;
  initEngine(init);

  {
    Preview preview(full);
    gPreview = &preview;
    preview.fileChanged();
    preview.rebuild();
    const UINT_PTR timer = SetTimer(nullptr, 0, kPollMs, &pollFile);
    MSG msg{};
    while (!preview.closedByUser() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
    preview.close();
    gPreview = nullptr;
  }
  freeMemoryModule(helperModule);
  return 0;
}
