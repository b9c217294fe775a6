/*
 * Loads DLL fixtures from byte buffers with the engine's own loader and checks that they behave
 * like modules mapped by Windows: relocations, imports, TLS callbacks, entry point, exports, page
 * protection and detach. The usual path is to read a fixture, load it, call its exports by name or
 * ordinal, and free it. Tests of the header checks edit a copy of the file at offsets worked out
 * by Layout and load that copy. Others hand the loader pointers that are freed or never were
 * modules, which it must refuse without reading them.
 */
#include "engine/services/MemoryModule.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/services/CallRoutine.h"
#include "tests/support/TestSupport.h"

namespace {

using Image = std::vector<unsigned char>;

#ifdef _WIN64
using OptionalHeader = IMAGE_OPTIONAL_HEADER64;
// The processor type this build cannot run; the malformed-image test writes it into an otherwise
// good header.
constexpr WORD kOtherMachine = IMAGE_FILE_MACHINE_I386;
#else
using OptionalHeader = IMAGE_OPTIONAL_HEADER32;
constexpr WORD kOtherMachine = IMAGE_FILE_MACHINE_AMD64;
#endif

// EXPECT is used because ASSERT cannot return from a function with a result. Callers that go on to
// parse the bytes therefore check for an empty image themselves.
Image fixture(const wchar_t* name) {
  Image bytes = testing_support::readFile(testing_support::exeDir() + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture";
  return bytes;
}

// File offsets of the headers of a well-formed image, for mutating it.
struct Layout {
  // Filled by a four-byte copy, so the zero initialiser is what clears the upper half in a 64-bit
  // build.
  size_t lfanew = 0;
  size_t fileHeader = 0;
  size_t optional = 0;
  size_t sections = 0;
  WORD sectionCount = 0;

  // Does no bounds checks, so it is meant for undamaged fixtures. Fields are copied out with
  // memcpy because nothing guarantees their alignment in the buffer. Offset 60 is where the DOS
  // header keeps the position of the PE header.
  explicit Layout(const Image& b) {
    memcpy(&lfanew, b.data() + 60, sizeof(DWORD));
    // Skips the four-byte PE signature.
    fileHeader = lfanew + 4;
    optional = fileHeader + sizeof(IMAGE_FILE_HEADER);
    IMAGE_FILE_HEADER fh;
    memcpy(&fh, b.data() + fileHeader, sizeof fh);
    // The section table starts after the optional header's declared size, which need not equal
    // sizeof(OptionalHeader).
    sections = optional + fh.SizeOfOptionalHeader;
    sectionCount = fh.NumberOfSections;
  }
  // Gives the offset of the entry's address field; its size field lies 4 bytes further on, which
  // is why some mutations add 4.
  size_t directory(int index) const {
    return optional + offsetof(OptionalHeader, DataDirectory) + index * sizeof(IMAGE_DATA_DIRECTORY);
  }
  // Takes the bytes again because Layout keeps offsets only, so a layout made from the good image
  // also serves its mutated copies.
  IMAGE_SECTION_HEADER section(const Image& b, int i) const {
    IMAGE_SECTION_HEADER s;
    memcpy(&s, b.data() + sections + i * sizeof s, sizeof s);
    return s;
  }
};

// Callers spell out T because it sets how many bytes are written: a plain 16 deduced as int would
// overwrite four bytes where a WORD field has two. The offset is not checked.
template <typename T>
void put(Image& b, size_t offset, T value) {
  memcpy(b.data() + offset, &value, sizeof value);
}
template <typename T>
T get(const Image& b, size_t offset) {
  T value;
  memcpy(&value, b.data() + offset, sizeof value);
  return value;
}

void* load(const Image& b, engine::ImportResolver resolver = nullptr, intptr_t value = 0) {
  return engine::loadMemoryModule(b.data(), b.size(), resolver, value);
}

// Arguments and result travel as intptr_t, so pointers are cast on the way in and out.
intptr_t call(const void* base, const char* nameOrOrdinal, std::initializer_list<intptr_t> args = {}) {
  const void* address = engine::findMemoryExport(base, nameOrOrdinal);
  EXPECT_NE(address, nullptr) << "export not found";
  return engine::callRoutine(address, args);
}

// Follows the GetProcAddress convention: a value up to 0xFFFF stands in the pointer itself and
// must not be read as text.
const char* ordinal(unsigned n) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(n)); }

// Works on the loaded image, where base plus relative address is the location; Layout's file
// offsets do not apply here. The reference dies with the module.
const IMAGE_EXPORT_DIRECTORY& exportsOf(const void* base) {
  auto* b = static_cast<const unsigned char*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(b + reinterpret_cast<const IMAGE_DOS_HEADER*>(b)->e_lfanew);
  return *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      b + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
}

// The callback is a plain function that cannot capture anything, so what it saw is left in a
// global. Tests reset it before each free they want to observe.
intptr_t detachSeen = 0;
void __cdecl recordDetach(intptr_t value) { detachSeen = value; }

}  // namespace

// The same DLL linked with the default layout and with a section alignment
// larger than a page.
class LoadedFixture : public testing::TestWithParam<const wchar_t*> {};

TEST_P(LoadedFixture, RelocatesBindsAttachesFindsExportsAndDetaches) {
  const Image bytes = fixture(GetParam());
  ASSERT_FALSE(bytes.empty());
  const Layout layout(bytes);
  const auto preferred = get<OptionalHeader>(bytes, layout.optional).ImageBase;

  void* base = load(bytes);
  ASSERT_NE(base, nullptr);
  // At its preferred address an image needs no relocation, and the pointer checks below would then
  // prove nothing.
  ASSERT_NE(reinterpret_cast<uintptr_t>(base), static_cast<uintptr_t>(preferred)) << "must exercise relocation";
  EXPECT_TRUE(engine::isLiveMemoryModule(base));

  EXPECT_EQ(call(base, "attachCountValue"), 1);
  // The entry point must receive the load address as its instance handle.
  EXPECT_EQ(call(base, "attachInstanceValue"), reinterpret_cast<intptr_t>(base));
  EXPECT_STREQ(reinterpret_cast<const char*>(call(base, "attachEvents")), "TE") << "TLS callbacks before the entry";
  // The module's TLS slot holds this thread's copy of the template.
  const auto tlsIndex = static_cast<DWORD>(call(base, "tlsIndexValue"));
  EXPECT_NE(TlsGetValue(tlsIndex), nullptr);
  const auto* text = reinterpret_cast<const char*>(call(base, "relocatedText"));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "relocated");
  EXPECT_GT(reinterpret_cast<uintptr_t>(text), reinterpret_cast<uintptr_t>(base));
  EXPECT_EQ(call(base, "relocatedLength"), 9);
  // A writable array, since the DLL changes the text in place.
  char word[] = "abc";
  EXPECT_EQ(call(base, "upperCaseLength", {reinterpret_cast<intptr_t>(word)}), 3);
  EXPECT_STREQ(word, "ABC");
  EXPECT_EQ(call(base, "addNumbers", {40, 2}), 42);

  // Names match exactly: "AB" is not "A", nor is case ignored.
  EXPECT_EQ(call(base, "A"), 1);
  EXPECT_EQ(call(base, "AB"), 2);
  // Near misses: a longer name, the wrong case, an empty name, a name with no entry and a trailing
  // space. A prefix or case-blind comparison would let some of them through.
  for (const char* absent : {"ABC", "a", "", "hiddenSeven", "addNumbers "}) {
    EXPECT_EQ(engine::findMemoryExport(base, absent), nullptr) << absent;
  }

  const IMAGE_EXPORT_DIRECTORY& exports = exportsOf(base);
  // The literal ordinals below are only right while numbering starts at 1.
  ASSERT_EQ(exports.Base, 1u);
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(exports.Base)), engine::findMemoryExport(base, "addNumbers"));
  EXPECT_EQ(call(base, ordinal(12)), 7);
  EXPECT_EQ(call(base, ordinal(13)), 9);
  // With Base 1 and N functions the valid ordinals are 1 to N, so this asks for N + 1, the first
  // one past the table.
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(exports.Base + exports.NumberOfFunctions)), nullptr);
  // An unused slot holds address 0; adding the base to it would return the start of the headers
  // instead of null.
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(14)), nullptr) << "gap in the ordinals";
  // Ordinal 0 is also a null pointer and lies below Base, where an unsigned subtraction would wrap
  // round to a huge index.
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(0)), nullptr);
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(0xFFFF)), nullptr);

  detachSeen = 0;
  // The log lives in the test's own memory because the module's data is gone by the time it is
  // read.
  char detachEvents[8] = {};
  call(base, "setDetachCallback", {reinterpret_cast<intptr_t>(&recordDetach), 77});
  call(base, "setEventLog", {reinterpret_cast<intptr_t>(detachEvents)});
  EXPECT_EQ(engine::freeMemoryModule(base), 1);
  EXPECT_EQ(detachSeen, 77);
  EXPECT_STREQ(detachEvents, "et") << "the entry point's detach, then the TLS callbacks'";
  EXPECT_FALSE(engine::isLiveMemoryModule(base));
  // base now dangles, so the answer has to come from the loader's record of live modules and not
  // from the memory behind it.
  EXPECT_EQ(engine::findMemoryExport(base, "A"), nullptr);
  EXPECT_EQ(engine::findMemoryExport(base, ordinal(1)), nullptr);

  detachSeen = 0;
  EXPECT_EQ(engine::freeMemoryModule(base), 0);
  EXPECT_EQ(detachSeen, 0) << "a second free must not run the detach again";
}

INSTANTIATE_TEST_SUITE_P(MemoryModule, LoadedFixture, testing::Values(L"mm_basic.dll", L"mm_aligned.dll"));

TEST(MemoryModule, LargeSectionAlignmentFixtureReallyUsesIt) {
  const Image bytes = fixture(L"mm_aligned.dll");
  ASSERT_FALSE(bytes.empty());
  const auto header = get<OptionalHeader>(bytes, Layout(bytes).optional);
  // Guards the parameterised suite: if the fixture were linked with the default alignment, both
  // runs would test the same layout. 0x2000 is 8192 bytes, two 4096-byte pages.
  EXPECT_EQ(header.SectionAlignment, 0x2000u);
  EXPECT_EQ(header.FileAlignment, 0x400u);
}

TEST(MemoryModule, TwoLoadsOfOneImageAreIndependent) {
  const Image bytes = fixture(L"mm_basic.dll");
  void* first = load(bytes);
  void* second = load(bytes);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The count lives in the image's own data. Had the two loads shared it, the second attach would
  // have made it 2.
  EXPECT_EQ(call(second, "attachCountValue"), 1);
  EXPECT_EQ(engine::freeMemoryModule(first), 1);
  EXPECT_TRUE(engine::isLiveMemoryModule(second));
  EXPECT_EQ(call(second, "addNumbers", {1, 2}), 3);
  EXPECT_EQ(engine::freeMemoryModule(second), 1);
}

TEST(MemoryModule, ManyExportsAreFoundByNameAndEveryOrdinal) {
  void* base = load(fixture(L"mm_many.dll"));
  ASSERT_NE(base, nullptr);
  for (int n = 10; n <= 69; ++n) {
    const std::string name = "export" + std::to_string(n);
    EXPECT_EQ(call(base, name.c_str()), n) << name;
  }
  const IMAGE_EXPORT_DIRECTORY& exports = exportsOf(base);
  ASSERT_EQ(exports.NumberOfFunctions, 60u);
  // No link between ordinal and name is assumed. Sixty distinct values between 10 and 69 mean that
  // each function was reached exactly once.
  std::set<intptr_t> values;
  for (DWORD i = 0; i < exports.NumberOfFunctions; ++i) values.insert(call(base, ordinal(exports.Base + i)));
  EXPECT_EQ(values.size(), 60u);
  EXPECT_EQ(*values.begin(), 10);
  EXPECT_EQ(*values.rbegin(), 69);
  EXPECT_EQ(engine::freeMemoryModule(base), 1);
}

TEST(MemoryModule, ExceptionsThrownInsideTheImageAreCaughtThere) {
  void* base = load(fixture(L"mm_throws.dll"));
  ASSERT_NE(base, nullptr);
  // On 64-bit Windows the unwinder finds its way through function tables, and an image the system
  // did not load has to have its own registered. Without that, the throw would end the process
  // instead of reaching the handler.
  EXPECT_EQ(call(base, "throwAndCatch", {21}), 42);
  // The export's result is narrowed to int because the upper half of the returned register need
  // not be sign-extended.
  EXPECT_EQ(static_cast<int>(call(base, "throwAndCatch", {0})), -1);
  EXPECT_EQ(engine::freeMemoryModule(base), 1);
}

TEST(MemoryModule, RefusedAttachFailsTheLoadAfterDetaching) {
  // Passing null deletes the variable, so a mark found later must come from this load.
  SetEnvironmentVariableA("MM_REFUSE_DETACHED", nullptr);
  EXPECT_EQ(load(fixture(L"mm_refuse.dll")), nullptr);
  char mark[4] = {};
  // The mark is left in the environment because after a failed load there is no module to ask. The
  // call returns the length without the terminator, hence 1.
  EXPECT_EQ(GetEnvironmentVariableA("MM_REFUSE_DETACHED", mark, sizeof mark), 1u);
  EXPECT_STREQ(mark, "1");
}

namespace {

// The protection a section's characteristics ask for.
DWORD protectionFor(DWORD characteristics) {
  // Write implies read, since Windows has no write-only pages: a section asking for write alone
  // gets PAGE_READWRITE.
  const bool read = characteristics & (IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE);
  const bool write = characteristics & IMAGE_SCN_MEM_WRITE;
  if (characteristics & IMAGE_SCN_MEM_EXECUTE) {
    return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
  }
  return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Returns 0 when the query fails, which is no protection constant and so cannot match an expected
// one.
DWORD protectionAt(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof info) != sizeof info) return 0;
  return info.Protect;
}

// Section names fill up to eight bytes and have no terminator when all are used, hence the bounded
// comparison. Returns -1 when no section has the name.
int sectionIndex(const Image& b, const Layout& l, const char* name) {
  for (WORD i = 0; i < l.sectionCount; ++i) {
    if (strncmp(reinterpret_cast<const char*>(l.section(b, i).Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0) return i;
  }
  return -1;
}

}  // namespace

TEST(MemoryModule, EachSectionGetsTheProtectionItsCharacteristicsAskFor) {
  for (const wchar_t* name : {L"mm_basic.dll", L"mm_aligned.dll", L"vavez.dll"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const Image bytes = fixture(name);
    ASSERT_FALSE(bytes.empty());
    const Layout l(bytes);
    auto* base = static_cast<unsigned char*>(load(bytes));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(protectionAt(base), static_cast<DWORD>(PAGE_READONLY)) << "headers";
    bool anyDiscardable = false;
    for (WORD i = 0; i < l.sectionCount; ++i) {
      const IMAGE_SECTION_HEADER s = l.section(bytes, i);
      const std::string section(reinterpret_cast<const char*>(s.Name), strnlen(reinterpret_cast<const char*>(s.Name), 8));
      anyDiscardable |= (s.Characteristics & IMAGE_SCN_MEM_DISCARDABLE) != 0;
      EXPECT_EQ(protectionAt(base + s.VirtualAddress), protectionFor(s.Characteristics)) << section;
      // Catches a loader that simply leaves its working pages writable and executable, which none
      // of these fixtures asks for.
      EXPECT_NE(protectionAt(base + s.VirtualAddress), static_cast<DWORD>(PAGE_EXECUTE_READWRITE)) << section;
    }
    EXPECT_TRUE(anyDiscardable) << "the relocations are discardable and keep their pages, read-only";
    EXPECT_EQ(engine::freeMemoryModule(base), 1);
  }
}

TEST(MemoryModule, EveryCombinationOfAccessIsGivenAsAsked) {
  const Image good = fixture(L"mm_sections.dll");
  ASSERT_FALSE(good.empty());
  const Layout l(good);
  const int probe = sectionIndex(good, l, ".probe");
  ASSERT_GE(probe, 0);
  const size_t characteristicsAt =
      l.sections + probe * sizeof(IMAGE_SECTION_HEADER) + offsetof(IMAGE_SECTION_HEADER, Characteristics);
  // Keeps the bits that do not concern access and clears the rest, so that each case sets exactly
  // what it lists.
  const DWORD kept = get<DWORD>(good, characteristicsAt) & ~(IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE |
                                                              IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_DISCARDABLE);
  struct Case {
    DWORD access;
    DWORD protection;
  };
  const Case cases[] = {
      {0, PAGE_NOACCESS},
      {IMAGE_SCN_MEM_READ, PAGE_READONLY},
      {IMAGE_SCN_MEM_WRITE, PAGE_READWRITE},
      {IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE, PAGE_READWRITE},
      {IMAGE_SCN_MEM_EXECUTE, PAGE_EXECUTE},
      {IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ, PAGE_EXECUTE_READ},
      {IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_WRITE, PAGE_EXECUTE_READWRITE},
      {IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE, PAGE_EXECUTE_READWRITE},
      {IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_DISCARDABLE, PAGE_READONLY},
      {IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_DISCARDABLE, PAGE_READWRITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    Image bytes = good;
    // Only the header field changes, and the image's checksum is not renewed, so the loader must
    // not insist on a matching one.
    put<DWORD>(bytes, characteristicsAt, kept | c.access);
    auto* base = static_cast<unsigned char*>(load(bytes));
    ASSERT_NE(base, nullptr);
    const IMAGE_SECTION_HEADER s = l.section(bytes, probe);
    EXPECT_EQ(protectionAt(base + s.VirtualAddress), c.protection);
    // Protection belongs to pages, not sections; a loader that changed only the first page would
    // pass the line above and fail here.
    EXPECT_EQ(protectionAt(base + s.VirtualAddress + s.Misc.VirtualSize - 1), c.protection) << "its last page";
    // The rest of the image is as before, and its code runs.
    EXPECT_EQ(protectionAt(base), static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(call(base, "probeSize"), 8192);
    EXPECT_EQ(engine::freeMemoryModule(base), 1);
  }
}

TEST(MemoryModule, ImportsComeFromTheSystemDirectoryNotTheProgramsFolder) {
  // The library the fixture imports, planted beside the test executable.
  const std::wstring beside = testing_support::exeDir() + L"mm_absent.dll";
  // FALSE lets the copy overwrite a file left behind by an interrupted run.
  ASSERT_TRUE(CopyFileW((testing_support::exeDir() + L"..\\not-on-path\\mm_absent.dll").c_str(), beside.c_str(), FALSE));
  void* base = load(fixture(L"mm_needs_absent.dll"));
  EXPECT_EQ(base, nullptr) << "mm_absent.dll was taken from the program's folder";
  if (base) engine::freeMemoryModule(base);
  // A DLL that is still mapped cannot be deleted. GetModuleHandleW adds no reference, so this
  // gives back the one taken by the loader.
  if (HMODULE taken = GetModuleHandleW(L"mm_absent.dll")) FreeLibrary(taken);
  // The copy has to go: the resolver test expects the same fixture to fail to load when nothing
  // supplies this library.
  EXPECT_TRUE(DeleteFileW(beside.c_str()));
}

namespace {

struct ResolverLog {
  std::vector<std::string> calls;
  intptr_t value = 0;
};

int __cdecl standInByName(int x) { return x * 3; }
int __cdecl standInByOrdinal(int x) { return x + 1000; }

// value carries the address of the test's ResolverLog, passed through the loader untouched.
// Library names are compared without regard to case, as Windows does.
FARPROC __stdcall resolveAbsent(const char* library, const char* procedure, intptr_t value) {
  auto* log = reinterpret_cast<ResolverLog*>(value);
  if (lstrcmpiA(library, "mm_absent.dll") != 0) return nullptr;  // the others from the system
  // Logged after the library check, so the list holds requests for mm_absent.dll only, including
  // any that are then turned down.
  log->calls.push_back(procedure);
  if (strcmp(procedure, "absentByName") == 0) return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&standInByName));
  // An import by ordinal arrives as decimal text, not as a number packed into the pointer.
  if (strcmp(procedure, "7") == 0) return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&standInByOrdinal));
  return nullptr;
}

FARPROC __stdcall resolveNothing(const char*, const char*, intptr_t) { return nullptr; }

}  // namespace

TEST(MemoryModule, ResolverSuppliesImportsByNameAndByOrdinalText) {
  const Image bytes = fixture(L"mm_needs_absent.dll");
  EXPECT_EQ(load(bytes), nullptr) << "the library is not on the search path";
  EXPECT_EQ(load(bytes, &resolveNothing), nullptr);

  ResolverLog log;
  void* base = load(bytes, &resolveAbsent, reinterpret_cast<intptr_t>(&log));
  ASSERT_NE(base, nullptr);
  // Comparing the whole list also checks the order and that each import was asked for once.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"absentByName", "7"}));
  // standInByName(4) is 12, which counts a hundredfold as 1200; standInByOrdinal(5) adds 1005, for
  // 2205 in all. Swapped bindings would give another sum.
  EXPECT_EQ(call(base, "callAbsent", {4}), 4 * 3 * 100 + 1005);
  EXPECT_EQ(engine::freeMemoryModule(base), 1);
}

TEST(MemoryModule, AnythingThatIsNotALiveModuleIsRefused) {
  // A copy of real headers that merely looks like a module.
  Image lookalike = fixture(L"mm_basic.dll");
  ASSERT_FALSE(lookalike.empty());
  int local = 0;
  // The pointers are valid headers in ordinary memory, a stack variable, null and a low address
  // that is not mapped. Reading through the last would fault, so the loader must decide before it
  // touches the memory.
  for (void* p : {static_cast<void*>(lookalike.data()), static_cast<void*>(&local), static_cast<void*>(nullptr),
                  reinterpret_cast<void*>(uintptr_t{0x1000})}) {
    EXPECT_EQ(engine::freeMemoryModule(p), 0);
    EXPECT_FALSE(engine::isLiveMemoryModule(p));
    EXPECT_EQ(engine::findMemoryExport(p, "A"), nullptr);
    EXPECT_EQ(engine::findMemoryExport(p, ordinal(1)), nullptr);
  }
  EXPECT_EQ(engine::loadMemoryModule(nullptr, 4096), nullptr);
}

TEST(MemoryModule, MalformedImagesAreRefused) {
  const Image good = fixture(L"mm_basic.dll");
  ASSERT_FALSE(good.empty());
  const Layout l(good);
  void* unmutated = load(good);
  ASSERT_NE(unmutated, nullptr) << "the mutations below must be what breaks the image";
  EXPECT_EQ(engine::freeMemoryModule(unmutated), 1);

  // Cutting the file halfway through this section's data leaves the headers whole, so just the
  // check of section data against file size can notice.
  const IMAGE_SECTION_HEADER last = l.section(good, l.sectionCount - 1);
  struct Case {
    const char* what;
    // A std::function, because some mutations capture the layout or the last section and so do not
    // convert to a plain function pointer.
    std::function<void(Image&)> mutate;
  };
  const Case cases[] = {
      {"shorter than a DOS header", [](Image& b) { b.resize(63); }},
      {"empty", [](Image& b) { b.clear(); }},
      {"no MZ", [](Image& b) { b[1] = 'Q'; }},
      {"no PE", [&](Image& b) { b[l.lfanew + 1] = 'Q'; }},
      {"e_lfanew past the end", [](Image& b) { put<DWORD>(b, 60, static_cast<DWORD>(b.size())); }},
      {"e_lfanew wraps around", [](Image& b) { put<DWORD>(b, 60, 0xFFFFFFF8u); }},
      {"truncated optional header", [&](Image& b) { b.resize(l.optional + 100); }},
      {"truncated section table", [&](Image& b) { b.resize(l.sections + 40 * l.sectionCount - 1); }},
      {"truncated section data", [&](Image& b) { b.resize(last.PointerToRawData + last.SizeOfRawData / 2); }},
      {"section data beyond the file", [&](Image& b) {
         // Close to the 32-bit limit, so that offset plus size wraps: 0xFFFFFF00 + 0x200 becomes
         // 0x100, which looks as if it lay inside the file.
         put<DWORD>(b, l.sections + offsetof(IMAGE_SECTION_HEADER, PointerToRawData), 0xFFFFFF00u);
       }},
      {"not an executable image", [&](Image& b) {
         put<WORD>(b, l.fileHeader + offsetof(IMAGE_FILE_HEADER, Characteristics),
                   get<WORD>(b, l.fileHeader + offsetof(IMAGE_FILE_HEADER, Characteristics)) &
                       ~IMAGE_FILE_EXECUTABLE_IMAGE);
       }},
      {"other machine type", [&](Image& b) {
         put<WORD>(b, l.fileHeader + offsetof(IMAGE_FILE_HEADER, Machine), kOtherMachine);
       }},
      {"section alignment 0", [&](Image& b) {
         put<DWORD>(b, l.optional + offsetof(OptionalHeader, SectionAlignment), 0);
       }},
      {"optional header shorter than its fixed part", [&](Image& b) {
         // 16 bytes cannot hold the fixed fields, and the value also moves the place where the
         // section table is looked for.
         put<WORD>(b, l.fileHeader + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader), 16);
       }},
      {"import directory outside the image", [&](Image& b) {
         put<DWORD>(b, l.directory(IMAGE_DIRECTORY_ENTRY_IMPORT), 0x7FFFFFF0u);
       }},
      // No TLS and no entry point: only the relocation check can refuse it.
      {"relocation directory outside the image", [&](Image& b) {
         put<DWORD>(b, l.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC), 0x7FFFFFF0u);
         put<IMAGE_DATA_DIRECTORY>(b, l.directory(IMAGE_DIRECTORY_ENTRY_TLS), {});
         put<DWORD>(b, l.optional + offsetof(OptionalHeader, AddressOfEntryPoint), 0);
       }},
      {"relocation directory running past the image", [&](Image& b) {
         // Changes the directory's size and leaves its address valid, so checking the start alone
         // is not enough.
         put<DWORD>(b, l.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC) + 4, 0x7FFFFFF0u);
         put<IMAGE_DATA_DIRECTORY>(b, l.directory(IMAGE_DIRECTORY_ENTRY_TLS), {});
         put<DWORD>(b, l.optional + offsetof(OptionalHeader, AddressOfEntryPoint), 0);
       }},
      {"relocation block outside the image", [&](Image& b) {
         // The directory gives a relative address, but the edit is made in the file. The section
         // holding it supplies the translation: raw offset plus the distance from the section's
         // start. With a section at 0x5000 stored at 0x2400, address 0x5000 is file offset 0x2400,
         // and the block's size field is at 0x2404.
         const DWORD rva = get<DWORD>(b, l.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC));
         for (WORD i = 0; i < l.sectionCount; ++i) {
           const IMAGE_SECTION_HEADER s = l.section(b, i);
           if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
             put<DWORD>(b, s.PointerToRawData + (rva - s.VirtualAddress) + 4, 0x7FFFFFF0u);  // SizeOfBlock
           }
         }
       }},
      {"import that cannot be resolved", [](Image& b) {
         const char name[] = "CharUpperA";
         // sizeof name counts the terminator, so only the complete import name matches and not the
         // beginning of a longer one.
         auto at = std::search(b.begin(), b.end(), name, name + sizeof name);
         // Returns from this lambda only; the test then goes on and loads the unchanged copy,
         // which is reported as well.
         ASSERT_NE(at, b.end());
         *(at + 4) = 'Q';
       }},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that one mutation cannot be the reason another is refused.
    Image bad = good;
    c.mutate(bad);
    void* base = load(bad);
    EXPECT_EQ(base, nullptr) << c.what;
    if (base) engine::freeMemoryModule(base);
  }
}

// Random damage anywhere in the file, weighted toward the headers. The entry
// point and the TLS directory are kept empty so that no damaged code runs:
// only the loader's own reading is under test.
TEST(MemoryModule, RandomlyDamagedImagesNeverFault) {
  const Image good = fixture(L"mm_basic.dll");
  ASSERT_FALSE(good.empty());
  const Layout l(good);
  // Everything up to the end of the section table, whose entries are 40 bytes each.
  const size_t headers = l.sections + 40 * l.sectionCount;
  // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
  std::mt19937 random(20240611);
  int loaded = 0;
  for (int round = 0; round < 400; ++round) {
    Image bad = good;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // Three changes in four fall within the headers, the rest anywhere in the file.
      const size_t span = (random() % 4) ? headers : bad.size();
      bad[random() % span] = static_cast<unsigned char>(random());
    }
    // Restored first, because the two repairs below use offsets based on it. With a moved PE
    // header the loader would read its entry point and TLS directory from somewhere else.
    put<DWORD>(bad, 60, static_cast<DWORD>(l.lfanew));
    put<DWORD>(bad, l.optional + offsetof(OptionalHeader, AddressOfEntryPoint), 0);
    put<IMAGE_DATA_DIRECTORY>(bad, l.directory(IMAGE_DIRECTORY_ENTRY_TLS), {});
    // One image in five is also cut short, possibly to nothing. This comes after the repairs
    // because they write at offsets a shorter buffer might not have.
    if (random() % 5 == 0) bad.resize(random() % bad.size());

    void* base = load(bad);
    // Refusing a damaged image is a valid outcome; the lookups below are for those that were
    // accepted.
    if (!base) continue;
    ++loaded;
    EXPECT_TRUE(engine::isLiveMemoryModule(base));
    (void)engine::findMemoryExport(base, "addNumbers");
    (void)engine::findMemoryExport(base, "nothing");
    // The export tables may be damaged too, so what the lookups find does not matter, only that
    // they return.
    for (unsigned n = 0; n < 16; ++n) (void)engine::findMemoryExport(base, ordinal(n));
    EXPECT_EQ(engine::freeMemoryModule(base), 1);
  }
  EXPECT_GT(loaded, 0) << "some damage is harmless; none loading means the check is too strict";
}

TEST(MemoryModule, HelperLibraryLoadsFromMemoryAndItsOrdinalsAreFound) {
  void* base = load(fixture(L"vavez.dll"));
  ASSERT_NE(base, nullptr);
  const unsigned present[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x0b, 0x0c, 0x11,
                              0x12, 0x13, 0x14, 0x15, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d,
                              0x1e, 0x1f, 0x20, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
  for (unsigned n : present) EXPECT_NE(engine::findMemoryExport(base, ordinal(n)), nullptr) << n;
  // 0 and 0x29 lie just outside the range of ordinals, the others are gaps inside it.
  for (unsigned n : {0x00u, 0x08u, 0x0au, 0x10u, 0x16u, 0x21u, 0x29u}) {
    EXPECT_EQ(engine::findMemoryExport(base, ordinal(n)), nullptr) << n;
  }
  // Whatever the hash table call returns today, it must return.
  (void)engine::callRoutine(engine::findMemoryExport(base, ordinal(0x12)), {0});
  EXPECT_EQ(engine::freeMemoryModule(base), 1);
  EXPECT_EQ(engine::freeMemoryModule(base), 0);
}
