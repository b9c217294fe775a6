#pragma once
// Fonts and string formats. Both are long-lived GDI+ handles owned by
// whoever created them (a control keeps its own for its lifetime). Fonts are
// made with unit World (0), so an em size is in pixels of the surface.
#include "engine/services/GdiplusApi.h"

#include <string>

namespace engine {

using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpStringFormat;

// FontStyle bits.
inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeout = 8;

// Null when the family is not installed or the font cannot be made.
[[nodiscard]] GpFont* createFont(const char* family, float emSize, int style, int unit = 0) noexcept;
[[nodiscard]] GpFont* createFont(const wchar_t* family, float emSize, int style, int unit = 0) noexcept;

// "" for a null font.
[[nodiscard]] std::string fontFamilyName(GpFont* font) noexcept;
// 0 for a null font.
[[nodiscard]] float fontSize(GpFont* font) noexcept;
[[nodiscard]] int fontStyle(GpFont* font) noexcept;
// Line spacing of the font on that graphics; 0 when it cannot be had.
[[nodiscard]] float fontHeight(GpFont* font, GpGraphics* graphics) noexcept;
// Deletes *holder (when there is one) and clears it.
void deleteFont(GpFont** holder) noexcept;

// String format flags used by the engine.
inline constexpr int kFormatNoWrap = 0x1000;
inline constexpr int kFormatMeasureTrailingSpaces = 0x800;
inline constexpr int kFormatLineLimit = 0x2000;
inline constexpr int kFormatNoClip = 0x4000;

// Null on failure.
[[nodiscard]] GpStringFormat* createStringFormat(int flags, LANGID language = 0) noexcept;
// Setters: true on success. Alignments: 0 near, 1 centre, 2 far. Trimming: 0
// none, 3 ellipsis character. Hot-key prefix: 0 none, 1 show.
bool setStringFormatAlign(GpStringFormat* format, int alignment) noexcept;
bool setStringFormatLineAlign(GpStringFormat* format, int alignment) noexcept;
bool setStringFormatTrimming(GpStringFormat* format, int trimming) noexcept;
bool setStringFormatFlags(GpStringFormat* format, int flags) noexcept;
bool setStringFormatHotkeyPrefix(GpStringFormat* format, int prefix) noexcept;
// Getters: 0 for a null format.
[[nodiscard]] int stringFormatAlign(GpStringFormat* format) noexcept;
[[nodiscard]] int stringFormatLineAlign(GpStringFormat* format) noexcept;
[[nodiscard]] int stringFormatTrimming(GpStringFormat* format) noexcept;
[[nodiscard]] int stringFormatFlags(GpStringFormat* format) noexcept;
// Deletes *holder and clears it; false when there was nothing to delete.
bool deleteStringFormat(GpStringFormat** holder) noexcept;

}  // namespace engine
