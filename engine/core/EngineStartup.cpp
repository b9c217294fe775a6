#include "engine/core/EngineStartup.h"

// clang-format off
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/ControlClassRegistry.h"
#include "engine/core/Messages.h"
#include "engine/core/PopupMenu.h"
#include "engine/services/Animation.h"
#include "engine/services/Bytes.h"
#include "engine/services/Fonts.h"
#include "engine/services/TextConvert.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/IconFile.h"
#include "engine/services/MemoryModule.h"

namespace engine {
namespace {

namespace gdip = Gdiplus::DllExports;

// Registration and window creation both use this name, so the fallback in createHostWindow finds
// the class that startEngine registered.
constexpr wchar_t kHostClass[] = L"Zo_ZizizaVI";
constexpr char kSongTi[] = "宋体";

LRESULT CALLBACK forwardToDefault(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == XM_SETAPPICONS) {
    setAppIcons(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool is64BitProcessor() noexcept {
  using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  // The function is looked up by name so that a system without it still runs the program, and
  // counts as 32-bit. It reports the real processor even to a 32-bit process on 64-bit Windows,
  // where GetSystemInfo would report an x86 one.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto fn = reinterpret_cast<GetNativeSystemInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
  if (!fn) return false;
  SYSTEM_INFO info{};
  fn(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
         info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

HCURSOR cursorFromBytes(const ByteView& data) noexcept {
  // Empty data gives a null cursor, which initEngine takes as a sign to keep or substitute another
  // one.
  if (!data.data || data.size == 0) return nullptr;
  return reinterpret_cast<HCURSOR>(loadPictureFromBytes(data.data, data.size, kPictureCursor, 1));
}

// Callbacks handed to the helper library. They keep plain C signatures so the
// library can call them through its own generic call.
intptr_t registerClassCallback(const char* name, intptr_t typeNumber, intptr_t prototypeRef) noexcept {
  if (!name) return 0;
  // The name is raised to capitals in a copy, so the caller's text stays as it was.
  std::string upper(name);
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  return helper::registerClass(prototypeRef, upper.c_str(), static_cast<int>(typeNumber));
}
intptr_t loadModuleCallback(const void* image, intptr_t size, ImportResolver resolver, intptr_t value) noexcept {
  return reinterpret_cast<intptr_t>(loadMemoryModule(image, static_cast<size_t>(size), resolver, value));
}
intptr_t freeModuleCallback(void* base) noexcept { return freeMemoryModule(base); }
intptr_t findExportCallback(const void* base, const char* name) noexcept {
  return reinterpret_cast<intptr_t>(findMemoryExport(base, name));
}
intptr_t textToAtomCallback(const char* text) noexcept { return textToAtom(text); }
intptr_t debugOutputCallback(const char* text) noexcept {
  debugOutput(text);
  return 0;
}

}  // namespace

float classifyWindowsVersion(uint32_t major, uint32_t minor, uint32_t productType, bool is64Bit) noexcept {
  // Only the low words count, so flag bits in the high half of either number do not disturb the
  // comparisons.
  major &= 0xFFFF;
  minor &= 0xFFFF;
  const bool workstation = productType == 1;
  if (major == 5) {
    if (minor == 1) return 5.0f;
    // Version 5.2 is shared by a server and a 64-bit workstation system; only a server on a 32-bit
    // processor gets the separate code 5.01.
    if (minor == 2) return (workstation || is64Bit) ? 5.0f : 5.01f;
    return 0.0f;
  }
  // The limit on `minor` keeps the index inside the two five-entry tables. Example: 6.1 gives 6.1
  // for a workstation and 6.11 for a server, and 6.3 gives 6.3 and 6.31.
  if (major == 6 && minor <= 4) {
    static constexpr float kWorkstation[] = {6.0f, 6.1f, 6.2f, 6.3f, 6.4f};
    static constexpr float kServer[] = {6.11f, 6.11f, 6.31f, 6.31f, 6.31f};
    return workstation ? kWorkstation[minor] : kServer[minor];
  }
  // Version 10.0 shares the codes of 6.4, so comparisons against the code see 6.4 or 6.31 and not
  // 10.
  if (major == 10 && minor == 0) return workstation ? 6.4f : 6.31f;
  // Versions outside the cases above keep their own number, with 0.01 added for a server: 7.2
  // becomes 7.2 or 7.21.
  const double code = major + minor / 10.0;
  return static_cast<float>(workstation ? code : code + 0.01);
}

float classifyRunningWindows() noexcept {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  using VersionFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  using ProductFn = BOOLEAN(WINAPI*)(DWORD*);
  // These ntdll functions give the real version, whereas GetVersionEx answers according to the
  // program's manifest. Both are looked up at run time, and if either is missing the version stays
  // unclassified.
  auto version = reinterpret_cast<VersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
  auto product = reinterpret_cast<ProductFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtProductType")));
  if (!version || !product) return 0.0f;
  DWORD major = 0, minor = 0, build = 0, type = 0;
  version(&major, &minor, &build);
  product(&type);
  return classifyWindowsVersion(major, minor, type, is64BitProcessor());
}

void loadAppIcons() noexcept {
  HMODULE self = GetModuleHandleW(nullptr);
  // A group icon resource is only a directory of images. Each size is then looked up in it, giving
  // the id of the separate RT_ICON resource that holds the bits.
  HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(129), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  if (!group) group = FindResourceW(self, L"DEFAULT_ICON", reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  if (!group) return;
  HGLOBAL loaded = LoadResource(self, group);
  auto* directory = static_cast<BYTE*>(LockResource(loaded));
  if (!directory) return;
  EngineGlobals& g = globals();
  for (int size : {16, 32}) {
    // Id 0 means no fitting image. Every later step passes such a failure on as null, so the field
    // for that size is set to null and the other size is still tried.
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC res = id ? FindResourceW(self, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_ICON)) : nullptr;
    HGLOBAL bits = res ? LoadResource(self, res) : nullptr;
    auto* data = bits ? static_cast<BYTE*>(LockResource(bits)) : nullptr;
    HICON icon = data ? CreateIconFromResourceEx(data, SizeofResource(self, res), TRUE, 0x30000, 0, 0,
                                                 LR_DEFAULTCOLOR)
                      : nullptr;
    (size == 16 ? g.smallIcon : g.largeIcon) = icon;
  }
  FreeResource(loaded);
}

ATOM registerHostClass(const HostClassOptions& options) noexcept {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;  // 48 bytes on the 32-bit build
  wc.style = options.style.value_or(CS_DBLCLKS);
  wc.lpfnWndProc = options.windowProc.value_or(&forwardToDefault);
  wc.hInstance = GetModuleHandleW(nullptr);
  // Read once, at registration: a later change of the global default cursor does not alter a class
  // that is already registered.
  wc.hCursor = options.cursor.value_or(globals().defaultCursor);
  // A system colour given in place of a brush needs 1 added, so that colour index 0 can be told
  // from "no brush".
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
  // Held in a local because the class structure only points at the text, which has to stay alive
  // until RegisterClassExW has copied it.
  const std::wstring name = options.className.value_or(kHostClass);
  wc.lpszClassName = name.c_str();
  return RegisterClassExW(&wc);
}

std::string pickSystemFontFace(const NONCLIENTMETRICSA& metrics, int which) noexcept {
  // Any number other than 1 and 3 selects the caption font.
  const LOGFONTA& font = which == 1 ? metrics.lfMenuFont : which == 3 ? metrics.lfMessageFont : metrics.lfCaptionFont;
  // The length is bounded because a name may fill the whole field and leave no terminator.
  std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  if (face == "Tahoma") face = kSongTi;
  return face;
}

std::string systemFontFace(int which) noexcept {
  NONCLIENTMETRICSA metrics{};
  // The size of the structure without the padded-border field, which every
  // system version accepts.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return kSongTi;
  std::string face = pickSystemFontFace(metrics, which);
  // The metrics may name a face from which no GDI+ font can be made. A trial font shows this here,
  // and is deleted at once since only the name is wanted.
  Gdiplus::GpFont* probe = createFont(face.c_str(), 12.0f, 0);
  if (!probe) return kSongTi;
  deleteFont(&probe);
  return face;
}

Gdiplus::GpFont* createDefaultFont() noexcept {
  // The caller owns the font that comes back, whichever of the three attempts made it.
  if (Gdiplus::GpFont* font = createFont(kSongTi, 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel)) return font;
  // The system's face is looked up only when it is needed: finding it makes
  // a font of its own, which costs every start-up a few milliseconds.
  const std::string face = systemFontFace(2);
  if (Gdiplus::GpFont* font = createFont(face.c_str(), 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel)) {
    return font;
  }
  // Without a default font no control draws any text, so when both families
  // are missing, any installed family that can draw Chinese will do.
  return createFallbackFont(L"安装 Aa0", 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}

void startEngine() noexcept {
  static ULONG_PTR gdiplusToken = 0;  // GDI+ stays up for the life of the process
  Gdiplus::GdiplusStartupInput input{};
  input.GdiplusVersion = 1;
  // Has to come first: the image attributes and the default font below are GDI+ objects and cannot
  // be made before it has started.
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);

  EngineGlobals& g = globals();
  g.windowsVersion = classifyRunningWindows();
  gdip::GdipCreateImageAttributes(&g.imageAttributes);
  loadAppIcons();
  registerHostClass();
  g.defaultCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // Both cursors are the same arrow until initEngine is given others.
  g.pressCursor = g.defaultCursor;
  g.defaultTextRenderingHint = 1;
  g.defaultFont = createDefaultFont();
  g.processHeap = GetProcessHeap();
  // Sets the number of hash buckets of the local atom table. This works only before the first atom
  // is added, so it belongs in the start-up stage.
  InitAtomTable(547);
}

ByteView ownResource(int id) noexcept {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(self, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_RCDATA));
  HGLOBAL loaded = res ? LoadResource(self, res) : nullptr;
  // The memory is part of the loaded program image: the view stays valid while the process runs
  // and must not be freed.
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {data, SizeofResource(self, res)};
}

void initEngine(const InitEngineOptions& o) noexcept {
  EngineGlobals& g = globals();
  g.helperModule = o.helperModule;
  g.helperFromMemory = o.helperFromMemory ? 1 : 0;
  // The module is set before any other helper call, since the calls below depend on the library
  // being known.
  helper::setModule(o.helperModule, o.helperFromMemory);

  helper::EngineServices services;
  services.registerClassRoutine = reinterpret_cast<const void*>(&registerClassCallback);
  services.loadModuleRoutine = reinterpret_cast<const void*>(&loadModuleCallback);
  services.freeModuleRoutine = reinterpret_cast<const void*>(&freeModuleCallback);
  services.findExportRoutine = reinterpret_cast<const void*>(&findExportCallback);
  services.animationStepRoutine = reinterpret_cast<const void*>(&runAnimationRoutine);
  services.textToAtomRoutine = reinterpret_cast<const void*>(&textToAtomCallback);
  // The version goes over by address, while the image attributes and the heap are passed as the
  // values they hold now. startEngine must therefore have filled those two before this point.
  services.windowsVersion = &g.windowsVersion;
  services.imageAttributes = g.imageAttributes;
  services.debugOutputRoutine = reinterpret_cast<const void*>(&debugOutputCallback);
  services.processHeap = g.processHeap;
  helper::initialize(services);

  const Bytes extra(o.extraData.data, o.extraData.size);
  helper::setExtraData(extra.helperData());

  registerControlClasses();

  // On a repeated call the theme of the previous run is released before its handle is overwritten.
  if (g.theme) helper::releaseTheme(g.theme);
  g.theme = helper::loadTheme(o.themePackage.data, o.themePackage.size,
                              o.themePassword.size ? o.themePassword.data : nullptr, o.themePassword.size);
  helper::setDefaultTheme(g.theme);

  // Any one of the three options makes a new default font, with the missing parts taken from the
  // current one. Giving only a size of 14 keeps the family and the style.
  if (o.fontName || o.fontSize || o.fontStyle) {
    const std::string family = o.fontName.value_or(fontFamilyName(g.defaultFont));
    const float em = o.fontSize ? static_cast<float>(*o.fontSize) : std::trunc(fontSize(g.defaultFont));
    const int style = o.fontStyle.value_or(fontStyle(g.defaultFont));
    // The old font is deleted only once the new one exists, so a family that cannot be made leaves
    // the default font in use.
    if (Gdiplus::GpFont* font = createFont(family.c_str(), em, style)) {
      deleteFont(&g.defaultFont);
      g.defaultFont = font;
    }
  }
  if (o.textRenderingHint) g.defaultTextRenderingHint = *o.textRenderingHint;
  if (o.resourceLoader) helper::call(helper::Ordinal::SetResourceLoader, {*o.resourceLoader});
  if (o.defaultCursorData) {
    // Data that yields no cursor leaves the present default in place.
    if (HCURSOR cursor = cursorFromBytes(*o.defaultCursorData)) g.defaultCursor = cursor;
  }
  HCURSOR press = o.pressCursorData ? cursorFromBytes(*o.pressCursorData) : nullptr;
  // Follows the default cursor's update, because that is the fallback. A repeated call without
  // press data therefore sets the press cursor back to the default.
  g.pressCursor = press ? press : g.defaultCursor;

  // The shared context menu of Edit controls lives as long as the process.
  if (!PopupMenu::fromRef(g.editMenu)) g.editMenu = buildEditMenu();
}

WorkArea getWorkArea() noexcept {
  RECT r{};
  // This is the work area of the primary monitor, so windows are centred there by default.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return {};
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

POINT centredPosition(const WorkArea& area, int width, int height) noexcept {
  // Centred inside the work area, wherever it starts (a taskbar on the left
  // or at the top moves its origin away from 0).
  return {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2};
}

HWND createHostWindow(const HostWindowOptions& o) noexcept {
  const WorkArea area = getWorkArea();
  const SIZE size = o.size.value_or(SIZE{380, 250});
  const POINT centre = centredPosition(area, size.cx, size.cy);
  const int x = o.x.value_or(centre.x);
  const int y = o.y.value_or(centre.y);

  DWORD style = o.style.value_or(WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (o.sizeBox.value_or(false)) style |= WS_THICKFRAME;
  DWORD exStyle = o.exStyle.value_or(0);
  if (!o.ownedStyle) {
    exStyle |= o.showInTaskbar.value_or(true) ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  } else if (o.showInTaskbar.value_or(false)) {
    exStyle |= WS_EX_APPWINDOW;
  }

  EngineGlobals& g = globals();
  if (!g.instanceHandle) g.instanceHandle = GetModuleHandleW(nullptr);

  std::wstring className;
  if (o.className && !o.className->empty()) {
    className = toWideString(*o.className);
  } else if (!o.parent) {
    className = kHostClass;
  } else {
    wchar_t buffer[513] = {};
    GetClassNameW(o.parent, buffer, 512);
    className = buffer;
  }
  const std::wstring title = toWideString(o.title);
  static int zero = 0;  // creation data: a pointer to a zero value
  HWND hwnd = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, x, y, size.cx, size.cy, o.parent,
                              nullptr, g.instanceHandle, &zero);
  bool hostClass = className == kHostClass;
  if (!hwnd) {
    hwnd = CreateWindowExW(exStyle, kHostClass, title.c_str(), style, x, y, size.cx, size.cy, o.parent, nullptr,
                           g.instanceHandle, &zero);
    hostClass = true;
  }
  // Only the host class's own procedure knows the message that sets them later.
  if (!(o.iconsWhenShown && hostClass && hwnd && PostMessageW(hwnd, XM_SETAPPICONS, 0, 0))) setAppIcons(hwnd);
  return hwnd;
}

void setAppIcons(HWND window) noexcept {
  const EngineGlobals& g = globals();
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g.smallIcon));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g.largeIcon));
}

}  // namespace engine
