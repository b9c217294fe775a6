// The Edit as the text services' host: the callbacks they make.
#include "engine/controls/Edit.h"

#include "engine/controls/EditParts.h"
#include "engine/core/Accessible.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace edit_parts;

// ---- Host callbacks ----

HDC Edit::txGetDC() noexcept { return textSurface.dc(); }

INT Edit::txReleaseDC(HDC dc) noexcept { return ReleaseDC(nullptr, dc); }

BOOL Edit::txShowScrollBar(INT bar, BOOL show) noexcept {
  // Showing needs no work here, as txSetScrollRange gives the bar its range. Hiding takes the
  // range away by setting the maximum to 0.
  if (show) return TRUE;
  if (bar == SB_VERT || bar == SB_BOTH) scrollbars::setMaximum(vScrollBar, 0, true);
  if (bar == SB_HORZ) scrollbars::setMaximum(hScrollBar, 0, true);
  return TRUE;
}

BOOL Edit::txEnableScrollBar(INT bars, INT arrows) noexcept {
  // Disabling a single arrow is ignored; only disabling both empties the bar. In scrollBarsValue 1
  // stands for the horizontal bar, 2 for the vertical and 3 for both.
  if (arrows != ESB_DISABLE_BOTH) return TRUE;
  if ((bars == SB_HORZ || bars == SB_BOTH) && (scrollBarsValue == 1 || scrollBarsValue == 3)) {
    scrollbars::setMaximum(hScrollBar, 0, true);
  }
  if ((bars == SB_VERT || bars == SB_BOTH) && (scrollBarsValue == 2 || scrollBarsValue == 3)) {
    scrollbars::setMaximum(vScrollBar, 0, true);
  }
  return TRUE;
}

BOOL Edit::txSetScrollRange(INT bar, LONG minimum, INT maximum, BOOL redraw) noexcept {
  const ControlRef target = bar == SB_HORZ ? hScrollBar : vScrollBar;
  // setMinimum never redraws, so setting the maximum last paints the bar once with both limits in
  // place.
  scrollbars::setMinimum(target, static_cast<int>(minimum));
  scrollbars::setMaximum(target, maximum, redraw != FALSE);
  return TRUE;
}

BOOL Edit::txSetScrollPos(INT bar, INT position, BOOL redraw) noexcept {
  // Moving the bar may raise its scroll event, and scrolling the text from there can lead back
  // here. The guard makes such a nested call return without moving the bar again.
  if (scrollGuard) return TRUE;
  scrollGuard = true;
  scrollbars::setPosition(bar == SB_HORZ ? hScrollBar : vScrollBar, position, redraw != FALSE);
  scrollGuard = false;
  return TRUE;
}

void Edit::txInvalidateRect(const RECT* rect, BOOL) noexcept {
  if (rect) {
    // Turns edges into position and size: (10, 20, 50, 60) becomes x 10, y 20, width 40, height
    // 40. The new area replaces the earlier one, while a null rectangle leaves dirty unchanged.
    dirty = rectFromInts(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  dispatchToControl(ref, WM_PAINT, 0, 0);
}

void Edit::txViewChange(BOOL update) noexcept {
  // The 1 in wParam sets this paint apart from the one txInvalidateRect asks for.
  if (update) dispatchToControl(ref, WM_PAINT, 1, 0);
}

BOOL Edit::txCreateCaret(HBITMAP, INT, INT height) noexcept {
  // The old picture goes first, so a failed creation leaves no caret image. The bitmap and width
  // offered by the services are ignored in favour of caretWidth, and both sizes are at least 1
  // because a bitmap can't be empty.
  caretImage.reset();
  gp::UniqueBitmap picture = gp::makeArgbBitmap(std::max(caretWidth, 1), std::max(height, 1));
  if (!picture) return FALSE;
  if (gp::UniqueGraphics g = gp::graphicsOf(picture.get())) gdip::GdipGraphicsClear(g.get(), caretColor);
  caretImage.reset(picture.release());
  return TRUE;
}

BOOL Edit::txShowCaret(BOOL show) noexcept {
  // txNotify sets caretSuppressed while text is selected. The services still get TRUE, as if the
  // caret had been shown.
  if (!caretSuppressed) editMethods().drawCaret(ref, show != FALSE, true);
  return TRUE;
}

BOOL Edit::txSetCaretPos(INT px, INT py) noexcept {
  // The services count from the control's corner, while the caret is kept with the control's
  // absolute offset added: px 12 with absLeft 100 gives 112, or 113 while text is selected.
  caretX = px + absLeft;
  caretY = py + absTop;
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMin != selection.cpMax) caretX += 1;
  // The system caret only tells the input method where to put its window.
  if (!SetCaretPos(caretX, caretY)) {
    // SetCaretPos fails when the thread owns no caret. One is then created just long enough to be
    // positioned, and destroyed at once so that it never shows next to the drawn caret.
    CreateCaret(hwnd, nullptr, caretWidth, kSystemCaretHeight);
    SetCaretPos(caretX, caretY);
    DestroyCaret();
  }
  return TRUE;
}

// This host offers the services no timer, window scrolling, capture, focus, cursor or coordinate
// conversion. FALSE and kNotAvailable report that as failure, and the void callbacks do nothing.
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
  // PARAFORMAT2 begins with the fields of PARAFORMAT, and its cbSize tells the services that the
  // longer form is there. The pointer leads into the Edit itself, so it is good only while the
  // Edit lives.
  return S_OK;
}

COLORREF Edit::txGetSysColor(int index) noexcept {
  // The Edit's own colours stand in for these four system colours, so the services draw text and
  // selection with them; other indexes get the real system colour.
  switch (index) {
    case COLOR_WINDOW:
      return toRgb(windowColor).rgb;
    case COLOR_WINDOWTEXT:
      return toRgb(textColorValue).rgb;
    case COLOR_HIGHLIGHT:
      return toRgb(highlightColorValue).rgb;
    case COLOR_HIGHLIGHTTEXT:
      return toRgb(highlightTextColorValue).rgb;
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
  if (scrollBarsValue == 1 || scrollBarsValue == 3) value |= WS_HSCROLL;
  if (scrollBarsValue == 2 || scrollBarsValue == 3) value |= WS_VSCROLL;
  *bars = value & 0x3020C0;
  return S_OK;
}

HRESULT Edit::txGetPasswordChar(wchar_t* character) noexcept {
  if (!character) return E_INVALIDARG;
  *character = passwordCharValue[0];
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
      // Set before the event, so handlers already see the new state. A real selection hides the
      // caret at once; when it collapses, only the flag is cleared and the caret returns with the
      // next txShowCaret.
      caretSuppressed = change && change->chrg.cpMin != change->chrg.cpMax;
      if (caretSuppressed) editMethods().drawCaret(ref, false, false);
      raiseEvent(XM_EDITSELCHANGE, {});
      break;
    }
    case EN_CHANGE:
      raiseEvent(XM_EDITCHANGE, {});
      notifyAccessible(EVENT_OBJECT_VALUECHANGE, ref);
      break;
    case EN_LINK:
      if (const auto* link = static_cast<const ENLINK*>(data)) {
        // The link's mouse message goes out with both its parameters and the character range of
        // the link, so a handler can fetch the text with textRange.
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

}  // namespace engine
