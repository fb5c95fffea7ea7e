// Dynamic data exchange between programs of one user: instances, string handles, data
// handles, conversations, transactions and advise loops.
//
// A server registers a service name; each registered service listens on a Unix stream socket
// of its own in the user's private endpoint folder (win32/sync.h), and every connection is
// refused unless the peer runs as this user. A conversation is one connection. The callback
// of an instance runs on the thread that made the instance: while that thread waits in a
// synchronous transaction, and from its message loop (a message-only window of the instance
// receives a note whenever something came in).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "win32/types.h"

VR_DECLARE_HANDLE(HCONV);
VR_DECLARE_HANDLE(HSZ);
VR_DECLARE_HANDLE(HDDEDATA);
VR_DECLARE_HANDLE(HCONVLIST);

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                        ULONG_PTR data1, ULONG_PTR data2);

struct CONVCONTEXT {
  UINT cb;
  UINT wFlags;
  UINT wCountryID;
  int iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
};
typedef CONVCONTEXT* PCONVCONTEXT;

struct CONVINFO {
  DWORD cb;
  DWORD_PTR hUser;
  HCONV hConvPartner;
  HSZ hszSvcPartner;
  HSZ hszServiceReq;
  HSZ hszTopic;
  HSZ hszItem;
  UINT wFmt;
  UINT wType;
  UINT wStatus;
  UINT wConvst;
  UINT wLastError;
  HCONVLIST hConvList;
  CONVCONTEXT ConvCtxt;
  HWND hwnd;
  HWND hwndPartner;
};
typedef CONVINFO* PCONVINFO;

// The advise options of an advise start (16-bit flags, then the 16-bit format).
struct DDEADVISE {
  unsigned short flags;  // 0x8000 acknowledge required, 0x4000 deferred update
  short cfFormat;
};

// Transaction classes and flags.
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_MASK 0xFC00
#define XCLASS_NOTIFICATION 0x8000
#define XTYPF_NOBLOCK 0x0002
#define XTYPF_NODATA 0x0004
#define XTYPF_ACKREQ 0x0008
#define XTYP_MASK 0x00F0

#define XTYP_ERROR (0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_ADVDATA (0x0010 | XCLASS_FLAGS)
#define XTYP_ADVREQ (0x0020 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_ADVSTART (0x0030 | XCLASS_BOOL)
#define XTYP_ADVSTOP (0x0040 | XCLASS_NOTIFICATION)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_XACT_COMPLETE (0x0080 | XCLASS_NOTIFICATION)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REGISTER (0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_UNREGISTER (0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_WILDCONNECT (0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK)

// Acknowledgement flags of flag-class answers.
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

// Initialisation: commands and callback filters.
#define APPCLASS_STANDARD 0x00000000
#define APPCMD_CLIENTONLY 0x00000010
#define APPCMD_FILTERINITS 0x00000020
#define CBF_FAIL_ADVISES 0x00004000
#define CBF_FAIL_EXECUTES 0x00008000
#define CBF_FAIL_POKES 0x00010000
#define CBF_FAIL_REQUESTS 0x00020000
#define CBF_FAIL_CONNECTIONS 0x00040000
#define CBF_SKIP_REGISTRATIONS 0x00080000
#define CBF_SKIP_UNREGISTRATIONS 0x00100000
#define CBF_SKIP_DISCONNECTS 0x00200000
#define CBF_SKIP_CONNECT_CONFIRMS 0x00400000

// Name service.
#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define DNS_FILTERON 0x0004
#define DNS_FILTEROFF 0x0008

// Conversation states.
#define ST_CONNECTED 0x0001
#define ST_ADVISE 0x0002
#define ST_ISLOCAL 0x0004
#define ST_CLIENT 0x0010
#define ST_TERMINATED 0x0020
#define XST_NULL 0
#define XST_CONNECTED 2
#define XST_REQSENT 6
#define XST_DATARCVD 7

// Posted to the window that asked for a conversation when it ends (wParam: the conversation).
#define WM_DDE_TERMINATE 0x03E1

#define QID_SYNC 0xFFFFFFFF
#define TIMEOUT_ASYNC 0xFFFFFFFF
#define CP_WINANSI 1004
#define HDATA_APPOWNED 0x0001
#define CBR_BLOCK ((HDDEDATA)(intptr_t)-1)

// Errors (DdeGetLastError). A refused transaction, a busy server, a time-out and a server that
// went away are the four a caller tells apart from the rest.
#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_BUSY 0x4008
#define DMLERR_TIMEOUT 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_NOTPROCESSED 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

WINBASEAPI UINT WINAPI DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
WINBASEAPI BOOL WINAPI DdeUninitialize(DWORD instance);
WINBASEAPI UINT WINAPI DdeGetLastError(DWORD instance);

WINBASEAPI HSZ WINAPI DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
WINBASEAPI BOOL WINAPI DdeFreeStringHandle(DWORD instance, HSZ hsz);
WINBASEAPI BOOL WINAPI DdeKeepStringHandle(DWORD instance, HSZ hsz);
// The length of the text (without its zero); with a buffer, copies at most max - 1 characters.
WINBASEAPI DWORD WINAPI DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max, int codePage);
// 0 when the two name the same text (compared without case), else -1 or 1.
WINBASEAPI int WINAPI DdeCmpStringHandles(HSZ a, HSZ b);

WINBASEAPI HDDEDATA WINAPI DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size, DWORD offset,
                                               HSZ item, UINT format, UINT flags);
WINBASEAPI HDDEDATA WINAPI DdeAddData(HDDEDATA data, const BYTE* source, DWORD size, DWORD offset);
// Copies at most max bytes from the offset; without a buffer, the size of the data.
WINBASEAPI DWORD WINAPI DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD max, DWORD offset);
WINBASEAPI LPBYTE WINAPI DdeAccessData(HDDEDATA data, LPDWORD size);
WINBASEAPI BOOL WINAPI DdeUnaccessData(HDDEDATA data);
WINBASEAPI BOOL WINAPI DdeFreeDataHandle(HDDEDATA data);

// Registers (DNS_REGISTER) or unregisters a service name of a server instance; a null name
// with DNS_UNREGISTER unregisters all. Non-null on success; a name that a live program of
// this user serves already is refused (DMLERR_DLL_USAGE).
WINBASEAPI HDDEDATA WINAPI DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

// What a server answers to XTYP_WILDCONNECT: pairs of service and topic, ended by a pair of
// nulls.
typedef struct tagHSZPAIR {
  HSZ hszSvc;
  HSZ hszTopic;
} HSZPAIR, *PHSZPAIR;

// A null topic asks the server for its topics (XTYP_WILDCONNECT) and connects to the first.
WINBASEAPI HCONV WINAPI DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
WINBASEAPI BOOL WINAPI DdeDisconnect(HCONV conv);
// Synchronous with a time-out in milliseconds, or asynchronous with TIMEOUT_ASYNC (the result
// then holds the transaction's id and XTYP_XACT_COMPLETE reports its end). Data given with
// size (DWORD)-1 is a data handle, else `size` bytes.
WINBASEAPI HDDEDATA WINAPI DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format,
                                                UINT type, DWORD timeout, LPDWORD result);
WINBASEAPI BOOL WINAPI DdeAbandonTransaction(DWORD instance, HCONV conv, DWORD transaction);
WINBASEAPI UINT WINAPI DdeQueryConvInfo(HCONV conv, DWORD transaction, PCONVINFO info);
WINBASEAPI BOOL WINAPI DdeSetUserHandle(HCONV conv, DWORD id, DWORD_PTR user);
// Tells the server's advise loops on the topic and item (a null item: all items) that the
// item changed: each link's client gets the new data (or a notice, for a deferred link).
WINBASEAPI BOOL WINAPI DdePostAdvise(DWORD instance, HSZ topic, HSZ item);

#define DdeInitialize DdeInitializeA
#define DdeCreateStringHandle DdeCreateStringHandleA
#define DdeQueryString DdeQueryStringA

namespace vrplat {

// The conversation wire: a frame is a 16-byte header (magic "VDDE", kind, transaction id,
// body length, little-endian) and a body of format, flags, two counted texts and counted
// data. Readers check every length against what was received.
enum class DdeFrameKind : uint32_t {
  Connect = 1,    // a: service, b: topic, format: context code page, flags: context flags
  Connected = 2,  // flags: 1 accepted
  Request = 3,    // a: item
  Poke = 4,       // a: item, data
  Execute = 5,    // data
  AdviseStart = 6,  // a: item, flags: XTYPF_NODATA | XTYPF_ACKREQ
  AdviseStop = 7,   // a: item
  Answer = 8,       // flags: DDE_F* or 1 for a boolean; data for a request
  AdviseData = 9,   // a: item, flags: XTYPF_NODATA when no data comes
  Terminate = 10,
  Register = 11,    // to every process: a: service, format: the sender's process, flags: its instance
  Unregister = 12,  // as Register
};
struct DdeFrame {
  DdeFrameKind kind = DdeFrameKind::Terminate;
  uint32_t transaction = 0;
  uint32_t format = 0;
  uint32_t flags = 0;
  std::string a, b;
  std::string data;
};
constexpr size_t kDdeFrameHeader = 16;
constexpr uint32_t kDdeMaxBody = 16u << 20;
constexpr uint32_t kDdeMaxText = 255;
// The body length of a header, or false when it is no frame header.
VRPLATAPI bool ParseDdeHeader(const uint8_t* header, uint32_t* kind, uint32_t* transaction, uint32_t* bodyLength);
// Reads a body; false when a length runs past the end, a text is too long, or bytes are left.
VRPLATAPI bool ParseDdeBody(uint32_t kind, uint32_t transaction, const uint8_t* body, size_t size, DdeFrame* out);
VRPLATAPI std::string WriteDdeFrame(const DdeFrame& frame);

}  // namespace vrplat
