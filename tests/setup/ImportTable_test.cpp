// What the shipped images import. A DLL imported statically is looked up
// before the program's first line runs, in the program's folder first,
// unless Windows maps it from its KnownDLLs list; so the programs import
// only DLLs that every supported Windows lists there, and load the others
// from the system directory themselves (delay-loaded after restricting the
// search). Checked on the files as built: TamiloSetup.exe and Gallery.exe,
// and the archiver and helper library exactly as TamiloSetup.exe carries
// them, for each architecture whose build is present.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/services/PackedModule.h"
#include "resources/ResourceIds.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// On the KnownDLLs list of Windows 7 through 11 (ntdll is mapped into every
// process before anything else).
const std::set<std::string> kKnownDlls = {
    "kernel32.dll", "user32.dll",  "gdi32.dll", "advapi32.dll", "shell32.dll",  "ole32.dll",   "oleaut32.dll",
    "comdlg32.dll", "shlwapi.dll", "imm32.dll", "msvcrt.dll",   "ntdll.dll",    "rpcrt4.dll",  "setupapi.dll",
    "ws2_32.dll",
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

template <typename T>
bool readAt(const Bytes& b, size_t offset, T& out) {
  if (offset > b.size() || sizeof(T) > b.size() - offset) return false;
  memcpy(&out, b.data() + offset, sizeof(T));
  return true;
}

// The DLL names of a PE file's import directory, read from the file's own
// layout. `ok` is false when the file is not a PE image or the table is cut
// short.
struct ImportNames {
  bool ok = false;
  std::vector<std::string> imported;
};

ImportNames importsOf(const Bytes& b) {
  ImportNames result;
  DWORD lfanew = 0;
  IMAGE_FILE_HEADER file{};
  WORD magic = 0;
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z' || !readAt(b, 60, lfanew) ||
      !readAt(b, size_t{lfanew} + 4, file) || !readAt(b, size_t{lfanew} + 24, magic)) {
    return result;
  }
  const size_t optional = size_t{lfanew} + 24;
  const size_t directories = optional + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 112 : 96);
  const size_t sections = optional + file.SizeOfOptionalHeader;
  auto offsetOf = [&](DWORD rva, size_t& offset) {
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER s{};
      if (!readAt(b, sections + i * sizeof s, s)) return false;
      const DWORD extent = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < extent) {
        offset = s.PointerToRawData + (rva - s.VirtualAddress);
        return rva - s.VirtualAddress < s.SizeOfRawData;
      }
    }
    return false;
  };
  auto nameAt = [&](DWORD rva, std::string& name) {
    size_t at = 0;
    if (!offsetOf(rva, at)) return false;
    const auto* start = reinterpret_cast<const char*>(b.data() + at);
    const auto* end = static_cast<const char*>(memchr(start, 0, b.size() - at));
    if (!end) return false;
    name.assign(start, end);
    return true;
  };

  IMAGE_DATA_DIRECTORY imports{};
  if (!readAt(b, directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof imports, imports)) return result;
  if (imports.VirtualAddress) {
    size_t at = 0;
    if (!offsetOf(imports.VirtualAddress, at)) return result;
    for (IMAGE_IMPORT_DESCRIPTOR d{}; readAt(b, at, d) && d.Name; at += sizeof d) {
      std::string name;
      if (!nameAt(d.Name, name)) return result;
      result.imported.push_back(name);
    }
  }
  result.ok = true;
  return result;
}

// A resource of TamiloSetup.exe, as it is carried.
Bytes carried(const std::wstring& setup, int id) {
  HMODULE image = LoadLibraryExW(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!image) return {};
  Bytes bytes;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_RCDATA))) {
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(image, found)));
    if (data) bytes.assign(data, data + SizeofResource(image, found));
  }
  FreeLibrary(image);
  return bytes;
}

// The helper library TamiloSetup.exe carries, unpacked as the setup unpacks it.
Bytes carriedHelper(const std::wstring& setup) {
  const Bytes packed = carried(setup, IDR_HELPER_DLL);
  const engine::UnpackedBytes image = engine::gunzip(packed.data(), packed.size());
  return image ? Bytes(image.data(), image.data() + image.size()) : Bytes();
}

struct Shipped {
  std::wstring what;
  Bytes bytes;
};

// Everything shipped for one architecture; empty when that build is absent.
std::vector<Shipped> shippedFor(const wchar_t* arch) {
  const std::wstring dist = testing_support::exeDir() + L"..\\..\\..\\dist\\" + arch + L"\\";
  const std::wstring setup = dist + L"TamiloSetup.exe";
  if (GetFileAttributesW(setup.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  return {
      {setup, testing_support::readFile(setup)},
      {dist + L"Gallery.exe", testing_support::readFile(dist + L"Gallery.exe")},
      {setup + L" (rarshow.exe)", carried(setup, IDR_ARCHIVER)},
      {setup + L" (vavez.dll)", carriedHelper(setup)},
  };
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(ImportTable, ShippedImagesImportOnlyKnownDlls) {
  const std::vector<Shipped> x64 = shippedFor(L"x64");
  ASSERT_FALSE(x64.empty()) << "build dist/x64 first";
  std::vector<Shipped> all = x64;
  for (Shipped& s : shippedFor(L"x86")) all.push_back(std::move(s));

  for (const Shipped& image : all) {
    SCOPED_TRACE(narrow(image.what));
    ASSERT_FALSE(image.bytes.empty());
    const ImportNames names = importsOf(image.bytes);
    ASSERT_TRUE(names.ok);
    EXPECT_FALSE(names.imported.empty());
    for (const std::string& dll : names.imported) {
      EXPECT_TRUE(kKnownDlls.count(lower(dll))) << dll << " is imported statically";
    }
  }
}

// The shell library is known but heavy to map: the setup binds its few
// functions when first called, so that it is not mapped before the wizard's
// first frame. Only the setup programs are held to this.
TEST(ImportTable, TheSetupLeavesTheShellLibraryToItsFirstCall) {
  for (const wchar_t* arch : {L"x64", L"x86"}) {
    const std::vector<Shipped> shipped = shippedFor(arch);
    if (shipped.empty()) continue;
    const Shipped& setup = shipped.front();
    SCOPED_TRACE(narrow(setup.what));
    const ImportNames names = importsOf(setup.bytes);
    ASSERT_TRUE(names.ok);
    for (const std::string& dll : names.imported) EXPECT_NE(lower(dll), "shell32.dll");
  }
}

}  // namespace
