#pragma once
// Windows and controls built from a window description: an XML text whose
// root element describes the window and whose nested elements describe one
// control each, the class named by the attribute "objtype" and every
// attribute handed to the control's createFromAttributes. The README lists
// the window attributes and the control attributes.
#include <windows.h>

#include <string_view>

#include "engine/core/ControlRef.h"
#include "engine/services/XmlDocument.h"

namespace engine {

struct HostWindow;

// How deep elements are built: deeper ones (and their children) are left out.
inline constexpr int kMaxDescriptionDepth = 256;

// Creates a new window from the description and makes `window` its engine
// object. The window handle; 0 when the text is not well-formed XML or the
// window could not be made.
HWND loadWindowFromDescription(HostWindow& window, std::string_view xml, HWND parent) noexcept;

// Adds the controls of a description to the attached `window`. 1 when the
// text loaded, 0 when it is not well-formed XML.
int loadControlsFromDescription(HostWindow& window, std::string_view xml) noexcept;

// The same from a description file (read by the XML object, so that the
// file's own encoding declaration holds); `path` is ANSI.
HWND loadWindowFromDescriptionFile(HostWindow& window, const char* path, HWND parent) noexcept;
int loadControlsFromDescriptionFile(HostWindow& window, const char* path) noexcept;

// Builds the controls of every element below `node`, under the control
// `parent` (0: directly in the window), `depth` levels below the root, down
// to `maxDepth` levels. Returns the number of controls made.
int createControlsFromNode(HostWindow& window, IDispatch* node, ControlRef parent, int depth,
                           int maxDepth = kMaxDescriptionDepth) noexcept;

}  // namespace engine
