/*
 * Makes the icon and the title of a host window's caption as ordinary controls.
 * installCaptionControls registers one routine that is called with the host and the kind wanted;
 * it builds the object through the helper library, creates it on the host's window and returns its
 * reference, or 0 if the kind is unknown or creation fails.
 */
#include "engine/controls/CaptionControls.h"

#include <windows.h>

#include <string>

#include "engine/controls/ImageBox.h"
#include "engine/controls/Label.h"
#include "engine/core/HostWindow.h"
#include "engine/services/HelperLibrary.h"

namespace engine {

namespace {

constexpr int kIconSize = 16;

// Made through the library, so that the window's tear-down frees them with
// its other top-level controls.
ControlRef makeCaptionControl(HostWindow& host, uint32_t kind) noexcept {
  const intptr_t parent = reinterpret_cast<intptr_t>(host.hwnd);
  if (kind == Caption::Icon) {
    char className[] = "IMAGEBOX";
    const ControlRef ref = helper::createObject(className, nullptr);
    auto* box = static_cast<ImageBox*>(Control::fromRef(ref));
    ImageBoxHandleArgs args;
    args.handle = reinterpret_cast<intptr_t>(host.windowIcon(std::nullopt, false));
    if (!box || !box->createFromHandle(parent, host.captionInset, host.captionInset, kIconSize, kIconSize, args)) {
      // The object exists before its control does, so a failed creation has to give it back here.
      helper::destroyObject(ref);
      return 0;
    }
    box->focusable(0);
    box->tabStop(0);
    return ref;
  }
  if (kind == Caption::Title) {
    char className[] = "LABEL";
    const ControlRef ref = helper::createObject(className, nullptr);
    auto* label = static_cast<Label*>(Control::fromRef(ref));
    LabelArgs args;
    const std::string text = host.windowTitle(std::nullopt);
    // text has to stay alive until create returns, as args.text points into it.
    args.text = text.c_str();
    // Placed by the caption layout; as high as the caption band.
    if (!label || !label->create(parent, 0, 1, 1, host.captionHeight, args)) {
      helper::destroyObject(ref);
      return 0;
    }
    return ref;
  }
  return 0;
}

}  // namespace

void installCaptionControls() noexcept { setCaptionControlMaker(&makeCaptionControl); }

}  // namespace engine
