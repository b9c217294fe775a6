/*
 * Drives a COM DOM document whose members are looked up by name at run time. Calls go through
 * invoke, which takes and returns Variants and gives an empty one for a null object, so a chain of
 * lookups can run on after a miss and end in an empty text, 0 or null. Loading replaces the DOM
 * object with a fresh one, and the operations that take a path resolve it with findNode first.
 * Texts change between the engine's code page and UTF-16 on the way in and out. Copies of a
 * document share one DOM object by reference count.
 */
#include "engine/services/XmlDocument.h"

#include <oleauto.h>
#include <shlwapi.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/services/TextConvert.h"

namespace engine {
namespace {

constexpr int NODE_ELEMENT = 1;  // the DOM's node type of an element

std::wstring wide(const char* ansi) noexcept { return ansi ? toWideString(ansi) : std::wstring(); }
std::string ansi(const std::wstring& text) noexcept { return toAnsiString(text); }

void showNotice(const char* text) noexcept {
  const std::wstring message = toWideString(text);
  MessageBoxW(nullptr, message.c_str(), L"XML", MB_OK | MB_ICONINFORMATION);
}

// A static inside the function is set on first use, so the routine is valid even when asked for
// during the start-up of other globals. It is one setting for all documents.
XmlNoticeRoutine& noticeRoutine() noexcept {
  static XmlNoticeRoutine routine = &showNotice;
  return routine;
}

// Finds the member's id by name, then calls it with the flags in `kind`. `ok` is cleared at the
// start, so each early return already reports failure, with an empty result.
Variant invoke(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<Variant*> args,
               bool* ok) noexcept {
  Variant result;
  if (ok) *ok = false;
  if (!object || !name) return result;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return result;

  // IDispatch takes its arguments last first.
  VARIANTARG reversed[8];
  const size_t count = args.size();
  if (count > 8) return result;
  size_t i = count;
  // For the arguments a, b this fills reversed[1] with a and reversed[0] with b. The copies are
  // bitwise, so they must not be cleared here: that would free what the callers' Variants free
  // again.
  for (Variant* arg : args) reversed[--i] = *arg->get();  // borrowed: the Variants still own them

  DISPPARAMS params{};
  params.rgvarg = count ? reversed : nullptr;
  params.cArgs = static_cast<UINT>(count);
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must pass its new value as an argument named DISPID_PROPERTYPUT; IDispatch
  // expects this even when it is the sole argument. A put has no result, hence the null further
  // down.
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                                    kind == DISPATCH_PROPERTYPUT ? nullptr : result.get(), nullptr, nullptr);
  if (ok) *ok = SUCCEEDED(hr);
  if (FAILED(hr)) VariantClear(result.get());
  return result;
}

// The node's child `index` (from 0), or null.
DispatchPtr childAt(IDispatch* node, int index) noexcept {
  if (!node || index < 0) return {};
  const DispatchPtr children = getProperty(node, L"childNodes").toObject();
  Variant position = Variant::integer(index);
  return getProperty(children, L"item", {&position}).toObject();
}

std::string_view trimmed(std::string_view text) noexcept {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// "@n" with n a decimal number: true and n; anything else false.
bool ordinalSegment(std::string_view segment, int& n) noexcept {
  // At most nine digits are let through, so the value stays at or below 999999999 and cannot
  // overflow an int. `n` is written on success alone; "@0" is accepted and gives 0.
  if (segment.size() < 2 || segment[0] != '@' || segment.size() > 10) return false;
  int value = 0;
  for (char c : segment.substr(1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  n = value;
  return true;
}

std::wstring nodeName(IDispatch* node) noexcept { return getProperty(node, L"nodeName").toText(); }

}  // namespace

// ---- Variant ----

Variant Variant::text(std::wstring_view text) noexcept {
  Variant v;
  // The length must fit the UINT below, and its size in bytes must too. A text that is too long or
  // cannot be allocated leaves the Variant empty, whereas an empty text still becomes a real,
  // empty BSTR.
  if (text.size() > UINT_MAX / sizeof(wchar_t)) return v;
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!value) return v;
  V_VT(&v.value_) = VT_BSTR;
  V_BSTR(&v.value_) = value;  // the Variant frees it
  return v;
}

Variant Variant::integer(int number) noexcept {
  Variant v;
  V_VT(&v.value_) = VT_I4;
  V_I4(&v.value_) = number;
  return v;
}

Variant Variant::object(IDispatch* object) noexcept {
  Variant v;
  // Null is passed on as VT_NULL, so there is no reference to count or release.
  if (!object) {
    V_VT(&v.value_) = VT_NULL;
    return v;
  }
  object->AddRef();
  V_VT(&v.value_) = VT_DISPATCH;
  V_DISPATCH(&v.value_) = object;  // the Variant releases it
  return v;
}

DispatchPtr Variant::toObject() const noexcept {
  if (V_VT(&value_) != VT_DISPATCH || !V_DISPATCH(&value_)) return {};
  // The caller gets a reference of its own. This is what lets getProperty(...).toObject() outlive
  // the temporary Variant, which releases its reference at the end of the expression.
  V_DISPATCH(&value_)->AddRef();
  return DispatchPtr(V_DISPATCH(&value_));
}

std::wstring Variant::toText() const noexcept {
  if (V_VT(&value_) == VT_BSTR) {
    const BSTR text = V_BSTR(&value_);
    // The stored length is used instead of a terminator, so NULs inside the text are kept.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  }
  // VT_NULL has no conversion to text; a DOM value that is null, such as an element's nodeValue,
  // reads as empty here.
  if (V_VT(&value_) == VT_EMPTY || V_VT(&value_) == VT_NULL) return {};
  VARIANT converted;
  VariantInit(&converted);
  std::wstring out;
  if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_BSTR)) && V_BSTR(&converted)) {
    out.assign(V_BSTR(&converted), SysStringLen(V_BSTR(&converted)));
  }
  VariantClear(&converted);
  return out;
}

// Gives 0 both for the number 0 and for a value that has no conversion. A true VT_BOOL converts to
// -1, which is why isTrue compares with 0 and not with 1.
int Variant::toInt() const noexcept {
  if (V_VT(&value_) == VT_I4) return V_I4(&value_);
  VARIANT converted;
  VariantInit(&converted);
  int out = 0;
  if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_I4))) out = V_I4(&converted);
  VariantClear(&converted);
  return out;
}

bool Variant::isTrue() const noexcept { return toInt() != 0; }

Variant invokeMethod(IDispatch* object, const wchar_t* name, std::initializer_list<Variant*> args, bool* ok) noexcept {
  return invoke(object, name, DISPATCH_METHOD, args, ok);
}

Variant getProperty(IDispatch* object, const wchar_t* name, std::initializer_list<Variant*> args, bool* ok) noexcept {
  // Both flags are set because a late-bound caller cannot tell whether a member that takes
  // arguments, such as "item", is a property or a method.
  return invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args, ok);
}

bool putProperty(IDispatch* object, const wchar_t* name, Variant& value) noexcept {
  bool ok = false;
  invoke(object, name, DISPATCH_PROPERTYPUT, {&value}, &ok);
  return ok;
}

// Null puts the message box back. The previous routine is returned so that a caller can restore it
// later.
XmlNoticeRoutine setXmlNoticeRoutine(XmlNoticeRoutine routine) noexcept {
  XmlNoticeRoutine old = noticeRoutine();
  noticeRoutine() = routine ? routine : &showNotice;
  return old;
}

// ---- XmlDocument ----

namespace {

void releaseDocument(void* object) noexcept { delete static_cast<XmlDocument*>(object); }

// Returns 0 when there is nothing to copy or memory ran out. The caller owns the new document and
// has to free it through the release entry.
intptr_t cloneDocument(void* object) noexcept {
  const XmlDocument* copy = object ? static_cast<const XmlDocument*>(object)->copy() : nullptr;
  return copy ? copy->reference() : 0;
}

intptr_t selfDocument(void* object) noexcept {
  return object ? static_cast<const XmlDocument*>(object)->reference() : 0;
}

const ObjectMethods kXmlDocumentMethods = {&releaseDocument, &cloneDocument, &selfDocument};

}  // namespace

const ObjectMethods& xmlDocumentMethods() noexcept { return kXmlDocumentMethods; }

// header_ and self_ are both set here, so a reference works as soon as the object exists. Standard
// layout guarantees that the first field has the object's own address; a virtual function or a
// field with other access would break that, and the assertion stops the build.
XmlDocument::XmlDocument() noexcept : header_{&kXmlDocumentMethods}, self_(this) {
  static_assert(std::is_standard_layout_v<XmlDocument>, "the table's address must be the first field");
}

// The fields are destroyed after this body in reverse order of declaration: document_ releases the
// DOM object before apartment_ uninitialises COM. Swapping those two fields would release the
// object too late.
XmlDocument::~XmlDocument() { self_ = nullptr; }

XmlDocument* XmlDocument::make() noexcept { return new (std::nothrow) XmlDocument; }

XmlDocument* XmlDocument::copy() const noexcept {
  XmlDocument* twin = make();
  // domObject adds a reference, so each twin can release its own without taking the object from
  // the other.
  if (twin) twin->document_ = domObject();
  return twin;
}

XmlDocument* XmlDocument::fromReference(intptr_t ref) noexcept {
  // The reference is the address of self_, so one read through it gives the document's address.
  return ref ? *reinterpret_cast<XmlDocument* const*>(ref) : nullptr;
}

// Drops the current DOM object before trying to create the next, so a failure leaves the document
// unloaded.
bool XmlDocument::createObject() noexcept {
  release();
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(L"Microsoft.XMLDOM", &clsid))) return false;
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object))) ||
      !object) {
    return false;
  }
  document_.reset(object);
  // Loads are synchronous: a "load" returns with the document complete.
  Variant asBool;
  V_VT(asBool.get()) = VT_BOOL;
  V_BOOL(asBool.get()) = VARIANT_FALSE;
  putProperty(document_, L"async", asBool);
  return true;
}

bool XmlDocument::createNew(const char* rootName) noexcept {
  // A missing name is refused before anything is touched, so the current document stays loaded.
  if (!rootName || !*rootName) return false;
  std::string text = "<?xml version=\"1.0\"?>\r\n<!></!>";
  const std::string name = rootName;
  // Both "!" marks are placeholders: with the name "cfg" the text ends in "<cfg></cfg>". The
  // search goes on behind the inserted name, so a "!" within the name is not replaced again and
  // the loop ends. The name is not checked here; one that is not valid XML makes loadText fail.
  for (size_t at = text.find('!'); at != std::string::npos; at = text.find('!', at + name.size())) {
    text.replace(at, 1, name);
  }
  return loadText(text);
}

DispatchPtr XmlDocument::domObject() const noexcept {
  if (!document_) return {};
  document_->AddRef();
  return DispatchPtr(document_.get());
}

bool XmlDocument::loadFile(const char* fileOrUrl) noexcept {
  // A null source is refused first and leaves the loaded document as it was; from createObject on,
  // the old one is gone whatever the outcome.
  if (!fileOrUrl || !createObject()) return false;
  Variant source = Variant::text(wide(fileOrUrl));
  const bool loadedOk = invokeMethod(document_, L"load", {&source}).isTrue();
  // The object exists even after a failed load; releasing it keeps loaded() true for a parsed
  // document alone.
  if (!loadedOk) release();
  return loadedOk;
}

bool XmlDocument::loadText(std::string_view text) noexcept {
  if (!createObject()) return false;
  // The text is converted whole (it may hold NULs the parser then refuses).
  std::wstring converted;
  // The conversion takes its length as an int. An empty or larger text goes on as an empty string,
  // which the parser does not accept as a document. The first call below measures, the second one
  // fills.
  if (!text.empty() && text.size() < INT_MAX) {
    const int length = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(kEngineCodePage, 0, text.data(), length, nullptr, 0);
    if (chars > 0) {
      converted.resize(static_cast<size_t>(chars));
      MultiByteToWideChar(kEngineCodePage, 0, text.data(), length, converted.data(), chars);
    }
  }
  Variant source = Variant::text(converted);
  const bool loadedOk = invokeMethod(document_, L"loadXML", {&source}).isTrue();
  if (!loadedOk) release();
  return loadedOk;
}

bool XmlDocument::saveFile(const char* file) noexcept {
  if (!document_) return false;
  std::string target = file ? file : "";
  // Null and an empty name both mean the place the document was loaded from. A document made from
  // text has no such address, so the user is notified and nothing is saved.
  if (target.empty()) target = std::string(trimmed(url()));
  if (target.empty()) {
    noticeRoutine()("导出到文件() 命令需要提供在保存的文件位置");
    return false;
  }
  std::wstring destinationText = wide(target.c_str());
  // A document loaded from a file knows it as a "file:" address; saving takes a path.
  if (_wcsnicmp(destinationText.c_str(), L"file:", 5) == 0) {
    wchar_t path[MAX_PATH * 4] = {};
    DWORD length = static_cast<DWORD>(std::size(path));
    // If the address cannot be turned into a path, it is handed to "save" unchanged.
    if (SUCCEEDED(PathCreateFromUrlW(destinationText.c_str(), path, &length, 0))) destinationText = path;
  }
  Variant destination = Variant::text(destinationText);
  bool ok = false;
  invokeMethod(document_, L"save", {&destination}, &ok);
  // "save" returns no value, so success is read from the call itself.
  return ok;
}

std::string XmlDocument::text() const noexcept { return ansi(getProperty(document_, L"text").toText()); }

std::string XmlDocument::xml() const noexcept { return ansi(getProperty(document_, L"xml").toText()); }

// Changes an attribute that is already there. If the node or the attribute is missing, the lookups
// end in null and the put returns false; setAttribute is the call that also creates one.
bool XmlDocument::setAttributeText(const char* path, const char* name, const char* value) noexcept {
  const DispatchPtr node = findNode(path);
  const DispatchPtr attributes = getProperty(node, L"attributes").toObject();
  Variant attributeName = Variant::text(wide(name));
  const DispatchPtr attribute = invokeMethod(attributes, L"getNamedItem", {&attributeName}).toObject();
  Variant text = Variant::text(wide(value));
  return putProperty(attribute, L"text", text);
}

// The text of an element sits in a child node, so the value is put on child 0. An element without
// children has nothing to put it on and gives false.
bool XmlDocument::setNodeValue(const char* path, const char* value) noexcept {
  const DispatchPtr first = childAt(findNode(path), 0);
  Variant text = Variant::text(wide(value));
  return putProperty(first, L"nodeValue", text);
}

bool XmlDocument::renameNode(const char* path, const char* newName) noexcept {
  const DispatchPtr node = findNode(path);
  if (!node || !newName || !*newName) return false;
  std::vector<std::string> names;
  std::vector<std::string> values;
  // A DOM node's name is fixed, so a new element takes its place with the text and attributes.
  // They are read while the node is still in the tree, since `path` may contain the old name and
  // find nothing afterwards.
  getAttributes(path, names, values);

  Variant name = Variant::text(wide(newName));
  const DispatchPtr replacement = invokeMethod(document_, L"createElement", {&name}).toObject();
  if (!replacement) return false;
  // An element's nodeValue is always null; its text is what it contains.
  Variant text = getProperty(node, L"text");
  putProperty(replacement, L"text", text);
  // The replaced node comes back on success, so null means that nothing was exchanged.
  if (!replaceChild(node, replacement)) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    Variant attributeName = Variant::text(wide(names[i].c_str()));
    Variant attributeValue = Variant::text(wide(values[i].c_str()));
    invokeMethod(replacement, L"setAttribute", {&attributeName, &attributeValue});
  }
  return true;
}

// New nodes are created by the document and belong nowhere until appendChild puts them under a
// parent. appendChild returns the node it added, so a non-null object is the sign of success.
bool XmlDocument::addNode(const char* parentPath, const char* name, const char* value, bool cdata) noexcept {
  const DispatchPtr parent = findNode(parentPath);
  if (!parent || !name || !*name) return false;
  Variant elementName = Variant::text(wide(name));
  const DispatchPtr element = invokeMethod(document_, L"createElement", {&elementName}).toObject();
  if (!element) return false;
  if (!cdata) {
    Variant text = Variant::text(wide(value));
    putProperty(element, L"text", text);
    Variant child = Variant::object(element);
    return invokeMethod(parent, L"appendChild", {&child}).toObject().get() != nullptr;
  }
  Variant child = Variant::object(element);
  // Setting "text" would make an ordinary text node, so the CDATA section is built separately and
  // appended to the element that was just added.
  const DispatchPtr appended = invokeMethod(parent, L"appendChild", {&child}).toObject();
  if (!appended) return false;
  Variant data = Variant::text(wide(value));
  const DispatchPtr section = invokeMethod(document_, L"createCDATASection", {&data}).toObject();
  if (!section) return false;
  Variant sectionArg = Variant::object(section);
  return invokeMethod(appended, L"appendChild", {&sectionArg}).toObject().get() != nullptr;
}

bool XmlDocument::removeNode(const char* path) noexcept {
  const DispatchPtr node = findNode(path);
  const DispatchPtr parent = getProperty(node, L"parentNode").toObject();
  // Covers a path that finds nothing as well as the document node, which has no parent.
  if (!parent) return false;
  Variant child = Variant::object(node);
  return invokeMethod(parent, L"removeChild", {&child}).toObject().get() != nullptr;
}

// Adds the attribute or overwrites its value. A path that finds nothing makes this do nothing,
// without a report.
void XmlDocument::setAttribute(const char* path, const char* name, const char* value) noexcept {
  const DispatchPtr node = findNode(path);
  Variant attributeName = Variant::text(wide(name));
  Variant attributeValue = Variant::text(wide(value));
  invokeMethod(node, L"setAttribute", {&attributeName, &attributeValue});
}

bool XmlDocument::removeAttribute(const char* path, const char* name) noexcept {
  const DispatchPtr node = findNode(path);
  if (!node) return false;
  Variant attributeName = Variant::text(wide(name));
  bool ok = false;
  invokeMethod(node, L"removeAttribute", {&attributeName}, &ok);
  return ok;
}

std::string XmlDocument::url() const noexcept { return ansi(getProperty(document_, L"url").toText()); }

bool XmlDocument::getAttribute(const char* path, const char* name, std::string& value) const noexcept {
  value.clear();
  const DispatchPtr attributes = getProperty(findNode(path), L"attributes").toObject();
  if (!attributes || !name) return false;
  DispatchPtr attribute;
  int n = 0;
  if (ordinalSegment(name, n)) {
    // "@n" counts from 1 and "item" from 0, so "@2" reads index 1. An XML name cannot begin with
    // "@", so the two forms do not collide.
    Variant index = Variant::integer(n - 1);
    attribute = getProperty(attributes, L"item", {&index}).toObject();
  } else {
    Variant attributeName = Variant::text(wide(name));
    attribute = invokeMethod(attributes, L"getNamedItem", {&attributeName}).toObject();
  }
  value = ansi(getProperty(attribute, L"nodeValue").toText());
  return !value.empty();
}

int XmlDocument::getAttributes(const char* path, std::vector<std::string>& names,
                               std::vector<std::string>& values) const noexcept {
  return attributesOf(findNode(path), names, values);
}

int XmlDocument::attributesOf(IDispatch* node, std::vector<std::string>& names,
                              std::vector<std::string>& values) noexcept {
  names.clear();
  values.clear();
  // Nodes without attributes, such as text, give null here; the length then reads as 0 and both
  // lists stay empty. Names and values share their index.
  const DispatchPtr attributes = getProperty(node, L"attributes").toObject();
  const int count = getProperty(attributes, L"length").toInt();
  for (int i = 0; i < count; ++i) {
    Variant index = Variant::integer(i);
    const DispatchPtr attribute = getProperty(attributes, L"item", {&index}).toObject();
    names.push_back(ansi(nodeName(attribute)));
    values.push_back(ansi(getProperty(attribute, L"nodeValue").toText()));
  }
  return static_cast<int>(names.size());
}

std::vector<DispatchPtr> XmlDocument::elementChildren(IDispatch* node) noexcept {
  std::vector<DispatchPtr> elements;
  const DispatchPtr children = getProperty(node, L"childNodes").toObject();
  const int count = getProperty(children, L"length").toInt();
  for (int i = 0; i < count; ++i) {
    Variant index = Variant::integer(i);
    DispatchPtr child = getProperty(children, L"item", {&index}).toObject();
    // A child that could not be fetched reads as type 0 and is left out as well.
    if (getProperty(child, L"nodeType").toInt() == NODE_ELEMENT) elements.push_back(std::move(child));
  }
  return elements;
}

int XmlDocument::attributeCount(const char* path) const noexcept {
  const DispatchPtr attributes = getProperty(findNode(path), L"attributes").toObject();
  return getProperty(attributes, L"length").toInt();
}

std::string XmlDocument::nodeValue(const char* path) const noexcept {
  return ansi(getProperty(childAt(findNode(path), 0), L"nodeValue").toText());
}

// Lists children of all kinds, so blanks between tags may appear as "#text". The positions match
// those of childCount, not those of elementChildren.
int XmlDocument::childNames(const char* path, std::vector<std::string>& names) const noexcept {
  names.clear();
  const DispatchPtr children = getProperty(findNode(path), L"childNodes").toObject();
  const int count = getProperty(children, L"length").toInt();
  for (int i = 0; i < count; ++i) {
    Variant index = Variant::integer(i);
    names.push_back(ansi(nodeName(getProperty(children, L"item", {&index}).toObject())));
  }
  return static_cast<int>(names.size());
}

int XmlDocument::childCount(const char* path, int* count) const noexcept {
  const DispatchPtr children = getProperty(findNode(path), L"childNodes").toObject();
  const int n = getProperty(children, L"length").toInt();
  if (count) *count = n;
  return n;
}

std::string XmlDocument::rootName() const noexcept { return ansi(nodeName(rootElement())); }

std::string XmlDocument::parentName(IDispatch* node) const noexcept {
  return ansi(nodeName(getProperty(node, L"parentNode").toObject()));
}

DispatchPtr XmlDocument::rootElement() const noexcept { return getProperty(document_, L"documentElement").toObject(); }

DispatchPtr XmlDocument::parentNode(const char* path) const noexcept {
  return getProperty(findNode(path), L"parentNode").toObject();
}

// Applies one segment per turn and stops with null at the first that finds nothing. "/item/@2"
// goes to document child 1, then to the first match of "item", then to its child 1, or child 2 if
// child 1 is text. An empty path gives the same node as "/". Since "/" always splits, an XPath
// segment cannot contain one itself.
DispatchPtr XmlDocument::findNode(const char* path) const noexcept {
  if (!document_ || !path) return {};
  std::string_view rest = trimmed(path);
  DispatchPtr current = domObject();
  bool first = true;
  while (current) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    int n = 0;
    if (first && segment.empty()) {
      current = childAt(current, 1);
    } else if (segment.empty()) {
      // "a//b" and a trailing "/" stay where they are.
    } else if (ordinalSegment(segment, n)) {
      // At the document level n is a plain index from 0: with a declaration as child 0, "@1" is
      // the root element, just as a leading "/" is.
      if (first) {
        current = childAt(current, n);
      } else {
        DispatchPtr candidate = childAt(current, n - 1);
        if (nodeName(candidate) == L"#text") candidate = childAt(current, n);
        current = std::move(candidate);
      }
    } else {
      // The segment is a view into the path with no terminator of its own, so it is copied before
      // its c_str is taken.
      Variant query = Variant::text(wide(std::string(segment).c_str()));
      current = invokeMethod(current, L"selectSingleNode", {&query}).toObject();
    }
    first = false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return current;
}

DispatchPtr XmlDocument::cloneNode(IDispatch* node) const noexcept {
  Variant deep;
  V_VT(deep.get()) = VT_BOOL;
  // False asks for a shallow clone: an element comes with its attributes but without its children.
  // The clone has no parent until it is inserted.
  V_BOOL(deep.get()) = VARIANT_FALSE;
  return invokeMethod(node, L"cloneNode", {&deep}).toObject();
}

DispatchPtr XmlDocument::replaceChild(IDispatch* node, IDispatch* newChild) const noexcept {
  const DispatchPtr parent = getProperty(node, L"parentNode").toObject();
  if (!parent || !newChild) return {};
  Variant added = Variant::object(newChild);
  Variant replaced = Variant::object(node);
  // The DOM takes the new child first and the old one second; swapping them would ask it to
  // replace a node that is not in this parent.
  return invokeMethod(parent, L"replaceChild", {&added, &replaced}).toObject();
}

}  // namespace engine
