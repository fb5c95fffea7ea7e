// Page composition of a running report: its bands laid out page by page over the run's record
// source, and the page cache that lets any page be composed again from where it starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/pagerest.h"
#include "objsvc/props.h"

struct FormField;
namespace objsvc {
class ReportRun;
}

namespace layoutrt {
// A summary field's value for the instance of its band's level that the band was composed in:
// the value's bytes as the field reads them (empty: blank).
// A calculated field over summaries shows its value for that instance instead (null: blank).
struct RMshownSummary {
  FormField* field;
  std::vector<std::uint8_t> value;
  std::shared_ptr<const ValueProp> calculated = nullptr;
  bool isCalculated = false;
};
// A chart's data for the instance of its band's level that the band was composed in (a Graph
// charts the records of its band's group or range); the data are the Graph's own kind.
struct RMshownChart {
  UIObject* object;
  std::shared_ptr<const void> data;
};
// A calculated field met in a band, at the band's level.
struct RMcalcField {
  FormField* field;
  ReportBand* band;
  int level;
  bool header;  // the band is the header half of its level
  bool registered = false;  // false: the run does not compute it (a cycle); it shows blank
  std::uint32_t id = 0;     // its number in the run
};
// A design object that a placed band shows as itself (a chart, a crosstab, a display that has no
// copy on pages), drawn with the band's record and values at its place in the band's instance.
struct RMdrawnObject {
  UIObject* object;
  std::int32_t x, y;
};
// A band placed on a composed page: its top on the page (twips), its height, and the master's
// record counter it shows (0: none, or blank table fields) with that record's buffer as the run
// read it, so that the page shows its records however the run has moved since.
// Composed with a run, it holds its page instance: a container of the band's size on the page
// holding the copies of its objects, each composed with the band's record and values (a field's
// copy holds its value as text), grown and pushed (down and to the right) as their contents ask.
struct RMplacedBand {
  ReportBand* band;
  std::int32_t top, height;
  std::uint32_t record;
  std::vector<std::uint8_t> values;  // empty without a record
  std::vector<RMshownSummary> summaries = {};
  std::vector<RMshownChart> charts = {};
  std::vector<RMshownChart> crosstabs = {};  // the prints of its Crosstabs
  std::shared_ptr<UIObject> copies = nullptr;  // the page instance; null: the band is drawn itself
  std::vector<RMdrawnObject> drawn = {};
  std::shared_ptr<const RMbandRest> rest = nullptr;  // what goes on on the next page
};

// The placed-object base's composing onto a report page: the object copied at (x, y) into the
// target, the objects it holds laid out inside the copy (grown, pushed down below what grew);
// 0, 34128 never placed on this page, 34049 no room, 33025 without memory. A Breakable one whose
// objects do not fit the room is cut there and answers what is left of it (an RMbandRest) as its
// continuation; given that continuation on the next page it places the rest, or answers 34049
// (logged with its name) when the rest would start every page again.
LRTAPI int RMplaceOnPage(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                         UIObject* target, UIObject** copy, void** outContinuation);
// The three operations set in a class placed by the base (its continuation released and
// duplicated by RMplacedFreeState and RMplacedCopyState).
LRTAPI void RMsetupPlacedOps(UIClassInfo* c);
// Releases an object's continuation through its class. Discarding says that what it holds will
// never be shown (a grid then skips the rest of its records with their summaries); the objects
// whose states go with it release theirs the same way, and RMreleaseDiscards tells them.
LRTAPI void RMreleaseState(UIObject* o, void* state, bool discard);
LRTAPI bool RMreleaseDiscards();
// A copy of an object's continuation made by its class (null without memory or operation).
LRTAPI void* RMduplicateState(UIObject* o, void* state);
// Whether an object is shown on pages through a copy of its own (else the design's object is
// drawn with the band's values).
LRTAPI bool RMhasPageCopy(UIObject* o);
// Lays the band's objects (or, with a rest, what was left of them) out into a page instance
// with the room left on the page, the band's record and values shown meanwhile: 0 and the
// placed band's copies, drawn objects, height and rest; 34049 when it does not fit the room
// and cannot break there; another error of an object's compose.
LRTAPI int RMproduceBand(objsvc::ReportRun* run, RMplacedBand* placed, const RMbandRest* from, std::int32_t room);
struct RMcomposedPage {
  std::int32_t index = 0;   // zero-based
  std::int32_t number = 0;  // what its page-number fields show, 1 on the first page
  std::vector<RMplacedBand> bands;
  // The height its bands (but the page header and footer) take below the printable top.
  std::int32_t used = 0;
};

// What the pages are composed for: the preview and the printer; a file whose pages carry their
// page bands (XML); an RTF file, which writes the page header and footer once apart, so that its
// pages keep their room but do not place the page header.
enum class RMcomposeFor { Preview, File, FileRtf };

// Composes the pages of a report design over its run. Pages are composed when asked; each new
// page caches where the next one starts, so that asking for a page already composed restores
// its start and composes that page alone (summaries are added only while new pages are made).
class LRTAPI RMpageComposer {
 public:
  // A file's pages break on their own: the page header stays above a report header that starts
  // the page numbers, and a group that goes on over a page does not repeat its headers.
  RMpageComposer(UIManager* design, objsvc::ReportRun* run, RMcomposeFor composeFor = RMcomposeFor::Preview);
  RMcomposeFor composeFor() const { return for_; }
  // The page of that index: 0; 33832 for a report without a record band; 34049 when a band does
  // not fit on an empty page (logged once, naming the band); 34054 past the last page (logged;
  // the page count is known then); 34050 when the run was cancelled; or the engine's code.
  int fetch(std::int32_t index, RMcomposedPage* page);
  // The number of pages once the end of the report was reached, else 0.
  std::int32_t pageCount() const { return pageCount_; }
  // Pages whose start is cached (the next new page starts after the last of them).
  std::int32_t cachedPages() const { return std::int32_t(starts_.size()); }
  // Pages composed since the run started, composed again ones included.
  std::int32_t composedPages() const { return composed_; }

 private:
  // Where the band walk stands, as an index into walk_: the report header, the group headers
  // (outermost first), the record band, the group footers (innermost first), the report footer,
  // then the end.
  struct Start {
    std::size_t at;
    std::int32_t number;
    int pending;  // the group levels ending before the page, as the run's break gave them
    int ending;   // while at group footers: how many end after the last record (groups + 2: all)
    // The band placed last on the page before when it broke there: it goes on first.
    std::shared_ptr<const RMplacedBand> continued = nullptr;
  };
  int compose(std::int32_t index, bool fresh, RMcomposedPage* page, Start* next);
  // The walk past the band at `at` once it is placed whole (its last part on this page): the
  // next band, or after the record band and a break's last footer the master's next record.
  int moveOn(bool fresh, bool empty, std::size_t* at, int* ending);
  // The placed band's copies laid out in the room (from what was left of it when given): 0,
  // 34049 when it does not fit, or an object's error.
  int produce(RMplacedBand* placed, const RMbandRest* from, std::int32_t room);
  // A page header's or footer's copies, in the height kept for it.
  int producePageBand(RMplacedBand* placed);
  // The placed band as the next page's start keeps it.
  static std::shared_ptr<const RMplacedBand> carried(const RMplacedBand& placed);
  // The summary fields of the bands, each registered with the run at its band's level.
  struct BandSummary {
    ReportBand* band;
    FormField* field;
    bool registered;  // false: a summary the run does not compute; it shows blank
    std::uint32_t key;
  };
  void addSummaries(ReportBand* band, UIObject* parent, int level);
  // The record band's fields that show a group's value, linked to their group.
  void linkGroupFields(UIObject* parent);
  // The calculated fields over summaries met in the bands, computed by the run.
  std::vector<RMcalcField> calculated_;
  // The values of the band's summary fields, as they stand in the run now.
  void capture(RMplacedBand* placed);
  // The group headers from the outermost down to the band's own group (none for other bands).
  std::vector<ReportBand*> groupsOf(const ReportBand* band) const;
  std::vector<BandSummary> summaries_;
  int summaryError_ = 0;
  std::size_t groups() const { return headers_.size(); }
  std::size_t recordAt() const { return groups() + 1; }
  std::size_t doneAt() const { return walk_.size(); }
  // The headers of the groups still open where a walk stands.
  std::size_t openGroups(std::size_t at) const;
  UIManager* design_;
  objsvc::ReportRun* run_;
  RMcomposeFor for_;
  ReportBand *reportHeader_ = nullptr, *pageHeader_ = nullptr, *record_ = nullptr, *pageFooter_ = nullptr,
             *reportFooter_ = nullptr;
  std::vector<ReportBand*> headers_, walk_;
  std::vector<Start> starts_;
  std::int32_t pageCount_ = 0, composed_ = 0;
  bool tooBigLogged_ = false;
};
}  // namespace layoutrt
