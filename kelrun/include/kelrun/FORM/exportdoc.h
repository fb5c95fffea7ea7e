// The document type of the export a script asked for: publishing a report leaves it here, and
// the report engine reads it while it writes the exported document (0 text, 3 the maker's
// word-processor format, 4 Word, 7 Ami Pro, 8 1-2-3, 10 Excel, 11 the maker's spreadsheet
// format; the engine's own types besides).
#pragma once
#include "kelrun/kelrunapi.h"

extern "C" {
// Stores the type; answers it.
KELCPPAPI int SetExportDocType(int type);
KELCPPAPI int GetExportDocType(void);
}
