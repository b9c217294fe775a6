#pragma once
// Process-wide engine state. One instance, never torn down: icons, cursors,
// fonts and GDI+ live until the process ends.
#include <windows.h>
#include <cstdint>

// GDI+ handle types of the flat API (defined by <gdiplus.h>).
namespace Gdiplus {
class GpFont;
class GpImageAttributes;
}  // namespace Gdiplus

namespace engine {

struct EngineGlobals {
  void* helperModule = nullptr;        // the helper library (memory base or HMODULE)
  int helperFromMemory = 0;            // 1: helperModule is a memory-module base
  float windowsVersion = 0.0f;         // classifyWindowsVersion; 0 = not classified
  Gdiplus::GpImageAttributes* imageAttributes = nullptr;
  HANDLE processHeap = nullptr;
  intptr_t theme = 0;                  // current skin theme from loadTheme, 0 = none
  Gdiplus::GpFont* defaultFont = nullptr;
  int defaultTextRenderingHint = 0;
  HCURSOR defaultCursor = nullptr;
  HCURSOR pressCursor = nullptr;
  intptr_t editMenu = 0;               // shared Edit context menu (reference)
  HINSTANCE instanceHandle = nullptr;  // looked up on first use
  HICON smallIcon = nullptr;
  HICON largeIcon = nullptr;
};

EngineGlobals& globals() noexcept;

}  // namespace engine
