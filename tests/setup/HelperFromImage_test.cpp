// The helper library as the program uses it: mapped from the program's own
// image, then reached by ordinal through the engine.
#include <gtest/gtest.h>

#include "engine/core/EngineStartup.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/MemoryModule.h"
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
  engine::initEngine(init);
  EXPECT_EQ(engine::globals().helperModule, module);
  EXPECT_EQ(engine::globals().helperFromMemory, 1);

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
