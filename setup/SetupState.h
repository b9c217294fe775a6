#pragma once
// The setup application's process-wide record, shared by the start-up, the
// wizard and the install job.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
struct HostWindow;
}  // namespace engine

namespace setup {

struct SetupState {
  std::vector<std::string> driveLetters;  // one letter per logical drive, as the system lists them
  std::string installDir;                 // parent folder of the client's folder "tamilo"
  std::string gameDir;                    // parent folder of the game library folder "tamilopc"
  HWND hostWindowHandle = nullptr;        // the wizard's top-level window
  engine::HostWindow* hostWindow = nullptr;  // the engine object driving it; made by the process entry
  std::string archiverPath;               // the written-out archiver, empty until found
  std::atomic<uint32_t> slideToken{0};    // the page slide that may still run
};

// The one record of the process; made by the process entry before start-up.
SetupState& state() noexcept;

}  // namespace setup
