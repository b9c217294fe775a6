/*
 * Draws a theme picture by building text keys from element and property names, turning them into
 * atoms and asking the helper library for the matching entries. A control's state bits select the
 * property, the picture entry gives a source area and an image index, and an optional grid entry
 * decides between nine-grid and plain drawing. The picture entry is looked up before anything is
 * drawn, so a missing one leaves the target untouched.
 */
#include "engine/services/Skin.h"

#include <cstdlib>
#include <string>

#include "engine/services/Atoms.h"
#include "engine/services/HelperLibrary.h"

namespace engine {
namespace {

std::string keyOf(const char* element, const char* property) {
  std::string key = element;
  key += '_';
  key += property;
  return key;
}

// The key for "SysButton.Close" and "down" is "SysButton.Close_down_rectF". `out` is written only
// on success.
bool lookUpRectF(intptr_t theme, const char* element, const char* property, RectF* out, int32_t* imageIndex) noexcept {
  const ATOM key = textToAtom((keyOf(element, property) + "_rectF").c_str());
  float values[4] = {};
  if (!key || !helper::getThemeRectF(theme, key, element, property, values, imageIndex)) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

int themeFillType(intptr_t theme, const char* element) noexcept {
  const ATOM key = textToAtom(keyOf(element, "filltype").c_str());
  const char* text = key ? helper::getThemeText(theme, key) : nullptr;
  // A missing entry and text that does not start with a number both give 0.
  return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

}  // namespace

SkinStateName stateNameOf(uint32_t stateBits) noexcept {
  // The order of the tests sets the priority: bits 136 (128 + 8) give "highlight", not "down".
  if (stateBits & 128) return kSkinHighlight;
  if (stateBits & 8) return kSkinDown;
  if (stateBits & 4) return kSkinFocus;
  return kSkinNormal;
}

bool drawSkinEntry(intptr_t theme, const char* element, GpGraphics* graphics, const RectF& dest, const char* property,
                   const char* gridName, int fillType, int alpha, GpImageAttributes* shared) noexcept {
  // Theme 0 is the library's default theme, so it is looked up like any other.
  if (!element || !property) return false;
  if (fillType == -1) fillType = themeFillType(theme, element);

  RectF source;
  int32_t imageIndex = 0;
  if (!lookUpRectF(theme, element, property, &source, &imageIndex)) return false;
  GpImage* image = helper::getThemeImage(theme, imageIndex);

  RectF grid;
  int32_t gridImage = 0;
  // The image index stored with the grid is not used; a null `gridName` skips this branch.
  if (gridName && lookUpRectF(theme, element, gridName, &grid, &gridImage)) {
    const auto truncated = [](float v) { return static_cast<int>(v); };
    // The area is cut out first so that the nine-grid works on the picture alone; fractions are
    // dropped, 10.9 becoming 10. The crop is released on return.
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
