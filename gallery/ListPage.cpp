/*
 * Fills a list view with generated rows and sorts them when a column title is clicked. The page
 * makes the sheet, caption and shared pictures first, then the list with its columns, then the
 * rows while drawing is off. Sorting comes before selecting, because rows are selected by their
 * place. The click handler finds the list through the reference it is given and reads the last
 * order from the column itself, so the page keeps no sorting state.
 */
#include "gallery/ListPage.h"

#include <string>

#include "engine/controls/Label.h"
#include "gallery/Sheet.h"
#include "engine/controls/ListView.h"
#include "engine/controls/PictureList.h"
#include "engine/services/Drawing.h"
#include "engine/services/GdiplusHandles.h"

namespace gallery {

namespace {

using namespace engine;

constexpr int kRows = 3000;

// Each header click sorts by that column, the other way round on the next click.
intptr_t sortByHeader(intptr_t listRef, intptr_t column, intptr_t, intptr_t) noexcept {
  auto* list = controlAs<ListView>(listRef);
  // Columns count from 1 here but from 0 in `columns` and `kinds`, hence the column - 1 below.
  if (!list || column < 1 || column > list->columnCount()) return 0;
  const int current = list->columns[static_cast<size_t>(column - 1)].sortOrder;
  const int order = current == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
  // One entry for each column the page inserts, in the same order: a click on column 3 reads
  // kinds[2], Date. A new column needs its kind here too.
  const int kinds[] = {SortKind::Text, SortKind::Number, SortKind::Date};
  list->sortRows(static_cast<int>(column), order, kinds[column - 1]);
  return 0;
}

// A small round picture in one colour.
void addDot(PictureList& pictures, ArgbColor colour) noexcept {
  gp::UniqueBitmap bitmap = gp::makeArgbBitmap(16, 16);
  gp::UniqueGraphics g = gp::graphicsOf(bitmap.get());
  if (!g) return;
  smoothingMode(g.get(), 4);
  // A corner value equal to the side turns the 14 x 14 square into a disc; the smaller,
  // half-transparent white one is its highlight.
  fillRoundRect(g.get(), rectFromInts(1, 1, 14, 14), 14, colour);
  fillRoundRect(g.get(), rectFromInts(4, 4, 5, 5), 5, 0xA0FFFFFF);
  // The graphics object lets go of the bitmap before the picture list reads it.
  g.reset();
  pictures.addPicture(bitmap.get());
}

}  // namespace

void buildListPage(intptr_t window, std::vector<Control*>& made) noexcept {
  gallery::Builder{window, &made}.whiteSheet();
  LabelArgs caption;
  caption.textColor = 0xFF808080;
  caption.text = "列表 List view: 3000 行，点击列标题排序 Click a column title to sort";
  if (Label* l = newLabel()) {
    made.push_back(l);
    l->create(window, 16, 8, 680, 22, caption);
  }

  // Pictures live as long as the process: the list keeps only their reference.
  static PictureList* pictures = PictureList::make();
  // The count check keeps a second build of the page from adding the four dots again. The size
  // matches the bitmaps that addDot draws.
  if (pictures && pictures->count() == 0 && pictures->create(16, 16)) {
    for (const ArgbColor colour : {0xFF00AFF9u, 0xFF50B050u, 0xFFE0A020u, 0xFFD04060u}) addDot(*pictures, colour);
  }

  ListView* list = newListView();
  if (!list) return;
  made.push_back(list);
  ListViewArgs args;
  args.checkBoxes = true;
  args.singleSelection = false;
  args.rowImages = pictures ? pictures->ref : 0;
  if (!list->create(window, 16, 36, 684, 448, args)) return;
  // Position 0 appends: the cells below are set as column 2 for the size and column 3 for the
  // date.
  list->insertColumnWide(0, L"\x540D\x79F0 Name", 330, std::nullopt, 0);
  list->insertColumnWide(0, L"\x5927\x5C0F Size (KB)", 140, 2, 0);
  list->insertColumnWide(0, L"\x4FEE\x6539\x65E5\x671F Modified", 200, 0, 0);
  static const wchar_t* const words[] = {L"\x6E38\x620F", L"Galaxy", L"\x5B58\x6863", L"Arena", L"\x8D34\x56FE",
                                         L"Drift", L"\x97F3\x6548", L"Quest", L"\x5730\x56FE", L"Shadow"};
  // Drawing stays off until the matching call after the loop, so a new exit in between would have
  // to turn it on again.
  list->redrawEnabled(0);
  for (int i = 0; i < kRows; ++i) {
    // Unsigned wrap-around scatters the row number the same way on every run, and each value takes
    // other bits of it. For i = 1, mixed is 2654435761: the name is "Drift Galaxy 2779", the size
    // 368889, the picture 3 and the date 2010-02-21 03:31.
    const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
    const std::wstring name = std::wstring(words[(mixed >> 4) % 10]) + L" " + words[(mixed >> 11) % 10] + L" " +
                              std::to_wstring(1000 + (mixed >> 7) % 9000);
    ListRowArgs row;
    row.picture = static_cast<int>((mixed >> 19) % 4) + 1;
    row.data = i;
    row.present = false;
    const int r = list->insertRowWide(0, name.c_str(), row);
    list->setCellTextWide(r, 2, std::to_wstring((mixed >> 8) % 500000).c_str(), 0, false);
    wchar_t date[32];
    // Years run from 2010 to 2024, and days stop at 28 so that every month has them.
    swprintf(date, 32, L"20%02u-%02u-%02u %02u:%02u", 10 + (mixed >> 3) % 15, 1 + (mixed >> 5) % 12,
             1 + (mixed >> 9) % 28, (mixed >> 13) % 24, (mixed >> 17) % 60);
    list->setCellTextWide(r, 3, date, 0, false);
    if ((mixed >> 21) % 5 == 0) list->setChecked(r, 1);
  }
  list->redrawEnabled(1);
  list->sortRows(3, SortOrder::Descending, SortKind::Date);
  // These are places in the sorted list, so they mark rows near its top whatever order the rows
  // were inserted in.
  for (const int r : {2, 4, 5}) list->addToSelection(r);
  list->setChecked(2, 1);
  list->onEvent<XM_HEADERCLICK>(reinterpret_cast<const void*>(&sortByHeader), 0);
  list->redraw();
}

}  // namespace gallery
