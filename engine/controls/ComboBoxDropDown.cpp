// The combo box's open list: a list view in a top-most pop-up engine window
// placed below (or above) the box on the box's monitor, run in a message
// loop of its own until the window is gone.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "engine/controls/ComboBox.h"
#include "engine/controls/ControlClass.h"
#include "engine/controls/ListView.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/services/Fonts.h"

namespace engine {

namespace {

// How often the loop looks whether the box's window has moved, and how long
// a pause in typing ends a search.
constexpr UINT kWatchMs = 100;
constexpr DWORD kSearchPauseMs = 1000;
// The pop-up window's colour (sky blue, 0x00BBGGRR). The box's picture covers
// the window, so it is seen only where the list tints its selected and hot
// rows with its window's colour: a white window would make them invisible.
constexpr uint32_t kPopupColor = 0xF9AF00;

struct Margin {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Margin comboMargin(intptr_t theme) noexcept {
  const std::optional<RectF> r = controls::themeRect(theme, "ComboBox", "margin");
  if (!r) return {};
  return {static_cast<int>(r->X), static_cast<int>(r->Y), static_cast<int>(r->Width), static_cast<int>(r->Height)};
}

RECT workAreaOf(const RECT& field) noexcept {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  const WorkArea area = getWorkArea();
  return RECT{area.left, area.top, area.left + area.width, area.top + area.height};
}

bool isPress(UINT message) noexcept {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

bool sameRect(const RECT& a, const RECT& b) noexcept {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The box's window moved, was hidden or is gone: the list no longer lies
// where it belongs.
bool ownerChanged(HWND owner, const RECT& start) noexcept {
  if (!IsWindow(owner) || !IsWindowVisible(owner)) return true;
  RECT now{};
  GetWindowRect(owner, &now);
  return !sameRect(now, start);
}

ComboBox* comboOf(const intptr_t* self) noexcept { return self ? controlAs<ComboBox>(*self) : nullptr; }

}  // namespace

int comboDropHeight(int count, float fontHeight, int marginTop, int marginBottom) noexcept {
  if (count <= 0) return kComboDropHeight;
  const float height = static_cast<float>(count) * (fontHeight + 4.0f) + static_cast<float>(marginTop - marginBottom) + 4.0f;
  return std::min(kComboDropHeight, static_cast<int>(height));
}

RECT comboDropRect(const RECT& field, int height, const RECT& work) noexcept {
  const int width = field.right - field.left;
  RECT r{field.left, field.bottom, field.left + width, field.bottom + height};
  if (r.bottom > work.bottom) {
    r.top = field.top - height;
    r.bottom = field.top;
  }
  if (r.right > work.right) {
    r.left = work.right - width;
    r.right = work.right;
  }
  if (r.left < work.left) {
    r.left = work.left;
    r.right = work.left + width;
  }
  return r;
}

intptr_t ComboBox::onListChosen(const intptr_t* self, ControlRef, int row) noexcept {
  ComboBox* combo = comboOf(self);
  if (!combo) return 0;
  combo->dropResult = row;
  if (combo->popupWindow) PostMessageW(combo->popupWindow, WM_CLOSE, 0, 0);
  return 0;
}

intptr_t ComboBox::onPopupDeactivated(const intptr_t* self, HWND window) noexcept {
  ComboBox* combo = comboOf(self);
  const HWND popup = combo && combo->popupWindow ? combo->popupWindow : window;
  if (popup) PostMessageW(popup, WM_CLOSE, 0, 0);
  return 0;
}

void ComboBox::moveListSelection(int key) noexcept {
  ListView* list = controlAs<ListView>(popupList);
  if (!list || list->rowCount() == 0) return;
  const int count = list->rowCount();
  const int current = list->selectedRow(std::nullopt);
  const int page = std::max(1, list->visibleRowCount - 1);
  int row = current;
  switch (key) {
    case VK_UP:
      row = current <= 1 ? 1 : current - 1;
      break;
    case VK_DOWN:
      row = current == 0 ? 1 : std::min(count, current + 1);
      break;
    case VK_PRIOR:
      row = std::max(1, current - page);
      break;
    case VK_NEXT:
      row = std::min(count, current == 0 ? page : current + page);
      break;
    case VK_HOME:
      row = 1;
      break;
    case VK_END:
      row = count;
      break;
    default:
      return;
  }
  list->selectedRow(row);
  list->ensureVisible(row);
}

// The typed text is looked for at the start of the items, without regard to
// case, from the current row on and round to the first; typing the same
// letter again moves on to the next item that starts with it.
void ComboBox::searchList(wchar_t character) noexcept {
  ListView* list = controlAs<ListView>(popupList);
  if (!list || itemTexts.empty() || character < L' ') return;
  const DWORD now = GetTickCount();
  if (now - searchTime > kSearchPauseMs) searchText.clear();
  searchTime = now;
  searchText.push_back(character);
  const bool repeated =
      std::all_of(searchText.begin(), searchText.end(), [&](wchar_t ch) { return ch == searchText.front(); });
  const std::wstring wanted = repeated ? searchText.substr(0, 1) : searchText;
  const int count = itemCount();
  const int current = list->selectedRow(std::nullopt);
  // A new letter may still match the current row; a repeated one moves on.
  const int first = (repeated || current == 0) ? current + 1 : current;
  for (int k = 0; k < count; ++k) {
    const int row = (first - 1 + k) % count + 1;
    const std::wstring& item = itemTexts[static_cast<size_t>(row - 1)];
    if (item.size() < wanted.size()) continue;
    if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.c_str(), static_cast<int>(wanted.size()),
                       wanted.c_str(), static_cast<int>(wanted.size())) != CSTR_EQUAL) {
      continue;
    }
    list->selectedRow(row);
    list->ensureVisible(row);
    return;
  }
}

intptr_t ComboBox::onPopupKey(const intptr_t* self, HWND, intptr_t key, intptr_t) noexcept {
  ComboBox* combo = comboOf(self);
  if (!combo) return 0;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      combo->moveListSelection(static_cast<int>(key));
      return 1;
    case VK_RETURN: {
      ListView* list = controlAs<ListView>(combo->popupList);
      combo->dropResult = list ? list->selectedRow(std::nullopt) : 0;
      if (combo->popupWindow) PostMessageW(combo->popupWindow, WM_CLOSE, 0, 0);
      return 1;
    }
    case VK_SPACE:
    case VK_TAB:
      return 1;  // a space is typed (it searches); Tab has nowhere to go
    default:
      return 0;  // Escape closes the window by itself
  }
}

intptr_t ComboBox::onPopupChar(const intptr_t* self, HWND, intptr_t character, intptr_t) noexcept {
  ComboBox* combo = comboOf(self);
  if (!combo) return 0;
  combo->searchList(static_cast<wchar_t>(character));
  return 1;
}

int ComboBox::dropDown(HWND window) noexcept {
  const ControlRef self = ref;
  if (!HostWindow::fromWindow(window)) return 0;
  const intptr_t theme = hostTheme();
  const Margin m = comboMargin(theme);

  POINT origin{absLeft, absTop};
  ClientToScreen(window, &origin);
  const RECT field{origin.x, origin.y, origin.x + w, origin.y + h};
  const float lineHeight = fontHeight(globals().defaultFont, graphics);
  const int height = comboDropHeight(itemCount(), lineHeight, m.top, m.bottom);
  const RECT place = comboDropRect(field, height, workAreaOf(field));

  dropResult = 0;
  searchText.clear();
  HostWindowOptions options;
  options.parent = window;
  options.ownedStyle = true;
  options.x = place.left;
  options.y = place.top;
  options.size = SIZE{w, height};
  options.style = WS_POPUP;
  options.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  const HWND popup = createHostWindow(options);
  if (!popup) return 0;
  HostWindow* host = HostWindow::make();
  if (!host) {
    DestroyWindow(popup);
    return 0;
  }
  const ComboBoxMethods& t = table();
  host->escapeToClose(1);
  host->setBackgroundPainter(reinterpret_cast<const void*>(t.paintPopupBackground), self);
  const std::vector<uint32_t> noBorder;
  AttachOptions attach;
  attach.owner = window;
  attach.captionButtons = 0u;
  attach.alpha = 255;
  attach.backgroundColor = kPopupColor;
  attach.borderColors = &noBorder;
  attach.cornerDiameter = 0;
  attach.movable = 0;
  host->attachWindow(popup, attach);
  host->setMargins(m.left, m.top, m.right, m.bottom, false);
  popupWindow = popup;

  ListView* list = newListView();
  if (list) {
    ListViewArgs args;
    args.headerHidden = 1;
    args.singleSelection = true;
    args.backColor = 0xFFFFFFFF;
    args.borderColor = 0;
    const int listWidth = w + m.right - m.left - 2;
    const int listHeight = height + m.bottom - m.top - 2;
    if (list->create(reinterpret_cast<intptr_t>(popup), 1, 1, listWidth, listHeight, args)) {
      list->hoverSelect(1);
      list->insertColumnWide(0, L"", listWidth, std::nullopt, 0);
      ListRowArgs row;
      row.present = false;
      for (const std::wstring& item : itemTexts) list->insertRowWide(0, item.c_str(), row);
      list->redraw();
      if (!displayText.empty() && selectedIndexValue != 0) {
        list->selectedRow(selectedIndexValue);
        list->ensureVisible(selectedIndexValue);
      }
      const auto* listTable = methodsAs<ListView>(list->ref);
      listTable->onItemClick(list->ref, reinterpret_cast<const void*>(t.onListChosen), self);
      popupList = list->ref;
    }
  }
  const HostWindowMethods& hostTable = hostWindowMethods();
  hostTable.onDeactivate(host->ref, reinterpret_cast<const void*>(t.onPopupDeactivated), self);
  hostTable.onKeyDown(host->ref, reinterpret_cast<const void*>(&ComboBox::onPopupKey), self);
  hostTable.onChar(host->ref, reinterpret_cast<const void*>(&ComboBox::onPopupChar), self);

  host->showWindowAnimated(nullptr, 0);
  if (list && list->isValid()) list->setFocus();
  if (Control* edit = editableFlag ? Control::fromRef(editControlHandle) : nullptr) {
    edit->setFocus();
  } else {
    redraw();  // the arrow turns up
  }

  // The loop of the open list. It ends when the pop-up is gone: a row was
  // chosen, Escape, the pop-up lost activation, a press landed outside it,
  // the box's window moved or went away, or the box was destroyed.
  RECT ownerStart{};
  GetWindowRect(window, &ownerStart);
  const UINT_PTR watch = SetTimer(nullptr, 0, kWatchMs, nullptr);
  MSG msg{};
  while (IsWindow(popup)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the loops outside this one must see the quit too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == watch) {
      if (ownerChanged(window, ownerStart)) PostMessageW(popup, WM_CLOSE, 0, 0);
      continue;
    }
    if (isPress(msg.message) && msg.hwnd != popup && !IsChild(popup, msg.hwnd)) {
      // A press elsewhere only closes the list; it does not act there too.
      PostMessageW(popup, WM_CLOSE, 0, 0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (IsWindow(popup) && ownerChanged(window, ownerStart)) PostMessageW(popup, WM_CLOSE, 0, 0);
  }
  if (watch) KillTimer(nullptr, watch);
  if (IsWindow(popup)) DestroyWindow(popup);

  if (list) list->header.methods->release(list);
  host->header.methods->release(host);
  ComboBox* live = controlAs<ComboBox>(self);
  if (!live) return 0;
  live->popupWindow = nullptr;
  live->popupList = 0;
  return live->dropResult;
}

}  // namespace engine
