#include "engine/services/MemoryModule.h"

#include <windows.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/services/DllSearch.h"

namespace engine {
namespace {

#ifdef _WIN64
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
using OptionalHeader = IMAGE_OPTIONAL_HEADER64;
using TlsDirectory = IMAGE_TLS_DIRECTORY64;
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
using OptionalHeader = IMAGE_OPTIONAL_HEADER32;
using TlsDirectory = IMAGE_TLS_DIRECTORY32;
#endif
constexpr uintptr_t kOrdinalFlag = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);
constexpr size_t kFileHeaderOffset = 4;  // after the "PE\0\0" signature
constexpr size_t kOptionalHeaderOffset = kFileHeaderOffset + sizeof(IMAGE_FILE_HEADER);
constexpr size_t kDirectoriesOffset = offsetof(OptionalHeader, DataDirectory);

using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// Access a section asks for in its characteristics, and what a page of the
// image is given: the union over the sections on it (they share pages only
// when the section alignment is below the page size).
enum PageAccess : uint8_t {
  kRead = 1,
  kWrite = 2,
  kExecute = 4,
  kMarkedWritableCode = 8,  // a section on the page asks for write and execute itself
};

// A byte range that every read is checked against: the source file while it
// is parsed, the mapped image afterwards. Offsets come from untrusted fields,
// so all sums are done in 64 bits and never wrap. Once a live image has its
// protections, `pages` tells which of its pages may be read.
struct Bounds {
  const unsigned char* data;
  size_t size;
  const uint8_t* pages = nullptr;  // PageAccess per page; null: all readable
  size_t pageSize = 0;

  [[nodiscard]] bool readable(uint64_t offset, uint64_t length) const noexcept {
    if (!pages || length == 0) return true;
    for (uint64_t page = offset / pageSize; page <= (offset + length - 1) / pageSize; ++page) {
      if (!(pages[page] & (kRead | kWrite))) return false;
    }
    return true;
  }
  [[nodiscard]] bool contains(uint64_t offset, uint64_t length) const noexcept {
    return offset <= size && length <= size - offset && readable(offset, length);
  }
  template <typename T>
  [[nodiscard]] bool read(uint64_t offset, T& out) const noexcept {
    if (!contains(offset, sizeof(T))) return false;
    memcpy(&out, data + offset, sizeof(T));
    return true;
  }
  // A NUL-terminated text starting at `offset` that ends inside the readable
  // part of the range; nullptr otherwise.
  [[nodiscard]] const char* text(uint64_t offset) const noexcept {
    if (offset >= size || !readable(offset, 1)) return nullptr;
    uint64_t end = size;
    if (pages) {
      end = (offset / pageSize + 1) * pageSize;
      while (end < size && readable(end, 1)) end += pageSize;
      if (end > size) end = size;
    }
    const void* nul = memchr(data + offset, 0, static_cast<size_t>(end - offset));
    return nul ? reinterpret_cast<const char*>(data + offset) : nullptr;
  }
};

// Everything the loader needs to undo a load. The headers at the base are
// the module's own memory and may be changed by its code, so freeing relies
// on this record instead.
struct ModuleRecord {
  ModuleRecord* next;
  unsigned char* base;
  size_t size;
  uint8_t* pages;        // PageAccess of each page, once protected (process heap)
  size_t pageSize;
  EntryPoint entry;      // null: no entry point to call
  uintptr_t tlsCallbacks;  // address of the callback array inside the image, or 0
  DWORD tlsIndex;        // TLS_OUT_OF_INDEXES when none was allocated
  void* tlsData;         // the loading thread's copy of the TLS template
  void* functionTable;   // registered unwind table (x64), or null
};

// Bases handed out and not yet freed. Free and export lookup consult it
// instead of probing memory: anything else is not a module of ours.
SRWLOCK registryLock = SRWLOCK_INIT;
ModuleRecord* registry = nullptr;

ModuleRecord* findRecordLocked(const void* base) noexcept {
  for (ModuleRecord* r = registry; r; r = r->next) {
    if (r->base == base) return r;
  }
  return nullptr;
}

[[nodiscard]] uint64_t alignUp(uint64_t value, uint64_t alignment) noexcept {
  return alignment * ((value + alignment - 1) / alignment);
}

// The live image as the loader may read it.
[[nodiscard]] Bounds imageOf(const ModuleRecord& m) noexcept { return Bounds{m.base, m.size, m.pages, m.pageSize}; }

// Whether the image's code at `address` may run: inside the image, on an
// executable page.
[[nodiscard]] bool runnable(const ModuleRecord& m, uintptr_t address) noexcept {
  const uintptr_t baseAddress = reinterpret_cast<uintptr_t>(m.base);
  if (address < baseAddress || address - baseAddress >= m.size) return false;
  return !m.pages || (m.pages[(address - baseAddress) / m.pageSize] & kExecute);
}

// Runs the image's TLS callbacks for one notification. The array must lie
// inside the image and every callback it names on an executable page of it.
void runTlsCallbacks(const ModuleRecord& m, DWORD reason) noexcept {
  if (!m.tlsCallbacks) return;
  const Bounds image = imageOf(m);
  const uintptr_t baseAddress = reinterpret_cast<uintptr_t>(m.base);
  for (uint64_t at = m.tlsCallbacks - baseAddress;; at += sizeof(uintptr_t)) {
    uintptr_t callback = 0;
    if (!image.read(at, callback) || !callback) return;
    if (!runnable(m, callback)) return;
    reinterpret_cast<PIMAGE_TLS_CALLBACK>(callback)(m.base, reason, nullptr);
  }
}

// Releases everything a record holds except the record itself; the module's
// code is not run.
void releaseImage(ModuleRecord& m) noexcept {
#ifdef _WIN64
  if (m.functionTable) RtlDeleteFunctionTable(static_cast<PRUNTIME_FUNCTION>(m.functionTable));
#endif
  m.functionTable = nullptr;
  if (m.tlsIndex != TLS_OUT_OF_INDEXES) TlsFree(m.tlsIndex);
  m.tlsIndex = TLS_OUT_OF_INDEXES;
  if (m.tlsData) HeapFree(GetProcessHeap(), 0, m.tlsData);
  m.tlsData = nullptr;
  if (m.base) VirtualFree(m.base, 0, MEM_RELEASE);
  m.base = nullptr;
  if (m.pages) HeapFree(GetProcessHeap(), 0, m.pages);
  m.pages = nullptr;
}

// Owns a half-loaded module: whatever was set up is released unless the load
// completes and the record moves to the registry.
class PendingModule {
 public:
  PendingModule() noexcept
      : record_(static_cast<ModuleRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ModuleRecord)))) {
    if (record_) record_->tlsIndex = TLS_OUT_OF_INDEXES;
  }
  ~PendingModule() {
    if (!record_) return;
    releaseImage(*record_);
    HeapFree(GetProcessHeap(), 0, record_);
  }
  PendingModule(const PendingModule&) = delete;
  PendingModule& operator=(const PendingModule&) = delete;

  [[nodiscard]] ModuleRecord* get() const noexcept { return record_; }
  [[nodiscard]] ModuleRecord* release() noexcept {
    ModuleRecord* r = record_;
    record_ = nullptr;
    return r;
  }

 private:
  ModuleRecord* record_;
};

// The parsed headers of the source file.
struct Headers {
  IMAGE_FILE_HEADER file{};
  OptionalHeader optional{};
  uint64_t sectionTable = 0;  // file offset of the first section header
  uint64_t headersSize = 0;   // bytes copied to the base
  uint64_t imageSize = 0;

  [[nodiscard]] IMAGE_DATA_DIRECTORY directory(unsigned index) const noexcept {
    if (index >= optional.NumberOfRvaAndSizes || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES) return {};
    return optional.DataDirectory[index];
  }
};

[[nodiscard]] bool parseHeaders(const Bounds& src, Headers& h) noexcept {
  if (src.size < 64) return false;
  WORD mz = 0;
  DWORD lfanew = 0;
  DWORD signature = 0;
  if (!src.read(0, mz) || mz != IMAGE_DOS_SIGNATURE || !src.read(60, lfanew)) return false;
  if (!src.read(lfanew, signature) || signature != IMAGE_NT_SIGNATURE) return false;
  if (!src.read(lfanew + kFileHeaderOffset, h.file)) return false;
  if (h.file.Machine != kMachine || !(h.file.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE)) return false;

  // The optional header may be shorter than the full structure when it lists
  // fewer data directories; the missing ones read as empty.
  const uint64_t optionalAt = uint64_t{lfanew} + kOptionalHeaderOffset;
  const size_t optionalSize = h.file.SizeOfOptionalHeader;
  if (optionalSize < kDirectoriesOffset || !src.contains(optionalAt, optionalSize)) return false;
  memcpy(&h.optional, src.data + optionalAt, optionalSize < sizeof h.optional ? optionalSize : sizeof h.optional);
  if (h.optional.Magic != kOptionalMagic) return false;
  const DWORD listed = static_cast<DWORD>((optionalSize - kDirectoriesOffset) / sizeof(IMAGE_DATA_DIRECTORY));
  if (h.optional.NumberOfRvaAndSizes > listed) h.optional.NumberOfRvaAndSizes = listed;

  h.sectionTable = optionalAt + optionalSize;
  h.headersSize = h.sectionTable + uint64_t{sizeof(IMAGE_SECTION_HEADER)} * h.file.NumberOfSections;
  if (!src.contains(0, h.headersSize)) return false;

  const uint64_t alignment = h.optional.SectionAlignment;
  if (alignment == 0) return false;
  h.imageSize = h.optional.SizeOfImage;
  for (unsigned i = 0; i < h.file.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s{};
    if (!src.read(h.sectionTable + i * uint64_t{sizeof s}, s)) return false;
    const uint64_t extent = s.Misc.VirtualSize > s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
    const uint64_t end = alignUp(uint64_t{s.VirtualAddress} + extent, alignment);
    if (end > h.imageSize) h.imageSize = end;
  }
  // PE images address everything with 32-bit offsets.
  if (h.imageSize == 0 || h.imageSize > 0xFFFFFFFFu) return false;
  return h.headersSize <= h.imageSize;
}

[[nodiscard]] bool copySections(const Bounds& src, const Headers& h, unsigned char* base) noexcept {
  const Bounds image{base, static_cast<size_t>(h.imageSize)};
  for (unsigned i = 0; i < h.file.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s{};
    if (!src.read(h.sectionTable + i * uint64_t{sizeof s}, s)) return false;
    if (s.SizeOfRawData == 0 || s.VirtualAddress == 0) continue;
    if (!src.contains(s.PointerToRawData, s.SizeOfRawData)) return false;
    if (!image.contains(s.VirtualAddress, s.SizeOfRawData)) return false;
    memcpy(base + s.VirtualAddress, src.data + s.PointerToRawData, s.SizeOfRawData);
  }
  return true;
}

[[nodiscard]] uint8_t accessOf(DWORD characteristics) noexcept {
  uint8_t access = 0;
  if (characteristics & IMAGE_SCN_MEM_READ) access |= kRead;
  if (characteristics & IMAGE_SCN_MEM_WRITE) access |= kWrite;
  if (characteristics & IMAGE_SCN_MEM_EXECUTE) access |= kExecute;
  if ((access & kWrite) && (access & kExecute)) access |= kMarkedWritableCode;
  return access;
}

[[nodiscard]] DWORD protectionOf(uint8_t access) noexcept {
  // Writing implies reading: pages cannot be write-only.
  const bool write = access & kWrite;
  const bool read = access & (kRead | kWrite);
  if (access & kExecute) return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
  return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Once relocated and bound, every page gets the access of the sections on it,
// as the system loader gives a mapped image: the headers read-only, code not
// writable, data not executable, pages of no section no access. Discardable
// sections keep their pages like the others, as in user-mode images mapped
// by the system. A page that would need write and execute without a section
// on it asking for both (sections sharing pages) fails the load.
[[nodiscard]] bool protectImage(const Bounds& src, const Headers& h, ModuleRecord& m) noexcept {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const size_t pageSize = system.dwPageSize ? system.dwPageSize : 4096;
  const size_t pageCount = (m.size + pageSize - 1) / pageSize;
  auto* pages = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, pageCount));
  if (!pages) return false;
  const auto mark = [&](uint64_t begin, uint64_t end, uint8_t access) {
    for (uint64_t page = begin / pageSize; page < pageCount && page * pageSize < end; ++page) pages[page] |= access;
  };
  mark(0, h.headersSize, kRead);
  for (unsigned i = 0; i < h.file.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s{};
    if (!src.read(h.sectionTable + i * uint64_t{sizeof s}, s)) {
      HeapFree(GetProcessHeap(), 0, pages);
      return false;
    }
    if (s.VirtualAddress == 0) continue;  // not mapped (see copySections)
    const uint64_t extent = s.Misc.VirtualSize > s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
    if (extent == 0) continue;
    mark(s.VirtualAddress, alignUp(uint64_t{s.VirtualAddress} + extent, h.optional.SectionAlignment),
         accessOf(s.Characteristics));
  }
  bool sound = true;
  for (size_t page = 0; page < pageCount; ++page) {
    const uint8_t a = pages[page];
    if ((a & kWrite) && (a & kExecute) && !(a & kMarkedWritableCode)) sound = false;
  }
  for (size_t first = 0; sound && first < pageCount;) {
    const DWORD protection = protectionOf(pages[first]);
    size_t last = first + 1;
    while (last < pageCount && protectionOf(pages[last]) == protection) ++last;
    DWORD previous = 0;
    sound = VirtualProtect(m.base + first * pageSize, (last - first) * pageSize, protection, &previous) != 0;
    first = last;
  }
  if (!sound) {
    HeapFree(GetProcessHeap(), 0, pages);
    return false;
  }
  m.pages = pages;
  m.pageSize = pageSize;
  FlushInstructionCache(GetCurrentProcess(), m.base, m.size);
  return true;
}

[[nodiscard]] bool relocate(const Headers& h, unsigned char* base) noexcept {
  const IMAGE_DATA_DIRECTORY dir = h.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
  const uintptr_t delta = reinterpret_cast<uintptr_t>(base) - static_cast<uintptr_t>(h.optional.ImageBase);
  if (dir.Size == 0) {
    // Without relocations the image only works at its preferred base.
    return delta == 0 || !(h.file.Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
  }
  const Bounds image{base, static_cast<size_t>(h.imageSize)};
  // A directory that is not inside the image is damage, not "no relocations":
  // code left unrelocated would run with wrong addresses.
  if (!image.contains(dir.VirtualAddress, dir.Size)) return false;
  const uint64_t end = uint64_t{dir.VirtualAddress} + dir.Size;
  uint64_t at = dir.VirtualAddress;
  while (at < end) {
    IMAGE_BASE_RELOCATION block{};
    if (!image.read(at, block)) return false;
    if (block.VirtualAddress == 0) break;
    if (block.SizeOfBlock < sizeof block || !image.contains(at, block.SizeOfBlock)) return false;
    const size_t count = (block.SizeOfBlock - sizeof block) / sizeof(WORD);
    for (size_t i = 0; i < count; ++i) {
      WORD entry = 0;
      (void)image.read(at + sizeof block + i * sizeof(WORD), entry);
      const uint64_t target = uint64_t{block.VirtualAddress} + (entry & 0x0FFF);
      switch (entry >> 12) {
        case IMAGE_REL_BASED_HIGHLOW: {
          DWORD value = 0;
          if (!image.read(target, value)) return false;
          value += static_cast<DWORD>(delta);
          memcpy(base + target, &value, sizeof value);
          break;
        }
#ifdef _WIN64
        case IMAGE_REL_BASED_DIR64: {
          uint64_t value = 0;
          if (!image.read(target, value)) return false;
          value += delta;
          memcpy(base + target, &value, sizeof value);
          break;
        }
#endif
        default:  // padding (ABSOLUTE) and types this loader does not apply
          break;
      }
    }
    at += block.SizeOfBlock;
  }
  return true;
}

[[nodiscard]] FARPROC resolveImport(HMODULE library, const char* libraryName, const char* name, WORD ordinal,
                                    ImportResolver resolver, intptr_t resolverValue) noexcept {
  char ordinalText[8] = {};
  if (!name) std::to_chars(ordinalText, ordinalText + sizeof ordinalText - 1, static_cast<unsigned>(ordinal));
  if (resolver) {
    if (FARPROC p = resolver(libraryName, name ? name : ordinalText, resolverValue)) return p;
  }
  // GetProcAddress(nullptr, ...) would search the program itself; a library
  // that did not load cannot supply anything.
  if (!library) return nullptr;
  return GetProcAddress(library, name ? name : MAKEINTRESOURCEA(ordinal));
}

[[nodiscard]] bool bindImports(const Headers& h, unsigned char* base, ImportResolver resolver,
                               intptr_t resolverValue) noexcept {
  const IMAGE_DATA_DIRECTORY dir = h.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (dir.VirtualAddress == 0) return true;
  const Bounds image{base, static_cast<size_t>(h.imageSize)};
  for (uint64_t at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR d{};
    if (!image.read(at, d)) return false;
    if (d.FirstThunk == 0) return true;
    const char* libraryName = image.text(d.Name);
    if (!d.Name || !libraryName) return false;
    // The libraries stay loaded for the life of the process, as the imports
    // of a module that is freed and loaded again are needed again. They come
    // from the system directory only: the program's own folder may hold
    // anything. Others can be supplied by the resolver.
    const HMODULE library = loadSystemLibrary(libraryName);
    if (!library && !resolver) return false;
    // The lookup table keeps the names even when the address table was bound.
    const uint64_t lookup = d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
    for (uint64_t i = 0;; ++i) {
      uintptr_t thunk = 0;
      const uint64_t slot = uint64_t{d.FirstThunk} + i * sizeof(uintptr_t);
      if (!image.read(lookup + i * sizeof(uintptr_t), thunk) || !image.contains(slot, sizeof(uintptr_t))) return false;
      if (thunk == 0) break;
      const char* name = nullptr;
      if (!(thunk & kOrdinalFlag)) {
        if (!(name = image.text(uint64_t{thunk} + 2))) return false;
      }
      const FARPROC address =
          resolveImport(library, libraryName, name, static_cast<WORD>(thunk & 0xFFFF), resolver, resolverValue);
      if (!address) return false;
      memcpy(base + slot, &address, sizeof address);
    }
  }
}

// Unwind data for the image's functions: without it an exception raised in
// the image, or unwinding through it, would end the process.
[[nodiscard]] bool registerUnwindTable([[maybe_unused]] const Headers& h, [[maybe_unused]] ModuleRecord& m) noexcept {
#ifdef _WIN64
  const IMAGE_DATA_DIRECTORY dir = h.directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION);
  const DWORD count = dir.Size / sizeof(RUNTIME_FUNCTION);
  if (dir.VirtualAddress == 0 || count == 0) return true;
  if (!imageOf(m).contains(dir.VirtualAddress, uint64_t{count} * sizeof(RUNTIME_FUNCTION))) return false;
  auto* table = reinterpret_cast<PRUNTIME_FUNCTION>(m.base + dir.VirtualAddress);
  if (!RtlAddFunctionTable(table, count, reinterpret_cast<DWORD64>(m.base))) return false;
  m.functionTable = table;
#endif
  return true;
}

// Reads the TLS directory, gives the module an index and the loading thread
// its copy of the template. Threads that exist or start later get no copy.
[[nodiscard]] bool setUpTls(const Headers& h, ModuleRecord& m) noexcept {
  const IMAGE_DATA_DIRECTORY dir = h.directory(IMAGE_DIRECTORY_ENTRY_TLS);
  if (dir.VirtualAddress == 0) return true;
  const Bounds image = imageOf(m);
  TlsDirectory tls{};
  if (!image.read(dir.VirtualAddress, tls)) return false;
  const uint64_t baseAddress = reinterpret_cast<uintptr_t>(m.base);
  // The directory holds addresses, already relocated; each must point into the image.
  auto offsetOf = [&](uint64_t address, uint64_t length, uint64_t& offset) {
    if (address < baseAddress) return false;
    offset = address - baseAddress;
    return image.contains(offset, length);
  };
  uint64_t offset = 0;
  if (tls.AddressOfCallBacks) {
    if (!offsetOf(tls.AddressOfCallBacks, sizeof(uintptr_t), offset)) return false;
    m.tlsCallbacks = static_cast<uintptr_t>(tls.AddressOfCallBacks);
  }
  if (tls.EndAddressOfRawData < tls.StartAddressOfRawData) return false;
  const uint64_t templateSize = tls.EndAddressOfRawData - tls.StartAddressOfRawData;
  if (templateSize == 0 && tls.SizeOfZeroFill == 0) return true;
  uint64_t templateAt = 0;
  uint64_t indexAt = 0;
  if (!offsetOf(tls.StartAddressOfRawData, templateSize, templateAt)) return false;
  if (!offsetOf(tls.AddressOfIndex, sizeof(DWORD), indexAt)) return false;
  const uint64_t blockSize = templateSize + tls.SizeOfZeroFill;
  if (blockSize > m.size) return false;

  m.tlsIndex = TlsAlloc();
  if (m.tlsIndex == TLS_OUT_OF_INDEXES) return false;
  m.tlsData = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(blockSize));
  if (!m.tlsData) return false;
  memcpy(m.tlsData, m.base + templateAt, static_cast<size_t>(templateSize));
  memcpy(m.base + indexAt, &m.tlsIndex, sizeof(DWORD));
  return TlsSetValue(m.tlsIndex, m.tlsData) != 0;
}

// The module's detach: entry point first, then the TLS callbacks, as the
// system loader does.
void detach(const ModuleRecord& m) noexcept {
  if (m.entry) m.entry(reinterpret_cast<HINSTANCE>(m.base), DLL_PROCESS_DETACH, nullptr);
  runTlsCallbacks(m, DLL_PROCESS_DETACH);
}

// "LIBRARY.Name" or "LIBRARY.#ordinal": an export that another library supplies.
[[nodiscard]] void* resolveForwarder(const char* forwarder) noexcept {
  char library[MAX_PATH];
  const char* dot = strrchr(forwarder, '.');
  if (!dot || dot == forwarder || static_cast<size_t>(dot - forwarder) + 5 > sizeof library) return nullptr;
  memcpy(library, forwarder, static_cast<size_t>(dot - forwarder));
  memcpy(library + (dot - forwarder), ".dll", 5);
  const HMODULE module = loadSystemLibrary(library);
  if (!module) return nullptr;
  const char* what = dot + 1;
  if (*what == '#') {
    const unsigned long ordinal = strtoul(what + 1, nullptr, 10);
    if (ordinal == 0 || ordinal > 0xFFFF) return nullptr;
    what = MAKEINTRESOURCEA(ordinal);
  }
  return reinterpret_cast<void*>(GetProcAddress(module, what));
}

}  // namespace

void* loadMemoryModule(const void* source, size_t size, ImportResolver resolver, intptr_t resolverValue) noexcept {
  if (!source) return nullptr;
  const Bounds src{static_cast<const unsigned char*>(source), size};
  Headers h;
  if (!parseHeaders(src, h)) return nullptr;

  PendingModule pending;
  ModuleRecord* m = pending.get();
  if (!m) return nullptr;
  m->size = static_cast<size_t>(h.imageSize);
  // Writable while it is put together; protectImage gives each page its
  // final access before any of the image's code runs.
  m->base = static_cast<unsigned char*>(VirtualAlloc(nullptr, m->size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!m->base) return nullptr;
  memcpy(m->base, src.data, static_cast<size_t>(h.headersSize));

  if (!copySections(src, h, m->base)) return nullptr;
  if (!relocate(h, m->base)) return nullptr;
  if (!bindImports(h, m->base, resolver, resolverValue)) return nullptr;
  if (!registerUnwindTable(h, *m)) return nullptr;
  const bool isDll = (h.file.Characteristics & IMAGE_FILE_DLL) != 0;
  if (isDll && !setUpTls(h, *m)) return nullptr;
  // Nothing is written into the image after this; its own code runs after it.
  if (!protectImage(src, h, *m)) return nullptr;

  if (isDll) {
    const DWORD entryRva = h.optional.AddressOfEntryPoint;
    if (entryRva != 0) {
      if (!runnable(*m, reinterpret_cast<uintptr_t>(m->base) + entryRva)) return nullptr;
      m->entry = reinterpret_cast<EntryPoint>(m->base + entryRva);
    }
    runTlsCallbacks(*m, DLL_PROCESS_ATTACH);
    if (m->entry && !m->entry(reinterpret_cast<HINSTANCE>(m->base), DLL_PROCESS_ATTACH, nullptr)) {
      detach(*m);
      return nullptr;
    }
  }

  AcquireSRWLockExclusive(&registryLock);
  m->next = registry;
  registry = pending.release();
  ReleaseSRWLockExclusive(&registryLock);
  return m->base;
}

int freeMemoryModule(void* base) noexcept {
  if (!base) return 0;
  // Unlinked first, so that a second free, or a lookup from the module's own
  // detach code, sees a module that is already gone.
  ModuleRecord* m = nullptr;
  AcquireSRWLockExclusive(&registryLock);
  for (ModuleRecord** link = &registry; *link; link = &(*link)->next) {
    if ((*link)->base == base) {
      m = *link;
      *link = m->next;
      break;
    }
  }
  ReleaseSRWLockExclusive(&registryLock);
  if (!m) return 0;

  detach(*m);
  releaseImage(*m);
  HeapFree(GetProcessHeap(), 0, m);
  return 1;
}

bool isLiveMemoryModule(const void* base) noexcept {
  if (!base) return false;
  AcquireSRWLockShared(&registryLock);
  const bool live = findRecordLocked(base) != nullptr;
  ReleaseSRWLockShared(&registryLock);
  return live;
}

void* findMemoryExport(const void* base, const char* nameOrOrdinal) noexcept {
  if (!base || !nameOrOrdinal) return nullptr;
  const uintptr_t wanted = reinterpret_cast<uintptr_t>(nameOrOrdinal);
  const bool byOrdinal = wanted < 0x10000;

  // Held while the image is read so that no other thread can free it meanwhile.
  AcquireSRWLockShared(&registryLock);
  const ModuleRecord* m = findRecordLocked(base);
  DWORD rva = 0;
  bool forwarded = false;
  char forwarder[MAX_PATH] = {};
  if (m) {
    const Bounds image = imageOf(*m);
    DWORD lfanew = 0;
    IMAGE_DATA_DIRECTORY dir{};
    IMAGE_EXPORT_DIRECTORY exports{};
    const uint64_t directoryAt = kOptionalHeaderOffset + kDirectoriesOffset +
                                 IMAGE_DIRECTORY_ENTRY_EXPORT * sizeof(IMAGE_DATA_DIRECTORY);
    bool ok = image.read(60, lfanew) && image.read(lfanew + directoryAt, dir) && dir.Size != 0 &&
              image.read(dir.VirtualAddress, exports);
    // The index into the function table, or -1 while not found.
    int64_t index = -1;
    if (ok && byOrdinal) {
      if (wanted >= exports.Base && wanted - exports.Base < exports.NumberOfFunctions) index = wanted - exports.Base;
    } else if (ok) {
      for (uint64_t i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        WORD functionIndex = 0;
        if (!image.read(exports.AddressOfNames + i * uint64_t{sizeof(DWORD)}, nameRva) ||
            !image.read(exports.AddressOfNameOrdinals + i * uint64_t{sizeof(WORD)}, functionIndex)) {
          break;
        }
        const char* name = image.text(nameRva);
        if (!name || strcmp(name, nameOrOrdinal) != 0 || functionIndex >= exports.NumberOfFunctions) continue;
        DWORD candidate = 0;
        if (image.read(exports.AddressOfFunctions + uint64_t{functionIndex} * sizeof(DWORD), candidate) &&
            candidate != 0) {
          index = functionIndex;
          break;
        }
      }
    }
    if (index >= 0 && image.read(exports.AddressOfFunctions + uint64_t(index) * sizeof(DWORD), rva) &&
        rva < m->size) {
      // An address inside the export directory is the text of a forwarder.
      forwarded = rva >= dir.VirtualAddress && rva - dir.VirtualAddress < dir.Size;
      if (forwarded) {
        const char* text = image.text(rva);
        if (text && strlen(text) < sizeof forwarder) strcpy(forwarder, text);
      }
    } else {
      rva = 0;
    }
  }
  void* result = (m && rva && !forwarded) ? m->base + rva : nullptr;
  ReleaseSRWLockShared(&registryLock);
  // Loading the forwarder's library runs foreign code: not under the lock.
  if (forwarded && forwarder[0]) return resolveForwarder(forwarder);
  return result;
}

}  // namespace engine
