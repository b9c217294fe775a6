#pragma once
// The engine's two start-up stages and the creation of top-level windows.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/EngineGlobals.h"
#include "engine/services/Atoms.h"

namespace engine {

// GDI+, the Windows version code, the program's icons, the host window class,
// the default cursor, text-rendering hint and font, and the atom table.
// Runs once per process before anything else of the engine.
void startEngine() noexcept;

// Version code from the version numbers and the product type (1 = workstation).
// Only the low 16 bits of major and minor count. 0 = not classified.
[[nodiscard]] float classifyWindowsVersion(uint32_t major, uint32_t minor, uint32_t productType,
                                           bool is64BitProcessor) noexcept;
// The same for the running system (RtlGetNtVersionNumbers, RtlGetNtProductType).
[[nodiscard]] float classifyRunningWindows() noexcept;

// Application icons (group icon 129, else "DEFAULT_ICON") at 16 and 32 pixels
// into globals(); a missing size leaves its field 0.
void loadAppIcons() noexcept;

struct HostClassOptions {
  std::optional<std::wstring> className;  // default "Zo_ZizizaVI"
  std::optional<UINT> style;              // default CS_DBLCLKS
  std::optional<WNDPROC> windowProc;      // default: forwards to DefWindowProcW
  std::optional<HCURSOR> cursor;          // default: globals().defaultCursor
};
// Registers the host window class; returns its atom, 0 on failure.
ATOM registerHostClass(const HostClassOptions& options = {}) noexcept;

// "宋体", else the caption font's face, else a family that can draw Chinese
// text (createFallbackFont); null when no installed family can.
[[nodiscard]] Gdiplus::GpFont* createDefaultFont() noexcept;
// Face name of a system font (1 menu, 2 caption, 3 message), "宋体" for
// "Tahoma" or whenever the face cannot be used. ANSI, code page 936.
[[nodiscard]] std::string systemFontFace(int which = 2) noexcept;
// Face name as systemFontFace picks it from already-read metrics (for tests).
[[nodiscard]] std::string pickSystemFontFace(const NONCLIENTMETRICSA& metrics, int which) noexcept;

// A length-counted byte block as the program hands it to the engine.
struct ByteView {
  const void* data = nullptr;
  size_t size = 0;
};
// Data carried in the program's own image: the RT_RCDATA resource `id`
// (the helper library, the theme package); empty when there is none.
[[nodiscard]] ByteView ownResource(int id) noexcept;

struct InitEngineOptions {
  void* helperModule = nullptr;
  bool helperFromMemory = false;
  ByteView themePackage;
  ByteView themePassword;
  ByteView extraData;
  std::optional<std::string> fontName;  // ANSI, code page 936
  std::optional<int> fontSize;
  std::optional<int> fontStyle;
  std::optional<int> textRenderingHint;
  std::optional<intptr_t> resourceLoader;
  std::optional<ByteView> defaultCursorData;
  std::optional<ByteView> pressCursorData;
};
// Second stage, once the helper library is loaded: hands it the engine's
// callbacks, registers the control classes, loads the theme and applies the
// program's font, hint, resource loader and cursors. May run again.
void initEngine(const InitEngineOptions& options) noexcept;

struct WorkArea {
  int left = 0, top = 0, width = 0, height = 0;
};
// SPI_GETWORKAREA; all zeros when it cannot be read.
[[nodiscard]] WorkArea getWorkArea() noexcept;

struct HostWindowOptions {
  HWND parent = nullptr;
  bool ownedStyle = false;
  std::string title;  // ANSI, code page 936
  std::optional<int> x, y;
  std::optional<SIZE> size;  // default 380 x 250
  std::optional<bool> sizeBox;
  std::optional<std::string> className;
  std::optional<DWORD> style;
  std::optional<DWORD> exStyle;
  std::optional<bool> showInTaskbar;
  // The window of the host class takes the program's icons only when it
  // first handles its messages, which a window that is shown at once does
  // after its first frame: handing the icons to the window system costs
  // that frame a few milliseconds on some systems.
  bool iconsWhenShown = false;
};
// Position of a window of that size centred in the work area.
[[nodiscard]] POINT centredPosition(const WorkArea& area, int width, int height) noexcept;
// Creates a top-level window of the host class; 0 on failure.
HWND createHostWindow(const HostWindowOptions& options) noexcept;
// Gives the window the program's icons (small and large).
void setAppIcons(HWND window) noexcept;

}  // namespace engine
