// A host window's notification-area icon and its system-wide hot keys. Their
// messages come back through the window procedure as the window events
// XM_TRAYNOTIFY and WM_HOTKEY.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/ShellLibrary.h"
#include "engine/services/TextConvert.h"

namespace engine {

namespace {

constexpr UINT kTrayIconId = 1;

// The shell's call for the notification area; FALSE when it is not there.
BOOL notifyIcon(DWORD action, NOTIFYICONDATAW* data) noexcept {
  static const auto call = shellFunction<decltype(&Shell_NotifyIconW)>("Shell_NotifyIconW");
  return call ? call(action, data) : FALSE;
}

// The tip kept as the window's record has it: 128 bytes, at most 63 UTF-16
// characters and a terminating 0, whatever the platform's record could hold.
void fillTip(NOTIFYICONDATAW& record, const Bytes& tip) noexcept {
  static_assert(sizeof record.szTip >= kTrayTipBytes);
  std::memset(record.szTip, 0, sizeof record.szTip);
  const size_t bytes = std::min(tip.size(), kTrayTipBytes - 2);
  std::memcpy(record.szTip, tip.data(), bytes & ~size_t{1});
}

HICON smallIconOf(HWND window) noexcept {
  auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (icon) return icon;
  return reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
}

}  // namespace

int HostWindow::registerHotKey(int modifiers, int key) noexcept {
  if (!hwnd) return 0;
  const int id = hotKeyCounter + 1;
  if (!RegisterHotKey(hwnd, id, static_cast<UINT>(modifiers), static_cast<UINT>(key))) return 0;
  hotKeyCounter = id;
  if (!hotKeyIds) hotKeyIds.reset(new (std::nothrow) std::vector<int>);
  if (hotKeyIds) hotKeyIds->push_back(id);
  return id;
}

int HostWindow::unregisterHotKey(int id) noexcept {
  if (!hwnd || !UnregisterHotKey(hwnd, id)) return 0;
  if (hotKeyIds) std::erase(*hotKeyIds, id);
  return 1;
}

void HostWindow::unregisterAllHotKeys() noexcept {
  if (!hotKeyIds) return;
  if (hwnd) {
    for (const int id : *hotKeyIds) UnregisterHotKey(hwnd, id);
  }
  hotKeyIds.reset();
}

int HostWindow::setTrayIcon(std::optional<HICON> icon, std::optional<const char*> tip) noexcept {
  HICON chosen = icon ? *icon : (trayData ? trayData->hIcon : smallIconOf(hwnd));
  Bytes wide;
  if (tip) {
    wide = toWideText(*tip ? *tip : "");
  } else if (trayData) {
    wide = Bytes(trayData->szTip, kTrayTipBytes);  // the present tip's 128 bytes as they are
  }
  return setTrayIconWide(chosen, wide);
}

int HostWindow::setTrayIconWide(std::optional<HICON> icon, std::optional<Bytes> tip) noexcept {
  if (!hwnd) return 0;
  HICON chosen = icon ? *icon : smallIconOf(hwnd);
  const Bytes tipBytes = tip ? *tip : Bytes();
  if (!trayData) {
    trayData.reset(static_cast<NOTIFYICONDATAW*>(
        HeapAlloc(globals().processHeap ? globals().processHeap : GetProcessHeap(), HEAP_ZERO_MEMORY,
                  sizeof(NOTIFYICONDATAW))));
    if (!trayData) return 0;
    // The platform's own size of the wide record: the shell refuses sizes
    // it does not know.
    trayData->cbSize = sizeof(NOTIFYICONDATAW);
    trayData->hWnd = hwnd;
    trayData->uID = kTrayIconId;
    trayData->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayData->uCallbackMessage = XM_TRAYNOTIFY;
    trayData->hIcon = chosen;
    fillTip(*trayData, tipBytes);
    return notifyIcon(NIM_ADD, trayData.get()) ? 1 : 0;
  }
  trayData->hIcon = chosen;
  fillTip(*trayData, tipBytes);
  return notifyIcon(NIM_MODIFY, trayData.get()) ? 1 : 0;
}

void HostWindow::removeTrayIcon() noexcept {
  if (!trayData) return;
  notifyIcon(NIM_DELETE, trayData.get());
  trayData.reset();
}

}  // namespace engine
