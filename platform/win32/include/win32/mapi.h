// The simple mail interface: the message, recipient and file records that the mail library
// MAPI32.DLL takes and hands out, its result codes and flags, and the types of its entry
// points, which callers look up by name in the loaded library.
#pragma once
#include <cstddef>

#include "win32/types.h"

// A session handle is as wide as a pointer, while ULONG and FLAGS stay at 32 bits, so storing a
// session in a ULONG would cut off its upper half.
typedef ULONG_PTR LHANDLE;
typedef ULONG FLAGS;

// A recipient (class 0 marks the originator).
struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  // Counts the bytes behind lpEntryID, which is binary data and not a terminated string.
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};
// The numbers hold only with 8-byte pointers and a 4-byte ULONG: ulEIDSize ends at 28, four bytes
// of padding follow, and lpEntryID starts at 32. Callers and library exchange these records as raw
// memory, so a changed field must stop the build here.
static_assert(sizeof(MapiRecipDesc) == 40 && offsetof(MapiRecipDesc, lpEntryID) == 32);

// An attached file: its place in the note text (-1 for none), its full path and the name it is
// shown with.
struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  // The field is unsigned, so the -1 for no place is stored as 0xFFFFFFFF; compare it with that
  // value and not with "less than zero".
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  LPVOID lpFileType;
};
// Three ULONGs take 12 bytes and padding brings the first pointer to 16.
static_assert(sizeof(MapiFileDesc) == 40 && offsetof(MapiFileDesc, lpszPathName) == 16);

// One message with its recipients and attachments. lpRecips and lpFiles point to contiguous arrays
// whose lengths are nRecipCount and nFileCount; the originator is a single record of its own,
// outside the recipient count.
struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;  // "YYYY/MM/DD HH:MM"
  LPSTR lpszConversationID;
  // Takes the message flags (MAPI_UNREAD, MAPI_SENT), not the call flags.
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};
// Each lone ULONG before a pointer is padded to 8 bytes, so the twelve fields take 12 * 8 = 96
// bytes.
static_assert(sizeof(MapiMessage) == 96 && offsetof(MapiMessage, lpFiles) == 88);

// Values for ulRecipClass.
enum : ULONG {
  MAPI_ORIG = 0,
  MAPI_TO = 1,
  MAPI_CC = 2,
  MAPI_BCC = 3,
};

// Flags of the calls.
enum : FLAGS {
  // These are single bits to be joined with OR. They overlap the message flags below: 0x1 is
  // MAPI_LOGON_UI in a call but MAPI_UNREAD in a message, and the compiler can't tell them apart
  // because both enums share the type FLAGS.
  MAPI_LOGON_UI = 0x1,
  MAPI_NEW_SESSION = 0x2,
  MAPI_DIALOG = 0x8,
  MAPI_UNREAD_ONLY = 0x20,
  MAPI_ENVELOPE_ONLY = 0x40,
  MAPI_PEEK = 0x80,
  MAPI_GUARANTEE_FIFO = 0x100,
  MAPI_AB_NOMODIFY = 0x400,
  MAPI_SUPPRESS_ATTACH = 0x800,
  MAPI_FORCE_DOWNLOAD = 0x1000,
};
// Flags of a message read.
enum : FLAGS {
  MAPI_UNREAD = 0x1,
  MAPI_SENT = 0x4,
};

// Results.
enum : ULONG {
  SUCCESS_SUCCESS = 0,
  // Nonzero, yet it reports that the user cancelled, so a caller testing only for SUCCESS_SUCCESS
  // treats a cancelled dialog like a failure.
  MAPI_USER_ABORT = 1,
  MAPI_E_FAILURE = 2,
  MAPI_E_LOGON_FAILURE = 3,
  MAPI_E_DISK_FULL = 4,
  MAPI_E_INSUFFICIENT_MEMORY = 5,
  // The numbering goes from 6 to 8; the values are part of the interface, so the gap must not be
  // closed.
  MAPI_E_ACCESS_DENIED = 6,
  MAPI_E_TOO_MANY_SESSIONS = 8,
  MAPI_E_TOO_MANY_FILES = 9,
  MAPI_E_TOO_MANY_RECIPIENTS = 10,
  MAPI_E_ATTACHMENT_NOT_FOUND = 11,
  MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
  MAPI_E_ATTACHMENT_WRITE_FAILURE = 13,
  MAPI_E_UNKNOWN_RECIPIENT = 14,
  MAPI_E_BAD_RECIPTYPE = 15,
  MAPI_E_NO_MESSAGES = 16,
  MAPI_E_INVALID_MESSAGE = 17,
  MAPI_E_TEXT_TOO_LARGE = 18,
  MAPI_E_INVALID_SESSION = 19,
  MAPI_E_TYPE_NOT_SUPPORTED = 20,
  MAPI_E_AMBIGUOUS_RECIPIENT = 21,
  MAPI_E_MESSAGE_IN_USE = 22,
  MAPI_E_NETWORK_FAILURE = 23,
  MAPI_E_INVALID_EDITFIELDS = 24,
  MAPI_E_INVALID_RECIPS = 25,
  MAPI_E_NOT_SUPPORTED = 26,
};

// A message identifier fits a buffer of this many bytes, its terminator included.
constexpr int kMapiMessageIdSize = 256;

// Each pointer type repeats the signature of the function declared below. An address looked up by
// name is cast to it without any check by the compiler, so a signature must be changed in both
// places together.
typedef ULONG(WINAPI* LPMAPILOGON)(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, FLAGS flags, ULONG reserved,
                                   LHANDLE* session);
typedef ULONG(WINAPI* LPMAPILOGOFF)(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);
typedef ULONG(WINAPI* LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags,
                                      ULONG reserved);
// messageId is an output buffer owned by the caller, with room for kMapiMessageIdSize bytes.
typedef ULONG(WINAPI* LPMAPIFINDNEXT)(LHANDLE session, ULONG_PTR uiParam, LPSTR messageType, LPSTR seedId,
                                      FLAGS flags, ULONG reserved, LPSTR messageId);
// The library allocates the message and stores its address through the last parameter; the caller
// releases it with MAPIFreeBuffer.
typedef ULONG(WINAPI* LPMAPIREADMAIL)(LHANDLE session, ULONG_PTR uiParam, LPSTR messageId, FLAGS flags,
                                      ULONG reserved, MapiMessage** message);
typedef ULONG(WINAPI* LPMAPIRESOLVENAME)(LHANDLE session, ULONG_PTR uiParam, LPSTR name, FLAGS flags, ULONG reserved,
                                         MapiRecipDesc** recipient);
typedef ULONG(WINAPI* LPMAPIADDRESS)(LHANDLE session, ULONG_PTR uiParam, LPSTR caption, ULONG editFields,
                                     LPSTR labels, ULONG recipCount, MapiRecipDesc* recips, FLAGS flags,
                                     ULONG reserved, ULONG* newRecipCount, MapiRecipDesc** newRecips);
typedef ULONG(WINAPI* LPMAPIFREEBUFFER)(LPVOID memory);

// The entry points of MAPI32.DLL.
WINBASEAPI ULONG WINAPI MAPILogon(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, FLAGS flags, ULONG reserved,
                                  LHANDLE* session);
WINBASEAPI ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);
WINBASEAPI ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags,
                                     ULONG reserved);
WINBASEAPI ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR uiParam, LPSTR messageType, LPSTR seedId, FLAGS flags,
                                     ULONG reserved, LPSTR messageId);
WINBASEAPI ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR uiParam, LPSTR messageId, FLAGS flags, ULONG reserved,
                                     MapiMessage** message);
WINBASEAPI ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR uiParam, LPSTR name, FLAGS flags, ULONG reserved,
                                        MapiRecipDesc** recipient);
// The edited list comes back as a new array in newRecips with its length in newRecipCount,
// separate from the recips passed in, and is released with MAPIFreeBuffer.
WINBASEAPI ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR uiParam, LPSTR caption, ULONG editFields, LPSTR labels,
                                    ULONG recipCount, MapiRecipDesc* recips, FLAGS flags, ULONG reserved,
                                    ULONG* newRecipCount, MapiRecipDesc** newRecips);
WINBASEAPI ULONG WINAPI MAPIFreeBuffer(LPVOID memory);
