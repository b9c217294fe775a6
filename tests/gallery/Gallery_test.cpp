// Starts the gallery program, takes a picture of its window (saved as
// build/<arch>/gallery.bmp) and checks pixels of controls whose look is fixed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::wstring galleryExe() { return testing_support::exeDir() + L"..\\..\\..\\dist\\x64\\Gallery.exe"; }

struct FoundWindow {
  DWORD pid;
  HWND hwnd;
};

// The window's client area as 0x00RRGGBB pixels, also written as a BMP.
std::vector<uint32_t> capture(HWND hwnd, int w, int h, const std::wstring& bmpPath) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  std::memcpy(pixels.data(), bits, pixels.size() * 4);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  HANDLE out = CreateFileW(bmpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(out, &file, sizeof file, &written, nullptr);
    WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
    WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size() * 4), &written, nullptr);
    CloseHandle(out);
  }
  return pixels;
}

TEST(Gallery, ShowsTheControlsInTheirStates) {
  const std::wstring exe = galleryExe();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << "build dist/x64/Gallery.exe first";
  FoundWindow found{pi.dwProcessId, nullptr};
  for (int i = 0; i < 300 && !found.hwnd; ++i) {
    Sleep(50);
    found.hwnd = testing_support::visibleEngineWindowOf(found.pid);
  }
  ASSERT_TRUE(found.hwnd) << "no gallery window";
  // The window opens centred on the screen, where a fresh display keeps its
  // pointer: a control under it would show its hover look. (Moved only now:
  // while no client is connected, the display resets its pointer.)
  testing_support::xdotool(L"mousemove 0 0");
  Sleep(1500);  // the first composition and presentation

  RECT client{};
  GetClientRect(found.hwnd, &client);
  const int w = client.right;
  const int h = client.bottom;
  ASSERT_EQ(w, 716);
  const std::vector<uint32_t> pixels = capture(found.hwnd, w, h, testing_support::exeDir() + L"..\\gallery.bmp");
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x] & 0xFFFFFF; };

  // Channels may differ by a few steps where a gradient passes.
  const auto close = [](uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
        return false;
      }
    }
    return true;
  };
  struct Probe {
    int x, y;
    uint32_t rgb;
    int tolerance;
    const char* what;
  } probes[] = {
      {710, 290, 0xFFFFFF, 0, "white sheet"},
      {30, 250, 0x00AFF9, 0, "quick install, normal colour"},
      // The class leaves the disabled look to the window: its colour at half strength over white.
      {190, 250, 0xE2E2E2, 1, "quick install, disabled colour"},
      {460, 246, 0x00ACFE, 0, "square colour button, hover colour"},
      {340, 242, 0xE6E7E7, 0, "square colour button frame"},
      {30, 436, 0x00AFF9, 8, "full progress bar, start of the gradient"},
  };
  for (const Probe& p : probes) {
    EXPECT_TRUE(close(at(p.x, p.y), p.rgb, p.tolerance)) << p.what << ": " << std::hex << at(p.x, p.y);
  }
  // The empty progress bar shows no bar colour at all.
  int barPixels = 0;
  for (int x = 18; x < 214; ++x) barPixels += at(x, 399) == 0x00AFF9;
  EXPECT_EQ(barPixels, 0);

  PostMessageW(found.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
