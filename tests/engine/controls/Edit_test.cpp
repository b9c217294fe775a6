// The Edit on the platform's text services, in an engine window: typing,
// selection, the input modes, texts in code page 936, painting and the inset
// form the setup uses.
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/controls/Edit.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/Messages.h"
#include "engine/core/PopupMenu.h"
#include "engine/services/Fonts.h"
#include "engine/services/Images.h"
#include "tests/engine/core/CoreTestSupport.h"

using core_test::TestHost;
using engine::Edit;
using engine::Control;
using engine::EditCreateArgs;
using engine::RectF;
namespace EditMode = engine::EditMode;
namespace gdip = Gdiplus::DllExports;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// The engine's default font, as start-up sets it.
class DefaultFontEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { engine::globals().defaultFont = engine::createFont(L"微软雅黑", 13.0f, 0); }
  void TearDown() override { engine::deleteFont(&engine::globals().defaultFont); }
};
::testing::Environment* const kFontEnvironment = ::testing::AddGlobalTestEnvironment(new DefaultFontEnvironment);

// The Edit makes its bars by class name, as initEngine registers it.
class ScrollBarClassEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char name[] = "SCROLLBAR";
    ASSERT_EQ(engine::helper::registerClass(engine::makeScrollBarPrototype(), name, 16), 1);
  }
};
::testing::Environment* const kScrollBarEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScrollBarClassEnvironment);

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Edits made by a test, released at its end.
struct EditPool {
  std::vector<Edit*> edits;
  ~EditPool() {
    for (Edit* e : edits) e->header.methods->release(e);
  }
  Edit* make(const TestHost& host, EditCreateArgs args, const engine::EditMethods* table = nullptr) {
    Edit* e = engine::newEdit(table);
    edits.push_back(e);
    args.parent = host.parentArg();
    if (!args.width) args.width = 200;
    if (!args.height) args.height = 30;
    e->create(args);
    return e;
  }
};

EditCreateArgs whiteEdit(int inputMode = EditMode::Normal) {
  EditCreateArgs args;
  args.backColor = kWhite;
  args.inputMode = inputMode;
  return args;
}

// Types characters as the window delivers them to the focused control: a
// key that has a virtual key of its own (Enter, Backspace) comes as the key
// and then as the character, the way TranslateMessage makes them.
void type(Edit* e, const std::string& keys) {
  for (unsigned char c : keys) {
    if (c == '\r') e->sendMessage(WM_KEYDOWN, VK_RETURN, 1);
    if (c == '\b') e->sendMessage(WM_KEYDOWN, VK_BACK, 1);
    e->sendMessage(WM_CHAR, c, 1);
  }
}

uint32_t pixel(const Edit* e, int x, int y) { return static_cast<const uint32_t*>(e->bits)[y * e->w + x]; }

// Columns of the surface holding a pixel that differs from the background.
int firstInkColumn(const Edit* e, uint32_t background) {
  for (int x = 0; x < e->w; ++x) {
    for (int y = 0; y < e->h; ++y) {
      if (pixel(e, x, y) != background) return x;
    }
  }
  return -1;
}

std::vector<uint32_t> surfaceOf(const Edit* e) {
  const auto* p = static_cast<const uint32_t*>(e->bits);
  return std::vector<uint32_t>(p, p + e->w * e->h);
}

// A host window and the Edits a test makes in it (released before the window).
struct EditTest : ::testing::Test {
  TestHost host;
  EditPool pool;
};
using EditMenuTest = EditTest;
using EditScrollBarsTest = EditTest;

TEST_F(EditTest, CreatesItsTextServicesAndReleasesThemOnDestroy) {
  Edit* e = pool.make(host, whiteEdit());
  ASSERT_TRUE(e->isValid());
  ASSERT_NE(e->textServices.get(), nullptr) << "riched20's CreateTextServices through the helper library";
  EXPECT_EQ(e->typeNumber, engine::kEditType);
  EXPECT_EQ(e->passwordCharValue[0], L'\u25CF');
  EXPECT_EQ(e->caretColor, 0xFF000000u);
  EXPECT_EQ(e->caretWidth, 1);

  e->destroy();
  EXPECT_EQ(e->textServices.get(), nullptr);
  EXPECT_EQ(e->textServices.unknown(), nullptr);
  EXPECT_EQ(e->textSurface.dc(), nullptr);
  EXPECT_EQ(Edit::fromRef(e->ref), nullptr);
}

TEST(Edit, HelperLibraryRefusesMissingArguments) {
  IUnknown* unknown = nullptr;
  ITextServices* services = nullptr;
  using engine::helper::Ordinal;
  EXPECT_EQ(engine::helper::call(Ordinal::CreateTextServices,
                                 {0, reinterpret_cast<intptr_t>(&unknown), reinterpret_cast<intptr_t>(&services)}),
            0);
  EXPECT_EQ(unknown, nullptr);
  // Values it did not make are ignored.
  int notServices = 0;
  EXPECT_EQ(engine::helper::call(Ordinal::ReleaseTextServices, {reinterpret_cast<intptr_t>(&notServices), 0}), 0);
}

TEST_F(EditTest, TextRoundTripsInCodePage936) {
  Edit* e = pool.make(host, whiteEdit());
  const std::string chinese = testing_support::ansi936(u8"安装目录 D:\\游戏 Tamilo客户端");
  e->text(chinese.c_str());
  EXPECT_EQ(e->text(std::nullopt), chinese);
  EXPECT_EQ(e->textWide(std::nullopt), L"安装目录 D:\\游戏 Tamilo客户端");
  EXPECT_GE(e->textLength(), 22);

  // Created with a text, the Edit holds it at once.
  EditCreateArgs args = whiteEdit();
  args.text = chinese.c_str();
  EXPECT_EQ(pool.make(host, args)->text(std::nullopt), chinese);

  e->text("");
  EXPECT_EQ(e->text(std::nullopt), "");
  EXPECT_EQ(e->textLength(), 0);
}

TEST_F(EditTest, TypedCharactersAndKeysReachTheServices) {
  Edit* e = pool.make(host, whiteEdit());
  e->setFocus();
  type(e, "abc");
  EXPECT_EQ(e->text(std::nullopt), "abc");

  // Left arrow moves the caret, so the next character lands before "c".
  e->sendMessage(WM_KEYDOWN, VK_LEFT, 1);
  type(e, "X");
  EXPECT_EQ(e->text(std::nullopt), "abXc");
  // Home, then Delete.
  e->sendMessage(WM_KEYDOWN, VK_HOME, 1);
  e->sendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(e->text(std::nullopt), "bXc");
  // Backspace arrives as a character.
  e->sendMessage(WM_KEYDOWN, VK_END, 1);
  type(e, "\b");
  EXPECT_EQ(e->text(std::nullopt), "bX");
}

TEST_F(EditTest, TypingReplacesTheSelection) {
  Edit* e = pool.make(host, whiteEdit());
  e->text("hello world");
  e->setFocus();
  e->setSelection(0, 5);
  int start = -1;
  int end = -1;
  e->getSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(e->selectedText(), "hello");
  type(e, "J");
  EXPECT_EQ(e->text(std::nullopt), "J world");
  EXPECT_EQ(e->selectedText(), "");

  // Select all through the context menu's command.
  e->sendMessage(WM_COMMAND, engine::EditCommand::SelectAll, 0);
  type(e, "Z");
  EXPECT_EQ(e->text(std::nullopt), "Z");
}

TEST_F(EditTest, ControlKeysAreNotClicks) {
  Edit* e = pool.make(host, whiteEdit());
  e->text("ab");
  e->setFocus();
  // Enter and Space are answered so that the window does not click; Tab is
  // left to the window's tab navigation.
  EXPECT_EQ(e->sendMessage(WM_KEYDOWN, VK_RETURN, 1), 1);
  EXPECT_EQ(e->sendMessage(WM_KEYDOWN, VK_SPACE, 1), 1);
  EXPECT_EQ(e->sendMessage(WM_KEYDOWN, VK_TAB, 1), 0);
  type(e, "\t");
  // A single-line Edit takes no line break and no tab.
  EXPECT_EQ(e->text(std::nullopt), "ab");
}

TEST_F(EditTest, ReadOnlyRefusesTyping) {
  Edit* e = pool.make(host, whiteEdit(EditMode::ReadOnly));
  e->text("fixed");
  e->setFocus();
  e->sendMessage(WM_KEYDOWN, VK_END, 1);
  type(e, "xyz\b");
  EXPECT_EQ(e->text(std::nullopt), "fixed");

  // Switched back to normal, it takes typing again.
  e->inputMode(EditMode::Normal);
  type(e, "!");
  EXPECT_EQ(e->text(std::nullopt), "fixed!");
}

TEST_F(EditTest, DigitsOnlyLetsThroughDigitsMinusAndPoint) {
  Edit* e = pool.make(host, whiteEdit(EditMode::DigitsOnly));
  e->setFocus();
  struct Case {
    unsigned char character;
    bool passes;
  };
  const Case cases[] = {{'0', true}, {'9', true}, {'-', true}, {'.', true}, {'a', false}, {'Z', false},
                        {' ', false}, {'+', false}, {'/', false}, {':', false}, {8, false}, {0xB0, false}};
  std::string expected;
  for (const Case& c : cases) {
    const LRESULT answer = e->sendMessage(WM_CHAR, c.character, 1);
    if (c.passes) expected += static_cast<char>(c.character);
    EXPECT_EQ(answer, c.passes ? 0 : 1) << "character " << int(c.character);
    EXPECT_EQ(e->text(std::nullopt), expected) << "character " << int(c.character);
  }
}

TEST_F(EditTest, PasswordModeShowsThePasswordCharacterAndKeepsTheText) {
  Edit* secret = pool.make(host, whiteEdit(EditMode::Password));
  Edit* plain = pool.make(host, whiteEdit());
  Edit* dots = pool.make(host, whiteEdit());
  secret->text("abc");
  plain->text("abc");
  dots->textWide(L"\u25CF\u25CF\u25CF");
  EXPECT_EQ(secret->text(std::nullopt), "abc");

  // What is drawn is the password characters, not the text.
  EXPECT_EQ(surfaceOf(secret), surfaceOf(dots));
  EXPECT_NE(surfaceOf(secret), surfaceOf(plain));

  // Another password character is drawn once set.
  secret->passwordChar(L'*');
  secret->redraw();
  dots->text("***");
  EXPECT_EQ(surfaceOf(secret), surfaceOf(dots));
  EXPECT_EQ(secret->text(std::nullopt), "abc");
  // Outside password mode the character cannot be changed.
  EXPECT_EQ(plain->passwordChar(L'#'), L'\u25CF');
}

TEST_F(EditTest, PasswordModePutsTheInputMethodContextAsideWhileFocused) {
  EditCreateArgs args = whiteEdit(EditMode::Password);
  args.passwordChar = L'*';
  Edit* secret = pool.make(host, args);
  Edit* plain = pool.make(host, whiteEdit());
  EXPECT_EQ(secret->passwordCharValue[0], L'*');
  auto context = [&] {
    HIMC himc = ImmGetContext(host.hwnd);
    if (himc) ImmReleaseContext(host.hwnd, himc);
    return himc;
  };
  const HIMC before = context();
  if (!before) GTEST_SKIP() << "the window has no input-method context here";
  secret->setFocus();
  EXPECT_EQ(context(), nullptr);
  EXPECT_EQ(secret->savedImeContext, before);
  type(secret, "pw");
  EXPECT_EQ(secret->text(std::nullopt), "pw");
  plain->setFocus();
  EXPECT_EQ(context(), before);
  EXPECT_EQ(secret->savedImeContext, nullptr);
}

TEST_F(EditTest, RightClickTakesTheFocusWithoutAMenuToOpen) {
  for (int mode : {EditMode::Normal, EditMode::Password}) {
    Edit* e = pool.make(host, whiteEdit(mode));
    e->text("text");
    ASSERT_FALSE(e->hasFocus());
    e->sendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    e->sendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(e->hasFocus()) << mode;
    EXPECT_EQ(e->text(std::nullopt), "text");
  }
}

TEST_F(EditTest, TextIsDrawnIntoTheSurfaceAndFramedByTheBorder) {
  EditCreateArgs args = whiteEdit();
  args.borderStyle = engine::borderOfColor(0xFFE6E7E7);
  Edit* e = pool.make(host, args);
  EXPECT_EQ(pixel(e, 0, 0), 0xFFE6E7E7u) << "the frame colour";
  EXPECT_EQ(pixel(e, 100, 15), kWhite) << "opaque background";
  EXPECT_EQ(firstInkColumn(e, kWhite), 0) << "only the frame";
  e->text("WWW");
  const int ink = [&] {
    for (int x = 1; x < e->w - 1; ++x) {
      for (int y = 1; y < e->h - 1; ++y) {
        if (pixel(e, x, y) != kWhite) return x;
      }
    }
    return -1;
  }();
  EXPECT_GE(ink, 2) << "text starts inside the frame's 2-pixel inset";
  EXPECT_LT(ink, 10);
  // Every pixel stays opaque: the alpha that GDI text clears is restored.
  for (uint32_t p : surfaceOf(e)) ASSERT_EQ(p >> 24, 0xFFu);
}

TEST_F(EditTest, InsetFormStartsTheTextTenPixelsFurtherRight) {
  EditCreateArgs args = whiteEdit();
  args.borderStyle = engine::borderOfColor(0xFFE6E7E7);
  Edit* plain = pool.make(host, args);
  Edit* inset = pool.make(host, args, &engine::insetEditMethods());
  EXPECT_EQ(plain->clientRect.left, 2);
  EXPECT_EQ(inset->clientRect.left, 12);
  EXPECT_EQ(inset->clientRect.right, plain->clientRect.right);
  EXPECT_EQ(inset->extent.cx, MulDiv(plain->clientRect.right - 12, 2540, inset->dpiX));

  plain->text("Tamilo");
  inset->text("Tamilo");
  auto firstInsideInk = [](const Edit* e) {
    for (int x = 2; x < e->w - 2; ++x) {
      for (int y = 2; y < e->h - 2; ++y) {
        if (pixel(e, x, y) != kWhite) return x;
      }
    }
    return -1;
  };
  const int plainInk = firstInsideInk(plain);
  ASSERT_GT(plainInk, 0);
  EXPECT_EQ(firstInsideInk(inset), plainInk + 10);
}

TEST_F(EditTest, SingleLineViewInsetCentresTheLine) {
  for (int height : {30, 60}) {
    EditCreateArgs args = whiteEdit();
    args.height = height;
    Edit* e = pool.make(host, args);
    RECT inset{};
    ASSERT_EQ(e->txGetViewInset(&inset), S_OK);
    // The inset is half of what the line leaves free, in HIMETRIC: the line of
    // a 12-pixel font is between 12 and 24 pixels high.
    const int pixels = MulDiv(inset.top, e->dpiY, 2540);
    EXPECT_GE(pixels, (height - 24) / 2 - 1) << height;
    EXPECT_LE(pixels, (height - 12) / 2 + 1) << height;
    EXPECT_EQ(inset.left, 0);
    EXPECT_EQ(inset.bottom, 0);
    SIZEL size{};
    e->txGetExtent(&size);
    EXPECT_EQ(size.cy, MulDiv(height, 2540, e->dpiY));
  }
}

TEST_F(EditTest, TextColourEqualToTheWindowColourInvertsTheWindowColour) {
  Edit* e = pool.make(host, whiteEdit());
  EXPECT_EQ(e->windowColor, 0xFFFFFFFFu);
  e->textColor(0xFF123456);
  EXPECT_EQ(e->windowColor, 0xFFFFFFFFu);
  e->textColor(0x80FFFFFF);
  EXPECT_EQ(e->windowColor, 0xFF000000u);
  EXPECT_EQ(e->txGetSysColor(COLOR_WINDOW), 0x000000u);
  EXPECT_EQ(e->txGetSysColor(COLOR_WINDOWTEXT), 0xFFFFFFu);
  EXPECT_EQ(e->txGetSysColor(COLOR_HIGHLIGHT), 0xFF9933u) << "0xFF3399FF as RgbColor";
}

TEST_F(EditTest, PropertyBitsFollowTheModes) {
  struct Case {
    int inputMode;
    bool multiLine;
    int scrollBars;
    DWORD set;
    DWORD clear;
  };
  const Case cases[] = {
      {EditMode::Normal, false, 0, TXTBIT_HIDESELECTION | TXTBIT_DISABLEDRAG,
       TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_USEPASSWORD},
      {EditMode::Password, false, 0, TXTBIT_USEPASSWORD, TXTBIT_READONLY},
      {EditMode::ReadOnly, false, 0, TXTBIT_READONLY, TXTBIT_USEPASSWORD},
      {EditMode::Normal, true, 2, TXTBIT_MULTILINE | TXTBIT_WORDWRAP, 0},
      {EditMode::Normal, true, 3, TXTBIT_MULTILINE, TXTBIT_WORDWRAP},
  };
  for (const Case& c : cases) {
    EditCreateArgs args = whiteEdit(c.inputMode);
    args.multiLine = c.multiLine;
    args.scrollBars = c.scrollBars;
    args.height = 80;
    Edit* e = pool.make(host, args);
    DWORD bits = 0;
    e->txGetPropertyBits(0xFFFFFFFF, &bits);
    EXPECT_EQ(bits & c.set, c.set) << c.inputMode << " " << c.scrollBars;
    EXPECT_EQ(bits & c.clear, 0u) << c.inputMode << " " << c.scrollBars;
    DWORD masked = 0;
    e->txGetPropertyBits(TXTBIT_MULTILINE, &masked);
    EXPECT_EQ(masked, c.multiLine ? DWORD{TXTBIT_MULTILINE} : 0u);
  }
}

TEST_F(EditTest, ScrollBarsTakeElevenPixelsFromTheTextArea) {
  EditCreateArgs args = whiteEdit();
  args.multiLine = true;
  args.scrollBars = 3;
  args.height = 100;
  Edit* e = pool.make(host, args);
  EXPECT_EQ(e->clientRect.right, 200 - 11);
  EXPECT_EQ(e->clientRect.bottom, 100 - 11);
  DWORD bars = 0;
  e->txGetScrollBars(&bars);
  EXPECT_EQ(bars & (WS_HSCROLL | WS_VSCROLL), DWORD{WS_HSCROLL | WS_VSCROLL});
}

TEST_F(EditTest, ResizingLaysTheTextOutAgain) {
  EditCreateArgs args = whiteEdit();
  args.borderStyle = engine::BorderStyle::Solid;
  Edit* e = pool.make(host, args);
  e->text("kept");
  e->move(std::nullopt, std::nullopt, 320, 40, true);
  EXPECT_EQ(e->clientRect.right, 318);
  EXPECT_EQ(e->clientRect.bottom, 38);
  EXPECT_EQ(e->extent.cx, MulDiv(316, 2540, e->dpiX));
  EXPECT_EQ(e->text(std::nullopt), "kept");
  EXPECT_EQ(pixel(e, 319, 39) >> 24, 0xFFu) << "the new surface is painted";
}

TEST_F(EditTest, MultiLineLinesUndoAndSearch) {
  EditCreateArgs args = whiteEdit();
  args.multiLine = true;
  args.height = 100;
  Edit* e = pool.make(host, args);
  e->setFocus();
  type(e, "one\rtwo two\rthree");
  EXPECT_EQ(e->lineCount(), 3);
  EXPECT_EQ(e->lineText(1), "two two\r");
  EXPECT_EQ(e->lineLength(2), 5);
  EXPECT_EQ(e->lineFromChar(5), 1);

  EXPECT_EQ(e->findText("two", 0, false, false), 4);
  EXPECT_EQ(e->findText("two", 5, false, false), 8);
  EXPECT_EQ(e->findText("TWO", 0, true, false), -1);
  EXPECT_EQ(e->findText("thr", 0, false, true), -1) << "not a whole word";

  EXPECT_EQ(e->textRange(4, 7), "two");
  e->appendText("!");
  EXPECT_EQ(e->textRange(12, -1), "three!");
  EXPECT_TRUE(e->canUndo());
  e->undo();
  EXPECT_EQ(e->textRange(12, -1), "three");
}

TEST_F(EditTest, RtfStreamsInAndOut) {
  EditCreateArgs args = whiteEdit();
  args.richText = true;
  Edit* e = pool.make(host, args);
  const std::string rtf = "{\\rtf1\\ansi Hello {\\b bold} world}";
  EXPECT_GT(e->loadRtf(rtf.data(), rtf.size()), 0);
  EXPECT_EQ(e->text(std::nullopt), "Hello bold world");

  const engine::Bytes saved = e->saveRtf();
  const std::string out(reinterpret_cast<const char*>(saved.data()), saved.size());
  EXPECT_EQ(out.rfind("{\\rtf", 0), 0u) << out;
  EXPECT_NE(out.find("bold"), std::string::npos);

  // What was saved loads back into another Edit.
  Edit* copy = pool.make(host, args);
  copy->loadRtf(saved.data(), saved.size());
  EXPECT_EQ(copy->text(std::nullopt), "Hello bold world");
}

intptr_t changes = 0;
intptr_t selectionChanges = 0;
intptr_t countChange(intptr_t) { return ++changes; }
intptr_t countSelectionChange(intptr_t) { return ++selectionChanges; }

TEST_F(EditTest, ChangesAndSelectionChangesRaiseTheirEvents) {
  Edit* e = pool.make(host, whiteEdit());
  e->onEvent<engine::XM_EDITCHANGE>(reinterpret_cast<const void*>(&countChange), 0);
  e->onEvent<engine::XM_EDITSELCHANGE>(reinterpret_cast<const void*>(&countSelectionChange), 0);
  changes = 0;
  selectionChanges = 0;
  e->setFocus();
  type(e, "ab");
  EXPECT_GE(changes, 1);
  const intptr_t before = selectionChanges;
  e->setSelection(0, 2);
  EXPECT_GT(selectionChanges, before);
  // A selection hides the caret.
  EXPECT_TRUE(e->caretSuppressed);
  e->setSelection(1, 1);
  EXPECT_FALSE(e->caretSuppressed);
}

TEST_F(EditTest, CaretFollowsTheServicesAndBlinksWithTheTimer) {
  EditCreateArgs args = whiteEdit();
  args.x = 30;
  args.y = 40;
  Edit* e = pool.make(host, args);
  e->setFocus();
  e->txSetCaretPos(5, 6);
  EXPECT_EQ(e->caretX, e->absLeft + 5);
  EXPECT_EQ(e->caretY, e->absTop + 6);
  EXPECT_EQ(e->absLeft, host.host->contentMargins.left + 30);  // inside a default theme's frame margins

  e->drawCaret(true, true);
  EXPECT_EQ(e->caretBlink, 2);
  // Each tick flips the caret: hidden, shown, hidden.
  const int blinks[] = {1, 2, 1};
  for (int expected : blinks) {
    e->sendMessage(WM_TIMER, static_cast<WPARAM>(e->ref), 0);
    EXPECT_EQ(e->caretBlink, expected);
  }

  // Without the focus the next tick stops the caret.
  e->hideSelection(1);
  e->killFocus();
  e->sendMessage(WM_TIMER, static_cast<WPARAM>(e->ref), 0);
  EXPECT_TRUE(e->caretSuppressed);
}

TEST_F(EditTest, MouseSelectsText) {
  Edit* e = pool.make(host, whiteEdit());
  e->text("selection by mouse");
  e->setFocus();
  e->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 15));
  e->sendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 15));
  e->sendMessage(WM_LBUTTONUP, 0, MAKELPARAM(190, 15));
  int start = -1;
  int end = -1;
  e->getSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_GT(end, 5);
}

}  // namespace

namespace {

// A window that is not layered, over a white background, ready for composing.
struct WhiteWindow {
  TestHost test{options()};

  WhiteWindow() {
    test.host->setMargins(0, 0, 0, 0, false);
    fill(test.host->backgroundBitmap);
    fill(test.host->backBitmap);
    test.host->ready = 1;
  }
  ~WhiteWindow() {
    if (IsWindowVisible(test.hwnd)) ShowWindow(test.hwnd, SW_HIDE);  // destroying a shown window is slow
  }
  static engine::AttachOptions options() {
    engine::AttachOptions o;
    o.alpha = -1;
    o.captionButtons = 0;
    return o;
  }
  static void fill(HBITMAP bitmap) {
    DIBSECTION section{};
    if (GetObjectW(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) return;
    auto* p = static_cast<uint32_t*>(section.dsBm.bmBits);
    for (long i = 0, n = section.dsBm.bmWidth * std::abs(section.dsBm.bmHeight); i < n; ++i) p[i] = kWhite;
  }
  COLORREF backPixel(int x, int y) const {
    GdiFlush();
    return GetPixel(test.host->backDC, x, y);
  }
};

TEST(Edit, CaretIsDrawnIntoTheWindowBackBufferAndErasedByComposing) {
  WhiteWindow window;
  EditPool pool;
  EditCreateArgs args = whiteEdit();
  args.x = 20;
  args.y = 20;
  args.textColor = 0xFF0000FF;
  Edit* e = pool.make(window.test, args);
  e->text("caret");
  e->setFocus();
  ASSERT_NE(e->caretImage.get(), nullptr) << "the services asked for a caret";
  ASSERT_NE(window.test.host->backGraphics, nullptr);
  // The text reached the window: blue ink inside the Edit's rectangle.
  bool ink = false;
  for (int x = e->absLeft; x < e->absRight && !ink; ++x) {
    for (int y = e->absTop; y < e->absBottom && !ink; ++y) ink = window.backPixel(x, y) != RGB(255, 255, 255);
  }
  EXPECT_TRUE(ink);
  EXPECT_GE(e->caretX, e->absLeft);
  EXPECT_GE(e->caretY, e->absTop);

  struct Case {
    engine::ArgbColor colour;
    int width;
    COLORREF expected;
  };
  const Case cases[] = {{0xFF000000, 1, RGB(0, 0, 0)}, {0xFFFF0000, 2, RGB(255, 0, 0)}};
  for (const Case& c : cases) {
    e->caret(c.colour, c.width);
    e->txCreateCaret(nullptr, 0, 14);
    e->sendMessage(WM_KEYDOWN, VK_END, 1);  // the caret after the text, on white
    e->drawCaret(true, true);
    gdip::GdipFlush(window.test.host->backGraphics, Gdiplus::FlushIntentionSync);
    for (int dx = 0; dx < c.width; ++dx) {
      EXPECT_EQ(window.backPixel(e->caretX + dx, e->caretY + 7), c.expected) << c.width;
    }
    EXPECT_EQ(window.backPixel(e->caretX + c.width, e->caretY + 7), RGB(255, 255, 255)) << c.width;
    EXPECT_EQ(window.backPixel(e->caretX, e->caretY + 14), RGB(255, 255, 255)) << "14 pixels high";
    // The next blink composes the controls again over the caret.
    e->drawCaret(false, false);
    EXPECT_EQ(window.backPixel(e->caretX, e->caretY + 7), RGB(255, 255, 255));
  }

  // A selection hides the caret: nothing is drawn.
  e->setSelection(0, 3);
  const COLORREF under = window.backPixel(e->caretX, e->caretY + 7);
  e->drawCaret(true, true);
  EXPECT_EQ(window.backPixel(e->caretX, e->caretY + 7), under);
}

// Set TAMILO_EDIT_SCREENSHOT to keep a window with two Edits on the screen
// for a few seconds: one with a selection, one with its caret.
TEST(Edit, ShownInAWindowForAScreenshot) {
  if (!GetEnvironmentVariableA("TAMILO_EDIT_SCREENSHOT", nullptr, 0)) GTEST_SKIP() << "screenshot not asked for";
  WhiteWindow window;
  EditPool pool;
  EditCreateArgs args = whiteEdit();
  args.textColor = 0xFF343434;
  args.borderStyle = engine::borderOfColor(0xFFE6E7E7);
  args.x = 20;
  args.y = 20;
  args.width = 260;
  args.height = 32;
  const std::string chinese = testing_support::ansi936(u8"D:\\Program Files\\Tamilo客户端");
  args.text = chinese.c_str();
  args.hideSelection = false;  // the selection stays shown without the focus
  Edit* selected = pool.make(window.test, args, &engine::insetEditMethods());
  args.hideSelection = true;
  args.y = 80;
  Edit* typing = pool.make(window.test, args, &engine::insetEditMethods());
  ShowWindow(window.test.hwnd, SW_SHOWNOACTIVATE);
  selected->setFocus();
  selected->setSelection(3, 16);
  typing->setFocus();
  typing->sendMessage(WM_KEYDOWN, VK_END, 1);
  type(typing, "\\Games");
  // The system caret the Edit keeps for the input method would blink over
  // this test window, which, unlike the wizard's, is not layered.
  DestroyCaret();
  typing->drawCaret(true, true);
  for (int i = 0; i < 40; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(100);
  }
}

engine::ScrollBar* barOf(engine::ControlRef ref) {
  engine::Control* c = engine::Control::fromRef(ref);
  return c && c->header.methods == &engine::scrollBarMethods()->object ? static_cast<engine::ScrollBar*>(c) : nullptr;
}

TEST_F(EditScrollBarsTest, VerticalBarFollowsTheTextAndScrollsIt) {
  EditCreateArgs args = whiteEdit();
  args.multiLine = true;
  args.scrollBars = 2;
  args.height = 80;
  // A font the test machine has: the bar's steps are the font's line height.
  args.fontFamily = "WenQuanYi Micro Hei";
  args.fontSize = 24;
  Edit* e = pool.make(host, args);
  engine::ScrollBar* bar = barOf(e->vScrollBar);
  ASSERT_NE(bar, nullptr);
  // The font is given after the first layout (made with the default font),
  // and its line height is measured at once.
  EXPECT_GE(bar->lineStepValue, 24);
  e->move(std::nullopt, std::nullopt, 200, 81, false);
  ASSERT_EQ(barOf(e->vScrollBar), bar) << "a second layout keeps the bar";
  EXPECT_EQ(Control::fromRef(bar->parent), static_cast<Control*>(e));
  EXPECT_EQ(bar->x, e->clientRect.right) << "moved by the second layout";
  EXPECT_EQ(bar->w, 10);
  EXPECT_EQ(bar->focusable(std::nullopt), 0);
  EXPECT_EQ(bar->hotOnlyBits, 13u);
  EXPECT_EQ(bar->pageSizeValue, e->clientRect.bottom - e->clientRect.top);
  EXPECT_TRUE(bar->nothingToScroll()) << "an empty Edit has nothing to scroll";
  EXPECT_EQ(barOf(e->hScrollBar), nullptr);

  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  e->text(lines.c_str());
  ASSERT_FALSE(bar->nothingToScroll()) << "30 lines do not fit in 80 pixels";
  EXPECT_EQ(bar->positionValue, 0);

  // The services scroll: the bar follows.
  e->lineScroll(10);
  EXPECT_EQ(e->firstVisibleLine(), 10);
  const int afterTen = bar->positionValue;
  EXPECT_GT(afterTen, 0);
  e->lineScroll(-5);
  EXPECT_GT(bar->positionValue, 0);
  EXPECT_LT(bar->positionValue, afterTen);
  e->lineScroll(-5);
  EXPECT_EQ(bar->positionValue, 0);

  // The bar moves: the text follows. The wheel over the Edit goes to the bar.
  for (int i = 0; i < 3; ++i) e->sendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(5, 5));
  ASSERT_GT(bar->lineStepValue, 0);
  EXPECT_EQ(bar->positionValue, 3 * bar->lineStepValue);
  EXPECT_GT(e->firstVisibleLine(), 0);

  // Dragging the thumb to the end of the track shows the last lines.
  const RectF thumb = bar->thumbRect;
  const int thumbX = static_cast<int>(thumb.X + thumb.Width / 2);
  const int thumbY = static_cast<int>(thumb.Y + thumb.Height / 2);
  engine::dispatchToControl(bar->ref, WM_MOUSEMOVE, 0, MAKELPARAM(thumbX, thumbY));
  engine::dispatchToControl(bar->ref, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumbX, thumbY));
  engine::dispatchToControl(bar->ref, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(thumbX, bar->h + 50));
  engine::dispatchToControl(bar->ref, WM_LBUTTONUP, 0, MAKELPARAM(thumbX, bar->h + 50));
  EXPECT_EQ(bar->positionValue, bar->upperBound());
  const int lastVisible = e->firstVisibleLine();
  EXPECT_GT(lastVisible, 20);

  // Scrolled back by the services to the top, the bar is at its start.
  e->lineScroll(-100);
  EXPECT_EQ(e->firstVisibleLine(), 0);
  EXPECT_EQ(bar->positionValue, 0);
}

TEST_F(EditScrollBarsTest, BothBarsAreMadeAndFollowResizing) {
  EditCreateArgs args = whiteEdit();
  args.multiLine = true;
  args.scrollBars = 3;
  args.height = 100;
  Edit* e = pool.make(host, args);
  engine::ScrollBar* vertical = barOf(e->vScrollBar);
  engine::ScrollBar* horizontal = barOf(e->hScrollBar);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  EXPECT_FALSE(vertical->horizontal());
  EXPECT_TRUE(horizontal->horizontal());
  EXPECT_EQ(horizontal->y, e->clientRect.bottom + 1);
  EXPECT_EQ(horizontal->pageSizeValue, e->clientRect.right - e->clientRect.left);

  e->move(std::nullopt, std::nullopt, 300, 150, true);
  EXPECT_EQ(vertical->x, e->clientRect.right) << "a moved bar sits one pixel left of a new one";
  EXPECT_EQ(vertical->h, e->clientRect.bottom - e->clientRect.top + 11) << "the bar runs past the horizontal one";
  EXPECT_EQ(vertical->pageSizeValue, e->clientRect.bottom - e->clientRect.top);
  EXPECT_EQ(horizontal->w, e->clientRect.right - e->clientRect.left);

  // Destroying the Edit takes its bars with it.
  const engine::ControlRef verticalRef = e->vScrollBar;
  e->destroy();
  EXPECT_EQ(Control::fromRef(verticalRef), nullptr);
}

// Drives the shared Edit menu from its open routine, as a user would with keys.
struct MenuKeys {
  std::vector<WPARAM> keys;
  std::vector<int32_t> states;  // item states as the menu opened
  int opened = 0;
  static void onOpen(intptr_t* value, HWND hwnd, intptr_t) {
    auto* self = reinterpret_cast<MenuKeys*>(*value);
    ++self->opened;
    self->states.clear();
    engine::PopupMenu* menu = engine::PopupMenu::fromRef(engine::globals().editMenu);
    for (int i = 1; menu && menu->isValidMenuItem(i); ++i) self->states.push_back(menu->menuItemState(i, std::nullopt));
    for (WPARAM key : self->keys) PostMessageW(hwnd, WM_KEYDOWN, key, 0);
  }
};

// The shared menu for the length of a test; without it a right click opens nothing.
struct SharedEditMenu {
  SharedEditMenu() { engine::globals().editMenu = engine::buildEditMenu(); }
  ~SharedEditMenu() {
    if (engine::PopupMenu* menu = engine::PopupMenu::fromRef(engine::globals().editMenu)) {
      menu->header.methods->release(menu);
    }
    engine::globals().editMenu = 0;
  }
};

std::string clipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void setClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t size = strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(block), text, size);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);  // the clipboard owns the block now
  CloseClipboard();
}

void rightClick(Edit* e) {
  e->sendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  e->sendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(EditMenuTest, RightClickOpensTheMenuWhoseCopyAndPasteReachTheClipboard) {
  SharedEditMenu shared;
  engine::PopupMenu* menu = engine::PopupMenu::fromRef(engine::globals().editMenu);
  ASSERT_NE(menu, nullptr);
  MenuKeys script;
  menu->setMenuOnOpen(reinterpret_cast<const void*>(&MenuKeys::onOpen), reinterpret_cast<intptr_t>(&script));
  using engine::MenuItemState::Disabled;
  using engine::MenuItemState::Normal;

  Edit* e = pool.make(host, whiteEdit());
  e->text("hello");
  e->setSelection(0, -1);
  setClipboardText("before");
  // Down: cut, down: copy, Enter.
  script.keys = {VK_DOWN, VK_DOWN, VK_RETURN};
  rightClick(e);
  ASSERT_EQ(script.opened, 1);
  EXPECT_TRUE(e->hasFocus());
  EXPECT_EQ(script.states, (std::vector<int32_t>{Normal, Normal, Normal, 0, 128}));
  EXPECT_EQ(clipboardText(), "hello");
  EXPECT_EQ(e->text(std::nullopt), "hello");

  // No selection: cut and copy are disabled, the first row reached is paste.
  e->setSelection(5, 5);
  script.keys = {VK_DOWN, VK_RETURN};
  rightClick(e);
  ASSERT_EQ(script.opened, 2);
  EXPECT_EQ(script.states, (std::vector<int32_t>{Disabled, Disabled, Normal, 0, 128}));
  // The text services of the test machine paste nothing, even when asked
  // directly: only the menu's part of pasting is checked here.

  // Select all (the last row, reached going up), then cut.
  e->setSelection(0, 0);
  script.keys = {VK_UP, VK_RETURN};
  rightClick(e);
  EXPECT_EQ(e->selectedText(), e->text(std::nullopt));
  setClipboardText("before");
  const std::string all = e->text(std::nullopt);
  script.keys = {VK_DOWN, VK_RETURN};
  rightClick(e);
  EXPECT_EQ(e->text(std::nullopt), "");
  EXPECT_EQ(clipboardText(), all);

  // Empty and read-only: paste and select all are disabled; Escape chooses nothing.
  Edit* readOnly = pool.make(host, whiteEdit(EditMode::ReadOnly));
  script.keys = {VK_ESCAPE};
  rightClick(readOnly);
  EXPECT_EQ(script.opened, 5);
  EXPECT_EQ(script.states, (std::vector<int32_t>{Disabled, Disabled, Disabled, 0, Disabled}));
  EXPECT_EQ(readOnly->text(std::nullopt), "");

  // Password mode opens nothing.
  Edit* secret = pool.make(host, whiteEdit(EditMode::Password));
  secret->text("secret");
  script.keys = {VK_ESCAPE};
  rightClick(secret);
  EXPECT_EQ(script.opened, 5);
  menu->setMenuOnOpen(nullptr, 0);
}

}  // namespace
