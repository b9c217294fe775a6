// The helper library as the program uses it: mapped from the program's own
// image, then reached by ordinal through the engine.
#include <gtest/gtest.h>

#include "engine/core/EngineStartup.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/MemoryModule.h"
#include "resources/ResourceIds.h"
#include "setup/Startup.h"

namespace {

TEST(HelperFromImage, IsMappedFromMemoryAndAnswersByOrdinal) {
  engine::startEngine();
  void* module = setup::loadHelperLibrary();
  ASSERT_TRUE(module);
  EXPECT_TRUE(engine::isLiveMemoryModule(module));
  EXPECT_EQ(GetModuleHandleW(L"vavez.dll"), nullptr) << "never loaded from a file";

  engine::InitEngineOptions init;
  init.helperModule = module;
  init.helperFromMemory = true;
  init.themePackage = setup::embeddedResource(IDR_THEME);
  ASSERT_TRUE(init.themePackage.size > 26);
  engine::initEngine(init);
  EXPECT_EQ(engine::globals().helperModule, module);
  EXPECT_EQ(engine::globals().helperFromMemory, 1);
  // The built-in theme answers through the library loaded from memory.
  ASSERT_NE(engine::globals().theme, 0);
  int32_t rect[4] = {};
  int32_t index = 0;
  EXPECT_TRUE(engine::helper::getThemeRect(engine::globals().theme,
                                           engine::textToAtom("SysShadow.HostWnd_margin_rect"), "SysShadow.HostWnd",
                                           "margin", rect, &index));
  EXPECT_EQ(rect[0], 15);
  EXPECT_EQ(rect[3], -23);

  void* table = engine::helper::createHashTable(12);
  ASSERT_TRUE(table);
  engine::helper::hashTableSet(table, 20108, 77);
  EXPECT_EQ(engine::helper::hashTableGet(table, 20108), 77);
  engine::helper::destroyHashTable(table);

  EXPECT_NE(engine::freeMemoryModule(module), 0);
  // Once freed, the library is never called into again, and a second free
  // (the close button and the end of start-up both free it) does nothing.
  EXPECT_EQ(engine::helper::createHashTable(12), nullptr);
  EXPECT_EQ(engine::freeMemoryModule(module), 0);
}

}  // namespace
