/*
 * Checks how a text reference is classified and turned into bytes. referenceKind sorts a string
 * into byte list, named resource, file path, address or none, and resolveReference then yields the
 * bytes. Names go through a loader callback, played here by testLoader, while byte lists and files
 * resolve with a null loader. Whatever cannot be resolved is expected to come back as an empty
 * vector.
 */
#include "engine/services/ResourceReference.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

using ByteVector = std::vector<uint8_t>;

std::string tempFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// A loader that knows one name and hands out a heap block the engine frees
// when asked (the count 8 bytes in, the data after it).
intptr_t WINAPI testLoader(const char* name, int* freeIt) {
  if (std::strcmp(name, "logo") != 0 && std::strcmp(name, "kept") != 0) return 0;
  // Static storage, so freeIt stays untouched for this name; only the heap block below sets it.
  // Both blocks have an 8-byte header whose second 32-bit word is the data length, here 2.
  static uint8_t kept[8 + 2] = {1, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'};
  if (std::strcmp(name, "kept") == 0) return reinterpret_cast<intptr_t>(kept + 8);
  auto* block = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, 8 + 3));
  const uint32_t words[2] = {1, 3};
  std::memcpy(block, words, 8);
  std::memcpy(block + 8, "abc", 3);
  *freeIt = 1;
  // The caller gets the address of the data, not of the block, so the length lies 4 bytes before
  // the pointer and the allocation starts 8 bytes before it.
  return reinterpret_cast<intptr_t>(block + 8);
}

}  // namespace

TEST(ResourceReference, PrefixesHaveTheMarkingChecksums) {
  EXPECT_EQ(upperCrc32("@USER"), kResourceNameCrc);
  EXPECT_EQ(upperCrc32("@FILE"), kFilePathCrc);
  EXPECT_EQ(upperCrc32("@URL"), kAddressCrc);
  // Lower case must give the same checksum, which is what lets "@file" and "@Url" below match.
  EXPECT_EQ(upperCrc32("@user"), kResourceNameCrc);
  const struct {
    const char* text;
    ReferenceKind kind;
  } cases[] = {
      {"{1,2}", ReferenceKind::ByteList},       {"@USER:logo", ReferenceKind::ResourceName},
      {"@file:c:\\a.png", ReferenceKind::FilePath}, {"@Url:http://x", ReferenceKind::Address},
      {"@USE", ReferenceKind::None},             {"USER:logo", ReferenceKind::None},
      {"", ReferenceKind::None},                 {"c:\\a.png", ReferenceKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(referenceKind(c.text), c.kind) << c.text;
}

TEST(ResourceReference, ByteListsGiveTheirBytes) {
  const struct {
    const char* text;
    ByteVector bytes;
  } cases[] = {
      {"{65,66.67}", {65, 66, 67}},
      {"{300}", {44}},
      {"{}", {}},
      {"{ }", {}},
      {"{ 1 , 2 }", {1, 2}},
      {"{1,,2}", {1, 0, 2}},
      {"{1,2", {1, 2}},
      {"{-1}", {255}},
      {"{99999999999999999999}", {255}},  // 10^20 - 1 modulo 256
  };
  // Values wrap modulo 256: 300 - 256 = 44, and -1 becomes 255. A dot separates like a comma, an
  // empty item between commas counts as 0, and a missing closing brace still ends the list.
  for (const auto& c : cases) EXPECT_EQ(parseByteList(c.text), c.bytes) << c.text;
  std::string big = "{";
  for (int i = 0; i < 500000; ++i) big += "7,";
  big += "7}";
  // 500000 items from the loop plus the last one make 500001, so a long list must not be cut
  // short.
  const ByteVector many = resolveReference(big, nullptr);
  EXPECT_EQ(many.size(), 500001u);
  EXPECT_EQ(many.back(), 7);
}

TEST(ResourceReference, NamesGoThroughTheLoaderAndFilesAreReadWhole) {
  EXPECT_EQ(resolveReference("@USER:logo", &testLoader), (ByteVector{'a', 'b', 'c'}));
  EXPECT_EQ(resolveReference("@USER:kept", &testLoader), (ByteVector{'o', 'k'}));
  EXPECT_TRUE(resolveReference("@USER:unknown", &testLoader).empty());
  // The same name that resolved above gives nothing once there is no loader to ask.
  EXPECT_TRUE(resolveReference("@USER:logo", nullptr).empty());
  EXPECT_TRUE(resolveReference("@URL:http://example.invalid/logo.png", &testLoader).empty());
  EXPECT_TRUE(resolveReference("logo", &testLoader).empty());

  const std::string path = tempFile("resref-file.bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The length is passed explicitly because the third byte is zero; reading the file as a C string
  // would lose the 3.
  std::fwrite("\x01\x02\x00\x03", 1, 4, f);
  std::fclose(f);
  EXPECT_EQ(resolveReference("@FILE:" + path, nullptr), (ByteVector{1, 2, 0, 3}));
  // The character after the prefix need not be a colon.
  EXPECT_EQ(resolveReference("@file|" + path, nullptr), (ByteVector{1, 2, 0, 3}));

  // Locked by a writer that shares nothing: no bytes.
  HANDLE locked = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(resolveReference("@FILE:" + path, nullptr).empty());
  CloseHandle(locked);
  // The handle is closed first, since a file opened without sharing cannot be deleted; the next
  // check then covers a missing file.
  std::remove(path.c_str());
  EXPECT_TRUE(resolveReference("@FILE:" + path, nullptr).empty());
  EXPECT_TRUE(resolveReference("@FILE:", nullptr).empty());
}
