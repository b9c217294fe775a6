// The list view's pointer handling, driven by real window messages through
// the host window: single and multiple selection (Ctrl, Shift, the band),
// check boxes, hot tracking, hover selection, header clicks and column
// resizing by a divider, with the events and their arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/controls/ListViewTestSupport.h"

namespace {

using namespace engine;
using namespace listview_test;
using controls_test::Objects;
using controls_test::pixelAt;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);
::testing::Environment* const kBarEnvironment = ::testing::AddGlobalTestEnvironment(new ScrollBarClassEnvironment);

// Rows of 20 pixels from the list's top, a column of 180.
int rowY(int row) { return (row - 1) * 20 + 10; }

// Works on a copy sorted by row number, so that the tests compare which rows are selected and not
// the order in which they joined.
std::vector<int32_t> sortedSelection(const ListView& list) {
  std::vector<int32_t> s = list.selectedRows();
  std::sort(s.begin(), s.end());
  return s;
}

// Both ends are included; a first number above the last gives an empty list.
std::vector<int32_t> range(int first, int last) {
  std::vector<int32_t> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// A selection change carries the new row and then the old one, with 0 for none. A click carries
// row, column, x and y, where y counts from the row's top: the press at 50 in row 3, which starts
// at 40, gives 10.
TEST(ListViewInput, SingleSelectionFollowsClicksAndRaisesItsEvents) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 200, bareArgs(), 20);
  addRows(*list, 4);
  EventLog log;
  recordEvents(*list, log);

  window.click(50, rowY(3));
  EXPECT_EQ(list->selectedRow(std::nullopt), 3);
  window.click(50, rowY(2));
  EXPECT_EQ(list->selectedRow(std::nullopt), 2);
  EXPECT_EQ(list->isSelected(3), 0);
  EXPECT_EQ(list->isSelected(2), 1);
  window.click(50, rowY(2));  // the same row again: no change announced
  window.click(50, rowY(6));  // below the last row
  // Row 6 does not exist among four rows, so the selected row reads 0 while `currentRow` keeps the
  // 6. A click there reports zeros throughout.
  EXPECT_EQ(list->selectedRow(std::nullopt), 0);
  EXPECT_EQ(list->currentRow, 6) << "the current row lies past the end";
  EXPECT_EQ(list->isSelected(2), 0);
  const std::vector<Raised> expected = {
      {XM_SELCHANGE, {3, 0}},          {XM_ITEMCLICK, {3, 1, 50, 10}}, {XM_SELCHANGE, {2, 3}},
      {XM_ITEMCLICK, {2, 1, 50, 10}},  {XM_ITEMCLICK, {2, 1, 50, 10}}, {XM_SELCHANGE, {0, 2}},
      {XM_ITEMCLICK, {0, 0, 0, 0}},
  };
  EXPECT_EQ(log.raised, expected);

  log.raised.clear();
  // The pointer is moved before the right press, in the same order as `click` does it.
  window.send(WM_MOUSEMOVE, 0, 70, rowY(4) + 3);
  window.send(WM_RBUTTONDOWN, MK_RBUTTON, 70, rowY(4) + 3);
  window.send(WM_RBUTTONUP, 0, 70, rowY(4) + 3);
  // The old row is reported as 6, the current row past the end, although the earlier change
  // announced 0 for it. The press is 3 pixels below the middle of row 4, hence y is 13.
  EXPECT_EQ(log.raised, (std::vector<Raised>{{XM_SELCHANGE, {4, 6}}, {XM_ITEMRCLICK, {4, 1, 70, 13}}}));
  EXPECT_EQ(list->selectedRow(std::nullopt), 4);
}

// The current row is the anchor of a Shift selection: Shift leaves it alone, so a second Shift
// click measures from row 3 again and gives 3 to 5. A Ctrl click moves it to the clicked row even
// when it deselects that row, as the last click on 4 does.
TEST(ListViewInput, MultipleSelectionByCtrlShiftAndTheBand) {
  struct Step {
    int row;
    WPARAM keys;
  };
  struct Case {
    const char* name;
    std::vector<Step> clicks;
    std::vector<int32_t> selected;
    int current;
  } cases[] = {
      {"shift extends from the anchor", {{3, 0}, {8, MK_SHIFT}}, range(3, 8), 3},
      {"a second shift shrinks to the new end", {{3, 0}, {8, MK_SHIFT}, {5, MK_SHIFT}}, range(3, 5), 3},
      {"shift upwards", {{6, 0}, {2, MK_SHIFT}}, range(2, 6), 6},
      {"ctrl toggles", {{2, 0}, {4, MK_CONTROL}, {6, MK_CONTROL}, {4, MK_CONTROL}}, {2, 6}, 4},
      {"a plain click replaces", {{2, 0}, {4, MK_CONTROL}, {7, 0}}, {7}, 7},
  };
  for (const Case& c : cases) {
    // Every case gets its own window and list, so no selection or anchor carries over.
    ListWindow window;
    Objects objects;
    ListView* list = makeList(window, objects, 0, 0, 200, 200, bareArgs(false), 20);
    addRows(*list, 10);
    for (const Step& s : c.clicks) window.click(50, rowY(s.row), s.keys);
    EXPECT_EQ(sortedSelection(*list), c.selected) << c.name;
    EXPECT_EQ(list->currentRow, c.current) << c.name;
    // Asks each row separately, so that the answer per row and the list of selected rows cannot
    // drift apart.
    for (int r = 1; r <= 10; ++r) {
      const bool in = std::find(c.selected.begin(), c.selected.end(), r) != c.selected.end();
      EXPECT_EQ(list->isSelected(r), in ? 1 : 0) << c.name << " row " << r;
    }
  }
}

TEST(ListViewInput, TheBandSelectsTheRowsItSpans) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 200, bareArgs(false), 20);
  addRows(*list, 6);
  // From an unselected row down over three more.
  window.send(WM_MOUSEMOVE, 0, 50, rowY(2));
  // A press on a row in a multiple-selection list starts the band at once, before the pointer has
  // moved. The move to y 90 then takes in rows 2 to 5.
  window.send(WM_LBUTTONDOWN, MK_LBUTTON, 50, rowY(2));
  EXPECT_EQ(list->dragMode, ListDrag::Band);
  window.send(WM_MOUSEMOVE, MK_LBUTTON, 90, rowY(5));
  window.send(WM_LBUTTONUP, 0, 90, rowY(5));
  EXPECT_EQ(sortedSelection(*list), range(2, 5));
  EXPECT_EQ(list->dragMode, ListDrag::None);

  // From empty space below the rows up to row 5: the rows that exist.
  window.send(WM_LBUTTONDOWN, MK_LBUTTON, 50, rowY(9));
  EXPECT_TRUE(list->selectedRows().empty()) << "a press on empty space clears the selection";
  // The press was at y 170, below the six rows that end at 120. The band spans rows 5 to 9, and
  // only 5 and 6 exist.
  window.send(WM_MOUSEMOVE, MK_LBUTTON, 50, rowY(5));
  window.send(WM_LBUTTONUP, 0, 50, rowY(5));
  EXPECT_EQ(sortedSelection(*list), range(5, 6));

  // A right press on a selected row keeps the selection.
  window.send(WM_MOUSEMOVE, 0, 50, rowY(6));
  // The rows 5 and 6 selected by the band are the starting state here, so this step depends on the
  // one before.
  window.send(WM_RBUTTONDOWN, MK_RBUTTON, 50, rowY(6));
  window.send(WM_RBUTTONUP, 0, 50, rowY(6));
  EXPECT_EQ(sortedSelection(*list), range(5, 6));
}

TEST(ListViewInput, ACheckBoxPressTogglesItWithoutSelecting) {
  ListWindow window;
  Objects objects;
  ListViewArgs args = bareArgs(false);
  args.checkBoxes = true;
  ListView* list = makeList(window, objects, 0, 0, 200, 200, args, 20);
  addRows(*list, 3);
  EventLog log;
  recordEvents(*list, log);
  // The middle of the box, which starts 2 pixels from the left. The box size is read from the list
  // because it comes from the skin.
  const int boxX = 2 + list->checkBoxSize.cx / 2;
  window.click(boxX, rowY(2));
  EXPECT_EQ(list->checked(2), 1);
  window.click(boxX, rowY(2));
  EXPECT_EQ(list->checked(2), 0);
  EXPECT_TRUE(list->selectedRows().empty());
  // The second value is the new check state. No selection change or click stands between the two,
  // so the box press leaves the selection path untouched.
  EXPECT_EQ(log.raised, (std::vector<Raised>{{XM_CHECKCHANGE, {2, 1}}, {XM_CHECKCHANGE, {2, 0}}}))
      << "the release after a box press is over a row that is not the current one: no click";
  // Beside the box the press selects.
  window.click(120, rowY(2));
  EXPECT_EQ(sortedSelection(*list), range(2, 2));
  EXPECT_EQ(list->checked(2), 0);
}

TEST(ListViewInput, HotTrackingFollowsThePointerAndLeavesWithIt) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  addRows(*list, 4);
  // Row 1 is selected beforehand to show later that the pointer does not replace the selected look
  // with the hot one.
  list->selectedRow(1);
  window.send(WM_MOUSEMOVE, 0, 50, rowY(2));
  EXPECT_EQ(list->rowState(2, std::nullopt), RowState::Hot);
  // The pixel at x 150 is clear of any text. Red at 0.3 over white leaves 0.7 of 255 in green and
  // blue, about B3.
  EXPECT_TRUE(looksLike(pixelAt(*list, 150, rowY(2)), 0xFFFFB3B3)) << std::hex << pixelAt(*list, 150, rowY(2));
  window.send(WM_MOUSEMOVE, 0, 50, rowY(4));
  EXPECT_EQ(list->rowState(2, std::nullopt), RowState::Normal);
  EXPECT_EQ(list->rowState(4, std::nullopt), RowState::Hot);
  // The old row must be drawn again as well as reset, or its highlight would stay on the surface.
  EXPECT_TRUE(looksLike(pixelAt(*list, 150, rowY(2)), 0xFFFFFFFF));
  window.send(WM_MOUSEMOVE, 0, 50, rowY(1));
  EXPECT_EQ(list->rowState(1, std::nullopt), RowState::Selected) << "a selected row keeps its look";
  window.send(WM_MOUSEMOVE, 0, 50, rowY(4));
  // The point is inside the host window but outside the 200 by 100 list, so the list has to give
  // up its hot row without a leave message for the window.
  window.send(WM_MOUSEMOVE, 0, 250, 150);  // off the list
  EXPECT_EQ(list->rowState(4, std::nullopt), RowState::Normal);
  EXPECT_EQ(list->hotRow, 0);
}

TEST(ListViewInput, TabPassesOverAListWithoutACurrentRow) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  addRows(*list, 2);
  // An answer of 1 passes the focus on, and 0 takes it. The list takes it only once a row is
  // current, which is why row 2 is selected before the second message.
  EXPECT_EQ(dispatchToControl(list->ref, WM_SETFOCUS, 1, 0), 1);
  list->killFocus();
  list->selectedRow(2);
  EXPECT_EQ(dispatchToControl(list->ref, WM_SETFOCUS, 1, 0), 0);
}

TEST(ListViewInput, HoverSelectionSelectsTheRowUnderThePointer) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  addRows(*list, 4);
  list->hoverSelect(1);
  EventLog log;
  recordEvents(*list, log);
  // The second move stays inside row 3 and raises nothing. Only entering another row changes the
  // selection, and no click event is raised, since no button is pressed.
  window.send(WM_MOUSEMOVE, 0, 50, rowY(3));
  window.send(WM_MOUSEMOVE, 0, 60, rowY(3));
  window.send(WM_MOUSEMOVE, 0, 50, rowY(2));
  EXPECT_EQ(list->selectedRow(std::nullopt), 2);
  EXPECT_EQ(list->isSelected(3), 0);
  EXPECT_EQ(log.raised, (std::vector<Raised>{{XM_SELCHANGE, {3, 0}}, {XM_SELCHANGE, {2, 3}}}));
}

TEST(ListViewInput, HeaderClicksAndDividerDrags) {
  ListWindow window;
  Objects objects;
  ListViewArgs args;
  args.checkBoxes = true;
  ListView* list = makeList(window, objects, 0, 0, 250, 150, args);
  list->insertColumnWide(0, L"one", 80, std::nullopt, 0);
  list->insertColumnWide(0, L"two", 80, std::nullopt, 0);
  EventLog log;
  recordEvents(*list, log);
  // The vertical middle of the header, counted from the control's top with its one-pixel border.
  const int y = 1 + list->headerHeight / 2;
  window.click(120, y);
  window.send(WM_RBUTTONDOWN, MK_RBUTTON, 120, y);
  window.send(WM_RBUTTONUP, 0, 120, y);
  // Header events carry column, x and y without the border, so a press at 120 is reported as 119.
  // Column 2 covers 80 to 160 there.
  EXPECT_EQ(log.raised, (std::vector<Raised>{{XM_HEADERCLICK, {2, 119, y - 1}}, {XM_HEADERRCLICK, {2, 119, y - 1}}}));

  // The drags run in order, each starting where the last left a divider. Column 2 ends at 1 + 80 +
  // 80 = 161; widened to 120 it ends at 201. Once it is collapsed, both columns end at 81, and the
  // press there takes column 1.
  struct Case {
    int column, from, to;
    int width;
  } drags[] = {
      {2, 161, 200, 120},  // wider
      {2, 201, 0, 0},      // stops at the column's left edge
      {1, 81, 0, 0},       // the first column keeps room for its box
  };
  for (const Case& c : drags) {
    window.send(WM_MOUSEMOVE, 0, c.from, y);
    window.send(WM_LBUTTONDOWN, MK_LBUTTON, c.from, y);
    EXPECT_EQ(list->dragMode, ListDrag::ColumnResize) << c.from;
    window.send(WM_MOUSEMOVE, MK_LBUTTON, c.to, y);
    window.send(WM_LBUTTONUP, 0, c.to, y);
    // The smallest width of column 1 depends on the skin's box size, so it is worked out here and
    // the table's 0 for that column is not used.
    const int width = c.column == 1 ? static_cast<int>(list->checkBoxSize.cx) + 6 : c.width;
    EXPECT_EQ(list->columnWidth(c.column), width) << c.from << " to " << c.to;
  }
  EXPECT_EQ(list->contentWidth, list->columnWidth(1) + list->columnWidth(2));
}

}  // namespace
