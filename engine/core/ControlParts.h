#pragma once
// What the parts of the base class (Control*.cpp) share: the process-heap
// texts of the record, cursors, the Page's surface and the rendering hint.
// Not for the control classes: they have ControlClass.h.
#include <windows.h>
#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <optional>
#include <type_traits>

#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"

namespace engine::control_parts {

inline constexpr int kPageType = number(TypeNumber::Page);

// The engine's property convention: store the value when one is given, and
// answer the current value either way.
template <class T>
inline T storeIf(T& field, std::optional<T> value) noexcept {
  if (value) field = *value;
  return field;
}

inline HANDLE heap() noexcept {
  HANDLE h = globals().processHeap;
  return h ? h : GetProcessHeap();
}

inline void* heapAlloc(size_t size) noexcept { return HeapAlloc(heap(), HEAP_ZERO_MEMORY, size); }

template <class T>
inline void heapFree(T*& block) noexcept {
  if (block) HeapFree(heap(), 0, const_cast<std::remove_const_t<T>*>(block));
  block = nullptr;
}

// A process-heap copy of `text`, upper-cased when asked; null for null.
inline char* heapCopy(const char* text, bool upper = false) noexcept {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(heapAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  // Byte-wise, so the trail bytes of double-byte characters are left alone.
  if (upper) CharUpperBuffA(copy, static_cast<DWORD>(length));
  return copy;
}

inline HCURSOR systemCursor(intptr_t id) noexcept {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

// Frees the two cursors of a control and clears both fields. A system cursor
// is shared by every program and the engine's default cursors by every
// control, so neither is destroyed; a cursor held in both fields is destroyed once.
void releaseCursors(HCURSOR& normal, HCURSOR& press) noexcept;

inline int currentTextRenderingHint(Gdiplus::GpGraphics* graphics) noexcept {
  Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
  if (graphics) Gdiplus::DllExports::GdipGetTextRenderingHint(graphics, &hint);
  return static_cast<int>(hint);
}

}  // namespace engine::control_parts
