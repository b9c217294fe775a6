/*
 * Runs the caption buttons as one control class, in which the kind alone decides the skin element,
 * the size and the click action. An object comes from make, and createButton then stores its kind
 * and measures it against the theme. From then on messages arrive at handleSysButton, which finds
 * the object from its reference and paints, clicks or measures it again. The method table extends
 * the base control's, so code that holds only a reference can reach these operations.
 */
#include "engine/core/SysButton.h"

#include <new>
#include <string>

#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Paint.h"
#include "engine/services/Atoms.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Skin.h"

namespace engine {

namespace {

// Used as the button's transition: 8 frames at 25 ms come to about 200 ms.
constexpr int kHoverFrames = 8;
constexpr int kFrameIntervalMs = 25;

}  // namespace

// The kind is compared whole, not tested as a mask: 12 (Close and Maximize together) gives null,
// like any unknown value. Maximize and Minimize share the Restore element once the window is in
// that state.
const char* sysButtonElement(int kind, HWND window) noexcept {
  switch (kind) {
    case SysButtonKind::Close:
      return "SysButton.Close";
    case SysButtonKind::Maximize:
      return IsZoomed(window) ? "SysButton.Restore" : "SysButton.Max";
    case SysButtonKind::Minimize:
      return IsIconic(window) ? "SysButton.Restore" : "SysButton.Min";
    case SysButtonKind::Menu:
      return "SysButton.Menu";
    case SysButtonKind::Skin:
      return "SysButton.Skn";
    case SysButtonKind::Report:
      return "SysButton.Report";
    case SysButtonKind::Settings:
      return "SysButton.Setting";
    default:
      return nullptr;
  }
}

SIZE sysButtonSize(intptr_t theme, int kind) noexcept {
  // The size does not follow the show state: maximise and minimise measure
  // as themselves.
  const char* element = sysButtonElement(kind, nullptr);
  if (!element) return {0, 0};
  // For Close the key is "SysButton.Close_size_rect".
  const std::string key = std::string(element) + "_size_rect";
  const ATOM atom = textToAtom(key.c_str());
  int32_t values[4] = {};
  if (!atom || !helper::getThemeRect(theme, atom, element, "size", values, nullptr)) return {0, 0};
  // Only the last two of the four numbers are used, as width and height; the first two are
  // ignored.
  return {values[2], values[3]};
}

const ControlClassInfo SysButton::kClass{"SysButton", &Control::kClass};

SysButton* SysButton::fromRef(ControlRef ref) noexcept { return controlAs<SysButton>(ref); }

SysButton* SysButton::make() noexcept { return newObject<SysButton>(&sysButtonMethods().base); }

void SysButton::refreshSize() noexcept {
  const SIZE size = sysButtonSize(hostTheme(), buttonKind);
  // Position is left unset; only the new width and height are passed.
  move(std::nullopt, std::nullopt, size.cx, size.cy, true);
}

ControlRef SysButton::createButton(HWND parent, intptr_t theme, int x0, int y0, int kind) noexcept {
  // Set before the control is created, because painting and clicking both depend on it.
  buttonKind = kind;
  const SIZE size = sysButtonSize(theme, kind);
  CreateOptions options;
  options.visible = 1;
  options.focusable = 0;
  options.mouseTrack = 1;
  options.tabStop = 0;
  options.tabIndex = 0;
  options.transitionInterval = kFrameIntervalMs;
  options.transitionFrames = kHoverFrames;
  return engine::createControl(this, reinterpret_cast<intptr_t>(parent), x0, y0, size.cx, size.cy, kSysButtonType,
                       "SysButton", options);
}

void SysButton::paint(UINT message) noexcept {
  PaintContext context;
  RectF rect;
  if (!beginPaint(ref, context, rect, false)) return;
  uint32_t skinState = 0;
  // The picture follows from the message alone, with no remembered hover: a release shows Hover,
  // while WM_PAINT and XM_MOUSELEAVE leave state 0.
  if (message == XM_MOUSEENTER || message == WM_LBUTTONUP) skinState = ControlState::Hover;
  if (message == WM_LBUTTONDOWN) skinState = ControlState::Pressed;
  // An unknown kind draws nothing but still goes on to endPaint, which must follow each successful
  // beginPaint.
  if (const char* element = sysButtonElement(buttonKind, hwnd)) {
    drawSkinImage(context.theme, element, context.graphics, context.whole, skinState, kDefaultGridName);
  }
  endPaint(ref, context);
}

void SysButton::click() noexcept {
  switch (buttonKind) {
    case SysButtonKind::Close:
      // Posted, not sent, so this click is finished before the window handles WM_CLOSE.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case SysButtonKind::Maximize:
      SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
      break;
    case SysButtonKind::Minimize:
      SendMessageW(hwnd, WM_SYSCOMMAND, IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE, 0);
      break;
    default:
      // The program handles these through the click event.
      break;
  }
}

namespace {

LRESULT handleSysButton(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  SysButton* button = SysButton::fromRef(ref);
  if (!button) return 0;
  switch (message) {
    case WM_PAINT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case XM_MOUSEENTER:
    case XM_MOUSELEAVE:
      // A press or release shows at once; hovering fades.
      button->transitionFrameCount = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ? 0 : kHoverFrames;
      button->paint(message);
      break;
    // Unlike the messages above, this keeps the transition frame count as it was.
    case XM_REPAINT:
      button->paint(WM_PAINT);
      break;
    case XM_PARENTRESIZED:
      // The window was maximised, minimised or restored: maximise and
      // minimise show the picture of the new state.
      if (button->buttonKind == SysButtonKind::Maximize || button->buttonKind == SysButtonKind::Minimize) {
        button->paint(WM_PAINT);
      }
      break;
    case XM_CLICK:
      button->click();
      break;
    case XM_CAPTIONTHEMECHANGED:
      button->refreshSize();
      break;
    default:
      break;
  }
  return 0;
}

template <auto Member>
constexpr auto thunk = &MethodThunk<Member>::call;

const SysButtonMethods kSysButtonMethods = [] {
  SysButtonMethods t{};
  // The base entries are copied first, so whatever is not replaced below behaves as in a plain
  // control.
  t.base = controlMethods();
  setObjectEntries<SysButton>(t.base);
  t.base.handleMessage = &handleSysButton;
  t.refreshSize = thunk<&SysButton::refreshSize>;
  t.createButton = thunk<&SysButton::createButton>;
  t.kind = thunk<&SysButton::kind>;
  return t;
}();

// The added entries must start right where the base table ends.
static_assert(offsetof(SysButtonMethods, refreshSize) == sizeof(ControlMethods));

}  // namespace

const SysButtonMethods& sysButtonMethods() noexcept { return kSysButtonMethods; }

ControlRef makeSysButtonPrototype() noexcept { return makePrototype<SysButton>(&sysButtonMethods().base); }

}  // namespace engine
