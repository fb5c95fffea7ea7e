// The document window's own services that its commands use: the deletions it deferred and the
// page dialog; and the private command a notebook's held arrow posts to it.
#pragma once

#include "layoutrt/layoutrt.h"

// Destroys the objects whose deletion was deferred while deletions were held: 1 when any
// waited, 0 when none did or deletions are still locked.
LRTAPI int FMdeleteDeferred(UIManager* document);
// The page dialog: the page chosen is shown.
LRTAPI int FMgoToPage(UIManager* document);
// The private command a held arrow of a notebook posts to its document's window (the notebook's
// handle in lParam); the window hands it to the notebook.
constexpr unsigned kNotebookRepeatCommand = 7523;
// Menu entry states, as a document's menu answers give them.
constexpr std::uint32_t kFMMenuEnabled = 0, kFMMenuDisabled = 3, kFMMenuChecked = 8, kFMMenuChosen = 0x10000;
// Whether a desktop only runs applications: 1 unless its design item answers 1 (design allowed).
LRTAPI int DSGNisRunOnly(HWND desktop);
