#pragma once
// The engine's text input. It edits nothing itself: it hosts the platform's
// windowless rich-edit text services, answers their host callbacks with its
// own rectangles, colours, formats and property bits, forwards input to them,
// lets them draw into a memory DC that it composes into its surface, and
// draws its own blinking caret into the window (a layered window has no
// system caret).
#include <windows.h>
#include <imm.h>
#include <richedit.h>
#include <textserv.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/controls/EditTextHost.h"
#include "engine/core/Control.h"
#include "engine/core/Paint.h"
#include "engine/core/Surface.h"
#include "engine/services/Bytes.h"
#include "engine/services/Color.h"
#include "engine/services/Drawing.h"
#include "engine/services/GdiplusHandles.h"

namespace Gdiplus {
class GpBitmap;
}  // namespace Gdiplus

namespace engine {

inline constexpr int kEditType = number(TypeNumber::Edit);

// Events of the class.
inline constexpr int XM_EDITCHANGE = 20701;
inline constexpr int XM_EDITLINK = 20703;
inline constexpr int XM_EDITSELCHANGE = 20704;

// Edit::inputModeValue values.
namespace EditMode {
inline constexpr int Normal = 0;
inline constexpr int Password = 32;
inline constexpr int ReadOnly = 2048;
inline constexpr int DigitsOnly = 8192;
}  // namespace EditMode

// Context menu command ids the Edit acts on.
namespace EditCommand {
inline constexpr int SelectAll = 65;
inline constexpr int Copy = 67;
inline constexpr int Paste = 86;
inline constexpr int Cut = 88;
}  // namespace EditCommand

// The arguments of Edit::create.
struct EditCreateArgs {
  intptr_t parent = 0;  // engine window handle or parent control reference
  int x = 0, y = 0, width = 0, height = 0;
  const char* text = nullptr;  // ANSI
  std::optional<ArgbColor> textColor;  // default 0xF0000000
  ArgbColor backColor = 0;             // 0: the "Edit" skin is drawn
  const char* fontFamily = nullptr;
  std::optional<int> fontSize;  // default 12 when a font is made
  std::optional<int> fontStyle;
  bool multiLine = false;
  int scrollBars = 0;  // 0 none, 1 horizontal, 2 vertical, 3 both
  int maxLength = 0;   // 0: the services' own limit
  std::optional<bool> hideSelection;  // default true
  int alignment = 0;
  int inputMode = EditMode::Normal;
  std::optional<wchar_t> passwordChar;  // default U+25CF
  bool richText = false;
  BorderStyle borderStyle = BorderStyle::None;  // None: the skin is drawn
  std::optional<bool> visible;
};

// A character format as the format operations take and give it.
struct EditCharFormat {
  std::wstring face;          // empty: not given
  std::optional<int> size;    // pixels
  int effects = 0;            // font style bits 1, 2, 4, 8
  std::optional<ArgbColor> colour;
  std::optional<int> offset;  // twips
};

// A paragraph format; fields left empty are not changed.
struct EditParaFormat {
  std::optional<int> alignment;  // 0 left, 1 centre, 2 right
  std::optional<int> startIndent;
  std::optional<int> offset;
  std::optional<int> rightIndent;
  std::optional<int> numbering;
};

struct EditMethods;

// The text services the helper library made for an Edit: the services object
// and its ITextServices interface, owned together and given back to the
// library together (which also drops the host it made for them).
class TextServicesHandle {
 public:
  TextServicesHandle() noexcept = default;
  TextServicesHandle(const TextServicesHandle&) = delete;
  TextServicesHandle& operator=(const TextServicesHandle&) = delete;
  ~TextServicesHandle() { reset(); }

  // Gives back what is held, then holds the pair given.
  void reset(IUnknown* unknown = nullptr, ITextServices* services = nullptr) noexcept;
  [[nodiscard]] IUnknown* unknown() const noexcept { return unknown_; }
  [[nodiscard]] ITextServices* get() const noexcept { return services_; }
  operator ITextServices*() const noexcept { return services_; }
  ITextServices* operator->() const noexcept { return services_; }

 private:
  IUnknown* unknown_ = nullptr;
  ITextServices* services_ = nullptr;
};

struct Edit : Control {
  static const ControlClassInfo kClass;
  using Methods = EditMethods;

  bool streamIn = false;
  // The bytes of the running RTF stream: a copy of what is loaded, or what
  // is saved so far. Always the Edit's own.
  std::vector<uint8_t> streamBuffer;
  uint32_t streamPosition = 0;
  ControlRef hScrollBar = 0;
  ControlRef vScrollBar = 0;
  Surface textSurface;  // where the text services draw
  TextServicesHandle textServices;
  RECT clientRect{};
  RECT viewInset{};
  SIZE extent{};
  int dpiX = 96;
  int dpiY = 96;
  bool wantReturn = false;
  bool richTextFlag = false;
  bool disableDrag = false;
  wchar_t passwordCharValue[2] = {0x25CF, 0};
  bool hideSelectionFlag = true;
  int alignmentValue = 0;
  int inputModeValue = EditMode::Normal;
  bool multiLineFlag = false;
  int scrollBarsValue = 0;
  ArgbColor windowColor = 0xFFFFFFFF;
  ArgbColor backColorValue = 0;
  ArgbColor highlightColorValue = 0xFF3399FF;
  ArgbColor textColorValue = 0xF0000000;
  ArgbColor highlightTextColorValue = 0xFFFFFFFF;
  BorderStyle borderStyleValue = BorderStyle::None;
  gp::OwnedBitmap caretImage;
  HIMC savedImeContext = nullptr;
  CHARFORMATW charFormat{};
  PARAFORMAT2 paraFormat{};
  bool scrollGuard = false;
  int caretBlink = 0;
  bool caretSuppressed = false;
  ArgbColor caretColor = 0xFF000000;
  int caretWidth = 1;
  int caretX = 0;
  int caretY = 0;
  Surface alphaSurface;  // opaque black: restores the alpha GDI text clears
  bool servicesActive = false;  // OnTxInPlaceActivate answered
  DWORD lengthLimit = 32767;  // the services' limit for a new control
  bool painting = false;
  bool repaintPending = false;

  // The live Edit (of any Edit form) `ref` names, or nullptr.
  [[nodiscard]] static Edit* fromRef(ControlRef ref) noexcept;
  [[nodiscard]] const EditMethods& editMethods() const noexcept;

  // ---- Host callbacks of the text services ----
  HDC txGetDC() noexcept;
  INT txReleaseDC(HDC dc) noexcept;
  BOOL txShowScrollBar(INT bar, BOOL show) noexcept;
  BOOL txEnableScrollBar(INT bars, INT arrows) noexcept;
  BOOL txSetScrollRange(INT bar, LONG minimum, INT maximum, BOOL redraw) noexcept;
  BOOL txSetScrollPos(INT bar, INT position, BOOL redraw) noexcept;
  void txInvalidateRect(const RECT* rect, BOOL mode) noexcept;
  void txViewChange(BOOL update) noexcept;
  BOOL txCreateCaret(HBITMAP bitmap, INT width, INT height) noexcept;
  BOOL txShowCaret(BOOL show) noexcept;
  BOOL txSetCaretPos(INT x, INT y) noexcept;
  BOOL txSetTimer(UINT id, UINT timeout) noexcept;
  void txKillTimer(UINT id) noexcept;
  void txScrollWindowEx(INT dx, INT dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                        UINT flags) noexcept;
  void txSetCapture(BOOL capture) noexcept;
  void txSetFocus() noexcept;
  void txSetCursor(HCURSOR cursor, BOOL text) noexcept;
  BOOL txScreenToClient(POINT* point) noexcept;
  BOOL txClientToScreen(POINT* point) noexcept;
  HRESULT txActivate(LONG* oldState) noexcept;
  HRESULT txDeactivate(LONG newState) noexcept;
  HRESULT txGetClientRect(RECT* rect) noexcept;
  HRESULT txGetViewInset(RECT* rect) noexcept;
  HRESULT txGetCharFormat(const CHARFORMATW** format) noexcept;
  HRESULT txGetParaFormat(const PARAFORMAT** format) noexcept;
  COLORREF txGetSysColor(int index) noexcept;
  HRESULT txGetBackStyle(TXTBACKSTYLE* style) noexcept;
  HRESULT txGetMaxLength(DWORD* length) noexcept;
  HRESULT txGetScrollBars(DWORD* bars) noexcept;
  HRESULT txGetPasswordChar(wchar_t* character) noexcept;
  HRESULT txGetAcceleratorPos(LONG* position) noexcept;
  HRESULT txGetExtent(SIZEL* size) noexcept;
  HRESULT onTxCharFormatChange(const CHARFORMATW* format) noexcept;
  HRESULT onTxParaFormatChange(const PARAFORMAT* format) noexcept;
  HRESULT txGetPropertyBits(DWORD mask, DWORD* bits) noexcept;
  HRESULT txNotify(DWORD code, void* data) noexcept;
  HIMC txImmGetContext() noexcept;
  void txImmReleaseContext(HIMC context) noexcept;
  HRESULT txGetSelectionBarWidth(LONG* width) noexcept;

  // ---- The Edit's operations ----
  // Scroll callbacks of the two bars: the bar's position goes to the services.
  void verticalScrolled() noexcept;
  void horizontalScrolled() noexcept;
  int hideSelection(std::optional<int> value) noexcept;
  int alignment(std::optional<int> value) noexcept;
  int inputMode(std::optional<int> value) noexcept;
  wchar_t passwordChar(std::optional<wchar_t> value) noexcept;
  int multiLine(std::optional<int> value) noexcept;
  int scrollBars(std::optional<int> value) noexcept;
  // A yes/no property that the text services read as one property bit.
  int propertyFlag(bool& flag, DWORD bit, std::optional<int> value) noexcept;
  int maxLength(std::optional<int> value) noexcept;
  void caret(std::optional<ArgbColor> colour, std::optional<int> width) noexcept;
  // ANSI texts are in code page 936.
  std::string text(std::optional<const char*> value) noexcept;
  std::wstring textWide(std::optional<const wchar_t*> value) noexcept;
  LRESULT setSelection(int start, int end = -1) noexcept;
  ArgbColor textColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor highlightTextColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor backColor(std::optional<ArgbColor> value) noexcept;
  ArgbColor highlightColor(std::optional<ArgbColor> value) noexcept;
  BorderStyle borderStyle(std::optional<BorderStyle> value) noexcept;
  int richText(std::optional<int> value) noexcept;
  void paint(uint32_t stateBits) noexcept;
  void layoutText(int width, int height) noexcept;
  // The reference, or 0 when the control could not be created.
  ControlRef create(const EditCreateArgs& args) noexcept;
  void appendText(const char* value) noexcept;
  void appendTextWide(const wchar_t* value) noexcept;
  int textLength() noexcept;
  std::string selectedText() noexcept;
  std::wstring selectedTextWide() noexcept;
  void insertFormatted(const char* value, const EditCharFormat& format, bool atEnd = true,
                       bool undoable = true) noexcept;
  void insertFormattedWide(const wchar_t* value, const EditCharFormat& format, bool atEnd = true,
                           bool undoable = true) noexcept;
  // The services' answer to the stream (the characters read).
  LRESULT loadRtf(const void* bytes, size_t count) noexcept;
  // The RTF text; empty when the stream reported an error.
  Bytes saveRtf() noexcept;
  // The position found, -1 when there is none.
  int findText(const char* value, int start, bool matchCase, bool wholeWord) noexcept;
  void defaultCharFormat(const EditCharFormat& format) noexcept;
  void defaultParaFormat(const EditParaFormat& format) noexcept;
  EditCharFormat selectionCharFormat() noexcept;
  LRESULT setSelectionCharFormat(const EditCharFormat& format) noexcept;
  EditParaFormat paragraphFormat() noexcept;
  LRESULT setParagraphFormat(const EditParaFormat& format) noexcept;
  std::string textRange(int start, int end = -1) noexcept;
  std::wstring textRangeWide(int start, int end = -1) noexcept;
  LRESULT autoUrlDetect(bool on) noexcept;
  LRESULT cut() noexcept;
  LRESULT copy() noexcept;
  LRESULT paste() noexcept;
  LRESULT canPaste() noexcept;
  LRESULT clear() noexcept;
  LRESULT undo() noexcept;
  LRESULT canUndo() noexcept;
  LRESULT setUndoLimit(int limit) noexcept;
  LRESULT emptyUndoBuffer() noexcept;
  LRESULT redo() noexcept;
  LRESULT lineScroll(int lines) noexcept;
  // 1 when scrolled; *lines receives the lines scrolled.
  int pageScroll(bool up, int* lines) noexcept;
  int lineCount() noexcept;
  std::string lineText(int line) noexcept;
  int lineLength(int line) noexcept;
  int modified() noexcept;
  void caretLineColumn(int* line, int* column) noexcept;
  int lineFromChar(int index = -1) noexcept;
  LRESULT setModified(bool value) noexcept;
  int firstVisibleLine() noexcept;
  void getSelection(int* start, int* end) noexcept;
  LRESULT replaceSelection(const char* value) noexcept;
  void adjustTextRect(RECT* rect, int reason) noexcept;
  void drawBackground(PaintContext& context) noexcept;
  void propertyBitsChanged(DWORD mask, DWORD bits) noexcept;
  // The services' HRESULT; -1 when there are no services.
  HRESULT sendToServices(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept;
  void drawCaret(bool show, bool restart) noexcept;
  template <int EventNumber>
  int onEvent(const void* routine, intptr_t userValue) noexcept {
    return registerEvent(events, EventNumber, routine, userValue);
  }

  // The class handler (after the filter hook).
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

 private:
  LRESULT sendServices(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) noexcept;
  DWORD propertyBits() const noexcept;
  void onCreate(int width, int height) noexcept;
  void onDestroy() noexcept;
  void onSetFocus() noexcept;
  void onKillFocus() noexcept;
  void onTimer() noexcept;
  void onRightButtonUp() noexcept;
  LRESULT onKeyDown(WPARAM key, LPARAM lParam) noexcept;
  LRESULT onChar(WPARAM character, LPARAM lParam) noexcept;
  void stopCaret() noexcept;
  std::wstring getTextWide(UINT message, WPARAM wParam, int capacity) noexcept;
};

// The Edit's method table: the control base, the 39 host callbacks, then the
// Edit's own operations. Forms of the Edit copy it and override entries.
struct EditMethods {
  ControlMethods base;
  TextHostEntries host;
  void (*verticalScrolled)(ControlRef) noexcept;
  void (*horizontalScrolled)(ControlRef) noexcept;
  int (*hideSelection)(ControlRef, std::optional<int>) noexcept;
  int (*alignment)(ControlRef, std::optional<int>) noexcept;
  int (*inputMode)(ControlRef, std::optional<int>) noexcept;
  wchar_t (*passwordChar)(ControlRef, std::optional<wchar_t>) noexcept;
  int (*multiLine)(ControlRef, std::optional<int>) noexcept;
  int (*scrollBars)(ControlRef, std::optional<int>) noexcept;
  int (*maxLength)(ControlRef, std::optional<int>) noexcept;
  void (*caret)(ControlRef, std::optional<ArgbColor>, std::optional<int>) noexcept;
  std::string (*text)(ControlRef, std::optional<const char*>) noexcept;
  std::wstring (*textWide)(ControlRef, std::optional<const wchar_t*>) noexcept;
  LRESULT (*setSelection)(ControlRef, int, int) noexcept;
  ArgbColor (*textColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*highlightTextColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*backColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  ArgbColor (*highlightColor)(ControlRef, std::optional<ArgbColor>) noexcept;
  BorderStyle (*borderStyle)(ControlRef, std::optional<BorderStyle>) noexcept;
  int (*richText)(ControlRef, std::optional<int>) noexcept;
  void (*paint)(ControlRef, uint32_t) noexcept;
  void (*layoutText)(ControlRef, int, int) noexcept;
  ControlRef (*create)(ControlRef, const EditCreateArgs&) noexcept;
  void (*appendText)(ControlRef, const char*) noexcept;
  void (*appendTextWide)(ControlRef, const wchar_t*) noexcept;
  int (*textLength)(ControlRef) noexcept;
  std::string (*selectedText)(ControlRef) noexcept;
  std::wstring (*selectedTextWide)(ControlRef) noexcept;
  void (*insertFormatted)(ControlRef, const char*, const EditCharFormat&, bool, bool) noexcept;
  void (*insertFormattedWide)(ControlRef, const wchar_t*, const EditCharFormat&, bool, bool) noexcept;
  LRESULT (*loadRtf)(ControlRef, const void*, size_t) noexcept;
  Bytes (*saveRtf)(ControlRef) noexcept;
  int (*findText)(ControlRef, const char*, int, bool, bool) noexcept;
  void (*defaultCharFormat)(ControlRef, const EditCharFormat&) noexcept;
  void (*defaultParaFormat)(ControlRef, const EditParaFormat&) noexcept;
  EditCharFormat (*selectionCharFormat)(ControlRef) noexcept;
  LRESULT (*setSelectionCharFormat)(ControlRef, const EditCharFormat&) noexcept;
  EditParaFormat (*paragraphFormat)(ControlRef) noexcept;
  LRESULT (*setParagraphFormat)(ControlRef, const EditParaFormat&) noexcept;
  std::string (*textRange)(ControlRef, int, int) noexcept;
  std::wstring (*textRangeWide)(ControlRef, int, int) noexcept;
  LRESULT (*autoUrlDetect)(ControlRef, bool) noexcept;
  LRESULT (*cut)(ControlRef) noexcept;
  LRESULT (*copy)(ControlRef) noexcept;
  LRESULT (*paste)(ControlRef) noexcept;
  LRESULT (*canPaste)(ControlRef) noexcept;
  LRESULT (*clear)(ControlRef) noexcept;
  LRESULT (*undo)(ControlRef) noexcept;
  LRESULT (*canUndo)(ControlRef) noexcept;
  LRESULT (*setUndoLimit)(ControlRef, int) noexcept;
  LRESULT (*emptyUndoBuffer)(ControlRef) noexcept;
  LRESULT (*redo)(ControlRef) noexcept;
  LRESULT (*lineScroll)(ControlRef, int) noexcept;
  int (*pageScroll)(ControlRef, bool, int*) noexcept;
  int (*lineCount)(ControlRef) noexcept;
  std::string (*lineText)(ControlRef, int) noexcept;
  int (*lineLength)(ControlRef, int) noexcept;
  int (*modified)(ControlRef) noexcept;
  void (*caretLineColumn)(ControlRef, int*, int*) noexcept;
  int (*lineFromChar)(ControlRef, int) noexcept;
  LRESULT (*setModified)(ControlRef, bool) noexcept;
  int (*firstVisibleLine)(ControlRef) noexcept;
  void (*getSelection)(ControlRef, int*, int*) noexcept;
  LRESULT (*replaceSelection)(ControlRef, const char*) noexcept;
  // Hook on the text area (window client pixels of the control): a form of
  // the Edit may move or shrink it.
  void (*adjustTextRect)(ControlRef, RECT*, int) noexcept;
  // Hook after the background is drawn.
  void (*drawBackground)(ControlRef, PaintContext&) noexcept;
  void (*propertyBitsChanged)(ControlRef, DWORD, DWORD) noexcept;
  HRESULT (*sendToServices)(ControlRef, UINT, WPARAM, LPARAM, LRESULT*) noexcept;
  void (*drawCaret)(ControlRef, bool, bool) noexcept;
  ControlMethods::EventRegistration onChange, onSelectionChange, onLink;
  // Hook called first by handleMessage; non-zero is the answer and ends it.
  LRESULT (*filterMessage)(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;
};

// The plain Edit's table.
[[nodiscard]] const EditMethods& editMethods() noexcept;
// The form the setup uses: the text starts 10 pixels further right.
[[nodiscard]] const EditMethods& insetEditMethods() noexcept;
// A new bare Edit object with that table (default: the plain Edit, else a
// form: a table copied from editMethods() and changed, which must live as
// long as its Edits); freed through its table's release. Null when memory ran
// out.
[[nodiscard]] Edit* newEdit(const EditMethods* table = nullptr) noexcept;

// Installs the Edit's prototype factory in the class registry.
void installEditClass() noexcept;

}  // namespace engine
