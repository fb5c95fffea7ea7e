// The scanner link: sessions of the desktop and of scripts with the Data Source Manager
// TWAIN_32.DLL of the program folder, which list and choose its sources and acquire images in
// native, file or memory transfer, each handed to the caller's completion routine as a packed
// DIB in movable global memory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "vrplat/hostpath.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/twain.h"
#include "win32/twaindsm.h"
#include "win32/user.h"

#define SCANLINKAPI extern "C" __attribute__((visibility("default")))

namespace {

struct Session {
  LONG handle = 0;
  TW_IDENTITY app{};
  TW_IDENTITY source{};  // all zero until a source is set: the manager's default is opened
  TwainDoneProc done = nullptr;
  HWND parent = nullptr;
  int mode = TWAIN_TO_NATIVE;
  void* user = nullptr;
  bool managerOpen = false, sourceOpen = false, sourceEnabled = false, acquiring = false;
  std::string fileName;
};

struct Library {
  std::vector<Session*> sessions;  // the newest first
  Session* current = nullptr;
  int connections = 0;
  DSMENTRYPROC entry = nullptr;
  HMODULE manager = nullptr;
  LONG next = 0;
};
Library* gLibrary = nullptr;
std::recursive_mutex gLock;

// A session of the list, which becomes the current one; null for any other value.
Session* Find(LONG handle) {
  if (!gLibrary || !handle) return nullptr;
  for (Session* s : gLibrary->sessions)
    if (s->handle == handle) return gLibrary->current = s;
  return nullptr;
}

TW_UINT16 Call(Session* s, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return gLibrary && gLibrary->entry ? gLibrary->entry(&s->app, dest, group, dat, msg, data) : TW_UINT16(TWRC_FAILURE);
}
TW_UINT16 SourceCall(Session* s, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return Call(s, &s->source, group, dat, msg, data);
}

void CopyCut(char* to, std::size_t room, const char* from) {
  std::memset(to, 0, room);
  if (from) std::strncpy(to, from, room - 1);
}

bool LoadManager() {
  if (gLibrary->entry) return true;
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = n && n < sizeof path ? std::strrchr(path, '\\') : nullptr;
  if (!slash) return false;
  *slash = 0;
  const std::string file = std::string(path) + "\\TWAIN_32.DLL";  // the program folder's only
  gLibrary->manager = LoadLibraryA(file.c_str());
  if (!gLibrary->manager) return false;
  gLibrary->entry = reinterpret_cast<DSMENTRYPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(gLibrary->manager, MAKEINTRESOURCEA(1))));
  if (gLibrary->entry) return true;
  FreeLibrary(gLibrary->manager);
  gLibrary->manager = nullptr;
  return false;
}

void DropConnection() {
  if (--gLibrary->connections > 0 || !gLibrary->manager) return;
  FreeLibrary(gLibrary->manager);
  gLibrary->manager = nullptr;
  gLibrary->entry = nullptr;
}

Session* OpenSession(HWND window, LPCSTR name) {
  auto* s = new Session;
  s->parent = window;
  s->app.Version.MajorNum = 11;
  s->app.Version.Language = 13;
  s->app.Version.Country = 2;
  s->app.ProtocolMajor = 1;
  s->app.ProtocolMinor = 8;
  s->app.SupportedGroups = DG_SUPPORTED;
  CopyCut(s->app.Manufacturer, 31, "Tolvo Corporation");
  CopyCut(s->app.ProductFamily, 31, name);
  CopyCut(s->app.ProductName, 31, name);
  gLibrary->current = s;
  if (gLibrary->connections == 0 && !LoadManager()) {
    gLibrary->current = nullptr;
    delete s;
    return nullptr;
  }
  HWND parent = window;
  if (Call(s, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
    gLibrary->current = nullptr;
    if (gLibrary->connections == 0) DropConnection();
    delete s;
    return nullptr;
  }
  s->managerOpen = true;
  ++gLibrary->connections;
  do gLibrary->next = gLibrary->next % 0x7FFFFFFF + 1;
  while (std::any_of(gLibrary->sessions.begin(), gLibrary->sessions.end(),
                     [](const Session* o) { return o->handle == gLibrary->next; }));
  s->handle = gLibrary->next;
  gLibrary->sessions.insert(gLibrary->sessions.begin(), s);
  return s;
}

// Closes the session: refused while its source is open (an acquisition has not ended).
bool CloseSession(Session* s) {
  if (s->sourceOpen) return false;
  if (s->managerOpen) {
    HWND parent = s->parent;
    if (Call(s, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS) return false;
    s->managerOpen = false;
    DropConnection();
  }
  gLibrary->sessions.erase(std::find(gLibrary->sessions.begin(), gLibrary->sessions.end(), s));
  if (gLibrary->current == s) gLibrary->current = nullptr;
  delete s;
  return true;
}

void CloseSource(Session* s) {
  if (s->sourceEnabled) {
    TW_USERINTERFACE ui{0, 0, s->parent};
    if (SourceCall(s, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS) s->sourceEnabled = false;
  }
  if (s->sourceOpen && !s->sourceEnabled &&
      Call(s, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s->source) == TWRC_SUCCESS)
    s->sourceOpen = false;
}

bool SetOne(Session* s, TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  HGLOBAL g = OneValueContainer(type, value);
  if (!g) return false;
  TW_CAPABILITY c{cap, TWON_ONEVALUE, g};
  const bool ok = SourceCall(s, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c) == TWRC_SUCCESS;
  GlobalFree(g);
  return ok;
}

// A capability's one value, as the source answers it; false when it does not.
bool GetOne(Session* s, TW_UINT16 cap, TW_UINT32* value) {
  TW_CAPABILITY c{cap, TWON_DONTCARE16, nullptr};
  if (SourceCall(s, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &c) != TWRC_SUCCESS || !c.hContainer) return false;
  bool ok = false;
  if (c.ConType == TWON_ONEVALUE && GlobalSize(c.hContainer) >= sizeof(TW_ONEVALUE)) {
    const auto* v = static_cast<const TW_ONEVALUE*>(GlobalLock(c.hContainer));
    *value = v->Item;
    ok = true;
    GlobalUnlock(c.hContainer);
  }
  GlobalFree(c.hContainer);
  return ok;
}

void Notify(Session* s, LONG kind, HGLOBAL dib, const std::string& file = {}) {
  TwainNotice n{};
  n.kind = kind;
  if (kind == TWAIN_DELIVERED) CopyCut(n.fileName, sizeof n.fileName, file.c_str());
  n.dib = dib;
  n.user = s->user;
  if (s->done) s->done(&n);
  else if (dib) GlobalFree(dib);
}

// After each image: the source's pending transfers; none left disables and closes it.
bool EndTransfer(Session* s) {
  TW_PENDINGXFERS p{};
  if (SourceCall(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p) != TWRC_SUCCESS) p.Count = 0;
  if (p.Count == 0) CloseSource(s);
  return p.Count != 0;
}

LONG KindOf(TW_UINT16 rc) { return rc == TWRC_CANCEL ? TWAIN_CANCELLED : TWAIN_FAILED; }

void NativeTransfers(Session* s) {
  do {
    TW_HANDLE dib = nullptr;
    const TW_UINT16 rc = SourceCall(s, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    if (rc == TWRC_XFERDONE && dib) Notify(s, TWAIN_DELIVERED, dib);
    else Notify(s, rc == TWRC_XFERDONE ? TWAIN_FAILED : KindOf(rc), nullptr);
  } while (EndTransfer(s));
}

// The .bmp file the source wrote, without its file header, in a block of the size its header
// gives; never more than that is read into it.
HGLOBAL ReadBack(const std::string& dosName) {
  std::string host;
  if (!vrplat::HostPathOf(dosName.c_str(), host)) return nullptr;
  std::ifstream in(host, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff total = in.tellg();
  if (total < 14 + std::streamoff(sizeof(BITMAPINFOHEADER))) return nullptr;
  in.seekg(0);
  std::uint8_t head[14] = {};
  in.read(reinterpret_cast<char*>(head), 14);
  if (head[0] != 'B' || head[1] != 'M') return nullptr;
  std::uint32_t declared = 0;
  std::memcpy(&declared, head + 2, 4);
  const std::size_t rest = std::size_t(total - 14);
  std::size_t size = declared > 14 ? std::size_t(declared) - 14 : rest;
  if (size == 0 || size > vrplat::kScanPageCap + 2048) return nullptr;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!g) return nullptr;
  auto* out = static_cast<char*>(GlobalLock(g));
  std::size_t at = 0;
  const std::size_t want = std::min(size, rest);
  while (at < want && in) {
    const std::size_t chunk = std::min<std::size_t>(32768, want - at);
    in.read(out + at, std::streamsize(chunk));
    at += std::size_t(in.gcount());
  }
  GlobalUnlock(g);
  return g;
}

void FileTransfers(Session* s) {
  do {
    std::string host;
    if (!vrplat::HostPathOf(s->fileName.c_str(), host) || !std::ofstream(host, std::ios::binary | std::ios::trunc)) {
      Notify(s, TWAIN_FAILED, nullptr);
      EndTransfer(s);
      return;
    }
    TW_SETUPFILEXFER setup{};
    CopyCut(setup.FileName, sizeof setup.FileName, s->fileName.c_str());
    setup.Format = TWFF_BMP;
    TW_UINT16 rc = SourceCall(s, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    if (rc == TWRC_SUCCESS) rc = SourceCall(s, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    HGLOBAL dib = rc == TWRC_XFERDONE ? ReadBack(s->fileName) : nullptr;
    if (dib) Notify(s, TWAIN_DELIVERED, dib, s->fileName);
    else Notify(s, rc == TWRC_XFERDONE ? TWAIN_FAILED : KindOf(rc), nullptr);
  } while (EndTransfer(s));
}

// Pixels a metre of a resolution in the source's units.
LONG PerMetre(TW_FIX32 r, bool known, TW_UINT32 units) {
  const double v = r.Whole + r.Frac / 65536.0;
  if (!known) return 0;
  if (units == TWUN_INCHES) return LONG(v * 100 / 2.54);
  if (units == TWUN_CENTIMETERS) return LONG(v * 100);
  return 0;
}

// Readies the pages of a large block on a thread beside the caller's, which may write the block
// meanwhile; wait() (or the end of the scope) joins it.
class PagesMadeReady {
 public:
  PagesMadeReady(std::uint8_t* from, std::size_t bytes) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const auto last = (reinterpret_cast<std::uintptr_t>(from) + bytes) / page * page;
    if (page == 0 || last < first + (std::uintptr_t(1) << 20)) return;  // small blocks are not worth a thread
#ifdef MADV_POPULATE_WRITE
    try {
      thread_ = std::thread([first, last] { madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
    }
#endif
  }
  ~PagesMadeReady() { wait(); }
  PagesMadeReady(const PagesMadeReady&) = delete;
  PagesMadeReady& operator=(const PagesMadeReady&) = delete;
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// One image through memory: the DIB is built in a block sized for its rows, the source's blocks
// put in their places bottom first, RGB turned to BGR.
bool MemoryImage(Session* s) {
  TW_IMAGEINFO info{};
  if (SourceCall(s, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS || info.ImageWidth <= 0 ||
      info.ImageLength <= 0 || info.BitsPerPixel <= 0 || info.BitsPerPixel > 32) {
    Notify(s, TWAIN_FAILED, nullptr);
    return false;
  }
  const std::size_t stride = (std::size_t(info.BitsPerPixel) * std::size_t(info.ImageWidth) + 31) / 32 * 4;
  if (stride > vrplat::kScanPageCap / std::size_t(info.ImageLength)) {
    Notify(s, TWAIN_FAILED, nullptr);
    return false;
  }
  const std::size_t image = stride * std::size_t(info.ImageLength);
  TW_SETUPMEMXFER setup{};
  if (SourceCall(s, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS || setup.Preferred == 0 ||
      setup.Preferred > (64u << 20)) {
    Notify(s, TWAIN_FAILED, nullptr);
    return false;
  }
  const std::size_t buffer = setup.Preferred;
  const std::size_t room = (image / buffer + 1) * buffer;
  constexpr std::size_t kHead = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);  // 1,064
  // Zeroed where the source does not write: the header and colour table now, the rest behind
  // the last block once the image is in.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, room + kHead);
  if (!g) {
    Notify(s, TWAIN_FAILED, nullptr);
    return false;
  }
  HCURSOR was = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  auto* block = static_cast<std::uint8_t*>(GlobalLock(g));
  std::memset(block, 0, kHead);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = info.ImageWidth;
  h.biHeight = info.ImageLength;
  h.biPlanes = 1;
  h.biBitCount = WORD(info.BitsPerPixel);
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(image);
  TW_UINT32 units = 0;
  const bool known = GetOne(s, ICAP_UNITS, &units);
  h.biXPelsPerMeter = PerMetre(info.XResolution, known, units);
  h.biYPelsPerMeter = PerMetre(info.YResolution, known, units);
  auto* colours = reinterpret_cast<RGBQUAD*>(block + sizeof h);
  std::size_t entries = 0;
  if (info.PixelType == TWPT_BW) {
    entries = 2;
    TW_UINT32 flavor = 0;
    const BYTE first = GetOne(s, ICAP_PIXELFLAVOR, &flavor) && flavor != 0 ? 255 : 0;
    colours[0] = RGBQUAD{first, first, first, 0};
    colours[1] = RGBQUAD{BYTE(255 - first), BYTE(255 - first), BYTE(255 - first), 0};
  } else if (info.PixelType == TWPT_GRAY) {
    entries = 256;
    for (std::size_t i = 0; i < 256; ++i) colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  } else if (info.PixelType != TWPT_RGB) {
    entries = 256;  // a palette the source gives, else all black
  }
  std::memcpy(block, &h, sizeof h);
  std::uint8_t* bits = block + sizeof h + entries * sizeof(RGBQUAD);
  // Each block lands in a buffer of its own, and its rows go straight to their places in the
  // DIB, bottom first (and RGB turned to BGR): a block must hold whole rows of the image, inside
  // it, and no more than the buffer; any other fails the image.
  const std::size_t length = std::size_t(info.ImageLength);
  const bool swap = info.PixelType == TWPT_RGB && info.BitsPerPixel == 24;
  // Rows the source never delivers are zeroed at the end (not the whole image first: a page
  // is megabytes of fresh memory, and the blocks write every row of it).
  std::vector<std::uint8_t> delivered(length, 0);
  std::vector<std::uint8_t> stage(buffer);
  // A page is megabytes of memory never touched: the system makes its pages ready on a thread
  // of its own while this one waits for the source's blocks, rather than a fault at a time in
  // the copies below. Where the system cannot, the copies fault the pages in as before.
  PagesMadeReady ready(bits, image);
  SourceCall(s, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER x{};
    x.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, TW_UINT32(buffer), stage.data()};
    rc = SourceCall(s, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    const std::size_t rowBytes = x.BytesPerRow, rows = x.Rows, top = x.YOffset;
    if (x.BytesWritten > buffer || rowBytes < stride || rows > buffer / (rowBytes ? rowBytes : 1) ||
        std::size_t(x.BytesWritten) < rows * rowBytes || top > length || rows > length - top || x.XOffset != 0) {
      rc = TWRC_FAILURE;
      break;
    }
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint8_t* in = stage.data() + r * rowBytes;
      std::uint8_t* out = bits + (length - 1 - (top + r)) * stride;
      delivered[top + r] = 1;
      if (!swap) {
        std::memcpy(out, in, stride);
        continue;
      }
      const std::size_t width = std::size_t(info.ImageWidth);
      for (std::size_t px = 0; px < width; ++px) {
        out[px * 3] = in[px * 3 + 2];
        out[px * 3 + 1] = in[px * 3 + 1];
        out[px * 3 + 2] = in[px * 3];
      }
    }
  }
  ready.wait();
  for (std::size_t y = 0; y < length; ++y)
    if (!delivered[y]) std::memset(bits + (length - 1 - y) * stride, 0, stride);
  std::memset(bits + image, 0, std::size_t(block + kHead + room - (bits + image)));
  GlobalUnlock(g);
  SetCursor(was);
  if (rc != TWRC_XFERDONE) {
    GlobalFree(g);
    Notify(s, KindOf(rc), nullptr);
    return false;
  }
  Notify(s, TWAIN_DELIVERED, g);
  return true;
}

void MemoryTransfers(Session* s) {
  do {
    if (!MemoryImage(s)) {
      EndTransfer(s);
      return;
    }
  } while (EndTransfer(s));
}

}  // namespace

SCANLINKAPI LONG WINAPI TwainInit() {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  if (!gLibrary) gLibrary = new Library;
  Session* probe = OpenSession(GetDesktopWindow(), "Twain Support DLL");
  if (!probe) return 0;
  CloseSession(probe);
  return 1;
}

SCANLINKAPI LONG WINAPI TwainExit() {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  if (!gLibrary) return 1;
  while (!gLibrary->sessions.empty()) {
    Session* s = gLibrary->sessions.front();
    CloseSource(s);
    s->sourceOpen = false;
    if (!CloseSession(s)) {
      gLibrary->sessions.erase(gLibrary->sessions.begin());
      delete s;
    }
  }
  if (gLibrary->manager) FreeLibrary(gLibrary->manager);
  delete gLibrary;
  gLibrary = nullptr;
  return 1;
}

SCANLINKAPI LONG WINAPI TwainOpenSession(HWND window, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  if (!gLibrary) return 0;
  Session* s = OpenSession(window, name);
  return s ? s->handle : 0;
}

SCANLINKAPI LONG WINAPI TwainCloseSession(LONG session) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Find(session);
  return s && CloseSession(s) ? 1 : 0;
}

namespace {

// A session whose manager is open and whose source is closed: the source calls work only then.
Session* Idle(LONG session) {
  Session* s = Find(session);
  return s && s->managerOpen && !s->sourceOpen ? s : nullptr;
}

// Walks the manager's sources; `visit` answers true to stop. The count of those walked.
template <typename Visit>
LONG Walk(Session* s, Visit visit) {
  TW_IDENTITY id{};
  LONG n = 0;
  for (TW_UINT16 msg = MSG_GETFIRST; Call(s, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
       msg = MSG_GETNEXT) {
    id.ProductName[sizeof id.ProductName - 1] = 0;
    if (n == 0 && !id.ProductName[0]) return 0;
    ++n;
    if (visit(id, n)) break;
  }
  return n;
}

LONG CopyName(const char* name, LPSTR buffer, int size) {
  std::memset(buffer, 0, std::size_t(size));
  std::strncpy(buffer, name, std::size_t(size) - 1);
  return 1;
}

}  // namespace

SCANLINKAPI LONG WINAPI TwainGetSourceCount(LONG session) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  return s ? Walk(s, [](const TW_IDENTITY&, LONG) { return false; }) : 0;
}

SCANLINKAPI LONG WINAPI TwainGetSourceByIndex(LONG session, LPSTR buffer, int size, int index) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  if (!s || !buffer || size < kTwainNameSize || index < 1) return 0;
  LONG found = 0;
  Walk(s, [&](const TW_IDENTITY& id, LONG n) {
    if (n != index) return false;
    found = CopyName(id.ProductName, buffer, size);
    return true;
  });
  return found;
}

SCANLINKAPI LONG WINAPI TwainGetSourceIndex(LONG session, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  if (!s || !name) return 0;
  LONG at = 0;
  Walk(s, [&](const TW_IDENTITY& id, LONG n) {
    if (strcasecmp(id.ProductName, name) != 0) return false;
    at = n;
    return true;
  });
  return at;
}

SCANLINKAPI LONG WINAPI TwainGetDefaultSource(LONG session, LPSTR buffer, int size) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  if (!s || !buffer || size < kTwainNameSize) return 0;
  std::memset(buffer, 0, std::size_t(size));
  TW_IDENTITY id{};
  if (Call(s, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id) == TWRC_FAILURE) return 0;
  id.ProductName[sizeof id.ProductName - 1] = 0;
  return CopyName(id.ProductName, buffer, size);
}

// The session's own source once one is set, else the manager's default.
SCANLINKAPI LONG WINAPI TwainGetSource(LONG session, LPSTR buffer, int size) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  if (!s || !buffer || size < kTwainNameSize) return 0;
  if (!s->source.ProductName[0]) return TwainGetDefaultSource(session, buffer, size);
  return CopyName(s->source.ProductName, buffer, size);
}

SCANLINKAPI LONG WINAPI TwainSetSessionSource(LONG session, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Idle(session);
  if (!s || !name) return 0;
  bool found = false;
  Walk(s, [&](const TW_IDENTITY& id, LONG) {
    if (std::strncmp(id.ProductName, name, kTwainNameSize - 1) != 0) return false;
    s->source = id;
    found = true;
    return true;
  });
  return found ? 1 : 0;
}

// The manager's selection, the session's source shown first; the source chosen becomes the
// session's (1), none chosen keeps it (0).
SCANLINKAPI LONG WINAPI TwainSelectSource(LONG session) {
  TW_IDENTITY id{};
  Session* s = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(gLock);
    s = Idle(session);
    if (!s) return 0;
    id = s->source;
    if (!id.ProductName[0] && Call(s, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id) != TWRC_SUCCESS)
      return 0;
  }
  // The dialog runs its own message loop: the lock is not held meanwhile.
  if (gLibrary->entry(&s->app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id) != TWRC_SUCCESS) return 0;
  std::lock_guard<std::recursive_mutex> guard(gLock);
  if (!(s = Idle(session))) return 0;
  s->source = id;
  return 1;
}

SCANLINKAPI LONG WINAPI TwainAcquire(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done,
                                     void* user) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = Find(session);
  if (!s || !s->managerOpen || mode < TWAIN_TO_NATIVE || mode > TWAIN_TO_MEMORY || s->acquiring) return 0;
  if (mode == TWAIN_TO_FILE && (!fileName || !*fileName || std::strlen(fileName) >= 260)) return 0;
  if (!s->sourceOpen) {
    TW_IDENTITY id = s->source;
    if (Call(s, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id) != TWRC_SUCCESS) return 0;
    // The identity the manager opened, with the name the session set.
    const TW_IDENTITY named = s->source;
    s->source = id;
    if (named.ProductName[0]) std::memcpy(s->source.ProductName, named.ProductName, sizeof named.ProductName);
    s->sourceOpen = true;
    SetOne(s, CAP_XFERCOUNT, TWTY_INT16, 1);
  }
  if (!SetOne(s, ICAP_XFERMECH, TWTY_UINT16, TW_UINT32(mode))) {
    CloseSource(s);
    return 0;
  }
  if (!s->sourceEnabled) {
    TW_USERINTERFACE ui{TW_BOOL(showUI ? 1 : 0), 1, s->parent};
    if (SourceCall(s, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
      CloseSource(s);
      return 0;
    }
    s->sourceEnabled = true;
  }
  s->fileName = mode == TWAIN_TO_FILE ? fileName : "";
  s->mode = mode;
  s->done = done;
  s->user = user;
  s->acquiring = true;
  return 1;
}

SCANLINKAPI LONG WINAPI TwainProcessMessage(const MSG* message, HWND) {
  std::lock_guard<std::recursive_mutex> guard(gLock);
  Session* s = gLibrary ? gLibrary->current : nullptr;
  if (!message || !s || !s->managerOpen || !s->sourceOpen) return 0;
  TW_EVENT e{const_cast<MSG*>(message), MSG_NULL};
  const TW_UINT16 rc = SourceCall(s, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &e);
  if (e.TWMessage == MSG_XFERREADY && s->acquiring) {
    if (s->mode == TWAIN_TO_NATIVE) NativeTransfers(s);
    else if (s->mode == TWAIN_TO_FILE) FileTransfers(s);
    else MemoryTransfers(s);
    s->acquiring = false;
    if (!s->sourceEnabled) CloseSource(s);
  } else if (e.TWMessage == MSG_CLOSEDSREQ || e.TWMessage == MSG_CLOSEDSOK) {
    CloseSource(s);
    s->acquiring = false;
    Notify(s, TWAIN_CANCELLED, nullptr);
  }
  return rc == TWRC_DSEVENT ? 1 : 0;
}
