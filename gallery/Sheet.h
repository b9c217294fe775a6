#pragma once
// The part of the gallery that a window description can say as well: plain
// labels and links, buttons, check and radio buttons, progress bars, a group
// box with a page, scroll bars. gallery/sheet.xml describes the same
// controls; the gallery test compares the two by their pixels.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/Label.h"
#include "engine/core/Control.h"

namespace gallery {

// Makes controls in one window (an engine window's handle as a parent
// argument); every object made is appended to `*made`, which owns them.
struct Builder {
  intptr_t window = 0;
  std::vector<engine::Control*>* made = nullptr;

  template <class T>
  T* keep(T* object) noexcept {
    if (object) made->push_back(object);
    return object;
  }

  engine::Label* label(int x, int y, int w, int h, const char* text, engine::LabelArgs args = {}) noexcept {
    args.text = text;
    engine::Label* l = keep(engine::newLabel());
    if (l) l->create(window, x, y, w, h, args);
    return l;
  }

  // A white sheet over the whole 716 x 500 window, under everything made
  // after it, so that controls show as on the wizard's pages.
  engine::Label* whiteSheet() noexcept {
    engine::LabelArgs sheet;
    sheet.gradientMode = 0;
    sheet.gradientFrom = 0xFFFFFFFF;
    sheet.gradientTo = 0xFFFFFFFF;
    return label(0, 0, 716, 500, "", sheet);
  }

  template <class T>
  T* button(T* b, int x, int y, int w, int h, const char* text) noexcept {
    engine::ButtonArgs args;
    args.text = text;
    keep(b);
    if (b) b->create(window, x, y, w, h, args);
    return b;
  }
};

// Makes the controls in `window` (an engine window's handle as a parent
// argument); every object made is appended to `made`, which owns them.
void buildSheet(intptr_t window, std::vector<engine::Control*>& made) noexcept;

}  // namespace gallery
