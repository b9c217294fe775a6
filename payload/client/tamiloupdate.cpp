// Stand-in for the client's update tool in the sample payload.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // "Tamilo升级工具" / "已是最新版本。"
  MessageBoxW(nullptr, L"\x5DF2\x662F\x6700\x65B0\x7248\x672C\x3002", L"Tamilo\x5347\x7EA7\x5DE5\x5177",
              MB_OK | MB_ICONINFORMATION);
  return 0;
}
