#pragma once
// Button: skin background by visual state, optional picture and caption.
// CheckButton and RadioButton: a state box or circle left of the caption.
// The family's paint is a template with four hooks (filterMessage,
// drawBackground, drawText, drawExtra) that the image buttons override too.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Control.h"
#include "engine/core/Paint.h"
#include "engine/services/Bytes.h"
#include "engine/services/Color.h"
#include "engine/services/GdiplusApi.h"
#include "engine/services/GdiplusHandles.h"

namespace engine {

struct ButtonArgs {
  const char* text = "";
  std::optional<ArgbColor> textColor;
  const char* fontFamily = nullptr;
  std::optional<float> fontSize;
  std::optional<int> fontStyle;
  int textEffect = 0;
  ArgbColor effectColor = 0;
  std::optional<int> visible;
};

// Visual states of the family.
namespace ButtonState {
inline constexpr uint32_t Normal = 0;
inline constexpr uint32_t Focused = 4;
inline constexpr uint32_t Pressed = 8;
inline constexpr uint32_t Hover = 128;
}  // namespace ButtonState

struct ButtonMethods;

struct Button : Control {
  static const ControlClassInfo kClass;
  using Methods = ButtonMethods;

  uint32_t visualState = 0;
  Bytes textBytes;
  int textEffectValue = 0;
  ArgbColor textColorValue = 0xFF000000;
  gp::OwnedStringFormat stringFormatHandle;
  ArgbColor effectColorValue = 0;
  gp::OwnedImage imageHandle;
  int imageLayoutValue = 0;
  int imageOffsetXValue = 0;
  int imageOffsetYValue = 0;
  int imageGapValue = 0;
  RectF contentRect;

  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ButtonArgs& args) noexcept;
  const char* text(std::optional<const char*> value) noexcept;
  const wchar_t* textWide(std::optional<const wchar_t*> value) noexcept;
  ArgbColor textColor(std::optional<ArgbColor> value) noexcept;
  int textEffect(std::optional<int> value) noexcept;
  ArgbColor effectColor(std::optional<ArgbColor> value) noexcept;
  Gdiplus::GpStringFormat* stringFormat(std::optional<Gdiplus::GpStringFormat*> value) noexcept;
  // Set: encoded picture bytes (empty clears). Get: the picture encoded again.
  Bytes image(std::optional<Bytes> value) noexcept;
  int imageLayout(std::optional<int> value) noexcept;
  int imageOffsetX(std::optional<int> value) noexcept;
  int imageOffsetY(std::optional<int> value) noexcept;
  int imageGap(std::optional<int> value) noexcept;

  // Paints with `stateValue` (stored) or, without one, the stored state.
  void paint(std::optional<uint32_t> stateValue) noexcept;

 private:
  std::string ansiCache_;
};

struct CheckButton : Button {
  static const ControlClassInfo kClass;

  int checkedFlag = 0;
  RectF focusFrame;
  // A store that changes the value repaints.
  int checked(std::optional<int> value) noexcept;
};

struct RadioButton : Button {
  static const ControlClassInfo kClass;

  int checkedFlag = 0;
  intptr_t groupValue = 0;
  RectF focusFrame;
  // Checks this button and unchecks the checked mates of its group.
  void select() noexcept;
  // A store does not touch the group mates.
  int checked(std::optional<int> value) noexcept;
  intptr_t group(std::optional<intptr_t> value) noexcept;
};

struct ButtonMethods {
  ControlMethods base;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ButtonArgs&) noexcept;
  const char* (*text)(ControlRef, std::optional<const char*>) noexcept;
  const wchar_t* (*textWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  ArgbColor (*textColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  int (*textEffect)(ControlRef, std::optional<int>) noexcept;
  ArgbColor (*effectColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  Gdiplus::GpStringFormat* (*stringFormat)(ControlRef, std::optional<Gdiplus::GpStringFormat*>) noexcept;
  Bytes (*image)(ControlRef, std::optional<Bytes>) noexcept;
  int (*imageLayout)(ControlRef, std::optional<int>) noexcept;
  int (*imageOffsetX)(ControlRef, std::optional<int>) noexcept;
  int (*imageOffsetY)(ControlRef, std::optional<int>) noexcept;
  int (*imageGap)(ControlRef, std::optional<int>) noexcept;
  // Sees every message first; non-zero ends the handling with that result.
  LRESULT (*filterMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
  // Non-zero: the background is done (no skin, no margin).
  int (*drawBackground)(ControlRef, PaintContext&, uint32_t state) noexcept;
  // May change the colour; non-zero: the caption is done.
  int (*drawText)(ControlRef, PaintContext&, uint32_t state, const RectF& textRect, const wchar_t* text,
                  ArgbColor* colour, Gdiplus::GpFont*, Gdiplus::GpStringFormat*, ArgbColor textColor,
                  ArgbColor effectColor) noexcept;
  // Called after layout; may move the text and picture rectangles.
  int (*drawExtra)(ControlRef, PaintContext&, uint32_t state, RectF* textRect, RectF* pictureRect) noexcept;
};

struct CheckButtonMethods {
  ButtonMethods button;
  int (*checked)(ControlRef, std::optional<int>) noexcept;
};

struct RadioButtonMethods {
  ButtonMethods button;
  void (*select)(ControlRef) noexcept;
  int (*checked)(ControlRef, std::optional<int>) noexcept;
  intptr_t (*group)(ControlRef, std::optional<intptr_t>) noexcept;
};

// The Button's table as a starting point for derived classes.
[[nodiscard]] ButtonMethods buttonTableTemplate() noexcept;
[[nodiscard]] const ControlMethods* buttonMethods() noexcept;
[[nodiscard]] const ControlMethods* checkButtonMethods() noexcept;
[[nodiscard]] const ControlMethods* radioButtonMethods() noexcept;
[[nodiscard]] ControlRef makeButtonPrototype() noexcept;
[[nodiscard]] ControlRef makeCheckButtonPrototype() noexcept;
[[nodiscard]] ControlRef makeRadioButtonPrototype() noexcept;
[[nodiscard]] Button* newButton() noexcept;
[[nodiscard]] CheckButton* newCheckButton() noexcept;
[[nodiscard]] RadioButton* newRadioButton() noexcept;

// The Button family's handler (shared by every class derived from Button).
LRESULT buttonHandleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
LRESULT buttonFilterNone(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;

struct PictureCaptionLayout {
  RectF picture;
  RectF text;
  float textWidth = 0;
  float textHeight = 0;
};

// Places a picture and a caption in `area` by one of the seven layouts (0 to
// 6; other values leave both rectangles at `area`). An empty caption still
// takes the measured width of one CJK character.
[[nodiscard]] PictureCaptionLayout layoutPictureAndCaption(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture,
                                                           const RectF& area, const wchar_t* caption,
                                                           Gdiplus::GpFont* font, Gdiplus::GpStringFormat* format,
                                                           int layout, int dx, int dy, int gap) noexcept;

}  // namespace engine
