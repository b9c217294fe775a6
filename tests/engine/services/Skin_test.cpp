#include "engine/services/Skin.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/services/PaintSupport.h"

using namespace engine;
using paint_support::Canvas;

namespace {

const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

}  // namespace

TEST(StateNameOf, HoverWinsOverPressedAndPressedOverFocused) {
  const struct {
    uint32_t state;
    const char* name;
  } cases[] = {
      {128 + 8, "highlight"}, {128, "highlight"}, {128 + 8 + 4, "highlight"}, {8 + 4, "down"}, {8, "down"},
      {4, "focus"},           {4 + 16, "focus"},  {0, "normal"},              {1, "normal"}, {16 + 32 + 64, "normal"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(stateNameOf(c.state)), c.name) << "state " << c.state;
}

TEST(DrawSkinEntry, WithoutThemeOrEntryReportsFalseAndDrawsNothing) {
  Canvas canvas(40, 30);
  // No theme, and (in this executable) no helper library to look entries up in.
  EXPECT_FALSE(drawSkinEntry(0, "SysButton.Close", canvas.graphics(), {0, 0, 33, 26}, "normal"));
  EXPECT_FALSE(drawSkinImage(0, "Button", canvas.graphics(), {0, 0, 40, 30}, 128, "gird", 1));
  EXPECT_FALSE(drawSkinEntry(1, "NoSuchElement", canvas.graphics(), {0, 0, 40, 30}, "normal", "gird", 3));
  EXPECT_EQ(canvas.maxAlpha(), 0u);
}
