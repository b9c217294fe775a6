// Windows and controls built from window descriptions, in real windows.
#include "engine/core/WindowDescription.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "engine/controls/ControlClasses.h"
#include "engine/controls/Label.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using testing_support::ansi936;

namespace {

class DescriptionEnvironment : public controls_test::ControlsEnvironment {
 public:
  // Runs once before all tests. Host windows need their window class, and objtype values need the
  // control classes, before the first description is loaded.
  void SetUp() override {
    controls_test::ControlsEnvironment::SetUp();
    registerHostClass();
    installControlClasses();
    registerControlClasses();
  }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DescriptionEnvironment);

// A window made from a description, destroyed with its object at the end.
struct DescribedWindow {
  // The member initializer makes the host before the constructor body loads the description into
  // it. A refused description leaves hwnd null, which the tests check, while the host still
  // exists.
  HostWindow* host = HostWindow::make();
  HWND hwnd = nullptr;

  explicit DescribedWindow(const std::string& xml) { hwnd = host ? loadWindowFromDescription(*host, xml, nullptr) : nullptr; }
  // The window goes first, while its host object is alive; IsWindow skips a window that is already
  // gone. The host is released even when no window was made.
  ~DescribedWindow() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    if (host) host->header.methods->release(host);
  }
};

// The controls of a window (or under a control) in child-list order, the
// window's own caption buttons left out.
// The described controls among a window's children: the caption's buttons,
// and its icon and title where the controls layer makes them (as it does when
// another file's tests share the process), are the window's own.
std::vector<Control*> childrenOf(ControlRef first) {
  std::vector<Control*> out;
  // Follows the sibling refs until one no longer leads to a control, so the result keeps the order
  // in which the window holds them.
  for (Control* c = Control::fromRef(first); c; c = Control::fromRef(c->nextSibling)) {
    const HostWindow* host = c->hostWindow();
    // Icon and title are recognised by ref, because their type number alone would not tell them
    // from described controls; the caption buttons have a type of their own.
    const bool caption = host && (c->ref == host->iconControl || c->ref == host->titleControl);
    if (c->typeNumber != number(TypeNumber::SysButton) && !caption) out.push_back(c);
  }
  return out;
}

// Both parts go in as raw text, so callers write the quotes themselves and can pass broken markup
// on purpose.
std::string xmlOf(const std::string& root, const std::string& body) {
  return "<?xml version=\"1.0\"?>\r\n<ui " + root + ">\r\n" + body + "</ui>";
}

// A 1 x 1 24-bit bitmap file as a byte-list reference.
std::string bitmapReference() {
  const int bytes[] = {66, 77, 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24,
                       0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
  std::string text = "{";
  // Each number is followed by a dot, and the last dot then becomes the closing brace: 66 and 77
  // alone would give {66.77}.
  for (int b : bytes) text += std::to_string(b) + ".";
  text.back() = '}';
  return text;
}

}  // namespace

TEST(WindowDescription, BackgroundIsAResourceReference) {
  const DescribedWindow with(xmlOf("width=\"50\" height=\"40\" background=\"" + bitmapReference() + "\"", ""));
  ASSERT_NE(with.hwnd, nullptr);
  EXPECT_NE(with.host->backgroundPicture, nullptr);
  // A picture that cannot be loaded costs only the picture: the window is still made.
  const DescribedWindow without(xmlOf("width=\"50\" height=\"40\" background=\"@FILE:c:\\no\\such.png\"", ""));
  ASSERT_NE(without.hwnd, nullptr);
  EXPECT_EQ(without.host->backgroundPicture, nullptr);
}

TEST(WindowDescription, RootAttributesShapeTheWindow) {
  // The title is given in code page 936 bytes and read back as wide text, so this also covers the
  // conversion.
  const DescribedWindow w(xmlOf(
      "width=\"320\" height=\"240\" title=\"" + ansi936("描述窗口") +
          "\" sizebox=\"0\" popup=\"1\" alp=\"200\" rectround=\"6\" gird=\"1,2,3,4\" offsetx=\"5\" crbackground=\"255\"",
      ""));
  ASSERT_NE(w.hwnd, nullptr);
  EXPECT_EQ(HostWindow::fromWindow(w.hwnd), w.host);
  RECT r{};
  GetWindowRect(w.hwnd, &r);
  // GetWindowRect measures the whole window, so width and height in a description include the
  // frame.
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 240);
  wchar_t title[64] = {};
  GetWindowTextW(w.hwnd, title, 64);
  EXPECT_STREQ(title, L"描述窗口");
  EXPECT_EQ(w.host->layeredAlpha, 200);
  EXPECT_EQ(w.host->cornerDiameter, 6);
  EXPECT_EQ(w.host->sizeBox, 0);
  EXPECT_EQ(w.host->backgroundColor, 255u);
  // The four numbers of gird fill X, Y, Width and Height in that order; the first and last are
  // enough to show it.
  EXPECT_EQ(w.host->backgroundGrid.X, 1.0f);
  EXPECT_EQ(w.host->backgroundGrid.Height, 4.0f);
  EXPECT_EQ(w.host->backgroundOffset.x, 5);
  // Each offset stands alone: giving offsetx leaves y at its default of 0.
  EXPECT_EQ(w.host->backgroundOffset.y, 0);
  EXPECT_FALSE(GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "a popup stays out of the taskbar";
}

TEST(WindowDescription, AbsentAttributesTakeTheirDefaults) {
  // A gird counts only with exactly four numbers: three or five leave the grid at 0, while 0,0,9,9
  // gives width 9. A width that is no number reads as 0 and does not stop the window from being
  // made.
  const struct {
    const char* root;
    int width, height;  // -1: the system's smallest frame
    float gridWidth;
    int sizeBox;
  } cases[] = {
      {"", -1, -1, 0, 1},
      {"sizebox=\"0\"", 0, 0, 0, 0},
      {"width=\"50\" height=\"40\" gird=\"1,2,3\"", 50, 40, 0, 1},
      {"width=\"50\" height=\"40\" gird=\"1,2,3,4,5\"", 50, 40, 0, 1},
      {"width=\"x\" height=\"40\" gird=\"0,0,9,9\" sizebox=\"0\"", 0, 40, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    const DescribedWindow w(xmlOf(c.root, ""));
    ASSERT_NE(w.hwnd, nullptr);
    RECT r{};
    GetWindowRect(w.hwnd, &r);
    // The smallest frame depends on the system's settings, so the first case gets no exact size,
    // only the upper bound below.
    if (c.width >= 0) {
      EXPECT_EQ(r.right - r.left, c.width);
      EXPECT_EQ(r.bottom - r.top, c.height);
    }
    // 50 is the largest width in the table, so this matters for the case without one: a system
    // default size would be far wider than two frame edges plus 50.
    EXPECT_LE(r.right - r.left, 2 * GetSystemMetrics(SM_CXSIZEFRAME) + 50);
    EXPECT_EQ(w.host->backgroundGrid.Width, c.gridWidth);
    EXPECT_EQ(w.host->layeredAlpha, -1);
    EXPECT_EQ(w.host->sizeBox, c.sizeBox);
    EXPECT_EQ(w.host->backgroundOffset.x, 0);
  }
}

TEST(WindowDescription, ElementsBecomeControlsAndNestedOnesTheirChildren) {
  // The class comes from objtype and not from the tag, and the attribute name may be in capitals,
  // as in the last element. No control comes from the unknown class (ID 4), the element without
  // objtype (6) or the one without Rect (7), which leaves 1, 5 and 8 at the top.
  const DescribedWindow w(xmlOf("width=\"300\" height=\"200\"",
                                "<a objtype=\"GroupBox\" Rect=\"10,10,200,150\" ID=\"1\" Text=\"g\">\r\n"
                                "  <b objtype=\"label\" Rect=\"5,20,80,20\" ID=\"2\" Text=\"inner\"/>\r\n"
                                "  <!-- a comment is no control -->\r\n"
                                "  <c objtype=\"Edit\" Rect=\"5,50,80,20\" ID=\"3\"/>\r\n"
                                "</a>\r\n"
                                "<d objtype=\"NoSuchClass\" Rect=\"0,0,1,1\" ID=\"4\"><e objtype=\"Label\" "
                                "Rect=\"1,2,3,4\" ID=\"5\"/></d>\r\n"
                                "<f Rect=\"0,0,1,1\" ID=\"6\"/>\r\n"
                                "<g objtype=\"Label\" ID=\"7\"/>\r\n"
                                "<h OBJTYPE=\"Button\" Rect=\"220,10,60,24\" ID=\"8\"/>\r\n"));
  ASSERT_NE(w.hwnd, nullptr);
  const std::vector<Control*> top = childrenOf(w.host->firstChild);
  ASSERT_EQ(top.size(), 3u);  // the group box, the orphaned label, the button
  EXPECT_EQ(top[0]->id, 1);
  // The class name is kept in capitals, however the description spells it.
  EXPECT_STREQ(top[0]->classNameText.get(), "GROUPBOX");
  EXPECT_EQ(top[1]->id, 5) << "the child of an unknown class goes directly into the window";
  // A parent of 0 marks a control that sits directly in the window.
  EXPECT_EQ(top[1]->parent, 0);
  EXPECT_EQ(top[2]->id, 8);
  const std::vector<Control*> inner = childrenOf(top[0]->firstChild);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0]->id, 2);
  EXPECT_EQ(inner[1]->id, 3);
  // Rect is relative to the parent: the label's own left of 5 is added to the group box's
  // position.
  EXPECT_EQ(inner[0]->absLeft, top[0]->absLeft + 5);
  EXPECT_STREQ(controlAs<Label>(inner[0]->ref)->text(std::nullopt), "inner");
}

TEST(WindowDescription, ControlsAreAddedToAnExistingWindow) {
  core_test::TestHost host;
  // The result says whether the description was taken, not how many controls it made: two labels
  // still give 1.
  EXPECT_EQ(host.host->addFromDescription(
                xmlOf("", "<a objtype=\"Label\" Rect=\"0,0,50,20\" ID=\"1\"/><b objtype=\"Label\" Rect=\"0,20,50,20\" "
                          "ID=\"2\"/>")
                    .c_str()),
            1);
  EXPECT_EQ(childrenOf(host.host->firstChild).size(), 2u);
  // No declaration: the root is still the root.
  EXPECT_EQ(host.host->addFromDescription("<ui><a objtype=\"Label\" Rect=\"0,40,50,20\" ID=\"3\"/></ui>"), 1);
  EXPECT_EQ(childrenOf(host.host->firstChild).size(), 3u);
  // The label is never closed, so the text is not well-formed and is refused as a whole; the count
  // of 3 below shows that no control was made from its readable start.
  EXPECT_EQ(host.host->addFromDescription("<ui><a objtype=\"Label\"></ui>"), 0);
  EXPECT_EQ(host.host->addFromDescription(nullptr), 0);
  EXPECT_EQ(childrenOf(host.host->firstChild).size(), 3u);
}

TEST(WindowDescription, BadDescriptionsGiveNoWindowAndNeverCrash) {
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "<a objtype=\"Page\" Rect=\"0,0,1,1\" ID=\"1\">";
  for (int i = 0; i < 3000; ++i) deep += "</a>";
  // Well-formed but huge: 20,000 attributes of no known meaning, then a Text of 1,048,576
  // characters. Size alone must not cost the window.
  std::string manyAttributes = "<ui><a objtype=\"Label\" Rect=\"0,0,9,9\" ID=\"1\"";
  for (int i = 0; i < 20000; ++i) manyAttributes += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  manyAttributes += " Text=\"" + std::string(1 << 20, 'x') + "\"/></ui>";
  const struct {
    std::string xml;
    bool window;
  } cases[] = {
      {"", false},
      {"<ui", false},
      {"<ui></wrong>", false},
      {"not xml at all", false},
      {"<ui width=\"10\" height=\"10\">" + deep + "</ui>", false},  // the parser refuses this depth
      {manyAttributes, true},
      {"<ui background=\"{" + std::string(2 << 20, '7') + "}\" theme=\"@FILE:c:\\no\\such.theme\"/>", true},
  };
  for (const auto& c : cases) {
    // Only the first 40 characters, because some of these texts run to megabytes and would flood
    // the output of a failure.
    SCOPED_TRACE(c.xml.substr(0, 40));
    // Made and destroyed within each turn, so the tear-down after a refused description is
    // exercised too.
    const DescribedWindow w(c.xml);
    EXPECT_EQ(w.hwnd != nullptr, c.window);
  }
}

TEST(WindowDescription, DepthOfBuildingIsBounded) {
  std::string nested;
  for (int i = 0; i < 10; ++i) nested += "<a objtype=\"Page\" Rect=\"0,0,50,50\" ID=\"" + std::to_string(i) + "\">";
  for (int i = 0; i < 10; ++i) nested += "</a>";
  // Parsed once and built from four times; building has to leave the document as it was for the
  // later cases to count correctly.
  XmlDocument doc;
  ASSERT_TRUE(doc.loadText("<ui>" + nested + "</ui>"));
  const DispatchPtr root = doc.rootElement();
  const struct {
    int maxDepth, made;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {kMaxDescriptionDepth, 10}};
  // The root element is not counted: its children are the first level. So 0 makes nothing, 4 makes
  // the outer four of the ten nested pages, and the engine's own limit has to let all ten through.
  for (const auto& c : cases) {
    // A fresh window for each case, so that controls of the case before do not mix in.
    core_test::TestHost host;
    EXPECT_EQ(createControlsFromNode(*host.host, root, 0, 0, c.maxDepth), c.made) << c.maxDepth;
  }
}

TEST(WindowDescription, MutatedDescriptionsNeverCrash) {
  const std::string real = xmlOf("width=\"200\" height=\"100\" gird=\"1,1,1,1\"",
                                 "<a objtype=\"GroupBox\" Rect=\"0,0,100,80\" ID=\"1\" Text=\"g\" BorderWidth=\"2\">"
                                 "<b objtype=\"Edit\" Rect=\"5,20,80,20\" ID=\"2\" MultiLine=\"1\" Text=\"x\"/>"
                                 "<c objtype=\"ScrollBar\" Rect=\"5,50,80,12\" ID=\"3\" Range=\"0,10\"/></a>"
                                 "<d objtype=\"Progress\" Rect=\"110,0,80,12\" ID=\"4\" Position=\"40\"/>"
                                 "<e objtype=\"ImageBox\" Rect=\"110,20,30,30\" ID=\"5\" Picture=\"{1,2,3}\"/>");
  // The fixed seed gives the same build the same mutations on every run, so a failure can be
  // repeated.
  std::mt19937 random(12345);
  const char alphabet[] = "<>/=\"',!{}.@ 0123456789-aZ";
  int loaded = 0;
  for (int round = 0; round < 10; ++round) {
    // Each window takes 200 texts, and the controls of those that load pile up in it; ten windows
    // make 2,000 texts, and each is torn down with whatever mixture it collected.
    core_test::TestHost host;
    for (int i = 0; i < 200; ++i) {
      std::string text = real;
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits; ++e) {
        // The text cannot become empty, which would make this a division by zero: up to four edits
        // remove at most 8 characters each, 32 in all, from a text of several hundred.
        const size_t at = random() % text.size();
        switch (random() % 3) {
          case 0:
            // The minus one leaves out the array's terminating zero, which would cut the text
            // short at c_str below.
            text[at] = alphabet[random() % (sizeof alphabet - 1)];
            break;
          case 1:
            text.erase(at, 1 + random() % 8);
            break;
          default:
            // Copies up to 15 characters from elsewhere in the text, which tends to double tags
            // and attributes. substr returns its own string, so the insertion does not shift its
            // source.
            text.insert(at, text.substr(random() % text.size(), random() % 16));
            break;
        }
      }
      loaded += host.host->addFromDescription(text.c_str());
    }
  }
  // If every mutation were refused by the parser, the code that builds controls would never have
  // run, and the test would show nothing about it.
  EXPECT_GT(loaded, 0) << "some mutations stay well-formed";
}
