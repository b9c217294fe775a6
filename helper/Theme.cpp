// Ordinals 0x17 to 0x1e: skin themes loaded from a theme package, and the
// lookups by which the engine reads their entries and picture.
//
// A theme handle is a number that is never reused, not the theme's address:
// a handle kept after the last releaseTheme then names no theme at all, and
// every lookup through it answers 0.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/services/PngDecode.h"
#include "helper/Exports.h"
#include "helper/PointerMap.h"
#include "helper/ThemePackage.h"
#include "helper/ThemeXml.h"

namespace vavez {
namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// The picture's size is read from its header before decoding, so that a
// forged size cannot make GDI+ allocate without bound.
constexpr uint32_t kMaxPictureSide = 4096;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

class BitmapHolder {
 public:
  BitmapHolder() = default;
  ~BitmapHolder() { reset(); }
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;
  GpBitmap** out() noexcept {
    reset();
    return &bitmap_;
  }
  GpBitmap* get() const noexcept { return bitmap_; }
  GpBitmap* release() noexcept {
    GpBitmap* b = bitmap_;
    bitmap_ = nullptr;
    return b;
  }
  void reset() noexcept {
    if (bitmap_) GdipDisposeImage(bitmap_);
    bitmap_ = nullptr;
  }

 private:
  GpBitmap* bitmap_ = nullptr;
};

class StreamHolder {
 public:
  StreamHolder() = default;
  ~StreamHolder() {
    if (stream_) stream_->Release();
  }
  StreamHolder(const StreamHolder&) = delete;
  StreamHolder& operator=(const StreamHolder&) = delete;
  IStream** out() noexcept { return &stream_; }
  IStream* get() const noexcept { return stream_; }

 private:
  IStream* stream_ = nullptr;
};

class GlobalHolder {
 public:
  explicit GlobalHolder(SIZE_T size) noexcept : memory_(GlobalAlloc(GMEM_MOVEABLE, size)) {}
  ~GlobalHolder() {
    if (memory_) GlobalFree(memory_);
  }
  GlobalHolder(const GlobalHolder&) = delete;
  GlobalHolder& operator=(const GlobalHolder&) = delete;
  HGLOBAL get() const noexcept { return memory_; }
  // The stream made with delete-on-release frees the memory from now on.
  void passedToStream() noexcept { memory_ = nullptr; }

 private:
  HGLOBAL memory_;
};

class BitmapBitsLock {
 public:
  BitmapBitsLock(GpBitmap* bitmap, int width, int height, UINT mode) noexcept : bitmap_(bitmap) {
    GpRect area(0, 0, width, height);
    locked_ = GdipBitmapLockBits(bitmap_, &area, mode, PixelFormat32bppARGB, &data_) == Ok;
  }
  ~BitmapBitsLock() {
    if (locked_) GdipBitmapUnlockBits(bitmap_, &data_);
  }
  BitmapBitsLock(const BitmapBitsLock&) = delete;
  BitmapBitsLock& operator=(const BitmapBitsLock&) = delete;
  bool locked() const noexcept { return locked_; }
  const BitmapData& data() const noexcept { return data_; }

 private:
  GpBitmap* bitmap_;
  BitmapData data_{};
  bool locked_ = false;
};

uint32_t bigEndianAt(const unsigned char* p) noexcept {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

// Decodes the package's picture (PNG without its signature) into a bitmap of
// its own pixels, independent of the stream it came from. Null when the
// picture is not a PNG of sensible size or does not decode.
GpBitmap* decodePicture(const unsigned char* body, size_t size) noexcept {
  // The first chunk must be IHDR: length 13, then width and height.
  if (size < 8 + 13 + 4 || bigEndianAt(body) != 13 || std::memcmp(body + 4, "IHDR", 4) != 0) return nullptr;
  const uint32_t width = bigEndianAt(body + 8);
  const uint32_t height = bigEndianAt(body + 12);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
  // The chunks must tile the buffer exactly, each with a sound CRC, and end
  // with IEND: the system's decoder is not trusted with a chunk whose length
  // points past the end, where some decoders read past their buffer.
  if (!engine::wellFormedPngChunks(body, size)) return nullptr;

  // Our own picture takes the zlib decoder, which spares the theme the
  // start-up of GDI+'s codecs; GDI+ decodes whatever that one refuses. The
  // decoder's bitmap has the size of the IHDR read above.
  if (GpBitmap* own = engine::decodePngChunks(body, size)) return own;

  GlobalHolder memory(sizeof kPngSignature + size);
  if (!memory.get()) return nullptr;
  auto* bytes = static_cast<unsigned char*>(GlobalLock(memory.get()));
  if (!bytes) return nullptr;
  std::memcpy(bytes, kPngSignature, sizeof kPngSignature);
  std::memcpy(bytes + sizeof kPngSignature, body, size);
  GlobalUnlock(memory.get());
  StreamHolder stream;
  if (CreateStreamOnHGlobal(memory.get(), TRUE, stream.out()) != S_OK) return nullptr;
  memory.passedToStream();

  BitmapHolder decoded;
  if (GdipCreateBitmapFromStream(stream.get(), decoded.out()) != Ok || !decoded.get()) return nullptr;
  UINT w = 0, h = 0;
  if (GdipGetImageWidth(decoded.get(), &w) != Ok || GdipGetImageHeight(decoded.get(), &h) != Ok) return nullptr;
  if (w != width || h != height) return nullptr;

  // Copying the pixels forces the whole decode now (a damaged picture fails
  // here, not at the first draw) and frees the theme from the stream.
  BitmapHolder copy;
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  if (GdipCreateBitmapFromScan0(iw, ih, 0, PixelFormat32bppARGB, nullptr, copy.out()) != Ok) return nullptr;
  {
    BitmapBitsLock from(decoded.get(), iw, ih, ImageLockModeRead);
    BitmapBitsLock to(copy.get(), iw, ih, ImageLockModeWrite);
    if (!from.locked() || !to.locked()) return nullptr;
    for (int y = 0; y < ih; ++y) {
      std::memcpy(static_cast<unsigned char*>(to.data().Scan0) + static_cast<ptrdiff_t>(y) * to.data().Stride,
                  static_cast<const unsigned char*>(from.data().Scan0) +
                      static_cast<ptrdiff_t>(y) * from.data().Stride,
                  static_cast<size_t>(iw) * 4);
    }
  }
  return copy.release();
}

struct Theme {
  // element + "_" + attribute -> the attribute's text
  std::map<std::string, std::string, std::less<>> entries;
  BitmapHolder picture;
  intptr_t references = 1;
};

struct ThemeRegistry {
  PointerMap<Theme*> live;
  uintptr_t lastHandle = 0;
  uintptr_t defaultHandle = 0;

  // Themes still held when the library is unloaded are left to the process:
  // GDI+ may already be shut down then, and disposing their pictures would
  // call into it.
  ~ThemeRegistry() = default;
};

ThemeRegistry& themes() noexcept {
  static ThemeRegistry registry;
  return registry;
}

// Theme 0 names the default theme.
Theme* findTheme(intptr_t handle) noexcept {
  ThemeRegistry& registry = themes();
  const uintptr_t key = handle ? static_cast<uintptr_t>(handle) : registry.defaultHandle;
  if (!key) return nullptr;
  Theme** theme = registry.live.find(key);
  return theme ? *theme : nullptr;
}

Theme* buildTheme(const unsigned char* package, size_t size) noexcept {
  ThemeContent content;
  if (!unpackTheme(package, size, content)) return nullptr;
  std::vector<ThemeAttribute> attributes;
  if (!parseThemeXml(reinterpret_cast<const char*>(content.inflated.data() + content.xmlOffset), content.xmlSize,
                     attributes)) {
    return nullptr;
  }
  auto* theme = new (std::nothrow) Theme;
  if (!theme) return nullptr;
  for (ThemeAttribute& a : attributes) {
    theme->entries[a.element + "_" + a.name] = static_cast<std::string&&>(a.value);
  }
  *theme->picture.out() = decodePicture(content.inflated.data() + content.pngOffset, content.pngSize);
  if (!theme->picture.get()) {
    delete theme;
    return nullptr;
  }
  return theme;
}

// The key text of a local atom, without `suffix` (which it must end with).
bool keyOfAtom(intptr_t atom, const char* suffix, std::string& key) noexcept {
  if (atom <= 0 || atom > 0xffff) return false;
  char name[256];
  const UINT length = GetAtomNameA(static_cast<ATOM>(atom), name, sizeof name);
  if (length == 0) return false;
  const size_t suffixLength = std::strlen(suffix);
  if (length <= suffixLength || std::memcmp(name + length - suffixLength, suffix, suffixLength) != 0) return false;
  key.assign(name, length - suffixLength);
  return true;
}

const std::string* lookUp(intptr_t themeHandle, intptr_t atom, const char* suffix) noexcept {
  Theme* theme = findTheme(themeHandle);
  if (!theme) return nullptr;
  std::string key;
  if (!keyOfAtom(atom, suffix, key)) return nullptr;
  auto it = theme->entries.find(key);
  return it == theme->entries.end() ? nullptr : &it->second;
}

// Four comma-separated numbers, white space allowed around each, nothing else.
template <class Number, class Parse>
bool parseFour(const std::string& text, Number (&out)[4], Parse parse) noexcept {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0' || *p == ',') return false;
    char* end = nullptr;
    errno = 0;
    if (!parse(p, &end, out[i]) || errno == ERANGE) return false;
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (i < 3 && *p++ != ',') return false;
  }
  return *p == '\0';
}

bool parseInt(const char* p, char** end, int32_t& out) noexcept {
  const long long v = std::strtoll(p, end, 10);
  if (*end == p || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool parseFloat(const char* p, char** end, float& out) noexcept {
  out = std::strtof(p, end);
  return *end != p;
}

}  // namespace
}  // namespace vavez

extern "C" {

// Loads a theme package. Returns the theme's handle with one reference, or 0
// when the package is not sound or a password is given: protected packages
// are not supported, so a password could only be pretended to be checked.
VZ_EXPORT intptr_t vz_loadTheme(intptr_t data, intptr_t length, intptr_t password, intptr_t passwordLength) {
  if (password && passwordLength > 0) return 0;
  if (!data || length <= 0) return 0;
  vavez::Theme* theme = vavez::buildTheme(reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length));
  if (!theme) return 0;
  vavez::ThemeRegistry& registry = vavez::themes();
  const uintptr_t handle = ++registry.lastHandle;
  if (!registry.live.set(handle, theme)) {
    delete theme;
    return 0;
  }
  return static_cast<intptr_t>(handle);
}

// Drops one reference and frees the theme at none. Returns the references
// left; 0 when the theme was freed or is unknown.
VZ_EXPORT intptr_t vz_releaseTheme(intptr_t handle) {
  if (!handle) return 0;
  vavez::Theme* theme = vavez::findTheme(handle);
  if (!theme) return 0;
  if (--theme->references > 0) return theme->references;
  vavez::ThemeRegistry& registry = vavez::themes();
  registry.live.erase(static_cast<uintptr_t>(handle));
  if (registry.defaultHandle == static_cast<uintptr_t>(handle)) registry.defaultHandle = 0;
  delete theme;
  return 0;
}

// Returns the references after adding one; 0 for an unknown theme.
VZ_EXPORT intptr_t vz_addThemeRef(intptr_t handle) {
  if (!handle) return 0;
  vavez::Theme* theme = vavez::findTheme(handle);
  if (!theme) return 0;
  return ++theme->references;
}

// The theme that lookups given theme 0 use; it takes no reference. Returns 1
// when the default changed (theme 0 clears it), 0 for an unknown theme.
VZ_EXPORT intptr_t vz_setDefaultTheme(intptr_t handle) {
  if (handle && !vavez::findTheme(handle)) return 0;
  vavez::themes().defaultHandle = static_cast<uintptr_t>(handle);
  return 1;
}

// The theme's picture of that index (1: the package's picture), owned by the
// theme; 0 for any other index or an unknown theme.
VZ_EXPORT intptr_t vz_getThemeImage(intptr_t handle, intptr_t index) {
  vavez::Theme* theme = vavez::findTheme(handle);
  if (!theme || index != 1) return 0;
  return reinterpret_cast<intptr_t>(theme->picture.get());
}

// The text of the entry named by the atom (element + "_" + attribute), kept
// by the theme until it is freed, also stored at `out` when given; 0 when
// there is no such entry (`out` is left alone then).
VZ_EXPORT intptr_t vz_getThemeText(intptr_t handle, intptr_t atom, intptr_t out) {
  const std::string* value = vavez::lookUp(handle, atom, "");
  if (!value) return 0;
  const intptr_t text = reinterpret_cast<intptr_t>(value->c_str());
  if (out) *reinterpret_cast<intptr_t*>(out) = text;
  return text;
}

// The entry named by the atom (element + "_" + attribute + "_rect") as four
// int32 values (x, y, width, height; left, top, right, bottom for margins)
// and the index of the picture they refer to. Returns 1 when the entry exists
// and holds four integers; the outputs are written only then. The element and
// attribute texts are carried by the atom already.
VZ_EXPORT intptr_t vz_getThemeRect(intptr_t handle, intptr_t atom, intptr_t, intptr_t, intptr_t outRect,
                                   intptr_t outImageIndex) {
  const std::string* value = vavez::lookUp(handle, atom, "_rect");
  if (!value) return 0;
  int32_t rect[4];
  if (!vavez::parseFour(*value, rect, vavez::parseInt)) return 0;
  if (outRect) std::memcpy(reinterpret_cast<void*>(outRect), rect, sizeof rect);
  if (outImageIndex) *reinterpret_cast<int32_t*>(outImageIndex) = 1;
  return 1;
}

// As vz_getThemeRect, for the atom of element + "_" + attribute + "_rectF",
// with four floats.
VZ_EXPORT intptr_t vz_getThemeRectF(intptr_t handle, intptr_t atom, intptr_t, intptr_t, intptr_t outRect,
                                    intptr_t outImageIndex) {
  const std::string* value = vavez::lookUp(handle, atom, "_rectF");
  if (!value) return 0;
  float rect[4];
  if (!vavez::parseFour(*value, rect, vavez::parseFloat)) return 0;
  if (outRect) std::memcpy(reinterpret_cast<void*>(outRect), rect, sizeof rect);
  if (outImageIndex) *reinterpret_cast<int32_t*>(outImageIndex) = 1;
  return 1;
}
}
