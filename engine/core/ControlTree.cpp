// The base class: the child tree, z-order and the tab order.
#include "engine/core/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/Composition.h"
#include "engine/core/ControlParts.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/PopupMenu.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace control_parts;

namespace {

// The first and last child slots of the container a control lives in: its
// parent control, or the host window for top-level controls.
struct ChildLinks {
  ControlRef* first = nullptr;
  ControlRef* last = nullptr;
  explicit operator bool() const noexcept { return first && last; }
};

// A parent that is set but no longer live gives empty links; the host window is not tried in its
// place. Callers therefore test the result before writing through the pointers, which point into
// the container object itself.
ChildLinks childLinksOf(ControlRef parentRef, ControlRef hostRef) noexcept {
  if (parentRef) {
    Control* p = Control::fromRef(parentRef);
    if (!p) return {};
    return {&p->firstChild, &p->lastChild};
  }
  HostWindow* host = HostWindow::fromRef(hostRef);
  if (!host) return {};
  return {&host->firstChild, &host->lastChild};
}

// Links `c` into a container's list right before `before` (0 = at the end).
void insertBefore(Control& c, const ChildLinks& links, ControlRef before) noexcept {
  // A `before` that is 0 or names a dead control counts as the end of the list. Example: putting C
  // before B in A, B finds A as the previous control, then sets A.next = C, C.prev = A, C.next = B
  // and B.prev = C.
  Control* next = Control::fromRef(before);
  ControlRef prevRef = next ? next->prevSibling : *links.last;
  Control* prev = Control::fromRef(prevRef);
  c.prevSibling = prev ? prevRef : 0;
  c.nextSibling = next ? before : 0;
  if (prev) {
    prev->nextSibling = c.ref;
  } else {
    *links.first = c.ref;
  }
  if (next) {
    next->prevSibling = c.ref;
  } else {
    *links.last = c.ref;
  }
}

void insertAfter(Control& c, const ChildLinks& links, ControlRef after) noexcept {
  Control* prev = Control::fromRef(after);
  // The last control has nextSibling 0, and so has the request when `after` is dead; both end up
  // as an append.
  insertBefore(c, links, prev ? prev->nextSibling : 0);
}

}  // namespace

// ---- Tree ----

void Control::unlink() noexcept {
  // The container's end slots change only where they name this control. A control that is in no
  // list, with both siblings 0, therefore leaves its container's list untouched. `parent` keeps
  // its value, so the caller can still find the old container.
  ChildLinks links = childLinksOf(parent, host);
  Control* prev = fromRef(prevSibling);
  Control* next = fromRef(nextSibling);
  if (prev) {
    prev->nextSibling = nextSibling;
  } else if (links && *links.first == ref) {
    *links.first = nextSibling;
  }
  if (next) {
    next->prevSibling = prevSibling;
  } else if (links && *links.last == ref) {
    *links.last = prevSibling;
  }
  prevSibling = 0;
  nextSibling = 0;
}

// Container 0 means the host window. The control must already be out of any list, because the old
// neighbours are not mended here. When the container cannot be found, `parent` and the links stay
// as they are.
void Control::appendTo(ControlRef container) noexcept {
  ChildLinks links = childLinksOf(container, host);
  if (!links) return;
  parent = container;
  insertBefore(*this, links, 0);
}

void Control::setParent(intptr_t newParent, bool updateNow) noexcept {
  // A window handle or 0 names the window itself.
  const ControlRef target = fromRef(newParent) ? newParent : 0;
  // Nothing happens for the current parent, not even the update that `updateNow` asks for.
  if (target == parent) return;
  // Must come before appendTo: unlink finds the old container through `parent`, which appendTo
  // overwrites.
  unlink();
  appendTo(target);

  // The absolute rectangles follow the new ancestors.
  HostWindow* hostObject = hostWindow();
  // Kept so that the children can be told the distance moved: absLeft going from 30 to 50 sends
  // them 20.
  const int oldLeft = absLeft;
  const int oldTop = absTop;
  placeAbsolute(hostObject);
  if (created && (absLeft != oldLeft || absTop != oldTop)) {
    for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
      dispatchToControl(child, XM_PARENTMOVED, static_cast<WPARAM>(absLeft - oldLeft),
                        static_cast<LPARAM>(absTop - oldTop));
    }
  }
  if (updateNow) update();
}

void Control::setZOrder(ZOrder position) noexcept {
  const int p = static_cast<int>(position);
  // Checked before unlinking, since a position that matches no case below would leave the control
  // in no list at all.
  if (p < 1 || p > 6) return;
  ChildLinks links = childLinksOf(parent, host);
  if (!links) return;
  // unlink clears both sibling fields, so the two "toward" moves need the old neighbours saved
  // here.
  const ControlRef oldPrev = prevSibling;
  const ControlRef oldNext = nextSibling;
  unlink();
  // From here on the end slots describe the list without this control. Moving C toward the first
  // in A, B, C, D puts it before its old neighbour B and gives A, C, B, D.
  switch (position) {
    case ZOrder::First:
      insertBefore(*this, links, *links.first);
      break;
    case ZOrder::Last:
      insertBefore(*this, links, 0);
      break;
    case ZOrder::TowardFirst:
      insertBefore(*this, links, fromRef(oldPrev) ? oldPrev : *links.first);
      break;
    case ZOrder::TowardLast:
      if (fromRef(oldNext)) {
        insertAfter(*this, links, oldNext);
      } else {
        insertBefore(*this, links, 0);
      }
      break;
    case ZOrder::AfterFirst:
      if (*links.first) {
        insertAfter(*this, links, *links.first);
      } else {
        insertBefore(*this, links, 0);
      }
      break;
    case ZOrder::BeforeLast:
      // With no other control in the container the slot is 0, and insertBefore then appends, which
      // is right for an only child.
      insertBefore(*this, links, *links.last);
      break;
  }
  update();
}

// ---- Tab order ----

void Control::removeFromTabOrder() noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return;
  if (hostObject->firstTabControl == ref) {
    hostObject->firstTabControl = nextInTabOrder;
  } else {
    // The tab order is linked forwards only, so the entry before this one has to be searched for
    // from the head.
    for (Control* c = fromRef(hostObject->firstTabControl); c; c = fromRef(c->nextInTabOrder)) {
      if (c->nextInTabOrder == ref) {
        c->nextInTabOrder = nextInTabOrder;
        break;
      }
    }
  }
  nextInTabOrder = 0;
}

void Control::insertIntoTabOrder() noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return;
  Control* entry = fromRef(hostObject->firstTabControl);
  if (!entry) {
    hostObject->firstTabControl = ref;
    nextInTabOrder = 0;
    return;
  }
  // The first entry stays first; among equal indexes the older control leads.
  for (;;) {
    // Example: with indexes 1, 3, 3, 5 in the list, a new 3 passes both older ones and lands
    // before the 5. The control must not be in the list already; no check is made for that.
    Control* following = fromRef(entry->nextInTabOrder);
    if (!following || following->tabIndexValue > tabIndexValue) {
      nextInTabOrder = following ? entry->nextInTabOrder : 0;
      entry->nextInTabOrder = ref;
      return;
    }
    entry = following;
  }
}

int Control::tabIndex(std::optional<int> value) noexcept {
  if (value) {
    tabIndexValue = *value;
    // Taken out first, because insertIntoTabOrder would otherwise link the same control a second
    // time.
    removeFromTabOrder();
    insertIntoTabOrder();
  }
  return tabIndexValue;
}

int Control::tabStop(std::optional<int> value) noexcept {
  return storeIf(tabStopFlag, value);
}

}  // namespace engine
