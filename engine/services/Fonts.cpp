/*
 * Creates, queries and deletes GDI+ fonts and string formats, and finds a substitute font for a
 * text. For the substitute, createFallbackFont lists the system's message font, the generic sans
 * serif and the families of the engine's script, tests each with familyCoversText and hands a
 * covering one to createFont. The only shared state is the rename table, which both
 * familyCoversText and createFont consult, so they agree on the family meant. Fonts and formats
 * are returned as raw pointers, which the caller releases with deleteFont and deleteStringFormat.
 */
#include "engine/services/Fonts.h"

#include "engine/services/GdiplusHandles.h"
#include "engine/services/TextConvert.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

using namespace Gdiplus::DllExports;

namespace {

struct FamilyRename {
  wchar_t family[LF_FACESIZE];
  wchar_t lookedUpAs[LF_FACESIZE];
};
// Set by tests only; an empty family marks a free entry.
FamilyRename familyRenames[8] = {};

// Looks only one step far: with A renamed to B and B to C, A gives B. A renamed result points into
// the table, so it holds only until that entry changes.
const wchar_t* lookupName(const wchar_t* family) noexcept {
  for (const FamilyRename& rename : familyRenames) {
    if (rename.family[0] && lstrcmpiW(rename.family, family) == 0) return rename.lookedUpAs;
  }
  return family;
}

// DeleteDC suits the memory DCs made by CreateCompatibleDC; one obtained from GetDC would need
// ReleaseDC.
struct DcDeleter {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
struct FontHandleDeleter {
  void operator()(HFONT font) const noexcept { DeleteObject(font); }
};
using UniqueFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontHandleDeleter>;

// Keeps a font selected into a DC for one scope.
class FontSelection {
 public:
  FontSelection(HDC dc, HFONT font) noexcept : dc_(dc), previous_(SelectObject(dc, font)) {}
  ~FontSelection() {
    // GDI does not delete a font properly while it is selected, so the old one goes back in before
    // the font's owner lets go.
    if (previous_) SelectObject(dc_, previous_);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  [[nodiscard]] bool selected() const noexcept { return previous_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Empty when the system does not answer; createFallbackFont skips empty names.
std::wstring messageFontFamily() noexcept {
  NONCLIENTMETRICSW metrics{};
  // Without the padded-border field, which every system version accepts.
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return {};
  return metrics.lfMessageFont.lfFaceName;
}

std::wstring genericSansSerifFamily() noexcept {
  Gdiplus::GpFontFamily* raw = nullptr;
  if (GdipGetGenericFontFamilySansSerif(&raw) != Gdiplus::Ok) return {};
  gp::UniqueFontFamily family(raw);
  wchar_t name[LF_FACESIZE] = {};
  if (GdipGetFamilyName(family.get(), name, 0) != Gdiplus::Ok) return {};
  return name;
}

int CALLBACK collectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM names) {
  // "@" names are the vertical-writing forms of the same faces.
  if (font->lfFaceName[0] != L'@') reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(font->lfFaceName);
  // Nonzero keeps the enumeration going; 0 would end it after the first family.
  return 1;
}

// The installed families that carry the character set of the engine's code
// page, in the system's order.
std::vector<std::wstring> scriptFamilies() noexcept {
  std::vector<std::wstring> names;
  CHARSETINFO charset{};
  // With TCI_SRCCODEPAGE the first argument is the code page number itself, carried in the
  // pointer, not an address to read.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(kEngineCodePage)), &charset,
                            TCI_SRCCODEPAGE)) {
    return names;
  }
  // The face name stays empty, which asks for all families of the character set rather than the
  // styles of one.
  LOGFONTW wanted{};
  wanted.lfCharSet = static_cast<BYTE>(charset.ciCharset);
  UniqueDc dc(CreateCompatibleDC(nullptr));
  if (dc) EnumFontFamiliesExW(dc.get(), &wanted, &collectFamily, reinterpret_cast<LPARAM>(&names), 0);
  return names;
}

}  // namespace

// A null `lookedUpAs` removes the entry. An existing entry is searched for first and overwritten,
// so a family never takes two slots.
void renameFontFamilyForTesting(const wchar_t* family, const wchar_t* lookedUpAs) noexcept {
  if (!family || !*family) return;
  FamilyRename* slot = nullptr;
  for (FamilyRename& rename : familyRenames) {
    if (rename.family[0] && lstrcmpiW(rename.family, family) == 0) slot = &rename;
  }
  if (!lookedUpAs) {
    if (slot) *slot = FamilyRename{};
    return;
  }
  for (FamilyRename& rename : familyRenames) {
    if (!slot && !rename.family[0]) slot = &rename;
  }
  // All 8 entries are taken by other families; the new rename is silently dropped.
  if (!slot) return;
  lstrcpynW(slot->family, family, LF_FACESIZE);
  lstrcpynW(slot->lookedUpAs, lookedUpAs, LF_FACESIZE);
}

// True only when the family is installed and has a glyph for each UTF-16 unit of the text. An
// empty text needs no glyphs, so the installed family alone is enough.
bool familyCoversText(const wchar_t* family, const wchar_t* text) noexcept {
  if (!family || !*family || !text) return false;
  family = lookupName(family);
  // GDI would quietly map a missing face to another one and answer for that.
  Gdiplus::GpFontFamily* installed = nullptr;
  if (GdipCreateFontFamilyFromName(family, nullptr, &installed) != Gdiplus::Ok) return false;
  const gp::UniqueFontFamily installedFamily(installed);
  const int length = lstrlenW(text);
  LOGFONTW wanted{};
  // A negative height asks for an em size of 16 pixels; the size is arbitrary, as only the
  // presence of glyphs matters.
  wanted.lfHeight = -16;
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, family, LF_FACESIZE);
  UniqueFontHandle font(CreateFontIndirectW(&wanted));
  UniqueDc dc(CreateCompatibleDC(nullptr));
  if (!font || !dc) return false;
  // Declared after the font and the DC so that it is destroyed first: the font is deselected, then
  // the DC deleted, then the font.
  FontSelection selection(dc.get(), font.get());
  if (!selection.selected()) return false;
  if (length == 0) return true;
  std::vector<WORD> glyphs(static_cast<size_t>(length));
  // The count differs from the length when the call fails, as it then returns GDI_ERROR. The flag
  // makes missing characters come back as 0xFFFF instead of the font's default glyph.
  if (GetGlyphIndicesW(dc.get(), text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
      static_cast<DWORD>(length)) {
    return false;
  }
  return std::none_of(glyphs.begin(), glyphs.end(), [](WORD glyph) { return glyph == 0xFFFF; });
}

// The order of the candidates is the order of preference. Null means that no candidate both covers
// the text and can be created.
GpFont* createFallbackFont(const wchar_t* text, float emSize, int style, int unit) noexcept {
  if (!text) return nullptr;
  std::vector<std::wstring> candidates{messageFontFamily(), genericSansSerifFamily()};
  // The temporary vector lives until the loop ends, so its strings can be moved out.
  for (std::wstring& family : scriptFamilies()) candidates.push_back(std::move(family));
  for (const std::wstring& family : candidates) {
    if (family.empty() || !familyCoversText(family.c_str(), text)) continue;
    // A family can pass the GDI test and still be refused by GDI+, for instance for lacking the
    // style; the search then goes on.
    if (GpFont* font = createFont(family.c_str(), emSize, style, unit)) return font;
  }
  return nullptr;
}

// The family object is needed only while the font is being made and is released on return; the
// font stays with the caller.
GpFont* createFont(const wchar_t* family, float emSize, int style, int unit) noexcept {
  if (!family) return nullptr;
  family = lookupName(family);
  Gdiplus::GpFontFamily* rawFamily = nullptr;
  if (GdipCreateFontFamilyFromName(family, nullptr, &rawFamily) != Gdiplus::Ok) return nullptr;
  gp::UniqueFontFamily fontFamily(rawFamily);
  GpFont* font = nullptr;
  if (GdipCreateFont(fontFamily.get(), emSize, style, static_cast<Gdiplus::Unit>(unit), &font) != Gdiplus::Ok) {
    return nullptr;
  }
  return font;
}

GpFont* createFont(const char* family, float emSize, int style, int unit) noexcept {
  const Bytes wide = toWideText(family);
  if (wide.empty()) return nullptr;
  // The pointer belongs to `wide`, which therefore has to outlive this call.
  return createFont(wide.wide(), emSize, style, unit);
}

std::string fontFamilyName(GpFont* font) noexcept {
  if (!font) return {};
  Gdiplus::GpFontFamily* rawFamily = nullptr;
  if (GdipGetFamily(font, &rawFamily) != Gdiplus::Ok) return {};
  gp::UniqueFontFamily family(rawFamily);  // GdipGetFamily hands out a copy
  // GdipGetFamilyName takes no buffer length and may write LF_FACESIZE characters, so the buffer
  // must not be smaller.
  Bytes name(LF_FACESIZE * sizeof(wchar_t));
  if (GdipGetFamilyName(family.get(), name.wide(), 0) != Gdiplus::Ok) return {};
  return toAnsiText(name);
}

// The em size in the unit the font was created with, not necessarily pixels; 0 for a null font.
float fontSize(GpFont* font) noexcept {
  float size = 0.0f;
  if (font) GdipGetFontSize(font, &size);
  return size;
}

int fontStyle(GpFont* font) noexcept {
  int style = 0;
  if (font) GdipGetFontStyle(font, &style);
  return style;
}

// The line spacing, which is larger than the em size in most fonts, in the unit of `graphics`.
float fontHeight(GpFont* font, GpGraphics* graphics) noexcept {
  float height = 0.0f;
  if (font) GdipGetFontHeight(font, graphics, &height);
  return height;
}

// Takes the address of the caller's pointer to clear it, so a second call does nothing.
void deleteFont(GpFont** holder) noexcept {
  if (!holder || !*holder) return;
  GdipDeleteFont(*holder);
  *holder = nullptr;
}

GpStringFormat* createStringFormat(int flags, LANGID language) noexcept {
  GpStringFormat* format = nullptr;
  if (GdipCreateStringFormat(flags, language, &format) != Gdiplus::Ok) return nullptr;
  return format;
}

// Near, centre and far are 0, 1 and 2; near is the left edge for left-to-right text. False for a
// null format or a refused value.
bool setStringFormatAlign(GpStringFormat* format, int alignment) noexcept {
  return format && GdipSetStringFormatAlign(format, static_cast<Gdiplus::StringAlignment>(alignment)) == Gdiplus::Ok;
}

bool setStringFormatLineAlign(GpStringFormat* format, int alignment) noexcept {
  return format &&
         GdipSetStringFormatLineAlign(format, static_cast<Gdiplus::StringAlignment>(alignment)) == Gdiplus::Ok;
}

bool setStringFormatTrimming(GpStringFormat* format, int trimming) noexcept {
  return format && GdipSetStringFormatTrimming(format, static_cast<Gdiplus::StringTrimming>(trimming)) == Gdiplus::Ok;
}

// Replaces the whole set of flags. To add one, combine it with the result of stringFormatFlags
// first.
bool setStringFormatFlags(GpStringFormat* format, int flags) noexcept {
  return format && GdipSetStringFormatFlags(format, flags) == Gdiplus::Ok;
}

// 0 draws an ampersand as it is, 1 underlines the character after it, 2 drops the ampersand
// without underlining.
bool setStringFormatHotkeyPrefix(GpStringFormat* format, int prefix) noexcept {
  return format && GdipSetStringFormatHotkeyPrefix(format, prefix) == Gdiplus::Ok;
}

// A null format reads as near, 0, and cannot be told from a format that is really aligned so.
int stringFormatAlign(GpStringFormat* format) noexcept {
  Gdiplus::StringAlignment value = Gdiplus::StringAlignmentNear;
  if (format) GdipGetStringFormatAlign(format, &value);
  return static_cast<int>(value);
}

int stringFormatLineAlign(GpStringFormat* format) noexcept {
  Gdiplus::StringAlignment value = Gdiplus::StringAlignmentNear;
  if (format) GdipGetStringFormatLineAlign(format, &value);
  return static_cast<int>(value);
}

int stringFormatTrimming(GpStringFormat* format) noexcept {
  Gdiplus::StringTrimming value = Gdiplus::StringTrimmingNone;
  if (format) GdipGetStringFormatTrimming(format, &value);
  return static_cast<int>(value);
}

int stringFormatFlags(GpStringFormat* format) noexcept {
  int value = 0;
  if (format) GdipGetStringFormatFlags(format, &value);
  return value;
}

// The holder is cleared even when GDI+ reports a failure, so the pointer is not used again. False
// also means there was nothing to delete.
bool deleteStringFormat(GpStringFormat** holder) noexcept {
  if (!holder || !*holder) return false;
  const bool deleted = GdipDeleteStringFormat(*holder) == Gdiplus::Ok;
  *holder = nullptr;
  return deleted;
}

}  // namespace engine
