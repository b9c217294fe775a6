// Caption buttons, sizing borders, the window's sizes and its shape.
#include "engine/core/Chrome.h"

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <algorithm>
#include <new>

#include "engine/core/EngineGlobals.h"
#include "engine/core/Input.h"
#include "engine/core/Messages.h"
#include "engine/core/SysButton.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace {

// Slack for the zone tests: a point must lie more than this beyond a limit to count, so a
// coordinate equal to the limit is outside the zone.
constexpr double kTolerance = 1e-7;

bool less(double a, double b) noexcept { return a < b - kTolerance; }
bool greater(double a, double b) noexcept { return a > b + kTolerance; }

// The order sets the layout: buttons are placed leftward from the right edge, so Close ends up
// outermost, and kinds that were not asked for leave no gap.
constexpr int kCaptionKinds[] = {SysButtonKind::Close,  SysButtonKind::Maximize, SysButtonKind::Minimize,
                                 SysButtonKind::Menu,   SysButtonKind::Skin,     SysButtonKind::Report,
                                 SysButtonKind::Settings};

int contentWidth(const HostWindow& host) noexcept {
  return static_cast<int>(host.contentRect.right - host.contentRect.left);
}

}  // namespace

// ---- Sizing borders ----

int sizingZone(const RECT& content, bool layered, int x, int y) noexcept {
  const double t = layered ? 1.0 : 3.0;
  const double l = content.left;
  const double top = content.top;
  const double r = content.right;
  const double b = content.bottom;
  const double px = x;
  const double py = y;

  // The corner tests reach 2 pixels further along the top and bottom edges. With content 0 to 800
  // and t = 3, x = 4 still counts as the left corner (4 < 5), and the right side begins at x =
  // 796.
  const bool leftCorner = less(px, l + t + 2);
  const bool rightSide = greater(px, r - t - 2);
  // The top and bottom bands are tested before the sides, so corners win there. Below the band
  // only a side can match: with t = 3, the point (1, 4) gives 1, not 4.
  if (less(py, top + t)) {
    if (leftCorner) return 4;
    if (rightSide) return 5;
    return 3;
  }
  if (greater(py, b - t - 2)) {
    if (leftCorner) return 7;
    if (rightSide) return 8;
    return 6;
  }
  if (less(px, l + t)) return 1;
  if (rightSide) return 2;
  return 0;
}

LPCWSTR sizingCursorId(int zone) noexcept {
  switch (zone) {
    case 1:
    case 2:
      return MAKEINTRESOURCEW(32644);  // IDC_SIZEWE
    case 3:
    case 6:
      return MAKEINTRESOURCEW(32645);  // IDC_SIZENS
    case 4:
    case 8:
      return MAKEINTRESOURCEW(32642);  // IDC_SIZENWSE
    case 5:
    case 7:
      return MAKEINTRESOURCEW(32643);  // IDC_SIZENESW
    default:
      return nullptr;
  }
}

bool sizingBorderCheck(HostWindow& host, UINT message, LPARAM lParam) noexcept {
  if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN) return false;
  // Zone stays 0 when sizing is not allowed, so those cases also reach the branch that restores
  // the cursor.
  int zone = 0;
  if (host.sizeBox == 1 && !host.capturedControl && !IsZoomed(host.hwnd) && !IsIconic(host.hwnd)) {
    // The casts to short keep the sign: while the mouse is captured, x = -1 arrives as 65535 in
    // the low word.
    zone = sizingZone(host.contentRect, host.layeredAlpha != -1, static_cast<short>(LOWORD(lParam)),
                      static_cast<short>(HIWORD(lParam)));
  }
  if (zone == 0) {
    // The flag limits the restore to the first message after leaving a zone, so later moves do not
    // override a cursor set elsewhere.
    if (host.sizingCursorShown) {
      SetCursor(globals().defaultCursor);
      host.sizingCursorShown = 0;
    }
    return false;
  }

  SetCursor(LoadCursorW(nullptr, sizingCursorId(zone)));
  host.sizingCursorShown = 1;
  // The controls will not see this message, so the hovered one is told here that the mouse has
  // left. The field is cleared first, so the handler already finds no hovered control.
  if (const ControlRef hovered = host.hoveredControl) {
    host.hoveredControl = 0;
    dispatchToControl(hovered, XM_MOUSELEAVE, 0, 0);
  }
  if (message == WM_LBUTTONDOWN) {
    host.pressTarget = 0;
    // The system's sizing loop runs inside this call until the button is released.
    SendMessageW(host.hwnd, WM_SYSCOMMAND, SC_SIZE + zone, lParam);
  }
  return true;
}

bool sizingBorderTakes(HostWindow& host, UINT message, LPARAM lParam) {
  return sizingBorderCheck(host, message, lParam);
}

// ---- Maximum and minimum size ----

void fillMinMaxInfo(const HostWindow& host, const WorkArea& area, MINMAXINFO& info) noexcept {
  const RECT& m = host.contentMargins;
  // The right and bottom margins are stored as negative numbers, so subtracting adds the two
  // sides: left 5 and right -5 give 10.
  const LONG h = m.left - m.right;
  const LONG v = m.top - m.bottom;

  // With a work area 1920 wide at 0 and margins 5 and -5, the window is 1932 wide at -6, which
  // puts the content from -1 to 1921, one pixel over each side.
  info.ptMaxSize = {area.width + h + 2, area.height + v + 2};
  // The visible part covers the work area exactly; the margins lie outside it.
  info.ptMaxPosition = {area.left - m.left - 1, area.top - m.top - 1};

  POINT minimum{h, v};
  if (host.captionButtons) {
    LONG width = 0;
    if (host.captionButtonObjects) {
      for (const ControlRef button : *host.captionButtonObjects) {
        if (const Control* c = Control::fromRef(button)) width += c->w;
      }
    }
    if (host.captionButtons & Caption::Icon) {
      if (const Control* icon = Control::fromRef(host.iconControl)) width += icon->w + 2 * icon->x;
    }
    // A negative offset shifts the buttons left from the right edge, so subtracting it widens the
    // minimum: -4 adds 4 pixels.
    width -= host.captionButtonOffset.x;
    minimum = {h + width, v + host.captionHeight};
  }
  // One non-zero axis is enough, because std::max can only raise the computed minimum. The maximum
  // below needs both axes, since a zero there would be taken as the limit.
  if (host.minTrackSize.cx != 0 || host.minTrackSize.cy != 0) {
    minimum.x = std::max<LONG>(minimum.x, host.minTrackSize.cx);
    minimum.y = std::max<LONG>(minimum.y, host.minTrackSize.cy);
  }
  info.ptMinTrackSize = minimum;

  if (host.maxTrackSize.cx != 0 && host.maxTrackSize.cy != 0) {
    info.ptMaxTrackSize = {host.maxTrackSize.cx, host.maxTrackSize.cy};
  } else {
    info.ptMaxTrackSize = info.ptMaxSize;
  }
}

LRESULT onGetMinMaxInfo(HostWindow& host, LPARAM lParam) noexcept {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  if (info) fillMinMaxInfo(host, getWorkArea(), *info);
  return 0;
}

// ---- Minimised windows ----

void keepMinimisedCaption(const HostWindow& host, RECT& proposed) noexcept {
  const LONG least = host.contentMargins.top - host.contentMargins.bottom + host.captionHeight;
  if (proposed.bottom - proposed.top < least) proposed.bottom = proposed.top + least;
}

LRESULT onNcCalcSize(HostWindow& host, LPARAM lParam) noexcept {
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
  // On return Windows reads this rectangle as the client area, so leaving it unchanged makes the
  // whole window client area.
  if (params && IsIconic(host.hwnd)) keepMinimisedCaption(host, params->rgrc[0]);
  return 1;
}

// ---- Caption ----

void createCaptionButtons(HostWindow& host) noexcept {
  if (!host.captionButtonObjects) host.captionButtonObjects.reset(new (std::nothrow) std::vector<ControlRef>);
  if (!host.captionButtonObjects) return;
  // x holds the left edge of the button placed last. With content 800 wide, no offset and 30-pixel
  // buttons, they land at 770, 740 and so on.
  int x = contentWidth(host) + host.captionButtonOffset.x;
  for (const int kind : kCaptionKinds) {
    if (!(host.captionButtons & static_cast<uint32_t>(kind))) continue;
    // Made through the library, which frees the object at tear-down.
    char className[] = "SYSBUTTON";
    const ControlRef object = helper::createObject(className, nullptr);
    SysButton* button = SysButton::fromRef(object);
    if (!button) {
      helper::destroyObject(object);
      continue;
    }
    const SIZE size = sysButtonSize(host.windowTheme, kind);
    x -= size.cx;
    if (!button->createButton(host.hwnd, host.windowTheme, x, host.captionButtonOffset.y, kind)) {
      helper::destroyObject(object);
      continue;
    }
    host.captionButtonObjects->push_back(object);
  }
}

void HostWindow::layoutCaption() noexcept {
  if (!captionButtons) return;
  int x = contentWidth(*this) + captionButtonOffset.x + 1;
  if (captionButtonObjects) {
    for (const ControlRef ref : *captionButtonObjects) {
      SysButton* button = SysButton::fromRef(ref);
      if (!button) continue;
      // Uses each button's current width and the order of the list, so x ends as the left edge of
      // the leftmost button, which limits the title below.
      x = x - button->w;
      button->move(x, captionButtonOffset.y, std::nullopt, std::nullopt, false);
      // Keeps the button at the right edge while the window is sized.
      button->anchor(false, true, true, false);
      if (button->buttonKind == SysButtonKind::Maximize) dispatchToControl(ref, XM_REPAINT, 0, 0);
    }
  }

  Control* icon = (captionButtons & Caption::Icon) ? Control::fromRef(iconControl) : nullptr;
  if (captionButtons & Caption::Title) {
    if (Control* title = Control::fromRef(titleControl)) {
      const int d = captionInset + (icon ? icon->w : 0);
      // The title always ends 4 pixels before x. With inset 6, a 16-pixel icon and x = 700, d is
      // 22, the left edge 24 and the width 672, so it ends at 696.
      const RectF target = rectFromInts(d + captionInset - 4, 1, x - d - captionInset, captionHeight);
      // The message carries the address of a local, which works because the dispatch returns
      // before target goes out of scope.
      dispatchToControl(title->ref, WM_SIZE, 0, reinterpret_cast<LPARAM>(&target));
    }
  }
  if (icon && (icon->x != captionInset || icon->y != captionInset)) {
    icon->move(captionInset + 1, captionInset, std::nullopt, std::nullopt, false);
  }
}

// ---- Window shape ----

void HostWindow::buildRegions() noexcept {
  // Dropped first so that a failed build leaves null, not the old shape; drawFocusFrame then clips
  // to the visible rectangle alone.
  clipRegionPlus.reset();

  const RECT& r = contentRect;
  const int d = cornerDiameter;
  if (d > 0) {
    // A round-rect region ends one pixel earlier at the right and bottom than a plain one with the
    // same numbers, hence the + 1 that the square case lacks.
    windowRegion.reset(CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, d, d));
  } else {
    windowRegion.reset(CreateRectRgn(r.left, r.top, r.right, r.bottom));
  }

  if (!hasBorder) {
    // CombineRgn needs an existing destination region, so an empty one is made first. A copy is
    // taken because each field owns its own handle.
    clipRegion.reset(CreateRectRgn(0, 0, 0, 0));
    if (clipRegion && windowRegion) CombineRgn(clipRegion, windowRegion, nullptr, RGN_COPY);
  } else if (d > 0) {
    // The inner curve is tighter to follow the outer one: a diameter of 8 gives 5, and the floor
    // of 1 covers diameters of 3 or less.
    const int inner = std::max(d - 3, 1);
    clipRegion.reset(CreateRoundRectRgn(r.left + 1, r.top + 1, r.right, r.bottom, inner, inner));
  } else {
    // Leaves a one-pixel frame outside the clip, so composeWindowRect cannot draw over the border.
    clipRegion.reset(CreateRectRgn(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
  }

  if (clipRegion) clipRegionPlus.reset(regionFromHrgn(clipRegion).release());
}

}  // namespace engine
