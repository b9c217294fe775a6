#pragma once
// What the accessibility tests share: the window's accessible object as a
// client gets it (AccessibleObjectFromWindow, in the process that owns the
// window), its children read into plain records, and a recorder of the
// events the engine raises.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace accessible_test {

// What a client read, in UTF-8, for comparing with the tests' literals.
inline std::string utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

using Microsoft::WRL::ComPtr;

// The client side of the system's accessibility library; tests are not
// shipped, so it is loaded by name.
struct OleAccClient {
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  using Children = HRESULT(WINAPI*)(IAccessible*, LONG, LONG, VARIANT*, LONG*);
  FromWindow fromWindow = nullptr;
  Children children = nullptr;
  OleAccClient() {
    if (HMODULE module = LoadLibraryW(L"oleacc.dll")) {
      fromWindow = reinterpret_cast<FromWindow>(
          reinterpret_cast<void*>(GetProcAddress(module, "AccessibleObjectFromWindow")));
      children = reinterpret_cast<Children>(reinterpret_cast<void*>(GetProcAddress(module, "AccessibleChildren")));
    }
  }
};

inline const OleAccClient& oleAcc() {
  static const OleAccClient client;
  return client;
}

// COM on the test's thread for the life of a test.
struct ComScope {
  const bool initialized = SUCCEEDED(CoInitialize(nullptr));
  ~ComScope() {
    if (initialized) CoUninitialize();
  }
};

inline ComPtr<IAccessible> accessibleOf(HWND window) {
  ComPtr<IAccessible> object;
  if (!oleAcc().fromWindow) return object;
  oleAcc().fromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                      reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

inline VARIANT child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// The text a getter gives (empty when it gives none), its BSTR freed.
template <class Getter>
std::wstring textOf(Getter get) {
  BSTR text = nullptr;
  const HRESULT hr = get(&text);
  std::wstring out = (SUCCEEDED(hr) && text) ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

// One child as a client reads it.
struct Child {
  long id = 0;
  long role = 0;
  std::wstring name;
  std::wstring value;
  long states = 0;
  std::wstring action;
  std::wstring shortcut;
};

inline Child readChild(IAccessible* object, long id) {
  Child c;
  c.id = id;
  const VARIANT v = child(id);
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(v, &role)) && role.vt == VT_I4) c.role = role.lVal;
  VARIANT state;
  VariantInit(&state);
  if (SUCCEEDED(object->get_accState(v, &state)) && state.vt == VT_I4) c.states = state.lVal;
  c.name = textOf([&](BSTR* text) { return object->get_accName(v, text); });
  c.value = textOf([&](BSTR* text) { return object->get_accValue(v, text); });
  c.action = textOf([&](BSTR* text) { return object->get_accDefaultAction(v, text); });
  c.shortcut = textOf([&](BSTR* text) { return object->get_accKeyboardShortcut(v, text); });
  return c;
}

// The children through AccessibleChildren, as screen readers walk them.
inline std::vector<Child> childrenOf(IAccessible* object) {
  std::vector<Child> out;
  long count = 0;
  if (!object || FAILED(object->get_accChildCount(&count)) || count <= 0 || !oleAcc().children) return out;
  std::vector<VARIANT> ids(static_cast<size_t>(count));
  LONG got = 0;
  if (FAILED(oleAcc().children(object, 0, count, ids.data(), &got))) return out;
  for (LONG i = 0; i < got; ++i) {
    if (ids[static_cast<size_t>(i)].vt == VT_I4) out.push_back(readChild(object, ids[static_cast<size_t>(i)].lVal));
    VariantClear(&ids[static_cast<size_t>(i)]);
  }
  return out;
}

inline const Child* named(const std::vector<Child>& children, const std::wstring& name) {
  for (const Child& c : children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The events of this process, recorded by an out-of-context hook: they
// arrive while the test's thread serves its messages.
struct WinEvent {
  DWORD event;
  HWND window;
  LONG object;
  LONG child;
};

class EventRecorder {
 public:
  EventRecorder() {
    events().clear();
    hook_ = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &record, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~EventRecorder() {
    if (hook_) UnhookWinEvent(hook_);
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  [[nodiscard]] bool hooked() const { return hook_ != nullptr; }
  void clear() { events().clear(); }
  // Whether the event came for that child of the window's client area.
  [[nodiscard]] bool saw(DWORD event, HWND window, long id) const {
    for (const WinEvent& e : events()) {
      if (e.event == event && e.window == window && e.object == OBJID_CLIENT && e.child == id) return true;
    }
    return false;
  }
  // Whether the event came for that item of an object named by its id (a list's row).
  [[nodiscard]] bool sawItem(DWORD event, HWND window, long object, long item) const {
    for (const WinEvent& e : events()) {
      if (e.event == event && e.window == window && e.object == object && e.child == item) return true;
    }
    return false;
  }
  [[nodiscard]] int count(DWORD event) const {
    int n = 0;
    for (const WinEvent& e : events()) n += e.event == event ? 1 : 0;
    return n;
  }

 private:
  static std::vector<WinEvent>& events() {
    static std::vector<WinEvent> list;
    return list;
  }
  static void CALLBACK record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    events().push_back({event, window, object, child});
  }
  HWINEVENTHOOK hook_ = nullptr;
};

// Serves the thread's messages for a while (out-of-context events and posted clicks).
inline void pump(int milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

}  // namespace accessible_test
