#pragma once
// Program start-up: the earlier installation, the default folders, the helper
// library, the engine and the wizard's window, and the message loop.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/EngineStartup.h"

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

// Pumps messages while the window exists; the wParam of the last message taken.
WPARAM runModalLoop(HWND window) noexcept;

// The setup's start routine; its result is the process exit code (0).
int startSetup() noexcept;

}  // namespace setup
