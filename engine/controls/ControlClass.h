#pragma once
// What the control classes of this layer share beyond the recipe in
// Control.h (newObject, releaseObject, cloneObject, controlAs): the property
// convention, owned UTF-16 captions and access-key registration.
#include <windows.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "engine/core/Control.h"
#include "engine/core/ControlRef.h"
#include "engine/services/Bytes.h"
#include "engine/services/TextConvert.h"

namespace engine::controls {

// The engine's property convention: store when a value is given, answer the
// current value either way.
template <class T>
T storeIf(T& field, std::optional<T> value) noexcept {
  if (value) field = *value;
  return field;
}

// As storeIf, and redraws the control after a store.
template <class T>
T storeAndRedraw(Control& c, T& field, std::optional<T> value) noexcept {
  if (!value) return field;
  field = *value;
  c.redraw();
  return field;
}

// UTF-16 text with its NUL; empty for null.
[[nodiscard]] Bytes wideFromAnsi(const char* ansi) noexcept;
// A pointer to the text of a caption buffer; L"" for an empty one.
[[nodiscard]] const wchar_t* wideOf(const Bytes& text) noexcept;

// The text operation of a class whose caption is UTF-16 `textBytes`: a given
// ANSI value is stored through the class's own textWide (so its follow-up
// work runs once); the answer is kept in `cache`.
template <class C>
const char* textAnsiThroughWide(C& control, std::optional<const char*> value, std::string& cache) noexcept {
  if (value) {
    const Bytes wide = wideFromAnsi(*value);
    control.textWide(wideOf(wide));
  }
  cache = wideZToAnsi(wideOf(control.textBytes));
  return cache.c_str();
}

// Creation options of a control that takes no input: no focus, no tab stop,
// no pointer tracking.
[[nodiscard]] inline CreateOptions passiveOptions(int visible) noexcept {
  CreateOptions options;
  options.visible = visible;
  options.focusable = 0;
  options.mouseTrack = 0;
  options.tabStop = 0;
  options.drawTabStop = 0;
  return options;
}

// The character after the first "&" of the caption in code page 936, 0 when
// there is none; registered with the host window through XM_ACCESSKEY.
[[nodiscard]] int accessKeyOf(const wchar_t* text) noexcept;
void registerAccessKey(const Control& c, const wchar_t* text) noexcept;

// The handling of WM_SETTEXT shared by Label and the Button family: wParam
// non-zero means lParam is ANSI text, zero UTF-16. Returns false when the
// message carries the very text already held (nothing to do).
bool storeSetText(Bytes& text, WPARAM wParam, LPARAM lParam) noexcept;

// A theme rectangle of element + "_" + property; nullopt when it is missing.
[[nodiscard]] std::optional<RectF> themeRect(intptr_t theme, const char* element, const char* property) noexcept;

}  // namespace engine::controls
