#pragma once
// The base class of every control: its record, its method table, creation,
// the child tree, events and destruction.
//
// Controls are windowless and named by ControlRef (see ControlRef.h). Every
// operation that is reached through a reference yields 0 when the reference
// no longer names a live control, so a program may keep references to
// destroyed controls.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <type_traits>

#include "engine/core/ControlClassRegistry.h"
#include "engine/core/ControlRef.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/Geometry.h"
#include "engine/services/ObjectHeader.h"
#include "engine/services/OwnedHandle.h"

namespace Gdiplus {
class GpFont;
class GpGraphics;
}  // namespace Gdiplus

namespace engine {

struct HostWindow;
struct ControlMethods;

// State bits of Control::state.
namespace ControlState {
inline constexpr uint32_t Disabled = 0x1;
inline constexpr uint32_t Focused = 0x4;
inline constexpr uint32_t Pressed = 0x8;
inline constexpr uint32_t Hover = 0x80;
inline constexpr uint32_t Transition = 0x4000;
inline constexpr uint32_t Hidden = 0x8000;
inline constexpr uint32_t CanFocus = 0x100000;
}  // namespace ControlState

// Anchor bits of Control::anchorFlags.
namespace Anchor {
inline constexpr uint32_t Left = 1;
inline constexpr uint32_t Top = 2;
inline constexpr uint32_t Right = 4;
inline constexpr uint32_t Bottom = 8;
}  // namespace Anchor

// setZOrder positions.
enum class ZOrder : int {
  First = 1,
  Last = 2,
  TowardFirst = 3,
  TowardLast = 4,
  AfterFirst = 5,
  BeforeLast = 6,
};

// What an event routine is registered with: the routine and the user value
// as it was at registration.
using EventRecord = Callback;

// Registers `routine` under `eventNumber` in an events table, replacing (and
// freeing) any record stored there. 1 when stored, 0 without a table.
int registerEvent(void* table, int eventNumber, const void* routine, intptr_t userValue) noexcept;
// Calls the routine registered for `eventNumber` with the fifteen argument
// slots: `first` (a control reference or a window handle) and `args`, led by
// a pointer to a copy of the user value when that is not 0. The routine's
// result; 0 when nothing (or nothing executable) is registered.
intptr_t raiseEventIn(void* table, int eventNumber, intptr_t first, std::initializer_list<intptr_t> args) noexcept;

// Frees the records of an events table and the table itself; clears `table`.
void destroyEventTable(void*& table) noexcept;

// What the record's owning fields free with. A control's texts live on the
// process heap; its font is its own unless it is the engine's default font.
struct HeapTextFree {
  void operator()(char* text) const noexcept;
};
struct ControlFontFree {
  void operator()(Gdiplus::GpFont* font) const noexcept;
};
struct EventTableFree {
  void operator()(void* table) const noexcept;
};
using HeapText = Owned<char*, HeapTextFree>;
using ControlFont = Owned<Gdiplus::GpFont*, ControlFontFree>;
using EventTable = Owned<void*, EventTableFree>;

// The optional positional arguments of createControl.
struct CreateOptions {
  int visible = 1;
  int focusable = 1;
  int mouseTrack = 1;
  int tabStop = 1;
  int tabIndex = 0;
  int drawTabStop = 1;
  std::optional<int> cursorId;       // system cursor identifier (IDC_*)
  std::optional<int> pressCursorId;  // missing: the normal cursor
  int transitionInterval = 0;
  int transitionFrames = 0;
  int easing = 1;
};

// The class of a control's record, for checked downcasts: a record type
// names its class in `kClass`, whose `base` is the class it derives from.
// Forms of a class (tables copied from the class's and changed) share it.
struct ControlClassInfo {
  const char* name;
  const ControlClassInfo* base;
};

// The fields that own something own it by type (HeapText, ControlFont,
// OwnedGraphics, OwnedDc, OwnedHbitmap, EventTable), each the size of the
// handle it holds, so the fixed field order and sizes stay. They are freed on
// one path, releaseResources: when the control is destroyed, and from the
// destructor for a record that never was (the DC before its bitmap).
struct Control {
  static const ControlClassInfo kClass;
  static constexpr RefKind kRefKind = RefKind::Control;
  using Methods = ControlMethods;

  Control() noexcept = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  ~Control();

  ObjectHeader header{};  // a bare object has no method table until adopted
  // Kept, like the table, when the control is destroyed (its other fields are
  // zeroed): the record's class, and the reference its release retires.
  const ControlClassInfo* recordClass = &kClass;
  ControlRef slotRef = 0;

  int created = 0;
  HWND hwnd = nullptr;
  ControlRef ref = 0;
  ControlRef host = 0;
  ControlRef parent = 0;
  Control* selfPtr = nullptr;
  int drawsOwnDisabled = 0;
  void* bits = nullptr;  // the pixels of memBitmap (not owned)
  OwnedGraphics graphics;
  int typeNumber = 0;
  int id = 0;
  HCURSOR cursor = nullptr;
  uint32_t state = 0;
  int tabStopFlag = 0;
  int tabIndexValue = 0;
  int redrawFlag = 0;
  int alphaValue = 0;
  HeapText titleText;
  HeapText tooltipText;
  double transitionProgress = 0.0;
  int w = 0;
  int h = 0;
  ControlRef prevSibling = 0;
  ControlRef nextSibling = 0;
  int drawTabStopFlag = 0;
  int transitionIntervalMs = 0;
  int transitionFrameCount = 0;
  int transitionFrameIndex = 0;
  int easingType = 0;
  ControlRef firstChild = 0;
  ControlRef lastChild = 0;
  int hostValueField = 0;
  int alphaHitFlag = 0;
  HCURSOR pressCursorHandle = nullptr;
  int mouseTrackFlag = 0;
  OwnedDc memDC;
  OwnedHbitmap memBitmap;
  uint32_t anchorFlags = 0;
  HeapText classNameText;
  ControlFont fontHandle;
  OwnedDc snapshotDC;
  OwnedHbitmap snapshotBitmap;
  ControlRef nextInTabOrder = 0;
  int libraryOwned = 0;
  EventTable events;
  int x = 0;
  int y = 0;
  int right = 0;
  int bottom = 0;
  RectF dirty;
  int anchorLeft = 0;
  int anchorTop = 0;
  int anchorRight = 0;
  int anchorBottom = 0;
  int absLeft = 0;
  int absTop = 0;
  int absRight = 0;
  int absBottom = 0;
  // 1 while a paint was put off because no part of the control was in view;
  // the control is drawn whole when it is next composed (Paint.h).
  int paintDeferred = 0;
  // A GDI+ bitmap over memBitmap's pixels, which `graphics` draws on when
  // it could be made (Control::makeSurface); it goes before the surface.
  gp::UniqueBitmap surfacePixels;

  // ---- Looking objects up ----

  // The live control `ref` names, or nullptr.
  [[nodiscard]] static Control* fromRef(ControlRef ref) noexcept;
  // True when the record is of class `info` or of a class derived from it.
  [[nodiscard]] bool isA(const ControlClassInfo& info) const noexcept;
  [[nodiscard]] const ControlMethods& methods() const noexcept;
  // The host window this control belongs to, or nullptr.
  [[nodiscard]] HostWindow* hostWindow() const noexcept;

  // ---- Operations, in method-table order ----

  // Event registrations: 1 when registered, 0 when the control has no events table.
  template <int EventNumber>
  int onEvent(const void* routine, intptr_t userValue) noexcept {
    return registerEvent(events, EventNumber, routine, userValue);
  }

  // The message pipeline: class hook, bookkeeping, events, class handler.
  LRESULT processMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // `ref`, or 0 when `parent` is unusable (not an engine window, or a
  // control whose window is gone).
  ControlRef createControl(intptr_t parentArg, int x0, int y0, int width, int height, int type,
                           const char* className, const CreateOptions& options) noexcept;
  void anchorContainer(RECT& container, POINT& origin) noexcept;
  void placeAbsolute(const HostWindow* hostObject) noexcept;
  void attachToParent(ControlRef hostRef, int type, int width, int height, ControlRef parentRef,
                      int textRenderingHint) noexcept;
  void afterAttach() noexcept {}
  [[nodiscard]] HWND windowHandle() const noexcept { return hwnd; }
  [[nodiscard]] ControlRef handle() const noexcept { return ref; }
  [[nodiscard]] ControlRef parentRef() const noexcept { return parent; }
  // `newParent` is a control reference, or a window handle / 0 for the window itself.
  void setParent(intptr_t newParent, bool update) noexcept;
  // Runs on the window's thread; the control's answer (0 when it cannot be delivered).
  LRESULT sendMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // 1 when posted.
  int postMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  [[nodiscard]] int isValid() const noexcept { return ref != 0 && created != 0; }
  void destroy() noexcept;
  void setZOrder(ZOrder position) noexcept;
  LRESULT setFocus() noexcept;
  LRESULT killFocus() noexcept;
  [[nodiscard]] int hasFocus() const noexcept { return (state & ControlState::Focused) ? 1 : 0; }
  int focusable(std::optional<int> value) noexcept;
  int tabStop(std::optional<int> value) noexcept;
  int tabIndex(std::optional<int> value) noexcept;
  void redraw() noexcept;
  void redrawRect(const RectF& area) noexcept;
  void update() noexcept;
  int visible(std::optional<int> value) noexcept;
  // 1 when something changed and was delivered.
  int move(std::optional<int> newX, std::optional<int> newY, std::optional<int> newW, std::optional<int> newH,
           bool throughHost) noexcept;
  int left(std::optional<int> value) noexcept;
  int top(std::optional<int> value) noexcept;
  int width(std::optional<int> value) noexcept;
  int height(std::optional<int> value) noexcept;
  RectF rect(std::optional<RectF> value) noexcept;
  void setTooltip(const char* text) noexcept;
  // The current title (owned by the control); "" stays "" and null means none.
  const char* title(std::optional<const char*> text) noexcept;
  void showTooltip(const char* text, HICON icon) noexcept;
  void showTooltipEx(const char* text, const char* tipTitle, HICON icon) noexcept;
  int setTimerProc(int intervalMs, TIMERPROC routine, bool useMessage) noexcept;
  void setCursors(intptr_t normal, bool normalIsHandle, std::optional<intptr_t> press, bool pressIsHandle) noexcept;
  int alpha(std::optional<int> value) noexcept;
  void setAlpha(int value, bool redrawNow, bool descendants) noexcept;
  int alphaHitTest(std::optional<int> value) noexcept;
  int transitionFrames(std::optional<int> frames, std::optional<int> intervalMs) noexcept;
  int transitionInterval(std::optional<int> value) noexcept;
  [[nodiscard]] int transitionFrame() const noexcept { return transitionFrameIndex; }
  int easing(std::optional<int> value) noexcept;
  int disabled(std::optional<int> value) noexcept;
  int drawTabStop(std::optional<int> value) noexcept;
  int redrawEnabled(std::optional<int> value) noexcept;
  int bind(intptr_t nativeObject) noexcept;
  int unbind() noexcept;
  void hostValue(int value) noexcept;
  void reservedA() noexcept {}
  void anchor(bool anchorLeftSide, bool anchorTopSide, bool anchorRightSide, bool anchorBottomSide) noexcept;
  // Family names are returned in a per-thread buffer valid until the next call.
  const char* fontName(std::optional<const char*> name) noexcept;
  const wchar_t* fontNameWide(std::optional<const wchar_t*> name) noexcept;
  int fontStyle(std::optional<int> style) noexcept;
  int fontSize(std::optional<int> size) noexcept;
  Gdiplus::GpFont* font(std::optional<Gdiplus::GpFont*> value) noexcept;
  const char* className(std::optional<const char*> name) noexcept;
  int mouseTrack(std::optional<int> value) noexcept;
  int setTimer(int intervalMs) noexcept;
  int textRenderingHint(std::optional<int> hint) noexcept;
  [[nodiscard]] intptr_t hostTheme() const noexcept;
  void reservedB() noexcept {}
  void reservedC() noexcept {}

  // The release hook of the recipe: frees what the record owns beyond what
  // its field types free themselves. Called by releaseObject<T> after
  // WM_DESTROY, so also for an object that was never created. A class that
  // needs one declares its own (found through the record type T).
  void destroyMembers() noexcept {}

  // ---- Engine internals shared with the host window ----

  intptr_t raiseEvent(int eventNumber, std::initializer_list<intptr_t> args) noexcept;
  // Destroys a sibling list depth first: library-made controls are also freed.
  static void destroyChildList(ControlRef first) noexcept;
  // Removes the control from its container's child list (links both ways).
  void unlink() noexcept;
  // A control made out of view has a 1 x 1 surface until it is first drawn:
  // this gives it the surface of its size (nothing for any other control).
  void makeDeferredSurface() noexcept;
  // True while the control still has the 1 x 1 surface it was made with:
  // nothing of it has been drawn yet.
  [[nodiscard]] bool surfaceStillDeferred() const noexcept;

 private:
  // The engine's bookkeeping of a message, one named step per message.
  LRESULT runBookkeeping(UINT message, WPARAM wParam, LPARAM lParam, bool& done) noexcept;
  LRESULT pointerEventStep(UINT message, LPARAM lParam, bool& done) noexcept;
  LRESULT pressStep(LPARAM lParam, bool& done) noexcept;
  LRESULT releaseStep(LPARAM lParam, bool& done) noexcept;
  LRESULT mouseEnterStep() noexcept;
  LRESULT mouseLeaveStep() noexcept;
  LRESULT keyEventStep(UINT message, WPARAM key, bool& done) noexcept;
  LRESULT charEventStep(WPARAM character, LPARAM lParam, bool& done) noexcept;
  LRESULT setFocusStep(WPARAM cause, bool& done) noexcept;
  LRESULT killFocusStep() noexcept;
  LRESULT showStep() noexcept;
  LRESULT hideStep() noexcept;
  LRESULT dropFilesStep(LPARAM lParam) noexcept;
  LRESULT paintStep(bool& done) noexcept;
  LRESULT enableChangedStep(WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT parentResizedStep(WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT parentMovedStep(WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT onDestroyMessage() noexcept;
  LRESULT onMoveOrSize(UINT message, const RectF* target) noexcept;
  LRESULT onSetFocusMessage(WPARAM cause) noexcept;
  void dropFocusCaptureHover(bool dropHover, bool sendLeave) noexcept;
  void applyAnchoring() noexcept;
  void setFontMessage(Gdiplus::GpFont* newFont, bool repaint) noexcept;
  void appendTo(ControlRef container) noexcept;
  void insertIntoTabOrder() noexcept;
  void removeFromTabOrder() noexcept;
  void makeSurface(int width, int height, int textRenderingHint) noexcept;
  void releaseResources() noexcept;
};

// The method table shared by all control classes. A class overrides entries
// of its copy and appends its own entries after onDropFiles.
struct ControlMethods {
  ObjectMethods object;  // release (destroyMembers and free), clone, self
  using EventRegistration = int (*)(ControlRef, const void* routine, intptr_t userValue) noexcept;
  EventRegistration onDestroy, onSize, onShow, onHide, onLButtonDown, onLButtonUp, onRButtonDown, onRButtonUp,
      onMouseMove, onLButtonDblClk, onKeyDown, onKeyUp, onMouseWheel, onChar;
  LRESULT (*processMessage)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  // Class hook: sees each message first; non-zero swallows it.
  LRESULT (*preMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
  // The class's own handler.
  LRESULT (*handleMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
  ControlRef (*createControl)(ControlRef, intptr_t parent, int x, int y, int w, int h, int type,
                              const char* className, const CreateOptions&) noexcept;
  TIMERPROC transitionTick;
  // Creation from attribute lists (engine/core/ControlAttributes.h): the
  // window handle, 0 when nothing was created.
  HWND (*createFromAttributes)(ControlRef, HWND window, ControlRef host, ControlRef parent, int type,
                               const char* names, const char* values, const char* className) noexcept;
  void (*attachToParent)(ControlRef, ControlRef host, int type, int w, int h, ControlRef parent, int hint) noexcept;
  void (*afterAttach)(ControlRef) noexcept;
  HWND (*windowHandle)(ControlRef) noexcept;
  ControlRef (*handle)(ControlRef) noexcept;
  ControlRef (*parent)(ControlRef) noexcept;
  void (*setParent)(ControlRef, intptr_t newParent, bool update) noexcept;
  LRESULT (*sendMessage)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  int (*postMessage)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  int (*isValid)(ControlRef) noexcept;
  void (*destroy)(ControlRef) noexcept;
  void (*setZOrder)(ControlRef, ZOrder) noexcept;
  LRESULT (*setFocus)(ControlRef) noexcept;
  LRESULT (*killFocus)(ControlRef) noexcept;
  int (*hasFocus)(ControlRef) noexcept;
  int (*focusable)(ControlRef, std::optional<int>) noexcept;
  int (*tabStop)(ControlRef, std::optional<int>) noexcept;
  int (*tabIndex)(ControlRef, std::optional<int>) noexcept;
  void (*redraw)(ControlRef) noexcept;
  void (*redrawRect)(ControlRef, const RectF&) noexcept;
  void (*update)(ControlRef) noexcept;
  int (*visible)(ControlRef, std::optional<int>) noexcept;
  int (*move)(ControlRef, std::optional<int>, std::optional<int>, std::optional<int>, std::optional<int>,
              bool throughHost) noexcept;
  int (*left)(ControlRef, std::optional<int>) noexcept;
  int (*top)(ControlRef, std::optional<int>) noexcept;
  int (*width)(ControlRef, std::optional<int>) noexcept;
  int (*height)(ControlRef, std::optional<int>) noexcept;
  RectF (*rect)(ControlRef, std::optional<RectF>) noexcept;
  void (*setTooltip)(ControlRef, const char*) noexcept;
  const char* (*title)(ControlRef, std::optional<const char*>) noexcept;
  void (*showTooltip)(ControlRef, const char*, HICON) noexcept;
  void (*showTooltipEx)(ControlRef, const char*, const char*, HICON) noexcept;
  int (*setTimerProc)(ControlRef, int, TIMERPROC, bool) noexcept;
  void (*setCursors)(ControlRef, intptr_t, bool, std::optional<intptr_t>, bool) noexcept;
  int (*alpha)(ControlRef, std::optional<int>) noexcept;
  void (*setAlpha)(ControlRef, int, bool, bool) noexcept;
  int (*alphaHitTest)(ControlRef, std::optional<int>) noexcept;
  int (*transitionFrames)(ControlRef, std::optional<int>, std::optional<int>) noexcept;
  int (*transitionInterval)(ControlRef, std::optional<int>) noexcept;
  int (*transitionFrame)(ControlRef) noexcept;
  int (*easing)(ControlRef, std::optional<int>) noexcept;
  int (*disabled)(ControlRef, std::optional<int>) noexcept;
  int (*drawTabStop)(ControlRef, std::optional<int>) noexcept;
  // Hook adjusting the focus frame's rectangle (base: unchanged).
  void (*focusRect)(ControlRef, RectF*) noexcept;
  int (*redrawEnabled)(ControlRef, std::optional<int>) noexcept;
  int (*bind)(ControlRef, intptr_t) noexcept;
  int (*unbind)(ControlRef) noexcept;
  void (*hostValue)(ControlRef, int) noexcept;
  void (*reservedA)(ControlRef) noexcept;
  void (*anchor)(ControlRef, bool, bool, bool, bool) noexcept;
  const char* (*fontName)(ControlRef, std::optional<const char*>) noexcept;
  const wchar_t* (*fontNameWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  int (*fontStyle)(ControlRef, std::optional<int>) noexcept;
  int (*fontSize)(ControlRef, std::optional<int>) noexcept;
  Gdiplus::GpFont* (*font)(ControlRef, std::optional<Gdiplus::GpFont*>) noexcept;
  const char* (*className)(ControlRef, std::optional<const char*>) noexcept;
  int (*mouseTrack)(ControlRef, std::optional<int>) noexcept;
  // Opens a PopupMenu (by reference) with the control as its command target;
  // x = y = 0 opens it at the cursor.
  void (*popupMenu)(ControlRef, ControlRef menu, int x, int y) noexcept;
  int (*setTimer)(ControlRef, int) noexcept;
  int (*textRenderingHint)(ControlRef, std::optional<int>) noexcept;
  intptr_t (*hostTheme)(ControlRef) noexcept;
  void (*reservedB)(ControlRef) noexcept;
  void (*reservedC)(ControlRef) noexcept;
  EventRegistration onSetFocus, onKillFocus, onMouseEnter, onMouseLeave, onClick, onDropFiles;
};

// The live control `ref` names when its record is a T (or derived from T);
// nullptr for a control of another class and for a stale reference. The one
// way to go from a reference to a class's record.
template <class T>
[[nodiscard]] T* controlAs(ControlRef ref) noexcept {
  static_assert(std::is_base_of_v<Control, T>);
  Control* c = Control::fromRef(ref);
  if (!c || !c->isA(T::kClass)) return nullptr;
  return static_cast<T*>(c);
}

// The method table of a live T, read as T's table type (every class's table
// begins with its base class's); nullptr as for controlAs.
template <class T>
[[nodiscard]] const typename T::Methods* methodsAs(ControlRef ref) noexcept {
  T* c = controlAs<T>(ref);
  if (!c || !c->header.methods) return nullptr;
  return reinterpret_cast<const typename T::Methods*>(c->header.methods);
}

// The object a method-table entry of class C runs on: a checked control of
// class C, or a host window or menu by its own lookup.
template <class C>
C* thunkTarget(ControlRef ref) noexcept {
  if constexpr (std::is_base_of_v<Control, C>) {
    return controlAs<C>(ref);
  } else {
    return C::fromRef(ref);
  }
}

// Calls a member of the class C for a reference; a reference that names no
// live object of C gives the result type's zero. The object is pinned for the
// call, so a call from another thread never runs on freed memory.
template <auto Member>
struct MethodThunk;

template <class C, class R, class... Args, R (C::*Member)(Args...) noexcept>
struct MethodThunk<Member> {
  static R call(ControlRef ref, Args... args) noexcept {
    RefPin pin(ref, C::kRefKind);
    C* object = pin ? thunkTarget<C>(ref) : nullptr;
    if (!object) return R{};
    return (object->*Member)(args...);
  }
};

template <class C, class R, class... Args, R (C::*Member)(Args...) const noexcept>
struct MethodThunk<Member> {
  static R call(ControlRef ref, Args... args) noexcept {
    RefPin pin(ref, C::kRefKind);
    const C* object = pin ? thunkTarget<C>(ref) : nullptr;
    if (!object) return R{};
    return (object->*Member)(args...);
  }
};

// The base class's table; classes copy it and override entries.
[[nodiscard]] const ControlMethods& controlMethods() noexcept;

// Base entries a class may call from its own overrides.
namespace base {
void release(void* object) noexcept;
intptr_t clone(void* object) noexcept;
intptr_t self(void* object) noexcept;
LRESULT preMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
LRESULT handleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
}  // namespace base

// Gives a bare object its identity: selfPtr, and a reference slot of its own
// (kept when it already has a live one). The helper library's clones and the
// class prototypes go through here.
void adoptObject(Control* object, const ControlMethods* table) noexcept;

// Calls the control's processMessage directly, on the calling thread.
LRESULT dispatchToControl(ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// Raises an event of a control; 0 when the reference is not live.
intptr_t raiseEvent(ControlRef ref, int eventNumber, std::initializer_list<intptr_t> args) noexcept;
// Current Ctrl (1), Shift (2) and Alt (4) flags.
[[nodiscard]] int keyFlags() noexcept;

// Creation through the method table (how a class's own creation calls it).
ControlRef createControl(Control* object, intptr_t parent, int x, int y, int w, int h, int type,
                         const char* className, const CreateOptions& options = {}) noexcept;

// ---- The recipe every control class is made with ----

// A fresh object of record T with `table` (the class's or one of its forms'),
// adopted: it has its reference. Null when memory or slots ran out.
template <class T>
[[nodiscard]] T* newObject(const ControlMethods* table) noexcept {
  auto* object = new (std::nothrow) T;
  if (!object) return nullptr;
  object->recordClass = &T::kClass;
  adoptObject(object, table);
  if (!object->ref) {
    delete object;
    return nullptr;
  }
  return object;
}

template <class T>
void deleteRecord(void* object) noexcept {
  delete static_cast<T*>(object);
}

// The release entry of every class: destroys a created control, runs the
// class's destroyMembers hook, frees the events table, then frees the record
// (later, when another thread still holds it pinned).
template <class T>
void releaseObject(void* object) noexcept {
  auto* c = static_cast<T*>(object);
  if (!c) return;
  const ControlRef slot = c->slotRef;
  if (c->isValid()) dispatchToControl(c->ref, WM_DESTROY, 0, 0);
  c->destroyMembers();
  c->events.reset();
  retireObject(slot, c, &deleteRecord<T>);
}

// The clone entry of every class. Only the helper library clones (to make an
// object of a registered class from its prototype), so the copy is marked as
// the library's: it is freed with its parent. It starts blank, with the
// prototype's table (a form's prototype makes objects of that form).
template <class T>
intptr_t cloneObject(void* prototype) noexcept {
  const auto* original = static_cast<const T*>(prototype);
  const ControlMethods* table =
      original && original->header.methods ? reinterpret_cast<const ControlMethods*>(original->header.methods)
                                           : nullptr;
  T* copy = newObject<T>(table);
  if (!copy) return 0;
  copy->libraryOwned = 1;
  return copy->ref;
}

// A class's prototype for the class registry: a bare object, never created.
template <class T>
ControlRef makePrototype(const ControlMethods* table) noexcept {
  T* prototype = newObject<T>(table);
  return prototype ? prototype->ref : 0;
}

// Fills the entries every class shares (release, clone) of a class table
// copied from its base class's.
template <class T>
void setObjectEntries(ControlMethods& table) noexcept {
  table.object.release = &releaseObject<T>;
  table.object.clone = &cloneObject<T>;
}

}  // namespace engine
