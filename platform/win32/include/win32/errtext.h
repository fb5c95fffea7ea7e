// The system's texts of its error codes (FormatMessageA over the system's message table).
#pragma once
#include "win32/types.h"

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

// Writes the text of a system error code (followed by CR LF) into the buffer; answers its
// length, 0 for a code without a text or a buffer too small. Only FORMAT_MESSAGE_FROM_SYSTEM is
// taken, in US English whatever the language asked for.
WINBASEAPI DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                       DWORD size, void* arguments);
