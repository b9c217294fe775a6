#pragma once
// ImageBox: one picture in a draw mode over a background colour, with an
// optional frame; animated pictures play frame by frame with their delays.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/Paint.h"
#include "engine/services/Bytes.h"
#include "engine/services/Color.h"
#include "engine/services/GdiplusApi.h"
#include "engine/services/GdiplusHandles.h"

namespace engine {

// The picture encoded again: in `format` (a GUID text such as
// "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}") when given, else in the picture's
// own raw format, PNG for a picture decodedFromPng. Empty bytes without a
// picture, memory or a matching encoder.
[[nodiscard]] Bytes encodeImage(Gdiplus::GpImage* picture, const char* format) noexcept;

struct ImageBoxArgs {
  Bytes picture;
  int animate = 0;
  ArgbColor backColor = 0;
  std::optional<int> clampDelays;  // default true
  std::optional<int> drawMode;     // default 1 (stretched)
  RectF gridRect;
  uint32_t borderStyle = 0;
  std::optional<int> visible;
};

// createFromHandle: the picture comes from a bitmap or icon handle, which
// stays the caller's (the control keeps a copy).
struct ImageBoxHandleArgs {
  intptr_t handle = 0;
  ArgbColor backColor = 0;
  std::optional<int> drawMode;  // default 1 (stretched)
  uint32_t borderStyle = 0;
  std::optional<int> visible;
};

struct ImageBoxMethods;

struct ImageBox : Control {
  static const ControlClassInfo kClass;
  using Methods = ImageBoxMethods;

  ArgbColor backColorValue = 0;
  gp::OwnedImage pictureHandle;
  int animateFlag = 0;
  uint32_t borderStyleValue = 0;
  int currentFrame = 0;
  int frameCount = 0;
  std::vector<int32_t> frameDelays;  // hundredths of a second
  int drawModeValue = 1;
  int clampDelays = 1;
  RectF gridRectValue;
  int fadeInPending = 0;
  int frameTimerRunning = 0;

  void prepareAnimation() noexcept;
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ImageBoxArgs& args) noexcept;
  ControlRef createFromHandle(intptr_t parent, int x, int y, int width, int height,
                              const ImageBoxHandleArgs& args) noexcept;
  // Replaces the picture by a copy of the handle's (frames are not re-read).
  void setPictureFromHandle(intptr_t handle) noexcept;
  // Set: encoded bytes with an optional fade-in (effect −1 = none).
  Bytes picture(std::optional<Bytes> value, int effect = -1, int frames = 8, int intervalMs = 25) noexcept;
  int animate(std::optional<int> value) noexcept;
  ArgbColor backColor(std::optional<ArgbColor> value) noexcept;
  uint32_t borderStyle(std::optional<uint32_t> value) noexcept;
  int drawMode(std::optional<int> value) noexcept;
  RectF gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                 std::optional<float> gh) noexcept;
  // Takes ownership of the image (frames are not re-read).
  Gdiplus::GpImage* pictureObject(std::optional<Gdiplus::GpImage*> value) noexcept;

  void paint() noexcept;
  // How long frame `frame` (1-based) stays on screen, in milliseconds. A
  // frame without a delay entry stays 100 ms.
  [[nodiscard]] int frameDelayMs(int frame) const noexcept;
};

struct ImageBoxMethods {
  ControlMethods base;
  void (*prepareAnimation)(ControlRef) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ImageBoxArgs&) noexcept;
  ControlRef (*createFromHandle)(ControlRef, intptr_t parent, int x, int y, int w, int h,
                                 const ImageBoxHandleArgs&) noexcept;
  void (*setPictureFromHandle)(ControlRef, intptr_t handle) noexcept;
  Bytes (*picture)(ControlRef, std::optional<Bytes>, int effect, int frames, int intervalMs) noexcept;
  int (*animate)(ControlRef, std::optional<int>) noexcept;
  ArgbColor (*backColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  uint32_t (*borderStyle)(ControlRef, std::optional<uint32_t>) noexcept;
  int (*drawMode)(ControlRef, std::optional<int>) noexcept;
  RectF (*gridRect)(ControlRef, std::optional<float>, std::optional<float>, std::optional<float>,
                    std::optional<float>) noexcept;
  Gdiplus::GpImage* (*pictureObject)(ControlRef, std::optional<Gdiplus::GpImage*>) noexcept;
  // Non-zero: the background is done.
  int (*drawBackground)(ControlRef, PaintContext&, ArgbColor backColor) noexcept;
  void (*adjustPictureRect)(ControlRef, RectF*, int given) noexcept;
  // May change the frame number about to be shown.
  void (*chooseFrame)(ControlRef, PaintContext&, int* frame, int frameCount) noexcept;
};

[[nodiscard]] const ControlMethods* imageBoxMethods() noexcept;
[[nodiscard]] ControlRef makeImageBoxPrototype() noexcept;
[[nodiscard]] ImageBox* newImageBox() noexcept;

}  // namespace engine
