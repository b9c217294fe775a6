#include "engine/controls/Edit.h"

#include <commdlg.h>  // the find flags
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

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

namespace engine {
namespace {

namespace gdip = Gdiplus::DllExports;

constexpr char kSkinElement[] = "Edit";
constexpr HRESULT kNotAvailable = static_cast<HRESULT>(0x80000008);
constexpr int kCaretTimerMs = 500;
constexpr int kSystemCaretHeight = 12;
constexpr int kInsetFormShift = 10;
// U+6CC6: a full-height character of the CJK block measures the line.
constexpr wchar_t kLineSample[] = L"\u6CC6";

// Tables whose objects are Edits: the plain Edit's and its forms'.
std::array<const EditMethods*, 8>& editForms() noexcept {
  static std::array<const EditMethods*, 8> forms{};
  return forms;
}

bool isEditForm(const ObjectMethods* methods) noexcept {
  if (!methods) return false;
  for (const EditMethods* form : editForms()) {
    if (form && &form->base.object == methods) return true;
  }
  return false;
}

RECT intersectWith(const RectF& area, const RECT& bounds) noexcept {
  RECT a{static_cast<LONG>(area.X), static_cast<LONG>(area.Y), static_cast<LONG>(area.X + area.Width),
         static_cast<LONG>(area.Y + area.Height)};
  RECT part{};
  if (!IntersectRect(&part, &a, &bounds)) return RECT{};
  return part;
}

CHARFORMATW makeCharFormat(const EditCharFormat& format) noexcept {
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  // Font style bits and the services' effect bits are the same four bits.
  cf.dwEffects = static_cast<DWORD>(format.effects) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
  if (format.size) {
    cf.dwMask |= CFM_SIZE;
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

PARAFORMAT2 makeParaFormat(const EditParaFormat& format) noexcept {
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
  pf.dwMask |= PFM_TABSTOPS;
  pf.cTabCount = 1;
  pf.rgxTabs[0] = 720;
  return pf;
}

EditCharFormat charFormatOfFont(Gdiplus::GpFont* font, ArgbColor colour) noexcept {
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

DWORD CALLBACK streamCallback(DWORD_PTR cookieValue, LPBYTE buffer, LONG count, LONG* done) {
  auto* cookie = reinterpret_cast<StreamCookie*>(cookieValue);
  Edit* e = cookie ? Edit::fromRef(cookie->edit) : nullptr;
  if (!e || !buffer || count < 0 || !done) return 1;
  if (e->streamIn) {
    const uint32_t left = e->streamLength - std::min(e->streamPosition, e->streamLength);
    const uint32_t take = std::min(left, static_cast<uint32_t>(count));
    if (take) std::memcpy(buffer, e->streamBuffer + e->streamPosition, take);
    e->streamPosition += take;
    *done = static_cast<LONG>(take);
    return 0;
  }
  const uint32_t need = e->streamPosition + static_cast<uint32_t>(count);
  if (need > e->streamCapacity) {
    const uint32_t capacity = std::max(need, e->streamCapacity * 2);
    void* grown = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, e->streamBuffer, capacity);
    if (!grown) {
      cookie->result = 1;
      return 1;
    }
    e->streamBuffer = static_cast<uint8_t*>(grown);
    e->streamCapacity = capacity;
  }
  std::memcpy(e->streamBuffer + e->streamPosition, buffer, static_cast<size_t>(count));
  e->streamPosition = need;
  *done = count;
  return 0;
}

}  // namespace

// ---- Objects ----

Edit* Edit::fromRef(ControlRef ref) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c || !isEditForm(c->header.methods)) return nullptr;
  return static_cast<Edit*>(c);
}

const EditMethods& Edit::editMethods() const noexcept {
  return *reinterpret_cast<const EditMethods*>(header.methods);
}

void registerEditForm(const EditMethods* table) noexcept {
  if (!table) return;
  for (const EditMethods*& slot : editForms()) {
    if (slot == table) return;
    if (!slot) {
      slot = table;
      return;
    }
  }
}

Edit* newEdit(const EditMethods* table) noexcept {
  if (!table) table = &engine::editMethods();
  registerEditForm(table);
  auto* e = new (std::nothrow) Edit;
  if (!e) return nullptr;
  e->header.methods = &table->base.object;
  return e;
}

// ---- Services ----

HRESULT Edit::sendToServices(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept {
  if (!textServices) return -1;
  LRESULT answer = 0;
  const HRESULT hr = textServices->TxSendMessage(message, wParam, lParam, &answer);
  if (result) *result = answer;
  return hr;
}

LRESULT Edit::sendServices(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  LRESULT result = 0;
  editMethods().sendToServices(ref, message, wParam, lParam, &result);
  return result;
}

void Edit::propertyBitsChanged(DWORD mask, DWORD bits) noexcept {
  if (textServices) textServices->OnTxPropertyBitsChange(mask, bits);
}

DWORD Edit::propertyBits() const noexcept {
  DWORD bits = TXTBIT_ALLOWBEEP | TXTBIT_SAVESELECTION;
  if (richText) bits |= TXTBIT_RICHTEXT;
  if (multiLine) {
    bits |= TXTBIT_MULTILINE;
    if (scrollBars == 2) bits |= TXTBIT_WORDWRAP;
  }
  if (inputMode == EditMode::ReadOnly) bits |= TXTBIT_READONLY;
  if (inputMode == EditMode::Password) bits |= TXTBIT_USEPASSWORD;
  if (hideSelection) bits |= TXTBIT_HIDESELECTION;
  if (disableDrag) bits |= TXTBIT_DISABLEDRAG;
  return bits;
}

// ---- Host callbacks ----

HDC Edit::txGetDC() noexcept { return textDC; }

INT Edit::txReleaseDC(HDC dc) noexcept { return ReleaseDC(nullptr, dc); }

BOOL Edit::txShowScrollBar(INT bar, BOOL show) noexcept {
  if (show) return TRUE;
  if (bar == SB_VERT || bar == SB_BOTH) scrollbars::setMaximum(vScrollBar, 0, true);
  if (bar == SB_HORZ) scrollbars::setMaximum(hScrollBar, 0, true);
  return TRUE;
}

BOOL Edit::txEnableScrollBar(INT bars, INT arrows) noexcept {
  if (arrows != ESB_DISABLE_BOTH) return TRUE;
  if ((bars == SB_HORZ || bars == SB_BOTH) && (scrollBars == 1 || scrollBars == 3)) {
    scrollbars::setMaximum(hScrollBar, 0, true);
  }
  if ((bars == SB_VERT || bars == SB_BOTH) && (scrollBars == 2 || scrollBars == 3)) {
    scrollbars::setMaximum(vScrollBar, 0, true);
  }
  return TRUE;
}

BOOL Edit::txSetScrollRange(INT bar, LONG minimum, INT maximum, BOOL redraw) noexcept {
  const ControlRef target = bar == SB_HORZ ? hScrollBar : vScrollBar;
  scrollbars::setMinimum(target, static_cast<int>(minimum));
  scrollbars::setMaximum(target, maximum, redraw != FALSE);
  return TRUE;
}

BOOL Edit::txSetScrollPos(INT bar, INT position, BOOL redraw) noexcept {
  if (scrollGuard) return TRUE;
  scrollGuard = true;
  scrollbars::setPosition(bar == SB_HORZ ? hScrollBar : vScrollBar, position, redraw != FALSE);
  scrollGuard = false;
  return TRUE;
}

void Edit::txInvalidateRect(const RECT* rect, BOOL) noexcept {
  if (rect) {
    dirty = rectFromInts(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  dispatchToControl(ref, WM_PAINT, 0, 0);
}

void Edit::txViewChange(BOOL update) noexcept {
  if (update) dispatchToControl(ref, WM_PAINT, 1, 0);
}

BOOL Edit::txCreateCaret(HBITMAP, INT, INT height) noexcept {
  if (caretImage) gdip::GdipDisposeImage(std::exchange(caretImage, nullptr));
  gp::UniqueBitmap picture = gp::makeArgbBitmap(std::max(caretWidth, 1), std::max(height, 1));
  if (!picture) return FALSE;
  if (gp::UniqueGraphics g = gp::graphicsOf(picture.get())) gdip::GdipGraphicsClear(g.get(), caretColor);
  caretImage = picture.release();
  return TRUE;
}

BOOL Edit::txShowCaret(BOOL show) noexcept {
  if (!caretSuppressed) editMethods().drawCaret(ref, show != FALSE, true);
  return TRUE;
}

BOOL Edit::txSetCaretPos(INT px, INT py) noexcept {
  caretX = px + absLeft;
  caretY = py + absTop;
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMin != selection.cpMax) caretX += 1;
  // The system caret only tells the input method where to put its window.
  if (!SetCaretPos(caretX, caretY)) {
    CreateCaret(hwnd, nullptr, caretWidth, kSystemCaretHeight);
    SetCaretPos(caretX, caretY);
    DestroyCaret();
  }
  return TRUE;
}

BOOL Edit::txSetTimer(UINT, UINT) noexcept { return FALSE; }
void Edit::txKillTimer(UINT) noexcept {}
void Edit::txScrollWindowEx(INT, INT, const RECT*, const RECT*, HRGN, RECT*, UINT) noexcept {}
void Edit::txSetCapture(BOOL) noexcept {}
void Edit::txSetFocus() noexcept {}
void Edit::txSetCursor(HCURSOR, BOOL) noexcept {}
BOOL Edit::txScreenToClient(POINT*) noexcept { return FALSE; }
BOOL Edit::txClientToScreen(POINT*) noexcept { return FALSE; }
HRESULT Edit::txActivate(LONG*) noexcept { return kNotAvailable; }
HRESULT Edit::txDeactivate(LONG) noexcept { return kNotAvailable; }

HRESULT Edit::txGetClientRect(RECT* rect) noexcept {
  if (!rect) return E_INVALIDARG;
  *rect = clientRect;
  return S_OK;
}

HRESULT Edit::txGetViewInset(RECT* rect) noexcept {
  if (!rect) return E_INVALIDARG;
  *rect = viewInset;
  return S_OK;
}

HRESULT Edit::txGetCharFormat(const CHARFORMATW** format) noexcept {
  if (!format) return E_INVALIDARG;
  *format = &charFormat;
  return S_OK;
}

HRESULT Edit::txGetParaFormat(const PARAFORMAT** format) noexcept {
  if (!format) return E_INVALIDARG;
  *format = reinterpret_cast<const PARAFORMAT*>(&paraFormat);
  return S_OK;
}

COLORREF Edit::txGetSysColor(int index) noexcept {
  switch (index) {
    case COLOR_WINDOW:
      return toRgb(windowColor).rgb;
    case COLOR_WINDOWTEXT:
      return toRgb(textColor).rgb;
    case COLOR_HIGHLIGHT:
      return toRgb(highlightColor).rgb;
    case COLOR_HIGHLIGHTTEXT:
      return toRgb(highlightTextColor).rgb;
    default:
      return GetSysColor(index);
  }
}

HRESULT Edit::txGetBackStyle(TXTBACKSTYLE* style) noexcept {
  if (!style) return E_INVALIDARG;
  *style = TXTBACK_TRANSPARENT;
  return S_OK;
}

HRESULT Edit::txGetMaxLength(DWORD* length) noexcept {
  // The limit that applies is the one set with EM_LIMITTEXT (maxLength);
  // this answers the same limit for services that ask.
  if (length) *length = lengthLimit;
  return S_OK;
}

HRESULT Edit::txGetScrollBars(DWORD* bars) noexcept {
  if (!bars) return E_INVALIDARG;
  DWORD value = ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;
  if (scrollBars == 1 || scrollBars == 3) value |= WS_HSCROLL;
  if (scrollBars == 2 || scrollBars == 3) value |= WS_VSCROLL;
  *bars = value & 0x3020C0;
  return S_OK;
}

HRESULT Edit::txGetPasswordChar(wchar_t* character) noexcept {
  if (!character) return E_INVALIDARG;
  *character = passwordChar[0];
  return S_OK;
}

HRESULT Edit::txGetAcceleratorPos(LONG* position) noexcept {
  if (!position) return E_INVALIDARG;
  *position = -1;
  return S_OK;
}

HRESULT Edit::txGetExtent(SIZEL* size) noexcept {
  if (!size) return E_INVALIDARG;
  *size = extent;
  return S_OK;
}

HRESULT Edit::onTxCharFormatChange(const CHARFORMATW*) noexcept { return kNotAvailable; }
HRESULT Edit::onTxParaFormatChange(const PARAFORMAT*) noexcept { return kNotAvailable; }

HRESULT Edit::txGetPropertyBits(DWORD mask, DWORD* bits) noexcept {
  if (!bits) return E_INVALIDARG;
  *bits = propertyBits() & mask;
  return S_OK;
}

HRESULT Edit::txNotify(DWORD code, void* data) noexcept {
  switch (code) {
    case EN_SELCHANGE: {
      const auto* change = static_cast<const SELCHANGE*>(data);
      caretSuppressed = change && change->chrg.cpMin != change->chrg.cpMax;
      if (caretSuppressed) editMethods().drawCaret(ref, false, false);
      raiseEvent(XM_EDITSELCHANGE, {});
      break;
    }
    case EN_CHANGE:
      raiseEvent(XM_EDITCHANGE, {});
      break;
    case EN_LINK:
      if (const auto* link = static_cast<const ENLINK*>(data)) {
        raiseEvent(XM_EDITLINK, {static_cast<intptr_t>(link->msg), static_cast<intptr_t>(link->wParam),
                                 static_cast<intptr_t>(link->lParam), link->chrg.cpMin, link->chrg.cpMax});
      }
      break;
    default:
      break;
  }
  return S_OK;
}

HIMC Edit::txImmGetContext() noexcept { return nullptr; }
void Edit::txImmReleaseContext(HIMC) noexcept {}

HRESULT Edit::txGetSelectionBarWidth(LONG* width) noexcept {
  if (!width) return E_INVALIDARG;
  *width = 0;
  return S_OK;
}

// ---- Properties ----

void Edit::verticalScrolled() noexcept {
  if (scrollGuard) return;
  scrollGuard = true;
  const int position = scrollbars::position(vScrollBar);
  sendServices(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
  scrollGuard = false;
}

void Edit::horizontalScrolled() noexcept {
  if (scrollGuard) return;
  scrollGuard = true;
  const int position = scrollbars::position(hScrollBar);
  sendServices(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
  scrollGuard = false;
}

int Edit::hideSelectionValue(std::optional<int> value) noexcept {
  if (value && (*value != 0) != hideSelection) {
    hideSelection = *value != 0;
    editMethods().propertyBitsChanged(ref, TXTBIT_HIDESELECTION, hideSelection ? TXTBIT_HIDESELECTION : 0);
  }
  return hideSelection ? 1 : 0;
}

int Edit::alignmentValue(std::optional<int> value) noexcept {
  if (value && *value != alignment) {
    alignment = *value;
    EditParaFormat format;
    format.alignment = alignment;
    editMethods().defaultParaFormat(ref, format);
  }
  return alignment;
}

int Edit::inputModeValue(std::optional<int> value) noexcept {
  if (value && *value != inputMode) {
    inputMode = *value;
    const DWORD mask = TXTBIT_USEPASSWORD | TXTBIT_READONLY;
    DWORD bits = 0;
    if (inputMode == EditMode::Password) bits |= TXTBIT_USEPASSWORD;
    if (inputMode == EditMode::ReadOnly) bits |= TXTBIT_READONLY;
    editMethods().propertyBitsChanged(ref, mask, bits);
  }
  return inputMode;
}

wchar_t Edit::passwordCharValue(std::optional<wchar_t> value) noexcept {
  if (value && inputMode == EditMode::Password) {
    passwordChar[0] = *value;
    editMethods().propertyBitsChanged(ref, TXTBIT_USEPASSWORD, *value ? TXTBIT_USEPASSWORD : 0);
  }
  return passwordChar[0];
}

int Edit::multiLineValue(std::optional<int> value) noexcept {
  if (value && (*value != 0) != multiLine) {
    multiLine = *value != 0;
    editMethods().propertyBitsChanged(ref, TXTBIT_MULTILINE, multiLine ? TXTBIT_MULTILINE : 0);
  }
  return multiLine ? 1 : 0;
}

int Edit::scrollBarsValue(std::optional<int> value) noexcept {
  if (value) scrollBars = *value;
  return scrollBars;
}

int Edit::maxLength(std::optional<int> value) noexcept {
  if (value) {
    sendServices(EM_LIMITTEXT, static_cast<WPARAM>(*value), 0);
    lengthLimit = static_cast<DWORD>(sendServices(EM_GETLIMITTEXT));
    return *value;
  }
  return static_cast<int>(sendServices(EM_GETLIMITTEXT));
}

void Edit::caret(std::optional<ArgbColor> colour, std::optional<int> width) noexcept {
  caretColor = colour.value_or(0xFF000000);
  caretWidth = width.value_or(1);
}

std::wstring Edit::getTextWide(UINT message, WPARAM wParam, int capacity) noexcept {
  if (capacity <= 0) return {};
  std::wstring buffer(static_cast<size_t>(capacity), L'\0');
  if (message == WM_GETTEXT) wParam = static_cast<WPARAM>(capacity);
  sendServices(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

std::string Edit::text(std::optional<const char*> value) noexcept {
  if (value) {
    const std::wstring wide = toWideString(*value ? *value : "");
    sendServices(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    return *value ? *value : "";
  }
  return toAnsiString(textWide(std::nullopt));
}

std::wstring Edit::textWide(std::optional<const wchar_t*> value) noexcept {
  if (value) {
    sendServices(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(*value ? *value : L""));
    return *value ? *value : L"";
  }
  return getTextWide(WM_GETTEXT, 0, editMethods().textLength(ref) + 1);
}

LRESULT Edit::setSelection(int start, int end) noexcept {
  CHARRANGE range{start, end};
  return sendServices(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

ArgbColor Edit::textColorValue(std::optional<ArgbColor> value) noexcept {
  if (value && *value != textColor) {
    textColor = *value;
    // Text in the window's own colour would be invisible.
    if ((textColor & 0x00FFFFFFu) == (windowColor & 0x00FFFFFFu)) {
      windowColor = (windowColor & 0xFF000000u) | (~windowColor & 0x00FFFFFFu);
    }
    redraw();
  }
  return textColor;
}

ArgbColor Edit::highlightTextColorValue(std::optional<ArgbColor> value) noexcept {
  if (value) highlightTextColor = *value;
  return highlightTextColor;
}

ArgbColor Edit::backColorValue(std::optional<ArgbColor> value) noexcept {
  if (value && *value != backColor) {
    backColor = *value;
    redraw();
  }
  return backColor;
}

ArgbColor Edit::highlightColorValue(std::optional<ArgbColor> value) noexcept {
  if (value) highlightColor = *value;
  return highlightColor;
}

BorderStyle Edit::borderStyleValue(std::optional<BorderStyle> value) noexcept {
  if (value) {
    borderStyle = *value;
    redraw();
  }
  return borderStyle;
}

int Edit::richTextValue(std::optional<int> value) noexcept {
  if (value && (*value != 0) != richText) {
    richText = *value != 0;
    editMethods().propertyBitsChanged(ref, TXTBIT_RICHTEXT, richText ? TXTBIT_RICHTEXT : 0);
  }
  return richText ? 1 : 0;
}

// ---- Painting and layout ----

void Edit::paint(uint32_t stateBits) noexcept {
  if (!memDC) return;
  // The services may ask for a repaint while they draw; that one is folded
  // into the paint under way.
  if (painting) {
    repaintPending = true;
    return;
  }
  painting = true;
  PaintContext context;
  RectF area;
  beginPaint(ref, context, area, false);
  if (borderStyle == BorderStyle::None && backColor == 0) {
    drawSkinImage(context.theme, kSkinElement, graphics, context.whole,
                  (state & ControlState::Focused) ? ControlState::Focused : stateBits);
  } else {
    clearGraphics(graphics, withAlpha(backColor, 255));
  }
  editMethods().drawBackground(ref, context);

  if (textServices && textDC) {
    const RECT part = intersectWith(context.rect, clientRect);
    if (!IsRectEmpty(&part)) {
      gdip::GdipFlush(graphics, Gdiplus::FlushIntentionSync);
      const int pw = part.right - part.left;
      const int ph = part.bottom - part.top;
      BitBlt(textDC, part.left, part.top, pw, ph, memDC, part.left, part.top, SRCCOPY);
      RECT update = part;
      textServices->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, textDC, nullptr, nullptr, nullptr, &update,
                           nullptr, 0, TXTVIEW_ACTIVE);
      GdiFlush();
      BitBlt(memDC, part.left, part.top, pw, ph, textDC, part.left, part.top, SRCCOPY);
      // GDI text leaves the alpha of the pixels it touched at 0.
      BitBlt(memDC, part.left, part.top, pw, ph, alphaDC, part.left, part.top, SRCPAINT);
    }
  }
  if (borderStyle != BorderStyle::None) drawBorder(graphics, context.whole, borderStyle);
  endPaint(ref, context);
  painting = false;
  if (std::exchange(repaintPending, false) && isValid()) {
    dirty = rectFromInts(0, 0, w, h);
    paint(stateBits);
  }
}

void Edit::releaseTextSurfaces() noexcept {
  releaseSurface(textDC, textBitmap);
  releaseSurface(alphaDC, alphaBitmap);
  textBits = nullptr;
}

void Edit::layoutText(int width, int height) noexcept {
  RECT area{0, 0, width, height};
  if (borderStyle == BorderStyle::None && backColor == 0) {
    const ATOM key = textToAtom("Edit_margin_rect");
    int32_t margin[4] = {};
    if (key && helper::getThemeRect(hostTheme(), key, kSkinElement, "margin", margin, nullptr)) {
      area.left += margin[0];
      area.top += margin[1];
      area.right += margin[2];
      area.bottom += margin[3];
    }
  } else if (borderStyle != BorderStyle::None) {
    InflateRect(&area, -2, -2);
  }
  editMethods().adjustTextRect(ref, &area, 1);

  releaseTextSurfaces();
  if (Surface text = Surface::make(width, height)) {
    textBits = text.bits();
    text.release(textDC, textBitmap);
  }
  if (Surface alpha = Surface::make(width, height)) {
    auto* pixels = static_cast<uint32_t*>(alpha.bits());
    std::fill(pixels, pixels + static_cast<size_t>(std::max(width, 1)) * static_cast<size_t>(std::max(height, 1)),
              0xFF000000u);
    alpha.release(alphaDC, alphaBitmap);
  }
  if (textDC) {
    dpiX = GetDeviceCaps(textDC, LOGPIXELSX);
    dpiY = GetDeviceCaps(textDC, LOGPIXELSY);
  }
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;

  int lineHeight = 0;
  {
    gp::UniqueStringFormat format(createStringFormat(kFormatNoWrap));
    const RectF layout = rectFromInts(area.left, area.top, area.right - area.left, area.bottom - area.top);
    RectF bounds;
    if (measureCharRange(graphics, kLineSample, fontHandle, format.get(), 0, 1, layout, &bounds)) {
      lineHeight = static_cast<int>(bounds.Height);
    }
  }

  if (multiLine) {
    viewInset.top = 0;
    if (scrollBars == 2 || scrollBars == 3) {
      area.right -= 11;
      if (vScrollBar) {
        scrollbars::move(vScrollBar, area.right, area.top, 10, area.bottom - area.top);
      } else {
        vScrollBar = scrollbars::create(*this, true, area.right + 1, area.top, 10, area.bottom - area.top);
      }
      scrollbars::setSteps(vScrollBar, lineHeight, 3 * lineHeight);
    }
    if (scrollBars == 1 || scrollBars == 3) {
      area.bottom -= 11;
      if (hScrollBar) {
        scrollbars::move(hScrollBar, area.left, area.bottom, area.right - area.left, 10);
      } else {
        hScrollBar = scrollbars::create(*this, false, area.left, area.bottom + 1, area.right - area.left, 10);
      }
      scrollbars::setSteps(hScrollBar, lineHeight, 3 * lineHeight);
    }
  } else {
    viewInset.top = MulDiv((area.bottom - area.top - lineHeight) / 2, 2540, dpiY);
  }
  viewInset.bottom = 0;
  viewInset.left = 0;
  viewInset.right = 0;
  extent.cx = MulDiv(area.right - area.left, 2540, dpiX);
  extent.cy = MulDiv(area.bottom - area.top, 2540, dpiY);
  if (scrollBars == 2 || scrollBars == 3) scrollbars::setPageSize(vScrollBar, area.bottom - area.top);
  if (scrollBars == 1 || scrollBars == 3) scrollbars::setPageSize(hScrollBar, area.right - area.left);
  clientRect = area;
  editMethods().propertyBitsChanged(ref, TXTBIT_EXTENTCHANGE | TXTBIT_VIEWINSETCHANGE,
                                    TXTBIT_EXTENTCHANGE | TXTBIT_VIEWINSETCHANGE);
}

void Edit::adjustTextRect(RECT*, int) noexcept {}

void Edit::drawBackground(PaintContext&) noexcept {}

void Edit::drawCaret(bool show, bool restart) noexcept {
  if ((state & ControlState::Hidden) || !(state & ControlState::Focused) || w == 0 || h == 0) return;
  HostWindow* hostObject = hostWindow();
  const int height = std::min(imageHeight(caretImage), static_cast<int>(clientRect.bottom - clientRect.top));
  const RECT area{caretX, caretY, caretX + caretWidth, caretY + height};
  if (show && !caretSuppressed) {
    if (restart) caretBlink = 1;
    caretBlink += 1;
    if (hostObject && hostObject->ready && hostObject->backGraphics && caretImage) {
      setClipRegion(hostObject->backGraphics, hostObject->clipRegionPlus, 0);
      gdip::GdipDrawImageRectI(hostObject->backGraphics, caretImage, caretX, caretY, caretWidth, height);
      resetClip(hostObject->backGraphics);
      presentRect(*hostObject, area);
    }
    return;
  }
  caretBlink -= 1;
  if (hostObject) composeWindowRect(*hostObject, area, true);
}

// ---- Creation and destruction ----

ControlRef Edit::create(const EditCreateArgs& args) noexcept {
  if (isValid()) return ref;
  textColor = args.textColor.value_or(0xF0000000);
  backColor = args.backColor;
  multiLine = args.multiLine;
  scrollBars = args.scrollBars;
  hideSelection = args.hideSelection.value_or(true);
  alignment = args.alignment;
  inputMode = args.inputMode;
  if (args.passwordChar) passwordChar[0] = *args.passwordChar;
  richText = args.richText;
  borderStyle = args.borderStyle;

  CreateOptions options;
  options.visible = args.visible.value_or(true) ? 1 : 0;
  options.cursorId = 32513;  // IDC_IBEAM
  options.pressCursorId = 32513;
  if (!createControl(args.parent, args.x, args.y, args.width, args.height, kEditType, "Edit", options)) return 0;

  if (args.maxLength) maxLength(args.maxLength);
  if (args.fontFamily || args.fontSize || args.fontStyle) {
    const std::string family = args.fontFamily ? args.fontFamily : fontFamilyName(globals().defaultFont);
    if (GpFont* made = createFont(family.c_str(), static_cast<float>(args.fontSize.value_or(12)),
                                  args.fontStyle.value_or(0))) {
      font(made);
    }
  }
  if (args.text && *args.text) text(args.text);
  return ref;
}

void Edit::onCreate(int width, int height) noexcept {
  disableDrag = true;
  wantReturn = true;
  windowColor = 0xFFFFFFFF;
  highlightColor = 0xFF3399FF;
  highlightTextColor = 0xFFFFFFFF;
  if (caretImage) gdip::GdipDisposeImage(std::exchange(caretImage, nullptr));
  editMethods().defaultCharFormat(ref, charFormatOfFont(fontHandle, textColor));
  EditParaFormat para;
  para.alignment = alignment;
  editMethods().defaultParaFormat(ref, para);
  if (!passwordChar[0]) passwordChar[0] = 0x25CF;
  editMethods().layoutText(ref, width, height);

  IUnknown* unknown = nullptr;
  ITextServices* services = nullptr;
  if (!helper::call(helper::Ordinal::CreateTextServices,
                    {ref, reinterpret_cast<intptr_t>(&unknown), reinterpret_cast<intptr_t>(&services)})) {
    return;
  }
  servicesUnknown = unknown;
  textServices = services;
  servicesActive = SUCCEEDED(textServices->OnTxInPlaceActivate(nullptr));
  sendServices(EM_SETLANGOPTIONS, 0, 0);
  sendServices(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_LINK);
  caret(std::nullopt, std::nullopt);
}

void Edit::onDestroy() noexcept {
  if (textServices) {
    sendServices(WM_SETTEXT, 0, 0);
    textServices->OnTxInPlaceDeactivate();
    helper::call(helper::Ordinal::ReleaseTextServices,
                 {reinterpret_cast<intptr_t>(servicesUnknown), reinterpret_cast<intptr_t>(textServices)});
  }
  servicesUnknown = nullptr;
  textServices = nullptr;
  servicesActive = false;
  releaseTextSurfaces();
  if (caretImage) gdip::GdipDisposeImage(std::exchange(caretImage, nullptr));
  if (savedImeContext && hwnd) ImmAssociateContext(hwnd, std::exchange(savedImeContext, nullptr));
  if (streamBuffer) HeapFree(GetProcessHeap(), 0, std::exchange(streamBuffer, nullptr));
  charFormat = {};
  paraFormat = {};
  clientRect = {};
  viewInset = {};
  extent = {};
  passwordChar[0] = 0;
  caretX = 0;
  caretY = 0;
  // The bars are children: the base class destroys them after this handler.
  hScrollBar = 0;
  vScrollBar = 0;
}

// ---- Focus and caret ----

void Edit::stopCaret() noexcept {
  setTimer(0);
  caretSuppressed = true;
  if (HostWindow* hostObject = hostWindow()) {
    const int height = std::min(imageHeight(caretImage), static_cast<int>(clientRect.bottom - clientRect.top));
    composeWindowRect(*hostObject, RECT{caretX, caretY, caretX + caretWidth, caretY + height}, true);
  }
  DestroyCaret();
}

void Edit::onSetFocus() noexcept {
  paint(ControlState::Hover);
  if (textServices) textServices->OnTxUIActivate();
  sendServices(WM_SETFOCUS, 0, 0);
  setTimer(kCaretTimerMs);
  CreateCaret(hwnd, nullptr, caretWidth, kSystemCaretHeight);
  caretSuppressed = false;
  // Typed passwords must not pass through the input method's windows.
  if (inputMode == EditMode::Password && hwnd && !savedImeContext) {
    savedImeContext = ImmAssociateContext(hwnd, nullptr);
  }
}

void Edit::onKillFocus() noexcept {
  if (textServices) textServices->OnTxUIDeactivate();
  sendServices(WM_KILLFOCUS, 0, 0);
  if (inputMode == EditMode::Password && hwnd && savedImeContext) {
    ImmAssociateContext(hwnd, std::exchange(savedImeContext, nullptr));
  }
  // With a hidden selection the next timer tick finishes the job.
  if (hideSelection) return;
  paint(0);
  stopCaret();
}

void Edit::onTimer() noexcept {
  if (state & ControlState::Focused) {
    if (!caretSuppressed) editMethods().drawCaret(ref, (caretBlink & 1) != 0, false);
    return;
  }
  sendServices(WM_KILLFOCUS, 0, 0);
  stopCaret();
  paint(0);
}

// ---- Input ----

void Edit::onRightButtonUp() noexcept {
  if (!(state & ControlState::Focused)) setFocus();
  if (inputMode == EditMode::Password) return;
  if (!globals().editMenu) return;
  EditMenuStates states;
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  const bool readOnly = inputMode == EditMode::ReadOnly;
  if (selection.cpMin != selection.cpMax) {
    states.copyEnabled = true;
    states.cutEnabled = !readOnly;
  }
  states.pasteEnabled = !readOnly && editMethods().canPaste(ref) != 0;
  states.selectAllState = editMethods().textLength(ref) != 0 ? 128 : 1;
  showEditMenu(*this, states);
}

LRESULT Edit::onKeyDown(WPARAM key, LPARAM lParam) noexcept {
  switch (key) {
    case VK_RETURN:
      if (wantReturn) sendServices(WM_KEYDOWN, key, lParam);
      return 1;
    case VK_SPACE:
      sendServices(WM_KEYDOWN, key, lParam);
      return 1;
    case VK_TAB:
      paint(state);
      return 0;
    default:
      sendServices(WM_KEYDOWN, key, lParam);
      return 0;
  }
}

LRESULT Edit::onChar(WPARAM character, LPARAM lParam) noexcept {
  if (inputMode == EditMode::DigitsOnly) {
    const bool passes = character == '-' || character == '.' || (character >= '0' && character <= '9');
    if (!passes) return 1;
  }
  if (character == '\t') return 0;
  sendServices(WM_CHAR, character, lParam);
  updateCursorFromPoint();
  return 0;
}

LRESULT Edit::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (const LRESULT filtered = editMethods().filterMessage(hwnd, ref, message, wParam, lParam)) return filtered;
  switch (message) {
    case XM_CREATED:
      backColor = 0;
      textColor = 0xF0000000;
      state |= ControlState::CanFocus;
      drawTabStopFlag = 1;
      setCursors(32513, false, 32513, false);
      return 0;
    case WM_CREATE:
      onCreate(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_DESTROY:
      onDestroy();
      return 0;
    case WM_SIZE:
      editMethods().layoutText(ref, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) {
        const int py = static_cast<short>(HIWORD(lParam));
        if (py > clientRect.bottom) lParam = MAKELPARAM(LOWORD(lParam), clientRect.bottom);
      }
      sendServices(message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      sendServices(message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP: {
      sendServices(message, wParam, lParam);
      HostWindow* hostObject = hostWindow();
      POINT cursor{};
      int local = 0;
      if (hostObject && GetCursorPos(&cursor) && ScreenToClient(hwnd, &cursor) &&
          !hitTest(hostObject->lastChild, cursor.x, cursor.y, &local)) {
        ReleaseCapture();
        SetCursor(globals().defaultCursor);
        hostObject->pressed = 0;
        hostObject->capturedControl = 0;
        hostObject->pressTarget = 0;
        hostObject->hoveredControl = 0;
      }
      return 0;
    }
    case WM_RBUTTONUP:
      onRightButtonUp();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case EditCommand::SelectAll:
          setSelection(0, -1);
          return 0;
        case EditCommand::Copy:
          editMethods().copy(ref);
          return 0;
        case EditCommand::Paste:
          editMethods().paste(ref);
          return 0;
        case EditCommand::Cut:
          editMethods().cut(ref);
          return 0;
        default:
          return sendServices(message, wParam, lParam);
      }
    case XM_MOUSEENTER:
      editMethods().paint(ref, ControlState::Hover);
      return 0;
    case WM_PAINT:
    case XM_MOUSELEAVE:
    case XM_REPAINT:
      editMethods().paint(ref, 0);
      return 0;
    case WM_SETFOCUS:
      onSetFocus();
      return 0;
    case WM_KILLFOCUS:
      onKillFocus();
      return 0;
    case WM_TIMER:
      onTimer();
      return 0;
    case WM_KEYDOWN:
      return onKeyDown(wParam, lParam);
    case WM_CHAR:
      return onChar(wParam, lParam);
    case WM_SETFONT:
      if (wParam) {
        editMethods().defaultCharFormat(ref, charFormatOfFont(fontHandle, textColor));
        // The line height behind the scroll steps and the single-line inset
        // was measured with the old font.
        if (w > 0 && h > 0) editMethods().layoutText(ref, w, h);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      if (scrollGuard) return 0;
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&clientRect, point)) scrollbars::wheel(vScrollBar ? vScrollBar : hScrollBar, wParam, lParam);
      return 0;
    }
    case XM_PARENTMOVED:
      caretX += static_cast<int>(static_cast<intptr_t>(wParam));
      caretY += static_cast<int>(lParam);
      return 0;
    default: {
      LRESULT result = 0;
      if (editMethods().sendToServices(ref, message, wParam, lParam, &result) == S_OK) return result;
      return 0;
    }
  }
}

// ---- Text operations ----

void Edit::appendText(const char* value) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  appendTextWide(wide.c_str());
}

void Edit::appendTextWide(const wchar_t* value) noexcept {
  setSelection(-2, -1);
  sendServices(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value ? value : L""));
}

int Edit::textLength() noexcept {
  GETTEXTLENGTHEX query{GTL_PRECISE, 0};
  const LRESULT length = sendServices(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0);
  return length > 0 ? static_cast<int>(length) : 0;
}

std::string Edit::selectedText() noexcept { return toAnsiString(selectedTextWide()); }

std::wstring Edit::selectedTextWide() noexcept {
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMin >= selection.cpMax) return {};
  return getTextWide(EM_GETSELTEXT, 0, selection.cpMax - selection.cpMin + 1);
}

void Edit::insertFormatted(const char* value, const EditCharFormat& format, bool atEnd, bool undoable) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  insertFormattedWide(wide.c_str(), format, atEnd, undoable);
}

void Edit::insertFormattedWide(const wchar_t* value, const EditCharFormat& format, bool atEnd,
                               bool undoable) noexcept {
  if (atEnd) setSelection(-2, -1);
  setSelectionCharFormat(format);
  sendServices(EM_REPLACESEL, undoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(value ? value : L""));
}

LRESULT Edit::loadRtf(const void* bytes, size_t count) noexcept {
  if (!bytes && count) return 0;
  streamIn = true;
  streamBuffer = static_cast<uint8_t*>(const_cast<void*>(bytes));
  streamPosition = 0;
  streamLength = static_cast<uint32_t>(count);
  StreamCookie cookie{ref, 0, &streamCallback};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, &streamCallback};
  const LRESULT result = sendServices(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  // The bytes belong to the caller.
  streamBuffer = nullptr;
  streamLength = 0;
  return result;
}

Bytes Edit::saveRtf() noexcept {
  constexpr uint32_t kFirstCapacity = 4096;
  if (streamBuffer) HeapFree(GetProcessHeap(), 0, std::exchange(streamBuffer, nullptr));
  streamIn = false;
  streamBuffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kFirstCapacity));
  if (!streamBuffer) return Bytes();
  streamCapacity = kFirstCapacity;
  streamPosition = 0;
  StreamCookie cookie{ref, 0, &streamCallback};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, &streamCallback};
  sendServices(EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  Bytes out;
  if (!stream.dwError && !cookie.result) out = Bytes(streamBuffer, streamPosition);
  HeapFree(GetProcessHeap(), 0, std::exchange(streamBuffer, nullptr));
  streamCapacity = 0;
  streamPosition = 0;
  return out;
}

int Edit::findText(const char* value, int start, bool matchCase, bool wholeWord) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  FINDTEXTW find{};
  find.chrg = CHARRANGE{start, -1};
  find.lpstrText = wide.c_str();
  WPARAM flags = FR_DOWN;
  if (matchCase) flags |= FR_MATCHCASE;
  if (wholeWord) flags |= FR_WHOLEWORD;
  return static_cast<int>(sendServices(EM_FINDTEXTW, flags, reinterpret_cast<LPARAM>(&find)));
}

void Edit::defaultCharFormat(const EditCharFormat& format) noexcept {
  charFormat = makeCharFormat(format);
  editMethods().propertyBitsChanged(ref, TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void Edit::defaultParaFormat(const EditParaFormat& format) noexcept {
  paraFormat = makeParaFormat(format);
  editMethods().propertyBitsChanged(ref, TXTBIT_PARAFORMATCHANGE, TXTBIT_PARAFORMATCHANGE);
}

EditCharFormat Edit::selectionCharFormat() noexcept {
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  sendServices(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EditCharFormat format;
  format.face = cf.szFaceName;
  format.size = static_cast<int>(cf.yHeight / 15);
  format.effects = static_cast<int>(cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT));
  format.colour = toArgb(cf.crTextColor);
  format.offset = static_cast<int>(cf.yOffset);
  return format;
}

LRESULT Edit::setSelectionCharFormat(const EditCharFormat& format) noexcept {
  CHARFORMATW cf = makeCharFormat(format);
  return sendServices(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

EditParaFormat Edit::paragraphFormat() noexcept {
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof pf;
  sendServices(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  EditParaFormat format;
  format.alignment = pf.wAlignment == PFA_CENTER ? 1 : pf.wAlignment == PFA_RIGHT ? 2 : 0;
  format.startIndent = pf.dxStartIndent;
  format.offset = pf.dxOffset;
  format.rightIndent = pf.dxRightIndent;
  format.numbering = pf.wNumbering;
  return format;
}

LRESULT Edit::setParagraphFormat(const EditParaFormat& format) noexcept {
  PARAFORMAT2 pf = makeParaFormat(format);
  return sendServices(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

std::string Edit::textRange(int start, int end) noexcept { return toAnsiString(textRangeWide(start, end)); }

std::wstring Edit::textRangeWide(int start, int end) noexcept {
  if (end == -1) end = editMethods().textLength(ref);
  if (start < 0 || end <= start) return {};
  std::wstring buffer(static_cast<size_t>(end - start) + 1, L'\0');
  TEXTRANGEW range{CHARRANGE{start, end}, buffer.data()};
  sendServices(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

LRESULT Edit::autoUrlDetect(bool on) noexcept { return sendServices(EM_AUTOURLDETECT, on ? TRUE : FALSE, 0); }
LRESULT Edit::cut() noexcept { return sendServices(WM_CUT); }
LRESULT Edit::copy() noexcept { return sendServices(WM_COPY); }
LRESULT Edit::paste() noexcept { return sendServices(WM_PASTE); }
LRESULT Edit::canPaste() noexcept { return sendServices(EM_CANPASTE); }
LRESULT Edit::clear() noexcept { return sendServices(WM_CLEAR); }
LRESULT Edit::undo() noexcept { return sendServices(EM_UNDO); }
LRESULT Edit::canUndo() noexcept { return sendServices(EM_CANUNDO); }
LRESULT Edit::setUndoLimit(int limit) noexcept { return sendServices(EM_SETUNDOLIMIT, static_cast<WPARAM>(limit)); }
LRESULT Edit::emptyUndoBuffer() noexcept { return sendServices(EM_EMPTYUNDOBUFFER); }
LRESULT Edit::redo() noexcept { return sendServices(EM_REDO); }

LRESULT Edit::lineScroll(int lines) noexcept {
  return sendServices(EM_LINESCROLL, 0, lines ? lines : 1);
}

int Edit::pageScroll(bool up, int* lines) noexcept {
  const LRESULT result = sendServices(EM_SCROLL, up ? SB_PAGEUP : SB_PAGEDOWN);
  if (lines) *lines = static_cast<short>(LOWORD(result));
  return HIWORD(result) ? 1 : 0;
}

int Edit::lineCount() noexcept { return static_cast<int>(sendServices(EM_GETLINECOUNT)); }

std::string Edit::lineText(int line) noexcept {
  const LRESULT index = sendServices(EM_LINEINDEX, static_cast<WPARAM>(line));
  if (index < 0) return {};
  const int length = static_cast<int>(sendServices(EM_LINELENGTH, static_cast<WPARAM>(index)));
  // The line may end in a paragraph break the length does not count.
  const int capacity = std::max(length + 2, 2);
  std::wstring buffer(static_cast<size_t>(capacity) + 1, L'\0');
  buffer[0] = static_cast<wchar_t>(capacity);
  const LRESULT copied = sendServices(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, capacity)));
  return toAnsiString(buffer);
}

int Edit::lineLength(int line) noexcept {
  const LRESULT index = sendServices(EM_LINEINDEX, static_cast<WPARAM>(line));
  return static_cast<int>(sendServices(EM_LINELENGTH, static_cast<WPARAM>(index)));
}

int Edit::modified() noexcept { return sendServices(EM_GETMODIFY) ? 1 : 0; }

void Edit::caretLineColumn(int* line, int* column) noexcept {
  DWORD start = 0;
  DWORD end = 0;
  sendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int lineNumber = static_cast<int>(sendServices(EM_LINEFROMCHAR, start));
  const int lineStart = static_cast<int>(sendServices(EM_LINEINDEX, static_cast<WPARAM>(lineNumber)));
  if (line) *line = lineNumber;
  if (column) *column = static_cast<int>(start) - lineStart;
}

int Edit::lineFromChar(int index) noexcept {
  return static_cast<int>(sendServices(EM_LINEFROMCHAR, static_cast<WPARAM>(index)));
}

LRESULT Edit::setModified(bool value) noexcept { return sendServices(EM_SETMODIFY, value ? TRUE : FALSE); }

int Edit::firstVisibleLine() noexcept { return static_cast<int>(sendServices(EM_GETFIRSTVISIBLELINE)); }

void Edit::getSelection(int* start, int* end) noexcept {
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (start) *start = selection.cpMin;
  if (end) *end = selection.cpMax;
}

LRESULT Edit::replaceSelection(const char* value) noexcept {
  SETTEXTEX how{ST_SELECTION, 0};
  return sendServices(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(value ? value : ""));
}

// ---- Method table ----

namespace {

template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

void releaseEdit(void* object) noexcept {
  auto* e = static_cast<Edit*>(object);
  if (!e) return;
  if (e->isValid()) dispatchToControl(e->ref, WM_DESTROY, 0, 0);
  if (e->ref) unregisterLiveRef(e->ref);
  destroyEventTable(e->events);
  delete e;
}

intptr_t cloneEdit(void* object) noexcept {
  const auto* original = static_cast<const Edit*>(object);
  Edit* copy = newEdit(original ? &original->editMethods() : nullptr);
  if (!copy) return 0;
  adoptObject(copy, nullptr);
  return copy->ref;
}

LRESULT handleEditMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Edit* e = Edit::fromRef(ref);
  return e ? e->handleMessage(message, wParam, lParam) : 0;
}

LRESULT noFilter(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

void insetTextRect(ControlRef, RECT* rect, int) noexcept {
  if (rect) rect->left += kInsetFormShift;
}

EditMethods makeEditMethods() noexcept {
  EditMethods t{};
  t.base = controlMethods();
  t.base.object.release = &releaseEdit;
  t.base.object.clone = &cloneEdit;
  t.base.handleMessage = &handleEditMessage;
  t.host = {
      thunk<&Edit::txGetDC>,
      thunk<&Edit::txReleaseDC>,
      thunk<&Edit::txShowScrollBar>,
      thunk<&Edit::txEnableScrollBar>,
      thunk<&Edit::txSetScrollRange>,
      thunk<&Edit::txSetScrollPos>,
      thunk<&Edit::txInvalidateRect>,
      thunk<&Edit::txViewChange>,
      thunk<&Edit::txCreateCaret>,
      thunk<&Edit::txShowCaret>,
      thunk<&Edit::txSetCaretPos>,
      thunk<&Edit::txSetTimer>,
      thunk<&Edit::txKillTimer>,
      thunk<&Edit::txScrollWindowEx>,
      thunk<&Edit::txSetCapture>,
      thunk<&Edit::txSetFocus>,
      thunk<&Edit::txSetCursor>,
      thunk<&Edit::txScreenToClient>,
      thunk<&Edit::txClientToScreen>,
      thunk<&Edit::txActivate>,
      thunk<&Edit::txDeactivate>,
      thunk<&Edit::txGetClientRect>,
      thunk<&Edit::txGetViewInset>,
      thunk<&Edit::txGetCharFormat>,
      thunk<&Edit::txGetParaFormat>,
      thunk<&Edit::txGetSysColor>,
      thunk<&Edit::txGetBackStyle>,
      thunk<&Edit::txGetMaxLength>,
      thunk<&Edit::txGetScrollBars>,
      thunk<&Edit::txGetPasswordChar>,
      thunk<&Edit::txGetAcceleratorPos>,
      thunk<&Edit::txGetExtent>,
      thunk<&Edit::onTxCharFormatChange>,
      thunk<&Edit::onTxParaFormatChange>,
      thunk<&Edit::txGetPropertyBits>,
      thunk<&Edit::txNotify>,
      thunk<&Edit::txImmGetContext>,
      thunk<&Edit::txImmReleaseContext>,
      thunk<&Edit::txGetSelectionBarWidth>,
  };
  t.verticalScrolled = thunk<&Edit::verticalScrolled>;
  t.horizontalScrolled = thunk<&Edit::horizontalScrolled>;
  t.hideSelection = thunk<&Edit::hideSelectionValue>;
  t.alignment = thunk<&Edit::alignmentValue>;
  t.inputMode = thunk<&Edit::inputModeValue>;
  t.passwordChar = thunk<&Edit::passwordCharValue>;
  t.multiLine = thunk<&Edit::multiLineValue>;
  t.scrollBars = thunk<&Edit::scrollBarsValue>;
  t.maxLength = thunk<&Edit::maxLength>;
  t.caret = thunk<&Edit::caret>;
  t.text = thunk<&Edit::text>;
  t.textWide = thunk<&Edit::textWide>;
  t.setSelection = thunk<&Edit::setSelection>;
  t.textColor = thunk<&Edit::textColorValue>;
  t.highlightTextColor = thunk<&Edit::highlightTextColorValue>;
  t.backColor = thunk<&Edit::backColorValue>;
  t.highlightColor = thunk<&Edit::highlightColorValue>;
  t.borderStyle = thunk<&Edit::borderStyleValue>;
  t.richText = thunk<&Edit::richTextValue>;
  t.paint = thunk<&Edit::paint>;
  t.layoutText = thunk<&Edit::layoutText>;
  t.create = thunk<&Edit::create>;
  t.appendText = thunk<&Edit::appendText>;
  t.appendTextWide = thunk<&Edit::appendTextWide>;
  t.textLength = thunk<&Edit::textLength>;
  t.selectedText = thunk<&Edit::selectedText>;
  t.selectedTextWide = thunk<&Edit::selectedTextWide>;
  t.insertFormatted = thunk<&Edit::insertFormatted>;
  t.insertFormattedWide = thunk<&Edit::insertFormattedWide>;
  t.loadRtf = thunk<&Edit::loadRtf>;
  t.saveRtf = thunk<&Edit::saveRtf>;
  t.findText = thunk<&Edit::findText>;
  t.defaultCharFormat = thunk<&Edit::defaultCharFormat>;
  t.defaultParaFormat = thunk<&Edit::defaultParaFormat>;
  t.selectionCharFormat = thunk<&Edit::selectionCharFormat>;
  t.setSelectionCharFormat = thunk<&Edit::setSelectionCharFormat>;
  t.paragraphFormat = thunk<&Edit::paragraphFormat>;
  t.setParagraphFormat = thunk<&Edit::setParagraphFormat>;
  t.textRange = thunk<&Edit::textRange>;
  t.textRangeWide = thunk<&Edit::textRangeWide>;
  t.autoUrlDetect = thunk<&Edit::autoUrlDetect>;
  t.cut = thunk<&Edit::cut>;
  t.copy = thunk<&Edit::copy>;
  t.paste = thunk<&Edit::paste>;
  t.canPaste = thunk<&Edit::canPaste>;
  t.clear = thunk<&Edit::clear>;
  t.undo = thunk<&Edit::undo>;
  t.canUndo = thunk<&Edit::canUndo>;
  t.setUndoLimit = thunk<&Edit::setUndoLimit>;
  t.emptyUndoBuffer = thunk<&Edit::emptyUndoBuffer>;
  t.redo = thunk<&Edit::redo>;
  t.lineScroll = thunk<&Edit::lineScroll>;
  t.pageScroll = thunk<&Edit::pageScroll>;
  t.lineCount = thunk<&Edit::lineCount>;
  t.lineText = thunk<&Edit::lineText>;
  t.lineLength = thunk<&Edit::lineLength>;
  t.modified = thunk<&Edit::modified>;
  t.caretLineColumn = thunk<&Edit::caretLineColumn>;
  t.lineFromChar = thunk<&Edit::lineFromChar>;
  t.setModified = thunk<&Edit::setModified>;
  t.firstVisibleLine = thunk<&Edit::firstVisibleLine>;
  t.getSelection = thunk<&Edit::getSelection>;
  t.replaceSelection = thunk<&Edit::replaceSelection>;
  t.adjustTextRect = thunk<&Edit::adjustTextRect>;
  t.drawBackground = thunk<&Edit::drawBackground>;
  t.propertyBitsChanged = thunk<&Edit::propertyBitsChanged>;
  t.sendToServices = thunk<&Edit::sendToServices>;
  t.drawCaret = thunk<&Edit::drawCaret>;
  t.onChange = thunk<&Edit::onEvent<XM_EDITCHANGE>>;
  t.onSelectionChange = thunk<&Edit::onEvent<XM_EDITSELCHANGE>>;
  t.onLink = thunk<&Edit::onEvent<XM_EDITLINK>>;
  t.filterMessage = &noFilter;
  return t;
}

// The helper library finds the host callbacks at this slot.
static_assert(offsetof(EditMethods, host) == kTextHostEntriesSlot * sizeof(void*));
static_assert(sizeof(TextHostEntries) == 39 * sizeof(void*));
static_assert(sizeof(CHARFORMATW) == 92);

ControlRef makeEditPrototype() noexcept {
  Edit* prototype = newEdit();
  if (!prototype) return 0;
  adoptObject(prototype, nullptr);
  return prototype->ref;
}

}  // namespace

const EditMethods& editMethods() noexcept {
  static const EditMethods table = [] {
    EditMethods t = makeEditMethods();
    return t;
  }();
  static const bool registered = (registerEditForm(&table), true);
  (void)registered;
  return table;
}

const EditMethods& insetEditMethods() noexcept {
  static const EditMethods table = [] {
    EditMethods t = editMethods();
    t.adjustTextRect = &insetTextRect;
    return t;
  }();
  static const bool registered = (registerEditForm(&table), true);
  (void)registered;
  return table;
}

void installEditClass() noexcept {
  (void)editMethods();  // makes the table known as an Edit form
  setPrototypeFactory("Edit", &makeEditPrototype);
}

}  // namespace engine
