// The Edit's text operations, each a message to the text services.
#include "engine/controls/Edit.h"

#include "engine/controls/EditParts.h"

namespace engine {

namespace gdip = Gdiplus::DllExports;
using namespace edit_parts;

// ---- Text operations ----

void Edit::appendText(const char* value) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  appendTextWide(wide.c_str());
}

void Edit::appendTextWide(const wchar_t* value) noexcept {
  // Puts the insertion point at the end, so the replacement adds text instead of overwriting the
  // selection. The earlier selection is not restored.
  setSelection(-2, -1);
  sendServices(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value ? value : L""));
}

int Edit::textLength() noexcept {
  GETTEXTLENGTHEX query{GTL_PRECISE, 0};
  const LRESULT length = sendServices(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0);
  // A negative answer is an error code and counts as no text.
  return length > 0 ? static_cast<int>(length) : 0;
}

std::string Edit::selectedText() noexcept { return toAnsiString(selectedTextWide()); }

std::wstring Edit::selectedTextWide() noexcept {
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (selection.cpMin >= selection.cpMax) return {};
  // The extra character is for the terminating null: a selection from 3 to 8 asks for 6.
  return getTextWide(EM_GETSELTEXT, 0, selection.cpMax - selection.cpMin + 1);
}

void Edit::insertFormatted(const char* value, const EditCharFormat& format, bool atEnd, bool undoable) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  insertFormattedWide(wide.c_str(), format, atEnd, undoable);
}

void Edit::insertFormattedWide(const wchar_t* value, const EditCharFormat& format, bool atEnd,
                               bool undoable) noexcept {
  // The order matters: first the place, then the format, then the text. A format set on an empty
  // selection applies to what is inserted there next. Without atEnd the current selection is
  // formatted and then replaced.
  if (atEnd) setSelection(-2, -1);
  setSelectionCharFormat(format);
  sendServices(EM_REPLACESEL, undoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(value ? value : L""));
}

LRESULT Edit::loadRtf(const void* bytes, size_t count) noexcept {
  // Null is accepted only with a count of 0, which streams in an empty document.
  if (!bytes && count) return 0;
  // Tells streamCallback to read from streamBuffer; it has to be set before the message, because
  // the services call back while the message is being handled. The cookie can live on the stack
  // for the same reason.
  streamIn = true;
  const auto* first = static_cast<const uint8_t*>(bytes);
  streamBuffer.assign(first, first + count);
  streamPosition = 0;
  StreamCookie cookie{ref, 0, &streamCallback};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, &streamCallback};
  // SF_RTF without SFF_SELECTION replaces the whole content, not just the selection.
  const LRESULT result = sendServices(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  streamBuffer = {};
  streamPosition = 0;
  return result;
}

Bytes Edit::saveRtf() noexcept {
  constexpr size_t kFirstCapacity = 4096;
  // Makes streamCallback append what the services write. The buffer is cleared first so that no
  // bytes of an earlier stream come before the new ones.
  streamIn = false;
  streamBuffer.clear();
  streamBuffer.reserve(kFirstCapacity);
  streamPosition = 0;
  StreamCookie cookie{ref, 0, &streamCallback};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, &streamCallback};
  sendServices(EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  Bytes out;
  // A stream that reports an error gives empty Bytes instead of a cut-off document.
  if (!stream.dwError && !cookie.result) out = Bytes(streamBuffer.data(), streamBuffer.size());
  streamBuffer = {};
  streamPosition = 0;
  return out;
}

int Edit::findText(const char* value, int start, bool matchCase, bool wholeWord) noexcept {
  const std::wstring wide = toWideString(value ? value : "");
  FINDTEXTW find{};
  // An end of -1 searches to the end of the text. The result is the character position of the
  // match, or -1 if there is none.
  find.chrg = CHARRANGE{start, -1};
  find.lpstrText = wide.c_str();
  // Without FR_DOWN the services would search backwards from the start position.
  WPARAM flags = FR_DOWN;
  if (matchCase) flags |= FR_MATCHCASE;
  if (wholeWord) flags |= FR_WHOLEWORD;
  return static_cast<int>(sendServices(EM_FINDTEXTW, flags, reinterpret_cast<LPARAM>(&find)));
}

void Edit::defaultCharFormat(const EditCharFormat& format) noexcept {
  // txGetCharFormat hands out the address of this member, so the new value has to be stored before
  // the change is announced. Both arguments carry the same bit: the first says which property
  // changed, the second gives its new state.
  charFormat = makeCharFormat(format);
  editMethods().propertyBitsChanged(ref, TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void Edit::defaultParaFormat(const EditParaFormat& format) noexcept {
  // Works like defaultCharFormat, with the member that txGetParaFormat hands out.
  paraFormat = makeParaFormat(format);
  editMethods().propertyBitsChanged(ref, TXTBIT_PARAFORMATCHANGE, TXTBIT_PARAFORMATCHANGE);
}

EditCharFormat Edit::selectionCharFormat() noexcept {
  CHARFORMATW cf{};
  cf.cbSize = sizeof cf;
  sendServices(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EditCharFormat format;
  format.face = cf.szFaceName;
  // Undoes the factor of 15 in makeCharFormat, rounding down: 180 twips give 12, 200 give 13.
  // Size, colour and offset are filled in here, so passing the result to setSelectionCharFormat
  // applies them all.
  format.size = static_cast<int>(cf.yHeight / 15);
  format.effects = static_cast<int>(cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT));
  format.colour = toArgb(cf.crTextColor);
  format.offset = static_cast<int>(cf.yOffset);
  return format;
}

LRESULT Edit::setSelectionCharFormat(const EditCharFormat& format) noexcept {
  CHARFORMATW cf = makeCharFormat(format);
  return sendServices(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

EditParaFormat Edit::paragraphFormat() noexcept {
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof pf;
  sendServices(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  EditParaFormat format;
  // The reverse of makeParaFormat: 1 is centred, 2 is right, and every other alignment reads as 0.
  format.alignment = pf.wAlignment == PFA_CENTER ? 1 : pf.wAlignment == PFA_RIGHT ? 2 : 0;
  format.startIndent = pf.dxStartIndent;
  format.offset = pf.dxOffset;
  format.rightIndent = pf.dxRightIndent;
  format.numbering = pf.wNumbering;
  return format;
}

LRESULT Edit::setParagraphFormat(const EditParaFormat& format) noexcept {
  PARAFORMAT2 pf = makeParaFormat(format);
  return sendServices(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

std::string Edit::textRange(int start, int end) noexcept { return toAnsiString(textRangeWide(start, end)); }

std::wstring Edit::textRangeWide(int start, int end) noexcept {
  // An end of -1 stands for the end of the text; the length is asked through the method table, so
  // an override of textLength counts here too.
  if (end == -1) end = editMethods().textLength(ref);
  if (start < 0 || end <= start) return {};
  // One more than the range, for the null the services write: 2 to 6 needs 5 characters.
  std::wstring buffer(static_cast<size_t>(end - start) + 1, L'\0');
  TEXTRANGEW range{CHARRANGE{start, end}, buffer.data()};
  sendServices(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  // Fewer characters than asked for may arrive, for example when end lies past the text, so the
  // string is cut at the first null.
  buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

LRESULT Edit::autoUrlDetect(bool on) noexcept { return sendServices(EM_AUTOURLDETECT, on ? TRUE : FALSE, 0); }
LRESULT Edit::cut() noexcept { return sendServices(WM_CUT); }
LRESULT Edit::copy() noexcept { return sendServices(WM_COPY); }
LRESULT Edit::paste() noexcept { return sendServices(WM_PASTE); }
LRESULT Edit::canPaste() noexcept { return sendServices(EM_CANPASTE); }
LRESULT Edit::clear() noexcept { return sendServices(WM_CLEAR); }
LRESULT Edit::undo() noexcept { return sendServices(EM_UNDO); }
LRESULT Edit::canUndo() noexcept { return sendServices(EM_CANUNDO); }
LRESULT Edit::setUndoLimit(int limit) noexcept { return sendServices(EM_SETUNDOLIMIT, static_cast<WPARAM>(limit)); }
LRESULT Edit::emptyUndoBuffer() noexcept { return sendServices(EM_EMPTYUNDOBUFFER); }
LRESULT Edit::redo() noexcept { return sendServices(EM_REDO); }

LRESULT Edit::lineScroll(int lines) noexcept {
  // Zero counts as one line down; a negative number scrolls up.
  return sendServices(EM_LINESCROLL, 0, lines ? lines : 1);
}

int Edit::pageScroll(bool up, int* lines) noexcept {
  const LRESULT result = sendServices(EM_SCROLL, up ? SB_PAGEUP : SB_PAGEDOWN);
  // The low word holds the lines scrolled as a signed 16-bit number: 0xFFFD must come out as -3,
  // not 65533. The high word tells whether the scroll succeeded.
  if (lines) *lines = static_cast<short>(LOWORD(result));
  return HIWORD(result) ? 1 : 0;
}

int Edit::lineCount() noexcept { return static_cast<int>(sendServices(EM_GETLINECOUNT)); }

std::string Edit::lineText(int line) noexcept {
  const LRESULT index = sendServices(EM_LINEINDEX, static_cast<WPARAM>(line));
  // A negative index means there is no such line.
  if (index < 0) return {};
  // EM_LINELENGTH takes a character index, not a line number, hence the lookup before it.
  const int length = static_cast<int>(sendServices(EM_LINELENGTH, static_cast<WPARAM>(index)));
  // The line may end in a paragraph break the length does not count.
  const int capacity = std::max(length + 2, 2);
  std::wstring buffer(static_cast<size_t>(capacity) + 1, L'\0');
  // EM_GETLINE reads the room it has from the first word of the buffer. A line of 5 characters
  // gives a capacity of 7 in a buffer of 8.
  buffer[0] = static_cast<wchar_t>(capacity);
  const LRESULT copied = sendServices(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data()));
  // EM_GETLINE adds no terminating null, so the copied count alone sets the length. A paragraph
  // break that was copied stays in the result.
  buffer.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, capacity)));
  return toAnsiString(buffer);
}

int Edit::lineLength(int line) noexcept {
  const LRESULT index = sendServices(EM_LINEINDEX, static_cast<WPARAM>(line));
  return static_cast<int>(sendServices(EM_LINELENGTH, static_cast<WPARAM>(index)));
}

int Edit::modified() noexcept { return sendServices(EM_GETMODIFY) ? 1 : 0; }

void Edit::caretLineColumn(int* line, int* column) noexcept {
  DWORD start = 0;
  DWORD end = 0;
  // With a selection, its start is what counts as the caret; end is fetched but not used.
  sendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int lineNumber = static_cast<int>(sendServices(EM_LINEFROMCHAR, start));
  const int lineStart = static_cast<int>(sendServices(EM_LINEINDEX, static_cast<WPARAM>(lineNumber)));
  if (line) *line = lineNumber;
  // Both numbers count from 0: position 25 in a line that starts at 20 is column 5.
  if (column) *column = static_cast<int>(start) - lineStart;
}

int Edit::lineFromChar(int index) noexcept {
  return static_cast<int>(sendServices(EM_LINEFROMCHAR, static_cast<WPARAM>(index)));
}

LRESULT Edit::setModified(bool value) noexcept { return sendServices(EM_SETMODIFY, value ? TRUE : FALSE); }

int Edit::firstVisibleLine() noexcept { return static_cast<int>(sendServices(EM_GETFIRSTVISIBLELINE)); }

void Edit::getSelection(int* start, int* end) noexcept {
  CHARRANGE selection{};
  sendServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  if (start) *start = selection.cpMin;
  if (end) *end = selection.cpMax;
}

LRESULT Edit::replaceSelection(const char* value) noexcept {
  // Code page 0 is the ANSI one, so the narrow string goes in unconverted. Text that begins with
  // an RTF header is read as RTF, not inserted literally. Without ST_KEEPUNDO the undo history is
  // dropped.
  SETTEXTEX how{ST_SELECTION, 0};
  return sendServices(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(value ? value : ""));
}

}  // namespace engine
