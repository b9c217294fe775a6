/*
 * Runs a table of XML texts through the problem finder and compares the line, the column and a
 * piece of the reason. A text reported as faulty also goes to XmlDocument, which must refuse it
 * too.
 */
#include "engine/services/XmlCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/services/XmlDocument.h"

using namespace engine;

TEST(XmlCheck, FindsWhereATextGoesWrong) {
  const struct {
    const char* text;
    int line, column;  // 0: no problem
    const char* reasonPart;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<ui>\n  <a x=\"1\"/>\n</ui>", 0, 0, ""},
      {"<ui a='1' b=\"&lt;&#65;&#x41;\"><!-- c --><![CDATA[<>&]]>t &amp; u</ui>", 0, 0, ""},
      {"<ui>\n  <a>\n</ui>", 3, 1, "</a> was expected"},
      {"<ui>\n  <a x=1/>\n</ui>", 2, 8, "needs quotes"},
      {"<ui>\n<a x=\"1\" x=\"2\"/></ui>", 2, 10, "given twice"},
      {"<ui>\n  <a x=\"1\"y=\"2\"/></ui>", 2, 11, "blank"},
      {"<ui>1 < 2</ui>", 1, 7, "&lt;"},
      {"<ui>a & b</ui>", 1, 7, "&amp;"},
      {"<ui>&nbsp;</ui>", 1, 5, "unknown entity"},
      {"<ui><!-- open</ui>", 1, 5, "comment"},
      {"<ui/><second/>", 1, 6, "second root"},
      {"<ui></ui>\ntext", 2, 1, "outside the root"},
      {"<ui>\n<a>", 2, 4, "<a> is not closed"},
      {"</ui>", 1, 1, "closes nothing"},
      {"", 1, 1, "no root"},
      {"<ui a=\"1>", 1, 5, "not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto problem = findXmlProblem(c.text);
    if (!c.line) {
      // The reason is read only when the expectation fails, that is, when there is a problem to
      // read it from.
      EXPECT_FALSE(problem.has_value()) << problem->reason;
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->line, c.line);
    EXPECT_EQ(problem->column, c.column);
    EXPECT_NE(problem->reason.find(c.reasonPart), std::string::npos) << problem->reason;
    XmlDocument doc;
    EXPECT_FALSE(doc.loadText(c.text)) << "the XML object refuses it too";
  }
}
