/*
 * Turns caption text between ANSI and UTF-16 for the controls, stores new captions and looks up
 * theme rectangles. The conversions accept null and give empty text. An access key is read out of
 * the caption and then sent to the host window.
 */
#include "engine/controls/ControlClass.h"

#include <cwchar>
#include <string>

#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/services/Atoms.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/TextConvert.h"

namespace engine::controls {

Bytes wideFromAnsi(const char* ansi) noexcept { return toWideText(ansi ? ansi : ""); }

const wchar_t* wideOf(const Bytes& text) noexcept { return text.size() >= sizeof(wchar_t) ? text.wide() : L""; }

int accessKeyOf(const wchar_t* text) noexcept {
  const std::string ansi = wideZToAnsi(text);
  const size_t amp = ansi.find('&');
  // An "&" at the very end names no key. "E&xit" gives 'x', which is 120; the unsigned cast keeps
  // bytes above 127 positive.
  if (amp == std::string::npos || amp + 1 >= ansi.size()) return 0;
  return static_cast<unsigned char>(ansi[amp + 1]);
}

void registerAccessKey(const Control& c, const wchar_t* text) noexcept {
  HostWindow* host = c.hostWindow();
  if (!host || !host->hwnd) return;
  SendMessageW(host->hwnd, XM_ACCESSKEY, static_cast<WPARAM>(c.ref), static_cast<LPARAM>(accessKeyOf(text)));
}

bool storeSetText(Bytes& text, WPARAM wParam, LPARAM lParam) noexcept {
  const void* given = reinterpret_cast<const void*>(lParam);
  // Storing the held buffer into itself would read text that is being replaced.
  if (given && given == static_cast<const void*>(text.data())) return false;
  if (wParam) {
    text = wideFromAnsi(static_cast<const char*>(given));
  } else {
    text = wideZToBytes(static_cast<const wchar_t*>(given));
  }
  return true;
}

std::optional<RectF> themeRect(intptr_t theme, const char* element, const char* property) noexcept {
  std::string key = element;
  key += '_';
  key += property;
  key += "_rectF";
  // The atom names the whole lookup, for example "Label_margin_rectF".
  const ATOM atom = textToAtom(key.c_str());
  float values[4] = {};
  if (!atom || !helper::getThemeRectF(theme, atom, element, property, values, nullptr)) return std::nullopt;
  return RectF{values[0], values[1], values[2], values[3]};
}

}  // namespace engine::controls
