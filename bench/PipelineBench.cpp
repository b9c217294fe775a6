// Figures of the rendering pipeline in a layered window of the wizard's size:
// what one control repaint costs from drawing to the screen, against the bare
// screen update that every repaint of a layered window includes.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"
#include "engine/core/Composition.h"
#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"

namespace {

using engine::ArgbColor;
using engine::Control;
using engine::ControlRef;

constexpr int kWindowWidth = 716;
constexpr int kWindowHeight = 500;
constexpr int kMargin = 8;
constexpr int kRepetitions = 300;
constexpr int kWarmUp = 20;

struct SolidControl : Control {
  ArgbColor colour = 0xFF3080E0;
};

LRESULT solidHandle(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  auto* c = static_cast<SolidControl*>(Control::fromRef(ref));
  if (!c || (message != WM_PAINT && message != engine::XM_REPAINT)) return 0;
  engine::PaintContext context;
  engine::RectF rect;
  if (engine::beginPaint(ref, context, rect, false)) {
    engine::fillRect(context.graphics, context.whole, c->colour);
    engine::endPaint(ref, context);
  }
  return 0;
}

const engine::ControlMethods& solidMethods() noexcept {
  static const engine::ControlMethods table = [] {
    engine::ControlMethods t = engine::controlMethods();
    t.handleMessage = &solidHandle;
    return t;
  }();
  return table;
}

SolidControl* makeSolid(HWND window, int x, int y, int w, int h) noexcept {
  auto* c = new SolidControl;
  c->header.methods = &solidMethods().object;
  engine::createControl(c, reinterpret_cast<intptr_t>(window), x, y, w, h, 2, "Solid");
  return c;
}

std::wstring exeDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

using bench::Stopwatch;

// Mean milliseconds of `step` over the repetitions, after a warm-up.
template <class Step>
double meanMs(Step step) {
  for (int i = 0; i < kWarmUp; ++i) step(i);
  Stopwatch watch;
  for (int i = 0; i < kRepetitions; ++i) step(i);
  return watch.elapsedMs() / kRepetitions;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  HMODULE helper = LoadLibraryW((exeDir() + L"vavez.dll").c_str());
  if (!helper) {
    std::fprintf(stderr, "bench: vavez.dll not found beside the executable\n");
    return 1;
  }
  engine::helper::setModule(helper, false);
  ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartupInput gdiplusInput;
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
  engine::globals().processHeap = GetProcessHeap();
  INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&commonControls);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TamiloBenchWindow";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 40, 40, kWindowWidth, kWindowHeight,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  engine::HostWindow* host = engine::HostWindow::make();
  engine::AttachOptions options;
  options.alpha = 255;
  options.captionButtons = 0;
  if (!window || !host || !host->attachWindow(window, options)) {
    std::fprintf(stderr, "bench: no engine window\n");
    return 1;
  }
  host->setMargins(kMargin, kMargin, -kMargin, -kMargin, false);
  // Transparent margins around a white content area, as a layered window's frame leaves them.
  PatBlt(host->backgroundDC, 0, 0, kWindowWidth, kWindowHeight, BLACKNESS);
  PatBlt(host->backgroundDC, kMargin, kMargin, kWindowWidth - 2 * kMargin, kWindowHeight - 2 * kMargin, WHITENESS);
  host->presentWindow();
  ShowWindow(window, SW_SHOWNOACTIVATE);
  pump();

  // The repaint and the bare screen update are timed in turn, so that the
  // load of a shared machine weighs on both alike; medians drop the outliers.
  SolidControl* control = makeSolid(window, 40, 40, 100, 30);
  auto repaint = [&](int i) {
    control->colour = (i & 1) ? 0xFF3080E0 : 0xFFE08030;
    control->redraw();
  };
  auto bareUpdate = [&] {
    SIZE size{kWindowWidth, kWindowHeight};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, nullptr, &size, host->backDC, &source, 0, &blend, ULW_ALPHA);
  };
  for (int i = 0; i < kWarmUp; ++i) {
    repaint(i);
    bareUpdate();
  }
  std::vector<double> repaintTimes;
  std::vector<double> updateTimes;
  for (int i = 0; i < kRepetitions; ++i) {
    Stopwatch a;
    repaint(i);
    repaintTimes.push_back(a.elapsedMs());
    Stopwatch b;
    bareUpdate();
    updateTimes.push_back(b.elapsedMs());
  }
  const double repaintMs = median(repaintTimes);
  const double updateMs = median(updateTimes);
  // The engine's own share of a repaint: drawing into the surface while the
  // window is held (nothing composed or shown). The screen update is Wine's.
  host->holdDrawing();
  std::vector<double> surfaceTimes;
  for (int i = 0; i < kRepetitions; ++i) {
    Stopwatch a;
    repaint(i);
    surfaceTimes.push_back(a.elapsedMs());
  }
  host->releaseDrawing();
  const double surfaceMs = median(surfaceTimes);

  // Fifty controls in a grid over the content area (the first one included).
  for (int i = 1; i < 50; ++i) makeSolid(window, 10 + (i % 10) * 68, 90 + (i / 10) * 60, 60, 40);
  const double composeMs = meanMs([&](int) {
    BitBlt(host->backDC, 0, 0, kWindowWidth, kWindowHeight, host->backgroundDC, 0, 0, SRCCOPY);
    engine::composeAll(*host, 0, 0);
    GdiFlush();
  });

  std::printf("repaint_present_ms: %.4f ms\n", repaintMs);
  std::printf("repaint_surface_only_ms: %.4f ms\n", surfaceMs);
  std::printf("update_layered_window_ms: %.4f ms\n", updateMs);
  std::printf("compose_all_50_ms: %.4f ms\n", composeMs);
  std::printf("present_overhead_ratio: %.3f\n", updateMs > 0 ? repaintMs / updateMs : 0.0);
  std::fflush(stdout);

  // `--hold-ms N` leaves the window on the screen for a look at it: a
  // disabled control, a focus frame and a cross-fade half-way.
  if (argc > 2 && std::string(argv[1]) == "--hold-ms") {
    auto* disabled = makeSolid(window, 40, 400, 120, 40);
    disabled->disabled(1);
    auto* focused = makeSolid(window, 200, 400, 120, 40);
    host->focusFrameControl = focused->ref;
    focused->redraw();
    auto* fading = makeSolid(window, 360, 400, 120, 40);
    fading->transitionFrames(2, 60000);
    fading->colour = 0xFF20C040;
    fading->redraw();
    engine::transitionTick(window, WM_TIMER, static_cast<UINT_PTR>(fading->ref) + 1, 0);
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(argv[2]));
    while (GetTickCount() < until) {
      pump();
      Sleep(20);
    }
  }

  ShowWindow(window, SW_HIDE);  // a shown window is slow to destroy without a window manager
  DestroyWindow(window);  // destroys the controls with the window
  host->header.methods->release(host);
  engine::helper::setModule(nullptr, false);
  FreeLibrary(helper);
  Gdiplus::GdiplusShutdown(gdiplusToken);
  return 0;
}
