// The base class: its method table.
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
#include "engine/core/ControlAttributes.h"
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

// ---- Method table ----

namespace base {

// Builds the single constant table of function pointers that drives the base control, and hands
// out a reference to it. The three object slots take an object pointer, while the two local entry
// functions take a control reference, resolve it with Control::fromRef and answer 0 when it names
// no control. Other Control members enter the table through MethodThunk, and the event slots use
// one onEvent instance per message constant. Callers depend on slot positions, so the compile-time
// checks after the table pin its layout. The table is constexpr: nothing fills it at run time, and
// threads can read it without a lock.
void release(void* object) noexcept { releaseObject<Control>(object); }

intptr_t clone(void* object) noexcept { return cloneObject<Control>(object); }

// Goes from the object's address back to its reference, the opposite direction to
// Control::fromRef; a null object gives 0, which is also the value for no reference.
intptr_t self(void* object) noexcept { return object ? static_cast<Control*>(object)->ref : 0; }

// The base step takes no action and answers 0 for every message, so the slot is filled and can be
// called without a null test.
LRESULT preMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

// Also a constant 0. Control::setFontMessage calls this slot for WM_SETFONT after it has stored
// the font, so with this entry nothing further happens there.
LRESULT handleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

}  // namespace base

namespace {

// Written by hand instead of through the thunk: the reference is resolved on each call, so a
// message for a control that no longer resolves ends here with 0 and touches no object.
LRESULT processMessageEntry(ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Control* c = Control::fromRef(ref);
  return c ? c->processMessage(message, wParam, lParam) : 0;
}

ControlRef createControlEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, int type,
                              const char* className, const CreateOptions& options) noexcept {
  // The control object must already exist and be registered: this entry resolves it and creates
  // nothing when ref is dead. The 0 answered then is the empty reference.
  Control* c = Control::fromRef(ref);
  return c ? c->createControl(parent, x, y, w, h, type, className, options) : 0;
}

// Keeps the slot callable but leaves the rectangle as the caller set it, so a caller must
// initialise it before the call.
void focusRectEntry(ControlRef, RectF*) noexcept {}

// Member is a template argument, so each member gets its own static function whose address is a
// constant. That is what lets the table below be constexpr.
template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

// Designated initialisers must follow the declaration order of ControlMethods, and a slot left out
// would silently become null. A new method therefore needs an entry here as well as in the struct,
// and inserting one in the middle moves every later slot.
constexpr ControlMethods kControlMethods = {
    .object = {&base::release, &base::clone, &base::self},
    .onDestroy = thunk<&Control::onEvent<WM_DESTROY>>,
    .onSize = thunk<&Control::onEvent<WM_SIZE>>,
    .onShow = thunk<&Control::onEvent<WM_SHOWWINDOW>>,
    .onHide = thunk<&Control::onEvent<XM_HIDE>>,
    .onLButtonDown = thunk<&Control::onEvent<WM_LBUTTONDOWN>>,
    .onLButtonUp = thunk<&Control::onEvent<WM_LBUTTONUP>>,
    .onRButtonDown = thunk<&Control::onEvent<WM_RBUTTONDOWN>>,
    .onRButtonUp = thunk<&Control::onEvent<WM_RBUTTONUP>>,
    .onMouseMove = thunk<&Control::onEvent<WM_MOUSEMOVE>>,
    .onLButtonDblClk = thunk<&Control::onEvent<WM_LBUTTONDBLCLK>>,
    .onKeyDown = thunk<&Control::onEvent<WM_KEYDOWN>>,
    .onKeyUp = thunk<&Control::onEvent<WM_KEYUP>>,
    .onMouseWheel = thunk<&Control::onEvent<WM_MOUSEWHEEL>>,
    .onChar = thunk<&Control::onEvent<WM_CHAR>>,
    .processMessage = &processMessageEntry,
    .preMessage = &base::preMessage,
    .handleMessage = &base::handleMessage,
    .createControl = &createControlEntry,
    .transitionTick = &transitionTick,
    .createFromAttributes = &createFromAttributesEntry,
    .attachToParent = thunk<&Control::attachToParent>,
    .afterAttach = thunk<&Control::afterAttach>,
    .windowHandle = thunk<&Control::windowHandle>,
    .handle = thunk<&Control::handle>,
    .parent = thunk<&Control::parentRef>,
    .setParent = thunk<&Control::setParent>,
    .sendMessage = thunk<&Control::sendMessage>,
    .postMessage = thunk<&Control::postMessage>,
    .isValid = thunk<&Control::isValid>,
    .destroy = thunk<&Control::destroy>,
    .setZOrder = thunk<&Control::setZOrder>,
    .setFocus = thunk<&Control::setFocus>,
    .killFocus = thunk<&Control::killFocus>,
    .hasFocus = thunk<&Control::hasFocus>,
    .focusable = thunk<&Control::focusable>,
    .tabStop = thunk<&Control::tabStop>,
    .tabIndex = thunk<&Control::tabIndex>,
    .redraw = thunk<&Control::redraw>,
    .redrawRect = thunk<&Control::redrawRect>,
    .update = thunk<&Control::update>,
    .visible = thunk<&Control::visible>,
    .move = thunk<&Control::move>,
    .left = thunk<&Control::left>,
    .top = thunk<&Control::top>,
    .width = thunk<&Control::width>,
    .height = thunk<&Control::height>,
    .rect = thunk<&Control::rect>,
    .setTooltip = thunk<&Control::setTooltip>,
    .title = thunk<&Control::title>,
    .showTooltip = thunk<&Control::showTooltip>,
    .showTooltipEx = thunk<&Control::showTooltipEx>,
    .setTimerProc = thunk<&Control::setTimerProc>,
    .setCursors = thunk<&Control::setCursors>,
    .alpha = thunk<&Control::alpha>,
    .setAlpha = thunk<&Control::setAlpha>,
    .alphaHitTest = thunk<&Control::alphaHitTest>,
    .transitionFrames = thunk<&Control::transitionFrames>,
    .transitionInterval = thunk<&Control::transitionInterval>,
    .transitionFrame = thunk<&Control::transitionFrame>,
    .easing = thunk<&Control::easing>,
    .disabled = thunk<&Control::disabled>,
    .drawTabStop = thunk<&Control::drawTabStop>,
    .focusRect = &focusRectEntry,
    .redrawEnabled = thunk<&Control::redrawEnabled>,
    .bind = thunk<&Control::bind>,
    .unbind = thunk<&Control::unbind>,
    .hostValue = thunk<&Control::hostValue>,
    .reservedA = thunk<&Control::reservedA>,
    .anchor = thunk<&Control::anchor>,
    .fontName = thunk<&Control::fontName>,
    .fontNameWide = thunk<&Control::fontNameWide>,
    .fontStyle = thunk<&Control::fontStyle>,
    .fontSize = thunk<&Control::fontSize>,
    .font = thunk<&Control::font>,
    .className = thunk<&Control::className>,
    .mouseTrack = thunk<&Control::mouseTrack>,
    .popupMenu = &controlPopupMenu,
    .setTimer = thunk<&Control::setTimer>,
    .textRenderingHint = thunk<&Control::textRenderingHint>,
    .hostTheme = thunk<&Control::hostTheme>,
    .reservedB = thunk<&Control::reservedB>,
    .reservedC = thunk<&Control::reservedC>,
    .onSetFocus = thunk<&Control::onEvent<WM_SETFOCUS>>,
    .onKillFocus = thunk<&Control::onEvent<WM_KILLFOCUS>>,
    .onMouseEnter = thunk<&Control::onEvent<XM_MOUSEENTER>>,
    .onMouseLeave = thunk<&Control::onEvent<XM_MOUSELEAVE>>,
    .onClick = thunk<&Control::onEvent<XM_CLICK>>,
    .onDropFiles = thunk<&Control::onEvent<kEventDropFiles>>,
};

// The shared order is part of every class's contract.
constexpr size_t kSlot = sizeof(void*);
// These checks count in pointers, so they hold for 32-bit and 64-bit builds alike: slot 16 lies at
// byte 64 with 4-byte pointers and at byte 128 with 8-byte ones.
static_assert(offsetof(ControlMethods, object) == 0);
// The object member takes three pointers (release, clone, self), so the first event slot is number
// 3 and not 1.
static_assert(offsetof(ControlMethods, onDestroy) == 3 * kSlot);
static_assert(offsetof(ControlMethods, onChar) == 16 * kSlot);
static_assert(offsetof(ControlMethods, processMessage) == 17 * kSlot);
static_assert(offsetof(ControlMethods, handleMessage) == 19 * kSlot);
// Checking several points along the table narrows down a mistake: if this one holds and the next
// fails, the shift lies between createControl and attachToParent.
static_assert(offsetof(ControlMethods, createControl) == 20 * kSlot);
static_assert(offsetof(ControlMethods, attachToParent) == 23 * kSlot);
static_assert(offsetof(ControlMethods, sendMessage) == 29 * kSlot);
static_assert(offsetof(ControlMethods, destroy) == 32 * kSlot);
static_assert(offsetof(ControlMethods, visible) == 43 * kSlot);
static_assert(offsetof(ControlMethods, focusRect) == 65 * kSlot);
static_assert(offsetof(ControlMethods, anchor) == 71 * kSlot);
static_assert(offsetof(ControlMethods, hostTheme) == 82 * kSlot);
static_assert(offsetof(ControlMethods, onSetFocus) == 85 * kSlot);
static_assert(offsetof(ControlMethods, onDropFiles) == 90 * kSlot);
// The last slot is number 90, so 91 pointers in total also rules out anything added after
// onDropFiles.
static_assert(sizeof(ControlMethods) == 91 * kSlot);

}  // namespace

// The reference stays valid for the whole run, because the table has static storage; callers need
// not copy or free it.
const ControlMethods& controlMethods() noexcept { return kControlMethods; }

}  // namespace engine
