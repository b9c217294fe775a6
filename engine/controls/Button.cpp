/*
 * Draws and runs push buttons, check boxes and radio buttons with one shared paint routine and one
 * shared message handler. A message reaches buttonHandleMessage, which offers it to the
 * filterMessage hook before acting on it; state changes end in Button::paint, which draws the
 * background, lays out picture and caption, and calls the hooks found in the control's method
 * table. Check boxes and radio buttons reuse all of this by replacing hooks in a copy of the
 * Button table. Clicks on them change checkedFlag in the preMessage hook, and a radio button
 * reaches its siblings by XM_RADIOGROUP.
 */
#include "engine/controls/Button.h"

#include <oleacc.h>

#include <algorithm>
#include <cmath>

#include "engine/controls/ControlClass.h"
#include "engine/controls/ImageBox.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/Images.h"
#include "engine/services/Skin.h"
#include "engine/services/TextConvert.h"

namespace engine {

const ControlClassInfo Button::kClass{"Button", &Control::kClass};
const ControlClassInfo CheckButton::kClass{"CheckButton", &Button::kClass};
const ControlClassInfo RadioButton::kClass{"RadioButton", &Button::kClass};
namespace {

using controls::storeAndRedraw;

// Type numbers tell the three kinds apart at run time where shared code holds a plain Button, as
// in describeButton, or a sibling of unknown class, as in RadioButton::select.
constexpr int kButtonType = number(TypeNumber::Button);
constexpr int kCheckButtonType = number(TypeNumber::CheckButton);
constexpr int kRadioButtonType = number(TypeNumber::RadioButton);

Button* buttonOf(ControlRef ref) noexcept { return controlAs<Button>(ref); }

// The hooks come from the control's own table, so a derived class gets its own drawing. Without
// one the plain Button table is used, which spares callers a null test. The cast holds because
// base is the first member of ButtonMethods.
const ButtonMethods& buttonTable(ControlRef ref) noexcept {
  const ButtonMethods* table = methodsAs<Button>(ref);
  return table ? *table : *reinterpret_cast<const ButtonMethods*>(buttonMethods());
}

// NoWrap, near alignment, no trimming, "&" underlines the next character.
GpStringFormat* makeButtonFormat() noexcept {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  setStringFormatAlign(format, 0);
  setStringFormatTrimming(format, 0);
  setStringFormatHotkeyPrefix(format, 1);
  return format;
}

// Rounds toward zero, not down: content 5 pixels wider than its area gives -2.5 and starts at -2,
// not at -3.
float trunc(float value) noexcept { return std::trunc(value); }

}  // namespace

// Measures the caption, then places both rectangles on whole pixels. Example for layout 0 with a
// 100 by 30 area at 0,0, a 16 by 16 picture, a 40 by 14 caption, gap 4 and no offsets: the row is
// 60 wide, so the picture starts at X (100 - 60) / 2 = 20 and Y 7, and the caption at X 20 + 16 +
// 4 = 40 and Y 8 - 1 = 7.
PictureCaptionLayout layoutPictureAndCaption(GpGraphics* graphics, GpImage* picture, const RectF& r,
                                             const wchar_t* caption, GpFont* font, GpStringFormat* format, int layout,
                                             int dx, int dy, int gap) noexcept {
  PictureCaptionLayout out;
  out.picture = r;
  out.text = r;
  const wchar_t* measured = (caption && *caption) ? caption : L"\x6CC6";
  RectF bounds;
  // If measuring fails, both text sizes stay 0 and the picture is placed as if the caption had no
  // extent, though the gap still counts.
  if (measureCharRange(graphics, measured, font, format, 0, static_cast<int>(wcslen(measured)), r, &bounds)) {
    // The glyphs the caption is drawn with reach past the character range's
    // box (up to the string box); the width is rounded up to whole pixels so
    // that the truncating layout below never cuts the last glyph.
    const RectF box = measureText(graphics, measured, font, format, r);
    out.textWidth = std::ceil(std::max(bounds.Width, box.Width));
    out.textHeight = bounds.Height;
  }
  const float pw = static_cast<float>(imageWidth(picture));
  const float ph = static_cast<float>(imageHeight(picture));
  const float tw = out.textWidth;
  const float th = out.textHeight;
  const float fdx = static_cast<float>(dx);
  const float fdy = static_cast<float>(dy);
  const float g = static_cast<float>(gap);
  RectF& p = out.picture;
  RectF& t = out.text;
  p.Width = pw;
  p.Height = ph;
  switch (layout) {
    case 0:
      p.X = trunc(r.X + trunc((r.Width - (pw + g + tw)) / 2) + fdx);
      p.Y = trunc(r.Y + trunc((r.Height - ph) / 2) + fdy);
      t = {trunc(p.X + pw + g), trunc(r.Y + trunc((r.Height - th) / 2) + fdy - 1), trunc(tw), trunc(th)};
      break;
    case 1:
      t = {trunc(r.X + trunc((r.Width - (pw + g + tw)) / 2) + fdx), trunc(r.Y + trunc((r.Height - th) / 2) + fdy),
           trunc(tw), trunc(th)};
      p.X = trunc(t.X + tw + g);
      p.Y = trunc(r.Y + trunc((r.Height - ph) / 2) + fdy);
      break;
    case 2:
      p.X = trunc(r.X + trunc((r.Width - pw) / 2) + fdx);
      p.Y = trunc(r.Y + trunc((r.Height - ph - g - th) / 2) + fdy);
      t = {trunc(r.X + trunc((r.Width - tw) / 2) + fdx), trunc(p.Y + ph + g), trunc(tw), trunc(th)};
      break;
    case 3:
      p.X = trunc(r.X + trunc((r.Width - pw) / 2) + fdx);
      p.Y = trunc(r.Y + trunc((r.Height - ph) / 2) + fdy);
      t = {trunc(r.X + trunc((r.Width - tw) / 2) + fdx), trunc(r.Y + trunc((r.Height - th) / 2) + fdy), trunc(tw),
           trunc(th)};
      break;
    case 4:
      // The caption takes the width that is left and ends at the area's right edge: with width
      // 100, picture 16, gap 4 and dx 5 it starts at 25 and is 75 wide.
      p.X = trunc(r.X + fdx);
      p.Y = trunc(r.Y + trunc((r.Height - ph) / 2) + fdy);
      t = {trunc(p.X + pw + g), trunc(r.Y + trunc((r.Height - th) / 2) + fdy), trunc(r.Width - pw - g - fdx), trunc(th)};
      break;
    case 5:
      t = {trunc(r.X + fdx), trunc(r.Y + trunc((r.Height - th) / 2) + fdy), trunc(r.Width - pw - g - fdx), trunc(th)};
      p.X = trunc(t.X + t.Width + g);
      p.Y = trunc(r.Y + trunc((r.Height - ph) / 2) + fdy);
      break;
    case 6:
      p.X = trunc(r.X + trunc((r.Width - pw) / 2) + fdx);
      p.Y = trunc(r.Y + fdy);
      t = {trunc(r.X + trunc((r.Width - tw) / 2) + fdx), trunc(p.Y + ph + g), trunc(tw + 5), trunc(th)};
      break;
    default:
      p = r;
      t = r;
      break;
  }
  return out;
}

// ---- Button ----

ControlRef Button::create(intptr_t parentArg, int x0, int y0, int width, int height, const ButtonArgs& args) noexcept {
  // One given font property is enough to make a new font; the others fall back to the default
  // font's family, size 12 and style 0. If createFont fails, the control keeps the font it had.
  if (args.fontFamily || args.fontSize || args.fontStyle) {
    const std::string family = args.fontFamily ? args.fontFamily : fontFamilyName(globals().defaultFont);
    if (GpFont* made = createFont(family.c_str(), args.fontSize.value_or(12.0f), args.fontStyle.value_or(0))) {
      font(made);
    }
  }
  textBytes = controls::wideFromAnsi(args.text);
  textColorValue = args.textColor.value_or(0xFF000000);
  textEffectValue = args.textEffect;
  effectColorValue = args.effectColor;
  stringFormatHandle.reset(makeButtonFormat());
  visualState = 0;

  CreateOptions options;
  options.visible = args.visible.value_or(1);
  options.transitionInterval = 25;
  const ControlRef made = engine::createControl(this, parentArg, x0, y0, width, height, kButtonType, "Button", options);
  if (made) controls::registerAccessKey(*this, controls::wideOf(textBytes));
  return made;
}

const char* Button::text(std::optional<const char*> value) noexcept {
  return controls::textAnsiThroughWide(*this, value, ansiCache_);
}

// A null pointer stores an empty caption. The access key is registered again with the new text,
// because the character marked with "&" may have changed.
const wchar_t* Button::textWide(std::optional<const wchar_t*> value) noexcept {
  if (value) {
    textBytes = wideZToBytes(*value ? *value : L"");
    controls::registerAccessKey(*this, controls::wideOf(textBytes));
    redraw();
  }
  return controls::wideOf(textBytes);
}

ArgbColor Button::textColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, textColorValue, value);
}
int Button::textEffect(std::optional<int> value) noexcept { return storeAndRedraw(*this, textEffectValue, value); }
ArgbColor Button::effectColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, effectColorValue, value);
}

GpStringFormat* Button::stringFormat(std::optional<GpStringFormat*> value) noexcept {
  // The button takes over the handle passed in. Storing the one it already holds does nothing, so
  // the owner is never reset to its own handle.
  if (value && *value != stringFormatHandle) {
    stringFormatHandle.reset(*value);
    redraw();
  }
  return stringFormatHandle;
}

Bytes Button::image(std::optional<Bytes> value) noexcept {
  if (value) {
    imageHandle.reset(loadImageFromBytes(*value));
    redraw();
    return {};
  }
  return encodeImage(imageHandle, nullptr);
}

int Button::imageLayout(std::optional<int> value) noexcept { return storeAndRedraw(*this, imageLayoutValue, value); }
int Button::imageOffsetX(std::optional<int> value) noexcept { return storeAndRedraw(*this, imageOffsetXValue, value); }
int Button::imageOffsetY(std::optional<int> value) noexcept { return storeAndRedraw(*this, imageOffsetYValue, value); }
int Button::imageGap(std::optional<int> value) noexcept { return storeAndRedraw(*this, imageGapValue, value); }

// The new state is stored before beginPaint can fail, so a paint that does not come about still
// leaves the right look for the next one. The order matters: drawExtra gets the rectangles after
// layout and pressed shift, and can still change where picture and caption are drawn.
void Button::paint(std::optional<uint32_t> stateValue) noexcept {
  if (stateValue) visualState = *stateValue;
  const uint32_t s = visualState;
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  const ButtonMethods& table = buttonTable(ref);
  RectF work = rectFromInts(0, 0, w, h);
  float m0 = 0, m1 = 0;
  if (!table.drawBackground || !table.drawBackground(ref, context, s)) {
    drawSkinImage(context.theme, "Button", graphics, work, s, kDefaultGridName);
    // Width and Height of the margin are added, so negative values shrink. A 100 by 30 button with
    // margin {4, 3, -8, -6} gets the work area {4, 3, 92, 24}; contentRect below then takes X and
    // Y off the size as well, giving {4, 3, 88, 21}.
    if (const std::optional<RectF> margin = controls::themeRect(context.theme, "Button", "margin")) {
      m0 = margin->X;
      m1 = margin->Y;
      work = {work.X + margin->X, work.Y + margin->Y, work.Width + margin->Width, work.Height + margin->Height};
    }
  }
  contentRect = {work.X, work.Y, work.Width - m0, work.Height - m1};

  const wchar_t* caption = controls::wideOf(textBytes);
  PictureCaptionLayout layout =
      layoutPictureAndCaption(graphics, imageHandle, work, caption, fontHandle, stringFormatHandle, imageLayoutValue,
                              imageOffsetXValue, imageOffsetYValue, imageGapValue);
  // Pressed content moves one pixel right and down. drawBoxExtra counts on this shift and takes
  // the vertical part back.
  if (s == ButtonState::Pressed) {
    layout.text = offsetRect(layout.text, 1, 1, 0, 0);
    layout.picture = offsetRect(layout.picture, 1, 1, 0, 0);
  }
  if (table.drawExtra) table.drawExtra(ref, context, s, &layout.text, &layout.picture);
  if (imageHandle && layout.picture.Width > 0) drawImageAt(graphics, imageHandle, layout.picture);
  if (*caption) {
    setClipRect(graphics, layout.text, 1 /* intersect */);
    // The hook gets this copy by address, so it can recolour the caption for one paint without
    // changing the stored colour.
    ArgbColor colour = textColorValue;
    const bool done = table.drawText && table.drawText(ref, context, s, layout.text, caption, &colour, fontHandle,
                                                       stringFormatHandle, textColorValue, effectColorValue);
    if (!done) {
      renderText(graphics, layout.text, caption, fontHandle, colour, stringFormatHandle,
                 static_cast<TextEffect>(textEffectValue), effectColorValue);
    }
    setClipRect(graphics, context.rect, 0);
  }
  endPaint(ref, context);
}

// ---- CheckButton and RadioButton ----

int CheckButton::checked(std::optional<int> value) noexcept {
  // Compared as true or false, not as numbers: storing 5 in a checked box changes nothing, and the
  // flag is kept as 0 or 1. Without a change there is neither a repaint nor an accessibility
  // event.
  if (value && (*value != 0) != (checkedFlag != 0)) {
    checkedFlag = *value ? 1 : 0;
    redraw();
    notifyAccessible(EVENT_OBJECT_STATECHANGE, ref);
  }
  return checkedFlag;
}

int RadioButton::checked(std::optional<int> value) noexcept {
  if (value && (*value != 0) != (checkedFlag != 0)) {
    checkedFlag = *value ? 1 : 0;
    redraw();
    notifyAccessible(EVENT_OBJECT_STATECHANGE, ref);
  }
  return checkedFlag;
}

intptr_t RadioButton::group(std::optional<intptr_t> value) noexcept { return controls::storeIf(groupValue, value); }

// An already checked button returns at once, so the group is not told again. Nothing is repainted
// here for the button itself: radioPreMessage redraws it after the call, and a mate redraws itself
// while handling XM_RADIOGROUP.
void RadioButton::select() noexcept {
  if (checkedFlag) return;
  ControlRef first = 0;
  // The siblings hang either on a container control or, when the parent is not a control, on the
  // host window. The walk covers that one level, so radio buttons in another container are not
  // reached even with the same group value.
  if (Control* container = Control::fromRef(parent)) {
    first = container->firstChild;
  } else if (HostWindow* hostObject = hostWindow()) {
    first = hostObject->firstChild;
  }
  for (ControlRef sibling = first; Control* c = Control::fromRef(sibling); sibling = c->nextSibling) {
    if (sibling == ref || c->typeNumber != kRadioButtonType) continue;
    dispatchToControl(sibling, XM_RADIOGROUP, static_cast<WPARAM>(groupValue), static_cast<LPARAM>(ref));
  }
  checkedFlag = 1;
  notifyAccessible(EVENT_OBJECT_STATECHANGE, ref);
}

namespace {

LRESULT buttonFilterNoneImpl(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }
int drawBackgroundNone(ControlRef, PaintContext&, uint32_t) noexcept { return 0; }
// Answers that the background is done, so paint draws no Button skin and applies no margin: a
// check box or radio button has its whole area to work in.
int drawBackgroundDone(ControlRef, PaintContext&, uint32_t) noexcept { return 1; }
int drawTextNone(ControlRef, PaintContext&, uint32_t, const RectF&, const wchar_t*, ArgbColor*, GpFont*,
                 GpStringFormat*, ArgbColor, ArgbColor) noexcept {
  return 0;
}
int drawExtraNone(ControlRef, PaintContext&, uint32_t, RectF*, RectF*) noexcept { return 0; }

void buttonFocusRect(ControlRef ref, RectF* rect) noexcept {
  if (Button* b = buttonOf(ref); b && rect) *rect = b->contentRect;
}

template <class T>
void boxFocusRect(ControlRef ref, RectF* rect) noexcept {
  if (T* b = controlAs<T>(ref); b && rect) *rect = b->focusFrame;
}

// The box or circle left of the caption, and the focus frame around the caption.
template <class T>
int drawBoxExtra(ControlRef ref, PaintContext& context, uint32_t s, RectF* textRect, RectF* pictureRect) noexcept {
  T* b = controlAs<T>(ref);
  if (!b) return 0;
  const char* element = b->typeNumber == kRadioButtonType ? "RadioButton" : "CheckButton";
  // Without a "size" entry in the theme the box has no extent and the caption starts at 2 + 0 + 3
  // = 5. With 13 by 13 in a control 21 high, the box is {2, 4, 13, 13} and the caption starts at
  // 18.
  const RectF size = controls::themeRect(context.theme, element, "size").value_or(RectF{});
  const RectF box{2.0f, std::trunc((static_cast<float>(b->h) - size.Height) / 2), size.Width, size.Height};
  pictureRect->Width = 0;
  textRect->X = box.X + box.Width + 3;
  // An odd height moves the caption down one pixel. The pressed state takes back the pixel that
  // paint added, so the caption does not jump vertically; X needs no such step, being replaced
  // above.
  if (b->h % 2 != 0) textRect->Y += 1;
  if (s == ButtonState::Pressed) textRect->Y -= 1;
  // A focused check box is drawn with the normal state's picture, while a radio button keeps its
  // focused one.
  const uint32_t shown = (b->typeNumber != kRadioButtonType && s == ButtonState::Focused) ? 0 : s;
  std::string name = stateNameOf(shown);
  if (b->checkedFlag) name += "_ck";
  drawSkinEntry(context.theme, element, b->graphics, box, name.c_str());
  // The frame starts 2 pixels outside the caption at the left and top and ends 3 outside at the
  // right and bottom: text from 18 to 58 gives a frame from 16 to 61.
  b->focusFrame = {textRect->X - 2, textRect->Y - 2, textRect->Width + 5, textRect->Height + 5};
  return 0;
}

template <class T>
LRESULT boxFilterMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // Every path returns 0, so buttonHandleMessage still does the shared work for the same message
  // after this class's part.
  T* b = controlAs<T>(ref);
  if (!b) return 0;
  constexpr bool isRadio = std::is_same_v<T, RadioButton>;
  switch (message) {
    case WM_CREATE:
      // create passes the Button type number; the real one is set here, and drawBoxExtra,
      // describeButton and select depend on it.
      b->typeNumber = isRadio ? kRadioButtonType : kCheckButtonType;
      b->className(isRadio ? "RadioButton" : "CheckButton");
      b->drawTabStop(1);
      // The parent is the default group, so radio buttons with the same parent exclude one another
      // until group is given another value.
      if constexpr (isRadio) b->groupValue = b->parent;
      return 0;
    case WM_DESTROY:
      b->checkedFlag = 0;
      if constexpr (isRadio) b->groupValue = 0;
      return 0;
    case XM_RADIOGROUP:
      if constexpr (isRadio) {
        // The sender is left out by its reference, and a mate with another group value ignores the
        // message. A hidden mate loses its mark without a redraw.
        if (b->checkedFlag && static_cast<ControlRef>(lParam) != ref &&
            b->groupValue == static_cast<intptr_t>(wParam)) {
          b->checkedFlag = 0;
          if (!(b->state & ControlState::Hidden)) b->redraw();
          notifyAccessible(EVENT_OBJECT_STATECHANGE, ref);
        }
      }
      return 0;
    default:
      return 0;
  }
}

// The toggle runs before the program's click routine, which sees the new value.
LRESULT checkPreMessage(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  if (message != XM_CLICK) return 0;
  if (auto* b = controlAs<CheckButton>(ref)) {
    b->checkedFlag = b->checkedFlag ? 0 : 1;
    b->redraw();
    notifyAccessible(EVENT_OBJECT_STATECHANGE, ref);
  }
  return 0;
}

LRESULT radioPreMessage(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  if (message != XM_CLICK) return 0;
  if (auto* b = controlAs<RadioButton>(ref)) {
    b->select();
    b->redraw();
  }
  return 0;
}

ControlRef createButtonEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                             const ButtonArgs& args) noexcept {
  Button* b = buttonOf(ref);
  return b ? b->create(parent, x, y, w, h, args) : 0;
}

// Check boxes and radio buttons leave Enter to the default button, as in
// every dialog: Space toggles them.
LRESULT describeButton(const Button& b, AccessibleFacts* facts) noexcept {
  if (!facts) return 0;
  facts->name = controls::wideOf(b.textBytes);
  // The casts below rest on typeNumber, which boxFilterMessage sets on WM_CREATE; for a plain
  // Button checked stays 0.
  int checked = 0;
  if (b.typeNumber == kCheckButtonType) checked = static_cast<const CheckButton&>(b).checkedFlag;
  if (b.typeNumber == kRadioButtonType) checked = static_cast<const RadioButton&>(b).checkedFlag;
  if (checked) facts->states |= STATE_SYSTEM_CHECKED;
  if (b.typeNumber == kCheckButtonType) {
    facts->role = ROLE_SYSTEM_CHECKBUTTON;
    facts->defaultAction = checked ? L"取消选中" : L"选中";
  } else if (b.typeNumber == kRadioButtonType) {
    facts->role = ROLE_SYSTEM_RADIOBUTTON;
    facts->defaultAction = L"选择";
  } else {
    facts->role = ROLE_SYSTEM_PUSHBUTTON;
    facts->defaultAction = L"按下";
    facts->takesEnter = true;
  }
  return 1;
}

}  // namespace

LRESULT buttonFilterNone(HWND window, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return buttonFilterNoneImpl(window, ref, message, wParam, lParam);
}

LRESULT buttonHandleMessage(HWND window, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const ButtonMethods& table = buttonTable(ref);
  if (table.filterMessage) {
    // A non-zero result ends the message here, so a hook that claims WM_PAINT or WM_DESTROY also
    // takes over the painting or the release of text, format and picture.
    if (const LRESULT result = table.filterMessage(window, ref, message, wParam, lParam)) return result;
  }
  Button* b = buttonOf(ref);
  if (!b) return 0;
  switch (message) {
    case WM_DESTROY:
      b->stringFormatHandle.reset();
      b->textBytes = Bytes();
      b->imageHandle.reset();
      return 0;
    case WM_PAINT:
    case XM_REPAINT:
      b->paint(std::nullopt);
      return 0;
    case XM_CREATED:
      b->stringFormatHandle.reset(makeButtonFormat());
      b->drawTabStop(1);
      b->transitionInterval(25);
      b->textColorValue = 0xFF000000;
      b->visualState = 0;
      return 0;
    case XM_MOUSEENTER:
      // The frame count is set before the paint that changes the look and put back to 0 on
      // XM_TRANSITIONEND. The pressed and released looks are painted without setting one.
      b->transitionFrames(8, std::nullopt);
      b->paint(ButtonState::Hover);
      return 0;
    case XM_MOUSELEAVE:
    case WM_KILLFOCUS:
      b->transitionFrames(8, std::nullopt);
      b->paint(ButtonState::Normal);
      return 0;
    case WM_LBUTTONDOWN:
      b->paint(ButtonState::Pressed);
      return 0;
    case WM_LBUTTONUP:
      b->paint(ButtonState::Hover);
      return 0;
    case XM_TRANSITIONEND:
      b->transitionFrames(0, std::nullopt);
      return 0;
    case WM_SETTEXT:
      if (!controls::storeSetText(b->textBytes, wParam, lParam)) return 1;
      controls::registerAccessKey(*b, controls::wideOf(b->textBytes));
      b->paint(std::nullopt);
      return 1;
    case XM_ACCESSIBLE:
      return describeButton(*b, reinterpret_cast<AccessibleFacts*>(wParam));
    default:
      return 0;
  }
}

// setObjectEntries is left to the caller, because it has to be given the concrete class.
ButtonMethods buttonTableTemplate() noexcept {
  ButtonMethods t{};
  t.base = controlMethods();
  t.base.handleMessage = &buttonHandleMessage;
  t.base.focusRect = &buttonFocusRect;
  t.create = &createButtonEntry;
  t.text = &MethodThunk<&Button::text>::call;
  t.textWide = &MethodThunk<&Button::textWide>::call;
  t.textColor = &MethodThunk<&Button::textColor>::call;
  t.textEffect = &MethodThunk<&Button::textEffect>::call;
  t.effectColor = &MethodThunk<&Button::effectColor>::call;
  t.stringFormat = &MethodThunk<&Button::stringFormat>::call;
  t.image = &MethodThunk<&Button::image>::call;
  t.imageLayout = &MethodThunk<&Button::imageLayout>::call;
  t.imageOffsetX = &MethodThunk<&Button::imageOffsetX>::call;
  t.imageOffsetY = &MethodThunk<&Button::imageOffsetY>::call;
  t.imageGap = &MethodThunk<&Button::imageGap>::call;
  t.filterMessage = &buttonFilterNoneImpl;
  t.drawBackground = &drawBackgroundNone;
  t.drawText = &drawTextNone;
  t.drawExtra = &drawExtraNone;
  return t;
}

// Built once, on first use, and shared by all plain buttons. The result points at the table's
// first member, which is what lets buttonTable read it back as ButtonMethods.
const ControlMethods* buttonMethods() noexcept {
  static const ButtonMethods table = [] {
    ButtonMethods t = buttonTableTemplate();
    setObjectEntries<Button>(t.base);
    return t;
  }();
  return &table.base;
}

// button has to stay the first member, so that shared code can read this table as ButtonMethods
// through the same address. The hooks replaced below turn the plain button into a check box; text
// and image entries stay those of the template.
const ControlMethods* checkButtonMethods() noexcept {
  static const CheckButtonMethods table = [] {
    CheckButtonMethods t{};
    t.button = buttonTableTemplate();
    setObjectEntries<CheckButton>(t.button.base);
    t.button.base.preMessage = &checkPreMessage;
    t.button.base.focusRect = &boxFocusRect<CheckButton>;
    t.button.filterMessage = &boxFilterMessage<CheckButton>;
    t.button.drawBackground = &drawBackgroundDone;
    t.button.drawExtra = &drawBoxExtra<CheckButton>;
    t.checked = &MethodThunk<&CheckButton::checked>::call;
    return t;
  }();
  return &table.button.base;
}

const ControlMethods* radioButtonMethods() noexcept {
  static const RadioButtonMethods table = [] {
    RadioButtonMethods t{};
    t.button = buttonTableTemplate();
    setObjectEntries<RadioButton>(t.button.base);
    t.button.base.preMessage = &radioPreMessage;
    t.button.base.focusRect = &boxFocusRect<RadioButton>;
    t.button.filterMessage = &boxFilterMessage<RadioButton>;
    t.button.drawBackground = &drawBackgroundDone;
    t.button.drawExtra = &drawBoxExtra<RadioButton>;
    t.select = &MethodThunk<&RadioButton::select>::call;
    t.checked = &MethodThunk<&RadioButton::checked>::call;
    t.group = &MethodThunk<&RadioButton::group>::call;
    return t;
  }();
  return &table.button.base;
}

// Type and table belong together in these functions: boxFilterMessage, drawBoxExtra and
// boxFocusRect look the control up as their own class and do nothing when that fails.
ControlRef makeButtonPrototype() noexcept { return makePrototype<Button>(buttonMethods()); }
ControlRef makeCheckButtonPrototype() noexcept { return makePrototype<CheckButton>(checkButtonMethods()); }
ControlRef makeRadioButtonPrototype() noexcept { return makePrototype<RadioButton>(radioButtonMethods()); }
Button* newButton() noexcept { return newObject<Button>(buttonMethods()); }
CheckButton* newCheckButton() noexcept { return newObject<CheckButton>(checkButtonMethods()); }
RadioButton* newRadioButton() noexcept { return newObject<RadioButton>(radioButtonMethods()); }

}  // namespace engine
