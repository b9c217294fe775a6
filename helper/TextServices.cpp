// The windowless rich-edit text services made for an Edit control: the
// platform's services object, hosted by an object whose methods call the
// Edit's host operations.
//
// The services call their host until they are released, and whether they
// hold a reference on it is up to the platform's version. So the library
// keeps its own reference on each host and remembers it with the services'
// module under the services object, dropping both in releaseTextServices.
#include <windows.h>
#include <imm.h>
#include <richedit.h>
#include <textserv.h>

#include <new>

#include "engine/controls/EditTextHost.h"
#include "engine/services/DllSearch.h"
#include "helper/Exports.h"
#include "helper/PointerMap.h"

namespace vavez {
namespace {

using engine::TextHostEntries;
using engine::TextHostRef;

// {8D33F740-CF58-11CE-A89D-00AA006CADC5}, as the platform publishes it.
constexpr IID kTextServicesId = {0x8d33f740, 0xcf58, 0x11ce, {0xa8, 0x9d, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};
// {C5BDD8D0-D26E-11CE-A89E-00AA006CADC5}
constexpr IID kTextHostId = {0xc5bdd8d0, 0xd26e, 0x11ce, {0xa8, 0x9e, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};

// The top bit is set, so FAILED() holds for this value and SUCCEEDED() does not. The cast is
// needed because the literal is too large for a signed 32-bit HRESULT.
constexpr HRESULT kNotAvailable = static_cast<HRESULT>(0x80000008);

// Each method answers what an absent operation would: 0 or a failure code.
class TextHost final : public ITextHost {
 public:
  // Both pointers are only stored, so the Edit and its table of operations must outlive this host.
  // The methods read entries_ without checking it; vz_createTextServices makes a host only after
  // finding a table.
  TextHost(TextHostRef edit, const TextHostEntries* entries) noexcept : edit_(edit), entries_(entries) {}
  ~TextHost() = default;

  // Only two identifiers are answered, and both give the same pointer, since ITextHost is the
  // single base.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kTextHostId)) {
      *out = static_cast<ITextHost*>(this);
      // The pointer handed out carries its own reference, which the receiver gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    // By COM's rules the out pointer is null whenever the query fails, so a caller that looks only
    // at the pointer sees no object.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be gone by the return; reading
    // references_ after the delete would touch freed memory.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // The pattern for the methods below: the matching table entry is called with edit_ put before
  // the services' own arguments. An entry may be null, so it is tested at each call.
  HDC TxGetDC() override { return entries_->txGetDC ? entries_->txGetDC(edit_) : nullptr; }
  INT TxReleaseDC(HDC dc) override { return entries_->txReleaseDC ? entries_->txReleaseDC(edit_, dc) : 0; }
  WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override {
    return entries_->txShowScrollBar ? entries_->txShowScrollBar(edit_, bar, show) : FALSE;
  }
  WINBOOL TxEnableScrollBar(INT bars, INT arrows) override {
    return entries_->txEnableScrollBar ? entries_->txEnableScrollBar(edit_, bars, arrows) : FALSE;
  }
  WINBOOL TxSetScrollRange(INT bar, LONG minimum, INT maximum, WINBOOL redraw) override {
    return entries_->txSetScrollRange ? entries_->txSetScrollRange(edit_, bar, minimum, maximum, redraw) : FALSE;
  }
  WINBOOL TxSetScrollPos(INT bar, INT position, WINBOOL redraw) override {
    return entries_->txSetScrollPos ? entries_->txSetScrollPos(edit_, bar, position, redraw) : FALSE;
  }
  // With no result to report, a void method whose entry is null simply does nothing.
  void TxInvalidateRect(LPCRECT rect, WINBOOL mode) override {
    if (entries_->txInvalidateRect) entries_->txInvalidateRect(edit_, rect, mode);
  }
  void TxViewChange(WINBOOL update) override {
    if (entries_->txViewChange) entries_->txViewChange(edit_, update);
  }
  WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override {
    return entries_->txCreateCaret ? entries_->txCreateCaret(edit_, bitmap, width, height) : FALSE;
  }
  WINBOOL TxShowCaret(WINBOOL show) override {
    return entries_->txShowCaret ? entries_->txShowCaret(edit_, show) : FALSE;
  }
  WINBOOL TxSetCaretPos(INT x, INT y) override {
    return entries_->txSetCaretPos ? entries_->txSetCaretPos(edit_, x, y) : FALSE;
  }
  WINBOOL TxSetTimer(UINT id, UINT timeout) override {
    return entries_->txSetTimer ? entries_->txSetTimer(edit_, id, timeout) : FALSE;
  }
  void TxKillTimer(UINT id) override {
    if (entries_->txKillTimer) entries_->txKillTimer(edit_, id);
  }
  void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update, LPRECT updateRect,
                        UINT flags) override {
    if (entries_->txScrollWindowEx) entries_->txScrollWindowEx(edit_, dx, dy, scroll, clip, update, updateRect, flags);
  }
  void TxSetCapture(WINBOOL capture) override {
    if (entries_->txSetCapture) entries_->txSetCapture(edit_, capture);
  }
  void TxSetFocus() override {
    if (entries_->txSetFocus) entries_->txSetFocus(edit_);
  }
  void TxSetCursor(HCURSOR cursor, WINBOOL text) override {
    if (entries_->txSetCursor) entries_->txSetCursor(edit_, cursor, text);
  }
  WINBOOL TxScreenToClient(LPPOINT point) override {
    return entries_->txScreenToClient ? entries_->txScreenToClient(edit_, point) : FALSE;
  }
  WINBOOL TxClientToScreen(LPPOINT point) override {
    return entries_->txClientToScreen ? entries_->txClientToScreen(edit_, point) : FALSE;
  }
  // When the entry is null the out parameter is left unwritten, here and in the getters below, so
  // the failure code is what tells the services not to use it.
  HRESULT TxActivate(LONG* oldState) override {
    return entries_->txActivate ? entries_->txActivate(edit_, oldState) : kNotAvailable;
  }
  HRESULT TxDeactivate(LONG newState) override {
    return entries_->txDeactivate ? entries_->txDeactivate(edit_, newState) : kNotAvailable;
  }
  HRESULT TxGetClientRect(LPRECT rect) override {
    return entries_->txGetClientRect ? entries_->txGetClientRect(edit_, rect) : kNotAvailable;
  }
  HRESULT TxGetViewInset(LPRECT rect) override {
    return entries_->txGetViewInset ? entries_->txGetViewInset(edit_, rect) : kNotAvailable;
  }
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override {
    return entries_->txGetCharFormat ? entries_->txGetCharFormat(edit_, format) : kNotAvailable;
  }
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override {
    return entries_->txGetParaFormat ? entries_->txGetParaFormat(edit_, format) : kNotAvailable;
  }
  // A COLORREF has no failure value, and 0 would mean black, so an absent entry falls back to the
  // system's own colour for that index.
  COLORREF TxGetSysColor(int index) override {
    return entries_->txGetSysColor ? entries_->txGetSysColor(edit_, index) : GetSysColor(index);
  }
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override {
    return entries_->txGetBackStyle ? entries_->txGetBackStyle(edit_, style) : kNotAvailable;
  }
  HRESULT TxGetMaxLength(DWORD* length) override {
    return entries_->txGetMaxLength ? entries_->txGetMaxLength(edit_, length) : kNotAvailable;
  }
  HRESULT TxGetScrollBars(DWORD* bars) override {
    return entries_->txGetScrollBars ? entries_->txGetScrollBars(edit_, bars) : kNotAvailable;
  }
  // The services hand a buffer of one UTF-16 character whatever TCHAR is here.
  HRESULT TxGetPasswordChar(TCHAR* character) override {
    return entries_->txGetPasswordChar ? entries_->txGetPasswordChar(edit_, reinterpret_cast<wchar_t*>(character))
                                       : kNotAvailable;
  }
  HRESULT TxGetAcceleratorPos(LONG* position) override {
    return entries_->txGetAcceleratorPos ? entries_->txGetAcceleratorPos(edit_, position) : kNotAvailable;
  }
  HRESULT TxGetExtent(LPSIZEL extent) override {
    return entries_->txGetExtent ? entries_->txGetExtent(edit_, extent) : kNotAvailable;
  }
  HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override {
    return entries_->onTxCharFormatChange ? entries_->onTxCharFormatChange(edit_, format) : kNotAvailable;
  }
  HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override {
    return entries_->onTxParaFormatChange ? entries_->onTxParaFormatChange(edit_, format) : kNotAvailable;
  }
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override {
    return entries_->txGetPropertyBits ? entries_->txGetPropertyBits(edit_, mask, bits) : kNotAvailable;
  }
  HRESULT TxNotify(DWORD code, void* data) override {
    // Unlike its neighbours this one answers success without an entry: a notification nobody
    // listens to is no failure.
    return entries_->txNotify ? entries_->txNotify(edit_, code, data) : S_OK;
  }
  HIMC TxImmGetContext() override { return entries_->txImmGetContext ? entries_->txImmGetContext(edit_) : nullptr; }
  void TxImmReleaseContext(HIMC context) override {
    if (entries_->txImmReleaseContext) entries_->txImmReleaseContext(edit_, context);
  }
  HRESULT TxGetSelectionBarWidth(LONG* width) override {
    return entries_->txGetSelectionBarWidth ? entries_->txGetSelectionBarWidth(edit_, width) : kNotAvailable;
  }

 private:
  // Starts at 1 for the library's own reference, the one given back in vz_releaseTextServices or
  // on the failure path of vz_createTextServices. AddRef calls by the services count on top of it.
  LONG references_ = 1;
  TextHostRef edit_;
  const TextHostEntries* entries_;
};

// Plain pointers with no destructor: copying or erasing an entry releases nothing, so whoever
// takes one out of the map must release the host and free the module.
struct MadeServices {
  TextHost* host = nullptr;
  HMODULE module = nullptr;
};

// Services object -> its host and the module that made it.
PointerMap<MadeServices>& madeServices() noexcept {
  // Built on the first call and shared by creation and release, which must see the same map.
  static PointerMap<MadeServices> services;
  return services;
}

// The interface identifier the module publishes, else the documented one.
IID textServicesIdOf(HMODULE module) noexcept {
  // The export is data, not a function, so the address returned is that of the identifier itself.
  // It is copied into the result, which therefore stays valid after the module is freed.
  const auto* published = reinterpret_cast<const IID*>(GetProcAddress(module, "IID_ITextServices"));
  return published ? *published : kTextServicesId;
}

}  // namespace
}  // namespace vavez

extern "C" {

// Writes the services' IUnknown and ITextServices interface to the two out
// addresses. 1 on success; 0 (and nothing written) when the services cannot
// be made.
VZ_EXPORT intptr_t vz_createTextServices(intptr_t edit, intptr_t outUnknown, intptr_t outServices) {
  using namespace vavez;
  auto** unknownOut = reinterpret_cast<IUnknown**>(outUnknown);
  auto** servicesOut = reinterpret_cast<ITextServices**>(outServices);
  const engine::TextHostEntries* entries = engine::textHostEntriesOf(edit);
  // Tested before anything is loaded or allocated, so this return has nothing to undo.
  if (!entries || !unknownOut || !servicesOut) return 0;

  // By its full system path: the program's folder may hold anything.
  HMODULE module = engine::loadSystemLibrary(L"riched20.dll");
  if (!module) return 0;
  auto create = reinterpret_cast<PCreateTextServices>(reinterpret_cast<void*>(GetProcAddress(module, "CreateTextServices")));
  // Null either when the module lacks the export or when memory runs out, so the one check below
  // covers both and frees the module.
  auto* host = create ? new (std::nothrow) TextHost(edit, entries) : nullptr;
  if (!host) {
    FreeLibrary(module);
    return 0;
  }

  // Both start as null so that the failure branch can tell which of them was obtained.
  IUnknown* unknown = nullptr;
  ITextServices* services = nullptr;
  const IID servicesId = textServicesIdOf(module);
  // The steps run left to right and stop at the first failure. Recording the pair comes last, so a
  // failed creation leaves no map entry. If QueryInterface fails, for example, services is still
  // null, and unknown, the host and the module are given back.
  if (FAILED(create(nullptr, host, &unknown)) || !unknown ||
      FAILED(unknown->QueryInterface(servicesId, reinterpret_cast<void**>(&services))) || !services ||
      !madeServices().set(reinterpret_cast<uintptr_t>(unknown), {host, module})) {
    // The services go first, as they may call the host while being released, and the module last,
    // because their code lives in it.
    if (services) services->Release();
    if (unknown) unknown->Release();
    host->Release();
    FreeLibrary(module);
    return 0;
  }
  *unknownOut = unknown;
  *servicesOut = services;
  return 1;
}

// Releases what vz_createTextServices made; values it did not make are
// ignored.
VZ_EXPORT intptr_t vz_releaseTextServices(intptr_t unknownValue, intptr_t servicesValue) {
  using namespace vavez;
  // The IUnknown address is the key, so a second release of the same services finds no entry and
  // returns 0 without touching either pointer.
  MadeServices* made = madeServices().find(static_cast<uintptr_t>(unknownValue));
  if (!made) return 0;
  // Copied because find points into the map, and the entry is gone after the erase.
  const MadeServices kept = *made;
  // Erased before the releases: a freed address may be used again for new services, and a call
  // back into this function during Release then finds nothing to release twice.
  madeServices().erase(static_cast<uintptr_t>(unknownValue));
  // Only unknownValue is looked up, so servicesValue must be the pointer made along with it; 0
  // skips this release.
  if (auto* services = reinterpret_cast<ITextServices*>(servicesValue)) services->Release();
  reinterpret_cast<IUnknown*>(unknownValue)->Release();
  // Frees the host if the services held no reference of their own or have dropped it by now.
  kept.host->Release();
  // Balances the load in vz_createTextServices, one for each services object made.
  FreeLibrary(kept.module);
  return 1;
}
}
