/*
 * Draws a combo box, keeps its items and runs the opening of its list. Item texts and values sit
 * in two arrays with a shared index that callers count from 1; 0 means none chosen. An editable
 * box leaves its text to a child Edit that layout creates and places; otherwise displayText holds
 * the text and paint draws it. Messages go from comboBoxHandleMessage to the handlers, which paint
 * through the method table. A press or F4 enters onPress, which waits in dropDown until the list
 * is gone and then applies the chosen row.
 */
#include "engine/controls/ComboBox.h"

#include <oleacc.h>

#include <windowsx.h>

#include <cmath>

#include "engine/controls/ControlClass.h"
#include "engine/controls/Edit.h"
#include "engine/core/Accessible.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Skin.h"
#include "engine/services/TextConvert.h"

namespace engine {

const ControlClassInfo ComboBox::kClass{"ComboBox", &Control::kClass};

namespace {

constexpr char kElement[] = "ComboBox";
constexpr char kButtonGrid[] = "gird_btn";

// Four integers of a theme rectangle (truncated), zeros when it is missing.
struct Quad {
  int a = 0, b = 0, c = 0, d = 0;
};
Quad themeQuad(intptr_t theme, const char* property) noexcept {
  const std::optional<RectF> r = controls::themeRect(theme, kElement, property);
  if (!r) return {};
  return {static_cast<int>(r->X), static_cast<int>(r->Y), static_cast<int>(r->Width), static_cast<int>(r->Height)};
}

GpStringFormat* makeComboFormat() noexcept { return createStringFormat(kFormatNoWrap); }

// Null counts as empty. The text is copied into a wstring because the converted bytes die with
// this function.
std::wstring wideText(const char* ansi) noexcept {
  const Bytes wide = controls::wideFromAnsi(ansi ? ansi : "");
  return std::wstring(controls::wideOf(wide));
}

// The skin state the box is drawn with: the focused look wins.
uint32_t boxState(const Control& c, uint32_t state) noexcept {
  return c.hasFocus() ? ControlState::Focused : state;
}

}  // namespace

// ---- Drawing ----

const ComboBoxMethods& ComboBox::table() const noexcept {
  // The cast needs base to be the first member of the table, as comboBoxMethods hands out its
  // address. Calling through the table lets a replaced entry take effect.
  return *reinterpret_cast<const ComboBoxMethods*>(header.methods);
}

intptr_t ComboBox::paintPopupBackground(const intptr_t* self, HWND window, Gdiplus::GpGraphics* graphics, int width,
                                        int height) noexcept {
  if (!graphics) return 0;
  // The clip is reset ahead of the clear, so that the clear and the skin reach the whole surface.
  // The popup's own theme is preferred below, with the combo box's as the fallback.
  resetClip(graphics);
  clearGraphics(graphics, 0);
  const HostWindow* popup = HostWindow::fromWindow(window);
  intptr_t theme = popup ? popup->windowTheme : 0;
  if (!theme && self) {
    if (const ComboBox* combo = controlAs<ComboBox>(*self)) theme = combo->hostTheme();
  }
  drawSkinImage(theme, kElement, graphics, rectFromInts(0, 0, width, height), ControlState::Hover);
  return 1;
}

// The button's rectangle: the right strip of buttonWidth, moved by the
// theme's "margin_btn".
static RectF buttonRectOf(const ComboBox& c, intptr_t theme) noexcept {
  // With w 120, h 24, buttonWidth 20 and a margin of {-2, 2, 0, -4}, the button is {98, 2, 20,
  // 20}. The margin moves the drawing alone: hitButton tests the plain strip.
  const Quad m = themeQuad(theme, "margin_btn");
  return rectFromInts(c.w - c.buttonWidth + m.a, m.b, c.buttonWidth + m.c, c.h + m.d);
}

static void drawArrow(const ComboBox& c, Gdiplus::GpGraphics* graphics, intptr_t theme, const RectF& button) noexcept {
  // One name serves both as the theme property holding the arrow's size and as the skin entry to
  // draw. An 8 by 6 arrow in the button {98, 2, 20, 20} goes to 104, 9.
  const char* name = c.droppedDown ? "spin_up" : "spin_down";
  const Quad size = themeQuad(theme, name);
  const int ax = static_cast<int>(button.X + (button.Width - static_cast<float>(size.c)) / 2);
  const int ay = static_cast<int>(button.Y + (button.Height - static_cast<float>(size.d)) / 2);
  drawSkinEntry(theme, kElement, graphics, rectFromInts(ax, ay, size.c, size.d), name);
}

void ComboBox::paint(uint32_t state) noexcept {
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  Gdiplus::GpGraphics* g = context.graphics;
  drawSkinImage(context.theme, kElement, g, context.whole, boxState(*this, state));
  // The whole box, button included, is drawn anew, so the remembered state goes back to 0;
  // otherwise paintButton would take a later hover for already drawn and skip it.
  buttonState = 0;
  const RectF button = buttonRectOf(*this, context.theme);
  if (editableFlag) drawSkinEntry(context.theme, kElement, g, button, droppedDown ? "down_btn" : "normal_btn", kButtonGrid);
  drawArrow(*this, g, context.theme, button);
  if (!editableFlag) {
    // The text gets one line's height, centred in textRect: a 15 pixel line in a height of 20
    // moves down 2.5. A font taller than the box gives a negative shift, and the clip to textRect
    // cuts off what sticks out.
    RectF line = textRect;
    const float lineHeight = std::trunc(fontHeight(fontHandle, g));
    line.Y = line.Y + (line.Height - lineHeight) / 2;
    line.Height = lineHeight;
    // The hook runs before the text is rendered, so what it draws lies under the text.
    table().drawText(ref, context, textRect, 1);
    setClipRect(g, textRect, 1);
    setClipRect(g, line, 1);
    renderText(g, line, displayText.c_str(), fontHandle, textColorValue, stringFormatHandle);
  }
  endPaint(ref, context);
}

void ComboBox::paintButton(uint32_t state) noexcept {
  // A state equal to the last one drawn is dropped, which keeps onMouseMove from repainting on
  // each move. A box that is not editable has no separate button picture to update.
  if (!editableFlag || state == buttonState) return;
  buttonState = state;
  PaintContext context;
  RectF strip = rectFromInts(w - buttonWidth, 0, buttonWidth, h);
  if (!beginPaint(ref, context, strip, true)) return;
  Gdiplus::GpGraphics* g = context.graphics;
  drawSkinImage(context.theme, kElement, g, context.whole, boxState(*this, ControlState::Hover));
  const RectF button = buttonRectOf(*this, context.theme);
  const char* picture = state == ControlState::Hover     ? "highlight_btn"
                        : state == ControlState::Pressed ? "down_btn"
                                                         : "normal_btn";
  drawSkinEntry(context.theme, kElement, g, button, picture, kButtonGrid);
  drawArrow(*this, g, context.theme, button);
  endPaint(ref, context);
}

int ComboBox::hitButton(LPARAM point) const noexcept {
  // The macros keep the sign, so points left of or above the box come out negative and fail the
  // test. With w 120 and buttonWidth 20 the hit range is X 100 to 119 over the full height.
  const int px = GET_X_LPARAM(point);
  const int py = GET_Y_LPARAM(point);
  return px >= w - buttonWidth && px < w && py >= 0 && py < h ? 1 : 0;
}

void ComboBox::drawText(PaintContext&, const RectF&, int) noexcept {}

// ---- Creation and layout ----

ControlRef ComboBox::create(intptr_t parentArg, int x0, int y0, int width, int height,
                            const ComboBoxArgs& args) noexcept {
  // The fields are filled before createControl, because onCreate reads the text, the chosen index
  // and the editable flag. The index is stored untested here and checked there.
  itemTexts.clear();
  for (const char* item : args.itemTexts) itemTexts.push_back(wideText(item));
  displayText = wideText(args.text);
  itemValues.assign(itemTexts.size(), 0);
  if (args.itemValues) {
    // Values are padded with 0 or cut to the number of texts: three texts with values {7, 8} give
    // {7, 8, 0}.
    const std::span<const int32_t> values = *args.itemValues;
    itemValues.assign(values.begin(), values.end());
    itemValues.resize(itemTexts.size(), 0);  // the two arrays share indexes
  }
  textColorValue = args.textColor.value_or(0xF0000000);
  selectedIndexValue = args.selectedIndex;
  editableFlag = args.editable ? 1 : 0;
  stringFormatHandle.reset(makeComboFormat());
  CreateOptions options;
  options.visible = args.visible.value_or(1);
  options.drawTabStop = 0;
  return engine::createControl(this, parentArg, x0, y0, width, height, kComboBoxType, "ComboBox", options);
}

// Derives the text rectangle and button width from the theme and brings the child field in line
// with them. It runs again on size changes and from editable, so it must be repeatable: the field
// is made once and afterwards just moved, shown or hidden.
void ComboBox::layout() noexcept {
  const intptr_t theme = hostTheme();
  textRect = rectFromInts(0, 0, w, h);
  const Quad button = themeQuad(theme, "normal_btn");
  buttonWidth = button.c;
  const Quad m = themeQuad(theme, "margin");
  // Example: w 120, h 24, a button 20 wide and margin {3, 2, -6, -2} give {3, 2, 94, 20}, and the
  // next line takes one pixel off all sides: {4, 3, 92, 18}.
  textRect = rectFromInts(m.a, m.b, w + (m.c - buttonWidth), h + 2 * m.d);
  textRect = offsetRect(textRect, 1, 1, -2, -2);
  const int ex = static_cast<int>(textRect.X), ey = static_cast<int>(textRect.Y);
  const int ew = static_cast<int>(textRect.Width), eh = static_cast<int>(textRect.Height);
  Edit* edit = controlAs<Edit>(editControlHandle);
  if (!editableFlag) {
    // Hidden, not destroyed, so a return to editable finds the same field.
    if (edit) edit->visible(0);
    return;
  }
  if (edit) {
    edit->move(ex, ey, ew, eh, false);
    edit->visible(1);
    return;
  }
  char className[] = "EDIT";
  const ControlRef object = helper::createObject(className, nullptr);
  edit = controlAs<Edit>(object);
  EditCreateArgs args;
  args.parent = ref;
  args.x = ex;
  args.y = ey;
  args.width = ew;
  args.height = eh;
  // ansi is a named string because args.text points into it until create returns.
  const std::string ansi = wideZToAnsi(displayText.c_str());
  args.text = ansi.c_str();
  args.textColor = textColorValue;
  args.backColor = toArgb(0xFFFFFF);
  if (!edit || !edit->create(args)) {
    // editControlHandle is set only after success, so the next layout tries again.
    helper::destroyObject(object);
    return;
  }
  editControlHandle = edit->ref;
  // The box's reference travels as the user value, so that onEditKillFocus can look the box up
  // again and does nothing once it is gone.
  edit->methods().onKillFocus(edit->ref, reinterpret_cast<const void*>(table().onEditKillFocus), ref);
}

intptr_t ComboBox::onEditKillFocus(const intptr_t* self, ControlRef) noexcept {
  if (!self) return 0;
  ComboBox* combo = controlAs<ComboBox>(*self);
  // Focus moving from the field to the box itself keeps the look; leaving both paints the normal
  // one.
  if (combo && !combo->hasFocus()) combo->table().paint(combo->ref, 0);
  return 0;
}

// ---- Properties and items ----

int ComboBox::isValidIndex(int index) const noexcept { return index >= 1 && index <= itemCount() ? 1 : 0; }

const char* ComboBox::text(std::optional<const char*> value) noexcept {
  if (value) {
    const std::wstring wide = wideText(*value);
    textWide(wide.c_str());
  }
  // The converted text is kept in a member so that the returned pointer outlives the call; the
  // next call of text replaces it.
  ansiCache_ = wideZToAnsi(textWide(std::nullopt).c_str());
  return ansiCache_.c_str();
}

std::wstring ComboBox::textWide(std::optional<const wchar_t*> value) noexcept {
  // The field answers for the text when there is one; displayText serves a box that is not
  // editable or whose field does not exist yet.
  if (editableFlag) {
    if (Edit* edit = controlAs<Edit>(editControlHandle)) {
      if (!value) return edit->textWide(value);
      // The box's value is its field's text.
      const std::wstring before = edit->textWide(std::nullopt);
      // The field's answer is compared, not the value passed in, so the event follows what the
      // field really holds.
      std::wstring now = edit->textWide(value);
      if (now != before) notifyAccessible(EVENT_OBJECT_VALUECHANGE, ref);
      return now;
    }
  }
  if (value) {
    const std::wstring before = displayText;
    displayText = *value ? *value : L"";
    redraw();
    if (displayText != before) notifyAccessible(EVENT_OBJECT_VALUECHANGE, ref);
  }
  return displayText;
}

ArgbColor ComboBox::textColor(std::optional<ArgbColor> value) noexcept {
  if (!value) return textColorValue;
  textColorValue = *value;
  if (editableFlag) {
    if (Edit* edit = controlAs<Edit>(editControlHandle)) edit->textColor(value);
  } else {
    redraw();
  }
  return textColorValue;
}

int ComboBox::editable(std::optional<int> value) noexcept {
  if (value && (*value != 0) != (editableFlag != 0)) {
    editableFlag = *value ? 1 : 0;
    // layout comes first: it creates, shows or hides the field that the redrawn box has to match.
    layout();
    redraw();
  }
  return editableFlag;
}

int ComboBox::selectedIndex(std::optional<int> value) noexcept {
  // An index out of range is ignored and the current one returned. No XM_COMBOSELECT is raised
  // here; onPress raises it for a row picked in the list.
  if (value && isValidIndex(*value)) {
    selectedIndexValue = *value;
    textWide(itemTexts[static_cast<size_t>(*value - 1)].c_str());
  }
  return selectedIndexValue;
}

int32_t ComboBox::itemValue(int index) const noexcept {
  return isValidIndex(index) ? itemValues[static_cast<size_t>(index - 1)] : 0;
}

int ComboBox::setItemValue(int index, int32_t value) noexcept {
  if (!isValidIndex(index)) return 0;
  itemValues[static_cast<size_t>(index - 1)] = value;
  return 1;
}

std::string ComboBox::itemText(int index) const noexcept { return wideZToAnsi(itemTextWide(index).c_str()); }

std::wstring ComboBox::itemTextWide(int index) const noexcept {
  return isValidIndex(index) ? itemTexts[static_cast<size_t>(index - 1)] : std::wstring();
}

int ComboBox::setItemText(int index, const char* value) noexcept {
  const std::wstring wide = wideText(value);
  return setItemTextWide(index, wide.c_str());
}

int ComboBox::setItemTextWide(int index, const wchar_t* value) noexcept {
  if (!isValidIndex(index)) return 0;
  itemTexts[static_cast<size_t>(index - 1)] = value ? value : L"";
  // Renaming the chosen item also changes the text on show.
  if (index == selectedIndexValue) textWide(itemTexts[static_cast<size_t>(index - 1)].c_str());
  return 1;
}

int ComboBox::addItem(const char* value, int32_t itemValueArg) noexcept {
  const std::wstring wide = wideText(value);
  return addItemWide(wide.c_str(), itemValueArg);
}

int ComboBox::addItemWide(const wchar_t* value, int32_t itemValueArg) noexcept {
  itemTexts.emplace_back(value ? value : L"");
  itemValues.push_back(itemValueArg);
  // The new count is also the index of the added item.
  return itemCount();
}

int ComboBox::insertItem(int position, const char* value, int32_t itemValueArg) noexcept {
  const std::wstring wide = wideText(value);
  return insertItemWide(position, wide.c_str(), itemValueArg);
}

int ComboBox::insertItemWide(int position, const wchar_t* value, int32_t itemValueArg) noexcept {
  // Position count + 1 is allowed and appends: with three items, 4 adds at the end and 5 is
  // refused with 0. Both arrays get the entry at the same place, or texts and values would drift
  // apart.
  if (position < 1 || position > itemCount() + 1) return 0;
  itemTexts.insert(itemTexts.begin() + (position - 1), std::wstring(value ? value : L""));
  itemValues.insert(itemValues.begin() + (position - 1), itemValueArg);
  return position;
}

int ComboBox::removeItem(int index) noexcept {
  if (!isValidIndex(index)) return 0;
  itemTexts.erase(itemTexts.begin() + (index - 1));
  itemValues.erase(itemValues.begin() + (index - 1));
  // With the chosen item gone the one before it is chosen (and shown);
  // removing the first leaves none chosen and the text as it was.
  if (index == selectedIndexValue) {
    selectedIndexValue = index - 1;
    if (isValidIndex(selectedIndexValue)) selectedIndex(selectedIndexValue);
  }
  return 1;
}

void ComboBox::clearItems() noexcept {
  displayText.clear();
  itemTexts.clear();
  itemValues.clear();
}

// ---- Messages ----

bool ComboBox::editHasFocus() const noexcept {
  const Control* edit = Control::fromRef(editControlHandle);
  return editableFlag && edit && edit->hasFocus();
}

void ComboBox::onCreate() noexcept {
  // The field must exist before selectedIndex writes the item text into it. A valid index thus
  // replaces the text given to create.
  layout();
  if (isValidIndex(selectedIndexValue)) selectedIndex(selectedIndexValue);
}

void ComboBox::onDestroy() noexcept {
  // A list still open closes, so that the loop waiting for it ends.
  if (popupWindow && IsWindow(popupWindow)) SendMessageW(popupWindow, WM_CLOSE, 0, 0);
  // WM_CLOSE above is sent, not posted, so the list window has dealt with it before the items go.
  clearItems();
  stringFormatHandle.reset();
  editControlHandle = 0;  // destroyed with the child controls
}

void ComboBox::onSetFocus(LPARAM from) noexcept {
  if (!editableFlag) {
    table().paint(ref, ControlState::Hover);
    return;
  }
  // Focus that comes from the field is not handed back to it; focus from elsewhere is passed on,
  // since typing happens in the field.
  if (static_cast<ControlRef>(from) != editControlHandle && editControlHandle) {
    dispatchToControl(editControlHandle, WM_SETFOCUS, 0, static_cast<LPARAM>(ref));
  }
}

void ComboBox::onKillFocus(LPARAM taking) noexcept {
  // Focus passing to the box's own field counts as staying inside, so the hover look is kept.
  const bool toEdit = editableFlag && editControlHandle && static_cast<ControlRef>(taking) == editControlHandle;
  table().paint(ref, toEdit ? ControlState::Hover : 0);
}

void ComboBox::onMouseMove(WPARAM keys, LPARAM point) noexcept {
  if ((keys & MK_LBUTTON) || !editableFlag) return;
  table().paintButton(ref, hitButton(point) ? ControlState::Hover : 0);
}

void ComboBox::onMouseLeave(LPARAM entering) noexcept {
  // The look also stays while the pointer enters the field or the field holds the focus.
  const bool keepLook =
      editableFlag && ((editControlHandle && static_cast<ControlRef>(entering) == editControlHandle) || editHasFocus());
  table().paint(ref, keepLook ? ControlState::Hover : 0);
}

// The press waits inside dropDown until the list is gone. Whatever runs
// meanwhile (event routines, the program's timers, the window's closing)
// may destroy this control: the record is pinned, so its memory stays, and
// after every call out it is looked up again by reference and left alone
// once it is gone.
void ComboBox::onPress() noexcept {
  // The flag doubles as a guard: a second press or F4 while the list is open, or while the event
  // routines below run, returns here.
  if (droppedDown) return;
  const ControlRef self = ref;
  const HWND window = hwnd;
  RefPin pin(self, RefKind::Control);
  // The press would keep the pointer captured by the box's window: the
  // pop-up must get the pointer's clicks.
  if (HostWindow* host = hostWindow()) host->endPointerHold();
  droppedDown = 1;
  notifyAccessible(EVENT_OBJECT_STATECHANGE, self);
  raiseEvent(XM_COMBODROPDOWN, {});
  if (!controlAs<ComboBox>(self)) return;
  const int row = table().dropDown(self, window);
  ComboBox* live = controlAs<ComboBox>(self);
  if (!live) return;
  live->raiseEvent(XM_COMBOCLOSEUP, {});
  live = controlAs<ComboBox>(self);
  if (!live) return;
  // Row 0 means nothing was chosen. The row is tested against the current items because event
  // routines may have removed some meanwhile.
  if (row != 0 && live->isValidIndex(row)) {
    const std::wstring chosen = live->itemTexts[static_cast<size_t>(row - 1)];
    // The old text is read before displayText changes, as a box that is not editable answers with
    // displayText itself. The fields are written directly instead of through selectedIndex, so a
    // single value event is sent, just before XM_COMBOSELECT.
    const std::wstring before = live->textWide(std::nullopt);
    live->displayText = chosen;
    live->selectedIndexValue = row;
    if (live->editableFlag) {
      if (Edit* edit = controlAs<Edit>(live->editControlHandle)) {
        edit->textWide(chosen.c_str());
        edit->setSelection(0, -1);
      }
    }
    if (live->textWide(std::nullopt) != before) notifyAccessible(EVENT_OBJECT_VALUECHANGE, self);
    live->raiseEvent(XM_COMBOSELECT, {row});
    live = controlAs<ComboBox>(self);
    if (!live) return;
  }
  // Cleared after the event routines, so that a press made inside them does not open a second
  // list.
  live->droppedDown = 0;
  notifyAccessible(EVENT_OBJECT_STATECHANGE, self);
  const bool focused = live->hasFocus() || live->editHasFocus();
  live->table().paint(self, focused ? ControlState::Hover : 0);
}

namespace {

LRESULT comboBoxHandleMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* c = controlAs<ComboBox>(ref);
  if (!c) return 0;
  switch (message) {
    case WM_CREATE:
      c->onCreate();
      return 0;
    case WM_DESTROY:
      c->onDestroy();
      return 0;
    case WM_SIZE:
    case XM_REPAINT:
      c->table().layout(ref);
      return 0;
    case XM_CREATED:
      c->stringFormatHandle.reset(makeComboFormat());
      c->textColorValue = 0xF0000000;
      return 0;
    case WM_SETFOCUS:
      c->onSetFocus(lParam);
      return 0;
    case WM_KILLFOCUS:
      c->onKillFocus(lParam);
      return 0;
    case WM_PAINT:
      c->table().paint(ref, 0);
      return 0;
    case WM_MOUSEMOVE:
      c->onMouseMove(wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      c->onPress();
      return 0;
    case WM_KEYDOWN:
      // F4 opens the list from the keyboard, as a press does.
      if (wParam != VK_F4) return 0;
      c->onPress();
      return 1;
    case XM_MOUSEENTER:
      c->table().paint(ref, ControlState::Hover);
      return 0;
    case XM_MOUSELEAVE:
      c->onMouseLeave(lParam);
      return 0;
    case XM_ACCESSIBLE:
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        // An editable box's field is a child of its own and speaks for itself.
        facts->role = ROLE_SYSTEM_COMBOBOX;
        facts->value = c->textWide(std::nullopt);
        facts->states |= STATE_SYSTEM_HASPOPUP | (c->droppedDown ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED);
        // Opening runs the list's own loop: the action comes as a message
        // of its own, after the client's call has returned.
        facts->defaultAction = c->droppedDown ? L"关闭" : L"打开";
        facts->actionMessage = XM_ACCESSIBLEACTION;
        return 1;
      }
      return 0;
    case XM_ACCESSIBLEACTION:
      // What a press does: open the list, or close it when it is open.
      if (!c->droppedDown) {
        c->onPress();
      } else if (c->popupWindow) {
        PostMessageW(c->popupWindow, WM_CLOSE, 0, 0);
      }
      return 1;
    default:
      return 0;
  }
}

ControlRef createComboBoxEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                               const ComboBoxArgs& args) noexcept {
  auto* c = controlAs<ComboBox>(ref);
  return c ? c->create(parent, x, y, w, h, args) : 0;
}

template <int EventNumber>
int registerComboEvent(ControlRef ref, const void* routine, intptr_t userValue) noexcept {
  // The event number is a template argument because the table entry's signature has no place for
  // it: one instance serves one event.
  auto* c = controlAs<ComboBox>(ref);
  return c ? c->onEvent<EventNumber>(routine, userValue) : 0;
}

}  // namespace

const ControlMethods* comboBoxMethods() noexcept {
  // Starts from a copy of the Control table and lays the combo box's entries over it. The code
  // above calls paint, layout and dropDown through this table, so a derived class can exchange
  // them.
  static const ComboBoxMethods table = [] {
    ComboBoxMethods t{};
    t.base = controlMethods();
    setObjectEntries<ComboBox>(t.base);
    t.base.handleMessage = &comboBoxHandleMessage;
    t.paintPopupBackground = &ComboBox::paintPopupBackground;
    t.onListChosen = &ComboBox::onListChosen;
    t.onPopupDeactivated = &ComboBox::onPopupDeactivated;
    t.onEditKillFocus = &ComboBox::onEditKillFocus;
    t.paint = &MethodThunk<&ComboBox::paint>::call;
    t.paintButton = &MethodThunk<&ComboBox::paintButton>::call;
    t.hitButton = &MethodThunk<&ComboBox::hitButton>::call;
    t.dropDown = &MethodThunk<&ComboBox::dropDown>::call;
    t.create = &createComboBoxEntry;
    t.layout = &MethodThunk<&ComboBox::layout>::call;
    t.isValidIndex = &MethodThunk<&ComboBox::isValidIndex>::call;
    t.text = &MethodThunk<&ComboBox::text>::call;
    t.textWide = &MethodThunk<&ComboBox::textWide>::call;
    t.textColor = &MethodThunk<&ComboBox::textColor>::call;
    t.editable = &MethodThunk<&ComboBox::editable>::call;
    t.selectedIndex = &MethodThunk<&ComboBox::selectedIndex>::call;
    t.itemCount = &MethodThunk<&ComboBox::itemCount>::call;
    t.itemValue = &MethodThunk<&ComboBox::itemValue>::call;
    t.setItemValue = &MethodThunk<&ComboBox::setItemValue>::call;
    t.itemText = &MethodThunk<&ComboBox::itemText>::call;
    t.itemTextWide = &MethodThunk<&ComboBox::itemTextWide>::call;
    t.setItemText = &MethodThunk<&ComboBox::setItemText>::call;
    t.setItemTextWide = &MethodThunk<&ComboBox::setItemTextWide>::call;
    t.addItem = &MethodThunk<&ComboBox::addItem>::call;
    t.addItemWide = &MethodThunk<&ComboBox::addItemWide>::call;
    t.insertItem = &MethodThunk<&ComboBox::insertItem>::call;
    t.insertItemWide = &MethodThunk<&ComboBox::insertItemWide>::call;
    t.removeItem = &MethodThunk<&ComboBox::removeItem>::call;
    t.clearItems = &MethodThunk<&ComboBox::clearItems>::call;
    t.editControl = &MethodThunk<&ComboBox::editControl>::call;
    t.drawText = &MethodThunk<&ComboBox::drawText>::call;
    t.onSelect = &registerComboEvent<XM_COMBOSELECT>;
    t.onDropDown = &registerComboEvent<XM_COMBODROPDOWN>;
    t.onCloseUp = &registerComboEvent<XM_COMBOCLOSEUP>;
    return t;
  }();
  return &table.base;
}

// Both need the table that matches ComboBox, since table() casts whatever pointer the object
// carries.
ControlRef makeComboBoxPrototype() noexcept { return makePrototype<ComboBox>(comboBoxMethods()); }
ComboBox* newComboBox() noexcept { return newObject<ComboBox>(comboBoxMethods()); }

}  // namespace engine
