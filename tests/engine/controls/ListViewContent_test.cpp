// The list view's content: columns and rows in and out (ANSI and UTF-16),
// column widths, sorting by text, number and date in both orders (equal keys
// keep their order), and the searches.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/controls/ListViewTestSupport.h"

namespace {

using namespace engine;
using namespace listview_test;
using controls_test::Objects;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);
::testing::Environment* const kBarEnvironment = ::testing::AddGlobalTestEnvironment(new ScrollBarClassEnvironment);

// GoogleTest builds a new fixture for each test, so the tests share no list. `objects` is declared
// after `window` and is therefore destroyed before it, while the host window still exists.
struct ContentFixture : ::testing::Test {
  ListWindow window;
  Objects objects;
  ListView* list = nullptr;

  // The list allows multiple selection and has neither header nor border, so the rows area is the
  // full 200 by 100 pixels. With rows forced to 20 pixels, a content height is the row count times
  // 20.
  void SetUp() override { list = makeList(window, objects, 0, 0, 200, 100, bareArgs(false), 20); }
  // Rows of one column from the texts, each row's data its original place.
  void fill(std::initializer_list<const wchar_t*> texts, int columns = 1) {
    // Position 0 appends, so the columns stand in the order they are made, each 60 pixels wide.
    for (int c = 0; c < columns; ++c) list->insertColumnWide(0, L"", 60, std::nullopt, 0);
    int i = 0;
    for (const wchar_t* t : texts) {
      ListRowArgs args;
      // The counter is raised first, so the data runs from 1 like the list's own row numbers, and
      // 0 stays free as the answer for a bad row.
      args.data = ++i;
      args.present = false;
      list->insertRowWide(0, t, args);
    }
  }
  // Reads the data of rows 1 to the last. After a sort this gives the original places in their new
  // order: b, a, c, b sorted descending reads 3, 1, 4, 2.
  std::vector<intptr_t> dataOrder() const {
    std::vector<intptr_t> out;
    for (int r = 1; r <= list->rowCount(); ++r) out.push_back(list->rowData(r));
    return out;
  }
  std::vector<std::wstring> titles() const {
    std::vector<std::wstring> out;
    for (const ListColumn& c : list->columns) out.push_back(c.title);
    return out;
  }
};

// The cases build on one another in a single list, so neither their order nor their positions can
// change alone. Position 0 appends, 1 to count + 1 inserts there, and anything else returns 0 and
// leaves the titles as they were.
TEST_F(ContentFixture, ColumnsGoWhereTheirPositionSays) {
  struct Case {
    int position;
    const wchar_t* title;
    int result;
    std::vector<std::wstring> titles;
  } cases[] = {
      {0, L"a", 1, {L"a"}},
      {0, L"b", 2, {L"a", L"b"}},
      {1, L"c", 1, {L"c", L"a", L"b"}},
      {4, L"d", 4, {L"c", L"a", L"b", L"d"}},  // 200 pixels: as wide as the area
      {6, L"x", 0, {L"c", L"a", L"b", L"d"}},
      {-1, L"x", 0, {L"c", L"a", L"b", L"d"}},
  };
  for (const Case& c : cases) {
    // Without a width a column gets 50 pixels, so the four accepted columns fill the 200-pixel
    // area exactly. Each asks for alignment 2, which the first column of the empty list does not
    // get.
    EXPECT_EQ(list->insertColumnWide(c.position, c.title, std::nullopt, 2, 0), c.result) << c.position;
    EXPECT_EQ(titles(), c.titles) << c.position;
  }
  EXPECT_EQ(list->columns[0].alignment, 2) << "inserted before the first: it keeps its alignment";
  EXPECT_EQ(list->columns[1].alignment, 0) << "the first column of an empty list is left-aligned";
  EXPECT_EQ(list->columnWidth(4), 50);
  EXPECT_EQ(list->contentWidth, 200);
  // The bar appears only when the content is wider than the area: 200 in 200 needs none, while the
  // 30 pixels added below make 230 and bring it up.
  EXPECT_FALSE(list->barVisible(list->hScrollBar));
  list->insertColumnWide(0, L"e", 30, std::nullopt, 0);
  EXPECT_EQ(list->contentWidth, 230);
  EXPECT_TRUE(list->barVisible(list->hScrollBar)) << "wider than the area";
  EXPECT_EQ(controlAs<ScrollBar>(list->hScrollBar)->maximumValue, 230);

  // Every row gets an empty cell at the new column's place.
  ListRowArgs args;
  // The row's text goes to its first cell. The text set in cell 3 moves to cell 4 when a column is
  // inserted at 2, and returns to cell 3 when that column is removed, taking its 10 pixels of
  // content width with it.
  list->insertRowWide(0, L"first", args);
  list->setCellTextWide(1, 3, L"third", 0, true);
  list->insertColumnWide(2, L"new", 10, std::nullopt, 0);
  EXPECT_STREQ(list->cellTextWide(1, 1), L"first");
  EXPECT_STREQ(list->cellTextWide(1, 2), L"");
  EXPECT_STREQ(list->cellTextWide(1, 4), L"third");
  EXPECT_EQ(list->removeColumn(2), 1);
  EXPECT_STREQ(list->cellTextWide(1, 3), L"third");
  EXPECT_EQ(list->contentWidth, 230);
}

// The cases accumulate in one list. A position that is not accepted comes back as it was given, 9
// or -2, so the result alone does not tell whether a row was added; the comparison of the texts
// does.
TEST_F(ContentFixture, RowsGoWhereTheirPositionSaysInBothTextForms) {
  list->insertColumn(0, "\xC3\xFB\xB3\xC6", std::nullopt, std::nullopt, 0);  // "名称" in code page 936
  EXPECT_EQ(list->columns[0].title, L"\x540D\x79F0");
  struct Case {
    int position;
    const char* text;
    int result;
    std::vector<std::string> texts;
  } cases[] = {
      {0, "b", 1, {"b"}},
      {1, "a", 1, {"a", "b"}},
      {3, "c", 3, {"a", "b", "c"}},
      {2, "\xD6\xD0\xCE\xC4", 2, {"a", "\xD6\xD0\xCE\xC4", "b", "c"}},  // "中文"
      {9, "x", 9, {"a", "\xD6\xD0\xCE\xC4", "b", "c"}},
      {-2, "x", -2, {"a", "\xD6\xD0\xCE\xC4", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list->insertRow(c.position, c.text, ListRowArgs{}), c.result) << c.position;
    std::vector<std::string> texts;
    // Reading back through `cellText` checks the round trip through code page 936. The wide read
    // after the loop checks the stored characters themselves.
    for (int r = 1; r <= list->rowCount(); ++r) texts.push_back(list->cellText(r, 1));
    EXPECT_EQ(texts, c.texts) << c.position;
  }
  EXPECT_STREQ(list->cellTextWide(2, 1), L"\x4E2D\x6587");
  EXPECT_EQ(list->contentHeight, 4 * 20);
  EXPECT_EQ(list->rows[0].textColor, list->textColor) << "the list's text colour by default";
}

// Selected row numbers follow their rows. Removing row 5 from the selection 2, 5, 7 drops the 5
// and turns 7 into 6; inserting a row at 1 then moves 2 and 6 to 3 and 7.
TEST_F(ContentFixture, RemovingRowsRenumbersTheSelection) {
  fill({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"});
  list->addToSelection(2);
  list->addToSelection(5);
  list->addToSelection(7);
  EXPECT_EQ(list->removeRow(5), 1);
  EXPECT_EQ(list->selectedRows(), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(list->isSelected(6), 1) << "the row selected as 7 is now 6";
  EXPECT_EQ(list->contentHeight, 7 * 20);
  ListRowArgs args;
  list->insertRowWide(1, L"0", args);
  EXPECT_EQ(list->selectedRows(), (std::vector<int32_t>{3, 7}));
  EXPECT_EQ(list->isSelected(7), 1);
  // Taking a row out of the selection leaves the row itself in place, so the remaining 7 is not
  // renumbered.
  EXPECT_EQ(list->removeFromSelection(3), 1);
  EXPECT_EQ(list->selectedRows(), (std::vector<int32_t>{7}));
  // Eight rows need 160 pixels in an area of 100. Clearing them must reset the selection, the
  // content height and the vertical bar together.
  list->clearRows();
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(list->selectedCount(), 0);
  EXPECT_EQ(list->contentHeight, 0);
  EXPECT_FALSE(list->barVisible(list->vScrollBar));
}

// Equal keys keep their original order in both directions, so a descending result is not the
// ascending one reversed: for b, a, c, b the two b rows stay as 1 before 4. A text that is no
// number counts as 0, which puts x between -3 and 9.
TEST_F(ContentFixture, SortingKeepsEqualKeysInTheirOrder) {
  struct Case {
    const char* name;
    int kind, order;
    std::vector<const wchar_t*> texts;
    std::vector<intptr_t> data;  // the rows' original places, in sorted order
  } cases[] = {
      {"text ascending, small letters first", SortKind::Text, 1, {L"banana", L"Apple", L"cherry", L"apple"}, {4, 2, 1, 3}},
      {"text descending", SortKind::Text, 2, {L"b", L"a", L"c", L"b"}, {3, 1, 4, 2}},
      {"text without an order", SortKind::Text, 0, {L"b", L"a"}, {1, 2}},
      {"numbers ascending", SortKind::Number, 1, {L"10", L"9", L"-3", L"9", L"x"}, {3, 5, 2, 4, 1}},
      {"numbers in any other order descend", SortKind::Number, 0, {L"10", L"9", L"-3", L"9"}, {1, 2, 4, 3}},
      {"dates ascending",
       SortKind::Date,
       1,
       {L"2021-03-01 10:00:00", L"1999-12-31 23:59:59", L"2021-03-01 09:59:59", L"1999-12-31 23:59:59"},
       {2, 4, 3, 1}},
      {"dates descending", SortKind::Date, 2, {L"2001-01-01", L"2010-06-15", L"1990-01-01"}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    // The list is reused, so each case starts by emptying it. The column loop stops at one because
    // the list refuses to remove its last column; only the first case finds no column and has to
    // insert one.
    list->clearRows();
    while (list->columnCount() > 1) list->removeColumn(1);
    if (list->columnCount() == 0) list->insertColumnWide(0, L"", 60, std::nullopt, 0);
    int i = 0;
    for (const wchar_t* t : c.texts) {
      ListRowArgs args;
      args.data = ++i;
      args.present = false;
      list->insertRowWide(0, t, args);
    }
    // A row is selected only to show that sorting clears the selection. This holds for order 0 as
    // well, where the text rows stay in place.
    list->addToSelection(1);
    EXPECT_EQ(list->sortRows(1, c.order, c.kind), 1) << c.name;
    EXPECT_EQ(dataOrder(), c.data) << c.name;
    // The column records the order as it was passed, even a 0 that sorted numbers descending.
    EXPECT_EQ(list->columns[0].sortOrder, c.order) << c.name;
    EXPECT_EQ(list->selectedCount(), 0) << c.name;
  }
  EXPECT_EQ(list->sortRows(2, 1, 1), 0) << "an invalid column sorts nothing";
}

TEST_F(ContentFixture, DateKeysAreSecondsSince1860InThirtyTwoBits) {
  // 1929-01-18 03:14:08 is 2^31 seconds after 1860-12-30, where the keys wrap
  // round; 2065-02-23 09:42:24 is 2^32 seconds later and has the same key.
  fill({L"2065-02-23 09:42:24", L"1929-01-18 03:14:07", L"1929-01-18 03:14:08", L"1997-02-04 06:28:15",
        L"1860-12-30 00:00:00"});
  // Sorted as signed 32-bit values, the keys run INT32_MIN twice, a negative one, 0 and INT32_MAX.
  // The latest date therefore comes first and 1929-01-18 03:14:07 last.
  list->sortRows(1, 1, SortKind::Date);
  EXPECT_EQ(dataOrder(), (std::vector<intptr_t>{1, 3, 4, 5, 2})) << "equal keys keep their order";
  EXPECT_EQ(list->rowAt(1).sortKey, INT32_MIN);
  EXPECT_EQ(list->rowAt(2).sortKey, INT32_MIN);
  // This date is 86401 seconds short of 2^32 seconds after the start, so its key is -86401.
  EXPECT_LT(list->rowAt(3).sortKey, 0) << "1997 lies in the wrapped half";
  EXPECT_EQ(list->rowAt(4).sortKey, 0);
  EXPECT_EQ(list->rowAt(5).sortKey, INT32_MAX);
}

// A form that watches every exchange gets the same order, through its swapRows.
TEST_F(ContentFixture, AWatchedSortExchangesNeighboursAndAgrees) {
  // The counter is static because a lambda without captures, which is what converts to a plain
  // function pointer, can still reach it.
  static int exchanges = 0;
  // A copy of the library's method table in which only `swapRows` is replaced. It is static so
  // that its address stays valid for as long as the list made from it.
  static ListViewMethods watched = *reinterpret_cast<const ListViewMethods*>(listViewMethods());
  watched.swapRows = [](ControlRef ref, int k) noexcept {
    ++exchanges;
    // Forwards to the library's own method, without which the exchange would be counted but not
    // carried out.
    reinterpret_cast<const ListViewMethods*>(listViewMethods())->swapRows(ref, k);
  };
  ListView* other = objects.keep(newObject<ListView>(&watched.base));
  ASSERT_NE(other->create(window.test.parentArg(), 0, 100, 200, 100, bareArgs()), 0);
  const std::vector<const wchar_t*> texts = {L"d", L"b", L"a", L"c", L"b", L"e", L"a"};
  fill({L"d", L"b", L"a", L"c", L"b", L"e", L"a"});
  other->insertColumnWide(0, L"", 60, std::nullopt, 0);
  for (size_t i = 0; i < texts.size(); ++i) {
    ListRowArgs args;
    args.data = static_cast<intptr_t>(i + 1);
    other->insertRowWide(0, texts[i], args);
  }
  // The descending sort starts from the ascending result, in both lists alike. Equal keys must
  // therefore move the same way in each list for the rows to agree again.
  for (const int order : {1, 2}) {
    exchanges = 0;
    list->sortRows(1, order, SortKind::Text);
    other->sortRows(1, order, SortKind::Text);
    // A count above zero proves that the sort went through the replaced method; without it, equal
    // orders would not show that the watched path ran.
    EXPECT_GT(exchanges, 0);
    for (int r = 1; r <= 7; ++r) EXPECT_EQ(other->rowData(r), list->rowData(r)) << order << " row " << r;
  }
}

// The search starts at the given row and includes it, so alpha from row 2 finds row 4. A start
// below 1 begins at the first row, and one past the end finds nothing. Column 0 searches the other
// columns too, while a column that does not exist finds nothing.
TEST_F(ContentFixture, FindRowMatchesWholeTextsOrParts) {
  fill({L"alpha", L"\x4E2D\x6587 beta", L"gamma", L"alpha"}, 2);
  // This text stands only in column 2, so a search of column 1 misses it and column 0 finds it.
  list->setCellTextWide(3, 2, L"hidden", 0, false);
  struct Case {
    const wchar_t* text;
    int start;
    bool exact;
    int column;
    int row;
  } cases[] = {
      {L"alpha", 1, true, 1, 1},   {L"alpha", 2, true, 1, 4},    {L"alph", 1, true, 1, 0},
      {L"alph", 1, false, 1, 1},   {L"beta", 1, false, 1, 2},    {L"\x6587", 1, false, 1, 2},
      {L"hidden", 1, true, 1, 0},  {L"hidden", 1, true, 0, 3},   {L"hid", 1, false, 0, 3},
      {L"alpha", 1, true, 3, 0},   {L"alpha", 9, true, 1, 0},    {L"alpha", -5, true, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list->findRowWide(c.text, c.start, c.exact, c.column), c.row)
        << testing::PrintToString(std::wstring(c.text)) << " from " << c.start << " column " << c.column;
  }
  // "文" in code page 936 is B0 C4 and "中" D6 D0: a byte search for C4 D6 would
  // straddle the two characters of "文中"; characters never match that way.
  list->setCellTextWide(1, 1, L"\x6587\x4E2D", 0, false);
  // The cell's bytes in code page 936 are CE C4 D6 D0. The pair C4 D6 occurs among them but is no
  // character of the text, while CE C4 is its first character.
  EXPECT_EQ(list->findRow("\xC4\xD6", 1, false, 1), 0);
  EXPECT_EQ(list->findRow("\xCE\xC4", 1, false, 1), 1);

  // Without a start the search begins at the first row. Starting at 4 passes over row 3, which
  // holds the data 3.
  EXPECT_EQ(list->findRowByData(std::nullopt, 3), 3);
  EXPECT_EQ(list->findRowByData(4, 3), 0);
  EXPECT_EQ(list->findRowByData(std::nullopt, 99), 0);

  // The same text, start and column succeed in an ordinary list, so the 0 below comes from
  // `plainView` alone.
  ListViewArgs plain = bareArgs();
  plain.plainView = true;
  ListView* plainList = makeList(window, objects, 0, 100, 200, 100, plain, 20);
  plainList->insertColumnWide(0, L"", 60, std::nullopt, 0);
  plainList->insertRowWide(0, L"alpha", ListRowArgs{});
  EXPECT_EQ(plainList->findRowWide(L"alpha", 1, true, 1), 0) << "a plain view finds nothing";
}

// Each case changes the widths the previous one left, from 60 and 60: the sums run 150, 90, 125,
// 35 and 35. A negative width becomes 0. A missing column also answers 0, so the unchanged sum is
// what shows that nothing was set.
TEST_F(ContentFixture, ColumnWidthsClampAndKeepTheContentWidth) {
  fill({L"a"}, 2);
  struct Case {
    int column, width;
    int result;
  } cases[] = {{1, 90, 90}, {2, -20, 0}, {2, 35, 35}, {1, 0, 0}, {3, 50, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(list->setColumnWidth(c.column, c.width), c.result) << c.column << " " << c.width;
    EXPECT_EQ(list->contentWidth, list->columnWidth(1) + list->columnWidth(2));
  }
}

}  // namespace
