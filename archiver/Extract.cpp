#include "archiver/Extract.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <unordered_set>
#include <vector>

#include "archiver/ZipDirectory.h"
#include "engine/services/OwnedHandle.h"

namespace archiver {
namespace {

using UniqueHandle = engine::UniqueKernelHandle;

struct ViewUnmapper {
  void operator()(const void* view) const noexcept { UnmapViewOfFile(view); }
};
using UniqueView = std::unique_ptr<const void, ViewUnmapper>;

// The archive's bytes, mapped read-only for the length of the run.
struct MappedFile {
  UniqueHandle file;
  UniqueHandle mapping;
  UniqueView view;
  size_t size = 0;
  [[nodiscard]] const uint8_t* data() const noexcept { return static_cast<const uint8_t*>(view.get()); }
};

std::wstring fromCodePage(const std::string& text, UINT codePage) noexcept {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

bool reporting = true;

void say(const char* what, const std::wstring& name) noexcept {
  if (!reporting) return;
  const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  std::printf("%-12s %s\n", what, ansi.c_str());
}

bool openMapped(const std::wstring& path, MappedFile& out) noexcept {
  out.file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out.file.get() == INVALID_HANDLE_VALUE) {
    out.file.release();
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(out.file.get(), &size) || static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) return false;
  out.size = static_cast<size_t>(size.QuadPart);
  if (out.size == 0) return true;  // nothing to map; reads as no archive
  out.mapping.reset(CreateFileMappingW(out.file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!out.mapping) return false;
  out.view.reset(MapViewOfFile(out.mapping.get(), FILE_MAP_READ, 0, 0, 0));
  return out.view != nullptr;
}

bool startsWithFolder(const std::wstring& path, const std::wstring& folder) noexcept {
  if (path.size() <= folder.size()) return false;
  return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// The traditional ZIP encryption: three keys stepped by every plain byte.
class ZipCipher {
 public:
  explicit ZipCipher(const std::string& password) noexcept {
    for (char c : password) update(static_cast<uint8_t>(c));
  }
  uint8_t decrypt(uint8_t c) noexcept {
    const uint16_t t = static_cast<uint16_t>(keys_[2] | 2);
    const uint8_t plain = c ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    update(plain);
    return plain;
  }

 private:
  void update(uint8_t b) noexcept {
    const z_crc_t* table = get_crc_table();
    keys_[0] = table[(keys_[0] ^ b) & 0xFF] ^ (keys_[0] >> 8);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = table[(keys_[2] ^ (keys_[1] >> 24)) & 0xFF] ^ (keys_[2] >> 8);
  }
  uint32_t keys_[3] = {305419896u, 591751049u, 878082192u};
};

// Passes content on to a sink while counting it against the entry's
// declared size and summing its CRC.
class CappedOutput {
 public:
  CappedOutput(ContentSink& sink, size_t cap) noexcept : sink_(sink), cap_(cap) {}
  // kSuccess; kCrcError when the piece would pass the declared size (nothing
  // of it is passed on); kWriteError when the sink refused it.
  [[nodiscard]] int write(const uint8_t* data, size_t length) noexcept {
    if (length > cap_ - total_) return kCrcError;
    crc_ = crc32(crc_, data, static_cast<uInt>(length));
    total_ += length;
    return sink_.write(data, length) ? kSuccess : kWriteError;
  }
  [[nodiscard]] uLong crc() const noexcept { return crc_; }
  [[nodiscard]] size_t total() const noexcept { return total_; }

 private:
  ContentSink& sink_;
  size_t cap_;
  uLong crc_ = crc32(0, nullptr, 0);
  size_t total_ = 0;
};

// Output pieces of up to a mebibyte: most files then reach the sink, and the
// disk, in one write.
constexpr size_t kPiece = 1 << 20;

int inflateInto(const uint8_t* data, size_t length, CappedOutput& out, std::vector<uint8_t>& buffer) noexcept {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return kCrcError;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(length);
  int result = kSuccess, status = Z_OK;
  while (status == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      result = kCrcError;  // damaged stream, or input ended early (Z_BUF_ERROR)
      break;
    }
    result = out.write(buffer.data(), buffer.size() - z.avail_out);
    if (result != kSuccess) break;
  }
  inflateEnd(&z);
  return result;
}

class FileSink : public ContentSink {
 public:
  explicit FileSink(HANDLE file) noexcept : file_(file) {}
  bool write(const uint8_t* data, size_t length) noexcept override {
    DWORD written = 0;
    return WriteFile(file_, data, static_cast<DWORD>(length), &written, nullptr) && written == length;
  }

 private:
  HANDLE file_;
};

// Folders below the destination that this run made or found to be plain
// folders (no link, no junction), so that the files in them do not ask the
// file system about each folder again. Every question about a name that does
// not exist yet costs a search of its folder on a case-sensitive file system.
using KnownFolders = std::unordered_set<std::wstring>;

// True when a component of `target` below `root` that exists already (the
// file itself included) is a reparse point: a symbolic link or junction
// there would take what is written through it to another folder.
bool passesReparsePoint(const std::wstring& root, const std::wstring& target, KnownFolders& known) noexcept {
  size_t at = root.size();
  while (at < target.size()) {
    size_t stop = target.find(L'\\', at);
    if (stop == std::wstring::npos) stop = target.size();
    const std::wstring part = target.substr(0, stop);
    at = stop + 1;
    if (known.count(part)) continue;
    const DWORD a = GetFileAttributesW(part.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return false;  // nothing further down exists either
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    if (a & FILE_ATTRIBUTE_DIRECTORY) known.insert(part);
  }
  return false;
}

// createDirectories, for a folder below the destination, remembering it.
bool makeFolder(const std::wstring& folder, KnownFolders& known) noexcept {
  if (known.count(folder)) return true;
  if (!createDirectories(folder)) return false;
  known.insert(folder);
  return true;
}

std::wstring hex(uint32_t value) noexcept {
  std::wstring out;
  do {
    out.insert(out.begin(), L"0123456789abcdef"[value & 15]);
    value >>= 4;
  } while (value);
  return out;
}

// A new, empty temporary file in `folder` that no other file can be mistaken
// for: CREATE_NEW fails on any name already taken, link or not.
UniqueHandle createTemporary(const std::wstring& folder, std::wstring& path) noexcept {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + L"\\~rarshow-" + hex(GetCurrentProcessId()) + L"-" + hex(counter++) + L".tmp";
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() != INVALID_HANDLE_VALUE) return file;
    file.release();
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  path.clear();
  return UniqueHandle();
}

// Where an entry goes, decided before anything is written.
struct Placement {
  std::wstring name;    // the stored name, as text
  std::wstring target;  // full path; empty when the name is refused
  bool keep = false;    // a file is there already and the run keeps existing files
};

Placement place(const ZipEntry& e, const ExtractRequest& request, const std::wstring& root) noexcept {
  Placement p;
  p.name = fromCodePage(e.name, e.utf8Name ? CP_UTF8 : 936);
  const std::optional<std::wstring> relative = safeRelativePath(p.name);
  // A second, independent check on what the file system makes of the path.
  const std::wstring target = relative ? fullPath(root + *relative) : std::wstring();
  if (!relative || !startsWithFolder(target, root)) return p;
  p.target = target;
  p.keep = !e.isDirectory() && !request.overwrite && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  return p;
}

// What the files of the run need on the volume. The space an existing file
// frees is not counted on (another program may hold it open), so each
// replacement counts with its whole temporary file. Every file takes at
// least one allocation unit; 4 KiB is the usual one.
uint64_t spaceNeeded(const std::vector<ZipEntry>& entries, const std::vector<Placement>& placements) noexcept {
  constexpr uint64_t kUnit = 4096;
  uint64_t total = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Placement& p = placements[i];
    if (entries[i].isDirectory() || p.target.empty() || p.keep) continue;
    total += (uint64_t{entries[i].size} + kUnit - 1) / kUnit * kUnit;
  }
  return total;
}

// The nearest folder of `path` (itself or above) that exists.
std::wstring existingFolder(std::wstring path) noexcept {
  while (!path.empty() && !isDirectory(path)) {
    const size_t cut = path.find_last_of(L'\\', path.size() - 1 - (path.back() == L'\\' ? 1 : 0));
    if (cut == std::wstring::npos) return {};
    path.resize(cut + 1);
  }
  return path;
}

int decodeInto(const ZipEntry& e, const uint8_t* archive, const std::string& password, ContentSink& sink,
               std::vector<uint8_t>& buffer) noexcept;

// The checks and folders an entry needs before its content is written, in
// archive order: kSuccess with `write` set when the content is to be written,
// else the entry's result (a directory entry is done here).
int prepareEntry(const ZipEntry& e, const Placement& p, const std::wstring& root, KnownFolders& known,
                 bool& write) noexcept {
  write = false;
  if (p.target.empty()) {
    say("Refused", p.name);
    return kWarning;
  }
  const std::wstring& target = p.target;
  if (e.isDirectory()) {
    if (passesReparsePoint(root, target, known)) {
      say("Link refused", target);
      return kWriteError;
    }
    if (makeFolder(target, known)) return kSuccess;
    say("Cannot create", target);
    return kWriteError;
  }
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
  if (passesReparsePoint(root, folder, known)) {
    say("Link refused", target);
    return kWriteError;
  }
  if (e.method != kMethodStored && e.method != kMethodDeflate) {
    say("Unsupported", p.name);
    return kCrcError;
  }
  if (!makeFolder(folder, known)) {
    say("Cannot create", target);
    return kWriteError;
  }
  write = true;
  return kSuccess;
}

// Writes a prepared file entry: its folder exists and holds no link.
// `buffer` takes the inflated pieces.
int writeEntry(const ZipEntry& e, const Placement& p, const uint8_t* archive, const ExtractRequest& request,
               std::vector<uint8_t>& buffer) noexcept {
  const std::wstring& target = p.target;
  // A new file is made in its place: CREATE_NEW fails on any name already
  // taken, link or not, and what a failed entry wrote is removed again.
  if (!p.keep) {
    UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() != INVALID_HANDLE_VALUE) {
      FileSink sink(file.get());
      const int result = decodeInto(e, archive, request.password, sink, buffer);
      file.reset();
      if (result != kSuccess) {
        DeleteFileW(target.c_str());
        say(result == kCrcError ? "CRC failed" : "Write error", p.name);
        return result;
      }
      say("Extracting", p.name);
      return kSuccess;
    }
    file.release();
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      say("Cannot create", target);
      return kWriteError;
    }
  }
  // Something is there already (found when the run was planned, or put
  // there since by an earlier entry of the same name).
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    say("Link refused", target);
    return kWriteError;
  }
  if (!request.overwrite) {
    say("Skipping", p.name);
    return kSuccess;
  }
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
  std::wstring temporary;
  UniqueHandle file = createTemporary(folder, temporary);
  if (!file) {
    say("Cannot create", target);
    return kWriteError;
  }
  FileSink sink(file.get());
  const int result = decodeInto(e, archive, request.password, sink, buffer);
  // A file that replaces another reaches the disk before the rename does:
  // after a power cut the folder then holds the old file or the whole new
  // one, never an empty one under the old name.
  if (result == kSuccess) FlushFileBuffers(file.get());
  file.reset();
  if (result != kSuccess) {
    // The old file has not been touched.
    DeleteFileW(temporary.c_str());
    say(result == kCrcError ? "CRC failed" : "Write error", p.name);
    return result;
  }
  // A read-only file cannot be replaced; the mark comes back when the replacement fails.
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    if (readOnly) SetFileAttributesW(target.c_str(), attributes);
    DeleteFileW(temporary.c_str());
    say("Cannot replace", target);
    return kWriteError;
  }
  say("Extracting", p.name);
  return kSuccess;
}

}  // namespace

bool isDirectory(const std::wstring& path) noexcept {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool createDirectories(const std::wstring& path) noexcept {
  if (path.empty() || isDirectory(path)) return true;
  const size_t cut = path.find_last_of(L'\\');
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':' && !createDirectories(path.substr(0, cut))) {
    return false;
  }
  return CreateDirectoryW(path.c_str(), nullptr) || isDirectory(path);
}

std::wstring fullPath(const std::wstring& path) noexcept {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (written == 0 || written >= n) return {};
  out.resize(written);
  return out;
}


std::optional<uint64_t> systemFreeSpace(const std::wstring& folder) noexcept {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

int decodeEntry(const ZipEntry& e, const uint8_t* archive, const std::string& password, ContentSink& sink) noexcept {
  std::vector<uint8_t> buffer;
  return decodeInto(e, archive, password, sink, buffer);
}

namespace {

int decodeInto(const ZipEntry& e, const uint8_t* archive, const std::string& password, ContentSink& sink,
               std::vector<uint8_t>& buffer) noexcept {
  const uint8_t* data = archive + e.dataOffset;
  size_t length = e.compressedSize;
  std::vector<uint8_t> plain;
  if (e.encrypted) {
    if (password.empty() || length < 12) return kCrcError;
    ZipCipher cipher(password);
    plain.resize(length);
    for (size_t i = 0; i < length; ++i) plain[i] = cipher.decrypt(data[i]);
    const uint8_t check = e.hasDescriptor ? static_cast<uint8_t>(e.modTime >> 8) : static_cast<uint8_t>(e.crc >> 24);
    if (plain[11] != check) return kCrcError;  // wrong password
    data = plain.data() + 12;
    length -= 12;
  }
  CappedOutput out(sink, e.size);
  if (e.method == kMethodStored) {
    if (length != e.size) return kCrcError;
    for (size_t at = 0; at < length; at += kPiece) {
      const int result = out.write(data + at, std::min(kPiece, length - at));
      if (result != kSuccess) return result;
    }
  } else if (e.method == kMethodDeflate) {
    // The buffer holds the whole file when it is small, a mebibyte at most.
    const size_t piece = std::clamp<size_t>(e.size, 64 * 1024, kPiece);
    if (buffer.size() < piece) buffer.resize(piece);
    const int result = inflateInto(data, length, out, buffer);
    if (result != kSuccess) return result;
  } else {
    return kCrcError;
  }
  return out.total() == e.size && out.crc() == e.crc ? kSuccess : kCrcError;
}

}  // namespace

int extractArchive(const ExtractRequest& request, const FreeSpaceQuery& freeSpace) noexcept {
  MappedFile archive;
  if (!openMapped(fromCodePage(request.archive, CP_UTF8), archive)) {
    say("Cannot open", fromCodePage(request.archive, CP_UTF8));
    return kOpenError;
  }
  const std::optional<std::vector<ZipEntry>> entries = readZipDirectory(archive.data(), archive.size);
  if (!entries) {
    say("Damaged or not a ZIP archive", fromCodePage(request.archive, CP_UTF8));
    return kCrcError;
  }
  if (entries->empty()) return kNoFiles;

  const std::wstring root = fullPath(fromCodePage(request.destination, CP_UTF8));
  if (root.empty() || root.back() != L'\\') {
    say("Cannot create", fromCodePage(request.destination, CP_UTF8));
    return kWriteError;
  }
  std::vector<Placement> placements;
  placements.reserve(entries->size());
  for (const ZipEntry& e : *entries) placements.push_back(place(e, request, root));
  const std::optional<uint64_t> available = freeSpace(existingFolder(root));
  if (!available || *available < spaceNeeded(*entries, placements)) {
    say("Not enough space", root);
    return kWriteError;
  }
  if (!createDirectories(root.substr(0, root.size() - 1))) {
    say("Cannot create", root);
    return kWriteError;
  }
  // Entry by entry, each written before the next is looked at: what an
  // entry finds (a file of the same name, a folder it needs) is what the
  // entries before it left.
  int worst = kSuccess;
  KnownFolders known;
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < entries->size(); ++i) {
    bool write = false;
    int result = prepareEntry((*entries)[i], placements[i], root, known, write);
    if (write) result = writeEntry((*entries)[i], placements[i], archive.data(), request, buffer);
    worst = std::max(worst, result);
  }
  return worst;
}

void setReporting(bool on) noexcept { reporting = on; }

int runCommandLine(const std::string& utf8Line) noexcept {
  const std::optional<ExtractRequest> request = parseCommandLine(splitCommandLine(utf8Line));
  if (!request) {
    if (reporting) std::printf("Usage: rarshow x -iext -ow -er -o+|-o- \"archive\" \"destination\\\" [-pPASSWORD]\n");
    return kBadCommandLine;
  }
  return extractArchive(*request);
}

}  // namespace archiver
