#pragma once
// The setup application's process-wide record, shared by the start-up, the
// wizard and the install job.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ControlRef.h"

namespace engine {
struct HostWindow;
}  // namespace engine

namespace setup {

using engine::ControlRef;

// A kernel handle owned by the setup; closed when its owner goes.
struct KernelHandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using OwnedHandle = std::unique_ptr<void, KernelHandleCloser>;

// How the process ends, for deployment tools that read it.
enum SetupExitCode : int { kExitInstalled = 0, kExitNotInstalled = 1, kExitInstallFailed = 2 };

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
  // The two folders are code page 936 text, as the settings file and the
  // registry keep them (a folder with other characters by its 8.3 path).
  std::string installDir;                 // parent folder of the client's folder "tamilo"
  std::string gameDir;                    // parent folder of the game library folder "tamilopc"
  bool gameDirChosen = false;             // the user picked gameDir in this run (not only proposed)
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
  std::wstring archiverPath;              // the archiver we wrote and verified, empty until found
  std::atomic<uint32_t> slideToken{0};    // the page slide that may still run
  std::string runFolder;                  // tests only: where the payload goes; empty: the program's folder
  // The payload files we wrote, each held open read-only with writing and
  // deleting denied from the check of its bytes until it is removed, so what
  // the archiver runs and extracts stays what we wrote. Null when not held.
  OwnedHandle archiverFile;
  OwnedHandle archiveFile;
  // The files this process created (and so may delete), empty when none.
  std::wstring writtenArchiver;
  std::wstring writtenArchive;
  bool payloadWritten = false;            // the first background paint has written the payload
  // Start-up writes the payload itself, once the opening effect has played
  // or before any input is acted on; the background paint leaves it.
  bool payloadAfterFirstFrame = false;
  // The pages out of view are still to be filled (buildOtherPages).
  bool otherPagesPending = false;
  std::atomic<bool> installStarted{false};    // startInstall ran (once per process)
  std::atomic<bool> installRunning{false};    // the install job has not ended yet
  std::atomic<bool> installSucceeded{false};  // the install job ended with the client installed
};

// The one record of the process; made by the process entry before start-up.
SetupState& state() noexcept;

}  // namespace setup
