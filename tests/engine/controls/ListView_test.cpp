// The list view's model and drawing: metrics from the font and pictures, the
// rows image and its geometry, smooth scrolling that moves the drawn rows
// and draws only the new ones, the look of rows and header cells, and bad
// indexes and degenerate sizes.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/PictureList.h"
#include "engine/services/Fonts.h"
#include "engine/services/Images.h"
#include "tests/engine/controls/ListViewTestSupport.h"
#include "tests/support/ResourceUsage.h"

namespace {

using namespace engine;
using namespace listview_test;
using controls_test::Objects;
using controls_test::pixelAt;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);
::testing::Environment* const kBarEnvironment = ::testing::AddGlobalTestEnvironment(new ScrollBarClassEnvironment);

// A row that is only partly visible counts, so 110 pixels of 20-pixel rows give 6. The image holds
// one row more than that, (6 + 1) * 20 = 140, so that a scroll ending inside a row can still fill
// the area. A height of 0 still leaves an image of one row.
TEST(ListViewModel, VisibleRowsAndTheRowsImageFollowTheAreaHeight) {
  ListWindow window;
  Objects objects;
  struct Case {
    int height, rowHeight;
    int visible, imageHeight;
  } cases[] = {{100, 20, 5, 120}, {110, 20, 6, 140}, {19, 20, 1, 40}, {0, 20, 0, 20}};
  for (const Case& c : cases) {
    ListView* list = makeList(window, objects, 0, 0, 150, c.height, bareArgs(), c.rowHeight);
    EXPECT_EQ(list->rowHeight, c.rowHeight);
    EXPECT_EQ(list->visibleRowCount, c.visible) << c.height;
    EXPECT_EQ(imageHeight(list->rowsImage), c.imageHeight) << c.height;
    EXPECT_EQ(list->firstVisibleRow, 1);
  }
}

TEST(ListViewModel, RowAndHeaderHeightsComeFromTheFontTheBoxesAndThePictures) {
  ListWindow window;
  Objects objects;
  ListView* plain = makeList(window, objects, 0, 0, 150, 100, ListViewArgs{});
  // The font's height plus 3 is cut to a whole number before the last 2 are added; a different
  // order of rounding could be off by a pixel.
  const int fromFont = static_cast<int>(fontHeight(plain->fontHandle, plain->graphics) + 3) + 2;
  EXPECT_EQ(plain->rowHeight, fromFont);
  // The header is 1.2 times the row height, cut down: a row of 36 gives 43.2 and so 43.
  EXPECT_EQ(plain->headerHeight, static_cast<int>(static_cast<float>(fromFont) * 1.2f));
  EXPECT_EQ(plain->headerRect.Y, 1) << "inside the one-pixel border";
  EXPECT_EQ(plain->rowsArea.Y, 1 + plain->headerHeight);

  PictureList* pictures = PictureList::make();
  ASSERT_NE(pictures, nullptr);
  ASSERT_NE(pictures->create(30, 30), 0);
  ListViewArgs withPictures;
  withPictures.rowImages = pictures->ref;
  ListView* tall = makeList(window, objects, 0, 0, 150, 100, withPictures);
  EXPECT_EQ(tall->rowHeight, 36) << "30-pixel pictures + 4, + 2";
  EXPECT_EQ(tall->headerHeight, 43);
  // Drops the test's own hold on the pictures while the list that uses them is still in place.
  pictures->header.methods->release(pictures);

  ListViewArgs boxes;
  boxes.checkBoxes = true;
  ListView* boxed = makeList(window, objects, 0, 0, 150, 100, boxes);
  EXPECT_GT(boxed->checkBoxSize.cy, 0) << "the size comes from the skin";
  // The largest content decides, and the 2 is added once at the end. It is therefore taken off
  // `fromFont` before the comparison with the box height plus 4.
  EXPECT_EQ(boxed->rowHeight, std::max(fromFont - 2, static_cast<int>(boxed->checkBoxSize.cy) + 4) + 2);
}

TEST(ListViewModel, GeometryOfRowsCellsAndDividers) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  list->insertColumnWide(0, L"a", 60, std::nullopt, 0);
  // A column of width 0 covers no pixel, so no x finds it: 59 is still column 1 and 60 is already
  // column 3.
  list->insertColumnWide(0, L"b", 0, std::nullopt, 0);
  list->insertColumnWide(0, L"c", 40, std::nullopt, 0);
  // With 0 columns the helper's column loop does not run, so its division by the column count is
  // not reached and the rows go into the three columns made above.
  addRows(*list, 3, 0);
  RectF r;
  EXPECT_EQ(list->rowRect(2, &r), 1);
  EXPECT_EQ(r.Y, 20);
  EXPECT_EQ(r.Width, 100) << "the content width";
  EXPECT_EQ(list->rowRect(9, &r), 0);
  struct Case {
    int x;
    int column;
  } columns[] = {{0, 1}, {59, 1}, {60, 3}, {99, 3}, {100, 0}, {-1, 0}};
  for (const Case& c : columns) EXPECT_EQ(list->columnAt(c.x), c.column) << c.x;

  // Starting at -1 shows that the call really writes each output, since 0 is itself a possible
  // answer.
  int row = -1, column = -1, x = -1, y = -1;
  // Row 45 / 20 + 1 = 3, with 5 pixels left over as the y inside it. The x stays in content
  // coordinates and is not counted from the cell.
  EXPECT_EQ(list->locatePoint(70, 45, &row, &column, true, &x, &y), 2);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(y, 5);
  // Still answered as a hit on the rows area, with a row number past the end. Callers have to
  // compare it with the row count themselves.
  EXPECT_EQ(list->locatePoint(70, 85, &row, &column, true, &x, &y), 2);
  EXPECT_EQ(row, 5) << "past the last row";
  EXPECT_EQ(column, 0);
  EXPECT_EQ(list->locatePoint(250, 5, &row, &column, true, &x, &y), 0);

  ASSERT_EQ(list->dividerZones.size(), 3u);
  // A zone starts 3 pixels before the column's right edge, 60 - 3 and 100 - 3. The collapsed
  // column's zone starts at 60 instead, which leaves the pixels from 57 to 59 to column 1.
  EXPECT_EQ(list->dividerZones[0].left, 57);
  EXPECT_EQ(list->dividerZones[1].left, 60) << "a collapsed column's zone starts at its edge";
  EXPECT_EQ(list->dividerZones[2].left, 97);
}

// Scrolling by two rows moves the drawn rows up and draws only the two new
// ones; a scroll inside a row draws nothing and shows the image shifted.
TEST(ListViewDrawing, ScrollingMovesTheRowsImageAndDrawsOnlyTheNewRows) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  list->insertColumnWide(0, L"", 180, std::nullopt, 0);
  // Gives every row its own green, four steps apart, so a pixel tells which row was drawn: row 3
  // is FF000C00. Row 50 gives 200, which still fits the channel.
  const auto colourOf = [](int r) { return 0xFF000000u | static_cast<uint32_t>(r * 4) << 8; };
  for (int r = 1; r <= 50; ++r) {
    ListRowArgs args;
    args.backColor = colourOf(r);
    args.present = false;
    list->insertRowWide(0, L"", args);
  }
  ScrollBar* bar = controlAs<ScrollBar>(list->vScrollBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(list->barVisible(list->vScrollBar)) << "the content is higher than the area";
  EXPECT_FALSE(list->barVisible(list->hScrollBar));
  // Six slots for five visible rows: the image's extra row is drawn ahead as well.
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(imagePixel(*list, 100, slot * 20 + 10), colourOf(slot + 1)) << slot;

  Form::drawn.clear();
  // The bar's position is set first and the scroll event then raised by hand, so that the list
  // scrolls exactly once with a known value.
  bar->position(40, false);
  raiseEvent(bar->ref, XM_SCROLL, {40, ScrollCode::Tracking});
  // At 40 the first row is 40 / 20 + 1 = 3 and the image holds rows 3 to 8. Rows 3 to 6 were
  // already drawn and are moved; the new ones are drawn from the bottom up.
  EXPECT_EQ(Form::drawn, (std::vector<int>{8, 7}));
  EXPECT_EQ(list->firstVisibleRow, 3);
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(imagePixel(*list, 100, slot * 20 + 10), colourOf(slot + 3)) << slot;
  EXPECT_EQ(pixelAt(*list, 100, 5), colourOf(3));

  Form::drawn.clear();
  bar->position(53, false);
  raiseEvent(bar->ref, XM_SCROLL, {53, ScrollCode::Tracking});
  EXPECT_TRUE(Form::drawn.empty());
  EXPECT_EQ(pixelAt(*list, 100, 3), colourOf(3)) << "13 pixels of row 3 are above the area";
  EXPECT_EQ(pixelAt(*list, 100, 10), colourOf(4));

  Form::drawn.clear();
  bar->position(300, false);
  raiseEvent(bar->ref, XM_SCROLL, {300, ScrollCode::Tracking});
  // 300 / 20 + 1 = 16, so rows 16 to 21 share nothing with the old 3 to 8 and there is nothing to
  // move.
  EXPECT_EQ(Form::drawn, (std::vector<int>{16, 17, 18, 19, 20, 21})) << "a long jump draws the whole image";

  Form::drawn.clear();
  EXPECT_EQ(list->ensureVisible(30), 1);
  // Five rows fit, so row 30 comes last when the first is 30 - 5 + 1 = 26. Row 27 already lies
  // between 26 and 30, and 51 is past the fifty rows.
  EXPECT_EQ(list->firstVisibleRow, 26) << "the row becomes the last visible one";
  EXPECT_EQ(list->ensureVisible(27), 1);
  EXPECT_EQ(list->firstVisibleRow, 26) << "already visible: nothing moves";
  EXPECT_EQ(list->ensureVisible(51), 0);
}

TEST(ListViewDrawing, HorizontalScrollingShiftsRowsHeaderAndHitTests) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  // Two columns of 150 make 300 pixels of content in an area of 200, which brings up the
  // horizontal bar and leaves 100 pixels to scroll.
  list->insertColumnWide(0, L"", 150, std::nullopt, 0);
  list->insertColumnWide(0, L"", 150, std::nullopt, 0);
  ListRowArgs args;
  args.backColor = 0xFF00FF00;
  list->insertRowWide(0, L"", args);
  list->setCellTextWide(1, 2, L"WWW", 0, true);
  // The left end of the text's ink in the row.
  const auto inkStart = [list] {
    // Goes column by column, so the first hit is the leftmost one. The row is pure green, so a
    // green channel below half can only be the text; without any ink the answer is -1.
    for (int x = 0; x < 200; ++x) {
      for (int y = 0; y < 20; ++y) {
        if (((pixelAt(*list, x, y) >> 8) & 0xFF) < 0x80) return x;
      }
    }
    return -1;
  };
  const int before = inkStart();
  // The text must start in column 2 and be visible both before and after the shift by 100, or the
  // comparison at the end would have nothing to measure.
  EXPECT_GE(before, 150);
  ScrollBar* bar = controlAs<ScrollBar>(list->hScrollBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(list->barVisible(list->hScrollBar));
  EXPECT_EQ(list->columnAt(160), 2);
  bar->position(100, false);
  raiseEvent(bar->ref, XM_SCROLL, {100, ScrollCode::Tracking});
  EXPECT_EQ(list->hScrollPos, 100);
  RectF r;
  list->rowRect(1, &r);
  EXPECT_EQ(r.X, -100);
  // `columnAt` takes the x of the area and adds the scroll position: 40 becomes 140, in column 1,
  // and 60 becomes 160, in column 2.
  EXPECT_EQ(list->columnAt(40), 1);
  EXPECT_EQ(list->columnAt(60), 2);
  int row = 0, column = 0, x = 0, y = 0;
  list->locatePoint(60, 10, &row, &column, true, &x, &y);
  EXPECT_EQ(x, 160) << "in content coordinates";
  EXPECT_EQ(inkStart(), before - 100) << "the row is drawn shifted";
}

TEST(ListViewDrawing, RowsShowTheirStateInTheWindowColour) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(), 20);
  addRows(*list, 4);
  list->rowState(2, RowState::Selected);
  list->rowState(3, RowState::Hot);
  list->setRowColors(4, std::nullopt, 0xFF00FF00, false);
  // The rows are drawn again explicitly before their pixels are read, since the colours of row 4
  // were set without presenting them.
  for (int r = 1; r <= 4; ++r) list->redrawRow(r, true);
  // Over white, red at 0.6 leaves 0.4 of 255 in green and blue, which is 102 or 66 in hex. At 0.3
  // it leaves 178.5, about B3.
  struct Case {
    int row;
    uint32_t pixel;
  } cases[] = {
      {1, 0xFFFFFFFF},  // normal: the back colour shows
      {2, 0xFFFF6666},  // selected: red at 0.6 of the window's alpha over white
      {3, 0xFFFFB3B3},  // hot: red at 0.3
      {4, 0xFF00FF00},  // the row's own back colour
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(looksLike(pixelAt(*list, 150, (c.row - 1) * 20 + 10), c.pixel))
        << c.row << ": " << std::hex << pixelAt(*list, 150, (c.row - 1) * 20 + 10);
  }
  // Text is drawn in the row's colour inside its cell.
  list->setCellTextWide(1, 1, L"\x6C49\x5B57 text", 0, true);
  bool ink = false;
  for (int x = 0; x < 60 && !ink; ++x) {
    // Looks at the blue channel, which works because row 1 is in its normal state on white. In a
    // selected row the highlight itself has a blue of 66 and would pass for ink.
    for (int y = 0; y < 20; ++y) ink = ink || (pixelAt(*list, x, y) & 0xFF) < 0x80;
  }
  EXPECT_TRUE(ink);
}

TEST(ListViewDrawing, HeaderCellsShowNormalHotAndPressedLooks) {
  ListWindow window;
  Objects objects;
  ListViewArgs args;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, args);
  list->insertColumnWide(0, L"A", 90, std::nullopt, 0);
  list->insertColumnWide(0, L"B", 90, std::nullopt, 0);
  const int y = 1 + list->headerHeight / 2;
  struct Case {
    uint32_t look;
    uint32_t first, second;
  } cases[] = {
      {HeaderLook::Normal, 0xFFFFCCCC, 0xFFFFCCCC},  // the band: red at 0.2
      {HeaderLook::Hot, 0xFFFF9999, 0xFFFFCCCC},     // red at 0.4 on the cleared cell
      {HeaderLook::Pressed, 0xFFFF6666, 0xFFFFCCCC},
  };
  for (const Case& c : cases) {
    // Only the cell of column 1 is given the look. The pixel at 160 lies in column 2 and must keep
    // the plain band each time.
    list->drawHeader(1, c.look, true);
    EXPECT_TRUE(looksLike(pixelAt(*list, 70, y), c.first)) << c.look << ": " << std::hex << pixelAt(*list, 70, y);
    EXPECT_TRUE(looksLike(pixelAt(*list, 160, y), c.second)) << c.look;
  }
  // The sort arrow of an ascending column is drawn right of its title.
  list->columns[1].sortOrder = SortOrder::Ascending;
  // Column 0 makes the call cover column 2 as well, whose arrow is looked for next; `columns[1]`
  // is that column, as the vector counts from 0.
  list->drawHeader(0, HeaderLook::Normal, true);
  bool arrow = false;
  for (int x = 100; x < 140 && !arrow; ++x) {
    // The range from 100 to 139 lies in column 2, which starts at 91. The tolerance of 12 allows
    // for softened edges, yet stays far from the band's CC.
    for (int yy = 1; yy < list->headerHeight; ++yy) arrow = arrow || looksLike(pixelAt(*list, x, yy), 0xFFFF5252, 12);
  }
  EXPECT_TRUE(arrow);
}

TEST(ListViewModel, BadIndexesAnswerNothingAndChangeNothing) {
  ListWindow window;
  Objects objects;
  ListView* list = makeList(window, objects, 0, 0, 200, 100, bareArgs(false), 20);
  // A list without columns or rows.
  EXPECT_EQ(list->insertRowWide(0, L"x", ListRowArgs{}), 0);
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(list->findRowWide(L"x", 1, true, 1), 0);
  EXPECT_EQ(list->sortRows(1, 1, 1), 0);
  list->clearRows();
  addRows(*list, 3);
  // Both sides of the valid range 1 to 3, its nearest neighbours included, and one value far
  // outside.
  const int bad[] = {0, -1, 4, 1000000};
  for (const int i : bad) {
    EXPECT_EQ(list->rowState(i, 2u), 0u) << i;
    EXPECT_EQ(list->setChecked(i, 1), 0) << i;
    EXPECT_EQ(list->checked(i), 0) << i;
    // The list has a single column, so 4 is exchanged for 2, the first column number past the end.
    EXPECT_EQ(list->columnWidth(i == 4 ? 2 : i), 0) << i;
    EXPECT_STREQ(list->cellText(i, 1), "");
    EXPECT_STREQ(list->cellTextWide(1, i == 4 ? 2 : i), L"");
    EXPECT_EQ(list->setCellTextWide(i, 1, L"x", 0, true), 0);
    EXPECT_EQ(list->rowData(i), 0);
    EXPECT_EQ(list->setRowData(i, 5), 0);
    EXPECT_EQ(list->removeRow(i), 0);
    EXPECT_EQ(list->addToSelection(i), 0);
    EXPECT_EQ(list->removeFromSelection(i), 0);
    EXPECT_EQ(list->isSelected(i), 0);
    EXPECT_EQ(list->cellImage(i, 1), 0);
    EXPECT_EQ(list->ensureVisible(i), 0);
    EXPECT_EQ(list->drawRow(i, true), 0);
  }
  EXPECT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->selectedCount(), 0);
  // Refusing the last column keeps the existing rows with at least one cell each.
  EXPECT_EQ(list->removeColumn(1), 0) << "the last column stays";
  // A part that is left out is not checked, so a row can be tested without naming a column.
  EXPECT_EQ(list->isValidCell(std::nullopt, std::nullopt), 1);
  EXPECT_EQ(list->isValidCell(3, std::nullopt), 1);
  EXPECT_EQ(list->isValidCell(3, 2), 0);

  // Huge texts, a 0-width column, a 0 x 0 list: drawn without harm.
  std::wstring huge(100000, L'\x6C49');
  EXPECT_EQ(list->setCellTextWide(1, 1, huge.c_str(), 0, true), 1);
  // Compares the whole text, so the 100000 characters must be stored uncut even though the cell
  // can show only a few.
  EXPECT_EQ(list->cellTextWide(1, 1), huge);
  list->setColumnWidth(1, 0);
  list->redraw();
  // With a border and a header but no size, the areas inside have no room. The calls that follow
  // have to cope with zero visible rows, and the row count at the end shows that the model still
  // works.
  ListView* empty = makeList(window, objects, 0, 0, 0, 0, ListViewArgs{});
  addRows(*empty, 5);
  empty->sortRows(1, 1, 1);
  empty->ensureVisible(5);
  empty->selectAll(true, true);
  window.click(0, 0);
  empty->clearRows();
  EXPECT_EQ(empty->rowCount(), 0);
}

// Lists with rows and both bars, made and destroyed in batches of the same
// size: the bars the library made go with their list, and nothing stays.
void listRound(ListWindow& window, int count) {
  // The whole batch exists at the same time before the first list is destroyed, so bars and images
  // of different lists overlap in life.
  std::vector<ListView*> lists;
  for (int i = 0; i < count; ++i) {
    ListView* list = newListView();
    ASSERT_NE(list, nullptr);
    lists.push_back(list);
    ASSERT_NE(list->create(window.test.parentArg(), 0, 0, 120, 60, ListViewArgs{}), 0);
    // Three columns of 60 are wider than the 120-pixel list and twenty rows are higher than its 60
    // pixels, so both bars are needed.
    addRows(*list, 20, 3);
    list->selectAll(true, true);
  }
  for (ListView* list : lists) {
    // The reference is read before `destroy`, because afterwards the test needs the old value to
    // ask whether the bar behind it is gone.
    const ControlRef bar = list->vScrollBar;
    ASSERT_NE(Control::fromRef(bar), nullptr);
    list->destroy();
    EXPECT_EQ(Control::fromRef(bar), nullptr);
    // These lists are not handed to `Objects`, so the test gives up its own hold here, after the
    // list has been destroyed and its bar checked.
    list->header.methods->release(list);
  }
}

TEST(ListViewModel, ListsGiveTheirBarsRowsAndImagesBack) {
  ListWindow window;
  // A first round before measuring lets anything that is created once and then kept settle, so
  // that it is not counted as growth.
  listRound(window, 20);
  const testing_support::Usage before = testing_support::measureUsage();
  // Ten rounds of twenty lists make 200, so even a small loss for each list adds up to a clear
  // difference.
  for (int round = 0; round < 10; ++round) listRound(window, 20);
  testing_support::expectSameUsage(before, testing_support::measureUsage());
}

}  // namespace
