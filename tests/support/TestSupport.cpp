/*
 * Gives tests Win32 helpers for reading files, converting text, running a command, finding
 * windows, building bitmaps and deleting folders. The functions share no state and can be called
 * in any order. Window lookup passes a search record on the caller's stack through EnumWindows to
 * a callback, which writes its match back there. Failed deletions in the folder cleanup go
 * unreported.
 */
#include "tests/support/TestSupport.h"

#include <cwchar>


namespace testing_support {

std::wstring exeDir() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return s.substr(0, s.find_last_of(L"\\/") + 1);
}

std::vector<unsigned char> readFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<unsigned char> bytes;
  LARGE_INTEGER size{};
  // The 2 GiB limit keeps the size within the DWORD that a single ReadFile call takes; larger
  // files come back empty.
  if (GetFileSizeEx(file, &size) && size.QuadPart < (1LL << 31)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A short read counts as failure, so callers never get a partly filled buffer.
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size())) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

std::string ansi936(const char* utf8) {
  int wn = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(wn, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), wn);
  int an = WideCharToMultiByte(936, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string a(an, '\0');
  WideCharToMultiByte(936, 0, w.c_str(), -1, a.data(), an, nullptr, nullptr);
  // Length -1 makes both conversions count the terminating null, which is dropped here: "A" gives
  // wn = 2, an = 2 and a final size of 1.
  a.resize(an > 0 ? an - 1 : 0);
  return a;
}

bool xdotool(const std::wstring& arguments) {
  std::wstring command = L"start.exe /wait /unix /usr/bin/xdotool " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command line, hence the writable std::wstring buffer.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // The wait ends after ten seconds and the exit code is not read, so true means only that the
  // process started.
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

namespace {

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK matchWindow(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<WindowSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (pid == s->pid && wcscmp(cls, s->className) == 0 && (!s->visibleOnly || IsWindowVisible(hwnd))) {
    s->found = hwnd;
    // FALSE stops the enumeration, keeping the first match.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND topWindowOf(DWORD processId, const wchar_t* className, bool visibleOnly) {
  WindowSearch search{processId, className, visibleOnly, nullptr};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND visibleEngineWindowOf(DWORD processId) { return topWindowOf(processId, L"Zo_ZizizaVI", true); }

HBITMAP dibSection(int width, int height, std::initializer_list<uint32_t> pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || pixels.size() == 0) return bitmap;
  auto* out = static_cast<uint32_t*>(bits);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A 2 x 2 bitmap given {a, b} becomes a, b, b, b; the empty list, which has no last element,
  // returned earlier.
  for (size_t i = 0; i < count; ++i) out[i] = i < pixels.size() ? pixels.begin()[i] : pixels.end()[-1];
  return bitmap;
}

void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = d.cFileName;
      // Following these entries would recurse into this folder or its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(h, &d));
    // The search handle is closed first because an open one can keep the folder from being
    // removed.
    FindClose(h);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace testing_support
