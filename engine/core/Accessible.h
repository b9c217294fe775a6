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

// Tells listening clients about a change of the control (EVENT_OBJECT_FOCUS,
// EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_NAMECHANGE,
// EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE). Any thread may call it.
void notifyAccessible(DWORD event, ControlRef control) noexcept;
// The same event for every described control of a subtree (the control and
// its descendants), as when a page slides into view or out of it.
void notifyAccessibleTree(DWORD event, ControlRef root) noexcept;

// The window's answer to WM_GETOBJECT: for OBJID_CLIENT the window's
// accessible object handed over with LresultFromObject; 0 for anything else
// (the system then answers with its own objects) or when the system's
// accessibility library is not there.
[[nodiscard]] LRESULT answerGetObject(HostWindow& host, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace engine
