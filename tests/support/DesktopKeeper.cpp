// Holds Wine's desktop process open for a whole test run.
//
// Wine starts its desktop process from the first program that opens a window
// and that process inherits the program's standard handles. When a test
// starts it, CTest's pipe stays open after the test has ended, and the test
// only counts as finished once the desktop closes again (when the last window
// of the session goes). Started first, with its output elsewhere, this
// program makes the desktop process and keeps it for every test after it.
// Its window is never shown, so it takes no focus and appears in no picture.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"TamiloDesktopKeeper";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
