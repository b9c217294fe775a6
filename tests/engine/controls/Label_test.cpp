// Label layout and access keys, and the Link's colours, visits and targets,
// on controls in a real engine window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/controls/Button.h"
#include "engine/controls/ControlClass.h"
#include "engine/controls/Label.h"
#include "engine/core/Composition.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// A Label class whose adjustTextRect hook records the layout rectangle.
RectF g_layout;
// Copies the rectangle by value and overwrites the last one, so a test sees only what the most
// recent layout left behind.
void recordLayout(ControlRef, RectF* rect, int) noexcept { g_layout = *rect; }

// Starts from a copy of the Label class's own table and swaps one entry, so labels built on it
// otherwise run the normal methods. The table is static, so its address stays valid after this
// function returns and every label made from it can share it.
const LabelMethods& recordingLabelTable() {
  static const LabelMethods table = [] {
    LabelMethods t = *reinterpret_cast<const LabelMethods*>(labelMethods());
    t.adjustTextRect = &recordLayout;
    return t;
  }();
  return table;
}

// Works out the expected top of the line from the measured text height and compares it with the
// rectangle the hook recorded, for three alignments with narrow and Chinese text.
TEST(LabelLayout, VerticalAlignmentAndWideTextPlaceTheLine) {
  core_test::TestHost host;
  Objects objects;
  const std::string chinese = testing_support::ansi936(u8"中文标签");
  struct Case {
    int align;
    const char* text;
    bool wide;
  } cases[] = {{0, "Ab", false}, {1, "Ab", false}, {2, "Ab", false},
               {0, chinese.c_str(), true}, {1, chinese.c_str(), true}, {2, chinese.c_str(), true}};
  for (const Case& c : cases) {
    Label* label = objects.keep(engine::newObject<Label>(&recordingLabelTable().base));
    LabelArgs args;
    args.text = c.text;
    ASSERT_NE(label->create(host.parentArg(), 0, 0, 120, 40, args), 0);
    // The alignment is set after creation and g_layout is read without asking for a repaint, so
    // the test relies on this setter laying the text out again before it returns.
    label->verticalAlign(c.align);
    // The 120 x 40 control less 2 pixels on each side: 116 x 36, starting at 2, 2.
    const RectF textRect{2, 2, 116, 36};
    const RectF measured = measureText(label->graphics, label->textWide(std::nullopt), label->fontHandle,
                                       label->stringFormatHandle, textRect);
    ASSERT_GT(measured.Height, 0) << c.text;
    // Top alignment starts 2 pixels below the text rectangle's edge. With a measured height of 15,
    // align 1 gives trunc(2 + 21 / 2) = 12 and align 2 gives trunc(2 + 36 - 15 - 2) = 21.
    float top = 4;
    if (c.align == 1) top = std::trunc(2 + (36 - measured.Height) / 2);
    if (c.align == 2) top = std::trunc(2 + 36 - measured.Height - 2);
    // Chinese text sits one pixel lower in all three alignments; the pixel is added after the
    // truncation, so it is always a whole step.
    if (c.wide) top += 1;
    EXPECT_EQ(g_layout.Y, top) << "align " << c.align << " wide " << c.wide;
    EXPECT_EQ(g_layout.X, 2);
    EXPECT_EQ(g_layout.Width, 116);
    EXPECT_EQ(g_layout.Height, std::trunc(measured.Height));
    // The glyphs land inside the layout rectangle.
    const controls_test::InkRows ink = controls_test::inkRows(*label);
    // inkRows reports a top of -1 when nothing was drawn, which would make the row comparisons
    // below meaningless.
    ASSERT_GE(ink.top, 0) << "nothing drawn for " << c.text;
    EXPECT_GE(ink.top, static_cast<int>(g_layout.Y));
    EXPECT_LE(ink.bottom, static_cast<int>(g_layout.Y + g_layout.Height));
  }
}

TEST(LabelLayout, MultiLineLayoutReachesAFontLineBelowTheControl) {
  core_test::TestHost host;
  Objects objects;
  Label* label = objects.keep(engine::newObject<Label>(&recordingLabelTable().base));
  LabelArgs args;
  args.text = "one two three four five six seven eight";
  args.multiLine = 1;
  ASSERT_NE(label->create(host.parentArg(), 0, 0, 60, 50, args), 0);
  EXPECT_EQ(g_layout.Y, 2);
  // For multi-line text the height is that of the control, 50, plus one font line, not the
  // measured text height.
  EXPECT_FLOAT_EQ(g_layout.Height, 50 + fontHeight(label->fontHandle, label->graphics));
  EXPECT_GT(controls_test::inkRows(*label).bottom, 20) << "wrapped onto further lines";
}

TEST(LabelPaint, EmptyTextDrawsOnlyBackgroundAndFrame) {
  core_test::TestHost host;
  Objects objects;
  Label* plain = objects.keep(newLabel());
  ASSERT_NE(plain->create(host.parentArg(), 0, 0, 50, 20, LabelArgs{}), 0);
  EXPECT_EQ(controls_test::inkRows(*plain).top, -1);

  Label* filled = objects.keep(newLabel());
  LabelArgs args;
  // Both ends of the gradient have the same colour, so each sampled pixel must match exactly,
  // wherever it lies.
  args.gradientMode = 0;
  args.gradientFrom = 0xFF102030;
  args.gradientTo = 0xFF102030;
  ASSERT_NE(filled->create(host.parentArg(), 0, 30, 50, 20, args), 0);
  for (int y = 0; y < 20; y += 5) {
    for (int x = 0; x < 50; x += 7) EXPECT_EQ(controls_test::pixelAt(*filled, x, y), 0xFF102030u) << x << "," << y;
  }
}

// An empty label that has never shown anything (an untitled window's title)
// comes into view without a surface of its own; its first text gets one.
TEST(LabelPaint, AnEmptyLabelThatNeverShowedAnythingMakesNoSurface) {
  core_test::TestHost host;
  Objects objects;
  Label* label = objects.keep(newLabel());
  // Out of view, its drawing waits until it is composed.
  ASSERT_NE(label->create(host.parentArg(), 5000, 0, 50, 20, LabelArgs{}), 0);
  ASSERT_TRUE(label->surfaceStillDeferred());
  label->move(0, 0, std::nullopt, std::nullopt, true);
  composeAll(*host.host, 0, 0);
  EXPECT_TRUE(label->surfaceStillDeferred());
  EXPECT_EQ(controls_test::inkRows(*label).top, -1);

  label->text("Tamilo");
  composeAll(*host.host, 0, 0);
  EXPECT_FALSE(label->surfaceStillDeferred());
  EXPECT_NE(controls_test::inkRows(*label).top, -1);
}

TEST(AccessKeys, SetTextRegistersTheCharacterAfterTheFirstAmpersand) {
  core_test::TestHost host;
  controls_test::HookLog log;
  controls_test::recordHostMessages(host, log);
  Objects objects;
  Label* label = objects.keep(newLabel());
  ASSERT_NE(label->create(host.parentArg(), 0, 0, 80, 20, LabelArgs{}), 0);

  // The key is the character right after the first ampersand, with its case kept. A doubled
  // ampersand is no escape here: "a&&b" registers '&'. With no ampersand, or nothing after it, the
  // message is still sent, with key 0.
  struct Case {
    const char* text;
    int key;
  } cases[] = {{"&Open", 'O'}, {"Save &as", 'a'}, {"none", 0}, {"a&&b", '&'}, {"end&", 0}};
  for (const Case& c : cases) {
    log.seen.clear();
    // wParam 1 goes with byte text; the UTF-16 call further down passes 0.
    EXPECT_EQ(dispatchToControl(label->ref, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(c.text)), 1);
    const auto keys = log.of(XM_ACCESSKEY);
    ASSERT_EQ(keys.size(), 1u) << c.text;
    EXPECT_EQ(static_cast<ControlRef>(keys[0].wParam), label->ref);
    EXPECT_EQ(keys[0].lParam, c.key) << c.text;
  }
  // The stored text keeps its ampersand; only the registered key is derived from it.
  EXPECT_STREQ(label->text(std::nullopt), "end&");

  // UTF-16 text through WM_SETTEXT too; the text properties register nothing.
  log.seen.clear();
  dispatchToControl(label->ref, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"&Wide"));
  ASSERT_EQ(log.of(XM_ACCESSKEY).size(), 1u);
  EXPECT_EQ(log.of(XM_ACCESSKEY)[0].lParam, 'W');
  log.seen.clear();
  label->text("&Quiet");
  label->textWide(L"&Quieter");
  EXPECT_TRUE(log.of(XM_ACCESSKEY).empty());

  // A Button registers its caption's key when created.
  Button* button = objects.keep(newButton());
  ButtonArgs buttonArgs;
  buttonArgs.text = "&Ok";
  // Cleared before create, because the button registers its key during that call.
  log.seen.clear();
  ASSERT_NE(button->create(host.parentArg(), 0, 30, 80, 26, buttonArgs), 0);
  ASSERT_EQ(log.of(XM_ACCESSKEY).size(), 1u);
  EXPECT_EQ(log.of(XM_ACCESSKEY)[0].lParam, 'O');
}

// ---- Link ----

std::vector<std::string> g_opened;
// Stands in for the real opener, so a click in these tests only adds a copy of the target to
// g_opened.
void recordOpen(const char* target) noexcept { g_opened.push_back(target); }

// Swaps the process-wide link opener for the recorder and puts the previous one back, so later
// tests are not affected. The host is declared before objects, so it is destroyed after them.
struct LinkFixture : ::testing::Test {
  core_test::TestHost host;
  Objects objects;
  LinkOpener previous = nullptr;
  void SetUp() override {
    g_opened.clear();
    previous = setLinkOpener(&recordOpen);
  }
  void TearDown() override { setLinkOpener(previous); }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The target is set
  // only once the control exists.
  Link* makeLink(const char* url) {
    Link* link = objects.keep(newLink());
    LabelArgs args;
    args.text = "link";
    args.textColor = 0xFF333333;
    EXPECT_NE(link->create(host.parentArg(), 0, 0, 80, 20, args), 0);
    link->url(url);
    return link;
  }
};

TEST_F(LinkFixture, CreationMakesALinkWithItsDefaults) {
  Link* link = makeLink("");
  EXPECT_EQ(link->typeNumber, 8);
  EXPECT_STREQ(link->className(std::nullopt), "LINK");
  EXPECT_EQ(link->normalColorValue, 0xFF333333u);
  EXPECT_EQ(link->hoverColorValue, 0xFF0060C0u);
  EXPECT_EQ(link->visitedColorValue, 0xFF800000u);
  EXPECT_EQ(link->openAsIsFlag, 1);
}

TEST_F(LinkFixture, HoverUnderlinesAndColoursAndLeaveRestores) {
  Link* link = makeLink("");
  dispatchToControl(link->ref, XM_MOUSEENTER, 0, 0);
  EXPECT_EQ(link->textColorValue, 0xFF0060C0u);
  // 4 is the underline bit of the GDI+ font style.
  EXPECT_TRUE(link->fontStyle(std::nullopt) & 4);
  dispatchToControl(link->ref, XM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(link->textColorValue, 0xFF333333u);
  EXPECT_FALSE(link->fontStyle(std::nullopt) & 4);
}

// With openAsIs 1, only http and https targets reach the opener, in either letter case; paths,
// file: targets and empty ones are dropped. With openAsIs 0 the text gets "mailto:" in front,
// whatever it holds, so "cmd /c calc" becomes a mail target.
TEST_F(LinkFixture, ClickOpensWebAndMailTargetsOnly) {
  struct Case {
    const char* url;
    int openAsIs;
    const char* opened;  // null: nothing opened
  } cases[] = {
      {"https://example.com/licence", 1, "https://example.com/licence"},
      {"HTTP://example.com", 1, "HTTP://example.com"},
      {"someone@example.com", 0, "mailto:someone@example.com"},
      {"C:\\Windows\\System32\\calc.exe", 1, nullptr},
      {"file:///C:/secret.txt", 1, nullptr},
      {"cmd /c calc", 0, "mailto:cmd /c calc"},
      {"", 1, nullptr},
  };
  for (const Case& c : cases) {
    g_opened.clear();
    Link* link = makeLink(c.url);
    link->openAsIs(c.openAsIs);
    dispatchToControl(link->ref, XM_CLICK, 0, 0);
    // A click counts as a visit even when nothing was opened.
    EXPECT_EQ(link->visited, 1) << c.url;
    if (c.opened) {
      ASSERT_EQ(g_opened.size(), 1u) << c.url;
      EXPECT_EQ(g_opened[0], c.opened);
    } else {
      EXPECT_TRUE(g_opened.empty()) << c.url;
    }
  }
}

// The result 1 tells the link that the click has been dealt with, so its own opening step is
// skipped.
intptr_t stopClick(intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

TEST_F(LinkFixture, AClickRoutineThatHandlesTheClickKeepsTheTargetClosed) {
  Link* link = makeLink("https://example.com");
  link->onEvent<XM_CLICK>(reinterpret_cast<const void*>(&stopClick), 0);
  dispatchToControl(link->ref, XM_CLICK, 0, 0);
  EXPECT_TRUE(g_opened.empty());
}

// The click marks the link visited while the pointer is over it; leaving then picks the visited
// colour instead of the normal 0xFF333333.
TEST_F(LinkFixture, AfterAVisitLeavingShowsTheVisitedColour) {
  Link* link = makeLink("https://example.com");
  dispatchToControl(link->ref, XM_MOUSEENTER, 0, 0);
  dispatchToControl(link->ref, XM_CLICK, 0, 0);
  dispatchToControl(link->ref, XM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(link->textColorValue, 0xFF800000u);
}

}  // namespace
