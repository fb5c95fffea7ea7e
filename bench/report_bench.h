// The report benchmarks' side of a process: a test desktop, the engine, a session over the
// folder, and, when the report prints, the "PDF File" printer at 300 ppi.
#pragma once
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/printing.h"
#include "layoutrt/layoutrt.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
#include "win32/winspool.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace reportbench {

struct Desk {
  vrtest::TestDesktop desk;
  VNMSession* session = nullptr;
  bool ok = false, printer = false;
  // The session's private directory is `privateDir` when given, else the folder itself.
  Desk(const std::string& folder, bool pdfPrinter, const std::string& privateDir = {}) : printer(pdfPrinter) {
    APinit(desk.window());
    DriftalEntry(desk.window(), 0, 0, 0);
    FmtInit(desk.window());
    RegisterFormObjects(desk.window());
    const std::string dos = vrplat::DosPathOf(folder);
    const std::string own = privateDir.empty() ? dos : vrplat::DosPathOf(privateDir);
    if (VNMinit(&session, nullptr, nullptr, dos.c_str(), own.c_str()) || !session) return;
    AppGetInfo()->session = session;
    // Errors are answered, not shown in a dialog that nobody answers.
    AppGetInfo()->errorStack.flags |= ERRSTACK_SILENT;
    if (printer) {
      vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
      vrplat::spool::TestPrinter t;
      t.name = "PDF File";
      t.driver = "VRPDF";
      t.isDefault = true;
      t.pdf = true;
      t.dpi = t.quality = 300;
      vrplat::spool::AddTestPrinter(t);
      if (prnInitPrinter(desk.window()) == 0) return;
    }
    // The fonts are measured for the printer chosen.
    fonInitFonts(desk.window());
    ok = true;
  }
  ~Desk() {
    if (printer) prnDeinitPrinter(desk.window());
    if (session) VNMexit(session);
    ClearErrorStack(AppGetInfo());
    fonDeinitFonts(desk.window());
    DriftalEntry(desk.window(), 3, 0, 0);
    APfini(desk.window());
  }
};

}  // namespace reportbench
