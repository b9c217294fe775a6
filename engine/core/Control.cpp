// The base class: looking controls up, creation and destruction.
#include "engine/core/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/Accessible.h"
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

// ---- Lookup ----

const ControlClassInfo Control::kClass{"Control", nullptr};

Control* Control::fromRef(ControlRef ref) noexcept {
  return static_cast<Control*>(resolveRef(ref, RefKind::Control));
}

bool Control::isA(const ControlClassInfo& info) const noexcept {
  for (const ControlClassInfo* c = recordClass; c; c = c->base) {
    if (c == &info) return true;
  }
  return false;
}

const ControlMethods& Control::methods() const noexcept {
  // Every control class's table begins with the base layout.
  if (!header.methods) return controlMethods();
  return *reinterpret_cast<const ControlMethods*>(header.methods);
}

HostWindow* Control::hostWindow() const noexcept { return HostWindow::fromRef(host); }

void adoptObject(Control* object, const ControlMethods* table) noexcept {
  if (!object) return;
  if (table) object->header.methods = &table->object;
  object->selfPtr = object;
  if (object->ref && resolveRef(object->ref, RefKind::Control) == object) return;
  object->ref = registerLiveRef(object, RefKind::Control);
  object->slotRef = object->ref;
}

LRESULT dispatchToControl(ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Control* c = Control::fromRef(ref);
  if (!c) return 0;
  const ControlMethods& table = c->methods();
  if (!table.processMessage) return 0;
  return table.processMessage(ref, message, wParam, lParam);
}

intptr_t raiseEvent(ControlRef ref, int eventNumber, std::initializer_list<intptr_t> args) noexcept {
  Control* c = Control::fromRef(ref);
  return c ? c->raiseEvent(eventNumber, args) : 0;
}

intptr_t Control::raiseEvent(int eventNumber, std::initializer_list<intptr_t> args) noexcept {
  return raiseEventIn(events, eventNumber, ref, args);
}

// ---- Creation ----

ControlRef createControl(Control* object, intptr_t parent, int x, int y, int w, int h, int type,
                         const char* className, const CreateOptions& options) noexcept {
  if (!object) return 0;
  if (object->isValid()) return object->ref;
  adoptObject(object, object->header.methods ? nullptr : &controlMethods());
  const ControlMethods& table = object->methods();
  if (!table.createControl) return 0;
  return table.createControl(object->ref, parent, x, y, w, h, type, className, options);
}

ControlRef Control::createControl(intptr_t parentArg, int x0, int y0, int width, int height, int type,
                                  const char* className, const CreateOptions& options) noexcept {
  if (isValid()) return ref;

  hwnd = reinterpret_cast<HWND>(parentArg);
  adoptObject(this, nullptr);
  typeNumber = type;
  cursor = options.cursorId ? systemCursor(*options.cursorId) : nullptr;
  pressCursorHandle = options.pressCursorId ? systemCursor(*options.pressCursorId) : cursor;
  if (!options.visible) state |= ControlState::Hidden;
  if (options.focusable) state |= ControlState::CanFocus;
  tabStopFlag = options.tabStop;
  tabIndexValue = options.tabIndex;
  drawTabStopFlag = options.drawTabStop;
  mouseTrackFlag = options.mouseTrack;
  alphaValue = 255;
  transitionIntervalMs = options.transitionInterval;
  transitionFrameCount = options.transitionFrames;
  easingType = options.easing;

  classNameText.reset(heapCopy(className, true));

  x = x0;
  y = y0;
  w = width;
  h = height;
  right = x + w;
  bottom = y + h;
  if (!fontHandle) fontHandle.reset(globals().defaultFont);
  if (!events) events.reset(helper::createHashTable(12));

  ControlRef parentControl = 0;
  if (Control* p = fromRef(parentArg)) {
    hwnd = p->hwnd;
    if (!IsWindow(hwnd)) return 0;
    host = p->host;
    parentControl = parentArg;
  } else {
    if (!IsWindow(hwnd)) return 0;
    host = reinterpret_cast<ControlRef>(GetPropA(hwnd, kHostProperty));
  }
  if (!HostWindow::fromRef(host)) return 0;

  methods().attachToParent(ref, host, type, w, h, parentControl, globals().defaultTextRenderingHint);

  created = 1;
  redrawFlag = 1;
  dirty = rectFromInts(0, 0, w, h);
  processMessage(WM_PAINT, 0, 0);
  return ref;
}

// The rectangle in window client coordinates: the host's content origin plus
// the position of this control and of every ancestor.
void Control::placeAbsolute(const HostWindow* hostObject) noexcept {
  absLeft = hostObject ? static_cast<int>(hostObject->contentMargins.left) : 0;
  absTop = hostObject ? static_cast<int>(hostObject->contentMargins.top) : 0;
  for (Control* c = this; c; c = fromRef(c->parent)) {
    absLeft += c->x;
    absTop += c->y;
  }
  absRight = absLeft + w;
  absBottom = absTop + h;
}

void Control::attachToParent(ControlRef hostRef, int type, int width, int height, ControlRef parentRef,
                             int textRenderingHint) noexcept {
  host = hostRef;
  HostWindow* hostObject = hostWindow();
  if (parentRef) {
    setParent(parentRef, false);
  } else if (hostObject) {
    parent = 0;
    hostObject->appendChild(ref);
  }
  tabIndex(tabIndexValue);

  if (type == kPageType) {
    makeSurface(1, 1, textRenderingHint);
  } else if (outOfView(*this)) {
    // Its pixels are made when it first comes into view (Paint.h): a page
    // that is never shown costs no surfaces.
    makeSurface(1, 1, textRenderingHint);
    paintDeferred = 1;
  } else {
    makeSurface(width, height, textRenderingHint);
  }

  placeAbsolute(hostObject);

  processMessage(WM_CREATE, static_cast<WPARAM>(libraryOwned), MAKELPARAM(width, height));
}

void Control::makeSurface(int width, int height, int textRenderingHint) noexcept {
  graphics.reset();
  surfacePixels.reset();
  releaseSurface(memDC, memBitmap);
  bits = nullptr;
  Surface surface = Surface::make(width, height);
  if (!surface) return;
  // GDI+ draws straight into the surface's pixels, through a bitmap over
  // them: through the surface's DC it would draw every picture and text
  // into a scratch bitmap of its own and blend that in. GDI keeps the DC.
  gp::UniqueBitmap pixels = bitmapOverSurface(surface.bitmap());
  GraphicsPtr g = gp::graphicsOf(pixels.get());
  if (!g) {
    pixels.reset();
    g = makeGraphics(surface.dc());
  }
  if (g) {
    gdip::GdipSetSmoothingMode(g.get(), static_cast<Gdiplus::SmoothingMode>(1));
    gdip::GdipSetTextRenderingHint(g.get(), static_cast<Gdiplus::TextRenderingHint>(textRenderingHint));
  }
  bits = surface.bits();
  surface.release(memDC, memBitmap);
  surfacePixels = std::move(pixels);
  graphics.reset(g.release());
}

void Control::makeDeferredSurface() noexcept {
  if (typeNumber == kPageType || (w <= 1 && h <= 1) || !surfaceStillDeferred()) return;
  makeSurface(w, h, currentTextRenderingHint(graphics));
}

bool Control::surfaceStillDeferred() const noexcept {
  const SIZE size = surfaceSize(memBitmap);
  return size.cx == 1 && size.cy == 1;
}

// ---- Destruction ----

void Control::destroy() noexcept {
  if (isValid()) sendMessage(WM_DESTROY, 0, 0);
}

void Control::destroyChildList(ControlRef first) noexcept {
  ControlRef current = first;
  while (Control* c = fromRef(current)) {
    const ControlRef next = c->nextSibling;
    const bool freeThroughLibrary = c->libraryOwned && c->isValid();
    dispatchToControl(current, WM_DESTROY, 0, 0);
    if (freeThroughLibrary) helper::destroyObject(current);
    current = next;
  }
}

LRESULT Control::onDestroyMessage() noexcept {
  if (!ref || !host) return 0;
  const ControlRef self = ref;
  redrawFlag = 0;
  state |= ControlState::Hidden;
  pushControlRect(self, x, y, w, h, true);
  raiseEvent(WM_DESTROY, {});
  const ControlMethods& table = methods();
  if (table.handleMessage) table.handleMessage(hwnd, self, WM_DESTROY, 0, 0);
  // A routine or the class may have destroyed the control already.
  if (ref != self) return 0;
  events.reset();
  destroyChildList(firstChild);
  dropFocusCaptureHover(true, false);
  // A later control at the same address must not inherit this one's access key.
  if (HostWindow* hostObject = hostWindow()) {
    hostObject->setAccessKey(self, 0);
    hostObject->setKeyButton(self, 0);
  }
  forgetAccessible(self);
  unlink();
  // Left in the tab list, the zeroed link would cut off every later entry.
  removeFromTabOrder();
  if (hwnd) {
    KillTimer(hwnd, static_cast<UINT_PTR>(self));
    KillTimer(hwnd, static_cast<UINT_PTR>(self + 1));
  }
  releaseResources();
  unregisterLiveRef(self);
  // Everything but the table, the class and the slot: the library still
  // releases the object through them. The owning fields hold nothing any
  // more, and a zeroed one holds nothing.
  const ObjectHeader keepHeader = header;
  const ControlClassInfo* keepClass = recordClass;
  const ControlRef keepSlot = slotRef;
  std::memset(static_cast<void*>(this), 0, sizeof(Control));
  header = keepHeader;
  recordClass = keepClass;
  slotRef = keepSlot;
  return 0;
}

Control::~Control() { releaseResources(); }

void Control::releaseResources() noexcept {
  releaseCursors(cursor, pressCursorHandle);
  releaseSurface(snapshotDC, snapshotBitmap);
  fontHandle.reset();
  // The Graphics before the bitmap and the surface it draws on.
  graphics.reset();
  surfacePixels.reset();
  releaseSurface(memDC, memBitmap);
  bits = nullptr;
  titleText.reset();
  tooltipText.reset();
  classNameText.reset();
  events.reset();
}

void HeapTextFree::operator()(char* text) const noexcept { heapFree(text); }

void ControlFontFree::operator()(Gdiplus::GpFont* font) const noexcept {
  if (font != globals().defaultFont) gdip::GdipDeleteFont(font);
}

void EventTableFree::operator()(void* table) const noexcept { destroyEventTable(table); }

// The owning fields keep the sizes of the handles they hold.
static_assert(sizeof(HeapText) == sizeof(char*));
static_assert(sizeof(ControlFont) == sizeof(void*));
static_assert(sizeof(OwnedGraphics) == sizeof(void*));
static_assert(sizeof(OwnedDc) == sizeof(HDC) && sizeof(OwnedHbitmap) == sizeof(HBITMAP));
static_assert(sizeof(EventTable) == sizeof(void*));
static_assert(sizeof(gp::UniqueBitmap) == sizeof(void*));

}  // namespace engine
