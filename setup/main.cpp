// Process entry of the setup program.
#include <windows.h>

#include <cstdlib>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"

namespace {

// The objects of the setup's record go in one hook at process exit.
void destroySetupObjects() {
  setup::SetupState& s = setup::state();
  if (s.hostWindow) s.hostWindow->header.methods->release(s.hostWindow);
  s.hostWindow = nullptr;
  s.hostWindowHandle = nullptr;
  s.driveLetters.clear();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  setup::state().hostWindow = engine::HostWindow::make();
  std::atexit(&destroySetupObjects);
  engine::startEngine();
  return setup::startSetup();
}
