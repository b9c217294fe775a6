// The least a layered wizard window can cost to bring up: one window of the
// wizard's size, one screen update of a white picture, shown, then a message
// loop until it is closed. StartupBench measures it beside the setup program.
#include <windows.h>

namespace {

constexpr int kWidth = 716;
constexpr int kHeight = 500;

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A shown window is slow to destroy without a window manager.
      ShowWindow(window, SW_HIDE);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

struct ScreenDC {
  ScreenDC() noexcept : dc(GetDC(nullptr)) {}
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  ~ScreenDC() {
    if (dc) ReleaseDC(nullptr, dc);
  }
  HDC dc;
};

struct MemoryDC {
  explicit MemoryDC(HDC like) noexcept : dc(CreateCompatibleDC(like)) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() {
    if (dc) DeleteDC(dc);
  }
  HDC dc;
};

// Declared after the DC it is selected into, so that it is deselected first.
struct Selected {
  Selected(HDC dc, HBITMAP bitmap) noexcept : dc_(dc), bitmap_(bitmap), old_(SelectObject(dc, bitmap)) {}
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// One white premultiplied picture pushed to the layered window.
bool presentWhite(HWND window) {
  const ScreenDC screen;
  const MemoryDC memory(screen.dc);
  if (!screen.dc || !memory.dc) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  const Selected selected(memory.dc, bitmap);  // owns the bitmap from here
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0xFFFFFFFF;
  SIZE size{kWidth, kHeight};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return UpdateLayeredWindow(window, screen.dc, nullptr, &size, memory.dc, &source, 0, &blend, ULW_ALPHA) != FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &floorProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"TamiloFloorWindow";
  if (!RegisterClassExW(&windowClass)) return 1;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND window = CreateWindowExW(WS_EX_LAYERED, windowClass.lpszClassName, L"Floor", WS_POPUP, x, y, kWidth, kHeight,
                                nullptr, nullptr, instance, nullptr);
  if (!window || !presentWhite(window)) return 1;
  ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
