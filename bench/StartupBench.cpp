// Figures of what the user waits for outside the rendering pipeline: how long
// the setup program takes from its process start to its first frame on the
// screen, against a bare layered window of ours; and how long the bundled
// archiver takes to extract the full payload, against copying the same tree
// file by file, and what starting the archiver alone costs under Wine.
//
//   StartupBench.exe SETUP_EXE FLOOR_EXE ARCHIVER_EXE FULL_ARCHIVE
//
// Prints `name: value unit` lines; diagnostics go to stderr.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"

namespace {

constexpr int kStartRuns = 5;
constexpr int kExtractRuns = 7;
constexpr DWORD kFrameTimeoutMs = 30000;
constexpr DWORD kCloseTimeoutMs = 20000;

class Handle {
 public:
  Handle() noexcept = default;
  explicit Handle(HANDLE h) noexcept : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  [[nodiscard]] HANDLE get() const noexcept { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// A directory search that ends with its scope.
class Search {
 public:
  explicit Search(const std::wstring& pattern) noexcept : h_(FindFirstFileW(pattern.c_str(), &entry)) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  ~Search() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  [[nodiscard]] bool found() const noexcept { return h_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] bool next() noexcept { return FindNextFileW(h_, &entry) != FALSE; }
  // "." and "..", which every folder lists.
  [[nodiscard]] bool isDots() const noexcept {
    return entry.cFileName[0] == L'.' &&
           (entry.cFileName[1] == L'\0' || (entry.cFileName[1] == L'.' && entry.cFileName[2] == L'\0'));
  }
  [[nodiscard]] bool isFolder() const noexcept { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

  WIN32_FIND_DATAW entry{};

 private:
  HANDLE h_;
};

using bench::Stopwatch;

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::wstring fileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A new empty folder under the temporary folder; empty text on failure.
std::wstring freshFolder(const wchar_t* stem) {
  static unsigned counter = 0;
  wchar_t temp[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, temp)) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring folder = std::wstring(temp) + L"tamilo-bench-" + stem + L"-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L"\\";
  }
  return {};
}

void removeTree(const std::wstring& folder) {  // folder ends with a backslash
  {
    Search search(folder + L"*");
    if (search.found()) {
      do {
        if (search.isDots()) continue;
        const std::wstring path = folder + search.entry.cFileName;
        if (search.isFolder()) {
          removeTree(path + L"\\");
        } else {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(path.c_str());
        }
      } while (search.next());
    }
  }
  RemoveDirectoryW(folder.c_str());
}

// Copies every file of `from` into `to` (both end with a backslash), creating
// the folders on the way; the number of files copied, or -1 on a failure.
int copyTree(const std::wstring& from, const std::wstring& to) {
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return -1;
  Search search(from + L"*");
  if (!search.found()) return -1;
  int copied = 0;
  do {
    if (search.isDots()) continue;
    const std::wstring name = search.entry.cFileName;
    if (search.isFolder()) {
      const int n = copyTree(from + name + L"\\", to + name + L"\\");
      if (n < 0) return -1;
      copied += n;
    } else if (CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE)) {
      ++copied;
    } else {
      return -1;
    }
  } while (search.next());
  return copied;
}

int countFiles(const std::wstring& folder) {
  Search search(folder + L"*");
  if (!search.found()) return 0;
  int n = 0;
  do {
    if (search.isDots()) continue;
    n += search.isFolder() ? countFiles(folder + search.entry.cFileName + L"\\") : 1;
  } while (search.next());
  return n;
}

// Starts `commandLine` in `folder`; the process handle, or null.
HANDLE startProcess(const std::wstring& commandLine, const std::wstring& folder, DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// ---------------------------------------------------------------------------
// First frame

struct ScreenDC {
  ScreenDC() noexcept : dc(GetDC(nullptr)) {}
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  ~ScreenDC() {
    if (dc) ReleaseDC(nullptr, dc);
  }
  HDC dc;
};

// The screen's pixels as a 32-bit top-down picture.
class ScreenShot {
 public:
  ScreenShot() = default;
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;
  ~ScreenShot() {
    if (memory_) DeleteDC(memory_);  // lets go of the picture, which can then be deleted
    if (bitmap_) DeleteObject(bitmap_);
  }

  // Reads the screen rectangle `r` (clipped to the screen); false on failure.
  bool take(const RECT& r) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    if (w != width_ || h != height_) {
      if (!memory_) memory_ = CreateCompatibleDC(nullptr);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = w;
      info.bmiHeader.biHeight = -h;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      HBITMAP bitmap = memory_ ? CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
      if (!bitmap) return false;
      // The old picture can only be deleted once the new one has replaced it in the DC.
      SelectObject(memory_, bitmap);
      if (bitmap_) DeleteObject(bitmap_);
      bitmap_ = bitmap;
      bits_ = static_cast<const DWORD*>(bits);
      width_ = w;
      height_ = h;
    }
    const ScreenDC screen;
    const bool ok = screen.dc && BitBlt(memory_, 0, 0, w, h, screen.dc, r.left, r.top, SRCCOPY | CAPTUREBLT) != FALSE;
    GdiFlush();
    left_ = r.left;
    top_ = r.top;
    return ok;
  }

  // The colour (alpha dropped) at screen point x, y, which must lie inside.
  [[nodiscard]] DWORD at(int x, int y) const noexcept {
    return bits_[static_cast<size_t>(y - top_) * static_cast<size_t>(width_) + static_cast<size_t>(x - left_)] &
           0x00FFFFFF;
  }
  [[nodiscard]] RECT rect() const noexcept { return RECT{left_, top_, left_ + width_, top_ + height_}; }

 private:
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  const DWORD* bits_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  wchar_t name[64] = {};
  if (!GetClassNameW(window, name, 64) || lstrcmpW(name, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

RECT screenRect() {
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Share of the pixels in the window's rectangle that are no longer what the
// screen showed before the process started. Only a presented layered window
// changes them: one shown before its first screen update leaves them alone.
double changedShare(const ScreenShot& before, ScreenShot& now, const RECT& window) {
  RECT r;
  const RECT whole = before.rect();
  if (!IntersectRect(&r, &window, &whole) || !now.take(r)) return 0.0;
  long changed = 0;
  long total = 0;
  for (int y = r.top; y < r.bottom; y += 2) {
    for (int x = r.left; x < r.right; x += 2) {
      ++total;
      if (now.at(x, y) != before.at(x, y)) ++changed;
    }
  }
  return total ? static_cast<double>(changed) / static_cast<double>(total) : 0.0;
}

// Milliseconds from starting `exe` (copied into a fresh folder when `copy`)
// until a visible layered window of class `className` of that process has put
// its content on the screen; a negative figure when that never happened.
double firstFrameMs(const std::wstring& exe, const wchar_t* className, bool copy) {
  const std::wstring folder = freshFolder(L"start");
  if (folder.empty()) return -1.0;
  std::wstring program = exe;
  if (copy) {
    program = folder + fileName(exe);
    if (!CopyFileW(exe.c_str(), program.c_str(), FALSE)) {
      removeTree(folder);
      return -1.0;
    }
  }
  ScreenShot before;
  ScreenShot now;
  if (!before.take(screenRect())) {
    std::fprintf(stderr, "bench: the screen cannot be read\n");
    removeTree(folder);
    return -1.0;
  }

  Stopwatch watch;
  Handle process(startProcess(L"\"" + program + L"\"", folder, 0));
  if (!process.get()) {
    removeTree(folder);
    return -1.0;
  }
  const DWORD processId = GetProcessId(process.get());
  double result = -1.0;
  HWND window = nullptr;
  while (watch.elapsedMs() < kFrameTimeoutMs) {
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
    if (!window || !IsWindow(window)) {
      WindowSearch search{processId, className, nullptr};
      EnumWindows(&findWindow, reinterpret_cast<LPARAM>(&search));
      window = search.found;
    }
    if (window && IsWindowVisible(window) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) {
      RECT r;
      // A hundredth of the window's pixels: a fade-in's first step already
      // changes all of them, a stray caret or tooltip hardly any.
      if (GetWindowRect(window, &r) && changedShare(before, now, r) >= 0.01) {
        result = watch.elapsedMs();
        break;
      }
    }
    Sleep(1);
  }

  if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), kCloseTimeoutMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "bench: %ls did not close on WM_CLOSE; ended it\n", fileName(exe).c_str());
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), kCloseTimeoutMs);
  }
  removeTree(folder);
  return result;
}

// ---------------------------------------------------------------------------
// Extraction

// Runs a console program hidden and waits for it; true when it exits with 0.
bool runHidden(const std::wstring& line) {
  Handle process(startProcess(line, {}, CREATE_NO_WINDOW));
  if (!process.get()) return false;
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    return false;
  }
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  return code == 0;
}

// Runs the archiver as the setup does: hidden, overwriting, into `destination`.
bool extract(const std::wstring& archiver, const std::wstring& archive, const std::wstring& destination) {
  return runHidden(L"\"" + archiver + L"\" x -iext -ow -er -o+ \"" + archive + L"\" \"" + destination + L"\"");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: StartupBench SETUP_EXE FLOOR_EXE ARCHIVER_EXE FULL_ARCHIVE\n");
    return 2;
  }
  const std::wstring setup = argv[1];
  const std::wstring floor = argv[2];
  const std::wstring archiver = argv[3];
  const std::wstring archive = argv[4];
  for (const std::wstring* path : {&setup, &floor, &archiver, &archive}) {
    if (!isFile(*path)) {
      std::fprintf(stderr, "bench: %ls not found\n", path->c_str());
      return 1;
    }
  }

  // The product and the floor in turn, so that the load of a shared machine
  // weighs on both alike.
  std::vector<double> product;
  std::vector<double> bare;
  for (int i = 0; i < kStartRuns; ++i) {
    const double p = firstFrameMs(setup, L"Zo_ZizizaVI", true);
    const double f = firstFrameMs(floor, L"TamiloFloorWindow", false);
    if (p >= 0) product.push_back(p);
    else std::fprintf(stderr, "bench: no first frame of the setup in run %d\n", i + 1);
    if (f >= 0) bare.push_back(f);
    else std::fprintf(stderr, "bench: no first frame of the floor window in run %d\n", i + 1);
  }
  const double productMs = median(product);
  const double floorMs = median(bare);
  std::printf("first_frame_ms: %.1f ms\n", productMs);
  std::printf("first_frame_floor_ms: %.1f ms\n", floorMs);
  std::printf("first_frame_ratio: %.3f\n", productMs > 0 && floorMs > 0 ? productMs / floorMs : 0.0);
  std::fflush(stdout);

  // The copy reads a tree the archiver made once, so both write the same files.
  const std::wstring reference = freshFolder(L"tree");
  if (reference.empty() || !extract(archiver, archive, reference) || countFiles(reference) == 0) {
    std::fprintf(stderr, "bench: the archiver did not extract %ls\n", archive.c_str());
    if (!reference.empty()) removeTree(reference);
    return 1;
  }
  const int files = countFiles(reference);
  std::vector<double> extractTimes;
  std::vector<double> copyTimes;
  std::vector<double> idleTimes;
  for (int i = 0; i < kExtractRuns; ++i) {
    // What every extraction pays before it reads a byte: starting a process
    // under Wine. The archiver refuses an empty command line at once.
    Stopwatch idle;
    runHidden(L"\"" + archiver + L"\"");
    idleTimes.push_back(idle.elapsedMs());

    // Each target is a folder that does not exist yet, made by the timed step.
    std::wstring target = freshFolder(L"x");
    if (target.empty()) break;
    RemoveDirectoryW(target.c_str());
    Stopwatch a;
    const bool extracted = extract(archiver, archive, target);
    const double extractMs = a.elapsedMs();
    if (extracted && countFiles(target) == files) extractTimes.push_back(extractMs);
    else std::fprintf(stderr, "bench: extraction %d incomplete\n", i + 1);
    removeTree(target);

    std::wstring copy = freshFolder(L"c");
    if (copy.empty()) break;
    RemoveDirectoryW(copy.c_str());
    Stopwatch b;
    const int copied = copyTree(reference, copy);
    const double copyMs = b.elapsedMs();
    if (copied == files) copyTimes.push_back(copyMs);
    else std::fprintf(stderr, "bench: copy %d incomplete\n", i + 1);
    removeTree(copy);
  }
  removeTree(reference);
  const double extractMs = median(extractTimes);
  const double copyMs = median(copyTimes);
  std::printf("extract_ms: %.2f ms\n", extractMs);
  std::printf("copy_ms: %.2f ms\n", copyMs);
  std::printf("extract_vs_copy_ratio: %.3f\n", extractMs > 0 && copyMs > 0 ? extractMs / copyMs : 0.0);
  std::printf("archiver_start_exit_ms: %.2f ms\n", median(idleTimes));
  std::fflush(stdout);
  return 0;
}
