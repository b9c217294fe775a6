// The base class: its properties (focus, visibility, geometry, texts, timers, alpha, fonts).
#include "engine/core/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Composition.h"
#include "engine/core/ControlParts.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/PopupMenu.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/ThreadLocal.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace control_parts;

namespace {

// Implements the control's properties on one pattern: an optional argument sets the value, and the
// current value is answered either way. Simple flags are stored directly, while changes to focus,
// visibility, geometry and fonts travel as messages, so the setters read the fields again after
// the send to answer what the handling left behind. Anchoring records edge distances once and
// later turns them back into a rectangle passed to move. The font setters each build a complete
// new font from the current one and hand it to font(). Cursors, texts and fonts replace owned
// resources, so the order of replacing and freeing matters.
constexpr intptr_t kBindCount = 28;

// A font of `family` with the given size and style; null on failure.
Gdiplus::GpFont* makeFont(const Gdiplus::GpFontFamily* family, float size, int style) noexcept {
  Gdiplus::GpFont* font = nullptr;
  if (!family) return nullptr;
  // The size is in world units and is not converted from points, so fontProperties reads back the
  // number given here: a font made with 14 reports 14.
  if (gdip::GdipCreateFont(family, size, style, Gdiplus::UnitWorld, &font) != Gdiplus::Ok) return nullptr;
  return font;
}

// Deletes the family on every way out of a scope. Both GdipGetFamily and
// GdipCreateFontFamilyFromName hand the caller a family object that it must delete.
struct FontFamilyHolder {
  Gdiplus::GpFontFamily* family = nullptr;
  ~FontFamilyHolder() {
    if (family) gdip::GdipDeleteFontFamily(family);
  }
};

struct FontProperties {
  float size = 0.0f;
  int style = 0;
};

FontProperties fontProperties(Gdiplus::GpFont* font) noexcept {
  FontProperties p;
  // Without a font the answer is size 0 and style 0, so the size and style getters need no null
  // test of their own.
  if (!font) return p;
  gdip::GdipGetFontSize(font, &p.size);
  INT style = 0;
  gdip::GdipGetFontStyle(font, &style);
  p.style = style;
  return p;
}

}  // namespace

// ---- Focus, visibility, state ----

LRESULT Control::setFocus() noexcept { return sendMessage(WM_SETFOCUS, 0, 0); }

LRESULT Control::killFocus() noexcept { return sendMessage(WM_KILLFOCUS, 0, 0); }

int Control::focusable(std::optional<int> value) noexcept {
  if (value) {
    if (*value) {
      state |= ControlState::CanFocus;
    } else {
      // The bit is cleared before the focus is taken away, so whatever handles WM_KILLFOCUS
      // already sees a control that cannot take focus.
      state &= ~ControlState::CanFocus;
      if (state & ControlState::Focused) sendMessage(WM_KILLFOCUS, 0, 0);
    }
  }
  return (state & ControlState::CanFocus) ? 1 : 0;
}

void Control::redraw() noexcept {
  if (!created) return;
  // The dirty area is in the control's own coordinates, starting at 0,0 and not at x,y. It must be
  // set before WM_PAINT is sent, since the message itself carries no rectangle.
  dirty = rectFromInts(0, 0, w, h);
  sendMessage(WM_PAINT, 0, 0);
}

void Control::redrawRect(const RectF& area) noexcept {
  if (!created) return;
  dirty = area;
  sendMessage(WM_PAINT, 0, 0);
}

void Control::update() noexcept {
  // Unlike redraw, this leaves the dirty area as it is and sends XM_UPDATE instead of WM_PAINT.
  if (created) sendMessage(XM_UPDATE, 0, 0);
}

int Control::visible(std::optional<int> value) noexcept {
  const bool shown = !(state & ControlState::Hidden);
  // Both sides are reduced to bool, so visible(5) on a shown control sends nothing. Only a real
  // change produces a message.
  if (value && (*value != 0) != shown) {
    if (*value) {
      sendMessage(WM_SHOWWINDOW, 1, 0);
    } else {
      sendMessage(XM_HIDE, 0, 0);
    }
  }
  // The Hidden bit is not written in this method; it is read again after the send, so the answer
  // is the state the message left.
  return (state & ControlState::Hidden) ? 0 : 1;
}

int Control::disabled(std::optional<int> value) noexcept {
  const bool isDisabled = (state & ControlState::Disabled) != 0;
  if (value && (*value != 0) != isDisabled) {
    if (*value) {
      state |= ControlState::Disabled;
    } else {
      state &= ~ControlState::Disabled;
    }
    // Sent after the bit has changed, so a handler that asks disabled() gets the new state.
    // Setting the same state again sends nothing.
    sendMessage(XM_ENABLECHANGED, 0, static_cast<LPARAM>(*value));
  }
  return (state & ControlState::Disabled) ? 1 : 0;
}

int Control::drawTabStop(std::optional<int> value) noexcept {
  return storeIf(drawTabStopFlag, value);
}

int Control::redrawEnabled(std::optional<int> value) noexcept {
  return storeIf(redrawFlag, value);
}

int Control::mouseTrack(std::optional<int> value) noexcept {
  return storeIf(mouseTrackFlag, value);
}

int Control::alphaHitTest(std::optional<int> value) noexcept {
  return storeIf(alphaHitFlag, value);
}

int Control::transitionFrames(std::optional<int> frames, std::optional<int> intervalMs) noexcept {
  if (frames) transitionFrameCount = *frames;
  if (intervalMs) transitionIntervalMs = *intervalMs;
  // Only the frame count is answered, even when just the interval was given; transitionInterval
  // reads the other value.
  return transitionFrameCount;
}

int Control::transitionInterval(std::optional<int> value) noexcept {
  return storeIf(transitionIntervalMs, value);
}

int Control::easing(std::optional<int> value) noexcept {
  return storeIf(easingType, value);
}

// ---- Geometry ----

int Control::move(std::optional<int> newX, std::optional<int> newY, std::optional<int> newW,
                  std::optional<int> newH, bool throughHost) noexcept {
  const int nx = newX.value_or(x);
  const int ny = newY.value_or(y);
  const int nw = newW.value_or(w);
  const int nh = newH.value_or(h);
  // Missing arguments were filled from the current rectangle, so this also catches a call without
  // any values. It stops needless messages when anchoring works out the same place again.
  if (nx == x && ny == y && nw == w && nh == h) return 0;
  const RectF target = rectFromInts(nx, ny, nw, nh);
  // One message carries the whole rectangle. A change of size picks WM_SIZE even if the position
  // changes too; WM_MOVE means that the position alone changed.
  const UINT message = (nw != w || nh != h) ? WM_SIZE : WM_MOVE;
  // The rectangle lives on this stack: sending waits, so it outlives the delivery.
  if (throughHost) {
    sendMessage(message, 0, reinterpret_cast<LPARAM>(&target));
  } else {
    dispatchToControl(ref, message, 0, reinterpret_cast<LPARAM>(&target));
  }
  return 1;
}

int Control::left(std::optional<int> value) noexcept {
  // The field is not assigned here: move sends the new rectangle, and the return reads x after the
  // delivery.
  if (value && *value != x) move(value, std::nullopt, std::nullopt, std::nullopt, true);
  return x;
}

int Control::top(std::optional<int> value) noexcept {
  if (value && *value != y) move(std::nullopt, value, std::nullopt, std::nullopt, true);
  return y;
}

int Control::width(std::optional<int> value) noexcept {
  if (value && *value != w) move(std::nullopt, std::nullopt, value, std::nullopt, true);
  return w;
}

int Control::height(std::optional<int> value) noexcept {
  if (value && *value != h) move(std::nullopt, std::nullopt, std::nullopt, value, true);
  return h;
}

RectF Control::rect(std::optional<RectF> value) noexcept {
  if (value) {
    // The casts cut off fractions towards zero, so an X of 10.9 becomes 10 and -10.9 becomes -10.
    move(static_cast<int>(value->X), static_cast<int>(value->Y), static_cast<int>(value->Width),
         static_cast<int>(value->Height), true);
  }
  return rectFromInts(x, y, w, h);
}

// The rectangle anchoring keeps distances to: the parent control's, or the
// host window's client area with its content origin.
void Control::anchorContainer(RECT& container, POINT& origin) noexcept {
  container = {};
  origin = {};
  if (Control* p = fromRef(parent)) {
    container = {p->x, p->y, p->right, p->bottom};
  } else if (HostWindow* hostObject = hostWindow()) {
    // A control whose parent reference resolves to no control is measured against the host's
    // client area. With neither, container and origin stay zero.
    GetClientRect(hostObject->hwnd, &container);
    origin = {hostObject->contentMargins.left, hostObject->contentMargins.top};
  }
}

void Control::anchor(bool anchorLeftSide, bool anchorTopSide, bool anchorRightSide, bool anchorBottomSide) noexcept {
  anchorFlags = (anchorLeftSide ? Anchor::Left : 0) | (anchorTopSide ? Anchor::Top : 0) |
                (anchorRightSide ? Anchor::Right : 0) | (anchorBottomSide ? Anchor::Bottom : 0);
  RECT container{};
  POINT origin{};
  anchorContainer(container, origin);
  anchorLeft = x;
  anchorTop = y;
  // Call this once the control has its intended place, because the distances are taken from the
  // current rectangle. In a client area 800 wide with origin.x 8, a control whose right edge is at
  // 700 stores 800 - 700 - 8 = 92.
  anchorRight = static_cast<int>(container.right) - right - static_cast<int>(origin.x);
  anchorBottom = static_cast<int>(container.bottom) - bottom - static_cast<int>(origin.y);
}

void Control::applyAnchoring() noexcept {
  // With no anchor flags the control keeps its rectangle, whatever happens to its container.
  if (!anchorFlags) return;
  RECT container{};
  POINT origin{};
  anchorContainer(container, origin);
  const int cr = static_cast<int>(container.right);
  const int cb = static_cast<int>(container.bottom);
  const int ox = static_cast<int>(origin.x);
  const int oy = static_cast<int>(origin.y);
  int nx = x;
  int ny = y;
  int nw = w;
  int nh = h;
  if (anchorFlags & Anchor::Left) nx = anchorLeft;
  if (anchorFlags & Anchor::Top) ny = anchorTop;
  // Left and Right together stretch the control; Right alone shifts it at constant width. Take a
  // stored distance of 92, origin.x 8, x 600, width 100 and a container grown to 1000. Stretching
  // gives a width of 1000 - 92 - 600 - 8 = 300, shifting gives x = 1000 - 92 - 100 - 8 = 800.
  // Either way the right edge lands at 900.
  if (anchorFlags & Anchor::Right) {
    if (anchorFlags & Anchor::Left) {
      nw = cr - anchorRight - nx - ox;
    } else {
      nx = cr - anchorRight - nw - ox;
    }
  }
  // The same rule vertically: Top and Bottom change the height, Bottom alone changes y.
  if (anchorFlags & Anchor::Bottom) {
    if (anchorFlags & Anchor::Top) {
      nh = cb - anchorBottom - ny - oy;
    } else {
      ny = cb - anchorBottom - nh - oy;
    }
  }
  // Inside the window's own resize handling: delivered directly.
  move(nx, ny, nw, nh, false);
}

// ---- Texts, tooltips ----

// A text is copied before the old one is freed: it may be the old one.
void Control::setTooltip(const char* text) noexcept { tooltipText.reset(text && *text ? heapCopy(text) : nullptr); }

const char* Control::title(std::optional<const char*> text) noexcept {
  // A null pointer clears the title, while an empty string is kept as an empty copy; setTooltip
  // treats both as no text. The returned pointer is the control's own copy and ends with the next
  // change.
  if (text) titleText.reset(heapCopy(*text));
  return titleText;
}

void Control::showTooltip(const char* text, HICON icon) noexcept { showTooltipEx(text, "", icon); }

void Control::showTooltipEx(const char* text, const char* tipTitle, HICON icon) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject || !hostObject->toolInfo) return;
  // Clearing a tip that was never shown needs no tooltip window.
  if (!(text && *text) && !hostObject->tooltipHwnd) return;
  const HWND tip = hostObject->tooltipWindow();
  if (!tip) return;
  TOOLINFOA& tool = *hostObject->toolInfo;
  if (text && *text) {
    // The host has one tool entry for its controls, so its rectangle is moved to this control's
    // absolute bounds before the text changes.
    tool.rect = {absLeft, absTop, absRight, absBottom};
    SendMessageA(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    // The tooltip copies the text.
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    // The entry outlives this call but the caller's text may not, so the pointer is not left in
    // it.
    tool.lpszText = nullptr;
    if (tipTitle && *tipTitle) {
      SendMessageA(tip, TTM_SETTITLEA, reinterpret_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(tipTitle));
    }
    return;
  }
  // An empty rectangle leaves no area that could trigger the tip again; TTM_POP then removes one
  // that is on screen.
  tool.rect = {0, 0, 0, 0};
  SendMessageA(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageA(tip, TTM_POP, 0, 0);
}

const char* Control::className(std::optional<const char*> name) noexcept {
  // The copy is stored in upper case, so comparisons against the answer must use upper case as
  // well.
  if (name) classNameText.reset(heapCopy(*name, true));
  return classNameText;
}

// ---- Timers, cursors ----

int Control::setTimerProc(int intervalMs, TIMERPROC routine, bool useMessage) noexcept {
  // The reference serves as timer id, which keeps controls on the same window apart. setTimer uses
  // the same id, so a control has one timer, and the later call replaces it.
  KillTimer(hwnd, static_cast<UINT_PTR>(ref));
  if (intervalMs == 0) return 1;
  // The old timer is already gone at this point, so a call refused for lack of a routine still
  // stops it.
  if (!useMessage && !routine) return 0;
  SetTimer(hwnd, static_cast<UINT_PTR>(ref), static_cast<UINT>(intervalMs), useMessage ? nullptr : routine);
  return 1;
}

int Control::setTimer(int intervalMs) noexcept {
  if (!created) return 0;
  KillTimer(hwnd, static_cast<UINT_PTR>(ref));
  // An interval of 0 just stops the timer. A null routine makes the timer arrive as WM_TIMER.
  if (intervalMs) SetTimer(hwnd, static_cast<UINT_PTR>(ref), static_cast<UINT>(intervalMs), nullptr);
  return 1;
}

void Control::setCursors(intptr_t normal, bool normalIsHandle, std::optional<intptr_t> press,
                         bool pressIsHandle) noexcept {
  const HCURSOR newNormal = normalIsHandle ? reinterpret_cast<HCURSOR>(normal) : systemCursor(normal);
  const HCURSOR newPress =
      !press ? newNormal : pressIsHandle ? reinterpret_cast<HCURSOR>(*press) : systemCursor(*press);
  // The cursors given before are freed, unless they are given again.
  HCURSOR oldNormal = std::exchange(cursor, newNormal);
  HCURSOR oldPress = std::exchange(pressCursorHandle, newPress);
  // Each old handle is compared with both new ones, because a cursor may move from one field to
  // the other. If A and B are replaced by B and C, B survives and only A is up for release.
  if (oldNormal == newNormal || oldNormal == newPress) oldNormal = nullptr;
  if (oldPress == newNormal || oldPress == newPress) oldPress = nullptr;
  releaseCursors(oldNormal, oldPress);
}

namespace {

bool isSystemCursor(HCURSOR cursor) noexcept {
  // The identifiers of the system's cursors (IDC_ARROW to IDC_PERSON).
  constexpr std::pair<int, int> kRanges[] = {{32512, 32517}, {32640, 32651}, {32671, 32672}};
  for (const auto& [first, last] : kRanges) {
    for (int id = first; id <= last; ++id) {
      // LoadCursorW gives the same shared handle for a system cursor each time, so comparing
      // handles is enough.
      if (systemCursor(id) == cursor) return true;
    }
  }
  return false;
}

bool ownsCursor(HCURSOR cursor) noexcept {
  return cursor && cursor != globals().defaultCursor && cursor != globals().pressCursor && !isSystemCursor(cursor);
}

}  // namespace

void control_parts::releaseCursors(HCURSOR& normal, HCURSOR& press) noexcept {
  // When both fields hold the same handle this line skips it and the next one destroys it, so it
  // is never destroyed twice.
  if (press != normal && ownsCursor(press)) DestroyCursor(press);
  if (ownsCursor(normal)) DestroyCursor(normal);
  normal = nullptr;
  press = nullptr;
}

// ---- Alpha ----

int Control::alpha(std::optional<int> value) noexcept {
  // An unchanged value returns early, so descendants with a different alpha are not brought into
  // line by it.
  if (value && *value != alphaValue) setAlpha(*value, true, true);
  return alphaValue;
}

namespace {
void setAlphaBelow(ControlRef first, int value) noexcept {
  // Starting from a first child, this covers the whole subtree but not the control itself. A
  // reference that resolves to nothing ends the sibling chain.
  for (ControlRef child = first; Control* c = Control::fromRef(child); child = c->nextSibling) {
    c->alphaValue = value;
    setAlphaBelow(c->firstChild, value);
  }
}
}  // namespace

void Control::setAlpha(int value, bool redrawNow, bool descendants) noexcept {
  alphaValue = value;
  // Without redrawNow only this control's value changes, and the descendants argument has no
  // effect.
  if (!redrawNow) return;
  if (descendants) setAlphaBelow(firstChild, value);
  // One update after the whole subtree is set, instead of one for each descendant.
  update();
}

// ---- Fonts ----

void Control::setFontMessage(Gdiplus::GpFont* newFont, bool repaint) noexcept {
  // A null font is no font: the current one stays (and stays owned).
  if (newFont) fontHandle.reset(newFont);
  // The handler runs after the font is stored, so it finds the new one in place. It is called for
  // a null font too and must accept that.
  const ControlMethods& table = methods();
  if (table.handleMessage) {
    table.handleMessage(hwnd, ref, WM_SETFONT, reinterpret_cast<WPARAM>(newFont), repaint ? 1 : 0);
  }
  if (repaint && created) redraw();
}

Gdiplus::GpFont* Control::font(std::optional<Gdiplus::GpFont*> value) noexcept {
  if (value) {
    if (isValid()) {
      sendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(*value), created);
    } else if (*value) {
      // With no valid control to send to, the font is taken over directly, and a null is ignored.
      fontHandle.reset(*value);
    }
  }
  return fontHandle;
}

namespace {

// What the font name accessors return: valid until the thread's next call.
struct FontNameBuffers {
  // Two separate buffers, because fontName converts out of the wide one into the other.
  // LF_FACESIZE is 32, so 31 characters of two bytes plus the terminator need 63 of the 64 bytes.
  wchar_t wide[LF_FACESIZE];
  char ansi[LF_FACESIZE * 2];
};
ThreadLocal<FontNameBuffers> fontNameBuffers;

}  // namespace

const wchar_t* Control::fontNameWide(std::optional<const wchar_t*> name) noexcept {
  if (name && *name) {
    const FontProperties current = fontProperties(fontHandle);
    FontFamilyHolder family;
    if (gdip::GdipCreateFontFamilyFromName(*name, nullptr, &family.family) != Gdiplus::Ok) {
      // An unknown family falls back to the default font's family. If that is missing too,
      // makeFont answers null and the present font stays.
      family.family = nullptr;
      if (globals().defaultFont) gdip::GdipGetFamily(globals().defaultFont, &family.family);
    }
    if (Gdiplus::GpFont* made = makeFont(family.family, current.size, current.style)) font(made);
  }
  FontNameBuffers* buffers = fontNameBuffers.get();
  if (!buffers) return L"";
  wchar_t* familyName = buffers->wide;
  familyName[0] = L'\0';
  FontFamilyHolder family;
  // The name is read from the font actually in use, so after a fallback the caller gets the
  // substitute's name and not the one asked for.
  if (fontHandle && gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
    gdip::GdipGetFamilyName(family.family, familyName, LANG_NEUTRAL);
  }
  return familyName;
}

const char* Control::fontName(std::optional<const char*> name) noexcept {
  std::optional<const wchar_t*> wide;
  wchar_t converted[LF_FACESIZE] = {};
  if (name && *name) {
    // The limit of LF_FACESIZE includes the terminator. A name that does not fit makes the
    // conversion return 0, wide stays empty, and the call only reads the current name.
    if (MultiByteToWideChar(936, 0, *name, -1, converted, LF_FACESIZE) > 0) wide = converted;
  }
  const wchar_t* family = fontNameWide(wide);
  FontNameBuffers* buffers = fontNameBuffers.get();
  if (!buffers) return "";
  char* ansiName = buffers->ansi;
  ansiName[0] = '\0';
  WideCharToMultiByte(936, 0, family, -1, ansiName, sizeof buffers->ansi, nullptr, nullptr);
  return ansiName;
}

int Control::fontSize(std::optional<int> size) noexcept {
  const FontProperties current = fontProperties(fontHandle);
  if (size && fontHandle) {
    FontFamilyHolder family;
    if (gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
      // GDI+ fonts cannot be resized, so a new one is made from the same family and style. Without
      // a current font there is no family to start from and the request is ignored.
      if (Gdiplus::GpFont* made = makeFont(family.family, static_cast<float>(*size), current.style)) font(made);
    }
  }
  // Fractions are dropped: a font of size 12.5 answers 12.
  return static_cast<int>(fontProperties(fontHandle).size);
}

int Control::fontStyle(std::optional<int> style) noexcept {
  const FontProperties current = fontProperties(fontHandle);
  if (style && fontHandle) {
    FontFamilyHolder family;
    if (gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
      if (Gdiplus::GpFont* made = makeFont(family.family, current.size, *style)) font(made);
    }
  }
  return fontProperties(fontHandle).style;
}

int Control::textRenderingHint(std::optional<int> hint) noexcept {
  // The hint is kept only in the graphics object. Without one it is not remembered for later, and
  // the answer is the system default.
  if (hint && graphics) {
    gdip::GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(*hint));
    redraw();
  }
  return currentTextRenderingHint(graphics);
}

// ---- Helper library, host ----

int Control::bind(intptr_t nativeObject) noexcept {
  return static_cast<int>(helper::call(helper::Ordinal::BindObject, {ref, nativeObject, kBindCount}));
}

int Control::unbind() noexcept {
  return static_cast<int>(helper::call(helper::Ordinal::UnbindObject, {ref, kBindCount}));
}

void Control::hostValue(int value) noexcept {
  // Stored even when there is no host window, in which case nothing is sent.
  hostValueField = value;
  if (HostWindow* hostObject = hostWindow()) {
    SendMessageW(hostObject->hwnd, XM_HOSTVALUE, 0, static_cast<LPARAM>(value));
  }
}

intptr_t Control::hostTheme() const noexcept {
  HostWindow* hostObject = hostWindow();
  return hostObject ? hostObject->windowTheme : 0;
}

}  // namespace engine
