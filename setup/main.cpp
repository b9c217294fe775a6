// Process entry of the setup program.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/services/DllSearch.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "setup/Wizard.h"

namespace {

#ifdef TAMILO_FOLDER_CHOOSER_SEAM
// Only in the end-to-end tests' build of the program: the shell's folder
// dialog cannot be driven under the test system, so the folders come from
// the environment (the install folder for the dialog opened at C:\, the game
// folder for the one opened at D:\), in UTF-16 as the dialog gives it, and
// go through the same conversion for storing. A variable that is not set
// reads as a cancelled dialog.
std::wstring folderFromEnvironment(const char*, const char* initialSelection) noexcept {
  const wchar_t* name = initialSelection[0] == 'C' ? L"TAMILO_TEST_INSTALL_DIR" : L"TAMILO_TEST_GAME_DIR";
  wchar_t value[512] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, 512);
  if (n == 0 || n >= 512) return {};
  return std::wstring(value, n);
}
#endif

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  engine::restrictDllSearch();
  setup::state().hostWindow = engine::HostWindow::make();
  // The objects of the setup's record go in one hook at process exit.
  std::atexit([] { setup::destroySetupObjects(); });
  engine::startEngine();
#ifdef TAMILO_FOLDER_CHOOSER_SEAM
  setup::setFolderChooser(&folderFromEnvironment);
#endif
  return setup::startSetup();
}
