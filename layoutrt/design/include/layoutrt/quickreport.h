// The quick report of a table, and new documents over a table.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// Builds a report over the table behind an engine cursor or table object and shows it as its
// preview in a window of the desktop, which owns it: 0, 33026 (no desktop for the window, or an
// object that names no table) or 33025 (no link, report or window made). The report is handed
// to *report when asked for.
LRTAPI int NewKelReport(HWND window, std::uint32_t engineObject, UIManager** report = nullptr);
// A new form or report in design under a name that no document file has yet (saved under it),
// laid out by default over a table when one is named, else with the empty default design: null,
// with *exists 1, when a document file of the name is there; null when none is made.
LRTAPI UIManager* FMnewNamedDocument(HWND desktop, const char* name, int kind, const char* table, int* exists);
