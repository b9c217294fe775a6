#pragma once
// A small XML document over the system's DOM object ("Microsoft.XMLDOM"),
// reached only by late binding through IDispatch, with a path syntax of its
// own (see findNode). Texts go in and come out as ANSI text in the engine's
// code page; every failed call yields an empty object, an empty text or 0.
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/services/Bytes.h"
#include "engine/services/ObjectHeader.h"
#include "engine/services/OwnedHandle.h"

namespace engine {

struct ComRelease {
  void operator()(IUnknown* object) const noexcept { object->Release(); }
};
// An owned reference to a COM object reached by late binding.
using DispatchPtr = Owned<IDispatch*, ComRelease>;

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() noexcept { VariantInit(&value_); }
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant& operator=(Variant&&) = delete;
  ~Variant() { VariantClear(&value_); }

  [[nodiscard]] static Variant text(std::wstring_view text) noexcept;
  [[nodiscard]] static Variant integer(int number) noexcept;
  // Holds its own reference to `object`.
  [[nodiscard]] static Variant object(IDispatch* object) noexcept;

  VARIANT* get() noexcept { return &value_; }
  [[nodiscard]] const VARIANT& raw() const noexcept { return value_; }
  // A new reference when the value is an object (null for none).
  [[nodiscard]] DispatchPtr toObject() const noexcept;
  // The value as text (converted when it is not one); empty when it cannot be.
  [[nodiscard]] std::wstring toText() const noexcept;
  [[nodiscard]] int toInt() const noexcept;
  [[nodiscard]] bool isTrue() const noexcept;

 private:
  VARIANT value_;
};

// Keeps COM initialised on this thread for as long as it lives.
class ComApartment {
 public:
  ComApartment() noexcept : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }

 private:
  bool initialized_;
};

// Late-bound calls. `args` are in the order the member declares them.
// Whether the call succeeded goes to `ok` when given.
Variant invokeMethod(IDispatch* object, const wchar_t* name, std::initializer_list<Variant*> args = {},
                     bool* ok = nullptr) noexcept;
Variant getProperty(IDispatch* object, const wchar_t* name, std::initializer_list<Variant*> args = {},
                    bool* ok = nullptr) noexcept;
// True when the property was set.
bool putProperty(IDispatch* object, const wchar_t* name, Variant& value) noexcept;

// Shows the one notice a document gives the user (saving with no file). A
// replaceable routine, so that a program without a user can take it.
using XmlNoticeRoutine = void (*)(const char* text) noexcept;
XmlNoticeRoutine setXmlNoticeRoutine(XmlNoticeRoutine routine) noexcept;

// The document's table starts with the three entries every engine object
// has (xmlDocumentMethods): release frees a document made by make or copy
// (with its reference to the DOM object), clone is `copy`, self is
// `reference`. A document on the stack is dropped by its destructor instead.
class XmlDocument {
 public:
  XmlDocument() noexcept;
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // A new empty document on the heap; nullptr when memory ran out.
  [[nodiscard]] static XmlDocument* make() noexcept;
  // A second document on the heap over the same DOM object (copying the
  // document copies its one reference): what one loads or edits, the other
  // sees. Loading either afterwards gives it a DOM object of its own.
  // nullptr when memory ran out.
  [[nodiscard]] XmlDocument* copy() const noexcept;
  // The document's reference: the address of the field that holds the
  // document's own address, as for every engine object.
  [[nodiscard]] intptr_t reference() const noexcept { return reinterpret_cast<intptr_t>(&self_); }
  // The document a reference names (while it lives); nullptr for 0.
  [[nodiscard]] static XmlDocument* fromReference(intptr_t ref) noexcept;
  [[nodiscard]] const ObjectHeader& header() const noexcept { return header_; }

  // The operations, in the order of the document's table.
  void release() noexcept { document_.reset(); }
  // A document "<?xml version="1.0"?>" with an empty root element `rootName`.
  bool createNew(const char* rootName) noexcept;
  [[nodiscard]] DispatchPtr domObject() const noexcept;
  bool loadFile(const char* fileOrUrl) noexcept;
  bool loadText(std::string_view text) noexcept;
  // Saves to `file`, or to where the document was loaded from when null.
  bool saveFile(const char* file) noexcept;
  [[nodiscard]] std::string text() const noexcept;
  [[nodiscard]] std::string xml() const noexcept;
  bool setAttributeText(const char* path, const char* name, const char* value) noexcept;
  bool setNodeValue(const char* path, const char* value) noexcept;
  bool renameNode(const char* path, const char* newName) noexcept;
  bool addNode(const char* parentPath, const char* name, const char* value, bool cdata) noexcept;
  bool removeNode(const char* path) noexcept;
  void setAttribute(const char* path, const char* name, const char* value) noexcept;
  bool removeAttribute(const char* path, const char* name) noexcept;
  [[nodiscard]] std::string url() const noexcept;
  // `name` is an attribute name, or "@n" for the n-th attribute (from 1).
  // True when the value is not empty.
  bool getAttribute(const char* path, const char* name, std::string& value) const noexcept;
  // The number of attributes; their names and values in document order.
  int getAttributes(const char* path, std::vector<std::string>& names, std::vector<std::string>& values) const noexcept;
  [[nodiscard]] int attributeCount(const char* path) const noexcept;
  [[nodiscard]] std::string nodeValue(const char* path) const noexcept;
  int childNames(const char* path, std::vector<std::string>& names) const noexcept;
  int childCount(const char* path, int* count = nullptr) const noexcept;
  [[nodiscard]] std::string rootName() const noexcept;
  [[nodiscard]] std::string parentName(IDispatch* node) const noexcept;
  [[nodiscard]] DispatchPtr rootElement() const noexcept;
  [[nodiscard]] DispatchPtr parentNode(const char* path) const noexcept;
  // Path resolution: the path is trimmed and split at "/", and the segments
  // are applied from the document on. An empty first segment (a leading "/")
  // takes the document's child node 1 (from 0: the root element after the
  // declaration); a first "@n" its child node n. A later "@n" takes the
  // current node's child n - 1, or child n when child n - 1 is a text node.
  // Anything else is an XPath for selectSingleNode on the current node.
  [[nodiscard]] DispatchPtr findNode(const char* path) const noexcept;
  [[nodiscard]] DispatchPtr cloneNode(IDispatch* node) const noexcept;
  // Puts `newChild` in the place of `node` in node's parent; the node replaced.
  DispatchPtr replaceChild(IDispatch* node, IDispatch* newChild) const noexcept;

  // The attributes of a node object, as getAttributes gives them.
  static int attributesOf(IDispatch* node, std::vector<std::string>& names, std::vector<std::string>& values) noexcept;
  // The element children of a node object in document order (text,
  // comments and processing instructions left out).
  [[nodiscard]] static std::vector<DispatchPtr> elementChildren(IDispatch* node) noexcept;

  [[nodiscard]] bool loaded() const noexcept { return document_.get() != nullptr; }

 private:
  bool createObject() noexcept;

  ObjectHeader header_;  // first, as in every engine object
  ComApartment apartment_;
  DispatchPtr document_;
  XmlDocument* self_;
};

// The table of every XmlDocument: release, clone (a copy) and self.
[[nodiscard]] const ObjectMethods& xmlDocumentMethods() noexcept;

}  // namespace engine
