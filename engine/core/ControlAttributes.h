#pragma once
// Creation of a control from attribute lists: the names as one text separated
// by ",", the values as one text separated by ",!," (so that a value may hold
// commas), entry i of one belonging to entry i of the other. The base class
// reads its own attributes; every attribute also goes to the helper library's
// applyAttribute, before attaching (phase 1) and after (phase 0), so that the
// control's class reads its own.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ControlRef.h"

namespace engine {

struct AttributeList {
  std::vector<std::string_view> names;
  std::vector<std::string_view> values;  // as many as names; missing values are empty

  // Splits both lists; the views point into `names` and `values`.
  [[nodiscard]] static AttributeList split(std::string_view names, std::string_view values) noexcept;
  // The value of the first attribute whose name equals `name` without regard
  // to case (double-byte characters compared as characters); null when none.
  [[nodiscard]] const std::string_view* find(std::string_view name) const noexcept;
};

// Case-insensitive comparison of two ANSI texts in the engine's code page.
[[nodiscard]] bool sameNameIgnoringCase(std::string_view a, std::string_view b) noexcept;
// The creation entry of the method table: makes the control `ref` from the
// lists. Returns the window handle, 0 when nothing was created ("Rect" or "ID"
// missing, or no usable window) -- the record is then left as it was.
HWND createFromAttributesEntry(ControlRef ref, HWND window, ControlRef host, ControlRef parent, int type,
                               const char* names, const char* values, const char* className) noexcept;

}  // namespace engine
