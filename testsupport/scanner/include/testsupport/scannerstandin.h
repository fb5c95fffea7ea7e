// A stand-in scanner library for the Data Source Manager: one device "Stand-in" (none when
// `devices` is false) whose page is the frame and bytes a test gives, read as a scanner gives
// it, with no backend and no timing; `endless` gives bytes for ever, `stalled` answers every
// read with no bytes and no end, and `reader` (when set) answers the reads in its place.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "win32/twaindsm.h"

namespace testsupport {

struct ScannerStandIn {
  bool devices = true;
  SANE_Parameters frame{};
  std::vector<std::uint8_t> page;
  bool endless = false;
  bool stalled = false;
  SANE_Status (*reader)(SANE_Byte* buffer, SANE_Int size, SANE_Int* got) = nullptr;
  int dpi = 300;
  std::size_t at = 0;  // the bytes of the page read so far
  int reads = 0, cancels = 0;
};

inline ScannerStandIn& StandInScanner() {
  static ScannerStandIn s;
  return s;
}

inline const vrplat::ScannerLibrary& StandInScannerLibrary() {
  static SANE_Device device{"Stand-in", "Vendor", "Model", "flatbed scanner"};
  static const SANE_Device* one[] = {&device, nullptr};
  static const SANE_Device* none[] = {nullptr};
  static SANE_Option_Descriptor resolution{"resolution", "", "", SANE_TYPE_INT, SANE_UNIT_DPI,
                                           sizeof(SANE_Word), 0, SANE_CONSTRAINT_NONE, {nullptr}};
  static const vrplat::ScannerLibrary library = {
      [](SANE_Int*, SANE_Auth_Callback) { return SANE_STATUS_GOOD; },
      [](const SANE_Device*** list, SANE_Bool) {
        *list = StandInScanner().devices ? one : none;
        return SANE_STATUS_GOOD;
      },
      [](SANE_String_Const, SANE_Handle* h) {
        *h = &StandInScanner();
        return SANE_STATUS_GOOD;
      },
      [](SANE_Handle) {},
      [](SANE_Handle) {
        StandInScanner().at = 0;
        return SANE_STATUS_GOOD;
      },
      [](SANE_Handle, SANE_Parameters* p) {
        *p = StandInScanner().frame;
        return SANE_STATUS_GOOD;
      },
      [](SANE_Handle, SANE_Byte* buffer, SANE_Int size, SANE_Int* got) {
        ScannerStandIn& s = StandInScanner();
        ++s.reads;
        if (s.reader) return s.reader(buffer, size, got);
        if (s.stalled) {
          *got = 0;
          return SANE_STATUS_GOOD;
        }
        if (s.endless) {
          std::memset(buffer, 0x5A, std::size_t(size));
          *got = size;
          return SANE_STATUS_GOOD;
        }
        const std::size_t n = std::min(std::size_t(size), s.page.size() - s.at);
        if (n) std::memcpy(buffer, s.page.data() + s.at, n);
        s.at += n;
        *got = SANE_Int(n);
        return n ? SANE_STATUS_GOOD : SANE_STATUS_EOF;
      },
      [](SANE_Handle) { ++StandInScanner().cancels; },
      [](SANE_Handle, SANE_Int i) -> const SANE_Option_Descriptor* { return i == 1 ? &resolution : nullptr; },
      [](SANE_Handle, SANE_Int, SANE_Action, void* v, SANE_Int*) {
        *static_cast<SANE_Word*>(v) = StandInScanner().dpi;
        return SANE_STATUS_GOOD;
      },
  };
  return library;
}

// The stand-in, afresh, with this page, in place of the host's scanner library (the manager
// takes it while no source is open; vrplat::UseScannerLibrary(nullptr) puts the host's back).
inline void UseStandInScanner(SANE_Frame format, int depth, int bytesPerLine, int pixels, int lines,
                              std::vector<std::uint8_t> page) {
  ScannerStandIn& s = StandInScanner();
  s = ScannerStandIn{};
  s.frame = SANE_Parameters{format, SANE_TRUE, bytesPerLine, pixels, lines, depth};
  s.page = std::move(page);
  vrplat::UseScannerLibrary(&StandInScannerLibrary());
}

}  // namespace testsupport
