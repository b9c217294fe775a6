#pragma once
// ComboBox: a selection field that shows the chosen item's text and a
// drop-down arrow drawn from the theme element "ComboBox". A left press
// opens the items in a list view inside a top-most pop-up engine window and
// waits in that window's own message loop until it closes; the chosen row
// becomes the selection. In editable mode an Edit child covers the text
// area and takes the typed text, and the arrow button has its own hover and
// pressed pictures.
//
// Items are UTF-16 texts, each with a 32-bit value; indexes are 1-based and
// 0 means "none".
//
// The parts: ComboBox.cpp (the record, drawing, messages, the table) and
// ComboBoxDropDown.cpp (the pop-up list and its loop).
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/Paint.h"
#include "engine/services/Color.h"
#include "engine/services/GdiplusHandles.h"

namespace engine {

inline constexpr int kComboBoxType = number(TypeNumber::ComboBox);

// Events of the class, raised with the combo box's reference first.
inline constexpr int XM_COMBOSELECT = 20601;    // the chosen index
inline constexpr int XM_COMBODROPDOWN = 20607;  // before the list opens
inline constexpr int XM_COMBOCLOSEUP = 20608;   // after the list has closed

// The tallest the drop-down list gets, and its height without items.
inline constexpr int kComboDropHeight = 130;

struct ComboBoxArgs {
  const char* text = "";  // ANSI, shown until an item is chosen
  int selectedIndex = 0;  // stored unchecked; shown at creation when valid
  std::span<const char* const> itemTexts;           // ANSI
  std::optional<std::span<const int32_t>> itemValues;  // missing: zeros
  bool editable = false;
  std::optional<ArgbColor> textColor;  // default 0xF0000000
  std::optional<int> visible;
};

struct ComboBoxMethods;

struct ComboBox : Control {
  static const ControlClassInfo kClass;
  using Methods = ComboBoxMethods;

  int buttonWidth = 0;   // the width of the theme's "normal_btn", set by layout
  uint32_t buttonState = 0;  // last state drawn on the button (editable: 0, 8 or 128)
  std::vector<std::wstring> itemTexts;
  std::vector<int32_t> itemValues;  // same indexes as itemTexts
  int selectedIndexValue = 0;
  std::wstring displayText;  // shown when not editable
  ArgbColor textColorValue = 0xF0000000;
  int editableFlag = 0;
  gp::OwnedStringFormat stringFormatHandle;
  // The Edit child: made through the class registry, so the library frees it
  // with this control; kept by reference like every other control.
  ControlRef editControlHandle = 0;
  RectF textRect;  // the text area, also the Edit child's rectangle
  int droppedDown = 0;
  int dropResult = 0;   // row chosen in the open list, 0 none
  HWND popupWindow = nullptr;  // the open list's window
  ControlRef popupList = 0;    // the open list
  // Typing in the open list searches by the typed prefix; a pause starts a new one.
  std::wstring searchText;
  DWORD searchTime = 0;

  // ---- Operations, in table order ----

  // The pop-up's background painter: the box's state-128 picture over it.
  static intptr_t paintPopupBackground(const intptr_t* self, HWND window, Gdiplus::GpGraphics* graphics, int width,
                                       int height) noexcept;
  // The open list's item-click routine: keeps the row and closes the pop-up.
  static intptr_t onListChosen(const intptr_t* self, ControlRef list, int row) noexcept;
  // The pop-up's deactivation routine: closes it.
  static intptr_t onPopupDeactivated(const intptr_t* self, HWND window) noexcept;
  // The Edit child's focus-lost routine: the box looks unfocused unless the
  // focus went to the box itself.
  static intptr_t onEditKillFocus(const intptr_t* self, ControlRef edit) noexcept;
  void paint(uint32_t state) noexcept;
  void paintButton(uint32_t state) noexcept;
  // point: x in the low, y in the high 16 bits, control coordinates.
  [[nodiscard]] int hitButton(LPARAM point) const noexcept;
  // Opens the list below (or above) the box and returns the chosen row
  // (0 none) once the pop-up is gone.
  int dropDown(HWND window) noexcept;
  ControlRef create(intptr_t parent, int x, int y, int width, int height, const ComboBoxArgs& args) noexcept;
  void layout() noexcept;
  [[nodiscard]] int isValidIndex(int index) const noexcept;
  // The ANSI text lives until the next call.
  const char* text(std::optional<const char*> value) noexcept;
  std::wstring textWide(std::optional<const wchar_t*> value) noexcept;
  ArgbColor textColor(std::optional<ArgbColor> value) noexcept;
  int editable(std::optional<int> value) noexcept;
  int selectedIndex(std::optional<int> value) noexcept;
  [[nodiscard]] int itemCount() const noexcept { return static_cast<int>(itemTexts.size()); }
  [[nodiscard]] int32_t itemValue(int index) const noexcept;
  int setItemValue(int index, int32_t value) noexcept;
  std::string itemText(int index) const noexcept;
  std::wstring itemTextWide(int index) const noexcept;
  int setItemText(int index, const char* value) noexcept;
  int setItemTextWide(int index, const wchar_t* value) noexcept;
  // The new item's index.
  int addItem(const char* value, int32_t itemValueArg) noexcept;
  int addItemWide(const wchar_t* value, int32_t itemValueArg) noexcept;
  // The new item's index; 0 when the position is not in 1..count + 1.
  int insertItem(int position, const char* value, int32_t itemValueArg) noexcept;
  int insertItemWide(int position, const wchar_t* value, int32_t itemValueArg) noexcept;
  int removeItem(int index) noexcept;
  void clearItems() noexcept;
  [[nodiscard]] ControlRef editControl() const noexcept { return editableFlag ? editControlHandle : 0; }
  // Hook called before the shown text is drawn; the class draws nothing.
  void drawText(PaintContext& context, const RectF& area, int reserved) noexcept;

  // ---- Within the class ----

  [[nodiscard]] const ComboBoxMethods& table() const noexcept;
  // Keys and typed characters of the open list (the pop-up's window events).
  static intptr_t onPopupKey(const intptr_t* self, HWND window, intptr_t key, intptr_t flags) noexcept;
  static intptr_t onPopupChar(const intptr_t* self, HWND window, intptr_t character, intptr_t lParam) noexcept;
  void moveListSelection(int key) noexcept;
  void searchList(wchar_t character) noexcept;
  void onCreate() noexcept;
  void onDestroy() noexcept;
  void onSetFocus(LPARAM from) noexcept;
  void onKillFocus(LPARAM taking) noexcept;
  void onMouseMove(WPARAM keys, LPARAM point) noexcept;
  void onPress() noexcept;
  void onMouseLeave(LPARAM entering) noexcept;
  [[nodiscard]] bool editHasFocus() const noexcept;

 private:
  std::string ansiCache_;
};

struct ComboBoxMethods {
  ControlMethods base;
  intptr_t (*paintPopupBackground)(const intptr_t*, HWND, Gdiplus::GpGraphics*, int, int) noexcept;
  intptr_t (*onListChosen)(const intptr_t*, ControlRef, int) noexcept;
  intptr_t (*onPopupDeactivated)(const intptr_t*, HWND) noexcept;
  intptr_t (*onEditKillFocus)(const intptr_t*, ControlRef) noexcept;
  void (*paint)(ControlRef, uint32_t state) noexcept;
  void (*paintButton)(ControlRef, uint32_t state) noexcept;
  int (*hitButton)(ControlRef, LPARAM point) noexcept;
  int (*dropDown)(ControlRef, HWND window) noexcept;
  ControlRef (*create)(ControlRef, intptr_t parent, int x, int y, int w, int h, const ComboBoxArgs&) noexcept;
  void (*layout)(ControlRef) noexcept;
  int (*isValidIndex)(ControlRef, int) noexcept;
  const char* (*text)(ControlRef, std::optional<const char*>) noexcept;
  std::wstring (*textWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  ArgbColor (*textColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  int (*editable)(ControlRef, std::optional<int>) noexcept;
  int (*selectedIndex)(ControlRef, std::optional<int>) noexcept;
  int (*itemCount)(ControlRef) noexcept;
  int32_t (*itemValue)(ControlRef, int) noexcept;
  int (*setItemValue)(ControlRef, int, int32_t) noexcept;
  std::string (*itemText)(ControlRef, int) noexcept;
  std::wstring (*itemTextWide)(ControlRef, int) noexcept;
  int (*setItemText)(ControlRef, int, const char*) noexcept;
  int (*setItemTextWide)(ControlRef, int, const wchar_t*) noexcept;
  int (*addItem)(ControlRef, const char*, int32_t) noexcept;
  int (*addItemWide)(ControlRef, const wchar_t*, int32_t) noexcept;
  int (*insertItem)(ControlRef, int, const char*, int32_t) noexcept;
  int (*insertItemWide)(ControlRef, int, const wchar_t*, int32_t) noexcept;
  int (*removeItem)(ControlRef, int) noexcept;
  void (*clearItems)(ControlRef) noexcept;
  ControlRef (*editControl)(ControlRef) noexcept;
  void (*drawText)(ControlRef, PaintContext&, const RectF&, int) noexcept;
  ControlMethods::EventRegistration onSelect, onDropDown, onCloseUp;
};

// The pop-up's height for `count` items with a font `fontHeight` pixels high
// and the theme's "margin" top and bottom values: four pixels more than the
// font per row plus the margins and 4, truncated, at most kComboDropHeight;
// kComboDropHeight without items.
[[nodiscard]] int comboDropHeight(int count, float fontHeight, int marginTop, int marginBottom) noexcept;

// Where the pop-up goes for a box whose screen rectangle is `field`, inside
// the work area `work` of the monitor that holds the box: below the box, or
// above it when it would reach past the work area's bottom; moved
// sideways to stay inside the work area.
[[nodiscard]] RECT comboDropRect(const RECT& field, int height, const RECT& work) noexcept;

[[nodiscard]] const ControlMethods* comboBoxMethods() noexcept;
[[nodiscard]] ControlRef makeComboBoxPrototype() noexcept;
[[nodiscard]] ComboBox* newComboBox() noexcept;

}  // namespace engine
