// The helper library's theme ordinals on the built-in theme package: the
// element table and picture it answers with, reference counting, and the
// refusal of damaged or protected packages.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/services/HelperLibrary.h"
#include "tests/support/TestSupport.h"

namespace helper = engine::helper;
using Bytes = std::vector<unsigned char>;

namespace {

// A package starts with this many header bytes, and the zlib stream follows directly. The fields
// used here are the magic at 0, version at 4, flags at 6, inflated size at 8, CRC-32 of the
// inflated content at 12, compressed size at 16 and a reserved field at 20, with the 32-bit values
// little-endian.
constexpr size_t kHeaderSize = 26;

// The DLL, the GDI+ session and the package bytes are loaded once and shared by all tests of the
// suite. Tests must therefore copy package_ before changing it, and release the themes they load,
// because the module stays in place from one test to the next.
class Theme : public ::testing::Test {
 protected:
  // Nothing is checked here: a missing DLL or package leaves module_ null or package_ too short,
  // and SetUp then fails each test with a message. GDI+ is started before the DLL is loaded, so
  // that it is ready for any picture work.
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
    module_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    helperChoice_.choose(module_);
    package_ = testing_support::readFile(testing_support::exeDir() + L"default.theme");
  }
  // Undoes the set-up in reverse. The helper choice is restored while the module is still loaded,
  // so it never refers to an unloaded DLL, and GDI+ is shut down last because its objects must be
  // gone before GdiplusShutdown.
  static void TearDownTestSuite() {
    helperChoice_.restore();
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    Gdiplus::GdiplusShutdown(gdiplusToken_);
  }
  // A failed ASSERT here keeps the test body from running. The size check also carries a
  // precondition for the helpers below: with more than 26 bytes, reading the field at offset 8
  // stays in bounds and subtracting kHeaderSize cannot wrap around.
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "vavez.dll not found beside the test";
    ASSERT_GT(package_.size(), kHeaderSize) << "default.theme not found beside the test";
  }

  // Loads without a password. The result is 0 on refusal; otherwise it is a handle holding one
  // reference, which the caller has to release.
  static intptr_t load(const Bytes& package) { return helper::loadTheme(package.data(), package.size()); }

  static HMODULE module_;
  static inline testing_support::HelperModuleChoice helperChoice_;
  static ULONG_PTR gdiplusToken_;
  static Bytes package_;
};
// Defined outside the class because, unlike helperChoice_, these three members are not declared
// inline.
HMODULE Theme::module_ = nullptr;
ULONG_PTR Theme::gdiplusToken_ = 0;
Bytes Theme::package_;

// Releases every reference a test still holds, so that a failing assertion
// does not leave themes behind for the next test.
class ThemeRef {
 public:
  // Takes over the handle with all its references. A 0 from a refused load is accepted too, and
  // the destructor then does nothing.
  explicit ThemeRef(intptr_t theme) : theme_(theme) {}
  // releaseTheme answers the number of references left, so the loop runs until that is 0. With two
  // references held, the calls answer 1 and then 0. A handle the test has already freed answers 0
  // at once, so the loop ends there as well.
  ~ThemeRef() {
    while (theme_ && helper::releaseTheme(theme_) > 0) {
    }
  }
  // Copying is ruled out because the destructor drains the whole count: the first copy to go would
  // free the theme under the other one.
  ThemeRef(const ThemeRef&) = delete;
  ThemeRef& operator=(const ThemeRef&) = delete;
  intptr_t get() const { return theme_; }

 private:
  intptr_t theme_;
};

// Lookups take their key as an atom from the process's local atom table, which the DLL shares.
// Adding the same text again yields the same atom, and string atoms ignore case. Nothing here
// deletes them, so they last as long as the test process.
ATOM atom(const std::string& key) { return AddAtomA(key.c_str()); }

// Little-endian, as the package stores its numbers: 0x00400001 becomes 01 00 40 00. There is no
// bounds check, so the caller must ensure that at + 4 does not pass the end.
void putU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// Most significant byte first, as PNG stores chunk lengths: 0x00ffffff becomes 00 ff ff ff.
void putU32BigEndian(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}
// The lower three bytes fit a promoted int after their shifts. The top byte is cast first, because
// shifting a value of 0x80 or more by 24 would overflow a signed int. The caller guarantees four
// readable bytes.
uint32_t getU32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Sizes the buffer from the header's own inflated size, so it is meant for the genuine package and
// not for damaged ones. A zlib failure gives an empty vector, which callers assert against.
Bytes inflatedOf(const Bytes& package) {
  Bytes out(getU32(package, 8));
  // uncompress reads this as the buffer's capacity and overwrites it with the number of bytes
  // produced, which is why out is resized to it afterwards.
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, package.data() + kHeaderSize, static_cast<uLong>(package.size() - kHeaderSize)) !=
      Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// A package with a sound header around any inflated content.
Bytes pack(const Bytes& inflated, uint16_t flags = 0) {
  // compressBound gives the worst-case length, so compress2 cannot run out of room. compress2 then
  // replaces bound with the real length, which both trims the buffer and goes into the
  // compressed-size field.
  uLongf bound = compressBound(static_cast<uLong>(inflated.size()));
  Bytes out(kHeaderSize + bound);
  compress2(out.data() + kHeaderSize, &bound, inflated.data(), static_cast<uLong>(inflated.size()), 9);
  out.resize(kHeaderSize + bound);
  std::memcpy(out.data(), "ZZVT", 4);
  out[4] = 1;
  // Only the low byte of flags is written, enough for the values 1 and 0x80 used below. This
  // byte's neighbour and the reserved field keep the zeros the vector was created with.
  out[6] = static_cast<unsigned char>(flags);
  putU32(out, 8, static_cast<uint32_t>(inflated.size()));
  // The CRC covers the inflated content as passed in, even when a test has damaged it. Such a
  // package passes the integrity check, so its refusal has to come from the checks on the content
  // itself.
  putU32(out, 12, static_cast<uint32_t>(crc32(0, inflated.data(), static_cast<uInt>(inflated.size()))));
  putU32(out, 16, static_cast<uint32_t>(bound));
  return out;
}

// Inflated content from an XML text and the real picture.
Bytes content(const std::string& xml, const Bytes& realInflated) {
  // Inflated content is a 4-byte XML length, the XML, a 4-byte picture length and the picture. The
  // picture therefore starts 8 bytes plus the XML length in, and runs to the end.
  const size_t realPng = 8 + getU32(realInflated, 0);
  const size_t pngSize = realInflated.size() - realPng;
  Bytes out(4 + xml.size() + 4 + pngSize);
  putU32(out, 0, static_cast<uint32_t>(xml.size()));
  std::memcpy(out.data() + 4, xml.data(), xml.size());
  // Both lengths are computed from what is actually stored, so swapping the XML leaves the framing
  // consistent, and only the XML decides whether the package loads.
  putU32(out, 4 + xml.size(), static_cast<uint32_t>(pngSize));
  std::memcpy(out.data() + 8 + xml.size(), realInflated.data() + realPng, pngSize);
  return out;
}

// ---------------------------------------------------------------------------

TEST_F(Theme, EveryEntryOfTheElementTableAnswers) {
  ThemeRef theme(load(package_));
  ASSERT_NE(theme.get(), 0);

  struct Case {
    const char* element;
    const char* attribute;
    int32_t v[4];
  };
  // The four numbers are x, y, width and height for the state pictures. Margins use the same four
  // slots with negative third and fourth values, so the lookup must keep signs.
  const Case rects[] = {
      {"SysShadow.HostWnd", "rect", {105, 0, 72, 72}},   {"SysShadow.HostWnd", "gird", {16, 10, 40, 40}},
      {"SysShadow.HostWnd", "margin", {15, 9, -17, -23}}, {"SysShadow.SubWnd", "rect", {270, 0, 51, 54}},
      {"SysShadow.SubWnd", "gird", {15, 15, 19, 22}},     {"SysShadow.SubWnd", "margin", {8, 7, -10, -11}},
      {"SysShadow.Menu", "rect", {190, 0, 30, 25}},       {"SysShadow.Menu", "gird", {12, 13, 1, 1}},
      {"SysShadow.Menu", "margin", {5, 4, -9, -9}},       {"SysButton.Close", "size", {0, 0, 33, 26}},
      {"SysButton.Close", "normal", {0, 0, 33, 26}},      {"SysButton.Close", "highlight", {34, 0, 33, 26}},
      {"SysButton.Close", "down", {68, 0, 33, 26}},       {"SysButton.Max", "size", {0, 0, 28, 26}},
      {"SysButton.Max", "normal", {0, 26, 31, 26}},       {"SysButton.Max", "highlight", {32, 26, 31, 26}},
      {"SysButton.Max", "down", {64, 26, 31, 26}},        {"SysButton.Restore", "size", {0, 0, 28, 26}},
      {"SysButton.Restore", "normal", {89, 78, 28, 26}},  {"SysButton.Restore", "highlight", {121, 78, 28, 26}},
      {"SysButton.Restore", "down", {153, 78, 28, 26}},   {"SysButton.Min", "size", {0, 0, 28, 26}},
      {"SysButton.Min", "normal", {0, 52, 25, 26}},       {"SysButton.Min", "highlight", {26, 52, 25, 26}},
      {"SysButton.Min", "down", {52, 52, 25, 26}},        {"SysButton.Menu", "size", {0, 0, 28, 26}},
      {"SysButton.Menu", "normal", {0, 78, 28, 26}},      {"SysButton.Menu", "highlight", {29, 78, 28, 26}},
      {"SysButton.Menu", "down", {58, 78, 28, 26}},       {"SysButton.Skn", "size", {0, 0, 28, 26}},
      {"SysButton.Skn", "normal", {185, 78, 13, 26}},     {"SysButton.Skn", "highlight", {199, 78, 13, 26}},
      {"SysButton.Skn", "down", {213, 78, 13, 26}},       {"SysButton.Report", "size", {0, 0, 28, 26}},
      {"SysButton.Report", "normal", {289, 78, 17, 26}},  {"SysButton.Report", "highlight", {310, 78, 17, 26}},
      {"SysButton.Report", "down", {331, 78, 17, 26}},    {"SysButton.Setting", "size", {0, 0, 28, 26}},
      {"SysButton.Setting", "normal", {230, 78, 16, 26}}, {"SysButton.Setting", "highlight", {250, 78, 16, 26}},
      {"SysButton.Setting", "down", {270, 78, 16, 26}},   {"Button", "normal", {0, 104, 15, 26}},
      {"Button", "highlight", {16, 104, 15, 26}},         {"Button", "down", {32, 104, 15, 26}},
      {"Button", "focus", {0, 104, 15, 26}},              {"Button", "gird", {6, 6, 3, 14}},
      {"Button", "margin", {3, 3, -3, -3}},               {"CheckButton", "size", {0, 0, 17, 17}},
      {"CheckButton", "normal", {2, 132, 17, 17}},        {"CheckButton", "highlight", {22, 132, 17, 17}},
      {"CheckButton", "down", {22, 132, 17, 17}},         {"CheckButton", "normal_ck", {42, 132, 17, 17}},
      {"CheckButton", "highlight_ck", {42, 132, 17, 17}}, {"CheckButton", "down_ck", {42, 132, 17, 17}},
      {"RadioButton", "size", {0, 0, 17, 17}},            {"RadioButton", "normal", {2, 151, 17, 17}},
      {"RadioButton", "highlight", {22, 151, 17, 17}},    {"RadioButton", "down", {22, 151, 17, 17}},
      {"RadioButton", "normal_ck", {42, 151, 17, 17}},    {"RadioButton", "highlight_ck", {42, 151, 17, 17}},
      {"RadioButton", "down_ck", {42, 151, 17, 17}},      {"MsgBox", "rect", {365, 0, 2, 113}},
      {"MsgBox", "blocksize", {0, 0, 102, 10}},           {"MsgBox", "m16", {309, 115, 48, 48}},
      {"MsgBox", "m32", {199, 115, 48, 48}},              {"MsgBox", "m48", {144, 115, 48, 48}},
      {"MsgBox", "m64", {89, 115, 48, 48}},               {"MsgBox", "m128", {254, 115, 48, 48}},
      {"MsgBox", "iconsize", {0, 0, 48, 48}},
  };
  for (const Case& c : rects) {
    SCOPED_TRACE(std::string(c.element) + "_" + c.attribute);
    const std::string key = std::string(c.element) + "_" + c.attribute;
    int32_t r[4] = {};
    int32_t index = 0;
    // The key's suffix selects the kind of lookup: "_rect" for integers here and "_rectF" for
    // floats below, both over the same table entry.
    ASSERT_TRUE(helper::getThemeRect(theme.get(), atom(key + "_rect"), c.element, c.attribute, r, &index));
    // The index written is 1, the same number under which getThemeImage hands out the theme's
    // picture.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(c.v, c.v + 4));
    float f[4] = {};
    // Reset so that the float lookup has to write the index itself; a 1 left over from the integer
    // call would hide a missing write.
    index = 0;
    ASSERT_TRUE(helper::getThemeRectF(theme.get(), atom(key + "_rectF"), c.element, c.attribute, f, &index));
    EXPECT_EQ(index, 1);
    // Exact comparison is sound because integers this small have an exact float representation.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], static_cast<float>(c.v[i]));
  }

  // Text keys carry no suffix. The last two rows name entries also listed as rectangles above and
  // show their raw form: the text "34,0,33,26" is what the rectangle lookup answers as {34, 0, 33,
  // 26}.
  const std::pair<const char*, const char*> texts[] = {
      {"SysShadow.HostWnd_rectround", "0"},     {"SysShadow.HostWnd_crborder", ""},
      {"SysShadow.HostWnd_cycaption", "30"},    {"SysShadow.SubWnd_rectround", "0"},
      {"SysShadow.SubWnd_crborder", ""},        {"SysShadow.SubWnd_cycaption", "36"},
      {"SysShadow.Menu_left_cutline", "2"},     {"SysShadow.Menu_right_cutline", "-2"},
      {"SysShadow.Menu_left_icon", "5"},        {"SysShadow.Menu_left_text", "30"},
      {"SysButton_top", "0"},                   {"SysButton_offsetright", "0"},
      {"SysButton.Min_filltype", "2"},          {"SysButton.Skn_filltype", "2"},
      {"SysButton.Report_filltype", "2"},       {"SysButton.Setting_filltype", "2"},
      {"CheckButton_filltype", "2"},            {"RadioButton_filltype", "2"},
      {"MsgBox_barheight", "36"},               {"SysButton.Close_highlight", "34,0,33,26"},
      {"SysShadow.HostWnd_margin", "15,9,-17,-23"},
  };
  for (const auto& [key, expected] : texts) {
    SCOPED_TRACE(key);
    const char* text = helper::getThemeText(theme.get(), atom(key));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, expected);
  }
}

// Calls the ordinal directly, because the getThemeText wrapper used elsewhere shows only the
// return value. The text's address must arrive both ways, returned and stored.
TEST_F(Theme, TextLookupAlsoStoresThroughTheOutAddress) {
  ThemeRef theme(load(package_));
  ASSERT_NE(theme.get(), 0);
  // Starting from 0 makes the later comparison meaningful: text is asserted non-zero, so the two
  // can be equal only if the call wrote here.
  intptr_t out = 0;
  const intptr_t text = helper::call(helper::Ordinal::GetThemeText,
                                     {theme.get(), atom("SysShadow.HostWnd_cycaption"), helper::arg(&out)});
  ASSERT_NE(text, 0);
  EXPECT_EQ(out, text);
  EXPECT_STREQ(reinterpret_cast<const char*>(out), "30");
}

// A failed lookup must be visible in its result alone and must not touch the caller's buffers, so
// the outputs are filled with 7 beforehand and compared afterwards.
TEST_F(Theme, MissingEntriesAnswerZeroAndLeaveTheOutputsAlone) {
  ThemeRef theme(load(package_));
  ASSERT_NE(theme.get(), 0);
  // These cover an unknown attribute, an unknown element, an element without an attribute, a known
  // key with a tail, and a rectangle suffix on a text lookup. A partial match is therefore not
  // enough.
  const char* absentTexts[] = {"SysButton.Close_focus", "ScrollBar_normal", "SysButton.Close",
                               "sysbutton.min_FILLTYPE_x", "SysButton.Min_filltype_rect"};
  for (const char* key : absentTexts) {
    SCOPED_TRACE(key);
    EXPECT_EQ(helper::getThemeText(theme.get(), atom(key)), nullptr);
  }
  // 0 is what AddAtomA returns on failure, so it must never match an entry.
  EXPECT_EQ(helper::getThemeText(theme.get(), 0), nullptr);

  // Missing entries, entries that are not four numbers, and keys without the suffix.
  const char* absentRects[] = {"ListBox_normal_rect", "SysButton.Close_focus_rect", "SysButton.Min_filltype_rect",
                               "SysShadow.HostWnd_crborder_rect", "SysButton.Close_normal", "_rect"};
  for (const char* key : absentRects) {
    SCOPED_TRACE(key);
    int32_t r[4] = {7, 7, 7, 7};
    int32_t index = 7;
    EXPECT_FALSE(helper::getThemeRect(theme.get(), atom(key), "", "", r, &index));
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(index, 7);
  }
  // The float lookup insists on its own suffix: the first key would succeed as an integer
  // rectangle but is refused here. The second has the right suffix and an unknown attribute.
  float f[4] = {7, 7, 7, 7};
  int32_t index = 7;
  EXPECT_FALSE(helper::getThemeRectF(theme.get(), atom("SysButton.Close_normal_rect"), "", "", f, &index));
  EXPECT_FALSE(helper::getThemeRectF(theme.get(), atom("SysButton.Close_hover_rectF"), "", "", f, &index));
  EXPECT_EQ(f[0], 7.0f);
  EXPECT_EQ(index, 7);

  // Pictures are numbered from 1 and the theme has just one, so the numbers on either side of it
  // answer null.
  EXPECT_EQ(helper::getThemeImage(theme.get(), 0), nullptr);
  EXPECT_EQ(helper::getThemeImage(theme.get(), 2), nullptr);
}

// The picture is the package's 400 x 170 sheet with alpha, and every state
// picture of the table really is drawn at its rectangle.
TEST_F(Theme, PictureHoldsArtworkAtEveryStateRectangle) {
  ThemeRef theme(load(package_));
  ASSERT_NE(theme.get(), 0);
  Gdiplus::GpImage* image = helper::getThemeImage(theme.get(), 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image, helper::getThemeImage(theme.get(), 1)) << "the theme keeps one picture";
  UINT w = 0, h = 0;
  Gdiplus::PixelFormat format = 0;
  Gdiplus::DllExports::GdipGetImageWidth(image, &w);
  Gdiplus::DllExports::GdipGetImageHeight(image, &h);
  Gdiplus::DllExports::GdipGetImagePixelFormat(image, &format);
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 170u);
  EXPECT_TRUE(Gdiplus::IsAlphaPixelFormat(format));

  auto* bitmap = static_cast<Gdiplus::GpBitmap*>(image);
  // Alpha is the top byte of the ARGB value. If the pixel cannot be read, argb stays 0 and the
  // pixel counts as fully transparent, so a read error cannot pass for artwork.
  auto alphaAt = [&](int x, int y) {
    Gdiplus::ARGB argb = 0;
    Gdiplus::DllExports::GdipBitmapGetPixel(bitmap, x, y, &argb);
    return argb >> 24;
  };
  const char* elements[] = {"SysButton.Close", "SysButton.Max",     "SysButton.Restore", "SysButton.Min",
                            "SysButton.Menu",  "SysButton.Skn",     "SysButton.Report",  "SysButton.Setting",
                            "Button",          "CheckButton",       "RadioButton"};
  const char* states[] = {"normal", "highlight", "down", "normal_ck"};
  int checked = 0;
  for (const char* element : elements) {
    for (const char* state : states) {
      const std::string key = std::string(element) + "_" + state + "_rectF";
      float r[4];
      int32_t index = 0;
      // Not all elements have each state, for example "Button" has no "normal_ck". Those pairs are
      // skipped, and the total after the loops catches any rectangle that goes missing
      // unexpectedly. r is read only after a successful lookup.
      if (!helper::getThemeRectF(theme.get(), atom(key), element, state, r, &index)) continue;
      SCOPED_TRACE(key);
      ++checked;
      int opaque = 0;
      // The far edges are exclusive. CheckButton's normal state {2, 132, 17, 17} scans x from 2 to
      // 18 and y from 132 to 148.
      for (int y = static_cast<int>(r[1]); y < static_cast<int>(r[1] + r[3]); ++y) {
        for (int x = static_cast<int>(r[0]); x < static_cast<int>(r[0] + r[2]); ++x) opaque += alphaAt(x, y) > 128;
      }
      EXPECT_GE(opaque, 8);
    }
  }
  // Eight SysButton elements with three states each, Button with three, and CheckButton and
  // RadioButton with four each because they also have "normal_ck": 35 in all.
  EXPECT_EQ(checked, 8 * 3 + 3 + 4 + 4);
  // The sheet is not opaque everywhere: the shadow fades out and empty parts stay clear.
  EXPECT_EQ(alphaAt(399, 169), 0u);
  // The pixel is the bottom-left one of SysShadow.HostWnd's rectangle {105, 0, 72, 72}. The next
  // check takes the same rectangle's middle column, 60 rows down.
  EXPECT_LT(alphaAt(105, 71), 64u) << "the shadow fades out at its corner";
  EXPECT_GT(alphaAt(105 + 36, 0 + 60), 0u) << "shadow below the window";
}

// Every pixel of the picture as 0xAARRGGBB, row by row; empty when unreadable.
std::vector<uint32_t> pixelsOf(Gdiplus::GpImage* image) {
  // These start at 0 because the size queries run before image is tested for null and may leave
  // them unwritten.
  UINT w = 0, h = 0;
  Gdiplus::DllExports::GdipGetImageWidth(image, &w);
  Gdiplus::DllExports::GdipGetImageHeight(image, &h);
  const Gdiplus::GpRect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
  Gdiplus::BitmapData data{};
  // The null test comes first, so locking is never tried without a picture. Asking for 32bppARGB
  // makes GDI+ convert whatever format the bitmap has, so pictures from different decoders can be
  // compared value by value.
  if (!image || Gdiplus::DllExports::GdipBitmapLockBits(static_cast<Gdiplus::GpBitmap*>(image), &all,
                                                        Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                                                        &data) != Gdiplus::Ok) {
    return {};
  }
  std::vector<uint32_t> pixels;
  for (UINT y = 0; y < h; ++y) {
    // Rows are found through Stride, which may exceed the row's width and is negative for
    // bottom-up bitmaps. The signed cast keeps the product signed; multiplying the unsigned y
    // directly would turn a negative stride into a huge offset.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(data.Scan0) +
                                                        static_cast<ptrdiff_t>(y) * data.Stride);
    pixels.insert(pixels.end(), row, row + w);
  }
  // Each successful lock needs its unlock. The rows have been copied by now, so the result does
  // not depend on the locked memory.
  Gdiplus::DllExports::GdipBitmapUnlockBits(static_cast<Gdiplus::GpBitmap*>(image), &data);
  return pixels;
}

// GDI+'s own decoding of the package's picture (stored without its signature).
std::vector<uint32_t> gdiplusPixels(const unsigned char* body, size_t size) {
  // The package omits these eight PNG signature bytes, so they are written ahead of the stored
  // body to give GDI+ a complete file.
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  IStream* stream = nullptr;
  // The null handle lets the stream allocate its own memory, and TRUE frees that memory with the
  // stream's last reference.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  stream->Write(signature, 8, nullptr);
  stream->Write(body, static_cast<ULONG>(size), nullptr);
  // Writing leaves the position at the end of the data, so the stream must be rewound before GDI+
  // reads it.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  Gdiplus::GpBitmap* bitmap = nullptr;
  Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap);
  stream->Release();
  // A failed decode leaves bitmap null, for which pixelsOf answers an empty vector. Callers
  // recognise the failure by the size.
  std::vector<uint32_t> pixels = pixelsOf(bitmap);
  if (bitmap) Gdiplus::DllExports::GdipDisposeImage(bitmap);
  return pixels;
}

// The picture is decoded without GDI+'s codec, to GDI+'s pixels; a picture
// that decoder leaves (here one marked sRGB, which GDI+ may correct for) is
// still decoded, by GDI+.
TEST_F(Theme, PictureHasGdiplussPixelsWhicheverDecoderTakesIt) {
  const Bytes inflated = inflatedOf(package_);
  ASSERT_FALSE(inflated.empty());
  const size_t xmlSize = getU32(inflated, 0);
  const size_t png = 8 + xmlSize;
  Bytes marked = inflated;
  // A complete PNG chunk of 13 bytes: big-endian length 1, the type, one data byte and the chunk's
  // CRC.
  const unsigned char srgb[] = {0, 0, 0, 1, 's', 'R', 'G', 'B', 0, 0xae, 0xce, 0x1c, 0xe9};
  // IHDR takes 25 bytes, made of 4 for its length, 4 for its type, 13 of data and 4 for its CRC.
  // The new chunk thus lands right behind it, as PNG wants sRGB before the palette and the image
  // data.
  marked.insert(marked.begin() + static_cast<ptrdiff_t>(png + 25), std::begin(srgb), std::end(srgb));
  // The stored picture length has to grow by the same 13 bytes, or the package would be refused
  // for its framing before any decoder saw the picture.
  putU32(marked, 4 + xmlSize, static_cast<uint32_t>(marked.size() - png));

  // The loop variable hides the content() helper inside this loop. Both variants start their
  // picture at the same offset png, because the insertion happens behind it.
  for (const Bytes& content : {inflated, marked}) {
    SCOPED_TRACE(content.size() == inflated.size() ? "as carried" : "marked sRGB");
    ThemeRef theme(load(pack(content)));
    ASSERT_NE(theme.get(), 0);
    const std::vector<uint32_t> expected = gdiplusPixels(content.data() + png, content.size() - png);
    // Guards the comparison below: if GDI+ failed to decode, expected would be empty and could
    // equal an equally empty result from the theme.
    ASSERT_EQ(expected.size(), 400u * 170u);
    EXPECT_TRUE(pixelsOf(helper::getThemeImage(theme.get(), 1)) == expected);
  }
}

// Holds a bare handle instead of a ThemeRef because the exact counts are what is tested: loading
// gives 1, adding makes 2, and the releases answer 1 and then 0.
TEST_F(Theme, ReferencesKeepTheThemeAndAReleasedHandleAnswersNothing) {
  const intptr_t theme = load(package_);
  ASSERT_NE(theme, 0);
  const ATOM key = atom("SysShadow.HostWnd_cycaption");
  EXPECT_EQ(helper::addThemeRef(theme), 2);
  EXPECT_EQ(helper::releaseTheme(theme), 1);
  EXPECT_STREQ(helper::getThemeText(theme, key), "30");
  EXPECT_NE(helper::getThemeImage(theme, 1), nullptr);

  // Becoming the default does not add a reference. The single release below still answers 0 and
  // frees the theme, after which handle 0 finds nothing either.
  ASSERT_TRUE(helper::setDefaultTheme(theme));
  EXPECT_STREQ(helper::getThemeText(0, key), "30") << "theme 0 is the default theme";

  EXPECT_EQ(helper::releaseTheme(theme), 0);
  int32_t r[4];
  float f[4];
  EXPECT_EQ(helper::getThemeText(theme, key), nullptr);
  EXPECT_EQ(helper::getThemeText(0, key), nullptr) << "a freed default theme is gone";
  EXPECT_EQ(helper::getThemeImage(theme, 1), nullptr);
  EXPECT_FALSE(helper::getThemeRect(theme, atom("Button_gird_rect"), "Button", "gird", r, nullptr));
  EXPECT_FALSE(helper::getThemeRectF(theme, atom("Button_gird_rectF"), "Button", "gird", f, nullptr));
  // A dead handle cannot be revived by adding a reference, and releasing it again is harmless and
  // answers 0. ThemeRef's destructor relies on the latter.
  EXPECT_EQ(helper::addThemeRef(theme), 0);
  EXPECT_EQ(helper::releaseTheme(theme), 0);
  EXPECT_FALSE(helper::setDefaultTheme(theme));

  // A new theme never takes the old handle, so the stale one stays dead.
  ThemeRef second(load(package_));
  ASSERT_NE(second.get(), 0);
  EXPECT_NE(second.get(), theme);
  EXPECT_EQ(helper::getThemeText(theme, key), nullptr);
  EXPECT_EQ(helper::getThemeText(0, key), nullptr) << "no default until one is set";
  // A handle that was never given out is answered like a released one, with null.
  EXPECT_EQ(helper::getThemeText(second.get() + 1000, key), nullptr);
}

TEST_F(Theme, APasswordIsRefused) {
  const char password[] = "secret";
  // The length is passed separately and does not count the terminating zero. The package is not
  // protected, yet supplying a password still makes the load fail.
  EXPECT_EQ(helper::loadTheme(package_.data(), package_.size(), password, 6), 0);
  // No password: a null pointer or an empty one.
  ThemeRef plain(helper::loadTheme(package_.data(), package_.size(), nullptr, 0));
  EXPECT_NE(plain.get(), 0);
  // The length decides here: a valid pointer with length 0 counts as no password.
  ThemeRef empty(helper::loadTheme(package_.data(), package_.size(), password, 0));
  EXPECT_NE(empty.get(), 0);
}

// Damage is applied at two depths. Edits to the raw package test the header, the stream and the
// CRC, while edits to the content are repacked with correct sizes and CRC, so that the checks on
// framing, XML and picture have to refuse them.
TEST_F(Theme, DamagedPackagesAreRefused) {
  const Bytes real = package_;
  const Bytes inflated = inflatedOf(real);
  ASSERT_FALSE(inflated.empty());
  const std::string realXml(inflated.begin() + 4, inflated.begin() + 4 + getU32(inflated, 0));
  ASSERT_NE(load(pack(content(realXml, inflated))), 0) << "the repacking itself is sound";
  helper::releaseTheme(load(pack(content(realXml, inflated))));  // keep nothing

  // Changes one header field of a copy and recomputes nothing, so the field disagrees with the
  // rest of the package.
  auto edited = [&](size_t at, uint32_t value) {
    Bytes b = real;
    putU32(b, at, value);
    return b;
  };
  // Each edit gets a fresh copy of the inflated content, so cases do not build on one another. The
  // edit must correct the inner lengths itself where it wants them to match.
  auto withContent = [&](const std::function<void(Bytes&)>& edit) {
    Bytes c = inflated;
    edit(c);
    return pack(c);
  };
  auto withXml = [&](const std::string& xml) { return pack(content(xml, inflated)); };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
  const std::string root = "<Zo_ZizizaVI_ThemesPack ThemesName=\"Zo_ZizizaVI\">";
  const std::string end = "</Zo_ZizizaVI_ThemesPack>";
  // One element with 40,000 distinct attributes, a0 to a39999, and what
  // follows it.
  auto manyAttributes = [](const std::string& tail) {
    // The element is left open on purpose: tail either closes it or first adds an attribute that
    // repeats an earlier one, which puts the two as far apart as possible.
    std::string element = "<common name=\"Big\"";
    for (int i = 0; i < 40000; ++i) element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return element + tail;
  };

  // The packages are all built before the first one is loaded. The cap case stores 4,194,305 as
  // the inflated size, one byte more than 4 MiB.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"header only", Bytes(real.begin(), real.begin() + kHeaderSize)},
      {"truncated stream", Bytes(real.begin(), real.end() - 100)},
      {"one byte short", Bytes(real.begin(), real.end() - 1)},
      {"trailing byte", [&] { Bytes b = real; b.push_back(0); return b; }()},
      {"wrong magic", [&] { Bytes b = real; b[0] = 'X'; return b; }()},
      {"version 2", [&] { Bytes b = real; b[4] = 2; return b; }()},
      {"password flag", pack(inflated, 1)},
      {"unknown flag", pack(inflated, 0x80)},
      {"reserved field set", edited(20, 1)},
      {"inflated size too small", edited(8, getU32(real, 8) - 1)},
      {"inflated size too large", edited(8, getU32(real, 8) + 1)},
      {"inflated size of gigabytes", edited(8, 0xfffffff0u)},
      {"inflated size above the cap", edited(8, (4u << 20) + 1)},
      {"compressed size past the end", edited(16, getU32(real, 16) + 1)},
      {"compressed size huge", edited(16, 0xffffffffu)},
      {"wrong CRC", edited(12, getU32(real, 12) ^ 1)},
      {"corrupt zlib header", [&] { Bytes b = real; b[kHeaderSize] ^= 0xff; return b; }()},
      {"corrupt zlib data", [&] { Bytes b = real; b[kHeaderSize + 200] ^= 0x55; return b; }()},
      {"xml length past the end", withContent([](Bytes& c) { putU32(c, 0, static_cast<uint32_t>(c.size())); })},
      {"xml length huge", withContent([](Bytes& c) { putU32(c, 0, 0xfffffff0u); })},
      {"png length too long", withContent([&](Bytes& c) {
         // The picture length sits right behind the XML, at 4 plus the XML length. One more than
         // the true value claims a byte past the end of the content.
         putU32(c, 4 + getU32(c, 0), getU32(c, 4 + getU32(c, 0)) + 1);
       })},
      {"png length huge", withContent([&](Bytes& c) { putU32(c, 4 + getU32(c, 0), 0xffffffffu); })},
      {"png truncated", withContent([&](Bytes& c) {
         c.resize(c.size() - 500);
         // The length is corrected after the cut, with 8 standing for the two length fields. The
         // framing then agrees, and only the picture itself is incomplete.
         putU32(c, 4 + getU32(c, 0), static_cast<uint32_t>(c.size() - 8 - getU32(c, 0)));
       })},
      {"png pixels damaged", withContent([&](Bytes& c) {
         // Flips bits in a run of 1000 bytes and leaves the last 1000 bytes as they were, so the
         // chunk at the end stays intact.
         for (size_t i = c.size() - 2000; i < c.size() - 1000; ++i) c[i] ^= 0x5a;
       })},
      {"png size forged", withContent([&](Bytes& c) {
         const size_t ihdr = 8 + getU32(c, 0);
         // Offset 8 skips the chunk's length and type and reaches the top byte of the big-endian
         // width. The real width 400, or 0x00000190, becomes 0x7f000190, which is 2,130,706,832.
         c[ihdr + 8] = 0x7f;  // width far beyond any picture
       })},
      {"last chunk's length past the end", withContent([&](Bytes& c) {
         // IEND is the last 12 bytes; a forged length there once made the
         // system's decoder read past its buffer.
         putU32BigEndian(c, c.size() - 12, 0x00ffffffu);
       })},
      {"chunk CRC wrong", withContent([&](Bytes& c) { c[c.size() - 1] ^= 1; })},
      {"bytes after IEND", withContent([&](Bytes& c) {
         c.push_back(0);
         // The picture length grows with the appended byte, so the extra byte belongs to the
         // picture and is not merely trailing package data.
         putU32(c, 4 + getU32(c, 0), getU32(c, 4 + getU32(c, 0)) + 1);
       })},
      {"first chunk not IHDR", withContent([&](Bytes& c) { c[8 + getU32(c, 0) + 4] = 'X'; })},
      {"no xml", withXml("")},
      {"xml not closed", withXml(decl + root + "<common name=\"A\" x=\"1\"/>")},
      {"wrong root", withXml(decl + "<Themes>" + "</Themes>")},
      {"wrong element", withXml(decl + root + "<item name=\"A\" x=\"1\"/>" + end)},
      {"element without name", withXml(decl + root + "<common x=\"1\"/>" + end)},
      {"unquoted value", withXml(decl + root + "<common name=\"A\" x=1/>" + end)},
      {"unterminated value", withXml(decl + root + "<common name=\"A\" x=\"1/>" + end)},
      {"duplicate attribute", withXml(decl + root + "<common name=\"A\" x=\"1\" x=\"2\"/>" + end)},
      {"duplicate far apart among many", withXml(decl + root + manyAttributes(" a0=\"again\"/>") + end)},
      {"duplicate name among many", withXml(decl + root + manyAttributes(" name=\"Big\"/>") + end)},
      {"nested element", withXml(decl + root + "<common name=\"A\"><common name=\"B\"/></common>" + end)},
      {"unknown entity", withXml(decl + root + "<common name=\"A\" x=\"&nbsp;\"/>" + end)},
      {"text after the root", withXml(decl + root + end + "x")},
      {"mismatched end", withXml(decl + root + "</Zo_ZizizaVI_ThemesPackX>")},
      {"declaration not closed", withXml("<?xml version=\"1.0\" " + root + end)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // The empty case is passed as a null pointer with size 0. The check after the loop covers the
    // other form, a valid pointer with size 0.
    const intptr_t theme = helper::loadTheme(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    EXPECT_EQ(theme, 0);
    // Reached only when a refusal failed; releasing keeps the wrongly loaded theme from lingering
    // during the following cases.
    if (theme) helper::releaseTheme(theme);
  }
  EXPECT_EQ(helper::loadTheme(real.data(), 0), 0);

  // The strict parser still reads what the format allows: single quotes,
  // entities, an empty table and a self-closed root.
  const std::string accepted[] = {
      decl + root + "<common name='A' x='&lt;1&amp;2&gt;&#65;'/>" + end,
      decl + root + end,
      "<Zo_ZizizaVI_ThemesPack/>",
      decl + root + manyAttributes("/>") + end,
  };
  for (const std::string& xml : accepted) {
    // Shortened because the last text holds 40,000 attributes and would flood a failure message.
    SCOPED_TRACE(xml.substr(0, 120));
    const DWORD started = GetTickCount();
    ThemeRef theme(load(withXml(xml)));
    EXPECT_NE(theme.get(), 0);
    // The limit singles out the text with the many attributes. The time is only printed, not
    // checked, so a slow machine does not fail the test.
    if (xml.size() > 100000) printf("40,000 attributes: loaded in %lu ms\n", GetTickCount() - started);
  }
  // The indexes 3 here and 0 below depend on the order of accepted, so new texts belong at its
  // end.
  ThemeRef many(load(withXml(accepted[3])));
  EXPECT_STREQ(helper::getThemeText(many.get(), atom("Big_a39999")), "39999");
  ThemeRef entities(load(withXml(accepted[0])));
  // The named entities become <, & and >, and &#65; is the character with code 65, which is A.
  EXPECT_STREQ(helper::getThemeText(entities.get(), atom("A_x")), "<1&2>A");

  // Texts stay code page 936 bytes, whatever their trail bytes look like.
  const std::string chinese = testing_support::ansi936(u8"微软雅黑 说明");
  // The bytes are spliced into the XML without conversion. Trail bytes in code page 936 start at
  // 0x40, so none can be mistaken for a quote, an ampersand or an opening angle bracket.
  ThemeRef ansi(load(withXml(decl + root + "<common name=\"Font\" face=\"" + chinese + "\"/>" + end)));
  ASSERT_NE(ansi.get(), 0);
  EXPECT_EQ(std::string(helper::getThemeText(ansi.get(), atom("Font_face"))), chinese);
}

// Random damage anywhere, before the integrity checks (raw package) and
// behind them (content repacked with a right CRC): nothing crashes, and what
// loads is released again.
TEST_F(Theme, RandomMutationsNeverCrash) {
  const Bytes inflated = inflatedOf(package_);
  ASSERT_FALSE(inflated.empty());
  // The fixed seed yields the same sequence of mutations on each run, so a failure can be
  // reproduced.
  std::mt19937 random(20240611);
  // Works on its own copy and makes one to four edits at or after from. The size is tested before
  // each edit because a truncation may leave nothing behind from, and the remainder below would
  // then divide by zero.
  auto mutate = [&](Bytes b, size_t from) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && b.size() > from; ++e) {
      const size_t at = from + random() % (b.size() - from);
      switch (random() % 4) {
        case 0:
          b[at] ^= static_cast<unsigned char>(1u << (random() % 8));
          break;
        case 1:
          b.resize(at);
          break;
        case 2:
          // Overwrites four bytes, half the time with the largest value, which is the interesting
          // one for length fields. Too close to the end, the edit is dropped instead of writing
          // out of bounds.
          if (at + 4 <= b.size()) putU32(b, at, random() % 2 ? 0xffffffffu : static_cast<uint32_t>(random()));
          break;
        default:
          b[at] = static_cast<unsigned char>(random());
          break;
      }
    }
    return b;
  };
  const uint32_t xmlSize = getU32(inflated, 0);
  int loaded = 0;
  for (int i = 0; i < 4000; ++i) {
    Bytes candidate;
    if (i % 2 == 0) {
      candidate = mutate(package_, 0);
    } else {
      // Half of the content mutations aim at the length fields, the XML and the picture header.
      const size_t from = i % 4 == 1 ? 0 : 4 + xmlSize;
      Bytes c = mutate(inflated, from);
      // One mutation in eight keeps at most the two length fields, the XML and 64 bytes of the
      // picture. The minimum matters because mutate may already have cut the content shorter, and
      // resize must not pad it again.
      if (i % 8 == 3 && c.size() > 8) c.resize(std::min(c.size(), size_t{4} + xmlSize + 4 + 64));
      candidate = pack(c);
    }
    const intptr_t theme = helper::loadTheme(candidate.data(), candidate.size());
    if (theme) {
      ++loaded;
      // The answers are ignored, since a damaged table or picture may rightly lack them; the calls
      // only have to return. The release must answer 0, as loading gave a single reference.
      helper::getThemeImage(theme, 1);
      helper::getThemeText(theme, atom("SysButton.Min_filltype"));
      EXPECT_EQ(helper::releaseTheme(theme), 0);
    }
  }
  // Value bytes can change harmlessly, so some mutations load; most must not.
  EXPECT_LT(loaded, 4000 / 2);
}

}  // namespace
