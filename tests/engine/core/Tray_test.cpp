// A host window's hot keys and notification icon: the system calls' results,
// the record the shell is given, the window events raised from the messages
// that come back, and the tear-down that gives everything back.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/core/Messages.h"
#include "engine/services/TextConvert.h"
#include "tests/engine/core/CoreTestSupport.h"

using core_test::TestHost;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// An unusual combination, so that nothing else on the desktop holds it.
constexpr int kModifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
// The next key, kKey + 1 or VK_F10, is used with the same modifiers, so both must be free on the
// desktop.
constexpr int kKey = VK_F9;

// Global because the handler is a plain function without a context argument; SetUp empties it so
// that no test sees another's events.
std::vector<std::vector<intptr_t>> events;

intptr_t recordEvent(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  events.push_back({a, b, c, d});
  return 0;
}

// The null window takes messages for every window of this thread, and PeekMessageW returns at once
// when the queue is empty, so this ends without waiting for input.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class TrayAndHotKeys : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can use the method
  // table without checking the module again.
  void SetUp() override {
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    events.clear();
  }
};

// Ids come from a counter and not from the lowest free number: with 1 and 2 handed out and 1 given
// back, the next is 3. A WM_HOTKEY still queued for id 1 therefore cannot be taken for the new
// key.
TEST_F(TrayAndHotKeys, HotKeyIdsCountUpAndAreNeverReused) {
  TestHost host;
  const auto& m = engine::hostWindowMethods();
  EXPECT_EQ(m.registerHotKey(host.host->ref, kModifiers, kKey), 1);
  EXPECT_EQ(m.registerHotKey(host.host->ref, kModifiers, kKey + 1), 2);
  EXPECT_EQ(m.unregisterHotKey(host.host->ref, 1), 1);
  EXPECT_EQ(m.unregisterHotKey(host.host->ref, 1), 0) << "already gone";
  EXPECT_EQ(m.registerHotKey(host.host->ref, kModifiers, kKey), 3) << "id 1 is not handed out again";
  EXPECT_EQ(m.unregisterHotKey(host.host->ref, 99), 0);
}

// The system grants a combination to one holder at a time, but ids are counted per window: both
// windows end up having been given id 1. The counter moves only on success.
TEST_F(TrayAndHotKeys, TheSecondWindowAskingForTheSameKeyIsRefusedAndKeepsItsCounter) {
  TestHost first;
  TestHost second;
  ASSERT_EQ(first.host->registerHotKey(kModifiers, kKey), 1);
  EXPECT_EQ(second.host->registerHotKey(kModifiers, kKey), 0);
  EXPECT_EQ(second.host->hotKeyCounter, 0);
  ASSERT_EQ(first.host->unregisterHotKey(1), 1);
  EXPECT_EQ(second.host->registerHotKey(kModifiers, kKey), 1) << "free again, and the refused try used no id";
}

TEST_F(TrayAndHotKeys, TearDownUnregistersTheHotKeysAndRemovesTheIcon) {
  // On the heap so that the window can be destroyed first, its fields read, and the object deleted
  // before the next window asks for the key.
  auto* host = new TestHost;
  ASSERT_EQ(host->host->registerHotKey(kModifiers, kKey), 1);
  // The result is not checked, since it depends on the shell; the record has to exist either way.
  host->host->setTrayIconWide(LoadIconA(nullptr, IDI_APPLICATION), engine::wideZToBytes(L"tip"));
  ASSERT_NE(host->host->trayData, nullptr);
  DestroyWindow(host->hwnd);
  EXPECT_EQ(host->host->trayData, nullptr);
  EXPECT_EQ(host->host->hotKeyIds, nullptr);
  delete host;

  TestHost other;
  EXPECT_EQ(other.host->registerHotKey(kModifiers, kKey), 1) << "the key was given back with the window";
}

TEST_F(TrayAndHotKeys, PostedHotKeyAndIconMessagesRaiseTheWindowEvents) {
  TestHost host;
  const auto& m = engine::hostWindowMethods();
  m.onHotKey(host.host->ref, reinterpret_cast<const void*>(&recordEvent), 0);
  m.onTrayNotify(host.host->ref, reinterpret_cast<const void*>(&recordEvent), 0);
  // Posted rather than pressed: id 7 was never registered, so the event comes from the message
  // alone. The low word of lParam holds the modifiers and the high word the key, and the handler
  // gets them as two arguments.
  PostMessageW(host.hwnd, WM_HOTKEY, 7, MAKELPARAM(MOD_CONTROL, 'K'));
  // wParam is the icon's id, 1 as in the record's uID, and lParam is the mouse message, which
  // arrives as the handler's second argument.
  PostMessageW(host.hwnd, engine::XM_TRAYNOTIFY, 1, WM_RBUTTONUP);
  pump();
  ASSERT_EQ(events.size(), 2u);
  const auto window = reinterpret_cast<intptr_t>(host.hwnd);
  EXPECT_EQ(events[0], (std::vector<intptr_t>{window, 7, MOD_CONTROL, 'K'}));
  EXPECT_EQ(events[1][0], window);
  EXPECT_EQ(events[1][1], WM_RBUTTONUP);
}

TEST_F(TrayAndHotKeys, TheIconRecordIsThePlatformsWideRecord) {
  TestHost host;
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  const int added = host.host->setTrayIconWide(icon, engine::wideZToBytes(L"Tamilo"));
  const NOTIFYICONDATAW* record = host.host->trayData.get();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(record->hWnd, host.hwnd);
  EXPECT_EQ(record->uID, 1u);
  EXPECT_EQ(record->uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(record->uCallbackMessage, engine::XM_TRAYNOTIFY);
  EXPECT_EQ(record->hIcon, icon);
  EXPECT_STREQ(record->szTip, L"Tamilo");

  // What the shell says about the same record, asked directly.
  NOTIFYICONDATAW copy = *record;
  // NIM_MODIFY succeeds only for an icon the shell already has, so its answer must equal the
  // result of adding, with or without a running taskbar.
  EXPECT_EQ(added, Shell_NotifyIconW(NIM_MODIFY, &copy) ? 1 : 0) << "the shell takes the record as it is";

  host.host->removeTrayIcon();
  EXPECT_EQ(host.host->trayData, nullptr);
  host.host->removeTrayIcon();  // nothing left: does nothing
}

// The calls build on each other: each std::nullopt keeps what the call before left in the record,
// so their order matters.
TEST_F(TrayAndHotKeys, TipsAreCutTo63CharactersAndMissingValuesKeepThePresentOnes) {
  TestHost host;
  HICON first = LoadIconA(nullptr, IDI_APPLICATION);
  HICON second = LoadIconA(nullptr, IDI_INFORMATION);
  host.host->setTrayIcon(first, "0123456789");
  EXPECT_STREQ(host.host->trayData->szTip, L"0123456789");

  const std::string longTip(80, 'x');
  host.host->setTrayIcon(std::nullopt, longTip.c_str());
  EXPECT_EQ(std::wcslen(host.host->trayData->szTip), 63u);
  EXPECT_EQ(host.host->trayData->hIcon, first) << "changing only the tip keeps the icon";

  const std::string tip = testing_support::ansi936(u8"提示");
  host.host->setTrayIcon(std::nullopt, tip.c_str());
  EXPECT_STREQ(host.host->trayData->szTip, L"提示") << "ANSI tips are code page 936";

  host.host->setTrayIcon(second, std::nullopt);
  EXPECT_EQ(host.host->trayData->hIcon, second);
  EXPECT_STREQ(host.host->trayData->szTip, L"提示") << "changing only the icon keeps the tip";
  host.host->removeTrayIcon();
}

TEST_F(TrayAndHotKeys, AMissingIconIsTheWindowsSmallIcon) {
  TestHost host;
  HICON small = LoadIconA(nullptr, IDI_WARNING);
  // Must come before setTrayIcon: with no icon given and no earlier record to keep one from, the
  // window's small icon is taken at that moment.
  SendMessageW(host.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  host.host->setTrayIcon(std::nullopt, "x");
  EXPECT_EQ(host.host->trayData->hIcon, small);
  host.host->removeTrayIcon();
}

}  // namespace
