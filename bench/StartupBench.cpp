// Figures of what the user waits for outside the rendering pipeline, each
// beside a floor of ours and beside a peer: a classic script-driven installer
// of the same benchmark client.
//
//   - First frame: from the process start until the first complete frame is
//     on the screen. Ours and the floor window are layered windows, which show
//     nothing until their first screen update: their first frame is the first
//     time the screen under the window changed (the first step of the opening
//     effect). The peer's first page is an ordinary dialog, painted piece by
//     piece: its frame counts once the page's controls are visible and the
//     window's pixels on the screen have stopped changing, and it is the time
//     those final pixels were first seen.
//   - Private bytes: the process's private memory (PrivateUsage) once its
//     first page is shown and at rest.
//   - Extraction: our archiver, started as the setup starts it (a console
//     program without a console of its parent, hidden), until it exits, on the
//     benchmark archive; beside the floor (one process of the same kind that
//     writes the same tree's bytes from memory) and the peer's silent install.
//
//   StartupBench.exe SETUP_EXE FLOOR_WINDOW_EXE ARCHIVER_EXE ARCHIVE PEER_EXE FLOOR_WRITER_EXE
//
// Medians of several runs after a warm-up, the sides taking turns so that the
// load of a shared machine weighs on all alike. Prints `name: value unit`
// lines; diagnostics go to stderr.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"

namespace {

constexpr int kStartRuns = 12;  // each side goes first, second and last four times
constexpr int kExtractRuns = 6;  // each side goes first, second and last twice
constexpr DWORD kFrameTimeoutMs = 30000;
constexpr DWORD kCloseTimeoutMs = 20000;
// How long a window's pixels must stay the same to count as at rest.
constexpr double kRestMs = 400.0;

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
  // Whether both hold the same rectangle with nearly the same colours: a
  // thousandth of the pixels may differ, as a blinking caret makes them.
  [[nodiscard]] bool sameAs(const ScreenShot& other) const noexcept {
    if (!bits_ || !other.bits_ || other.left_ != left_ || other.top_ != top_ || other.width_ != width_ ||
        other.height_ != height_) {
      return false;
    }
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) {
      if ((bits_[i] ^ other.bits_[i]) & 0x00FFFFFF) ++differing;
    }
    return differing * 1000 <= n;
  }

 private:
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  const DWORD* bits_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// What a top-level window of the process under test has to be.
enum class WindowKind {
  Layered,  // a visible layered window of the given class (ours, the floor)
  Dialog,   // a visible dialog holding a visible child dialog: the peer's wizard and its page
};

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  WindowKind kind;
  HWND found;
};

bool hasClass(HWND window, const wchar_t* className) {
  wchar_t name[64] = {};
  return GetClassNameW(window, name, 64) && lstrcmpW(name, className) == 0;
}

BOOL CALLBACK findVisiblePage(HWND child, LPARAM lParam) {
  if (IsWindowVisible(child) && hasClass(child, L"#32770")) {
    *reinterpret_cast<bool*>(lParam) = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK findWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window) || !hasClass(window, search->className)) return TRUE;
  if (search->kind == WindowKind::Layered) {
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return TRUE;
  } else {
    bool page = false;
    EnumChildWindows(window, &findVisiblePage, reinterpret_cast<LPARAM>(&page));
    if (!page) return TRUE;
  }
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

SIZE_T privateBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) return 0;
  // The system documents both as the same figure (the process's committed
  // private memory); Wine fills in only the older of the two.
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

struct StartFigures {
  double firstFrameMs = -1.0;  // negative: never seen
  double privateBytes = 0.0;   // zero: not read
};

// Starts `exe` (copied into a fresh folder when `copy`) and watches the
// screen until its window's first complete frame is there (see the top of
// the file), then until the window is at rest, when its private memory is read.
StartFigures watchStart(const std::wstring& exe, const wchar_t* className, WindowKind kind, bool copy) {
  StartFigures figures;
  const std::wstring folder = freshFolder(L"start");
  if (folder.empty()) return figures;
  std::wstring program = exe;
  if (copy) {
    program = folder + fileName(exe);
    if (!CopyFileW(exe.c_str(), program.c_str(), FALSE)) {
      removeTree(folder);
      return figures;
    }
  }
  ScreenShot before;
  ScreenShot shots[2];
  int current = 0;
  if (!before.take(screenRect())) {
    std::fprintf(stderr, "bench: the screen cannot be read\n");
    removeTree(folder);
    return figures;
  }

  Stopwatch watch;
  Handle process(startProcess(L"\"" + program + L"\"", folder, 0));
  if (!process.get()) {
    removeTree(folder);
    return figures;
  }
  const DWORD processId = GetProcessId(process.get());
  HWND window = nullptr;
  double firstSeen = -1.0;   // when the pixels now on the screen first were
  bool changedOnce = false;  // the window's pixels differ from the screen before the start
  while (watch.elapsedMs() < kFrameTimeoutMs) {
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
    if (!window || !IsWindow(window) || !IsWindowVisible(window)) {
      WindowSearch search{processId, className, kind, nullptr};
      EnumWindows(&findWindow, reinterpret_cast<LPARAM>(&search));
      window = search.found;
    }
    RECT r;
    if (!window || !GetWindowRect(window, &r)) {
      Sleep(1);
      continue;
    }
    const double now = watch.elapsedMs();
    // A hundredth of the window's pixels: a fade-in's first step already
    // changes all of them, a stray caret or tooltip hardly any.
    ScreenShot& shot = shots[current];
    if (!changedOnce) {
      changedOnce = changedShare(before, shot, r) >= 0.01;
      if (changedOnce) {
        firstSeen = now;
        if (kind == WindowKind::Layered) figures.firstFrameMs = now;
        current ^= 1;
      }
    } else {
      RECT clipped;
      const RECT whole = before.rect();
      if (IntersectRect(&clipped, &r, &whole) && shot.take(clipped)) {
        if (!shot.sameAs(shots[current ^ 1])) {
          firstSeen = now;
          current ^= 1;
        } else if (now - firstSeen >= kRestMs) {
          if (kind == WindowKind::Dialog) figures.firstFrameMs = firstSeen;
          figures.privateBytes = static_cast<double>(privateBytes(process.get()));
          break;
        }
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
  return figures;
}

// ---------------------------------------------------------------------------
// Extraction

// Runs `line` and waits for it; true when it exits with 0. `asArchiver`
// starts it as the setup starts its archiver: the setup has no console, so
// the console program gets a console of its own, with its window hidden.
bool run(const std::wstring& line, bool asArchiver) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  DWORD flags = 0;
  if (asArchiver) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    flags = CREATE_NEW_CONSOLE;
  }
  PROCESS_INFORMATION info{};
  std::vector<wchar_t> text(line.begin(), line.end());
  text.push_back(L'\0');
  if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  Handle process(info.hProcess);
  if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    return false;
  }
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  return code == 0;
}

// Runs the archiver as the setup does: hidden, overwriting, into `destination`.
bool extract(const std::wstring& archiver, const std::wstring& archive, const std::wstring& destination) {
  return run(L"\"" + archiver + L"\" x -iext -ow -er -o+ \"" + archive + L"\" \"" + destination + L"\"", true);
}

// Appends every file below `folder` (ending with a backslash) to `pack` in
// the floor writer's layout, names relative to `root`; the number of files,
// or -1 on a failure.
int packTree(const std::wstring& root, const std::wstring& folder, std::vector<uint8_t>& pack) {
  Search search(folder + L"*");
  if (!search.found()) return 0;
  int n = 0;
  do {
    if (search.isDots()) continue;
    const std::wstring path = folder + search.entry.cFileName;
    if (search.isFolder()) {
      const int inside = packTree(root, path + L"\\", pack);
      if (inside < 0) return -1;
      n += inside;
      continue;
    }
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (file.get() == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.get(), &size)) return -1;
    const std::wstring name = path.substr(root.size());
    const uint32_t nameLength = static_cast<uint32_t>(name.size());
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    size_t at = pack.size();
    pack.resize(at + 12 + name.size() * 2 + bytes);
    std::memcpy(pack.data() + at, &nameLength, 4);
    std::memcpy(pack.data() + at + 4, &bytes, 8);
    std::memcpy(pack.data() + at + 12, name.data(), name.size() * 2);
    at += 12 + name.size() * 2;
    DWORD read = 0;
    if (bytes && !ReadFile(file.get(), pack.data() + at, static_cast<DWORD>(bytes), &read, nullptr)) return -1;
    if (read != bytes) return -1;
    ++n;
  } while (search.next());
  return n;
}

bool writePack(const std::wstring& tree, const std::wstring& path) {
  std::vector<uint8_t> pack = {'T', 'F', 'L', 'R', 0, 0, 0, 0};
  const int files = packTree(tree, tree, pack);
  if (files <= 0) return false;
  const uint32_t count = static_cast<uint32_t>(files);
  std::memcpy(pack.data() + 4, &count, 4);
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file.get() != INVALID_HANDLE_VALUE &&
         WriteFile(file.get(), pack.data(), static_cast<DWORD>(pack.size()), &written, nullptr) &&
         written == pack.size();
}

// The console hosts running now, by process id. Every console program the
// benchmark starts hidden gets one, which goes on starting up, and then
// ending, after the program itself has ended.
std::vector<DWORD> consoleHosts() {
  std::vector<DWORD> ids;
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"conhost.exe") == 0) ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

// Waits until the console hosts started since `before` have ended, so that
// what is left of one run does not weigh on the next one's time: the host
// of a program that ended at once is still busy for a while, and the side
// timed right after it would pay for that.
void settle(const std::vector<DWORD>& before) {
  for (DWORD id : consoleHosts()) {
    if (std::find(before.begin(), before.end(), id) != before.end()) continue;
    Handle host(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (host.get()) WaitForSingleObject(host.get(), 10000);
  }
}

// A name for a folder that does not exist yet, made by the timed step.
std::wstring unmadeFolder(const wchar_t* stem) {
  std::wstring folder = freshFolder(stem);
  if (!folder.empty()) RemoveDirectoryW(folder.c_str());
  return folder;
}

// Times `step` writing into a new folder, keeps the time when the folder
// then holds `files` files, and removes the folder.
template <typename Step>
void timeWrite(const wchar_t* stem, int files, std::vector<double>& times, Step step) {
  const std::wstring target = unmadeFolder(stem);
  if (target.empty()) return;
  const std::vector<DWORD> hosts = consoleHosts();
  Stopwatch watch;
  const bool ok = step(target);
  const double ms = watch.elapsedMs();
  settle(hosts);
  if (ok && countFiles(target) == files) times.push_back(ms);
  else std::fprintf(stderr, "bench: %ls run incomplete\n", stem);
  removeTree(target);
}

double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: StartupBench SETUP_EXE FLOOR_WINDOW_EXE ARCHIVER_EXE ARCHIVE PEER_EXE FLOOR_WRITER_EXE\n");
    return 2;
  }
  const std::wstring setup = argv[1];
  const std::wstring floor = argv[2];
  const std::wstring archiver = argv[3];
  const std::wstring archive = argv[4];
  const std::wstring peer = argv[5];
  const std::wstring writer = argv[6];
  for (const std::wstring* path : {&setup, &floor, &archiver, &archive, &peer, &writer}) {
    if (!isFile(*path)) {
      std::fprintf(stderr, "bench: %ls not found\n", path->c_str());
      return 1;
    }
  }

  // Ours, the floor window and the peer in turn; the first round warms up.
  // The three take turns at going first: what one leaves behind (its files
  // on their way to the disk, the display server's work) weighs on each of
  // the others alike.
  std::vector<double> product, bare, other, productBytes, otherBytes;
  for (int i = 0; i <= kStartRuns; ++i) {
    StartFigures p, f, o;
    for (int side = 0; side < 3; ++side) {
      switch ((side + i) % 3) {
        case 0:
          p = watchStart(setup, L"Zo_ZizizaVI", WindowKind::Layered, true);
          break;
        case 1:
          f = watchStart(floor, L"TamiloFloorWindow", WindowKind::Layered, false);
          break;
        default:
          o = watchStart(peer, L"#32770", WindowKind::Dialog, true);
          break;
      }
    }
    if (p.firstFrameMs < 0) std::fprintf(stderr, "bench: no first frame of the setup in run %d\n", i);
    if (f.firstFrameMs < 0) std::fprintf(stderr, "bench: no first frame of the floor window in run %d\n", i);
    if (o.firstFrameMs < 0) std::fprintf(stderr, "bench: no first page of the peer in run %d\n", i);
    if (i == 0) continue;
    std::fprintf(stderr, "bench: round %d first frames: ours %.1f floor %.1f peer %.1f ms\n", i, p.firstFrameMs,
                 f.firstFrameMs, o.firstFrameMs);
    if (p.firstFrameMs >= 0) product.push_back(p.firstFrameMs);
    if (f.firstFrameMs >= 0) bare.push_back(f.firstFrameMs);
    if (o.firstFrameMs >= 0) other.push_back(o.firstFrameMs);
    if (p.privateBytes > 0) productBytes.push_back(p.privateBytes);
    if (o.privateBytes > 0) otherBytes.push_back(o.privateBytes);
  }
  const double productMs = median(product), floorMs = median(bare), peerMs = median(other);
  std::printf("first_frame_ms: %.1f ms\n", productMs);
  std::printf("first_frame_floor_ms: %.1f ms\n", floorMs);
  std::printf("first_frame_ratio: %.3f\n", ratio(productMs, floorMs));
  std::printf("first_frame_peer_ms: %.1f ms\n", peerMs);
  std::printf("first_frame_vs_peer_ratio: %.3f\n", ratio(productMs, peerMs));
  const double ours = median(productBytes), theirs = median(otherBytes);
  std::printf("private_bytes: %.0f bytes\n", ours);
  std::printf("private_bytes_peer: %.0f bytes\n", theirs);
  std::printf("private_bytes_vs_peer_ratio: %.3f\n", ratio(ours, theirs));
  std::fflush(stdout);

  // The floor writes the tree the archiver made once, so all write the same files.
  const std::wstring reference = freshFolder(L"tree");
  if (reference.empty() || !extract(archiver, archive, reference) || countFiles(reference) == 0) {
    std::fprintf(stderr, "bench: the archiver did not extract %ls\n", archive.c_str());
    if (!reference.empty()) removeTree(reference);
    return 1;
  }
  const int files = countFiles(reference);
  const std::wstring packFolder = freshFolder(L"pack");
  const std::wstring pack = packFolder + L"tree.pack";
  if (packFolder.empty() || !writePack(reference, pack)) {
    std::fprintf(stderr, "bench: the tree could not be packed for the floor writer\n");
    removeTree(reference);
    if (!packFolder.empty()) removeTree(packFolder);
    return 1;
  }
  removeTree(reference);
  std::vector<double> extractTimes, floorTimes, peerTimes, idleTimes, emptyTimes;
  for (int i = 0; i <= kExtractRuns; ++i) {
    std::vector<double> archiverIdle, writerIdle, a, f, o;
    // What every extraction pays before it reads a byte: starting the
    // process. The archiver refuses an empty command line at once, the
    // floor writer exits at once: an empty console program.
    std::vector<DWORD> hosts = consoleHosts();
    Stopwatch idle;
    run(L"\"" + archiver + L"\"", true);
    archiverIdle.push_back(idle.elapsedMs());
    settle(hosts);
    hosts = consoleHosts();
    Stopwatch empty;
    run(L"\"" + writer + L"\"", true);
    writerIdle.push_back(empty.elapsedMs());
    settle(hosts);

    // The three sides take turns at going first.
    for (int side = 0; side < 3; ++side) {
      switch ((side + i) % 3) {
        case 0:
          timeWrite(L"x", files, a, [&](const std::wstring& target) { return extract(archiver, archive, target); });
          break;
        case 1:
          timeWrite(L"w", files, f, [&](const std::wstring& target) {
            // No backslash before the closing quote: the C runtime would read it as a quote.
            const std::wstring folder = target.substr(0, target.size() - 1);
            return run(L"\"" + writer + L"\" \"" + pack + L"\" \"" + folder + L"\"", true);
          });
          break;
        default:
          // The peer's own option syntax: /D= comes last and takes no quotes.
          timeWrite(L"p", files, o, [&](const std::wstring& target) {
            return run(L"\"" + peer + L"\" /S /D=" + target.substr(0, target.size() - 1), false);
          });
          break;
      }
    }
    if (i == 0) continue;
    idleTimes.insert(idleTimes.end(), archiverIdle.begin(), archiverIdle.end());
    emptyTimes.insert(emptyTimes.end(), writerIdle.begin(), writerIdle.end());
    extractTimes.insert(extractTimes.end(), a.begin(), a.end());
    floorTimes.insert(floorTimes.end(), f.begin(), f.end());
    peerTimes.insert(peerTimes.end(), o.begin(), o.end());
  }
  removeTree(packFolder);
  const double extractMs = median(extractTimes), writeMs = median(floorTimes), installMs = median(peerTimes);
  std::printf("extract_files: %d files\n", files);
  std::printf("extract_ms: %.1f ms\n", extractMs);
  std::printf("extract_floor_ms: %.1f ms\n", writeMs);
  std::printf("extract_vs_copy_ratio: %.3f\n", ratio(extractMs, writeMs));
  std::printf("extract_peer_ms: %.1f ms\n", installMs);
  std::printf("extract_vs_peer_ratio: %.3f\n", ratio(extractMs, installMs));
  std::printf("archiver_start_exit_ms: %.1f ms\n", median(idleTimes));
  std::printf("empty_console_start_exit_ms: %.1f ms\n", median(emptyTimes));
  std::fflush(stdout);
  return 0;
}
