// The quick report of a table (NewKelReport): a report laid out by default over the table behind
// an engine cursor or table object, made with a data model of that one table.
#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/dberrtext.h"
#include "coresvc/dbsvc.h"
#include "coresvc/printing.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/designwin.h"
#include "layoutrt/quickreport.h"
#include "layoutrt/records.h"

namespace {
constexpr std::uint32_t kTableNameProperty = 0x50004;
constexpr std::uint32_t kQuickLayout = 0x53EA;
constexpr DWORD kPrimaryLink = 0x1;
constexpr int kInset = 720;  // half an inch inside each edge
constexpr int kPreview = 8;  // design container mode: the document is viewed, not designed
}  // namespace

using namespace layoutrt;

int NewKelReport(HWND window, std::uint32_t engineObject, UIManager** out) {
  if (out) *out = nullptr;
  FMnewDesignSpec spec{};
  const HWND desktop = window ? GetDesktop(window) : nullptr;
  if (!desktop) return kFMInternal;
  char name[262] = {};
  // An engine object that names no table cannot be reported on.
  if (VNMgetPropString(DWORD(engineObject), kTableNameProperty, name) != 0 || !name[0]) return kFMInternal;
  OemToCharA(name, name);
  spec.layoutFlags = kQuickLayout;
  // The table is read in the desktop's session, else in the one the new report will work in.
  VNMSession* session = VNMgetSession(desktop);
  if (!session) session = static_cast<VNMSession*>(AppGetDefaultSession());
  TableLink* link = FMcreateTableLink(session, name);
  if (!link) return kFMOutOfMemory;
  link->linkOptions |= kPrimaryLink;
  spec.layout.kind = 2;
  PrintLayout printer{};
  // The report is laid out on the printer's page: the application's printer is set up first
  // when nothing has asked for it yet (else the layout would be the screen's page).
  if (!prnPrinterInstalled()) prnInitPrinter(desktop);
  prnGetPrintLayout(desktop, &printer);  // its answer does not matter: the page is what it gives
  spec.layout.pageWidth = printer.pageWidth;
  spec.layout.pageHeight = printer.pageHeight;
  spec.layout.margins = LongRect{printer.marginLeft, printer.marginTop, printer.marginRight, printer.marginBottom};
  spec.layout.printable =
      LongRect{kInset, kInset, spec.layout.pageWidth - kInset, spec.layout.pageHeight - kInset};
  link->session = session;
  if (FLinitTableVtable(link) != 0) {
    TLfreeTableLink(link);
    return kFMOutOfMemory;
  }
  FMopenTable(link, TLOPEN_DETAILS);
  // The report is laid out from the fields of the table and its details.
  FMlinkBindingList fields{};
  if (FMcollectLinkBindings(link, &fields) == 0) {
    spec.fieldCount = std::int32_t(fields.count);
    spec.fieldList = fields.entries;
  }
  spec.dataModel = link;
  UIManager* report = CreateDesignManager(desktop, nullptr, 0, 2, 2, &spec, nullptr);
  FMfreeLinkBindings(&fields);
  if (!report) {
    TLfreeTableLink(link);
    return kFMOutOfMemory;
  }
  // The report is shown at once as its preview, in a window of the desktop that owns it.
  if (!CreateDsgnCtn(desktop, report, kPreview, nullptr)) return kFMOutOfMemory;
  if (out) *out = report;
  return 0;
}
