// The quick report of a table.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// Builds a report over the table behind an engine cursor or table object and shows it as its
// preview in a window of the desktop, which owns it: 0, 33026 (no desktop for the window, or an
// object that names no table) or 33025 (no link, report or window made). The report is handed
// to *report when asked for.
LRTAPI int NewKelReport(HWND window, std::uint32_t engineObject, UIManager** report = nullptr);
