#pragma once
// Buttons whose look is not the "Button" skin. ImageButton draws one picture
// per state, ImageListButton cuts its state pictures out of one strip, and
// ThunderButton draws a fixed sprite and, while focused, a light that runs
// round its border. All three keep the Button's caption and state machine.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "engine/controls/Button.h"

namespace engine {

struct ImageButtonMethods;

struct ImageButton : Button {
  static const ControlClassInfo kClass;
  using Methods = ImageButtonMethods;

  gp::OwnedImage normalImageHandle;
  gp::OwnedImage hoverImageHandle;
  gp::OwnedImage pressedImageHandle;
  gp::OwnedImage focusImageHandle;
  gp::OwnedImage disabledImageHandle;
  int drawModeValue = 1;
  RectF gridRectValue;

  // Each picture property: set from encoded bytes (empty clears), get the
  // picture encoded in its own format.
  Bytes normalImage(std::optional<Bytes> value) noexcept;
  Bytes hoverImage(std::optional<Bytes> value) noexcept;
  Bytes pressedImage(std::optional<Bytes> value) noexcept;
  Bytes focusImage(std::optional<Bytes> value) noexcept;
  Bytes disabledImage(std::optional<Bytes> value) noexcept;
  int drawMode(std::optional<int> value) noexcept;
  RectF gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                 std::optional<float> gh) noexcept;
  // Stores what is given and redraws once.
  void setImages(const Bytes* normalBytes, const Bytes* hoverBytes, const Bytes* pressedBytes,
                 const Bytes* focusBytes, const Bytes* disabledBytes, std::optional<int> mode,
                 std::optional<RectF> grid) noexcept;
  // The picture drawn for a visual state (with fallbacks); null for none.
  [[nodiscard]] Gdiplus::GpImage* pictureFor(uint32_t visual) const noexcept;

 private:
  Bytes imageProperty(gp::OwnedImage& slot, std::optional<Bytes> value) noexcept;
};

struct ImageListButton : Button {
  static const ControlClassInfo kClass;

  int cellCountValue = 0;
  gp::OwnedImage stripImageHandle;
  int cellSpacingValue = 0;
  int drawModeValue = 1;
  RectF gridRectValue;

  Bytes stripImage(std::optional<Bytes> value) noexcept;
  int cellCount(std::optional<int> value) noexcept;
  int cellSpacing(std::optional<int> value) noexcept;
  int drawMode(std::optional<int> value) noexcept;
  RectF gridRect(std::optional<float> gx, std::optional<float> gy, std::optional<float> gw,
                 std::optional<float> gh) noexcept;
  void setImages(const Bytes& stripBytes, int count, int spacingValue, std::optional<int> mode,
                 std::optional<RectF> grid) noexcept;
  // The strip area (x, width) of a visual state's cell; the state is 1 for
  // the disabled cell.
  [[nodiscard]] RectF cellRect(uint32_t visual) const noexcept;
};

struct ThunderButton : Button {
  static const ControlClassInfo kClass;

  int focused = 0;
  int fading = 0;
  int phase = 1;
  PointF lightPos;

  // One step of the light along the border, clockwise, 6 pixels a tick.
  void advanceLight() noexcept;
};

struct ImageButtonMethods {
  ButtonMethods button;
  Bytes (*normalImage)(ControlRef, std::optional<Bytes>) noexcept;
  Bytes (*hoverImage)(ControlRef, std::optional<Bytes>) noexcept;
  Bytes (*pressedImage)(ControlRef, std::optional<Bytes>) noexcept;
  Bytes (*focusImage)(ControlRef, std::optional<Bytes>) noexcept;
  Bytes (*disabledImage)(ControlRef, std::optional<Bytes>) noexcept;
  int (*drawMode)(ControlRef, std::optional<int>) noexcept;
  RectF (*gridRect)(ControlRef, std::optional<float>, std::optional<float>, std::optional<float>,
                    std::optional<float>) noexcept;
  void (*setImages)(ControlRef, const Bytes*, const Bytes*, const Bytes*, const Bytes*, const Bytes*,
                    std::optional<int>, std::optional<RectF>) noexcept;
  LRESULT (*innerFilterMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
};

struct ImageListButtonMethods {
  ButtonMethods button;
  Bytes (*stripImage)(ControlRef, std::optional<Bytes>) noexcept;
  int (*cellCount)(ControlRef, std::optional<int>) noexcept;
  int (*cellSpacing)(ControlRef, std::optional<int>) noexcept;
  int (*drawMode)(ControlRef, std::optional<int>) noexcept;
  RectF (*gridRect)(ControlRef, std::optional<float>, std::optional<float>, std::optional<float>,
                    std::optional<float>) noexcept;
  void (*setImages)(ControlRef, const Bytes&, int, int, std::optional<int>, std::optional<RectF>) noexcept;
};

struct ThunderButtonMethods {
  ButtonMethods button;
  void (*advanceLight)(ControlRef) noexcept;
};

[[nodiscard]] const ControlMethods* imageButtonMethods() noexcept;
[[nodiscard]] const ControlMethods* imageListButtonMethods() noexcept;
[[nodiscard]] const ControlMethods* thunderButtonMethods() noexcept;
[[nodiscard]] ControlRef makeImageButtonPrototype() noexcept;
[[nodiscard]] ControlRef makeImageListButtonPrototype() noexcept;
[[nodiscard]] ControlRef makeThunderButtonPrototype() noexcept;
[[nodiscard]] ImageButton* newImageButton() noexcept;
[[nodiscard]] ImageListButton* newImageListButton() noexcept;
[[nodiscard]] ThunderButton* newThunderButton() noexcept;

}  // namespace engine
