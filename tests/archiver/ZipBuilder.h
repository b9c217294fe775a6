/*
 * Each added description is turned into a local header followed by its data, while a matching
 * central directory record is collected in a second buffer. Once the entries are written, that
 * buffer is appended and the end record closes the archive. The order of steps within an entry
 * matters: checksum, compression, encryption, then the deliberate damage, so that each defect
 * shows up alone. Building leaves the entries unchanged, so the same builder can be extended and
 * built again.
 */
#pragma once
// Builds ZIP archives in memory for the archiver's tests, including the
// damaged and hostile ones no ordinary tool would write.
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <algorithm>
#include <utility>
#include <vector>

namespace zip_builder {

struct Entry {
  // Covers the common cases; the remaining fields are set on the object before it is passed to
  // add().
  Entry(std::string n, std::string c, bool d = true, bool b = false, std::string p = {})
      : name(std::move(n)), content(std::move(c)), deflate(d), breakCrc(b), password(std::move(p)) {}
  std::string name;
  std::string content;
  bool deflate = true;
  bool breakCrc = false;   // store a CRC that does not match the content
  std::string password;    // traditional encryption when not empty
  std::optional<uint32_t> declaredSize;  // a size to record other than the content's
  size_t cutData = 0;      // bytes dropped from the end of the stored data
  bool utf8Name = false;   // mark the name as UTF-8 (general-purpose flag bit 11)
  // Zero-based; negative means the entry's own header. The index must not exceed this entry's own,
  // because build() looks it up among the offsets recorded so far.
  int sharesHeaderOf = -1; // the central record points at this earlier entry's local header
};

class ZipBuilder {
 public:
  ZipBuilder& add(Entry e) {
    entries_.push_back(std::move(e));
    return *this;
  }
  ZipBuilder& add(const std::string& name, const std::string& content) { return add(Entry{name, content}); }

  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out, central;
    std::vector<uint32_t> offsets;
    for (const Entry& e : entries_) {
      // A trailing slash makes a directory entry, which is stored uncompressed even when deflate
      // is set.
      const bool dir = !e.name.empty() && e.name.back() == '/';
      uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size()));
      std::string data = dir || !e.deflate ? e.content : deflateRaw(e.content);
      if (!e.password.empty()) data = encrypt(data, e.password, crc);
      // Done after encryption, so the password check byte still comes from the true CRC and only
      // the recorded checksum is wrong.
      if (e.breakCrc) crc ^= 0x5A5A5A5A;
      // The min keeps the subtraction from wrapping: cutting 10 bytes from 4 leaves 0. Both
      // headers record the shortened length, so the cut shows only in the data itself.
      data.resize(data.size() - std::min(e.cutData, data.size()));
      const uint32_t size = e.declaredSize.value_or(static_cast<uint32_t>(e.content.size()));
      const uint16_t method = dir || !e.deflate ? 0 : 8;
      const uint16_t flags = static_cast<uint16_t>((e.password.empty() ? 0 : 1) | (e.utf8Name ? 0x800 : 0));
      offsets.push_back(static_cast<uint32_t>(out.size()));
      // An entry that shares a header still writes its own local header and data; only its central
      // record points elsewhere.
      const uint32_t offset = e.sharesHeaderOf >= 0 ? offsets[static_cast<size_t>(e.sharesHeaderOf)] : offsets.back();
      put32(out, 0x04034b50);
      put16(out, 20), put16(out, flags), put16(out, method), put16(out, 0), put16(out, 0x21);
      put32(out, crc), put32(out, static_cast<uint32_t>(data.size())), put32(out, size);
      put16(out, static_cast<uint16_t>(e.name.size())), put16(out, 0);
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), data.begin(), data.end());

      put32(central, 0x02014b50);
      put16(central, 20), put16(central, 20), put16(central, flags), put16(central, method);
      put16(central, 0), put16(central, 0x21);
      put32(central, crc), put32(central, static_cast<uint32_t>(data.size()));
      put32(central, size);
      put16(central, static_cast<uint16_t>(e.name.size())), put16(central, 0), put16(central, 0);
      put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
      central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // Taken before the append, since this is where the central directory starts.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0), put16(out, static_cast<uint16_t>(entries_.size()));
    put16(out, static_cast<uint16_t>(entries_.size()));
    put32(out, static_cast<uint32_t>(central.size())), put32(out, centralOffset), put16(out, 0);
    return out;
  }

 private:
  static void put16(std::vector<uint8_t>& v, uint16_t x) {
    // Low byte first, as ZIP requires: 0x4b50 becomes 50 4B.
    v.push_back(static_cast<uint8_t>(x)), v.push_back(static_cast<uint8_t>(x >> 8));
  }
  static void put32(std::vector<uint8_t>& v, uint32_t x) { put16(v, static_cast<uint16_t>(x)), put16(v, static_cast<uint16_t>(x >> 16)); }

  static std::string deflateRaw(const std::string& in) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, which
    // is what method 8 expects.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized for the worst case so that one Z_FINISH call can complete; trimmed to total_out
    // afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

  // Traditional ZIP encryption with its 12-byte header, the last byte of
  // which is the CRC's high byte (the password check).
  static std::string encrypt(const std::string& data, const std::string& password, uint32_t crc) {
    uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    const z_crc_t* table = get_crc_table();
    auto update = [&](uint8_t b) {
      k[0] = table[(k[0] ^ b) & 0xFF] ^ (k[0] >> 8);
      k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
      k[2] = table[(k[2] ^ (k[1] >> 24)) & 0xFF] ^ (k[2] >> 8);
    };
    for (char c : password) update(static_cast<uint8_t>(c));
    // Fixed filler instead of random bytes keeps the output repeatable. The header makes the
    // result 12 bytes longer than the data, and the recorded compressed size includes it.
    std::string plain(11, '\x42');
    plain += static_cast<char>(crc >> 24);
    plain += data;
    std::string out;
    for (char c : plain) {
      const uint16_t t = static_cast<uint16_t>(k[2] | 2);
      out += static_cast<char>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8));
      // The keys advance on the plain byte, after it was encrypted; a reader recovers that byte
      // first and so stays in step.
      update(static_cast<uint8_t>(c));
    }
    return out;
  }

  std::vector<Entry> entries_;
};

}  // namespace zip_builder
