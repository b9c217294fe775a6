#pragma once
// Label: static text over an optional gradient, inside an optional frame,
// with an optional glow or outline. Link: a Label that behaves as a
// hyperlink (hover colour and underline, opens its target, remembers a visit).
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

struct LabelArgs {
  const char* text = "";
  std::optional<ArgbColor> textColor;  // default opaque black
  std::optional<int> gradientMode;     // default -1: no background
  ArgbColor gradientFrom = 0;
  ArgbColor gradientTo = 0;
  int multiLine = 0;
  int autoContrast = 0;
  const char* fontFamily = nullptr;  // null: not given
  std::optional<float> fontSize;
  std::optional<int> fontStyle;
  int alignment = 0;  // StringAlignment
  int trimming = 0;   // StringTrimming
  int textEffect = 0;
  ArgbColor effectColor = 0;
  uint32_t borderStyle = 0;
  std::optional<int> visible;
};

struct LabelMethods;
struct LinkMethods;

struct Label : Control {
  static const ControlClassInfo kClass;
  using Methods = LabelMethods;

  Bytes textBytes;
  ArgbColor textColorValue = 0xFF000000;
  int32_t gradientModeValue = -1;
  ArgbColor backColorFromValue = 0;
  ArgbColor backColorToValue = 0;
  int multiLineFlag = 0;
  int verticalAlignValue = 0;
  int textEffectValue = 0;
  uint32_t borderStyleValue = 0;
  int autoContrastFlag = 0;
  ArgbColor effectColorValue = 0;
  gp::OwnedStringFormat stringFormatHandle;

  // The reference, 0 when the control cannot be made.
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const LabelArgs& args) noexcept;
  const char* text(std::optional<const char*> value) noexcept;
  const wchar_t* textWide(std::optional<const wchar_t*> value) noexcept;
  ArgbColor textColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor effectColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor backColorFrom(std::optional<ArgbColor> value) noexcept;
  ArgbColor backColorTo(std::optional<ArgbColor> value) noexcept;
  int gradientMode(std::optional<int> value) noexcept;
  int horizontalAlign(std::optional<int> value) noexcept;
  int verticalAlign(std::optional<int> value) noexcept;
  int multiLine(std::optional<int> value) noexcept;
  int textEffect(std::optional<int> value) noexcept;
  uint32_t borderStyle(std::optional<uint32_t> value) noexcept;
  int autoContrast(std::optional<int> value) noexcept;
  int trimming(std::optional<int> value) noexcept;
  int formatFlags(std::optional<int> value) noexcept;
  Gdiplus::GpStringFormat* stringFormat(std::optional<Gdiplus::GpStringFormat*> value) noexcept;

  void paint() noexcept;
  // The colour the text is drawn in (autoContrast applied).
  [[nodiscard]] ArgbColor effectiveTextColor() const noexcept;

 private:
  std::string ansiCache_;
};

struct Link : Label {
  static const ControlClassInfo kClass;
  using Methods = LinkMethods;

  std::string urlText;
  ArgbColor normalColorValue = 0;
  ArgbColor hoverColorValue = 0xFF0060C0;
  ArgbColor visitedColorValue = 0xFF800000;
  int visited = 0;
  int openAsIsFlag = 1;

  const char* url(std::optional<const char*> value) noexcept;
  int openAsIs(std::optional<int> value) noexcept;
  ArgbColor normalColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor hoverColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor visitedColor(std::optional<ArgbColor> value) noexcept;
};

struct LabelMethods {
  ControlMethods base;
  void (*reserved)(ControlRef, intptr_t) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const LabelArgs&) noexcept;
  const char* (*text)(ControlRef, std::optional<const char*>) noexcept;
  const wchar_t* (*textWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  ArgbColor (*textColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*effectColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*backColorFrom)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*backColorTo)(ControlRef, std::optional<ArgbColor>) noexcept;
  int (*gradientMode)(ControlRef, std::optional<int>) noexcept;
  int (*horizontalAlign)(ControlRef, std::optional<int>) noexcept;
  int (*verticalAlign)(ControlRef, std::optional<int>) noexcept;
  int (*multiLine)(ControlRef, std::optional<int>) noexcept;
  int (*textEffect)(ControlRef, std::optional<int>) noexcept;
  uint32_t (*borderStyle)(ControlRef, std::optional<uint32_t>) noexcept;
  int (*autoContrast)(ControlRef, std::optional<int>) noexcept;
  int (*trimming)(ControlRef, std::optional<int>) noexcept;
  int (*formatFlags)(ControlRef, std::optional<int>) noexcept;
  Gdiplus::GpStringFormat* (*stringFormat)(ControlRef, std::optional<Gdiplus::GpStringFormat*>) noexcept;
  // May change the text's layout rectangle just before drawing.
  void (*adjustTextRect)(ControlRef, RectF* rect, int given) noexcept;
  // Sees every message first; non-zero ends the handling with that result.
  LRESULT (*filterMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
};

struct LinkMethods {
  LabelMethods label;
  const char* (*url)(ControlRef, std::optional<const char*>) noexcept;
  int (*openAsIs)(ControlRef, std::optional<int>) noexcept;
  ArgbColor (*normalColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*hoverColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*visitedColor)(ControlRef, std::optional<ArgbColor>) noexcept;
};

[[nodiscard]] const ControlMethods* labelMethods() noexcept;
[[nodiscard]] const ControlMethods* linkMethods() noexcept;
[[nodiscard]] ControlRef makeLabelPrototype() noexcept;
[[nodiscard]] ControlRef makeLinkPrototype() noexcept;
// A new Label or Link object, not yet created as a control.
[[nodiscard]] Label* newLabel() noexcept;
[[nodiscard]] Link* newLink() noexcept;

// What a Link hands its target to; the shell's default verb unless replaced.
using LinkOpener = void (*)(const char* target) noexcept;
// Installs an opener and returns the previous one (null restores the shell).
LinkOpener setLinkOpener(LinkOpener opener) noexcept;
// Whether a link target may be handed to the shell: only web and mail
// addresses, so that a url from outside cannot start programs or open files.
[[nodiscard]] bool isOpenableLinkTarget(const char* target) noexcept;

}  // namespace engine
