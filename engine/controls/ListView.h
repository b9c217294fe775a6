#pragma once
// The list view (class "ListBox"): a report list of rows and columns with an
// optional header, pictures from PictureLists, check boxes, single or
// multiple selection, hot tracking, sorting and search. The combo box uses it
// as its drop-down list.
//
// Rows are not drawn onto the surface directly but into the rows image, an
// off-screen picture of the visible rows plus one. The surface shows it
// shifted by the part of the scroll position inside a row, so scrolling is
// smooth to the pixel; scrolling by fewer rows than fit moves the drawn part
// of the image and draws only the rows that came into view, so its cost does
// not depend on how many rows the list holds.
//
// The parts: ListView.cpp (creation, geometry, scrolling, messages),
// ListViewDrawing.cpp, ListViewInput.cpp (pointer and selection),
// ListViewContent.cpp (columns, rows, sorting, search) and
// ListViewMethods.cpp (the table).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/Paint.h"
#include "engine/core/Surface.h"
#include "engine/services/Color.h"
#include "engine/services/GdiplusHandles.h"

namespace engine {

inline constexpr int kListViewType = number(TypeNumber::ListBox);

// Events of the class, raised with the list's reference first.
inline constexpr int XM_ITEMCLICK = 20401;     // row, column, x, y (or four zeros)
inline constexpr int XM_ITEMRCLICK = 20402;    // as XM_ITEMCLICK
inline constexpr int XM_SELCHANGE = 20403;     // new row (0 none), previous current row
inline constexpr int XM_CHECKCHANGE = 20404;   // row, new checked value
inline constexpr int XM_HEADERCLICK = 20405;   // column, x, y
inline constexpr int XM_HEADERRCLICK = 20406;  // as XM_HEADERCLICK

// ListRow::state values.
namespace RowState {
inline constexpr uint32_t Normal = 0;
inline constexpr uint32_t Selected = 2;
inline constexpr uint32_t Hot = 128;
}  // namespace RowState

// Header cell looks handed to drawHeader.
namespace HeaderLook {
inline constexpr uint32_t Normal = 0;
inline constexpr uint32_t Pressed = 8;
inline constexpr uint32_t Hot = 128;
}  // namespace HeaderLook

// sortRows kinds and orders.
namespace SortKind {
inline constexpr int Text = 1;
inline constexpr int Number = 2;
inline constexpr int Date = 3;
}  // namespace SortKind
namespace SortOrder {
inline constexpr int None = 0;
inline constexpr int Ascending = 1;
inline constexpr int Descending = 2;
}  // namespace SortOrder

// dragMode values.
namespace ListDrag {
inline constexpr int None = 0;
inline constexpr int ColumnResize = 1;
inline constexpr int Band = 2;
}  // namespace ListDrag

// One cell: its text (null reads as empty, so an empty cell costs no
// allocation) and its picture index in the row pictures (0 none).
struct ListCell {
  std::unique_ptr<wchar_t[]> text;
  int32_t image = 0;

  [[nodiscard]] const wchar_t* textOrEmpty() const noexcept { return text ? text.get() : L""; }
};

// A row holds as many cells as the list has columns; the list keeps that count.
struct ListRow {
  std::unique_ptr<ListCell[]> cells;
  intptr_t data = 0;      // the program's value
  uint32_t state = 0;     // RowState
  int32_t checked = 0;
  int32_t sortKey = 0;    // filled by sortRows
  int32_t indent = 0;     // the first cell moves right by indent × the row pictures' width
  ArgbColor textColor = 0;
  ArgbColor backColor = 0;  // filled behind the row; 0 none
};

struct ListColumn {
  std::wstring title;
  int32_t image = 0;      // index in the header pictures
  int32_t alignment = 0;  // 0 near, 1 centre, 2 far
  int32_t width = 0;
  int32_t sortOrder = 0;  // SortOrder, drawn as an arrow
};

struct ListViewArgs {
  bool plainView = false;
  int headerHidden = 0;  // bit 1: no header band
  std::optional<bool> headerButtons;    // default true
  std::optional<bool> singleSelection;  // default true
  bool checkBoxes = false;
  ControlRef headerImages = 0;  // PictureList references, 0 none
  ControlRef rowImages = 0;
  std::optional<ArgbColor> textColor;  // default 0xF0000000
  std::optional<ArgbColor> backColor;  // default opaque white
  const char* fontFamily = nullptr;    // default the default font's
  std::optional<int> fontSize;         // default 12 when a font is made
  std::optional<int> fontStyle;
  std::optional<ArgbColor> borderColor;  // default black with alpha 102
  std::optional<bool> visible;
};

// The optional parts of a new row.
struct ListRowArgs {
  int picture = 0;
  intptr_t data = 0;
  int indent = 0;
  std::optional<ArgbColor> textColor;  // default the list's
  ArgbColor backColor = 0;
  bool present = true;
};

struct ListViewMethods;
struct AccessibleFacts;
struct AccessibleItemQuery;

struct ListView : Control {
  static const ControlClassInfo kClass;
  using Methods = ListViewMethods;

  int clipScrollBars = 0;
  std::vector<ListRow> rows;  // row r is rows[r - 1]
  std::vector<ListColumn> columns;
  std::vector<RECT> dividerZones;
  int plainView = 0;
  int32_t hScrollPos = 0;
  int32_t vScrollPos = 0;
  int32_t firstVisibleRow = 1;
  int32_t hotRow = 0;
  int32_t currentRow = 0;
  std::vector<int32_t> selection;
  int32_t headerHeight = 0;
  int32_t spareMetric = 0;
  int32_t rowHeight = 0;
  int32_t hotColumn = 0;
  int32_t columnsPerLine = 1;
  int32_t contentWidth = 0;
  int32_t contentHeight = 0;
  int32_t visibleRowCount = 0;
  RectF rowsArea;
  RectF headerRect;
  ArgbColor textColor = 0xF0000000;
  ArgbColor borderColor = 0x66000000;
  ArgbColor backColor = 0xFFFFFFFF;
  ControlRef vScrollBar = 0;  // library-made children, freed with the list
  ControlRef hScrollBar = 0;
  int checkBoxes = 0;
  int singleSelectionFlag = 1;
  SIZE checkBoxSize{};
  ControlRef headerImages = 0;
  ControlRef rowImages = 0;
  gp::OwnedStringFormat stringFormat;
  int32_t headerHidden = 0;
  int headerButtons = 1;
  int hoverSelectFlag = 0;
  int32_t dragMode = 0;
  int32_t dragA = 0;
  int32_t dragB = 0;
  gp::OwnedBitmap rowsImage;
  OwnedGraphics rowsGraphics;
  // The height of one line of cell text, measured once per layout: rows place
  // their texts by it instead of measuring every cell on every draw.
  float cellTextHeight = 0;

  // ---- Operations, in table order ----

  // Scroll callbacks of the two bars.
  void onVScroll(ControlRef bar, int position) noexcept;
  void onHScroll(ControlRef bar, int position) noexcept;
  void layout() noexcept;
  void paint() noexcept;
  // column 0: every cell in its normal look; look HeaderLook. With ownPaint
  // the header is painted on its own and shown.
  void drawHeader(int column, uint32_t look, bool ownPaint) noexcept;
  void presentRows(bool ownPaint) noexcept;
  // Draws the row into the rows image (shown at once with `present`).
  // 1 when the row is valid; an invalid row's place is cleared.
  int drawRow(int row, bool present) noexcept;
  void drawDragFeedback(const RectF& area, bool line, bool band, const RectF& bandRect) noexcept;
  // x and y in header content coordinates (as locatePoint gives them). 1
  // when over a divider zone: *column is the column to resize, *edge its
  // right edge. Sets the cursor either way.
  int hitDivider(int x, int y, int* column, int* edge) noexcept;
  // Each given index lies in 1..count.
  [[nodiscard]] int isValidCell(std::optional<int> row, std::optional<int> column) const noexcept;
  // 1 when the row is selected; *position its 1-based place in the selection.
  int findInSelection(int row, int* position) const noexcept;
  // The row's place in the rows image (filled in only for rows of the
  // image); 1 when the row is valid.
  int rowRect(int row, RectF* out) const noexcept;
  // 0 nothing, 1 header, 2 rows area; row, column and x, y in the cell's or
  // header's content coordinates.
  int locatePoint(int px, int py, int* row, int* column, bool wantColumn, int* x, int* y) const noexcept;
  // The column under a control x; 0 none.
  [[nodiscard]] int columnAt(int x) const noexcept;
  void moveRowsImage(const RectF& from, const RectF& to) noexcept;
  int computeDividerZones() noexcept;
  void resizeColumn(int column, int from, int to) noexcept;
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ListViewArgs& args) noexcept;
  // The row's state, stored when given (no redraw); 0 for an invalid row.
  uint32_t rowState(int row, std::optional<uint32_t> value) noexcept;
  // The position the column got; 0 when nothing was added.
  int insertColumn(int position, const char* title, std::optional<int> width, std::optional<int> alignment,
                   int image) noexcept;
  int insertColumnWide(int position, const wchar_t* title, std::optional<int> width, std::optional<int> alignment,
                       int image) noexcept;
  // 1 when removed; the last column is never removed.
  int removeColumn(int column) noexcept;
  [[nodiscard]] int columnCount() const noexcept { return static_cast<int>(columns.size()); }
  [[nodiscard]] int columnWidth(int column) const noexcept;
  int setColumnWidth(int column, int width) noexcept;
  int redrawRow(int row, std::optional<bool> present) noexcept;
  // The position given (or count + 1 for 0): the row's number when it was
  // added. A list without columns adds nothing.
  int insertRow(int position, const char* text, const ListRowArgs& args) noexcept;
  int insertRowWide(int position, const wchar_t* text, const ListRowArgs& args) noexcept;
  void showInsertedRow(int row, bool present) noexcept;
  int removeRow(int row) noexcept;
  void clearRows() noexcept;
  // 1 when the cell is valid and was changed.
  int setCellText(int row, std::optional<int> column, const char* text, int picture,
                  std::optional<bool> present) noexcept;
  int setCellTextWide(int row, std::optional<int> column, const wchar_t* text, int picture,
                      std::optional<bool> present) noexcept;
  // "" for an invalid cell; the ANSI text lives until the next call.
  const char* cellText(int row, std::optional<int> column) noexcept;
  [[nodiscard]] const wchar_t* cellTextWide(int row, std::optional<int> column) const noexcept;
  [[nodiscard]] int rowCount() const noexcept { return static_cast<int>(rows.size()); }
  // 1 when the rows were sorted.
  int sortRows(int column, int order, int kind) noexcept;
  void swapRows(int k) noexcept;
  int setRowData(int row, intptr_t value) noexcept;
  [[nodiscard]] intptr_t rowData(int row) const noexcept;
  int setRowColors(int row, std::optional<ArgbColor> text, std::optional<ArgbColor> back,
                   std::optional<bool> present) noexcept;
  // The selected row (the current row), 0 none; a given row is selected first.
  int selectedRow(std::optional<int> row) noexcept;
  // The first matching row from `start`; 0 none.
  int findRow(const char* text, std::optional<int> start, std::optional<bool> exact,
              std::optional<int> column) noexcept;
  int findRowWide(const wchar_t* text, std::optional<int> start, std::optional<bool> exact,
                  std::optional<int> column) noexcept;
  [[nodiscard]] int findRowByData(std::optional<int> start, intptr_t value) const noexcept;
  int ensureVisible(int row) noexcept;
  int hoverSelect(std::optional<int> value) noexcept;
  int setCellImage(int row, int column, int picture, std::optional<bool> present) noexcept;
  [[nodiscard]] int cellImage(int row, int column) const noexcept;
  int singleSelection(std::optional<int> value) noexcept;
  int rowRectPublic(int row, RectF* out) const noexcept { return rowRect(row, out); }
  int addToSelection(int row) noexcept;
  [[nodiscard]] std::vector<int32_t> selectedRows() const noexcept { return selection; }
  int removeFromSelection(int row) noexcept;
  [[nodiscard]] int selectedCount() const noexcept { return static_cast<int>(selection.size()); }
  [[nodiscard]] int isSelected(int row) const noexcept;
  void selectAll(bool select, bool check) noexcept;
  [[nodiscard]] int checked(int row) const noexcept;
  int setChecked(int row, int value) noexcept;

  // Hooks: a form of the class overrides them in its table; non-zero means
  // the hook drew that part and the list's own drawing is skipped.
  void adjustMetrics(int32_t* header, int32_t* spare, int32_t* row) noexcept;
  int drawRowBackground(Gdiplus::GpGraphics* graphics, const RectF& area) noexcept;
  int fillRow(Gdiplus::GpGraphics* graphics, const RectF& area, uint32_t rowStateBits, int row) noexcept;
  int drawCell(Gdiplus::GpGraphics* graphics, const RectF& cell, uint32_t rowStateBits, int row, int column,
               const RectF& picture, const RectF& text) noexcept;
  int drawHeaderCell(Gdiplus::GpGraphics* graphics, const RectF& cell, int reserved, int column,
                     const RectF& picture, const RectF& text) noexcept;
  int drawHeaderBackground(Gdiplus::GpGraphics* graphics, const RectF& area) noexcept;
  int fillHeaderCell(Gdiplus::GpGraphics* graphics, const RectF& cell, int column, uint32_t look) noexcept;
  void onHover(int row, int column, int x, int y) noexcept;

  // ---- Within the class ----

  [[nodiscard]] const ListViewMethods& table() const noexcept;
  [[nodiscard]] bool validRow(int row) const noexcept { return row >= 1 && row <= rowCount(); }
  [[nodiscard]] bool validColumn(int column) const noexcept { return column >= 1 && column <= columnCount(); }
  [[nodiscard]] ListRow& rowAt(int row) noexcept { return rows[static_cast<size_t>(row - 1)]; }
  [[nodiscard]] const ListRow& rowAt(int row) const noexcept { return rows[static_cast<size_t>(row - 1)]; }
  // The vertical scroll position inside a row: how far the rows image is shown shifted up.
  [[nodiscard]] int rowOffset() const noexcept;
  [[nodiscard]] int barPosition(ControlRef bar) const noexcept;
  [[nodiscard]] bool barVisible(ControlRef bar) const noexcept;
  [[nodiscard]] int barExtent(ControlRef bar, bool vertical) const noexcept;
  // rowsArea less the visible scroll bars.
  [[nodiscard]] RectF rowsClip() const noexcept;
  // The host window's background colour and alpha (255 when not layered).
  [[nodiscard]] RgbColor hostColor() const noexcept;
  [[nodiscard]] int hostAlpha() const noexcept;
  void drawRows(int first, int last) noexcept;
  void drawVisibleRows() noexcept;
  void setRowStateAndDraw(int row, uint32_t value, bool present) noexcept;
  void updateScrollRanges(bool redrawBars) noexcept;
  void createScrollBars() noexcept;
  void makeStringFormat() noexcept;
  void onCreate() noexcept;
  void onDestroy() noexcept;
  void onSize() noexcept;
  void onRepaint() noexcept;
  void onMouseLeave() noexcept;
  void onMouseMove(WPARAM keys, int px, int py) noexcept;
  void onPress(bool left, WPARAM keys, int px, int py) noexcept;
  void onRelease(bool left, int px, int py) noexcept;
  void pressRow(bool left, WPARAM keys, int r, int c, int px, int py) noexcept;

  // Screen readers (ListViewAccessible.cpp): the answers to XM_ACCESSIBLE
  // and XM_ACCESSIBLEITEM, and what they need.
  LRESULT answerAccessible(AccessibleFacts* facts) const noexcept;
  LRESULT answerAccessibleItem(WPARAM wParam, LPARAM lParam) noexcept;
  // The selected rows, ascending.
  [[nodiscard]] std::vector<int32_t> selectedRowSet() const noexcept;
  // The row's place in the window's client coordinates, wherever it is scrolled.
  [[nodiscard]] RECT rowClientRect(int row) const noexcept;
  [[nodiscard]] bool rowInView(int row) const noexcept;
  // Whether the program acts on a click or a double click of a row.
  [[nodiscard]] bool rowsActOnDoubleClick() const noexcept;
  void describeRow(int row, AccessibleItemQuery& query) const noexcept;
  long selectRowFor(int row, long flags) noexcept;
  void doubleClickRow(int row) noexcept;

 private:
  std::string ansiCache_;
};

struct ListViewMethods {
  ControlMethods base;
  void (*onVScroll)(ControlRef, ControlRef bar, int position) noexcept;
  void (*onHScroll)(ControlRef, ControlRef bar, int position) noexcept;
  void (*layout)(ControlRef) noexcept;
  void (*paint)(ControlRef) noexcept;
  void (*drawHeader)(ControlRef, int column, uint32_t look, bool ownPaint) noexcept;
  void (*presentRows)(ControlRef, bool ownPaint) noexcept;
  int (*drawRow)(ControlRef, int row, bool present) noexcept;
  void (*drawDragFeedback)(ControlRef, const RectF&, bool line, bool band, const RectF&) noexcept;
  int (*hitDivider)(ControlRef, int x, int y, int* column, int* edge) noexcept;
  int (*isValidCell)(ControlRef, std::optional<int> row, std::optional<int> column) noexcept;
  int (*findInSelection)(ControlRef, int row, int* position) noexcept;
  int (*rowRect)(ControlRef, int row, RectF* out) noexcept;
  int (*locatePoint)(ControlRef, int px, int py, int* row, int* column, bool wantColumn, int* x, int* y) noexcept;
  int (*columnAt)(ControlRef, int x) noexcept;
  void (*moveRowsImage)(ControlRef, const RectF& from, const RectF& to) noexcept;
  int (*computeDividerZones)(ControlRef) noexcept;
  void (*resizeColumn)(ControlRef, int column, int from, int to) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ListViewArgs&) noexcept;
  uint32_t (*rowState)(ControlRef, int row, std::optional<uint32_t>) noexcept;
  int (*insertColumn)(ControlRef, int, const char*, std::optional<int>, std::optional<int>, int) noexcept;
  int (*insertColumnWide)(ControlRef, int, const wchar_t*, std::optional<int>, std::optional<int>, int) noexcept;
  int (*removeColumn)(ControlRef, int) noexcept;
  int (*columnCount)(ControlRef) noexcept;
  int (*columnWidth)(ControlRef, int) noexcept;
  int (*setColumnWidth)(ControlRef, int, int) noexcept;
  int (*redrawRow)(ControlRef, int, std::optional<bool>) noexcept;
  int (*insertRow)(ControlRef, int, const char*, const ListRowArgs&) noexcept;
  int (*insertRowWide)(ControlRef, int, const wchar_t*, const ListRowArgs&) noexcept;
  void (*showInsertedRow)(ControlRef, int, bool) noexcept;
  int (*removeRow)(ControlRef, int) noexcept;
  void (*clearRows)(ControlRef) noexcept;
  int (*setCellText)(ControlRef, int, std::optional<int>, const char*, int, std::optional<bool>) noexcept;
  int (*setCellTextWide)(ControlRef, int, std::optional<int>, const wchar_t*, int, std::optional<bool>) noexcept;
  const char* (*cellText)(ControlRef, int, std::optional<int>) noexcept;
  const wchar_t* (*cellTextWide)(ControlRef, int, std::optional<int>) noexcept;
  int (*rowCount)(ControlRef) noexcept;
  int (*sortRows)(ControlRef, int column, int order, int kind) noexcept;
  void (*swapRows)(ControlRef, int k) noexcept;
  int (*setRowData)(ControlRef, int, intptr_t) noexcept;
  intptr_t (*rowData)(ControlRef, int) noexcept;
  int (*setRowColors)(ControlRef, int, std::optional<ArgbColor>, std::optional<ArgbColor>,
                      std::optional<bool>) noexcept;
  int (*selectedRow)(ControlRef, std::optional<int>) noexcept;
  int (*findRow)(ControlRef, const char*, std::optional<int>, std::optional<bool>, std::optional<int>) noexcept;
  int (*findRowWide)(ControlRef, const wchar_t*, std::optional<int>, std::optional<bool>,
                     std::optional<int>) noexcept;
  int (*findRowByData)(ControlRef, std::optional<int>, intptr_t) noexcept;
  int (*ensureVisible)(ControlRef, int) noexcept;
  int (*hoverSelect)(ControlRef, std::optional<int>) noexcept;
  int (*setCellImage)(ControlRef, int, int, int, std::optional<bool>) noexcept;
  int (*cellImage)(ControlRef, int, int) noexcept;
  int (*singleSelection)(ControlRef, std::optional<int>) noexcept;
  int (*rowRectPublic)(ControlRef, int, RectF*) noexcept;
  int (*addToSelection)(ControlRef, int) noexcept;
  std::vector<int32_t> (*selectedRows)(ControlRef) noexcept;
  int (*removeFromSelection)(ControlRef, int) noexcept;
  int (*selectedCount)(ControlRef) noexcept;
  int (*isSelected)(ControlRef, int) noexcept;
  void (*selectAll)(ControlRef, bool select, bool check) noexcept;
  int (*checked)(ControlRef, int) noexcept;
  int (*setChecked)(ControlRef, int, int) noexcept;
  void (*adjustMetrics)(ControlRef, int32_t*, int32_t*, int32_t*) noexcept;
  int (*drawRowBackground)(ControlRef, Gdiplus::GpGraphics*, const RectF&) noexcept;
  int (*fillRow)(ControlRef, Gdiplus::GpGraphics*, const RectF&, uint32_t, int) noexcept;
  int (*drawCell)(ControlRef, Gdiplus::GpGraphics*, const RectF&, uint32_t, int, int, const RectF&,
                  const RectF&) noexcept;
  int (*drawHeaderCell)(ControlRef, Gdiplus::GpGraphics*, const RectF&, int, int, const RectF&,
                        const RectF&) noexcept;
  int (*drawHeaderBackground)(ControlRef, Gdiplus::GpGraphics*, const RectF&) noexcept;
  int (*fillHeaderCell)(ControlRef, Gdiplus::GpGraphics*, const RectF&, int, uint32_t) noexcept;
  void (*onHover)(ControlRef, int row, int column, int x, int y) noexcept;
  ControlMethods::EventRegistration onItemClick, onItemRightClick, onHeaderClick, onHeaderRightClick,
      onSelectionChange, onCheckChange;
};

[[nodiscard]] const ControlMethods* listViewMethods() noexcept;
[[nodiscard]] ControlRef makeListViewPrototype() noexcept;
[[nodiscard]] ListView* newListView() noexcept;

}  // namespace engine
