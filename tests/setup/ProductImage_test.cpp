// Both builds of the product are single GUI-subsystem images of their
// architecture that need no DLL of the compiler's runtime beside them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// The fields keep these defaults until inspect has passed its last early return, so a caller must
// test parsed before it trusts the others.
struct ImageFacts {
  bool parsed = false;
  WORD machine = 0;
  WORD subsystem = 0;
  std::vector<std::string> imports;  // lower-case DLL names
};

// Reads the headers and the import directory of a PE file on disk.
ImageFacts inspect(const std::vector<unsigned char>& f) {
  ImageFacts facts;
  // Subtracting instead of adding off and len keeps a huge offset from wrapping round: with 100
  // bytes, off 90 and len 20, 20 <= 10 fails. The first test keeps the subtraction itself from
  // going below zero.
  auto in = [&](size_t off, size_t len) { return off <= f.size() && len <= f.size() - off; };
  if (!in(0, 64) || f[0] != 'M' || f[1] != 'Z') return facts;
  uint32_t pe = 0;
  memcpy(&pe, &f[60], 4);
  if (!in(pe, 24) || memcmp(&f[pe], "PE\0\0", 4) != 0) return facts;
  IMAGE_FILE_HEADER fh;
  memcpy(&fh, &f[pe + 4], sizeof fh);
  const size_t opt = pe + 24;
  WORD magic = 0;
  memcpy(&magic, &f[opt], 2);
  const bool is64 = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  const size_t subsystemAt = opt + 68;
  // The directory table follows wider fields in a 64-bit image, hence 112 instead of 96, while the
  // subsystem sits at 68 in both layouts. The range check below covers that read too, since it
  // lies before the table.
  const size_t dirs = opt + (is64 ? 112 : 96);
  if (!in(dirs, 16 * 8)) return facts;
  facts.machine = fh.Machine;
  memcpy(&facts.subsystem, &f[subsystemAt], 2);
  IMAGE_DATA_DIRECTORY importDir;
  // Each directory entry takes 8 bytes and the import directory is entry 1, so it starts 8 bytes
  // in.
  memcpy(&importDir, &f[dirs + 8], sizeof importDir);
  const size_t sections = opt + fh.SizeOfOptionalHeader;
  // Turns a memory address of the image into a file offset through the section that covers it:
  // address 0x2010 in a section at 0x2000 whose data starts at 0x600 gives 0x610. Zero means no
  // section matched; it cannot be confused with a real result here, because offset 0 holds the MZ
  // header.
  auto toFile = [&](uint32_t rva) -> size_t {
    for (int i = 0; i < fh.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER s;
      if (!in(sections + i * sizeof s, sizeof s)) return 0;
      memcpy(&s, &f[sections + i * sizeof s], sizeof s);
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return 0;
  };
  // An image without imports has address 0, which toFile turns into 0, so the loop never starts.
  // Otherwise a descriptor with a zero Name ends the list.
  for (size_t d = toFile(importDir.VirtualAddress); d && in(d, sizeof(IMAGE_IMPORT_DESCRIPTOR));
       d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR desc;
    memcpy(&desc, &f[d], sizeof desc);
    if (!desc.Name) break;
    const size_t name = toFile(desc.Name);
    std::string dll;
    for (size_t i = name; name && i < f.size() && f[i]; ++i) dll += static_cast<char>(std::tolower(f[i]));
    facts.imports.push_back(dll);
  }
  facts.parsed = true;
  return facts;
}

TEST(ProductImage, BothBuildsAreSelfContainedGuiImagesOfTheirArchitecture) {
  struct Build {
    const wchar_t* arch;
    WORD machine;
  } builds[] = {{L"x64", IMAGE_FILE_MACHINE_AMD64}, {L"x86", IMAGE_FILE_MACHINE_I386}};
  for (const Build& b : builds) {
    const std::wstring path =
        testing_support::exeDir() + L"..\\..\\..\\dist\\" + b.arch + L"\\TamiloSetup.exe";
    ImageFacts facts = inspect(testing_support::readFile(path));
    // Only the x86 build may be absent. It comes second, so the x64 image has been checked in full
    // before the skip leaves the test.
    if (!facts.parsed && std::wstring(b.arch) == L"x86") {
      GTEST_SKIP() << "the i686 build has not been made in this tree (make build-x86)";
    }
    ASSERT_TRUE(facts.parsed);
    EXPECT_EQ(facts.machine, b.machine);
    EXPECT_EQ(facts.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // With no imports the loop below would check nothing and still pass.
    EXPECT_FALSE(facts.imports.empty());
    for (const std::string& dll : facts.imports) {
      // Only DLLs every Windows has: no runtime of the compiler beside the program.
      EXPECT_EQ(dll.find("libstdc++"), std::string::npos) << dll;
      EXPECT_EQ(dll.find("libgcc"), std::string::npos) << dll;
      EXPECT_EQ(dll.find("libwinpthread"), std::string::npos) << dll;
      EXPECT_EQ(dll.find("zlib"), std::string::npos) << dll;
      EXPECT_EQ(dll.find("vavez"), std::string::npos) << dll;
    }
  }
}

}  // namespace
