// The combo box in a real, shown engine window: its items and properties,
// the closed field's drawing from the built-in theme, and the drop-down list
// driven through the real window procedures (the box's press, the list's
// clicks, keys and typed characters posted to the pop-up) while the box
// waits in the pop-up's own loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls/ComboBox.h"
#include "engine/controls/ControlClasses.h"
#include "engine/controls/Edit.h"
#include "engine/controls/ListView.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/support/ResourceUsage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace engine;
using controls_test::alphaAt;
using controls_test::pixelAt;
using testing_support::ansi936;

// The box makes its Edit child, and the list its bars, by class name, as the
// engine's start-up registers them.
class ClassesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    installControlClasses();
    registerControlClasses();
  }
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);
::testing::Environment* const kClasses = ::testing::AddGlobalTestEnvironment(new ClassesEnvironment);

// The theme's "normal_btn" is 18 wide and its "margin" is (1, 1, -2, -2).
constexpr int kButtonWidth = 18;
constexpr int kComboX = 20, kComboY = 30, kComboW = 160, kComboH = 26;

struct Raised {
  int event;
  intptr_t arg;
  bool operator==(const Raised&) const = default;
};
void PrintTo(const Raised& r, std::ostream* out) { *out << r.event << "(" << r.arg << ")"; }

std::vector<Raised> gRaised;
intptr_t onSelect(ControlRef, intptr_t index) noexcept {
  gRaised.push_back({XM_COMBOSELECT, index});
  return 0;
}
intptr_t onDropDown(ControlRef) noexcept {
  gRaised.push_back({XM_COMBODROPDOWN, 0});
  return 0;
}
intptr_t onCloseUp(ControlRef) noexcept {
  gRaised.push_back({XM_COMBOCLOSEUP, 0});
  return 0;
}

// A shown engine window with one combo box in it. The window is shown
// because the open list closes when the box's window is hidden.
struct ComboWindow {
  core_test::TestHost test{options()};
  ComboBox* combo = nullptr;

  // Texts are given as UTF-8 and handed to the box in its code page.
  explicit ComboWindow(const std::vector<std::string>& items = {"甲", "乙", "丙"}, bool editable = false,
                       int selected = 0, const char* text = "") {
    SetWindowPos(test.hwnd, nullptr, 100, 100, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    test.host->setMargins(0, 0, 0, 0, false);
    test.host->releaseDrawing();
    test.host->tracking = 1;  // no leave message from the real pointer elsewhere
    ShowWindow(test.hwnd, SW_SHOW);
    std::vector<std::string> ansiItems;
    for (const std::string& item : items) ansiItems.push_back(ansi936(item.c_str()));
    std::vector<const char*> pointers;
    for (const std::string& item : ansiItems) pointers.push_back(item.c_str());
    const std::string ansiText = ansi936(text);
    combo = newComboBox();
    ComboBoxArgs args;
    args.text = ansiText.c_str();
    args.itemTexts = pointers;
    args.selectedIndex = selected;
    args.editable = editable;
    EXPECT_NE(combo->create(test.parentArg(), kComboX, kComboY, kComboW, kComboH, args), 0);
    const auto* t = methodsAs<ComboBox>(combo->ref);
    t->onSelect(combo->ref, reinterpret_cast<const void*>(&onSelect), 0);
    t->onDropDown(combo->ref, reinterpret_cast<const void*>(&onDropDown), 0);
    t->onCloseUp(combo->ref, reinterpret_cast<const void*>(&onCloseUp), 0);
    gRaised.clear();
  }
  ~ComboWindow() {
    if (combo) combo->header.methods->release(combo);
    if (IsWindow(test.hwnd)) ShowWindow(test.hwnd, SW_HIDE);
  }
  static AttachOptions options() {
    AttachOptions o;
    o.alpha = -1;
    o.captionButtons = 0;
    o.backgroundColor = 0xFFFFFF;
    o.movable = 0;
    return o;
  }
  // The field's rectangle on the screen.
  [[nodiscard]] RECT fieldOnScreen() const {
    POINT p{kComboX, kComboY};
    ClientToScreen(test.hwnd, &p);
    return RECT{p.x, p.y, p.x + kComboW, p.y + kComboH};
  }
  // A left press on the box's button through the window's procedure (in
  // editable mode the Edit child covers the rest); it returns when the list
  // has closed.
  void press(int x = kComboX + kComboW - 5, int y = kComboY + 10) const {
    SendMessageW(test.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(test.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(test.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
};

// What a test does while the list is open: run from a thread timer that
// the pop-up's loop dispatches, once the pop-up exists.
std::function<void(ComboBox&, HWND)> gWhileOpen;
ControlRef gOpenCombo = 0;
int gOpened = 0;

void CALLBACK whileOpenTick(HWND, UINT, UINT_PTR id, DWORD) {
  ComboBox* c = controlAs<ComboBox>(gOpenCombo);
  if (!c || !c->popupWindow) return;
  KillTimer(nullptr, id);
  ++gOpened;
  auto action = std::move(gWhileOpen);
  gWhileOpen = nullptr;
  if (action) action(*c, c->popupWindow);
}

// A list the action failed to close is closed after a while, so that a
// failing test ends; the test then fails on gLeftOpen.
int gLeftOpen = 0;
void CALLBACK closeLeftOpen(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  ComboBox* c = controlAs<ComboBox>(gOpenCombo);
  if (!c || !c->popupWindow) return;
  ++gLeftOpen;
  PostMessageW(c->popupWindow, WM_CLOSE, 0, 0);
}

// Opens the list with `open` (a press unless given) and runs `action` while
// it is open; returns when the list has closed (the action must close it, or
// have it closed). The list rightly closes when its pop-up loses activation:
// a window another test process shows on the same display can take it before
// the action has run. Then the list opened and closed on its own, and the
// attempt is made again with a fresh record of the events.
void pressWhileOpen(ComboWindow& w, std::function<void(ComboBox&, HWND)> action,
                    const std::function<void()>& open = {}) {
  gOpenCombo = w.combo->ref;
  for (int attempt = 0; attempt < 3; ++attempt) {
    gWhileOpen = action;
    gOpened = 0;
    gLeftOpen = 0;
    gRaised.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &whileOpenTick);
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, &closeLeftOpen);
    if (open) {
      open();
    } else {
      w.press();
    }
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    gWhileOpen = nullptr;
    const bool closedUnasked = gOpened == 0 && !gRaised.empty() && gRaised.front().event == XM_COMBODROPDOWN;
    if (!closedUnasked) break;
  }
  EXPECT_EQ(gOpened, 1) << "the list opened";
  EXPECT_EQ(gLeftOpen, 0) << "the list stayed open";
}

void postKey(HWND popup, WPARAM key) { PostMessageW(popup, WM_KEYDOWN, key, 0); }

ListView* openList(const ComboBox& c) { return controlAs<ListView>(c.popupList); }

// A point of the open list's row in the pop-up's client coordinates.
POINT rowPoint(const ListView& list, int row) {
  return POINT{list.absLeft + 10,
               list.absTop + static_cast<int>(list.rowsArea.Y) + (row - 1) * list.rowHeight + list.rowHeight / 2};
}

// ---- Items and properties ----

TEST(ComboBox, ItemsAndTheSelectionFollowTheirRules) {
  ComboWindow w({"甲", "乙", "丙"}, false, 2, "开始");
  ComboBox& c = *w.combo;
  EXPECT_EQ(c.selectedIndex(std::nullopt), 2);
  EXPECT_EQ(c.textWide(std::nullopt), L"乙") << "a valid index given at creation shows its item";
  EXPECT_EQ(c.text(std::nullopt), ansi936("乙"));

  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
  };
  const Case cases[] = {
      {"value of an invalid index", [&] { return c.itemValue(0) + c.itemValue(4); }, 0},
      {"setItemValue on an invalid index", [&] { return c.setItemValue(4, 9); }, 0},
      {"setItemValue", [&] { return c.setItemValue(3, 30) * 100 + c.itemValue(3); }, 130},
      {"setItemText on an invalid index", [&] { return c.setItemText(0, "x"); }, 0},
      {"insert past count + 1", [&] { return c.insertItem(5, "x", 0); }, 0},
      {"insert before 0", [&] { return c.insertItem(0, "x", 0); }, 0},
      {"selecting an invalid index keeps the current", [&] { return c.selectedIndex(9); }, 2},
      {"removing an invalid index", [&] { return c.removeItem(4); }, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.call(), k.result) << k.what;
  EXPECT_EQ(c.itemCount(), 3);
  EXPECT_EQ(c.itemTextWide(9), L"");

  EXPECT_EQ(c.setItemText(2, ansi936("乙二").c_str()), 1);
  EXPECT_EQ(c.textWide(std::nullopt), L"乙二") << "renaming the chosen item shows the new name";
  EXPECT_EQ(c.insertItem(1, ansi936("零").c_str(), 5), 1);
  EXPECT_EQ(c.selectedIndex(std::nullopt), 2) << "inserting renumbers nothing";
  EXPECT_EQ(c.addItemWide(L"丁", 7), 5);
  EXPECT_EQ(c.itemValue(5), 7);
  EXPECT_EQ(c.itemText(1), ansi936("零"));

  // Removing the chosen item chooses the one before it and shows it.
  EXPECT_EQ(c.removeItem(2), 1);
  EXPECT_EQ(c.selectedIndex(std::nullopt), 1);
  EXPECT_EQ(c.textWide(std::nullopt), L"零");
  // Removing the chosen first item leaves none chosen and the text as it was.
  EXPECT_EQ(c.removeItem(1), 1);
  EXPECT_EQ(c.selectedIndex(std::nullopt), 0);
  EXPECT_EQ(c.textWide(std::nullopt), L"零");

  // Removing the chosen last item chooses the one before it, so the index
  // never points past the end.
  EXPECT_EQ(c.itemCount(), 3);
  c.selectedIndex(3);
  EXPECT_EQ(c.removeItem(3), 1);
  EXPECT_EQ(c.selectedIndex(std::nullopt), 2);
  EXPECT_EQ(c.textWide(std::nullopt), c.itemTextWide(2));

  c.selectedIndex(2);
  c.clearItems();
  EXPECT_EQ(c.itemCount(), 0);
  EXPECT_EQ(c.textWide(std::nullopt), L"");
  EXPECT_EQ(c.selectedIndex(std::nullopt), 2) << "clearing leaves the index as it was";
  EXPECT_EQ(c.editControl(), 0);
}

TEST(ComboBox, ValuesDefaultToZeroAndLayoutFollowsTheTheme) {
  ComboWindow w;
  ComboBox& c = *w.combo;
  EXPECT_EQ(c.itemValue(1), 0);
  EXPECT_EQ(c.buttonWidth, kButtonWidth);
  // margin (1, 1, -2, -2): (1, 1, W - 2 - 18, H - 4), inset by one pixel.
  EXPECT_FLOAT_EQ(c.textRect.X, 2);
  EXPECT_FLOAT_EQ(c.textRect.Y, 2);
  EXPECT_FLOAT_EQ(c.textRect.Width, kComboW - 22);
  EXPECT_FLOAT_EQ(c.textRect.Height, kComboH - 6);
  EXPECT_EQ(c.hitButton(MAKELPARAM(kComboW - 1, 5)), 1);
  EXPECT_EQ(c.hitButton(MAKELPARAM(kComboW - kButtonWidth - 1, 5)), 0);
}

// ---- The closed field ----

bool isDark(uint32_t p) { return (p >> 24) == 255 && ((p >> 16) & 0xFF) < 150 && ((p >> 8) & 0xFF) < 150; }
int darkIn(const Control& c, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += isDark(pixelAt(c, x, y)) ? 1 : 0;
  }
  return n;
}

TEST(ComboBox, TheClosedFieldDrawsItsFrameTextAndArrow) {
  ComboWindow w({"甲", "乙"}, false, 0, "");
  ComboBox& c = *w.combo;
  c.table().paint(c.ref, 0);
  const uint32_t frame = pixelAt(c, 0, kComboH / 2);
  EXPECT_EQ(alphaAt(c, 0, kComboH / 2), 255u);
  const int red = (frame >> 16) & 0xFF, blue = frame & 0xFF;
  EXPECT_NEAR(red, blue, 8) << std::hex << frame << ": the resting frame is grey";
  EXPECT_LT(red, 235);
  EXPECT_EQ(pixelAt(c, 8, 3), 0xFFFFFFFFu) << "the face is white";
  const int textRight = kComboW - kButtonWidth - 2;
  EXPECT_EQ(darkIn(c, 2, 2, textRight, kComboH - 2), 0) << "no text yet";
  // The arrow sits in the middle of the button strip.
  const int buttonLeft = kComboW - kButtonWidth;
  EXPECT_GT(darkIn(c, buttonLeft + 4, kComboH / 2 - 3, kComboW - 4, kComboH / 2 + 3), 0);
  EXPECT_EQ(darkIn(c, buttonLeft, 0, kComboW, kComboH / 2 - 4), 0);

  c.selectedIndex(2);
  EXPECT_GT(darkIn(c, 2, 2, textRight, kComboH - 2), 0) << "the chosen item's text";

  // The pointer over the box turns the frame blue.
  dispatchToControl(c.ref, XM_MOUSEENTER, 0, 0);
  const uint32_t hot = pixelAt(c, 0, kComboH / 2);
  EXPECT_GT(static_cast<int>(hot & 0xFF), static_cast<int>((hot >> 16) & 0xFF) + 60) << std::hex << hot;
  dispatchToControl(c.ref, XM_MOUSELEAVE, 0, 0);
  EXPECT_NEAR(static_cast<int>((pixelAt(c, 0, kComboH / 2) >> 16) & 0xFF), red, 8);
}

TEST(ComboBox, TheEditableBoxHasAnEditChildAndAButtonThatLightsUp) {
  ComboWindow w({"甲", "乙"}, true, 0, "文字");
  ComboBox& c = *w.combo;
  const auto* edit = controlAs<Edit>(c.editControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->x, 2);
  EXPECT_EQ(edit->w, kComboW - 22);
  EXPECT_EQ(c.textWide(std::nullopt), L"文字") << "the Edit child holds the text";
  c.textWide(L"新");
  EXPECT_EQ(controlAs<Edit>(c.editControl())->textWide(std::nullopt), L"新");

  const int bx = kComboW - kButtonWidth / 2;
  const uint32_t resting = pixelAt(c, bx, 3);
  SendMessageW(w.test.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(kComboX + bx, kComboY + 3));
  EXPECT_EQ(c.buttonState, ControlState::Hover);
  EXPECT_LT(pixelAt(c, bx, 3) & 0xFF, resting & 0xFF) << "the hover picture is darker";
  SendMessageW(w.test.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(kComboX + 10, kComboY + 3));
  EXPECT_EQ(c.buttonState, 0u);

  // Not editable any more: the child hides and the box draws the text.
  EXPECT_EQ(c.editable(0), 0);
  EXPECT_EQ(c.editControl(), 0);
  EXPECT_FALSE(controlAs<Edit>(c.editControlHandle)->visible(std::nullopt));
}

// The box looks focused while its Edit child has the focus, and no longer
// once the focus moves on from the child.
TEST(ComboBox, TheEditableBoxLooksFocusedWhileItsEditHasTheFocus) {
  ComboWindow w({"甲"}, true, 0, "");
  ComboBox& c = *w.combo;
  ComboBox* other = newComboBox();
  ASSERT_NE(other->create(w.test.parentArg(), 20, 100, 100, 26, ComboBoxArgs{}), 0);
  const auto blue = [&] {
    const uint32_t p = pixelAt(c, 0, kComboH / 2);
    return static_cast<int>(p & 0xFF) > static_cast<int>((p >> 16) & 0xFF) + 60;
  };
  c.setFocus();
  EXPECT_EQ(w.test.host->focusedControl, c.editControl()) << "the focus goes on to the Edit child";
  EXPECT_TRUE(blue());
  other->setFocus();
  EXPECT_FALSE(blue());
  other->header.methods->release(other);
}

// ---- Placement ----

TEST(ComboBox, TheListHeightAndPlacement) {
  struct HeightCase {
    int count;
    float font;
    int expected;
  };
  for (const HeightCase& k : {HeightCase{0, 17, 130}, HeightCase{3, 17, 70}, HeightCase{3, 17.9f, 72},
                              HeightCase{6, 17, 130}}) {
    EXPECT_EQ(comboDropHeight(k.count, k.font, 1, -2), k.expected) << k.count << " items";
  }
  const RECT work{0, 0, 1000, 700};
  struct PlaceCase {
    const char* what;
    RECT field;
    RECT expected;
  };
  const PlaceCase cases[] = {
      {"below", {100, 100, 260, 126}, {100, 126, 260, 196}},
      {"above near the bottom", {100, 640, 260, 666}, {100, 570, 260, 640}},
      {"exactly fitting stays below", {100, 604, 260, 630}, {100, 630, 260, 700}},
      {"kept inside on the right", {900, 100, 1060, 126}, {840, 126, 1000, 196}},
      {"kept inside on the left", {-30, 100, 130, 126}, {0, 126, 160, 196}},
  };
  for (const PlaceCase& k : cases) {
    const RECT r = comboDropRect(k.field, 70, work);
    EXPECT_TRUE(EqualRect(&r, &k.expected)) << k.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom;
  }
  // The work area of another monitor counts, not only the primary's.
  const RECT second{1920, 0, 3840, 1040};
  const RECT r = comboDropRect({3000, 1000, 3160, 1026}, 70, second);
  EXPECT_EQ(r.top, 930);
}

// ---- The open list ----

TEST(ComboBox, ChoosingByKeysRaisesDropDownCloseUpAndSelectInOrder) {
  ComboWindow w({"甲", "乙", "丙", "丁", "戊"});
  RECT popupRect{};
  int rows = 0;
  pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
    EXPECT_EQ(c.droppedDown, 1);
    GetWindowRect(popup, &popupRect);
    rows = openList(c) ? openList(c)->rowCount() : -1;
    EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    postKey(popup, VK_DOWN);
    postKey(popup, VK_DOWN);
    postKey(popup, VK_DOWN);
    postKey(popup, VK_UP);
    postKey(popup, VK_RETURN);
  });
  ASSERT_EQ(gOpened, 1);
  EXPECT_EQ(rows, 5);
  const RECT field = w.fieldOnScreen();
  EXPECT_EQ(popupRect.left, field.left);
  EXPECT_EQ(popupRect.top, field.bottom) << "the list opens below the box";
  EXPECT_EQ(popupRect.right - popupRect.left, kComboW);
  const float font = fontHeight(globals().defaultFont, w.combo->graphics);
  EXPECT_EQ(popupRect.bottom - popupRect.top, comboDropHeight(5, font, 1, -2));

  const std::vector<Raised> expected = {{XM_COMBODROPDOWN, 0}, {XM_COMBOCLOSEUP, 0}, {XM_COMBOSELECT, 2}};
  EXPECT_EQ(gRaised, expected);
  EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 2);
  EXPECT_EQ(w.combo->textWide(std::nullopt), L"乙");
  EXPECT_EQ(w.combo->droppedDown, 0);
  EXPECT_EQ(w.combo->popupWindow, nullptr);
}

TEST(ComboBox, F4OpensTheListOfTheFocusedBox) {
  ComboWindow w;
  w.combo->setFocus();
  pressWhileOpen(
      w,
      [](ComboBox&, HWND popup) {
        postKey(popup, VK_DOWN);
        postKey(popup, VK_RETURN);
      },
      [&] { SendMessageW(w.test.hwnd, WM_KEYDOWN, VK_F4, 0); });
  EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 1);
}

TEST(ComboBox, TheChosenItemIsSelectedAndTintedInTheOpenList) {
  ComboWindow w({"甲", "乙", "丙"}, false, 2, "乙");
  int selected = 0;
  uint32_t chosen = 0, other = 0;
  pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
    ListView* list = openList(c);
    ASSERT_NE(list, nullptr);
    selected = list->selectedRow(std::nullopt);
    const int x = list->w - 30;  // right of the texts
    chosen = pixelAt(*list, x, rowPoint(*list, 2).y - list->absTop);
    other = pixelAt(*list, x, rowPoint(*list, 3).y - list->absTop);
    postKey(popup, VK_ESCAPE);
  });
  EXPECT_EQ(selected, 2);
  EXPECT_GT(static_cast<int>(chosen & 0xFF), static_cast<int>((chosen >> 16) & 0xFF) + 60)
      << std::hex << chosen << ": the selected row is tinted blue";
  EXPECT_EQ(other & 0xFFFFFF, 0xFFFFFFu) << std::hex << other;
}

TEST(ComboBox, PageHomeAndEndKeysMoveThroughALongList) {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i) items.push_back("项" + std::to_string(i));
  ComboWindow w(items, false, 10, "项10");
  std::vector<int> seen;
  pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
    ListView* list = openList(c);
    ASSERT_NE(list, nullptr);
    seen.push_back(list->selectedRow(std::nullopt));  // the chosen item is selected
    const int page = std::max(1, list->visibleRowCount - 1);
    c.moveListSelection(VK_NEXT);
    seen.push_back(list->selectedRow(std::nullopt) - 10 - page);
    c.moveListSelection(VK_END);
    seen.push_back(list->selectedRow(std::nullopt));
    c.moveListSelection(VK_HOME);
    seen.push_back(list->selectedRow(std::nullopt));
    postKey(popup, VK_NEXT);
    postKey(popup, VK_PRIOR);
    postKey(popup, VK_END);
    postKey(popup, VK_RETURN);
  });
  EXPECT_EQ(seen, (std::vector<int>{10, 0, 30, 1}));
  EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 30);
}

TEST(ComboBox, TypingSearchesTheItemsByTheirStart) {
  ComboWindow w({"Apple", "banana", "Blueberry", "Cherry", "Berry"});
  std::vector<int> seen;
  pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
    ListView* list = openList(c);
    ASSERT_NE(list, nullptr);
    c.searchList(L'b');
    seen.push_back(list->selectedRow(std::nullopt));
    c.searchList(L'L');
    seen.push_back(list->selectedRow(std::nullopt));
    c.searchTime = 0;  // a pause: a new search
    c.searchList(L'b');
    seen.push_back(list->selectedRow(std::nullopt));
    c.searchList(L'b');  // the same letter again moves on
    seen.push_back(list->selectedRow(std::nullopt));
    c.searchList(L'b');
    seen.push_back(list->selectedRow(std::nullopt));
    c.searchTime = 0;
    PostMessageW(popup, WM_CHAR, L'c', 0);
    postKey(popup, VK_RETURN);
  });
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 5, 2, 3}));
  EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 4);
}

TEST(ComboBox, ClickingARowChoosesItThroughTheListsWindow) {
  ComboWindow w;
  pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
    ListView* list = openList(c);
    ASSERT_NE(list, nullptr);
    const POINT p = rowPoint(*list, 3);
    PostMessageW(popup, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  });
  const std::vector<Raised> expected = {{XM_COMBODROPDOWN, 0}, {XM_COMBOCLOSEUP, 0}, {XM_COMBOSELECT, 3}};
  EXPECT_EQ(gRaised, expected);
  EXPECT_EQ(w.combo->textWide(std::nullopt), L"丙");
}

// Every way of closing the list without a choice: nothing is chosen, and
// the box still announces opening and closing.
TEST(ComboBox, TheListClosesWithoutAChoice) {
  struct Case {
    const char* what;
    std::function<void(ComboWindow&, ComboBox&, HWND)> close;
  };
  const Case cases[] = {
      {"Escape", [](ComboWindow&, ComboBox&, HWND popup) { postKey(popup, VK_ESCAPE); }},
      {"a press in the box's window",
       [](ComboWindow& w, ComboBox&, HWND) {
         PostMessageW(w.test.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 200));
       }},
      {"a press on the box itself",
       [](ComboWindow& w, ComboBox&, HWND) {
         PostMessageW(w.test.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kComboX + 5, kComboY + 5));
       }},
      {"the box's window moves",
       [](ComboWindow& w, ComboBox&, HWND) {
         SetWindowPos(w.test.hwnd, nullptr, 130, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"the box's window is activated", [](ComboWindow& w, ComboBox&, HWND) { SetActiveWindow(w.test.hwnd); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ComboWindow w({"甲", "乙", "丙"}, false, 2, "乙");
    HWND seenPopup = nullptr;
    pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
      seenPopup = popup;
      k.close(w, c, popup);
    });
    EXPECT_NE(seenPopup, nullptr);
    EXPECT_FALSE(IsWindow(seenPopup));
    const std::vector<Raised> expected = {{XM_COMBODROPDOWN, 0}, {XM_COMBOCLOSEUP, 0}};
    EXPECT_EQ(gRaised, expected);
    EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 2);
    EXPECT_EQ(w.combo->textWide(std::nullopt), L"乙");
    EXPECT_EQ(w.combo->droppedDown, 0) << "a press while open was not taken as a new press";
  }
}

TEST(ComboBox, WithoutItemsTheListIs130High) {
  ComboWindow w(std::vector<std::string>{});
  int height = 0;
  pressWhileOpen(w, [&](ComboBox&, HWND popup) {
    RECT r{};
    GetWindowRect(popup, &r);
    height = r.bottom - r.top;
    postKey(popup, VK_DOWN);
    postKey(popup, VK_RETURN);
  });
  EXPECT_EQ(height, kComboDropHeight);
  const std::vector<Raised> expected = {{XM_COMBODROPDOWN, 0}, {XM_COMBOCLOSEUP, 0}};
  EXPECT_EQ(gRaised, expected);
}

TEST(ComboBox, NearTheBottomOfTheWorkAreaTheListOpensAbove) {
  ComboWindow w;
  RECT work{};
  const RECT field0 = w.fieldOnScreen();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromRect(&field0, MONITOR_DEFAULTTONEAREST), &info);
  work = info.rcWork;
  // The box's bottom 20 pixels above the work area's bottom.
  SetWindowPos(w.test.hwnd, nullptr, 100, work.bottom - 20 - kComboY - kComboH, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT popupRect{};
  pressWhileOpen(w, [&](ComboBox&, HWND popup) {
    GetWindowRect(popup, &popupRect);
    postKey(popup, VK_ESCAPE);
  });
  const RECT field = w.fieldOnScreen();
  EXPECT_EQ(popupRect.bottom, field.top) << "the list ends where the box begins";
  EXPECT_EQ(popupRect.left, field.left);
}

TEST(ComboBox, InEditableModeTheChoiceGoesIntoTheEditAllSelected) {
  ComboWindow w({"甲", "乙乙", "丙"}, true, 0, "");
  pressWhileOpen(w, [&](ComboBox&, HWND popup) {
    postKey(popup, VK_DOWN);
    postKey(popup, VK_DOWN);
    postKey(popup, VK_RETURN);
  });
  auto* edit = controlAs<Edit>(w.combo->editControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->textWide(std::nullopt), L"乙乙");
  int start = -1, end = -1;
  edit->getSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_GE(end, 2) << "the whole text (the text services count the final paragraph mark)";
  EXPECT_EQ(w.combo->selectedIndex(std::nullopt), 2);
}

// The box (or its window) going away while the press waits in the list's
// loop: the loop ends, and the press returns without touching the box.
TEST(ComboBox, DestroyingTheBoxOrItsWindowWhileOpenEndsTheLoopSafely) {
  {
    ComboWindow w;
    const size_t liveBefore = liveRefCount();
    HWND seenPopup = nullptr;
    pressWhileOpen(w, [&](ComboBox& c, HWND popup) {
      seenPopup = popup;
      c.header.methods->release(&c);
    });
    w.combo = nullptr;
    EXPECT_FALSE(IsWindow(seenPopup));
    EXPECT_LT(liveRefCount(), liveBefore) << "the box was freed once the press let go of it";
    const std::vector<Raised> expected = {{XM_COMBODROPDOWN, 0}};
    EXPECT_EQ(gRaised, expected) << "nothing is raised by a box that is gone";
  }
  {
    ComboWindow w;
    const ControlRef ref = w.combo->ref;
    HWND seenPopup = nullptr;
    pressWhileOpen(w, [&](ComboBox&, HWND popup) {
      seenPopup = popup;
      DestroyWindow(w.test.hwnd);
    });
    EXPECT_FALSE(IsWindow(seenPopup));
    EXPECT_FALSE(IsWindow(w.test.hwnd));
    EXPECT_EQ(controlAs<ComboBox>(ref), nullptr) << "destroyed with its window";
  }
}

// Editable boxes make their Edit child through the library: releasing a box
// frees the child with it.
void editableRound(const core_test::TestHost& host, int count) {
  std::vector<ComboBox*> made;
  for (int i = 0; i < count; ++i) {
    ComboBox* c = newComboBox();
    ASSERT_NE(c, nullptr);
    made.push_back(c);
    ComboBoxArgs args;
    args.editable = true;
    args.text = "text";
    ASSERT_NE(c->create(host.parentArg(), 0, 0, 120, 26, args), 0);
    ASSERT_NE(c->editControl(), 0);
  }
  for (ComboBox* c : made) {
    const ControlRef edit = c->editControl();
    c->header.methods->release(c);
    EXPECT_EQ(Control::fromRef(edit), nullptr);
  }
}

TEST(ComboBox, EditableBoxesGiveTheirEditChildBack) {
  core_test::TestHost host;
  editableRound(host, 20);
  const testing_support::Usage before = testing_support::measureUsage();
  const size_t slots = refSlotsUsed();
  for (int round = 0; round < 5; ++round) editableRound(host, 20);
  testing_support::expectSameUsage(before, testing_support::measureUsage());
  EXPECT_EQ(refSlotsUsed() - slots, 200u) << "one slot for each box and each Edit";
}

TEST(ComboBox, IsRegisteredAndMadeByItsClassName) {
  char name[] = "COMBOBOX";
  const ControlRef object = helper::createObject(name, nullptr);
  EXPECT_NE(controlAs<ComboBox>(object), nullptr);
  helper::destroyObject(object);
}

}  // namespace
