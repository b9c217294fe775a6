#pragma once
// What the list view tests share: a composed window whose background colour
// (red) gives the highlight colours, lists made in it, a form of the class
// whose row height is fixed and whose row drawing is counted, and the events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "engine/controls/ListView.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/HostWindow.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace listview_test {

using namespace engine;

inline constexpr RgbColor kHostRed = 0x0000FF;

// The list makes its bars by class name, as the engine's start-up registers it.
class ScrollBarClassEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char name[] = "SCROLLBAR";
    ASSERT_EQ(helper::registerClass(makeScrollBarPrototype(), name, number(TypeNumber::ScrollBar)), 1);
  }
};

struct ListWindow {
  core_test::TestHost test{options()};

  ListWindow() {
    test.host->setMargins(0, 0, 0, 0, false);
    test.host->releaseDrawing();
    test.host->tracking = 1;  // no leave message from the real pointer elsewhere
  }
  ~ListWindow() {
    if (IsWindowVisible(test.hwnd)) ShowWindow(test.hwnd, SW_HIDE);
  }
  static AttachOptions options() {
    AttachOptions o;
    o.alpha = -1;
    o.captionButtons = 0;
    o.backgroundColor = kHostRed;
    o.movable = 0;
    return o;
  }
  LRESULT send(UINT message, WPARAM wParam, int x, int y) const {
    return SendMessageW(test.hwnd, message, wParam, MAKELPARAM(x, y));
  }
  // A click with Ctrl (MK_CONTROL) or Shift (MK_SHIFT) held on the keyboard
  // for it, as the list reads the keys from the keyboard's state.
  void click(int x, int y, WPARAM keys = 0) const {
    const BYTE key = (keys & MK_CONTROL) ? VK_CONTROL : (keys & MK_SHIFT) ? VK_SHIFT : 0;
    if (key) hold(key, true);
    send(WM_MOUSEMOVE, keys, x, y);
    send(WM_LBUTTONDOWN, MK_LBUTTON | keys, x, y);
    send(WM_LBUTTONUP, keys, x, y);
    if (key) hold(key, false);
  }
  static void hold(BYTE key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    // The injected key reaches the keyboard state through the queue.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
  }
};

// A form of the class: the row height is `forcedRowHeight` when it is set,
// and every drawRow is recorded.
struct Form {
  static inline int forcedRowHeight = 0;
  static inline std::vector<int> drawn;
  ListViewMethods table = *reinterpret_cast<const ListViewMethods*>(listViewMethods());

  static void fixedRowHeight(ControlRef, int32_t*, int32_t*, int32_t* row) noexcept {
    if (forcedRowHeight) *row = forcedRowHeight;
  }
  static int countedDrawRow(ControlRef ref, int row, bool present) noexcept {
    drawn.push_back(row);
    return reinterpret_cast<const ListViewMethods*>(listViewMethods())->drawRow(ref, row, present);
  }
  Form() {
    table.adjustMetrics = &fixedRowHeight;
    table.drawRow = &countedDrawRow;
  }
  static Form& instance() {
    static Form form;
    return form;
  }
};

// A list in the window; with `rowHeight` it is of the form above.
inline ListView* makeList(ListWindow& window, controls_test::Objects& objects, int x, int y, int w, int h,
                          ListViewArgs args, int rowHeight = 0) {
  Form::forcedRowHeight = rowHeight;
  ListView* list = objects.keep(rowHeight ? newObject<ListView>(&Form::instance().table.base) : newListView());
  EXPECT_NE(list->create(window.test.parentArg(), x, y, w, h, args), 0);
  Form::forcedRowHeight = 0;
  return list;
}

// Header hidden, no border: the rows area is the whole control.
inline ListViewArgs bareArgs(bool single = true) {
  ListViewArgs args;
  args.headerHidden = 1;
  args.borderColor = 0;
  args.singleSelection = single;
  return args;
}

inline void addRows(ListView& list, int count, int columns = 1) {
  for (int c = 1; c <= columns; ++c) list.insertColumnWide(0, L"", 180 / columns, std::nullopt, 0);
  for (int r = 1; r <= count; ++r) {
    ListRowArgs row;
    row.data = r;
    row.present = false;
    list.insertRowWide(0, L"", row);
  }
}

// Each event as it was raised: its number and arguments after the reference.
struct Raised {
  int event;
  std::vector<intptr_t> args;
  bool operator==(const Raised&) const = default;
};

inline void PrintTo(const Raised& r, std::ostream* out) {
  *out << r.event << "(";
  for (const intptr_t a : r.args) *out << a << " ";
  *out << ")";
}

struct EventLog {
  std::vector<Raised> raised;
  int current = 0;
};

template <int Event>
intptr_t recordEvent(intptr_t* user, intptr_t, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  auto* log = reinterpret_cast<EventLog*>(*user);
  const int count = (Event == XM_SELCHANGE || Event == XM_CHECKCHANGE) ? 2 : (Event >= XM_HEADERCLICK ? 3 : 4);
  std::vector<intptr_t> args{a, b, c, d};
  args.resize(static_cast<size_t>(count));
  log->raised.push_back({Event, args});
  return 0;
}

inline void recordEvents(ListView& list, EventLog& log) {
  const auto user = reinterpret_cast<intptr_t>(&log);
  list.onEvent<XM_ITEMCLICK>(reinterpret_cast<const void*>(&recordEvent<XM_ITEMCLICK>), user);
  list.onEvent<XM_ITEMRCLICK>(reinterpret_cast<const void*>(&recordEvent<XM_ITEMRCLICK>), user);
  list.onEvent<XM_SELCHANGE>(reinterpret_cast<const void*>(&recordEvent<XM_SELCHANGE>), user);
  list.onEvent<XM_CHECKCHANGE>(reinterpret_cast<const void*>(&recordEvent<XM_CHECKCHANGE>), user);
  list.onEvent<XM_HEADERCLICK>(reinterpret_cast<const void*>(&recordEvent<XM_HEADERCLICK>), user);
  list.onEvent<XM_HEADERRCLICK>(reinterpret_cast<const void*>(&recordEvent<XM_HEADERRCLICK>), user);
}

// Colour channels of a surface pixel, within a tolerance.
inline bool looksLike(uint32_t pixel, uint32_t expected, int tolerance = 3) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF);
    const int b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

inline uint32_t imagePixel(const ListView& list, int x, int y) {
  Gdiplus::ARGB argb = 0;
  Gdiplus::DllExports::GdipBitmapGetPixel(list.rowsImage, x, y, &argb);
  return argb;
}

}  // namespace listview_test
