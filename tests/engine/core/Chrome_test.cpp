// The window chrome: sizing zones and cursors, the sizes reported to
// Windows, the window shape, and the caption buttons in a real window.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Chrome.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/Messages.h"
#include "engine/core/SysButton.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/core/CoreTestSupport.h"

using namespace engine;
using core_test::ControlPool;
using core_test::RecordingControl;
using core_test::TestHost;

namespace {

// The helper library, GDI+, the built-in theme as the default theme, and the
// SysButton class registered so that windows can make caption buttons.
class ChromeEnvironment : public core_test::EngineEnvironment {
 public:
  // The base set-up runs first because loading the theme goes through the helper library. The
  // handle then goes both to the helper as default theme and to the engine's globals, and the
  // class is registered last, before any test creates a window with caption buttons.
  void SetUp() override {
    EngineEnvironment::SetUp();
    const auto package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    theme = helper::loadTheme(package.data(), package.size());
    helper::setDefaultTheme(theme);
    globals().theme = theme;
    registerControlClass("SysButton", kSysButtonType, makeSysButtonPrototype());
  }
  // Static, so that alphaMismatches() can reach the theme's picture without the environment
  // object.
  static inline intptr_t theme = 0;
};

// Registration happens while the program's statics are initialised, before the tests run;
// googletest takes ownership of the environment, so nothing deletes it here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChromeEnvironment);

// Changes only the button mask and leaves the other options at their defaults. A mask of 0 gives a
// window without caption buttons.
AttachOptions withCaptionButtons(uint32_t buttons) {
  AttachOptions options;
  options.captionButtons = buttons;
  return options;
}

// ---- Sizing zones ----

struct ZoneCase {
  bool layered;
  int x, y;
  // 0 is no zone, 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom, 7 bottom left and 8
  // bottom right. These match the numbers Windows adds to SC_SIZE.
  int zone;
};

TEST(SizingZone, FollowsTheBorderTableForLayeredAndPlainWindows) {
  // Right and bottom are exclusive, so the last content pixel is (209, 119).
  const RECT content{10, 20, 210, 120};
  // The points sit in pairs on both sides of each limit. In a plain window x = 12 at y = 23 is the
  // left border and x = 13 is not; at the right, 206 is in and 205 is out. Corners reach further
  // along the top and bottom edges only: (14, 22) is still top left and (15, 22) is top, while
  // (12, 23) is already plain left.
  const ZoneCase cases[] = {
      // Plain window: 3-pixel borders, 5 pixels toward the corners.
      {false, 10, 20, 4},  {false, 14, 22, 4},   {false, 15, 22, 3},   {false, 100, 22, 3},  {false, 205, 22, 3},
      {false, 206, 22, 5}, {false, 209, 20, 5},  {false, 12, 23, 1},   {false, 13, 23, 0},   {false, 100, 60, 0},
      {false, 206, 60, 2}, {false, 205, 60, 0},  {false, 12, 115, 1},  {false, 12, 116, 7},  {false, 100, 116, 6},
      {false, 100, 115, 0}, {false, 206, 119, 8}, {false, 14, 119, 7},
      // Margins outside the content fall into the outer zones.
      {false, 0, 0, 4},    {false, 100, 5, 3},   {false, 300, 60, 2},  {false, 100, 200, 6}, {false, 300, 300, 8},
      // Layered window: 1-pixel borders, the extra 2 at the right and bottom.
      {true, 10, 20, 4},   {true, 12, 20, 4},    {true, 13, 20, 3},    {true, 10, 21, 1},    {true, 11, 21, 0},
      {true, 207, 60, 0},  {true, 208, 60, 2},   {true, 100, 117, 0},  {true, 100, 118, 6},  {true, 208, 118, 8},
  };
  for (const ZoneCase& c : cases) {
    EXPECT_EQ(sizingZone(content, c.layered, c.x, c.y), c.zone)
        << (c.layered ? "layered " : "plain ") << c.x << "," << c.y;
  }
}

TEST(SizingZone, CursorsPairOppositeEdgesAndCorners) {
  // System cursor ids are small numbers carried in a pointer, so they are compared as integers.
  // Zone 0 gives a null id, meaning no sizing cursor.
  const struct {
    int zone;
    uintptr_t cursor;
  } cases[] = {{0, 0}, {1, 32644}, {2, 32644}, {3, 32645}, {6, 32645},  // IDC_SIZEWE, IDC_SIZENS
               {4, 32642}, {8, 32642}, {5, 32643}, {7, 32643}};          // IDC_SIZENWSE, IDC_SIZENESW
  for (const auto& c : cases) EXPECT_EQ(reinterpret_cast<uintptr_t>(sizingCursorId(c.zone)), c.cursor) << c.zone;
}

// Records what reaches the host window before its own handling; swallows
// WM_SYSCOMMAND and WM_CLOSE so that nothing is really sized or closed.
struct HookLog {
  std::vector<core_test::Seen> seen;
  // The return value decides what happens next: 0 lets the message go on to the host's own
  // handling, 1 ends it here. Only the two swallowed messages are logged, so an empty log means
  // that no sizing, maximising or closing was asked for.
  static intptr_t hook(intptr_t* value, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* log = reinterpret_cast<HookLog*>(*value);
    if (message != WM_SYSCOMMAND && message != WM_CLOSE) return 0;
    log->seen.push_back({message, wParam, lParam});
    return 1;
  }
  // The log's own address is the user value that hook() casts back, so the log must stay where it
  // is while it is attached.
  void attach(HostWindow& host) { host.setMessageHook(reinterpret_cast<const void*>(&hook), reinterpret_cast<intptr_t>(this)); }
};

class SizingBorder : public ::testing::Test {
 protected:
  // The thick frame style is what makes the window sizable, which the first test confirms through
  // sizeBox.
  SizingBorder() : host_(withCaptionButtons(0), WS_POPUP | WS_THICKFRAME) {}
  void SetUp() override {
    ASSERT_TRUE(host_.host);
    // With zero margins the content starts at the window's corner, so the zones can be hit with
    // plain client points such as (0, 100).
    host_.host->setMargins(0, 0, 0, 0, false);
    log_.attach(*host_.host);
  }
  TestHost host_;
  HookLog log_;
};

TEST_F(SizingBorder, ShowsTheCursorAndTakesMovesOnlyInTheZones) {
  HostWindow& host = *host_.host;
  ASSERT_EQ(host.sizeBox, 1);
  ControlPool pool;
  RecordingControl* hovered = pool.make(host_.parentArg(), 50, 50, 40, 40);
  // Set by hand, so that the move into the border has a hovered control to leave.
  host.hoveredControl = hovered->ref;

  // (1, 100) lies in the left border. Returning true means that the move is used up and goes to no
  // control.
  EXPECT_TRUE(sizingBorderCheck(host, WM_MOUSEMOVE, MAKELPARAM(1, 100)));
  EXPECT_EQ(host.sizingCursorShown, 1);
  // The hover has to end here: the control sees no further moves while the pointer is in the
  // border and would otherwise keep its hover look.
  EXPECT_EQ(host.hoveredControl, 0);
  EXPECT_TRUE(hovered->saw(XM_MOUSELEAVE));

  EXPECT_FALSE(sizingBorderCheck(host, WM_MOUSEMOVE, MAKELPARAM(100, 100)));
  EXPECT_EQ(host.sizingCursorShown, 0);
  // Moves only change the cursor; it takes a press to start sizing.
  EXPECT_TRUE(log_.seen.empty());
}

TEST_F(SizingBorder, APressStartsTheSystemSizingLoopForItsZone) {
  HostWindow& host = *host_.host;
  // An arbitrary non-zero mark, which shows that the press clears the field.
  host.pressTarget = 123;
  // The last pixel of the window at the bottom right, which is zone 8.
  EXPECT_TRUE(sizingBorderCheck(host, WM_LBUTTONDOWN, MAKELPARAM(299, 199)));
  ASSERT_EQ(log_.seen.size(), 1u);
  EXPECT_EQ(log_.seen[0].message, static_cast<UINT>(WM_SYSCOMMAND));
  // The command carries the zone in its low digits: SC_SIZE + 8 sizes from the bottom right
  // corner.
  EXPECT_EQ(log_.seen[0].wParam, static_cast<WPARAM>(SC_SIZE + 8));
  EXPECT_EQ(host.pressTarget, 0);
}

TEST_F(SizingBorder, NoZonesWithoutSizeBoxWhileMaximisedOrWhileAControlHoldsTheCapture) {
  HostWindow& host = *host_.host;
  // The same point serves each case, so the refusals below come from the window's state and not
  // from the place. The check at the end shows that the point answers again once the states are
  // undone.
  const LPARAM edge = MAKELPARAM(0, 100);

  host.sizeBox = 0;
  EXPECT_FALSE(sizingBorderCheck(host, WM_MOUSEMOVE, edge));
  host.sizeBox = 1;

  // Any value but zero counts as a capture; a press then belongs to the control that holds it,
  // even over the border.
  host.capturedControl = 1;
  EXPECT_FALSE(sizingBorderCheck(host, WM_LBUTTONDOWN, edge));
  host.capturedControl = 0;

  // The style bit is what the system reads as maximised; the window stays hidden.
  SetWindowLongPtrW(host.hwnd, GWL_STYLE, GetWindowLongPtrW(host.hwnd, GWL_STYLE) | WS_MAXIMIZE);
  EXPECT_FALSE(sizingBorderCheck(host, WM_MOUSEMOVE, edge));
  SetWindowLongPtrW(host.hwnd, GWL_STYLE, GetWindowLongPtrW(host.hwnd, GWL_STYLE) & ~WS_MAXIMIZE);

  EXPECT_TRUE(sizingBorderCheck(host, WM_MOUSEMOVE, edge));
  EXPECT_TRUE(log_.seen.empty());
}

// ---- Sizes ----

TEST(MinMaxInfo, AMaximisedWindowPutsItsMarginsOutsideTheWorkArea) {
  HostWindow host;
  // The right and bottom margins are stored as negative offsets, so these are insets of 15, 9, 17
  // and 23 pixels.
  host.contentMargins = {15, 9, -17, -23};
  MINMAXINFO info{};
  fillMinMaxInfo(host, WorkArea{40, 0, 1880, 1040}, info);
  // The window starts one pixel further out than its margin: 40 - 15 - 1 = 24 across and 0 - 9 - 1
  // = -10 down.
  EXPECT_EQ(info.ptMaxPosition.x, 40 - 16);
  EXPECT_EQ(info.ptMaxPosition.y, -10);
  // The margins of 15 + 17 and one pixel on either side make the 34. The height also gains 34,
  // from 9 + 23 + 2.
  EXPECT_EQ(info.ptMaxSize.x, 1880 + 34);
  EXPECT_EQ(info.ptMaxSize.y, 1040 + 34);
  EXPECT_EQ(info.ptMaxTrackSize.x, info.ptMaxSize.x);
  EXPECT_EQ(info.ptMaxTrackSize.y, info.ptMaxSize.y);
  // No caption buttons: the margins alone.
  EXPECT_EQ(info.ptMinTrackSize.x, 32);
  EXPECT_EQ(info.ptMinTrackSize.y, 32);
}

TEST(MinMaxInfo, TrackSizesRaiseTheMinimumAndReplaceTheMaximumOnlyWhenComplete) {
  HostWindow host;
  host.contentMargins = {5, 5, -5, -5};
  // Margins of 5 give a minimum of 10 x 10 and a maximum of 990 + 12 by 690 + 12. A minimum is
  // taken for each axis on its own and only when larger: 300 replaces 10, while 4 does not.
  const struct {
    SIZE minTrack, maxTrack;
    POINT minimum, maximum;
  } cases[] = {
      {{0, 0}, {0, 0}, {10, 10}, {1002, 702}},
      {{300, 0}, {800, 0}, {300, 10}, {1002, 702}},  // a maximum needs both values
      {{4, 200}, {800, 600}, {10, 200}, {800, 600}},
  };
  for (const auto& c : cases) {
    // One host serves all the cases, so both sizes are stored each time and nothing carries over
    // from the case before.
    host.minTrackSize = c.minTrack;
    host.maxTrackSize = c.maxTrack;
    MINMAXINFO info{};
    fillMinMaxInfo(host, WorkArea{0, 0, 990, 690}, info);
    EXPECT_EQ(info.ptMinTrackSize.x, c.minimum.x);
    EXPECT_EQ(info.ptMinTrackSize.y, c.minimum.y);
    EXPECT_EQ(info.ptMaxTrackSize.x, c.maximum.x);
    EXPECT_EQ(info.ptMaxTrackSize.y, c.maximum.y);
  }
}

TEST(MinimisedWindow, KeepsAtLeastItsMarginsAndCaptionHigh) {
  HostWindow host;
  host.contentMargins = {15, 9, -17, -23};
  host.captionHeight = 30;
  // Only 10 pixels high. The required height is 9 + 23 for the margins and 30 for the caption, 62
  // in all, and the rectangle grows downwards while its top stays.
  RECT low{-32000, -32000, -31840, -31990};
  keepMinimisedCaption(host, low);
  EXPECT_EQ(low.top, -32000);
  EXPECT_EQ(low.bottom - low.top, 62);
  // 100 is already more than 62, so the rectangle is left as it is.
  RECT high{0, 0, 160, 100};
  keepMinimisedCaption(host, high);
  EXPECT_EQ(high.bottom, 100);
}

// ---- Window shape ----

struct RegionCase {
  int diameter;
  int border;
  RECT windowBox;
  // A border takes one pixel from each side of the clip region but nothing from the window region,
  // so {10, 20, 110, 80} becomes {11, 21, 109, 79}.
  RECT clipBox;
  bool cornerInWindow;  // the content rectangle's top-left pixel
};

TEST(BuildRegions, SquareAndRoundedShapesWithAndWithoutBorder) {
  const RegionCase cases[] = {
      {0, 0, {10, 20, 110, 80}, {10, 20, 110, 80}, true},
      {0, 1, {10, 20, 110, 80}, {11, 21, 109, 79}, true},
      {12, 0, {10, 20, 110, 80}, {10, 20, 110, 80}, false},
      {12, 1, {10, 20, 110, 80}, {11, 21, 109, 79}, false},
  };
  for (const RegionCase& c : cases) {
    HostWindow host;
    host.contentRect = {10, 20, 110, 80};
    host.cornerDiameter = c.diameter;
    host.hasBorder = c.border;
    // The regions are derived from the rectangle, the diameter and the border flag, so all three
    // have to be set before this call.
    host.buildRegions();
    ASSERT_NE(host.windowRegion, nullptr);
    ASSERT_NE(host.clipRegion, nullptr);
    ASSERT_NE(host.clipRegionPlus, nullptr);
    RECT box{};
    // This reads the bounding box only, which rounding does not change; the corner pixel is tested
    // separately below to tell the shapes apart.
    GetRgnBox(host.windowRegion, &box);
    EXPECT_TRUE(EqualRect(&box, &c.windowBox)) << c.diameter << "/" << c.border << ": " << box.left << ","
                                                << box.top << "," << box.right << "," << box.bottom;
    GetRgnBox(host.clipRegion, &box);
    EXPECT_TRUE(EqualRect(&box, &c.clipBox)) << c.diameter << "/" << c.border << ": " << box.left << ","
                                              << box.top << "," << box.right << "," << box.bottom;
    EXPECT_EQ(PtInRegion(host.windowRegion, 10, 20) != 0, c.cornerInWindow) << c.diameter;
    EXPECT_TRUE(PtInRegion(host.windowRegion, 60, 50));
    // The right edge is exclusive: x = 109 is the last column that can be inside.
    EXPECT_FALSE(PtInRegion(host.windowRegion, 110, 50));
    // The GDI+ form has the same shape.
    BOOL inside = FALSE;
    Gdiplus::DllExports::GdipIsVisibleRegionPointI(host.clipRegionPlus, 60, 50, nullptr, &inside);
    EXPECT_TRUE(inside);
    Gdiplus::DllExports::GdipIsVisibleRegionPointI(host.clipRegionPlus, 10, 20, nullptr, &inside);
    // The corner pixel is outside the clip region for either of two reasons: rounding cuts it off,
    // or the border moves the region's start to (11, 21).
    EXPECT_EQ(inside != 0, c.cornerInWindow && !c.border);

    // Rebuilding replaces the regions (no leak of the old handles).
    const HRGN before = host.windowRegion;
    host.buildRegions();
    // GetRgnBox returns 0 for a handle that is no longer a region, which shows that the rebuild
    // deleted the old one.
    EXPECT_EQ(GetRgnBox(before, &box), 0);
  }
}

// ---- Caption buttons in a real window ----

class CaptionButtons : public ::testing::Test {
 protected:
  CaptionButtons()
      : host_(withCaptionButtons(Caption::Close | Caption::Maximize | Caption::Minimize),
              WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX) {}
  void SetUp() override {
    ASSERT_TRUE(host_.host);
    // Leaves 300 - 15 - 17 = 268 pixels of content width, the number on which the positions in the
    // tests below rest.
    host_.host->setMargins(15, 9, -17, -23, false);
    log_.attach(*host_.host);
  }
  SysButton* button(int kind) { return SysButton::fromRef(host_.host->captionButton(kind)); }
  // Flips only the style bit that IsZoomed reads. The window keeps its size, so a test must itself
  // trigger the layout or the message that makes a button look at the state again.
  void setMaximised(bool on) {
    const LONG_PTR style = GetWindowLongPtrW(host_.hwnd, GWL_STYLE);
    SetWindowLongPtrW(host_.hwnd, GWL_STYLE, on ? (style | WS_MAXIMIZE) : (style & ~WS_MAXIMIZE));
  }
  TestHost host_;
  HookLog log_;
};

TEST_F(CaptionButtons, AreLaidOutFromTheRightCloseFirst) {
  HostWindow& host = *host_.host;
  ASSERT_NE(host.captionButtonObjects, nullptr);
  ASSERT_EQ(host.captionButtonObjects->size(), 3u);
  SysButton* close = button(SysButtonKind::Close);
  SysButton* max = button(SysButtonKind::Maximize);
  SysButton* min = button(SysButtonKind::Minimize);
  ASSERT_TRUE(close && max && min);
  // A kind that was not asked for has no button, and its reference is 0.
  EXPECT_EQ(host.captionButton(SysButtonKind::Menu), 0);
  // Sizes from the theme's "size" entries.
  EXPECT_EQ(close->w, 33);
  // The widths 33, 28 and 28 are added up from the right, so each button starts where the next one
  // ends.
  EXPECT_EQ(close->h, 26);
  EXPECT_EQ(max->w, 28);
  EXPECT_EQ(min->w, 28);
  // A 300-pixel window less margins 15 and 17: 268 wide content.
  EXPECT_EQ(close->x, 269 - 33);
  // Starting from a right edge of 269, one more than the content width, the buttons begin at 236,
  // 208 and 180.
  EXPECT_EQ(max->x, 269 - 33 - 28);
  EXPECT_EQ(min->x, 269 - 33 - 28 - 28);
  for (SysButton* b : {close, max, min}) {
    EXPECT_EQ(b->y, 0);
    // Caption buttons stay out of the keyboard order: they neither take the focus nor stop the Tab
    // key.
    EXPECT_EQ(b->state & ControlState::CanFocus, 0u);
    EXPECT_EQ(b->tabStopFlag, 0);
    EXPECT_EQ(b->transitionIntervalMs, 25);
    EXPECT_EQ(b->typeNumber, kSysButtonType);
  }

  // The offset moves the whole row: the right edge goes from 269 to 265 and the top from 0 to 2.
  host.setCaptionButtonOffset(-4, 2, true);
  EXPECT_EQ(close->x, 265 - 33);
  EXPECT_EQ(min->y, 2);
}

TEST_F(CaptionButtons, TheMinimumWidthHoldsTheMarginsAndTheButtons) {
  HostWindow& host = *host_.host;
  host.captionHeight = 30;
  host.setCaptionButtonOffset(-4, 0, true);
  MINMAXINFO info{};
  fillMinMaxInfo(host, WorkArea{0, 0, 1920, 1040}, info);
  // Margins 32, buttons 33 + 28 + 28 and the 4 pixels by which the row is moved inwards add up to
  // 125. The height is the margins' 32 plus the caption's 30.
  EXPECT_EQ(info.ptMinTrackSize.x, 32 + 33 + 28 + 28 + 4);
  EXPECT_EQ(info.ptMinTrackSize.y, 32 + 30);
  // The window procedure answers WM_GETMINMAXINFO the same way.
  MINMAXINFO asked{};
  // Sent to the real window, so that the path through the window procedure is tested and not just
  // the function.
  SendMessageW(host.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked));
  EXPECT_EQ(asked.ptMinTrackSize.x, info.ptMinTrackSize.x);
  EXPECT_EQ(asked.ptMinTrackSize.y, info.ptMinTrackSize.y);
}

TEST_F(CaptionButtons, ClicksCloseMaximiseRestoreAndMinimise) {
  HostWindow& host = *host_.host;
  // The hook swallows the command, so the window does not really maximise. The style bit is set by
  // hand before the second click, which then has to ask for a restore instead.
  dispatchToControl(button(SysButtonKind::Maximize)->ref, XM_CLICK, 0, 0);
  setMaximised(true);
  dispatchToControl(button(SysButtonKind::Maximize)->ref, XM_CLICK, 0, 0);
  setMaximised(false);
  dispatchToControl(button(SysButtonKind::Minimize)->ref, XM_CLICK, 0, 0);
  dispatchToControl(button(SysButtonKind::Close)->ref, XM_CLICK, 0, 0);
  // Commands that are posted and not sent reach the hook only when the queue is emptied, so that
  // is done before counting.
  MSG msg;
  while (PeekMessageW(&msg, host.hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  ASSERT_EQ(log_.seen.size(), 4u);
  EXPECT_EQ(log_.seen[0].wParam, static_cast<WPARAM>(SC_MAXIMIZE));
  EXPECT_EQ(log_.seen[1].wParam, static_cast<WPARAM>(SC_RESTORE));
  EXPECT_EQ(log_.seen[2].wParam, static_cast<WPARAM>(SC_MINIMIZE));
  // The close button ends in WM_CLOSE, where the other clicks arrive as system commands.
  EXPECT_EQ(log_.seen[3].message, static_cast<UINT>(WM_CLOSE));
}

// Alpha of the button's surface and of the theme picture at a source area.
int alphaMismatches(const SysButton& b, int sourceX, int sourceY) {
  // The surface and the theme's picture are compared pixel by pixel over the button's size, by
  // alpha alone. The result is the number of differing pixels, so 0 means that the button shows
  // this part of the picture.
  auto* picture = reinterpret_cast<Gdiplus::GpBitmap*>(helper::getThemeImage(ChromeEnvironment::theme, 1));
  int mismatches = 0;
  const auto* pixels = static_cast<const uint32_t*>(b.bits);
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      Gdiplus::ARGB expected = 0;
      Gdiplus::DllExports::GdipBitmapGetPixel(picture, sourceX + x, sourceY + y, &expected);
      // The surface is read as rows of b.w 32-bit pixels from the top down, with alpha in the
      // highest byte.
      const int surfaceAlpha = static_cast<int>(pixels[y * b.w + x] >> 24);
      const int themeAlpha = static_cast<int>(expected >> 24);
      // A difference of up to 2 levels is accepted, so small rounding in the drawing does not
      // count.
      mismatches += std::abs(surfaceAlpha - themeAlpha) > 2;
    }
  }
  return mismatches;
}

TEST_F(CaptionButtons, TheMaximiseButtonShowsRestoreWhileTheWindowIsMaximised) {
  HostWindow& host = *host_.host;
  SysButton* max = button(SysButtonKind::Maximize);
  ASSERT_TRUE(max && max->bits);
  // "SysButton.Max" normal is drawn from (0, 26), "SysButton.Restore" from (89, 78).
  EXPECT_EQ(alphaMismatches(*max, 0, 26), 0);
  // Proves that the two theme areas really differ; without it, a match with either would say
  // nothing about which state is shown.
  EXPECT_GT(alphaMismatches(*max, 89, 78), 0);

  setMaximised(true);
  // The style bit alone brings no size change, so the layout is called to make the button draw
  // itself for the new state.
  host.layoutCaption();
  EXPECT_EQ(alphaMismatches(*max, 89, 78), 0);
  // The element name is chosen from the window's state at the time of the call, for the same kind
  // of button.
  EXPECT_STREQ(sysButtonElement(SysButtonKind::Maximize, host.hwnd), "SysButton.Restore");

  // A size change of the window (a caption double click, the system menu)
  // reaches the buttons as XM_PARENTRESIZED.
  setMaximised(false);
  dispatchToControl(max->ref, XM_PARENTRESIZED, 0, 0);
  EXPECT_EQ(alphaMismatches(*max, 0, 26), 0);
}

TEST_F(CaptionButtons, ACaptionDoubleClickMaximisesAndTheButtonFollowsTheWindowState) {
  HostWindow& host = *host_.host;
  host.captionHeight = 30;
  host.releaseDrawing();
  SysButton* max = button(SysButtonKind::Maximize);
  SysButton* close = button(SysButtonKind::Close);
  ASSERT_TRUE(max && close);
  // Taken before the window grows and compared after both double clicks, so the test does not
  // depend on the button's exact place.
  const int closeGap = 268 - close->right;

  // An empty point of the caption band: no control there.
  SendMessageW(host.hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(60, 15));
  // The rest of the test needs a truly maximised window, hence the assertion that ends it here.
  ASSERT_TRUE(IsZoomed(host.hwnd));
  EXPECT_EQ(alphaMismatches(*max, 89, 78), 0);
  // The buttons keep their distance to the right edge of the larger window.
  const int width = host.contentRect.right - host.contentRect.left;
  EXPECT_GT(width, 268);
  EXPECT_EQ(width - close->right, closeGap);

  // The same client point still lies in the caption band when the window is maximised, so the
  // second double click restores it.
  SendMessageW(host.hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(60, 15));
  EXPECT_FALSE(IsZoomed(host.hwnd));
  EXPECT_EQ(alphaMismatches(*max, 0, 26), 0);
  EXPECT_EQ(268 - close->right, closeGap);
  // Hidden first: destroying a shown window is slow without a window manager.
  ShowWindow(host.hwnd, SW_HIDE);
}

TEST_F(CaptionButtons, APressShowsDownAtOnceAndHoverFades) {
  SysButton* close = button(SysButtonKind::Close);
  ASSERT_TRUE(close);
  dispatchToControl(close->ref, XM_MOUSEENTER, 0, 0);
  // Entering with the mouse sets up a fade of 8 frames; the press below cuts it to 0, so that the
  // pressed picture is there without delay.
  EXPECT_EQ(close->transitionFrameCount, 8);
  dispatchToControl(close->ref, WM_LBUTTONDOWN, 1, 0);
  EXPECT_EQ(close->transitionFrameCount, 0);
  // "down" of the close button is drawn from (68, 0).
  EXPECT_EQ(alphaMismatches(*close, 68, 0), 0);
  dispatchToControl(close->ref, WM_LBUTTONUP, 1, 0);
  EXPECT_EQ(close->transitionFrameCount, 0);
  // After the release the button shows the area at (34, 0), again without a fade, and no longer
  // the pressed one at (68, 0).
  EXPECT_EQ(alphaMismatches(*close, 34, 0), 0);
}

TEST_F(CaptionButtons, StyleChangesNeverBringBackASystemFrame) {
  const HWND hwnd = host_.hwnd;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. The window strips both while the style is
  // being set, so reading it back finds neither.
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_CAPTION);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & (WS_DLGFRAME | WS_BORDER), 0);
}

}  // namespace
