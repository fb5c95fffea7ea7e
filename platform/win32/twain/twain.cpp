// The scanner sources over the host's scanner access library (SANE), which is loaded when a
// session first needs it; without it there are no sources. A source is a scanner device, named
// by the device's name cut to 31 characters. An acquisition scans one page with the device's
// own settings and hands it over as a packed DIB (grey scans with a grey palette, colour ones
// at 24 bits) or writes it to a .bmp file.
#include <dlfcn.h>
#include <sane/sane.h>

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
#include "win32/twain.h"
#include "win32/user.h"

namespace {

struct Sane {
  void* library = nullptr;
  bool started = false;
  SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
  SANE_Status (*devices)(const SANE_Device***, SANE_Bool) = nullptr;
  SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
  void (*close)(SANE_Handle) = nullptr;
  SANE_Status (*start)(SANE_Handle) = nullptr;
  SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*) = nullptr;
  SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
  void (*cancel)(SANE_Handle) = nullptr;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

template <typename F>
bool Bind(void* library, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(library, name));
  return *f != nullptr;
}

// The scanner library, started once and left running (its backends stay loaded); null when it
// is not installed. Each session asks it afresh for the scanners attached.
Sane* Scanners() {
  static Sane sane;
  if (sane.started) return &sane;
  if (!sane.library) sane.library = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!sane.library) return nullptr;
  const bool bound = Bind(sane.library, "sane_init", &sane.init) &&
                     Bind(sane.library, "sane_get_devices", &sane.devices) &&
                     Bind(sane.library, "sane_open", &sane.open) && Bind(sane.library, "sane_close", &sane.close) &&
                     Bind(sane.library, "sane_start", &sane.start) &&
                     Bind(sane.library, "sane_get_parameters", &sane.parameters) &&
                     Bind(sane.library, "sane_read", &sane.read) && Bind(sane.library, "sane_cancel", &sane.cancel);
  SANE_Int version = 0;
  if (!bound || sane.init(&version, nullptr) != SANE_STATUS_GOOD) return nullptr;
  sane.started = true;
  return &sane;
}

struct Session {
  std::vector<std::string> devices;  // the device names, in the library's order
  int current = -1;                  // the source set for the session, -1 for the default
};
std::map<LONG, Session>& Sessions() {
  static auto* sessions = new std::map<LONG, Session>;
  return *sessions;
}

Session* SessionOf(LONG session) {
  auto it = Sessions().find(session);
  return it == Sessions().end() ? nullptr : &it->second;
}

std::string NameOf(const std::string& device) { return device.substr(0, kTwainNameSize - 1); }
// A name asked for designates the source whose name is its first 31 characters.
bool Names(const std::string& device, LPCSTR name) { return name && NameOf(device) == NameOf(name); }

LONG CopyName(const std::string& name, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::size_t n = name.size() < std::size_t(size) ? name.size() : std::size_t(size) - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return 1;
}

// One page from a device: its frame's parameters and bytes as the scanner library gave them.
bool ScanPage(Sane* sane, const std::string& device, vrplat::ScanFrame* frame, std::vector<std::uint8_t>* raw) {
  SANE_Handle h = nullptr;
  if (sane->open(device.c_str(), &h) != SANE_STATUS_GOOD) return false;
  bool ok = sane->start(h) == SANE_STATUS_GOOD;
  SANE_Parameters p{};
  ok = ok && sane->parameters(h, &p) == SANE_STATUS_GOOD;
  if (ok) {
    frame->format = p.format == SANE_FRAME_GRAY ? vrplat::kScanGrey : p.format == SANE_FRAME_RGB ? vrplat::kScanRgb : -1;
    frame->lastFrame = p.last_frame != 0;
    frame->bytesPerLine = p.bytes_per_line;
    frame->pixelsPerLine = p.pixels_per_line;
    frame->depth = p.depth;
    SANE_Byte buffer[32768];
    for (;;) {
      SANE_Int got = 0;
      const SANE_Status s = sane->read(h, buffer, sizeof buffer, &got);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD || got < 0 || got > SANE_Int(sizeof buffer)) {
        ok = false;
        break;
      }
      raw->insert(raw->end(), buffer, buffer + got);
    }
  }
  sane->cancel(h);
  sane->close(h);
  return ok;
}

bool WriteBmp(const std::vector<std::uint8_t>& dib, const std::string& hostPath) {
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  const DWORD offset = DWORD(14 + h->biSize + h->biClrUsed * 4), size = DWORD(14 + dib.size());
  std::uint8_t file[14] = {'B', 'M'};
  std::memcpy(file + 2, &size, 4);
  std::memcpy(file + 10, &offset, 4);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file), sizeof file);
  out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
  out.close();
  return bool(out);
}

}  // namespace

WINBASEAPI LONG WINAPI TwainInit() { return 1; }
WINBASEAPI LONG WINAPI TwainExit() { return 1; }

WINBASEAPI LONG WINAPI TwainOpenSession(HWND, LPCSTR) {
  std::lock_guard<std::mutex> guard(Lock());
  Session s;
  if (Sane* sane = Scanners()) {
    const SANE_Device** list = nullptr;
    if (sane->devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list)
      for (int i = 0; list[i]; ++i)
        if (list[i]->name && *list[i]->name) s.devices.push_back(list[i]->name);
  }
  static LONG next = 0;
  do next = next % 0x7FFFFFFF + 1;
  while (Sessions().count(next));
  Sessions()[next] = std::move(s);
  return next;
}

WINBASEAPI LONG WINAPI TwainCloseSession(LONG session) {
  std::lock_guard<std::mutex> guard(Lock());
  return Sessions().erase(session) ? 1 : 0;
}

WINBASEAPI LONG WINAPI TwainGetSourceCount(LONG session) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  return s ? LONG(s->devices.size()) : 0;
}

WINBASEAPI LONG WINAPI TwainGetSourceByIndex(LONG session, LPSTR buffer, int size, int index) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  if (!s || index < 1 || std::size_t(index) > s->devices.size()) return 0;
  return CopyName(NameOf(s->devices[std::size_t(index) - 1]), buffer, size);
}

WINBASEAPI LONG WINAPI TwainGetSourceIndex(LONG session, LPCSTR name) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  for (std::size_t i = 0; s && i < s->devices.size(); ++i)
    if (Names(s->devices[i], name)) return LONG(i + 1);
  return 0;
}

WINBASEAPI LONG WINAPI TwainGetDefaultSource(LONG session, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  if (!s || s->devices.empty()) return 0;
  return CopyName(NameOf(s->devices[0]), buffer, size);
}

WINBASEAPI LONG WINAPI TwainGetSource(LONG session, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  if (!s || s->devices.empty()) return 0;
  return CopyName(NameOf(s->devices[std::size_t(s->current < 0 ? 0 : s->current)]), buffer, size);
}

WINBASEAPI LONG WINAPI TwainSetSessionSource(LONG session, LPCSTR name) {
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  for (std::size_t i = 0; s && i < s->devices.size(); ++i)
    if (Names(s->devices[i], name)) {
      s->current = int(i);
      return 1;
    }
  return 0;
}

namespace {

// The source selection: the sources listed, the session's own chosen; Select takes the one
// chosen, Cancel (or closing) none.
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

}  // namespace

// Answers 1 when a source was chosen (it becomes the session's), 0 when none was or there is
// none to choose.
WINBASEAPI LONG WINAPI TwainSelectSource(LONG session) {
  Selection choice;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Session* s = SessionOf(session);
    if (!s || s->devices.empty()) return 0;
    for (const std::string& d : s->devices) choice.names.push_back(NameOf(d));
    choice.current = s->current < 0 ? 0 : s->current;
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
      choice.chosen < 0)
    return 0;
  std::lock_guard<std::mutex> guard(Lock());
  Session* s = SessionOf(session);
  if (!s || std::size_t(choice.chosen) >= s->devices.size()) return 0;
  s->current = choice.chosen;
  return 1;
}

// The scan runs within the call (the scanner library's own dialogs are not shown, whatever
// showUI asks); the completion routine is called before it returns.
WINBASEAPI LONG WINAPI TwainAcquire(LONG session, int mode, BOOL, LPCSTR fileName, TwainDoneProc done, void* user) {
  if (!done || (mode != TWAIN_TO_FILE && mode != TWAIN_TO_MEMORY)) return 0;
  std::string device, hostPath;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Session* s = SessionOf(session);
    if (!s || s->devices.empty()) return 0;
    device = s->devices[std::size_t(s->current < 0 ? 0 : s->current)];
  }
  if (mode == TWAIN_TO_FILE && (!fileName || !vrplat::HostPathOf(fileName, hostPath))) return 0;
  TwainResult result{0, nullptr, user};
  vrplat::ScanFrame frame{};
  std::vector<std::uint8_t> raw, dib;
  Sane* sane = Scanners();
  if (sane && ScanPage(sane, device, &frame, &raw) && vrplat::PageFromFrame(frame, raw.data(), raw.size(), &dib)) {
    if (mode == TWAIN_TO_FILE) {
      result.success = WriteBmp(dib, hostPath) ? 1 : 0;
    } else if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.size())) {
      std::memcpy(GlobalLock(g), dib.data(), dib.size());
      GlobalUnlock(g);
      result.dib = g;
      result.success = 1;
    }
  }
  done(&result);
  return 1;
}

WINBASEAPI LONG WINAPI TwainProcessMessage(const MSG*, HWND) { return 0; }

namespace vrplat {

bool PageFromFrame(const ScanFrame& frame, const std::uint8_t* raw, std::size_t size, std::vector<std::uint8_t>* dib) {
  dib->clear();
  const bool colour = frame.format == kScanRgb;
  if ((frame.format != kScanGrey && !colour) || !frame.lastFrame || frame.pixelsPerLine <= 0 ||
      frame.bytesPerLine <= 0 || !(frame.depth == 8 || (frame.depth == 1 && !colour)))
    return false;
  // Each line must hold its pixels: a frame whose lines are shorter is refused, not read past.
  const std::size_t width = std::size_t(frame.pixelsPerLine), line = std::size_t(frame.bytesPerLine);
  const std::size_t bytesPer = colour ? 3 : 1;
  if (line < (frame.depth == 1 ? (width + 7) / 8 : width * bytesPer)) return false;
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
