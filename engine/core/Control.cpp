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
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/core/Surface.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;

namespace {

constexpr int kPageType = 19;
constexpr intptr_t kBindCount = 28;

// The engine's property convention: store the value when one is given, and
// answer the current value either way.
template <class T>
T storeIf(T& field, std::optional<T> value) noexcept {
  if (value) field = *value;
  return field;
}

HANDLE heap() noexcept {
  HANDLE h = globals().processHeap;
  return h ? h : GetProcessHeap();
}

void* heapAlloc(size_t size) noexcept { return HeapAlloc(heap(), HEAP_ZERO_MEMORY, size); }

template <class T>
void heapFree(T*& block) noexcept {
  if (block) HeapFree(heap(), 0, const_cast<std::remove_const_t<T>*>(block));
  block = nullptr;
}

// A process-heap copy of `text`, upper-cased when asked; null for null.
char* heapCopy(const char* text, bool upper = false) noexcept {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(heapAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  // Byte-wise, so the trail bytes of double-byte characters are left alone.
  if (upper) CharUpperBuffA(copy, static_cast<DWORD>(length));
  return copy;
}

// Event numbers stored per events table: the helper library's tables do not
// enumerate, and the records they hold are ours to free.
struct EventTableIndex {
  SRWLOCK lock = SRWLOCK_INIT;
  std::unordered_map<void*, std::vector<int>> numbers;
};

EventTableIndex& eventTableIndex() noexcept {
  static EventTableIndex index;
  return index;
}

void noteEventNumber(void* table, int eventNumber) noexcept {
  EventTableIndex& index = eventTableIndex();
  AcquireSRWLockExclusive(&index.lock);
  std::vector<int>& numbers = index.numbers[table];
  bool known = false;
  for (int n : numbers) known = known || n == eventNumber;
  if (!known) numbers.push_back(eventNumber);
  ReleaseSRWLockExclusive(&index.lock);
}

std::vector<int> takeEventNumbers(void* table) noexcept {
  EventTableIndex& index = eventTableIndex();
  std::vector<int> numbers;
  AcquireSRWLockExclusive(&index.lock);
  const auto found = index.numbers.find(table);
  if (found != index.numbers.end()) {
    numbers = std::move(found->second);
    index.numbers.erase(found);
  }
  ReleaseSRWLockExclusive(&index.lock);
  return numbers;
}

HCURSOR systemCursor(intptr_t id) noexcept {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

// The first and last child slots of the container a control lives in: its
// parent control, or the host window for top-level controls.
struct ChildLinks {
  ControlRef* first = nullptr;
  ControlRef* last = nullptr;
  explicit operator bool() const noexcept { return first && last; }
};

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
  insertBefore(c, links, prev ? prev->nextSibling : 0);
}

int currentTextRenderingHint(Gdiplus::GpGraphics* graphics) noexcept {
  Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
  if (graphics) gdip::GdipGetTextRenderingHint(graphics, &hint);
  return static_cast<int>(hint);
}

// A font of `family` with the given size and style; null on failure.
Gdiplus::GpFont* makeFont(const Gdiplus::GpFontFamily* family, float size, int style) noexcept {
  Gdiplus::GpFont* font = nullptr;
  if (!family) return nullptr;
  if (gdip::GdipCreateFont(family, size, style, Gdiplus::UnitWorld, &font) != Gdiplus::Ok) return nullptr;
  return font;
}

struct FontFamilyHolder {
  Gdiplus::GpFontFamily* family = nullptr;
  ~FontFamilyHolder() {
    if (family) gdip::GdipDeleteFontFamily(family);
  }
};

struct FontProperties {
  float size = 0.0f;
  int style = 0;
};

FontProperties fontProperties(Gdiplus::GpFont* font) noexcept {
  FontProperties p;
  if (!font) return p;
  gdip::GdipGetFontSize(font, &p.size);
  INT style = 0;
  gdip::GdipGetFontStyle(font, &style);
  p.style = style;
  return p;
}

}  // namespace

// ---- Events ----

int registerEvent(void* table, int eventNumber, const void* routine, intptr_t userValue) noexcept {
  if (!table) return 0;
  auto* old = reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber));
  auto* record = static_cast<EventRecord*>(heapAlloc(sizeof(EventRecord)));
  if (!record) return 0;
  record->routine = reinterpret_cast<intptr_t>(routine);
  record->userValue = userValue;
  helper::hashTableSet(table, eventNumber, reinterpret_cast<intptr_t>(record));
  if (reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber)) != record) {
    // The table did not take it (the library is gone): keep what was there.
    heapFree(record);
    return 0;
  }
  heapFree(old);
  noteEventNumber(table, eventNumber);
  return 1;
}

intptr_t raiseEventIn(void* table, int eventNumber, intptr_t first, std::initializer_list<intptr_t> args) noexcept {
  if (!table) return 0;
  const auto* record = reinterpret_cast<const EventRecord*>(helper::hashTableGet(table, eventNumber));
  if (!record || !record->routine) return 0;
  // The routine may replace its own record: work from copies.
  const auto* routine = reinterpret_cast<const void*>(record->routine);
  intptr_t userCopy = record->userValue;
  intptr_t slots[kMaxRoutineArgs] = {};
  size_t count = 0;
  if (userCopy) slots[count++] = reinterpret_cast<intptr_t>(&userCopy);
  slots[count++] = first;
  for (intptr_t a : args) {
    if (count == kMaxRoutineArgs) break;
    slots[count++] = a;
  }
  return callRoutine(routine, std::span<const intptr_t>(slots, kMaxRoutineArgs));
}

void destroyEventTable(void*& table) noexcept {
  if (!table) return;
  for (int eventNumber : takeEventNumbers(table)) {
    auto* record = reinterpret_cast<EventRecord*>(helper::hashTableGet(table, eventNumber));
    heapFree(record);
  }
  helper::destroyHashTable(table);
  table = nullptr;
}

int keyFlags() noexcept {
  int flags = 0;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= 1;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= 2;
  if (GetAsyncKeyState(VK_MENU) & 0x8000) flags |= 4;
  return flags;
}

// ---- Lookup ----

Control* Control::fromRef(ControlRef ref) noexcept {
  return static_cast<Control*>(resolveRef(ref, RefKind::Control));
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
  object->ref = reinterpret_cast<ControlRef>(&object->selfPtr);
  registerLiveRef(object->ref, RefKind::Control);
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

  heapFree(classNameText);
  classNameText = heapCopy(className, true);

  x = x0;
  y = y0;
  w = width;
  h = height;
  right = x + w;
  bottom = y + h;
  if (!fontHandle) fontHandle = globals().defaultFont;
  if (!events) events = helper::createHashTable(12);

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
  } else {
    makeSurface(width, height, textRenderingHint);
  }

  placeAbsolute(hostObject);

  processMessage(WM_CREATE, static_cast<WPARAM>(libraryOwned), MAKELPARAM(width, height));
}

void Control::makeSurface(int width, int height, int textRenderingHint) noexcept {
  deleteGraphics(graphics);
  releaseSurface(memDC, memBitmap);
  bits = nullptr;
  Surface surface = Surface::make(width, height);
  if (!surface) return;
  GraphicsPtr g = makeGraphics(surface.dc());
  if (g) {
    gdip::GdipSetSmoothingMode(g.get(), static_cast<Gdiplus::SmoothingMode>(1));
    gdip::GdipSetTextRenderingHint(g.get(), static_cast<Gdiplus::TextRenderingHint>(textRenderingHint));
  }
  bits = surface.bits();
  // The record owns them from here; releaseResources frees them.
  surface.release(memDC, memBitmap);
  graphics = g.release();
}

// ---- Tree ----

void Control::unlink() noexcept {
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

void Control::appendTo(ControlRef container) noexcept {
  ChildLinks links = childLinksOf(container, host);
  if (!links) return;
  parent = container;
  insertBefore(*this, links, 0);
}

void Control::setParent(intptr_t newParent, bool updateNow) noexcept {
  // A window handle or 0 names the window itself.
  const ControlRef target = fromRef(newParent) ? newParent : 0;
  if (target == parent) return;
  unlink();
  appendTo(target);

  // The absolute rectangles follow the new ancestors.
  HostWindow* hostObject = hostWindow();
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
  if (p < 1 || p > 6) return;
  ChildLinks links = childLinksOf(parent, host);
  if (!links) return;
  const ControlRef oldPrev = prevSibling;
  const ControlRef oldNext = nextSibling;
  unlink();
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
    removeFromTabOrder();
    insertIntoTabOrder();
  }
  return tabIndexValue;
}

int Control::tabStop(std::optional<int> value) noexcept {
  return storeIf(tabStopFlag, value);
}

// ---- Messages ----

LRESULT Control::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  HostWindow* hostObject = hostWindow();
  // Only an attached window frees the block.
  if (!hostObject || hostObject->detached || hostObject->hwnd != hwnd || !hwnd) return 0;
  auto* block = static_cast<RouteBlock*>(heapAlloc(sizeof(RouteBlock)));
  if (!block) return 0;
  *block = {static_cast<intptr_t>(message), static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam)};
  return SendMessageW(hwnd, XM_ROUTE, static_cast<WPARAM>(ref), reinterpret_cast<LPARAM>(block));
}

int Control::postMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject || hostObject->detached || hostObject->hwnd != hwnd || !hwnd) return 0;
  auto* block = static_cast<RouteBlock*>(heapAlloc(sizeof(RouteBlock)));
  if (!block) return 0;
  *block = {static_cast<intptr_t>(message), static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam)};
  if (!PostMessageW(hwnd, XM_ROUTE, static_cast<WPARAM>(ref), reinterpret_cast<LPARAM>(block))) {
    heapFree(block);
    return 0;
  }
  return 1;
}

LRESULT Control::processMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const ControlMethods& table = methods();
  if (table.preMessage && table.preMessage(hwnd, ref, message, wParam, lParam)) return 1;
  bool done = false;
  const LRESULT result = runBookkeeping(message, wParam, lParam, done);
  if (done) return result;
  if (!table.handleMessage || !ref) return 0;
  return table.handleMessage(hwnd, ref, message, wParam, lParam);
}

LRESULT Control::runBookkeeping(UINT message, WPARAM wParam, LPARAM lParam, bool& done) noexcept {
  const intptr_t pointX = static_cast<short>(LOWORD(lParam));
  const intptr_t pointY = static_cast<short>(HIWORD(lParam));
  auto endIf = [&done](intptr_t eventResult) -> LRESULT {
    if (eventResult) done = true;
    return eventResult ? 1 : 0;
  };

  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case XM_CLICK:
      return endIf(raiseEvent(static_cast<int>(message), {pointX, pointY, keyFlags()}));

    case WM_LBUTTONDOWN:
      state |= ControlState::Pressed;
      if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) {
        SetCursor(pressCursorHandle ? pressCursorHandle : globals().pressCursor);
      }
      return endIf(raiseEvent(WM_LBUTTONDOWN, {pointX, pointY, keyFlags()}));

    case WM_LBUTTONUP:
      state &= ~ControlState::Pressed;
      if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) SetCursor(cursor ? cursor : globals().defaultCursor);
      return endIf(raiseEvent(WM_LBUTTONUP, {pointX, pointY, keyFlags()}));

    case XM_MOUSEENTER:
      state |= ControlState::Hover;
      if (!dispatchToControl(ref, WM_SETCURSOR, 0, 0)) SetCursor(cursor ? cursor : globals().defaultCursor);
      if (tooltipText) showTooltipEx(tooltipText, nullptr, nullptr);
      raiseEvent(XM_MOUSEENTER, {});
      return 0;

    case XM_MOUSELEAVE:
      state &= ~ControlState::Hover;
      SetCursor(globals().defaultCursor);
      if (tooltipText) {
        if (HostWindow* hostObject = hostWindow(); hostObject && hostObject->tooltipHwnd) {
          SendMessageW(hostObject->tooltipHwnd, TTM_POP, 0, 0);
        }
      }
      raiseEvent(XM_MOUSELEAVE, {});
      return 0;

    case WM_KEYDOWN:
    case WM_KEYUP:
      return endIf(raiseEvent(static_cast<int>(message), {static_cast<intptr_t>(wParam), keyFlags()}));

    case WM_CHAR:
      if (raiseEvent(WM_CHAR, {static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam)}) == 1) {
        done = true;
        return 1;
      }
      return 0;

    case WM_SETFOCUS:
      if (!(state & ControlState::CanFocus)) {
        done = true;
        return 0;
      }
      if (onSetFocusMessage(wParam) == 1) {
        done = true;
        return 1;
      }
      raiseEvent(WM_SETFOCUS, {});
      return 0;

    case WM_KILLFOCUS:
      dropFocusCaptureHover(false, false);
      raiseEvent(WM_KILLFOCUS, {});
      return 0;

    case WM_SHOWWINDOW:
      state &= ~ControlState::Hidden;
      raiseEvent(WM_SHOWWINDOW, {});
      pushControlRect(ref, x, y, w, h, true);
      return 0;

    case XM_HIDE:
      dropFocusCaptureHover(true, true);
      state |= ControlState::Hidden;
      raiseEvent(XM_HIDE, {});
      pushControlRect(ref, x, y, w, h, true);
      return 0;

    case kEventDropFiles:
      raiseEvent(kEventDropFiles, {static_cast<intptr_t>(lParam)});
      return 0;

    case WM_DESTROY:
      done = true;
      return onDestroyMessage();

    case WM_MOVE:
    case WM_SIZE:
      done = true;
      return onMoveOrSize(message, reinterpret_cast<const RectF*>(lParam));

    case WM_PAINT:
      if (!isValid() || w == 0 || h == 0) done = true;
      return 0;

    case WM_SETFONT:
      done = true;
      setFontMessage(reinterpret_cast<Gdiplus::GpFont*>(wParam), lParam != 0);
      return 0;

    case WM_GETFONT:
      done = true;
      return reinterpret_cast<LRESULT>(fontHandle);

    case XM_ENABLECHANGED: {
      done = true;
      if (lParam && (state & ControlState::Focused)) dispatchToControl(ref, WM_KILLFOCUS, 0, 0);
      const ControlMethods& table = methods();
      const LRESULT answer = table.handleMessage ? table.handleMessage(hwnd, ref, message, wParam, lParam) : 0;
      drawsOwnDisabled = static_cast<int>(answer);
      if (answer) return answer;
      pushControlRect(ref, x, y, w, h, true);
      return 0;
    }

    case XM_UPDATE:
      pushControlRect(ref, x, y, w, h, true);
      return 0;

    case XM_PARENTRESIZED:
      applyAnchoring();
      for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
        dispatchToControl(child, XM_PARENTRESIZED, wParam, lParam);
      }
      return 0;

    case XM_PARENTMOVED:
      if (wParam || lParam) {
        absLeft += static_cast<int>(static_cast<intptr_t>(wParam));
        absTop += static_cast<int>(lParam);
        absRight = absLeft + w;
        absBottom = absTop + h;
        for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
          dispatchToControl(child, XM_PARENTMOVED, wParam, lParam);
        }
      }
      return 0;

    default:
      return 0;
  }
}

LRESULT Control::onSetFocusMessage(WPARAM cause) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return 0;
  if (hostObject->focusedControl == ref) return 1;
  state |= ControlState::Focused;
  const ControlRef previous = hostObject->focusedControl;
  ControlRef told = 0;
  if (const ControlRef frame = hostObject->focusFrameControl) {
    hostObject->focusFrameControl = 0;
    Control* f = fromRef(frame);
    if (f && f->tabStopFlag && previous == frame) {
      told = frame;
      const LRESULT answer = dispatchToControl(frame, WM_KILLFOCUS, cause, static_cast<LPARAM>(ref));
      if (answer == 0 && (f = fromRef(frame)) != nullptr && f->drawTabStopFlag) {
        pushControlRect(frame, f->x, f->y, f->w, f->h, true);
      }
    }
  }
  hostObject->focusedControl = ref;
  if (cause == 1 && tabStopFlag) hostObject->focusFrameControl = ref;
  if (previous && previous != told) {
    dispatchToControl(previous, WM_KILLFOCUS, cause, static_cast<LPARAM>(ref));
  }
  return 0;
}

void Control::dropFocusCaptureHover(bool dropHover, bool sendLeave) noexcept {
  state &= ~ControlState::Focused;
  HostWindow* hostObject = hostWindow();
  if (!hostObject) return;
  if (hostObject->focusFrameControl == ref) hostObject->focusFrameControl = 0;
  if (hostObject->capturedControl == ref) {
    ReleaseCapture();
    hostObject->pressed = 0;
    hostObject->capturedControl = 0;
  }
  if (hostObject->focusedControl == ref) hostObject->focusedControl = 0;
  if (dropHover && hostObject->hoveredControl == ref) {
    if (sendLeave) dispatchToControl(ref, XM_MOUSELEAVE, 0, 0);
    hostObject->hoveredControl = 0;
  }
}

LRESULT Control::onMoveOrSize(UINT message, const RectF* target) noexcept {
  if (!target) return 0;
  const int savedRedraw = redrawFlag;
  redrawFlag = 0;
  const int oldX = x;
  const int oldY = y;
  const int oldW = w;
  const int oldH = h;
  const int newX = static_cast<int>(target->X);
  const int newY = static_cast<int>(target->Y);
  const int newW = static_cast<int>(target->Width);
  const int newH = static_cast<int>(target->Height);
  const bool sized = newW != oldW || newH != oldH;
  const bool moved = newX != oldX || newY != oldY;

  if (sized) {
    if (typeNumber == kPageType) {
      makeSurface(1, 1, currentTextRenderingHint(graphics));
    } else {
      makeSurface(newW, newH, currentTextRenderingHint(graphics));
    }
    dirty = rectFromInts(0, 0, newW, newH);
  }
  x = newX;
  y = newY;
  w = newW;
  h = newH;
  right = x + w;
  bottom = y + h;
  if (parent) {
    absLeft += newX - oldX;
    absTop += newY - oldY;
  } else {
    HostWindow* hostObject = hostWindow();
    absLeft = (hostObject ? static_cast<int>(hostObject->contentMargins.left) : 0) + x;
    absTop = (hostObject ? static_cast<int>(hostObject->contentMargins.top) : 0) + y;
  }
  absRight = absLeft + w;
  absBottom = absTop + h;

  const RECT oldRect{oldX, oldY, oldX + oldW, oldY + oldH};
  const RECT newRect{x, y, right, bottom};
  RECT repaint = newRect;
  RECT overlap{};
  if (IntersectRect(&overlap, &oldRect, &newRect)) {
    UnionRect(&repaint, &oldRect, &newRect);
  } else {
    pushControlRect(ref, oldRect.left, oldRect.top, oldW, oldH, true);
  }

  const ControlRef self = ref;
  const ControlMethods& table = methods();
  const LRESULT answer =
      table.handleMessage ? table.handleMessage(hwnd, ref, message, 0, MAKELPARAM(newW, newH)) : 0;
  if (!isValid()) return answer;
  if (sized) {
    raiseEvent(WM_SIZE, {newW, newH});
    dispatchToControl(self, WM_PAINT, 0, 0);
    if (!isValid()) return answer;
  }
  redrawFlag = savedRedraw;
  pushControlRect(ref, repaint.left, repaint.top, repaint.right - repaint.left, repaint.bottom - repaint.top, true);
  if (moved) {
    for (ControlRef child = firstChild; Control* c = fromRef(child); child = c->nextSibling) {
      dispatchToControl(child, XM_PARENTMOVED, static_cast<WPARAM>(newX - oldX), static_cast<LPARAM>(newY - oldY));
    }
  }
  return answer;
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
  destroyEventTable(events);
  destroyChildList(firstChild);
  dropFocusCaptureHover(true, false);
  // A later control at the same address must not inherit this one's access key.
  if (HostWindow* hostObject = hostWindow()) hostObject->setAccessKey(self, 0);
  unlink();
  // Left in the tab list, the zeroed link would cut off every later entry.
  removeFromTabOrder();
  if (hwnd) {
    KillTimer(hwnd, static_cast<UINT_PTR>(self));
    KillTimer(hwnd, static_cast<UINT_PTR>(self + 1));
  }
  releaseResources();
  unregisterLiveRef(self);
  const ObjectHeader keep = header;
  // Everything but the method table: the library still releases the object through it.
  std::memset(static_cast<void*>(this), 0, sizeof(Control));
  header = keep;
  return 0;
}

void Control::releaseResources() noexcept {
  const HCURSOR defaultCursor = globals().defaultCursor;
  if (cursor && cursor != defaultCursor) DestroyCursor(cursor);
  if (pressCursorHandle && pressCursorHandle != defaultCursor && pressCursorHandle != cursor) {
    DestroyCursor(pressCursorHandle);
  }
  cursor = nullptr;
  pressCursorHandle = nullptr;
  releaseSurface(snapshotDC, snapshotBitmap);
  if (fontHandle && fontHandle != globals().defaultFont) gdip::GdipDeleteFont(fontHandle);
  fontHandle = nullptr;
  deleteGraphics(graphics);
  releaseSurface(memDC, memBitmap);
  bits = nullptr;
  heapFree(titleText);
  heapFree(tooltipText);
  heapFree(classNameText);
}

// ---- Focus, visibility, state ----

LRESULT Control::setFocus() noexcept { return sendMessage(WM_SETFOCUS, 0, 0); }

LRESULT Control::killFocus() noexcept { return sendMessage(WM_KILLFOCUS, 0, 0); }

int Control::focusable(std::optional<int> value) noexcept {
  if (value) {
    if (*value) {
      state |= ControlState::CanFocus;
    } else {
      state &= ~ControlState::CanFocus;
      if (state & ControlState::Focused) sendMessage(WM_KILLFOCUS, 0, 0);
    }
  }
  return (state & ControlState::CanFocus) ? 1 : 0;
}

void Control::redraw() noexcept {
  if (!created) return;
  dirty = rectFromInts(0, 0, w, h);
  sendMessage(WM_PAINT, 0, 0);
}

void Control::redrawRect(const RectF& area) noexcept {
  if (!created) return;
  dirty = area;
  sendMessage(WM_PAINT, 0, 0);
}

void Control::update() noexcept {
  if (created) sendMessage(XM_UPDATE, 0, 0);
}

int Control::visible(std::optional<int> value) noexcept {
  const bool shown = !(state & ControlState::Hidden);
  if (value && (*value != 0) != shown) {
    if (*value) {
      sendMessage(WM_SHOWWINDOW, 1, 0);
    } else {
      sendMessage(XM_HIDE, 0, 0);
    }
  }
  return (state & ControlState::Hidden) ? 0 : 1;
}

int Control::disabled(std::optional<int> value) noexcept {
  const bool isDisabled = (state & ControlState::Disabled) != 0;
  if (value && (*value != 0) != isDisabled) {
    if (*value) {
      state |= ControlState::Disabled;
    } else {
      state &= ~ControlState::Disabled;
    }
    sendMessage(XM_ENABLECHANGED, 0, static_cast<LPARAM>(*value));
  }
  return (state & ControlState::Disabled) ? 1 : 0;
}

int Control::drawTabStop(std::optional<int> value) noexcept {
  return storeIf(drawTabStopFlag, value);
}

int Control::redrawEnabled(std::optional<int> value) noexcept {
  return storeIf(redrawFlag, value);
}

int Control::mouseTrack(std::optional<int> value) noexcept {
  return storeIf(mouseTrackFlag, value);
}

int Control::alphaHitTest(std::optional<int> value) noexcept {
  return storeIf(alphaHitFlag, value);
}

int Control::transitionFrames(std::optional<int> frames, std::optional<int> intervalMs) noexcept {
  if (frames) transitionFrameCount = *frames;
  if (intervalMs) transitionIntervalMs = *intervalMs;
  return transitionFrameCount;
}

int Control::transitionInterval(std::optional<int> value) noexcept {
  return storeIf(transitionIntervalMs, value);
}

int Control::easing(std::optional<int> value) noexcept {
  return storeIf(easingType, value);
}

// ---- Geometry ----

int Control::move(std::optional<int> newX, std::optional<int> newY, std::optional<int> newW,
                  std::optional<int> newH, bool throughHost) noexcept {
  const int nx = newX.value_or(x);
  const int ny = newY.value_or(y);
  const int nw = newW.value_or(w);
  const int nh = newH.value_or(h);
  if (nx == x && ny == y && nw == w && nh == h) return 0;
  const RectF target = rectFromInts(nx, ny, nw, nh);
  const UINT message = (nw != w || nh != h) ? WM_SIZE : WM_MOVE;
  // The rectangle lives on this stack: sending waits, so it outlives the delivery.
  if (throughHost) {
    sendMessage(message, 0, reinterpret_cast<LPARAM>(&target));
  } else {
    dispatchToControl(ref, message, 0, reinterpret_cast<LPARAM>(&target));
  }
  return 1;
}

int Control::left(std::optional<int> value) noexcept {
  if (value && *value != x) move(value, std::nullopt, std::nullopt, std::nullopt, true);
  return x;
}

int Control::top(std::optional<int> value) noexcept {
  if (value && *value != y) move(std::nullopt, value, std::nullopt, std::nullopt, true);
  return y;
}

int Control::width(std::optional<int> value) noexcept {
  if (value && *value != w) move(std::nullopt, std::nullopt, value, std::nullopt, true);
  return w;
}

int Control::height(std::optional<int> value) noexcept {
  if (value && *value != h) move(std::nullopt, std::nullopt, std::nullopt, value, true);
  return h;
}

RectF Control::rect(std::optional<RectF> value) noexcept {
  if (value) {
    move(static_cast<int>(value->X), static_cast<int>(value->Y), static_cast<int>(value->Width),
         static_cast<int>(value->Height), true);
  }
  return rectFromInts(x, y, w, h);
}

// The rectangle anchoring keeps distances to: the parent control's, or the
// host window's client area with its content origin.
void Control::anchorContainer(RECT& container, POINT& origin) noexcept {
  container = {};
  origin = {};
  if (Control* p = fromRef(parent)) {
    container = {p->x, p->y, p->right, p->bottom};
  } else if (HostWindow* hostObject = hostWindow()) {
    GetClientRect(hostObject->hwnd, &container);
    origin = {hostObject->contentMargins.left, hostObject->contentMargins.top};
  }
}

void Control::anchor(bool anchorLeftSide, bool anchorTopSide, bool anchorRightSide, bool anchorBottomSide) noexcept {
  anchorFlags = (anchorLeftSide ? Anchor::Left : 0) | (anchorTopSide ? Anchor::Top : 0) |
                (anchorRightSide ? Anchor::Right : 0) | (anchorBottomSide ? Anchor::Bottom : 0);
  RECT container{};
  POINT origin{};
  anchorContainer(container, origin);
  anchorLeft = x;
  anchorTop = y;
  anchorRight = static_cast<int>(container.right) - right - static_cast<int>(origin.x);
  anchorBottom = static_cast<int>(container.bottom) - bottom - static_cast<int>(origin.y);
}

void Control::applyAnchoring() noexcept {
  if (!anchorFlags) return;
  RECT container{};
  POINT origin{};
  anchorContainer(container, origin);
  const int cr = static_cast<int>(container.right);
  const int cb = static_cast<int>(container.bottom);
  const int ox = static_cast<int>(origin.x);
  const int oy = static_cast<int>(origin.y);
  int nx = x;
  int ny = y;
  int nw = w;
  int nh = h;
  if (anchorFlags & Anchor::Left) nx = anchorLeft;
  if (anchorFlags & Anchor::Top) ny = anchorTop;
  if (anchorFlags & Anchor::Right) {
    if (anchorFlags & Anchor::Left) {
      nw = cr - anchorRight - nx - ox;
    } else {
      nx = cr - anchorRight - nw - ox;
    }
  }
  if (anchorFlags & Anchor::Bottom) {
    if (anchorFlags & Anchor::Top) {
      nh = cb - anchorBottom - ny - oy;
    } else {
      ny = cb - anchorBottom - nh - oy;
    }
  }
  // Inside the window's own resize handling: delivered directly.
  move(nx, ny, nw, nh, false);
}

// ---- Texts, tooltips ----

void Control::setTooltip(const char* text) noexcept {
  heapFree(tooltipText);
  if (text && *text) tooltipText = heapCopy(text);
}

const char* Control::title(std::optional<const char*> text) noexcept {
  if (text) {
    heapFree(titleText);
    titleText = heapCopy(*text);
  }
  return titleText;
}

void Control::showTooltip(const char* text, HICON icon) noexcept { showTooltipEx(text, "", icon); }

void Control::showTooltipEx(const char* text, const char* tipTitle, HICON icon) noexcept {
  HostWindow* hostObject = hostWindow();
  if (!hostObject || !hostObject->tooltipHwnd || !hostObject->toolInfo) return;
  TOOLINFOA& tool = *hostObject->toolInfo;
  const HWND tip = hostObject->tooltipHwnd;
  if (text && *text) {
    tool.rect = {absLeft, absTop, absRight, absBottom};
    SendMessageA(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    // The tooltip copies the text.
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    tool.lpszText = nullptr;
    if (tipTitle && *tipTitle) {
      SendMessageA(tip, TTM_SETTITLEA, reinterpret_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(tipTitle));
    }
    return;
  }
  tool.rect = {0, 0, 0, 0};
  SendMessageA(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageA(tip, TTM_POP, 0, 0);
}

const char* Control::className(std::optional<const char*> name) noexcept {
  if (name) {
    heapFree(classNameText);
    classNameText = heapCopy(*name, true);
  }
  return classNameText;
}

// ---- Timers, cursors ----

int Control::setTimerProc(int intervalMs, TIMERPROC routine, bool useMessage) noexcept {
  KillTimer(hwnd, static_cast<UINT_PTR>(ref));
  if (intervalMs == 0) return 1;
  if (!useMessage && !routine) return 0;
  SetTimer(hwnd, static_cast<UINT_PTR>(ref), static_cast<UINT>(intervalMs), useMessage ? nullptr : routine);
  return 1;
}

int Control::setTimer(int intervalMs) noexcept {
  if (!created) return 0;
  KillTimer(hwnd, static_cast<UINT_PTR>(ref));
  if (intervalMs) SetTimer(hwnd, static_cast<UINT_PTR>(ref), static_cast<UINT>(intervalMs), nullptr);
  return 1;
}

void Control::setCursors(intptr_t normal, bool normalIsHandle, std::optional<intptr_t> press,
                         bool pressIsHandle) noexcept {
  cursor = normalIsHandle ? reinterpret_cast<HCURSOR>(normal) : systemCursor(normal);
  if (!press) {
    pressCursorHandle = cursor;
    return;
  }
  pressCursorHandle = pressIsHandle ? reinterpret_cast<HCURSOR>(*press) : systemCursor(*press);
}

// ---- Alpha ----

int Control::alpha(std::optional<int> value) noexcept {
  if (value && *value != alphaValue) setAlpha(*value, true, true);
  return alphaValue;
}

namespace {
void setAlphaBelow(ControlRef first, int value) noexcept {
  for (ControlRef child = first; Control* c = Control::fromRef(child); child = c->nextSibling) {
    c->alphaValue = value;
    setAlphaBelow(c->firstChild, value);
  }
}
}  // namespace

void Control::setAlpha(int value, bool redrawNow, bool descendants) noexcept {
  alphaValue = value;
  if (!redrawNow) return;
  if (descendants) setAlphaBelow(firstChild, value);
  update();
}

// ---- Fonts ----

void Control::setFontMessage(Gdiplus::GpFont* newFont, bool repaint) noexcept {
  // A null font is no font: the current one stays (and stays owned).
  if (newFont && newFont != fontHandle) {
    if (fontHandle && fontHandle != globals().defaultFont) gdip::GdipDeleteFont(fontHandle);
    fontHandle = newFont;
  }
  const ControlMethods& table = methods();
  if (table.handleMessage) {
    table.handleMessage(hwnd, ref, WM_SETFONT, reinterpret_cast<WPARAM>(newFont), repaint ? 1 : 0);
  }
  if (repaint && created) redraw();
}

Gdiplus::GpFont* Control::font(std::optional<Gdiplus::GpFont*> value) noexcept {
  if (value) {
    if (isValid()) {
      sendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(*value), created);
    } else if (*value) {
      fontHandle = *value;
    }
  }
  return fontHandle;
}

const wchar_t* Control::fontNameWide(std::optional<const wchar_t*> name) noexcept {
  thread_local wchar_t familyName[LF_FACESIZE];
  if (name && *name) {
    const FontProperties current = fontProperties(fontHandle);
    FontFamilyHolder family;
    if (gdip::GdipCreateFontFamilyFromName(*name, nullptr, &family.family) != Gdiplus::Ok) {
      family.family = nullptr;
      if (globals().defaultFont) gdip::GdipGetFamily(globals().defaultFont, &family.family);
    }
    if (Gdiplus::GpFont* made = makeFont(family.family, current.size, current.style)) font(made);
  }
  familyName[0] = L'\0';
  FontFamilyHolder family;
  if (fontHandle && gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
    gdip::GdipGetFamilyName(family.family, familyName, LANG_NEUTRAL);
  }
  return familyName;
}

const char* Control::fontName(std::optional<const char*> name) noexcept {
  thread_local char ansiName[LF_FACESIZE * 2];
  std::optional<const wchar_t*> wide;
  wchar_t converted[LF_FACESIZE] = {};
  if (name && *name) {
    if (MultiByteToWideChar(936, 0, *name, -1, converted, LF_FACESIZE) > 0) wide = converted;
  }
  const wchar_t* family = fontNameWide(wide);
  ansiName[0] = '\0';
  WideCharToMultiByte(936, 0, family, -1, ansiName, sizeof ansiName, nullptr, nullptr);
  return ansiName;
}

int Control::fontSize(std::optional<int> size) noexcept {
  const FontProperties current = fontProperties(fontHandle);
  if (size && fontHandle) {
    FontFamilyHolder family;
    if (gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
      if (Gdiplus::GpFont* made = makeFont(family.family, static_cast<float>(*size), current.style)) font(made);
    }
  }
  return static_cast<int>(fontProperties(fontHandle).size);
}

int Control::fontStyle(std::optional<int> style) noexcept {
  const FontProperties current = fontProperties(fontHandle);
  if (style && fontHandle) {
    FontFamilyHolder family;
    if (gdip::GdipGetFamily(fontHandle, &family.family) == Gdiplus::Ok) {
      if (Gdiplus::GpFont* made = makeFont(family.family, current.size, *style)) font(made);
    }
  }
  return fontProperties(fontHandle).style;
}

int Control::textRenderingHint(std::optional<int> hint) noexcept {
  if (hint && graphics) {
    gdip::GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(*hint));
    redraw();
  }
  return currentTextRenderingHint(graphics);
}

// ---- Helper library, host ----

int Control::bind(intptr_t nativeObject) noexcept {
  return static_cast<int>(helper::call(helper::Ordinal::BindObject, {ref, nativeObject, kBindCount}));
}

int Control::unbind() noexcept {
  return static_cast<int>(helper::call(helper::Ordinal::UnbindObject, {ref, kBindCount}));
}

void Control::hostValue(int value) noexcept {
  hostValueField = value;
  if (HostWindow* hostObject = hostWindow()) {
    SendMessageW(hostObject->hwnd, XM_HOSTVALUE, 0, static_cast<LPARAM>(value));
  }
}

intptr_t Control::hostTheme() const noexcept {
  HostWindow* hostObject = hostWindow();
  return hostObject ? hostObject->windowTheme : 0;
}

// ---- Method table ----

namespace base {

void release(void* object) noexcept {
  auto* c = static_cast<Control*>(object);
  if (!c) return;
  if (c->isValid()) dispatchToControl(c->ref, WM_DESTROY, 0, 0);
  if (c->ref) unregisterLiveRef(c->ref);
  destroyEventTable(c->events);
  delete c;
}

intptr_t clone(void*) noexcept {
  // A bare control: the base class has nothing of its own worth copying
  // before creation.
  auto* copy = new (std::nothrow) Control;
  if (!copy) return 0;
  adoptObject(copy, &controlMethods());
  return copy->ref;
}

intptr_t self(void* object) noexcept { return object ? static_cast<Control*>(object)->ref : 0; }

LRESULT preMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

LRESULT handleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

}  // namespace base

namespace {

LRESULT processMessageEntry(ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Control* c = Control::fromRef(ref);
  return c ? c->processMessage(message, wParam, lParam) : 0;
}

ControlRef createControlEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, int type,
                              const char* className, const CreateOptions& options) noexcept {
  Control* c = Control::fromRef(ref);
  return c ? c->createControl(parent, x, y, w, h, type, className, options) : 0;
}

void focusRectEntry(ControlRef, RectF*) noexcept {}

template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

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
    .createFromAttributes = nullptr,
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
    .popupMenu = nullptr,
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
static_assert(offsetof(ControlMethods, object) == 0);
static_assert(offsetof(ControlMethods, onDestroy) == 3 * kSlot);
static_assert(offsetof(ControlMethods, onChar) == 16 * kSlot);
static_assert(offsetof(ControlMethods, processMessage) == 17 * kSlot);
static_assert(offsetof(ControlMethods, handleMessage) == 19 * kSlot);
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
static_assert(sizeof(ControlMethods) == 91 * kSlot);

}  // namespace

const ControlMethods& controlMethods() noexcept { return kControlMethods; }

}  // namespace engine
