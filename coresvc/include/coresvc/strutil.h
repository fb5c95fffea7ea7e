// Small string functions on zero-terminated ANSI text that every library uses in place of
// the C library's own, so that all of them copy into the shared allocator and classify
// code page 1252 characters the same way.
#pragma once
#include <cstddef>
#include "coresvc/coresvcapi.h"

// Image list handle of the common controls (the toolbar's button images).
#ifndef VR_HIMAGELIST_DEFINED
#define VR_HIMAGELIST_DEFINED
struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;
#endif

// Class bits of the character class table (__get_atype).
#define SRV_CT_UPPER 0x0001
#define SRV_CT_LOWER 0x0002
#define SRV_CT_DIGIT 0x0004
#define SRV_CT_SPACE 0x0008
#define SRV_CT_PUNCT 0x0010
#define SRV_CT_CONTROL 0x0020
#define SRV_CT_HEX 0x0080
#define SRV_CT_EXTENDED 0x4000  // the letters and signs of the 1252 range 130..159 that have it

// A copy of the text in a new fastmalloc block (freed with fastfree); null when the text is
// null or memory runs out.
SRVAPI LPSTR P_Strdup(LPCSTR text);
// Copies at most n - 1 characters and always terminates (nothing is written when n < 1).
SRVAPI LPSTR strncpyz(LPSTR destination, LPCSTR source, int n);
// Appends one character and a new terminator.
SRVAPI void charcat(LPSTR text, char character);
// The last character of the text, 0 for an empty text.
SRVAPI char LastChar(LPCSTR text);
// Removes every character below 32 in place.
SRVAPI void strrcc(LPSTR text);
// First / last occurrence of the character in the text, or null.
SRVAPI LPSTR lstrchr(LPCSTR text, int character);
SRVAPI LPSTR lstrrchr(LPCSTR text, int character);
// First occurrence of part in text, or null.
SRVAPI LPSTR lstrstr(LPCSTR text, LPCSTR part);
// Compares at most n characters byte by byte: negative, 0 or positive.
SRVAPI int lstrncmp(LPCSTR first, LPCSTR second, int n);
// The next token of the text (or, for null, of the text of the previous call) between the
// delimiter characters; null at the end. One position is kept for the process.
SRVAPI LPSTR lstrtok(LPSTR text, LPCSTR delimiters);
// Reads an optionally signed decimal integer; returns the characters used (sign included),
// 0 when no digit follows.
SRVAPI int stcd_i(LPCSTR text, int* value);
// The bits of mask that the character has in the user's locale (CT_CTYPE1 classes).
SRVAPI WORD CharIsType(int character, WORD mask);
// Case-blind 16-bit hash of the first 31 characters; 0 for an empty text.
SRVAPI WORD InsensitiveHash(LPCSTR text);
// The other-case counterpart of a character (the character itself when it has none).
SRVAPI BYTE __get_aalt(int character);
// Class bits of entry index of the class table; callers pass character + 1 (0 is end of file).
SRVAPI WORD __get_atype(int index);
// The image list and index of the toolbar button of a command: 1, or 0 when the command has
// no button.
SRVAPI BOOL GetButtonImageEx(UINT commandId, HIMAGELIST* imageList, int* imageIndex);

// Where a command's toolbar button image is found.
struct ButtonImageRef {
  HIMAGELIST imageList;
  int imageIndex;
};
static_assert(sizeof(ButtonImageRef) == 16 && offsetof(ButtonImageRef, imageIndex) == 8, "two-word result");

// Finds the toolbar button of a command in the button image table: 1 with the image list
// of the current button-image set and the button's index, 0 when the command has none.
BOOL FindButtonImage(UINT commandId, ButtonImageRef* result);
