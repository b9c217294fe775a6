// Writes the benchmark client: a stand-in for the real Tamilo client of its
// size and make-up (about 9 MB in a little over 300 files in folders), so
// that extraction and installation can be measured on something like what
// users install. The small sample client under payload/tamilo stays what the
// tests carry.
//
// Every byte follows from the seed, so two builds pack the same files:
//   - pictures and sounds: a plausible header, then random bytes, as data
//     that is already compressed does not shrink any further;
//   - text (settings, scripts, translations, descriptions): lines made of a
//     small vocabulary, which deflate packs to about a quarter;
//   - programs and libraries: an executable header, code-like bytes drawn
//     mostly from a few common values, zero padding and string tables, which
//     pack to about half.
//
// A tool for the build host, not for Windows: built with the host compiler
// when the benchmark is built.
//
//   MakeBenchClient OUTPUT_FOLDER [SEED]
// writes OUTPUT_FOLDER/tamilo/... and prints the number of files and bytes.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every host.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  uint32_t between(uint32_t low, uint32_t high) { return low + static_cast<uint32_t>(next() % (high - low + 1)); }

 private:
  uint64_t state_;
};

using Bytes = std::vector<uint8_t>;

void put(Bytes& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
}
void put32be(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void put32le(Bytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void put16le(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void putRandom(Bytes& out, Random& random, size_t n) {
  while (n > 0) {
    uint64_t v = random.next();
    for (int i = 0; i < 8 && n > 0; ++i, --n, v >>= 8) out.push_back(static_cast<uint8_t>(v));
  }
}

uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG: signature, header chunk, one data chunk of random bytes, end chunk.
Bytes picturePng(Random& random, size_t size) {
  Bytes out;
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(signature, signature + sizeof signature);
  auto chunk = [&](const char* type, const Bytes& body) {
    put32be(out, static_cast<uint32_t>(body.size()));
    const size_t at = out.size();
    put(out, type);
    out.insert(out.end(), body.begin(), body.end());
    put32be(out, crc32(out.data() + at, out.size() - at));
  };
  Bytes header;
  put32be(header, random.between(16, 1024));
  put32be(header, random.between(16, 768));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", header);
  Bytes data;
  const size_t fixed = out.size() + 12 + 12;
  putRandom(data, random, size > fixed ? size - fixed : 16);
  chunk("IDAT", data);
  chunk("IEND", {});
  return out;
}

// A JPEG: start of image, a JFIF segment, random scan data, end of image.
Bytes pictureJpeg(Random& random, size_t size) {
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
  put(out, "JFIF");
  out.insert(out.end(), {0, 1, 1, 0, 0, 72, 0, 72, 0, 0});
  if (size > out.size() + 2) putRandom(out, random, size - out.size() - 2);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// A compressed sound stream: an Ogg page header, then random bytes.
Bytes soundOgg(Random& random, size_t size) {
  Bytes out;
  put(out, "OggS");
  out.insert(out.end(), {0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  put32le(out, static_cast<uint32_t>(random.next()));
  put32le(out, 0);
  put32le(out, 0);
  out.insert(out.end(), {1, 30, 1});
  put(out, "vorbis");
  if (size > out.size()) putRandom(out, random, size - out.size());
  return out;
}

// A RIFF wave file with ADPCM-coded samples, which look random.
Bytes soundWav(Random& random, size_t size) {
  Bytes out;
  const uint32_t data = size > 48 ? static_cast<uint32_t>(size - 48) : 0;
  put(out, "RIFF");
  put32le(out, data + 40);
  put(out, "WAVEfmt ");
  put32le(out, 20);
  put16le(out, 0x11);  // IMA ADPCM
  put16le(out, 1);
  put32le(out, 22050);
  put32le(out, 11100);
  put16le(out, 512);
  put16le(out, 4);
  put16le(out, 2);
  put16le(out, 1017);
  put(out, "data");
  put32le(out, data);
  putRandom(out, random, data);
  return out;
}

// Words for the text files, made once from the seed.
std::vector<std::string> vocabulary(Random& random) {
  const char* syllables[] = {"ta", "mi", "lo", "ka", "ren", "so", "vi", "na", "tor", "el", "da", "qu",
                             "ex", "ing", "ber", "ul", "on", "ar", "is", "pe", "zo", "ga", "me", "ri"};
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    const uint32_t n = random.between(1, 4);
    for (uint32_t k = 0; k < n; ++k) w += syllables[random.between(0, sizeof syllables / sizeof *syllables - 1)];
    words.push_back(w);
  }
  return words;
}

// Settings, scripts, markup and prose, by the file's extension.
Bytes text(Random& random, const std::vector<std::string>& words, const std::string& extension, size_t size) {
  std::string out;
  auto word = [&]() -> const std::string& { return words[random.between(0, static_cast<uint32_t>(words.size() - 1))]; };
  int line = 0;
  while (out.size() < size) {
    ++line;
    if (extension == ".ini") {
      if (line % 12 == 1) out += "[" + word() + "]\r\n";
      out += word() + "_" + word() + "=" + std::to_string(random.between(0, 99999)) + "\r\n";
    } else if (extension == ".xml") {
      out += "  <" + word() + " id=\"" + std::to_string(line) + "\" name=\"" + word() + " " + word() +
             "\" value=\"" + std::to_string(random.between(0, 999)) + "\"/>\r\n";
    } else if (extension == ".lua") {
      out += "local " + word() + " = " + word() + "." + word() + "(" + word() + ", " +
             std::to_string(random.between(0, 99)) + ")\r\n";
      if (line % 7 == 0) out += "end\r\n\r\nfunction " + word() + "_" + word() + "(self)\r\n";
    } else {
      const uint32_t n = random.between(6, 16);
      for (uint32_t k = 0; k < n; ++k) out += (k ? " " : "") + word();
      out += ".\r\n";
    }
  }
  out.resize(size);
  return Bytes(out.begin(), out.end());
}

// An executable image: DOS and PE headers, then code-like bytes, zero padding
// between sections and tables of names.
Bytes program(Random& random, const std::vector<std::string>& words, size_t size) {
  Bytes out;
  put(out, "MZ");
  out.resize(0x3C, 0);
  put32le(out, 0x80);
  out.resize(0x80, 0);
  put(out, "PE");
  out.insert(out.end(), {0, 0, 0x64, 0x86});
  out.resize(0x400, 0);
  // The most frequent opcode and operand bytes of compiled x86-64 code.
  const uint8_t common[] = {0x48, 0x89, 0x8B, 0x00, 0xFF, 0xE8, 0x24, 0x44, 0x4C, 0x85, 0xC0, 0x0F,
                            0x74, 0x75, 0x83, 0xC4, 0x5D, 0xC3, 0xCC, 0x90, 0x01, 0x08, 0x10, 0x20};
  while (out.size() < size) {
    const uint32_t kind = random.between(0, 9);
    const size_t run = random.between(256, 8192);
    if (kind < 7) {  // code
      for (size_t i = 0; i < run; ++i) {
        const uint64_t r = random.next();
        out.push_back((r & 3) ? common[(r >> 8) % sizeof common] : static_cast<uint8_t>(r >> 16));
      }
    } else if (kind < 8) {  // alignment padding
      out.insert(out.end(), run / 4, 0);
    } else {  // names and messages
      for (size_t n = 0; n < run;) {
        const std::string& w = words[random.between(0, static_cast<uint32_t>(words.size() - 1))];
        put(out, w.c_str());
        out.push_back(0);
        n += w.size() + 1;
      }
    }
  }
  out.resize(size);
  return out;
}

bool makeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

enum class Kind { Png, Jpeg, Ogg, Wav, Text, Program };

// One group of files: where, how many, of what kind and between which sizes.
struct Group {
  const char* folder;
  const char* stem;
  const char* extension;
  Kind kind;
  int count;
  uint32_t minSize;
  uint32_t maxSize;
};

// About 9 MB in 318 files: a third pictures and sounds, a third programs, the
// rest text; the three client programs built from payload/client come on top.
const Group kGroups[] = {
    {"bin", "module", ".dll", Kind::Program, 14, 40000, 260000},
    {"bin", "tool", ".exe", Kind::Program, 4, 100000, 300000},
    {"bin/plugins", "plugin", ".dll", Kind::Program, 8, 20000, 70000},
    {"images/ui", "panel", ".png", Kind::Png, 48, 1500, 30000},
    {"images/icons", "icon", ".png", Kind::Png, 60, 400, 6000},
    {"images/covers", "cover", ".jpg", Kind::Jpeg, 36, 15000, 70000},
    {"images/skins/default", "skin", ".png", Kind::Png, 18, 6000, 44000},
    {"sounds", "effect", ".wav", Kind::Wav, 16, 8000, 60000},
    {"sounds/music", "theme", ".ogg", Kind::Ogg, 6, 100000, 220000},
    {"data/lang", "strings", ".ini", Kind::Text, 12, 8000, 40000},
    {"data/config", "settings", ".xml", Kind::Text, 22, 1000, 24000},
    {"data/scripts", "script", ".lua", Kind::Text, 48, 2000, 26000},
    {"data/docs", "notes", ".txt", Kind::Text, 26, 4000, 40000},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: MakeBenchClient OUTPUT_FOLDER [SEED]\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/tamilo";
  Random random(argc == 3 ? std::strtoull(argv[2], nullptr, 0) : 20261216u);
  const std::vector<std::string> words = vocabulary(random);
  int files = 0;
  uint64_t bytes = 0;
  for (const Group& g : kGroups) {
    const std::string folder = root + "/" + g.folder;
    if (!makeFolders(folder)) {
      std::fprintf(stderr, "MakeBenchClient: cannot create %s\n", folder.c_str());
      return 1;
    }
    for (int i = 0; i < g.count; ++i) {
      const size_t size = random.between(g.minSize, g.maxSize);
      Bytes content;
      switch (g.kind) {
        case Kind::Png: content = picturePng(random, size); break;
        case Kind::Jpeg: content = pictureJpeg(random, size); break;
        case Kind::Ogg: content = soundOgg(random, size); break;
        case Kind::Wav: content = soundWav(random, size); break;
        case Kind::Text: content = text(random, words, g.extension, size); break;
        case Kind::Program: content = program(random, words, size); break;
      }
      char name[64];
      std::snprintf(name, sizeof name, "/%s%03d%s", g.stem, i + 1, g.extension);
      if (!writeFile(folder + name, content)) {
        std::fprintf(stderr, "MakeBenchClient: cannot write %s%s\n", folder.c_str(), name);
        return 1;
      }
      ++files;
      bytes += content.size();
    }
  }
  std::printf("MakeBenchClient: %d files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
  return 0;
}
