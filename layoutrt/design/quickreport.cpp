// Documents laid out by default over one table: the quick report of a table (NewKelReport), over
// the table behind an engine cursor or table object, and a new form or report made from the
// desktop under the name typed for it, over the table chosen for it.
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

namespace {
// A table link of the name for a new document's data model, opened with its details, with the
// bindings of its fields for the default layout: null when none can be made.
TableLink* modelOver(HWND desktop, const char* name, FMlinkBindingList& fields) {
  // The table is read in the desktop's session, else in the one the new document will work in.
  VNMSession* session = VNMgetSession(desktop);
  if (!session) session = static_cast<VNMSession*>(AppGetDefaultSession());
  TableLink* link = FMcreateTableLink(session, name);
  if (!link) return nullptr;
  link->linkOptions |= kPrimaryLink;
  link->session = session;
  if (FLinitTableVtable(link) != 0) {
    TLfreeTableLink(link);
    return nullptr;
  }
  FMopenTable(link, TLOPEN_DETAILS);
  fields = FMlinkBindingList{};
  if (FMcollectLinkBindings(link, &fields) != 0) fields = FMlinkBindingList{};
  return link;
}

// The printer's page for a report laid out over a table, half an inch inside each edge. The
// application's printer is set up first when nothing has asked for it yet (else the layout would
// be the screen's page).
void printerPage(HWND desktop, FMnewDesignSpec& spec) {
  spec.layout.kind = 2;
  PrintLayout printer{};
  if (!prnPrinterInstalled()) prnInitPrinter(desktop);
  prnGetPrintLayout(desktop, &printer);  // its answer does not matter: the page is what it gives
  spec.layout.pageWidth = printer.pageWidth;
  spec.layout.pageHeight = printer.pageHeight;
  spec.layout.margins = LongRect{printer.marginLeft, printer.marginTop, printer.marginRight, printer.marginBottom};
  spec.layout.printable =
      LongRect{kInset, kInset, spec.layout.pageWidth - kInset, spec.layout.pageHeight - kInset};
}

// A document of a kind over a table, laid out by default with the flags given (the new document
// owns the link; null when none is made).
UIManager* documentOver(HWND desktop, const char* table, int kind, std::uint32_t flags, const char* name) {
  FMnewDesignSpec spec{};
  spec.layoutFlags = flags;
  FMlinkBindingList fields{};
  TableLink* link = modelOver(desktop, table, fields);
  if (!link) return nullptr;
  if (kind == DOCKIND_REPORT) {
    printerPage(desktop, spec);
  } else {
    FMscreenDimensions(desktop, &spec.layout);
    spec.layout.kind = 1;
  }
  spec.fieldCount = std::int32_t(fields.count);
  spec.fieldList = fields.entries;
  spec.dataModel = link;
  UIManager* document = CreateDesignManager(desktop, nullptr, 0, kind, kind, &spec, name);
  FMfreeLinkBindings(&fields);
  if (!document) TLfreeTableLink(link);
  return document;
}
}  // namespace

int NewKelReport(HWND window, std::uint32_t engineObject, UIManager** out) {
  if (out) *out = nullptr;
  const HWND desktop = window ? GetDesktop(window) : nullptr;
  if (!desktop) return kFMInternal;
  char name[262] = {};
  // An engine object that names no table cannot be reported on.
  if (VNMgetPropString(DWORD(engineObject), kTableNameProperty, name) != 0 || !name[0]) return kFMInternal;
  OemToCharA(name, name);
  UIManager* report = documentOver(desktop, name, DOCKIND_REPORT, kQuickLayout, nullptr);
  if (!report) return kFMOutOfMemory;
  // The report is shown at once as its preview, in a window of the desktop that owns it.
  if (!CreateDsgnCtn(desktop, report, kPreview, nullptr)) return kFMOutOfMemory;
  if (out) *out = report;
  return 0;
}

UIManager* FMnewNamedDocument(HWND desktop, const char* name, int kind, const char* table, int* exists) {
  if (exists) *exists = 0;
  if (!name || !*name || (kind != DOCKIND_FORM && kind != DOCKIND_REPORT)) return nullptr;
  char path[300] = {};
  if (FMfindDocumentFile(desktop, kind, name, path) != kFMNoFile) {
    if (exists) *exists = 1;
    return nullptr;
  }
  // Over a table, its fields laid out by default: a form's in one labeled record, a report's
  // in its record band as the quick report lays them out; without one, the empty default design.
  if (table && *table)
    return documentOver(desktop, table, kind,
                        kind == DOCKIND_REPORT ? kQuickLayout : kFMLayoutRecordStyle | kFMLayoutFieldsFirst | kFMLayoutLabeled,
                        name);
  return CreateDesignManager(desktop, nullptr, 0, kind, kind, nullptr, name);
}
