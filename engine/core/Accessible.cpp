// The accessible object of an engine window (see Accessible.h). One object
// stands for the window's client area; its children are simple elements,
// one per control in view that says what it is, named by child ids. What
// concerns the client area itself (its parent, place and name) comes from
// the system's standard client object, which the object keeps.
#include "engine/core/Accessible.h"

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "engine/services/DllSearch.h"
#include "engine/services/SrwLocks.h"
#include "engine/services/TextConvert.h"

namespace engine {

using Microsoft::WRL::ComPtr;

namespace {

// ---- The system's accessibility library ----
// Loaded on first use from the system directory, like every library the
// product does not import from the known-DLL list.

using CreateStdObject = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using ResultFromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

struct OleAcc {
  CreateStdObject createStdAccessibleObject = nullptr;
  ResultFromObject lresultFromObject = nullptr;
};

const OleAcc& oleAcc() noexcept {
  static const OleAcc library = [] {
    OleAcc found;
    // Kept for the life of the process: objects handed out may outlive any owner.
    if (HMODULE module = loadSystemLibrary(L"oleacc.dll")) {
      const auto address = [module](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
      };
      found.createStdAccessibleObject = reinterpret_cast<CreateStdObject>(address("CreateStdAccessibleObject"));
      found.lresultFromObject = reinterpret_cast<ResultFromObject>(address("LresultFromObject"));
    }
    return found;
  }();
  return library;
}

// ---- Child ids ----
// References are never reused, so a map from reference to id keeps each id
// for the control's life. Events may be raised from any thread (the install
// job moves the progress bar), hence the lock.

struct ChildIds {
  SRWLOCK lock = SRWLOCK_INIT;
  std::map<ControlRef, long> ids;
  std::map<ControlRef, std::wstring> names;  // names the program gave
  long next = 1;
};

ChildIds& childIds() noexcept {
  static ChildIds table;
  return table;
}

ControlRef controlOfChildId(long id) noexcept {
  ChildIds& table = childIds();
  ExclusiveLock hold(table.lock);
  for (const auto& [ref, childId] : table.ids) {
    if (childId == id) return ref;
  }
  return 0;
}

std::wstring givenName(ControlRef control) noexcept {
  ChildIds& table = childIds();
  ExclusiveLock hold(table.lock);
  const auto found = table.names.find(control);
  return found == table.names.end() ? std::wstring() : found->second;
}

// ---- Describing controls ----

std::wstring withoutAccessMarks(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "&&" stands for one "&"; a single "&" marks the access key.
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') {
        out.push_back(L'&');
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

bool disabledWithAncestors(const Control& c) noexcept {
  for (const Control* a = &c; a; a = Control::fromRef(a->parent)) {
    if (a->state & ControlState::Disabled) return true;
  }
  return false;
}

bool hiddenWithAncestors(const Control& c) noexcept {
  for (const Control* a = &c; a; a = Control::fromRef(a->parent)) {
    if (a->state & ControlState::Hidden) return true;
  }
  return false;
}

bool shown(const HostWindow& host, const Control& c) noexcept {
  return !hiddenWithAncestors(c) && controlInView(host, c);
}

// The class's answer alone, or role 0.
AccessibleFacts classFacts(ControlRef control) noexcept {
  AccessibleFacts facts;
  if (dispatchToControl(control, XM_ACCESSIBLE, reinterpret_cast<WPARAM>(&facts), 0) == 0) facts = {};
  if (facts.role == 0) {
    // A class that says nothing: its caption, if it has one, is static text.
    if (const Control* c = Control::fromRef(control); c && c->titleText && *c->titleText.get()) {
      facts.role = ROLE_SYSTEM_STATICTEXT;
      facts.name = toWideString(c->titleText.get());
    }
  }
  facts.name = withoutAccessMarks(facts.name);
  // Text that shows nothing tells nothing (an empty caption title, a label
  // the program fills later): it is left out rather than read as a blank.
  if (facts.role == ROLE_SYSTEM_STATICTEXT && facts.name.empty()) facts.role = 0;
  return facts;
}

// An editable field is named by the static text that labels it: the nearest
// one of the same parent ending just above it (overlapping it horizontally)
// or just left of it on its row.
std::wstring captionBeside(const Control& field) noexcept {
  constexpr int kReach = 32;
  const Control* parent = Control::fromRef(field.parent);
  ControlRef first = parent ? parent->firstChild : 0;
  if (!parent) {
    const HostWindow* host = field.hostWindow();
    first = host ? host->firstChild : 0;
  }
  std::wstring best;
  int bestGap = kReach + 1;
  for (const Control* c = Control::fromRef(first); c; c = Control::fromRef(c->nextSibling)) {
    if (c->ref == field.ref || (c->state & ControlState::Hidden)) continue;
    int gap = kReach + 1;
    const bool overlapsX = c->absLeft < field.absRight && c->absRight > field.absLeft;
    const bool overlapsY = c->absTop < field.absBottom && c->absBottom > field.absTop;
    if (overlapsX && c->absBottom <= field.absTop) gap = field.absTop - c->absBottom;
    if (overlapsY && c->absRight <= field.absLeft) gap = std::min(gap, field.absLeft - c->absRight);
    if (gap >= bestGap) continue;
    const AccessibleFacts facts = classFacts(c->ref);
    if (facts.role != ROLE_SYSTEM_STATICTEXT || facts.name.empty()) continue;
    best = facts.name;
    bestGap = gap;
  }
  return best;
}

std::wstring shortcutOf(const HostWindow& host, ControlRef control) {
  if (!host.accessKeys) return {};
  for (const AccessKey& key : *host.accessKeys) {
    if (key.control != control || key.character <= 0 || key.character > 0xFFFF) continue;
    return std::wstring(L"Alt+") + static_cast<wchar_t>(towupper(static_cast<wint_t>(key.character)));
  }
  return {};
}

// The described controls in view, depth first in drawing order: the
// window's children as clients see them.
void collectShown(const HostWindow& host, ControlRef first, std::vector<ControlRef>& out) {
  for (const Control* c = Control::fromRef(first); c; c = Control::fromRef(c->nextSibling)) {
    if (c->state & ControlState::Hidden) continue;
    const ControlRef ref = c->ref;
    const ControlRef children = c->firstChild;
    const AccessibleFacts facts = classFacts(ref);
    if (facts.role != 0 && (c = Control::fromRef(ref)) != nullptr && controlInView(host, *c)) {
      out.push_back(ref);
    }
    // A control with items stands for what is inside it (a list's scroll
    // bars): its object tells its items and which of them are in view.
    if (!facts.hasItems) collectShown(host, children, out);
    c = Control::fromRef(ref);
    if (!c) return;
  }
}

std::vector<ControlRef> shownChildren(const HostWindow& host) {
  std::vector<ControlRef> out;
  collectShown(host, host.firstChild, out);
  return out;
}

// ---- Controls with items ----

bool holdsItems(ControlRef control) noexcept { return classFacts(control).hasItems; }

bool askItems(ControlRef control, AccessibleItemQuery& query) noexcept {
  return dispatchToControl(control, XM_ACCESSIBLEITEM, reinterpret_cast<WPARAM>(&query), 0) != 0;
}

long itemCountOf(ControlRef control) noexcept {
  AccessibleItemQuery query;
  query.ask = AccessibleItemQuery::Ask::Count;
  return askItems(control, query) ? query.count : 0;
}

// The item the control's own focus is on (its current row), 0 none.
long focusedItemOf(ControlRef control) noexcept {
  AccessibleItemQuery query;
  query.ask = AccessibleItemQuery::Ask::Focused;
  return askItems(control, query) ? query.count : 0;
}

// ---- What the window's children and the items share ----

// The control's place on the screen.
void screenPlace(const Control& control, const RECT& client, long* left, long* top, long* width,
                 long* height) noexcept {
  POINT origin{client.left, client.top};
  ClientToScreen(control.hwnd, &origin);
  *left = origin.x;
  *top = origin.y;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

RECT clientRectOf(const Control& control) noexcept {
  return RECT{control.absLeft, control.absTop, control.absRight, control.absBottom};
}

// accSelect with SELFLAG_TAKEFOCUS on a control: what a click's focus does.
HRESULT takeFocus(ControlRef c) noexcept {
  const Control* control = Control::fromRef(c);
  if (!control || !(control->state & ControlState::CanFocus) || disabledWithAncestors(*control)) return S_FALSE;
  SetFocus(control->hwnd);
  return dispatchToControl(c, WM_SETFOCUS, 1, static_cast<LPARAM>(c)) == 0 ? S_OK : S_FALSE;
}

// The control's default action, posted: it is done once the client's call
// has returned, since what it starts may take long, run a loop of its own
// or close the window.
HRESULT postDefaultAction(const HostWindow& host, ControlRef c) noexcept {
  Control* control = Control::fromRef(c);
  if (!control) return E_INVALIDARG;
  const AccessibleFacts facts = describeControl(c);
  if (facts.defaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
  if (disabledWithAncestors(*control) || !shown(host, *control)) return S_FALSE;
  const unsigned message = facts.actionMessage ? facts.actionMessage : XM_CLICK;
  return control->postMessage(message, 0, 0) ? S_OK : E_FAIL;
}

// ---- COM plumbing ----

BSTR bstrOf(const std::wstring& text) noexcept {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

HRESULT textResult(const std::wstring& text, BSTR* out) noexcept {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = bstrOf(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool isSelf(const VARIANT& child) noexcept { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Hands out the ids of the window's children, for AccessibleChildren.
class ChildEnumerator final : public IEnumVARIANT {
 public:
  explicit ChildEnumerator(std::vector<long> ids) noexcept : ids_(std::move(ids)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IEnumVARIANT)) {
      *out = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    const LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* out, ULONG* fetched) noexcept override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    for (; n < wanted && at_ < ids_.size(); ++n, ++at_) {
      VariantInit(&out[n]);
      out[n].vt = VT_I4;
      out[n].lVal = ids_[at_];
    }
    if (fetched) *fetched = n;
    return n == wanted ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG n) noexcept override {
    at_ = std::min<size_t>(ids_.size(), at_ + n);
    return at_ < ids_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() noexcept override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) noexcept override {
    if (!out) return E_POINTER;
    auto* copy = new (std::nothrow) ChildEnumerator(ids_);
    if (!copy) return E_OUTOFMEMORY;
    copy->at_ = at_;
    *out = copy;
    return S_OK;
  }

 private:
  ~ChildEnumerator() = default;
  LONG count_ = 1;
  std::vector<long> ids_;
  size_t at_ = 0;
};

// IUnknown and IDispatch for the accessible objects (clients use the
// IAccessible methods directly).
template <class Derived>
class AccessibleBase : public IAccessible {
 public:
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    const LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) noexcept override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }

 protected:
  AccessibleBase() = default;
  ~AccessibleBase() = default;

 private:
  LONG count_ = 1;
};

ComPtr<IAccessible> containerObject(ControlRef control) noexcept;
ComPtr<IAccessible> windowObject(HostWindow& host) noexcept;

// The client area of one host window. It names the window by its reference:
// once the window is gone, every call answers that the object is no longer
// connected.
class WindowAccessible final : public AccessibleBase<WindowAccessible>, public IEnumVARIANT {
 public:
  WindowAccessible(ControlRef host, ComPtr<IAccessible> standard) noexcept
      : host_(host), standard_(std::move(standard)) {}

  // IUnknown, for both interfaces: one count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == __uuidof(IEnumVARIANT)) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return AccessibleBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() noexcept override { return AccessibleBase::Release(); }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) noexcept override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!host()) return CO_E_OBJNOTCONNECTED;
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) noexcept override {
    if (!count) return E_POINTER;
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(shownChildren(*h).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!host()) return CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    // A control with items (a list) is an object of its own, whose children
    // are its items; the others are simple elements of this object.
    if (!holdsItems(c)) return S_FALSE;
    const ComPtr<IAccessible> object = containerObject(c);
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accName(child, name) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    return textResult(describeControl(c).name, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accValue(child, value) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    return textResult(describeControl(c).value, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accDescription(child, text) : CO_E_OBJNOTCONNECTED;
    if (!controlOf(child)) return E_INVALIDARG;
    return textResult({}, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) noexcept override {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (isSelf(child)) {
      if (!self()) return CO_E_OBJNOTCONNECTED;
      role->vt = VT_I4;
      role->lVal = ROLE_SYSTEM_CLIENT;
      return S_OK;
    }
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = describeControl(c).role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) noexcept override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (isSelf(child)) return self() ? standard_->get_accState(child, state) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    state->vt = VT_I4;
    state->lVal = static_cast<long>(describeControl(c).states);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accHelp(child, help) : CO_E_OBJNOTCONNECTED;
    if (!controlOf(child)) return E_INVALIDARG;
    return textResult({}, help);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accKeyboardShortcut(child, shortcut) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    const HostWindow* h = host();
    if (!c || !h) return E_INVALIDARG;
    return textResult(shortcutOf(*h, c), shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) noexcept override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    if (GetFocus() != h->hwnd && !Control::fromRef(h->focusedControl)) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    if (const Control* c = Control::fromRef(h->focusedControl); c && shown(*h, *c) && classFacts(c->ref).role) {
      return childAnswer(c->ref, focus);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) noexcept override {
    if (selection) VariantInit(selection);
    return host() ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) noexcept override {
    if (isSelf(child)) return self() ? standard_->get_accDefaultAction(child, action) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    return textResult(describeControl(c).defaultAction, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) noexcept override {
    if (isSelf(child)) return self() ? standard_->accSelect(flags, child) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    if (!c) return E_INVALIDARG;
    if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    return takeFocus(c);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) noexcept override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (isSelf(child)) return self() ? standard_->accLocation(left, top, width, height, child) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    const Control* control = Control::fromRef(c);
    if (!control) return E_INVALIDARG;
    screenPlace(*control, clientRectOf(*control), left, top, width, height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) noexcept override {
    if (!end) return E_POINTER;
    VariantInit(end);
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    const std::vector<ControlRef> children = shownChildren(*h);
    long index = -1;
    if (isSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD && !children.empty()) index = 0;
      else if (direction == NAVDIR_LASTCHILD && !children.empty()) index = static_cast<long>(children.size()) - 1;
      else return standard_->accNavigate(direction, start, end);
    } else {
      const ControlRef c = controlOf(start);
      if (!c) return E_INVALIDARG;
      const auto at = std::find(children.begin(), children.end(), c);
      if (at == children.end()) return S_FALSE;
      const long here = static_cast<long>(at - children.begin());
      if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT) index = here + 1;
      else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT) index = here - 1;
    }
    if (index < 0 || index >= static_cast<long>(children.size())) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = accessibleChildId(children[static_cast<size_t>(index)]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long screenX, long screenY, VARIANT* child) noexcept override {
    if (!child) return E_POINTER;
    VariantInit(child);
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    POINT point{screenX, screenY};
    ScreenToClient(h->hwnd, &point);
    RECT client{};
    GetClientRect(h->hwnd, &client);
    if (!PtInRect(&client, point)) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    // The control under the point, or the nearest ancestor clients know.
    ControlRef hit = 0;
    const std::vector<ControlRef> children = shownChildren(*h);
    for (auto c = children.rbegin(); c != children.rend() && !hit; ++c) {
      const Control* control = Control::fromRef(*c);
      const RECT area{control->absLeft, control->absTop, control->absRight, control->absBottom};
      if (PtInRect(&area, point)) hit = *c;
    }
    return hit ? childAnswer(hit, child) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) noexcept override {
    if (isSelf(child)) return self() ? standard_->accDoDefaultAction(child) : CO_E_OBJNOTCONNECTED;
    const ControlRef c = controlOf(child);
    const HostWindow* h = host();
    if (!c || !h) return E_INVALIDARG;
    // The click a key or a pointer would give.
    return postDefaultAction(*h, c);
  }
  // IEnumVARIANT over the children, for AccessibleChildren.
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* out, ULONG* fetched) noexcept override {
    if (!out) return E_POINTER;
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    const std::vector<ControlRef> children = shownChildren(*h);
    ULONG n = 0;
    for (; n < wanted && enumAt_ < children.size(); ++n, ++enumAt_) {
      VariantInit(&out[n]);
      out[n].vt = VT_I4;
      out[n].lVal = accessibleChildId(children[enumAt_]);
    }
    if (fetched) *fetched = n;
    return n == wanted ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG n) noexcept override {
    enumAt_ += n;
    const HostWindow* h = host();
    return h && enumAt_ < shownChildren(*h).size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() noexcept override {
    enumAt_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HostWindow* h = host();
    if (!h) return CO_E_OBJNOTCONNECTED;
    std::vector<long> ids;
    for (const ControlRef c : shownChildren(*h)) ids.push_back(accessibleChildId(c));
    auto* copy = new (std::nothrow) ChildEnumerator(std::move(ids));
    if (!copy) return E_OUTOFMEMORY;
    copy->Skip(static_cast<ULONG>(enumAt_));
    *out = copy;
    return S_OK;
  }

 private:
  friend class AccessibleBase<WindowAccessible>;
  ~WindowAccessible() = default;

  [[nodiscard]] HostWindow* host() const noexcept {
    HostWindow* h = HostWindow::fromRef(host_);
    return h && !h->detached ? h : nullptr;
  }
  [[nodiscard]] bool self() const noexcept { return host() != nullptr; }
  // A child as get_accFocus and accHitTest give it: a control with items as
  // its object, any other by its child id.
  static HRESULT childAnswer(ControlRef c, VARIANT* out) noexcept {
    if (holdsItems(c)) {
      if (const ComPtr<IAccessible> object = containerObject(c)) {
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(object->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch)))) {
          out->vt = VT_DISPATCH;
          out->pdispVal = dispatch;
          return S_OK;
        }
      }
    }
    out->vt = VT_I4;
    out->lVal = accessibleChildId(c);
    return S_OK;
  }
  // The control a child id names when it is a live control of this window.
  [[nodiscard]] ControlRef controlOf(const VARIANT& child) const noexcept {
    if (child.vt != VT_I4 || child.lVal <= 0) return 0;
    const ControlRef c = controlOfChildId(child.lVal);
    const Control* control = Control::fromRef(c);
    return control && control->host == host_ ? c : 0;
  }

  ControlRef host_;
  ComPtr<IAccessible> standard_;
  size_t enumAt_ = 0;
};

// A control with items (a list): an object of its own, whose children are
// simple elements numbered 1..count as the items stand now, so a client
// holding a number from before the items changed reads another item or gets
// E_INVALIDARG past the end, never a stale one. It names the control by its
// reference: once the control is gone, or its window, every call answers
// that the object is no longer connected.
class ContainerAccessible final : public AccessibleBase<ContainerAccessible> {
 public:
  explicit ContainerAccessible(ControlRef control) noexcept : control_(control) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IDispatch) && iid != __uuidof(IAccessible)) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) noexcept override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    const ComPtr<IAccessible> window = windowObject(*c->hostWindow());
    if (!window) return E_FAIL;
    return window->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) noexcept override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!live()) return CO_E_OBJNOTCONNECTED;
    *count = itemCountOf(control_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!live()) return CO_E_OBJNOTCONNECTED;
    return itemOf(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) noexcept override {
    return text(child, name, [](const AccessibleFacts& f) { return f.name; });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) noexcept override {
    return text(child, value, [](const AccessibleFacts& f) { return f.value; });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) noexcept override {
    return text(child, description, [](const AccessibleFacts& f) { return f.description; });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) noexcept override {
    return text(child, action, [](const AccessibleFacts& f) { return f.defaultAction; });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) noexcept override {
    return text(child, help, [](const AccessibleFacts&) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) noexcept override {
    if (!shortcut) return E_INVALIDARG;
    *shortcut = nullptr;
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    if (isSelf(child)) return textResult(shortcutOf(*c->hostWindow(), control_), shortcut);
    return itemOf(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) noexcept override {
    if (!role) return E_POINTER;
    VariantInit(role);
    AccessibleFacts facts;
    if (const HRESULT hr = factsOf(child, facts, nullptr); hr != S_OK) return hr;
    role->vt = VT_I4;
    role->lVal = facts.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) noexcept override {
    if (!state) return E_POINTER;
    VariantInit(state);
    AccessibleFacts facts;
    if (const HRESULT hr = factsOf(child, facts, nullptr); hr != S_OK) return hr;
    state->vt = VT_I4;
    state->lVal = static_cast<long>(facts.states);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) noexcept override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    AccessibleFacts facts;
    RECT place{};
    if (const HRESULT hr = factsOf(child, facts, &place); hr != S_OK) return hr;
    screenPlace(*live(), place, left, top, width, height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) noexcept override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    if (!hasTheFocus(*c)) return S_FALSE;
    focus->vt = VT_I4;
    const long item = focusedItemOf(control_);
    focus->lVal = item > 0 && item <= itemCountOf(control_) ? item : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) noexcept override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    if (!live()) return CO_E_OBJNOTCONNECTED;
    AccessibleItemQuery query;
    query.ask = AccessibleItemQuery::Ask::Selected;
    if (!askItems(control_, query) || query.items.empty()) return S_FALSE;
    if (query.items.size() == 1) {
      selection->vt = VT_I4;
      selection->lVal = query.items.front();
      return S_OK;
    }
    auto* list = new (std::nothrow) ChildEnumerator(std::move(query.items));
    if (!list) return E_OUTOFMEMORY;
    selection->vt = VT_UNKNOWN;
    selection->punkVal = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) noexcept override {
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    if (isSelf(child)) return flags == SELFLAG_TAKEFOCUS ? takeFocus(control_) : DISP_E_MEMBERNOTFOUND;
    const long item = itemOf(child);
    if (!item) return E_INVALIDARG;
    if (disabledWithAncestors(*c) || !shown(*c->hostWindow(), *c)) return S_FALSE;
    AccessibleItemQuery query;
    query.ask = AccessibleItemQuery::Ask::Select;
    query.item = item;
    query.flags = flags;
    return askItems(control_, query) ? static_cast<HRESULT>(query.result) : DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) noexcept override {
    if (!end) return E_POINTER;
    VariantInit(end);
    if (!live()) return CO_E_OBJNOTCONNECTED;
    const long count = itemCountOf(control_);
    long item = 0;
    if (isSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD) item = 1;
      else if (direction == NAVDIR_LASTCHILD) item = count;
      else return S_FALSE;  // the window's object navigates among its children
    } else {
      const long from = itemOf(start);
      if (!from) return E_INVALIDARG;
      if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) item = from + 1;
      else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) item = from - 1;
    }
    if (item < 1 || item > count) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = item;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long screenX, long screenY, VARIANT* child) noexcept override {
    if (!child) return E_POINTER;
    VariantInit(child);
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    POINT point{screenX, screenY};
    ScreenToClient(c->hwnd, &point);
    const RECT area = clientRectOf(*c);
    if (!PtInRect(&area, point)) return S_FALSE;
    AccessibleItemQuery query;
    query.ask = AccessibleItemQuery::Ask::HitTest;
    query.point = point;
    child->vt = VT_I4;
    child->lVal = askItems(control_, query) && query.count > 0 ? query.count : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) noexcept override {
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    const HostWindow& host = *c->hostWindow();
    if (isSelf(child)) return postDefaultAction(host, control_);
    AccessibleFacts facts;
    if (const HRESULT hr = factsOf(child, facts, nullptr); hr != S_OK) return hr;
    if (facts.defaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
    // A row scrolled out of view is scrolled to; a list out of view or
    // disabled does nothing.
    if (disabledWithAncestors(*c) || !shown(host, *c)) return S_FALSE;
    AccessibleItemQuery query;
    query.ask = AccessibleItemQuery::Ask::DoDefaultAction;
    query.item = child.lVal;
    return askItems(control_, query) ? static_cast<HRESULT>(query.result) : DISP_E_MEMBERNOTFOUND;
  }

 private:
  friend class AccessibleBase<ContainerAccessible>;
  ~ContainerAccessible() = default;

  // The control while it and its window are there and it still holds items.
  [[nodiscard]] const Control* live() const noexcept {
    const Control* c = Control::fromRef(control_);
    const HostWindow* h = c ? c->hostWindow() : nullptr;
    return h && !h->detached && holdsItems(control_) ? c : nullptr;
  }
  [[nodiscard]] long itemOf(const VARIANT& child) const noexcept {
    if (child.vt != VT_I4 || child.lVal <= 0) return 0;
    return child.lVal <= itemCountOf(control_) ? child.lVal : 0;
  }
  [[nodiscard]] bool hasTheFocus(const Control& c) const noexcept {
    const HostWindow* h = c.hostWindow();
    return h && h->focusedControl == control_;
  }

  // The facts of the object itself or of an item, with its place in the
  // window's client coordinates. What the control's state says of all its
  // items (unavailable, out of view, focus) the core adds to the class's.
  HRESULT factsOf(const VARIANT& child, AccessibleFacts& facts, RECT* place) const noexcept {
    const Control* c = live();
    if (!c) return CO_E_OBJNOTCONNECTED;
    if (isSelf(child)) {
      facts = describeControl(control_);
      if (place) *place = clientRectOf(*c);
      return S_OK;
    }
    const long item = itemOf(child);
    if (!item) return E_INVALIDARG;
    AccessibleItemQuery query;
    query.ask = AccessibleItemQuery::Ask::Describe;
    query.item = item;
    if (!askItems(control_, query)) return E_INVALIDARG;
    facts = std::move(query.facts);
    const AccessibleFacts own = describeControl(control_);
    if (own.states & STATE_SYSTEM_UNAVAILABLE) {
      facts.states &= ~static_cast<uint32_t>(STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE);
      facts.states |= STATE_SYSTEM_UNAVAILABLE;
    }
    if (own.states & STATE_SYSTEM_INVISIBLE) facts.states |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    if (hasTheFocus(*c) && item == focusedItemOf(control_)) facts.states |= STATE_SYSTEM_FOCUSED;
    if (place) *place = query.place;
    return S_OK;
  }

  template <class Pick>
  HRESULT text(const VARIANT& child, BSTR* out, Pick pick) const noexcept {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    AccessibleFacts facts;
    if (const HRESULT hr = factsOf(child, facts, nullptr); hr != S_OK) return hr;
    return textResult(pick(facts), out);
  }

  ControlRef control_;
};

ComPtr<IAccessible> containerObject(ControlRef control) noexcept {
  ComPtr<IAccessible> object;
  object.Attach(new (std::nothrow) ContainerAccessible(control));
  return object;
}

ComPtr<IAccessible> windowObject(HostWindow& host) noexcept {
  ComPtr<IAccessible> object;
  const OleAcc& library = oleAcc();
  if (!library.createStdAccessibleObject) return object;
  ComPtr<IAccessible> standard;
  if (FAILED(library.createStdAccessibleObject(host.hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                               reinterpret_cast<void**>(standard.GetAddressOf())))) {
    return object;
  }
  object.Attach(new (std::nothrow) WindowAccessible(host.ref, std::move(standard)));
  return object;
}

}  // namespace

long accessibleChildId(ControlRef control) noexcept {
  if (!control) return 0;
  ChildIds& table = childIds();
  ExclusiveLock hold(table.lock);
  const auto [at, added] = table.ids.try_emplace(control, table.next);
  if (added) ++table.next;
  return at->second;
}

void forgetAccessible(ControlRef control) noexcept {
  ChildIds& table = childIds();
  ExclusiveLock hold(table.lock);
  table.ids.erase(control);
  table.names.erase(control);
}

void setAccessibleName(ControlRef control, const wchar_t* name) noexcept {
  ChildIds& table = childIds();
  ExclusiveLock hold(table.lock);
  if (name && *name) {
    table.names[control] = name;
  } else {
    table.names.erase(control);
  }
}

AccessibleFacts describeControl(ControlRef control) noexcept {
  AccessibleFacts facts = classFacts(control);
  const Control* c = Control::fromRef(control);
  if (!c) return {};
  if (std::wstring given = givenName(control); !given.empty()) facts.name = std::move(given);
  if (facts.role == ROLE_SYSTEM_TEXT && facts.name.empty()) facts.name = captionBeside(*c);
  const HostWindow* host = c->hostWindow();
  const bool disabled = disabledWithAncestors(*c);
  if (disabled) facts.states |= STATE_SYSTEM_UNAVAILABLE;
  // A control the engine lets hold the focus but that neither Tab nor the
  // pointer can give it to (a label) is not focusable to the user.
  if ((c->state & ControlState::CanFocus) && (c->tabStopFlag || c->mouseTrackFlag) && !disabled) {
    facts.states |= STATE_SYSTEM_FOCUSABLE;
  }
  if (host && host->focusedControl == control) facts.states |= STATE_SYSTEM_FOCUSED;
  if (!host || !shown(*host, *c)) facts.states |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  return facts;
}

bool accessibleEventWanted(DWORD event) noexcept { return IsWinEventHookInstalled(event) != FALSE; }

void notifyAccessible(DWORD event, ControlRef control) noexcept {
  // Without a listener there is no one to tell (and no id to hand out).
  if (!IsWinEventHookInstalled(event)) return;
  const Control* c = Control::fromRef(control);
  if (!c || !c->hwnd) return;
  // The focus of a list is on its current item: that is what a screen
  // reader reads when the list gets the focus.
  if (event == EVENT_OBJECT_FOCUS && holdsItems(control)) {
    const long item = focusedItemOf(control);
    if (item > 0 && item <= itemCountOf(control)) {
      notifyAccessibleItem(event, control, item);
      return;
    }
  }
  NotifyWinEvent(event, c->hwnd, OBJID_CLIENT, accessibleChildId(control));
}

void notifyAccessibleItem(DWORD event, ControlRef control, long item) noexcept {
  if (!IsWinEventHookInstalled(event)) return;
  const Control* c = Control::fromRef(control);
  if (!c || !c->hwnd) return;
  NotifyWinEvent(event, c->hwnd, accessibleChildId(control), item > 0 ? item : CHILDID_SELF);
}

void notifyAccessibleTree(DWORD event, ControlRef root) noexcept {
  const Control* c = Control::fromRef(root);
  if (!c) return;
  const AccessibleFacts facts = classFacts(root);
  if (facts.role != 0) notifyAccessible(event, root);
  // What is inside a control with items is not among the window's children.
  if (facts.hasItems) return;
  c = Control::fromRef(root);
  for (ControlRef child = c ? c->firstChild : 0; const Control* k = Control::fromRef(child);) {
    const ControlRef next = k->nextSibling;
    notifyAccessibleTree(event, child);
    child = next;
  }
}

LRESULT answerGetObject(HostWindow& host, WPARAM wParam, LPARAM lParam) noexcept {
  const LONG id = static_cast<LONG>(lParam);
  const OleAcc& library = oleAcc();
  if (!library.lresultFromObject) return 0;
  ComPtr<IAccessible> object;
  if (id == static_cast<LONG>(OBJID_CLIENT)) {
    object = windowObject(host);
  } else if (id > 0) {
    // The object of a control with items, named by its child id as the
    // events about its items name it.
    const ControlRef control = controlOfChildId(id);
    const Control* c = Control::fromRef(control);
    if (!c || c->host != host.ref || !holdsItems(control)) return 0;
    object = containerObject(control);
  }
  if (!object) return 0;
  // The result holds its own reference; ours goes with `object`.
  const LRESULT result = library.lresultFromObject(__uuidof(IAccessible), wParam, object.Get());
  return result < 0 ? 0 : result;
}

}  // namespace engine
