#include "engine/services/Skin.h"

#include <cstdlib>
#include <string>

#include "engine/services/Atoms.h"
#include "engine/services/HelperLibrary.h"

namespace engine {
namespace {

using helper::arg;
using helper::Ordinal;

// The theme lookups of the helper library. Keys are local atoms of the
// composed texts; the rectangle lookups get the element and property texts
// beside the atom.

// The entry's text, or null when the theme has none.
const char* getThemeText(intptr_t theme, ATOM key) noexcept {
  intptr_t out = 0;
  return reinterpret_cast<const char*>(helper::call(Ordinal::GetThemeText, {theme, key, arg(&out)}));
}

// True when the entry exists; fills the rectangle and the index of the
// theme image it lies in.
bool getThemeRectF(intptr_t theme, ATOM key, const char* element, const char* property, RectF* out,
                   int* imageIndex) noexcept {
  float values[4] = {};
  if (!helper::call(Ordinal::GetThemeRectF, {theme, key, arg(element), arg(property), arg(values), arg(imageIndex)})) {
    return false;
  }
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

// Owned by the theme: never disposed here.
GpImage* getThemeImage(intptr_t theme, int index) noexcept {
  return reinterpret_cast<GpImage*>(helper::call(Ordinal::GetThemeImage, {theme, index}));
}

std::string keyOf(const char* element, const char* property) {
  std::string key = element;
  key += '_';
  key += property;
  return key;
}

bool lookUpRectF(intptr_t theme, const char* element, const char* property, RectF* out, int* imageIndex) noexcept {
  const ATOM key = textToAtom((keyOf(element, property) + "_rectF").c_str());
  return key && getThemeRectF(theme, key, element, property, out, imageIndex);
}

int themeFillType(intptr_t theme, const char* element) noexcept {
  const ATOM key = textToAtom(keyOf(element, "filltype").c_str());
  const char* text = key ? getThemeText(theme, key) : nullptr;
  return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

}  // namespace

SkinStateName stateNameOf(uint32_t stateBits) noexcept {
  if (stateBits & 128) return kSkinHighlight;
  if (stateBits & 8) return kSkinDown;
  if (stateBits & 4) return kSkinFocus;
  return kSkinNormal;
}

bool drawSkinEntry(intptr_t theme, const char* element, GpGraphics* graphics, const RectF& dest, const char* property,
                   const char* gridName, int fillType, int alpha, GpImageAttributes* shared) noexcept {
  if (!theme || !element || !property) return false;
  if (fillType == -1) fillType = themeFillType(theme, element);

  RectF source;
  int imageIndex = 0;
  if (!lookUpRectF(theme, element, property, &source, &imageIndex)) return false;
  GpImage* image = getThemeImage(theme, imageIndex);

  RectF grid;
  int gridImage = 0;
  if (gridName && lookUpRectF(theme, element, gridName, &grid, &gridImage)) {
    const auto truncated = [](float v) { return static_cast<int>(v); };
    gp::UniqueBitmap crop = cropImage(image, truncated(source.X), truncated(source.Y), truncated(source.Width),
                                      truncated(source.Height));
    drawNineGrid(graphics, crop.get(), dest, grid, alpha, shared);
    return true;
  }
  drawImagePart(graphics, image, source, dest, static_cast<FillType>(fillType), RectF{}, alpha, 0, 0.25f, shared);
  return true;
}

bool drawSkinImage(intptr_t theme, const char* element, GpGraphics* graphics, const RectF& dest, uint32_t stateBits,
                   const char* gridName, int fillType, int alpha, GpImageAttributes* shared) noexcept {
  return drawSkinEntry(theme, element, graphics, dest, stateNameOf(stateBits), gridName, fillType, alpha, shared);
}

}  // namespace engine
