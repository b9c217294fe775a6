#include "setup/Startup.h"

#include <algorithm>
#include <iterator>

#include "engine/controls/ControlClasses.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/services/MemoryModule.h"
#include "resources/ResourceIds.h"
#include "setup/Payload.h"
#include "setup/Registry.h"
#include "setup/SetupState.h"
#include "setup/Text.h"
#include "setup/Wizard.h"

namespace setup {
namespace {

constexpr char kClientExe[] = "\\tamilo\\tamilopcd.exe";
constexpr char kSettingsFile[] = "\\tamilo\\tamilopc\\pcaz1.ini";

std::string readIni(const std::string& file, const std::string& section, const std::string& key) noexcept {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), L"", buffer, 1024, toWide(file).c_str());
  return toAnsi(buffer);
}

}  // namespace

// Data carried in the program's own image (helper library, theme package).
engine::ByteView embeddedResource(int id) noexcept {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(self, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_RCDATA));
  HGLOBAL loaded = res ? LoadResource(self, res) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {data, SizeofResource(self, res)};
}

SetupState& state() noexcept {
  static SetupState record;
  return record;
}

int listDriveLetters(std::vector<std::string>& out) noexcept {
  out.clear();
  char buffer[255] = {};
  const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
  if (length == 0 || length > sizeof buffer) return 0;
  for (DWORD i = 0; i < length;) {
    const size_t n = strnlen(buffer + i, length - i);
    if (n > 0) out.emplace_back(1, buffer[i]);
    i += static_cast<DWORD>(n) + 1;
  }
  return static_cast<int>(out.size());
}

std::string textBefore(const std::string& text, const std::string& marker) noexcept {
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

bool clientInstalled() noexcept { return readRegistryText(HKEY_CLASSES_ROOT, "tamilo\\").has_value(); }

DefaultFolders defaultFolders(bool installed, const std::vector<std::string>& drives) noexcept {
  DefaultFolders folders;
  if (installed) {
    const std::string icon = readRegistryText(HKEY_CLASSES_ROOT, "tamilo\\DefaultIcon\\").value_or("");
    folders.installDir = textBefore(icon, kClientExe);
    const std::string library = readIni(folders.installDir + kSettingsFile, "安装", "路径");
    folders.gameDir = textBefore(library, "\\tamilopc");
    return folders;
  }
  folders.installDir = "C:\\Program Files (x86)";
  // A machine with a single drive has no second one: propose the first.
  if (drives.size() >= 2) {
    folders.gameDir = drives[1] + ":";
  } else if (!drives.empty()) {
    folders.gameDir = drives[0] + ":";
  }
  return folders;
}

void* loadHelperLibrary() noexcept {
  const engine::ByteView library = embeddedResource(IDR_HELPER_DLL);
  return engine::loadMemoryModule(library.data, library.size);
}

int attachWizardWindow(engine::HostWindow& host, HWND window) noexcept {
  engine::AttachOptions options;
  options.backgroundColor = 0xFFFFFF;
  options.captionButtons = engine::Caption::Title;
  options.alpha = 255;
  options.fillType = 0;
  if (!host.attachWindow(window, options)) return 0;
  host.setMargins(8, 8, -8, -8, true);
  intptr_t closeEffect[8] = {};
  std::copy_n(kWindowEffect, 8, closeEffect);
  host.setCloseAnimation(closeEffect);
  return 1;
}

WPARAM runModalLoop(HWND window) noexcept {
  MSG msg{};
  while (IsWindow(window)) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return msg.wParam;
}

int startSetup() noexcept {
  SetupState& s = state();
  listDriveLetters(s.driveLetters);
  const DefaultFolders folders = defaultFolders(clientInstalled(), s.driveLetters);
  s.installDir = folders.installDir;
  s.gameDir = folders.gameDir;

  void* helperModule = loadHelperLibrary();

  engine::installControlClasses();
  engine::InitEngineOptions init;
  init.helperModule = helperModule;
  init.helperFromMemory = true;
  init.themePackage = embeddedResource(IDR_THEME);
  init.fontName = "微软雅黑";
  init.fontSize = 13;
  init.textRenderingHint = 5;
  engine::initEngine(init);

  engine::HostWindowOptions window;
  window.size = SIZE{716, 500};
  window.sizeBox = false;
  window.showInTaskbar = true;
  s.hostWindowHandle = engine::createHostWindow(window);

  if (s.hostWindow) s.hostWindow->setBackgroundPainter(reinterpret_cast<const void*>(&onPaintBackground), 0);
  if (s.hostWindow && attachWizardWindow(*s.hostWindow, s.hostWindowHandle)) {
    buildWizard();
    s.hostWindow->showWindowAnimated(kWindowEffect, std::size(kWindowEffect));
  } else {
    ShowWindow(s.hostWindowHandle, SW_SHOWNORMAL);
  }
  runModalLoop(s.hostWindowHandle);
  engine::freeMemoryModule(helperModule);
  return 0;
}

}  // namespace setup
