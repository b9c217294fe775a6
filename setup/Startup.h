#pragma once
// Program start-up: the earlier installation, the default folders, the helper
// library, the engine and the wizard's window, and the message loop.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"

namespace setup {

// One single-letter text per logical drive ("C:\" gives "C"); returns the count.
int listDriveLetters(std::vector<std::string>& out) noexcept;

// The part of `text` before the first (case-sensitive) `marker`; empty when
// the marker does not occur.
[[nodiscard]] std::string textBefore(const std::string& text, const std::string& marker) noexcept;

// The client counts as installed when HKEY_CLASSES_ROOT\tamilo has a default value.
[[nodiscard]] bool clientInstalled() noexcept;

struct DefaultFolders {
  std::string installDir;
  std::string gameDir;
};
// The folders the wizard proposes: the earlier installation's, or for a fresh
// machine "C:\Program Files (x86)" and the second drive (the first when there
// is only one).
[[nodiscard]] DefaultFolders defaultFolders(bool installed, const std::vector<std::string>& drives) noexcept;

// A block of data carried in the program's image as RCDATA; empty when missing.
[[nodiscard]] engine::ByteView embeddedResource(int id) noexcept;

// Maps the helper library carried in the program's image from memory;
// nullptr when it is missing or cannot be loaded.
[[nodiscard]] void* loadHelperLibrary() noexcept;

// The wizard window's show effect, also played when it closes.
inline constexpr intptr_t kWindowEffect[9] = {3, 0, 0, 3, 0, 0, 1, 0, 0};

// Makes `window` the engine window `host` drives, as the wizard wants it:
// white, layered, with the title as its only caption control, the theme's
// shadow in an 8-pixel band on every side, and the close effect recorded.
// A background painter goes on `host` before, since attaching paints the
// background for the first time. 1 when attached, 0 when `window` cannot be attached.
int attachWizardWindow(engine::HostWindow& host, HWND window) noexcept;

// Pumps messages while the window exists; the wParam of the last message taken.
WPARAM runModalLoop(HWND window) noexcept;

// The setup's start routine; its result is the process exit code (0).
int startSetup() noexcept;

}  // namespace setup
