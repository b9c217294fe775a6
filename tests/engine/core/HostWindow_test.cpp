// The host window object: attaching, the window procedure's own messages,
// closing and tear-down, and the window operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Messages.h"
#include "tests/engine/core/CoreTestSupport.h"

using engine::Control;
using engine::ControlRef;
using engine::HostWindow;
using core_test::ControlPool;
using core_test::RecordingControl;
using core_test::TestHost;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Messages seen by the message hook, which runs before everything else.
std::vector<UINT> hooked;
// Holds the first argument of each event call: the window handle for window events, the control's
// ref for the click routine further down. SetUp empties it.
std::vector<intptr_t> windowEvents;

// Registered with a user value of 0, a hook gets four arguments with the message second. With a
// value such as 55 it gets a pointer to that value as an extra first argument. Returning 0 lets
// the message go on.
intptr_t recordHook(intptr_t, intptr_t message, intptr_t, intptr_t) {
  hooked.push_back(static_cast<UINT>(message));
  return 0;
}

// The result is a template argument so that one body gives separate plain functions:
// windowEvent<1> cancels a close, windowEvent<0> lets it proceed.
template <intptr_t Result>
intptr_t windowEvent(intptr_t window, intptr_t, intptr_t, intptr_t) {
  windowEvents.push_back(window);
  return Result;
}

bool sawHooked(UINT message, size_t from = 0) {
  for (size_t i = from; i < hooked.size(); ++i) {
    if (hooked[i] == message) return true;
  }
  return false;
}

// The cast makes the signed result unsigned, so it compares cleanly with the DWORD style masks.
DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD exStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// Empties the thread's message queue without waiting, so posted messages are delivered before the
// test ends.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class HostWindowTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the library.
  // The two lists are globals and would otherwise carry entries over from the previous test.
  void SetUp() override {
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    hooked.clear();
    windowEvents.clear();
  }
};

TEST_F(HostWindowTest, AttachingFillsTheRecordAndSubclassesTheWindow) {
  HWND hwnd = core_test::makePopup(WS_POPUP, 320, 240);
  const auto original = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  HostWindow* host = HostWindow::make();
  ASSERT_EQ(host->attachWindow(hwnd, {}), 1);

  EXPECT_EQ(host->hwnd, hwnd);
  // A ref is the address of a cell that holds the object's pointer, so reading through it gives
  // the host back.
  EXPECT_EQ(*reinterpret_cast<HostWindow* const*>(host->ref), host);
  EXPECT_EQ(HostWindow::fromWindow(hwnd), host);
  EXPECT_EQ(reinterpret_cast<ControlRef>(GetPropA(hwnd, "Ex_Wnd_Control")), host->ref);
  // The tooltip's tool subclasses the window first; the engine chains to whatever was there.
  EXPECT_NE(host->oldWndProc, nullptr);
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&engine::hostWindowProcedure));
  EXPECT_EQ(host->layeredAlpha, -1);
  EXPECT_EQ(host->cornerDiameter, 0) << "not given: the theme's, 0 when it has none";
  EXPECT_EQ(host->movable, 1);
  // Attaching alone does not make the window ready; the showing tests below see this change.
  EXPECT_EQ(host->ready, 0);
  EXPECT_EQ(host->detached, 0);
  EXPECT_EQ(host->clientSize.cx, 320);
  EXPECT_EQ(host->clientSize.cy, 240);
  ASSERT_NE(host->trackInfo, nullptr);
  EXPECT_EQ(host->trackInfo->dwFlags, static_cast<DWORD>(TME_LEAVE));
  EXPECT_EQ(host->trackInfo->hwndTrack, hwnd);
  EXPECT_NE(host->events, nullptr);

  // Both buffers are 32-bit top-down DIB sections of the window's size.
  for (HDC dc : {host->backDC.get(), host->backgroundDC.get()}) {
    // GetObjectW fills a whole DIBSECTION only for a DIB section. For another bitmap it returns
    // the smaller size of BITMAP, so the returned size proves the kind.
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(dib.dsBm.bmWidth, 320);
    EXPECT_EQ(dib.dsBm.bmHeight, 240);
    // RGB(1, 2, 3) is 0x030201 as a COLORREF, but the pixel in memory reads 0x010203 because a DIB
    // keeps blue in the lowest byte. GdiFlush must come before the read, since GDI may still hold
    // the drawing in its batch. The mask drops the unused top byte.
    SetPixelV(dc, 0, 0, RGB(1, 2, 3));
    GdiFlush();
    EXPECT_EQ(*static_cast<const uint32_t*>(dib.dsBm.bmBits) & 0xFFFFFFu, 0x010203u) << "row 0 is the top";
  }
  EXPECT_NE(host->backGraphics, nullptr);

  // The tooltip window waits for the first tip; then it holds the one tool.
  EXPECT_EQ(host->tooltipHwnd, nullptr);
  ASSERT_NE(host->toolInfo, nullptr);
  EXPECT_EQ(host->toolInfo->uId, static_cast<UINT_PTR>(host->ref));
  // The first call creates the tooltip window, so the null check on tooltipHwnd has to come before
  // it.
  const HWND tooltip = host->tooltipWindow();
  ASSERT_TRUE(IsWindow(tooltip));
  EXPECT_EQ(host->tooltipWindow(), tooltip) << "made once";
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);

  EXPECT_EQ(host->attachWindow(hwnd, {}), 0) << "already this object's window";
  HostWindow* other = HostWindow::make();
  EXPECT_EQ(other->attachWindow(nullptr, {}), 0);
  // The value is not null but names no window, so attaching must check the handle and not only
  // test for null.
  EXPECT_EQ(other->attachWindow(reinterpret_cast<HWND>(0x1234), {}), 0);
  EXPECT_EQ(other->ref, 0) << "a refused attach changes nothing";
  other->header.methods->release(other);

  // The window goes first, because its procedure works on the host until WM_DESTROY has detached
  // it. TestHost keeps the same order.
  DestroyWindow(hwnd);
  host->header.methods->release(host);
}

TEST_F(HostWindowTest, CaptionButtonsAndStylesFollowTheWindowWhenNotGiven) {
  struct Case {
    DWORD style;
    std::optional<uint32_t> buttons;
    std::optional<int> alpha;
    uint32_t expectedButtons;
    DWORD present;  // styles the window has after attaching
    DWORD absent;   // styles it must not have
    bool layered;
  };
  // Together these two bits are WS_CAPTION. Attaching removes them even from an overlapped window,
  // which keeps its sizing frame.
  const DWORD frame = WS_BORDER | WS_DLGFRAME;
  // Without given buttons the bits are 1 | 2 | 4, plus 8 for a maximize box and 16 for a minimize
  // box, so an overlapped window gets 31. A given 1024 is joined with the bits from the style:
  // 1024 + 7 + 16 = 1047. A given 2 or 0 is kept as it is, and the window loses the box styles it
  // had; with 0 it also loses WS_SYSMENU.
  const Case cases[] = {
      {WS_POPUP, std::nullopt, std::nullopt, 1 | 2 | 4, WS_POPUP | WS_SYSMENU,
       frame | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME, false},
      {WS_POPUP | WS_MAXIMIZEBOX, std::nullopt, std::nullopt, 1 | 2 | 4 | 8, WS_SYSMENU | WS_MAXIMIZEBOX,
       WS_MINIMIZEBOX, false},
      {WS_OVERLAPPEDWINDOW, std::nullopt, 255, 1 | 2 | 4 | 8 | 16,
       WS_POPUP | WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME, frame, true},
      {WS_POPUP | WS_MINIMIZEBOX, 1024u, std::nullopt, 1024 | 1 | 2 | 4 | 16, WS_SYSMENU | WS_MINIMIZEBOX,
       WS_MAXIMIZEBOX, false},
      {WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 2u, std::nullopt, 2, WS_SYSMENU,
       WS_MAXIMIZEBOX | WS_MINIMIZEBOX, false},
      {WS_POPUP | WS_SYSMENU | WS_CAPTION, 0u, std::nullopt, 0, WS_POPUP, WS_SYSMENU | frame, false},
  };
  for (const Case& k : cases) {
    engine::AttachOptions options;
    options.captionButtons = k.buttons;
    options.alpha = k.alpha;
    TestHost host(options, k.style);
    ASSERT_NE(host.host->ref, 0);
    EXPECT_EQ(host.host->captionButtons, k.expectedButtons) << std::hex << k.style;
    // Comparing with the whole mask demands every listed style; a plain truth test would pass with
    // just one of them.
    EXPECT_EQ(styleOf(host.hwnd) & k.present, k.present) << std::hex << k.style;
    EXPECT_EQ(styleOf(host.hwnd) & k.absent, 0u) << std::hex << k.style;
    EXPECT_EQ((exStyleOf(host.hwnd) & WS_EX_LAYERED) != 0, k.layered) << std::hex << k.style;
    // The size box follows the style the window had before attaching.
    EXPECT_EQ(host.host->sizeBox, (k.style & WS_THICKFRAME) ? 1 : 0);
  }
}

TEST_F(HostWindowTest, WindowProcedureAnswersTheFrameMessagesItself) {
  TestHost host;
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT expected;
  };
  // The lParam sent is 0, which for the hit test means the screen point (0, 0). The window was
  // created at (10, 10), so even a point outside it is answered with HTCLIENT.
  const Case cases[] = {
      {WM_NCHITTEST, 0, HTCLIENT},
      {WM_NCACTIVATE, 0, 1},
      {WM_NCACTIVATE, 1, 1},
      {WM_SETCURSOR, reinterpret_cast<WPARAM>(host.hwnd), 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(SendMessageW(host.hwnd, k.message, k.wParam, 0), k.expected) << k.message;
  }
  RECT proposed[3] = {{0, 0, 300, 200}};
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = proposed[0];
  // With wParam 1 the first rectangle comes in as the proposed window and goes out as the client
  // area. Leaving it unchanged therefore leaves no room for a frame.
  EXPECT_EQ(SendMessageW(host.hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params)), 1);
  EXPECT_EQ(params.rgrc[0].right, 300) << "the whole window stays client area";
}

TEST_F(HostWindowTest, MessageHookSeesMessagesFirstAndCanAnswerThem) {
  TestHost host;
  struct Hook {
    // The answer is read through the pointer, which shows that the hook receives the address of
    // its user value and not the value itself.
    static intptr_t answer(intptr_t* user, intptr_t, intptr_t message, intptr_t, intptr_t) {
      return message == WM_USER + 3 ? *user : 0;
    }
  };
  host.host->setMessageHook(reinterpret_cast<const void*>(&Hook::answer), 55);
  EXPECT_EQ(SendMessageW(host.hwnd, WM_USER + 3, 0, 0), 55);
  EXPECT_EQ(SendMessageW(host.hwnd, WM_NCHITTEST, 0, 0), HTCLIENT) << "a 0 answer lets the window go on";
}

TEST_F(HostWindowTest, ShowingAtOnceEndsShownAndReady) {
  TestHost host;
  // The hook is set before showing, so it catches the transition messages sent during the call.
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  ASSERT_FALSE(IsWindowVisible(host.hwnd));
  // A null effect with a count of 0 shows the window without an animation; the start and end
  // messages are still sent.
  EXPECT_EQ(host.host->showWindowAnimated(nullptr, 0), 1);
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  EXPECT_EQ(host.host->isReady(), 1);
  ASSERT_TRUE(sawHooked(engine::XM_TRANSITIONSTART));
  ASSERT_TRUE(sawHooked(engine::XM_TRANSITIONEND));
  // Holding the drawing makes a shown window report not ready, and releasing it brings the earlier
  // state back.
  host.host->holdDrawing();
  EXPECT_EQ(host.host->isReady(), 0);
  host.host->releaseDrawing();
  EXPECT_EQ(host.host->isReady(), 1);
}

TEST_F(HostWindowTest, AnEffectTheLibraryCannotPlayStillShowsTheWindow) {
  TestHost host;
  ASSERT_FALSE(IsWindowVisible(host.hwnd));
  const intptr_t effect[9] = {3, 0, 0, 3, 0, 0, 1, 0, 0};
  host.host->showWindowAnimated(effect, 9);
  // What matters is the final state: an effect that does not play must not leave the window hidden
  // or its drawing held.
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  EXPECT_EQ(host.host->isReady(), 1);
}

TEST_F(HostWindowTest, CloseCanBeCancelledAndOtherwiseHidesAndDestroys) {
  TestHost host;
  host.host->showWindowAnimated(nullptr, 0);
  // Set only after the window is shown. Otherwise the transition start of the showing would
  // already be in the list and the check after the cancelled close would fail.
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  const auto& m = engine::hostWindowMethods();
  m.onClose(host.host->ref, reinterpret_cast<const void*>(&windowEvent<1>), 0);
  SendMessageW(host.hwnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(windowEvents.size(), 1u);
  EXPECT_EQ(windowEvents[0], reinterpret_cast<intptr_t>(host.hwnd)) << "window events get the window handle";
  EXPECT_TRUE(IsWindow(host.hwnd));
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  EXPECT_FALSE(sawHooked(engine::XM_TRANSITIONSTART));

  // Setting the event again replaces the earlier routine. The total of 3 below is one cancelled
  // close, one accepted close and one destroy; if both close routines were kept it would be 4.
  m.onClose(host.host->ref, reinterpret_cast<const void*>(&windowEvent<0>), 0);
  m.onDestroy(host.host->ref, reinterpret_cast<const void*>(&windowEvent<0>), 0);
  SendMessageW(host.hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(sawHooked(engine::XM_TRANSITIONSTART));
  EXPECT_TRUE(sawHooked(engine::XM_TRANSITIONEND));
  EXPECT_FALSE(IsWindow(host.hwnd)) << "the default procedure destroys the window";
  EXPECT_EQ(windowEvents.size(), 3u) << "close, then destroy";
  // The host object outlives its window, so it can still be read here; TestHost releases it at the
  // end and skips the window that is gone.
  EXPECT_EQ(host.host->detached, 1);
}

TEST_F(HostWindowTest, CloseAnimationIsPlayedByTheHelperLibrary) {
  TestHost host;
  host.host->showWindowAnimated(nullptr, 0);
  host.host->setMessageHook(reinterpret_cast<const void*>(&recordHook), 0);
  const intptr_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  host.host->setCloseAnimation(values);
  ASSERT_NE(host.host->closeAnimation, nullptr);
  // The last of the eight values is checked, which shows that the whole set arrived.
  EXPECT_EQ(host.host->closeAnimation->values[7], 8);
  // SendMessageW returns only after the animation has been played and the window destroyed, so the
  // checks can follow at once without pumping messages.
  SendMessageW(host.hwnd, WM_CLOSE, 0, 0);
  // The library names the effect's frames (tests/engine/core/WindowEffect_test.cpp
  // follows them); the window draws them.
  EXPECT_TRUE(sawHooked(engine::XM_TRANSITIONFRAME));
  EXPECT_FALSE(IsWindow(host.hwnd));
}

TEST_F(HostWindowTest, TearDownReleasesEverythingAndRestoresTheProcedure) {
  HWND hwnd = core_test::makePopup();
  HostWindow* host = HostWindow::make();
  ASSERT_EQ(host->attachWindow(hwnd, {}), 1);
  // Saved because tear-down puts back the procedure that was in place just before the engine's,
  // which need not be the window class's own.
  const auto replaced = reinterpret_cast<LONG_PTR>(host->oldWndProc);
  ControlPool pool;
  RecordingControl* top = pool.make(reinterpret_cast<intptr_t>(hwnd), 0, 0, 50, 50);
  RecordingControl* child = pool.make(top->ref, 0, 0, 10, 10);
  const ControlRef refs[] = {top->ref, child->ref};
  engine::hostWindowMethods().onDestroy(host->ref, reinterpret_cast<const void*>(&windowEvent<0>), 0);
  // The tooltip is made on demand, so it is requested here to give tear-down one to destroy.
  const HWND tooltip = host->tooltipWindow();
  ASSERT_TRUE(IsWindow(tooltip));
  // Plain handles and refs are copied beforehand, since tear-down clears the host's fields and the
  // old values are needed to ask whether the objects still exist.
  const HDC dcs[] = {host->backDC, host->backgroundDC};
  const HBITMAP bitmaps[] = {host->backBitmap, host->backgroundBitmap};
  const ControlRef hostRef = host->ref;

  // The window's own WM_DESTROY, without destroying it yet, to look at it afterwards.
  SendMessageW(hwnd, WM_DESTROY, 0, 0);

  EXPECT_EQ(windowEvents.size(), 1u);
  EXPECT_EQ(host->detached, 1);
  EXPECT_EQ(host->ready, 0);
  EXPECT_FALSE(IsWindow(tooltip));
  // Tear-down reaches nested controls too: the refs of both the top control and its child stop
  // resolving.
  for (ControlRef r : refs) EXPECT_EQ(Control::fromRef(r), nullptr);
  // GetObjectType gives 0 for a handle that no longer names a GDI object, which shows that the
  // contexts and bitmaps were really deleted.
  for (HDC dc : dcs) EXPECT_EQ(GetObjectType(dc), 0u);
  for (HBITMAP b : bitmaps) EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_EQ(host->toolInfo, nullptr);
  EXPECT_EQ(host->trackInfo, nullptr);
  EXPECT_EQ(host->events, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), replaced);
  EXPECT_EQ(host->hwnd, nullptr);
  EXPECT_EQ(host->ref, 0);
  EXPECT_EQ(HostWindow::fromRef(hostRef), nullptr);
  EXPECT_EQ(HostWindow::fromWindow(hwnd), nullptr);

  // The earlier procedure is back by now, so this second WM_DESTROY does not go through the
  // engine's tear-down again.
  DestroyWindow(hwnd);
  host->header.methods->release(host);
}

TEST_F(HostWindowTest, BindEventByIdSearchesTheWholeTreeFromTheTop) {
  TestHost host;
  // Declared after the host and so destroyed before it: the controls are released while their
  // window still exists.
  ControlPool pool;
  RecordingControl* first = pool.make(host.parentArg(), 0, 0, 50, 50);
  RecordingControl* middle = pool.make(first->ref, 0, 0, 40, 40);
  RecordingControl* deep = pool.make(middle->ref, 0, 0, 10, 10);
  RecordingControl* twinLow = pool.make(host.parentArg(), 0, 0, 10, 10);
  RecordingControl* twinHigh = pool.make(host.parentArg(), 0, 0, 10, 10);
  // Ids are set directly on the controls. The value 7 sits three levels down, 9 is used twice at
  // the top level and 8 is not used at all, so binding to 8 must return 0.
  deep->id = 7;
  twinLow->id = 9;
  twinHigh->id = 9;

  struct Click {
    static intptr_t routine(intptr_t ref, intptr_t, intptr_t, intptr_t) {
      windowEvents.push_back(ref);
      return 0;
    }
  };
  const void* routine = reinterpret_cast<const void*>(&Click::routine);
  EXPECT_EQ(host.host->bindEventById(7, engine::XM_CLICK, routine, 0), 1);
  EXPECT_EQ(host.host->bindEventById(9, engine::XM_CLICK, routine, 0), 1);
  EXPECT_EQ(host.host->bindEventById(8, engine::XM_CLICK, routine, 0), 0);
  // All three controls are clicked but only two calls are expected: a duplicate id binds just the
  // first match, so the lower twin stays silent.
  for (RecordingControl* c : {deep, twinLow, twinHigh}) engine::dispatchToControl(c->ref, engine::XM_CLICK, 0, 0);
  EXPECT_EQ(windowEvents, (std::vector<intptr_t>{deep->ref, twinHigh->ref}))
      << "the later top-level control is searched first";
}

TEST_F(HostWindowTest, WindowZOrderPositionsOutsideTheRangeMeanTop) {
  TestHost lower;
  TestHost upper;
  for (HWND w : {lower.hwnd, upper.hwnd}) ShowWindow(w, SW_SHOWNOACTIVATE);
  // Walks down the z-order from a; reaching b means a is above it, and running out of windows
  // means it is not.
  auto isAbove = [](HWND a, HWND b) {
    for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == b) return true;
    }
    return false;
  };
  struct Case {
    int position;
    bool lowerOnTop;
  };
  // Position 1 is the top and 2 lies below the other window. Each 2 in between moves the window
  // down again, so a following 1, 7 or 0 has to raise it by itself.
  const Case cases[] = {{2, false}, {1, true}, {2, false}, {7, true}, {2, false}, {0, true}};
  for (const Case& k : cases) {
    EXPECT_EQ(lower.host->setWindowZOrder(k.position), 1);
    EXPECT_EQ(isAbove(lower.hwnd, upper.hwnd), k.lowerOnTop) << k.position;
  }
}

TEST_F(HostWindowTest, TitlesTravelInCodePage936AndUtf16) {
  TestHost host;
  const std::string ansi = testing_support::ansi936("Tamilo客户端安装");
  EXPECT_STREQ(host.host->windowTitle(ansi.c_str()), ansi.c_str());
  // Passing nullopt only reads the title; passing text sets it first. Each form is read back
  // through the other to cover both directions of the conversion.
  EXPECT_STREQ(host.host->windowTitleWide(std::nullopt), L"Tamilo\u5ba2\u6237\u7aef\u5b89\u88c5");
  host.host->windowTitleWide(L"\u7acb\u5373\u4f53\u9a8c");
  EXPECT_EQ(std::string(host.host->windowTitle(std::nullopt)), testing_support::ansi936("立即体验"));
}

TEST_F(HostWindowTest, ShowStateCentresByClientSizeAndReportsTheState) {
  TestHost host;
  EXPECT_EQ(host.host->showState(3), 0);
  EXPECT_TRUE(IsWindowVisible(host.hwnd));
  RECT r{};
  GetWindowRect(host.hwnd, &r);
  // Centring uses the whole screen, not the work area: a client width of 300 on a screen 1920 wide
  // gives 810.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - host.host->clientSize.cx) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - host.host->clientSize.cy) / 2);
  // A state value that is not handled as showing, such as 42, hides the window.
  host.host->showState(42);
  EXPECT_FALSE(IsWindowVisible(host.hwnd));
}

TEST_F(HostWindowTest, WindowGeometryGettersAndSetters) {
  TestHost host;
  EXPECT_EQ(host.host->moveWindow(20, 30, 200, 100), 1);
  // With nullopt these accessors only read; with a number they set the value and return the one
  // now in force.
  EXPECT_EQ(host.host->windowLeft(std::nullopt), 20);
  EXPECT_EQ(host.host->windowTop(std::nullopt), 30);
  EXPECT_EQ(host.host->windowWidth(std::nullopt), 200);
  EXPECT_EQ(host.host->windowHeight(120), 120);
  EXPECT_EQ(host.host->windowLeft(25), 25);
  EXPECT_EQ(host.host->windowWidth(std::nullopt), 200) << "other values kept";

  // Negative right and bottom margins count back from the far edges of the client area: with a
  // width of 200, -8 puts the right edge at 192.
  host.host->setMargins(8, 8, -8, -8, true);
  EXPECT_EQ(host.host->contentRect.left, 8);
  EXPECT_EQ(host.host->contentRect.right, host.host->clientSize.cx - 8);
  EXPECT_EQ(host.host->contentRect.bottom, host.host->clientSize.cy - 8);
  EXPECT_EQ(host.host->isReady(), 1) << "repainting the frame presents the window";

  EXPECT_EQ(host.host->sizable(1), 1);
  EXPECT_TRUE(styleOf(host.hwnd) & WS_THICKFRAME);
  EXPECT_EQ(host.host->sizable(0), 0);
  // Turning sizing off must clear the host's own flag as well as answer 0.
  EXPECT_EQ(host.host->sizeBox, 0);
  EXPECT_EQ(host.host->dragMove(0), 0);
  EXPECT_EQ(host.host->escapeToClose(1), 1);
  EXPECT_EQ(host.host->border(std::nullopt), 0);
  // An alpha value makes the window layered, and -1 means no alpha and takes the layered style
  // away again.
  EXPECT_EQ(host.host->windowAlpha(200), 200);
  EXPECT_TRUE(exStyleOf(host.hwnd) & WS_EX_LAYERED);
  EXPECT_EQ(host.host->windowAlpha(-1), -1);
  EXPECT_FALSE(exStyleOf(host.hwnd) & WS_EX_LAYERED);
  EXPECT_EQ(host.host->captionButton(1), 0);
  EXPECT_EQ(host.host->hostHandle(), host.hwnd);

  // Icons from LoadIconW are shared by the system, so the test must not destroy this one.
  const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  EXPECT_EQ(host.host->windowIcon(icon, false), icon);
  EXPECT_EQ(host.host->windowIcon(std::nullopt, false), icon);
}

TEST_F(HostWindowTest, RoutedMessagesToGoneControlsAreDropped) {
  TestHost host;
  ControlPool pool;
  RecordingControl* c = pool.make(host.parentArg(), 0, 0, 10, 10);
  // Copied before destroy, so that the message below carries a ref which once named a live
  // control.
  const ControlRef stale = c->ref;
  c->destroy();
  // The block comes from the process heap, which the test environment also stores in the engine's
  // globals. It goes along with the message, and the test does not touch it afterwards.
  auto* block = static_cast<engine::RouteBlock*>(HeapAlloc(GetProcessHeap(), 0, sizeof(engine::RouteBlock)));
  *block = {WM_USER, 0, 0};
  EXPECT_EQ(SendMessageW(host.hwnd, engine::XM_ROUTE, static_cast<WPARAM>(stale), reinterpret_cast<LPARAM>(block)),
            0);
  // Delivers whatever was posted meanwhile, so a late delivery to the destroyed control would show
  // up inside this test.
  pump();
}

}  // namespace

namespace {

TEST_F(HostWindowTest, HostValuesGoToTheWindowsHelperObjectOfClass53) {
  TestHost host;
  ASSERT_EQ(host.host->helperObject, 0) << "made on demand";
  EXPECT_EQ(SendMessageW(host.hwnd, engine::XM_HOSTVALUE, 0, 42), 1);
  // Kept to compare after the second message: a new object for each value would change the handle
  // and restart the count.
  const intptr_t object = host.host->helperObject;
  ASSERT_NE(object, 0);
  EXPECT_EQ(SendMessageW(host.hwnd, engine::XM_HOSTVALUE, 0, 7), 1);
  EXPECT_EQ(host.host->helperObject, object) << "one object per window";
  // After the shared entries and takeValue: lastValue, valueCount.
  const auto* table = **reinterpret_cast<void* const* const* const*>(object);
  using Read = intptr_t (*)(intptr_t) noexcept;
  // The handle points to a cell with the object's address, and the object's first word is its
  // function table. The entries are called with the handle itself. The last value is 7, not the
  // earlier 42.
  EXPECT_EQ(reinterpret_cast<Read>(table[4])(object), 7);
  // Both messages, 42 and 7, were counted by the same object.
  EXPECT_EQ(reinterpret_cast<Read>(table[5])(object), 2);
}

}  // namespace
