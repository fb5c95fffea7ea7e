// The user-interface library's layout files: the toolbar layout and the status-bar layout
// are read back into a frame's bars. One frame serves every input; each input is written
// to a file under VANDREL_HOME, loaded as both layouts, stored again, and the bars are
// deleted again. The library is built with fixed text metrics (TLVUI_FIXED_METRICS), so
// no font is made or measured.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "maker/tlvui90.h"
#include "vrplat/hostpath.h"

namespace {

const ItemData kItems[] = {
    {0, 0, &WTolvoToolBarSpacer::ConstructItem, 0, 0, 0},
    {101, 0, &WTolvoToolBarButton::ConstructItem, 0, 1, 0},
    {102, 0, &WTolvoToolBarRadio::ConstructItem, 1, 2, 0},
    {103, 0, &WTolvoToolBarAutoCheck::ConstructItem, 7, 32, 0},
    {104, 0, [] { return static_cast<WTolvoToolBarItem*>(new WTBImagedMenuButton); }, 5, 0, 0},
    {105, 0, &WTBIStatusText::ConstructItem, 0, 0, 0},
    {106, 0, &WTBITime::ConstructItem, 0, 0, 0},
    {107, 0, &WTBIDate::ConstructItem, 0, 0, 0},
    {108, 0, &WTBICapsLockStatus::ConstructItem, 0, 0, 0},
    {109, 0, &WTBITabCtrl::ConstructItem, 0, 0, 0},
    {110, 0, &WTolvoToolBarButton::ConstructItem, 1005, 0, 0},
};
const DWORD kStatus[] = {105, SB_REGIONBREAK, 108, 0, 109};

struct Setup {
  WTolvoMDIFrameWnd* frame = nullptr;
  WTolvoStatusBar* status = nullptr;
  std::string dosPath;
  std::string hostPath;
  Setup() {
    const char* home = std::getenv("VANDREL_HOME");
    hostPath = std::string(home ? home : "/tmp") + "/fuzz_layout.cfg";
    dosPath = vrplat::DosPathOf(hostPath);
    InitTolvoToolBars(kItems, static_cast<int>(sizeof kItems / sizeof kItems[0]), 106, 107, 0, 0, "", nullptr, 0,
                      nullptr, 0, 0);
    frame = new WTolvoMDIFrameWnd;
    frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    status = new WTolvoStatusBar;
    status->Create(frame);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup;
  FILE* out = std::fopen(setup->hostPath.c_str(), "wb");
  if (!out) return 0;
  if (size) std::fwrite(data, 1, size, out);
  std::fclose(out);
  LoadTolvoToolBars(setup->frame, setup->dosPath.c_str(), 0, nullptr);
  setup->status->LoadTolvoStatusBar(kStatus, 5, 1, 32, setup->dosPath.c_str());
  // What loaded must also store again.
  CString saved = setup->dosPath.c_str();
  saved += ".out";
  SaveTolvoToolBars(setup->frame, saved);
  setup->status->SaveTolvoStatusBar(setup->frame, saved);
  DeleteTolvoToolBars();
  setup->status->RemoveAllItems();
  return 0;
}

// Fontconfig keeps caches of the faces it matched until the drawing layer ends it (a floating
// bar's caption is drawn when its frame is activated).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
