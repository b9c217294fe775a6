// The gallery's sheet from its description (gallery/sheet.xml) looks the same
// as the sheet made in code (gallery/Sheet.cpp): control by control, every
// pixel of every control's surface is equal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ControlClasses.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/HostWindow.h"
#include "engine/core/WindowDescription.h"
#include "engine/services/TextConvert.h"
#include "gallery/Sheet.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// Registers the control classes once, ahead of the tests, because a description names its controls
// by class and can make only those that are known. The base set-up runs first.
class SheetEnvironment : public controls_test::ControlsEnvironment {
 public:
  void SetUp() override {
    controls_test::ControlsEnvironment::SetUp();
    installControlClasses();
    registerControlClasses();
  }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SheetEnvironment);

// A window like the gallery's: 716 x 500, white, no margins.
struct SheetWindow {
  HWND hwnd = core_test::makePopup(WS_POPUP, 716, 500);
  HostWindow* host = HostWindow::make();
  // Controls this fixture has to release. buildSheet fills the list for the coded window; the
  // described window leaves it empty, as controls from a description are freed with their window.
  std::vector<Control*> made;

  SheetWindow() {
    AttachOptions attach;
    attach.backgroundColor = 0xFFFFFF;
    if (hwnd && host && host->attachWindow(hwnd, attach)) host->setMargins(0, 0, 0, 0, false);
  }
  // Controls go first, while their window and host still exist, then the window, and the host
  // last. IsWindow covers a window that is already gone.
  ~SheetWindow() {
    for (Control* c : made) c->header.methods->release(c);
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    if (host) host->header.methods->release(host);
  }
};

// Every control of the window, depth first in child-list order, without the
// window's own caption buttons.
void collect(ControlRef first, std::vector<Control*>& out) {
  for (Control* c = Control::fromRef(first); c; c = Control::fromRef(c->nextSibling)) {
    // Skipping here also leaves out whatever hangs below such a button, since the descent comes
    // after it.
    if (c->typeNumber == number(TypeNumber::SysButton)) continue;
    out.push_back(c);
    // A control comes before its children in both lists, so index i means the same place in both
    // trees.
    collect(c->firstChild, out);
  }
}

}  // namespace

TEST(GallerySheet, DescriptionLooksLikeTheCodedSheet) {
  SheetWindow coded;
  SheetWindow described;
  ASSERT_TRUE(coded.host && described.host);
  gallery::buildSheet(reinterpret_cast<intptr_t>(coded.hwnd), coded.made);
  // Three folders up from the test program, then down to dist\x64; the loader takes a narrow path,
  // hence the conversion.
  const std::string path = wideZToAnsi((testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\sheet.xml").c_str());
  ASSERT_EQ(loadControlsFromDescriptionFile(*described.host, path.c_str()), 1) << path;

  std::vector<Control*> a, b;
  collect(coded.host->firstChild, a);
  collect(described.host->firstChild, b);
  ASSERT_EQ(a.size(), b.size());
  // Keeps two empty or nearly empty sheets from passing as equal.
  ASSERT_GT(a.size(), 20u);
  for (size_t i = 0; i < a.size(); ++i) {
    const Control& x = *a[i];
    const Control& y = *b[i];
    SCOPED_TRACE(std::string(x.classNameText.get() ? x.classNameText.get() : "?") + " #" + std::to_string(i));
    ASSERT_EQ(x.typeNumber, y.typeNumber);
    ASSERT_EQ((std::array<int, 4>{x.absLeft, x.absTop, x.w, x.h}), (std::array<int, 4>{y.absLeft, y.absTop, y.w, y.h}));
    EXPECT_EQ(x.state & (ControlState::Disabled | ControlState::Hidden),
              y.state & (ControlState::Disabled | ControlState::Hidden));
    // Lacking a surface is fine as long as both lack it; there are no pixels to compare then.
    if (!x.bits || !y.bits) {
      EXPECT_EQ(x.bits == nullptr, y.bits == nullptr);
      continue;
    }
    // The surface's own size: a page has a 1 x 1 one.
    BITMAP surface{};
    BITMAP other{};
    ASSERT_TRUE(GetObjectW(x.memBitmap, sizeof surface, &surface));
    ASSERT_TRUE(GetObjectW(y.memBitmap, sizeof other, &other));
    // These must stop the test on a mismatch: the loops below use the first surface's size to
    // index both.
    ASSERT_EQ(surface.bmWidth, other.bmWidth);
    ASSERT_EQ(surface.bmHeight, other.bmHeight);
    // A pixel is one 32-bit word and rows follow without padding, so row * width + col finds it.
    const auto* p = static_cast<const uint32_t*>(x.bits);
    const auto* q = static_cast<const uint32_t*>(y.bits);
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int row = 0; row < surface.bmHeight; ++row) {
      for (int col = 0; col < surface.bmWidth; ++col) {
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(surface.bmWidth) + static_cast<size_t>(col);
        if (p[at] == q[at]) continue;
        // True only for the first difference. The scan goes row by row, so that is the topmost
        // one, and the leftmost in its row.
        if (!differing++) {
          firstX = col;
          firstY = row;
        }
      }
    }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
  }
}
