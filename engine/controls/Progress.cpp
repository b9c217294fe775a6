/*
 * Implements three controls: a progress bar, a group box with a title set into its frame, and a
 * page that draws nothing itself. Window messages reach each control's handler, which looks the
 * object up by reference and calls its paint or measuring code. Most setters go through
 * storeAndRedraw, so painting works from the stored fields alone. The progress bar also consults
 * hooks in its method table, which can filter messages, adjust the area or take over parts of the
 * drawing. The group box depends on measureTitle having run before paint, since the frame and the
 * title's gap are laid out from the stored title size.
 */
#include "engine/controls/Progress.h"

#include <oleacc.h>

#include <cmath>
#include <memory>
#include <type_traits>

#include "engine/controls/ControlClass.h"
#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Fonts.h"
#include "engine/services/TextConvert.h"

namespace engine {

const ControlClassInfo Progress::kClass{"Progress", &Control::kClass};
const ControlClassInfo GroupBox::kClass{"GroupBox", &Control::kClass};
const ControlClassInfo Page::kClass{"Page", &Control::kClass};

namespace {

using controls::storeAndRedraw;

constexpr int kProgressType = number(TypeNumber::Progress);
constexpr int kGroupBoxType = number(TypeNumber::GroupBox);
constexpr int kPageType = number(TypeNumber::Page);

struct RegionDeleter {
  // A region is a GDI object, so it has to be released with DeleteObject, not with delete.
  void operator()(HRGN region) const noexcept { DeleteObject(region); }
};
using UniqueHrgn = std::unique_ptr<std::remove_pointer_t<HRGN>, RegionDeleter>;

// Clips to the Windows round-rectangle region of `r` (one pixel wider and
// higher, as the region excludes its right and bottom edges).
void clipToRoundRect(GpGraphics* graphics, const RectF& r, int corner) noexcept {
  const int left = static_cast<int>(r.X);
  const int top = static_cast<int>(r.Y);
  // The last two arguments are the width and height of the corner ellipse, so corner is a
  // diameter. For an area at 0 that is 100 wide, the right edge passed is 101.
  UniqueHrgn region(CreateRoundRectRgn(left, top, left + static_cast<int>(r.Width) + 1,
                                       top + static_cast<int>(r.Height) + 1, corner, corner));
  // If the region cannot be made, the clip stays as it was and the caller's drawing goes on with
  // square corners.
  if (!region) return;
  gp::UniqueRegion clip = regionFromHrgn(region.get());
  if (clip) setClipRegion(graphics, clip.get(), 0);
}

// kHostBackground is a marker rather than a colour to draw. It is resolved at each paint, so the
// bar follows the host window's current background. Without a host, colour 0 is converted instead.
ArgbColor resolveBarColor(ArgbColor colour, const HostWindow* host) noexcept {
  if (colour != kHostBackground) return colour;
  return toArgb(host ? host->backgroundColor : 0, 204);
}

// The format aligns text to the near edge whatever titleAlign says, because GroupBox::paint moves
// the title rectangle itself. The caller owns the result; both users hand it to
// stringFormatHandle.
GpStringFormat* makeGroupFormat() noexcept {
  GpStringFormat* format = createStringFormat(kFormatNoWrap);
  setStringFormatAlign(format, 0);
  setStringFormatTrimming(format, 3);
  setStringFormatHotkeyPrefix(format, 0);
  return format;
}

template <class T>
T* objectOf(ControlRef ref) noexcept {
  return controlAs<T>(ref);
}

const ProgressMethods& progressTable(ControlRef ref) noexcept {
  const ProgressMethods* table = methodsAs<Progress>(ref);
  // Falls back to the class's own table, so callers can use the reference without a null test. The
  // cast holds because progressMethods returns the address of the table's first member.
  return table ? *table : *reinterpret_cast<const ProgressMethods*>(progressMethods());
}

}  // namespace

// Scales the position's share of the range to pixels: length 198 with position 25 in 0 to 100
// gives 49.5, rounded to 50. The position is not clamped here; -10 in the same range gives -20,
// and paint draws no bar for a length that is not positive.
int progressBarLength(float length, int position, int minimum, int maximum) noexcept {
  // An empty range has no defined ratio: the bar stays empty.
  if (maximum == minimum) return 0;
  const double ratio = static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum);
  return static_cast<int>(std::round(static_cast<double>(length) * ratio));
}

// ---- Progress ----

ControlRef Progress::create(intptr_t parentArg, int x0, int y0, int width, int height,
                            const ProgressArgs& args) noexcept {
  // The fields are filled before createControl at the end, so they are in place for messages that
  // arrive while the window is being made.
  positionValue = args.position;
  minimum = args.minimum;
  maximum = args.maximum.value_or(100);
  vertical = args.vertical ? 1 : 0;
  reserved = args.reserved;
  barColorFromValue = args.barColorFrom.value_or(kHostBackground);
  // With no end colour given, the gradient runs between two equal colours and the bar looks plain.
  barColorToValue = args.barColorTo.value_or(barColorFromValue);
  borderColor = args.borderColor.value_or(0x0B000000);
  backColorValue = args.backColor.value_or(0x0B000000);
  if (args.cornerRadius) {
    cornerRadius = *args.cornerRadius;
  } else {
    Control* p = Control::fromRef(parentArg);
    // The parent argument may be a control's reference or a window handle. It is tried as a
    // control first, and only if that fails is it read as a window.
    HostWindow* host = p ? p->hostWindow() : HostWindow::fromWindow(reinterpret_cast<HWND>(parentArg));
    cornerRadius = host ? host->cornerDiameter : 0;
  }
  CreateOptions options;
  options.visible = args.visible.value_or(1);
  return engine::createControl(this, parentArg, x0, y0, width, height, kProgressType, "Progress", options);
}

int Progress::position(std::optional<int> value) noexcept {
  const int before = positionValue;
  storeAndRedraw(*this, positionValue, value);
  // Screen readers are told only when the number really changed, so reading the position or
  // setting the same value again stays silent.
  if (positionValue != before) notifyAccessible(EVENT_OBJECT_VALUECHANGE, ref);
  return positionValue;
}
ArgbColor Progress::barColorFrom(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, barColorFromValue, value);
}
ArgbColor Progress::barColorTo(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, barColorToValue, value);
}
ArgbColor Progress::backColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, backColorValue, value);
}
void Progress::range(std::optional<int> newMinimum, std::optional<int> newMaximum) noexcept {
  if (!newMinimum && !newMaximum) return;
  if (newMinimum) minimum = *newMinimum;
  if (newMaximum) maximum = *newMaximum;
  // One redraw after both limits are stored, so the bar is not painted with one new limit and one
  // old.
  redraw();
}
int Progress::verticalBar(std::optional<int> value) noexcept {
  // Normalised to 0 or 1, so a caller passing 5 stores and reads back 1.
  if (value) value = *value ? 1 : 0;
  return storeAndRedraw(*this, vertical, value);
}

// Paints in layers: background, bar, border. The drawing hooks return non-zero to say they have
// done their layer, which skips the built-in drawing for it.
void Progress::paint() noexcept {
  PaintContext context;
  RectF area;
  // When painting cannot begin, nothing is drawn and endPaint is not called.
  if (!beginPaint(ref, context, area, false)) return;
  const ProgressMethods& table = progressTable(ref);
  RectF r = rectFromInts(0, 0, w, h);
  // Runs before the bar is derived, so a hook that changes r moves background, bar and border
  // together.
  if (table.adjustRect) table.adjustRect(ref, context, &r, 1);
  // Leaves one pixel on each side for the border: a 200 by 20 area gives a bar area of 198 by 18
  // starting at 1, 1.
  RectF bar = offsetRect(r, 1, 1, -2, -2);

  // The answer is kept because it decides the border as well: a hook that draws the background
  // also takes over the frame.
  const bool backgroundByHook = table.drawBackground && table.drawBackground(ref, context);
  if (!backgroundByHook && backColorValue != 0) {
    if (cornerRadius > 0) clipToRoundRect(graphics, r, cornerRadius);
    fillRect(graphics, r, backColorValue);
    // Puts the paint area back as the clip, or the rounded shape would go on limiting later
    // drawing.
    setClipRect(graphics, context.rect, 0);
  }

  const int length = progressBarLength(vertical ? bar.Height : bar.Width, positionValue, minimum, maximum);
  // The full inner length is measured before the bar rectangle is shortened below.
  barLength = length;
  if (vertical) {
    bar.Height = static_cast<float>(length);
    // A vertical bar grows from the bottom, so its top moves up as the length increases: in an
    // area 100 high starting at 0, a length of 50 puts it at 48.
    bar.Y = r.Y + r.Height - static_cast<float>(length) - 2;
  } else {
    bar.Width = static_cast<float>(length);
  }

  if (!table.drawBar || !table.drawBar(ref, context, bar)) {
    if (length > 0) {
      if (cornerRadius > 0) {
        // The bar lies inside the frame, so its corner is smaller than the frame's: 10 becomes 7.
        clipToRoundRect(graphics, bar, cornerRadius - 3);
      } else {
        setClipRect(graphics, bar, 1 /* intersect */);
      }
      const HostWindow* host = hostWindow();
      const ArgbColor from = resolveBarColor(barColorFromValue, host);
      const ArgbColor to = resolveBarColor(barColorToValue, host);
      if (vertical) {
        // The gradient spans the whole area r and the clip shows only the filled part, so a point
        // keeps its colour while the bar grows. The colours are swapped for a vertical bar because
        // it starts at the bottom, where the from colour belongs.
        fillGradientRect(graphics, r, to, from, 1);
      } else {
        fillGradientRect(graphics, r, from, to, 0);
      }
      // Undoes the bar's clip; otherwise the border would appear only along the filled part.
      setClipRect(graphics, context.rect, 0);
    }
  }

  if (!backgroundByHook) {
    if (cornerRadius > 0) {
      drawRoundRect(graphics, r, cornerRadius, borderColor, 0, 1.0f);
    } else {
      drawBorder(graphics, r, borderOfColor(borderColor), std::nullopt, 1.0f);
    }
  }
  endPaint(ref, context);
}

// ---- GroupBox ----

void GroupBox::measureTitle() noexcept {
  // The 16 taken off the width is the 8-pixel margin on both sides: a box 200 wide leaves 184 for
  // the title. The height is one line of the current font, so text or font changes need a new
  // measurement.
  RectF layout = rectFromInts(x + 8, y, w - 16, 0);
  layout.Height = fontHeight(fontHandle, graphics);
  const RectF measured = measureText(graphics, controls::wideOf(textBytes), fontHandle, stringFormatHandle, layout);
  titleWidth = static_cast<int>(measured.Width);
  titleHeight = static_cast<int>(measured.Height);
}

void GroupBox::paint() noexcept {
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false)) return;
  const int half = titleHeight / 2;
  // The frame starts at half the title's height, so its top edge runs through the middle of the
  // title. A title 15 high puts the frame at 7, and subtracting the same 7 from the height keeps
  // its bottom at the control's edge.
  const RectF frame = rectFromInts(0, half, w, h - half);
  RectF title = rectFromInts(0, 0, titleWidth, titleHeight);
  // For a frame 200 wide and a title of 60, the title starts at 8, 70 or 132. Truncation keeps it
  // on whole pixels: a centred title of 61 starts at 69, not 69.5.
  if (titleAlignValue == 0) {
    title.X = 8;
  } else if (titleAlignValue == 1) {
    title.X = std::trunc((frame.Width - static_cast<float>(titleWidth)) / 2);
  } else {
    title.X = std::trunc(frame.Width - static_cast<float>(titleWidth) - 8);
  }
  setClipRect(graphics, frame, 1);
  gp::UniquePath path;
  // The path stays empty for square corners or when it cannot be made, and both the fill and the
  // border then use the plain rectangle.
  if (cornerRadiusValue > 0) path = roundRectPath(frame, cornerRadiusValue);
  // Colour 0 means no fill, and likewise no border further down.
  if (fillColorValue != 0) {
    if (path) {
      fillPath(graphics, path.get(), fillColorValue);
    } else {
      fillRect(graphics, frame, fillColorValue);
    }
  }
  // Cuts the title's rectangle out of the clip so that the border leaves a gap there. This comes
  // after the fill, which therefore still reaches behind the title.
  setClipRect(graphics, title, 4 /* exclude */);
  if (borderColorValue != 0) {
    if (path) {
      drawPath(graphics, path.get(), borderColorValue, static_cast<float>(borderWidthValue));
    } else {
      drawBorder(graphics, frame, borderOfColor(borderColorValue), std::nullopt,
                 static_cast<float>(borderWidthValue));
    }
  }
  // The title's own rectangle is excluded at this point, so without resetting the clip the text
  // would not appear.
  setClipRect(graphics, context.rect, 0);
  // Starts the text two pixels inside the gap, clear of the border, and widens its rectangle by
  // two.
  title = offsetRect(title, 2, 0, 2, 0);
  renderText(graphics, title, controls::wideOf(textBytes), fontHandle, textColorValue, stringFormatHandle,
             static_cast<TextEffect>(textEffectValue), effectColorValue);
  endPaint(ref, context);
}

ControlRef GroupBox::create(intptr_t parentArg, int x0, int y0, int width, int height,
                            const GroupBoxArgs& args) noexcept {
  // Any one of the three settings leads to a new font, with the default font's family, size 12 and
  // style 0 for those not given. If it cannot be made, the current font stays.
  if (args.fontFamily || args.fontSize || args.fontStyle) {
    const std::string family = args.fontFamily ? args.fontFamily : fontFamilyName(globals().defaultFont);
    if (GpFont* made = createFont(family.c_str(), args.fontSize.value_or(12.0f), args.fontStyle.value_or(0))) {
      font(made);
    }
  }
  // Title and string format are set before the window is made, because WM_CREATE calls
  // measureTitle, which reads both.
  textBytes = controls::wideFromAnsi(args.title);
  stringFormatHandle.reset(makeGroupFormat());
  textColorValue = args.textColor.value_or(0xF0000000);
  textEffectValue = args.textEffect;
  effectColorValue = args.effectColor;
  titleAlignValue = args.titleAlign;
  fillColorValue = args.fillColor;
  borderColorValue = args.borderColor.value_or(0x51000000);
  borderWidthValue = args.borderWidth.value_or(1);
  cornerRadiusValue = args.cornerRadius;
  const CreateOptions options = controls::passiveOptions(args.visible.value_or(1));
  return engine::createControl(this, parentArg, x0, y0, width, height, kGroupBoxType, "GroupBox", options);
}

const char* GroupBox::text(std::optional<const char*> value) noexcept {
  return controls::textAnsiThroughWide(*this, value, ansiCache_);
}

const wchar_t* GroupBox::textWide(std::optional<const wchar_t*> value) noexcept {
  if (value) {
    // A null pointer given as the value empties the title, while no value at all only reads it.
    // The new title must be measured before the redraw, as paint relies on the stored size. The
    // returned text lives in textBytes, so a pointer obtained earlier should not be used after the
    // title changes.
    textBytes = wideZToBytes(*value ? *value : L"");
    measureTitle();
    redraw();
  }
  return controls::wideOf(textBytes);
}

// This setter and those below change nothing that measureTitle uses, so a redraw is enough.
ArgbColor GroupBox::textColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, textColorValue, value);
}
ArgbColor GroupBox::effectColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, effectColorValue, value);
}
ArgbColor GroupBox::fillColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, fillColorValue, value);
}
int GroupBox::titleAlign(std::optional<int> value) noexcept { return storeAndRedraw(*this, titleAlignValue, value); }
int GroupBox::textEffect(std::optional<int> value) noexcept { return storeAndRedraw(*this, textEffectValue, value); }
ArgbColor GroupBox::borderColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, borderColorValue, value);
}
int GroupBox::borderWidth(std::optional<int> value) noexcept { return storeAndRedraw(*this, borderWidthValue, value); }
int GroupBox::cornerRadius(std::optional<int> value) noexcept {
  return storeAndRedraw(*this, cornerRadiusValue, value);
}

// ---- Page ----

ControlRef Page::create(intptr_t parentArg, int x0, int y0, int width, int height, int visibleValue) noexcept {
  const CreateOptions options = controls::passiveOptions(visibleValue);
  return engine::createControl(this, parentArg, x0, y0, width, height, kPageType, "Page", options);
}

namespace {

// The default hooks return 0 or do nothing, so the built-in message handling and drawing go ahead.
// A control's own table can carry other functions in these slots.
LRESULT progressFilterNone(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }
int progressBackgroundNone(ControlRef, PaintContext&) noexcept { return 0; }
int progressBarNone(ControlRef, PaintContext&, const RectF&) noexcept { return 0; }
void progressAdjustNone(ControlRef, PaintContext&, RectF*, int) noexcept {}

LRESULT progressHandleMessage(HWND window, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const ProgressMethods& table = progressTable(ref);
  if (table.filterMessage) {
    // The filter sees each message first, and a non-zero result ends the handling and is passed
    // back.
    if (const LRESULT result = table.filterMessage(window, ref, message, wParam, lParam)) return result;
  }
  // Looked up after the filter has run, so a control the filter destroyed is found missing here.
  auto* p = objectOf<Progress>(ref);
  if (!p) return 0;
  switch (message) {
    case WM_DESTROY:
      p->positionValue = 0;
      p->minimum = 0;
      p->maximum = 0;
      return 0;
    case WM_PAINT:
    case XM_REPAINT:
      p->paint();
      return 0;
    case XM_ACCESSIBLE:
      if (auto* facts = reinterpret_cast<AccessibleFacts*>(wParam)) {
        // The share of the way done, as the system's own progress bar says it.
        const long span = static_cast<long>(p->maximum) - p->minimum;
        // Position 100 in a range of 50 to 250 is 50 of 200, so 25 percent. Integer division drops
        // the fraction, and an empty or reversed range reports 0 instead of dividing by it.
        const long done = span > 0 ? (static_cast<long>(p->positionValue) - p->minimum) * 100 / span : 0;
        facts->role = ROLE_SYSTEM_PROGRESSBAR;
        facts->value = decimalWide(done) + L"%";
        // Added to the states already present rather than replacing them.
        facts->states |= STATE_SYSTEM_READONLY;
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT groupBoxHandleMessage(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  auto* g = objectOf<GroupBox>(ref);
  if (!g) return 0;
  switch (message) {
    // Creation, a new width and a new font each affect the title's measured size, so each measures
    // it again before a later paint uses it.
    case WM_CREATE:
    case WM_SIZE:
    case WM_SETFONT:
      g->measureTitle();
      return 0;
    case XM_CREATED:
      // These defaults repeat the ones in GroupBox::create; a change to one set has to be made in
      // the other too.
      g->stringFormatHandle.reset(makeGroupFormat());
      g->textColorValue = 0xF0000000;
      g->borderColorValue = 0x51000000;
      g->borderWidthValue = 1;
      g->focusable(0);
      g->tabStop(0);
      g->drawTabStop(0);
      g->mouseTrack(0);
      return 0;
    case WM_DESTROY:
      g->textBytes = Bytes();
      g->stringFormatHandle.reset();
      return 0;
    case WM_PAINT:
      g->paint();
      return 0;
    default:
      return 0;
  }
}

LRESULT pageHandleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

// As with the two entries below, the reference is resolved first and 0 is returned when it names
// no such control.
ControlRef createProgressEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                               const ProgressArgs& args) noexcept {
  auto* p = objectOf<Progress>(ref);
  return p ? p->create(parent, x, y, w, h, args) : 0;
}

ControlRef createGroupBoxEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                               const GroupBoxArgs& args) noexcept {
  auto* g = objectOf<GroupBox>(ref);
  return g ? g->create(parent, x, y, w, h, args) : 0;
}

ControlRef createPageEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, int visible) noexcept {
  auto* p = objectOf<Page>(ref);
  return p ? p->create(parent, x, y, w, h, visible) : 0;
}

}  // namespace

// Built once on the first call. The general entries are copied first so that those assigned
// afterwards replace them.
const ControlMethods* progressMethods() noexcept {
  static const ProgressMethods table = [] {
    ProgressMethods t{};
    t.base = controlMethods();
    setObjectEntries<Progress>(t.base);
    t.base.handleMessage = &progressHandleMessage;
    t.create = &createProgressEntry;
    t.position = &MethodThunk<&Progress::position>::call;
    t.barColorFrom = &MethodThunk<&Progress::barColorFrom>::call;
    t.barColorTo = &MethodThunk<&Progress::barColorTo>::call;
    t.backColor = &MethodThunk<&Progress::backColor>::call;
    // WM_PAINT does not go through this slot: the message handler calls Progress::paint directly.
    // Custom drawing belongs in the hook slots below, which paint looks up each time.
    t.paint = &MethodThunk<&Progress::paint>::call;
    t.filterMessage = &progressFilterNone;
    t.drawBackground = &progressBackgroundNone;
    t.drawBar = &progressBarNone;
    t.adjustRect = &progressAdjustNone;
    t.range = &MethodThunk<&Progress::range>::call;
    t.verticalBar = &MethodThunk<&Progress::verticalBar>::call;
    return t;
  }();
  return &table.base;
}

// Filled in the same order as the progress table: general entries first, then the object entries
// and message handler that replace some of them.
const ControlMethods* groupBoxMethods() noexcept {
  static const GroupBoxMethods table = [] {
    GroupBoxMethods t{};
    t.base = controlMethods();
    setObjectEntries<GroupBox>(t.base);
    t.base.handleMessage = &groupBoxHandleMessage;
    t.measureTitle = &MethodThunk<&GroupBox::measureTitle>::call;
    t.paint = &MethodThunk<&GroupBox::paint>::call;
    t.create = &createGroupBoxEntry;
    t.text = &MethodThunk<&GroupBox::text>::call;
    t.textWide = &MethodThunk<&GroupBox::textWide>::call;
    t.textColor = &MethodThunk<&GroupBox::textColor>::call;
    t.effectColor = &MethodThunk<&GroupBox::effectColor>::call;
    t.fillColor = &MethodThunk<&GroupBox::fillColor>::call;
    t.titleAlign = &MethodThunk<&GroupBox::titleAlign>::call;
    t.textEffect = &MethodThunk<&GroupBox::textEffect>::call;
    t.borderColor = &MethodThunk<&GroupBox::borderColor>::call;
    t.borderWidth = &MethodThunk<&GroupBox::borderWidth>::call;
    t.cornerRadius = &MethodThunk<&GroupBox::cornerRadius>::call;
    return t;
  }();
  return &table.base;
}

const ControlMethods* pageMethods() noexcept {
  static const PageMethods table = [] {
    PageMethods t{};
    t.base = controlMethods();
    setObjectEntries<Page>(t.base);
    t.base.handleMessage = &pageHandleMessage;
    // The page adds only this entry; the rest of its behaviour comes from the general control
    // table.
    t.create = &createPageEntry;
    return t;
  }();
  return &table.base;
}

// Prototypes and new objects of a class get the same table, so both see the same entries.
ControlRef makeProgressPrototype() noexcept { return makePrototype<Progress>(progressMethods()); }
ControlRef makeGroupBoxPrototype() noexcept { return makePrototype<GroupBox>(groupBoxMethods()); }
ControlRef makePagePrototype() noexcept { return makePrototype<Page>(pageMethods()); }
Progress* newProgress() noexcept { return newObject<Progress>(progressMethods()); }
GroupBox* newGroupBox() noexcept { return newObject<GroupBox>(groupBoxMethods()); }
Page* newPage() noexcept { return newObject<Page>(pageMethods()); }

}  // namespace engine
