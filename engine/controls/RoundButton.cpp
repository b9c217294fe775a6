/*
 * Runs and draws the flat colour buttons. A message reaches colourButtonHandle, which stores the
 * new state in `look` and calls paint(). That method turns `look` into colours and passes a shape
 * callback to paintColourButton, which opens the paint, draws the shape, puts the caption over it
 * and closes the paint. RoundButton2 has two method tables over one record, and the table an
 * object points to decides whether it is drawn square or rounded. The create methods fill in
 * caption and colours before they call createControl, so messages sent during creation find them
 * set.
 */
#include "engine/controls/RoundButton.h"

#include <oleacc.h>

#include "engine/controls/ControlClass.h"
#include "engine/core/Accessible.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/TextConvert.h"

namespace engine {

// Both infos link to Control's as their parent. Neither class derives from the other; what they
// share is in the templates below.
const ControlClassInfo RoundButton::kClass{"RoundButton", &Control::kClass};
const ControlClassInfo RoundButton2::kClass{"RoundButton2", &Control::kClass};

namespace {

constexpr int kRoundButtonType = number(TypeNumber::RoundButton);
constexpr int kRoundButton2Type = number(TypeNumber::RoundButton2);
constexpr ArgbColor kCaptionGrey = 0xFF646667;  // RGB(100, 102, 103)
constexpr ArgbColor kWhite = 0xFFFFFFFF;

// What both classes share around their shape: the quality settings, the
// clip, and the centred caption in the control's font. (Made in code the
// buttons keep the default font's regular style; a description may ask for
// another style, and gets it.)
template <class DrawShape>
void paintColourButton(Control& c, const std::string& caption, ArgbColor captionColour, DrawShape drawShape) noexcept {
  PaintContext context;
  RectF area;
  // A failed beginPaint leaves without endPaint; the two are paired only on success.
  if (!beginPaint(c.ref, context, area, false)) return;
  GpGraphics* g = c.graphics;
  smoothingMode(g, 2 /* HighQuality */);
  textRenderingHint(g, 3 /* AntiAliasGridFit */);
  // Shape and caption are placed in the control's full size, not in `area`.
  const RectF client = rectFromInts(0, 0, c.w, c.h);
  setClipRect(g, client, 1);
  // The shape has to come before the caption, or the fill would cover the text.
  drawShape(g, client);
  gp::UniqueFont font(createFont(fontFamilyName(c.fontHandle).c_str(), fontSize(c.fontHandle), fontStyle(c.fontHandle)));
  gp::UniqueStringFormat format(createStringFormat(0));
  // In GDI+ alignment 1 is centre: this call centres along the line, the next one across it.
  setStringFormatAlign(format.get(), 1);
  setStringFormatLineAlign(format.get(), 1);
  // `wide` owns the converted text and must live until renderText returns. For an empty caption a
  // literal is passed instead of the buffer's pointer.
  const Bytes wide = toWideText(caption.c_str());
  renderText(g, client, wide.empty() ? L"" : wide.wide(), font.get(), captionColour, format.get());
  // The clip was set for this drawing alone, so it is removed before the context goes back to
  // endPaint.
  resetClip(g);
  endPaint(c.ref, context);
}

// The state changes of both classes; every one but WM_CREATE repaints.
template <class T>
LRESULT colourButtonHandle(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM) noexcept {
  // The handler gets a bare reference. One that does not resolve to this button type is answered
  // with 0 and nothing is touched.
  auto* b = controlAs<T>(ref);
  if (!b) return 0;
  switch (message) {
    case XM_ACCESSIBLE:
      // wParam carries the address of the record to fill in. 1 says it was filled, 0 that there
      // was none.
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        facts->role = ROLE_SYSTEM_PUSHBUTTON;
        facts->name = toWideString(b->text);
        // Chinese for "press".
        facts->defaultAction = L"按下";
        facts->takesEnter = true;
        return 1;
      }
      return 0;
    case WM_CREATE:
      b->look = RoundState::Normal;
      return 0;
    // Keeps the current look and goes straight to the paint call below the switch.
    case WM_PAINT:
      break;
    case WM_LBUTTONDOWN:
      b->look = RoundState::Pressed;
      break;
    // A release shares the leave case, so a button still under the pointer shows the normal colour
    // until the next XM_MOUSEENTER.
    case WM_LBUTTONUP:
    case XM_MOUSELEAVE:
      b->look = RoundState::Normal;
      break;
    case XM_MOUSEENTER:
      b->look = RoundState::Hover;
      break;
    case XM_ENABLECHANGED:
      b->look = RoundState::DisabledLook;
      break;
    default:
      return 0;
  }
  b->paint();
  return 0;
}

CreateOptions colourButtonOptions() noexcept { return CreateOptions{}; }

// Turns a colour number into the address of a member. The negative test comes first because the
// cast to size_t would make -1 a huge number. With five slots, 4 gives the last one and 5 gives
// null. The list itself is temporary, but the pointer copied out of it refers to the button and
// stays good.
ArgbColor* colourSlot(std::initializer_list<ArgbColor*> slots, int which) noexcept {
  if (which < 0 || static_cast<size_t>(which) >= slots.size()) return nullptr;
  return slots.begin()[which];
}

// The property convention for the colours: store when given (and repaint),
// answer the current value; 0 for a number that names no colour.
template <class B>
ArgbColor colourProperty(B& b, ArgbColor* slot, std::optional<ArgbColor> value) noexcept {
  if (!slot) return 0;
  // Storing the colour already set skips the repaint, so a caller may set it repeatedly at little
  // cost.
  if (value && *slot != *value) {
    *slot = *value;
    b.paint();
  }
  return *slot;
}

// Reads or stores the caption. A given null pointer clears the text, and a store repaints even
// when the text is the same. The returned pointer looks into the button's own string: copy it if
// it must outlive the next store or the button.
template <class B>
const char* captionProperty(B& b, std::optional<const char*> value) noexcept {
  if (value) {
    b.text = *value ? *value : "";
    b.paint();
  }
  return b.text.c_str();
}

}  // namespace

ControlRef RoundButton::create(intptr_t parentArg, int x0, int y0, int width, int height, const char* caption,
                               ArgbColor normal, ArgbColor hover, ArgbColor pressed, ArgbColor fourth,
                               ArgbColor disabledLook) noexcept {
  text = caption ? caption : "";
  normalColor = normal;
  hoverColor = hover;
  pressedColor = pressed;
  fourthColor = fourth;
  disabledColor = disabledLook;
  return engine::createControl(this, parentArg, x0, y0, width, height, kRoundButtonType, "RoundButton",
                               colourButtonOptions());
}

const char* RoundButton::caption(std::optional<const char*> value) noexcept { return captionProperty(*this, value); }

// The order of this list is what gives the colour numbers their meaning, so it must agree with the
// RoundColor constants.
ArgbColor RoundButton::stateColor(int which, std::optional<ArgbColor> value) noexcept {
  return colourProperty(*this, colourSlot({&normalColor, &hoverColor, &pressedColor, &fourthColor, &disabledColor}, which),
                        value);
}

void RoundButton::paint() noexcept {
  ArgbColor fill = 0;
  bool draw = true;
  switch (look) {
    case RoundState::Normal: fill = normalColor; break;
    case RoundState::Hover: fill = hoverColor; break;
    case RoundState::Pressed: fill = pressedColor; break;
    case RoundState::DisabledLook: fill = disabledColor; break;
    // A look outside the four known values draws no shape, but the caption still appears.
    default: draw = false; break;
  }
  // Capturing by reference is fine because paintColourButton runs the callback before it returns.
  paintColourButton(*this, text, kWhite, [&](GpGraphics* g, const RectF& client) {
    if (!draw) return;
    // The corner size follows the height, for example 32 for a button of 120 by 32, so the ends
    // stay round at other sizes too.
    gp::UniquePath capsule = roundRectPath(client, static_cast<int>(client.Height));
    fillPath(g, capsule.get(), fill);
  });
}

ControlRef RoundButton2::create(intptr_t parentArg, int x0, int y0, int width, int height, const char* caption,
                                ArgbColor border, ArgbColor fill, ArgbColor hover, ArgbColor pressed,
                                ArgbColor fifth, ArgbColor disabledLook) noexcept {
  text = caption ? caption : "";
  borderColor = border;
  fillColor = fill;
  hoverColor = hover;
  pressedColor = pressed;
  fifthColor = fifth;
  disabledColor = disabledLook;
  return engine::createControl(this, parentArg, x0, y0, width, height, kRoundButton2Type, "RoundButton2",
                               colourButtonOptions());
}

const char* RoundButton2::caption(std::optional<const char*> value) noexcept { return captionProperty(*this, value); }

ArgbColor RoundButton2::stateColor(int which, std::optional<ArgbColor> value) noexcept {
  return colourProperty(
      *this, colourSlot({&borderColor, &fillColor, &hoverColor, &pressedColor, &fifthColor, &disabledColor}, which),
      value);
}

// The form is not a field: it is read from the table the object points to. Values are compared as
// zero or non-zero, so storing 5 in a rounded button changes nothing and answers 1. An object
// without a table counts as square.
int RoundButton2::rounded(std::optional<int> value) noexcept {
  const auto* table = reinterpret_cast<const RoundButton2Methods*>(header.methods);
  const int now = table ? table->roundedForm : 0;
  if (!value || (*value != 0) == (now != 0)) return now;
  // Both forms share the record and every other entry: only the table that
  // says how to paint changes.
  header.methods = *value ? &roundButton2RoundedMethods()->object : &roundButton2SquareMethods()->object;
  // Must follow the table change, since paint() reads roundedForm from the object's current table.
  paint();
  return *value ? 1 : 0;
}

void RoundButton2::paint() noexcept {
  const auto* table = methodsAs<RoundButton2>(ref);
  const bool rounded = table && table->roundedForm;
  ArgbColor frame = 0, fill = 0, caption = 0;
  bool draw = true;
  switch (look) {
    // Only the normal look has separate frame and fill colours; the other three use one colour for
    // both, so the frame merges with the fill.
    case RoundState::Normal: frame = borderColor; fill = fillColor; caption = kCaptionGrey; break;
    case RoundState::Hover: frame = fill = hoverColor; caption = kWhite; break;
    case RoundState::Pressed: frame = fill = pressedColor; caption = kCaptionGrey; break;
    case RoundState::DisabledLook: frame = fill = disabledColor; caption = kWhite; break;
    default: draw = false; break;
  }
  paintColourButton(*this, text, caption, [&](GpGraphics* g, const RectF& client) {
    if (!draw) return;
    if (rounded) {
      gp::UniquePath capsule = roundRectPath(client, static_cast<int>(client.Height));
      // The line is centred on the outline, so the fill drawn after it covers its inner half. The
      // square form works the other way round, with the frame on top of the fill.
      drawPath(g, capsule.get(), frame, 1.0f);
      fillPath(g, capsule.get(), fill);
    } else {
      fillRect(g, client, fill);
      drawBorder(g, client, borderOfColor(frame), std::nullopt, 1.0f);
    }
  });
}

namespace {

// Table entry for create: resolves the reference and forwards the arguments. A reference that is
// no RoundButton gives 0, the same answer as "no control".
ControlRef createRoundEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, const char* caption,
                            ArgbColor normal, ArgbColor hover, ArgbColor pressed, ArgbColor fourth,
                            ArgbColor disabledLook) noexcept {
  auto* b = controlAs<RoundButton>(ref);
  return b ? b->create(parent, x, y, w, h, caption, normal, hover, pressed, fourth, disabledLook) : 0;
}

ControlRef createRound2Entry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, const char* caption,
                             ArgbColor border, ArgbColor fill, ArgbColor hover, ArgbColor pressed, ArgbColor fifth,
                             ArgbColor disabledLook) noexcept {
  auto* b = controlAs<RoundButton2>(ref);
  return b ? b->create(parent, x, y, w, h, caption, border, fill, hover, pressed, fifth, disabledLook) : 0;
}

// Each value of Rounded gets its own static table, built on the first call. The two differ in
// roundedForm, which is what rounded() and paint() look at.
template <int Rounded>
const ControlMethods* round2Methods() noexcept {
  static const RoundButton2Methods table = [] {
    RoundButton2Methods t{};
    // The copy of Control's table has to come first, since it overwrites the whole base; the
    // entries set after it replace inherited ones.
    t.base = controlMethods();
    setObjectEntries<RoundButton2>(t.base);
    t.base.handleMessage = &colourButtonHandle<RoundButton2>;
    t.create = &createRound2Entry;
    t.roundedForm = Rounded;
    t.caption = &MethodThunk<&RoundButton2::caption>::call;
    t.stateColor = &MethodThunk<&RoundButton2::stateColor>::call;
    t.rounded = &MethodThunk<&RoundButton2::rounded>::call;
    return t;
  }();
  // base is the first member, so this pointer can be cast back to RoundButton2Methods, as
  // rounded() does.
  return &table.base;
}

}  // namespace

const ControlMethods* roundButtonMethods() noexcept {
  static const RoundButtonMethods table = [] {
    RoundButtonMethods t{};
    t.base = controlMethods();
    setObjectEntries<RoundButton>(t.base);
    t.base.handleMessage = &colourButtonHandle<RoundButton>;
    t.create = &createRoundEntry;
    t.caption = &MethodThunk<&RoundButton::caption>::call;
    t.stateColor = &MethodThunk<&RoundButton::stateColor>::call;
    return t;
  }();
  return &table.base;
}

const ControlMethods* roundButton2SquareMethods() noexcept { return round2Methods<0>(); }
const ControlMethods* roundButton2RoundedMethods() noexcept { return round2Methods<1>(); }
RoundButton* newRoundButton() noexcept { return newObject<RoundButton>(roundButtonMethods()); }
RoundButton2* newRoundButton2Square() noexcept {
  return newObject<RoundButton2>(roundButton2SquareMethods());
}
RoundButton2* newRoundButton2Rounded() noexcept {
  return newObject<RoundButton2>(roundButton2RoundedMethods());
}
ControlRef makeRoundButtonPrototype() noexcept { return makePrototype<RoundButton>(roundButtonMethods()); }
// Clones start out square; rounded(1) moves a single object to the other table and leaves the rest
// alone.
ControlRef makeRoundButton2Prototype() noexcept { return makePrototype<RoundButton2>(roundButton2SquareMethods()); }

}  // namespace engine
