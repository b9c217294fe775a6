// The window's frame: what a theme gives a host window, and the background
// buffer that the frame painting leaves (background colour and picture, the
// drawn shadow in the margins, border lines, rounded corners, the program's
// background painter).
#include "engine/core/WindowFrame.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Messages.h"
#include "engine/services/Bytes.h"
#include "engine/services/GdiplusHandles.h"
#include "tests/engine/core/CoreTestSupport.h"

using engine::HostWindow;

namespace {

// The engine's theme is the built-in package, as after start-up.
class FrameEnvironment : public core_test::EngineEnvironment {
 public:
  // The base class goes first because loading a theme needs the helper library to be ready.
  void SetUp() override {
    EngineEnvironment::SetUp();
    package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    engine::globals().theme = engine::helper::loadTheme(package.data(), package.size());
    engine::helper::setDefaultTheme(engine::globals().theme);
  }
  // Undoes SetUp in reverse: the theme stops being the default before its reference is given back,
  // and the helper goes last.
  void TearDown() override {
    engine::helper::setDefaultTheme(0);
    engine::helper::releaseTheme(engine::globals().theme);
    engine::globals().theme = 0;
    EngineEnvironment::TearDown();
  }
  // Static, so that the bytes stay in place as long as the theme is in use and a test can load a
  // second theme from them.
  static inline std::vector<unsigned char> package;
};

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FrameEnvironment);

constexpr int kWidth = 300;
constexpr int kHeight = 200;
// The built-in theme's margins for a top-level window: 15, 9, -17, -23.
constexpr RECT kContent{15, 9, kWidth - 17, kHeight - 23};
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A 32-bit pixel read as one number, with alpha in the top byte. The colours are premultiplied:
// half-transparent red is 0x80800000, where a() and r() are both 128.
struct Bgra {
  uint32_t value;
  unsigned a() const { return value >> 24; }
  unsigned r() const { return (value >> 16) & 0xFF; }
  unsigned g() const { return (value >> 8) & 0xFF; }
  unsigned b() const { return value & 0xFF; }
};

// A window attached with `options`; `beforeAttach` can set hooks first,
// because attaching paints the frame.
struct FrameHost {
  HWND hwnd = nullptr;
  HostWindow* host = nullptr;

  explicit FrameHost(const engine::AttachOptions& options, int width = kWidth, int height = kHeight,
                     HWND owner = nullptr, const std::function<void(HostWindow&)>& beforeAttach = {}) {
    // A popup without a caption or system border, so the window's size is also its drawing area.
    // With an owner given it becomes an owned window, not a child.
    hwnd = CreateWindowExW(0, core_test::EngineEnvironment::kClassName, L"", WS_POPUP, 0, 0, width, height, owner,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    host = HostWindow::make();
    if (beforeAttach) beforeAttach(*host);
    attached = host->attachWindow(hwnd, options);
  }
  ~FrameHost() {
    // A test may have closed the window already. DestroyWindow sends its messages before it
    // returns, so the host reference held here outlasts them.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    host->header.methods->release(host);
  }
  // The destructor destroys the window and gives back a reference; a copy would do both a second
  // time.
  FrameHost(const FrameHost&) = delete;
  FrameHost& operator=(const FrameHost&) = delete;

  // Pixel of the background buffer (premultiplied BGRA, row 0 at the top).
  Bgra at(int x, int y) const {
    // GDI may still hold drawing calls in its batch. They must be carried out before the bits are
    // read directly from memory.
    GdiFlush();
    DIBSECTION dib{};
    GetObjectW(host->backgroundBitmap, sizeof dib, &dib);
    // Pixels of 32 bits leave no padding at the end of a row, so the width serves as the row
    // length. The coordinates are not checked and must lie inside the buffer.
    return {static_cast<const uint32_t*>(dib.dsBm.bmBits)[y * dib.dsBm.bmWidth + x]};
  }
  // Right and bottom are exclusive, as usual for a RECT, and an empty rectangle passes. The walk
  // stops at the first pixel that fails.
  bool allInside(const RECT& r, const std::function<bool(Bgra)>& test) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (!test(at(x, y))) return false;
    return true;
  }

  int attached = 0;
};

// The common starting point: alpha 255 makes the window layered and opaque, and a test sets -1 for
// a window that is not layered. The caption buttons matter for the caption inset.
engine::AttachOptions layeredWhite() {
  engine::AttachOptions options;
  options.backgroundColor = 0xFFFFFF;
  options.alpha = 255;
  options.captionButtons = 2;
  return options;
}

// A picture of one opaque colour.
engine::gp::UniqueBitmap solidPicture(int width, int height, uint32_t argb) {
  engine::gp::UniqueBitmap bitmap = engine::gp::makeArgbBitmap(width, height);
  engine::gp::UniqueGraphics graphics = engine::gp::graphicsOf(bitmap.get());
  // Clear writes the alpha along with the colour instead of blending, so each pixel becomes
  // exactly argb. Callers hand the bitmap on with release(), which gives up their ownership.
  Gdiplus::DllExports::GdipGraphicsClear(graphics.get(), argb);
  return bitmap;
}

// The engine theme's reference count, read by adding one and giving it back.
intptr_t themeRefs() {
  const intptr_t refs = engine::helper::addThemeRef(engine::globals().theme);
  engine::helper::releaseTheme(engine::globals().theme);
  return refs - 1;
}

}  // namespace

TEST(ParseColorList, DecimalArgbValuesSeparatedByCommas) {
  // A negative number wraps to 32 bits, so -16777216 is 0xFF000000. Spaces around a number are
  // ignored, and empty or non-numeric entries are dropped without leaving a gap: "1,,x,2" gives
  // two colours.
  const struct {
    const char* text;
    std::vector<uint32_t> colors;
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"4278190335", {0xFF0000FFu}},
      {"-16777216,4294967295", {0xFF000000u, 0xFFFFFFFFu}},
      {" 255 , 65280,16711680", {0x000000FFu, 0x0000FF00u, 0x00FF0000u}},
      {"1,,x,2", {1u, 2u}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::parseColorList(c.text), c.colors) << (c.text ? c.text : "(null)");
  }
}

// The shadow of a window whose box is filled afterwards is drawn only in
// parts around the box: outside it, every pixel is what the whole grid draws.
TEST(WindowFrame, AShadowLeftOutUnderTheFilledBoxIsTheSameAroundIt) {
  using namespace engine;
  // A picture whose pixels all differ, so that a part taken from the wrong
  // place shows.
  gp::UniqueBitmap picture = gp::makeArgbBitmap(72, 72);
  ASSERT_TRUE(picture);
  for (int y = 0; y < 72; ++y) {
    for (int x = 0; x < 72; ++x) {
      const auto alpha = static_cast<Gdiplus::ARGB>(40 + (x * 7 + y * 3) % 200);
      const auto colour = static_cast<Gdiplus::ARGB>((x * 3) << 16 | (y * 3) << 8 | ((x + y) & 0xff));
      Gdiplus::DllExports::GdipBitmapSetPixel(picture.get(), x, y, alpha << 24 | colour);
    }
  }
  constexpr int kWidth = 716;
  constexpr int kHeight = 500;
  const RECT box{8, 8, kWidth - 8, kHeight - 8};
  const RectF grid = rectFromInts(16, 10, 40, 40);
  HRGN shape = CreateRectRgnIndirect(&box);
  auto drawn = [&](const RECT* covered) {
    Gdiplus::GpBitmap* raw = nullptr;
    Gdiplus::DllExports::GdipCreateBitmapFromScan0(kWidth, kHeight, 0, PixelFormat32bppPARGB, nullptr, &raw);
    gp::UniqueBitmap surface(raw);
    gp::UniqueGraphics graphics = gp::graphicsOf(surface.get());
    setUpFrameGraphics(graphics.get());
    drawShadowGrid(graphics.get(), picture.get(), kWidth, kHeight, grid, shape, covered);
    return surface;
  };
  const gp::UniqueBitmap whole = drawn(nullptr);
  const gp::UniqueBitmap parts = drawn(&box);
  DeleteObject(shape);
  ASSERT_TRUE(whole && parts);

  int differentOutside = 0;
  int leftOutInside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Gdiplus::ARGB a = 0;
      Gdiplus::ARGB b = 0;
      Gdiplus::DllExports::GdipBitmapGetPixel(whole.get(), x, y, &a);
      Gdiplus::DllExports::GdipBitmapGetPixel(parts.get(), x, y, &b);
      const POINT p{x, y};
      if (!PtInRect(&box, p)) {
        differentOutside += a != b;
      } else if (a != 0 && b == 0) {
        ++leftOutInside;
      }
    }
  }
  EXPECT_EQ(differentOutside, 0);
  EXPECT_GT(leftOutInside, 1000) << "the cells reaching into the box are drawn only around it";
}

TEST(WindowFrame, TheThemeGivesMarginsCornerCaptionAndNoBorder) {
  ASSERT_NE(engine::globals().theme, 0) << "default.theme not found beside the test";
  // Right and bottom margins are negative and count from the far edges: 716 - 17 = 699 and 500 -
  // 23 = 477, which leaves 699 - 15 = 684 by 477 - 9 = 468 visible pixels.
  const struct {
    int width, height;
    bool owned;
    RECT margins;
    RECT content;
    int caption;
  } cases[] = {
      // The setup's window size: 684 × 468 visible pixels.
      {716, 500, false, {15, 9, -17, -23}, {15, 9, 699, 477}, 30},
      {kWidth, kHeight, false, {15, 9, -17, -23}, kContent, 30},
      // A window with a parent (here its owner, which GetParent reports) takes the child element.
      {kWidth, kHeight, true, {8, 7, -10, -11}, {8, 7, kWidth - 10, kHeight - 11}, 36},
  };
  // Declared outside the loop so that it outlives the window it owns.
  FrameHost owner(layeredWhite());
  for (const auto& c : cases) {
    FrameHost window(layeredWhite(), c.width, c.height, c.owned ? owner.hwnd : nullptr);
    ASSERT_EQ(window.attached, 1);
    HostWindow& h = *window.host;
    EXPECT_EQ(h.windowTheme, engine::globals().theme);
    EXPECT_TRUE(EqualRect(&h.contentMargins, &c.margins)) << c.width << (c.owned ? " owned" : "");
    EXPECT_TRUE(EqualRect(&h.contentRect, &c.content)) << c.width << (c.owned ? " owned" : "");
    EXPECT_EQ(h.captionHeight, c.caption);
    // Centres 16 pixels in the caption: (30 - 16) / 2 = 7 for the top-level window and (36 - 16) /
    // 2 = 10 for the owned one.
    EXPECT_EQ(h.captionInset, (c.caption - 16) / 2) << "the window has caption buttons";
    EXPECT_EQ(h.cornerDiameter, 0) << "not given: the theme's";
    EXPECT_EQ(h.hasBorder, 0);
    // The list exists even when it has no colours, so no border shows as an empty list and not as
    // a null pointer.
    ASSERT_NE(h.borderColors, nullptr);
    EXPECT_TRUE(h.borderColors->empty());
  }
}

TEST(WindowFrame, GivenCornerAndBordersSurviveATheme) {
  // The options hold only a pointer to this list, so it must live at least until the window is
  // attached.
  const std::vector<uint32_t> borders{0xFFFF0000u};
  engine::AttachOptions options = layeredWhite();
  options.cornerDiameter = 6;
  options.borderColors = &borders;
  FrameHost window(options);
  HostWindow& h = *window.host;
  EXPECT_EQ(h.cornerDiameter, 6);
  EXPECT_EQ(h.hasBorder, 1);

  // A theme package of the window's own, taken over with a repaint.
  const engine::Bytes package(FrameEnvironment::package.data(), FrameEnvironment::package.size());
  // The bytes are those of the engine's theme, but loading them gives the window a separate theme
  // with a handle of its own. The empty braces pass no border colours.
  h.applyTheme(0, package.helperData(), nullptr, {}, true);
  EXPECT_NE(h.windowTheme, 0);
  EXPECT_NE(h.windowTheme, engine::globals().theme);
  EXPECT_EQ(h.cornerDiameter, 6) << "a given diameter is kept";
  EXPECT_EQ(h.hasBorder, 0) << "no colours given now, and the theme has none";
  EXPECT_EQ(h.ready, 1) << "repainted and presented";
}

TEST(WindowFrame, ThemeReferencesStayBalanced) {
  const intptr_t before = themeRefs();
  {
    FrameHost window(layeredWhite());
    EXPECT_EQ(themeRefs(), before + 1);
    // With neither a theme nor a package given, the window takes the engine's theme again. Each
    // pass adds one reference and must drop one; if the old one were kept, the count would end at
    // before + 4.
    for (int i = 0; i < 3; ++i) window.host->applyTheme(0, nullptr, nullptr, {}, i == 0);
    EXPECT_EQ(themeRefs(), before + 1) << "changing the theme gives the old reference back";
  }
  EXPECT_EQ(themeRefs(), before) << "tear-down releases the window's reference";
}

TEST(WindowFrame, RepaintTellsTheControlsTheirParentResized) {
  FrameHost window(layeredWhite());
  // Declared after the window, so the pool and its controls are torn down before their parent.
  core_test::ControlPool pool;
  core_test::RecordingControl* child = pool.make(reinterpret_cast<intptr_t>(window.hwnd), 0, 0, 20, 20);
  // Forgets what the control received while it was created, so that only messages caused by
  // applyTheme count.
  child->seen.clear();
  window.host->applyTheme(0, nullptr, nullptr, {}, false);
  EXPECT_FALSE(child->saw(engine::XM_PARENTRESIZED));
  window.host->applyTheme(0, nullptr, nullptr, {}, true);
  EXPECT_TRUE(child->saw(engine::XM_PARENTRESIZED));
}

TEST(WindowFrame, ContentIsTheBackgroundColourAndTheShadowLiesOnlyInTheMargins) {
  FrameHost window(layeredWhite());
  ASSERT_EQ(window.attached, 1);
  EXPECT_TRUE(window.allInside(kContent, [](Bgra p) { return p.value == kOpaqueWhite; }))
      << "opaque white everywhere inside the margins, no shadow over it";

  // Every margin pixel is a dark shadow pixel: premultiplied, never opaque.
  bool marginsOk = true;
  unsigned strongest = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      POINT pt{x, y};
      // PtInRect leaves out the right and bottom edges, just as allInside does, so the two checks
      // together cover each pixel once.
      if (PtInRect(&kContent, pt)) continue;
      const Bgra p = window.at(x, y);
      // Collected in one flag, because an expectation for each of the 14976 margin pixels would
      // bury the result. Red not above alpha is what premultiplied means, and red below 64 keeps
      // the shadow dark.
      marginsOk = marginsOk && p.a() < 255 && p.r() <= p.a() && p.r() < 64;
      strongest = std::max(strongest, p.a());
    }
  }
  EXPECT_TRUE(marginsOk);
  EXPECT_GT(strongest, 40u) << "a visible shadow";
  // Both points lie about 3 pixels from their corner of the window, so the difference comes from
  // the shadow's offset and not from the distance to the edge.
  EXPECT_LT(window.at(3, 3).a(), window.at(kWidth - 4, kHeight - 4).a()) << "it falls down and to the right";

  // It fades outward: below the window and to its right the alpha never
  // rises with the distance, and it ends (nearly) transparent at the edge.
  const struct {
    // Each ray starts on the first pixel outside the content and ends on the window's last one: 23
    // steps down and 17 to the right.
    int x, y, dx, dy, steps;
  } rays[] = {
      {kWidth / 2, kContent.bottom, 0, 1, kHeight - kContent.bottom},
      {kContent.right, kHeight / 2, 1, 0, kWidth - kContent.right},
  };
  for (const auto& ray : rays) {
    // 255 lets the first step pass. After the loop it holds the alpha of the outermost pixel,
    // which the last check uses.
    unsigned previous = 255;
    for (int i = 0; i < ray.steps; ++i) {
      const unsigned a = window.at(ray.x + i * ray.dx, ray.y + i * ray.dy).a();
      EXPECT_LE(a, previous) << "step " << i << " from (" << ray.x << ", " << ray.y << ")";
      previous = a;
    }
    EXPECT_GT(window.at(ray.x, ray.y).a(), 30u);
    EXPECT_LT(previous, 10u);
  }
}

TEST(WindowFrame, AWindowThatIsNotLayeredHasNoShadowButKeepsItsMargins) {
  engine::AttachOptions options = layeredWhite();
  // -1 means not layered. The content keeps its place, and the strips below and to the right of it
  // stay fully zero.
  options.alpha = -1;
  FrameHost window(options);
  EXPECT_TRUE(window.allInside(kContent, [](Bgra p) { return p.value == kOpaqueWhite; }));
  EXPECT_TRUE(window.allInside({0, kContent.bottom, kWidth, kHeight}, [](Bgra p) { return p.value == 0; }));
  EXPECT_TRUE(window.allInside({kContent.right, 0, kWidth, kHeight}, [](Bgra p) { return p.value == 0; }));
}

TEST(WindowFrame, WindowAlphaAndColourFillTheContent) {
  engine::AttachOptions options = layeredWhite();
  options.alpha = 128;
  // An RgbColor has red in its low byte, the reverse of the ARGB border and picture colours, where
  // red is 0xFFFF0000. The zero blue below shows that the two were not mixed up.
  options.backgroundColor = 0x0000FF;  // RgbColor: red
  FrameHost window(options);
  const Bgra p = window.at(kWidth / 2, kHeight / 2);
  EXPECT_EQ(p.a(), 128u);
  // Full red at alpha 128 is stored as 255 * 128 / 255 = 128; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(static_cast<int>(p.r()), 128, 1) << "premultiplied";
  EXPECT_EQ(p.g(), 0u);
  EXPECT_EQ(p.b(), 0u);
}

TEST(WindowFrame, BorderLinesGoFromTheContentEdgeInward) {
  // The first colour is the outermost line and each further one lies a pixel inside. From the left
  // edge at 15, column 15 is red, 16 is blue and 17 is background.
  const std::vector<uint32_t> borders{0xFFFF0000u, 0xFF0000FFu};
  engine::AttachOptions options = layeredWhite();
  options.borderColors = &borders;
  FrameHost window(options);
  ASSERT_EQ(window.host->hasBorder, 1);
  const int midX = kWidth / 2;
  const int midY = kHeight / 2;
  // Right and bottom are exclusive, so the outer line there is at right - 1 = 282 and bottom - 1 =
  // 176, and the second line lies one pixel before it.
  const struct {
    int x, y;
    uint32_t expected;
  } cases[] = {
      {kContent.left, midY, 0xFFFF0000u},      {kContent.left + 1, midY, 0xFF0000FFu},
      {kContent.left + 2, midY, kOpaqueWhite}, {kContent.right - 1, midY, 0xFFFF0000u},
      {kContent.right - 2, midY, 0xFF0000FFu}, {midX, kContent.top, 0xFFFF0000u},
      {midX, kContent.top + 1, 0xFF0000FFu},   {midX, kContent.bottom - 1, 0xFFFF0000u},
      {midX, kContent.bottom - 2, 0xFF0000FFu}, {midX, kContent.bottom - 3, kOpaqueWhite},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window.at(c.x, c.y).value, c.expected) << c.x << ", " << c.y;
  }
}

TEST(WindowFrame, RoundedCornersLeaveTheCornerTransparent) {
  engine::AttachOptions options = layeredWhite();
  options.alpha = -1;  // no shadow, so that only the window's own shape shows
  options.cornerDiameter = 12;
  FrameHost window(options);
  const RECT& c = kContent;
  // The four outermost pixels of the content rectangle. Right and bottom are exclusive, hence the
  // - 1.
  const struct {
    int x, y;
  } corners[] = {{c.left, c.top}, {c.right - 1, c.top}, {c.left, c.bottom - 1}, {c.right - 1, c.bottom - 1}};
  for (const auto& corner : corners) {
    EXPECT_EQ(window.at(corner.x, corner.y).value, 0u) << corner.x << ", " << corner.y;
  }
  // Half the diameter in from both sides is the centre of the corner's circle, well inside the
  // shape.
  EXPECT_EQ(window.at(c.left + 6, c.top + 6).value, kOpaqueWhite);
  EXPECT_EQ(window.at(c.left, (c.top + c.bottom) / 2).value, kOpaqueWhite) << "straight edges are whole";
  EXPECT_EQ(window.at((c.left + c.right) / 2, c.top).value, kOpaqueWhite);
}

TEST(WindowFrame, TwoRoundedBordersGetDiametersOneApart) {
  // Diameter 6: the outer line has diameter 7 on the content rectangle, the
  // inner one 5, one pixel inside. Both follow the corner, so the corner
  // pixel itself stays clear while the straight parts are drawn.
  const std::vector<uint32_t> borders{0xFFFF0000u, 0xFF0000FFu};
  engine::AttachOptions options = layeredWhite();
  options.alpha = -1;
  options.cornerDiameter = 6;
  options.borderColors = &borders;
  FrameHost window(options);
  const int midY = kHeight / 2;
  EXPECT_EQ(window.at(kContent.left, midY).value, 0xFFFF0000u);
  EXPECT_EQ(window.at(kContent.left + 1, midY).value, 0xFF0000FFu);
  // Below half and not exactly 0, because a smoothed curve may leave a little colour in the corner
  // pixel.
  EXPECT_LT(window.at(kContent.left, kContent.top).a(), 128u);
}

TEST(WindowFrame, BackgroundPictureWithItsFillTypes) {
  constexpr uint32_t kRed = 0xFFFF0000u;
  {  // Stretched: covers the content, no faded edges; its average becomes the colour.
    engine::AttachOptions options = layeredWhite();
    // layeredWhite sets a colour, and a given colour wins over the average, so it has to be
    // removed first.
    options.backgroundColor.reset();
    options.fillType = 1;
    // The window takes over the picture, so the test must not free it. The same holds for the
    // pictures below.
    options.backgroundPicture = solidPicture(40, 30, kRed).release();
    FrameHost window(options);
    // The picture's ARGB 0xFFFF0000 turned round into RgbColor order.
    EXPECT_EQ(window.host->backgroundColor, 0x0000FFu) << "RgbColor of the average: red";
    EXPECT_TRUE(window.allInside(kContent, [](Bgra p) { return p.value == kRed; }));
  }
  {  // A given colour replaces the average.
    engine::AttachOptions options = layeredWhite();
    options.fillType = 1;
    options.backgroundPicture = solidPicture(40, 30, kRed).release();
    FrameHost window(options);
    EXPECT_EQ(window.host->backgroundColor, 0xFFFFFFu);
  }
  {  // Centred: all four edges fade over a quarter of the smaller side (10 pixels).
    engine::AttachOptions options = layeredWhite();
    options.fillType = 2;
    options.backgroundPicture = solidPicture(80, 40, kRed).release();
    FrameHost window(options);
    // The content is 268 by 168 pixels, so the picture starts at 15 + (268 - 80) / 2 = 109 and 9 +
    // (168 - 40) / 2 = 73.
    const int left = kContent.left + (kContent.right - kContent.left - 80) / 2;
    const int top = kContent.top + (kContent.bottom - kContent.top - 40) / 2;
    // The middle is 20 pixels from the nearest edge, beyond the 10 pixels of the fade, so it keeps
    // the pure colour.
    EXPECT_EQ(window.at(left + 40, top + 20).value, kRed);
    for (const POINT edge : {POINT{left, top + 20}, POINT{left + 79, top + 20}, POINT{left + 40, top},
                             POINT{left + 40, top + 39}}) {
      const Bgra p = window.at(edge.x, edge.y);
      EXPECT_EQ(p.a(), 255u);
      // Red has no green and white has 255, so a high green value means that the background shows
      // through. The alpha stays 255 because the picture fades over an opaque colour.
      EXPECT_GT(p.g(), 200u) << "mostly the white under it at " << edge.x << ", " << edge.y;
    }
    EXPECT_EQ(window.at(left - 1, top + 20).value, kOpaqueWhite);
  }
  {  // Natural size at the offset (window coordinates): right and bottom edges fade, left and top do not.
    engine::AttachOptions options = layeredWhite();
    options.alpha = -1;
    options.fillType = 0;
    options.backgroundPicture = solidPicture(80, 40, kRed).release();
    FrameHost window(options);
    HostWindow& h = *window.host;
    // The offset counts from the window's corner, so without margins the picture's left and top
    // edges become visible at 0. The false puts off the repaint to the next call.
    h.setMargins(0, 0, 0, 0, false);
    // A null picture and -1 keep what the window already has, so this paints the same picture and
    // colour again in the new margins.
    h.paintWindowFrame(nullptr, -1, -1);
    EXPECT_EQ(window.at(0, 20).value, kRed) << "left edge kept";
    EXPECT_EQ(window.at(40, 0).value, kRed) << "top edge kept";
    EXPECT_GT(window.at(79, 20).g(), 200u) << "right edge faded";
    EXPECT_GT(window.at(40, 39).g(), 200u) << "bottom edge faded";
    EXPECT_EQ(window.at(40, 20).value, kRed);
    EXPECT_EQ(window.at(81, 20).value, kOpaqueWhite);
  }
}

// An owned window draws its owner's current picture while it paints and
// keeps no pointer to it: the owner may change or free the picture later.
TEST(WindowFrame, AnOwnedWindowBorrowsItsOwnersPictureOnlyWhilePainting) {
  constexpr uint32_t kRed = 0xFFFF0000u;
  constexpr uint32_t kBlue = 0xFF0000FFu;
  // Made by hand and not as a FrameHost, because the engine object must go before the window here.
  const HWND ownerWindow = CreateWindowExW(0, core_test::EngineEnvironment::kClassName, L"", WS_POPUP, 0, 0, kWidth,
                                           kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HostWindow* ownerHost = HostWindow::make();
  engine::AttachOptions ownerOptions = layeredWhite();
  ownerOptions.fillType = 1;
  ownerOptions.backgroundPicture = solidPicture(40, 30, kRed).release();
  ASSERT_EQ(ownerHost->attachWindow(ownerWindow, ownerOptions), 1);
  {
    engine::AttachOptions ownedOptions = layeredWhite();
    ownedOptions.fillType = 1;
    // The attach is told of the owner as well as Windows; the owned window has no picture of its
    // own to draw.
    ownedOptions.owner = ownerWindow;
    FrameHost owned(ownedOptions, kWidth, kHeight, ownerWindow);
    ASSERT_EQ(owned.attached, 1);
    const RECT content = owned.host->contentRect;
    const POINT middle{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
    EXPECT_EQ(owned.at(middle.x, middle.y).value, kRed);
    EXPECT_EQ(owned.host->backgroundPicture.get(), nullptr) << "the owner's picture is not kept";

    // A new picture (the red one is freed) on a white background.
  ownerHost->paintWindowFrame(solidPicture(40, 30, kBlue).release(), 0xFFFFFF, -1);
    // The owned window is painted again explicitly; the new picture shows only if the owner is
    // asked for it at each paint.
    owned.host->paintWindowFrame(nullptr, -1, -1);
    EXPECT_EQ(owned.at(middle.x, middle.y).value, kBlue);

    // The owner's engine object goes (its window stays), and its picture with it.
    ownerHost->header.methods->release(ownerHost);
    owned.host->paintWindowFrame(nullptr, -1, -1);
    const uint32_t left = owned.at(middle.x, middle.y).value;
    EXPECT_NE(left, kBlue) << "drawn from a freed picture";
    EXPECT_EQ(left, kOpaqueWhite) << "the owned window's own colour";
  }
  // Comes after the block, since Windows destroys owned windows together with their owner and the
  // owned one is finished by then.
  DestroyWindow(ownerWindow);
}

namespace {

// What the last painter call received. The count alone carries over from call to call, until a
// test assigns an empty value.
struct PainterCall {
  intptr_t userValue = 0;
  bool hadUserValue = false;
  HWND window = nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  intptr_t width = 0, height = 0;
  int calls = 0;
};
// Global because the painters are plain functions that are registered by address.
PainterCall painted;

void fillBlue(Gdiplus::GpGraphics* graphics, intptr_t width, intptr_t height) {
  engine::gp::UniqueBrush<Gdiplus::GpSolidFill> brush = engine::gp::makeSolidBrush(0xFF0000FFu);
  Gdiplus::DllExports::GdipFillRectangleI(graphics, brush.get(), 0, 0, static_cast<INT>(width),
                                          static_cast<INT>(height));
}

intptr_t painterWithoutValue(HWND window, Gdiplus::GpGraphics* graphics, intptr_t width, intptr_t height) {
  // The right side is built from the old count before the assignment replaces the whole record.
  painted = {0, false, window, graphics, width, height, painted.calls + 1};
  fillBlue(graphics, width, height);
  return 0;
}

// The form used when a nonzero user value is registered. The value arrives through a pointer ahead
// of the usual arguments, so a painter must match the way it was registered.
intptr_t painterWithValue(const intptr_t* value, HWND window, Gdiplus::GpGraphics* graphics, intptr_t width,
                          intptr_t height) {
  // Paints nothing, since the second part of the test looks only at the arguments.
  painted = {*value, true, window, graphics, width, height, painted.calls + 1};
  return 0;
}

}  // namespace

TEST(WindowFrame, BackgroundPainterRunsInsideTheWindowShapeBeforeTheBorders) {
  painted = {};
  const std::vector<uint32_t> borders{0xFFFF0000u};
  engine::AttachOptions options = layeredWhite();
  options.borderColors = &borders;
  // The painter is set before the attach, which already paints the frame; set later, it would miss
  // that first paint.
  FrameHost window(options, kWidth, kHeight, nullptr, [](HostWindow& h) {
    h.setBackgroundPainter(reinterpret_cast<const void*>(&painterWithoutValue), 0);
  });
  EXPECT_EQ(painted.calls, 1) << "attaching paints the background once";
  EXPECT_FALSE(painted.hadUserValue);
  EXPECT_EQ(painted.window, window.hwnd);
  EXPECT_EQ(painted.graphics, window.host->backGraphics);
  // The painter gets the size of the whole window, not of the content. A clip, not a smaller size,
  // keeps its drawing out of the margins.
  EXPECT_EQ(painted.width, kWidth);
  EXPECT_EQ(painted.height, kHeight);
  // The painter filled everything: only the window's shape took it, the border lies over it.
  EXPECT_EQ(window.at(kWidth / 2, kHeight / 2).value, 0xFF0000FFu);
  EXPECT_EQ(window.at(kContent.left, kHeight / 2).value, 0xFFFF0000u);
  // The blue fill is opaque and covers the whole window, so an alpha of 255 here would mean that
  // it had leaked into the margin.
  EXPECT_LT(window.at(kContent.right + 2, kHeight / 2).a(), 255u) << "the margins keep the shadow";
  EXPECT_EQ(window.at(0, 0).a(), 0u) << "the shadow fades out at the window's edge";

  // Replaces the first painter. The value 77 selects the form with the extra leading argument.
  window.host->setBackgroundPainter(reinterpret_cast<const void*>(&painterWithValue), 77);
  window.host->paintWindowFrame(nullptr, -1, -1);
  EXPECT_EQ(painted.calls, 2);
  EXPECT_TRUE(painted.hadUserValue);
  EXPECT_EQ(painted.userValue, 77) << "a registered user value comes first";
  EXPECT_EQ(painted.window, window.hwnd);
  EXPECT_EQ(painted.width, kWidth);
  EXPECT_EQ(painted.height, kHeight);
}

// Every pixel of a buffer of the window's size, row 0 at the top.
std::vector<uint32_t> pixelsOf(HBITMAP bitmap) {
  GdiFlush();
  DIBSECTION dib{};
  GetObjectW(bitmap, sizeof dib, &dib);
  const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
  // Copied out of the bitmap, so the result keeps its values when the window paints again. The
  // buffer must measure exactly kWidth by kHeight.
  return std::vector<uint32_t>(bits, bits + kWidth * kHeight);
}

TEST(WindowFrame, AWindowThatPutsPaintsOffCopiesItsFrameOnceItIsOnTheScreen) {
  engine::AttachOptions options = layeredWhite();
  options.margins = RECT{8, 8, -8, -8};
  painted = {};
  FrameHost plain(options, kWidth, kHeight, nullptr, [](HostWindow& h) {
    h.setBackgroundPainter(reinterpret_cast<const void*>(&painterWithoutValue), 0);
  });
  FrameHost putOff(options, kWidth, kHeight, nullptr, [](HostWindow& h) {
    h.setBackgroundPainter(reinterpret_cast<const void*>(&painterWithoutValue), 0);
    h.putOffPaintsUntilShown();
  });
  // One call for each window: putting paints off still draws the first frame into the back buffer
  // and leaves only the background copy owed.
  ASSERT_EQ(painted.calls, 2);
  EXPECT_FALSE(plain.host->backgroundOwed);
  EXPECT_TRUE(putOff.host->backgroundOwed);
  EXPECT_EQ(pixelsOf(putOff.host->backBitmap), pixelsOf(plain.host->backBitmap)) << "the first frame's picture";
  // The background buffer is still all zero at this point, so whatever it holds later comes from
  // the copy that was owed.
  const std::vector<uint32_t> untouched = pixelsOf(putOff.host->backgroundBitmap);
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint32_t p) { return p == 0; }))
      << "copied before the window was shown";

  // Shown (the effect's steps and the showing itself are the window
  // effects' tests): the copy is painted as the window comes to rest, and
  // is the very frame the other window copied at once.
  putOff.host->showWindowAnimated(nullptr, 0);
  ShowWindow(putOff.hwnd, SW_HIDE);  // a shown window is slow to destroy
  EXPECT_FALSE(putOff.host->backgroundOwed);
  // Two calls from the attaches and one for the owed background, in which the painter has to run
  // again.
  EXPECT_EQ(painted.calls, 3);
  EXPECT_EQ(pixelsOf(putOff.host->backgroundBitmap), pixelsOf(plain.host->backgroundBitmap));
  // Nothing is owed any more, so settling a second time must not call the painter.
  putOff.host->settleBackground();
  EXPECT_EQ(painted.calls, 3) << "painted once";
}

TEST(WindowFrame, MarginsGivenToTheAttachPaintTheFrameOnceAsSettingThemAfterwardsWould) {
  // Square and rounded windows are both compared, since the corner changes the shape that is
  // painted inside the margins.
  for (const int corner : {0, 6}) {
    SCOPED_TRACE(corner);
    engine::AttachOptions options = layeredWhite();
    options.cornerDiameter = corner;
    painted = {};
    // Attached with the theme's margins, which is the first paint. The margins set below replace
    // them and cause the second.
    FrameHost later(options, kWidth, kHeight, nullptr, [](HostWindow& h) {
      h.setBackgroundPainter(reinterpret_cast<const void*>(&painterWithoutValue), 0);
    });
    later.host->setMargins(8, 8, -8, -8, true);
    EXPECT_EQ(painted.calls, 2) << "set afterwards, the margins paint the frame again";

    // Changed only after the first window was attached, so just the second one gets its margins
    // with the attach.
    options.margins = RECT{8, 8, -8, -8};
    painted = {};
    FrameHost given(options, kWidth, kHeight, nullptr, [](HostWindow& h) {
      h.setBackgroundPainter(reinterpret_cast<const void*>(&painterWithoutValue), 0);
    });
    EXPECT_EQ(painted.calls, 1);
    EXPECT_EQ(given.host->contentRect.left, 8);
    EXPECT_EQ(given.host->contentRect.right, kWidth - 8);
    EXPECT_EQ(given.host->contentRect.bottom, kHeight - 8);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      // Counted and checked once, so a mismatch reports how many of the 60000 pixels differ
      // instead of one failure for each.
      for (int x = 0; x < kWidth; ++x) differing += given.at(x, y).value != later.at(x, y).value ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "the frame differs from the one painted for margins set afterwards";
  }
}
