// Conversations with other programs: the client side (one exchange instance for the process,
// the conversations it opened, requests, advise loops, pokes and commands) and this program's
// own server (its "System" topic and the topics that callers register, advise blocks and the
// registered item strings).
#pragma once
#include "coresvc/coresvcapi.h"
#include "win32/ddeml.h"
#include "win32/memory.h"
#include "win32/types.h"

// Codes of a conversation callback.
#define DDECB_ERROR 1
#define DDECB_COMPLETE 4
#define DDECB_DATA 5

// The callback of a client conversation: conversation, code, item, data (a moveable global
// block, readable during the call), user data.
typedef void (*DDEClientProc)(HCONV conv, int code, const char* item, HGLOBAL data, LPARAM user);

// ---- client ---------------------------------------------------------------------------------

SRVAPI BOOL InitClient(void);
SRVAPI UINT KillClient(void);
// A conversation with a service on a topic (may be empty); with `launch`, a service that does
// not answer has its program started first. Null when there is none.
SRVAPI HCONV DDEInitiate(HWND window, LPCSTR service, LPCSTR topic, BOOL launch);
// The item's data in a new block (the caller frees it), DDE_REQUEST_FAILED when the server was
// busy, did not answer in time, refused or went away, or null.
#define DDE_REQUEST_FAILED ((HGLOBAL)(intptr_t)-1)
SRVAPI HGLOBAL DDERequest(HCONV conv, LPCSTR item, UINT format, DDEClientProc callback, LPARAM user);
SRVAPI HGLOBAL DDEAdvise(HCONV conv, LPCSTR item, const DDEADVISE* options, DDEClientProc callback, LPARAM user);
SRVAPI HDDEDATA DDEUnadvise(HCONV conv, LPCSTR item);
SRVAPI HDDEDATA DDEPoke(HCONV conv, LPCSTR item, HGLOBAL data, UINT format);
SRVAPI HDDEDATA DDEExecute(HCONV conv, HGLOBAL command);
SRVAPI BOOL DDETerminate(HCONV conv);
SRVAPI BOOL DDEIsClient(HCONV conv);
SRVAPI BOOL DDENotify(HCONV conv, DDEClientProc callback, LPARAM user);
SRVAPI void DDESetTopicUserData(HCONV conv, LPARAM user);
SRVAPI BOOL IsThisAppRunning(LPCSTR service);
// The window that asked for the client conversation on a topic, when the advise block also has
// a record for the topic (the conversation is written out); null otherwise.
SRVAPI HWND GetHwndFromServerTopic(HSZ topic, HGLOBAL block, HCONV* conv);
SRVAPI HSZ DDECreateClientStrHandle(LPCSTR text);
SRVAPI BOOL DDEDeleteClientStrHandle(HSZ hsz);
// Copies a data handle into a new moveable block; its address (locked when asked) or null.
SRVAPI LPVOID DoGetData(HDDEDATA data, HGLOBAL* block, DWORD* size, BOOL keepLocked);

// ---- server ---------------------------------------------------------------------------------

// Codes of a topic callback.
#define DDETOPIC_CONNECT 0
#define DDETOPIC_DISCONNECT 1
#define DDETOPIC_ADVSTART 2
#define DDETOPIC_ADVSTOP 3
#define DDETOPIC_REQUEST 6
#define DDETOPIC_POKE 7
#define DDETOPIC_EXECUTE 8
#define DDETOPIC_ADVREQ 9

// The callback of a registered topic: conversation, code, item, data (a block of 16-bit flags,
// 16-bit format and the value for requests and advises; the transaction's data handle for
// pokes and commands), user data. Its answer is read by the transaction's class: a data handle
// for requests and advise requests, nonzero for accepted otherwise.
typedef LRESULT (*DDETopicProc)(HCONV conv, int code, LPCSTR item, void* data, LPARAM user);

SRVAPI BOOL InitServer(HWND window, LPCSTR service);
SRVAPI UINT KillServer(void);
SRVAPI HSZ DDERegisterTopic(LPCSTR service, LPCSTR topic, DDETopicProc callback, LPARAM user);
SRVAPI BOOL DDEUnregisterTopic(HSZ topic);
SRVAPI LPARAM DDEGetTopicUserData(HSZ topic);
SRVAPI HSZ DDECreateSrvStrHandle(LPCSTR text);
SRVAPI BOOL DDEDeleteSrvStrHandle(HSZ hsz);

SRVAPI BOOL DDERegisterItemString(LPCSTR name);
SRVAPI BOOL DDELocateString(HSZ hsz, LPSTR text, int length);
SRVAPI BOOL DDEIsItemInSession(LPCSTR name);
SRVAPI BOOL DDEIsStringRegistered(LPCSTR service, LPCSTR name);
SRVAPI void DDEFreeRegisteredStrings(void);

// Advise blocks: moveable blocks of a 32-bit count and records, owned by the caller.
SRVAPI HGLOBAL DDERegisterAdvise(HGLOBAL block, HCONV conv, LPCSTR item, DWORD value1, DWORD value2, DWORD value3,
                                 HSZ topic);
SRVAPI HGLOBAL DDEUnregisterAdvise(HGLOBAL block, HCONV conv, LPCSTR item);
SRVAPI int DDEGetAdvise(HGLOBAL block, int index, HCONV* conv, LPSTR item, int length, DWORD* value1, DWORD* value2,
                        DWORD* value3);
SRVAPI DWORD DDEGetConvUserData(HGLOBAL block, HCONV conv);
// Answers a request or feeds an advise loop from a DDE data block (16-bit flags, 16-bit format,
// the value); see the server's description.
SRVAPI HDDEDATA DDESendData(HGLOBAL block, HCONV conv, int code, LPCSTR item, HGLOBAL* data);
SRVAPI void DDESetConvHandle(HCONV conv, HGLOBAL block);
SRVAPI HGLOBAL DDEGetConvHandle(HCONV conv);
SRVAPI void DDEKillConvHandle(HCONV conv);
SRVAPI HSZ GetTopicOfConversation(HCONV conv, LPSTR text, int length);
SRVAPI HCONV GetTopicConv(HSZ topic);
// The server's service name (as a handle or as text) when a record of the block belongs to the
// conversation; the topic of the conversation's first record.
SRVAPI HSZ DDEGetSessionAppAtom(HGLOBAL block, HCONV conv);
SRVAPI BOOL DDEGetSessionAppName(HGLOBAL block, HCONV conv, LPSTR text, int length);
SRVAPI BOOL DDEGetSessionTopicName(HGLOBAL block, HCONV conv, LPSTR text, int length);

SRVAPI BOOL SetDDEProp(DWORD key, LPCSTR name, LPVOID value);
SRVAPI LPVOID GetDDEProp(DWORD key, LPCSTR name);
SRVAPI BOOL RemoveDDEProp(DWORD key, LPCSTR name);

// What the client's connect asks of this program's server (inside the library).
BOOL DDEServerRunning(void);
BOOL DDEIsOwnService(LPCSTR service);
void DDELookAtTopic(LPCSTR topic);
BOOL DDEBlockHasTopic(HGLOBAL block, HSZ topic);
