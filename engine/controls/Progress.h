/*
 * Declares three controls built on Control. Each has a record for its own state and a table of
 * function pointers that starts with the base class's table. Code with a typed pointer can call
 * the members directly; code with a ControlRef goes through the table, whose added entries take
 * that reference as their first parameter. Property methods take an optional value, so one entry
 * serves both for reading (empty) and for storing (filled).
 */
#pragma once
// Progress: a gradient bar between a minimum and a maximum. GroupBox: a
// frame with a title set into its top edge. Page: an empty container.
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

// barColorFrom / barColorTo value meaning "the window's background colour".
inline constexpr ArgbColor kHostBackground = 0xFFFFFFFF;

// The optional fields keep "not given" apart from a given 0, so a caller can ask for colour 0 or
// corner radius 0 without getting the default instead. The plain fields already hold their
// defaults here.
struct ProgressArgs {
  int position = 0;
  int minimum = 0;
  // 0 is a usable upper end, for example in a range from -50 to 0, so it cannot also stand for
  // "use the default".
  std::optional<int> maximum;  // default 100
  int vertical = 0;
  int reserved = 0;
  // The marker has the same bits as opaque white. A caller who wants a white bar has to pass a
  // near neighbour such as 0xFFFEFEFE.
  std::optional<ArgbColor> barColorFrom;  // default kHostBackground (-1)
  std::optional<ArgbColor> barColorTo;    // default barColorFrom
  // The top byte is the alpha: 0x0B is 11 of 255, so the default is black at about 4 percent, a
  // faint tint of what lies below.
  std::optional<ArgbColor> borderColor;   // default 0x0B000000
  std::optional<ArgbColor> backColor;     // default 0x0B000000
  std::optional<int> cornerRadius;        // default the window's corner size
  std::optional<int> visible;
};

// Declared ahead because Progress names the table type in its Methods alias, while the table
// itself is defined further down.
struct ProgressMethods;

struct Progress : Control {
  static const ControlClassInfo kClass;
  using Methods = ProgressMethods;

  int32_t positionValue = 0;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int vertical = 0;
  int reserved = 0;
  ArgbColor barColorFromValue = kHostBackground;
  ArgbColor barColorToValue = kHostBackground;
  ArgbColor borderColor = 0x0B000000;
  int cornerRadius = 0;
  ArgbColor backColorValue = 0x0B000000;
  int barLength = 0;

  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ProgressArgs& args) noexcept;
  int position(std::optional<int> value) noexcept;
  ArgbColor barColorFrom(std::optional<ArgbColor> value) noexcept;
  ArgbColor barColorTo(std::optional<ArgbColor> value) noexcept;
  ArgbColor backColor(std::optional<ArgbColor> value) noexcept;
  // The range the position is drawn in; a store of either end redraws.
  void range(std::optional<int> newMinimum, std::optional<int> newMaximum) noexcept;
  int verticalBar(std::optional<int> value) noexcept;
  void paint() noexcept;
};

// The bar's length in pixels for a track of `length` pixels (rounded half
// away from zero); 0 when maximum equals minimum.
[[nodiscard]] int progressBarLength(float length, int position, int minimum, int maximum) noexcept;

// Keep base as the first member: progressMethods() hands out a ControlMethods pointer, and the
// added entries can be reached from it only while both share one address.
struct ProgressMethods {
  ControlMethods base;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ProgressArgs&) noexcept;
  int (*position)(ControlRef, std::optional<int>) noexcept;
  ArgbColor (*barColorFrom)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*barColorTo)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*backColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  void (*paint)(ControlRef) noexcept;
  LRESULT (*filterMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
  int (*drawBackground)(ControlRef, PaintContext&) noexcept;
  int (*drawBar)(ControlRef, PaintContext&, const RectF& bar) noexcept;
  // The rectangle comes by pointer, so this entry can change it for its caller; drawBar above gets
  // its rectangle read-only.
  void (*adjustRect)(ControlRef, PaintContext&, RectF*, int given) noexcept;
  void (*range)(ControlRef, std::optional<int>, std::optional<int>) noexcept;
  int (*verticalBar)(ControlRef, std::optional<int>) noexcept;
};

// Colours whose default is not 0 are optional here; effectColor and fillColor start at 0, which
// has alpha 0 and is fully transparent.
struct GroupBoxArgs {
  const char* title = "";
  const char* fontFamily = nullptr;
  std::optional<float> fontSize;
  std::optional<int> fontStyle;
  std::optional<ArgbColor> textColor;  // default 0xF0000000
  int textEffect = 0;
  ArgbColor effectColor = 0;
  int titleAlign = 0;
  ArgbColor fillColor = 0;
  std::optional<ArgbColor> borderColor;  // default 0x51000000
  std::optional<int> borderWidth;        // default 1
  int cornerRadius = 0;
  std::optional<int> visible;
};

// Fields end in Value where a method has the plain name, since C++ does not let a data member and
// a member function share one.
struct GroupBox : Control {
  static const ControlClassInfo kClass;

  Bytes textBytes;
  int titleAlignValue = 0;
  ArgbColor textColorValue = 0xF0000000;
  gp::OwnedStringFormat stringFormatHandle;
  int textEffectValue = 0;
  ArgbColor effectColorValue = 0;
  ArgbColor fillColorValue = 0;
  // Alpha 0x51 is 81 of 255, so the default frame is black at about 32 percent. It matches the
  // default noted in GroupBoxArgs; change both together.
  ArgbColor borderColorValue = 0x51000000;
  int borderWidthValue = 1;
  int cornerRadiusValue = 0;
  int titleWidth = 0;
  int titleHeight = 0;

  void measureTitle() noexcept;
  void paint() noexcept;
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const GroupBoxArgs& args) noexcept;
  const char* text(std::optional<const char*> value) noexcept;
  const wchar_t* textWide(std::optional<const wchar_t*> value) noexcept;
  ArgbColor textColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor effectColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor fillColor(std::optional<ArgbColor> value) noexcept;
  int titleAlign(std::optional<int> value) noexcept;
  int textEffect(std::optional<int> value) noexcept;
  ArgbColor borderColor(std::optional<ArgbColor> value) noexcept;
  int borderWidth(std::optional<int> value) noexcept;
  int cornerRadius(std::optional<int> value) noexcept;

 private:
  std::string ansiCache_;
};

// Callers find an entry by its offset. Moving or inserting one shifts those after it for code
// built against the old layout, so add new entries at the end.
struct GroupBoxMethods {
  ControlMethods base;
  void (*measureTitle)(ControlRef) noexcept;
  void (*paint)(ControlRef) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const GroupBoxArgs&) noexcept;
  const char* (*text)(ControlRef, std::optional<const char*>) noexcept;
  const wchar_t* (*textWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  ArgbColor (*textColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*effectColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*fillColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  int (*titleAlign)(ControlRef, std::optional<int>) noexcept;
  int (*textEffect)(ControlRef, std::optional<int>) noexcept;
  ArgbColor (*borderColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  int (*borderWidth)(ControlRef, std::optional<int>) noexcept;
  int (*cornerRadius)(ControlRef, std::optional<int>) noexcept;
};

// Adds no fields to Control; what is its own is the class info and the create call.
struct Page : Control {
  static const ControlClassInfo kClass;

  ControlRef create(intptr_t parent, int x, int y, int width, int height, int visible = 1) noexcept;
};

struct PageMethods {
  ControlMethods base;
  // A function pointer carries no default argument, so a call through the table must pass visible,
  // unlike a call to Page::create.
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, int visible) noexcept;
};

// These return the base part of the wider tables; cast to the matching Methods struct to reach the
// added entries.
[[nodiscard]] const ControlMethods* progressMethods() noexcept;
[[nodiscard]] const ControlMethods* groupBoxMethods() noexcept;
[[nodiscard]] const ControlMethods* pageMethods() noexcept;
[[nodiscard]] ControlRef makeProgressPrototype() noexcept;
[[nodiscard]] ControlRef makeGroupBoxPrototype() noexcept;
[[nodiscard]] ControlRef makePagePrototype() noexcept;
// The typed pointer gives direct access to members, where the prototype makers above answer with a
// ControlRef.
[[nodiscard]] Progress* newProgress() noexcept;
[[nodiscard]] GroupBox* newGroupBox() noexcept;
[[nodiscard]] Page* newPage() noexcept;

}  // namespace engine
