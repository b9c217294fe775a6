// Figures of the list view with long lists: scrolling by one row must not
// cost more with 100,000 rows than with 100, inserting and sorting 100,000
// rows, the sort against std::stable_sort of the same keys, and the memory
// one more row costs.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"
#include "engine/controls/ListView.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Paint.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"

namespace {

using bench::Stopwatch;
using engine::ListView;

// Measures list views in one engine window and prints a figure per line. main sets up the helper
// DLL, GDI+ and the window, then takes heap use per row, insertion, scrolling, the parts of a
// scroll step and sorting, in that order. The short and the long list are kept for all scrolling
// figures, and the sort comes last because it reorders the long list. With the argument `parts`
// only three painting steps are timed on a short list, and the program ends there.
constexpr int kRows = 100000;

// Cuts after the last separator of either kind and keeps it, so a file name can be appended
// directly.
std::wstring exeDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Takes a copy because nth_element reorders the values. For an even count it returns the upper of
// the two middle values: 380 samples give index 190.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Handles what is queued now and returns without waiting for more.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Mixed Chinese and Latin texts in no particular order.
std::wstring textOf(int i) {
  static const wchar_t* const words[] = {L"\x4E2D\x6587", L"alpha", L"\x6570\x636E", L"Beta", L"\x6D4B\x8BD5",
                                         L"gamma", L"\x5217\x8868", L"delta"};
  // The unsigned product wraps at 32 bits, so each index gives the same text in every run. For i =
  // 1 the product is 2654435761: remainder 1 by 8 picks "alpha", remainder 56132 by 100003 gives
  // "alpha 56132".
  const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
  return std::wstring(words[mixed % 8]) + L" " + std::to_wstring(mixed % 100003);
}

// Bytes in use on every heap of the process.
size_t heapBytesInUse() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  size_t total = 0;
  for (DWORD h = 0; h < count && h < 64; ++h) {
    // HeapWalk starts from the beginning only when the entry is zeroed, so each heap needs a fresh
    // one. A heap that cannot be locked is left out of the total.
    PROCESS_HEAP_ENTRY entry{};
    if (!HeapLock(heaps[h])) continue;
    while (HeapWalk(heaps[h], &entry)) {
      // Counting the overhead too charges many small blocks with their real cost, not just the
      // bytes asked for.
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData + entry.cbOverhead;
    }
    HeapUnlock(heaps[h]);
  }
  return total;
}

// Makes a list of three columns. With `texts` the first and third cells of a row get the same text
// and the second stays empty; without it all cells are empty.
ListView* makeList(HWND window, int rows, bool texts) {
  ListView* list = engine::newListView();
  engine::ListViewArgs args;
  args.singleSelection = false;
  list->create(reinterpret_cast<intptr_t>(window), 10, 10, 600, 400, args);
  for (int c = 0; c < 3; ++c) list->insertColumnWide(0, L"", 180, std::nullopt, 0);
  // A program filling a long list holds its redrawing meanwhile.
  list->redrawEnabled(0);
  for (int r = 0; r < rows; ++r) {
    engine::ListRowArgs row;
    row.present = false;
    const std::wstring text = texts ? textOf(r) : std::wstring();
    list->insertRowWide(0, text.c_str(), row);
    // Rows are numbered from 1, so the row inserted in pass r is r + 1.
    if (texts) list->setCellTextWide(r + 1, 3, text.c_str(), 0, false);
  }
  list->redrawEnabled(1);
  list->redraw();
  return list;
}

// One row down (or back up at the end of a stretch of 40), presented.
double scrollStepMs(ListView& list) {
  // The list is moved through its own scroll bar; without one there is nothing to time and the
  // result is 0.
  auto* bar = engine::controlAs<engine::ScrollBar>(list.vScrollBar);
  if (!bar) return 0.0;
  std::vector<double> times;
  int position = 0;
  int step = list.rowHeight;
  for (int i = 0; i < 400; ++i) {
    // The position runs from 0 to 40 rows and back, turning before it would leave that range. A
    // round trip takes 80 steps, so 400 steps end at 0 again and the next call starts where the
    // list stands.
    if (position + step < 0 || position + step > 40 * list.rowHeight) step = -step;
    position += step;
    Stopwatch watch;
    bar->position(position, false);
    // The handler gets the value the bar holds after the move, not the requested one. Both calls
    // lie within the measured time.
    list.onVScroll(bar->ref, bar->positionValue);
    // The first 20 steps warm up and are dropped, leaving 380 samples.
    if (i >= 20) times.push_back(watch.elapsedMs());
  }
  return median(times);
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
  // The sample text holds both scripts that textOf produces.
  engine::globals().defaultFont = engine::createFallbackFont(L"\x4E2D\x6587 alpha", 12.0f, 0);
  char barClass[] = "SCROLLBAR";
  engine::helper::registerClass(engine::makeScrollBarPrototype(), barClass, engine::number(engine::TypeNumber::ScrollBar));
  INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&commonControls);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TamiloListBenchWindow";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 40, 40, 640, 440, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  engine::HostWindow* host = engine::HostWindow::make();
  engine::AttachOptions options;
  options.alpha = 255;
  options.captionButtons = 0;
  options.backgroundColor = 0xE0A040;
  if (!window || !host || !host->attachWindow(window, options)) {
    std::fprintf(stderr, "bench: no engine window\n");
    return 1;
  }
  host->releaseDrawing();
  ShowWindow(window, SW_SHOWNOACTIVATE);
  pump();

  // `parts`: only the parts of one step, on a short list.
  if (argc > 1 && std::string(argv[1]) == "parts") {
    ListView* probe = makeList(window, 100, true);
    std::vector<double> bracket, clear, present;
    for (int i = 0; i < 30; ++i) {
      engine::PaintContext context;
      engine::RectF area = probe->rowsArea;
      Stopwatch a;
      // Nothing is drawn between the two calls, so this is the bare cost of opening and closing a
      // paint.
      engine::beginPaint(probe->ref, context, area, true);
      engine::endPaint(probe->ref, context);
      bracket.push_back(a.elapsedMs());
      Stopwatch b;
      engine::clearGraphics(probe->graphics, 0xFFFFFFFF);
      clear.push_back(b.elapsedMs());
      Stopwatch c;
      probe->presentRows(true);
      present.push_back(c.elapsedMs());
    }
    std::printf("list_paint_bracket_ms: %.4f ms\nlist_clear_ms: %.4f ms\nlist_present_rows_ms: %.4f ms\n",
                median(bracket), median(clear), median(present));
    return 0;
  }

  // Memory: rows of three empty cells.
  ListView* empty = makeList(window, 0, false);
  empty->redrawEnabled(0);
  // Taken once the list and its columns exist, so their fixed cost drops out of the difference.
  const size_t before = heapBytesInUse();
  for (int r = 0; r < kRows; ++r) {
    engine::ListRowArgs row;
    row.present = false;
    empty->insertRowWide(0, L"", row);
  }
  const size_t after = heapBytesInUse();
  empty->destroy();

  // This covers all of makeList: creating the list, composing the texts, filling two cells per row
  // and the final redraw.
  Stopwatch insertWatch;
  ListView* large = makeList(window, kRows, true);
  const double insertMs = insertWatch.elapsedMs();
  ListView* small = makeList(window, 100, true);

  // The list's own work (move the rows image, draw the new row, show the rows
  // in its surface) with the window's composition held, then as the user sees
  // it, with every step composed and put on the screen.
  host->holdDrawing();
  const double smallStep = scrollStepMs(*small);
  const double largeStep = scrollStepMs(*large);
  // Its parts, on the long list.
  std::vector<double> moveTimes, drawTimes, presentTimes;
  // One row more than the visible count, to include a row that shows only in part: 19 visible rows
  // of 20 pixels give 400.
  const float imageHeight = static_cast<float>(large->rowHeight * (large->visibleRowCount + 1));
  for (int i = 0; i < 100; ++i) {
    Stopwatch move;
    large->moveRowsImage({0, static_cast<float>(large->rowHeight), large->rowsArea.Width, imageHeight},
                         {0, 0, large->rowsArea.Width, imageHeight});
    moveTimes.push_back(move.elapsedMs());
    Stopwatch draw;
    large->drawRow(large->firstVisibleRow + 3, false);
    drawTimes.push_back(draw.elapsedMs());
    Stopwatch present;
    large->presentRows(true);
    presentTimes.push_back(present.elapsedMs());
  }
  host->releaseDrawing();
  const double smallShown = scrollStepMs(*small);
  const double largeShown = scrollStepMs(*large);

  std::vector<std::wstring> keys;
  keys.reserve(kRows);
  // Copied before the sort, so that std::stable_sort starts from the same order as the list.
  for (int r = 1; r <= kRows; ++r) keys.emplace_back(large->cellTextWide(r, 1));
  Stopwatch sortWatch;
  large->sortRows(1, engine::SortOrder::Ascending, engine::SortKind::Text);
  const double sortMs = sortWatch.elapsedMs();
  Stopwatch stdWatch;
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::wstring& a, const std::wstring& b) { return lstrcmpW(a.c_str(), b.c_str()) < 0; });
  const double stdMs = stdWatch.elapsedMs();
  bool same = true;
  // Key r - 1 belongs to row r. The loop stops at the first difference, which is printed as 0 and
  // does not change the exit code.
  for (int r = 1; r <= kRows && same; ++r) same = keys[static_cast<size_t>(r - 1)] == large->cellTextWide(r, 1);

  std::printf("list_scroll_row_100_ms: %.4f ms\n", smallStep);
  std::printf("list_scroll_row_100k_ms: %.4f ms\n", largeStep);
  std::printf("list_scroll_row_100k_vs_100_ratio: %.3f\n", smallStep > 0 ? largeStep / smallStep : 0.0);
  std::printf("list_scroll_row_shown_100_ms: %.4f ms\n", smallShown);
  std::printf("list_scroll_row_shown_100k_ms: %.4f ms\n", largeShown);
  std::printf("list_move_rows_image_ms: %.4f ms\n", median(moveTimes));
  std::printf("list_draw_row_ms: %.4f ms\n", median(drawTimes));
  std::printf("list_present_rows_ms: %.4f ms\n", median(presentTimes));
  std::printf("list_insert_100k_ms: %.1f ms\n", insertMs);
  std::printf("list_sort_100k_ms: %.1f ms\n", sortMs);
  std::printf("list_sort_vs_std_ratio: %.3f\n", stdMs > 0 ? sortMs / stdMs : 0.0);
  std::printf("list_sort_matches_std: %d\n", same ? 1 : 0);
  // The sizes are unsigned, so a total that shrank would wrap to a huge number; 0.0 is printed
  // instead. A growth of 9,600,000 bytes would print 96.0.
  std::printf("list_bytes_per_row: %.1f bytes\n",
              after > before ? static_cast<double>(after - before) / kRows : 0.0);
  std::fflush(stdout);

  ShowWindow(window, SW_HIDE);  // a shown window is slow to destroy without a window manager
  DestroyWindow(window);
  host->header.methods->release(host);
  // The engine has to drop the module handle before the DLL is unloaded, and the window and host
  // are gone by then.
  engine::helper::setModule(nullptr, false);
  FreeLibrary(helper);
  return 0;
}
