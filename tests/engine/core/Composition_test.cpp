// The rendering pipeline: controls drawn into their surfaces, composed into a
// real engine window's back buffer in z-order, shown, and cross-faded.
// Pixels are read back from the back buffer (or the window) and compared.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/Composition.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/Surface.h"
#include "engine/services/Drawing.h"
#include "tests/engine/core/CoreTestSupport.h"

using engine::ArgbColor;
using engine::Control;
using engine::ControlRef;
using engine::HostWindow;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Passed to setMargins as 8, 8, -8, -8, so a content coordinate is the client coordinate minus 8.
// In a 300 x 200 client area the content runs from 8 to 292 across and from 8 to 192 down.
constexpr int kMargin = 8;
constexpr int kPageType = 19;
// These four are fully opaque, so their premultiplied form is the same number and a pixel read
// back can be compared with them exactly.
constexpr ArgbColor kRed = 0xFFFF0000;
constexpr ArgbColor kGreen = 0xFF00FF00;
constexpr ArgbColor kBlue = 0xFF0000FF;
constexpr ArgbColor kWhite = 0xFFFFFFFF;

// A control that paints itself in one solid colour and notes what reached it.
struct SolidControl : Control {
  // Setting this paints nothing by itself; the new colour shows at the control's next paint, so
  // the tests assign it and then call redraw.
  ArgbColor colour = kRed;
  // Has to be set before disabled(1) is called, because the answer is given while that call runs
  // and is kept in drawsOwnDisabled.
  LRESULT disabledAnswer = 0;
  // With 1 the control claims a transition frame as its own and the engine leaves out its
  // cross-fade; with 0 the engine blends the two pictures.
  LRESULT frameAnswer = 0;
  std::vector<UINT> seen;
  // Holds the arguments of XM_REPAINT alone. WM_PAINT adds nothing here, which lets a test tell a
  // whole-window repaint pass from an ordinary redraw.
  std::vector<std::pair<WPARAM, LPARAM>> repaints;
  // A copy of the structure, taken while the message is handled, so that a test can look at it
  // after the tick has returned.
  engine::TransitionFrame lastFrame;
  int drawn = 0;  // paints that reached the surface

  [[nodiscard]] int count(UINT message) const {
    int n = 0;
    for (UINT m : seen) n += m == message ? 1 : 0;
    return n;
  }
};

// Notes every message that reaches a live control before acting on it, so count() also sees
// messages answered with a plain 0. Both paint messages share one path, which keeps the drawing
// identical however the repaint was asked for.
LRESULT solidHandle(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* c = static_cast<SolidControl*>(Control::fromRef(ref));
  if (!c) return 0;
  c->seen.push_back(message);
  if (message == WM_PAINT || message == engine::XM_REPAINT) {
    if (message == engine::XM_REPAINT) c->repaints.emplace_back(wParam, lParam);
    engine::PaintContext context;
    engine::RectF rect;
    // When beginPaint returns false there is nothing to draw into, so the count stays as it was
    // and endPaint is not called. Paints put off for a control out of view are recognised by this
    // unchanged count.
    if (engine::beginPaint(ref, context, rect, false)) {
      ++c->drawn;
      // Fills the whole control even for a partial repaint; the clip of the context limits the
      // result to the part being repainted.
      engine::fillRect(context.graphics, context.whole, c->colour);
      engine::endPaint(ref, context);
    }
    return 0;
  }
  if (message == engine::XM_ENABLECHANGED) return c->disabledAnswer;
  if (message == engine::XM_TRANSITIONFRAME) {
    // The pointer travels in lParam and is checked first, so a frame message without a structure
    // leaves the last copy in place.
    if (lParam) c->lastFrame = *reinterpret_cast<const engine::TransitionFrame*>(lParam);
    return c->frameAnswer;
  }
  return 0;
}

// The order matters: WM_DESTROY is dispatched by ref and needs the ref to resolve still, and the
// ref must be gone from the live table before the memory is freed, or a later lookup would reach a
// deleted object.
void releaseSolid(void* object) noexcept {
  auto* c = static_cast<SolidControl*>(object);
  if (c->isValid()) engine::dispatchToControl(c->ref, WM_DESTROY, 0, 0);
  engine::unregisterLiveRef(c->ref);
  delete c;
}

// Starts from the engine's own table and replaces just two entries, so everything else behaves as
// in a plain control. The static is built once and outlives the controls, which keep a pointer
// into it.
const engine::ControlMethods& solidMethods() {
  static const engine::ControlMethods table = [] {
    engine::ControlMethods t = engine::controlMethods();
    t.object.release = &releaseSolid;
    t.handleMessage = &solidHandle;
    return t;
  }();
  return table;
}

// An engine window with content margins of 8 over an opaque white
// background, ready for composing; the controls it made are freed with it.
struct Window {
  core_test::TestHost test;
  std::vector<SolidControl*> controls;

  // The tests pass -1 for a non-layered window; the default is a layered one at full opacity.
  explicit Window(int alpha = 255) : test(options(alpha)) {
    host().setMargins(kMargin, kMargin, -kMargin, -kMargin, false);
    fillBackground(kWhite);
    // Set directly instead of through presentWindow, so that controls are composed into the back
    // buffer while the window itself stays hidden.
    host().ready = 1;
  }
  // This body runs before the members are destroyed, so the controls are released while the host
  // and its window still exist.
  ~Window() {
    if (IsWindowVisible(test.hwnd)) ShowWindow(test.hwnd, SW_HIDE);  // destroying a shown window is slow
    for (SolidControl* c : controls) c->header.methods->release(c);
  }

  static engine::AttachOptions options(int alpha) {
    engine::AttachOptions o;
    o.alpha = alpha;
    o.captionButtons = 0;
    return o;
  }

  HostWindow& host() { return *test.host; }

  // Both bitmaps are filled: composing copies the background in beneath the controls, and the back
  // buffer has to start from the same colour where nothing has been composed yet.
  void fillBackground(ArgbColor colour) {
    fill(host().backgroundBitmap, colour);
    fill(host().backBitmap, colour);
  }

  static void fill(HBITMAP bitmap, ArgbColor colour) {
    DIBSECTION section{};
    // GetObjectW returns the full DIBSECTION size only for a DIB section. For another kind of
    // bitmap it returns less, and there would be no pixel memory to write to.
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    auto* p = static_cast<uint32_t*>(section.dsBm.bmBits);
    // Treats the pixels as one run of 32-bit values, which holds because rows of 32-bit pixels
    // need no padding. A 300 x 200 bitmap gives 60000 of them; abs keeps the count positive for a
    // negative height.
    for (long i = 0, n = section.dsBm.bmWidth * std::abs(section.dsBm.bmHeight); i < n; ++i) p[i] = colour;
  }

  // The method table and the colour are set before createControl, since a control in view is
  // already painted when that call returns. The Window keeps the pointer and releases it in its
  // destructor; callers must not delete it.
  SolidControl* make(intptr_t parent, int x, int y, int w, int h, ArgbColor colour,
                     const engine::CreateOptions& createOptions = {}, int type = 2) {
    auto* c = new SolidControl;
    c->header.methods = &solidMethods().object;
    c->colour = colour;
    controls.push_back(c);
    engine::createControl(c, parent, x, y, w, h, type, "Solid", createOptions);
    return c;
  }
  SolidControl* make(int x, int y, int w, int h, ArgbColor colour, const engine::CreateOptions& createOptions = {},
                     int type = 2) {
    return make(test.parentArg(), x, y, w, h, colour, createOptions, type);
  }

  // A back-buffer pixel in client coordinates, 0xAARRGGBB premultiplied.
  uint32_t pixel(int x, int y) { return pixelOf(host().backBitmap, x, y); }
  // The same in content coordinates (where top-level controls are placed).
  uint32_t contentPixel(int x, int y) { return pixel(x + kMargin, y + kMargin); }

  static uint32_t pixelOf(HBITMAP bitmap, int x, int y) {
    // GDI may still hold drawing calls in its batch; without the flush, reading the bitmap memory
    // directly could return pixels from before them.
    GdiFlush();
    DIBSECTION section{};
    // The value returned on failure equals none of the test colours, so a bitmap that cannot be
    // read fails the comparison instead of passing by chance.
    if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) return 0xDEADBEEF;
    const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) + static_cast<size_t>(y) * section.dsBm.bmWidthBytes;
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

// Shifts the wanted byte down and masks it: for 0xFF00FF00 a shift of 8 gives 255 and a shift of
// 16 gives 0.
int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
int alphaOf(uint32_t p) { return channel(p, 24); }
int redOf(uint32_t p) { return channel(p, 16); }
int greenOf(uint32_t p) { return channel(p, 8); }
int blueOf(uint32_t p) { return channel(p, 0); }

// Advances a transition by one frame by calling the timer procedure directly, with the timer id
// the engine uses, the ref plus 1. Frames then come exactly when a test asks for them, independent
// of real time.
void tick(const Control& c) { engine::transitionTick(c.hwnd, WM_TIMER, static_cast<UINT_PTR>(c.ref) + 1, 0); }

// The frame count and easing must be in place before redraw, which is the call that starts the
// fade from the picture shown so far to the new colour.
void startTransition(SolidControl& c, ArgbColor to, int frames, int intervalMs) {
  c.transitionFrames(frames, intervalMs);
  c.easing(1);  // linear
  c.colour = to;
  c.redraw();
}

class CompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use an
    // engine that was not loaded.
    ASSERT_NE(core_test::EngineEnvironment::module(), nullptr) << "vavez.dll not found beside the test";
  }
};

TEST_F(CompositionTest, LaterSiblingsCoverEarlierOnesWhicheverPaintedLast) {
  Window window;
  SolidControl* below = window.make(10, 10, 40, 40, kRed);
  // The squares cover 10 to 49 and 30 to 69 on both axes, so they overlap from 30 to 49. The point
  // (35, 35) lies in both and shows which one is on top.
  SolidControl* above = window.make(30, 30, 40, 40, kBlue);
  EXPECT_EQ(window.contentPixel(15, 15), kRed);
  EXPECT_EQ(window.contentPixel(35, 35), kBlue);
  EXPECT_EQ(window.contentPixel(65, 65), kBlue);
  EXPECT_EQ(window.contentPixel(5, 5), kWhite);

  below->colour = kGreen;
  below->redraw();
  EXPECT_EQ(window.contentPixel(15, 15), kGreen);
  EXPECT_EQ(window.contentPixel(35, 35), kBlue) << "the earlier sibling repainted over the later one";

  // Outside the content rectangle nothing is composed: the margin keeps its background.
  SolidControl* sticking = window.make(-20, 100, 40, 20, kRed);
  // The control spans -20 to 19 in content coordinates. Client x 7 is content x -1, covered by the
  // control but in the margin; client x 10 is content x 2 and is composed.
  EXPECT_EQ(window.pixel(kMargin - 1, kMargin + 105), kWhite);
  EXPECT_EQ(window.pixel(kMargin + 2, kMargin + 105), kRed);
  (void)above;
  (void)sticking;
}

TEST_F(CompositionTest, DisabledControlsAreDimmedUnlessTheirClassDrawsTheDisabledLook) {
  struct Case {
    LRESULT classAnswer;
    bool dimmedInRectPass;   // a changed rectangle is composed
    bool dimmedInWholePass;  // the whole window is composed
  };
  // With answer 0 the engine dims the control in both passes, with 1 in neither. With 2 it dims
  // when a changed rectangle is composed but not when the whole window is.
  const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.classAnswer);
    Window window;
    SolidControl* c = window.make(10, 10, 40, 30, kRed);
    c->disabledAnswer = k.classAnswer;
    c->disabled(1);
    ASSERT_EQ(c->drawsOwnDisabled, k.classAnswer);
    c->redraw();
    // Red at alpha 127 over white: the red channel stays, green and blue show half the white.
    const uint32_t p = window.contentPixel(20, 20);
    EXPECT_EQ(redOf(p), 255);
    EXPECT_NEAR(greenOf(p), k.dimmedInRectPass ? 128 : 0, 2);
    EXPECT_NEAR(blueOf(p), k.dimmedInRectPass ? 128 : 0, 2);

    // Wipes the result of the rectangle pass, so that the next check sees only what composeAll has
    // drawn.
    window.fillBackground(kWhite);
    engine::composeAll(window.host(), 0, 0);
    EXPECT_NEAR(greenOf(window.contentPixel(20, 20)), k.dimmedInWholePass ? 128 : 0, 2);
  }
}

TEST_F(CompositionTest, HiddenControlsAndTheirSubtreesAreNotComposed) {
  Window window;
  engine::CreateOptions hidden;
  hidden.visible = 0;
  SolidControl* parent = window.make(10, 10, 60, 60, kBlue, hidden);
  // The child is visible in its own right and stays hidden only through its parent. It covers
  // content 20 to 39, so (25, 25) tests the child and (15, 15) the parent alone.
  SolidControl* child = window.make(parent->ref, 10, 10, 20, 20, kRed);
  EXPECT_EQ(window.contentPixel(15, 15), kWhite);
  EXPECT_EQ(window.contentPixel(25, 25), kWhite);

  parent->visible(1);
  EXPECT_EQ(window.contentPixel(15, 15), kBlue);
  EXPECT_EQ(window.contentPixel(25, 25), kRed);

  child->visible(0);
  EXPECT_EQ(window.contentPixel(25, 25), kBlue);
  parent->visible(0);
  EXPECT_EQ(window.contentPixel(15, 15), kWhite);
  EXPECT_EQ(window.contentPixel(25, 25), kWhite);
}

TEST_F(CompositionTest, APageShowsItsChildrenButNothingOfItsOwn) {
  Window window;
  SolidControl* page = window.make(20, 20, 100, 80, kBlue, {}, kPageType);
  EXPECT_EQ(engine::surfaceSize(page->memBitmap).cx, 1);
  // Page and child offsets add up: the child covers content 30 to 59 by 30 to 49. The point (60,
  // 60) is past the child yet inside the page, and (20, 20) is where the page's own surface would
  // land.
  window.make(page->ref, 10, 10, 30, 20, kRed);
  EXPECT_EQ(window.contentPixel(35, 35), kRed);   // the child, placed in the page
  EXPECT_EQ(window.contentPixel(60, 60), kWhite);  // the page itself draws nothing
  EXPECT_EQ(window.contentPixel(20, 20), kWhite) << "the page's 1 x 1 surface leaked into the window";
}

TEST_F(CompositionTest, AControlOutOfViewIsDrawnOnceAndWholeWhenItFirstComesIntoView) {
  Window window;
  const RECT& content = window.host().contentRect;
  // 284 for the 300-wide client area. A page placed at this x starts at the first column out of
  // view, while the control at width - 5 still shows five columns.
  const int width = content.right - content.left;
  // A page waiting just beside the view, as the later pages of a wizard do.
  SolidControl* page = window.make(width, 0, 100, 80, kBlue, {}, kPageType);
  SolidControl* inside = window.make(page->ref, 10, 10, 30, 20, kRed);
  SolidControl* edge = window.make(width - 5, 100, 30, 20, kRed);
  EXPECT_EQ(inside->drawn, 0) << "drawn while no one could see it";
  EXPECT_EQ(inside->paintDeferred, 1);
  EXPECT_EQ(engine::surfaceSize(inside->memBitmap).cx, 1) << "pixels held for a control no one sees";
  EXPECT_EQ(edge->drawn, 1) << "five pixels of it are in view";
  EXPECT_EQ(edge->paintDeferred, 0);

  // Two redraws out of view must collapse into a single later paint, and that paint must use the
  // colour current at that time, not the one the control was created with.
  inside->colour = kGreen;
  inside->redraw();
  inside->redraw();
  EXPECT_EQ(inside->drawn, 0);

  page->left(0);
  EXPECT_EQ(inside->drawn, 1) << "drawn once, when the page came into view";
  EXPECT_EQ(inside->paintDeferred, 0);
  EXPECT_EQ(engine::surfaceSize(inside->memBitmap).cx, 30);
  EXPECT_EQ(window.contentPixel(12, 12), kGreen) << "the picture of its latest state";
  EXPECT_EQ(window.contentPixel(39, 29), kGreen) << "drawn whole";
  inside->colour = kBlue;
  inside->redraw();
  EXPECT_EQ(inside->drawn, 2) << "in view it draws at every change again";
  EXPECT_EQ(window.contentPixel(12, 12), kBlue);

  // Moved out again, it keeps its picture and draws the next change when it is back.
  page->left(width);
  inside->colour = kRed;
  inside->redraw();
  EXPECT_EQ(inside->drawn, 2);
  page->left(0);
  EXPECT_EQ(inside->drawn, 3);
  EXPECT_EQ(window.contentPixel(12, 12), kRed);
}

TEST_F(CompositionTest, AWindowThatPutsPaintsOffDrawsEachControlOnceWhenItsFirstFrameIsComposed) {
  Window window;
  // Has to come before the control is made, because creation would otherwise paint it at once.
  window.host().putOffPaintsUntilShown();
  SolidControl* c = window.make(10, 10, 30, 20, kRed);
  c->colour = kGreen;
  c->redraw();
  EXPECT_EQ(c->drawn, 0) << "drawn before the window's first frame";
  EXPECT_EQ(window.contentPixel(12, 12), kWhite);

  engine::composeAll(window.host(), 0, 0);
  EXPECT_EQ(c->drawn, 1) << "drawn once, when the first frame needed it";
  EXPECT_EQ(window.contentPixel(12, 12), kGreen) << "the picture of its latest state";
  EXPECT_EQ(window.contentPixel(39, 29), kGreen) << "drawn whole";

  // Presenting ends the putting off. From here a redraw reaches the surface and the back buffer
  // straight away.
  window.host().presentWindow();
  c->colour = kBlue;
  c->redraw();
  EXPECT_EQ(c->drawn, 2) << "once the window is shown, it draws at every change again";
  EXPECT_EQ(window.contentPixel(12, 12), kBlue);
}

TEST_F(CompositionTest, AnOpeningEffectsFirstFrameEndsThePutOffPaints) {
  Window window;
  window.host().putOffPaintsUntilShown();
  SolidControl* c = window.make(10, 10, 30, 20, kRed);
  engine::composeAll(window.host(), 0, 0);
  ASSERT_EQ(c->drawn, 1);
  // The wizard appears through an effect, whose frames are all the window
  // ever presents of its opening: a click after it must show.
  engine::presentEffectFrame(window.host(), 40, 0, 20);
  c->colour = kGreen;
  c->redraw();
  EXPECT_EQ(c->drawn, 2);
  EXPECT_EQ(window.contentPixel(12, 12), kGreen);
}

TEST_F(CompositionTest, FocusFrameIsADashedDarkBorderOfTheFocusFrameControl) {
  Window window;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  // Looks at the two top and two bottom pixel rows of the control, 40 x 4 = 160 pixels. Plain red
  // reads 255 there, so a red value under 200 means the frame has darkened it.
  auto darkenedEdgePixels = [&] {
    int n = 0;
    for (int x = 10; x < 50; ++x) {
      for (int y : {10, 11, 38, 39}) n += redOf(window.contentPixel(x, y)) < 200 ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(darkenedEdgePixels(), 0);
  // Writing the field repaints nothing, so the frame appears with the redraw that follows.
  window.host().focusFrameControl = c->ref;
  c->redraw();
  const int dashes = darkenedEdgePixels();
  EXPECT_GT(dashes, 0);
  EXPECT_LT(dashes, 160) << "a dashed frame leaves gaps";
  EXPECT_EQ(window.contentPixel(30, 25), kRed) << "the frame covers the inside";

  // The control is still the focus frame control here; turning off its tab stop drawing is enough
  // to remove the frame.
  c->drawTabStop(0);
  c->redraw();
  EXPECT_EQ(darkenedEdgePixels(), 0);
}

TEST_F(CompositionTest, PaintingWhileNotReadyChangesTheSurfaceOnlyAndWholeWindowPassesRepaint) {
  Window window;
  SolidControl* parent = window.make(10, 10, 60, 60, kBlue);
  SolidControl* child = window.make(parent->ref, 10, 10, 20, 20, kRed);
  // While ready is 0 a redraw updates the control's surface and leaves the back buffer alone, so
  // for now the two disagree about the child's colour.
  window.host().ready = 0;
  child->colour = kGreen;
  child->redraw();
  EXPECT_EQ(Window::pixelOf(child->memBitmap, 5, 5), kGreen);
  EXPECT_EQ(window.contentPixel(25, 25), kRed);

  window.fillBackground(kWhite);
  // With 0 as its second argument composeAll uses the surfaces as they are and sends no
  // XM_REPAINT; with 1, as below, each control is told to repaint first and receives both
  // arguments unchanged.
  engine::composeAll(window.host(), 0, 0);
  EXPECT_EQ(window.contentPixel(25, 25), kGreen);
  EXPECT_TRUE(child->repaints.empty());

  child->colour = kBlue;
  engine::composeAll(window.host(), 1, 0x00ABCDEF);
  ASSERT_EQ(parent->repaints.size(), 1u);
  ASSERT_EQ(child->repaints.size(), 1u);
  EXPECT_EQ(child->repaints[0], std::make_pair(WPARAM{1}, LPARAM{0x00ABCDEF}));
  EXPECT_EQ(window.contentPixel(25, 25), kBlue);
}

TEST_F(CompositionTest, ACrossFadeFrameLiesBetweenTheOldAndTheNewPicture) {
  Window window;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  // The long interval leaves every frame to tick(): no messages are pumped here, so the real timer
  // cannot add one.
  startTransition(*c, kBlue, 4, 5000);
  EXPECT_EQ(c->count(engine::XM_TRANSITIONSTART), 1);
  EXPECT_TRUE(c->state & engine::ControlState::Transition);
  EXPECT_EQ(window.contentPixel(20, 20), kRed) << "nothing is shown before the first frame";

  struct Step {
    int index;
    int red;
    int blue;
  };
  // Linear easing: frame i of 4 shows the new picture at trunc(255 * i / 4).
  const Step steps[] = {{1, 192, 63}, {2, 128, 127}, {3, 64, 191}};
  for (const Step& s : steps) {
    tick(*c);
    SCOPED_TRACE(s.index);
    EXPECT_EQ(c->transitionFrameIndex, s.index);
    EXPECT_DOUBLE_EQ(c->transitionProgress, s.index / 4.0);
    // Red and blue together stay at 255: in frame 1 blue is trunc(63.75) = 63 and red the
    // remaining 192.
    const uint32_t p = window.contentPixel(20, 20);
    EXPECT_NEAR(redOf(p), s.red, 3);
    EXPECT_NEAR(blueOf(p), s.blue, 3);
    EXPECT_NEAR(greenOf(p), 0, 2);
    EXPECT_EQ(alphaOf(p), 255);
  }
  EXPECT_EQ(c->lastFrame.frameIndex, 3);
  EXPECT_EQ(c->lastFrame.frameCount, 4);
  // The origin is that of the content area in the client area, 8, and does not include the
  // control's own x of 10.
  EXPECT_EQ(c->lastFrame.originX, kMargin);
  EXPECT_FLOAT_EQ(c->lastFrame.area.Width, 40.0f);
  EXPECT_NE(c->lastFrame.snapshotDC, nullptr);

  // The fourth tick completes the fade: the control shows the pure new picture, the frame index
  // returns to 0 and the snapshot is given up.
  tick(*c);
  EXPECT_EQ(window.contentPixel(20, 20), kBlue);
  EXPECT_EQ(c->count(engine::XM_TRANSITIONEND), 1);
  EXPECT_FALSE(c->state & engine::ControlState::Transition);
  EXPECT_EQ(c->transitionFrameIndex, 0);
  EXPECT_EQ(c->snapshotDC, nullptr);
}

TEST_F(CompositionTest, AControlThatDrawsItsOwnFrameReplacesTheCrossFade) {
  Window window;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  c->frameAnswer = 1;
  startTransition(*c, kBlue, 4, 5000);
  tick(*c);
  // The engine drew nothing over the background it copied in.
  EXPECT_EQ(window.contentPixel(20, 20), kWhite);
}

TEST_F(CompositionTest, RepaintDuringATransitionShowsTheCurrentPictureAndFadesOnFromIt) {
  Window window;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  // A short interval, because the end of this test waits for the real timer instead of calling
  // tick().
  startTransition(*c, kBlue, 4, 30);
  tick(*c);
  // Confirms that the fade is really under way, with blue near 63 and red near 192, before it is
  // interrupted.
  ASSERT_GT(blueOf(window.contentPixel(20, 20)), 30);
  ASSERT_GT(redOf(window.contentPixel(20, 20)), 150);

  c->colour = kGreen;
  c->redraw();
  EXPECT_EQ(window.contentPixel(20, 20), kBlue) << "the interrupted fade must end on the current picture";
  EXPECT_TRUE(c->state & engine::ControlState::Transition);
  EXPECT_EQ(c->transitionFrameIndex, 0);
  EXPECT_EQ(c->count(engine::XM_TRANSITIONSTART), 2);

  tick(*c);
  const uint32_t p = window.contentPixel(20, 20);
  EXPECT_NEAR(redOf(p), 0, 2) << "the new fade must start from the current picture, not the older one";
  // The second fade runs from blue to green, so its first frame has 63 of green and 192 of blue.
  // Any red left would come from the picture before the interrupted fade.
  EXPECT_NEAR(blueOf(p), 192, 3);
  EXPECT_NEAR(greenOf(p), 63, 3);

  // The rest runs on the transition timer.
  const DWORD start = GetTickCount();
  MSG msg;
  // Timer messages arrive only while the queue is being pumped. The limit of 3000 ms turns a fade
  // that does not end into a failed check, and the unsigned subtraction stays right if the tick
  // count wraps.
  while (c->count(engine::XM_TRANSITIONEND) == 0 && GetTickCount() - start < 3000) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_EQ(c->count(engine::XM_TRANSITIONEND), 1);
  EXPECT_EQ(window.contentPixel(20, 20), kGreen);
}

TEST_F(CompositionTest, APartialRepaintFadesOnlyThatPart) {
  Window window;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  c->transitionFrames(2, 5000);
  c->colour = kBlue;
  // The rectangle is in the control's own coordinates: x 20 to 39 there is content x 30 to 49. Of
  // the points checked, 15 lies outside it and 40 inside.
  c->redrawRect(engine::rectFromInts(20, 0, 20, 30));
  // One tick of two frames is the halfway point, where trunc(127.5) leaves 127 of blue and 128 of
  // red.
  tick(*c);
  EXPECT_EQ(window.contentPixel(15, 20), kRed) << "outside the repainted part nothing changed";
  const uint32_t p = window.contentPixel(40, 20);
  EXPECT_NEAR(redOf(p), 128, 3);
  EXPECT_NEAR(blueOf(p), 127, 3);
}

// The part a repaint names is made transparent before the control draws into
// it, whole pixels and nothing around them; a part with fractions of pixels is
// cleared by the clip as well, and one reaching past the surface clears it all.
TEST_F(CompositionTest, ARepaintClearsExactlyItsPartOfTheControlsSurface) {
  // Half transparent on purpose: over a cleared part the alpha stays 0x80, whereas over the old
  // opaque red it would come out as 255 with some red left.
  constexpr ArgbColor kHalfBlue = 0x800000FF;
  // The first part covers x 20 to 29 and y 5 to 14, so its points sit on and just beyond the
  // edges. The second runs from 20.5 to 30.5, and the half-covered columns 20 and 30 are left
  // unchecked.
  const struct {
    engine::RectF part;
    std::vector<POINT> inside;
    std::vector<POINT> outside;
  } cases[] = {
      {engine::rectFromInts(20, 5, 10, 10), {{25, 10}, {20, 5}, {29, 14}},
       {{19, 10}, {30, 10}, {25, 4}, {25, 15}, {0, 0}, {39, 29}}},
      {engine::RectF{20.5f, 5.0f, 10.0f, 10.0f}, {{25, 10}}, {{19, 10}, {25, 4}, {25, 15}}},
      {engine::rectFromInts(-100, -100, 100000, 100000), {{0, 0}, {39, 29}, {25, 10}}, {}},
  };
  for (const auto& k : cases) {
    Window window;
    SolidControl* c = window.make(10, 10, 40, 30, kRed);
    ASSERT_NE(c->bits, nullptr);
    c->colour = kHalfBlue;
    c->redrawRect(k.part);
    // Reads the surface memory itself, not the composed window, one row after another from the
    // top: (25, 10) in a surface 40 wide is element 425.
    auto surfacePixel = [&](POINT at) { return static_cast<const uint32_t*>(c->bits)[at.y * c->w + at.x]; };
    for (const POINT& at : k.inside) {
      const uint32_t p = surfacePixel(at);
      EXPECT_EQ(alphaOf(p), 0x80) << "drawn over a cleared part, not over the red, at " << at.x << "," << at.y;
      EXPECT_EQ(redOf(p), 0);
      EXPECT_NEAR(blueOf(p), 0x80, 1);
    }
    for (const POINT& at : k.outside) EXPECT_EQ(surfacePixel(at), kRed) << at.x << "," << at.y;
  }
}

TEST_F(CompositionTest, ANonLayeredWindowInvalidatesExactlyTheChangedRectangle) {
  Window window(-1);
  HWND hwnd = window.test.hwnd;
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // Showing the window leaves areas of its own to update. They are pumped away and validated
  // first, so that the region read below comes from the redraw alone.
  ValidateRect(hwnd, nullptr);

  c->colour = kBlue;
  c->redraw();
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // SIMPLEREGION means a single rectangle, so the box taken from it is the exact region and not
  // just an outline around several pieces.
  ASSERT_EQ(GetUpdateRgn(hwnd, update, FALSE), SIMPLEREGION);
  RECT box{};
  GetRgnBox(update, &box);
  DeleteObject(update);
  EXPECT_EQ(box.left, kMargin + 10);
  EXPECT_EQ(box.top, kMargin + 10);
  // The control's right edge is 10 + 40 = 50 in content coordinates and 58 with the margin; like
  // all region edges on this side it is exclusive.
  EXPECT_EQ(box.right, kMargin + 50);
  EXPECT_EQ(box.bottom, kMargin + 40);

  UpdateWindow(hwnd);  // the host's WM_PAINT copies the rectangle from the back buffer
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(hwnd, &left, FALSE));
  HDC dc = GetDC(hwnd);
  // GetPixel returns a COLORREF, which keeps red in the lowest byte, so the expected value is
  // built with RGB; kBlue has its bytes in another order.
  EXPECT_EQ(GetPixel(dc, kMargin + 20, kMargin + 20), RGB(0, 0, 255));
  ReleaseDC(hwnd, dc);
}

TEST_F(CompositionTest, PresentingANonLayeredWindowGivesTheSystemACopyOfTheWindowShape) {
  Window window(-1);
  HostWindow& host = window.host();
  // Attaching built a shape of its own; this test's shape replaces it.
  host.windowRegion.reset(CreateRectRgn(kMargin, kMargin, 300 - kMargin, 200 - kMargin));
  host.ready = 0;
  host.presentWindow();
  EXPECT_EQ(host.ready, 1);

  HRGN applied = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(window.test.hwnd, applied), SIMPLEREGION);
  // Once SetWindowRgn has accepted a region the system owns it, so the host has to hand over a
  // copy to keep a handle it may go on using and free itself.
  EXPECT_TRUE(EqualRgn(applied, host.windowRegion)) << "the window's own region must stay usable";
  DeleteObject(applied);
  // Presenting again hands over a fresh copy each time.
  host.presentWindow();
  RECT box{};
  EXPECT_EQ(GetRgnBox(host.windowRegion, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 300 - kMargin);
}

// At namespace scope because the callback is a plain function with no context argument; the test
// clears it before registering the callback.
std::vector<intptr_t> sizeEvents;
intptr_t onWindowSize(intptr_t window, intptr_t width, intptr_t height, intptr_t) {
  // Each call appends three values, so the length of the list also tells how often the event was
  // raised.
  sizeEvents.insert(sizeEvents.end(), {window, width, height});
  return 0;
}

TEST_F(CompositionTest, ResizingTheHostRemakesItsBuffersAndReanchorsTheControls) {
  Window window(-1);
  HostWindow& host = window.host();
  SolidControl* c = window.make(10, 10, 40, 30, kRed);
  sizeEvents.clear();
  host.onEvent<WM_SIZE>(reinterpret_cast<const void*>(&onWindowSize), 0);

  // WM_SIZE is handled before this call returns, so the checks can follow at once without pumping
  // messages.
  SetWindowPos(window.test.hwnd, nullptr, 0, 0, 400, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(host.clientSize.cx, 400);
  EXPECT_EQ(host.clientSize.cy, 260);
  for (HBITMAP b : {host.backBitmap.get(), host.backgroundBitmap.get()}) {
    const SIZE size = engine::surfaceSize(b);
    EXPECT_EQ(size.cx, 400);
    EXPECT_EQ(size.cy, 260);
  }
  EXPECT_NE(host.backGraphics, nullptr);
  EXPECT_EQ(host.contentRect.right, 400 - kMargin);
  EXPECT_EQ(host.contentRect.bottom, 260 - kMargin);
  EXPECT_EQ(host.ready, 1);
  EXPECT_EQ(c->count(engine::XM_PARENTRESIZED), 1);
  EXPECT_EQ(sizeEvents, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(window.test.hwnd), 400, 260}));

  // The new area beyond the old 300 x 200 takes part in composing.
  window.fillBackground(kWhite);
  // Covers client 338 to 367 by 208 to 237, wholly outside the old area, so it can show only if
  // composing uses the new buffers and the new content rectangle.
  window.make(330, 200, 30, 30, kGreen);
  EXPECT_EQ(window.contentPixel(340, 210), kGreen);

  // The same size again changes nothing.
  const HBITMAP back = host.backBitmap;
  SendMessageW(window.test.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 260));
  EXPECT_EQ(host.backBitmap, back);
  // Three values are still those of the one real resize; a repeated event would have made it six.
  EXPECT_EQ(sizeEvents.size(), 3u);
}

}  // namespace
