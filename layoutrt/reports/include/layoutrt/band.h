// Report bands: the design object behind the report header and footer, the page header and
// footer, the group bands and the record band; their records in documents, properties, labels,
// stacking, and their behaviour as containers in the report designer.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutrt/layoutrt.h"

struct TableLink;

namespace layoutrt {

// Band kinds, range kinds and band flags.
constexpr std::uint32_t kBandRecord = 0, kBandPage = 1, kBandGroup = 2, kBandReport = 3;
constexpr std::uint32_t kRangeValue = 0, kRangeNumeric = 1, kRangeDate = 2, kRangeSmallInt = 3, kRangeChars = 4,
                        kRangeRecords = 5, kRangeInteger = 6;
constexpr std::uint32_t kBandHeader = 0x1, kBandDescending = 0x2, kBandHeadings = 0x4, kBandStartPages = 0x8,
                        kBandNoLabel = 0x10, kBandDrillDown = 0x20;
// The label strip that band labels take at a band's top and bottom (twips).
constexpr std::int32_t kBandLabelHeight = 210;

// A sort field of the record band.
struct BandSortEntry {
  std::uint8_t kind = 1;
  std::uint8_t direction = 0;  // 1 descending
  std::uint16_t valueType = 0;  // the engine field type
  TableLink* link = nullptr;
  std::uint16_t fieldNumber = 0;
  std::uint8_t linkNumber = 0;  // while a document is read: the table number
};
struct BandSortList {
  std::vector<BandSortEntry> entries;
  std::int32_t current = -1;  // the entry a field-reference notice is about
};

struct ReportBand : FormObj {
  UIObject* partnerBand;
  std::uint32_t bandFlags;
  std::uint32_t dragMark;  // 0x1: dragged together with the partner (not stored)
  std::uint32_t bandKind;
  std::uint32_t rangeKind;
  TableLink* groupTable;   // group band
  BandSortList* sortList;  // record band (owned)
  std::uint32_t groupField;
  std::uint8_t rangeValue[8];
  char* labelText;  // cached, rebuilt when null
  std::int32_t recordCount;
  std::uint8_t groupTableNumber;  // while a document is read
  std::uint16_t partnerId;        // while a document is read: the partner's object id
};
LRTAPI ReportBand* FMasBand(UIObject* o);  // null for anything but a band

// The range value as its kinds read it.
LRTAPI double BandRangeDouble(const ReportBand* b);
LRTAPI std::int32_t BandRangeLong(const ReportBand* b);
LRTAPI std::int16_t BandRangeShort(const ReportBand* b);
LRTAPI void BandSetRangeDouble(ReportBand* b, double v);
LRTAPI void BandSetRangeLong(ReportBand* b, std::int32_t v);

// The label text of a band of these values (a buffer of at least 80 characters).
LRTAPI void BandLabelText(char* out, TableLink* table, std::uint32_t field, std::uint32_t kind, std::uint32_t rangeKind,
                          std::uint32_t rangeLow, std::uint32_t rangeHigh, std::int32_t recordCount);
// The band's cached label (built when missing).
LRTAPI const char* BandLabel(ReportBand* b);
// The name the design draws in a band's label strips: its label, a blank, and "Header",
// "Band" or "Footer".
LRTAPI void BandStripText(ReportBand* b, char* out, std::size_t size);
// Stacks the report's bands one below the other from the top; the content height follows.
LRTAPI void BandRelayout(UIManager* report);
// Shows or hides the band labels of a report (the strips grow or shrink every band).
LRTAPI void ToggleBandLables(UIManager* report);
// 0x2 the band may group on a field, 0x4 it may use a range.
LRTAPI std::uint32_t BandAllowedGroupings(ReportBand* b);
LRTAPI int BandSetGroupField(ReportBand* b, TableLink* table, std::uint32_t field);
LRTAPI int BandSetGroupFieldName(ReportBand* b, const char* text);
LRTAPI int BandSetPositionalOrder(ReportBand* b, std::int32_t n);
LRTAPI void BandFitRangeKind(ReportBand* b);
// Both halves of the pair become a records group of one record, without a table.
LRTAPI void BandMakeRecordsGroup(ReportBand* b);
// The heights of the label strips at the band's top and bottom while its report shows band
// labels (0 and 0 when it does not).
LRTAPI void BandLabelStrips(const ReportBand* b, std::int32_t* top, std::int32_t* bottom);
// Grows the band in design so that the child lies in its usable area, then restacks.
LRTAPI void BandGrowToFit(ReportBand* b, UIObject* child);
// The records a copy of the record band shows (and its recordCount).
LRTAPI std::int32_t BandRecordsPerCopy(ReportBand* b);
// Makes two bands partners.
LRTAPI void BandPair(ReportBand* header, ReportBand* footer);
// The band kinds of the report in list order; its record band.
LRTAPI ReportBand* FMrecordBand(UIManager* report);

// Builds the default design of a new report: five bands (report header, page header, record
// band, page footer, report footer). 0 or 33025.
LRTAPI int RMdesignMode(UIManager* report);
// The desktop's design preference word that RMdesignMode reads (0 or bit 0x1: band labels shown).
LRTAPI void RMsetDesignPreference(std::uint32_t word);
// Whether a report in design shows its band labels: by the design preference, always without a
// data model, never in a mail merge.
LRTAPI bool RMbandLabelsWanted(UIManager* report);

// Design operations: a group band pair around the record band (records group of one record;
// none without a data model or with a dBASE detail, 34075 logged), the menu command that adds
// one (34072 without a master table), a page break at a height of the report (34063 outside a
// band, 34064 in a page band, 34065 across an object; logged), the restart options a data model
// allows.
LRTAPI ReportBand* RMcreateBand(UIManager* report);
LRTAPI int RMaddGroupBand(UIManager* report);
LRTAPI UIObject* RMaddPageBreak(UIManager* report, std::int32_t y);
LRTAPI std::uint32_t RMdataModelCaps(TableLink* link);
// A script's restart option (0 lock, 1 run from a copy, 2 no lock, 3 restart, 4 return) as the
// report's option bits, falling back to what the data model allows: 0, or 33858 for another.
LRTAPI int RMsetRestartOption(UIManager* report, int option);
// The record band's sort list (none when empty); trimming it of entries whose table left the
// master's chain and of the given field; whether a field may be sorted on; 0, 34068 or 34075
// before the sort dialog opens.
LRTAPI BandSortList* RMsortList(UIManager* report);
LRTAPI int RMtrimSortList(UIManager* report, TableLink* link, std::uint32_t field);
LRTAPI int RMfieldIsSortable(UIManager* report, TableLink* link, std::uint16_t field);
LRTAPI int RMsortPrecheck(UIManager* report);
// The "Sort Record Band" dialog over the record band: OK stores the edited sort list. 0, 34068,
// 34075 or 33025.
LRTAPI int RMsortDialog(ReportBand* record);
// The design command that opens the sort dialog over a report's record band (offered on the
// record band's menu).
constexpr std::uint32_t kRMsortRecordBand = 7419;
// The top of a link's chain of masters (the data model's master for a link of it).
LRTAPI TableLink* RMchainTop(TableLink* link);

// A band's HTML (kFOSlotExportHtml) writes the database server's tags around its children's HTML.
typedef int (*FObandHtmlOp)(UIObject* o, void* context, char* out, std::uint32_t flags);
LRTAPI int RMbandHtml(UIObject* band, void* context, char* out, std::uint32_t flags);
// The indented HTML of a JSP page (slot 66: object, the page's run, flags; flags bit 0x1
// measures): the length of what the object writes into the run's text, written and its queries
// marked only when writing. A band writes the tag library's queries and scans around its content.
struct ExportJspRun;
constexpr int kFOSlotExportJsp = 66;
typedef int (*FObandJspOp)(UIObject* o, ExportJspRun* run, std::uint32_t flags);
LRTAPI int RMbandJsp(UIObject* band, ExportJspRun* run, std::uint32_t flags);
// The scan tag of a table (a record band's sort fields of that table with it): its length;
// written when write is set. 0 without a table.
LRTAPI int RMwriteScanTag(UIObject* object, TableLink* link, char* out, int write);

// A page break composed onto a report page: a copy at x 0 and the height y of the target, as
// wide as the target less 1 and as high as the room left, so that what follows goes to the next
// page. 0, the placing check's refusal, or 33025.
LRTAPI int RMcomposePageBreak(UIObject* pageBreak, void* continuation, std::int32_t room, std::int32_t x,
                              std::int32_t y, UIObject* target, UIObject** copy, void** outContinuation);

// A run of a report whose record band shows several records per copy, with no records group
// before it as fine: a pair of hidden records-group bands around the record band for the run
// (34056 logged and 33025 without memory); the first such pair leaves again when the run ends.
LRTAPI int RMaddRunRecordsGroups(UIManager* design);
LRTAPI void RMremoveRunBands(UIManager* design);

// After a page or margin change: every band takes the page width, page breaks the band's width
// less 1, the other objects move by dx; one that no longer fits the page is deleted after the
// warning (without a window at once).
LRTAPI void RMfitBandsToPage(UIManager* report, std::int32_t dx, std::int32_t dy);

// Sets up the Band and PageBreak class records (registration calls it for every object class).
LRTAPI void FMsetupBandClass(UIClassInfo* cls);

// Property value of DefineGroup.
struct BandGroupRef {
  TableLink* link;
  std::uint32_t field;
};

// Codes of the band operations.
constexpr int kBandNotInPageBand = 34064, kBandBreakCrosses = 34065, kBandOutside = 33881, kBandConstraints = 33882;
}  // namespace layoutrt
