// applyAttribute: every control class reads its own attributes when it is
// made from a window description, and the program's resource loader that
// resource references go through.
//
// A control is reached only through its method table, read as the table of
// the record's class; the class is told by the record's class chain, the
// same chain the engine's checked casts walk. The attributes, their classes
// and value formats are listed in the README's attribute reference.
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/ComboBox.h"
#include "engine/controls/Edit.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Label.h"
#include "engine/controls/ListView.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/Control.h"
#include "engine/services/AttributeValues.h"
#include "engine/services/ResourceReference.h"
#include "helper/Exports.h"

namespace vavez {
namespace {

using engine::ArgbColor;
using engine::Bytes;
using engine::ControlRef;
namespace values = engine::attribute_values;

// The one place the loader routine is kept: a function-local static that is null until
// vz_setResourceLoader stores something. It is handed out by reference, so the setter assigns
// through the same call that referencedBytes reads through.
engine::ResourceLoader& resourceLoader() noexcept {
  static engine::ResourceLoader loader = nullptr;
  return loader;
}

// The control an attribute goes to: its reference, record and table.
struct Target {
  // The handle passed as the first argument of each table entry. It is the address of the slot
  // that holds the record pointer, not the record itself, so the two must not be swapped in a
  // call.
  ControlRef ref = 0;
  // The record behind ref, read once by vz_applyAttribute. It is used for finding the method table
  // and, for list views, for writing fields directly.
  engine::Control* control = nullptr;

  // Reads the record's method pointer as a Table with no check of its own. The check is made
  // earlier: a handler runs only through a rule whose className was found in the record's class
  // chain. A handler must therefore use the table type of the class its rule names, or the call
  // goes through the wrong slot.
  template <class Table>
  [[nodiscard]] const Table& table() const noexcept {
    return *reinterpret_cast<const Table*>(control->header.methods);
  }
  // Reads the same pointer as the plain ControlMethods. This works for a derived class only as
  // long as its table begins with the base entries in the same order, so new entries belong after
  // them.
  [[nodiscard]] const engine::ControlMethods& base() const noexcept { return table<engine::ControlMethods>(); }
};

// True when the record is of class `name` or derived from it.
bool isOfClass(const engine::Control& c, const char* name) noexcept {
  // Walks from the record's own class towards the root and stops at the first null base. A class
  // without a name is passed over, not treated as the end. Names are compared exactly, case
  // included, so className in a rule must be spelled as the class info spells it.
  for (const engine::ControlClassInfo* info = c.recordClass; info; info = info->base) {
    if (info->name && std::strcmp(info->name, name) == 0) return true;
  }
  return false;
}

Bytes referencedBytes(std::string_view value) noexcept {
  // The loader is looked up at the moment the attribute is applied. Registering another one later
  // affects only the references resolved after that, so the program has to register its loader
  // before it makes controls whose attributes refer to its resources.
  const std::vector<uint8_t> bytes = engine::resolveReference(value, resourceLoader());
  return Bytes(bytes.data(), bytes.size());
}

// Gives part i as a float, or nullopt when there are fewer parts. The text goes through the
// integer parser first, so the result is a whole number, and above 16777216 a float can no longer
// hold each integer: 16777217 becomes 16777216. The grid handlers ask for parts 0 to 3 only after
// checking that there are exactly four.
std::optional<float> floatPart(const std::vector<std::string_view>& parts, size_t i) noexcept {
  if (i >= parts.size()) return std::nullopt;
  return static_cast<float>(values::integer(parts[i]));
}

// ---- Base class ----

void applyFontFace(const Target& t, std::string_view v) noexcept {
  // A string_view need not end in a zero byte, while the table entry takes a C string, so the text
  // is copied first. The other text handlers copy for the same reason. The copy lives until the
  // handler returns, which covers the call.
  const std::string face(v);
  t.base().fontName(t.ref, face.c_str());
}
void applyFontSize(const Target& t, std::string_view v) noexcept { t.base().fontSize(t.ref, values::integer(v)); }
void applyFontStyle(const Target& t, std::string_view v) noexcept { t.base().fontStyle(t.ref, values::fontStyle(v)); }
void applyTooltip(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.base().setTooltip(t.ref, text.c_str());
}
void applyDisabled(const Target& t, std::string_view v) noexcept { t.base().disabled(t.ref, values::flag(v)); }
void applyAlpha(const Target& t, std::string_view v) noexcept { t.base().alpha(t.ref, values::integer(v)); }
void applyAnchor(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  // A missing part counts as off, so a short list is accepted: "1,1" turns on the first two sides
  // and passes false for the other two. The four sides are passed together in one call, so a side
  // left out is switched off and does not keep its earlier setting.
  auto on = [&](size_t i) { return i < parts.size() && values::flag(parts[i]) != 0; };
  t.base().anchor(t.ref, on(0), on(1), on(2), on(3));
}
void applyTransition(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  // Both numbers are needed. With one part or three the handler returns before calling the table,
  // and the present setting stays. The other handlers that want a fixed number of parts ignore a
  // wrong count in the same way.
  if (parts.size() != 2) return;
  t.base().transitionFrames(t.ref, values::integer(parts[0]), values::integer(parts[1]));
}
void applyEasing(const Target& t, std::string_view v) noexcept { t.base().easing(t.ref, values::integer(v)); }

// ---- Label and Link ----

using engine::LabelMethods;
using engine::LinkMethods;
void labelText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<LabelMethods>().text(t.ref, text.c_str());
}
void labelTextColor(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().textColor(t.ref, values::colour(v)); }
void labelEffect(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().textEffect(t.ref, values::integer(v)); }
void labelEffectColor(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().effectColor(t.ref, values::colour(v)); }
// The first part is read without a size check, so this depends on split returning at least one
// part. With a single colour both ends get the same value, which paints evenly whatever the
// gradient mode is.
void labelBackColor(const Target& t, std::string_view v) noexcept {
  // One colour or two ("from,to") for a gradient; the mode goes with "Gradient".
  const auto parts = values::split(v, ",");
  const LabelMethods& m = t.table<LabelMethods>();
  m.backColorFrom(t.ref, values::colour(parts[0]));
  m.backColorTo(t.ref, values::colour(parts.size() > 1 ? parts[1] : parts[0]));
  // Passing nullopt asks for the current mode without giving a new one. Mode 0 is set only when
  // the answer is negative, so BackColor and Gradient can come in either order: a Gradient of 2
  // applied first stays 2, and one applied afterwards replaces the 0 set here.
  if (m.gradientMode(t.ref, std::nullopt) < 0) m.gradientMode(t.ref, 0);
}
void labelGradient(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().gradientMode(t.ref, values::integer(v)); }
void labelAlign(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().horizontalAlign(t.ref, values::alignment(v)); }
void labelVAlign(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().verticalAlign(t.ref, values::alignment(v)); }
void labelMultiLine(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().multiLine(t.ref, values::flag(v)); }
void labelBorder(const Target& t, std::string_view v) noexcept {
  t.table<LabelMethods>().borderStyle(t.ref, values::bits(v));
}
void labelAutoContrast(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().autoContrast(t.ref, values::flag(v)); }
void labelTrimming(const Target& t, std::string_view v) noexcept { t.table<LabelMethods>().trimming(t.ref, values::integer(v)); }
void linkUrl(const Target& t, std::string_view v) noexcept {
  const std::string url(v);
  t.table<LinkMethods>().url(t.ref, url.c_str());
}
void linkOpenAsIs(const Target& t, std::string_view v) noexcept { t.table<LinkMethods>().openAsIs(t.ref, values::flag(v)); }
void linkColor(const Target& t, std::string_view v) noexcept { t.table<LinkMethods>().normalColor(t.ref, values::colour(v)); }
void linkHoverColor(const Target& t, std::string_view v) noexcept { t.table<LinkMethods>().hoverColor(t.ref, values::colour(v)); }
void linkVisitedColor(const Target& t, std::string_view v) noexcept { t.table<LinkMethods>().visitedColor(t.ref, values::colour(v)); }

// ---- Buttons ----

using engine::ButtonMethods;
void buttonText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<ButtonMethods>().text(t.ref, text.c_str());
}
void buttonTextColor(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().textColor(t.ref, values::colour(v)); }
void buttonEffect(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().textEffect(t.ref, values::integer(v)); }
void buttonEffectColor(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().effectColor(t.ref, values::colour(v)); }
void buttonImage(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().image(t.ref, referencedBytes(v)); }
void buttonImageLayout(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().imageLayout(t.ref, values::integer(v)); }
void buttonImageGap(const Target& t, std::string_view v) noexcept { t.table<ButtonMethods>().imageGap(t.ref, values::integer(v)); }
void buttonImageOffset(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  // The offset is taken as a pair. A lone number changes neither X nor Y, so the two entries below
  // are called both or not at all.
  if (parts.size() != 2) return;
  const ButtonMethods& m = t.table<ButtonMethods>();
  m.imageOffsetX(t.ref, values::integer(parts[0]));
  m.imageOffsetY(t.ref, values::integer(parts[1]));
}
void checkChecked(const Target& t, std::string_view v) noexcept {
  t.table<engine::CheckButtonMethods>().checked(t.ref, values::flag(v));
}
// Switching on and switching off take different routes: a true value calls select, and only a
// false value writes the checked state directly. Keep the two apart when changing this, since
// CheckButton's handler, which uses checked for both, is not a model for it.
void radioChecked(const Target& t, std::string_view v) noexcept {
  const auto& m = t.table<engine::RadioButtonMethods>();
  if (values::flag(v)) {
    m.select(t.ref);
  } else {
    m.checked(t.ref, 0);
  }
}
// The number replaces the default group the class set on creation, which is why its rule belongs
// to phase 0. The cast widens it to pointer size with its sign kept, because the default group is
// a control reference and shares this argument.
void radioGroup(const Target& t, std::string_view v) noexcept {
  t.table<engine::RadioButtonMethods>().group(t.ref, static_cast<intptr_t>(values::integer(v)));
}

using engine::ImageButtonMethods;
// Slot is a pointer to a data member of the table, and that member is itself a function pointer.
// The body first picks the entry with .* and then calls it. Each image entry named in kRules thus
// gets its own handler with the plain signature Rule::apply needs, without five copies of the same
// code.
template <Bytes (*ImageButtonMethods::*Slot)(ControlRef, std::optional<Bytes>) noexcept>
void imageButtonImage(const Target& t, std::string_view v) noexcept {
  (t.table<ImageButtonMethods>().*Slot)(t.ref, referencedBytes(v));
}
void imageButtonDrawMode(const Target& t, std::string_view v) noexcept {
  t.table<ImageButtonMethods>().drawMode(t.ref, values::integer(v));
}
void imageButtonGrid(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  // A grid needs all four numbers. Anything else is dropped whole, so gridRect is never called
  // from here with some of its values left empty. The strip and image box versions keep the same
  // rule.
  if (parts.size() != 4) return;
  t.table<ImageButtonMethods>().gridRect(t.ref, floatPart(parts, 0), floatPart(parts, 1), floatPart(parts, 2),
                                         floatPart(parts, 3));
}
using engine::ImageListButtonMethods;
void stripImage(const Target& t, std::string_view v) noexcept {
  t.table<ImageListButtonMethods>().stripImage(t.ref, referencedBytes(v));
}
void stripCells(const Target& t, std::string_view v) noexcept {
  t.table<ImageListButtonMethods>().cellCount(t.ref, values::integer(v));
}
void stripSpacing(const Target& t, std::string_view v) noexcept {
  t.table<ImageListButtonMethods>().cellSpacing(t.ref, values::integer(v));
}
void stripDrawMode(const Target& t, std::string_view v) noexcept {
  t.table<ImageListButtonMethods>().drawMode(t.ref, values::integer(v));
}
void stripGrid(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  if (parts.size() != 4) return;
  t.table<ImageListButtonMethods>().gridRect(t.ref, floatPart(parts, 0), floatPart(parts, 1), floatPart(parts, 2),
                                             floatPart(parts, 3));
}

// ---- The colour buttons ----

// Both tables keep the same entries for what a description sets, each in
// its own place after the class's create.
template <class Table>
void colourButtonText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<Table>().caption(t.ref, text.c_str());
}
// Which is the colour's index in the chosen table's own numbering. The two classes number their
// colours separately, as the names Hover and Hover2 show, so an index for one table must not be
// paired with the other. As a template argument it leaves the handler with the common signature.
template <class Table, int Which>
void colourButtonColor(const Target& t, std::string_view v) noexcept {
  t.table<Table>().stateColor(t.ref, Which, values::colour(v));
}
void round2Rounded(const Target& t, std::string_view v) noexcept {
  t.table<engine::RoundButton2Methods>().rounded(t.ref, values::flag(v));
}
using engine::RoundButton2Methods;
using engine::RoundButtonMethods;
namespace roundColor = engine::RoundColor;

// ---- ImageBox ----

using engine::ImageBoxMethods;
void boxPicture(const Target& t, std::string_view v) noexcept {
  t.table<ImageBoxMethods>().picture(t.ref, referencedBytes(v), -1, 0, 0);
}
void boxAnimate(const Target& t, std::string_view v) noexcept { t.table<ImageBoxMethods>().animate(t.ref, values::flag(v)); }
void boxBackColor(const Target& t, std::string_view v) noexcept { t.table<ImageBoxMethods>().backColor(t.ref, values::colour(v)); }
// The value is parsed as bits, as for Label, and not as a plain number as for Edit. The same
// Border text can therefore mean different things on an edit control and on an image box.
void boxBorder(const Target& t, std::string_view v) noexcept {
  t.table<ImageBoxMethods>().borderStyle(t.ref, values::bits(v));
}
void boxDrawMode(const Target& t, std::string_view v) noexcept { t.table<ImageBoxMethods>().drawMode(t.ref, values::integer(v)); }
void boxGrid(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  if (parts.size() != 4) return;
  t.table<ImageBoxMethods>().gridRect(t.ref, floatPart(parts, 0), floatPart(parts, 1), floatPart(parts, 2),
                                      floatPart(parts, 3));
}

// ---- Progress and GroupBox ----

using engine::ProgressMethods;
void progressPosition(const Target& t, std::string_view v) noexcept { t.table<ProgressMethods>().position(t.ref, values::integer(v)); }
void progressRange(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  // The two ends are set together in one call, so a value such as "100" is ignored and is not
  // taken as a maximum with the old minimum.
  if (parts.size() != 2) return;
  t.table<ProgressMethods>().range(t.ref, values::integer(parts[0]), values::integer(parts[1]));
}
// Works like the label's back colour: "from,to" gives a gradient and a single colour is used for
// both ends. There is no mode to switch on here, so the two calls are all that is needed.
void progressBarColor(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  const ProgressMethods& m = t.table<ProgressMethods>();
  m.barColorFrom(t.ref, values::colour(parts[0]));
  m.barColorTo(t.ref, values::colour(parts.size() > 1 ? parts[1] : parts[0]));
}
void progressBackColor(const Target& t, std::string_view v) noexcept { t.table<ProgressMethods>().backColor(t.ref, values::colour(v)); }
void progressVertical(const Target& t, std::string_view v) noexcept { t.table<ProgressMethods>().verticalBar(t.ref, values::flag(v)); }

using engine::GroupBoxMethods;
void groupText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<GroupBoxMethods>().text(t.ref, text.c_str());
}
void groupTextColor(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().textColor(t.ref, values::colour(v)); }
void groupEffect(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().textEffect(t.ref, values::integer(v)); }
void groupEffectColor(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().effectColor(t.ref, values::colour(v)); }
void groupFillColor(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().fillColor(t.ref, values::colour(v)); }
void groupAlign(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().titleAlign(t.ref, values::alignment(v)); }
void groupBorderColor(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().borderColor(t.ref, values::colour(v)); }
void groupBorderWidth(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().borderWidth(t.ref, values::integer(v)); }
void groupRadius(const Target& t, std::string_view v) noexcept { t.table<GroupBoxMethods>().cornerRadius(t.ref, values::integer(v)); }

// ---- ScrollBar ----

using engine::ScrollBarMethods;
// Either the word "vertical" or the number 2 gives orientation 2, and anything else falls back to
// 1. An unknown number such as 3 is therefore not passed on but becomes 1.
void barOrientation(const Target& t, std::string_view v) noexcept {
  const std::string_view vertical = "vertical";
  const bool isVertical = values::sameAscii(v, vertical) || values::integer(v) == 2;
  t.table<ScrollBarMethods>().orientation(t.ref, isVertical ? 2 : 1);
}
void barRange(const Target& t, std::string_view v) noexcept {
  const auto parts = values::split(v, ",");
  if (parts.size() != 2) return;
  const ScrollBarMethods& m = t.table<ScrollBarMethods>();
  // The ends go in through two separate entries, minimum first, with the last argument true only
  // on the second call. A value without exactly two parts has already been turned away, so one end
  // is never changed alone.
  m.minimum(t.ref, values::integer(parts[0]), false);
  m.maximum(t.ref, values::integer(parts[1]), true);
}
void barPosition(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().position(t.ref, values::integer(v), true); }
void barPageSize(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().pageSize(t.ref, values::integer(v), true); }
void barPageStep(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().pageStep(t.ref, values::integer(v)); }
void barLineStep(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().lineStep(t.ref, values::integer(v)); }
void barParts(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().parts(t.ref, values::integer(v)); }
void barTrackEvents(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().trackEvents(t.ref, values::flag(v)); }
// Parsed as a number, unlike TrackEvents above it, so a value other than 0 and 1 reaches the table
// entry unchanged.
void barHotOnly(const Target& t, std::string_view v) noexcept { t.table<ScrollBarMethods>().hotOnly(t.ref, values::integer(v)); }

// ---- Edit ----

using engine::EditMethods;
void editText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<EditMethods>().text(t.ref, text.c_str());
}
void editTextColor(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().textColor(t.ref, values::colour(v)); }
void editBackColor(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().backColor(t.ref, values::colour(v)); }
void editHighlightColor(const Target& t, std::string_view v) noexcept {
  t.table<EditMethods>().highlightColor(t.ref, values::colour(v));
}
void editHighlightTextColor(const Target& t, std::string_view v) noexcept {
  t.table<EditMethods>().highlightTextColor(t.ref, values::colour(v));
}
void editMultiLine(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().multiLine(t.ref, values::flag(v)); }
void editScrollBars(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().scrollBars(t.ref, values::integer(v)); }
void editMaxLength(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().maxLength(t.ref, values::integer(v)); }
void editAlign(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().alignment(t.ref, values::alignment(v)); }
void editHideSelection(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().hideSelection(t.ref, values::flag(v)); }
void editRichText(const Target& t, std::string_view v) noexcept { t.table<EditMethods>().richText(t.ref, values::flag(v)); }
void editBorder(const Target& t, std::string_view v) noexcept {
  // The number is cast straight to the enumeration, so the attribute must hold the numeric value
  // of a BorderStyle member. A new member can be used from a description without a change here.
  t.table<EditMethods>().borderStyle(t.ref, static_cast<engine::BorderStyle>(values::integer(v)));
}
// One handler for each mode, all ending in the same inputMode entry. A false value makes no call
// at all: it does not put back a default mode, so ReadOnly set to 0 does not undo a Password set
// to 1 before it.
template <int Mode>
void editMode(const Target& t, std::string_view v) noexcept {
  if (values::flag(v)) t.table<EditMethods>().inputMode(t.ref, Mode);
}
void editPasswordChar(const Target& t, std::string_view v) noexcept {
  const std::wstring character = values::wideText(v);
  // Accepts exactly one wide character. An empty value is ignored, and so is a character outside
  // the Basic Multilingual Plane, because wchar_t on Windows is 16 bits and such a character takes
  // two of them.
  if (character.size() == 1) t.table<EditMethods>().passwordChar(t.ref, character[0]);
}

// ---- List view ----

// Splits at `separator`, where a doubled separator stands for itself. The
// separators used (";" and ",") are below 0x40, so they are never the second
// byte of a double-byte character.
std::vector<std::string> splitDoubled(std::string_view text, char separator) {
  // Starts with one empty part, so the result is never empty and callers may read the first part
  // unchecked. Scanning from the left, "a;;b;c" gives "a;b" and "c", and ";;;" gives ";" and an
  // empty part. It follows that an empty field cannot stand between two others: "a,,b" is the
  // single field "a,b".
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) {
      parts.back() += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == separator) {
      parts.back() += separator;
      // Steps over the second half of the pair. Otherwise it would be looked at again as a
      // separator of its own and would split the text just after the character it stands for.
      ++i;
    } else {
      parts.emplace_back();
    }
  }
  return parts;
}

// The list's styles and colours are create arguments with no table entry:
// before the list is attached (phase 1) they are stored as create stores
// them, so that its first layout already has them.
using engine::ListView;
using engine::ListViewMethods;
// The downcast holds because these handlers are reached only through rules for "ListView", after
// the class chain has been checked. The handlers that use it write the record without telling the
// control, so their rules must stay in phase 1, before the first layout reads the fields.
ListView& listRecord(const Target& t) noexcept { return *static_cast<ListView*>(t.control); }
void listCheckBoxes(const Target& t, std::string_view v) noexcept { listRecord(t).checkBoxes = values::flag(v); }
void listPlainView(const Target& t, std::string_view v) noexcept { listRecord(t).plainView = values::flag(v); }
void listHeaderHidden(const Target& t, std::string_view v) noexcept { listRecord(t).headerHidden = values::flag(v); }
void listHeaderButtons(const Target& t, std::string_view v) noexcept { listRecord(t).headerButtons = values::flag(v); }
void listTextColor(const Target& t, std::string_view v) noexcept { listRecord(t).textColor = values::colour(v); }
void listBackColor(const Target& t, std::string_view v) noexcept { listRecord(t).backColor = values::colour(v); }
void listBorderColor(const Target& t, std::string_view v) noexcept { listRecord(t).borderColor = values::colour(v); }
void listMultiSelect(const Target& t, std::string_view v) noexcept {
  // The table entry has the opposite sense, so the flag is turned round: MultiSelect on passes 0
  // for single selection, and off passes 1.
  t.table<ListViewMethods>().singleSelection(t.ref, values::flag(v) ? 0 : 1);
}
void listHoverSelect(const Target& t, std::string_view v) noexcept { t.table<ListViewMethods>().hoverSelect(t.ref, values::flag(v)); }
// "title,width[,alignment];..." appended after the existing columns.
void listColumns(const Target& t, std::string_view v) noexcept {
  const ListViewMethods& m = t.table<ListViewMethods>();
  // The text is split twice, by columns and then by fields. A doubled comma passes the first split
  // untouched and a doubled semicolon is already single by the second, so both characters can
  // appear in a title. "Name,120;Size" makes one column with width 120 and one whose width and
  // alignment are left unset for insertColumn to settle.
  for (const std::string& column : splitDoubled(v, ';')) {
    const std::vector<std::string> parts = splitDoubled(column, ',');
    std::optional<int> width;
    std::optional<int> align;
    if (parts.size() > 1) width = values::integer(parts[1]);
    if (parts.size() > 2) align = values::alignment(parts[2]);
    m.insertColumn(t.ref, 0, parts[0].c_str(), width, align, 0);
  }
}
// "cell,cell,...;..." appended as rows, one cell per column, then drawn once.
void listRows(const Target& t, std::string_view v) noexcept {
  const ListViewMethods& m = t.table<ListViewMethods>();
  // Needed because splitDoubled returns one empty part for empty text, which would append a blank
  // row.
  if (v.empty()) return;
  engine::ListRowArgs quiet;
  // Holds back the drawing on each insert. The cell calls below pass false for the same purpose,
  // and the single redraw after the loop shows the result, so it has to stay if these flags do.
  quiet.present = false;
  for (const std::string& row : splitDoubled(v, ';')) {
    const std::vector<std::string> cells = splitDoubled(row, ',');
    const int at = m.insertRow(t.ref, 0, cells[0].c_str(), quiet);
    // The first cell went in with the row itself, and columns count from 1, so cell index c
    // belongs to column c + 1: for "a,b,c", b goes to column 2 and c to column 3. A result that is
    // not a positive row number means there is no row to fill, and the remaining cells are
    // skipped.
    for (size_t c = 1; c < cells.size() && at > 0; ++c) {
      m.setCellText(t.ref, at, static_cast<int>(c + 1), cells[c].c_str(), 0, false);
    }
  }
  m.base.redraw(t.ref);
}
// A row number from 1; 0 selects nothing.
void listSelected(const Target& t, std::string_view v) noexcept { t.table<ListViewMethods>().selectedRow(t.ref, values::integer(v)); }

// ---- ComboBox ----

using engine::ComboBoxMethods;
// "text[,value];..." appended as items (a doubled separator is the character itself).
void comboItems(const Target& t, std::string_view v) noexcept {
  const ComboBoxMethods& m = t.table<ComboBoxMethods>();
  if (v.empty()) return;
  for (const std::string& item : splitDoubled(v, ';')) {
    const std::vector<std::string> parts = splitDoubled(item, ',');
    // An item without a second field gets the value 0, so "Red,5;Blue" adds Red with 5 and Blue
    // with 0. To a reader of the list, a left-out value and a written 0 look the same.
    m.addItem(t.ref, parts[0].c_str(), parts.size() > 1 ? values::integer(parts[1]) : 0);
  }
}
// An item number from 1: chosen and shown.
void comboSelected(const Target& t, std::string_view v) noexcept { t.table<ComboBoxMethods>().selectedIndex(t.ref, values::integer(v)); }
void comboEditable(const Target& t, std::string_view v) noexcept { t.table<ComboBoxMethods>().editable(t.ref, values::flag(v)); }
void comboText(const Target& t, std::string_view v) noexcept {
  const std::string text(v);
  t.table<ComboBoxMethods>().text(t.ref, text.c_str());
}
void comboTextColor(const Target& t, std::string_view v) noexcept { t.table<ComboBoxMethods>().textColor(t.ref, values::colour(v)); }

// ---- The attribute table ----

// Phase 1 runs before the control is attached (what its creation reads),
// phase 0 after (what needs the made control: texts, fonts, pictures).
struct Rule {
  // The same name may appear in several rules with different classes. Lookup needs name and class
  // to match together, so neither is a key alone.
  const char* name;
  const char* className;  // the class and the classes derived from it
  // Compared for equality with the phase the caller passes, so a rule runs in one phase only, and
  // a phase other than 0 or 1 runs nothing.
  int phase;
  // Returns nothing, so a handler cannot report that it ignored a malformed value. It is noexcept:
  // an exception inside, such as a failed string allocation, ends the process and does not travel
  // out through the exported C function.
  void (*apply)(const Target&, std::string_view) noexcept;
};

// Where one name serves classes of one family, the derived class comes first.
constexpr Rule kRules[] = {
    {"Text", "Label", 0, &labelText},
    {"Text", "Button", 0, &buttonText},
    {"Text", "GroupBox", 0, &groupText},
    {"Text", "Edit", 0, &editText},
    {"FontFace", "Control", 0, &applyFontFace},
    {"FontSize", "Control", 0, &applyFontSize},
    {"FontStyle", "Control", 0, &applyFontStyle},
    {"Tooltip", "Control", 0, &applyTooltip},
    {"Disabled", "Control", 0, &applyDisabled},
    {"Alpha", "Control", 0, &applyAlpha},
    {"Anchor", "Control", 0, &applyAnchor},
    {"Transition", "Control", 0, &applyTransition},
    {"Easing", "Control", 0, &applyEasing},
    {"TextColor", "Label", 0, &labelTextColor},
    {"TextColor", "Button", 0, &buttonTextColor},
    {"TextColor", "GroupBox", 0, &groupTextColor},
    {"TextColor", "Edit", 0, &editTextColor},
    {"TextEffect", "Label", 0, &labelEffect},
    {"TextEffect", "Button", 0, &buttonEffect},
    {"TextEffect", "GroupBox", 0, &groupEffect},
    {"EffectColor", "Label", 0, &labelEffectColor},
    {"EffectColor", "Button", 0, &buttonEffectColor},
    {"EffectColor", "GroupBox", 0, &groupEffectColor},
    {"BackColor", "Label", 0, &labelBackColor},
    {"BackColor", "ImageBox", 0, &boxBackColor},
    {"BackColor", "Progress", 0, &progressBackColor},
    {"BackColor", "Edit", 0, &editBackColor},
    {"Gradient", "Label", 0, &labelGradient},
    {"Align", "Label", 0, &labelAlign},
    {"Align", "GroupBox", 0, &groupAlign},
    {"Align", "Edit", 1, &editAlign},
    {"VAlign", "Label", 0, &labelVAlign},
    {"MultiLine", "Label", 0, &labelMultiLine},
    {"MultiLine", "Edit", 1, &editMultiLine},
    {"Border", "Label", 0, &labelBorder},
    {"Border", "ImageBox", 0, &boxBorder},
    {"Border", "Edit", 1, &editBorder},
    {"AutoContrast", "Label", 0, &labelAutoContrast},
    {"Trimming", "Label", 0, &labelTrimming},
    {"Url", "Link", 0, &linkUrl},
    {"OpenAsIs", "Link", 0, &linkOpenAsIs},
    {"LinkColor", "Link", 0, &linkColor},
    {"HoverColor", "Link", 0, &linkHoverColor},
    {"VisitedColor", "Link", 0, &linkVisitedColor},
    {"Image", "Button", 0, &buttonImage},
    {"ImageLayout", "Button", 0, &buttonImageLayout},
    {"ImageGap", "Button", 0, &buttonImageGap},
    {"ImageOffset", "Button", 0, &buttonImageOffset},
    {"Checked", "CheckButton", 0, &checkChecked},
    // After the class has set its default group (its parent) on creation.
    {"Group", "RadioButton", 0, &radioGroup},
    {"Checked", "RadioButton", 0, &radioChecked},
    {"NormalImage", "ImageButton", 0, &imageButtonImage<&ImageButtonMethods::normalImage>},
    {"HoverImage", "ImageButton", 0, &imageButtonImage<&ImageButtonMethods::hoverImage>},
    {"PressedImage", "ImageButton", 0, &imageButtonImage<&ImageButtonMethods::pressedImage>},
    {"FocusImage", "ImageButton", 0, &imageButtonImage<&ImageButtonMethods::focusImage>},
    {"DisabledImage", "ImageButton", 0, &imageButtonImage<&ImageButtonMethods::disabledImage>},
    {"DrawMode", "ImageButton", 0, &imageButtonDrawMode},
    {"Grid", "ImageButton", 0, &imageButtonGrid},
    {"StripImage", "ImageListButton", 0, &stripImage},
    {"Cells", "ImageListButton", 0, &stripCells},
    {"CellSpacing", "ImageListButton", 0, &stripSpacing},
    {"DrawMode", "ImageListButton", 0, &stripDrawMode},
    {"Grid", "ImageListButton", 0, &stripGrid},
    {"Text", "RoundButton", 0, &colourButtonText<RoundButtonMethods>},
    {"NormalColor", "RoundButton", 0, &colourButtonColor<RoundButtonMethods, roundColor::Normal>},
    {"HoverColor", "RoundButton", 0, &colourButtonColor<RoundButtonMethods, roundColor::Hover>},
    {"PressedColor", "RoundButton", 0, &colourButtonColor<RoundButtonMethods, roundColor::Pressed>},
    {"FourthColor", "RoundButton", 0, &colourButtonColor<RoundButtonMethods, roundColor::Fourth>},
    {"DisabledColor", "RoundButton", 0, &colourButtonColor<RoundButtonMethods, roundColor::Disabled>},
    // The form first: the control is attached, and first drawn, in it.
    {"Rounded", "RoundButton2", 1, &round2Rounded},
    {"Text", "RoundButton2", 0, &colourButtonText<RoundButton2Methods>},
    {"BorderColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Border>},
    {"FillColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Fill>},
    {"HoverColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Hover2>},
    {"PressedColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Pressed2>},
    {"FifthColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Fifth>},
    {"DisabledColor", "RoundButton2", 0, &colourButtonColor<RoundButton2Methods, roundColor::Disabled2>},
    {"Picture", "ImageBox", 0, &boxPicture},
    {"Animate", "ImageBox", 0, &boxAnimate},
    {"DrawMode", "ImageBox", 0, &boxDrawMode},
    {"Grid", "ImageBox", 0, &boxGrid},
    {"Range", "Progress", 0, &progressRange},
    {"Position", "Progress", 0, &progressPosition},
    {"BarColor", "Progress", 0, &progressBarColor},
    {"Vertical", "Progress", 0, &progressVertical},
    {"FillColor", "GroupBox", 0, &groupFillColor},
    {"BorderColor", "GroupBox", 0, &groupBorderColor},
    {"BorderWidth", "GroupBox", 0, &groupBorderWidth},
    {"CornerRadius", "GroupBox", 0, &groupRadius},
    {"Orientation", "ScrollBar", 1, &barOrientation},
    {"Range", "ScrollBar", 0, &barRange},
    {"PageSize", "ScrollBar", 0, &barPageSize},
    {"Position", "ScrollBar", 0, &barPosition},
    {"PageStep", "ScrollBar", 0, &barPageStep},
    {"LineStep", "ScrollBar", 0, &barLineStep},
    {"Parts", "ScrollBar", 0, &barParts},
    {"HotOnly", "ScrollBar", 0, &barHotOnly},
    {"TrackEvents", "ScrollBar", 0, &barTrackEvents},
    {"Password", "Edit", 1, &editMode<engine::EditMode::Password>},
    {"ReadOnly", "Edit", 1, &editMode<engine::EditMode::ReadOnly>},
    {"Digits", "Edit", 1, &editMode<engine::EditMode::DigitsOnly>},
    {"PasswordChar", "Edit", 1, &editPasswordChar},
    {"ScrollBars", "Edit", 1, &editScrollBars},
    {"HideSelection", "Edit", 1, &editHideSelection},
    {"RichText", "Edit", 1, &editRichText},
    {"MaxLength", "Edit", 0, &editMaxLength},
    {"HighlightColor", "Edit", 0, &editHighlightColor},
    {"HighlightTextColor", "Edit", 0, &editHighlightTextColor},
    {"CheckBoxes", "ListView", 1, &listCheckBoxes},
    {"PlainView", "ListView", 1, &listPlainView},
    {"HeaderHidden", "ListView", 1, &listHeaderHidden},
    {"HeaderButtons", "ListView", 1, &listHeaderButtons},
    {"TextColor", "ListView", 1, &listTextColor},
    {"BackColor", "ListView", 1, &listBackColor},
    {"BorderColor", "ListView", 1, &listBorderColor},
    {"MultiSelect", "ListView", 0, &listMultiSelect},
    {"HoverSelect", "ListView", 0, &listHoverSelect},
    {"Columns", "ListView", 0, &listColumns},
    {"Rows", "ListView", 0, &listRows},
    {"Selected", "ListView", 0, &listSelected},
    {"Items", "ComboBox", 0, &comboItems},
    {"Selected", "ComboBox", 0, &comboSelected},
    {"Editable", "ComboBox", 0, &comboEditable},
    {"Text", "ComboBox", 0, &comboText},
    {"TextColor", "ComboBox", 0, &comboTextColor},
};

}  // namespace
}  // namespace vavez

extern "C" {

// `routine` becomes the resource loader (returns 1); -1 asks for the current
// one instead (0 when none was given).
VZ_EXPORT intptr_t vz_setResourceLoader(intptr_t routine) {
  // Because -1 is the query, it can never be stored as a routine. Any other value is stored as
  // given, and 0 puts back the state in which no loader is set.
  if (routine == -1) return reinterpret_cast<intptr_t>(vavez::resourceLoader());
  vavez::resourceLoader() = reinterpret_cast<engine::ResourceLoader>(routine);
  return 1;
}

// Applies one attribute to the control `ref` in `phase` (1 before it is
// attached, 0 after). Returns 1 when the control's class knows the attribute
// in that phase, 0 otherwise (unknown names, other classes, the base
// attributes the engine reads itself).
VZ_EXPORT intptr_t vz_applyAttribute(intptr_t ref, intptr_t name, intptr_t value, intptr_t phase) {
  if (!ref || !name) return 0;
  // The reference is followed once to reach the record. A slot that holds null, or a record with
  // no method table yet, is answered with 0 before anything is read through it.
  auto* control = *reinterpret_cast<engine::Control* const*>(ref);
  if (!control || !control->header.methods) return 0;
  const vavez::Target target{ref, control};
  const std::string_view attributeName = reinterpret_cast<const char*>(name);
  // A string_view must not be built from a null char pointer, hence the test. A missing value does
  // not stop the call: the handler still runs and the function still returns 1.
  const std::string_view attributeValue = value ? reinterpret_cast<const char*>(value) : "";
  // The first rule that fits both name and class decides, and later ones are not tried. A rule for
  // a base class placed above one for a derived class would hide it, so the order within kRules
  // matters when a line is added.
  for (const vavez::Rule& rule : vavez::kRules) {
    if (!engine::attribute_values::sameAscii(attributeName, rule.name)) continue;
    if (!vavez::isOfClass(*control, rule.className)) continue;
    // Returns instead of going on, so a rule of the wrong phase still ends the search and no later
    // rule can step in for it. A caller can offer each attribute in both phases: Orientation on a
    // scroll bar gives 0 in phase 0 and is applied in phase 1.
    if (rule.phase != phase) return 0;
    rule.apply(target, attributeValue);
    // Means that a rule was found and its handler called, not that the value was accepted. A
    // progress Range of "5" changes nothing, yet gives 1.
    return 1;
  }
  return 0;
}
}
