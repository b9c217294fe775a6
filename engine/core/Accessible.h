#pragma once
// What assistive technology sees of an engine window. The engine draws every
// control itself, so to a screen reader the host window would be one empty
// client area; instead the window answers WM_GETOBJECT with an accessible
// object whose children are the controls in view, each described by its own
// class (XM_ACCESSIBLE) and, for what every control shares (place, focus,
// enabled, shown, access key), by the core.
//
// A control is named to clients by a child id that stays the same for the
// control's whole life (references are never reused), so the events raised
// with NotifyWinEvent and the tree a client walks always agree.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ControlRef.h"

namespace engine {

struct HostWindow;
struct Control;

// What a control class tells about one of its controls, in answer to
// XM_ACCESSIBLE (wParam = AccessibleFacts*; the answer is 1 when filled in).
// The core adds location, focus, focusability, availability and visibility,
// and the keyboard shortcut from the window's access keys.
struct AccessibleFacts {
  long role = 0;              // ROLE_SYSTEM_*; 0 when the class did not answer
  std::wstring name;          // what the control says, without the "&" of access keys
  std::wstring value;         // an Edit's text, a progress bar's position, ...
  uint32_t states = 0;        // STATE_SYSTEM_* only the class knows (checked, protected, ...)
  std::wstring defaultAction; // empty: the control has no default action
  // Whether an Enter on the focused control is its own (it is clicked);
  // otherwise the Enter goes to the window's default button.
  bool takesEnter = false;
  // What the default action posts to the control once the client's call has
  // returned: a click, unless the class's press is something else (a combo
  // box opens or closes its list, whose loop must not run inside the call).
  unsigned actionMessage = 0;  // 0: XM_CLICK
  // The control holds items that are children of their own (a list's rows):
  // clients get an accessible object for it, and XM_ACCESSIBLEITEM tells of
  // the items.
  bool hasItems = false;
  // More about an item than its name (a row's other columns).
  std::wstring description;
};

// What the core asks a control with items, in XM_ACCESSIBLEITEM. Items are
// numbered 1..count as they stand now; a number past the end names nothing.
struct AccessibleItemQuery {
  enum class Ask {
    Count,            // count = how many items
    Describe,         // facts (role, name, description, states, defaultAction) and place of `item`
    Select,           // result = accSelect's answer for `item` and `flags` (SELFLAG_*)
    DoDefaultAction,  // result: S_OK once the action is posted
    Focused,          // count = the item the control's focus is on, 0 none
    Selected,         // items = the selected items
    HitTest,          // count = the item under `point` (window client coordinates), 0 none
  };
  Ask ask = Ask::Count;
  long item = 0;
  long flags = 0;
  POINT point{};
  long count = 0;
  AccessibleFacts facts;
  RECT place{};  // in the window's client coordinates
  std::vector<long> items;
  long result = 0;  // an HRESULT
};

// The facts of a control: its class's answer completed by the core. A class
// that does not answer is shown as static text when it has a caption of its
// own, and not at all otherwise (a picture, a page): role 0.
[[nodiscard]] AccessibleFacts describeControl(ControlRef control) noexcept;

// The child id clients know the control by (1, 2, ... in the order controls
// were first seen); 0 for no control.
[[nodiscard]] long accessibleChildId(ControlRef control) noexcept;

// Drops what the table keeps of a control being destroyed (its id and given
// name); a client asking by the old id then finds nothing.
void forgetAccessible(ControlRef control) noexcept;

// Gives the control a name of the program's choosing, which replaces what
// its class says (a button that shows only a picture); null or empty removes it.
void setAccessibleName(ControlRef control, const wchar_t* name) noexcept;

// Whether any client listens for the event (so a control need not work out
// what it would tell).
[[nodiscard]] bool accessibleEventWanted(DWORD event) noexcept;

// Tells listening clients about a change of an item of a control with items
// (EVENT_OBJECT_SELECTION, SELECTIONADD, SELECTIONREMOVE, SELECTIONWITHIN,
// FOCUS, STATECHANGE, REORDER). The event names the control's own object by
// its child id, used as the object id (WM_GETOBJECT with that id answers the
// control's object), and the item by its number; item 0 is the object itself.
void notifyAccessibleItem(DWORD event, ControlRef control, long item) noexcept;

// Tells listening clients about a change of the control (EVENT_OBJECT_FOCUS,
// EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_NAMECHANGE,
// EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE). Any thread may call it.
void notifyAccessible(DWORD event, ControlRef control) noexcept;
// The same event for every described control of a subtree (the control and
// its descendants), as when a page slides into view or out of it.
void notifyAccessibleTree(DWORD event, ControlRef root) noexcept;

// The window's answer to WM_GETOBJECT: for OBJID_CLIENT the window's
// accessible object handed over with LresultFromObject, for the child id of
// one of its controls with items that control's object (the object id its
// item events carry); 0 for anything else (the system then answers with its
// own objects) or when the system's accessibility library is not there.
[[nodiscard]] LRESULT answerGetObject(HostWindow& host, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace engine
