#pragma once
// The engine's side of the native helper library "vavez.dll": every operation
// is looked up by ordinal once (through findExport), its address kept, and
// called through callRoutine. When the library is not loaded, has been freed,
// or lacks an ordinal, the call yields 0 without calling anything.
//
// Object contract shared with the library: an engine object starts with the
// address of its method table, and a reference to it is the address of a
// field that holds the object's address. The first three method-table
// entries of every engine class are: release (destroys the object's members
// and frees the object), clone (returns the reference of a new copy), self
// (returns the reference).
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// GDI+ handle types of the flat API (defined by <gdiplus.h>).
namespace Gdiplus {
class GpFont;
class GpGraphics;
class GpImage;
class GpStringFormat;
}  // namespace Gdiplus

namespace engine::helper {

enum class Ordinal : int {
  Initialize = 0x01,
  RegisterClass = 0x02,
  CreateObject = 0x03,
  DestroyObject = 0x04,
  BindObject = 0x05,
  UnbindObject = 0x06,
  MakeMethodThunk = 0x07,
  DrawClearTypeText = 0x09,
  CreateTextServices = 0x0b,
  ReleaseTextServices = 0x0c,
  SetResourceLoader = 0x11,
  CreateHashTable = 0x12,
  DestroyHashTable = 0x13,
  HashTableSet = 0x14,
  HashTableGet = 0x15,
  LoadTheme = 0x17,
  ReleaseTheme = 0x18,
  AddThemeRef = 0x19,
  SetDefaultTheme = 0x1a,
  GetThemeImage = 0x1b,
  GetThemeText = 0x1c,
  GetThemeRect = 0x1d,
  GetThemeRectF = 0x1e,
  AnimateWindow = 0x1f,
  SetExtraData = 0x20,
  ApplyAttribute = 0x22,
  AddWindowStyle = 0x23,
  RemoveWindowStyle = 0x24,
  HasWindowStyle = 0x25,
  SetBlurBehind = 0x26,
  ImageFromHandle = 0x27,
  ImageFromHandleAlt = 0x28,
};

// Chooses the library the calls go to: a memory-module base (fromMemory) or
// an ordinary module handle. initEngine sets it together with EngineGlobals.
void setModule(void* module, bool fromMemory) noexcept;
// The library setModule chose last (module null for none).
struct ModuleChoice {
  void* module = nullptr;
  bool fromMemory = false;
};
[[nodiscard]] ModuleChoice currentModule() noexcept;

// Address of an export of the helper library chosen by setModule: through findMemoryExport when it was loaded from memory,
// through GetProcAddress otherwise. `nameOrOrdinal` below 0x10000 is an
// ordinal. nullptr when there is no such export or no library.
[[nodiscard]] void* findExport(const char* nameOrOrdinal) noexcept;

// Calls an ordinal with pointer-sized arguments; 0 when it cannot be called.
intptr_t call(Ordinal ordinal, std::initializer_list<intptr_t> args) noexcept;

// Forgets every cached address (the engine calls it whenever the library
// module changes or is freed).
void resetExportCache() noexcept;

template <class T>
inline intptr_t arg(T value) noexcept {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<intptr_t>(value);
  } else {
    return static_cast<intptr_t>(value);
  }
}

// Typed forms of the operations the engine uses.

// What the engine hands the library at start-up. The library keeps the
// addresses: the routines and the data block must outlive it.
struct EngineServices {
  const void* registerClassRoutine = nullptr;  // (name, type number, prototype reference)
  const void* dataBlock = nullptr;
  const void* loadModuleRoutine = nullptr;
  const void* freeModuleRoutine = nullptr;
  const void* findExportRoutine = nullptr;
  const void* animationStepRoutine = nullptr;
  const void* textToAtomRoutine = nullptr;
  const float* windowsVersion = nullptr;
  void* imageAttributes = nullptr;
  const void* debugOutputRoutine = nullptr;
  HANDLE processHeap = nullptr;
};
// 1 once the library has taken the services, 0 when it could not be called.
inline int initialize(const EngineServices& s) noexcept {
  return static_cast<int>(call(Ordinal::Initialize,
                               {0, arg(s.registerClassRoutine), arg(s.dataBlock), arg(s.loadModuleRoutine),
                                arg(s.freeModuleRoutine), arg(s.findExportRoutine), arg(s.animationStepRoutine),
                                arg(s.textToAtomRoutine), arg(s.windowsVersion), arg(s.imageAttributes),
                                arg(s.debugOutputRoutine), arg(s.processHeap)}));
}

inline void* createHashTable(int size = 12) noexcept {
  return reinterpret_cast<void*>(call(Ordinal::CreateHashTable, {size}));
}
// A destroyed or unknown table is ignored by every table operation.
inline void destroyHashTable(void* table) noexcept { call(Ordinal::DestroyHashTable, {arg(table)}); }
inline void hashTableSet(void* table, intptr_t key, intptr_t value) noexcept {
  call(Ordinal::HashTableSet, {arg(table), key, value});
}
// The key's value, 0 when it is missing.
inline intptr_t hashTableGet(void* table, intptr_t key) noexcept {
  return call(Ordinal::HashTableGet, {arg(table), key});
}
// 1 when registered; registering a name again replaces its prototype.
inline int registerClass(intptr_t prototypeRef, const char* upperName, int typeNumber) noexcept {
  return static_cast<int>(call(Ordinal::RegisterClass, {prototypeRef, arg(upperName), typeNumber}));
}
// Makes a new object of a registered class (a clone of its prototype); its
// type number goes to *outType when outType is given. 0 when the class is unknown.
inline intptr_t createObject(const char* upperName, intptr_t* outType) noexcept {
  return call(Ordinal::CreateObject, {arg(upperName), arg(outType)});
}
// Only objects made by createObject are released; other references are ignored.
inline void destroyObject(intptr_t objectRef) noexcept { call(Ordinal::DestroyObject, {objectRef}); }
// `data` is the first byte of a Bytes block (count in the word before it), or null.
inline void setExtraData(const void* data) noexcept { call(Ordinal::SetExtraData, {arg(data)}); }
inline void addWindowStyle(HWND hwnd, LONG_PTR bits, bool extended) noexcept {
  call(Ordinal::AddWindowStyle, {arg(hwnd), bits, extended ? 1 : 0});
}
inline void removeWindowStyle(HWND hwnd, LONG_PTR bits, bool extended) noexcept {
  call(Ordinal::RemoveWindowStyle, {arg(hwnd), bits, extended ? 1 : 0});
}
inline bool hasWindowStyle(HWND hwnd, LONG_PTR bits, bool extended) noexcept {
  return call(Ordinal::HasWindowStyle, {arg(hwnd), bits, extended ? 1 : 0}) != 0;
}

// Draws UTF-16 text into the integer rectangle on `graphics` (the text path of
// hint 5). Non-zero when the library drew it.
inline intptr_t drawClearTypeText(Gdiplus::GpGraphics* graphics, const wchar_t* text, int left, int top, int width,
                                  int height, Gdiplus::GpFont* font, uint32_t argb,
                                  Gdiplus::GpStringFormat* format) noexcept {
  return call(Ordinal::DrawClearTypeText, {arg(graphics), arg(text), left, top, width, height, arg(font),
                                           static_cast<intptr_t>(argb), arg(format)});
}

// Themes. A theme is a handle from loadTheme; theme 0 in a lookup means the
// default theme (setDefaultTheme). Unknown and freed handles answer 0.

// Loads a theme package; the theme starts with one reference. 0 when the
// package is damaged, or when a password is given: protected packages are not
// supported.
inline intptr_t loadTheme(const void* package, size_t size, const void* password = nullptr,
                          size_t passwordSize = 0) noexcept {
  return call(Ordinal::LoadTheme, {arg(package), static_cast<intptr_t>(size), arg(password),
                                   static_cast<intptr_t>(passwordSize)});
}
// The references left; 0 once the theme is freed (or was unknown).
inline intptr_t releaseTheme(intptr_t theme) noexcept { return call(Ordinal::ReleaseTheme, {theme}); }
// The references after adding one; 0 for an unknown theme.
inline intptr_t addThemeRef(intptr_t theme) noexcept { return call(Ordinal::AddThemeRef, {theme}); }
// Takes no reference; theme 0 clears the default. False for an unknown theme.
inline bool setDefaultTheme(intptr_t theme) noexcept { return call(Ordinal::SetDefaultTheme, {theme}) != 0; }
// The theme's picture of that index (1 = the package's picture); it belongs
// to the theme and must not be disposed. Null for other indexes.
inline Gdiplus::GpImage* getThemeImage(intptr_t theme, int index) noexcept {
  return reinterpret_cast<Gdiplus::GpImage*>(call(Ordinal::GetThemeImage, {theme, index}));
}
// `key` is the atom of element + "_" + attribute. The entry's text, kept by
// the theme; null when there is no such entry.
inline const char* getThemeText(intptr_t theme, ATOM key) noexcept {
  return reinterpret_cast<const char*>(call(Ordinal::GetThemeText, {theme, key, 0}));
}
// `key` is the atom of element + "_" + attribute + "_rect". True when the
// entry holds four integers: x, y, width, height (for "margin": left, top,
// right, bottom), written to `rect`, and the picture index to `imageIndex`.
// Outputs are left alone on false; either may be null.
inline bool getThemeRect(intptr_t theme, ATOM key, const char* element, const char* attribute, int32_t* rect,
                         int32_t* imageIndex) noexcept {
  return call(Ordinal::GetThemeRect, {theme, key, arg(element), arg(attribute), arg(rect), arg(imageIndex)}) != 0;
}
// As getThemeRect for the atom of element + "_" + attribute + "_rectF", with
// four floats.
inline bool getThemeRectF(intptr_t theme, ATOM key, const char* element, const char* attribute, float* rect,
                          int32_t* imageIndex) noexcept {
  return call(Ordinal::GetThemeRectF, {theme, key, arg(element), arg(attribute), arg(rect), arg(imageIndex)}) != 0;
}

}  // namespace engine::helper
