// The least an extraction can cost: one process that creates a tree of files
// whose bytes it already holds in memory, with CreateFileW and WriteFile in
// large blocks and nothing else. StartupBench starts it as the setup starts
// its archiver and measures it beside the archiver on the same tree.
//
//   FloorWriter PACK DESTINATION
//
// PACK is the tree as StartupBench lays it out: "TFLR", the number of files,
// then per file the length of its name in UTF-16 units (32 bits), its size
// (64 bits), the name (relative, '\' separators) and the content. Started
// without arguments it exits at once, which gives the cost of starting a
// console process.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kBlock = 1 << 20;

struct Closer {
  explicit Closer(HANDLE handle) noexcept : h(handle) {}
  HANDLE h;
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct View {
  explicit View(const void* view) noexcept : p(view) {}
  const void* p;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() {
    if (p) UnmapViewOfFile(p);
  }
};

// Makes every folder of `path` below `root` (the last component is the file).
bool makeFolders(const std::wstring& path, size_t root) {
  for (size_t at = path.find(L'\\', root); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    const std::wstring folder = path.substr(0, at);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

bool writeAll(const std::wstring& path, const uint8_t* data, uint64_t size) {
  Closer file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  while (size > 0) {
    const DWORD piece = size > kBlock ? kBlock : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file.h, data, piece, &written, nullptr) || written != piece) return false;
    data += piece;
    size -= piece;
  }
  return true;
}

int run(const wchar_t* packPath, const wchar_t* destination) {
  Closer pack{CreateFileW(packPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  LARGE_INTEGER length{};
  if (pack.h == INVALID_HANDLE_VALUE || !GetFileSizeEx(pack.h, &length) || length.QuadPart < 8) return 3;
  Closer mapping{CreateFileMappingW(pack.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (!mapping.h) return 3;
  View view{MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0)};
  if (!view.p) return 3;
  const auto* at = static_cast<const uint8_t*>(view.p);
  const uint8_t* const end = at + length.QuadPart;
  if (std::memcmp(at, "TFLR", 4) != 0) return 3;
  uint32_t files = 0;
  std::memcpy(&files, at + 4, 4);
  at += 8;
  std::wstring root = destination;
  if (root.empty() || root.back() != L'\\') root += L'\\';
  if (!CreateDirectoryW(root.substr(0, root.size() - 1).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return 5;
  }
  std::wstring path;
  for (uint32_t i = 0; i < files; ++i) {
    uint32_t nameLength = 0;
    uint64_t size = 0;
    if (end - at < 12) return 3;
    std::memcpy(&nameLength, at, 4);
    std::memcpy(&size, at + 4, 8);
    at += 12;
    if (static_cast<uint64_t>(end - at) < nameLength * 2ull + size) return 3;
    path.assign(root);
    path.resize(root.size() + nameLength);
    std::memcpy(path.data() + root.size(), at, nameLength * 2ull);  // the name need not be aligned
    at += nameLength * 2ull;
    if (!makeFolders(path, root.size()) || !writeAll(path, at, size)) return 5;
    at += size;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 7;
  return run(argv[1], argv[2]);
}
