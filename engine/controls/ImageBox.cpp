#include "engine/controls/ImageBox.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/controls/CaptionControls.h"
#include "engine/controls/ControlClass.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"

namespace engine {

const ControlClassInfo ImageBox::kClass{"ImageBox", &Control::kClass};

namespace {

using controls::storeAndRedraw;
namespace gdip = Gdiplus::DllExports;

constexpr int kImageBoxType = number(TypeNumber::ImageBox);
constexpr PROPID kFrameDelayTag = 0x5100;
constexpr int kDefaultFrameDelayMs = 100;
// {6AEDBD6D-3FB5-418A-83A6-7F45229DC872}
constexpr GUID kTimeDimension = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

struct StreamRelease {
  void operator()(IStream* stream) const noexcept { stream->Release(); }
};
using UniqueStream = std::unique_ptr<IStream, StreamRelease>;

// GDI+'s ImageFormatPNG.
constexpr GUID kPngFormat = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

std::wstring guidText(const GUID& guid) noexcept {
  // A GUID in braces takes 38 characters and the null, so 40 is enough.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

ImageBox* imageBoxOf(ControlRef ref) noexcept { return controlAs<ImageBox>(ref); }

const ImageBoxMethods& imageBoxTable(ControlRef ref) noexcept {
  const ImageBoxMethods* table = methodsAs<ImageBox>(ref);
  // A reference without a table of its own falls back to the class table, so callers always get a
  // valid one.
  return table ? *table : *reinterpret_cast<const ImageBoxMethods*>(imageBoxMethods());
}

}  // namespace

// The format is the encoder's format GUID as text in braces, like the output of guidText. With
// null the picture keeps the format it came from. Every failure, including a format no encoder
// offers, gives empty Bytes.
Bytes encodeImage(Gdiplus::GpImage* picture, const char* format) noexcept {
  if (!picture) return {};
  std::wstring wanted;
  if (format) {
    for (const char* p = format; *p; ++p) wanted += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  } else if (decodedFromPng(picture)) {
    // GDI+ sees a memory bitmap; the picture came from a PNG all the same.
    wanted = guidText(kPngFormat);
  } else {
    GUID raw{};
    if (gdip::GdipGetImageRawFormat(picture, &raw) != Gdiplus::Ok) return {};
    wanted = guidText(raw);
  }
  UINT count = 0, size = 0;
  if (gdip::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return {};
  // GDI+ puts the strings of the entries behind the array, so size is more than count times the
  // structure size and a plain byte buffer is needed. The chosen entry points into this buffer,
  // which therefore has to last until the picture is saved.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
  if (!buffer) return {};
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
  if (gdip::GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok) return {};
  const Gdiplus::ImageCodecInfo* chosen = nullptr;
  for (UINT i = 0; i < count && !chosen; ++i) {
    // Case is ignored, so a caller may write the GUID in lower case.
    if (_wcsicmp(guidText(encoders[i].FormatID).c_str(), wanted.c_str()) == 0) chosen = &encoders[i];
  }
  if (!chosen) return {};

  // The block starts empty and the stream grows it while the encoder writes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  if (!block) return {};
  IStream* rawStream = nullptr;
  // From here the stream owns the block and frees it on release.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &rawStream))) {
    GlobalFree(block);
    return {};
  }
  UniqueStream stream(rawStream);
  if (gdip::GdipSaveImageToStream(picture, stream.get(), &chosen->Clsid, nullptr) != Gdiplus::Ok) return {};
  // The length comes from the stream, because the memory block may be larger than what was
  // written.
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
  HGLOBAL memory = nullptr;
  // The handle is asked for again after writing, since growing the block may have changed it.
  if (FAILED(GetHGlobalFromStream(stream.get(), &memory))) return {};
  const void* data = GlobalLock(memory);
  if (!data) return {};
  Bytes bytes(data, static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return bytes;
}

// ---- ImageBox ----

void ImageBox::prepareAnimation() noexcept {
  if (!pictureHandle) return;
  UINT frames = 0;
  // Counts along the time dimension, the one in which an animated GIF keeps its frames.
  gdip::GdipImageGetFrameCount(pictureHandle, &kTimeDimension, &frames);
  frameCount = static_cast<int>(frames);
  // Frames are counted from 1 in this class; paint subtracts 1 for GDI+.
  currentFrame = 1;
  frameDelays.clear();
  UINT size = 0;
  if (gdip::GdipGetPropertyItemSize(pictureHandle, kFrameDelayTag, &size) == Gdiplus::Ok && size > 0) {
    // The size covers the PropertyItem header and the values behind it. The item's value pointer
    // leads into this buffer, so the delays are copied out before it is freed.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.get());
    if (item && gdip::GdipGetPropertyItem(pictureHandle, kFrameDelayTag, size, item) == Gdiplus::Ok &&
        ((item->type == 4 && item->length > 0) || item->type == 9) && item->value) {
      frameDelays.resize(item->length / 4);
      std::memcpy(frameDelays.data(), item->value, frameDelays.size() * 4);
    }
  }
  if (clampDelays) {
    for (int32_t& delay : frameDelays) {
      // Delays are in hundredths of a second, so 10 is a minimum of 100 ms. Files that give 0 or 2
      // would otherwise run the timer with hardly a pause.
      if (delay < 10) delay = 10;
    }
  }
}

int ImageBox::frameDelayMs(int frame) const noexcept {
  if (frame < 1 || static_cast<size_t>(frame) > frameDelays.size()) return kDefaultFrameDelayMs;
  // Frame 2 reads entry 1, and a stored 15 becomes 150 ms. A frame without a stored delay gets 100
  // ms, as the check above decides.
  return frameDelays[static_cast<size_t>(frame - 1)] * 10;
}

ControlRef ImageBox::create(intptr_t parentArg, int x0, int y0, int width, int height,
                            const ImageBoxArgs& args) noexcept {
  pictureHandle.reset(loadImageFromBytes(args.picture));
  animateFlag = args.animate ? 1 : 0;
  backColorValue = args.backColor;
  // Has to be set before prepareAnimation, which reads it to decide whether short delays are
  // raised.
  clampDelays = args.clampDelays.value_or(1) ? 1 : 0;
  drawModeValue = args.drawMode.value_or(1);
  gridRectValue = args.gridRect;
  borderStyleValue = args.borderStyle;
  prepareAnimation();
  CreateOptions options;
  options.visible = args.visible.value_or(1);
  return engine::createControl(this, parentArg, x0, y0, width, height, kImageBoxType, "ImageBox", options);
}

ControlRef ImageBox::createFromHandle(intptr_t parentArg, int x0, int y0, int width, int height,
                                      const ImageBoxHandleArgs& args) noexcept {
  pictureHandle.reset(reinterpret_cast<Gdiplus::GpImage*>(helper::call(helper::Ordinal::ImageFromHandle, {args.handle})));
  // A picture made from a handle is shown still, whatever frames it has.
  animateFlag = 0;
  backColorValue = args.backColor;
  clampDelays = 1;
  drawModeValue = args.drawMode.value_or(1);
  borderStyleValue = args.borderStyle;
  prepareAnimation();
  CreateOptions options;
  options.visible = args.visible.value_or(1);
  return engine::createControl(this, parentArg, x0, y0, width, height, kImageBoxType, "ImageBox", options);
}

void ImageBox::setPictureFromHandle(intptr_t handle) noexcept {
  pictureHandle.reset(reinterpret_cast<Gdiplus::GpImage*>(helper::call(helper::Ordinal::ImageFromHandle, {handle})));
  redraw();
}

Bytes ImageBox::picture(std::optional<Bytes> value, int effect, int frames, int intervalMs) noexcept {
  // Without a value this is a getter that encodes the picture anew on each call, so it costs more
  // than reading a field. When setting, the result is empty.
  if (!value) return pictureHandle ? encodeImage(pictureHandle, nullptr) : Bytes();
  pictureHandle.reset(loadImageFromBytes(*value));
  prepareAnimation();
  // A fade needs an effect other than -1 and both a frame count and an interval that aren't 0. The
  // flag is set before redraw, so that paint does not start the frame timer; XM_TRANSITIONEND
  // clears it.
  fadeInPending = (effect != -1 && frames != 0 && intervalMs != 0) ? 1 : 0;
  if (fadeInPending) {
    easing(effect);
    transitionFrames(frames, intervalMs);
  }
  redraw();
  return {};
}

int ImageBox::animate(std::optional<int> value) noexcept {
  if (value) {
    animateFlag = *value ? 1 : 0;
    // Switching either way goes back to the first frame. When switched off, a timer that still
    // runs is stopped by its next WM_TIMER.
    currentFrame = frameCount > 0 ? 1 : 0;
    redraw();
  }
  return animateFlag;
}

ArgbColor ImageBox::backColor(std::optional<ArgbColor> value) noexcept {
  return storeAndRedraw(*this, backColorValue, value);
}
uint32_t ImageBox::borderStyle(std::optional<uint32_t> value) noexcept {
  return storeAndRedraw(*this, borderStyleValue, value);
}
int ImageBox::drawMode(std::optional<int> value) noexcept { return storeAndRedraw(*this, drawModeValue, value); }

RectF ImageBox::gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                         std::optional<float> gh) noexcept {
  if (gx || gy || gw || gh) {
    // Giving one value sets all four, with the missing ones as 0: gx 4.9 alone gives {4, 0, 0, 0}.
    // Fractions are cut off, not rounded.
    gridRectValue = {std::trunc(gx.value_or(0)), std::trunc(gy.value_or(0)), std::trunc(gw.value_or(0)),
                     std::trunc(gh.value_or(0))};
    redraw();
  }
  return gridRectValue;
}

Gdiplus::GpImage* ImageBox::pictureObject(std::optional<Gdiplus::GpImage*> value) noexcept {
  // The box takes over the object passed in. Passing the one it already holds changes nothing, as
  // a reset would release the picture still in use.
  if (value && *value != pictureHandle) {
    pictureHandle.reset(*value);
    redraw();
  }
  return pictureHandle;
}

void ImageBox::paint() noexcept {
  PaintContext context;
  RectF area;
  if (!beginPaint(ref, context, area, false, false)) return;
  const ImageBoxMethods& table = imageBoxTable(ref);
  const RectF client = rectFromInts(0, 0, w, h);
  if (!table.drawBackground || !table.drawBackground(ref, context, backColorValue)) {
    setClipRect(graphics, context.rect, 0);
    clearSurfaceArea(*this, context.rect, backColorValue);
  }
  RectF pictureRect = client;
  if (table.adjustPictureRect) table.adjustPictureRect(ref, &pictureRect, 1);
  const bool playing = animateFlag && frameCount > 1;
  if (pictureHandle) {
    if (playing) {
      if (table.chooseFrame) table.chooseFrame(ref, context, &currentFrame, frameCount);
      if (currentFrame < 1 || currentFrame > frameCount) currentFrame = 1;
      gdip::GdipImageSelectActiveFrame(pictureHandle, &kTimeDimension, static_cast<UINT>(currentFrame - 1));
    }
    drawImagePart(graphics, pictureHandle, std::nullopt, pictureRect, static_cast<FillType>(drawModeValue),
                  gridRectValue);
  }
  if (borderStyleValue != 0) drawBorder(graphics, client, static_cast<BorderStyle>(borderStyleValue));
  endPaint(ref, context);

  if (!fadeInPending && playing) {
    setTimer(0);
    setTimer(frameDelayMs(currentFrame));
    currentFrame = currentFrame >= frameCount ? 1 : currentFrame + 1;
    frameTimerRunning = 1;
  }
}

namespace {

LRESULT imageBoxHandleMessage(HWND, ControlRef ref, UINT message, WPARAM, LPARAM) noexcept {
  ImageBox* box = imageBoxOf(ref);
  if (!box) return 0;
  switch (message) {
    case WM_DESTROY:
      // The timer is stopped before the picture and the frame data go, so that no tick finds them
      // half cleared.
      if (box->animateFlag) box->setTimer(0);
      box->pictureHandle.reset();
      box->animateFlag = 0;
      box->clampDelays = 0;
      box->fadeInPending = 0;
      box->frameTimerRunning = 0;
      box->currentFrame = 0;
      box->frameCount = 0;
      box->frameDelays.clear();
      return 0;
    case WM_PAINT:
      // While the frame timer runs the frames keep their own rhythm.
      if (!box->frameTimerRunning) box->paint();
      return 0;
    case WM_SHOWWINDOW:
      // Paints even while the frame timer runs, so a box that is shown again doesn't wait for the
      // next tick.
      box->paint();
      return 0;
    case WM_TIMER:
      // Ticks that arrive during a fade-in don't advance the animation.
      if (box->fadeInPending) return 0;
      if (box->animateFlag && box->frameCount > 1) {
        box->paint();
      } else {
        // The animation was switched off or the picture has a single frame now. Clearing the flag
        // as well lets WM_PAINT draw again.
        box->setTimer(0);
        box->frameTimerRunning = 0;
      }
      return 0;
    case XM_CREATED:
      box->drawModeValue = 1;
      box->clampDelays = 1;
      return 0;
    case XM_TRANSITIONEND:
      box->transitionFrames(0, std::nullopt);
      box->fadeInPending = 0;
      if (box->frameCount > 1 && box->animateFlag) {
        box->frameTimerRunning = 1;
        // paint left the timer alone during the fade and did not advance currentFrame, so the
        // animation is started here, with the delay of the frame on show.
        box->setTimer(box->frameDelayMs(box->currentFrame));
      }
      return 0;
    default:
      return 0;
  }
}

// The default hooks change nothing; the 0 here tells paint to clear the background itself.
int drawBackgroundNone(ControlRef, PaintContext&, ArgbColor) noexcept { return 0; }
void adjustNone(ControlRef, RectF*, int) noexcept {}
void chooseNone(ControlRef, PaintContext&, int*, int) noexcept {}

ControlRef createEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h, const ImageBoxArgs& args) noexcept {
  ImageBox* box = imageBoxOf(ref);
  // A reference that names no ImageBox gives 0, the same as having no control.
  return box ? box->create(parent, x, y, w, h, args) : 0;
}

ControlRef createFromHandleEntry(ControlRef ref, intptr_t parent, int x, int y, int w, int h,
                                 const ImageBoxHandleArgs& args) noexcept {
  ImageBox* box = imageBoxOf(ref);
  return box ? box->createFromHandle(parent, x, y, w, h, args) : 0;
}

// Host windows make their caption icon with this class: wherever it is
// linked in, they get the routine that makes their caption controls.
[[maybe_unused]] const bool kCaptionControlsInstalled = (installCaptionControls(), true);

// The host window reaches setPictureFromHandle by its place in the table.
static_assert(offsetof(ImageBoxMethods, setPictureFromHandle) == sizeof(ControlMethods) + 3 * sizeof(void*));

}  // namespace

const ControlMethods* imageBoxMethods() noexcept {
  // Built once, on the first call, from a copy of the base control's table. The entries of this
  // class are then set over it, so the inherited operations keep working.
  static const ImageBoxMethods table = [] {
    ImageBoxMethods t{};
    t.base = controlMethods();
    setObjectEntries<ImageBox>(t.base);
    t.base.handleMessage = &imageBoxHandleMessage;
    t.prepareAnimation = &MethodThunk<&ImageBox::prepareAnimation>::call;
    t.create = &createEntry;
    t.createFromHandle = &createFromHandleEntry;
    t.setPictureFromHandle = &MethodThunk<&ImageBox::setPictureFromHandle>::call;
    t.picture = &MethodThunk<&ImageBox::picture>::call;
    t.animate = &MethodThunk<&ImageBox::animate>::call;
    t.backColor = &MethodThunk<&ImageBox::backColor>::call;
    t.borderStyle = &MethodThunk<&ImageBox::borderStyle>::call;
    t.drawMode = &MethodThunk<&ImageBox::drawMode>::call;
    t.gridRect = &MethodThunk<&ImageBox::gridRect>::call;
    t.pictureObject = &MethodThunk<&ImageBox::pictureObject>::call;
    // The hooks are filled with functions that do nothing, so a form of the class replaces only
    // those it needs.
    t.drawBackground = &drawBackgroundNone;
    t.adjustPictureRect = &adjustNone;
    t.chooseFrame = &chooseNone;
    return t;
  }();
  // Callers hold the table by its base part; imageBoxTable casts that back to the full table, so
  // base must stay the first member.
  return &table.base;
}

ControlRef makeImageBoxPrototype() noexcept { return makePrototype<ImageBox>(imageBoxMethods()); }
ImageBox* newImageBox() noexcept { return newObject<ImageBox>(imageBoxMethods()); }

}  // namespace engine
