// Process entry of the setup program.
#include <windows.h>

#include <cstdlib>

#include "engine/core/EngineStartup.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"

namespace {

// The objects of the setup's record go in one hook at process exit.
void destroySetupObjects() {
  setup::SetupState& s = setup::state();
  s.hostWindowHandle = nullptr;
  s.driveLetters.clear();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  setup::state();
  std::atexit(&destroySetupObjects);
  engine::startEngine();
  return setup::startSetup();
}
