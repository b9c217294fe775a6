/*
 * Implements three picture-drawn kinds of button on top of Button: one with a separate image per
 * visual state, one that cuts its states out of a single strip, and one that stretches a built-in
 * sprite and runs a light round its border while focused. Each kind installs its hooks in a method
 * table. The filter hook sets up and clears the control's state as messages arrive, and the
 * background hook turns the visual number (0 normal, 4 focused, 8 pressed, 128 hovered) into a
 * picture. Setters store their value and ask for a redraw, so the next background call picks it
 * up.
 */
#include "engine/controls/ImageButton.h"

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/controls/ControlClass.h"
#include "engine/controls/ImageBox.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/Images.h"

namespace engine {

const ControlClassInfo ImageButton::kClass{"ImageButton", &Button::kClass};
const ControlClassInfo ImageListButton::kClass{"ImageListButton", &Button::kClass};
const ControlClassInfo ThunderButton::kClass{"ThunderButton", &Button::kClass};
namespace {

using controls::storeAndRedraw;
namespace gdip = Gdiplus::DllExports;

constexpr int kImageButtonType = number(TypeNumber::ImageButton);
constexpr int kThunderButtonType = number(TypeNumber::ThunderButton);
constexpr int kImageListButtonType = number(TypeNumber::ImageListButton);
// Opaque grey (0x60 in each channel), used for the caption only when a disabled image is actually
// present.
constexpr ArgbColor kDisabledCaption = 0xFF606060;

// The hooks receive a plain ControlRef, so each of them tests this result for null before touching
// the object.
template <class T>
T* objectOf(ControlRef ref) noexcept {
  return controlAs<T>(ref);
}

// An absent component becomes 0, and fractions are cut toward zero: 4.9 gives 4 and -1.5 gives -1.
RectF truncatedGrid(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                    std::optional<float> gh) noexcept {
  return {std::trunc(gx.value_or(0)), std::trunc(gy.value_or(0)), std::trunc(gw.value_or(0)),
          std::trunc(gh.value_or(0))};
}

// Lets the GDI regions built during a paint be freed on every way out; the paint runs on each
// light step, so a region left behind each time would soon use up the process's GDI handles.
struct RegionDeleter {
  void operator()(HRGN region) const noexcept { DeleteObject(region); }
};
using UniqueHrgn = std::unique_ptr<std::remove_pointer_t<HRGN>, RegionDeleter>;

bool isDisabled(const Control& c) noexcept { return (c.state & ControlState::Disabled) != 0; }

// The ThunderButton sprite: four 13 × 28 cells at x = 0, 14, 28 and 42
// (normal, hovered, pressed, unused), made once and kept for the program's life.
GpImage* thunderSprite() noexcept {
  // The initialiser runs once, on the first call. A failure to get a graphics object is kept as
  // well: later calls then return the same null without trying again.
  static GpImage* sprite = [] {
    // The width is three steps of 14 plus the last cell of 13, 55 in all, which leaves one empty
    // column between neighbouring cells.
    gp::UniqueBitmap bitmap = gp::makeArgbBitmap(55, 28);
    gp::UniqueGraphics g = gp::graphicsOf(bitmap.get());
    if (!g) return static_cast<GpImage*>(nullptr);
    smoothingMode(g.get(), 2);
    const ArgbColor tops[] = {0xFFF6F8FA, 0xFFE8F4FF, 0xFFD0E4F6, 0xFFF0F0F0};
    const ArgbColor bottoms[] = {0xFFDDE3EA, 0xFFC4E0FA, 0xFFA8C8E8, 0xFFD8D8D8};
    const ArgbColor borders[] = {0xFF8D9BAA, 0xFF3C8CD8, 0xFF2C6CB0, 0xFFB0B0B0};
    for (int cell = 0; cell < 4; ++cell) {
      const RectF r = rectFromInts(cell * 14, 0, 13, 28);
      gp::UniquePath path = roundRectPath(r, 6);
      // The clip is replaced for each cell, so that neither the gradient nor the smoothed border
      // spills into the gap or the next cell.
      setClipRect(g.get(), r, 0);
      fillGradientRect(g.get(), r, tops[cell], bottoms[cell], 1);
      drawPath(g.get(), path.get(), borders[cell], 1.0f);
    }
    // Ownership passes from the smart pointer to the static pointer; otherwise the bitmap would be
    // destroyed at the end of this initialiser.
    return static_cast<GpImage*>(bitmap.release());
  }();
  return sprite;
}

// ---- ImageButton hooks ----

LRESULT imageInnerFilterNone(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept { return 0; }

// The table's innerFilterMessage sees each message first, and a non-zero result from it ends the
// handling here. That holds for WM_CREATE and WM_DESTROY too, so an inner filter that answers
// those also skips the setup or the release of the images below.
LRESULT imageButtonFilter(HWND window, ControlRef ref, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const auto* table = methodsAs<ImageButton>(ref);
  if (table && table->innerFilterMessage) {
    if (const LRESULT result = table->innerFilterMessage(window, ref, message, wParam, lParam)) return result;
  }
  auto* b = objectOf<ImageButton>(ref);
  if (!b) return 0;
  switch (message) {
    case WM_CREATE:
      // Any draw mode stored before this message arrives is replaced by 1.
      b->drawModeValue = 1;
      b->typeNumber = kImageButtonType;
      b->className("ImageButton");
      return 0;
    // Empties the five slots while the window goes away, so a background call after this finds no
    // picture and draws nothing.
    case WM_DESTROY:
      for (gp::OwnedImage* slot : {&b->normalImageHandle, &b->hoverImageHandle, &b->pressedImageHandle,
                                   &b->focusImageHandle, &b->disabledImageHandle}) {
        slot->reset();
      }
      return 0;
    case XM_ENABLECHANGED:
      // Without a disabled image the background looks the same in both states, so the message is
      // left with result 0. With one, the button is repainted here and the result is 1.
      if (!b->disabledImageHandle) return 0;
      b->paint(std::nullopt);
      return 1;
    default:
      return 0;
  }
}

int imageButtonBackground(ControlRef ref, PaintContext&, uint32_t s) noexcept {
  auto* b = objectOf<ImageButton>(ref);
  if (!b) return 1;
  // The disabled image applies only to visual 0. Any other visual goes through pictureFor, even on
  // a disabled button, and so does visual 0 when no disabled image is set.
  GpImage* picture = (s == 0 && isDisabled(*b) && b->disabledImageHandle) ? b->disabledImageHandle : b->pictureFor(s);
  if (picture) {
    drawImagePart(b->graphics, picture, std::nullopt, rectFromInts(0, 0, b->w, b->h),
                  static_cast<FillType>(b->drawModeValue), b->gridRectValue);
  }
  return 1;
}

// Draws nothing itself: it only changes the caption colour through the pointer and returns 0. A
// disabled button without a disabled image keeps the colour it was given.
int imageButtonText(ControlRef ref, PaintContext&, uint32_t, const RectF&, const wchar_t*, ArgbColor* colour, GpFont*,
                    GpStringFormat*, ArgbColor, ArgbColor) noexcept {
  auto* b = objectOf<ImageButton>(ref);
  if (b && colour && isDisabled(*b) && b->disabledImageHandle) *colour = kDisabledCaption;
  return 0;
}

// ---- ImageListButton hooks ----

LRESULT imageListFilter(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  auto* b = objectOf<ImageListButton>(ref);
  if (!b) return 0;
  switch (message) {
    case WM_CREATE:
      b->typeNumber = kImageListButtonType;
      b->className("ImageListButton");
      b->drawTabStop(0);
      return 0;
    case WM_DESTROY:
      b->stripImageHandle.reset();
      b->cellCountValue = 0;
      return 0;
    // Unlike the other two kinds, this one answers focus changes with 1; cellRect has no cell of
    // its own for the focused state, so the picture would not differ.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 1;
    case XM_ENABLECHANGED:
      // The disabled look is the fourth cell. With three cells or fewer there is none to switch
      // to, so no repaint is made here.
      if (b->cellCountValue <= 3) return 0;
      b->paint(std::nullopt);
      return 1;
    default:
      return 0;
  }
}

int imageListBackground(ControlRef ref, PaintContext&, uint32_t s) noexcept {
  auto* b = objectOf<ImageListButton>(ref);
  if (!b || !b->stripImageHandle || b->cellCountValue <= 0) return 1;
  // Being disabled overrides hover and press. With four cells or more, visual 1 selects the fourth
  // cell; with fewer, visual 0 falls back to the first.
  if (isDisabled(*b)) s = b->cellCountValue > 3 ? 1 : 0;
  const RectF cell = b->cellRect(s);
  // The cell is copied out of the strip first, so that the draw mode and grid apply to that cell
  // alone and not to the whole strip. cellRect returns whole numbers, so the casts lose nothing.
  gp::UniqueBitmap part = cropImage(b->stripImageHandle, static_cast<int>(cell.X), 0, static_cast<int>(cell.Width),
                                    static_cast<int>(cell.Height));
  if (part) {
    drawImagePart(b->graphics, part.get(), std::nullopt, rectFromInts(0, 0, b->w, b->h),
                  static_cast<FillType>(b->drawModeValue), b->gridRectValue);
  }
  return 1;
}

// ---- ThunderButton hooks ----

LRESULT thunderFilter(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  auto* b = objectOf<ThunderButton>(ref);
  if (!b) return 0;
  switch (message) {
    // Calling thunderSprite here and dropping the result builds the shared sprite at creation, not
    // in the middle of the first paint.
    case WM_CREATE:
      (void)thunderSprite();
      b->typeNumber = kThunderButtonType;
      b->className("ThunderButton");
      b->drawTabStop(0);
      return 0;
    case WM_SETFOCUS:
      b->focused = 1;
      // Each focus gain restarts the light near the top left corner, moving right. The timer
      // started here drives WM_TIMER until WM_KILLFOCUS sets it to 0.
      b->setTimerProc(100, nullptr, true);
      b->phase = 1;
      b->lightPos = {6, 0};
      return 0;
    case WM_KILLFOCUS:
      b->focused = 0;
      b->setTimer(0);
      return 0;
    case WM_TIMER:
      // The light moves on even during a transition, but the paint is left out then, because
      // XM_TRANSITIONFRAME refreshes the picture for each frame instead.
      b->advanceLight();
      if (!b->fading) b->paint(std::nullopt);
      return 0;
    case XM_TRANSITIONSTART:
      b->fading = 1;
      return 0;
    case XM_TRANSITIONEND:
      b->fading = 0;
      return 0;
    case XM_TRANSITIONFRAME:
      // The light is drawn only with focus, so without it the picture does not change between
      // frames and needs no refresh.
      if (b->focused) {
        // The fresh picture goes only into the surface; the engine draws the frame from it.
        b->redrawEnabled(0);
        b->paint(std::nullopt);
        b->redrawEnabled(1);
      }
      return 0;
    default:
      return 0;
  }
}

int thunderBackground(ControlRef ref, PaintContext&, uint32_t s) noexcept {
  auto* b = objectOf<ThunderButton>(ref);
  if (!b) return 1;
  // Hover takes the second sprite cell and pressed the third. Other values, focused (4) included,
  // take the first; focus shows through the light ring instead.
  const int cellX = s == 128 ? 14 : (s == 8 ? 28 : 0);
  gp::UniqueBitmap cell = cropImage(thunderSprite(), cellX, 0, 13, 28);
  drawNineGrid(b->graphics, cell.get(), rectFromInts(0, 0, b->w, b->h), RectF{5, 5, 3, 15});
  if (b->focused) {
    // A ring one pixel wide along the border: the outer outline minus the inner one.
    UniqueHrgn outer(CreateRoundRectRgn(1, 0, b->w, b->h - 3, 5, 5));
    // Inset by one pixel on each side of the outer region. For a 100 × 30 button the outer one
    // spans (1, 0) to (100, 27) and the inner one (2, 1) to (99, 26).
    UniqueHrgn inner(CreateRoundRectRgn(2, 1, b->w - 1, b->h - 4, 5, 5));
    gp::UniqueRegion ring = regionFromHrgn(outer.get());
    gp::UniqueRegion hole = regionFromHrgn(inner.get());
    // If either region could not be made, the light is left out and the clip stays untouched.
    if (ring && hole) {
      // The order matters: mode 1 intersects the clip with the outer shape, then mode 4 cuts out
      // the inner one. Only the ring is left, so the spot shows just where it crosses the border.
      setClipRegion(b->graphics, ring.get(), 1);
      setClipRegion(b->graphics, hole.get(), 4);
      drawLightSpot(b->graphics, b->lightPos.X, b->lightPos.Y);
      // Puts the clip back to the dirty rectangle; otherwise whatever is painted after the
      // background would be confined to the ring.
      setClipRect(b->graphics, b->dirty, 0);
    }
  }
  return 1;
}

// Nudges the caption and picture rectangles in place according to the image layout. Both pointers
// are written without a test, so the caller has to pass valid ones. Layouts not listed keep their
// rectangles.
int thunderExtra(ControlRef ref, PaintContext&, uint32_t s, RectF* textRect, RectF* pictureRect) noexcept {
  auto* b = objectOf<ThunderButton>(ref);
  if (!b) return 0;
  switch (b->imageLayoutValue) {
    case 0:
      *textRect = offsetRect(*textRect, 0, -1, 0, 0);
      *pictureRect = offsetRect(*pictureRect, 0, -1, 0, 0);
      break;
    case 4:
      *textRect = offsetRect(*textRect, 4, -1, 0, 0);
      *pictureRect = offsetRect(*pictureRect, 4, -1, 0, 0);
      break;
    // Only the text moves here, by 2 normally and by 3 while pressed, so the caption shifts one
    // pixel as the button goes down.
    case 2:
      *textRect = offsetRect(*textRect, s == 8 ? 3 : 2, 0, 0, 0);
      break;
    case 6:
      *pictureRect = offsetRect(*pictureRect, 0, 2, 0, 0);
      *textRect = offsetRect(*textRect, 0, 4, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

// Table entry for ImageListButton::setImages; it does nothing when the reference is not an
// ImageListButton.
void imageListSetImagesEntry(ControlRef ref, const Bytes& strip, int count, int spacing, std::optional<int> mode,
                             std::optional<RectF> grid) noexcept {
  if (auto* b = objectOf<ImageListButton>(ref)) b->setImages(strip, count, spacing, mode, grid);
}

}  // namespace

// ---- ImageButton ----

Bytes ImageButton::imageProperty(gp::OwnedImage& slot, std::optional<Bytes> value) noexcept {
  // Shared by the five image properties. No value means a read, which encodes the stored picture
  // again in its own format, so the bytes need not equal those once set. A present value, even an
  // empty one, is a write: it replaces the slot and returns empty bytes.
  if (!value) return encodeImage(slot, nullptr);
  slot.reset(loadImageFromBytes(*value));
  redraw();
  return {};
}

Bytes ImageButton::normalImage(std::optional<Bytes> value) noexcept {
  return imageProperty(normalImageHandle, std::move(value));
}
Bytes ImageButton::hoverImage(std::optional<Bytes> value) noexcept {
  return imageProperty(hoverImageHandle, std::move(value));
}
Bytes ImageButton::pressedImage(std::optional<Bytes> value) noexcept {
  return imageProperty(pressedImageHandle, std::move(value));
}
Bytes ImageButton::focusImage(std::optional<Bytes> value) noexcept {
  return imageProperty(focusImageHandle, std::move(value));
}
Bytes ImageButton::disabledImage(std::optional<Bytes> value) noexcept {
  return imageProperty(disabledImageHandle, std::move(value));
}
int ImageButton::drawMode(std::optional<int> value) noexcept { return storeAndRedraw(*this, drawModeValue, value); }

RectF ImageButton::gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                            std::optional<float> gh) noexcept {
  // One given component is enough to replace the whole rectangle, and the absent ones become 0
  // instead of keeping their old values: passing only gx = 5 stores {5, 0, 0, 0}. With none given
  // this is a plain read.
  if (gx || gy || gw || gh) {
    gridRectValue = truncatedGrid(gx, gy, gw, gh);
    redraw();
  }
  return gridRectValue;
}

// Changes several images at once with a single redraw at the end. A null pointer leaves its slot
// as it was, and an absent mode or grid keeps the stored one.
void ImageButton::setImages(const Bytes* normalBytes, const Bytes* hoverBytes, const Bytes* pressedBytes,
                            const Bytes* focusBytes, const Bytes* disabledBytes, std::optional<int> mode,
                            std::optional<RectF> grid) noexcept {
  const std::pair<gp::OwnedImage*, const Bytes*> slots[] = {{&normalImageHandle, normalBytes},
                                                      {&hoverImageHandle, hoverBytes},
                                                      {&pressedImageHandle, pressedBytes},
                                                      {&focusImageHandle, focusBytes},
                                                      {&disabledImageHandle, disabledBytes}};
  for (const auto& [slot, bytes] : slots) {
    if (!bytes) continue;
    slot->reset(loadImageFromBytes(*bytes));
  }
  if (mode) drawModeValue = *mode;
  if (grid) gridRectValue = truncatedGrid(grid->X, grid->Y, grid->Width, grid->Height);
  redraw();
}

// A state without its own image falls back to the normal one, so setting just the normal image is
// enough for a working button. The result is null when that is missing too, and it stays owned by
// the control.
GpImage* ImageButton::pictureFor(uint32_t visual) const noexcept {
  GpImage* chosen = nullptr;
  switch (visual) {
    case 0: chosen = normalImageHandle; break;
    case 4: chosen = focusImageHandle; break;
    case 8: chosen = pressedImageHandle; break;
    case 128: chosen = hoverImageHandle; break;
    default: break;
  }
  return chosen ? chosen : normalImageHandle;
}

// ---- ImageListButton ----

Bytes ImageListButton::stripImage(std::optional<Bytes> value) noexcept {
  if (!value) return encodeImage(stripImageHandle, nullptr);
  stripImageHandle.reset(loadImageFromBytes(*value));
  redraw();
  return {};
}

int ImageListButton::cellCount(std::optional<int> value) noexcept {
  return storeAndRedraw(*this, cellCountValue, value);
}
int ImageListButton::cellSpacing(std::optional<int> value) noexcept {
  return storeAndRedraw(*this, cellSpacingValue, value);
}
int ImageListButton::drawMode(std::optional<int> value) noexcept { return storeAndRedraw(*this, drawModeValue, value); }

RectF ImageListButton::gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                                std::optional<float> gh) noexcept {
  if (gx || gy || gw || gh) {
    gridRectValue = truncatedGrid(gx, gy, gw, gh);
    redraw();
  }
  return gridRectValue;
}

// Strip, count and spacing are replaced together before the one redraw, since cellRect derives
// every position from all three. An absent mode or grid keeps its old value.
void ImageListButton::setImages(const Bytes& stripBytes, int count, int spacingValue, std::optional<int> mode,
                                std::optional<RectF> grid) noexcept {
  stripImageHandle.reset(loadImageFromBytes(stripBytes));
  cellCountValue = count;
  cellSpacingValue = spacingValue;
  if (mode) drawModeValue = *mode;
  if (grid) gridRectValue = truncatedGrid(grid->X, grid->Y, grid->Width, grid->Height);
  redraw();
}

RectF ImageListButton::cellRect(uint32_t visual) const noexcept {
  // Guards the division below; WM_DESTROY also sets the count to 0.
  if (cellCountValue <= 0) return {};
  // Each cell, the last included, is taken to be followed by its spacing. A strip 410 wide with 4
  // cells and spacing 2 gives trunc(102.5) - 2 = 100 for the cell and 102 for the step, so hover
  // starts at 102, pressed at 204 and disabled at 306. Pixels left over from the division stay
  // unused at the right end.
  const float cellWidth =
      std::trunc(static_cast<float>(imageWidth(stripImageHandle)) / static_cast<float>(cellCountValue)) -
      static_cast<float>(cellSpacingValue);
  const float step = cellWidth + static_cast<float>(cellSpacingValue);
  float cellX = 0;
  switch (visual) {
    case 128: cellX = step; break;
    case 8: cellX = 2 * step; break;
    case 1: cellX = 3 * step; break;
    default: break;
  }
  return {std::trunc(cellX), 0, std::trunc(cellWidth), static_cast<float>(imageHeight(stripImageHandle))};
}

// ---- ThunderButton ----

void ThunderButton::advanceLight() noexcept {
  const float across = static_cast<float>(w - 2);
  const float down = static_cast<float>(h - 4);
  switch (phase) {
    case 1:
      lightPos.X += 6;
      if (lightPos.X >= across) {
        lightPos.X = across;
        phase = 2;
      }
      break;
    case 2:
      lightPos.Y += 6;
      if (lightPos.Y >= down) {
        lightPos.Y = down;
        phase = 3;
      }
      break;
    case 3:
      lightPos.X -= 6;
      if (lightPos.X <= 0) {
        lightPos.X = 0;
        phase = 4;
      }
      break;
    case 4:
      lightPos.Y -= 6;
      if (lightPos.Y <= 0) {
        lightPos.Y = 0;
        phase = 1;
      }
      break;
    // An unexpected phase only restarts the cycle; the light itself moves again from the next
    // call.
    default:
      phase = 1;
      break;
  }
}

// ---- Tables ----

const ControlMethods* imageButtonMethods() noexcept {
  static const ImageButtonMethods table = [] {
    ImageButtonMethods t{};
    // The template has to be copied first, because this assignment overwrites the whole button
    // part, including any hook set before it. The table is built once and shared by all
    // ImageButton objects, so it must not hold state of a single control.
    t.button = buttonTableTemplate();
    setObjectEntries<ImageButton>(t.button.base);
    t.button.filterMessage = &imageButtonFilter;
    t.button.drawBackground = &imageButtonBackground;
    t.button.drawText = &imageButtonText;
    t.normalImage = &MethodThunk<&ImageButton::normalImage>::call;
    t.hoverImage = &MethodThunk<&ImageButton::hoverImage>::call;
    t.pressedImage = &MethodThunk<&ImageButton::pressedImage>::call;
    t.focusImage = &MethodThunk<&ImageButton::focusImage>::call;
    t.disabledImage = &MethodThunk<&ImageButton::disabledImage>::call;
    t.drawMode = &MethodThunk<&ImageButton::drawMode>::call;
    t.gridRect = &MethodThunk<&ImageButton::gridRect>::call;
    t.setImages = &MethodThunk<&ImageButton::setImages>::call;
    // A default that returns 0 for every message, so imageButtonFilter goes on to its own handling
    // unless a table puts another function here.
    t.innerFilterMessage = &imageInnerFilterNone;
    return t;
  }();
  // Hands out the embedded base table; imageButtonFilter gets back to the full one through
  // methodsAs. The pointer stays valid because the table is static.
  return &table.button.base;
}

const ControlMethods* imageListButtonMethods() noexcept {
  static const ImageListButtonMethods table = [] {
    ImageListButtonMethods t{};
    t.button = buttonTableTemplate();
    setObjectEntries<ImageListButton>(t.button.base);
    t.button.filterMessage = &imageListFilter;
    // Only the filter and the background are replaced; the caption keeps the hook from the button
    // template.
    t.button.drawBackground = &imageListBackground;
    t.stripImage = &MethodThunk<&ImageListButton::stripImage>::call;
    t.cellCount = &MethodThunk<&ImageListButton::cellCount>::call;
    t.cellSpacing = &MethodThunk<&ImageListButton::cellSpacing>::call;
    t.drawMode = &MethodThunk<&ImageListButton::drawMode>::call;
    t.gridRect = &MethodThunk<&ImageListButton::gridRect>::call;
    t.setImages = &imageListSetImagesEntry;
    return t;
  }();
  return &table.button.base;
}

const ControlMethods* thunderButtonMethods() noexcept {
  static const ThunderButtonMethods table = [] {
    ThunderButtonMethods t{};
    t.button = buttonTableTemplate();
    setObjectEntries<ThunderButton>(t.button.base);
    t.button.filterMessage = &thunderFilter;
    t.button.drawBackground = &thunderBackground;
    t.button.drawExtra = &thunderExtra;
    t.advanceLight = &MethodThunk<&ThunderButton::advanceLight>::call;
    return t;
  }();
  return &table.button.base;
}

// Prototypes and the objects from the matching new function share one table per class, so a hook
// changed in the builder above reaches both.
ControlRef makeImageButtonPrototype() noexcept { return makePrototype<ImageButton>(imageButtonMethods()); }
ControlRef makeImageListButtonPrototype() noexcept {
  return makePrototype<ImageListButton>(imageListButtonMethods());
}
ControlRef makeThunderButtonPrototype() noexcept {
  return makePrototype<ThunderButton>(thunderButtonMethods());
}
ImageButton* newImageButton() noexcept { return newObject<ImageButton>(imageButtonMethods()); }
ImageListButton* newImageListButton() noexcept {
  return newObject<ImageListButton>(imageListButtonMethods());
}
ThunderButton* newThunderButton() noexcept { return newObject<ThunderButton>(thunderButtonMethods()); }

}  // namespace engine
