// The window's background, frame and drawn shadow.
#include "engine/core/WindowFrame.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>

#include "engine/core/Composition.h"
#include "engine/core/Control.h"
#include "engine/core/EngineGlobals.h"
#include "engine/core/HostWindow.h"
#include "engine/core/Messages.h"
#include "engine/core/Surface.h"
#include "engine/services/Atoms.h"
#include "engine/services/Bytes.h"
#include "engine/services/CallRoutine.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"

namespace engine {

namespace {

constexpr int kNotLayered = -1;
constexpr int kNoColor = -1;
constexpr int kFrameOnly = -1;
constexpr int kRepaintControls = -2;
constexpr int kPresent = 0;
// Sent to every caption button when the window's theme changed.
constexpr UINT kCaptionThemeChanged = 20203;
constexpr int kAntiAlias = 4;

struct RegionDeleter {
  void operator()(HRGN region) const noexcept { DeleteObject(region); }
};
using UniqueRgn = std::unique_ptr<std::remove_pointer_t<HRGN>, RegionDeleter>;

// ---- Theme lookups of the frame element ----

std::string keyOf(const char* element, const char* attribute, const char* suffix = "") {
  std::string key = element;
  key += '_';
  key += attribute;
  key += suffix;
  return key;
}

const char* themeText(intptr_t theme, const char* element, const char* attribute) noexcept {
  const ATOM key = textToAtom(keyOf(element, attribute).c_str());
  return key ? helper::getThemeText(theme, key) : nullptr;
}

// Missing or empty entries are 0.
int themeNumber(intptr_t theme, const char* element, const char* attribute) noexcept {
  const char* text = themeText(theme, element, attribute);
  return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

bool themeRect(intptr_t theme, const char* element, const char* attribute, RECT* out) noexcept {
  const ATOM key = textToAtom(keyOf(element, attribute, "_rect").c_str());
  int32_t values[4] = {};
  if (!key || !helper::getThemeRect(theme, key, element, attribute, values, nullptr)) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

bool themeRectF(intptr_t theme, const char* element, const char* attribute, RectF* out, int32_t* imageIndex) noexcept {
  const ATOM key = textToAtom(keyOf(element, attribute, "_rectF").c_str());
  float values[4] = {};
  if (!key || !helper::getThemeRectF(theme, key, element, attribute, values, imageIndex)) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

// ---- Drawing helpers ----

RectF rectFOf(const RECT& r) noexcept { return rectFromInts(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The window shape: the content rectangle, its corners rounded by the corner
// diameter. The record's own region when the shape has been built, otherwise
// made here the same way, so that the frame is right even before that.
UniqueRgn windowShape(const HostWindow& host) noexcept {
  if (host.windowRegion) {
    UniqueRgn copy(CreateRectRgn(0, 0, 0, 0));
    if (copy && CombineRgn(copy.get(), host.windowRegion, nullptr, RGN_COPY) != ERROR) return copy;
  }
  const RECT& r = host.contentRect;
  if (host.cornerDiameter > 0) {
    return UniqueRgn(
        CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, host.cornerDiameter, host.cornerDiameter));
  }
  return UniqueRgn(CreateRectRgn(r.left, r.top, r.right, r.bottom));
}

// True when every pixel of `r` lies inside `region`.
bool rectInside(HRGN region, const RECT& r) noexcept {
  if (!region) return false;
  UniqueRgn rest(CreateRectRgnIndirect(&r));
  return rest && CombineRgn(rest.get(), rest.get(), region, RGN_DIFF) == NULLREGION;
}

// Draws one cell of the shadow, or only its parts outside `covered` (an area
// the caller fills afterwards) where the cell is cut across an axis it is
// not stretched along: there each pixel comes from the picture's pixel at the
// same offset, so a part is drawn as the whole cell would draw it. A cell cut
// across its stretched axis is drawn whole.
void drawShadowCell(GpGraphics* g, GpImage* picture, const NineGridCell& c, const RECT* covered) noexcept {
  const auto draw = [&](const RECT& d, float sx, float sy, float sw, float sh) {
    Gdiplus::DllExports::GdipDrawImageRectRect(g, picture, static_cast<float>(d.left), static_cast<float>(d.top),
                                               static_cast<float>(d.right - d.left),
                                               static_cast<float>(d.bottom - d.top), sx, sy, sw, sh,
                                               Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
  };
  const RECT d{static_cast<int>(c.dest.X), static_cast<int>(c.dest.Y), static_cast<int>(c.dest.X + c.dest.Width),
               static_cast<int>(c.dest.Y + c.dest.Height)};
  const bool oneToOneX = c.dest.Width == c.source.Width;
  const bool oneToOneY = c.dest.Height == c.source.Height;
  RECT inner{};
  // One pixel of the covered area is still drawn on every side, for the
  // interpolation at a part's edges.
  if (covered) inner = {covered->left + 1, covered->top + 1, covered->right - 1, covered->bottom - 1};
  RECT overlap{};
  const bool cut = covered && IntersectRect(&overlap, &d, &inner);
  const bool rowsCut = overlap.top > d.top || overlap.bottom < d.bottom;
  const bool columnsCut = overlap.left > d.left || overlap.right < d.right;
  if (!cut || (rowsCut && !oneToOneY) || (columnsCut && !oneToOneX)) {
    draw(d, c.source.X, c.source.Y, c.source.Width, c.source.Height);
    return;
  }
  for (const RECT& part : bandsAround(d, overlap)) {
    if (IsRectEmpty(&part)) continue;
    const float sx = oneToOneX ? c.source.X + static_cast<float>(part.left - d.left) : c.source.X;
    const float sy = oneToOneY ? c.source.Y + static_cast<float>(part.top - d.top) : c.source.Y;
    const float sw = oneToOneX ? static_cast<float>(part.right - part.left) : c.source.Width;
    const float sh = oneToOneY ? static_cast<float>(part.bottom - part.top) : c.source.Height;
    draw(part, sx, sy, sw, sh);
  }
}

class SmoothingGuard {
 public:
  SmoothingGuard(GpGraphics* graphics, int mode) noexcept : graphics_(graphics), old_(smoothingMode(graphics)) {
    smoothingMode(graphics, mode);
  }
  ~SmoothingGuard() { smoothingMode(graphics_, old_); }
  SmoothingGuard(const SmoothingGuard&) = delete;
  SmoothingGuard& operator=(const SmoothingGuard&) = delete;

 private:
  GpGraphics* graphics_;
  int old_;
};

class DcClipGuard {
 public:
  DcClipGuard(HDC dc, HRGN region) noexcept : dc_(dc) { SelectClipRgn(dc, region); }
  ~DcClipGuard() { SelectClipRgn(dc_, nullptr); }
  DcClipGuard(const DcClipGuard&) = delete;
  DcClipGuard& operator=(const DcClipGuard&) = delete;

 private:
  HDC dc_;
};

}  // namespace

void setUpFrameGraphics(GpGraphics* graphics) noexcept {
  Gdiplus::DllExports::GdipSetCompositingQuality(graphics, Gdiplus::CompositingQualityHighSpeed);
  Gdiplus::DllExports::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeNone);
}

// The shadow's nine-grid over the whole surface, seen only outside the window
// shape (the caller clips to that, or fills `covered` afterwards). A cell that
// falls wholly inside the shape would be clipped away to the last pixel, so
// it is not drawn at all: the stretched centre alone would cover nearly the
// whole window in software.
void drawShadowGrid(GpGraphics* g, GpImage* picture, int width, int height, const RectF& grid, HRGN shape,
                    const RECT* covered) noexcept {
  const auto cells = nineGridCells(static_cast<float>(imageWidth(picture)), static_cast<float>(imageHeight(picture)),
                                   rectFromInts(0, 0, width, height), grid);
  for (const NineGridCell& c : cells) {
    if (c.dest.Width <= 0 || c.dest.Height <= 0 || c.source.Width <= 0 || c.source.Height <= 0) continue;
    // One pixel of room on every side for the interpolation at the cell's edges.
    const RECT reach{static_cast<int>(c.dest.X) - 1, static_cast<int>(c.dest.Y) - 1,
                     static_cast<int>(c.dest.X + c.dest.Width) + 2, static_cast<int>(c.dest.Y + c.dest.Height) + 2};
    if (rectInside(shape, reach)) continue;
    // As the nine-grid draws its cells: whole pixels, no attributes at full opacity.
    drawShadowCell(g, picture, c, covered);
  }
}

const char* frameElementOf(HWND window) noexcept {
  return window && GetParent(window) ? kChildFrameElement : kHostFrameElement;
}

std::vector<uint32_t> parseColorList(const char* text) noexcept {
  std::vector<uint32_t> colors;
  if (!text) return colors;
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(p, &end, 10);
    if (end != p && errno == 0) colors.push_back(static_cast<uint32_t>(value));
    const char* comma = std::strchr(end != p ? end : p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return colors;
}

// ---- Taking a theme over ----

void HostWindow::applyTheme(intptr_t ownerTheme, const void* package, const void* password,
                            const std::vector<uint32_t>& colors, bool repaint) noexcept {
  // Every theme the window holds carries one reference of its own (taken
  // below), so the engine's theme is given back like any other: keeping it
  // would leak one reference per theme change.
  if (windowTheme) helper::releaseTheme(windowTheme);
  windowTheme = 0;
  const size_t packageSize = Bytes::countBefore(package);
  if (ownerTheme) {
    windowTheme = ownerTheme;
    helper::addThemeRef(windowTheme);
  } else if (package && packageSize) {
    windowTheme = helper::loadTheme(package, packageSize, password, Bytes::countBefore(password));
  } else {
    windowTheme = globals().theme;
    if (windowTheme) helper::addThemeRef(windowTheme);
  }

  const char* element = frameElementOf(hwnd);
  const SIZE oldContent{contentRect.right - contentRect.left, contentRect.bottom - contentRect.top};

  RECT margins{};
  if (themeRect(windowTheme, element, "margin", &margins)) contentMargins = margins;
  contentRect = {contentMargins.left, contentMargins.top, clientSize.cx + contentMargins.right,
                 clientSize.cy + contentMargins.bottom};

  if (cornerDiameter == -1) cornerDiameter = themeNumber(windowTheme, element, "rectround");

  if (!borderColors) borderColors.reset(new (std::nothrow) std::vector<uint32_t>);
  if (borderColors) {
    *borderColors = colors.empty() ? parseColorList(themeText(windowTheme, element, "crborder")) : colors;
    hasBorder = borderColors->empty() ? 0 : 1;
  }

  captionHeight = themeNumber(windowTheme, element, "cycaption");
  buildRegions();
  captionInset = captionButtons ? (std::max(captionHeight, 16) - 16) / 2 : 0;
  captionButtonOffset = {themeNumber(windowTheme, "SysButton", "offsetright"),
                         themeNumber(windowTheme, "SysButton", "top")};

  if (!repaint) return;
  if (captionButtonObjects) {
    for (const ControlRef button : *captionButtonObjects) {
      dispatchToControl(button, kCaptionThemeChanged, reinterpret_cast<WPARAM>(hwnd), 0);
    }
  }
  for (ControlRef child = firstChild; Control* c = Control::fromRef(child); child = c->nextSibling) {
    dispatchToControl(child, XM_PARENTRESIZED, 0, 0);
  }
  if (IsZoomed(hwnd)) {
    // The new margins must not uncover the screen's edges: the window grows
    // around its old content.
    MoveWindow(hwnd, -contentMargins.left - 1, -contentMargins.top - 1,
               oldContent.cx + contentMargins.left - contentMargins.right + 2,
               oldContent.cy + contentMargins.top - contentMargins.bottom + 2, TRUE);
  } else {
    paintWindowFrame(nullptr, static_cast<int>(backgroundColor), kRepaintControls);
  }
  presentWindow();
}

// ---- Painting the frame ----

void HostWindow::drawFrame(HBITMAP bitmap, GpGraphics* g) noexcept {
  // The source's picture is only borrowed for this paint: the source may
  // change or free it afterwards.
  HostWindow* source = backgroundSource ? fromWindow(backgroundSource) : nullptr;
  if (source == this) source = nullptr;
  GpImage* const shown = source ? source->backgroundPicture.get() : backgroundPicture.get();
  const int width = clientSize.cx;
  const int height = clientSize.cy;
  const int alpha = layeredAlpha == kNotLayered ? 255 : layeredAlpha;

  resetClip(g);
  // Transparent everywhere, straight into the pixels: GDI+ would fill them one by one.
  Gdiplus::DllExports::GdipFlush(g, Gdiplus::FlushIntentionSync);
  if (!clearSurface(bitmap)) clearGraphics(g, 0);

  UniqueRgn shape = windowShape(*this);
  gp::UniqueRegion shapePlus = regionFromHrgn(shape.get());
  // A shape without rounded corners is one rectangle: clipped as such, GDI+
  // keeps the same pixels without walking a region for every drawing.
  RECT box{};
  const bool rectangular = shape && GetRgnBox(shape.get(), &box) == SIMPLEREGION;
  auto clipToShape = [&] {
    if (rectangular) {
      setClipRect(g, rectFOf(box));
    } else {
      setClipRegion(g, shapePlus.get());
    }
  };
  clipToShape();
  // The drawn shadow goes only into the margins outside the visible window.
  auto drawShadow = [&](bool clipOutside) {
    if (layeredAlpha == kNotLayered) return;
    const char* element = frameElementOf(hwnd);
    RectF pictureArea;
    RectF grid;
    int32_t imageIndex = 0;
    int32_t gridIndex = 0;
    if (!themeRectF(windowTheme, element, "rect", &pictureArea, &imageIndex) ||
        !themeRectF(windowTheme, element, "gird", &grid, &gridIndex)) {
      return;
    }
    gp::UniqueBitmap crop = cropImage(helper::getThemeImage(windowTheme, imageIndex), static_cast<int>(pictureArea.X),
                                      static_cast<int>(pictureArea.Y), static_cast<int>(pictureArea.Width),
                                      static_cast<int>(pictureArea.Height));
    if (!crop) return;
    if (!clipOutside) {
      // Unclipped, the cells go straight into the buffer's pixels: each one
      // is a picture drawn scaled, which GDI+ would otherwise blend through
      // a scratch bitmap of its own.
      Gdiplus::DllExports::GdipFlush(g, Gdiplus::FlushIntentionSync);
      const gp::UniqueBitmap pixels = bitmapOverSurface(bitmap);
      const gp::UniqueGraphics direct = gp::graphicsOf(pixels.get());
      if (direct) setUpFrameGraphics(direct.get());
      // The fill that follows covers the window's box.
      drawShadowGrid(direct ? direct.get() : g, crop.get(), width, height, grid, shape.get(), &box);
      return;
    }
    GpRegion* rawOutside = nullptr;
    if (shapePlus && Gdiplus::DllExports::GdipCloneRegion(shapePlus.get(), &rawOutside) == Gdiplus::Ok) {
      gp::UniqueRegion outside(rawOutside);
      const Gdiplus::RectF whole(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
      Gdiplus::DllExports::GdipCombineRegionRect(outside.get(), &whole, Gdiplus::CombineModeXor);
      setClipRegion(g, outside.get());
      drawShadowGrid(g, crop.get(), width, height, grid, shape.get(), nullptr);
      clipToShape();
    }
  };
  // In a rectangular window the fill below replaces every pixel inside the
  // window: the shadow drawn first needs no clip, which GDI+ would apply to
  // every pixel it draws.
  if (rectangular) {
    resetClip(g);
    drawShadow(false);
    clipToShape();
  }
  // An opaque colour is its own premultiplied pixel: a rectangle of it is
  // written straight too.
  const ArgbColor fill = toArgb(backgroundColor, static_cast<uint32_t>(alpha));
  if (!(rectangular && alpha == 255 && fillSurface(bitmap, box, fill))) clearGraphics(g, fill);

  if (shown) {
    const RectF dest = backgroundFillType == 0
                           ? rectFromInts(backgroundOffset.x, backgroundOffset.y, imageWidth(shown), imageHeight(shown))
                           : rectFOf(contentRect);
    drawImagePart(g, shown, std::nullopt, dest, static_cast<FillType>(backgroundFillType),
                  backgroundGrid, alpha, 0, 0.25f, globals().imageAttributes);
  }

  if (!rectangular) drawShadow(true);

  Callback{backgroundPainter, backgroundPainterValue}.call(
      {reinterpret_cast<intptr_t>(hwnd), reinterpret_cast<intptr_t>(g), width, height});

  resetClip(g);

  if (hasBorder && borderColors && !borderColors->empty()) {
    SmoothingGuard smoothing(g, kAntiAlias);
    RectF line = rectFOf(contentRect);
    int i = 1;
    for (const uint32_t colour : *borderColors) {
      if (cornerDiameter != 0) {
        drawRoundRect(g, line, cornerDiameter + 1 - 2 * (i - 1), colour);
      } else {
        drawBorder(g, line, BorderStyle::Solid, colour);
      }
      line = offsetRect(line, 1, 1, -2, -2);
      ++i;
    }
  }

  Gdiplus::DllExports::GdipFlush(g, Gdiplus::FlushIntentionSync);
}

void HostWindow::paintWindowFrame(Gdiplus::GpImage* picture, int color, int mode) noexcept {
  ready = 0;

  // A picture handed in is this window's from now on, even where a
  // background source's picture is drawn instead.
  HostWindow* source = backgroundSource ? fromWindow(backgroundSource) : nullptr;
  if (source == this) source = nullptr;
  if (picture && picture != backgroundPicture) backgroundPicture.reset(picture);
  if (source) {
    backgroundColor = source->backgroundColor;
  } else if (picture) {
    backgroundColor = averageColor(backDC, picture);
    const bool all = backgroundFillType == 2;
    const bool topLeft = backgroundFillType == 0;
    fadeEdges(picture, all || (topLeft && backgroundOffset.x != 0), all || (topLeft && backgroundOffset.y != 0),
              all || topLeft, all || topLeft);
  }
  if (color != kNoColor) backgroundColor = static_cast<uint32_t>(color);

  GpGraphics* g = backGraphics;
  if (!g || !backDC) return;
  drawFrame(backBitmap, g);
  const int width = clientSize.cx;
  const int height = clientSize.cy;
  // Before the first frame of a window that puts its paints off, the copy
  // waits until the window is on the screen; a paint that composes the
  // controls over the frame needs it now.
  backgroundOwed = paintsPutOff && !framePresented && mode == kFrameOnly;
  if (backgroundDC && !backgroundOwed && !copySurface(backBitmap, backgroundBitmap)) {
    BitBlt(backgroundDC, 0, 0, width, height, backDC, 0, 0, SRCCOPY);
  }

  if (mode == kFrameOnly) return;
  {
    DcClipGuard clip(backDC, clipRegion);
    if (mode == kRepaintControls) {
      composeAll(*this, 1, static_cast<intptr_t>(backgroundColor));
    } else {
      composeAll(*this, 0, 0);
    }
  }
  if (mode == kPresent) presentWindow();
}

}  // namespace engine
