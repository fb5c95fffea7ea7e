// Drive types and volume name limits, asked of the system once per drive letter.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// The system drive type of the drive letter that begins the path (cached per letter, no
// critical-error boxes); 0 when the path does not begin with a letter A to Z.
SRVAPI UINT GetDriveTypeCached(LPCSTR path);
// The longest file-name component the path's volume allows; 12 when the volume cannot be
// queried. At most 12 marks a volume with 8.3 names.
SRVAPI DWORD GetMaxComponentLength(LPCSTR path);
