// Stand-in for the client's uninstaller in the sample payload: it only says
// what it is; the sample client leaves its removal to the tester.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // "Tamilo卸载" / "这是示例客户端的卸载程序。"
  MessageBoxW(nullptr, L"\x8FD9\x662F\x793A\x4F8B\x5BA2\x6237\x7AEF\x7684\x5378\x8F7D\x7A0B\x5E8F\x3002",
              L"Tamilo\x5378\x8F7D", MB_OK | MB_ICONINFORMATION);
  return 0;
}
