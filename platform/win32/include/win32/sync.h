// Synchronisation objects and file mappings of the Windows substitute: events, mutexes,
// waits, and file mappings backed by the paging file or by a file. Named objects are shared
// between the processes of one user on one system folder ($VANDREL_HOME); an object lives
// while any live process holds a handle or a view of it, so one left by a killed process is
// gone for the next start. Waits and their time-outs run on the host's real clock.
//
// Also the per-user instance channel: a running program opens a named endpoint (a Unix
// socket in a private $XDG_RUNTIME_DIR, or in $VANDREL_HOME/ipc without it, mode 0600, the
// peer's user checked) and a later start sends it window-message-like requests, answered synchronously.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "win32/types.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000
#endif
#ifndef WAIT_ABANDONED
#define WAIT_ABANDONED 0x00000080
#endif
#ifndef WAIT_ABANDONED_0
#define WAIT_ABANDONED_0 0x00000080
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif
#ifndef MAXIMUM_WAIT_OBJECTS
#define MAXIMUM_WAIT_OBJECTS 64
#endif

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487
#endif
#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132
#endif

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000u
#endif
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x001F0003
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001

#ifndef PAGE_NOACCESS
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
#endif
#define SEC_IMAGE 0x01000000
#define SEC_RESERVE 0x04000000
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Events: auto-reset events let one wait through per SetEvent; manual-reset ones stay set.
WINBASEAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
WINBASEAPI HANDLE WINAPI OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
WINBASEAPI BOOL WINAPI SetEvent(HANDLE event);
WINBASEAPI BOOL WINAPI ResetEvent(HANDLE event);
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA

// Mutexes: owned by a thread, recursively; when the owning thread or its process ends, the
// next wait gets it with WAIT_ABANDONED.
WINBASEAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
WINBASEAPI HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE mutex);
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// File mappings: `file` INVALID_HANDLE_VALUE for the paging file (the size is then required),
// else a file handle (size 0 for the file's size; a larger size grows the file).
WINBASEAPI HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                            DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
WINBASEAPI HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// The offset is a multiple of 65536; 0 bytes maps up to the end of the mapping.
WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base);
WINBASEAPI BOOL WINAPI FlushViewOfFile(LPCVOID base, SIZE_T bytes);
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA

namespace vrplat {

// One non-blocking pass of a wait over the handles (what a wait with time-out 0 does), for
// waits that also watch something else (the message queue): WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_TIMEOUT when nothing is signalled, or WAIT_FAILED with the
// last error.
DWORD TryWaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll);

// The listening side of an instance channel. Closing it (destroying it) removes the endpoint.
class VRPLATAPI InstanceListener {
 public:
  virtual ~InstanceListener() = default;
  // The descriptor that becomes readable when a request comes in (for a poll in an idle step).
  virtual int Descriptor() const = 0;
  // Serves the requests that come in within `milliseconds` (0: only those already waiting):
  // each request of one connection is answered by `handler` in turn. True when at least one
  // request was served.
  virtual bool Serve(DWORD milliseconds, const std::function<LRESULT(UINT, WPARAM, LPARAM)>& handler) = 0;
};

// Opens the endpoint `name` of the calling user on this system folder. Null with
// ERROR_ALREADY_EXISTS when a live program listens there (an endpoint left by a dead one is
// taken over), ERROR_INVALID_PARAMETER for an empty name, or the host's failure.
VRPLATAPI std::unique_ptr<InstanceListener> ListenInstanceChannel(const char* name);

// The folder of the calling user's endpoints: $XDG_RUNTIME_DIR when it is the user's and
// private, else $VANDREL_HOME/ipc, made 0700 when missing. Empty when the folder is not the
// user's own or others may enter it (the channel then refuses with ERROR_ACCESS_DENIED).
VRPLATAPI std::string InstanceChannelFolder();

// Whether the process at the other end of a connected Unix socket runs as this user.
VRPLATAPI bool PeerIsSameUser(int fd);

// The socket address of the calling user's endpoint `name` in InstanceChannelFolder(), and its
// full path. A path too long for the address is reached through a descriptor of the folder
// (never an abstract name). False with the last error.
VRPLATAPI bool EndpointAddress(const char* name, sockaddr_un& addr, socklen_t& length, std::string& path);

// Sends one request to the endpoint `name` and waits for its answer (no time-out; a listener
// that ends fails the call). False with ERROR_FILE_NOT_FOUND when no live program listens,
// ERROR_ACCESS_DENIED when the listener runs as another user, ERROR_BROKEN_PIPE when it went
// away before answering.
VRPLATAPI bool SendInstanceMessage(const char* name, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Reads exactly n bytes from a connected socket, waiting at most timeoutMs for each piece
// (< 0: for ever); false on its end, an error or the time-out. Writes all n bytes; false
// when the peer has gone.
VRPLATAPI bool ReadSocket(int fd, void* data, size_t n, int timeoutMs);
VRPLATAPI bool WriteSocket(int fd, const void* data, size_t n);

// Process endpoints: one per process of this user on this system folder, named by its process
// id, in the folder of the instance channel (the window manager's messages between processes
// go over them). Opens this process's endpoint: a listening, non-blocking, close-on-exec
// descriptor, or -1 with the last error (an endpoint of a dead process of the same id is
// taken over).
VRPLATAPI int ListenProcessChannel();
// Closes this process's endpoint descriptor and removes the endpoint.
VRPLATAPI void CloseProcessChannel(int fd);
// A connected descriptor to the endpoint of `process`, its peer checked to run as this user;
// -1 with ERROR_FILE_NOT_FOUND when that process does not listen (an endpoint left by a dead
// one is removed) or ERROR_ACCESS_DENIED.
VRPLATAPI int ConnectProcessChannel(DWORD process);
// The processes other than this one whose endpoints exist (not all need be alive).
VRPLATAPI std::vector<DWORD> ProcessChannelPeers();

}  // namespace vrplat
