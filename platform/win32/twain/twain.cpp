// The Data Source Manager over the host's scanner access library (SANE), which is loaded when an
// application first opens the manager; without it there are no sources. A source is a scanner
// device, named by the device's name cut to the 33 characters an identity holds. The page is
// scanned with the device's own settings when the application first asks for the image, whole,
// and checked against its frame: a scanner whose frame lies fails the transfer.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "win32/dlgtemplate.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/twain.h"
#include "win32/twaindsm.h"
#include "win32/user.h"

namespace {

using vrplat::ScannerLibrary;

std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

template <typename F>
bool Bind(void* library, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(library, name));
  return *f != nullptr;
}

const ScannerLibrary* gStandIn = nullptr;
bool gStandInStarted = false;

// The scanner library, started once and left running (its backends stay loaded); null when it
// is not installed.
const ScannerLibrary* Scanners() {
  if (gStandIn) {
    SANE_Int version = 0;
    if (!gStandInStarted && gStandIn->init(&version, nullptr) != SANE_STATUS_GOOD) return nullptr;
    gStandInStarted = true;
    return gStandIn;
  }
  static ScannerLibrary sane{};
  static bool started = false;
  static void* library = nullptr;
  if (started) return &sane;
  if (!library) library = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  const bool bound = Bind(library, "sane_init", &sane.init) && Bind(library, "sane_get_devices", &sane.devices) &&
                     Bind(library, "sane_open", &sane.open) && Bind(library, "sane_close", &sane.close) &&
                     Bind(library, "sane_start", &sane.start) &&
                     Bind(library, "sane_get_parameters", &sane.parameters) && Bind(library, "sane_read", &sane.read) &&
                     Bind(library, "sane_cancel", &sane.cancel);
  Bind(library, "sane_get_option_descriptor", &sane.option);
  Bind(library, "sane_control_option", &sane.control);
  SANE_Int version = 0;
  if (!bound || sane.init(&version, nullptr) != SANE_STATUS_GOOD) return nullptr;
  started = true;
  return &sane;
}

// The notice a source posts its application's window when its image is ready.
UINT ReadyMessage() {
  static const UINT m = RegisterWindowMessageA("VandrelScannerSourceReady");
  return m;
}

struct Source {
  std::string device;
  SANE_Handle handle = nullptr;
  TW_UINT16 mechanism = TWSX_NATIVE;
  bool enabled = false, ready = false, scanned = false;
  bool streaming = false;  // a memory transfer reading its rows from the scanner block by block
  HWND parent = nullptr;
  vrplat::ScanFrame frame{};
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> line;  // one scanner line of a memory transfer, read before it is placed
  std::size_t height = 0, nextRow = 0;
  double dpi = 0;
  std::string file = "TWAIN.BMP";
};

struct Application {
  std::vector<std::string> devices;  // as listed by the last GETFIRST
  std::size_t next = 0;
  std::map<TW_UINT32, Source> sources;  // by the source's Id
};
std::map<TW_UINT32, Application>& Applications() {
  static auto* a = new std::map<TW_UINT32, Application>;
  return *a;
}
TW_UINT32 gNextId = 0;

std::vector<std::string> Devices() {
  std::vector<std::string> out;
  if (const ScannerLibrary* sane = Scanners()) {
    const SANE_Device** list = nullptr;
    if (sane->devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list)
      for (int i = 0; list[i]; ++i)
        if (list[i]->name && *list[i]->name) out.push_back(list[i]->name);
  }
  return out;
}

std::string ProductOf(const std::string& device) { return device.substr(0, sizeof(TW_STR32) - 1); }

void Identify(TW_IDENTITY* id, const std::string& device, TW_UINT32 number) {
  std::memset(id, 0, sizeof *id);
  id->Id = number;
  id->Version.MajorNum = 1;
  id->ProtocolMajor = 1;
  id->ProtocolMinor = 8;
  id->SupportedGroups = DG_SUPPORTED;
  std::strcpy(id->Manufacturer, "SANE");
  std::strcpy(id->ProductFamily, "Scanner");
  const std::string name = ProductOf(device);
  std::memcpy(id->ProductName, name.data(), name.size());
}

// The device's resolution in dots an inch, 0 when it does not say.
double ResolutionOf(const ScannerLibrary* sane, SANE_Handle h) {
  if (!sane->option || !sane->control) return 0;
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane->option(h, i);
    if (!d) return 0;
    if (!d->name || std::strcmp(d->name, "resolution") != 0 || d->size < SANE_Int(sizeof(SANE_Word)))
      continue;
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return 0;
    std::vector<SANE_Word> v(std::size_t(d->size) / sizeof(SANE_Word) + 1, 0);
    if (sane->control(h, i, SANE_ACTION_GET_VALUE, v.data(), nullptr) != SANE_STATUS_GOOD) return 0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(v[0]) : double(v[0]);
  }
}

struct ReadContext {
  const ScannerLibrary* sane;
  SANE_Handle handle;
};
int ReadBlock(void* context, std::uint8_t* buffer, int size, int* got) {
  auto* c = static_cast<ReadContext*>(context);
  SANE_Int n = 0;
  const SANE_Status s = c->sane->read(c->handle, buffer, size, &n);
  *got = n;
  return s == SANE_STATUS_GOOD ? 0 : s == SANE_STATUS_EOF ? 1 : 2;
}

int BitsPerPixel(const vrplat::ScanFrame& f) { return f.depth == 1 ? 1 : f.format == vrplat::kScanRgb ? 24 : 8; }
std::size_t RowBytes(const Source& s) {
  return ((std::size_t(s.frame.pixelsPerLine) * std::size_t(BitsPerPixel(s.frame)) + 31) / 32) * 4;
}

// Scans the source's page once; false when the scanner fails or its frame lies.
bool Scan(Source& s) {
  if (s.scanned) return true;
  const ScannerLibrary* sane = Scanners();
  if (!sane) return false;
  s.dpi = ResolutionOf(sane, s.handle);
  bool ok = sane->start(s.handle) == SANE_STATUS_GOOD;
  SANE_Parameters p{};
  ok = ok && sane->parameters(s.handle, &p) == SANE_STATUS_GOOD;
  if (ok) {
    s.frame = vrplat::ScanFrame{p.format == SANE_FRAME_GRAY  ? vrplat::kScanGrey
                                : p.format == SANE_FRAME_RGB ? vrplat::kScanRgb
                                                             : -1,
                                p.last_frame != 0, p.bytes_per_line, p.pixels_per_line, p.depth, p.lines};
    // A memory transfer of a frame that gives its lines reads them as the blocks ask.
    if (s.mechanism == TWSX_MEMORY && p.lines > 0 && vrplat::FrameFits(s.frame) &&
        std::size_t(p.lines) <= vrplat::kScanPageCap / std::max(std::size_t(p.bytes_per_line), RowBytes(s))) {
      s.height = std::size_t(p.lines);
      s.scanned = s.streaming = true;
      s.nextRow = 0;
      s.raw.clear();
      return true;
    }
    ReadContext c{sane, s.handle};
    s.raw.clear();
    ok = vrplat::ReadFrame(s.frame, ReadBlock, &c, &s.raw);
    s.height = ok ? s.raw.size() / std::size_t(s.frame.bytesPerLine) : 0;
    ok = ok && s.height > 0 && s.height <= 0x7FFFFFFF;
  }
  sane->cancel(s.handle);
  if (!ok) s.raw.clear();
  s.scanned = ok;
  s.nextRow = 0;
  return ok;
}

// Ends a scan whose rows are still being read.
void EndStream(Source& s) {
  if (!s.streaming) return;
  s.streaming = false;
  if (const ScannerLibrary* sane = Scanners()) sane->cancel(s.handle);
}

// The scanner's next line into the source's own line buffer; false when it fails, ends early,
// gives more than asked or gives nothing read after read.
bool ReadLine(Source& s) {
  const ScannerLibrary* sane = Scanners();
  const std::size_t bytes = std::size_t(s.frame.bytesPerLine);
  if (!sane) return false;
  s.line.resize(bytes);
  ReadContext c{sane, s.handle};
  int idle = 0;
  for (std::size_t have = 0; have < bytes;) {
    int got = 0;
    const int want = int(bytes - have);
    if (ReadBlock(&c, s.line.data() + have, want, &got) != 0 || got < 0 || got > want) return false;
    if (got == 0 && ++idle > vrplat::kScanIdleReads) return false;
    if (got > 0) idle = 0;
    have += std::size_t(got);
  }
  return true;
}


TW_FIX32 Fix(double v) {
  const long scaled = long(v * 65536.0 + 0.5);
  return TW_FIX32{TW_INT16(scaled >> 16), TW_UINT16(scaled & 0xFFFF)};
}

TW_UINT16 ImageInfo(Source& s, TW_IMAGEINFO* info) {
  if (!Scan(s)) return TWRC_FAILURE;
  std::memset(info, 0, sizeof *info);
  info->XResolution = info->YResolution = Fix(s.dpi);
  info->ImageWidth = s.frame.pixelsPerLine;
  info->ImageLength = TW_INT32(s.height);
  const bool rgb = s.frame.format == vrplat::kScanRgb;
  info->SamplesPerPixel = rgb ? 3 : 1;
  for (int i = 0; i < info->SamplesPerPixel; ++i) info->BitsPerSample[i] = TW_INT16(s.frame.depth);
  info->BitsPerPixel = TW_INT16(BitsPerPixel(s.frame));
  info->PixelType = rgb ? TWPT_RGB : s.frame.depth == 1 ? TWPT_BW : TWPT_GRAY;
  return TWRC_SUCCESS;
}

// The rows that fit the application's buffer, top first, as the scanner gave them (red, green,
// blue; 1 bits for black), each padded to a whole number of 32-bit words.
TW_UINT16 MemoryBlock(Source& s, TW_IMAGEMEMXFER* x) {
  if (!Scan(s) || !x->Memory.TheMem) return TWRC_FAILURE;
  const std::size_t row = RowBytes(s), line = std::size_t(s.frame.bytesPerLine);
  const std::size_t rows = std::min<std::size_t>(x->Memory.Length / row, s.height - s.nextRow);
  if (rows == 0) return TWRC_FAILURE;
  const std::size_t used = s.frame.depth == 1 ? (std::size_t(s.frame.pixelsPerLine) + 7) / 8
                                              : std::size_t(s.frame.pixelsPerLine) * (s.frame.format ? 3 : 1);
  auto* out = static_cast<std::uint8_t*>(x->Memory.TheMem);
  if (s.streaming) {
    // A line at a time into the source's own buffer, whatever its padding, and from there the
    // pixels alone into the row's place: the application's buffer is written only within its
    // rows.
    for (std::size_t r = 0; r < rows; ++r) {
      if (!ReadLine(s)) {
        EndStream(s);
        s.scanned = false;
        return TWRC_FAILURE;
      }
      std::memcpy(out + r * row, s.line.data(), used);
      std::memset(out + r * row + used, 0, row - used);
    }
  } else {
    const std::uint8_t* in = s.raw.data() + s.nextRow * line;
    for (std::size_t r = 0; r < rows; ++r) {
      std::memcpy(out + r * row, in + r * line, used);
      std::memset(out + r * row + used, 0, row - used);
    }
  }
  x->Compression = 0;
  x->BytesPerRow = TW_UINT32(row);
  x->Columns = TW_UINT32(s.frame.pixelsPerLine);
  x->Rows = TW_UINT32(rows);
  x->XOffset = 0;
  x->YOffset = TW_UINT32(s.nextRow);
  x->BytesWritten = TW_UINT32(rows * row);
  s.nextRow += rows;
  if (s.nextRow < s.height) return TWRC_SUCCESS;
  EndStream(s);
  return TWRC_XFERDONE;
}

bool PageOf(Source& s, std::vector<std::uint8_t>* dib) {
  return Scan(s) && vrplat::PageFromFrame(s.frame, s.raw.data(), s.raw.size(), dib);
}

TW_UINT16 NativeImage(Source& s, TW_HANDLE* out) {
  std::vector<std::uint8_t> dib;
  if (!PageOf(s, &dib)) return TWRC_FAILURE;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  if (!g) return TWRC_FAILURE;
  std::memcpy(GlobalLock(g), dib.data(), dib.size());
  GlobalUnlock(g);
  *out = g;
  return TWRC_XFERDONE;
}

TW_UINT16 FileImage(Source& s) {
  std::vector<std::uint8_t> dib;
  std::string hostPath;
  if (!vrplat::HostPathOf(s.file.c_str(), hostPath) || !PageOf(s, &dib)) return TWRC_FAILURE;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  const DWORD offset = DWORD(14 + h->biSize + h->biClrUsed * 4), size = DWORD(14 + dib.size());
  std::uint8_t head[14] = {'B', 'M'};
  std::memcpy(head + 2, &size, 4);
  std::memcpy(head + 10, &offset, 4);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
  out.close();
  return out ? TWRC_XFERDONE : TWRC_FAILURE;
}

TW_UINT16 OneValue(TW_CAPABILITY* cap, TW_UINT16 type, TW_UINT32 value) {
  HGLOBAL g = OneValueContainer(type, value);
  if (!g) return TWRC_FAILURE;
  cap->ConType = TWON_ONEVALUE;
  cap->hContainer = g;
  return TWRC_SUCCESS;
}

TW_UINT16 Capability(Source& s, TW_UINT16 msg, TW_CAPABILITY* cap) {
  if (msg == MSG_GET || msg == MSG_GETCURRENT) {
    if (cap->Cap == ICAP_UNITS) return OneValue(cap, TWTY_UINT16, TWUN_INCHES);
    if (cap->Cap == ICAP_PIXELFLAVOR) return OneValue(cap, TWTY_UINT16, TWPF_VANILLA);  // 1 bits are black
    if (cap->Cap == ICAP_XFERMECH) return OneValue(cap, TWTY_UINT16, s.mechanism);
    return TWRC_FAILURE;
  }
  if (msg != MSG_SET || cap->ConType != TWON_ONEVALUE || !cap->hContainer) return TWRC_FAILURE;
  const auto* v = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
  TW_UINT16 rc = TWRC_FAILURE;
  if (v && cap->Cap == CAP_XFERCOUNT) {
    rc = TWRC_SUCCESS;  // one page a time, whatever is asked
  } else if (v && cap->Cap == ICAP_XFERMECH && v->Item <= TWSX_MEMORY) {
    s.mechanism = TW_UINT16(v->Item);
    rc = TWRC_SUCCESS;
  }
  GlobalUnlock(cap->hContainer);
  return rc;
}

// The source selection: the sources listed; Select takes the one chosen, Cancel (or closing)
// none.
constexpr int kSourceList = 1000;
struct Selection {
  std::vector<std::string> names;
  int current = 0;
  int chosen = -1;
};

INT_PTR CALLBACK SelectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<Selection*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Selection*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, "Select Source");
      HWND list = GetDlgItem(dialog, kSourceList);
      for (const std::string& n : s->names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
      SendMessageA(list, LB_SETCURSEL, WPARAM(s->current), 0);
      SetFocus(list);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kSourceList && HIWORD(wParam) == LBN_DBLCLK)) {
        const LRESULT at = SendDlgItemMessageA(dialog, kSourceList, LB_GETCURSEL, 0, 0);
        if (at == LB_ERR) return TRUE;
        s->chosen = int(at);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The user chooses among the sources, the one the identity names first; the choice is written
// into it.
TW_UINT16 UserSelect(TW_IDENTITY* id) {
  Selection choice;
  const std::vector<std::string> devices = Devices();
  if (devices.empty()) return TWRC_FAILURE;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    choice.names.push_back(ProductOf(devices[i]));
    if (id->ProductName[0] && choice.names.back() == id->ProductName) choice.current = int(i);
  }
  using vrplat::dialogs::TemplateWriter;
  using namespace vrplat::dialogs::atoms;
  TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK, 186, 100);
  t.Item(kStatic, "Sources:", 0xFFFF, SS_LEFT, 6, 6, 120, 8);
  t.Item(kListBox, "", kSourceList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 6, 16, 120,
         78);
  t.Item(kButton, "Select", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 16, 48, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 132, 34, 48, 14);
  // Modal to the window that is active, the desktop while a script asks.
  if (DialogBoxIndirectParamA(nullptr, t.Done(), GetActiveWindow(), SelectProc, reinterpret_cast<LPARAM>(&choice)) !=
          IDOK ||
      choice.chosen < 0 || std::size_t(choice.chosen) >= devices.size())
    return TWRC_CANCEL;
  Identify(id, devices[std::size_t(choice.chosen)], TW_UINT32(choice.chosen) + 1);
  return TWRC_SUCCESS;
}

TW_UINT16 Identity(Application& app, TW_UINT16 msg, TW_IDENTITY* id) {
  switch (msg) {
    case MSG_GETFIRST:
      app.devices = Devices();
      app.next = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (app.next >= app.devices.size()) return TWRC_ENDOFLIST;
      Identify(id, app.devices[app.next], TW_UINT32(app.next) + 1);
      ++app.next;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
      const std::vector<std::string> devices = Devices();
      if (devices.empty()) return TWRC_FAILURE;
      Identify(id, devices[0], 1);
      return TWRC_SUCCESS;
    }
    case MSG_USERSELECT:
      return UserSelect(id);
    case MSG_OPENDS: {
      // The source the identity names; an empty name is the default source.
      const std::vector<std::string> devices = Devices();
      std::size_t at = 0;
      while (id->ProductName[0] && at < devices.size() && ProductOf(devices[at]) != id->ProductName) ++at;
      const ScannerLibrary* sane = Scanners();
      if (!sane || at >= devices.size()) return TWRC_FAILURE;
      Source s;
      s.device = devices[at];
      if (sane->open(s.device.c_str(), &s.handle) != SANE_STATUS_GOOD) return TWRC_FAILURE;
      const TW_UINT32 number = ++gNextId;
      Identify(id, s.device, number);
      app.sources[number] = std::move(s);
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS: {
      auto it = app.sources.find(id->Id);
      if (it == app.sources.end() || it->second.enabled) return TWRC_FAILURE;
      EndStream(it->second);
      if (const ScannerLibrary* sane = Scanners()) sane->close(it->second.handle);
      app.sources.erase(it);
      return TWRC_SUCCESS;
    }
  }
  return TWRC_FAILURE;
}

TW_UINT16 SourceCall(Source& s, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (!data && !(group == DG_IMAGE && dat == DAT_IMAGEFILEXFER)) return TWRC_FAILURE;
  if (group == DG_CONTROL) switch (dat) {
      case DAT_CAPABILITY:
        return Capability(s, msg, static_cast<TW_CAPABILITY*>(data));
      case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS && !s.enabled) {
          // The scanner has no dialog of its own here: the image is ready at once.
          s.enabled = s.ready = true;
          s.scanned = false;
          s.parent = static_cast<TW_USERINTERFACE*>(data)->hParent;
          PostMessageA(s.parent, ReadyMessage(), 0, 0);
          return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS && s.enabled) {
          EndStream(s);
          s.enabled = s.ready = false;
          return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
      case DAT_EVENT: {
        auto* e = static_cast<TW_EVENT*>(data);
        const auto* m = static_cast<const MSG*>(e->pEvent);
        e->TWMessage = MSG_NULL;
        if (msg != MSG_PROCESSEVENT || !m || !s.enabled || m->message != ReadyMessage()) return TWRC_NOTDSEVENT;
        if (s.ready) e->TWMessage = MSG_XFERREADY;
        s.ready = false;
        return TWRC_DSEVENT;
      }
      case DAT_PENDINGXFERS:
        if (msg != MSG_ENDXFER) return TWRC_FAILURE;
        static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
        EndStream(s);
        s.scanned = false;
        s.raw.clear();
        return TWRC_SUCCESS;
      case DAT_SETUPMEMXFER: {
        auto* m = static_cast<TW_SETUPMEMXFER*>(data);
        m->MinBufSize = 4096;
        m->MaxBufSize = m->Preferred = 65536;
        return TWRC_SUCCESS;
      }
      case DAT_SETUPFILEXFER: {
        auto* f = static_cast<TW_SETUPFILEXFER*>(data);
        if (msg == MSG_SET) {
          f->FileName[sizeof f->FileName - 1] = 0;
          if (f->Format != TWFF_BMP || !f->FileName[0]) return TWRC_FAILURE;
          s.file = f->FileName;
          return TWRC_SUCCESS;
        }
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->FileName, s.file.data(), std::min(s.file.size(), sizeof f->FileName - 1));
        f->Format = TWFF_BMP;
        return TWRC_SUCCESS;
      }
    }
  if (group == DG_IMAGE && msg == MSG_GET && s.enabled) switch (dat) {
      case DAT_IMAGEINFO:
        return ImageInfo(s, static_cast<TW_IMAGEINFO*>(data));
      case DAT_IMAGEMEMXFER:
        return s.mechanism == TWSX_MEMORY ? MemoryBlock(s, static_cast<TW_IMAGEMEMXFER*>(data)) : TWRC_FAILURE;
      case DAT_IMAGENATIVEXFER:
        return s.mechanism == TWSX_NATIVE ? NativeImage(s, static_cast<TW_HANDLE*>(data)) : TWRC_FAILURE;
      case DAT_IMAGEFILEXFER:
        return s.mechanism == TWSX_FILE ? FileImage(s) : TWRC_FAILURE;
    }
  return TWRC_FAILURE;
}

}  // namespace

// The one entry point of the manager: the application's own triplets (no destination) and
// those for one of its open sources.
extern "C" WINBASEAPI TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group,
                                                  TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!origin) return TWRC_FAILURE;
  auto& apps = Applications();
  if (group == DG_CONTROL && dat == DAT_PARENT) {
    if (msg == MSG_OPENDSM) {
      if (apps.count(origin->Id)) return TWRC_FAILURE;
      origin->Id = ++gNextId;
      apps[origin->Id];
      return TWRC_SUCCESS;
    }
    // The manager closes only once the application's sources are closed.
    auto it = apps.find(origin->Id);
    if (msg != MSG_CLOSEDSM || it == apps.end() || !it->second.sources.empty()) return TWRC_FAILURE;
    apps.erase(it);
    return TWRC_SUCCESS;
  }
  auto app = apps.find(origin->Id);
  if (app == apps.end()) return TWRC_FAILURE;
  if (!dest) {
    if (group != DG_CONTROL || dat != DAT_IDENTITY || !data) return TWRC_FAILURE;
    return Identity(app->second, msg, static_cast<TW_IDENTITY*>(data));
  }
  auto source = app->second.sources.find(dest->Id);
  if (source == app->second.sources.end()) return TWRC_FAILURE;
  return SourceCall(source->second, group, dat, msg, data);
}

extern "C" __attribute__((visibility("default"))) const VrOrdinalEntry VrOrdinals_TWAIN_32[] = {
    {1, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&DSM_Entry))},
    {0, nullptr},
};

namespace vrplat {

void UseScannerLibrary(const ScannerLibrary* standIn) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  for (const auto& a : Applications())
    if (!a.second.sources.empty()) return;
  gStandIn = standIn;
  gStandInStarted = false;
}

bool FrameFits(const ScanFrame& frame) {
  const bool colour = frame.format == kScanRgb;
  if ((frame.format != kScanGrey && !colour) || !frame.lastFrame || frame.pixelsPerLine <= 0 ||
      frame.bytesPerLine <= 0 || !(frame.depth == 8 || (frame.depth == 1 && !colour)))
    return false;
  const std::size_t width = std::size_t(frame.pixelsPerLine), line = std::size_t(frame.bytesPerLine);
  const std::size_t pixels = frame.depth == 1 ? (width + 7) / 8 : width * (colour ? 3 : 1);
  return line >= pixels && line - pixels <= kScanLinePadding;
}

bool ReadFrame(const ScanFrame& frame, ScanReader read, void* context, std::vector<std::uint8_t>* raw,
               std::size_t cap) {
  raw->clear();
  if (!FrameFits(frame)) return false;
  const std::size_t line = std::size_t(frame.bytesPerLine);
  const bool known = frame.lines > 0;
  if (known && std::size_t(frame.lines) > cap / line) return false;
  const std::size_t limit = known ? std::size_t(frame.lines) * line : cap;
  if (known) raw->reserve(limit);
  // Straight into the page, a block at a time; a page of unknown length may take one byte past
  // the cap, which refuses it.
  constexpr std::size_t kBlock = 1 << 16;
  int idle = 0;
  while (!known || raw->size() < limit) {
    const std::size_t at = raw->size();
    const int want = int(std::min(kBlock, limit - at + (known ? 0 : 1)));
    raw->resize(at + std::size_t(want));
    int got = 0;
    const int s = read(context, raw->data() + at, want, &got);
    if (s == 1) {
      raw->resize(at);
      break;
    }
    if (s != 0 || got < 0 || got > want) return false;
    if (got == 0 && ++idle > kScanIdleReads) return false;  // a scanner that gives nothing, for ever
    if (got > 0) idle = 0;
    raw->resize(at + std::size_t(got));
    if (!known && raw->size() > cap) return false;  // a page that never ends
  }
  // A scanner that knows its lines gives them all.
  return !known || raw->size() == limit;
}

bool PageFromFrame(const ScanFrame& frame, const std::uint8_t* raw, std::size_t size, std::vector<std::uint8_t>* dib) {
  dib->clear();
  if (!FrameFits(frame)) return false;
  const bool colour = frame.format == kScanRgb;
  const std::size_t width = std::size_t(frame.pixelsPerLine), line = std::size_t(frame.bytesPerLine);
  const std::size_t height = size / line;  // a scanner that does not know its length in advance
  if (height == 0 || height > 0x7FFFFFFF) return false;
  // The packed DIB: the header, the palette of a grey page, the rows bottom first (blue, green,
  // red for colour; grey 1 bits as 0 black, 255 white).
  const int bits = colour ? 24 : 8;
  const std::size_t stride = ((width * std::size_t(bits) + 31) / 32) * 4;
  const std::size_t colours = colour ? 0 : 256;
  dib->assign(sizeof(BITMAPINFOHEADER) + colours * 4 + stride * height, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = LONG(width);
  h.biHeight = LONG(height);
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biSizeImage = DWORD(stride * height);
  h.biClrUsed = DWORD(colours);
  std::memcpy(dib->data(), &h, sizeof h);
  std::uint8_t* palette = dib->data() + sizeof h;
  for (std::size_t i = 0; i < colours; ++i) palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = std::uint8_t(i);
  std::uint8_t* bits0 = palette + colours * 4;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* in = raw + y * line;
    std::uint8_t* row = bits0 + (height - 1 - y) * stride;
    for (std::size_t x = 0; x < width; ++x) {
      if (frame.depth == 1) {
        row[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;  // 1 is black
      } else if (colour) {
        row[x * 3] = in[x * 3 + 2];
        row[x * 3 + 1] = in[x * 3 + 1];
        row[x * 3 + 2] = in[x * 3];
      } else {
        row[x] = in[x];
      }
    }
  }
  return true;
}

}  // namespace vrplat
