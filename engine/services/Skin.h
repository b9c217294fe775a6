#pragma once
// Drawing a theme element's picture for a control state. A theme names each
// picture by element and property ("SysButton.Close" + "_" + "highlight"):
// the entry gives an area of one of the theme's images, and the element may
// carry a nine-grid ("gird") and a fill type. Entries the theme lacks are not
// errors: nothing is drawn.
#include <cstdint>

#include "engine/services/Images.h"

namespace engine {

// The state picture names controls draw with.
using SkinStateName = const char*;
inline constexpr char kSkinNormal[] = "normal";
inline constexpr char kSkinHighlight[] = "highlight";
inline constexpr char kSkinDown[] = "down";
inline constexpr char kSkinFocus[] = "focus";

inline constexpr char kDefaultGridName[] = "gird";

// The state picture for a control's state bits: hover (128) wins over
// pressed (8), pressed over focused (4); anything else is "normal".
[[nodiscard]] SkinStateName stateNameOf(uint32_t stateBits) noexcept;

// Draws element + "_" + property of the theme into dest. fillType −1 takes
// the element's own (element + "_filltype", 0 when missing). A grid entry
// element + "_" + gridName stretches the picture by its nine-grid whatever
// the fill type. True when the picture entry exists (and was drawn), false
// when it does not: nothing is drawn then.
bool drawSkinEntry(intptr_t theme, const char* element, GpGraphics* graphics, const RectF& dest, const char* property,
                   const char* gridName = kDefaultGridName, int fillType = -1, int alpha = 255,
                   GpImageAttributes* shared = nullptr) noexcept;

// drawSkinEntry with the state picture of `stateBits`.
bool drawSkinImage(intptr_t theme, const char* element, GpGraphics* graphics, const RectF& dest, uint32_t stateBits,
                   const char* gridName = kDefaultGridName, int fillType = -1, int alpha = 255,
                   GpImageAttributes* shared = nullptr) noexcept;

}  // namespace engine
