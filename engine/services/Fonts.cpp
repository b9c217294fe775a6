#include "engine/services/Fonts.h"

#include "engine/services/GdiplusHandles.h"
#include "engine/services/TextConvert.h"

namespace engine {

using namespace Gdiplus::DllExports;

GpFont* createFont(const wchar_t* family, float emSize, int style, int unit) noexcept {
  if (!family) return nullptr;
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
  return createFont(wide.wide(), emSize, style, unit);
}

std::string fontFamilyName(GpFont* font) noexcept {
  if (!font) return {};
  Gdiplus::GpFontFamily* rawFamily = nullptr;
  if (GdipGetFamily(font, &rawFamily) != Gdiplus::Ok) return {};
  gp::UniqueFontFamily family(rawFamily);  // GdipGetFamily hands out a copy
  Bytes name(LF_FACESIZE * sizeof(wchar_t));
  if (GdipGetFamilyName(family.get(), name.wide(), 0) != Gdiplus::Ok) return {};
  return toAnsiText(name);
}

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

float fontHeight(GpFont* font, GpGraphics* graphics) noexcept {
  float height = 0.0f;
  if (font) GdipGetFontHeight(font, graphics, &height);
  return height;
}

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

bool setStringFormatFlags(GpStringFormat* format, int flags) noexcept {
  return format && GdipSetStringFormatFlags(format, flags) == Gdiplus::Ok;
}

bool setStringFormatHotkeyPrefix(GpStringFormat* format, int prefix) noexcept {
  return format && GdipSetStringFormatHotkeyPrefix(format, prefix) == Gdiplus::Ok;
}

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

bool deleteStringFormat(GpStringFormat** holder) noexcept {
  if (!holder || !*holder) return false;
  const bool deleted = GdipDeleteStringFormat(*holder) == Gdiplus::Ok;
  *holder = nullptr;
  return deleted;
}

}  // namespace engine
