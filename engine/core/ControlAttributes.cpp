// Creating a control from attribute lists (window descriptions build every
// control this way).
#include "engine/core/ControlAttributes.h"

#include <climits>
#include <optional>
#include <string>

#include "engine/core/Control.h"
#include "engine/core/ControlParts.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/AttributeValues.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/TextConvert.h"

namespace engine {
namespace {

using namespace control_parts;

// Number parser for attribute texts in this file: rectangle parts, IDs, flags and cursor numbers
// go through it, and zero doubles as "no" or "none" for the callers below.
int decimalOrZero(std::string_view text) noexcept { return attribute_values::integer(text); }

// A cursor file is loaded for each control that names it: the control owns
// the cursors handed to it and frees them when they are replaced or it goes.
HCURSOR cursorFromFile(std::string_view file) noexcept {
  const std::wstring path = toWideString(std::string(file));
  return path.empty() ? nullptr : LoadCursorFromFileW(path.c_str());
}

// Cursors are described in pairs of a text and a flag. A non-zero flag makes the text a file path;
// a zero flag makes it a system cursor number, where 0 means no cursor. So "hand.cur" with "1" is
// loaded from the file, while "5" with "0" asks for system cursor 5.
HCURSOR cursorOf(std::string_view part, std::string_view fromFile) noexcept {
  if (decimalOrZero(fromFile) != 0) return cursorFromFile(part);
  const int id = decimalOrZero(part);
  return id ? systemCursor(id) : nullptr;
}

// Hands every attribute to the helper library in list order, including those the base class reads
// itself. Names and values are copied into strings first because the views point into the middle
// of longer texts, while the library is given NUL-terminated ones. The two strings are reused from
// one pass to the next.
void applyAll(ControlRef ref, const AttributeList& list, int phase) noexcept {
  std::string name;
  std::string value;
  for (size_t i = 0; i < list.names.size(); ++i) {
    name.assign(list.names[i]);
    value.assign(list.values[i]);
    helper::call(helper::Ordinal::ApplyAttribute,
                 {ref, helper::arg(name.c_str()), helper::arg(value.c_str()), phase});
  }
}

}  // namespace

AttributeList AttributeList::split(std::string_view names, std::string_view values) noexcept {
  AttributeList list;
  if (names.empty()) return list;
  list.names = attribute_values::split(names, ",");
  list.values = attribute_values::split(values, ",!,");
  // Keeps the two lists the same length, which find and applyAll rely on when they index both with
  // one counter. Names "A,B,C" with values "1,!,2" give C an empty value; surplus values are
  // dropped.
  list.values.resize(list.names.size());
  return list;
}

// The result points into this list's `values`, so it holds only while the list lives and is not
// changed. With duplicate names the earlier entry wins here, though applyAll still passes on both.
const std::string_view* AttributeList::find(std::string_view name) const noexcept {
  for (size_t i = 0; i < names.size(); ++i) {
    if (sameNameIgnoringCase(names[i], name)) return &values[i];
  }
  return nullptr;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  // The Windows calls below take lengths as int, so longer texts are refused before the casts.
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  // MultiByteToWideChar fails on a length of zero, so empty texts are settled here: two empty
  // names are equal, and an empty one never equals a non-empty one.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  // Compared as characters, so that the trail byte of a double-byte
  // character is never folded as if it were a Latin letter.
  auto toWide = [](std::string_view text) {
    std::wstring out;
    const int length = static_cast<int>(text.size());
    // The first call only counts the characters and the second fills the buffer. As the length is
    // passed explicitly, no terminating NUL is needed or counted.
    const int chars = MultiByteToWideChar(kEngineCodePage, 0, text.data(), length, nullptr, 0);
    if (chars <= 0) return out;
    out.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(kEngineCodePage, 0, text.data(), length, out.data(), chars);
    return out;
  };
  const std::wstring wa = toWide(a);
  const std::wstring wb = toWide(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                              TRUE) == CSTR_EQUAL;
}

HWND createFromAttributesEntry(ControlRef ref, HWND window, ControlRef host, ControlRef parent, int type,
                               const char* names, const char* values, const char* className) noexcept {
  RefPin pin(ref, RefKind::Control);
  Control* c = pin ? Control::fromRef(ref) : nullptr;
  if (!c) return nullptr;
  // A second call for a control that is already valid changes nothing: the lists are ignored and
  // the existing window is returned.
  if (c->isValid()) return c->hwnd;

  const AttributeList list = AttributeList::split(names ? names : "", values ? values : "");
  const std::string_view* rectText = list.find("Rect");
  if (!rectText) return nullptr;
  const std::vector<std::string_view> rect = attribute_values::split(*rectText, ",");
  const std::string_view* idText = list.find("ID");
  if (!idText) return nullptr;
  // Checked before anything is stored: a control that cannot be placed
  // leaves its record as it was.
  if (!IsWindow(window) || !HostWindow::fromRef(host)) return nullptr;
  // A zero parent is accepted, but a non-zero one must resolve to a live control.
  if (parent && !Control::fromRef(parent)) return nullptr;

  // Missing rectangle parts count as 0, so "10,20,100" gives a height of 0. A full "10,20,100,30"
  // gives right 110 and bottom 50 below.
  auto part = [&](size_t i) { return i < rect.size() ? decimalOrZero(rect[i]) : 0; };
  adoptObject(c, nullptr);
  c->hwnd = window;
  c->host = host;
  c->typeNumber = type;
  c->id = decimalOrZero(*idText);
  c->easingType = 1;
  c->classNameText.reset(heapCopy(className ? className : "", true));
  c->libraryOwned = 1;
  if (!c->fontHandle) c->fontHandle.reset(globals().defaultFont);
  c->x = part(0);
  c->y = part(1);
  c->w = part(2);
  c->h = part(3);
  c->right = c->x + c->w;
  c->bottom = c->y + c->h;

  // The fallback applies only when the name is missing from the list. An attribute that is present
  // with an empty value goes through decimalOrZero instead.
  auto flag = [&](const char* name, int absent) {
    const std::string_view* value = list.find(name);
    return value ? decimalOrZero(*value) : absent;
  };
  if (!flag("Visible", 1)) c->state |= ControlState::Hidden;
  if (flag("Focusable", 1)) c->state |= ControlState::CanFocus;
  c->tabStopFlag = flag("TabStop", 1);
  c->tabIndexValue = flag("TabStopIndex", 0);
  c->drawTabStopFlag = flag("DrawTabStop", 1);
  c->mouseTrackFlag = flag("MouseTrack", 1);
  if (const std::string_view* cursorText = list.find("Cursor")) {
    const std::vector<std::string_view> cursor = attribute_values::split(*cursorText, ",");
    // All four parts are needed, normal pair then press pair; a shorter text leaves the present
    // cursors alone. A part that yields no cursor stores null, and the press and release steps
    // then use the engine's global cursors.
    if (cursor.size() >= 4) {
      const HCURSOR normal = cursorOf(cursor[0], cursor[1]);
      const HCURSOR press = cursorOf(cursor[2], cursor[3]);
      releaseCursors(c->cursor, c->pressCursorHandle);
      c->cursor = normal;
      c->pressCursorHandle = press;
    }
  }

  c->alphaValue = 255;
  if (!c->events) c->events.reset(helper::createHashTable(12));
  const ControlMethods& table = c->methods();
  // The class hears of its creation before it sees any attribute and before it is attached. The
  // handler is called directly, so neither preMessage nor the bookkeeping of processMessage takes
  // part.
  if (table.handleMessage) table.handleMessage(window, ref, XM_CREATED, 0, 0);

  const int hint = flag("TextRenderingHint", globals().defaultTextRenderingHint);
  applyAll(ref, list, 1);
  // The first phase may have destroyed or replaced the control.
  if (Control::fromRef(ref) != c) return nullptr;
  // Width and height are read from the control again here, so a size changed during phase 1 is the
  // one that gets attached.
  table.attachToParent(ref, host, type, c->w, c->h, parent, hint);
  applyAll(ref, list, 0);
  if (Control::fromRef(ref) != c) return nullptr;

  // Marked as created only after both attribute phases. The whole area is then made dirty so that
  // the first paint covers all of it; for a zero width or height paintStep ends that paint before
  // the class sees it.
  c->created = 1;
  c->redrawFlag = 1;
  c->dirty = rectFromInts(0, 0, c->w, c->h);
  c->processMessage(WM_PAINT, 0, 0);
  // Focus comes last, and only for a control that can take it: "SetFocus" has no effect while
  // CanFocus is clear.
  if (flag("SetFocus", 0) && (c->state & ControlState::CanFocus)) c->setFocus();
  return c->hwnd;
}

}  // namespace engine
