/*
 * Checks the unpacking of gzip data and the loading of a DLL image from it. The tests pack their
 * own input with zlib, unpack it with engine::gunzip and compare, then damage a sound member in
 * ten ways and expect a refusal each time. The last test packs a real DLL, loads it from memory
 * and calls one of its exports.
 */
#include "engine/services/PackedModule.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/services/MemoryModule.h"
#include "tests/support/TestSupport.h"

namespace {

using Octets = std::vector<uint8_t>;

// One gzip member, as the build's packer writes it.
Octets gzipped(const Octets& content) {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  // The output has room for the worst case, so a single deflate call with Z_FINISH must reach the
  // end of the stream.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Octets out(deflateBound(&stream, static_cast<uLong>(content.size())) + 32);
  stream.next_in = const_cast<Bytef*>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A refusal comes back as an empty vector and looks the same as unpacked empty content, so the
// callers pack at least one byte.
Octets unpacked(const Octets& packed) {
  const engine::UnpackedBytes bytes = engine::gunzip(packed.data(), packed.size());
  return bytes ? Octets(bytes.data(), bytes.data() + bytes.size()) : Octets();
}

// Text that packs well, then bytes that do not.
Octets sample(size_t size) {
  Octets content(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // The index stays below 12 and so never reaches the literal's closing zero.
    content[i] = i < size / 2 ? static_cast<uint8_t>("packed text "[i % 12]) : static_cast<uint8_t>(state >> 24);
  }
  return content;
}

TEST(Gunzip, GivesBackWhatWasPacked) {
  for (size_t size : {size_t{1}, size_t{4096}, size_t{300000}}) {
    const Octets content = sample(size);
    EXPECT_EQ(unpacked(gzipped(content)), content) << size << " bytes";
  }
}

TEST(Gunzip, RefusesAnythingButOneWholeMember) {
  const Octets good = gzipped(sample(20000));
  // The trailer ends with the unpacked size, low byte first. For 20000 (0x4E20) the low byte is
  // 0x20, so adding or taking one needs no carry, and 0x10 in the top byte claims 0x10004E20
  // bytes.
  const auto sizeField = good.size() - 4;
  const struct {
    const char* what;
    std::function<void(Octets&)> damage;
  } cases[] = {
      {"cut short", [](Octets& b) { b.resize(b.size() / 2); }},
      {"without its last byte", [](Octets& b) { b.pop_back(); }},
      {"a flipped bit in the packed data", [](Octets& b) { b[b.size() / 2] ^= 0x10; }},
      {"a wrong check sum", [](Octets& b) { b[b.size() - 8] ^= 1; }},
      {"a size one less", [&](Octets& b) { --b[sizeField]; }},
      {"a size one more", [&](Octets& b) { ++b[sizeField]; }},
      {"a size over the cap", [&](Octets& b) { b[sizeField + 3] = 0x10; }},
      {"a second member after it", [](Octets& b) { const Octets again = b; b.insert(b.end(), again.begin(), again.end()); }},
      {"not gzip", [](Octets& b) { b[0] = 'M'; b[1] = 'Z'; }},
      {"empty", [](Octets& b) { b.clear(); }},
  };
  for (const auto& c : cases) {
    Octets damaged = good;
    c.damage(damaged);
    EXPECT_FALSE(engine::gunzip(damaged.data(), damaged.size())) << c.what;
  }
  EXPECT_FALSE(engine::gunzip(nullptr, good.size()));
}

TEST(Gunzip, TheBytesMoveWithTheirOwner) {
  const Octets packed = gzipped(sample(5000));
  engine::UnpackedBytes first = engine::gunzip(packed.data(), packed.size());
  ASSERT_TRUE(first);
  const uint8_t* data = first.data();
  engine::UnpackedBytes second(std::move(first));
  EXPECT_FALSE(first);
  // The same address shows that the move hands the buffer over without copying it.
  EXPECT_EQ(second.data(), data);
  second = engine::UnpackedBytes();
  EXPECT_FALSE(second);
}

TEST(PackedMemoryModule, APackedImageLoadsAsTheImageItself) {
  const Octets image = testing_support::readFile(testing_support::exeDir() + L"mm_basic.dll");
  ASSERT_FALSE(image.empty());
  Octets packed = gzipped(image);
  void* base = engine::loadPackedMemoryModule(packed.data(), packed.size());
  ASSERT_NE(base, nullptr);
  using Add = int(__cdecl*)(int, int);
  const auto add = reinterpret_cast<Add>(engine::findMemoryExport(base, "addNumbers"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(engine::freeMemoryModule(base), 1);

  packed[packed.size() / 2] ^= 0x10;
  EXPECT_EQ(engine::loadPackedMemoryModule(packed.data(), packed.size()), nullptr);
  EXPECT_EQ(engine::loadPackedMemoryModule(image.data(), image.size()), nullptr) << "an image that is not packed";
}

}  // namespace
