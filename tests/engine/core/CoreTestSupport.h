#pragma once
// What the core tests share: the helper library and GDI+ loaded once per
// test executable, host windows made from a plain popup window, and control
// classes whose handler records what reaches it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/services/HelperLibrary.h"
#include "tests/support/TestSupport.h"

namespace core_test {

// Loads vavez.dll and starts GDI+ for the whole executable.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    module_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    helperChoice_.choose(module_);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
    engine::globals().processHeap = GetProcessHeap();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  }
  void TearDown() override {
    helperChoice_.restore();
    if (module_) FreeLibrary(module_);
    Gdiplus::GdiplusShutdown(gdiplusToken_);
  }
  static HMODULE module() { return module_; }
  // The class's own procedure, so that tests can see it restored.
  static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  static constexpr const wchar_t* kClassName = L"TamiloCoreTestWindow";

 private:
  static inline HMODULE module_ = nullptr;
  testing_support::HelperModuleChoice helperChoice_;
  ULONG_PTR gdiplusToken_ = 0;
};

inline HWND makePopup(DWORD style = WS_POPUP, int width = 300, int height = 200) {
  return CreateWindowExW(0, EngineEnvironment::kClassName, L"", style, 10, 10, width, height, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// A window turned into an engine window; destroying it tears the host down.
struct TestHost {
  HWND hwnd = nullptr;
  engine::HostWindow* host = nullptr;

  explicit TestHost(const engine::AttachOptions& options = {}, DWORD style = WS_POPUP) {
    hwnd = makePopup(style);
    host = engine::HostWindow::make();
    if (hwnd && host) host->attachWindow(hwnd, options);
  }
  ~TestHost() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    if (host) host->header.methods->release(host);
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  [[nodiscard]] intptr_t parentArg() const { return reinterpret_cast<intptr_t>(hwnd); }
};

// What reached a recording class's handler.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A control class whose handleMessage records every message and answers
// from a table of canned results.
struct RecordingControl : engine::Control {
  std::vector<Seen> seen;
  LRESULT (*answer)(RecordingControl&, UINT, WPARAM, LPARAM) = nullptr;

  [[nodiscard]] bool saw(UINT message) const {
    for (const Seen& s : seen) {
      if (s.message == message) return true;
    }
    return false;
  }
};

inline LRESULT recordingHandle(HWND, engine::ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* c = static_cast<RecordingControl*>(engine::Control::fromRef(ref));
  if (!c) return 0;
  c->seen.push_back({message, wParam, lParam});
  return c->answer ? c->answer(*c, message, wParam, lParam) : 0;
}

inline void releaseRecording(void* object) noexcept {
  auto* c = static_cast<RecordingControl*>(object);
  if (c->isValid()) engine::dispatchToControl(c->ref, WM_DESTROY, 0, 0);
  engine::unregisterLiveRef(c->ref);
  delete c;
}

inline const engine::ControlMethods& recordingMethods() {
  static const engine::ControlMethods table = [] {
    engine::ControlMethods t = engine::controlMethods();
    t.object.release = &releaseRecording;
    t.handleMessage = &recordingHandle;
    return t;
  }();
  return table;
}

inline RecordingControl* newRecording() {
  auto* c = new RecordingControl;
  c->header.methods = &recordingMethods().object;
  return c;
}

// Controls made by a test, freed at its end (destroyed ones included).
struct ControlPool {
  std::vector<engine::Control*> controls;
  ~ControlPool() {
    for (engine::Control* c : controls) c->header.methods->release(c);
  }
  template <class T = RecordingControl>
  T* make(intptr_t parent, int x, int y, int w, int h, const engine::CreateOptions& options = {},
          int type = 2, const char* className = "Label") {
    T* c = newRecording();
    controls.push_back(c);
    engine::createControl(c, parent, x, y, w, h, type, className, options);
    return c;
  }
};

}  // namespace core_test
