// The list view's method table: every entry a named member, in the fixed
// order the combo box and the helper library reach them by.
#include <cstddef>

#include "engine/controls/ListView.h"
#include "engine/controls/ListViewParts.h"

namespace engine {

namespace {

// Looks the list up first, so a reference that names no list view gives 0 and create is not
// reached.
ControlRef createListViewEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                               const ListViewArgs& args) noexcept {
  auto* list = controlAs<ListView>(ref);
  return list ? list->create(parent, x, y, w, h, args) : 0;
}

// One template serves all six event entries. The event number is fixed at compile time, so each
// instantiation is a separate plain function with the same three parameters, and its address fits
// a table slot without storing the number anywhere.
template <int EventNumber>
int registerListEvent(ControlRef ref, const void* routine, intptr_t userValue) noexcept {
  auto* list = controlAs<ListView>(ref);
  // A reference that resolves to nothing registers nothing and gives 0.
  return list ? list->onEvent<EventNumber>(routine, userValue) : 0;
}

}  // namespace

// The table is a function-local static: it is filled on the first call and later calls return the
// same address. That address stays valid while the program runs, so objects can keep the pointer
// without owning it.
const ControlMethods* listViewMethods() noexcept {
  static const ListViewMethods table = [] {
    // Value-initialised, so an entry left out of the assignments below is null rather than
    // garbage.
    ListViewMethods t{};
    // The general control entries are copied in first and then partly replaced. Moving this copy
    // below the next two lines would overwrite the list view's own object entries and message
    // handler.
    t.base = controlMethods();
    setObjectEntries<ListView>(t.base);
    t.base.handleMessage = &listViewHandleMessage;
    // Each thunk instantiation wraps one member function in a plain function that the table can
    // hold. The member is a template argument, so a wrong name fails to compile, but a thunk
    // stored in another slot of the same signature compiles without complaint.
    t.onVScroll = &MethodThunk<&ListView::onVScroll>::call;
    t.onHScroll = &MethodThunk<&ListView::onHScroll>::call;
    t.layout = &MethodThunk<&ListView::layout>::call;
    t.paint = &MethodThunk<&ListView::paint>::call;
    t.drawHeader = &MethodThunk<&ListView::drawHeader>::call;
    t.presentRows = &MethodThunk<&ListView::presentRows>::call;
    t.drawRow = &MethodThunk<&ListView::drawRow>::call;
    t.drawDragFeedback = &MethodThunk<&ListView::drawDragFeedback>::call;
    t.hitDivider = &MethodThunk<&ListView::hitDivider>::call;
    t.isValidCell = &MethodThunk<&ListView::isValidCell>::call;
    t.findInSelection = &MethodThunk<&ListView::findInSelection>::call;
    t.rowRect = &MethodThunk<&ListView::rowRect>::call;
    t.locatePoint = &MethodThunk<&ListView::locatePoint>::call;
    t.columnAt = &MethodThunk<&ListView::columnAt>::call;
    t.moveRowsImage = &MethodThunk<&ListView::moveRowsImage>::call;
    t.computeDividerZones = &MethodThunk<&ListView::computeDividerZones>::call;
    t.resizeColumn = &MethodThunk<&ListView::resizeColumn>::call;
    // One of the entries not made by MethodThunk; it goes through the function above, which passes
    // the optional settings on by reference.
    t.create = &createListViewEntry;
    t.rowState = &MethodThunk<&ListView::rowState>::call;
    t.insertColumn = &MethodThunk<&ListView::insertColumn>::call;
    t.insertColumnWide = &MethodThunk<&ListView::insertColumnWide>::call;
    t.removeColumn = &MethodThunk<&ListView::removeColumn>::call;
    t.columnCount = &MethodThunk<&ListView::columnCount>::call;
    t.columnWidth = &MethodThunk<&ListView::columnWidth>::call;
    t.setColumnWidth = &MethodThunk<&ListView::setColumnWidth>::call;
    t.redrawRow = &MethodThunk<&ListView::redrawRow>::call;
    t.insertRow = &MethodThunk<&ListView::insertRow>::call;
    t.insertRowWide = &MethodThunk<&ListView::insertRowWide>::call;
    t.showInsertedRow = &MethodThunk<&ListView::showInsertedRow>::call;
    t.removeRow = &MethodThunk<&ListView::removeRow>::call;
    t.clearRows = &MethodThunk<&ListView::clearRows>::call;
    t.setCellText = &MethodThunk<&ListView::setCellText>::call;
    t.setCellTextWide = &MethodThunk<&ListView::setCellTextWide>::call;
    t.cellText = &MethodThunk<&ListView::cellText>::call;
    t.cellTextWide = &MethodThunk<&ListView::cellTextWide>::call;
    t.rowCount = &MethodThunk<&ListView::rowCount>::call;
    t.sortRows = &MethodThunk<&ListView::sortRows>::call;
    t.swapRows = &MethodThunk<&ListView::swapRows>::call;
    t.setRowData = &MethodThunk<&ListView::setRowData>::call;
    t.rowData = &MethodThunk<&ListView::rowData>::call;
    t.setRowColors = &MethodThunk<&ListView::setRowColors>::call;
    t.selectedRow = &MethodThunk<&ListView::selectedRow>::call;
    t.findRow = &MethodThunk<&ListView::findRow>::call;
    t.findRowWide = &MethodThunk<&ListView::findRowWide>::call;
    t.findRowByData = &MethodThunk<&ListView::findRowByData>::call;
    t.ensureVisible = &MethodThunk<&ListView::ensureVisible>::call;
    t.hoverSelect = &MethodThunk<&ListView::hoverSelect>::call;
    t.setCellImage = &MethodThunk<&ListView::setCellImage>::call;
    t.cellImage = &MethodThunk<&ListView::cellImage>::call;
    t.singleSelection = &MethodThunk<&ListView::singleSelection>::call;
    t.rowRectPublic = &MethodThunk<&ListView::rowRectPublic>::call;
    t.addToSelection = &MethodThunk<&ListView::addToSelection>::call;
    t.selectedRows = &MethodThunk<&ListView::selectedRows>::call;
    t.removeFromSelection = &MethodThunk<&ListView::removeFromSelection>::call;
    t.selectedCount = &MethodThunk<&ListView::selectedCount>::call;
    t.isSelected = &MethodThunk<&ListView::isSelected>::call;
    t.selectAll = &MethodThunk<&ListView::selectAll>::call;
    t.checked = &MethodThunk<&ListView::checked>::call;
    t.setChecked = &MethodThunk<&ListView::setChecked>::call;
    t.adjustMetrics = &MethodThunk<&ListView::adjustMetrics>::call;
    t.drawRowBackground = &MethodThunk<&ListView::drawRowBackground>::call;
    t.fillRow = &MethodThunk<&ListView::fillRow>::call;
    t.drawCell = &MethodThunk<&ListView::drawCell>::call;
    t.drawHeaderCell = &MethodThunk<&ListView::drawHeaderCell>::call;
    t.drawHeaderBackground = &MethodThunk<&ListView::drawHeaderBackground>::call;
    t.fillHeaderCell = &MethodThunk<&ListView::fillHeaderCell>::call;
    t.onHover = &MethodThunk<&ListView::onHover>::call;
    // The six event entries differ only in the event number, so a mistaken constant here compiles
    // and connects the routine to the wrong event.
    t.onItemClick = &registerListEvent<XM_ITEMCLICK>;
    t.onItemRightClick = &registerListEvent<XM_ITEMRCLICK>;
    t.onHeaderClick = &registerListEvent<XM_HEADERCLICK>;
    t.onHeaderRightClick = &registerListEvent<XM_HEADERRCLICK>;
    t.onSelectionChange = &registerListEvent<XM_SELCHANGE>;
    t.onCheckChange = &registerListEvent<XM_CHECKCHANGE>;
    return t;
  }();
  // The base entries lie at the start of the table, so this pointer is also the address of the
  // whole table, and code that knows the type can reach the entries behind the base.
  return &table.base;
}

// The entries the combo box reaches by position.
static_assert(offsetof(ListViewMethods, onVScroll) == sizeof(ControlMethods));
// create must be the eighteenth entry counting onVScroll as the first, so 17 pointers lie between
// their starts: 136 bytes with 8-byte pointers, 68 with 4-byte ones.
static_assert(offsetof(ListViewMethods, create) == offsetof(ListViewMethods, onVScroll) + 17 * sizeof(void*));
// Pins the far end: onCheckChange sits 72 pointers after onVScroll, so adding or removing an entry
// in between stops the build. Swapping two entries between the checked ones keeps these offsets
// and is not caught.
static_assert(offsetof(ListViewMethods, onCheckChange) == offsetof(ListViewMethods, onVScroll) + 72 * sizeof(void*));

// The prototype and the lists made by newListView get the same table, so a changed entry above
// reaches both.
ControlRef makeListViewPrototype() noexcept { return makePrototype<ListView>(listViewMethods()); }
ListView* newListView() noexcept { return newObject<ListView>(listViewMethods()); }

}  // namespace engine
