#pragma once
// What the helper library needs to know of an Edit to build the host side of
// its text services: the first 39 operations the Edit class appends to the
// control method table are the host callbacks, in the order of the platform's
// ITextHost interface, each taking the Edit's reference first. The library
// wraps them in a host object whose methods call these entries.
//
// This header is shared with the helper library, so it depends on nothing
// of the engine but the reference type.
#include <windows.h>
#include <richedit.h>
#include <textserv.h>

#include <cstddef>
#include <cstdint>

namespace engine {

using TextHostRef = intptr_t;  // a ControlRef naming an Edit

struct TextHostEntries {
  HDC (*txGetDC)(TextHostRef) noexcept;
  INT (*txReleaseDC)(TextHostRef, HDC) noexcept;
  BOOL (*txShowScrollBar)(TextHostRef, INT bar, BOOL show) noexcept;
  BOOL (*txEnableScrollBar)(TextHostRef, INT bars, INT arrows) noexcept;
  BOOL (*txSetScrollRange)(TextHostRef, INT bar, LONG minimum, INT maximum, BOOL redraw) noexcept;
  BOOL (*txSetScrollPos)(TextHostRef, INT bar, INT position, BOOL redraw) noexcept;
  void (*txInvalidateRect)(TextHostRef, const RECT*, BOOL mode) noexcept;
  void (*txViewChange)(TextHostRef, BOOL update) noexcept;
  BOOL (*txCreateCaret)(TextHostRef, HBITMAP, INT width, INT height) noexcept;
  BOOL (*txShowCaret)(TextHostRef, BOOL show) noexcept;
  BOOL (*txSetCaretPos)(TextHostRef, INT x, INT y) noexcept;
  BOOL (*txSetTimer)(TextHostRef, UINT id, UINT timeout) noexcept;
  void (*txKillTimer)(TextHostRef, UINT id) noexcept;
  void (*txScrollWindowEx)(TextHostRef, INT dx, INT dy, const RECT* scroll, const RECT* clip, HRGN update,
                           RECT* updateRect, UINT flags) noexcept;
  void (*txSetCapture)(TextHostRef, BOOL capture) noexcept;
  void (*txSetFocus)(TextHostRef) noexcept;
  void (*txSetCursor)(TextHostRef, HCURSOR, BOOL text) noexcept;
  BOOL (*txScreenToClient)(TextHostRef, POINT*) noexcept;
  BOOL (*txClientToScreen)(TextHostRef, POINT*) noexcept;
  HRESULT (*txActivate)(TextHostRef, LONG* oldState) noexcept;
  HRESULT (*txDeactivate)(TextHostRef, LONG newState) noexcept;
  HRESULT (*txGetClientRect)(TextHostRef, RECT*) noexcept;
  HRESULT (*txGetViewInset)(TextHostRef, RECT*) noexcept;
  HRESULT (*txGetCharFormat)(TextHostRef, const CHARFORMATW**) noexcept;
  HRESULT (*txGetParaFormat)(TextHostRef, const PARAFORMAT**) noexcept;
  COLORREF (*txGetSysColor)(TextHostRef, int index) noexcept;
  HRESULT (*txGetBackStyle)(TextHostRef, TXTBACKSTYLE*) noexcept;
  HRESULT (*txGetMaxLength)(TextHostRef, DWORD*) noexcept;
  HRESULT (*txGetScrollBars)(TextHostRef, DWORD*) noexcept;
  HRESULT (*txGetPasswordChar)(TextHostRef, wchar_t*) noexcept;
  HRESULT (*txGetAcceleratorPos)(TextHostRef, LONG*) noexcept;
  HRESULT (*txGetExtent)(TextHostRef, SIZEL*) noexcept;
  HRESULT (*onTxCharFormatChange)(TextHostRef, const CHARFORMATW*) noexcept;
  HRESULT (*onTxParaFormatChange)(TextHostRef, const PARAFORMAT*) noexcept;
  HRESULT (*txGetPropertyBits)(TextHostRef, DWORD mask, DWORD* bits) noexcept;
  HRESULT (*txNotify)(TextHostRef, DWORD code, void* data) noexcept;
  HIMC (*txImmGetContext)(TextHostRef) noexcept;
  void (*txImmReleaseContext)(TextHostRef, HIMC) noexcept;
  HRESULT (*txGetSelectionBarWidth)(TextHostRef, LONG*) noexcept;
};

// Where the host entries start in an Edit's method table, counted in
// pointer-sized slots: right after the control base operations.
inline constexpr size_t kTextHostEntriesSlot = 91;

// The host entries of the object a reference names (its method table read
// from the object's first field); null for a null reference or object.
[[nodiscard]] inline const TextHostEntries* textHostEntriesOf(TextHostRef ref) noexcept {
  if (!ref) return nullptr;
  void* object = *reinterpret_cast<void* const*>(ref);
  if (!object) return nullptr;
  void* const* table = *static_cast<void* const* const*>(object);
  if (!table) return nullptr;
  return reinterpret_cast<const TextHostEntries*>(table + kTextHostEntriesSlot);
}

}  // namespace engine
