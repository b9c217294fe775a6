#pragma once
// The controls of a host window's caption that are instances of control
// classes: the window icon (an ImageBox) and the title (a Label).

namespace engine {

// Hands the host windows the routine that makes them (HostWindow.h,
// setCaptionControlMaker). Runs once at start-up wherever the ImageBox class
// is linked in.
void installCaptionControls() noexcept;

}  // namespace engine
