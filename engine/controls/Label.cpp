#include "engine/controls/Label.h"

#include <oleacc.h>

#include <shellapi.h>

#include <cmath>
#include <cstring>

#include "engine/controls/ControlClass.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/ShellLibrary.h"
#include "engine/services/TextConvert.h"

namespace engine {

// The second member names the parent class, so the chain runs Link, Label, Control.
const ControlClassInfo Label::kClass{"Label", &Control::kClass};
const ControlClassInfo Link::kClass{"Link", &Label::kClass};
namespace {

using controls::storeAndRedraw;
using controls::storeIf;

constexpr int kLabelType = number(TypeNumber::Label);
constexpr int kLinkType = number(TypeNumber::Link);
// Has no no-wrap flag, so lines break at the layout width. Line limit lays out whole lines only,
// which paint() has to allow for.
constexpr int kFormatWrapped = kFormatMeasureTrailingSpaces | kFormatNoClip | kFormatLineLimit;  // 0x6800
// multiLine() adds this to the wrapped flags: 0x6800 | 0x400 = 0x6C00. create() uses the wrapped
// flags without it.
constexpr int kFormatNoFontFallback = 0x400;

Label* labelOf(ControlRef ref) noexcept { return controlAs<Label>(ref); }

// A reference without a table of its own gets the plain Label table, so callers need no null
// check. The cast holds because base is the first member of LabelMethods; keep it first.
const LabelMethods& labelTable(ControlRef ref) noexcept {
  const LabelMethods* table = methodsAs<Label>(ref);
  return table ? *table : *reinterpret_cast<const LabelMethods*>(labelMethods());
}

// Makes a one-line format that the caller owns and hands to an owning handle. Hotkey prefix 0
// means that an ampersand in the caption is drawn as a character, not turned into an underline.
GpStringFormat* makeLabelFormat(int alignment, int trimming) noexcept {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  setStringFormatAlign(format, alignment);
  setStringFormatTrimming(format, trimming);
  setStringFormatHotkeyPrefix(format, 0);
  return format;
}

void openWithShell(const char* target) noexcept {
  // Looked up once, at the first link opened. If the function cannot be found, opening a link does
  // nothing.
  static const auto execute = shellFunction<decltype(&ShellExecuteA)>("ShellExecuteA");
  // The null verb asks for the target's default action. The result is dropped, so a failed launch
  // is not reported to the link.
  if (execute) execute(nullptr, nullptr, target, nullptr, "", SW_SHOWNORMAL);
}

// Returns a reference, so that setLinkOpener can write through it. The static inside is set up at
// first use and does not depend on the order in which globals are initialised.
LinkOpener& currentOpener() noexcept {
  static LinkOpener opener = &openWithShell;
  return opener;
}

// Counts as dark what a black caption would hardly stand out on.
bool isDarkSample(COLORREF pixel) noexcept {
  // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 255 * 299 /
  // 1000 = 76 and counts as dark; pure green gives 149 and does not.
  const unsigned luminance = (GetRValue(pixel) * 299 + GetGValue(pixel) * 587 + GetBValue(pixel) * 114) / 1000;
  return luminance < 128;
}

LRESULT labelHandleMessage(HWND, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace

// ---- Label ----

ControlRef Label::create(intptr_t parentArg, int x0, int y0, int width, int height, const LabelArgs& args) noexcept {
  // One font argument is enough to make a new font; those left out become the default font's
  // family, size 12 and style 0. If the font cannot be made, the control keeps the one it has.
  if (args.fontFamily || args.fontSize || args.fontStyle) {
    const std::string family = args.fontFamily ? args.fontFamily : fontFamilyName(globals().defaultFont);
    if (GpFont* made = createFont(family.c_str(), args.fontSize.value_or(12.0f), args.fontStyle.value_or(0))) {
      font(made);
    }
  }
  // The format must exist before its flags are set. For a multi-line label the wrapped flags then
  // take the place of the no-wrap flag that makeLabelFormat gave it.
  stringFormatHandle.reset(makeLabelFormat(args.alignment, args.trimming));
  if (args.multiLine) setStringFormatFlags(stringFormatHandle, kFormatWrapped);
  // 1 is centred in paint(). A label that keeps the field's initial 0 has its text at the top
  // instead.
  verticalAlignValue = 1;
  // Must be stored before WM_CREATE arrives, because a Link copies it there as its normal colour.
  textColorValue = args.textColor.value_or(0xFF000000);
  gradientModeValue = args.gradientMode.value_or(-1);
  backColorFromValue = args.gradientFrom;
  backColorToValue = args.gradientTo;
  multiLineFlag = args.multiLine ? 1 : 0;
  autoContrastFlag = args.autoContrast ? 1 : 0;
  textEffectValue = args.textEffect;
  effectColorValue = args.effectColor;
  borderStyleValue = args.borderStyle;
  textBytes = controls::wideFromAnsi(args.text);

  const CreateOptions options = controls::passiveOptions(args.visible.value_or(1));
  return engine::createControl(this, parentArg, x0, y0, width, height, kLabelType, "Label", options);
}

// textBytes, in wide characters, is the one store of the caption; ansiCache_ is lent to the helper
// for the ANSI form.
const char* Label::text(std::optional<const char*> value) noexcept {
  return controls::textAnsiThroughWide(*this, value, ansiCache_);
}

// An absent value reads the caption, while a null pointer inside the optional sets it to empty. Do
// not keep the returned pointer across a change of text.
const wchar_t* Label::textWide(std::optional<const wchar_t*> value) noexcept {
  if (value) {
    textBytes = wideZToBytes(*value ? *value : L"");
    redraw();
    notifyAccessible(EVENT_OBJECT_NAMECHANGE, ref);
  }
  return controls::wideOf(textBytes);
}

ArgbColor Label::textColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, textColorValue, value);
}
ArgbColor Label::effectColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, effectColorValue, value);
}
ArgbColor Label::backColorFrom(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, backColorFromValue, value);
}
ArgbColor Label::backColorTo(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, backColorToValue, value);
}
// -1 means no background; paint() hands other values on to the gradient fill.
int Label::gradientMode(std::optional<int> value) noexcept { return storeAndRedraw(*this, gradientModeValue, value); }

// The alignment lives in the string format, not in a field, so replacing the format through
// stringFormat() replaces the alignment too.
int Label::horizontalAlign(std::optional<int> value) noexcept {
  if (value) {
    setStringFormatAlign(stringFormatHandle, *value);
    redraw();
  }
  return stringFormatAlign(stringFormatHandle);
}

int Label::verticalAlign(std::optional<int> value) noexcept { return storeAndRedraw(*this, verticalAlignValue, value); }

// Non-zero values are stored as 1. The whole flag set is written, so flags given earlier through
// formatFlags() are lost.
int Label::multiLine(std::optional<int> value) noexcept {
  if (value) {
    multiLineFlag = *value ? 1 : 0;
    setStringFormatFlags(stringFormatHandle, multiLineFlag ? (kFormatNoFontFallback | kFormatWrapped) : kFormatNoWrap);
    redraw();
  }
  return multiLineFlag;
}

int Label::textEffect(std::optional<int> value) noexcept { return storeAndRedraw(*this, textEffectValue, value); }
uint32_t Label::borderStyle(std::optional<uint32_t> value) noexcept {
  return storeAndRedraw(*this, borderStyleValue, value);
}
int Label::autoContrast(std::optional<int> value) noexcept { return storeAndRedraw(*this, autoContrastFlag, value); }

int Label::trimming(std::optional<int> value) noexcept {
  if (value) {
    setStringFormatTrimming(stringFormatHandle, *value);
    redraw();
  }
  return stringFormatTrimming(stringFormatHandle);
}

// Leaves multiLineFlag alone, and paint() goes by that field when it chooses between the one-line
// and the wrapped layout.
int Label::formatFlags(std::optional<int> value) noexcept {
  if (value) {
    setStringFormatFlags(stringFormatHandle, *value);
    redraw();
  }
  return stringFormatFlags(stringFormatHandle);
}

// The label takes over the handle given. The same handle is skipped, since resetting the owner to
// what it already holds could free a format still in use.
GpStringFormat* Label::stringFormat(std::optional<GpStringFormat*> value) noexcept {
  if (value && *value != stringFormatHandle) {
    stringFormatHandle.reset(*value);
    redraw();
  }
  return stringFormatHandle;
}

// With auto contrast the stored colour gives just its alpha; the rest becomes black or white after
// the background. Black is the answer whenever the background cannot be judged: no host window, or
// a layered alpha from 0 to 99. A negative alpha does not count as see-through and goes on to the
// sampling.
ArgbColor Label::effectiveTextColor() const noexcept {
  if (!autoContrastFlag) return textColorValue;
  const ArgbColor black = withAlpha(0x000000, alphaOf(textColorValue));
  const ArgbColor white = withAlpha(0xFFFFFF, alphaOf(textColorValue));
  HostWindow* host = hostWindow();
  if (!host) return black;
  if (host->layeredAlpha >= 0 && host->layeredAlpha <= 99) return black;
  // Left, middle and right: with absLeft 20 and w 100 the columns are 20, 70 and 120. Crossed with
  // three rows, less the centre, that makes eight samples.
  const int xs[] = {absLeft, absLeft + w / 2, absLeft + w};
  const int ys[] = {absTop, absTop + h / 2, absTop + h};
  int dark = 0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1) continue;  // the centre is not among the samples
      const COLORREF pixel = host->composedColorAt(xs[col], ys[row]);
      // A pixel that cannot be read does not count as dark, so failed reads pull the result
      // towards black.
      if (pixel != CLR_INVALID && isDarkSample(pixel)) ++dark;
    }
  }
  // White needs a majority of the eight: five dark samples give white, four still give black.
  return dark > 4 ? white : black;
}

void Label::paint() noexcept {
  const wchar_t* caption = controls::wideOf(textBytes);
  // A label that shows nothing, and never showed anything, needs no surface:
  // making and clearing one would only blend nothing (an untitled window's
  // title, say). Its first text gets one.
  if (!*caption && borderStyleValue == 0 && gradientModeValue == -1 && surfaceStillDeferred()) return;
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  const RectF client = rectFromInts(0, 0, w, h);
  if (borderStyleValue != 0) drawBorder(graphics, client, static_cast<BorderStyle>(borderStyleValue), std::nullopt, 1.0f);
  if (gradientModeValue != -1) {
    fillGradientRect(graphics, client, backColorFromValue, backColorToValue, gradientModeValue);
  }

  if (*caption) {
    const RectF textRect = offsetRect(client, 2, 2, -4, -4);
    setClipRect(graphics, textRect, 1 /* intersect */);
    RectF layout = textRect;
    if (multiLineFlag) {
      layout.Height = static_cast<float>(h) + fontHeight(fontHandle, graphics);
    } else {
      const RectF measured = measureText(graphics, caption, fontHandle, stringFormatHandle, textRect);
      float top = textRect.Y + 2.0f;
      if (verticalAlignValue == 1) {
        top = textRect.Y + (textRect.Height - measured.Height) / 2.0f;
      } else if (verticalAlignValue == 2) {
        top = textRect.Y + textRect.Height - measured.Height - 2.0f;
      }
      layout = {std::trunc(textRect.X), std::trunc(top), std::trunc(textRect.Width), std::trunc(measured.Height)};
      if (containsWideChars(wideZToAnsi(caption).c_str())) layout.Y += 1.0f;
    }
    const LabelMethods& table = labelTable(ref);
    if (table.adjustTextRect) table.adjustTextRect(ref, &layout, 1);
    renderText(graphics, layout, caption, fontHandle, effectiveTextColor(), stringFormatHandle,
               static_cast<TextEffect>(textEffectValue), effectColorValue);
    resetClip(graphics);
  }
  endPaint(ref, context);
}

// ---- Link ----

const char* Link::url(std::optional<const char*> value) noexcept {
  // A null pointer clears the address. The returned pointer is into urlText and ends with its next
  // change.
  if (value) urlText = *value ? *value : "";
  return urlText.c_str();
}

// Exactly 1 turns it on; 2, for instance, is stored as 0. While off, a click puts "mailto:" before
// the address.
int Link::openAsIs(std::optional<int> value) noexcept {
  if (value) openAsIsFlag = (*value == 1) ? 1 : 0;
  return openAsIsFlag;
}

// Takes effect at once, even on a visited link, which returns to its visited colour when the mouse
// next leaves.
ArgbColor Link::normalColor(std::optional<ArgbColor> value) noexcept {
  if (value) {
    normalColorValue = *value;
    textColor(*value);
  }
  return normalColorValue;
}

// Stored without a redraw; the next XM_MOUSEENTER brings it into use.
ArgbColor Link::hoverColor(std::optional<ArgbColor> value) noexcept { return storeIf(hoverColorValue, value); }

ArgbColor Link::visitedColor(std::optional<ArgbColor> value) noexcept {
  if (value) {
    visitedColorValue = *value;
    if (visited) textColor(*value);
  }
  return visitedColorValue;
}

// The scheme is compared without regard to case and something must follow it, so a bare "mailto:"
// fails. Reading target[length] stays in bounds, because a match proves that the string has at
// least that many characters.
bool isOpenableLinkTarget(const char* target) noexcept {
  if (!target) return false;
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const size_t length = std::strlen(scheme);
    if (_strnicmp(target, scheme, length) == 0 && target[length] != '\0') return true;
  }
  return false;
}

// The returned opener is never null, so it can be passed back later to restore the earlier state.
// The variable has no lock.
LinkOpener setLinkOpener(LinkOpener opener) noexcept {
  LinkOpener previous = currentOpener();
  currentOpener() = opener ? opener : &openWithShell;
  return previous;
}

namespace {

// Zero lets labelHandleMessage handle the message itself.
LRESULT labelFilterMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

// The underline comes and goes without a visible repaint of its own: the
// colour change after it carries the new look in with a fade.
void setUnderline(Link& link, bool on) noexcept {
  // Redrawing is off while the font changes, so the style change cannot use up the fade.
  link.redrawEnabled(0);
  const int style = link.fontStyle(std::nullopt);
  // Changes the underline bit alone, so bold or italic set by the owner survives both calls.
  link.fontStyle(on ? (style | kFontUnderline) : (style & ~kFontUnderline));
  link.redrawEnabled(1);
}

LRESULT linkFilterMessage(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  auto* link = controlAs<Link>(ref);
  if (!link) return 0;
  switch (message) {
    case WM_CREATE:
      // Takes the colour given at creation as the one to return to after hovering.
      link->normalColorValue = link->textColorValue;
      link->urlText.clear();
      link->openAsIsFlag = 1;
      link->visitedColorValue = 0xFF800000;
      link->hoverColorValue = 0xFF0060C0;
      link->multiLineFlag = 0;
      link->verticalAlignValue = 1;
      {
        // The alignment is read before reset frees the old format. It is carried over, while
        // trimming and wrapping go back to one plain line.
        const int alignment = stringFormatAlign(link->stringFormatHandle);
        link->stringFormatHandle.reset(makeLabelFormat(alignment, 0));
      }
      link->focusable(1);
      link->tabStop(1);
      link->drawTabStop(1);
      link->mouseTrack(1);
      link->transitionInterval(25);
      // From here on the accessibility answer in labelHandleMessage describes a link and no longer
      // static text.
      link->typeNumber = kLinkType;
      link->className("Link");
      return 0;
    // Returns 0 so that the label's own WM_DESTROY still runs and releases the text and the
    // format.
    case WM_DESTROY:
      link->visited = 0;
      link->urlText.clear();
      return 0;
    case XM_MOUSEENTER:
      setUnderline(*link, true);
      // Set before the colour, because the redraw made by textColor is the one that should fade.
      link->transitionFrames(8, std::nullopt);
      link->textColor(link->hoverColorValue);
      return 0;
    case XM_MOUSELEAVE:
      setUnderline(*link, false);
      link->transitionFrames(8, std::nullopt);
      link->textColor(link->visited ? link->visitedColorValue : link->normalColorValue);
      return 1;
    case XM_CLICK: {
      // Marked even when there is no address; such a link takes its visited colour when the mouse
      // leaves.
      link->visited = 1;
      if (link->urlText.empty()) return 0;
      const std::string target = link->openAsIsFlag ? link->urlText : "mailto:" + link->urlText;
      // A target of another kind is not opened, yet the link still turns to its visited colour.
      if (isOpenableLinkTarget(target.c_str())) currentOpener()(target.c_str());
      link->textColor(link->visitedColorValue);
      return 1;
    }
    case XM_TRANSITIONEND:
      // Back to no frames, so that later redraws appear at once.
      link->transitionFrames(0, std::nullopt);
      return 0;
    default:
      return 0;
  }
}

LRESULT labelHandleMessage(HWND window, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const LabelMethods& table = labelTable(ref);
  // The filter decides first: a non-zero result ends the message here, and the label's cases do
  // not run.
  if (table.filterMessage) {
    if (const LRESULT result = table.filterMessage(window, ref, message, wParam, lParam)) return result;
  }
  Label* label = labelOf(ref);
  if (!label) return 0;
  switch (message) {
    case XM_CREATED:
      // Gives a label its one-line format and default look without help from create(); paint()
      // needs that format to measure text.
      label->stringFormatHandle.reset(makeLabelFormat(0, 0));
      label->textColorValue = 0xFF000000;
      label->gradientModeValue = -1;
      label->focusable(0);
      label->tabStop(0);
      label->mouseTrack(0);
      return 0;
    case WM_DESTROY:
      label->textBytes = Bytes();
      label->stringFormatHandle.reset();
      return 0;
    case WM_PAINT:
      label->paint();
      return 0;
    case WM_SETTEXT:
      // When the helper stores nothing, the message still counts as handled, but there is no
      // repaint and no name change.
      if (!controls::storeSetText(label->textBytes, wParam, lParam)) return 1;
      controls::registerAccessKey(*label, controls::wideOf(label->textBytes));
      label->paint();
      // A label's text is its name (the progress text changes as the install goes).
      notifyAccessible(EVENT_OBJECT_NAMECHANGE, ref);
      return 1;
    case XM_ACCESSIBLE:
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        facts->name = controls::wideOf(label->textBytes);
        // Links share this handler, so the type number set in the link's WM_CREATE tells the two
        // apart.
        if (label->typeNumber == kLinkType) {
          facts->role = ROLE_SYSTEM_LINK;
          facts->states |= STATE_SYSTEM_LINKED;
          facts->defaultAction = L"跳转";
          facts->takesEnter = true;
        } else {
          facts->role = ROLE_SYSTEM_STATICTEXT;
          facts->states |= STATE_SYSTEM_READONLY;
        }
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Does nothing, so the layout computed by paint() stands unless a table puts its own function
// here.
void adjustTextRectNone(ControlRef, RectF*, int) noexcept {}
void reservedEntry(ControlRef, intptr_t) noexcept {}

ControlRef createLabelEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, const LabelArgs& args) noexcept {
  Label* label = labelOf(ref);
  return label ? label->create(parent, x, y, w, h, args) : 0;
}

// Starts from a copy of the Control table and replaces its message handler, so the other base
// entries stay as Control has them. Link builds on the result.
LabelMethods makeLabelTable(const ControlMethods* (*self)()) noexcept {
  LabelMethods t{};
  t.base = controlMethods();
  t.base.handleMessage = &labelHandleMessage;
  (void)self;
  t.reserved = &reservedEntry;
  t.create = &createLabelEntry;
  t.text = &MethodThunk<&Label::text>::call;
  t.textWide = &MethodThunk<&Label::textWide>::call;
  t.textColor = &MethodThunk<&Label::textColor>::call;
  t.effectColor = &MethodThunk<&Label::effectColor>::call;
  t.backColorFrom = &MethodThunk<&Label::backColorFrom>::call;
  t.backColorTo = &MethodThunk<&Label::backColorTo>::call;
  t.gradientMode = &MethodThunk<&Label::gradientMode>::call;
  t.horizontalAlign = &MethodThunk<&Label::horizontalAlign>::call;
  t.verticalAlign = &MethodThunk<&Label::verticalAlign>::call;
  t.multiLine = &MethodThunk<&Label::multiLine>::call;
  t.textEffect = &MethodThunk<&Label::textEffect>::call;
  t.borderStyle = &MethodThunk<&Label::borderStyle>::call;
  t.autoContrast = &MethodThunk<&Label::autoContrast>::call;
  t.trimming = &MethodThunk<&Label::trimming>::call;
  t.formatFlags = &MethodThunk<&Label::formatFlags>::call;
  t.stringFormat = &MethodThunk<&Label::stringFormat>::call;
  t.adjustTextRect = &adjustTextRectNone;
  t.filterMessage = &labelFilterMessage;
  return t;
}

}  // namespace

const ControlMethods* labelMethods() noexcept {
  // Built once, at the first call; later calls return the same address.
  static const LabelMethods table = [] {
    LabelMethods t = makeLabelTable(&labelMethods);
    setObjectEntries<Label>(t.base);
    return t;
  }();
  return &table.base;
}

const ControlMethods* linkMethods() noexcept {
  static const LinkMethods table = [] {
    LinkMethods t{};
    t.label = makeLabelTable(&linkMethods);
    setObjectEntries<Link>(t.label.base);
    // Must follow makeLabelTable, which fills this entry with the label's empty filter. The
    // message handler stays the label's and reaches the link code through here.
    t.label.filterMessage = &linkFilterMessage;
    t.url = &MethodThunk<&Link::url>::call;
    t.openAsIs = &MethodThunk<&Link::openAsIs>::call;
    t.normalColor = &MethodThunk<&Link::normalColor>::call;
    t.hoverColor = &MethodThunk<&Link::hoverColor>::call;
    t.visitedColor = &MethodThunk<&Link::visitedColor>::call;
    return t;
  }();
  // Points at the very start of the table, so it can be cast back to LabelMethods or LinkMethods
  // as long as label and base stay the first members.
  return &table.label.base;
}

ControlRef makeLabelPrototype() noexcept { return makePrototype<Label>(labelMethods()); }
ControlRef makeLinkPrototype() noexcept { return makePrototype<Link>(linkMethods()); }
Label* newLabel() noexcept { return newObject<Label>(labelMethods()); }
Link* newLink() noexcept { return newObject<Link>(linkMethods()); }

}  // namespace engine
