// Building a window of 200 controls from a window description beside building
// the same controls in code. Prints `name: value unit` lines.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"
#include "engine/controls/ControlClasses.h"
#include "engine/controls/Label.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/WindowDescription.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"

namespace {

// Fills an engine window with the same grid of labels in two ways: one call per label, or a single
// XML text handed to the engine. After the helper DLL, GDI+ and the control classes are set up,
// main runs both ways in turn, each on a fresh BenchWindow. Both take their positions from the
// same two functions, so the layouts agree. The median of each way and their ratio go to standard
// output.
constexpr int kControls = 200;
constexpr int kRounds = 7;

// The result keeps its trailing backslash, so a file name can be appended directly. Without a
// backslash in the path, npos + 1 wraps to 0 and the result is empty.
std::wstring exeDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

// An attached engine window, torn down with its controls at the end of a round.
struct BenchWindow {
  HWND hwnd = CreateWindowExW(0, L"TamiloDescriptionBench", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  engine::HostWindow* host = engine::HostWindow::make();
  // Filled by buildInCode only; a round that loads the description leaves it empty, and the
  // destructor then has no control to release.
  std::vector<engine::Control*> made;

  BenchWindow() {
    engine::AttachOptions attach;
    attach.captionButtons = 0;
    if (hwnd && host) host->attachWindow(hwnd, attach);
  }
  // Controls are released while their window and host still exist, and the host goes last.
  ~BenchWindow() {
    for (engine::Control* c : made) c->header.methods->release(c);
    DestroyWindow(hwnd);
    host->header.methods->release(host);
  }
};

// Ten columns 78 apart and rows 28 apart leave 2 pixels between labels of 76 by 26. Control 199
// lands at 702, 532 and ends at 778, 558, inside the 800 by 600 window.
int xOf(int i) { return (i % 10) * 78; }
int yOf(int i) { return (i / 10) * 28; }

std::string description() {
  std::string xml = "<?xml version=\"1.0\"?>\n<ui width=\"800\" height=\"600\">\n";
  for (int i = 0; i < kControls; ++i) {
    xml += "  <c objtype=\"Label\" Rect=\"" + std::to_string(xOf(i)) + "," + std::to_string(yOf(i)) +
           ",76,26\" ID=\"" + std::to_string(i + 1) + "\" Text=\"label " + std::to_string(i) +
           "\" TextColor=\"#0060C0\"/>\n";
  }
  return xml + "</ui>\n";
}

void buildInCode(BenchWindow& w) {
  for (int i = 0; i < kControls; ++i) {
    engine::Label* label = engine::newLabel();
    if (!label) continue;
    w.made.push_back(label);
    const std::string text = "label " + std::to_string(i);
    // args.text points into `text`, which therefore has to live until create returns.
    engine::LabelArgs args;
    args.text = text.c_str();
    args.textColor = 0xFF0060C0;
    label->create(reinterpret_cast<intptr_t>(w.hwnd), xOf(i), yOf(i), 76, 26, args);
  }
}

// Sorts its own copy. With 7 rounds it returns index 3, so up to three slow rounds cannot pull the
// figure up.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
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
  engine::globals().defaultFont = engine::createFont(L"WenQuanYi Micro Hei", 12.0f, 0);
  CoInitialize(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TamiloDescriptionBench";
  RegisterClassExW(&windowClass);
  engine::installControlClasses();
  engine::registerControlClasses();

  const std::string xml = description();
  std::vector<double> code, described;
  // Alternated, so that the load of a shared machine weighs on both alike.
  for (int round = 0; round < kRounds; ++round) {
    {
      // The window is made before the stopwatch and torn down after the time is stored, so neither
      // counts.
      BenchWindow w;
      const bench::Stopwatch watch;
      buildInCode(w);
      code.push_back(watch.elapsedMs());
    }
    {
      BenchWindow w;
      const bench::Stopwatch watch;
      engine::loadControlsFromDescription(*w.host, xml);
      described.push_back(watch.elapsedMs());
    }
  }
  const double codeMs = median(code);
  const double describedMs = median(described);
  std::printf("build_200_controls_in_code_ms: %.3f ms\n", codeMs);
  std::printf("build_200_controls_from_description_ms: %.3f ms\n", describedMs);
  std::printf("description_vs_code_ratio: %.3f\n", codeMs > 0 ? describedMs / codeMs : 0.0);
  CoUninitialize();
  Gdiplus::GdiplusShutdown(gdiplusToken);
  return 0;
}
