#pragma once
// The window chrome: caption buttons, the sizing borders, the sizes a window
// reports to Windows, its shape, and how a minimised window keeps a caption.
//
// Engine windows have no system frame; everything here works on the
// HostWindow record in client coordinates.
#include <windows.h>

#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"

namespace engine {

// The sizing zone of a client point against the content rectangle, as the
// offset added to SC_SIZE: 1 left, 2 right, 3 top, 4 top-left, 5 top-right,
// 6 bottom, 7 bottom-left, 8 bottom-right; 0 outside every zone. Layered
// windows have 1-pixel borders, others 3 pixels (plus 2 toward the corners
// and at the right and bottom).
[[nodiscard]] int sizingZone(const RECT& content, bool layered, int x, int y) noexcept;
// The system cursor identifier shown in a zone; null for zone 0.
[[nodiscard]] LPCWSTR sizingCursorId(int zone) noexcept;

// Runs for WM_MOUSEMOVE and WM_LBUTTONDOWN before the controls see them.
// True when the point lies in a sizing zone of a sizable window that is
// neither maximised nor minimised and no control holds the capture: the
// sizing cursor is shown, and a press starts the system's sizing loop. The
// controls must not see a message that was taken.
bool sizingBorderCheck(HostWindow& host, UINT message, LPARAM lParam) noexcept;

// The sizes a window reports for WM_GETMINMAXINFO, from the work area.
void fillMinMaxInfo(const HostWindow& host, const WorkArea& area, MINMAXINFO& info) noexcept;
// WM_GETMINMAXINFO of a host window: fills the structure at lParam; 0.
LRESULT onGetMinMaxInfo(HostWindow& host, LPARAM lParam) noexcept;

// A minimised window's proposed rectangle stays at least as high as its
// margins plus the caption; the bottom edge moves down when it is lower.
void keepMinimisedCaption(const HostWindow& host, RECT& proposed) noexcept;
// WM_NCCALCSIZE with wParam 1: no non-client area; a minimised window's
// rectangle is adjusted first. Returns 1.
LRESULT onNcCalcSize(HostWindow& host, LPARAM lParam) noexcept;

// Makes the SysButtons that captionButtons asks for (close, maximise,
// minimise, menu, skin, report, settings, in that order), placed from the
// right edge of the content; they are listed in captionButtonObjects.
void createCaptionButtons(HostWindow& host) noexcept;

}  // namespace engine
