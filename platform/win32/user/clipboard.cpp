// The clipboard, shared by the processes of the system.
//
// Within a process the clipboard holds handles (global memory, or drawing objects for
// CF_BITMAP and CF_PALETTE). Between processes it is a file under $VANDREL_HOME
// ("clipboard.dat"), written anew (a new file, then renamed over the old one) when a
// process closes the clipboard after changing it, and read again when a process finds a
// newer one. A lock on "clipboard.lock" is held while a process has the clipboard open,
// so only one process has it open at a time.
//
// File layout, little-endian: "VRCLIP02", u32 sequence, u32 process id of the owner (0:
// none), u32 format count, then per format: u32 format, u32 name length and name
// (registered formats, whose numbers differ between processes), u32 flags (1: rendered
// on request only, no data), u32 data size and the data.
//
// Delayed formats of another process are rendered by their owner on request: the owner
// listens on a Unix socket "clip-<pid>" (0600) among the user's private endpoints (the
// instance channel's folder, win32/sync.h), both sides checking
// that the peer runs as this user, served from its message
// loop when its queue is idle. A request is "VRRQ", u32 kind (1: render, 2: the
// clipboard was emptied by another process), u32 sequence of the contents it concerns,
// u32 format, u32 name length and name; the answer to a render request is u32 status
// (1: rendered), u32 size and the data. A reader waits a limited time, then goes without.
#include "win32/gdisurface.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "userinternal.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "vrplat/hostpath.h"
#include "vrplat/presenter.h"
#include "vrplat/lebytes.h"
#include "win32/memory.h"
#include "win32/string.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/textconv.h"
#include "heldlock.h"

namespace vruser {
namespace {

struct Format {
  UINT id;
  HANDLE data;       // null while rendering is delayed
  bool synthesized;  // made from another format when asked for
};

struct Clipboard {
  std::recursive_mutex mutex;
  bool open = false;
  HWND openWindow = nullptr;
  DWORD openThread = 0;
  HWND owner = nullptr;
  bool changed = false;
  std::vector<Format> formats;  // in the order they were set
  DWORD sequence = 0;           // of the contents held
  HANDLE lock = INVALID_HANDLE_VALUE;
  HWND viewer = nullptr;
  int rendering = 0;       // inside WM_RENDERFORMAT: SetClipboardData is allowed unopened
  DWORD ownerProcess = 0;  // the process whose window owns what is held (0: none)
  int listener = -1;       // this process's socket for render requests
};

// How long a reader waits for another process to render a format.
constexpr int kRenderTimeoutMs = 5000;
std::atomic<bool> g_listening{false};

Clipboard& Board() {
  static Clipboard* board = new Clipboard;  // lives as long as the process
  return *board;
}

bool IsGdiFormat(UINT id) {
  return id == CF_BITMAP || id == CF_PALETTE || id == CF_DSPBITMAP || id == CF_ENHMETAFILE ||
         (id >= CF_GDIOBJFIRST && id <= CF_GDIOBJLAST);
}
bool IsPrivateFormat(UINT id) { return id >= CF_PRIVATEFIRST && id <= CF_PRIVATELAST; }

void FreeData(UINT id, HANDLE data) {
  if (data == nullptr || IsPrivateFormat(id)) return;
  if (IsGdiFormat(id)) {
    DeleteObject(reinterpret_cast<HGDIOBJ>(data));
  } else {
    GlobalFree(data);
  }
}

void FreeAll(Clipboard& c) {
  for (const Format& f : c.formats) FreeData(f.id, f.data);
  c.formats.clear();
}

Format* Find(Clipboard& c, UINT id) {
  for (Format& f : c.formats) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

HGLOBAL GlobalOf(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (h == nullptr) return nullptr;
  if (void* p = GlobalLock(h)) {
    if (size) std::memcpy(p, bytes, size);
    GlobalUnlock(h);
  }
  return h;
}

std::vector<BYTE> BytesOf(HANDLE h) {
  std::vector<BYTE> out;
  if (h == nullptr) return out;
  SIZE_T size = GlobalSize(h);
  const void* p = size ? GlobalLock(h) : nullptr;
  if (p == nullptr) return out;
  out.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + size);
  GlobalUnlock(h);
  return out;
}

// ---- synthesized formats ----

bool IsText(UINT id) { return id == CF_TEXT || id == CF_OEMTEXT || id == CF_UNICODETEXT; }

// The formats a format can be made from, best first.
std::vector<UINT> SourcesOf(UINT id) {
  switch (id) {
    case CF_TEXT: return {CF_UNICODETEXT, CF_OEMTEXT};
    case CF_OEMTEXT: return {CF_UNICODETEXT, CF_TEXT};
    case CF_UNICODETEXT: return {CF_TEXT, CF_OEMTEXT};
    case CF_DIB: return {CF_BITMAP};
    case CF_BITMAP: return {CF_DIB};
    default: return {};
  }
}

HANDLE ConvertText(UINT to, UINT from, HANDLE data) {
  std::vector<BYTE> bytes = BytesOf(data);
  std::u16string wide;
  if (from == CF_UNICODETEXT) {
    size_t count = bytes.size() / 2;
    wide.resize(count);
    std::memcpy(wide.data(), bytes.data(), count * 2);
    wide.resize(std::find(wide.begin(), wide.end(), u'\0') - wide.begin());
  } else {
    size_t length = std::find(bytes.begin(), bytes.end(), 0) - bytes.begin();
    UINT cp = from == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    int n = MultiByteToWideChar(cp, 0, reinterpret_cast<LPCSTR>(bytes.data()), static_cast<int>(length), nullptr, 0);
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) {
      MultiByteToWideChar(cp, 0, reinterpret_cast<LPCSTR>(bytes.data()), static_cast<int>(length),
                          reinterpret_cast<LPWSTR>(wide.data()), n);
    }
  }
  if (to == CF_UNICODETEXT) {
    wide.push_back(u'\0');
    return GlobalOf(wide.data(), wide.size() * 2);
  }
  UINT cp = to == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
  int n = WideCharToMultiByte(cp, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    WideCharToMultiByte(cp, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()), narrow.data(), n,
                        nullptr, nullptr);
  }
  return GlobalOf(narrow.c_str(), narrow.size() + 1);
}

// A packed DIB (header, colours, bits) of a bitmap: 32 bits per pixel, or the bitmap's
// own depth with its colour table up to 8 bits.
HANDLE DibOfBitmap(HBITMAP bitmap) {
  BITMAP info;
  if (GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return nullptr;
  WORD bits = info.bmBitsPixel <= 8 ? info.bmBitsPixel : 32;
  int colours = bits <= 8 ? (1 << bits) : 0;
  size_t stride = ((static_cast<size_t>(info.bmWidth) * bits + 31) / 32) * 4;
  size_t headerSize = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  std::vector<BYTE> packed(headerSize + stride * info.bmHeight);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * info.bmHeight);
  std::memcpy(packed.data(), &header, sizeof header);
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), packed.data() + headerSize,
                        reinterpret_cast<BITMAPINFO*>(packed.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines == 0 && info.bmHeight != 0) return nullptr;
  return GlobalOf(packed.data(), packed.size());
}

// A bitmap of a packed DIB (another program's bytes): null unless every field of the
// header fits the bytes.
HANDLE BitmapOfDib(HANDLE dib) {
  std::vector<BYTE> packed = BytesOf(dib);
  vrplat::gdi::PackedDib layout;
  if (!vrplat::gdi::ReadPackedDib(packed.data(), packed.size(), &layout)) return nullptr;
  const BITMAPINFOHEADER& header = layout.header;
  const size_t offset = layout.bitsOffset;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, packed.data() + offset,
                                  reinterpret_cast<const BITMAPINFO*>(packed.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

HANDLE Synthesize(UINT to, UINT from, HANDLE data) {
  if (IsText(to)) return ConvertText(to, from, data);
  if (to == CF_DIB) return DibOfBitmap(reinterpret_cast<HBITMAP>(data));
  if (to == CF_BITMAP) return BitmapOfDib(data);
  return nullptr;
}

// The formats the clipboard offers: those set, then those it can make from them.
std::vector<UINT> Offered(Clipboard& c) {
  std::vector<UINT> ids;
  for (const Format& f : c.formats) {
    if (!f.synthesized) ids.push_back(f.id);
  }
  for (UINT id : {UINT(CF_TEXT), UINT(CF_OEMTEXT), UINT(CF_UNICODETEXT), UINT(CF_DIB), UINT(CF_BITMAP)}) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    for (UINT source : SourcesOf(id)) {
      Format* s = Find(c, source);
      if (s && !s->synthesized) {
        ids.push_back(id);
        break;
      }
    }
  }
  return ids;
}

// ---- the shared file ----

void Listen(Clipboard& c);

std::string BoardPath() { return vrplat::VandrelHome() + "/clipboard.dat"; }
std::string LockPath() { return vrplat::VandrelHome() + "/clipboard.lock"; }

using vrplat::le::Append32;

// The number at `at`, which then moves past it; false when fewer than four bytes are left.
bool Get32(const std::string& in, size_t& at, DWORD& v) {
  if (in.size() - at < 4 || at > in.size()) return false;
  v = vrplat::le::Get32(in.data() + at);
  at += 4;
  return true;
}

bool ReadWhole(const std::string& hostPath, std::string& out) {
  std::string dos = vrplat::DosPathOf(hostPath);
  HANDLE file = CreateFileA(dos.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  out.assign(size == INVALID_FILE_SIZE ? 0 : size, '\0');
  DWORD read = 0;
  bool ok = size != INVALID_FILE_SIZE && (size == 0 || ReadFile(file, out.data(), size, &read, nullptr));
  CloseHandle(file);
  return ok && read == size;
}

// The sequence number of the file (0 when there is none or it cannot be read).
DWORD FileSequence(std::string* contents) {
  std::string data;
  if (!ReadWhole(BoardPath(), data) || data.compare(0, 8, "VRCLIP02") != 0) return 0;
  size_t at = 8;
  DWORD sequence = 0;
  if (!Get32(data, at, sequence)) return 0;
  if (contents) contents->swap(data);
  return sequence;
}

Format* Find(std::vector<Format>& formats, UINT id) {
  for (Format& f : formats) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Whether Publish writes a format of this number, name, flags and size: formats of
// global memory only (a bitmap goes as a DIB), registered ones (0xC000 to 0xFFFF) by a
// name without zeros and only they, and a promised one with no bytes.
bool Written(DWORD id, const std::string& name, DWORD flags, DWORD size) {
  if (id == 0 || id > 0xFFFF || IsGdiFormat(id) || IsPrivateFormat(id)) return false;
  if ((id >= 0xC000) != !name.empty() || name.find('\0') != std::string::npos) return false;
  return flags == 0 || (flags == 1 && size == 0);
}

// Takes in what another process put on the clipboard, when the file is newer than what
// this process holds. A damaged file, or one with formats Publish never writes, is left
// alone and changes nothing.
void Refresh(Clipboard& c) {
  std::string data;
  DWORD sequence = FileSequence(&data);
  if (sequence == 0 || sequence == c.sequence) return;
  size_t at = 12;
  DWORD count, ownerProcess;
  if (!Get32(data, at, ownerProcess) || !Get32(data, at, count) || count > 4096) return;
  std::vector<Format> loaded;
  bool damaged = false;
  for (DWORD i = 0; i < count && !damaged; ++i) {
    DWORD id, nameLength, flags, size;
    if (!Get32(data, at, id) || !Get32(data, at, nameLength) || nameLength > 255 || data.size() - at < nameLength) {
      damaged = true;
      break;
    }
    std::string name = data.substr(at, nameLength);
    at += nameLength;
    if (!Get32(data, at, flags) || !Get32(data, at, size) || data.size() - at < size ||
        !Written(id, name, flags, size)) {
      damaged = true;
      break;
    }
    if (!name.empty()) id = RegisterClipboardFormatA(name.c_str());
    if (id == 0 || Find(loaded, id) != nullptr) {  // a name that cannot be registered, or a format twice
      damaged = true;
      break;
    }
    HANDLE handle = (flags & 1) ? nullptr : GlobalOf(data.data() + at, size);
    at += size;
    loaded.push_back(Format{id, handle, false});
  }
  if (damaged) {
    for (const Format& f : loaded) FreeData(f.id, f.data);
    return;
  }
  HWND oldOwner = c.owner;
  FreeAll(c);
  c.formats = std::move(loaded);
  c.owner = nullptr;  // a window of another process
  c.ownerProcess = ownerProcess == GetCurrentProcessId() ? 0 : ownerProcess;
  c.sequence = sequence;
  if (oldOwner && IsWindow(oldOwner)) SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
}

// Writes the clipboard for the other processes; the bitmap goes as a DIB.
void Publish(Clipboard& c) {
  DWORD sequence = std::max(FileSequence(nullptr), c.sequence) + 1;
  std::string out("VRCLIP02");
  Append32(out, sequence);
  bool owned = c.owner != nullptr && IsWindow(c.owner);
  Append32(out, owned ? GetCurrentProcessId() : 0);
  std::string body;
  DWORD count = 0;
  bool hasDib = Find(c, CF_DIB) && Find(c, CF_DIB)->data && !Find(c, CF_DIB)->synthesized;
  for (const Format& f : c.formats) {
    if (f.synthesized) continue;
    UINT id = f.id;
    std::vector<BYTE> bytes;
    bool delayed = f.data == nullptr;
    if (id == CF_BITMAP) {
      if (hasDib) continue;
      id = CF_DIB;
      if (!delayed) {
        HANDLE dib = DibOfBitmap(reinterpret_cast<HBITMAP>(f.data));
        bytes = BytesOf(dib);
        if (dib) GlobalFree(dib);
      }
    } else if (IsGdiFormat(id) || IsPrivateFormat(id)) {
      continue;  // handles mean nothing in another process
    } else if (!delayed) {
      bytes = BytesOf(f.data);
    }
    std::string name;
    if (id >= 0xC000) {
      char buffer[256];
      int n = GetClipboardFormatNameA(id, buffer, sizeof buffer);
      if (n <= 0) continue;
      name.assign(buffer, static_cast<size_t>(n));
    }
    Append32(body, id);
    Append32(body, static_cast<DWORD>(name.size()));
    body += name;
    Append32(body, delayed ? 1 : 0);
    Append32(body, static_cast<DWORD>(bytes.size()));
    body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ++count;
  }
  Append32(out, count);
  out += body;
  std::string temp = BoardPath() + ".new" + std::to_string(GetCurrentProcessId());
  std::string dosTemp = vrplat::DosPathOf(temp);
  HANDLE file = CreateFileA(dosTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
  CloseHandle(file);
  if (!ok || !MoveFileExA(dosTemp.c_str(), vrplat::DosPathOf(BoardPath()).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(dosTemp.c_str());
    return;
  }
  c.sequence = sequence;
  c.ownerProcess = owned ? GetCurrentProcessId() : 0;
  if (owned) Listen(c);
}

bool OpenedByCaller(Clipboard& c) { return c.open && c.openThread == GetCurrentThreadId(); }

// ---- rendering for other processes ----

// The socket of a process's render requests: "clip-<pid>" among the user's endpoints (a
// private folder; a path too long for an address is reached through the folder's descriptor,
// never by an abstract name another user could bind first). `path` is its file, to remove.
bool AddressOf(DWORD process, sockaddr_un& address, socklen_t& length, std::string& path) {
  const std::string name = "clip-" + std::to_string(process);
  return vrplat::EndpointAddress(name.c_str(), address, length, path);
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    int left = MillisecondsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) <= 0) return false;
  }
  return true;
}

bool ReceiveAll(int fd, std::string& out, size_t size, Clock::time_point deadline) {
  out.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    pollfd p{fd, POLLIN, 0};
    int left = MillisecondsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) <= 0) return false;
    ssize_t n = recv(fd, out.data() + done, size - done, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int Connect(DWORD process) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address;
  socklen_t length;
  std::string path;
  if (!AddressOf(process, address, length, path)) {
    close(fd);
    return -1;
  }
  // The owner must be this user: another user's process never gets our requests or
  // gives us data.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || !vrplat::PeerIsSameUser(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Request(DWORD kind, DWORD sequence, UINT id) {
  std::string out("VRRQ");
  Append32(out, kind);
  Append32(out, sequence);
  Append32(out, id);
  std::string name;
  if (id >= 0xC000) {
    char buffer[256];
    int n = GetClipboardFormatNameA(id, buffer, sizeof buffer);
    if (n > 0) name.assign(buffer, static_cast<size_t>(n));
  }
  Append32(out, static_cast<DWORD>(name.size()));
  return out + name;
}

// Asks the owning process to render a format; its data, or null when the owner is gone,
// refuses, or does not answer in time.
HANDLE RenderRemote(Clipboard& c, UINT id) {
  if (c.ownerProcess == 0 || c.ownerProcess == GetCurrentProcessId()) return nullptr;
  int fd = Connect(c.ownerProcess);
  if (fd < 0) return nullptr;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRenderTimeoutMs);
  std::string head, data;
  HANDLE result = nullptr;
  if (SendAll(fd, Request(1, c.sequence, id), deadline) && ReceiveAll(fd, head, 8, deadline)) {
    size_t at = 0;
    DWORD status = 0, size = 0;
    Get32(head, at, status);
    Get32(head, at, size);
    if (status == 1 && size <= 256u * 1024 * 1024 && ReceiveAll(fd, data, size, deadline)) {
      result = GlobalOf(data.data(), data.size());
    }
  }
  close(fd);
  return result;
}

// Tells the owning process that its contents are gone; it does not wait for an answer.
void NotifyLost(DWORD process, DWORD sequence) {
  if (process == 0 || process == GetCurrentProcessId()) return;
  int fd = Connect(process);
  if (fd < 0) return;
  SendAll(fd, Request(2, sequence, 0), Clock::now() + std::chrono::milliseconds(200));
  close(fd);
}

// Renders a delayed format in this process (the owner hears WM_RENDERFORMAT).
void RenderLocal(Clipboard& c, UINT id) {
  if (c.owner == nullptr || !IsWindow(c.owner)) return;
  ++c.rendering;
  SendMessageA(c.owner, WM_RENDERFORMAT, id, 0);
  --c.rendering;
}

// A delayed format gets its data from whoever owns the clipboard.
void Render(Clipboard& c, UINT id) {
  if (c.owner != nullptr) {
    RenderLocal(c, id);
    return;
  }
  HANDLE data = RenderRemote(c, id);
  if (data == nullptr) return;
  if (Format* f = Find(c, id)) {
    if (f->data == nullptr) {
      f->data = data;
      return;
    }
  }
  GlobalFree(data);
}

// The bytes of one format for another process, rendered first when it is delayed; the
// bitmap travels as a DIB.
bool BytesForRequest(Clipboard& c, UINT id, std::vector<BYTE>& out) {
  UINT local = id;
  if (id == CF_DIB && (Find(c, CF_DIB) == nullptr || Find(c, CF_DIB)->synthesized) && Find(c, CF_BITMAP)) {
    local = CF_BITMAP;
  }
  Format* f = Find(c, local);
  if (f == nullptr || f->synthesized) return false;
  if (f->data == nullptr) RenderLocal(c, local);
  f = Find(c, local);
  if (f == nullptr || f->data == nullptr) return false;
  if (local == CF_BITMAP) {
    HANDLE dib = DibOfBitmap(reinterpret_cast<HBITMAP>(f->data));
    out = BytesOf(dib);
    if (dib) GlobalFree(dib);
    return dib != nullptr;
  }
  if (IsGdiFormat(local) || IsPrivateFormat(local)) return false;
  out = BytesOf(f->data);
  return true;
}

void ServeConnection(Clipboard& c, int fd) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1000);
  std::string head, name;
  if (!ReceiveAll(fd, head, 20, deadline) || head.compare(0, 4, "VRRQ") != 0) return;
  size_t at = 4;
  DWORD kind = 0, sequence = 0, id = 0, nameLength = 0;
  Get32(head, at, kind);
  Get32(head, at, sequence);
  Get32(head, at, id);
  Get32(head, at, nameLength);
  if (nameLength > 255 || !ReceiveAll(fd, name, nameLength, deadline)) return;
  if (!name.empty()) id = RegisterClipboardFormatA(name.c_str());
  bool current = sequence == c.sequence && c.owner != nullptr;
  if (kind == 2) {
    if (!current) return;
    HWND oldOwner = c.owner;
    FreeAll(c);
    c.owner = nullptr;
    c.ownerProcess = 0;
    if (IsWindow(oldOwner)) SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    return;
  }
  std::vector<BYTE> bytes;
  bool ok = kind == 1 && current && id != 0 && BytesForRequest(c, id, bytes);
  std::string reply;
  Append32(reply, ok ? 1 : 0);
  Append32(reply, ok ? static_cast<DWORD>(bytes.size()) : 0);
  if (ok) reply.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  SendAll(fd, reply, Clock::now() + std::chrono::milliseconds(kRenderTimeoutMs));
}

void RenderAllFormats(Clipboard& c, HWND handle);

void CloseListener() {
  Clipboard& c = Board();
  // A thread of this process that holds the clipboard (waiting for another process,
  // say) is not waited for: the requests stay queued until the next idle moment.
  std::unique_lock<std::recursive_mutex> guard(c.mutex, std::try_to_lock);
  if (!guard.owns_lock() || c.listener < 0) return;
  g_listening.store(false);
  close(c.listener);
  c.listener = -1;
  sockaddr_un address;
  socklen_t length;
  std::string path;
  if (AddressOf(GetCurrentProcessId(), address, length, path)) unlink(path.c_str());
}

// When the process ends, the owner renders what it promised, for the processes after it.
void AtExit() {
  Clipboard& c = Board();
  {
    vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
    if (c.owner != nullptr) RenderAllFormats(c, c.owner);
  }
  CloseListener();
}

// This process owns the clipboard: other processes may send it requests.
void Listen(Clipboard& c) {
  if (c.listener >= 0) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address;
  socklen_t length;
  std::string path;
  if (!AddressOf(GetCurrentProcessId(), address, length, path)) {
    close(fd);
    return;
  }
  unlink(path.c_str());  // left by an earlier process of this id
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return;
  }
  chmod(path.c_str(), 0600);
  if (listen(fd, 16) != 0) {
    close(fd);
    return;
  }
  c.listener = fd;
  g_listening.store(true);
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(AtExit); });
}

// The owner renders every delayed format (WM_RENDERALLFORMATS, with the clipboard open
// or not); what it leaves unrendered is dropped. The contents then have no owner and are
// written for the other processes.
void RenderAllFormats(Clipboard& c, HWND handle) {
  if (c.owner != handle || !IsWindow(handle)) return;
  bool delayed = false;
  for (const Format& f : c.formats) delayed |= f.data == nullptr && !f.synthesized;
  if (delayed) {
    ++c.rendering;
    SendMessageA(handle, WM_RENDERALLFORMATS, 0, 0);
    --c.rendering;
  }
  c.formats.erase(std::remove_if(c.formats.begin(), c.formats.end(), [](const Format& f) { return f.data == nullptr; }),
                  c.formats.end());
  c.owner = nullptr;
  if (delayed) Publish(c);
}

HANDLE DataOf(Clipboard& c, UINT format);

bool OffersText(Clipboard& c) {
  for (UINT id : Offered(c))
    if (IsText(id)) return true;
  return false;
}

// The text of CF_UNICODETEXT data up to its first null.
std::u16string WideTextOf(HANDLE data) {
  std::vector<BYTE> bytes = BytesOf(data);
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  return wide.substr(0, wide.find(u'\0'));
}

// The clipboard's text as the display shares it: UTF-8 with line feeds for line ends.
bool BoardText(Clipboard& c, std::string& utf8) {
  utf8.clear();
  if (!OffersText(c)) return false;
  HANDLE data = DataOf(c, CF_UNICODETEXT);
  if (data == nullptr) return false;
  const std::u16string wide = WideTextOf(data);
  const std::string text = vrplat::Utf16ToUtf8(wide.c_str(), static_cast<int>(wide.size()));
  utf8.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) utf8 += text[i];
  return true;
}

// Text that another program of the display holds on its clipboard becomes ours when it
// differs from the text we hold (which keeps our own richer formats when the text is ours,
// put there by another process of the system), as if another process had put it there:
// Windows line ends, the owner another program.
void TakeInDisplayText(Clipboard& c) {
  const VrPresenterOps* ops = RunningPresenter();
  if (ops == nullptr || ops->foreignClipboard == nullptr) return;
  std::string utf8;
  if (ops->foreignClipboard(&utf8) != 1 || utf8.empty()) return;
  utf8 = utf8.substr(0, utf8.find('\0'));
  std::string held;
  if (BoardText(c, held) && held == utf8) return;
  std::string crlf;
  crlf.reserve(utf8.size() + utf8.size() / 16);
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) crlf += '\r';
    crlf += utf8[i];
  }
  std::u16string wide = vrplat::Utf8ToUtf16(crlf.c_str(), static_cast<int>(crlf.size()));
  HWND oldOwner = c.owner;
  if (oldOwner == nullptr) NotifyLost(c.ownerProcess, c.sequence);
  FreeAll(c);
  c.formats.push_back(Format{CF_UNICODETEXT, GlobalOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t)), false});
  c.owner = nullptr;
  c.ownerProcess = 0;
  Publish(c);
  if (oldOwner && IsWindow(oldOwner)) SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
}

// Whether another program of the display holds text we could take in.
bool DisplayOffersText() {
  const VrPresenterOps* ops = RunningPresenter();
  return ops != nullptr && ops->foreignClipboard != nullptr && ops->foreignClipboard(nullptr) == 1;
}

}  // namespace
}  // namespace vruser

using namespace vruser;

// Only one window (of one process) has the clipboard open at a time.
WINBASEAPI BOOL WINAPI OpenClipboard(HWND window) {
  if (window != nullptr && !FindWindowRecord(window)) return FALSE;
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (c.open) {
    if (c.openWindow == window && c.openThread == GetCurrentThreadId()) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string dos = vrplat::DosPathOf(LockPath());
  HANDLE lock = CreateFileA(dos.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return FALSE;
  if (!LockFile(lock, 0, 0, 1, 0)) {
    CloseHandle(lock);
    SetLastError(ERROR_ACCESS_DENIED);  // open in another process
    return FALSE;
  }
  c.lock = lock;
  c.open = true;
  c.openWindow = window;
  c.openThread = GetCurrentThreadId();
  c.changed = false;
  Refresh(c);
  TakeInDisplayText(c);
  return TRUE;
}

WINBASEAPI BOOL WINAPI CloseClipboard(void) {
  Clipboard& c = Board();
  HWND viewer = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    if (c.changed) {
      Publish(c);
      viewer = c.viewer;
      if (const VrPresenterOps* ops = RunningPresenter(); ops && ops->clipboardChanged) ops->clipboardChanged(OffersText(c));
    }
    c.open = false;
    c.openWindow = nullptr;
    c.openThread = 0;
    UnlockFile(c.lock, 0, 0, 1, 0);
    CloseHandle(c.lock);
    c.lock = INVALID_HANDLE_VALUE;
  }
  if (viewer && IsWindow(viewer)) SendMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
  return TRUE;
}

// The old owner hears of it by WM_DESTROYCLIPBOARD; the window that opened the clipboard
// owns it now.
WINBASEAPI BOOL WINAPI EmptyClipboard(void) {
  Clipboard& c = Board();
  HWND oldOwner;
  {
    vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    oldOwner = c.owner;
    if (oldOwner == nullptr) NotifyLost(c.ownerProcess, c.sequence);  // a window of another process
  }
  if (oldOwner && IsWindow(oldOwner)) SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  FreeAll(c);
  c.ownerProcess = 0;
  c.owner = c.openWindow;
  c.changed = true;
  return TRUE;
}

// The clipboard takes over the handle. A null handle promises the format: the owner
// renders it on WM_RENDERFORMAT when it is asked for.
WINBASEAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!OpenedByCaller(c) && c.rendering == 0) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (data == nullptr && c.owner == nullptr) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);  // nobody to render it
    return nullptr;
  }
  if (Format* existing = Find(c, format)) {
    if (existing->data != data) FreeData(existing->id, existing->data);
    existing->data = data;
    existing->synthesized = false;
  } else {
    c.formats.push_back(Format{format, data, false});
  }
  // Formats made from the old data are made again when asked for.
  for (auto it = c.formats.begin(); it != c.formats.end();) {
    if (it->synthesized) {
      FreeData(it->id, it->data);
      it = c.formats.erase(it);
    } else {
      ++it;
    }
  }
  c.changed = true;
  return data;
}

WINBASEAPI HANDLE WINAPI GetClipboardData(UINT format) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  return DataOf(c, format);
}

namespace vruser {
namespace {
// A format's data: rendered by its owner when delayed, or made from another format.
HANDLE DataOf(Clipboard& c, UINT format) {
  Format* f = Find(c, format);
  if (f && f->data == nullptr && !f->synthesized) {
    Render(c, format);
    f = Find(c, format);
  }
  if (f) return f->data;
  for (UINT source : SourcesOf(format)) {
    Format* s = Find(c, source);
    if (s == nullptr || s->synthesized) continue;
    if (s->data == nullptr) {
      Render(c, source);
      s = Find(c, source);
    }
    if (s == nullptr || s->data == nullptr) continue;
    HANDLE made = Synthesize(format, source, s->data);
    if (made == nullptr) continue;
    c.formats.push_back(Format{format, made, true});
    return made;
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}
}  // namespace
}  // namespace vruser

WINBASEAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!c.open) Refresh(c);
  std::vector<UINT> ids = Offered(c);
  if (std::find(ids.begin(), ids.end(), format) != ids.end()) return TRUE;
  // Another program's text is taken in when the clipboard is opened.
  return !c.open && IsText(format) && DisplayOffersText() ? TRUE : FALSE;
}

WINBASEAPI int WINAPI CountClipboardFormats(void) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!c.open) Refresh(c);
  return static_cast<int>(Offered(c).size());
}

// 0 after the last one (with the last error 0) and when the clipboard is not open.
WINBASEAPI UINT WINAPI EnumClipboardFormats(UINT format) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  std::vector<UINT> ids = Offered(c);
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return ids.empty() ? 0 : ids.front();
  auto it = std::find(ids.begin(), ids.end(), format);
  if (it == ids.end() || ++it == ids.end()) return 0;
  return *it;
}

// Registered formats share the window manager's table of names with registered window
// messages: 0xC000 and up, the same name giving the same number.
WINBASEAPI UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name) || name[0] == 0 || name[0] == '#') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ClassAtomTable().Add(name);
}

// The name of a registered format; 0 for the predefined ones.
WINBASEAPI int WINAPI GetClipboardFormatNameA(UINT format, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (format < 0xC000 || format > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<int>(ClassAtomTable().GetName(static_cast<ATOM>(format), buffer, size));
}

WINBASEAPI HWND WINAPI GetClipboardOwner(void) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!c.open) Refresh(c);
  return c.owner && IsWindow(c.owner) ? c.owner : nullptr;
}

WINBASEAPI HWND WINAPI GetOpenClipboardWindow(void) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  return c.open ? c.openWindow : nullptr;
}

WINBASEAPI DWORD WINAPI GetClipboardSequenceNumber(void) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!c.open) Refresh(c);
  return c.sequence;
}

// The viewer chain of this process: each viewer passes WM_DRAWCLIPBOARD on to the next.
WINBASEAPI HWND WINAPI SetClipboardViewer(HWND window) {
  if (!FindWindowRecord(window)) return nullptr;
  Clipboard& c = Board();
  HWND next;
  {
    vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
    next = c.viewer;
    c.viewer = window;
  }
  SendMessageA(window, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

WINBASEAPI HWND WINAPI GetClipboardViewer(void) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  return c.viewer;
}

WINBASEAPI BOOL WINAPI ChangeClipboardChain(HWND remove, HWND next) {
  Clipboard& c = Board();
  HWND head;
  {
    vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
    head = c.viewer;
    if (head == remove) {
      c.viewer = next;
      return TRUE;
    }
  }
  if (head && IsWindow(head)) {
    SendMessageA(head, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove), reinterpret_cast<LPARAM>(next));
  }
  return TRUE;
}

namespace vruser {

// Called when the thread's queue has nothing to deliver; requests wait until the thread
// of the owner window looks.
void ServeClipboardRequests() {
  if (!g_listening.load(std::memory_order_relaxed)) return;
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (c.listener < 0) return;
  if (c.owner != nullptr && IsWindow(c.owner) && GetWindowThreadProcessId(c.owner, nullptr) != GetCurrentThreadId()) {
    return;
  }
  for (;;) {
    int fd = accept4(c.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    if (vrplat::PeerIsSameUser(fd)) ServeConnection(c, fd);  // another user's request is dropped unread
    close(fd);
  }
}

// The window being destroyed takes its children with it, so an owner among them renders too.
void ClipboardOwnerDestroying(HWND handle) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (c.owner != nullptr && (c.owner == handle || IsChild(handle, c.owner))) RenderAllFormats(c, c.owner);
}

}  // namespace vruser

namespace vrplat::presenter {

bool ClipboardText(std::string& utf8) {
  Clipboard& c = Board();
  vruser::HeldLock<std::recursive_mutex> guard(c.mutex);
  if (!c.open) Refresh(c);
  return BoardText(c, utf8);
}

}  // namespace vrplat::presenter

namespace vrplat {

bool ClipboardTextLosesLetters() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* wide = data ? static_cast<const WCHAR*>(GlobalLock(data)) : nullptr;
  if (!wide) return false;
  // Only the text up to its first null, and never beyond the block.
  const size_t most = GlobalSize(data) / sizeof(WCHAR);
  size_t length = 0;
  while (length < most && wide[length]) ++length;
  BOOL defaulted = FALSE;
  if (length) {
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length), nullptr, 0, nullptr,
                        &defaulted);
  }
  GlobalUnlock(data);
  return defaulted != FALSE;
}

}  // namespace vrplat
