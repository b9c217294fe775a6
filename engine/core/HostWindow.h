#pragma once
// The engine object of one top-level window: it subclasses the window, owns
// the window's buffers, tooltip and control tree, and holds the window's
// interaction state and its window-level events.
//
// A HostWindow shares the reference scheme of controls (ControlRef.h): its
// reference is the address of a slot holding its address, stored in the
// window property "Ex_Wnd_Control".
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/ControlRef.h"
#include "engine/services/Bytes.h"
#include "engine/services/Geometry.h"
#include "engine/services/ObjectHeader.h"
#include "engine/services/OwnedHandle.h"

namespace Gdiplus {
class GpGraphics;
class GpImage;
class GpRegion;
}  // namespace Gdiplus

namespace engine {

inline constexpr char kHostProperty[] = "Ex_Wnd_Control";

// Caption button bits of HostWindow::captionButtons.
namespace Caption {
inline constexpr uint32_t Icon = 1;
inline constexpr uint32_t Title = 2;
inline constexpr uint32_t Close = 4;
inline constexpr uint32_t Maximize = 8;
inline constexpr uint32_t Minimize = 16;
inline constexpr uint32_t Menu = 32;
inline constexpr uint32_t Skin = 64;
inline constexpr uint32_t Report = 128;
inline constexpr uint32_t Settings = 256;
inline constexpr uint32_t Automatic = 1024;
}  // namespace Caption

struct AccessKey {
  ControlRef control;
  int character;
};

// The optional arguments of attachWindow.
struct AttachOptions {
  std::optional<HWND> owner;
  const void* themePackage = nullptr;  // Bytes data, null = none
  const void* themePassword = nullptr;
  Gdiplus::GpImage* backgroundPicture = nullptr;  // ownership passes to the window
  std::optional<uint32_t> backgroundColor;        // RgbColor
  std::optional<uint32_t> captionButtons;
  std::optional<int> alpha;                       // -1 = not layered
  std::optional<int> fillType;
  RectF grid;
  std::optional<int> blurBehind;
  const std::vector<uint32_t>* borderColors = nullptr;  // ArgbColor list
  std::optional<int> cornerDiameter;
  std::optional<int> movable;
  // Content margins (left, top, right, bottom) that replace the theme's
  // before the frame is painted, so that a window with margins of its own
  // paints its frame once instead of once for the theme's and again for
  // its own.
  std::optional<RECT> margins;
};

// The notification icon's tip: 128 bytes, 63 UTF-16 characters and a 0.
inline constexpr size_t kTrayTipBytes = 128;

// The eight values of a close animation, handed to the helper library.
struct CloseAnimation {
  intptr_t values[8];
};

// What the window record's owning fields free with. The small records the
// system reads (tool and mouse-tracking information) live on the process
// heap; the caption buttons are helper-library objects.
struct HeapBlockFree {
  void operator()(void* block) const noexcept;
};
struct HrgnFree {
  void operator()(HRGN region) const noexcept;
};
struct PictureFree {
  void operator()(Gdiplus::GpImage* picture) const noexcept;
};
struct PlusRegionFree {
  void operator()(Gdiplus::GpRegion* region) const noexcept;
};
struct CaptionButtonsFree {
  void operator()(std::vector<ControlRef>* buttons) const noexcept;
};
template <class T>
using HeapBlock = Owned<T*, HeapBlockFree>;
using OwnedHrgn = Owned<HRGN, HrgnFree>;
using OwnedPicture = Owned<Gdiplus::GpImage*, PictureFree>;
using OwnedPlusRegion = Owned<Gdiplus::GpRegion*, PlusRegionFree>;
using CaptionButtonList = Owned<std::vector<ControlRef>*, CaptionButtonsFree>;

struct HostWindow {
  static constexpr RefKind kRefKind = RefKind::HostWindow;

  ObjectHeader header{};  // a bare object has no method table until adopted
  // The reference release retires; kept after the tear-down clears `ref`.
  ControlRef slotRef = 0;

  int detached = 0;
  HWND hwnd = nullptr;
  HWND backgroundSource = nullptr;
  ControlRef ref = 0;
  WNDPROC oldWndProc = nullptr;
  WNDPROC wndProcThunk = nullptr;
  HWND tooltipHwnd = nullptr;  // made by tooltipWindow when a control first shows a tip
  uint32_t captionButtons = 0;
  int captionHeight = 0;
  int layeredAlpha = 0;
  int backgroundFillType = 0;
  int sizeBox = 0;
  HostWindow* selfPtr = nullptr;
  int movable = 0;
  OwnedHrgn windowRegion;
  int blurBehind = 0;
  HeapBlock<CloseAnimation> closeAnimation;
  ControlRef focusedControl = 0;
  ControlRef hoveredControl = 0;
  ControlRef capturedControl = 0;
  int pressed = 0;
  int ready = 0;
  // See putOffPaintsUntilShown; framePresented is set once the whole window
  // has first been presented, at once or as an opening effect's frame.
  bool paintsPutOff = false;
  bool framePresented = false;
  // A frame painted before the first frame of a window that puts paints
  // off is only in the back buffer: the background buffer's copy, which
  // only recomposing reads, is made once the window is on the screen
  // (settleBackground), saving the first frame a picture-sized copy.
  bool backgroundOwed = false;
  // Only the window's own picture: a window with a background source draws
  // the source's picture while it paints and keeps no pointer to it.
  OwnedPicture backgroundPicture;
  uint32_t backgroundColor = 0;
  OwnedDc backDC;
  OwnedHbitmap backBitmap;
  int hoverPoint = 0;
  OwnedGraphics backGraphics;
  OwnedDc backgroundDC;
  OwnedHbitmap backgroundBitmap;
  ControlRef firstTabControl = 0;
  ControlRef firstChild = 0;
  ControlRef lastChild = 0;
  intptr_t windowTheme = 0;
  HeapBlock<TRACKMOUSEEVENT> trackInfo;
  ControlRef focusFrameControl = 0;
  RectF backgroundGrid;
  SIZE clientSize{};
  SIZE maxTrackSize{};
  SIZE minTrackSize{};
  RECT contentRect{};
  RECT contentMargins{};
  int cornerDiameter = 0;
  int hasBorder = 0;
  ControlRef pressTarget = 0;
  int escapeCloses = 0;
  POINT captionButtonOffset{};
  HeapBlock<TOOLINFOA> toolInfo;
  OwnedHrgn clipRegion;
  EventTable events;
  OwnedPlusRegion clipRegionPlus;
  intptr_t helperObject = 0;
  std::unique_ptr<std::vector<AccessKey>> accessKeys;
  CaptionButtonList captionButtonObjects;
  ControlRef titleControl = 0;
  ControlRef iconControl = 0;
  int tracking = 0;
  int sizingCursorShown = 0;
  int captionInset = 0;
  std::unique_ptr<std::vector<uint32_t>> borderColors;
  POINT backgroundOffset{};
  int everActivated = 0;
  // The notification icon's record while the window shows one.
  HeapBlock<NOTIFYICONDATAW> trayData;
  intptr_t messageHook = 0;
  intptr_t messageHookValue = 0;
  intptr_t backgroundPainter = 0;
  intptr_t backgroundPainterValue = 0;
  // Opening and closing effects: the alpha the window is shown with (255
  // outside an effect), where the window rests while it travels, and 1
  // between the effect's start and end.
  int frameAlpha = 255;
  // The last hot-key id handed out (ids are never reused) and the ids still
  // registered, unregistered when the window goes.
  int hotKeyCounter = 0;
  std::unique_ptr<std::vector<int>> hotKeyIds;
  POINT effectRest{};
  int effectPlaying = 0;
  // The buttons that Enter and Escape press (AccessKey::character holds the
  // virtual key), in the order they were given: the first one in view and
  // enabled takes the key.
  std::unique_ptr<std::vector<AccessKey>> keyButtons;

  // ---- Objects ----

  // A new unattached object on the heap; nullptr when memory ran out. Freed
  // with its method table's release.
  [[nodiscard]] static HostWindow* make() noexcept;
  HostWindow() noexcept = default;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  // Frees the members in the order the tear-down does (a DC before the
  // bitmap selected into it), whichever way the object goes.
  ~HostWindow();
  // The live object `ref` names, or nullptr.
  [[nodiscard]] static HostWindow* fromRef(ControlRef ref) noexcept;
  // The engine object of a window (through "Ex_Wnd_Control"), or nullptr.
  [[nodiscard]] static HostWindow* fromWindow(HWND window) noexcept;

  // ---- Operations, in method-table order ----

  template <int EventNumber>
  int onEvent(const void* routine, intptr_t userValue) noexcept {
    return registerEvent(events, EventNumber, routine, userValue);
  }

  LRESULT hostWindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  void tearDown() noexcept;
  void buildRegions() noexcept;
  // The back buffer, the background buffer and the back buffer's Graphics,
  // made again at the client size.
  void remakeBuffers() noexcept;
  // 1 when attached; 0 when `window` is not a window or already this object's.
  int attachWindow(HWND window, const AttachOptions& options) noexcept;
  // The window's tooltip, made with its one tool on first use; null while
  // the object is not attached or the tooltip cannot be made.
  HWND tooltipWindow() noexcept;
  // A new window made from a window description (engine/core/WindowDescription.h),
  // with this object as its engine object; 0 when the text is not well-formed.
  HWND createFromDescription(const char* xml, HWND parent) noexcept;
  // Adds the controls of a description to this window; 0 when the text is not well-formed.
  int addFromDescription(const char* xml) noexcept;
  // 1 when a control with that id exists and the routine was registered on it.
  int bindEventById(int controlId, int eventNumber, const void* routine, intptr_t userValue) noexcept;
  void applyTheme(intptr_t ownerTheme, const void* package, const void* password,
                  const std::vector<uint32_t>& colors, bool repaint) noexcept;
  // mode -1: frame only; see the window frame painting.
  void paintWindowFrame(Gdiplus::GpImage* picture, int color, int mode) noexcept;
  // The frame (shadow, fill, picture, painter, border) drawn into one buffer.
  void drawFrame(HBITMAP bitmap, Gdiplus::GpGraphics* g) noexcept;
  // Paints the background buffer's frame if it is owed (backgroundOwed).
  void settleBackground() noexcept;
  void layoutCaption() noexcept;
  void presentWindow() noexcept;
  int moveWindow(std::optional<int> newX, std::optional<int> newY, std::optional<int> newW,
                 std::optional<int> newH) noexcept;
  int windowLeft(std::optional<int> value) noexcept;
  int windowTop(std::optional<int> value) noexcept;
  int windowWidth(std::optional<int> value) noexcept;
  int windowHeight(std::optional<int> value) noexcept;
  // Titles are returned in a per-thread buffer valid until the next call.
  const char* windowTitle(std::optional<const char*> text) noexcept;
  const wchar_t* windowTitleWide(std::optional<const wchar_t*> text) noexcept;
  int showState(std::optional<int> state) noexcept;
  int topMost(bool on) noexcept;
  HICON windowIcon(std::optional<HICON> icon, bool big) noexcept;
  int windowAlpha(std::optional<int> value) noexcept;
  void repaintFrame() noexcept;
  void holdDrawing() noexcept { ready = 0; }
  // Until the window's first frame is presented, its controls put their
  // paints off until that frame composes them: a window built before it is
  // shown draws each control once, not once per setting that follows the
  // control's creation. Until then a control's own surface stays empty.
  void putOffPaintsUntilShown() noexcept { paintsPutOff = true; }
  void releaseDrawing() noexcept { ready = 1; }
  [[nodiscard]] int isReady() const noexcept { return ready; }
  int setWindowZOrder(int position) noexcept;
  LRESULT sendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  int postWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  void setMargins(int leftMargin, int topMargin, int rightMargin, int bottomMargin, bool repaint) noexcept;
  void setCaptionButtonOffset(int rightOffset, int topOffset, bool repaint) noexcept;
  int border(std::optional<int> on) noexcept;
  [[nodiscard]] ControlRef captionButton(int kind) const noexcept;
  int escapeToClose(std::optional<int> on) noexcept;
  int sizable(std::optional<int> on) noexcept;
  int dragMove(std::optional<int> on) noexcept;
  void setTrackSizes(int maxWidth, int maxHeight, int minWidth, int minHeight) noexcept;
  // Shows the window at once (no animation effect given): ends shown and ready.
  intptr_t showWindowAnimated(const intptr_t* effect, size_t count) noexcept;
  void setCloseAnimation(const intptr_t (&values)[8]) noexcept;
  // Hot keys and the notification icon (Tray.cpp). registerHotKey returns
  // the new id (1, 2, ...; never reused), 0 when the system refused.
  int registerHotKey(int modifiers, int key) noexcept;
  // 1 when the system unregistered the id.
  int unregisterHotKey(int id) noexcept;
  // Missing values keep the icon's present ones (the window's small icon
  // and no tip at first). The tip is cut to 63 characters. Results: what
  // the shell answered, 1 or 0.
  int setTrayIcon(std::optional<HICON> icon, std::optional<const char*> tip) noexcept;
  // `tip`: UTF-16 text with its terminating 0. A missing icon is the
  // window's small icon; a missing tip is empty.
  int setTrayIconWide(std::optional<HICON> icon, std::optional<Bytes> tip) noexcept;
  void removeTrayIcon() noexcept;
  void unregisterAllHotKeys() noexcept;
  void setBackgroundOffset(int offsetX, int offsetY) noexcept;
  [[nodiscard]] HWND hostHandle() const noexcept { return hwnd; }
  [[nodiscard]] intptr_t hostTheme() const noexcept { return windowTheme; }
  void setBackgroundPainter(const void* routine, intptr_t userValue) noexcept;
  void setMessageHook(const void* routine, intptr_t userValue) noexcept;

  // ---- What a control may ask of its window ----
  // Controls read the window's public state but change it only through
  // these, so that the window's own bookkeeping stays in one place.

  // The top-most visible control under a client point, 0 for none.
  [[nodiscard]] ControlRef controlAt(int clientX, int clientY) const noexcept;
  // Ends a press the pointer left the controls with: releases the capture and
  // forgets the pressed, captured and hovered control.
  void endPointerHold() noexcept;
  // Draws a picture over the composed window (clipped to the content) and
  // shows that rectangle at once. False while the back buffer is not ready.
  bool drawOverWindow(Gdiplus::GpImage* picture, const RECT& area) noexcept;
  // The colour of the composed window at a client point; CLR_INVALID when
  // there is no back buffer or the point is outside it.
  [[nodiscard]] COLORREF composedColorAt(int clientX, int clientY) const noexcept;

  // ---- Engine internals ----

  intptr_t raiseWindowEvent(int eventNumber, std::initializer_list<intptr_t> args) noexcept;
  // Appends a top-level control to the child list.
  void appendChild(ControlRef child) noexcept;
  LRESULT callOld(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // ---- Input dispatch (Input.cpp) ----

  // WM_RBUTTONDOWN / WM_RBUTTONUP: window event, then the hovered control.
  LRESULT rightButtonStep(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // Raises the window's mouse event and passes the message to the old
  // procedure. 1 when the control step should run (not handled by the event,
  // the window is ready and the sizing borders did not take it), else 0.
  int windowMouseStep(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // Hands a value to the window's helper-library object, made on first use.
  // 1 when an object took it.
  intptr_t helperObjectValue(LPARAM value) noexcept;
  void mouseMoveStep(WPARAM wParam, LPARAM lParam) noexcept;
  // `wParam` kDoubleClickMarker: the press of a double click.
  void pressStep(WPARAM wParam, LPARAM lParam) noexcept;
  void releaseStep(WPARAM wParam, LPARAM lParam) noexcept;
  // Non-zero when an access key clicked a control.
  LRESULT sysChar(WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT keyDown(WPARAM wParam, LPARAM lParam) noexcept;
  // Sets (character non-zero) or removes (0) the control's access key.
  // 1 when the table changed.
  int setAccessKey(ControlRef control, int character) noexcept;
  // Makes `control` a button that VK_RETURN (a default button: Enter when
  // the focused control does not take it) or VK_ESCAPE (a cancel button:
  // Escape) presses; virtualKey 0 removes it. 1 when the table changed.
  int setKeyButton(ControlRef control, int virtualKey) noexcept;

 private:
  LRESULT onMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT onKeyOrWheel(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  void onActivate(WPARAM wParam) noexcept;
  void onSetText(LPARAM lParam) noexcept;
  void onSetIcon(WPARAM wParam, LPARAM lParam) noexcept;
  void onStyleChanged() noexcept;
  void onEffectStart() noexcept;
  void onEffectEnd(WPARAM mode) noexcept;
  void startWindowMove(LPARAM clientPoint) noexcept;

  LRESULT onRoute(WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
  LRESULT onClose(WPARAM wParam, LPARAM lParam) noexcept;
  void releaseMembers() noexcept;
};

// Makes a caption control of the window: kind Caption::Icon an ImageBox
// showing the window's small icon, Caption::Title a Label showing the
// window's text; 0 when it could not. Those classes live above the core, so
// the controls layer installs the routine; without it the caption has only
// its buttons.
using CaptionControlMaker = ControlRef (*)(HostWindow& host, uint32_t kind) noexcept;
void setCaptionControlMaker(CaptionControlMaker maker) noexcept;

// The window procedure installed by attaching: finds the object through the
// window property and hands it the message.
LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

struct HostWindowMethods {
  ObjectMethods object;
  using EventRegistration = int (*)(ControlRef, const void* routine, intptr_t userValue) noexcept;
  EventRegistration onDestroy, onSize, onShow, onHide, onLButtonDown, onLButtonUp, onRButtonDown, onRButtonUp,
      onMouseMove, onLButtonDblClk, onKeyDown, onKeyUp, onMouseWheel, onChar;
  LRESULT (*hostWindowProc)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  // Input dispatch and window chrome steps, in their fixed order; they come
  // with those parts of the window procedure.
  LRESULT (*rightButtonStep)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  int (*windowMouseStep)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  const void* sizingBorderCheck;
  intptr_t (*helperObjectValue)(ControlRef, LPARAM) noexcept;
  void (*mouseMoveStep)(ControlRef, WPARAM, LPARAM) noexcept;
  void (*pressStep)(ControlRef, WPARAM, LPARAM) noexcept;
  void (*releaseStep)(ControlRef, WPARAM, LPARAM) noexcept;
  const void* getMinMaxInfo;
  void (*tearDown)(ControlRef) noexcept;
  const void* resize;
  LRESULT (*sysChar)(ControlRef, WPARAM, LPARAM) noexcept;
  LRESULT (*keyDown)(ControlRef, WPARAM, LPARAM) noexcept;
  int (*setAccessKey)(ControlRef, ControlRef, int) noexcept;
  void (*buildRegions)(ControlRef) noexcept;
  int (*attachWindow)(ControlRef, HWND, const AttachOptions&) noexcept;
  HWND (*createFromDescription)(ControlRef, const char* xml, HWND parent) noexcept;
  int (*addFromDescription)(ControlRef, const char* xml) noexcept;
  int (*bindEventById)(ControlRef, int, int, const void*, intptr_t) noexcept;
  void (*applyTheme)(ControlRef, intptr_t, const void*, const void*, const std::vector<uint32_t>&, bool) noexcept;
  void (*paintWindowFrame)(ControlRef, Gdiplus::GpImage*, int, int) noexcept;
  void (*layoutCaption)(ControlRef) noexcept;
  void (*presentWindow)(ControlRef) noexcept;
  int (*moveWindow)(ControlRef, std::optional<int>, std::optional<int>, std::optional<int>,
                    std::optional<int>) noexcept;
  int (*windowLeft)(ControlRef, std::optional<int>) noexcept;
  int (*windowTop)(ControlRef, std::optional<int>) noexcept;
  int (*windowWidth)(ControlRef, std::optional<int>) noexcept;
  int (*windowHeight)(ControlRef, std::optional<int>) noexcept;
  const char* (*windowTitle)(ControlRef, std::optional<const char*>) noexcept;
  const wchar_t* (*windowTitleWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  int (*showState)(ControlRef, std::optional<int>) noexcept;
  int (*topMost)(ControlRef, bool) noexcept;
  HICON (*windowIcon)(ControlRef, std::optional<HICON>, bool) noexcept;
  int (*windowAlpha)(ControlRef, std::optional<int>) noexcept;
  void (*repaintFrame)(ControlRef) noexcept;
  void (*holdDrawing)(ControlRef) noexcept;
  void (*releaseDrawing)(ControlRef) noexcept;
  int (*isReady)(ControlRef) noexcept;
  int (*setWindowZOrder)(ControlRef, int) noexcept;
  LRESULT (*sendWindowMessage)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  int (*postWindowMessage)(ControlRef, UINT, WPARAM, LPARAM) noexcept;
  void (*setMargins)(ControlRef, int, int, int, int, bool) noexcept;
  void (*setCaptionButtonOffset)(ControlRef, int, int, bool) noexcept;
  int (*border)(ControlRef, std::optional<int>) noexcept;
  ControlRef (*captionButton)(ControlRef, int) noexcept;
  int (*escapeToClose)(ControlRef, std::optional<int>) noexcept;
  int (*sizable)(ControlRef, std::optional<int>) noexcept;
  int (*dragMove)(ControlRef, std::optional<int>) noexcept;
  void (*setTrackSizes)(ControlRef, int, int, int, int) noexcept;
  int (*registerHotKey)(ControlRef, int, int) noexcept;
  int (*unregisterHotKey)(ControlRef, int) noexcept;
  int (*trayIcon)(ControlRef, std::optional<HICON>, std::optional<const char*>) noexcept;
  // Opens a PopupMenu (by reference); the window receives the command.
  void (*windowPopupMenu)(ControlRef, ControlRef menu, int x, int y) noexcept;
  intptr_t (*showWindowAnimated)(ControlRef, const intptr_t*, size_t) noexcept;
  void (*setCloseAnimation)(ControlRef, const intptr_t (&)[8]) noexcept;
  void (*setBackgroundOffset)(ControlRef, int, int) noexcept;
  HWND (*hostHandle)(ControlRef) noexcept;
  intptr_t (*hostTheme)(ControlRef) noexcept;
  EventRegistration onClose;
  void (*setBackgroundPainter)(ControlRef, const void*, intptr_t) noexcept;
  EventRegistration onTrayNotify, onMove, onFirstActivate, onActivate, onDeactivate, onHotKey;
  void (*setMessageHook)(ControlRef, const void*, intptr_t) noexcept;
};

[[nodiscard]] const HostWindowMethods& hostWindowMethods() noexcept;

}  // namespace engine
