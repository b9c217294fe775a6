// The Edit's method table and its forms.
#include "engine/controls/Edit.h"

#include "engine/controls/EditParts.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace edit_parts;

// ---- Method table ----

namespace {

// Builds the tables of function pointers through which an Edit is called. Each entry takes a
// ControlRef first, and the thunk for a member, or one of the small functions below, turns such a
// call into work on the Edit. makeEditMethods fills the plain table from the control base, the
// host callbacks and the Edit's operations; editMethods keeps the single copy, and
// insetEditMethods copies that and swaps one entry. installEditClass registers the factory whose
// prototype carries the plain table.
template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

// Written by hand because the entry also receives an HWND, which Edit::handleMessage does not
// take. A reference that no longer names a live Edit answers 0.
LRESULT handleEditMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Edit* e = Edit::fromRef(ref);
  return e ? e->handleMessage(message, wParam, lParam) : 0;
}

// Zero means not handled, so messages go on to the Edit's own handling. A form that replaces this
// entry must return non-zero only to end a message.
LRESULT noFilter(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

// Only the left edge moves, so the text area gets narrower rather than shifting: with a 10 pixel
// shift, 0..200 becomes 10..200.
void insetTextRect(ControlRef, RECT* rect, int) noexcept {
  if (rect) rect->left += kInsetFormShift;
}

EditMethods makeEditMethods() noexcept {
  // Value-initialised, so an entry that is not assigned below stays null; a new member of
  // EditMethods needs its line here.
  EditMethods t{};
  // Must come first: it overwrites the whole base part, including the entries that the next two
  // statements replace.
  t.base = controlMethods();
  setObjectEntries<Edit>(t.base);
  t.base.handleMessage = &handleEditMessage;
  // Filled by position, so the order must match the fields of TextHostEntries. Neighbours with the
  // same signature, such as txScreenToClient and txClientToScreen, would swap without a compile
  // error.
  t.host = {
      thunk<&Edit::txGetDC>,
      thunk<&Edit::txReleaseDC>,
      thunk<&Edit::txShowScrollBar>,
      thunk<&Edit::txEnableScrollBar>,
      thunk<&Edit::txSetScrollRange>,
      thunk<&Edit::txSetScrollPos>,
      thunk<&Edit::txInvalidateRect>,
      thunk<&Edit::txViewChange>,
      thunk<&Edit::txCreateCaret>,
      thunk<&Edit::txShowCaret>,
      thunk<&Edit::txSetCaretPos>,
      thunk<&Edit::txSetTimer>,
      thunk<&Edit::txKillTimer>,
      thunk<&Edit::txScrollWindowEx>,
      thunk<&Edit::txSetCapture>,
      thunk<&Edit::txSetFocus>,
      thunk<&Edit::txSetCursor>,
      thunk<&Edit::txScreenToClient>,
      thunk<&Edit::txClientToScreen>,
      thunk<&Edit::txActivate>,
      thunk<&Edit::txDeactivate>,
      thunk<&Edit::txGetClientRect>,
      thunk<&Edit::txGetViewInset>,
      thunk<&Edit::txGetCharFormat>,
      thunk<&Edit::txGetParaFormat>,
      thunk<&Edit::txGetSysColor>,
      thunk<&Edit::txGetBackStyle>,
      thunk<&Edit::txGetMaxLength>,
      thunk<&Edit::txGetScrollBars>,
      thunk<&Edit::txGetPasswordChar>,
      thunk<&Edit::txGetAcceleratorPos>,
      thunk<&Edit::txGetExtent>,
      thunk<&Edit::onTxCharFormatChange>,
      thunk<&Edit::onTxParaFormatChange>,
      thunk<&Edit::txGetPropertyBits>,
      thunk<&Edit::txNotify>,
      thunk<&Edit::txImmGetContext>,
      thunk<&Edit::txImmReleaseContext>,
      thunk<&Edit::txGetSelectionBarWidth>,
  };
  t.verticalScrolled = thunk<&Edit::verticalScrolled>;
  t.horizontalScrolled = thunk<&Edit::horizontalScrolled>;
  t.hideSelection = thunk<&Edit::hideSelection>;
  t.alignment = thunk<&Edit::alignment>;
  t.inputMode = thunk<&Edit::inputMode>;
  t.passwordChar = thunk<&Edit::passwordChar>;
  t.multiLine = thunk<&Edit::multiLine>;
  t.scrollBars = thunk<&Edit::scrollBars>;
  t.maxLength = thunk<&Edit::maxLength>;
  t.caret = thunk<&Edit::caret>;
  t.text = thunk<&Edit::text>;
  t.textWide = thunk<&Edit::textWide>;
  // Default arguments do not pass through a function pointer: callers of this entry must give the
  // end themselves, -1 for the member's default.
  t.setSelection = thunk<&Edit::setSelection>;
  t.textColor = thunk<&Edit::textColor>;
  t.highlightTextColor = thunk<&Edit::highlightTextColor>;
  t.backColor = thunk<&Edit::backColor>;
  t.highlightColor = thunk<&Edit::highlightColor>;
  t.borderStyle = thunk<&Edit::borderStyle>;
  t.richText = thunk<&Edit::richText>;
  t.paint = thunk<&Edit::paint>;
  t.layoutText = thunk<&Edit::layoutText>;
  t.create = thunk<&Edit::create>;
  t.appendText = thunk<&Edit::appendText>;
  t.appendTextWide = thunk<&Edit::appendTextWide>;
  t.textLength = thunk<&Edit::textLength>;
  t.selectedText = thunk<&Edit::selectedText>;
  t.selectedTextWide = thunk<&Edit::selectedTextWide>;
  t.insertFormatted = thunk<&Edit::insertFormatted>;
  t.insertFormattedWide = thunk<&Edit::insertFormattedWide>;
  t.loadRtf = thunk<&Edit::loadRtf>;
  t.saveRtf = thunk<&Edit::saveRtf>;
  t.findText = thunk<&Edit::findText>;
  t.defaultCharFormat = thunk<&Edit::defaultCharFormat>;
  t.defaultParaFormat = thunk<&Edit::defaultParaFormat>;
  t.selectionCharFormat = thunk<&Edit::selectionCharFormat>;
  t.setSelectionCharFormat = thunk<&Edit::setSelectionCharFormat>;
  t.paragraphFormat = thunk<&Edit::paragraphFormat>;
  t.setParagraphFormat = thunk<&Edit::setParagraphFormat>;
  t.textRange = thunk<&Edit::textRange>;
  t.textRangeWide = thunk<&Edit::textRangeWide>;
  t.autoUrlDetect = thunk<&Edit::autoUrlDetect>;
  t.cut = thunk<&Edit::cut>;
  t.copy = thunk<&Edit::copy>;
  t.paste = thunk<&Edit::paste>;
  t.canPaste = thunk<&Edit::canPaste>;
  t.clear = thunk<&Edit::clear>;
  t.undo = thunk<&Edit::undo>;
  t.canUndo = thunk<&Edit::canUndo>;
  t.setUndoLimit = thunk<&Edit::setUndoLimit>;
  t.emptyUndoBuffer = thunk<&Edit::emptyUndoBuffer>;
  t.redo = thunk<&Edit::redo>;
  t.lineScroll = thunk<&Edit::lineScroll>;
  t.pageScroll = thunk<&Edit::pageScroll>;
  t.lineCount = thunk<&Edit::lineCount>;
  t.lineText = thunk<&Edit::lineText>;
  t.lineLength = thunk<&Edit::lineLength>;
  t.modified = thunk<&Edit::modified>;
  t.caretLineColumn = thunk<&Edit::caretLineColumn>;
  t.lineFromChar = thunk<&Edit::lineFromChar>;
  t.setModified = thunk<&Edit::setModified>;
  t.firstVisibleLine = thunk<&Edit::firstVisibleLine>;
  t.getSelection = thunk<&Edit::getSelection>;
  t.replaceSelection = thunk<&Edit::replaceSelection>;
  t.adjustTextRect = thunk<&Edit::adjustTextRect>;
  t.drawBackground = thunk<&Edit::drawBackground>;
  t.propertyBitsChanged = thunk<&Edit::propertyBitsChanged>;
  t.sendToServices = thunk<&Edit::sendToServices>;
  t.drawCaret = thunk<&Edit::drawCaret>;
  // The event number is fixed as a template argument, which leaves the routine and the user value
  // as the entry's arguments.
  t.onChange = thunk<&Edit::onEvent<XM_EDITCHANGE>>;
  t.onSelectionChange = thunk<&Edit::onEvent<XM_EDITSELCHANGE>>;
  t.onLink = thunk<&Edit::onEvent<XM_EDITLINK>>;
  t.filterMessage = &noFilter;
  return t;
}

// The helper library finds the host callbacks at this slot.
static_assert(offsetof(EditMethods, host) == kTextHostEntriesSlot * sizeof(void*));
static_assert(sizeof(TextHostEntries) == 39 * sizeof(void*));
// 24 bytes of leading fields, 2 single bytes and a 64-byte face name make 90, padded to 92. Rich
// edit tells the format structures apart by their size.
static_assert(sizeof(CHARFORMATW) == 92);

// base is the first member of EditMethods, so this pointer is also the address of the whole table.
ControlRef makeEditPrototype() noexcept { return makePrototype<Edit>(&editMethods().base); }

}  // namespace

// Built on the first call and never moved afterwards, so Edits can keep pointers into it.
const EditMethods& editMethods() noexcept {
  static const EditMethods table = makeEditMethods();
  return table;
}

const EditMethods& insetEditMethods() noexcept {
  static const EditMethods table = [] {
    // A copy, so the override leaves plain Edits alone; calling editMethods() here also ensures
    // that the source table is built first.
    EditMethods t = editMethods();
    t.adjustTextRect = &insetTextRect;
    return t;
  }();
  return table;
}

// Needs no table built beforehand: makeEditPrototype gets it through editMethods(), which creates
// it on demand.
void installEditClass() noexcept {
  setPrototypeFactory("Edit", &makeEditPrototype);
}

}  // namespace engine
