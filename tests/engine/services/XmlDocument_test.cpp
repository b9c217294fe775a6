/*
 * Exercises a DOM wrapper that finds its nodes by path strings: loading, reading, editing, saving,
 * and the method table that copies and releases documents. A test first loads a text or creates a
 * root, then names nodes by steps that are 1-based ordinals ("@2") or element names, and reads the
 * outcome back. Failed calls answer with false, 0, empty text or a null node. Copies share one DOM
 * object, so an edit through one shows in the other until one of them creates a new document.
 */
#include "engine/services/XmlDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/services/TextConvert.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using testing_support::ansi936;

namespace {

// Indented like a hand-written description: the parser drops the blanks.
const char* const kSample =
    "<?xml version=\"1.0\"?>\r\n"
    "<ui width=\"300\" height=\"200\">\r\n"
    "  <a objtype=\"Label\" Rect=\"1,2,3,4\" ID=\"7\">first</a>\r\n"
    "  <b objtype=\"Button\"><c/><d/></b>\r\n"
    "</ui>";

std::string tempFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns a folder that ends in a backslash, so the name follows directly.
  return std::string(folder) + name;
}

// Asks the DOM node itself, so these checks do not lean on the name methods of XmlDocument.
std::string nameOf(const DispatchPtr& node) { return toAnsiString(getProperty(node, L"nodeName").toText()); }

}  // namespace

TEST(XmlDocument, PathsSelectNodes) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText(kSample));
  // "@1/@2/@2" goes to ui, to its second child b, then to b's second child d. A leading slash
  // starts at the root element instead of above it, which is why "/@2" is b. The XML declaration
  // takes up no ordinal, and blanks around a path are ignored.
  const struct {
    const char* path;
    const char* name;  // nullptr: no node
  } cases[] = {
      {"@1", "ui"},        {"  @1  ", "ui"},    {"/", "ui"},          {"/@2", "b"},          {"@1/@1", "a"},   {"@1/@2", "b"},
      {"@1/@2/@2", "d"},   {"@1/b", "b"},       {"@1/b/c", "c"},      {"ui", "ui"},     {"ui/b/d", "d"},
      {"@1/@3", nullptr},  {"@1/zz", nullptr},  {"@9", nullptr},      {"@1/@x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const DispatchPtr node = doc.findNode(c.path);
    if (!c.name) {
      EXPECT_EQ(node.get(), nullptr);
    } else {
      EXPECT_EQ(nameOf(node), c.name);
    }
  }
}

TEST(XmlDocument, OrdinalSkipsATextNodeInMixedContent) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText("<?xml version=\"1.0\"?><r>words<x/><y/></r>"));
  EXPECT_EQ(nameOf(doc.findNode("@1/@1")), "x");  // child 0 is "#text": child 1 is taken
  EXPECT_EQ(nameOf(doc.findNode("@1/@2")), "x");  // child 1 is not text: taken as it is
}

TEST(XmlDocument, ReadsAttributesValuesAndChildren) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText(kSample));
  std::vector<std::string> names, values;
  ASSERT_EQ(doc.getAttributes("@1/@1", names, values), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"objtype", "Rect", "ID"}));
  EXPECT_EQ(values, (std::vector<std::string>{"Label", "1,2,3,4", "7"}));
  EXPECT_EQ(doc.attributeCount("@1"), 2);

  std::string value;
  EXPECT_TRUE(doc.getAttribute("@1", "width", value));
  EXPECT_EQ(value, "300");
  // The attribute's name may be a 1-based ordinal as well: the second one, after objtype, is Rect.
  EXPECT_TRUE(doc.getAttribute("@1/@1", "@2", value));
  EXPECT_EQ(value, "1,2,3,4");
  EXPECT_FALSE(doc.getAttribute("@1", "missing", value));
  // A failed read clears the caller's string, which still held "1,2,3,4" from the read before.
  EXPECT_EQ(value, "");
  EXPECT_FALSE(doc.getAttribute("@1/@9", "width", value));

  EXPECT_EQ(doc.nodeValue("@1/@1"), "first");
  // Starts at -1 so that the 2 can only have come from the call.
  int count = -1;
  EXPECT_EQ(doc.childCount("@1/@2", &count), 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(doc.childCount("@1/@9"), 0);
  std::vector<std::string> children;
  EXPECT_EQ(doc.childNames("@1", children), 2);
  EXPECT_EQ(children, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(doc.rootName(), "ui");
  EXPECT_EQ(doc.parentName(doc.findNode("@1/@2/@1")), "b");
  EXPECT_EQ(nameOf(doc.parentNode("@1/@1")), "ui");
  EXPECT_EQ(nameOf(doc.rootElement()), "ui");
}

TEST(XmlDocument, CreateNewMakesAnEmptyRoot) {
  XmlDocument doc;
  ASSERT_TRUE(doc.createNew("ui"));
  EXPECT_EQ(doc.rootName(), "ui");
  EXPECT_EQ(doc.childCount("@1"), 0);
  EXPECT_NE(doc.xml().find("<ui/>"), std::string::npos) << doc.xml();
}

TEST(XmlDocument, EditsTheTree) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText(kSample));
  std::string value;

  EXPECT_TRUE(doc.setAttributeText("@1", "width", "640"));
  EXPECT_TRUE(doc.getAttribute("@1", "width", value));
  EXPECT_EQ(value, "640");
  EXPECT_FALSE(doc.setAttributeText("@1", "missing", "1"));  // only existing attributes

  // Unlike setAttributeText, this call adds an attribute the node does not have yet.
  doc.setAttribute("@1", "title", ansi936("标题").c_str());
  EXPECT_TRUE(doc.getAttribute("@1", "title", value));
  EXPECT_EQ(value, ansi936("标题"));
  EXPECT_TRUE(doc.removeAttribute("@1", "title"));
  EXPECT_FALSE(doc.getAttribute("@1", "title", value));

  EXPECT_TRUE(doc.setNodeValue("@1/@1", "second"));
  EXPECT_EQ(doc.nodeValue("@1/@1"), "second");

  EXPECT_TRUE(doc.addNode("@1", "e", "plain", false));
  EXPECT_EQ(doc.nodeValue("@1/e"), "plain");
  // The last argument asks for a CDATA section, which lets "<" and "&" stand unescaped in the
  // saved text; nodeValue gives the same text without the markers.
  EXPECT_TRUE(doc.addNode("@1", "f", "<raw & text>", true));
  EXPECT_EQ(doc.nodeValue("@1/f"), "<raw & text>");
  EXPECT_NE(doc.xml().find("<![CDATA[<raw & text>]]>"), std::string::npos);
  EXPECT_FALSE(doc.addNode("@1/@9", "g", "x", false));

  // A DOM node's name is read-only, so the rest has to survive the renaming: place among the
  // children, text and attributes are each looked at again.
  EXPECT_TRUE(doc.renameNode("@1/@1", "renamed"));
  EXPECT_EQ(nameOf(doc.findNode("@1/@1")), "renamed");
  EXPECT_EQ(doc.nodeValue("@1/@1"), "second");
  EXPECT_TRUE(doc.getAttribute("@1/@1", "Rect", value));
  EXPECT_EQ(value, "1,2,3,4");

  EXPECT_TRUE(doc.removeNode("@1/b"));
  EXPECT_EQ(doc.findNode("@1/b").get(), nullptr);
  EXPECT_FALSE(doc.removeNode("@1/b"));

  const DispatchPtr copy = doc.cloneNode(doc.findNode("@1/@1"));
  EXPECT_EQ(nameOf(copy), "renamed");
  // The source node holds the text "second", so a deep copy would have one child here.
  EXPECT_EQ(getProperty(getProperty(copy, L"childNodes").toObject(), L"length").toInt(), 0);  // shallow
}

TEST(XmlDocument, SavesAndLoadsFiles) {
  const std::string path = tempFile("xmldoc-save.xml");
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText(kSample));
  ASSERT_TRUE(doc.saveFile(path.c_str()));

  XmlDocument again;
  ASSERT_TRUE(again.loadFile(path.c_str()));
  EXPECT_EQ(again.childCount("@1"), 2);
  EXPECT_NE(again.url(), "");
  // Without a path the document goes back to the URL it was loaded from.
  EXPECT_TRUE(again.saveFile(nullptr)) << again.url();  // back where it came from
  std::remove(path.c_str());
  // The failed load must also drop the tree loaded earlier, or the caller would go on with old
  // content.
  EXPECT_FALSE(again.loadFile(path.c_str()));
  EXPECT_FALSE(again.loaded());
}

TEST(XmlDocument, SavingWithoutAPlaceTellsTheUser) {
  // Static, because a lambda without captures, which is what turns into a plain function pointer,
  // can still reach it.
  static std::string shown;
  const XmlNoticeRoutine old = setXmlNoticeRoutine([](const char* text) noexcept { shown = text; });
  XmlDocument doc;
  ASSERT_TRUE(doc.createNew("ui"));
  // A document made by createNew was not loaded from anywhere, so a null path leaves no place to
  // save to.
  EXPECT_FALSE(doc.saveFile(nullptr));
  EXPECT_EQ(shown, ansi936("导出到文件() 命令需要提供在保存的文件位置"));
  // The routine outlives this test, so the earlier one is put back for those that follow.
  setXmlNoticeRoutine(old);
}

TEST(XmlDocument, BadTextLoadsNothing) {
  // Empty, unclosed, wrongly closed, without markup, without a root, and with an attribute given
  // twice. After the refusal the readers must still answer, with nothing.
  const char* const cases[] = {"", "<a>", "<a></b>", "plain text", "<?xml version=\"1.0\"?>", "<a x='1' x='2'/>"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    XmlDocument doc;
    EXPECT_FALSE(doc.loadText(text));
    EXPECT_FALSE(doc.loaded());
    EXPECT_EQ(doc.findNode("@1").get(), nullptr);
    EXPECT_EQ(doc.childCount("@1"), 0);
    EXPECT_EQ(doc.rootName(), "");
  }
}

TEST(XmlDocument, TableEntriesReleaseCopyAndName) {
  // Objects from make(), clone and copy() are given back through the table's release entry, once
  // each.
  XmlDocument* doc = XmlDocument::make();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->loadText(kSample));
  const ObjectMethods& table = *doc->header().methods;
  EXPECT_EQ(&table, &xmlDocumentMethods());

  // The reference is the address of a field holding the document's address.
  const intptr_t ref = table.self(doc);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(ref, doc->reference());
  EXPECT_EQ(*reinterpret_cast<XmlDocument* const*>(ref), doc);
  EXPECT_EQ(XmlDocument::fromReference(ref), doc);
  EXPECT_EQ(XmlDocument::fromReference(0), nullptr);

  // A copy is a second document over the same DOM object.
  const intptr_t copyRef = table.clone(doc);
  XmlDocument* copy = XmlDocument::fromReference(copyRef);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, doc);
  EXPECT_EQ(copy->header().methods, &table);
  EXPECT_EQ(copy->domObject().get(), doc->domObject().get());
  doc->setAttribute("@1", "title", "shared");
  std::string value;
  EXPECT_TRUE(copy->getAttribute("@1", "title", value));
  EXPECT_EQ(value, "shared");

  // Releasing one leaves the other whole; loading one gives it its own DOM.
  table.release(doc);
  EXPECT_EQ(copy->childCount("@1"), 2);
  EXPECT_TRUE(copy->getAttribute("@1", "title", value));
  // This third document shares the DOM of `copy` until createNew gives it one of its own, so the
  // root of `copy` stays "ui".
  XmlDocument* second = copy->copy();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->createNew("other"));
  EXPECT_EQ(second->rootName(), "other");
  EXPECT_EQ(copy->rootName(), "ui");
  table.release(second);

  // A copy of an empty document is empty.
  XmlDocument* empty = XmlDocument::make();
  ASSERT_NE(empty, nullptr);
  XmlDocument* emptyCopy = XmlDocument::fromReference(table.clone(empty));
  ASSERT_NE(emptyCopy, nullptr);
  EXPECT_FALSE(emptyCopy->loaded());
  table.release(emptyCopy);
  table.release(empty);
  table.release(copy);
}
