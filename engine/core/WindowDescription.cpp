/*
 * Builds a host window and its controls from an XML description, or adds controls to a window that
 * already exists. For a new window, the root element's attributes first create the host window,
 * then attach theme, picture and other options, and last set the background offset. Only then are
 * the nested elements walked recursively, since each control is created with the attached window's
 * handle and reference. Adding controls skips the window steps and does not apply the root's
 * attributes. Text and file input differ only in how the document is loaded.
 */
#include "engine/core/WindowDescription.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Control.h"
#include "engine/core/ControlAttributes.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/services/AttributeValues.h"
#include "engine/services/Bytes.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"
#include "engine/services/ResourceReference.h"
#include "engine/services/TextConvert.h"

namespace engine {
namespace {

namespace values = attribute_values;

// The root element's attributes, looked up by name.
class WindowAttributes {
 public:
  // Fills two parallel lists: the value of names_[i] is values_[i].
  explicit WindowAttributes(IDispatch* root) noexcept { XmlDocument::attributesOf(root, names_, values_); }

  // The match is exact, including case, and the first one wins. The pointer refers into values_,
  // so it must not outlive this object.
  [[nodiscard]] const std::string* find(std::string_view name) const noexcept {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return &values_[i];
    }
    return nullptr;
  }
  // The fallback stands in only for a missing attribute; one that is present but empty still goes
  // through values::integer.
  [[nodiscard]] int number(std::string_view name, int absent) const noexcept {
    const std::string* value = find(name);
    return value ? values::integer(*value) : absent;
  }
  // Keeps a missing attribute apart from one set to 0.
  [[nodiscard]] std::optional<int> numberIfPresent(std::string_view name) const noexcept {
    const std::string* value = find(name);
    if (!value) return std::nullopt;
    return values::integer(*value);
  }
  [[nodiscard]] std::string text(std::string_view name) const noexcept {
    const std::string* value = find(name);
    return value ? *value : std::string();
  }
  // The bytes of a resource reference; empty when absent or unresolved.
  [[nodiscard]] Bytes bytes(std::string_view name) const noexcept {
    const std::string* value = find(name);
    if (!value) return {};
    // What this call returns is used as the loader that resolves the reference.
    const auto loader = reinterpret_cast<ResourceLoader>(helper::call(helper::Ordinal::SetResourceLoader, {-1}));
    const std::vector<uint8_t> resolved = resolveReference(*value, loader);
    return Bytes(resolved.data(), resolved.size());
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

// Four comma-separated integers, else the zero rectangle.
RectF gridOf(const std::string& text) noexcept {
  const auto parts = values::split(text, ",");
  // "5,5,5" has three parts and so gives the zero rectangle.
  if (parts.size() != 4) return {};
  return rectFromInts(values::integer(parts[0]), values::integer(parts[1]), values::integer(parts[2]),
                      values::integer(parts[3]));
}

std::string upperAscii(std::string text) {
  // Byte-wise like the class registry, which upper-cases names the same way.
  CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Makes the control of one element; its reference, 0 when none was made.
ControlRef createElementControl(HostWindow& window, IDispatch* element, ControlRef parent) noexcept {
  std::vector<std::string> names;
  std::vector<std::string> valueTexts;
  XmlDocument::attributesOf(element, names, valueTexts);
  std::string joinedNames;
  std::string joinedValues;
  std::string className;
  // Flattens the attributes into two strings in the same order, as createFromAttributes expects
  // them: names "objtype,width" go with values "Button,!,80". The longer separator lets a value
  // contain plain commas, as "5,5,5,5" does. The first objtype that is not empty names the class,
  // and it stays in both lists.
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) {
      joinedNames += ',';
      joinedValues += ",!,";
    }
    joinedNames += names[i];
    joinedValues += valueTexts[i];
    if (className.empty() && sameNameIgnoringCase(names[i], "objtype")) className = valueTexts[i];
  }
  if (className.empty()) return 0;

  intptr_t type = 0;
  const ControlRef ref = helper::createObject(upperAscii(className).c_str(), &type);
  Control* control = Control::fromRef(ref);
  if (!control) return 0;
  const auto create = control->methods().createFromAttributes;
  if (!create || !create(ref, window.hwnd, window.ref, parent, static_cast<int>(type), joinedNames.c_str(),
                         joinedValues.c_str(), className.c_str())) {
    // The object already exists at this point, so a failed creation has to destroy it here.
    helper::destroyObject(ref);
    return 0;
  }
  return ref;
}

}  // namespace

int createControlsFromNode(HostWindow& window, IDispatch* node, ControlRef parent, int depth, int maxDepth) noexcept {
  // Bounds the recursion: the node's own children are handled at depth 0, and nothing is made once
  // maxDepth is reached.
  if (depth >= maxDepth) return 0;
  // Counts controls at every level below the node: two elements, one of them with a child, give 3
  // when all are made.
  int made = 0;
  for (const DispatchPtr& element : XmlDocument::elementChildren(node)) {
    const ControlRef control = createElementControl(window, element, parent);
    if (control) ++made;
    // The children of an element that made no control go directly into the window.
    made += createControlsFromNode(window, element, control, depth + 1, maxDepth);
  }
  return made;
}

namespace {

HWND buildWindow(HostWindow& window, const XmlDocument& document, HWND parent) noexcept {
  const DispatchPtr root = document.rootElement();
  if (!root) return nullptr;
  const WindowAttributes a(root);

  HostWindowOptions host;
  host.parent = parent;
  host.ownedStyle = true;
  host.title = a.text("title");
  host.size = SIZE{a.number("width", 0), a.number("height", 0)};
  host.sizeBox = a.number("sizebox", 1) != 0;
  host.showInTaskbar = a.number("popup", 0) == 0;
  // The class has to be registered before createHostWindow asks for it by name.
  if (const std::string* className = a.find("classname")) {
    HostClassOptions classOptions;
    classOptions.className = toWideString(*className);
    registerHostClass(classOptions);
    host.className = *className;
  }
  const HWND hwnd = createHostWindow(host);
  if (!hwnd) return nullptr;

  // These stay in named locals because the options hold pointers obtained from them, which
  // attachWindow still has to read.
  const Bytes theme = a.bytes("theme");
  const Bytes password = a.bytes("themepassword");
  const Bytes background = a.bytes("background");
  AttachOptions attach;
  attach.themePackage = theme.empty() ? nullptr : theme.helperData();
  attach.themePassword = password.empty() ? nullptr : password.helperData();
  attach.backgroundPicture = background.empty() ? nullptr : loadImageFromBytes(background);  // the window takes it
  // Set only when the attribute exists, so the -1 here is never used; otherwise the default of
  // AttachOptions stands.
  if (a.find("crbackground")) attach.backgroundColor = static_cast<uint32_t>(a.number("crbackground", -1));
  attach.captionButtons = static_cast<uint32_t>(a.number("captionbtn", 1024));
  attach.alpha = a.number("alp", -1);
  attach.fillType = a.number("filltype", 0);
  // The attribute is looked up as "gird". Leaving it out keeps the default grid, while a malformed
  // value sets the zero rectangle.
  if (const std::string* grid = a.find("gird")) attach.grid = gridOf(*grid);
  attach.blurBehind = a.number("aero", 1);
  attach.cornerDiameter = a.number("rectround", -1);
  if (!window.attachWindow(hwnd, attach)) {
    // The window was created above, so it is destroyed again and the caller gets null.
    DestroyWindow(hwnd);
    return nullptr;
  }
  const std::optional<int> offsetX = a.numberIfPresent("offsetx");
  const std::optional<int> offsetY = a.numberIfPresent("offsety");
  // Either offset may be given alone: with only offsetx="10", y keeps the window's present value.
  // With neither, the offset is not touched.
  if (offsetX || offsetY) {
    window.setBackgroundOffset(offsetX.value_or(window.backgroundOffset.x), offsetY.value_or(window.backgroundOffset.y));
  }

  // The number of controls made is not checked, so a window without any still counts as built.
  createControlsFromNode(window, root, 0, 0);
  return hwnd;
}

void buildControls(HostWindow& window, const XmlDocument& document) noexcept {
  const DispatchPtr root = document.rootElement();
  // The root itself becomes no control, only the elements below it. Without a window handle
  // nothing is made.
  if (root && window.hwnd) createControlsFromNode(window, root, 0, 0);
}

}  // namespace

HWND loadWindowFromDescription(HostWindow& window, std::string_view xml, HWND parent) noexcept {
  XmlDocument document;
  return document.loadText(xml) ? buildWindow(window, document, parent) : nullptr;
}

HWND loadWindowFromDescriptionFile(HostWindow& window, const char* path, HWND parent) noexcept {
  XmlDocument document;
  return document.loadFile(path) ? buildWindow(window, document, parent) : nullptr;
}

int loadControlsFromDescription(HostWindow& window, std::string_view xml) noexcept {
  XmlDocument document;
  if (!document.loadText(xml)) return 0;
  buildControls(window, document);
  // 1 means the XML was loaded, not that any control was made.
  return 1;
}

int loadControlsFromDescriptionFile(HostWindow& window, const char* path) noexcept {
  XmlDocument document;
  if (!document.loadFile(path)) return 0;
  buildControls(window, document);
  return 1;
}

HWND HostWindow::createFromDescription(const char* xml, HWND parent) noexcept {
  // Null is caught before the conversion to string_view, which would read through the pointer to
  // find the length.
  return xml ? loadWindowFromDescription(*this, xml, parent) : nullptr;
}

int HostWindow::addFromDescription(const char* xml) noexcept {
  return xml ? loadControlsFromDescription(*this, xml) : 0;
}

}  // namespace engine
