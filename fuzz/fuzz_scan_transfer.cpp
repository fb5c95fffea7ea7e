// The memory and file transfers of the scanner sources over a scanner library that says what
// the input says. The input: a byte choosing the transfer (memory or file), the frame (format,
// last frame, depth, then bytes per line, pixels per line and lines as little-endian words), a
// 16-bit size of the application's memory buffer, then the bytes the reads give, in blocks whose
// sizes the bytes themselves choose (0xFF a failing read, 0xFE a read that gives nothing). The
// application's buffer is exactly the size asked, so that a transfer writing past it is seen; a
// memory transfer must give whole rows within it, and a file transfer a bitmap file that holds
// the header it begins with.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "testsupport/scannerstandin.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/twain.h"
#include "win32/twaindsm.h"
#include "win32/user.h"

extern "C" TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF data);

namespace {

// The bytes the reads give, and the reads so far.
struct Feed {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0, at = 0;
  int reads = 0;
} gFeed;

SANE_Status Read(SANE_Byte* buffer, SANE_Int size, SANE_Int* got) {
  Feed& f = gFeed;
  *got = 0;
  if (++f.reads > 100000) std::abort();  // a transfer that never stops reading
  if (f.at >= f.size) return SANE_STATUS_EOF;
  const std::uint8_t choice = f.data[f.at++];
  if (choice == 0xFF) return SANE_STATUS_IO_ERROR;
  if (choice == 0xFE) return SANE_STATUS_GOOD;
  const std::size_t n = std::min<std::size_t>({std::size_t(choice) * 64 + 1, std::size_t(size), f.size - f.at});
  std::memcpy(buffer, f.data + f.at, n);
  f.at += n;
  *got = SANE_Int(n);
  return SANE_STATUS_GOOD;
}

std::int32_t Word(const std::uint8_t* p) { return std::int32_t(vrplat::le::Get32(p)); }

// A memory transfer: blocks until the page is done or fails, each within its buffer.
void Memory(TW_IDENTITY* app, TW_IDENTITY* source, std::size_t bufferSize) {
  for (int block = 0; block < 70000; ++block) {
    std::vector<std::uint8_t> buffer(bufferSize);
    TW_IMAGEMEMXFER x{};
    x.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    x.Memory.Length = TW_UINT32(buffer.size());
    x.Memory.TheMem = buffer.empty() ? nullptr : buffer.data();
    const TW_UINT16 rc = DSM_Entry(app, source, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return;
    if (x.BytesWritten > bufferSize || std::size_t(x.BytesPerRow) * x.Rows != x.BytesWritten) std::abort();
    if (rc == TWRC_XFERDONE) return;
  }
  std::abort();  // a page of more blocks than rows
}

// A file transfer: the file written holds what its headers say.
void File(TW_IDENTITY* app, TW_IDENTITY* source) {
  const std::string dos = vrplat::DosPathOf(vrplat::VandrelHome() + "/fuzzscan.bmp");
  TW_SETUPFILEXFER setup{};
  std::strncpy(setup.FileName, dos.c_str(), sizeof setup.FileName - 1);
  setup.Format = TWFF_BMP;
  if (DSM_Entry(app, source, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) std::abort();
  if (DSM_Entry(app, source, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) != TWRC_XFERDONE) return;
  std::string host;
  if (!vrplat::HostPathOf(dos.c_str(), host)) std::abort();
  std::ifstream in(host, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 14 + sizeof(BITMAPINFOHEADER) || vrplat::le::Get32(bytes.data() + 2) != bytes.size()) std::abort();
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes.data() + 14, sizeof h);
  const std::size_t stride = (std::size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  if (h.biHeight <= 0 || bytes.size() != 14 + h.biSize + std::size_t(h.biClrUsed) * 4 + stride * std::size_t(h.biHeight))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 18) return 0;
  const bool memory = (data[0] & 1) == 0;
  gFeed = Feed{data, size, 18};
  testsupport::UseStandInScanner(SANE_Frame(data[1] % 3), data[3] % 17, Word(data + 4) % 70000,
                                 Word(data + 8) % 70000, Word(data + 12) % 70000, {});
  testsupport::ScannerStandIn& scanner = testsupport::StandInScanner();
  scanner.frame.last_frame = (data[2] & 1) ? SANE_TRUE : SANE_FALSE;
  scanner.reader = Read;
  const std::size_t bufferSize = vrplat::le::Get16(data + 16);

  TW_IDENTITY app{};
  if (DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr) != TWRC_SUCCESS) std::abort();
  TW_IDENTITY source{};
  if (DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) != TWRC_SUCCESS) std::abort();
  TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, OneValueContainer(TWTY_UINT16, memory ? TWSX_MEMORY : TWSX_FILE)};
  if (DSM_Entry(&app, &source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap) != TWRC_SUCCESS) std::abort();
  GlobalFree(cap.hContainer);
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  if (DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) std::abort();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }

  TW_IMAGEINFO info{};
  if (DSM_Entry(&app, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS) {
    if (info.ImageWidth <= 0 || info.ImageLength <= 0) std::abort();
    if (memory)
      Memory(&app, &source, bufferSize);
    else
      File(&app, &source);
  }

  TW_PENDINGXFERS pending{};
  DSM_Entry(&app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  if (DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) != TWRC_SUCCESS) std::abort();
  if (DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source) != TWRC_SUCCESS) std::abort();
  if (DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr) != TWRC_SUCCESS) std::abort();
  return 0;
}
