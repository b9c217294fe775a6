// A host window's caption icon (an ImageBox) and title (a Label): made when
// the window is attached, following the window's icon and text, and closing
// the window on a double click on the icon.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ControlClasses.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/Label.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/Input.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// A 16 x 16 icon of one opaque colour.
HICON solidIcon(uint32_t colour) {
  HBITMAP colourBitmap = testing_support::dibSection(16, 16, {colour});
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  // TRUE makes it an icon rather than a cursor, so the two hotspot values after it are ignored.
  ICONINFO icon{TRUE, 0, 0, mask, colourBitmap};
  HICON made = CreateIconIndirect(&icon);
  // CreateIconIndirect copies both bitmaps, so they are deleted here. The icon itself belongs to
  // the caller, who frees it with DestroyIcon.
  DeleteObject(colourBitmap);
  DeleteObject(mask);
  return made;
}

class CaptionControls : public ::testing::Test {
 protected:
  // Runs once for the suite, so the control classes are in place before attachWindow makes the
  // icon and title.
  static void SetUpTestSuite() {
    installControlClasses();
    registerControlClasses();
  }
  void SetUp() override {
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
    red_ = solidIcon(0xFFFF0000);
    blue_ = solidIcon(0xFF0000FF);
    window_ = core_test::makePopup(WS_POPUP | WS_MAXIMIZEBOX);
    SetWindowTextW(window_, L"标题");
    // Icon and text are set before the window is attached, so the first checks show that attaching
    // picks up what the window already has.
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(red_));
    host_ = HostWindow::make();
  }
  void TearDown() override {
    // The double-click test has already destroyed the window by this point, hence the check.
    if (IsWindow(window_)) DestroyWindow(window_);
    // The host is released through its method table rather than with delete. The icons go last,
    // because WM_SETICON does not copy them and the window uses the handles until it is destroyed.
    host_->header.methods->release(host_);
    DestroyIcon(red_);
    DestroyIcon(blue_);
  }

  HICON red_ = nullptr;
  HICON blue_ = nullptr;
  HWND window_ = nullptr;
  HostWindow* host_ = nullptr;
};

TEST_F(CaptionControls, AttachingMakesTheIconAndTitleThatFollowTheWindow) {
  // Default options make both parts: captionButton(1) is the icon and captionButton(2) the title.
  ASSERT_EQ(host_->attachWindow(window_, {}), 1);
  auto* icon = static_cast<ImageBox*>(Control::fromRef(host_->captionButton(1)));
  auto* title = static_cast<Label*>(Control::fromRef(host_->captionButton(2)));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(icon->typeNumber, number(TypeNumber::ImageBox));
  EXPECT_EQ(title->typeNumber, number(TypeNumber::Label));
  EXPECT_EQ(icon->w, 16);
  EXPECT_EQ(icon->h, 16);
  EXPECT_EQ(icon->focusable(std::nullopt), 0);
  EXPECT_EQ(icon->tabStop(std::nullopt), 0);
  EXPECT_EQ(controls_test::pixelAt(*icon, 8, 8), 0xFFFF0000u) << "the window's small icon";
  EXPECT_EQ(std::string(title->text(std::nullopt)), testing_support::ansi936(u8"标题"));
  // Places the two controls before their positions are compared. An icon at x 0 with width 16 ends
  // at column 15, so the title has to start at 16 or later.
  host_->layoutCaption();
  EXPECT_GT(title->x, icon->x + icon->w - 1) << "the title starts after the icon";

  // The text change is handled before SetWindowTextW returns, so the label can be read at once
  // without pumping messages.
  SetWindowTextW(window_, L"新标题");
  EXPECT_EQ(std::string(title->text(std::nullopt)), testing_support::ansi936(u8"新标题"));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(blue_));
  EXPECT_EQ(controls_test::pixelAt(*icon, 8, 8), 0xFF0000FFu);
}

TEST_F(CaptionControls, OnlyTheCaptionBitsAskedForAreMade) {
  AttachOptions options;
  options.captionButtons = Caption::Title;  // the wizard's caption
  ASSERT_EQ(host_->attachWindow(window_, options), 1);
  // A zero reference means the part was not made.
  EXPECT_EQ(host_->captionButton(1), 0);
  EXPECT_NE(host_->captionButton(2), 0);
}

TEST_F(CaptionControls, ADoubleClickOnTheIconClosesTheWindow) {
  ASSERT_EQ(host_->attachWindow(window_, {}), 1);
  host_->showWindowAnimated(nullptr, 0);
  const Control* icon = Control::fromRef(host_->captionButton(1));
  ASSERT_NE(icon, nullptr);
  // Makes sure the icon's top lies within the caption band, so that the press sent below lands on
  // the caption.
  ASSERT_GT(host_->captionHeight, icon->absTop) << "the theme gives the caption band its height";
  // Four pixels into the 16 x 16 icon, in client coordinates as the mouse message expects.
  const LPARAM at = MAKELPARAM(icon->absLeft + 4, icon->absTop + 4);
  // The second press of a double click (the first press would start the
  // system's move loop, which waits for the real button).
  SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  // The window may be closed by a posted message, so the queue is emptied before looking whether
  // it still exists.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(IsWindow(window_));
}

}  // namespace
