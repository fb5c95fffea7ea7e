// The first application's report and graph: ORDREPORT lists the orders by customer, each
// customer's orders under a header with its number and over a footer with their total, the grand
// total and the number of orders at its end, and the date, the table and "Page n" at the top of
// each page; ORDGRAPH charts the total of the order amounts of each customer as a bar.
#include <cstdint>
#include <cstdio>

#include "coresvc/appinfo.h"
#include "coresvc/printing.h"
#include "coresvc/tablelink.h"
#include "firstparts.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "objsvc/objsvc.h"
#include "objsvc/propids.h"
#include "textobj/textobj.h"

namespace examples {
namespace {

// The fields of ORDERS.DB.
constexpr std::uint16_t kCustNo = 1, kOrderNo = 2, kItem = 3, kAmount = 4;
// Where the columns of the report stand, in twips from the left margin.
constexpr std::int32_t kInset = 720, kNumberAt = 360, kItemAt = 1800, kAmountAt = 6480, kAmountWidth = 1800;
// The design preference of a report made without band labels: its page header numbers its pages.
constexpr std::uint32_t kNoBandLabels = 0x2;
// The text's sizing property: 0 keeps its frame, 1 fits the frame to the words.
constexpr std::uint32_t kTextSizing = 90;

// A text of the words at a place of a band or page, one line high.
bool Words(UIObject* parent, const char* words, std::int32_t left, std::int32_t top, std::int32_t width) {
  UIObject* text = CreateObjectOfClass(0, txtClass());
  if (!text) return false;
  UICinsertChild(parent, text, 1, nullptr, 0);
  const LongRect at{left, top, left + width, top + 360};
  UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, text, &at);
  char buffer[128] = {};
  std::snprintf(buffer, sizeof buffer, "%s", words);
  if (UIOputProperty(text, 65, buffer) != 0) return false;
  // The text keeps the room given it: sized to its words as measured here (on this machine's
  // printer), it would be cut wherever the words come out a little wider.
  std::uint8_t fixed = 0;
  if (UIOputProperty(text, kTextSizing, &fixed) != 0) return false;
  UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, text, &at);
  return true;
}

// The report's bands by kind: its record band, report footer, and a new group band pair on the
// customer number.
struct Bands {
  layoutrt::ReportBand* group = nullptr;
  layoutrt::ReportBand* groupFooter = nullptr;
  layoutrt::ReportBand* record = nullptr;
  layoutrt::ReportBand* reportFooter = nullptr;
};
bool GroupByCustomer(UIManager* d, TableLink* orders, Bands& b) {
  b.group = layoutrt::RMcreateBand(d);
  if (!b.group || layoutrt::BandSetGroupField(b.group, orders, kCustNo) != 0) return false;
  b.groupFooter = layoutrt::FMasBand(b.group->partnerBand);
  b.record = layoutrt::FMrecordBand(d);
  for (UIObject* o = d->first; o; o = o->next)
    if (layoutrt::ReportBand* band = layoutrt::FMasBand(o);
        band && band->bandKind == layoutrt::kBandReport && !(band->bandFlags & layoutrt::kBandHeader))
      b.reportFooter = band;
  if (!b.groupFooter || !b.record || !b.reportFooter) return false;
  b.group->height = 600;
  b.record->height = 360;
  b.groupFooter->height = 720;
  b.reportFooter->height = 900;
  layoutrt::BandRelayout(d);
  return true;
}

}  // namespace

bool WriteOrdersReport(HWND desktop, const std::string& folder, std::string& error) {
  TableLink* orders = FMcreateTableLink(AppGetDefaultSession(), "ORDERS.DB");
  if (!orders) return Fail(error, "the report's table cannot be linked");
  orders->linkOptions |= 0x0001;
  FMnewDesignSpec spec{};
  spec.dataModel = orders;
  // The printer's page, else the paper of the user's language, half an inch inside its edges.
  spec.layout.kind = 2;
  PrintLayout printer{};
  if (prnGetPrintLayout(desktop, &printer) == 0 && printer.pageWidth > 0 && printer.pageHeight > 0) {
    spec.layout.pageWidth = printer.pageWidth, spec.layout.pageHeight = printer.pageHeight;
    spec.layout.margins = LongRect{printer.marginLeft, printer.marginTop, printer.marginRight, printer.marginBottom};
  } else {
    FMpaperOfLanguage(GetUserDefaultLangID(), &spec.layout.pageWidth, &spec.layout.pageHeight);
  }
  spec.layout.printable = LongRect{kInset, kInset, spec.layout.pageWidth - kInset, spec.layout.pageHeight - kInset};
  // Made as the designer makes a report without band labels, whose page header shows the date,
  // the table's name and "Page " with the page's number.
  layoutrt::RMsetDesignPreference(kNoBandLabels);
  UIManager* d = CreateDesignManager(desktop, nullptr, 0, 2, 2, &spec, nullptr);
  layoutrt::RMsetDesignPreference(0);
  if (!d) return Fail(error, "no report document");
  Bands b;
  bool ok = GroupByCustomer(d, orders, b);
  // Each customer's number over its orders; each order's number, item and amount on a line; the
  // customer's total under them; the grand total and the count of the orders at the end.
  ok = ok && Words(b.group, "Customer", 0, 120, 1200) && Field(b.group, "CustNo", orders, kCustNo, kFTLong, kItemAt, 120, 1800) &&
       Field(b.record, "OrderNo", orders, kOrderNo, kFTLong, kNumberAt, 0, 1200) &&
       Field(b.record, "Item", orders, kItem, kFTAlpha, kItemAt, 0, 4320) &&
       Field(b.record, "Amount", orders, kAmount, kFTNumber, kAmountAt, 0, kAmountWidth) &&
       Words(b.groupFooter, "Customer total", kItemAt, 120, 2880) &&
       Field(b.groupFooter, "CustomerTotal", orders, kAmount, kFTNumber, kAmountAt, 120, kAmountWidth, kFBSum) &&
       Words(b.reportFooter, "Grand total", kItemAt, 240, 2880) &&
       Field(b.reportFooter, "GrandTotal", orders, kAmount, kFTNumber, kAmountAt, 240, kAmountWidth, kFBSum) &&
       Words(b.reportFooter, "Orders", kItemAt, 540, 2880) &&
       Field(b.reportFooter, "OrderCount", orders, kAmount, kFTLong, kAmountAt, 540, kAmountWidth, kFBCount);
  if (!ok) error = "the report's bands cannot be laid out";
  if (ok) ok = Save(d, folder + "\\ORDREPORT", error);
  FMcloseAllTables(d);
  UIOdestroy(d);
  return ok;
}

bool WriteOrdersGraph(HWND desktop, const std::string& folder, std::string& error) {
  TableLink* orders = FMcreateTableLink(AppGetDefaultSession(), "ORDERS.DB");
  if (!orders) return Fail(error, "the graph's table cannot be linked");
  orders->linkOptions |= 0x0001;
  FMnewDesignSpec spec{};
  spec.dataModel = orders;
  FMscreenDimensions(desktop, &spec.layout);
  UIManager* d = CreateDesignManager(desktop, nullptr, 0, 1, 1, &spec, nullptr);
  if (!d) return Fail(error, "no graph form");
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  UIObject* graph = page ? Add(page, "Graph", "Amounts") : nullptr;
  bool ok = graph != nullptr;
  if (ok) {
    graph->objectFlags |= kUIOVisible;
    graph->left = 360, graph->top = 360, graph->width = 7200, graph->height = 4320;
    const auto text = [&](std::uint32_t code, const char* value) {
      char buffer[256] = {};
      std::snprintf(buffer, sizeof buffer, "%s", value);
      return UIOputProperty(graph, code, buffer) == 0;
    };
    // A summary chart: the sum of the amounts of each customer number, one bar a customer. The
    // table binds its first field as the categories and sums the others; the order numbers' sum
    // (the first series) goes again. A new Graph charts at least eight places, those without a
    // record left empty: this one charts a place a customer.
    std::int16_t summary = 2, first = 1, fewest = 1;
    std::int32_t remove = 1;
    ok = UIOputProperty(graph, kPRidBindType, &summary) == 0 && text(kPRidTableName, "ORDERS.DB") &&
         UIOputProperty(graph, kPRidCurrentSeries, &first) == 0 && UIOputProperty(graph, kPRidRemoveField, &remove) == 0 &&
         UIOputProperty(graph, kPRidMinXValues, &fewest) == 0 &&
         text(kPRidGraph_TitleText | kPRidTitleBox << 21 | kPRidGraph_Title << 16, "Order amounts per customer");
    // The title in a size that the graph's width holds.
    std::int32_t titleSize = 14;
    ok = ok && UIOputProperty(graph, kPRidFontSize | kPRidTitleBox << 26 | kPRidGraph_Title << 21 | kPRidFont << 16,
                              &titleSize) == 0;
    if (!ok) error = "the graph cannot be bound to the orders";
  } else {
    error = "the graph cannot be placed";
  }
  if (ok) ok = Save(d, folder + "\\ORDGRAPH", error);
  FMcloseAllTables(d);
  UIOdestroy(d);
  return ok;
}

}  // namespace examples
