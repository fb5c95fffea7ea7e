// The workspace: the MDI client window inside the desktop window, through whose procedure the
// desktop learns of document windows, paints its background picture, and scrolls the document
// windows itself.
#pragma once
#include <optional>
#include <string>

#include "deskrun/deskmsg.h"
#include "win32/types.h"

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif

namespace deskrun {

// Replaces the MDI client's procedure by the workspace procedure (the old one takes the rest).
void InstallWorkspace(HWND client, DesktopRecord* desk);

// The property "Tile": tiled when it is missing or begins with an upper-case "T".
bool BackgroundTiles(const std::optional<std::string>& tile);
// Where a centred picture goes in a window rectangle of W x H.
POINT CentredPicturePosition(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);

// Scrolling one bar: the amount a request moves (line unit `unit`); false when the request is
// not taken (thumb tracking and requests the workspace leaves to the MDI client).
bool ScrollAmount(int request, int unit, int position, int thumb, int minimum, int maximum, int& amount);
// The amount clamped to the bar: the last position is maximum - (page - 1), a page of 1 counting
// as 0, and nothing goes below the minimum.
int ClampScroll(int position, int amount, int minimum, int maximum, int page);

// The size of a document window created while the desktop is minimised.
SIZE MinimisedDocumentSize(int desktopWidth, int desktopHeight);

// The inset of an embedded object's border space (null: none), and the status panes laid out.
void SetInset(DesktopRecord& desk, const RECT* rect);

// Realises the background picture's palette and tells the document windows.
void RealiseBackgroundPalette(DesktopRecord& desk);

constexpr UINT kWorkspaceEndScroll = 1524;

}  // namespace deskrun
