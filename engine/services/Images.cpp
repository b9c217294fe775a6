#include "engine/services/Images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/services/PngDecode.h"
#include "engine/services/SrwLocks.h"

namespace engine {
namespace {

using namespace Gdiplus::DllExports;

struct StreamReleaser {
  void operator()(IStream* stream) const noexcept { stream->Release(); }
};
using UniqueStream = std::unique_ptr<IStream, StreamReleaser>;

struct DcDeleter {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
using UniqueBitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// Selects an object into a device context and puts the previous one back at the end of the scope.
// GDI does not delete a bitmap that is still selected, so declare the guard after the owners of
// the context and the object: destruction runs in reverse order and deselects first.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectGuard() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

struct AttributesDeleter {
  void operator()(GpImageAttributes* p) const noexcept { GdipDisposeImageAttributes(p); }
};

// Image attributes that scale every pixel's alpha by alpha / 255 for the
// lifetime of this object. The shared object is reset afterwards so that the
// next user finds it clean; without one a private object is made and freed.
class AlphaAttributes {
 public:
  AlphaAttributes(GpImageAttributes* shared, int alpha) noexcept : attributes_(shared) {
    // Only a private object goes into owned_, which is how the destructor tells it from the shared
    // one.
    if (!attributes_) {
      GdipCreateImageAttributes(&attributes_);
      owned_.reset(attributes_);
    }
    if (!attributes_) return;
    Gdiplus::ColorMatrix matrix{};
    // The identity matrix leaves the colours alone; entry [3][3] then scales alpha. With alpha 128
    // the factor is about 0.502, so a pixel of alpha 200 is drawn with about 100.
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = static_cast<float>(alpha) / 255.0f;
    GdipSetImageAttributesColorMatrix(attributes_, Gdiplus::ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                      Gdiplus::ColorMatrixFlagsDefault);
  }
  ~AlphaAttributes() {
    // Resets just the bitmap category, the one the constructor set.
    if (attributes_ && !owned_) GdipResetImageAttributes(attributes_, Gdiplus::ColorAdjustTypeBitmap);
  }
  AlphaAttributes(const AlphaAttributes&) = delete;
  AlphaAttributes& operator=(const AlphaAttributes&) = delete;

  [[nodiscard]] GpImageAttributes* get() const noexcept { return attributes_; }

 private:
  GpImageAttributes* attributes_;
  std::unique_ptr<GpImageAttributes, AttributesDeleter> owned_;
};

// The pictures of decodedFromPng that are still alive; a handful at a time.
class PngPictures {
 public:
  void add(GpImage* image) noexcept {
    ExclusiveLock hold(lock_);
    images_.push_back(image);
  }
  void remove(GpImage* image) noexcept {
    ExclusiveLock hold(lock_);
    // The order of the list carries no meaning, so the last entry fills the gap instead of
    // shifting the rest. A picture that was loaded by GDI+ itself is not listed and passes through
    // unchanged.
    const auto found = std::find(images_.begin(), images_.end(), image);
    if (found == images_.end()) return;
    *found = images_.back();
    images_.pop_back();
  }
  [[nodiscard]] bool contains(GpImage* image) noexcept {
    SharedLock hold(lock_);
    return std::find(images_.begin(), images_.end(), image) != images_.end();
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<GpImage*> images_;
};

PngPictures& pngPictures() noexcept {
  // Never destroyed: objects destroyed at exit may still dispose pictures.
  alignas(PngPictures) static unsigned char storage[sizeof(PngPictures)];
  // The static is a mere pointer, so no destructor is registered for the object behind it, and the
  // language runs this initialisation once even when threads arrive together.
  static PngPictures* const pictures = new (storage) PngPictures;
  return *pictures;
}

int truncated(float value) noexcept { return static_cast<int>(value); }

void drawRectRect(GpGraphics* graphics, GpImage* image, const RectF& dest, const RectF& source,
                  GpImageAttributes* attributes) noexcept {
  GdipDrawImageRectRect(graphics, image, dest.X, dest.Y, dest.Width, dest.Height, source.X, source.Y, source.Width,
                        source.Height, Gdiplus::UnitPixel, attributes, nullptr, nullptr);
}

// Rewrites the alpha of every pixel in the band; `newAlpha(i, j, a)` gets the
// row and column inside the band.
template <class NewAlpha>
void fadeBand(GpBitmap* bitmap, const Gdiplus::GpRect& band, NewAlpha newAlpha) noexcept {
  Gdiplus::BitmapData data{};
  // Locking as 32-bit ARGB makes GDI+ convert from the bitmap's own format where it differs. A
  // failed lock leaves the picture as it was.
  if (GdipBitmapLockBits(bitmap, &band, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                         PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    return;
  }
  auto* rows = static_cast<uint8_t*>(data.Scan0);
  for (UINT i = 0; i < data.Height; ++i) {
    // Stride is negative for a bottom-up bitmap, so the row offset has to be computed in signed
    // arithmetic.
    uint8_t* pixel = rows + static_cast<ptrdiff_t>(i) * data.Stride;
    for (UINT j = 0; j < data.Width; ++j, pixel += 4) {
      // In memory a pixel is blue, green, red, alpha, hence index 3.
      pixel[3] = static_cast<uint8_t>(newAlpha(static_cast<int>(i), static_cast<int>(j), pixel[3]));
    }
  }
  // Needed for the result as well as for cleanup: when GDI+ handed out a converted copy, unlocking
  // writes it back.
  GdipBitmapUnlockBits(bitmap, &data);
}

}  // namespace

GpImage* loadImageFromBytes(const void* data, size_t size) noexcept {
  if (!data || size == 0) return nullptr;
  // Our own pictures are all PNGs that the zlib decoder takes, which spares
  // the first picture the start-up of GDI+'s codecs.
  if (GpBitmap* png = decodePng(data, size)) {
    // Listed before the caller sees the picture, so decodedFromPng answers true for it from the
    // start.
    pngPictures().add(png);
    return png;
  }
  // A stream on global memory needs a movable block.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);

  IStream* raw = nullptr;
  // TRUE lets the stream free the block with its last reference. Until the stream exists the block
  // is still ours, so the failure branch frees it.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &raw)) || !raw) {
    GlobalFree(memory);
    return nullptr;
  }
  // From here the stream owns the memory; the image takes its own reference
  // to the stream, so ours goes when this function returns.
  UniqueStream stream(raw);
  GpImage* image = nullptr;
  if (GdipLoadImageFromStream(stream.get(), &image) != Gdiplus::Ok) return nullptr;
  return image;
}

bool decodedFromPng(GpImage* image) noexcept { return image && pngPictures().contains(image); }

void disposePicture(GpImage* image) noexcept {
  if (!image) return;
  // Must come before the disposal: once the image is freed, its address can be given to a new
  // image, which would then be mistaken for a decoded PNG or lose its own entry.
  pngPictures().remove(image);
  GdipDisposeImage(image);
}

void disposeImage(GpImage** holder) noexcept {
  if (!holder || !*holder) return;
  disposePicture(*holder);
  *holder = nullptr;
}

int imageWidth(GpImage* image) noexcept {
  UINT width = 0;
  if (image) GdipGetImageWidth(image, &width);
  return static_cast<int>(width);
}

int imageHeight(GpImage* image) noexcept {
  UINT height = 0;
  if (image) GdipGetImageHeight(image, &height);
  return static_cast<int>(height);
}

void drawImage(GpGraphics* graphics, GpImage* image, const RectF& dest, int alpha,
               GpImageAttributes* shared) noexcept {
  if (!graphics || !image) return;
  // Full alpha needs no colour matrix, so this path leaves the shared attributes untouched.
  if (alpha == 255) {
    GdipDrawImageRect(graphics, image, dest.X, dest.Y, dest.Width, dest.Height);
    return;
  }
  AlphaAttributes attributes(shared, alpha);
  drawRectRect(graphics, image, dest, rectFromInts(0, 0, imageWidth(image), imageHeight(image)), attributes.get());
}

// Draws at the picture's own pixel size; the size of dest matters only for centring, and nothing
// here clips to it.
void drawImageAt(GpGraphics* graphics, GpImage* image, const RectF& dest, int alpha, bool centred,
                 GpImageAttributes* shared) noexcept {
  if (!graphics || !image) return;
  const int width = imageWidth(image);
  const int height = imageHeight(image);
  RectF at{dest.X, dest.Y, static_cast<float>(width), static_cast<float>(height)};
  if (centred) {
    // With dest.X 10, dest.Width 50 and a picture 21 wide, 10 + 29 / 2 = 24.5 becomes 24. A
    // picture 80 wide starts at -5 and overhangs both sides equally.
    at.X = static_cast<float>(truncated(dest.X + (dest.Width - static_cast<float>(width)) / 2.0f));
    at.Y = static_cast<float>(truncated(dest.Y + (dest.Height - static_cast<float>(height)) / 2.0f));
  }
  drawImage(graphics, image, at, alpha, shared);
}

// Copies an area into a new bitmap that the caller owns, in the pixel format of the source. A
// missing width or height stands for the full size of the image whatever x and y are, so leave
// them out only when starting at 0. The result is null when GDI+ refuses the area.
gp::UniqueBitmap cropImage(GpImage* image, int x, int y, std::optional<int> width,
                           std::optional<int> height) noexcept {
  if (!image) return nullptr;
  Gdiplus::PixelFormat format = PixelFormat32bppARGB;
  if (GdipGetImagePixelFormat(image, &format) != Gdiplus::Ok) return nullptr;
  GpBitmap* crop = nullptr;
  // GDI+ refuses anything that is not a bitmap, and areas outside it.
  GdipCloneBitmapArea(static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(width.value_or(imageWidth(image))),
                      static_cast<float>(height.value_or(imageHeight(image))), format,
                      static_cast<GpBitmap*>(image), &crop);
  return gp::UniqueBitmap(crop);
}

void drawImagePart(GpGraphics* graphics, GpImage* image, std::optional<RectF> source, const RectF& dest,
                   FillType fill, const RectF& grid, int alpha, uint32_t fadeBits, float fadeFraction,
                   GpImageAttributes* shared) noexcept {
  if (!graphics || !image) return;
  const int width = imageWidth(image);
  const int height = imageHeight(image);
  const RectF s = source.value_or(rectFromInts(0, 0, width, height));
  const bool fading = (fadeBits & (kFadeLeft | kFadeTop | kFadeRight | kFadeBottom)) != 0;
  // The picture's own part is drawn from a copy; a whole bitmap drawn as it
  // is needs none (copying it costs more than drawing it). Other kinds of
  // picture go through the copy, which refuses them as before.
  Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
  const bool whole = !fading && truncated(s.X) == 0 && truncated(s.Y) == 0 && truncated(s.Width) == width &&
                     truncated(s.Height) == height && GdipGetImageType(image, &type) == Gdiplus::Ok &&
                     type == Gdiplus::ImageTypeBitmap;
  gp::UniqueBitmap crop;
  if (!whole) {
    crop = cropImage(image, truncated(s.X), truncated(s.Y), truncated(s.Width), truncated(s.Height));
    if (!crop) return;
    if (fading) {
      fadeEdges(crop.get(), fadeBits & kFadeLeft, fadeBits & kFadeTop, fadeBits & kFadeRight, fadeBits & kFadeBottom,
                fadeFraction);
    }
  }
  GpImage* drawn = whole ? image : crop.get();
  switch (fill) {
    case FillType::TopLeft:
      drawImageAt(graphics, drawn, dest, alpha, false, shared);
      break;
    case FillType::Stretch:
      drawImage(graphics, drawn, dest, alpha, shared);
      break;
    case FillType::Centre:
      drawImageAt(graphics, drawn, dest, alpha, true, shared);
      break;
    case FillType::NineGrid:
      drawNineGrid(graphics, drawn, dest, grid, alpha, shared);
      break;
  }
}

// Pairs destination and source cells row by row from the top left. grid.X and grid.Y are the left
// and top margins, grid.Width and grid.Height the size of the middle. Corners keep their size,
// edges stretch along one axis and the centre along both. For a 30 by 30 image, grid {10, 8, 12,
// 14} and dest {0, 0, 100, 50}, the centre cell becomes {10, 8, 82, 34}.
std::array<NineGridCell, 9> nineGridCells(float iw, float ih, const RectF& dest, const RectF& grid) noexcept {
  const float gx = grid.X;
  const float gy = grid.Y;
  // Right and bottom margins are what the left margin and the middle leave over: 30 - 10 - 12 = 8
  // in the example above.
  const float r = static_cast<float>(truncated(iw - gx - grid.Width));
  const float b = static_cast<float>(truncated(ih - gy - grid.Height));
  const float X = dest.X;
  const float Y = dest.Y;
  const float W = dest.Width;
  const float H = dest.Height;
  auto cell = [](float x, float y, float w, float h) {
    return rectFromInts(truncated(x), truncated(y), truncated(w), truncated(h));
  };
  return {{
      {cell(X, Y, gx, gy), cell(0, 0, gx, gy)},
      {cell(X + gx, Y, W - gx - r, gy), cell(gx, 0, iw - gx - r, gy)},
      {cell(X + W - r, Y, r, gy), cell(iw - r, 0, r, gy)},
      {cell(X, Y + gy, gx, H - gy - b), cell(0, gy, gx, grid.Height)},
      {cell(X + gx, Y + gy, W - gx - r, H - gy - b), grid},
      {cell(X + W - r, Y + gy, r, H - gy - b), cell(iw - r, gy, r, grid.Height)},
      {cell(X, Y + H - b, gx, b), cell(0, ih - b, gx, b)},
      {cell(X + gx, Y + H - b, W - gx - r, b), cell(gx, ih - b, iw - gx - r, b)},
      {cell(X + W - r, Y + H - b, r, b), cell(iw - r, ih - b, r, b)},
  }};
}

void drawNineGrid(GpGraphics* graphics, GpImage* image, const RectF& dest, const RectF& grid,
                  std::optional<int> alpha, GpImageAttributes* shared) noexcept {
  if (!graphics || !image) return;
  const auto cells = nineGridCells(static_cast<float>(imageWidth(image)), static_cast<float>(imageHeight(image)),
                                   dest, grid);
  // Built once for all nine cells and gone when the function returns, which resets the shared
  // object. No alpha, or 255, leaves it empty and GDI+ gets null.
  std::optional<AlphaAttributes> attributes;
  if (alpha && *alpha != 255) attributes.emplace(shared, *alpha);
  GpImageAttributes* used = attributes ? attributes->get() : nullptr;
  for (const NineGridCell& c : cells) {
    // A cell squeezed to nothing (a destination smaller than the corners, or
    // a grid without margins) would otherwise be drawn mirrored.
    if (c.dest.Width <= 0 || c.dest.Height <= 0 || c.source.Width <= 0 || c.source.Height <= 0) continue;
    drawRectRect(graphics, image, c.dest, c.source, used);
  }
}

// Changes the picture itself, which must be a bitmap, since the cast below does not check.
void fadeEdges(GpImage* image, bool left, bool top, bool right, bool bottom, float fraction) noexcept {
  if (!image) return;
  const int w = imageWidth(image);
  const int h = imageHeight(image);
  // The band depends on the shorter side, so it is equally deep on every edge: 100 by 40 with
  // fraction 0.25 gives 10 pixels.
  const int n = truncated(fraction * static_cast<float>(std::min(w, h)));
  // Also keeps the divisions by n below from dividing by zero.
  if (n <= 0) return;
  auto* bitmap = static_cast<GpBitmap*>(image);
  // Rising from 0 at the outer edge to the full alpha at the band's inner
  // side; integer arithmetic keeps a × (1 − j ÷ n) exact.
  if (left) fadeBand(bitmap, {0, 0, n, h}, [n](int, int j, int a) { return j * a / n; });
  // Bands overlap in the corners and their effects multiply. With n = 10 and alpha 200, column 3
  // of the left band gives 60, and row 5 of the top band then makes it 30.
  if (top) fadeBand(bitmap, {0, 0, w, n}, [n](int i, int, int a) { return i * a / n; });
  // Here j = 0 is the inner side and keeps the full alpha; with n = 10 the outermost column keeps
  // a tenth, 20 of 200.
  if (right) fadeBand(bitmap, {w - n, 0, n, h}, [n](int, int j, int a) { return a * (n - j) / n; });
  if (bottom) fadeBand(bitmap, {0, h - n, w, n}, [n](int i, int, int a) { return a * (n - i) / n; });
}

// Takes the plain mean of each channel over all pixels; the fourth byte is not used as a weight. 0
// is the answer on failure too, so a caller cannot tell that from black.
RgbColor averageColor(HDC dc, GpImage* image) noexcept {
  if (!image) return 0;
  const int width = imageWidth(image);
  const int height = imageHeight(image);
  if (width <= 0 || height <= 0) return 0;
  HBITMAP rawBitmap = nullptr;
  if (GdipCreateHBITMAPFromBitmap(static_cast<GpBitmap*>(image), &rawBitmap, 0) != Gdiplus::Ok) return 0;
  UniqueBitmapHandle bitmap(rawBitmap);
  UniqueDc memoryDc(CreateCompatibleDC(dc));
  if (!memoryDc) return 0;
  SelectGuard select(memoryDc.get(), bitmap.get());

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, so width × height × 4 is the exact buffer size.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (GetDIBits(memoryDc.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &info,
                DIB_RGB_COLORS) == 0) {
    return 0;
  }
  // 64-bit sums, because 5000 by 5000 white pixels already add up to 6,375,000,000 per channel.
  uint64_t blue = 0, green = 0, red = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    blue += pixels[i];
    green += pixels[i + 1];
    red += pixels[i + 2];
  }
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Red goes into the lowest byte, as in a COLORREF: means of red 16, green 32 and blue 48 give
  // 0x302010. The divisions drop the fraction.
  return static_cast<RgbColor>(red / count) | static_cast<RgbColor>(green / count) << 8 |
         static_cast<RgbColor>(blue / count) << 16;
}

}  // namespace engine
