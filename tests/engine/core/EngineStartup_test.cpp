#include "engine/core/EngineStartup.h"

#include <gtest/gtest.h>
// clang-format off
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <cstring>

#include "tests/support/TestSupport.h"

using engine::classifyWindowsVersion;

namespace {

// The product type uses the Windows values: 1 is a workstation, 2 a domain controller and 3 a
// server. In the table, 2 gives the same result as 3 for version 6.1.
struct VersionCase {
  uint32_t major, minor, productType;
  bool is64;
  float expected;
};

// Results are compared as exact floats, so a computed 11 + 2 / 10 + 0.01 must round to the same
// float as the literal 11.21f. The 64-bit flag decides the result only for 5.2 servers: 5.0 with
// it, 5.01 without.
const VersionCase kVersions[] = {
    {5, 0, 1, false, 0.0f},     // Windows 2000: not classified
    {5, 1, 1, false, 5.0f},     // XP
    {5, 1, 3, false, 5.0f},
    {5, 2, 1, false, 5.0f},     // XP x64
    {5, 2, 3, true, 5.0f},      // Server 2003 on a 64-bit processor
    {5, 2, 3, false, 5.01f},    // Server 2003
    {5, 3, 1, false, 0.0f},
    {6, 0, 1, false, 6.0f},     // Vista
    {6, 0, 3, false, 6.11f},
    {6, 1, 1, false, 6.1f},     // 7
    {6, 1, 2, false, 6.11f},
    {6, 2, 1, false, 6.2f},
    {6, 2, 3, false, 6.31f},
    {6, 3, 1, false, 6.3f},
    {6, 3, 3, false, 6.31f},
    {6, 4, 1, false, 6.4f},
    {6, 4, 3, false, 6.31f},
    {10, 0, 1, true, 6.4f},     // Windows 10 workstation
    {10, 0, 3, true, 6.31f},    // Server 2016
    {11, 2, 1, false, 11.2f},   // any other: major + minor / 10
    {11, 2, 3, false, 11.21f},  // ... + 0.01 for servers
    {6, 5, 1, false, 6.5f},
    {0x1000A, 0x20000, 1, false, 6.4f},  // only the low 16 bits count (10.0)
};

TEST(EngineStartup, ClassifiesEveryVersionOfTheTable) {
  for (const VersionCase& c : kVersions) {
    EXPECT_EQ(classifyWindowsVersion(c.major, c.minor, c.productType, c.is64), c.expected)
        << c.major << "." << c.minor << " type " << c.productType;
  }
}

TEST(EngineStartup, TahomaCaptionFontBecomesSongTi) {
  NONCLIENTMETRICSA metrics{};
  strcpy(metrics.lfCaptionFont.lfFaceName, "Tahoma");
  strcpy(metrics.lfMenuFont.lfFaceName, "Segoe UI");
  strcpy(metrics.lfMessageFont.lfFaceName, "tahoma");
  // The second argument selects the font: 1 the menu, 2 the caption, 3 the message font. The face
  // name is in code page 936 bytes, as the metrics are the ANSI structure.
  EXPECT_EQ(engine::pickSystemFontFace(metrics, 2), testing_support::ansi936(u8"宋体"));
  EXPECT_EQ(engine::pickSystemFontFace(metrics, 1), "Segoe UI");
  // The replacement is exact and case-sensitive.
  EXPECT_EQ(engine::pickSystemFontFace(metrics, 3), "tahoma");
}

TEST(EngineStartup, CentresInTheWorkAreaWhereverItStarts) {
  // An area is left, top, width and height, not right and bottom. With the taskbar on the left, x
  // = 60 + (1860 - 716) / 2 = 632; reading 1860 as a right edge would give 602. A window larger
  // than the area gets a negative offset: (800 - 1000) / 2 = -100.
  struct Case {
    engine::WorkArea area;
    int w, h;
    LONG x, y;
  } cases[] = {
      {{0, 0, 1920, 1040}, 716, 500, 602, 270},
      {{60, 0, 1860, 1080}, 716, 500, 632, 290},  // taskbar on the left
      {{0, 40, 1920, 1040}, 716, 500, 602, 310},  // taskbar at the top
      {{0, 0, 800, 600}, 1000, 700, -100, -50},
      {{0, 0, 0, 0}, 380, 250, -190, -125},       // work area unreadable
  };
  for (const Case& c : cases) {
    POINT p = engine::centredPosition(c.area, c.w, c.h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

class HostWindowCreation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::startEngine(); }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
  }
  // A null handle is returned but not kept, so TearDown destroys only windows that were really
  // made.
  HWND make(const engine::HostWindowOptions& o) {
    HWND w = engine::createHostWindow(o);
    if (w) windows_.push_back(w);
    return w;
  }
  std::vector<HWND> windows_;
};

TEST_F(HostWindowCreation, DefaultSizeIs380By250AndCentred) {
  HWND w = make({});
  ASSERT_TRUE(w);
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 380);
  EXPECT_EQ(r.bottom - r.top, 250);
  // The expected place is worked out from the current work area, so the test does not depend on
  // the screen it runs on.
  POINT expected = engine::centredPosition(engine::getWorkArea(), 380, 250);
  EXPECT_EQ(r.left, expected.x);
  EXPECT_EQ(r.top, expected.y);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  EXPECT_STREQ(cls, L"Zo_ZizizaVI");
}

TEST_F(HostWindowCreation, StylesFollowTheOptions) {
  engine::HostWindowOptions o;
  o.style = WS_POPUP;
  o.sizeBox = true;
  HWND w = make(o);
  ASSERT_TRUE(w);
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_THICKFRAME);  // added to a given style too
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  engine::HostWindowOptions hidden;
  hidden.showInTaskbar = false;
  HWND t = make(hidden);
  LONG ex = GetWindowLongW(t, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  // No style was given here, so this is the default one: it has a maximize box but no sizing
  // frame.
  LONG plain = GetWindowLongW(t, GWL_STYLE);
  EXPECT_FALSE(plain & WS_THICKFRAME);
  EXPECT_TRUE(plain & WS_MAXIMIZEBOX);

  engine::HostWindowOptions owned;
  owned.ownedStyle = true;
  HWND p = make(owned);
  EXPECT_FALSE(GetWindowLongW(p, GWL_EXSTYLE) & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW));
}

TEST_F(HostWindowCreation, UnknownClassFallsBackToTheHostClassAndTitleIsConverted) {
  engine::HostWindowOptions o;
  o.className = "NoSuchClassAnywhere";
  o.title = testing_support::ansi936(u8"安装向导");
  o.size = SIZE{716, 500};
  HWND w = make(o);
  ASSERT_TRUE(w);
  wchar_t cls[64] = {}, title[64] = {};
  GetClassNameW(w, cls, 64);
  GetWindowTextW(w, title, 64);
  EXPECT_STREQ(cls, L"Zo_ZizizaVI");
  EXPECT_STREQ(title, L"\u5b89\u88c5\u5411\u5bfc");
}

TEST_F(HostWindowCreation, TextToAtomFindsOrAdds) {
  ATOM a = engine::textToAtom("SysButton.Close_normal_rectF");
  EXPECT_NE(a, 0);
  EXPECT_EQ(engine::textToAtom("SysButton.Close_normal_rectF"), a);
  EXPECT_NE(engine::textToAtom("SysButton.Close_down_rectF"), a);
}

TEST_F(HostWindowCreation, InitEngineWithOnlyAFontSizeKeepsFamilyAndStyle) {
  namespace gp = Gdiplus::DllExports;
  engine::EngineGlobals& g = engine::globals();
  ASSERT_TRUE(g.defaultFont) << "the CJK font should stand in for the default family";
  // GdipGetFamily hands out a new family object that the caller must delete, so the name is copied
  // into a string first.
  auto familyOf = [](Gdiplus::GpFont* font) {
    Gdiplus::GpFontFamily* fam = nullptr;
    gp::GdipGetFamily(font, &fam);
    WCHAR name[LF_FACESIZE] = {};
    gp::GdipGetFamilyName(fam, name, 0);
    gp::GdipDeleteFontFamily(fam);
    return std::wstring(name);
  };
  // Family and style are saved as values because initEngine may replace the font; g is a
  // reference, so later reads of g.defaultFont see the new one.
  const std::wstring before = familyOf(g.defaultFont);
  INT styleBefore = -1;
  gp::GdipGetFontStyle(g.defaultFont, &styleBefore);

  engine::InitEngineOptions o;
  o.fontSize = 21;
  engine::initEngine(o);

  Gdiplus::REAL size = 0;
  gp::GdipGetFontSize(g.defaultFont, &size);
  INT style = -1;
  gp::GdipGetFontStyle(g.defaultFont, &style);
  EXPECT_EQ(size, 21.0f);
  EXPECT_EQ(style, styleBefore);
  EXPECT_EQ(familyOf(g.defaultFont), before);
  // Starts as a different unit from the expected one, so a call that writes nothing makes the
  // check fail.
  Gdiplus::Unit unit = Gdiplus::UnitPixel;
  gp::GdipGetFontUnit(g.defaultFont, &unit);
  EXPECT_EQ(unit, Gdiplus::UnitWorld);
}

}  // namespace

namespace {

TEST(AppIcons, StartEngineLoadsBothSizesAndNewWindowsCarryThem) {
  // This test does not use the fixture, so it starts the engine itself and also works when run
  // alone.
  engine::startEngine();
  const engine::EngineGlobals& g = engine::globals();
  ASSERT_TRUE(g.smallIcon);
  ASSERT_TRUE(g.largeIcon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(g.smallIcon, &info));
  BITMAP bm{};
  // A monochrome icon has no colour bitmap, and its mask has the same width. GetIconInfo creates
  // both bitmaps for the caller, hence the two deletions below.
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  HWND w = engine::createHostWindow({});
  // The handles themselves must match: windows carry the icons held in the globals, not copies.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_SMALL, 0)), g.smallIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0)), g.largeIcon);
  DestroyWindow(w);
}

// A window that takes its icons when shown has none until it handles its
// messages; one of another class cannot take them later and gets them at once.
TEST(AppIcons, AWindowMadeToTakeThemWhenShownGetsThemFromItsFirstMessages) {
  engine::startEngine();
  const engine::EngineGlobals& g = engine::globals();
  engine::HostWindowOptions later;
  later.iconsWhenShown = true;
  HWND w = engine::createHostWindow(later);
  ASSERT_TRUE(w);
  EXPECT_EQ(SendMessageW(w, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);
  MSG msg{};
  while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_SMALL, 0)), g.smallIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0)), g.largeIcon);
  DestroyWindow(w);

  WNDCLASSEXW plain{};
  plain.cbSize = sizeof plain;
  plain.lpfnWndProc = &DefWindowProcW;
  plain.hInstance = GetModuleHandleW(nullptr);
  plain.lpszClassName = L"AppIconsPlainClass";
  ASSERT_TRUE(RegisterClassExW(&plain));
  later.className = "AppIconsPlainClass";
  HWND other = engine::createHostWindow(later);
  ASSERT_TRUE(other);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(other, WM_GETICON, ICON_BIG, 0)), g.largeIcon);
  DestroyWindow(other);
  UnregisterClassW(L"AppIconsPlainClass", GetModuleHandleW(nullptr));
}

}  // namespace
