// Formats written as the picture strings of the Ostrel tool ("dd.mm.yyyy", "hh:nn am/pm",
// "#,##0.00;(#,##0.00)"), for consumers that take their display formats in that notation.
// Each takes (out buffer, format handle; 0 the default of the kind) and answers the length of
// the picture; the buffer has room for 256 bytes. A handle that names no format of the kind
// gives an empty picture.
#pragma once
#include "coresvc/fmtdef.h"

SRVAPI int GetOstrelDateFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelTimeFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelTimeStampFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelBoolFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelShortIntFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelLongIntFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelDoubleFormat(char* buffer, WORD handle);
SRVAPI int GetOstrelLongDoubleFormat(char* buffer, WORD handle);

// The same conversions of a format definition.
SRVTESTAPI int FmtOstrelPicture(char* buffer, const FormatDef* def, int kind);
