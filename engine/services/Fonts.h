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

// The last resort when every family a caller knows of is missing (an older or
// trimmed system, a Wine prefix without the CJK families): the first family
// that exists and has a glyph for every character of `text`, tried in this
// order: the system's message font, GDI+'s generic sans-serif, then every
// installed family of the character set of the engine's code page (936).
// A family that would draw the text as boxes is never taken. Null when no
// installed family covers the text.
[[nodiscard]] GpFont* createFallbackFont(const wchar_t* text, float emSize, int style, int unit = 0) noexcept;
// True when the installed family has a glyph for every character of `text`.
[[nodiscard]] bool familyCoversText(const wchar_t* family, const wchar_t* text) noexcept;

// Test seam: createFont looks `family` up as `lookedUpAs` from now on, so a
// test can make an installed family missing (or bring a missing one back by
// passing null). A handful of names at most.
void renameFontFamilyForTesting(const wchar_t* family, const wchar_t* lookedUpAs) noexcept;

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
