/*
 * Keeps lists of menu records and shows them as popup windows. Opening a menu measures the
 * records, places a host window, fills it with one row control per visible record and runs a
 * message loop until that window is gone. A submenu opens from inside a row's handler, so its loop
 * runs nested in its parent's. The windows of a chain find each other through window properties:
 * the root, the open submenu, the row that opened it and the control the menu was opened for.
 * Mouse, hover timer and keys lead to one routine, which opens a submenu or closes the chain and
 * carries out the command.
 */
#include "engine/core/PopupMenu.h"

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Accessible.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/services/Atoms.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"
#include "engine/services/TextConvert.h"
#include "engine/services/ThreadLocal.h"

namespace engine {

namespace {

constexpr char kMenuElement[] = "SysShadow.Menu";
constexpr int kSeparatorHeight = 3;
constexpr int kSubmenuArrowRoom = 10;
// Passed to MenuItem::paint as its argument and compared there for equality; it is not stored in
// the control's state.
constexpr uint32_t kHovered = 128;

// ---- Theme values ----

ATOM keyAtom(const char* attribute, const char* suffix) noexcept {
  // The attribute "margin" with the suffix "_rect" gives the key "SysShadow.Menu_margin_rect".
  std::string key = std::string(kMenuElement) + "_" + attribute + suffix;
  return textToAtom(key.c_str());
}

// Reads the leading decimal number of a theme text; a missing entry or a text without a number
// gives 0, so layouts work with a theme that lacks it.
int themeNumber(intptr_t theme, const char* attribute) noexcept {
  const ATOM atom = keyAtom(attribute, "");
  const char* text = atom ? helper::getThemeText(theme, atom) : nullptr;
  return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

// `out` changes only on success. `imageIndex` receives the number of the theme image the rectangle
// refers to, which themePicture needs to fetch it.
bool themeRectF(intptr_t theme, const char* attribute, RectF& out, int32_t* imageIndex = nullptr) noexcept {
  const ATOM atom = keyAtom(attribute, "_rectF");
  float values[4] = {};
  if (!atom || !helper::getThemeRectF(theme, atom, kMenuElement, attribute, values, imageIndex)) return false;
  out = {values[0], values[1], values[2], values[3]};
  return true;
}

// A picture of the theme's element, cropped from the theme image; null when missing.
gp::UniqueBitmap themePicture(intptr_t theme, const char* attribute) noexcept {
  RectF source;
  int32_t index = 0;
  if (!themeRectF(theme, attribute, source, &index)) return nullptr;
  GpImage* image = helper::getThemeImage(theme, index);
  return cropImage(image, static_cast<int>(source.X), static_cast<int>(source.Y), static_cast<int>(source.Width),
                   static_cast<int>(source.Height));
}

std::string wideToAnsi(const Bytes& wide) noexcept { return toAnsiText(wide); }

// ---- Open menu windows ----

// One open menu window: the message hook's user value.
struct MenuWindow {
  // The object is a local variable of openMenu. The message hook and the thread's list hold its
  // address, so nothing may keep it past the end of that call.
  PopupMenu* menu = nullptr;
  HWND hwnd = nullptr;
  HostWindow* host = nullptr;
  // The row that keys act on, 0 for none. It is a reference and not a pointer, so it is resolved
  // again at each use and a row that is gone is skipped.
  ControlRef current = 0;
  // Visible rows from top to bottom; hidden records have no entry, so positions here can differ
  // from the menu's item numbers. openMenu releases the rows after its loop.
  std::vector<MenuItem*> items;
};

// Menus run on their owner's thread, so each thread sees its own.
ThreadLocal<std::vector<MenuWindow*>> tOpenWindows;

// Null before openMenu has listed the window and after it has taken it off the list, so callers
// must check even when the handle belongs to a menu.
MenuWindow* menuWindowOf(HWND hwnd) noexcept {
  const auto* open = tOpenWindows.get();
  if (!open) return nullptr;
  for (MenuWindow* w : *open) {
    if (w->hwnd == hwnd) return w;
  }
  return nullptr;
}

HWND propWindow(HWND hwnd, const char* name) noexcept { return static_cast<HWND>(GetPropA(hwnd, name)); }
ControlRef propRef(HWND hwnd, const char* name) noexcept {
  return reinterpret_cast<ControlRef>(GetPropA(hwnd, name));
}
void setProp(HWND hwnd, const char* name, intptr_t value) noexcept {
  SetPropA(hwnd, name, reinterpret_cast<HANDLE>(value));
}

// The record is tested because WM_DESTROY drops it while the row object lives on. Disabled is read
// from the control's state, which openMenu sets from the record.
bool selectable(const MenuItem& item) noexcept {
  return item.isValid() && item.record && item.record->kind != MenuItemKind::Separator &&
         !(item.state & ControlState::Disabled);
}

// Paints the old row plain before the new one is highlighted. With item 0 the selection is only
// taken away; with the row already current it is just painted highlighted again.
void setCurrent(MenuWindow& w, ControlRef item) noexcept {
  const ControlRef previous = w.current;
  w.current = item;
  if (previous && previous != item) {
    if (MenuItem* p = MenuItem::fromRef(previous)) p->paint(0);
  }
  if (MenuItem* i = MenuItem::fromRef(item)) i->paint(kHovered);
}

// The item of the window under a client point; 0 when none.
ControlRef itemAt(const MenuWindow& w, POINT client) noexcept {
  // The right and bottom edges do not belong to a rectangle in PtInRect, so a point on the edge
  // two rows share hits only the lower one.
  for (MenuItem* item : w.items) {
    if (!item->isValid() || (item->state & (ControlState::Hidden | ControlState::Disabled))) continue;
    const RECT r{item->absLeft, item->absTop, item->absRight, item->absBottom};
    if (PtInRect(&r, client)) return item->ref;
  }
  return 0;
}

void clickItem(MenuItem& item) noexcept;

// ---- Keyboard ----

void moveSelection(MenuWindow& w, int step) noexcept {
  // Steps through the rows with wrap-around, past separators and disabled ones. When none can be
  // chosen, the selection stays as it was.
  const int count = static_cast<int>(w.items.size());
  if (count == 0) return;
  int start = -1;
  for (int i = 0; i < count; ++i) {
    if (w.items[static_cast<size_t>(i)]->ref == w.current && w.current) start = i;
  }
  // With no current row the search starts just outside the list. With 4 rows, down starts at -1
  // and tries row 0 first; up starts at 4 and tries row 3 first.
  int index = start < 0 ? (step > 0 ? -1 : count) : start;
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps the left side of % from going negative, which in C++ would give a
    // negative index: from row 0 of 4, up gives (0 - 1 + 4) % 4 = 3. The limit on tries ends the
    // search in a menu where every row is refused.
    index = (index + step + count) % count;
    MenuItem* candidate = w.items[static_cast<size_t>(index)];
    if (selectable(*candidate)) {
      setCurrent(w, candidate->ref);
      return;
    }
  }
}

// Keys that move through the menu; true when the key was one of them.
bool navigate(MenuWindow& w, WPARAM key) noexcept {
  // A key listed here counts as taken even when it changes nothing; otherwise the hook would pass
  // it on as WM_SYSCHAR and it could be read as an access key.
  switch (key) {
    case VK_DOWN:
      moveSelection(w, 1);
      return true;
    case VK_UP:
      moveSelection(w, -1);
      return true;
    case VK_RETURN:
    case VK_RIGHT: {
      MenuItem* item = MenuItem::fromRef(w.current);
      if (!item || !selectable(*item)) return true;
      // Right only opens submenus; Return also carries out commands.
      if (key == VK_RIGHT && !item->record->opensSubmenu()) return true;
      clickItem(*item);
      return true;
    }
    case VK_LEFT: {
      // Left goes back one level, and the root has none to go back to.
      const HWND root = propWindow(w.hwnd, kMenuRootProperty);
      if (root == w.hwnd) return true;
      const HWND parent = GetWindow(w.hwnd, GW_OWNER);
      // The links are taken off the parent before the close is posted, so that the parent no
      // longer counts this window as its open submenu while the message waits.
      if (propWindow(parent, kMenuSubProperty) == w.hwnd) {
        RemovePropA(parent, kMenuSubProperty);
        RemovePropA(parent, kMenuActiveProperty);
      }
      SetForegroundWindow(parent);
      // Posted and not sent, so the key's handling ends before the window goes.
      PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
      return true;
    }
    case VK_ESCAPE:
      // Closing the root ends the chain: each submenu window is owned by the menu that opened it,
      // and Windows destroys owned windows together with their owner.
      PostMessageW(propWindow(w.hwnd, kMenuRootProperty), WM_CLOSE, 0, 0);
      return true;
    default:
      return false;
  }
}

// ---- Choosing ----

void closeSubmenuOf(HWND hwnd) noexcept {
  // The link goes before WM_CLOSE is sent, so messages that arrive during the closing see no open
  // submenu here. The send is synchronous: the submenu has handled the close before a caller opens
  // another one.
  const HWND sub = propWindow(hwnd, kMenuSubProperty);
  RemovePropA(hwnd, kMenuSubProperty);
  if (sub) SendMessageW(sub, WM_CLOSE, 0, 0);
  RemovePropA(hwnd, kMenuActiveProperty);
}

// Carries out a row for mouse, keys and hover timer alike. For a submenu it returns only when that
// submenu has closed, because showPopup runs its own message loop.
void clickItem(MenuItem& item) noexcept {
  if (!item.record) return;
  // The item and its window may be gone when the submenu or the command returns.
  const MenuItemRecord record = *item.record;
  const HWND hwnd = item.hwnd;
  const ControlRef ref = item.ref;

  if (record.opensSubmenu()) {
    // Clicking the row whose submenu is already open leaves it open; another row's submenu is
    // closed first, so a window has one open submenu at a time.
    if (propWindow(hwnd, kMenuSubProperty)) {
      if (propRef(hwnd, kMenuActiveProperty) == ref) return;
      closeSubmenuOf(hwnd);
    }
    // A hover timer still running would fire inside the submenu's loop and judge the pointer again
    // just after the click.
    KillTimer(hwnd, kMenuHoverTimer);
    if (MenuWindow* w = menuWindowOf(hwnd)) setCurrent(*w, ref);
    // Must be set before showPopup, which blocks: the hover timer compares the row under the
    // pointer with this property while the submenu is open.
    setProp(hwnd, kMenuActiveProperty, ref);
    // For such a row the record's kind is itself the reference of the submenu. The row is passed
    // as target so that openMenu can line the new window up with it.
    if (PopupMenu* submenu = PopupMenu::fromRef(record.kind)) submenu->showPopup(hwnd, ref, 0, 0, false);
    return;
  }
  if (record.kind != MenuItemKind::Command) return;

  // The menu disappears before the command runs, which may take long or open a window of its own.
  ShowWindow(hwnd, SW_HIDE);
  const HWND root = propWindow(hwnd, kMenuRootProperty);
  // The close is only posted, so the root still has its target property and its owner when they
  // are read below.
  PostMessageW(root, WM_CLOSE, 0, 0);
  if (record.mode) {
    const ControlRef target = propRef(root, kMenuTargetProperty);
    if (Control* t = Control::fromRef(target)) {
      // A non-zero mode makes the value a command number. A menu opened for a live control sends
      // it there with the control's reference as lParam; otherwise the root's owner window gets it
      // with lParam 0.
      t->sendMessage(WM_COMMAND, static_cast<WPARAM>(record.commandOrRoutine), static_cast<LPARAM>(target));
    } else {
      SendMessageW(GetWindow(root, GW_OWNER), WM_COMMAND, static_cast<WPARAM>(record.commandOrRoutine), 0);
    }
    return;
  }
  // With mode 0 the same field holds the address of a routine, called with the record's user
  // value.
  Callback{record.commandOrRoutine, record.userValue}.call({});
}

// ---- Menu window hooks ----

void onHoverTimerEntry(HWND hwnd) noexcept;

// `value` points to the hook's stored user value, which is the address of the MenuWindow. Only a
// key that navigate took is answered with 1.
intptr_t onMenuWindowMessageEntry(const intptr_t* value, HWND hwnd, intptr_t message, intptr_t wParam,
                                  intptr_t lParam) noexcept {
  auto* w = value ? reinterpret_cast<MenuWindow*>(*value) : nullptr;
  switch (static_cast<UINT>(message)) {
    case WM_KEYDOWN:
      if (w && navigate(*w, static_cast<WPARAM>(wParam))) return 1;
      // Letters choose the item whose text marks them with "&".
      SendMessageW(hwnd, WM_SYSCHAR, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // lParam names the window being activated. Each menu window carries kMenuRootProperty, so
        // moving between a menu and its submenu keeps the chain open, while a null handle counts
        // as a click elsewhere.
        const auto other = reinterpret_cast<HWND>(lParam);
        // A click elsewhere closes the chain.
        if (!other || !GetPropA(other, kMenuRootProperty)) {
          PostMessageW(propWindow(hwnd, kMenuRootProperty), WM_CLOSE, 0, 0);
        }
      }
      break;
    case WM_CLOSE:
      // Hidden first, the whole chain disappears at once when the root goes.
      for (HWND sub = propWindow(hwnd, kMenuSubProperty); sub; sub = propWindow(sub, kMenuSubProperty)) {
        ShowWindow(sub, SW_HIDE);
      }
      break;
    case WM_DESTROY:
      KillTimer(hwnd, kMenuHoverTimer);
      // From here on no walk along the properties finds a submenu, a root or a target at this
      // window.
      RemovePropA(hwnd, kMenuRootProperty);
      RemovePropA(hwnd, kMenuTargetProperty);
      RemovePropA(hwnd, kMenuSubProperty);
      RemovePropA(hwnd, kMenuActiveProperty);
      break;
    case WM_TIMER:
      if (static_cast<UINT_PTR>(wParam) == kMenuHoverTimer) {
        // Timers set with SetTimer repeat; stopping it here makes the hover delay fire once per
        // entry into a row.
        KillTimer(hwnd, kMenuHoverTimer);
        onHoverTimerEntry(hwnd);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Runs after the pointer has rested, and decides from where it is now, not from where it was when
// the timer was set. Nothing but submenus opens or closes here; a command row is left alone.
void onHoverTimerEntry(HWND hwnd) noexcept {
  MenuWindow* w = menuWindowOf(hwnd);
  if (!w) return;
  POINT screen{};
  GetCursorPos(&screen);
  const HWND under = WindowFromPoint(screen);
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  // The window under the pointer is compared first, because a submenu may cover this menu and the
  // client point alone would then name a row hidden beneath it.
  const ControlRef item = under == hwnd ? itemAt(*w, client) : 0;

  if (const HWND sub = propWindow(hwnd, kMenuSubProperty)) {
    const ControlRef owning = propRef(hwnd, kMenuActiveProperty);
    // The pointer has gone on, usually into the submenu. The row that owns the submenu becomes
    // current again, and the leave messages paint it and the former row plain; current survives
    // them because the submenu property is still set.
    if (under != hwnd) {
      const ControlRef former = w->current;
      w->current = owning;
      dispatchToControl(owning, XM_MOUSELEAVE, 0, 0);
      if (former != owning) dispatchToControl(former, XM_MOUSELEAVE, 0, 0);
    } else if (item == owning) {
      if (const HWND deeper = propWindow(sub, kMenuSubProperty)) {
        RemovePropA(sub, kMenuSubProperty);
        RemovePropA(sub, kMenuActiveProperty);
        SetForegroundWindow(sub);
        PostMessageW(deeper, WM_CLOSE, 0, 0);
      }
    } else {
      // Activating this menu before the submenu closes makes the submenu's deactivation name a
      // menu window, so its hook does not close the whole chain.
      SetForegroundWindow(hwnd);
      closeSubmenuOf(hwnd);
    }
    return;
  }
  // No submenu is open yet: resting on a row that has one works like clicking it, and the call
  // returns when that submenu has closed.
  MenuItem* hovered = MenuItem::fromRef(item);
  if (hovered && hovered->record && hovered->record->opensSubmenu()) clickItem(*hovered);
}

intptr_t paintMenuFrameEntry(const intptr_t*, HWND hwnd, Gdiplus::GpGraphics* graphics, intptr_t width,
                             intptr_t height) noexcept {
  // Leftover clipping and old pixels go first: the picture has translucent parts, and drawing them
  // over an earlier frame would add up.
  resetClip(graphics);
  clearGraphics(graphics, 0);
  HostWindow* host = HostWindow::fromWindow(hwnd);
  const intptr_t theme = host ? host->windowTheme : 0;
  RectF grid;
  // Without this rectangle or the picture nothing is drawn and the frame stays transparent. The
  // key's spelling must match the theme's entry.
  if (!themeRectF(theme, "gird", grid)) return 0;
  // The picture holds the menu's body, border and shadow together.
  gp::UniqueBitmap picture = themePicture(theme, "rect");
  if (!picture) return 0;
  drawNineGrid(graphics, picture.get(), rectFromInts(0, 0, static_cast<int>(width), static_cast<int>(height)), grid);
  return 0;
}

}  // namespace

// ---- Layout ----

MenuMetrics menuMetrics(intptr_t theme) noexcept {
  // Entries the theme lacks keep their defaults. The layout adds left and top margins but
  // subtracts right and bottom ones, so the far sides count as negative numbers: left 10 and right
  // -10 together take 20 pixels of width.
  MenuMetrics m;
  const ATOM atom = keyAtom("margin", "_rect");
  int32_t values[4] = {};
  if (atom && helper::getThemeRect(theme, atom, kMenuElement, "margin", values, nullptr)) {
    m.margin = {values[0], values[1], values[2], values[3]};
  }
  m.leftText = themeNumber(theme, "left_text");
  m.leftIcon = themeNumber(theme, "left_icon");
  m.leftCutline = themeNumber(theme, "left_cutline");
  m.rightCutline = themeNumber(theme, "right_cutline");
  return m;
}

// openMenu uses this both to sum the window's height and to place the rows, so the two agree.
int menuRowHeight(const MenuItemRecord& item, int itemHeight) noexcept {
  if (item.state & MenuItemState::Hidden) return 0;
  return item.kind == MenuItemKind::Separator ? kSeparatorHeight : itemHeight;
}

int menuWidthFor(float widestText, const MenuMetrics& m, bool anySubmenu) noexcept {
  // For a widest text of 80.6, leftText 30 and margins 10 and -10: 80.6 + 60 + 20 - 5 = 155.6, cut
  // to 155; a submenu arrow in some row makes it 165.
  const int width = static_cast<int>(widestText + 2.0f * static_cast<float>(m.leftText) +
                                     static_cast<float>(m.margin.left - m.margin.right) - 5.0f);
  return width + (anySubmenu ? kSubmenuArrowRoom : 0);
}

// ---- PopupMenu ----

PopupMenu* PopupMenu::make() noexcept {
  // Null when either allocation fails, with the half-built menu freed. The reference is registered
  // last, so a menu found through it has its list and its method table.
  auto* menu = new (std::nothrow) PopupMenu;
  if (!menu) return nullptr;
  menu->items.reset(new (std::nothrow) std::vector<MenuItemRecord>);
  if (!menu->items) {
    delete menu;
    return nullptr;
  }
  menu->header.methods = &popupMenuMethods().object;
  menu->selfPtr = menu;
  menu->ref = registerLiveRef(menu, RefKind::PopupMenu);
  return menu;
}

PopupMenu* PopupMenu::fromRef(ControlRef ref) noexcept {
  return static_cast<PopupMenu*>(resolveRef(ref, RefKind::PopupMenu));
}

// Numbers start at 1: item 1 is the vector's element 0. The pointer holds only until records are
// added or removed.
MenuItemRecord* PopupMenu::item(int index) noexcept {
  if (!isValidMenuItem(index)) return nullptr;
  return &(*items)[static_cast<size_t>(index - 1)];
}

bool PopupMenu::isValidMenuItem(int index) const noexcept {
  return items && index >= 1 && static_cast<size_t>(index) <= items->size();
}

void PopupMenu::showPopup(HWND owner, ControlRef target, int x, int y, bool topLevel) noexcept {
  openMenu(owner, target, x, y, topLevel);
}

// Returns when the menu window is gone, not when it is shown. The caller's frame stays on the
// stack meanwhile, which is why a parent menu's MenuWindow and rows outlive its submenus.
void PopupMenu::openMenu(HWND owner, ControlRef target, int x, int y, bool topLevel) noexcept {
  HostWindow* ownerHost = HostWindow::fromWindow(owner);
  if (!ownerHost || !items) return;
  if (topLevel) SetForegroundWindow(owner);

  intptr_t layoutTheme = ownerHost->windowTheme;
  Control* targetControl = Control::fromRef(target);
  if (targetControl) {
    // Metrics come from the theme of the window holding the target control when there is one,
    // otherwise from the owner's.
    if (HostWindow* targetHost = targetControl->hostWindow()) layoutTheme = targetHost->windowTheme;
  }
  const MenuMetrics m = menuMetrics(layoutTheme);

  // Rows and width.
  GpGraphics* measuring = ownerHost->backGraphics;
  GpFont* font = globals().defaultFont;
  // A font height of 16.4 gives rows of 27 pixels: 27.4 without its fraction.
  const int itemHeight = static_cast<int>(fontHeight(font, measuring) + 11.0f);
  int rowsHeight = 0;
  bool anySubmenu = false;
  float widest = 0.0f;
  // The same settings as the format each row makes in WM_CREATE, so the measured width fits the
  // text as drawn.
  gp::UniqueStringFormat format(createStringFormat(kFormatNoWrap));
  setStringFormatAlign(format.get(), 0);
  setStringFormatTrimming(format.get(), 3);
  setStringFormatHotkeyPrefix(format.get(), 1);
  for (const MenuItemRecord& record : *items) {
    if (record.state & MenuItemState::Hidden) continue;
    rowsHeight += menuRowHeight(record, itemHeight);
    anySubmenu = anySubmenu || record.opensSubmenu();
    // Separators and empty texts add height but have no say in the width.
    if (record.kind == MenuItemKind::Separator || record.text.empty()) continue;
    const RectF box = measureText(measuring, record.text.wide(), font, format.get(), RectF{});
    widest = std::max(widest, box.Width);
  }
  const int width = fixedWidth ? fixedWidth : menuWidthFor(widest, m, anySubmenu);
  // The 2 extra pixels leave one above the first row and one below the last; rowTop starts at 1
  // for the same reason. Rows of 111 pixels with margins 10 and -10 give 111 + 20 + 2 = 133.
  const int height = rowsHeight + m.margin.top - m.margin.bottom + 2;

  // Place.
  const WorkArea area = getWorkArea();
  if (topLevel) {
    // Both coordinates 0 stand for the pointer's position.
    if (x == 0 && y == 0) {
      POINT cursor{};
      GetCursorPos(&cursor);
      x = cursor.x;
      y = cursor.y;
    }
    // A menu that would cross the edge opens to the other side of the point: x 1850 and width 150
    // on 1920 pixels become x 1700.
    if (x + width > area.width) x -= width;
    if (y + height > area.height) y -= height;
  } else {
    RECT parent{};
    GetWindowRect(owner, &parent);
    const int itemTop = targetControl ? targetControl->absTop : 0;
    const int itemBottom = targetControl ? targetControl->absBottom : 0;
    // The negative right margin pulls the submenu over the parent's border and shadow, up to its
    // rows. With the parent ending at 1850 and a margin of -10, x is 1841.
    x = parent.right + m.margin.right + 1;
    y = parent.top + itemTop - 1;
    // Only the body has to fit, not the margins: 1841 + 150 - 10 - 10 = 1971 passes 1920, so with
    // the parent starting at 1700 the submenu goes to its left, at 1700 - 150 + 10 - 1 = 1559.
    if (x + width - m.margin.left + m.margin.right > area.width) x = parent.left - width - m.margin.right - 1;
    if (y + height > area.height) y = parent.top + itemBottom - height + m.margin.top - m.margin.bottom - 1;
  }

  HostWindowOptions options;
  options.parent = owner;
  options.ownedStyle = true;
  options.x = x;
  options.y = y;
  options.size = SIZE{width, height};
  options.style = WS_POPUP;
  options.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  const HWND hwnd = createHostWindow(options);
  if (!hwnd) return;

  // The properties must be in place before the window is shown: its activation deactivates the
  // parent menu, whose hook looks for the root property here to decide whether the chain stays
  // open.
  setProp(hwnd, kMenuFlagsProperty, 1);
  if (topLevel) {
    setProp(hwnd, kMenuRootProperty, reinterpret_cast<intptr_t>(hwnd));
    setProp(hwnd, kMenuTargetProperty, target);
  } else {
    setProp(hwnd, kMenuRootProperty, reinterpret_cast<intptr_t>(propWindow(owner, kMenuRootProperty)));
    setProp(owner, kMenuSubProperty, reinterpret_cast<intptr_t>(hwnd));
  }

  // The hook and the thread's list get the address of this local, so it must stay in place until
  // both have let go at the end of the function.
  MenuWindow window;
  window.menu = this;
  window.hwnd = hwnd;
  window.host = HostWindow::make();
  if (!window.host) {
    DestroyWindow(hwnd);
    return;
  }
  AttachOptions attach;
  attach.captionButtons = 0u;
  attach.alpha = 255;
  window.host->attachWindow(hwnd, attach);
  HostWindow& host = *window.host;
  if (onPaint) {
    host.setBackgroundPainter(reinterpret_cast<const void*>(onPaint.routine), onPaint.userValue);
  } else {
    // The default painter gets the menu's reference as user value; a routine set by
    // setMenuPaintRoutine replaces it and gets its own.
    host.setBackgroundPainter(reinterpret_cast<const void*>(popupMenuMethods().paintMenuFrame), ref);
  }
  if (backgroundColor) host.backgroundColor = backgroundColor;
  // Hook and list entry come before the rows are made, because the rows' handlers look their
  // MenuWindow up by its handle.
  host.setMessageHook(reinterpret_cast<const void*>(popupMenuMethods().onMenuWindowMessage),
                      reinterpret_cast<intptr_t>(&window));
  if (auto* open = tOpenWindows.get()) open->push_back(&window);
  host.setMargins(m.margin.left, m.margin.top, m.margin.right, m.margin.bottom, true);

  // The margins and one pixel on each side come off: 155 - 10 - 10 - 2 = 133.
  const int itemWidth = width - m.margin.left + m.margin.right - 2;
  int rowTop = 1;
  for (const MenuItemRecord& record : *items) {
    if (record.state & MenuItemState::Hidden) continue;
    MenuItem* item = MenuItem::make();
    if (!item) break;
    // Listed before create, so a row whose creation fails is still released at the end. Its place
    // stays empty, since rowTop moves on either way.
    window.items.push_back(item);
    const int rowHeight = menuRowHeight(record, itemHeight);
    if (item->create(hwnd, 1, rowTop, itemWidth, rowHeight, record)) {
      item->anchor(true, true, true, true);
      if (record.state == MenuItemState::Disabled) item->disabled(1);
    }
    rowTop += rowHeight;
  }

  // Called when the rows exist and the window is not shown yet, with 1 as second value for a
  // top-level menu. The routine may destroy the window, hence the tests that follow.
  onOpen.call({reinterpret_cast<intptr_t>(hwnd), topLevel ? 1 : 0});

  if (IsWindow(hwnd)) host.showWindowAnimated(nullptr, 0);
  MSG msg{};
  // Handles the messages of all the thread's windows, not just the menu's, and ends with the first
  // message after which the window no longer exists.
  while (IsWindow(hwnd)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the loops outside this one must see the quit too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // After a quit or a failed GetMessageW the window is still there and must go before the objects
  // its messages use.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);

  // Taken off the list first, so that a lookup during the releases does not find a window on its
  // way out. The rows go before the host they belonged to.
  if (auto* open = tOpenWindows.get()) std::erase(*open, &window);
  for (MenuItem* item : window.items) item->header.methods->release(item);
  host.header.methods->release(&host);
}

// Appends, so the new item's number is the new count. A menu already on screen does not change:
// each row works on its own copy of the record.
void PopupMenu::addMenuItem(const MenuItemSpec& spec) noexcept {
  if (!items) return;
  MenuItemRecord record;
  record.text = toWideText(spec.text ? spec.text : "");
  if (spec.icon && spec.iconSize) record.icon = Bytes(spec.icon, spec.iconSize);
  record.state = spec.state;
  record.kind = spec.kind;
  record.mode = spec.mode;
  record.commandOrRoutine = spec.commandOrRoutine;
  record.userValue = spec.userValue;
  record.textColor = spec.textColor;
  record.iconLeft = spec.iconLeft;
  record.textLeft = spec.textLeft;
  items->push_back(std::move(record));
}

bool PopupMenu::removeMenuItem(int index) noexcept {
  if (!isValidMenuItem(index)) return false;
  // Later items move up by one number: after item 2 is removed, the former item 3 is item 2.
  items->erase(items->begin() + (index - 1));
  return true;
}

void PopupMenu::clearMenuItems() noexcept {
  if (items) items->clear();
}

// Reads, or sets and then reads: the value returned is the one in force after the call. An invalid
// number also gives 0, the same as an item without state bits.
int32_t PopupMenu::menuItemState(int index, std::optional<int32_t> state) noexcept {
  MenuItemRecord* record = item(index);
  if (!record) return 0;
  if (state) record->state = *state;
  return record->state;
}

std::string PopupMenu::menuItemText(int index, std::optional<const char*> text) noexcept {
  MenuItemRecord* record = item(index);
  if (!record) return {};
  // No value only reads; a null pointer as the value empties the text.
  if (text) record->text = toWideText(*text ? *text : "");
  return wideToAnsi(record->text);
}

std::wstring PopupMenu::menuItemTextWide(int index, std::optional<const wchar_t*> text) noexcept {
  MenuItemRecord* record = item(index);
  if (!record) return {};
  if (text) record->text = wideZToBytes(*text ? *text : L"");
  return record->text.empty() ? std::wstring() : std::wstring(record->text.wide());
}

Bytes PopupMenu::menuItemIcon(int index, std::optional<Bytes> icon) noexcept {
  MenuItemRecord* record = item(index);
  if (!record) return {};
  if (icon) record->icon = *icon;
  return record->icon;
}

// Changes only the values that are given. Setting kind to a menu's reference turns the item into
// the opener of that submenu.
void PopupMenu::setMenuItemAction(int index, std::optional<intptr_t> kind, std::optional<int32_t> mode,
                                  std::optional<intptr_t> commandOrRoutine,
                                  std::optional<intptr_t> userValue) noexcept {
  MenuItemRecord* record = item(index);
  if (!record) return;
  if (kind) record->kind = *kind;
  if (mode) record->mode = *mode;
  if (commandOrRoutine) record->commandOrRoutine = *commandOrRoutine;
  if (userValue) record->userValue = *userValue;
}

void PopupMenu::setMenuOnOpen(const void* routine, intptr_t userValue) noexcept {
  onOpen = {reinterpret_cast<intptr_t>(routine), userValue};
}

// Read while a menu is being opened, so a new routine shows from the next opening on.
void PopupMenu::setMenuPaintRoutine(const void* routine, intptr_t userValue) noexcept {
  onPaint = {reinterpret_cast<intptr_t>(routine), userValue};
}

// ---- MenuItem ----

MenuItem* MenuItem::fromRef(ControlRef ref) noexcept {
  Control* c = Control::fromRef(ref);
  // The address of the method table is what tells a menu row from other controls, and the cast
  // below depends on it.
  if (!c || c->header.methods != &menuItemMethods().base.object) return nullptr;
  return static_cast<MenuItem*>(c);
}

MenuItem* MenuItem::make() noexcept {
  auto* item = new (std::nothrow) MenuItem;
  if (!item) return nullptr;
  item->header.methods = &menuItemMethods().base.object;
  return item;
}

ControlRef MenuItem::create(HWND menuWindow, int x0, int y0, int width, int height,
                            const MenuItemRecord& source) noexcept {
  // The record must be there before createControl, because the WM_CREATE handler takes the title
  // and the access key from it. 0 when the copy could not be made.
  setRecord(source);
  if (!record) return 0;
  CreateOptions options;
  options.tabStop = 0;
  return engine::createControl(this, reinterpret_cast<intptr_t>(menuWindow), x0, y0, width, height, kMenuItemType,
                       "MenuItem", options);
}

void MenuItem::setRecord(const MenuItemRecord& source) noexcept {
  // Replaces and frees the former copy; a failed allocation leaves no record, which paint and
  // clickItem test for.
  record.reset(new (std::nothrow) MenuItemRecord(source));
}

void MenuItem::paint(uint32_t paintState) noexcept {
  if (!record) return;
  PaintContext context;
  RectF dirtyRect;
  // On 0 nothing may be drawn now; the row is asked to paint again when it is composed. After a
  // non-zero answer each way out must pass through endPaint.
  if (!beginPaint(ref, context, dirtyRect, false)) return;
  GpGraphics* g = context.graphics;
  HostWindow* host = hostWindow();
  const RgbColor bg = host ? host->backgroundColor : 0;
  const MenuMetrics m = menuMetrics(context.theme);

  if (record->kind == MenuItemKind::Separator) {
    // The right end counts back from the row's edge by a negative value: with w 133 and
    // rightCutline -8 it is 124.
    drawLine(g, toArgb(bg, 102), static_cast<float>(m.leftCutline), 1.0f,
             static_cast<float>(w + m.rightCutline - 1), 1.0f, 1.0f);
    endPaint(ref, context);
    return;
  }

  ArgbColor textColor = record->textColor;
  // On the highlight the item's own text colour gives way to white or black, whichever stands out
  // from the window's background colour.
  if (paintState == kHovered || (state & ControlState::Focused)) {
    fillGradientRect(g, context.whole, toArgb(bg, 181), toArgb(bg, 204), 1);
    textColor = isDarkColor(toArgb(bg, 255)) ? 0xFFFFFFFF : 0xFF000000;
  }

  const bool arrow = record->opensSubmenu();
  if (arrow) {
    // The arrow's tip for w 133, h 27 and a right margin of -10 is at (119, 12), with its back
    // corners at (115, 8) and (115, 16).
    const float ax = static_cast<float>(w + m.margin.right - 4);
    const float ay = static_cast<float>(h / 2 - 1);
    const PointF points[] = {{ax - 4, ay - 4}, {ax, ay}, {ax - 4, ay + 4}};
    const ArgbColor colour = paintState == kHovered ? 0xE6FFFFFF : 0xE6788592;
    drawPolygon(g, points, colour);
    fillPolygon(g, points, colour);
  }

  // 0 in the record means the theme's position.
  const int textLeft = record->textLeft ? record->textLeft : m.leftText;
  const int iconLeft = record->iconLeft ? record->iconLeft : m.leftIcon;
  if (!record->text.empty()) {
    // The box begins at textLeft and gives up as much width, so its right edge stays; an arrow
    // takes 12 pixels more.
    RectF textRect = offsetRect(context.whole, textLeft, 0, -textLeft - (arrow ? 12 : 0), 0);
    const RectF measured = measureText(g, record->text.wide(), globals().defaultFont, format, textRect);
    // Centred and one pixel lower: 16 pixels of text in a row of 27 start at (27 - 16) / 2 + 1 =
    // 6.5.
    textRect.Y = (textRect.Height - measured.Height) / 2.0f + 1.0f;
    renderText(g, textRect, record->text.wide(), globals().defaultFont, textColor, format);
  }

  if (!record->icon.empty() || record->state == MenuItemState::Checked) {
    // These two own the picture and must live until it is drawn; `picture` only points to one of
    // them. A checked item shows the theme's mark in place of its icon.
    gp::UniqueBitmap check;
    gp::OwnedImage icon;
    GpImage* picture = nullptr;
    if (record->state == MenuItemState::Checked) {
      check = themePicture(context.theme, "checkrect");
      picture = check.get();
    } else {
      icon.reset(loadImageFromBytes(record->icon));
      picture = icon;
    }
    if (picture) {
      // The column ends 4 pixels before the text: icon at 6 and text at 30 leave 20. A larger
      // picture is cut off there, and afterwards the clip returns to the rectangle being painted.
      const RectF column = rectFromInts(iconLeft, 0, textLeft - iconLeft - 4, h);
      setClipRect(g, column, 1);
      drawImageAt(g, picture, column, 255, true);
      setClipRect(g, context.rect, 0);
    }
  }
  endPaint(ref, context);
}

namespace {

// The access key of an ANSI text: the character after "&", 0 when none.
int accessKeyOf(const std::string& text) noexcept {
  // "(&T)" gives 'T' and "A&&B&C" gives 'C', as "&&" is a literal ampersand and is skipped as a
  // pair. Stopping one short of the end means a last "&" marks nothing.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ++i;  // the trail byte of a double-byte character
      continue;
    }
    if (c == '&' && text[i + 1] != '&') return static_cast<unsigned char>(text[i + 1]);
    if (c == '&') ++i;
  }
  return 0;
}

// What a screen reader hears of a row: a menu item named by its text, or a
// separator; checked, or opening a submenu; the row the keys are on is the
// hot one.
LRESULT describeMenuItem(HWND hwnd, const MenuItem& item, AccessibleFacts* facts) noexcept {
  if (!facts || !item.record) return 0;
  const MenuItemRecord& r = *item.record;
  if (r.kind == MenuItemKind::Separator) {
    facts->role = ROLE_SYSTEM_SEPARATOR;
    return 1;
  }
  facts->role = ROLE_SYSTEM_MENUITEM;
  if (!r.text.empty()) facts->name = r.text.wide();
  if (r.state & MenuItemState::Checked) facts->states |= STATE_SYSTEM_CHECKED;
  // The same `current` that keys and mouse move, so a screen reader hears the row that Return
  // would act on.
  const MenuWindow* w = menuWindowOf(hwnd);
  if (w && w->current == item.ref) facts->states |= STATE_SYSTEM_HOTTRACKED;
  if (r.opensSubmenu()) {
    facts->states |= STATE_SYSTEM_HASPOPUP;
    facts->defaultAction = L"打开";
  } else {
    facts->defaultAction = L"执行";
  }
  facts->takesEnter = true;
  return 1;
}

LRESULT handleMenuItem(HWND hwnd, ControlRef ref, UINT message, WPARAM wParam, LPARAM) noexcept {
  MenuItem* item = MenuItem::fromRef(ref);
  if (!item) return 0;
  switch (message) {
    case WM_CREATE: {
      item->format.reset(createStringFormat(kFormatNoWrap));
      setStringFormatAlign(item->format, 0);
      setStringFormatTrimming(item->format, 3);
      setStringFormatHotkeyPrefix(item->format, 1);
      if (item->record) {
        const std::string text = wideToAnsi(item->record->text);
        item->title(text.c_str());
        // Tells the window which row a letter belongs to; the hook later passes letter keys to it
        // as WM_SYSCHAR.
        if (const int key = accessKeyOf(text)) SendMessageW(hwnd, XM_ACCESSKEY, static_cast<WPARAM>(ref), key);
      }
      return 0;
    }
    case WM_DESTROY:
      // The row object itself lives until openMenu releases it, so code reached after this point
      // has to expect a null record.
      item->record.reset();
      item->format.reset();
      return 0;
    case WM_PAINT:
      item->paint(0);
      return 0;
    case XM_REPAINT: {
      const MenuWindow* w = menuWindowOf(hwnd);
      // Unlike WM_PAINT, which always draws the row plain, this keeps the highlight of the current
      // row.
      item->paint(w && w->current == ref ? kHovered : 0);
      return 0;
    }
    case XM_MOUSEENTER: {
      MenuWindow* w = menuWindowOf(hwnd);
      if (!w) return 0;
      const ControlRef previous = w->current;
      // Current changes before the former row is painted, and WM_PAINT then draws that row without
      // highlight.
      w->current = ref;
      if (previous && previous != ref) dispatchToControl(previous, WM_PAINT, 0, 0);
      item->paint(kHovered);
      // Setting the same timer again restarts it, so sweeping over several rows opens nothing
      // until the pointer rests.
      SetTimer(hwnd, kMenuHoverTimer, kMenuHoverMs, nullptr);
      return 0;
    }
    case XM_MOUSELEAVE: {
      MenuWindow* w = menuWindowOf(hwnd);
      // While a submenu is open the current row is kept, so that the keyboard still has its place
      // when the pointer has moved into the submenu.
      if (w && !GetPropA(hwnd, kMenuSubProperty)) w->current = 0;
      item->paint(0);
      return 0;
    }
    case XM_CLICK:
      clickItem(*item);
      return 0;
    case XM_ACCESSIBLE:
      return describeMenuItem(hwnd, *item, reinterpret_cast<AccessibleFacts*>(wParam));
    default:
      return 0;
  }
}

// The argument is not used: the result is an empty row without a record, which setRecord or create
// has to supply.
intptr_t cloneMenuItem(void*) noexcept {
  MenuItem* copy = MenuItem::make();
  if (!copy) return 0;
  adoptObject(copy, nullptr);
  return copy->ref;
}

void releaseMenu(void* object) noexcept {
  auto* menu = static_cast<PopupMenu*>(object);
  if (!menu) return;
  // The reference stops resolving before the memory is freed.
  unregisterLiveRef(menu->ref);
  delete menu;
}

intptr_t cloneMenu(void* object) noexcept {
  const auto* source = static_cast<const PopupMenu*>(object);
  PopupMenu* copy = PopupMenu::make();
  if (!copy) return 0;
  if (source) {
    // Records are copied, but a submenu is only a reference inside its record: both menus then
    // open the same submenu.
    if (source->items) *copy->items = *source->items;
    copy->backgroundColor = source->backgroundColor;
    copy->fixedWidth = source->fixedWidth;
    copy->onOpen = source->onOpen;
    copy->onPaint = source->onPaint;
  }
  return copy->ref;
}

intptr_t selfMenu(void* object) noexcept { return object ? static_cast<PopupMenu*>(object)->ref : 0; }

template <auto Member>
struct MenuThunk;

// Turns a member function into a plain function that takes the menu's reference first, as the
// method table needs. A reference that no longer resolves gives the result type's zero value.
template <class R, class... Args, R (PopupMenu::*Member)(Args...) noexcept>
struct MenuThunk<Member> {
  static R call(ControlRef ref, Args... args) noexcept {
    PopupMenu* menu = PopupMenu::fromRef(ref);
    if (!menu) return R{};
    return (menu->*Member)(args...);
  }
};

// A const member function has a type of its own and would not match the specialization above;
// isValidMenuItem needs this one.
template <class R, class... Args, R (PopupMenu::*Member)(Args...) const noexcept>
struct MenuThunk<Member> {
  static R call(ControlRef ref, Args... args) noexcept {
    const PopupMenu* menu = PopupMenu::fromRef(ref);
    if (!menu) return R{};
    return (menu->*Member)(args...);
  }
};

template <auto Member>
constexpr auto menuThunk = &MenuThunk<Member>::call;

template <auto Member>
constexpr auto itemThunk = &MethodThunk<Member>::call;

// Callers reach entries by their place in the table, so the order is fixed; the static_asserts
// below catch a shift.
const PopupMenuMethods kPopupMenuMethods = {
    .object = {&releaseMenu, &cloneMenu, &selfMenu},
    .showPopup = menuThunk<&PopupMenu::showPopup>,
    .paintMenuFrame = &paintMenuFrameEntry,
    .onMenuWindowMessage = &onMenuWindowMessageEntry,
    .onHoverTimer = &onHoverTimerEntry,
    .openMenu = menuThunk<&PopupMenu::openMenu>,
    .addMenuItem = menuThunk<&PopupMenu::addMenuItem>,
    .removeMenuItem = menuThunk<&PopupMenu::removeMenuItem>,
    .clearMenuItems = menuThunk<&PopupMenu::clearMenuItems>,
    .menuItemState = menuThunk<&PopupMenu::menuItemState>,
    .menuItemText = menuThunk<&PopupMenu::menuItemText>,
    .menuItemTextWide = menuThunk<&PopupMenu::menuItemTextWide>,
    .menuItemIcon = menuThunk<&PopupMenu::menuItemIcon>,
    .setMenuItemAction = menuThunk<&PopupMenu::setMenuItemAction>,
    .isValidMenuItem = menuThunk<&PopupMenu::isValidMenuItem>,
    .setMenuWidth = menuThunk<&PopupMenu::setMenuWidth>,
    .setMenuBackgroundColor = menuThunk<&PopupMenu::setMenuBackgroundColor>,
    .setMenuOnOpen = menuThunk<&PopupMenu::setMenuOnOpen>,
    .setMenuPaintRoutine = menuThunk<&PopupMenu::setMenuPaintRoutine>,
};

const MenuItemMethods kMenuItemMethods = [] {
  MenuItemMethods t{};
  // Starts as a copy of the common control table, so a row behaves like other controls except for
  // the entries replaced here.
  t.base = controlMethods();
  t.base.object.release = &releaseObject<MenuItem>;
  t.base.object.clone = &cloneMenuItem;
  t.base.handleMessage = &handleMenuItem;
  t.create = itemThunk<&MenuItem::create>;
  t.setRecord = itemThunk<&MenuItem::setRecord>;
  t.paint = itemThunk<&MenuItem::paint>;
  return t;
}();

constexpr size_t kSlot = sizeof(void*);
static_assert(offsetof(PopupMenuMethods, showPopup) == 3 * kSlot);
static_assert(offsetof(PopupMenuMethods, openMenu) == 7 * kSlot);
// Three object entries and eighteen menu entries make the 21 slots.
static_assert(sizeof(PopupMenuMethods) == 21 * kSlot);
static_assert(offsetof(MenuItemMethods, create) == sizeof(ControlMethods));

}  // namespace

const PopupMenuMethods& popupMenuMethods() noexcept { return kPopupMenuMethods; }
const MenuItemMethods& menuItemMethods() noexcept { return kMenuItemMethods; }

// ---- Opening from controls and windows ----

void controlPopupMenu(ControlRef control, ControlRef menu, int x, int y) noexcept {
  Control* c = Control::fromRef(control);
  PopupMenu* m = PopupMenu::fromRef(menu);
  if (!c || !m) return;
  m->showPopup(c->hwnd, control, x, y, true);
}

void windowPopupMenu(ControlRef host, ControlRef menu, int x, int y) noexcept {
  HostWindow* h = HostWindow::fromRef(host);
  PopupMenu* m = PopupMenu::fromRef(menu);
  if (!h || !m) return;
  // Target 0 means no control: the window itself gets WM_COMMAND, with lParam 0.
  m->showPopup(h->hwnd, 0, x, y, true);
}

// The caller gets the reference of a new menu and has to release it. Mode 1 makes each choice a
// WM_COMMAND whose wParam is the letter in the last column; that can differ from the access key,
// as for paste with 'V' and "&P".
ControlRef buildEditMenu() noexcept {
  PopupMenu* menu = PopupMenu::make();
  if (!menu) return 0;
  const struct {
    const char* text;
    int32_t state;
    intptr_t kind;
    int32_t mode;
    intptr_t command;
  } rows[] = {
      {"剪切(&T)", 0, MenuItemKind::Command, 1, 'X'},
      {"复制(&C)", MenuItemState::Checked, MenuItemKind::Command, 1, 'C'},
      {"粘贴(&P)", 0, MenuItemKind::Command, 1, 'V'},
      {"", 0, MenuItemKind::Separator, 0, 0},
      {"全部选择(&A)", 0, MenuItemKind::Command, 1, 'A'},
  };
  for (const auto& row : rows) {
    MenuItemSpec spec;
    spec.text = row.text;
    spec.state = row.state;
    spec.kind = row.kind;
    spec.mode = row.mode;
    spec.commandOrRoutine = row.command;
    menu->addMenuItem(spec);
  }
  return menu->ref;
}

}  // namespace engine
