#pragma once
// The setup application's process-wide record, shared by the start-up, the
// wizard and the install job.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ControlRef.h"

namespace engine {
struct HostWindow;
}  // namespace engine

namespace setup {

using engine::ControlRef;

// Positions in the control lists of SetupState.
enum WizardPage : int { kWelcomePage = 0, kCustomPage = 1, kProgressPage = 2, kFinishedPage = 3 };
enum WizardCheckBox : int { kAgreeBox = 0, kDesktopShortcutBox = 1, kAutostartBox = 2 };
enum WizardLink : int { kLicenceLink = 0, kCustomInstallLink = 1 };
enum WizardRoundButton : int { kQuickInstallButton = 0, kStartInstallButton = 1, kExperienceNowButton = 2 };
enum WizardLabel : int { kInstallCaption = 0, kGameCaption = 1, kProgressText = 2 };
enum WizardPicture : int { kWelcomeLogo = 0, kCustomLogo = 1, kProgressLogo = 2, kFinishPicture = 3 };
enum WizardFolder : int { kInstallFolder = 0, kGameFolder = 1 };

struct SetupState {
  std::vector<std::string> driveLetters;  // one letter per logical drive, as the system lists them
  std::string installDir;                 // parent folder of the client's folder "tamilo"
  std::string gameDir;                    // parent folder of the game library folder "tamilopc"
  HWND hostWindowHandle = nullptr;        // the wizard's top-level window
  engine::HostWindow* hostWindow = nullptr;  // the engine object driving it; made by the process entry
  // The wizard's controls, 0 until the wizard has made them; whoever changes
  // one from another thread skips it while its reference is 0.
  std::array<ControlRef, 4> pages{};
  std::array<ControlRef, 4> pictures{};
  std::array<ControlRef, 3> checkBoxes{};
  std::array<ControlRef, 2> links{};
  std::array<ControlRef, 3> roundButtons{};
  std::array<ControlRef, 3> labels{};
  std::array<ControlRef, 2> folderEdits{};
  std::array<ControlRef, 2> browseButtons{};
  ControlRef backButton = 0;
  ControlRef progressBar = 0;
  ControlRef closeButton = 0;
  std::string archiverPath;               // the written-out archiver, empty until found
  std::atomic<uint32_t> slideToken{0};    // the page slide that may still run
  std::string runFolder;                  // where the payload goes; empty: the program's folder
};

// The one record of the process; made by the process entry before start-up.
SetupState& state() noexcept;

}  // namespace setup
