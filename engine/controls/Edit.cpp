// The Edit's core: objects, the services, properties, painting, creation, focus and input.
#include "engine/controls/Edit.h"

#include <oleacc.h>

#include "engine/controls/EditParts.h"
#include "engine/core/Accessible.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace edit_parts;

const ControlClassInfo Edit::kClass{"Edit", &Control::kClass};

// ---- Objects ----

Edit* Edit::fromRef(ControlRef ref) noexcept { return controlAs<Edit>(ref); }

// Calls through this table pass ref and reach the replacement a form may have put there. A direct
// call such as paint(0) runs the Edit's own method instead, so the choice between the two matters.
const EditMethods& Edit::editMethods() const noexcept {
  // An Edit's table is the Edit's or one of its forms', all EditMethods.
  return *reinterpret_cast<const EditMethods*>(header.methods);
}

Edit* newEdit(const EditMethods* table) noexcept {
  // A null table means a plain Edit. The table set here decides what editMethods() later returns.
  return newObject<Edit>(&(table ? *table : engine::editMethods()).base);
}

// ---- Services ----

void TextServicesHandle::reset(IUnknown* unknown, ITextServices* services) noexcept {
  // The new pair is in place before the old one is released, so code that runs during the release
  // no longer finds the old pointers.
  IUnknown* oldUnknown = std::exchange(unknown_, unknown);
  ITextServices* oldServices = std::exchange(services_, services);
  // Setting the same object again must not release it, as the handle still holds it.
  if (!oldUnknown || oldUnknown == unknown) return;
  helper::call(helper::Ordinal::ReleaseTextServices,
               {reinterpret_cast<intptr_t>(oldUnknown), reinterpret_cast<intptr_t>(oldServices)});
}

HRESULT Edit::sendToServices(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept {
  // Before creation and after destruction there are no services. The -1 differs from S_OK, so
  // handleMessage answers 0 for such a message.
  if (!textServices) return -1;
  LRESULT answer = 0;
  const HRESULT hr = textServices->TxSendMessage(message, wParam, lParam, &answer);
  if (result) *result = answer;
  return hr;
}

LRESULT Edit::sendServices(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // Stays 0 when there are no services, because sendToServices then leaves the result untouched.
  LRESULT result = 0;
  editMethods().sendToServices(ref, message, wParam, lParam, &result);
  return result;
}

// The mask names the bits that changed and bits holds their new values. Without services nothing
// is sent, so properties may be set before creation.
void Edit::propertyBitsChanged(DWORD mask, DWORD bits) noexcept {
  if (textServices) textServices->OnTxPropertyBitsChange(mask, bits);
}

DWORD Edit::propertyBits() const noexcept {
  DWORD bits = TXTBIT_ALLOWBEEP | TXTBIT_SAVESELECTION;
  if (richTextFlag) bits |= TXTBIT_RICHTEXT;
  if (multiLineFlag) {
    bits |= TXTBIT_MULTILINE;
    // Value 2 gives a vertical bar without a horizontal one, so long lines have to wrap to stay
    // reachable.
    if (scrollBarsValue == 2) bits |= TXTBIT_WORDWRAP;
  }
  if (inputModeValue == EditMode::ReadOnly) bits |= TXTBIT_READONLY;
  if (inputModeValue == EditMode::Password) bits |= TXTBIT_USEPASSWORD;
  if (hideSelectionFlag) bits |= TXTBIT_HIDESELECTION;
  if (disableDrag) bits |= TXTBIT_DISABLEDRAG;
  return bits;
}

// ---- Properties ----

void Edit::verticalScrolled() noexcept {
  // Scrolling the services can move the bar and lead back here. The guard ends that loop, and
  // WM_MOUSEWHEEL respects it too.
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

int Edit::propertyFlag(bool& flag, DWORD bit, std::optional<int> value) noexcept {
  // Compares truth values, not numbers: setting 5 on a flag that is already true changes nothing
  // and sends no notice.
  if (value && (*value != 0) != flag) {
    flag = *value != 0;
    editMethods().propertyBitsChanged(ref, bit, flag ? bit : 0);
  }
  return flag ? 1 : 0;
}

int Edit::hideSelection(std::optional<int> value) noexcept {
  return propertyFlag(hideSelectionFlag, TXTBIT_HIDESELECTION, value);
}

int Edit::alignment(std::optional<int> value) noexcept {
  if (value && *value != alignmentValue) {
    alignmentValue = *value;
    // The same format is built in onCreate, so an alignment set before creation takes effect
    // there.
    EditParaFormat format;
    format.alignment = alignmentValue;
    editMethods().defaultParaFormat(ref, format);
  }
  return alignmentValue;
}

int Edit::inputMode(std::optional<int> value) noexcept {
  if (value && *value != inputModeValue) {
    inputModeValue = *value;
    // Both bits are in the mask so that one notice covers a switch. Going from Password to
    // ReadOnly sends the password bit as 0 and the read-only bit as 1; a mode that is neither
    // clears both.
    const DWORD mask = TXTBIT_USEPASSWORD | TXTBIT_READONLY;
    DWORD bits = 0;
    if (inputModeValue == EditMode::Password) bits |= TXTBIT_USEPASSWORD;
    if (inputModeValue == EditMode::ReadOnly) bits |= TXTBIT_READONLY;
    editMethods().propertyBitsChanged(ref, mask, bits);
  }
  return inputModeValue;
}

wchar_t Edit::passwordChar(std::optional<wchar_t> value) noexcept {
  // Outside Password mode a given character is dropped and the current one is returned. A zero
  // character turns the services' password display off.
  if (value && inputModeValue == EditMode::Password) {
    passwordCharValue[0] = *value;
    editMethods().propertyBitsChanged(ref, TXTBIT_USEPASSWORD, *value ? TXTBIT_USEPASSWORD : 0);
  }
  return passwordCharValue[0];
}

int Edit::multiLine(std::optional<int> value) noexcept {
  return propertyFlag(multiLineFlag, TXTBIT_MULTILINE, value);
}

int Edit::scrollBars(std::optional<int> value) noexcept {
  // Stores the choice without touching the bars; layoutText creates and places them when it next
  // runs.
  if (value) scrollBarsValue = *value;
  return scrollBarsValue;
}

int Edit::maxLength(std::optional<int> value) noexcept {
  if (value) {
    sendServices(EM_LIMITTEXT, static_cast<WPARAM>(*value), 0);
    // Keeps the limit the services report after the change, while the caller gets back the value
    // it passed in.
    lengthLimit = static_cast<DWORD>(sendServices(EM_GETLIMITTEXT));
    return *value;
  }
  return static_cast<int>(sendServices(EM_GETLIMITTEXT));
}

void Edit::caret(std::optional<ArgbColor> colour, std::optional<int> width) noexcept {
  // An argument left out resets its field to the default, opaque black or a width of 1; it does
  // not keep the earlier value.
  caretColor = colour.value_or(0xFF000000);
  caretWidth = width.value_or(1);
}

// The capacity counts the closing NUL. For "abc" textWide passes 3 + 1 = 4, and the result is cut
// back to three characters at the first NUL.
std::wstring Edit::getTextWide(UINT message, WPARAM wParam, int capacity) noexcept {
  if (capacity <= 0) return {};
  std::wstring buffer(static_cast<size_t>(capacity), L'\0');
  // WM_GETTEXT takes the buffer size in wParam; for other messages the caller's own wParam is
  // passed on.
  if (message == WM_GETTEXT) wParam = static_cast<WPARAM>(capacity);
  sendServices(message, wParam, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

std::string Edit::text(std::optional<const char*> value) noexcept {
  if (value) {
    // The wide copy has to outlive the send, because the message carries a bare pointer to it.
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
  // EM_EXSETSEL reads the range through a pointer during the call, so a local is enough. A range
  // of 0 to -1 selects the whole text.
  CHARRANGE range{start, end};
  return sendServices(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

ArgbColor Edit::textColor(std::optional<ArgbColor> value) noexcept {
  if (value && *value != textColorValue) {
    textColorValue = *value;
    // Text in the window's own colour would be invisible.
    if ((textColorValue & 0x00FFFFFFu) == (windowColor & 0x00FFFFFFu)) {
      // Inverts the colour part and keeps the alpha. White text on the initial 0xFFFFFFFF turns
      // the window colour into 0xFF000000.
      windowColor = (windowColor & 0xFF000000u) | (~windowColor & 0x00FFFFFFu);
    }
    redraw();
  }
  return textColorValue;
}

ArgbColor Edit::highlightTextColor(std::optional<ArgbColor> value) noexcept {
  // Unlike textColor, this asks for no repaint, so a new colour shows with the next one.
  if (value) highlightTextColorValue = *value;
  return highlightTextColorValue;
}

ArgbColor Edit::backColor(std::optional<ArgbColor> value) noexcept {
  if (value && *value != backColorValue) {
    backColorValue = *value;
    redraw();
  }
  return backColorValue;
}

ArgbColor Edit::highlightColor(std::optional<ArgbColor> value) noexcept {
  if (value) highlightColorValue = *value;
  return highlightColorValue;
}

BorderStyle Edit::borderStyle(std::optional<BorderStyle> value) noexcept {
  if (value) {
    borderStyleValue = *value;
    redraw();
  }
  return borderStyleValue;
}

int Edit::richText(std::optional<int> value) noexcept {
  if (value && (*value != 0) != richTextFlag) {
    richTextFlag = *value != 0;
    editMethods().propertyBitsChanged(ref, TXTBIT_RICHTEXT, richTextFlag ? TXTBIT_RICHTEXT : 0);
  }
  return richTextFlag ? 1 : 0;
}

// ---- Painting and layout ----

void Edit::paint(uint32_t stateBits) noexcept {
  // Draws back to front: skin or plain colour, the form's background, the text, then the border.
  // The text takes a detour through textSurface because the services draw with GDI, which does not
  // maintain alpha.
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
  if (!beginPaint(ref, context, area, false)) {
    // The flag must be cleared on this way out as well, or later paints would be taken for nested
    // ones and do nothing.
    painting = false;
    return;
  }
  // No border and a zero back colour together select the theme's skin. Focus outranks the state
  // passed in, so hovering over a focused field keeps the focused look.
  if (borderStyleValue == BorderStyle::None && backColorValue == 0) {
    drawSkinImage(context.theme, kSkinElement, graphics, context.whole,
                  (state & ControlState::Focused) ? ControlState::Focused : stateBits);
  } else {
    // The alpha is forced to 255, so a back colour given without alpha still covers what was
    // there.
    clearGraphics(graphics, withAlpha(backColorValue, 255));
  }
  editMethods().drawBackground(ref, context);

  if (HDC textDC = textSurface.dc(); textServices && textDC) {
    // Limits the work to the part being repainted that also lies in the text area; borders and
    // scroll bars stay outside it.
    const RECT part = intersectWith(context.rect, clientRect);
    if (!IsRectEmpty(&part)) {
      // GDI+ may still hold drawing back. Without this flush the copy below could miss the
      // background.
      gdip::GdipFlush(graphics, Gdiplus::FlushIntentionSync);
      const int pw = part.right - part.left;
      const int ph = part.bottom - part.top;
      // The background goes under the text first, since the services draw their text over what
      // textDC already holds.
      BitBlt(textDC, part.left, part.top, pw, ph, memDC, part.left, part.top, SRCCOPY);
      RECT update = part;
      textServices->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, textDC, nullptr, nullptr, nullptr, &update,
                           nullptr, 0, TXTVIEW_ACTIVE);
      GdiFlush();
      BitBlt(memDC, part.left, part.top, pw, ph, textDC, part.left, part.top, SRCCOPY);
      // GDI text leaves the alpha of the pixels it touched at 0.
      BitBlt(memDC, part.left, part.top, pw, ph, alphaSurface.dc(), part.left, part.top, SRCPAINT);
      // GDI+ draws the border straight into the surface's pixels, past the
      // DC: the copies GDI may still hold back land first.
      GdiFlush();
    }
  }
  // Comes after the text has been copied back, so that the copy cannot cover the border.
  if (borderStyleValue != BorderStyle::None) drawBorder(graphics, context.whole, borderStyleValue);
  endPaint(ref, context);
  painting = false;
  // The request is cleared before painting again, and the painting flag is already down, so the
  // nested call does real work. The validity check covers a control that was destroyed meanwhile.
  if (std::exchange(repaintPending, false) && isValid()) {
    dirty = rectFromInts(0, 0, w, h);
    paint(stateBits);
  }
}

// Works from the outside in: the margin or border is taken off, then the form's share, then the
// scroll bars. What remains becomes clientRect and, in HIMETRIC units, the extent the services lay
// text out in.
void Edit::layoutText(int width, int height) noexcept {
  RECT area{0, 0, width, height};
  // The same test as in paint, so the theme's margin applies exactly when the skin is drawn.
  if (borderStyleValue == BorderStyle::None && backColorValue == 0) {
    const ATOM key = textToAtom("Edit_margin_rect");
    int32_t margin[4] = {};
    if (key && helper::getThemeRect(hostTheme(), key, kSkinElement, "margin", margin, nullptr)) {
      // The four values are added as they are, so right and bottom must be negative to shrink the
      // area: -4 on a width of 200 gives 196.
      area.left += margin[0];
      area.top += margin[1];
      area.right += margin[2];
      area.bottom += margin[3];
    }
  } else if (borderStyleValue != BorderStyle::None) {
    // Two pixels go on each side: 200 by 30 becomes the rectangle 2, 2, 198, 28.
    InflateRect(&area, -2, -2);
  }
  // Runs before anything is measured or placed, so room a form takes here also moves the scroll
  // bars.
  editMethods().adjustTextRect(ref, &area, 1);

  // Both surfaces have the size of the whole control, not of the text area, so paint can copy
  // between them and memDC with the same coordinates.
  textSurface = Surface::make(width, height);
  alphaSurface = Surface::make(width, height);
  if (alphaSurface) {
    // Each pixel is opaque black, and paint combines it with the text by OR. That sets the alpha
    // and leaves the colour alone: 0x00112233 becomes 0xFF112233.
    auto* pixels = static_cast<uint32_t*>(alphaSurface.bits());
    std::fill(pixels, pixels + static_cast<size_t>(std::max(width, 1)) * static_cast<size_t>(std::max(height, 1)),
              0xFF000000u);
  }
  if (textSurface) {
    dpiX = GetDeviceCaps(textSurface.dc(), LOGPIXELSX);
    dpiY = GetDeviceCaps(textSurface.dc(), LOGPIXELSY);
  }
  // Keeps the conversions below usable when no surface could be made; MulDiv answers -1 for a zero
  // divisor.
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;

  int lineHeight = 0;
  {
    gp::UniqueStringFormat format(createStringFormat(kFormatNoWrap));
    const RectF layout = rectFromInts(area.left, area.top, area.right - area.left, area.bottom - area.top);
    RectF bounds;
    // Measures the first character of the sample. On failure lineHeight stays 0, which centres as
    // if the line had no height and gives scroll steps of 0.
    if (measureCharRange(graphics, kLineSample, fontHandle, format.get(), 0, 1, layout, &bounds)) {
      lineHeight = static_cast<int>(bounds.Height);
    }
  }

  if (multiLineFlag) {
    viewInset.top = 0;
    if (scrollBarsValue == 2 || scrollBarsValue == 3) {
      // Eleven pixels are given up for a bar 10 wide, so a right edge of 198 becomes 187.
      area.right -= 11;
      if (vScrollBar) {
        scrollbars::move(vScrollBar, area.right, area.top, 10, area.bottom - area.top);
      } else {
        vScrollBar = scrollbars::create(*this, true, area.right + 1, area.top, 10, area.bottom - area.top);
      }
      // A line height of 16 gives steps of 16 and 48.
      scrollbars::setSteps(vScrollBar, lineHeight, 3 * lineHeight);
    }
    if (scrollBarsValue == 1 || scrollBarsValue == 3) {
      area.bottom -= 11;
      if (hScrollBar) {
        scrollbars::move(hScrollBar, area.left, area.bottom, area.right - area.left, 10);
      } else {
        hScrollBar = scrollbars::create(*this, false, area.left, area.bottom + 1, area.right - area.left, 10);
      }
      scrollbars::setSteps(hScrollBar, lineHeight, 3 * lineHeight);
    }
  } else {
    // Centres the single line by an inset in HIMETRIC, 2540 to the inch. With an area 26 high, a
    // line of 16 and 96 dpi, the inset is 5 pixels, or 132 units.
    viewInset.top = MulDiv((area.bottom - area.top - lineHeight) / 2, 2540, dpiY);
  }
  viewInset.bottom = 0;
  viewInset.left = 0;
  viewInset.right = 0;
  // At 96 dpi a width of 200 pixels becomes 5292 units, as MulDiv rounds to the nearest.
  extent.cx = MulDiv(area.right - area.left, 2540, dpiX);
  extent.cy = MulDiv(area.bottom - area.top, 2540, dpiY);
  // The page sizes wait until here because the horizontal bar, placed second, still shortens the
  // height the vertical bar pages through.
  if (scrollBarsValue == 2 || scrollBarsValue == 3) scrollbars::setPageSize(vScrollBar, area.bottom - area.top);
  if (scrollBarsValue == 1 || scrollBarsValue == 3) scrollbars::setPageSize(hScrollBar, area.right - area.left);
  clientRect = area;
  // Sent last, since the services respond by asking for the extent and inset again and must find
  // the new values. During onCreate there are no services yet, and the notice goes nowhere.
  editMethods().propertyBitsChanged(ref, TXTBIT_EXTENTCHANGE | TXTBIT_VIEWINSETCHANGE,
                                    TXTBIT_EXTENTCHANGE | TXTBIT_VIEWINSETCHANGE);
}

// Empty default of the hook in layoutText; a form replaces it through the method table to reserve
// part of the text area.
void Edit::adjustTextRect(RECT*, int) noexcept {}

// Empty default of the hook that paint calls between the background and the text.
void Edit::drawBackground(PaintContext&) noexcept {}

void Edit::drawCaret(bool show, bool restart) noexcept {
  // An unfocused, hidden or empty control has no caret to draw or erase.
  if ((state & ControlState::Hidden) || !(state & ControlState::Focused) || w == 0 || h == 0) return;
  HostWindow* hostObject = hostWindow();
  const int height = std::min(imageHeight(caretImage), static_cast<int>(clientRect.bottom - clientRect.top));
  const RECT area{caretX, caretY, caretX + caretWidth, caretY + height};
  if (show && !caretSuppressed) {
    // The counter swings between 1 and 2, and onTimer shows the caret when it is odd. A restart
    // leaves 2, so the next tick erases and sets 1, and the one after draws again.
    if (restart) caretBlink = 1;
    caretBlink += 1;
    if (hostObject) hostObject->drawOverWindow(caretImage, area);
    return;
  }
  caretBlink -= 1;
  // Erasing means composing that piece of the window afresh, since the caret was drawn over the
  // window and not into the control's own image.
  if (hostObject) composeWindowRect(*hostObject, area, true);
}

// ---- Creation and destruction ----

ControlRef Edit::create(const EditCreateArgs& args) noexcept {
  // A second call returns the existing control and ignores the new arguments.
  if (isValid()) return ref;
  // The fields are filled in before createControl because onCreate builds the formats and the
  // layout from them.
  textColorValue = args.textColor.value_or(0xF0000000);
  backColorValue = args.backColor;
  multiLineFlag = args.multiLine;
  scrollBarsValue = args.scrollBars;
  hideSelectionFlag = args.hideSelection.value_or(true);
  alignmentValue = args.alignment;
  inputModeValue = args.inputMode;
  if (args.passwordChar) passwordCharValue[0] = *args.passwordChar;
  richTextFlag = args.richText;
  borderStyleValue = args.borderStyle;

  CreateOptions options;
  options.visible = args.visible.value_or(true) ? 1 : 0;
  options.cursorId = 32513;  // IDC_IBEAM
  options.pressCursorId = 32513;
  if (!createControl(args.parent, args.x, args.y, args.width, args.height, kEditType, "Edit", options)) return 0;

  // Needs the services, so it follows createControl. A zero leaves their own limit in force.
  if (args.maxLength) maxLength(args.maxLength);
  // One of the three is enough to make a new font; the others fall back on the default family,
  // size 12 and style 0. If the font cannot be made, the control keeps the one it has.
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
  highlightColorValue = 0xFF3399FF;
  highlightTextColorValue = 0xFFFFFFFF;
  caretImage.reset();
  // Formats and layout come before the services, which ask their host for them while they are
  // being created.
  editMethods().defaultCharFormat(ref, charFormatOfFont(fontHandle, textColorValue));
  EditParaFormat para;
  para.alignment = alignmentValue;
  editMethods().defaultParaFormat(ref, para);
  // Keeps a character given at creation; onDestroy clears it, so a control created again starts
  // from this default unless it is given another.
  if (!passwordCharValue[0]) passwordCharValue[0] = 0x25CF;
  editMethods().layoutText(ref, width, height);

  IUnknown* unknown = nullptr;
  ITextServices* services = nullptr;
  if (!helper::call(helper::Ordinal::CreateTextServices,
                    {ref, reinterpret_cast<intptr_t>(&unknown), reinterpret_cast<intptr_t>(&services)})) {
    // The control then exists without services: it can still paint its background, and messages
    // sent to the services answer 0.
    return;
  }
  textServices.reset(unknown, services);
  // Activation comes before the first messages, and the result is remembered because it can fail.
  servicesActive = SUCCEEDED(textServices->OnTxInPlaceActivate(nullptr));
  sendServices(EM_SETLANGOPTIONS, 0, 0);
  // The services report changes of text and selection and link events only when asked to through
  // this mask.
  sendServices(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_LINK);
  caret(std::nullopt, std::nullopt);
}

void Edit::onDestroy() noexcept {
  if (textServices) {
    // Clearing the text and deactivating need live services, so both come before the reset that
    // releases them.
    sendServices(WM_SETTEXT, 0, 0);
    textServices->OnTxInPlaceDeactivate();
  }
  textServices.reset();
  servicesActive = false;
  textSurface = {};
  alphaSurface = {};
  caretImage.reset();
  // Covers a password field destroyed while it has the focus; otherwise the window would be left
  // without its input context.
  if (savedImeContext && hwnd) ImmAssociateContext(hwnd, std::exchange(savedImeContext, nullptr));
  streamBuffer = {};
  charFormat = {};
  paraFormat = {};
  clientRect = {};
  viewInset = {};
  extent = {};
  passwordCharValue[0] = 0;
  caretX = 0;
  caretY = 0;
  // The bars are children: the base class destroys them after this handler.
  hScrollBar = 0;
  vScrollBar = 0;
}

// ---- Focus and caret ----

void Edit::stopCaret() noexcept {
  // The timer goes first and suppression second, so that no tick draws the caret again after it
  // has been wiped off the window below.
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
  // The system caret is created hidden; the one the user sees is painted by drawCaret on the timer
  // started above.
  CreateCaret(hwnd, nullptr, caretWidth, kSystemCaretHeight);
  caretSuppressed = false;
  // Typed passwords must not pass through the input method's windows.
  if (inputModeValue == EditMode::Password && hwnd && !savedImeContext) {
    // Passing null detaches the input context and returns the old one. The check for a saved
    // context keeps a repeated focus message from overwriting it with null.
    savedImeContext = ImmAssociateContext(hwnd, nullptr);
  }
}

void Edit::onKillFocus() noexcept {
  if (textServices) textServices->OnTxUIDeactivate();
  sendServices(WM_KILLFOCUS, 0, 0);
  if (inputModeValue == EditMode::Password && hwnd && savedImeContext) {
    // The exchange empties the field, so the context is handed back once and the next focus can
    // save it again.
    ImmAssociateContext(hwnd, std::exchange(savedImeContext, nullptr));
  }
  // With a hidden selection the next timer tick finishes the job.
  if (hideSelectionFlag) return;
  // Reached when the selection stays visible: the caret and its timer stop at once instead of on
  // the next tick.
  paint(0);
  stopCaret();
}

void Edit::onTimer() noexcept {
  // The timer has two jobs. With focus it blinks the caret; without, it completes the work
  // onKillFocus put off and, through stopCaret, ends itself.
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
  // Focus comes first, so the menu's commands act on a field that is active.
  if (!(state & ControlState::Focused)) setFocus();
  // A password field gets no menu, which keeps Copy and Cut out of reach there.
  if (inputModeValue == EditMode::Password) return;
  if (!globals().editMenu) return;
  EditMenuStates states;
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  const bool readOnly = inputModeValue == EditMode::ReadOnly;
  // Equal ends mean a bare caret. With characters 2 to 5 selected in a read-only field, Copy is
  // enabled while Cut and Paste are not.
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
      // With wantReturn off the key is swallowed: the services do not see it, yet the answer is
      // still 1.
      if (wantReturn) sendServices(WM_KEYDOWN, key, lParam);
      return 1;
    case VK_SPACE:
      sendServices(WM_KEYDOWN, key, lParam);
      return 1;
    case VK_TAB:
      // Tab repaints the field and is kept from the services, so it does not edit the text.
      paint(state);
      return 0;
    default:
      sendServices(WM_KEYDOWN, key, lParam);
      return 0;
  }
}

LRESULT Edit::onChar(WPARAM character, LPARAM lParam) noexcept {
  if (inputModeValue == EditMode::DigitsOnly) {
    // Judges one character without looking at the text around it: '7' goes on to the services, 'a'
    // ends here with 1.
    const bool passes = character == '-' || character == '.' || (character >= '0' && character <= '9');
    if (!passes) return 1;
  }
  // The character that follows a Tab key press is dropped, so no tab enters the text.
  if (character == '\t') return 0;
  sendServices(WM_CHAR, character, lParam);
  updateCursorFromPoint();
  return 0;
}

LRESULT Edit::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // The form sees the message first. A non-zero answer ends the handling; zero lets it continue,
  // so a form cannot both stop a message and answer 0.
  if (const LRESULT filtered = editMethods().filterMessage(hwnd, ref, message, wParam, lParam)) return filtered;
  switch (message) {
    case XM_CREATED:
      backColorValue = 0;
      textColorValue = 0xF0000000;
      state |= ControlState::CanFocus;
      drawTabStopFlag = 1;
      setCursors(32513, false, 32513, false);
      return 0;
    case WM_CREATE:
      // Here lParam packs the width and height, as in WM_SIZE, and is not a pointer to a
      // CREATESTRUCT.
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
        // The cast through short keeps positions above the control negative. While dragging, a y
        // of 300 with a text bottom of 200 is sent as 200, so the selection does not run below the
        // text area.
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
      // Released outside every control: the press ends here.
      HostWindow* hostObject = hostWindow();
      POINT cursor{};
      // The real cursor position is asked for, and the hold is ended when no control lies under
      // it.
      if (hostObject && GetCursorPos(&cursor) && ScreenToClient(hwnd, &cursor) &&
          !hostObject->controlAt(cursor.x, cursor.y)) {
        hostObject->endPointerHold();
        SetCursor(globals().defaultCursor);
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
      // Goes through the table, so a form's own paint is used for hover, leave and repaint.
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
    case XM_ACCESSIBLE:
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        // The name comes from the caption beside the field (the core finds it).
        const bool password = (inputModeValue & EditMode::Password) != 0;
        facts->role = ROLE_SYSTEM_TEXT;
        // A password's text is withheld from accessibility clients; they get the protected state
        // instead.
        if (!password) facts->value = textWide(std::nullopt);
        if (password) facts->states |= STATE_SYSTEM_PROTECTED;
        if (inputModeValue & EditMode::ReadOnly) facts->states |= STATE_SYSTEM_READONLY;
        return 1;
      }
      return 0;
    case WM_CHAR:
      return onChar(wParam, lParam);
    case WM_SETFONT:
      if (wParam) {
        // Uses fontHandle rather than wParam, so the control's font must already be the new one
        // when this message arrives.
        editMethods().defaultCharFormat(ref, charFormatOfFont(fontHandle, textColorValue));
        // The line height behind the scroll steps and the single-line inset
        // was measured with the old font.
        if (w > 0 && h > 0) editMethods().layoutText(ref, w, h);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      if (scrollGuard) return 0;
      // The point is compared with clientRect directly, so lParam must hold the control's
      // coordinates. Both halves are signed.
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The vertical bar takes the wheel when there is one, otherwise the horizontal bar does.
      if (PtInRect(&clientRect, point)) scrollbars::wheel(vScrollBar ? vScrollBar : hScrollBar, wParam, lParam);
      return 0;
    }
    case XM_PARENTMOVED:
      // The caret's position is kept in the window's coordinates, so it has to shift by the
      // distance the parent moved. The distance may be negative.
      caretX += static_cast<int>(static_cast<intptr_t>(wParam));
      caretY += static_cast<int>(lParam);
      return 0;
    default: {
      LRESULT result = 0;
      // The services answer S_FALSE for a message they did not process; that, like a failure,
      // becomes 0 whatever was put in result.
      if (editMethods().sendToServices(ref, message, wParam, lParam, &result) == S_OK) return result;
      return 0;
    }
  }
}

}  // namespace engine
