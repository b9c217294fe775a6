/*
 * Turns the engine's optional-field formats into the structures that rich edit messages take, and
 * moves RTF between an Edit and its text services. Most fields set their mask bit only when given,
 * so the services leave the other attributes as they are. The stream callback works on the Edit's
 * streamIn, streamBuffer and streamPosition, which have to be set before the stream message is
 * sent.
 */
#pragma once
// What the parts of the Edit (Edit*.cpp) share: its constants, the format
// conversions and the RTF stream callback.
#include <commdlg.h>  // the find flags
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "engine/controls/Edit.h"
#include "engine/controls/EditMenu.h"
#include "engine/controls/EditScrollBars.h"
#include "engine/core/Composition.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "engine/core/Surface.h"
#include "engine/services/Atoms.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Skin.h"
#include "engine/services/TextConvert.h"

namespace engine::edit_parts {


inline constexpr char kSkinElement[] = "Edit";
// The high bit makes this a failure code, so FAILED() holds for it.
inline constexpr HRESULT kNotAvailable = static_cast<HRESULT>(0x80000008);
inline constexpr int kCaretTimerMs = 500;
inline constexpr int kSystemCaretHeight = 12;
inline constexpr int kInsetFormShift = 10;
// U+6CC6: a full-height character of the CJK block measures the line.
inline constexpr wchar_t kLineSample[] = L"\u6CC6";

// The edges are cut to whole pixels after adding: X 10.7 and width 5.5 give left 10 and right 16.
// Areas that don't meet give an all-zero rectangle.
inline RECT intersectWith(const RectF& area, const RECT& bounds) noexcept {
  RECT a{static_cast<LONG>(area.X), static_cast<LONG>(area.Y), static_cast<LONG>(area.X + area.Width),
         static_cast<LONG>(area.Y + area.Height)};
  RECT part{};
  if (!IntersectRect(&part, &a, &bounds)) return RECT{};
  return part;
}

inline CHARFORMATW makeCharFormat(const EditCharFormat& format) noexcept {
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  // These four bits are in the mask even when effects is 0, so a format without effects turns
  // bold, italic, underline and strikeout off.
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  // Font style bits and the services' effect bits are the same four bits.
  cf.dwEffects = static_cast<DWORD>(format.effects) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
  if (format.size) {
    cf.dwMask |= CFM_SIZE;
    // 1440 twips to the inch over 96 pixels makes 15 twips a pixel: size 12 becomes 180 twips, or
    // 9 points.
    cf.yHeight = *format.size * 15;
  }
  if (format.offset) {
    cf.dwMask |= CFM_OFFSET;
    cf.yOffset = *format.offset;
  }
  if (format.colour) {
    cf.dwMask |= CFM_COLOR;
    cf.crTextColor = toRgb(*format.colour).rgb;
  }
  if (!format.face.empty()) {
    cf.dwMask |= CFM_FACE;
    lstrcpynW(cf.szFaceName, format.face.c_str(), LF_FACESIZE);
  }
  return cf;
}

inline PARAFORMAT2 makeParaFormat(const EditParaFormat& format) noexcept {
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof pf;
  if (format.alignment) {
    pf.dwMask |= PFM_ALIGNMENT;
    pf.wAlignment = *format.alignment == 1 ? PFA_CENTER : *format.alignment == 2 ? PFA_RIGHT : PFA_LEFT;
  }
  if (format.startIndent) {
    pf.dwMask |= PFM_STARTINDENT;
    pf.dxStartIndent = *format.startIndent;
  }
  if (format.rightIndent) {
    pf.dwMask |= PFM_RIGHTINDENT;
    pf.dxRightIndent = *format.rightIndent;
  }
  if (format.offset) {
    pf.dwMask |= PFM_OFFSET;
    pf.dxOffset = *format.offset;
  }
  if (format.numbering) {
    pf.dwMask |= PFM_NUMBERING;
    pf.wNumbering = static_cast<WORD>(*format.numbering);
  }
  // The tab stop is set whatever the format holds, so even an empty format replaces the
  // paragraph's tabs with one at 720 twips, half an inch.
  pf.dwMask |= PFM_TABSTOPS;
  pf.cTabCount = 1;
  pf.rgxTabs[0] = 720;
  return pf;
}

inline EditCharFormat charFormatOfFont(Gdiplus::GpFont* font, ArgbColor colour) noexcept {
  EditCharFormat format;
  format.face = toWideString(fontFamilyName(font));
  format.size = static_cast<int>(fontSize(font));
  format.effects = fontStyle(font);
  format.colour = colour;
  return format;
}

// What the RTF stream callback reaches through the cookie.
struct StreamCookie {
  ControlRef edit;
  intptr_t result;
  EDITSTREAMCALLBACK callback;
};

inline DWORD CALLBACK streamCallback(DWORD_PTR cookieValue, LPBYTE buffer, LONG count, LONG* done) {
  auto* cookie = reinterpret_cast<StreamCookie*>(cookieValue);
  Edit* e = cookie ? Edit::fromRef(cookie->edit) : nullptr;
  // A nonzero answer makes the services abort the stream.
  if (!e || !buffer || count < 0 || !done) return 1;
  if (e->streamIn) {
    const size_t length = e->streamBuffer.size();
    // The min keeps the subtraction from wrapping if the position is past the end. With 10 bytes,
    // position 8 and count 4096, this call hands over 2 bytes and the next 0, which ends the
    // stream.
    const size_t left = length - std::min<size_t>(e->streamPosition, length);
    const size_t take = std::min(left, static_cast<size_t>(count));
    if (take) std::memcpy(buffer, e->streamBuffer.data() + e->streamPosition, take);
    e->streamPosition += static_cast<uint32_t>(take);
    *done = static_cast<LONG>(take);
    return 0;
  }
  e->streamBuffer.insert(e->streamBuffer.end(), buffer, buffer + count);
  e->streamPosition = static_cast<uint32_t>(e->streamBuffer.size());
  *done = count;
  return 0;
}

}  // namespace engine::edit_parts
