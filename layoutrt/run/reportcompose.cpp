// Page composition of a running report over its run's record source, with its page cache.
#include "layoutrt/reportcompose.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "coresvc/errstack.h"
#include "bandcalc.h"
#include "fasttext.h"
#include "reportchart.h"
#include "reportcrosstab.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/shapes.h"
#include "reportshown.h"
#include "objsvc/reportdata.h"
#include "zqe/zqe.h"

namespace layoutrt {
namespace lrcompose {
constexpr int kNoBand = 33832, kTooBig = 34049, kCancelled = 34050, kPastEnd = 34054;
constexpr std::uint32_t kRunFailed = 0x4000, kRtfHeaderPass = 0x40000, kRtfFooterPass = 0x80000;
constexpr std::int32_t kUnlimited = 0x3FFFFFFF;
constexpr unsigned kTooBigText = 28138, kTooWideText = 28117;

bool isHeader(const ReportBand* b) { return b && (b->bandFlags & kBandHeader); }
bool within(const UIObject* o, const UIObject* band) {
  for (; o; o = o->container)
    if (o == band) return true;
  return false;
}

// The master's current record buffer as the run read it.
std::vector<std::uint8_t> recordOf(const objsvc::RecordSource* master) {
  const TableLink* link = master ? master->link() : nullptr;
  if (!link || !link->recordBuffer) return {};
  return std::vector<std::uint8_t>(link->recordBuffer, link->recordBuffer + link->cursorProps.recBufSize);
}

// "<object> is too big to fit in report." as error 34049.
void logTooBig(UIManager* design, UIObject* band) {
  char format[128] = {};
  if (loadText(kTooBigText, format, sizeof format) <= 0 || !std::strstr(format, "%s"))
    std::snprintf(format, sizeof format, "%s", "%s is too big to fit in report.");
  char name[256] = {};
  UIOgetName(band, name);
  char text[400] = {};
  std::snprintf(text, sizeof text, format, name);
  FMopenErrors(design);
  if (APInfo* app = AppGetInfo()) LogErrorStackString(app, kTooBig, 1, text);
  if (FormMgr* f = FMrecord(design)) f->errorState |= kFMErrHolding;
  FMcloseErrors(design);
}
}  // namespace lrcompose

using namespace lrcompose;

RMpageComposer::RMpageComposer(UIManager* design, objsvc::ReportRun* run, RMcomposeFor composeFor)
    : design_(design), run_(run), for_(composeFor) {
  for (UIObject* o = design ? design->first : nullptr; o; o = o->next) {
    ReportBand* b = FMasBand(o);
    if (!b) continue;
    if (b->bandKind == kBandRecord && !record_) record_ = b;
    else if (b->bandKind == kBandReport) (isHeader(b) ? reportHeader_ : reportFooter_) = b;
    else if (b->bandKind == kBandPage) (isHeader(b) ? pageHeader_ : pageFooter_) = b;
    // Group headers stand before the record band, outermost first; their partners close them.
    else if (b->bandKind == kBandGroup && isHeader(b) && !record_ && FMasBand(b->partnerBand)) headers_.push_back(b);
  }
  walk_.push_back(reportHeader_);
  walk_.insert(walk_.end(), headers_.begin(), headers_.end());
  walk_.push_back(record_);
  for (auto h = headers_.rbegin(); h != headers_.rend(); ++h) walk_.push_back(FMasBand((*h)->partnerBand));
  walk_.push_back(reportFooter_);
  starts_.push_back({0, 1, 0, 0});
  linkGroupFields(design_);
  if (!run_) return;
  RMcompileCalculations(design_);
  // Levels of the run: 0 the record band, 1 .. N the groups (outermost first), then the page
  // and the report.
  for (std::size_t g = 0; g < headers_.size(); ++g) {
    addSummaries(headers_[g], headers_[g], int(g) + 1);
    addSummaries(FMasBand(headers_[g]->partnerBand), headers_[g]->partnerBand, int(g) + 1);
  }
  addSummaries(record_, record_, 0);
  addSummaries(pageHeader_, pageHeader_, run_->pageLevel());
  addSummaries(pageFooter_, pageFooter_, run_->pageLevel());
  addSummaries(reportHeader_, reportHeader_, run_->reportLevel());
  addSummaries(reportFooter_, reportFooter_, run_->reportLevel());
  if (!summaryError_) summaryError_ = RMaddCalculatedFields(run_, design_, calculated_);
  // Header summaries reserve their values for the instances already begun.
  if (!summaryError_) summaryError_ = run_->reserveStarts();
}

void RMpageComposer::linkGroupFields(UIObject* parent) {
  // Every field forgets its group; while the report removes group repeats, a table field of the
  // record band showing a group's field on each value belongs to the first such group.
  if (!parent || !(parent->objectFlags & kUIOContainer)) return;
  const FormMgr* f = FMrecord(design_);
  const bool removes = f && (f->displayFlags & kFMDispNoGroupRepeats);
  for (UIObject* o = static_cast<UIContainer*>(parent)->first; o; o = o->next) {
    linkGroupFields(o);
    FormField* field = FFfield(o);
    if (!field) continue;
    field->group = nullptr;
    if (!removes || field->binding.kind != kFBTable || !record_ || !within(o, record_)) continue;
    for (ReportBand* h : headers_)
      if (h->rangeKind == kRangeValue && h->groupTable && h->groupTable == field->binding.tableLink &&
          h->groupField == field->binding.fieldNumber) {
        field->group = h;
        break;
      }
  }
}

void RMpageComposer::addSummaries(ReportBand* band, UIObject* parent, int level) {
  if (!band || !parent || !(parent->objectFlags & kUIOContainer)) return;
  for (UIObject* o = static_cast<UIContainer*>(parent)->first; o; o = o->next) {
    if (o->objectFlags & kUIOContainer) addSummaries(band, o, level);
    FormField* f = FFfield(o);
    if (RMcalcUsesSummaries(f)) calculated_.push_back({f, band, level, isHeader(band)});
    if (!f || f->binding.kind != kFBTable || !(f->binding.summaryOp & kFBSummaryMask)) continue;
    const FieldBinding& b = f->binding;
    BandSummary s{band, f, false, 0};
    const std::uint32_t kind = b.summaryOp & kFBSummaryMask;
    const std::uint32_t flags = (b.summaryModifiers & kFBUnique ? kRPUnique : 0) |
                                (b.summaryModifiers & kFBCumulative ? kRPCumulative : 0);
    if (b.tableLink && b.tableLink == run_->designMaster()) {
      const int rc = isHeader(band) ? run_->addHeaderSummary(b.fieldNumber, kind, flags, level, &s.key)
                                    : run_->addSummary(b.fieldNumber, kind, flags, level, &s.key);
      if (rc && !summaryError_) summaryError_ = rc;
      s.registered = rc == 0;
    } else if (b.tableLink) {
      // A field of one of the master's details (or of their details) sums the detail's records
      // of each master record in the record band, and of all the master records of its band's
      // instance in the other bands (a header reads them ahead). A table the run does not read
      // (33026 from the run) shows blank.
      const int rc = run_->addDetailSummary(b.tableLink, b.fieldNumber, kind, flags, &s.key, level);
      if (rc && rc != 33026 && !summaryError_) summaryError_ = rc;
      s.registered = rc == 0;
    }
    summaries_.push_back(s);
  }
}

std::vector<ReportBand*> RMpageComposer::groupsOf(const ReportBand* band) const {
  for (std::size_t g = 0; g < headers_.size(); ++g)
    if (band == headers_[g] || band == FMasBand(headers_[g]->partnerBand))
      return std::vector<ReportBand*>(headers_.begin(), headers_.begin() + std::ptrdiff_t(g) + 1);
  return {};
}

void RMpageComposer::capture(RMplacedBand* placed) {
  // The band's charts, over its level's instance: 0 the record band, a group's number, the page's
  // and the report's levels.
  int level = 0;
  for (std::size_t g = 0; g < headers_.size(); ++g)
    if (placed->band == headers_[g] || placed->band == FMasBand(headers_[g]->partnerBand)) level = int(g) + 1;
  if (run_ && (placed->band == pageHeader_ || placed->band == pageFooter_)) level = run_->pageLevel();
  if (run_ && (placed->band == reportHeader_ || placed->band == reportFooter_)) level = run_->reportLevel();
  RMcaptureCharts(run_, design_, placed, level);
  RMcaptureCrosstabs(design_, placed, run_, groupsOf(placed->band));
  for (const RMcalcField& c : calculated_) {
    if (c.band != placed->band) continue;
    RMshownSummary shown{c.field, {}};
    shown.isCalculated = true;
    auto* v = new ValueProp;
    NewValueProp(v);
    std::shared_ptr<const ValueProp> held(v, [](const ValueProp* p) {
      FreeValueProp(const_cast<ValueProp*>(p));
      delete p;
    });
    if (c.registered && run_->calculatedValue(c.id, v) == 0) shown.calculated = std::move(held);
    placed->summaries.push_back(std::move(shown));
  }
  for (const BandSummary& s : summaries_) {
    if (s.band != placed->band) continue;
    RMshownSummary shown{s.field, {}};
    objsvc::ValueSpool::Found found;
    // Values kept as value properties (memo summaries) are not shown from the spool: blank.
    const bool has = s.registered && run_->headerValue(s.key, &found);
    if (found.hasProp) FreeValueProp(&found.prop);
    if (has && !found.blank && !found.hasProp) {
      shown.value = std::move(found.value);
      if (shown.value.size() > 256) shown.value.resize(256), shown.value.back() = 0;
      // A count is kept as an unsigned whole number; the field reads it as a Number.
      const FieldBinding& b = s.field->binding;
      if ((b.summaryOp & kFBSummaryMask) == kFBCount && b.valueType == kFTNumber && shown.value.size() == 4) {
        std::uint32_t n = 0;
        std::memcpy(&n, shown.value.data(), 4);
        const double number = n;
        shown.value.resize(sizeof number);
        std::memcpy(shown.value.data(), &number, sizeof number);
      }
    }
    placed->summaries.push_back(std::move(shown));
  }
}

std::size_t RMpageComposer::openGroups(std::size_t at) const {
  if (at >= 1 && at < recordAt()) return at - 1;
  if (at == recordAt()) return groups();
  if (at > recordAt() && at <= recordAt() + groups()) return groups() - (at - recordAt()) + 1;
  return 0;
}

int RMpageComposer::fetch(std::int32_t index, RMcomposedPage* page) {
  if (!record_) {
    FMerror(design_, nullptr, kNoBand, 1);
    return kNoBand;
  }
  if (summaryError_) {
    FMerror(design_, nullptr, summaryError_, 1);
    return summaryError_;
  }
  if (index < 0 || (pageCount_ && index >= pageCount_)) {
    FMerror(design_, nullptr, kPastEnd, 1);
    return kPastEnd;
  }
  // A page already begun is composed from its cached start; new ones follow the last of them.
  std::int32_t from = index < cachedPages() ? index : cachedPages() - 1;
  for (std::int32_t i = from;; ++i) {
    const bool fresh = i == cachedPages() - 1;
    if (run_) {
      if (int rc = run_->gotoPage(i, run_->reversed(starts_[std::size_t(i)].pending))) return rc;
    }
    Start next{};
    RMcomposedPage composed;
    const int rc = compose(i, fresh, &composed, &next);
    if (rc == kPastEnd) {
      // The page before was the last one.
      pageCount_ = i;
      FMerror(design_, nullptr, kPastEnd, 1);
      return kPastEnd;
    }
    if (rc) {
      // A run stopped because its data changed has not failed: it is started again.
      const bool changed = rc == kCancelled && (RMrunOf(design_)->runFlags & 0x80);
      if (FormMgr* f = FMrecord(design_); f && rc != kTooBig && !changed) f->runState |= kRunFailed;
      return rc;
    }
    if (fresh) {
      if (run_) {
        if (int prc = run_->pageBreak(i)) return prc;
      }
      // The page's summaries are finished with it: its header and footer show them from here.
      for (RMplacedBand& placed : composed.bands)
        if ((placed.band == pageFooter_ || placed.band == pageHeader_) && run_) {
          placed.summaries.clear();
          capture(&placed);
          if (int prc = producePageBand(&placed)) return prc;
        }
      if (next.at == doneAt()) pageCount_ = i + 1;
      else starts_.push_back(next);
    }
    if (i == index) {
      *page = std::move(composed);
      return 0;
    }
    if (pageCount_ && index >= pageCount_) {
      FMerror(design_, nullptr, kPastEnd, 1);
      return kPastEnd;
    }
  }
}

int RMpageComposer::produce(RMplacedBand* placed, const RMbandRest* from, std::int32_t room) {
  // Without a run the band is drawn itself at its design height. A report written to a file is
  // composed as it prints: its writers write each page's copies.
  if (!run_) return placed->band->height > room && placed->band->height > 0 ? kTooBig : 0;
  return RMproduceBand(run_, placed, from, room);
}

int RMpageComposer::producePageBand(RMplacedBand* placed) {
  // A page band keeps the height reserved for it; what grows past it is shown, not broken.
  int rc = produce(placed, nullptr, placed->band->height);
  if (rc == kTooBig) rc = produce(placed, nullptr, kUnlimited);
  placed->height = placed->band->height;
  placed->rest = nullptr;
  return rc;
}

std::shared_ptr<const RMplacedBand> RMpageComposer::carried(const RMplacedBand& placed) {
  // The next page composes its own copies: the cache keeps only what it needs to.
  auto kept = std::make_shared<RMplacedBand>(placed);
  kept->copies = nullptr;
  kept->drawn.clear();
  return kept;
}

int RMpageComposer::moveOn(bool fresh, bool empty, std::size_t* at, int* ending) {
  const int all = int(groups()) + 2;
  if (*at == recordAt() && !empty) {
    // The groups that end after this record close before the master moves on.
    int breaks = 0;
    if (fresh && run_) {
      run_->aggregate();
      breaks = run_->groupBreak();
    } else if (run_) {
      breaks = run_->replayBreak();
    }
    if (breaks == 0) {
      const int rc = run_->recNext();
      if (rc == ZQE_EOF) *ending = all, ++*at;
      else if (rc) return rc;
    } else {
      *ending = breaks > int(groups()) ? all : breaks;
      ++*at;
    }
  } else if (*at > recordAt() && *ending < all && *at - recordAt() == std::size_t(*ending)) {
    // The last footer of a break: the next record begins the groups that ended.
    const int rc = run_ ? run_->recNext() : ZQE_EOF;
    if (rc == ZQE_EOF) {
      *ending = all, ++*at;
    } else if (rc) {
      return rc;
    } else {
      *at = groups() - std::size_t(*ending) + 1;
      *ending = 0;
    }
  } else {
    // A record band over no records is composed once, its table fields blank.
    if (*at == recordAt()) *ending = all;
    ++*at;
  }
  return 0;
}

int RMpageComposer::compose(std::int32_t index, bool fresh, RMcomposedPage* page, Start* next) {
  FormMgr* f = FMrecord(design_);
  if (!f) return 33025;
  if (f->runState & kRunFailed) return kCancelled;
  const Start start = starts_[std::size_t(index)];
  ++composed_;
  // The group headers placed since the last record band, for the fields of the groups' values.
  RMrunRecord* entries = RMrunOf(design_);
  struct Entries {
    RMrunRecord* r;
    ~Entries() {
      r->composesGroups = false;
      r->groupEntries.clear();
    }
  } entriesKept{entries};
  entries->composesGroups = true;
  entries->groupEntries.clear();
  // The page's copies measure their lines in one context of the screen.
  const FTmeasuringPage measuring;
  const std::int32_t top = f->printable.top;
  const std::int32_t bottom = f->printable.bottom > top ? f->printable.bottom : f->pageHeight;
  std::int32_t y = top, room = bottom - top;
  // Page bands without their first-page flag are left off the first page.
  ReportBand* header = pageHeader_ && (index > 0 || (pageHeader_->bandFlags & kBandHeadings)) ? pageHeader_ : nullptr;
  ReportBand* footer = pageFooter_ && (index > 0 || (pageFooter_->bandFlags & kBandHeadings)) ? pageFooter_ : nullptr;
  if (footer) room -= footer->height;
  // A file's pages break on their own. Its page header stays at the top of the page; an RTF
  // file's body keeps the header's room but leaves it off (the file writes it once, apart).
  const bool file = for_ != RMcomposeFor::Preview;
  const bool headerApart =
      for_ == RMcomposeFor::FileRtf && !(RMrunOf(design_)->runFlags & (kRtfHeaderPass | kRtfFooterPass));
  // A report header that starts the page numbers comes before the page header of its page.
  bool headerBelow = !file && start.at == 0 && reportHeader_ && (reportHeader_->bandFlags & kBandStartPages);
  std::int32_t headerTop = y;
  if (header && !headerBelow) {
    if (!headerApart) y += header->height;
    room -= header->height;
  }
  page->index = index;
  page->number = start.number;
  page->bands.clear();
  // The page-number fields of the copies read the number of the page they are composed on.
  RMrunRecord* shown = RMpageDocument(design_) ? RMrunOf(RMpageDocument(design_)) : nullptr;
  const auto showNumber = [shown](std::int32_t number) {
    if (shown) shown->pageNumber = number;
  };
  showNumber(page->number);
  std::size_t at = start.at;
  int ending = start.ending;
  bool placed = false, recordPlaced = false;
  objsvc::RecordSource* master = run_ ? run_->master() : nullptr;
  const bool empty = master == nullptr || master->empty();
  const std::uint32_t counter = empty ? 0 : master->counter();
  // A page that goes on inside groups first repeats their headers, but for headings-only ones;
  // a file shows each group's headers once.
  if (index > 0 && !file)
    for (std::size_t g = 0; g < openGroups(at); ++g) {
      ReportBand* h = headers_[g];
      if (h->bandFlags & kBandHeadings) continue;
      RMplacedBand repeated{h, y, h->height, counter, counter ? recordOf(master) : std::vector<std::uint8_t>{}};
      capture(&repeated);
      const int rc = produce(&repeated, nullptr, room);
      if (rc == kTooBig) break;
      if (rc) return rc;
      entries->groupEntries.push_back(h);
      y += repeated.height;
      room -= repeated.height;
      page->bands.push_back(std::move(repeated));
    }
  // A band that broke on the page before goes on first, with what it showed there.
  std::shared_ptr<const RMplacedBand> carry;
  if (start.continued && start.continued->rest) {
    // What was left of a band that broke on the page before: the rest of its objects.
    const RMplacedBand& was = *start.continued;
    RMplacedBand again{was.band, y, 0, was.record, was.values, was.summaries, was.charts, was.crosstabs};
    if (const int rc = produce(&again, was.rest.get(), room)) {
      if (rc == kTooBig && !tooBigLogged_) logTooBig(design_, was.band);
      tooBigLogged_ = tooBigLogged_ || rc == kTooBig;
      return rc;
    }
    if (again.rest) carry = carried(again);
    y += again.height;
    room -= again.height;
    placed = again.height > 0;
    page->bands.push_back(std::move(again));
    // Its last part placed, the walk moves on past it.
    if (!carry)
      if (const int rc = moveOn(fresh, empty, &at, &ending)) return rc;
  }
  // Headers met after a record band on this page wait for the next record band: a page that
  // ends before it leaves them off and starts with them.
  std::size_t deferredFrom = 0;
  bool deferring = false;
  Start deferredStart{};
  while (at < doneAt() && !carry) {
    ReportBand* b = walk_[at];
    if (!b) {
      ++at;
      continue;
    }
    const bool groupHeader = at >= 1 && at < recordAt();
    // A band that starts the page numbers, met after records on this page, begins the next one.
    if ((b->bandFlags & kBandStartPages) && (isHeader(b) || b == record_) && placed && recordPlaced) break;
    const std::uint32_t record = empty || b == reportHeader_ || b == reportFooter_ ? 0 : master->counter();
    RMplacedBand next{b, y, b->height, record, record ? recordOf(master) : std::vector<std::uint8_t>{}};
    capture(&next);
    const bool renumbers = (b->bandFlags & kBandStartPages) && (isHeader(b) || b == record_);
    showNumber(renumbers ? 1 : page->number);
    const int produced = produce(&next, nullptr, room);
    showNumber(page->number);
    if (produced == 0 && groupHeader) entries->groupEntries.push_back(b);
    if (b == record_) entries->groupEntries.clear();
    if (const int rc = produced; rc == kTooBig) {
      if (!placed) {
        if (!tooBigLogged_) logTooBig(design_, b);
        tooBigLogged_ = true;
        return kTooBig;
      }
      break;
    } else if (rc) {
      return rc;
    }
    if (renumbers) page->number = 1, showNumber(1);
    if (groupHeader && recordPlaced && !deferring) {
      deferring = true;
      deferredFrom = page->bands.size();
      deferredStart = {at, 0, 0, ending};
    }
    // A band wider than the page's printable width is clipped there: said once in a run.
    if (b->left + b->width > f->printable.right - f->printable.left && !PrintError(design_, 0, 1, kTooWideText))
      return kCancelled;
    const std::int32_t height = next.height;
    page->bands.push_back(std::move(next));
    // Objects that broke (a crosstab with rows left among them) end the page; the band goes on
    // on the next.
    if (page->bands.back().rest) carry = carried(page->bands.back());
    y += height;
    room -= height;
    if (height > 0) placed = true;
    if (b == record_) recordPlaced = true, deferring = false;
    if (headerBelow && header) {
      headerTop = y;
      y += header->height;
      room -= header->height;
    }
    headerBelow = false;
    if (carry) {
      // The band goes on on the next page: the walk moves on after its last part. Its record
      // is counted on the page it starts.
      if (b == record_ && !empty && fresh && run_) run_->aggregate();
      break;
    }
    if (const int rc = moveOn(fresh, empty, &at, &ending)) return rc;
    if (!checkForCancel(design_)) return kCancelled;
  }
  if (deferring) {
    // A deferred band that went on is composed again from its start on the next page.
    if (carry && deferredFrom < page->bands.size()) carry = nullptr;
    page->bands.resize(deferredFrom);
    at = deferredStart.at;
    ending = deferredStart.ending;
  }
  if (!placed && at == doneAt() && index > 0) return kPastEnd;
  std::int32_t lowest = top;
  for (const RMplacedBand& b : page->bands) lowest = std::max(lowest, b.top + b.height);
  page->used = lowest - top;
  if (footer) {
    page->bands.push_back({footer, bottom - footer->height, footer->height, 0, {}});
    capture(&page->bands.back());
    if (int rc = producePageBand(&page->bands.back())) return rc;
  }
  if (header && !headerApart) {
    page->bands.insert(page->bands.begin(), {header, headerTop, header->height, 0, {}});
    capture(&page->bands.front());
    if (int rc = producePageBand(&page->bands.front())) return rc;
  }
  next->at = at;
  next->ending = ending;
  next->continued = std::move(carry);
  next->number = page->number + 1;
  next->pending = run_ ? run_->pendingBreak() : 0;
  return 0;
}
// ---- Copies on pages -------------------------------------------------------------------------
namespace lrcopies {
constexpr int kOutOfMemory = 33025, kTooBig = 34049, kNeverPlaced = 34128, kLeftOutEmpty = 34129;
constexpr int kSlotCompose = 53, kSlotFreeState = 55, kSlotCopyState = 56;
// Two device pixels of a form without a device: how far an object may reach into the one below.
constexpr std::int32_t kNear = 30;
constexpr std::uint32_t kTypeGroup = 15, kTypeBitmap = 27, kTypeFastText = 46;
using ComposeOp = int (*)(UIObject*, void*, std::int32_t, std::int32_t, std::int32_t, UIObject*, UIObject**, void**);
using FreeStateOp = void (*)(UIObject*, void*);
using CopyStateOp = void* (*)(UIObject*, void*);

// Set while a state is released with the discard flag: the objects whose states go with it
// release theirs the same way.
bool gDiscarding = false;

std::uint32_t keyOf(const UIObject* o) { return o && o->cls ? o->cls->key : 0; }
// Objects laid out by the placed-object base: they copy themselves and lay their objects out.
bool placedByBase(const UIObject* o) {
  switch (keyOf(o)) {
    case kFMTypeBox:
    case kFMTypeEllipse:
    case kFMTypeLine:
    case kTypeGroup:
    case kTypeBitmap: return true;
    default: return false;
  }
}
// A class placed by the base without operations of its own keeps the base's states.
void releaseState(UIObject* o, void* state) {
  if (!o || !state) return;
  if (auto op = reinterpret_cast<FreeStateOp>(o->cls->ops[kSlotFreeState])) op(o, state);
  else if (placedByBase(o)) RMplacedFreeState(o, state);
}
void* duplicateState(UIObject* o, void* state) {
  if (!o || !state) return nullptr;
  if (auto op = reinterpret_cast<CopyStateOp>(o->cls->ops[kSlotCopyState])) return op(o, state);
  return placedByBase(o) ? RMplacedCopyState(o, state) : nullptr;
}
ComposeOp composeOf(UIObject* o) {
  if (auto op = reinterpret_cast<ComposeOp>(o->cls->ops[kSlotCompose])) return op;
  return placedByBase(o) ? RMplaceOnPage : nullptr;
}
bool shown(const UIObject* o) { return (o->objectFlags & kUIOVisible) && !(o->objectFlags & kUIODestroyed); }

// A's bottom does not pass B's top (or only just), and B starts below A's top.
bool above(const UIObject* a, const UIObject* b) {
  if (b->top < a->top) return false;
  if (!(a->left < b->left + b->width && b->left < a->left + a->width)) return false;
  if (a->top == b->top) return a->height == 0 && b->height > 0;
  const std::int32_t into = a->top + a->height - b->top;
  return into <= 0 || (into < kNear && into < a->height / 2);
}

// A's right edge does not pass B's left (or only just), B starting right of A's left, their
// vertical ranges overlapping.
bool leftOf(const UIObject* a, const UIObject* b) {
  if (b->left < a->left) return false;
  if (!(a->top < b->top + b->height && b->top < a->top + a->height)) return false;
  if (a->left == b->left) return a->width == 0 && b->width > 0;
  const std::int32_t into = a->left + a->width - b->left;
  return into <= 0 || (into < kNear && into < a->width / 2 && !above(b, a));
}

// One container's objects laid out into its page instance: each entry composed at its place,
// those below an object that grew or shrank moved with its bottom, those past the room (or
// below an object that broke) carried to the next page when the container may break there.
class Layout {
 public:
  struct Entry {
    UIObject* object;  // null: the container's bottom edge
    std::int32_t x, y;
    void* state;
    bool carried = false, pushed = false, pushedAcross = false;
  };
  // A container that breaks between its objects (a Breakable object placed on a page) carries
  // what lies past the room to the next page even when none of its objects broke; a band goes
  // on only after an object that broke.
  Layout(UIObject* owner, UIObject* instance, std::int32_t limit, bool canBreak, std::vector<RMdrawnObject>* drawn,
         bool breaksBetween = false)
      : owner_(owner), instance_(instance), limit_(limit), canBreak_(canBreak), drawn_(drawn),
        breaksBetween_(breaksBetween) {}
  ~Layout() {
    for (Entry& e : entries_) releaseState(e.object, e.state);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // The container's shown objects from their design places, its bottom edge last.
  void fromDesign() {
    if (owner_->objectFlags & kUIOContainer)
      for (UIObject* c = static_cast<UIContainer*>(owner_)->first; c; c = c->next)
        if (shown(c)) entries_.push_back({c, c->left, c->top, nullptr});
    order();
    entries_.push_back({nullptr, 0, owner_->height, nullptr});
  }
  // What was left of the container on the page before, its states duplicated. 33025 without memory.
  int fromRest(const RMbandRest& rest) {
    bool edge = false;
    for (const RMbandRest::Entry& e : rest.entries) {
      void* state = duplicateState(e.object, e.state);
      if (e.state && !state) return kOutOfMemory;
      if (!e.object) edge = true;
      else entries_.push_back({e.object, e.x, e.y, state});
    }
    order();
    std::int32_t bottom = 0;
    for (const RMbandRest::Entry& e : rest.entries)
      if (!e.object) bottom = e.y;
    entries_.push_back({nullptr, 0, edge ? bottom : 0, nullptr});
    fromRest_ = true;
    return 0;
  }

  // 0 with the height the instance takes; 34049 when it does not fit and cannot break; an
  // object's error.
  int run(std::int32_t* height) {
    std::int32_t lowest = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      if (e.carried) continue;
      if (!e.object) {
        // The container's bottom edge: past the room it goes on, but for a container that may
        // shrink and has nothing else going on.
        if (e.y > limit_) {
          if (!continues_ && !breaksBetween_) return kTooBig;
          if (continues_ || !(owner_->layoutFlags & kFOShrinkable)) {
            continues_ = true;
            carry(e);
          }
        }
        lowest = std::max(lowest, std::min(e.y, limit_));
        continue;
      }
      UIObject* c = e.object;
      const bool past = e.y > limit_ || (e.y == limit_ && c->height > 0);
      if (past) {
        if (!continues_ && !breaksBetween_) return kTooBig;
        continues_ = true;
        carry(e);
        continue;
      }
      // An object without a copy of its own stands on the page as the design's object.
      ComposeOp compose = drawn_ && !RMhasPageCopy(c) ? nullptr : composeOf(c);
      if (!compose) {
        if (e.y + c->height > limit_) {
          if (!continues_ && !breaksBetween_) return kTooBig;
          continues_ = true;
          carry(e);
          continue;
        }
        ++placed_;
        if (drawn_) drawn_->push_back({c, e.x, e.y});
        lowest = std::max(lowest, e.y + c->height);
        push(i, e.x + c->width, e.y + c->height);
        continue;
      }
      UIObject* copy = nullptr;
      void* next = nullptr;
      int rc = compose(c, e.state, limit_ - e.y, e.x, e.y, instance_, &copy, &next);
      releaseState(c, e.state);
      e.state = nullptr;
      if (rc == 0 && copy && copy->container != instance_) {
        // The copy stands in the page instance, whatever container its class made it in.
        const std::int32_t left = copy->left, top = copy->top;
        UICinsertChild(instance_, copy, 1, nullptr, 0);
        copy->left = left;
        copy->top = top;
      }
      if (rc == 0 && copy && copy->width == 0 && copy->height == 0 && !next) {
        UIOdestroy(copy);
        copy = nullptr;
      }
      if (rc == 0 && copy) {
        ++placed_;
        const std::int32_t bottom = copy->top + copy->height;
        lowest = std::max(lowest, bottom);
        push(i, copy->left + copy->width, bottom);
        if (next && canBreak_) {
          // What is left of the object goes on at the top of the next page, and with it what
          // stands below it.
          continues_ = true;
          rest_.push_back({c, copy->left, 0, next});
          carryBelow(i);
        } else if (next) {
          // A container that cannot break does not fit where its objects would: a band goes to
          // the next page whole; a copy that stands cut here drops the object's rest for good.
          RMreleaseState(c, next, !drawn_);
          if (drawn_) return kTooBig;
        }
        // A page break's copy takes what room is left: what follows it starts the next page.
        if (keyOf(c) == kFMTypePageBreak && drawn_) continues_ = true;
        continue;
      }
      if (next) releaseState(c, next);
      if (rc == 0 || rc == kNeverPlaced || rc == kLeftOutEmpty) {
        // Left out: the objects below close up as if it were not there.
        push(i, e.x, e.y);
        continue;
      }
      if (rc == kTooBig && (continues_ || breaksBetween_)) {
        // It starts the next page, and (in a container that breaks between its objects) what
        // stands below it goes with it.
        continues_ = true;
        e.y = std::max(e.y, limit_);
        carry(e);
        if (breaksBetween_) carryBelow(i);
        continue;
      }
      return rc;
    }
    // What goes on from the page before and places nothing again never fits: an object at the
    // top of the rest would start every page.
    if (continues_ && fromRest_ && placed_ == 0)
      for (const RMbandRest::Entry& e : rest_)
        if (e.object && e.y == 0) return kTooBig;
    if (continues_) {
      *height = limit_;
      return 0;
    }
    *height = lowest;
    return 0;
  }
  bool continues() const { return continues_; }
  // What goes on on the next page (the states go with it).
  std::unique_ptr<RMbandRest> takeRest() {
    auto rest = std::make_unique<RMbandRest>();
    rest->entries = std::move(rest_);
    rest_.clear();
    return rest;
  }
 private:
  // Design order: top to bottom, left to right at equal tops.
  void order() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
  }
  // The entries after the one placed move with its new bottom (and those to its right with
  // its new right edge), keeping their design distance to it; a pinned one stays. An entry
  // pushed before moves only further on.
  void push(std::size_t at, std::int32_t right, std::int32_t bottom) {
    const UIObject* c = entries_[at].object;
    const std::int32_t designBottom = c->top + c->height, designRight = c->left + c->width;
    for (std::size_t j = at + 1; j < entries_.size(); ++j) {
      Entry& e = entries_[j];
      if (e.carried) continue;
      std::int32_t y = 0;
      if (!e.object) {
        if (designBottom > owner_->height) continue;
        y = bottom + (owner_->height - designBottom);
      } else {
        if ((e.object->layoutFlags & kFOPinVertical) || !above(c, e.object)) continue;
        y = bottom + (e.object->top - designBottom);
      }
      e.y = e.pushed ? std::max(e.y, y) : y;
      e.pushed = true;
    }
    for (std::size_t j = at + 1; j < entries_.size(); ++j) {
      Entry& e = entries_[j];
      if (e.carried || !e.object || (e.object->layoutFlags & kFOPinHorizontal) || !leftOf(c, e.object)) continue;
      const std::int32_t x = right + (e.object->left - designRight);
      e.x = e.pushedAcross ? std::max(e.x, x) : x;
      e.pushedAcross = true;
    }
  }
  void carry(Entry& e) {
    rest_.push_back({e.object, e.x, std::max<std::int32_t>(0, e.y - limit_), e.state});
    e.state = nullptr;
    e.carried = true;
  }
  // The entries below a broken object, and those below them, go on on the next page.
  void carryBelow(std::size_t at) {
    const UIObject* c = entries_[at].object;
    std::int32_t left = c->left, right = c->left + c->width;
    for (std::size_t j = at + 1; j < entries_.size(); ++j) {
      Entry& e = entries_[j];
      if (e.carried || !e.object || (e.object->layoutFlags & kFOPinVertical)) continue;
      const UIObject* o = e.object;
      if (o->top < c->top + c->height - kNear || !(o->left < right && left < o->left + o->width)) continue;
      left = std::min(left, o->left);
      right = std::max(right, o->left + o->width);
      carry(e);
    }
  }

  UIObject* owner_;
  UIObject* instance_;
  std::int32_t limit_;
  bool canBreak_;
  std::vector<RMdrawnObject>* drawn_;
  std::vector<Entry> entries_;
  std::vector<RMbandRest::Entry> rest_;
  bool breaksBetween_;
  bool continues_ = false, fromRest_ = false;
  int placed_ = 0;
};
}  // namespace lrcopies

bool RMhasPageCopy(UIObject* o) {
  if (!o || !o->cls) return false;
  if (FormField* f = FFfield(o)) {
    // The page count is known once the last page was composed: its field is drawn with it.
    if (f->binding.kind == kFBSpecial && f->binding.specialCode == kFSPageCount) return false;
    return true;
  }
  if (!lrcopies::composeOf(o)) return false;
  if (!lrcopies::placedByBase(o) || !(o->objectFlags & kUIOContainer)) return true;
  // A container is copied when everything it holds is.
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
    if (lrcopies::shown(c) && !RMhasPageCopy(c)) return false;
  return true;
}

void RMreleaseState(UIObject* o, void* state, bool discard) {
  const bool was = lrcopies::gDiscarding;
  lrcopies::gDiscarding = discard;
  lrcopies::releaseState(o, state);
  lrcopies::gDiscarding = was;
}

bool RMreleaseDiscards() { return lrcopies::gDiscarding; }

void* RMduplicateState(UIObject* o, void* state) { return lrcopies::duplicateState(o, state); }

void RMsetupPlacedOps(UIClassInfo* c) {
  c->ops[lrcopies::kSlotCompose] = reinterpret_cast<UIOpSlot>(RMplaceOnPage);
  c->ops[lrcopies::kSlotFreeState] = reinterpret_cast<UIOpSlot>(RMplacedFreeState);
  c->ops[lrcopies::kSlotCopyState] = reinterpret_cast<UIOpSlot>(RMplacedCopyState);
}

int RMplaceOnPage(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                  UIObject** copy, void** outContinuation) {
  *copy = nullptr;
  *outContinuation = nullptr;
  const auto* from = static_cast<const RMbandRest*>(continuation);
  if (int rc = Can_Instantiate(o, target, room)) return rc;
  // The copy without the objects it holds: they are laid out into it below.
  UIObject* inst = UIop<UIOcloneOp>(o, kSlotClone)(o, 0x1, target);
  if (!inst) return lrcopies::kOutOfMemory;
  inst->left = x;
  inst->top = y;
  const bool holds = (o->objectFlags & kUIOContainer) && static_cast<UIContainer*>(o)->first;
  // One that may break leaves what does not fit the room for the next page.
  const bool breaks = (o->layoutFlags & kFOBreakable) != 0;
  std::unique_ptr<RMbandRest> rest;
  if (holds || from) {
    lrcopies::Layout layout(o, inst, std::max<std::int32_t>(room, 0), breaks, nullptr, breaks);
    if (from) {
      if (int rc = layout.fromRest(*from)) {
        UIOdestroy(inst);
        return rc;
      }
    } else {
      layout.fromDesign();
    }
    std::int32_t height = 0;
    if (int rc = layout.run(&height); rc && (rc != lrcopies::kTooBig || breaks)) {
      UIOdestroy(inst);
      // What is left of it would start every page: it can never fit.
      if (rc == lrcopies::kTooBig) lrcompose::logTooBig(UIOmanager(o), o);
      return rc;
    }
    // What goes on takes the height it has left; a first part grows with its objects.
    if (from) inst->height = height;
    else if (o->layoutFlags & kFOFitHeight) inst->height = std::max(height, o->height);
    if (breaks && layout.continues()) rest = layout.takeRest();
  }
  // Taller than the room: one that may shrink or break is cut to it; any other stands whole
  // and its container does not fit.
  if (inst->height > room && (o->layoutFlags & (kFOShrinkable | kFOBreakable))) inst->height = room;
  if (inst->objectFlags & kUIOContainer) {
    static_cast<UIContainer*>(inst)->extentW = inst->width;
    static_cast<UIContainer*>(inst)->extentH = inst->height;
  }
  *copy = inst;
  *outContinuation = rest.release();
  return 0;
}

int RMproduceBand(objsvc::ReportRun* run, RMplacedBand* placed, const RMbandRest* from, std::int32_t room) {
  ReportBand* band = placed->band;
  UIManager* design = static_cast<UIContainer*>(static_cast<UIObject*>(band))->manager;
  placed->copies = nullptr;
  placed->drawn.clear();
  placed->rest = nullptr;
  // The instance: a plain container of the band's width that holds the copies.
  UIObject* inst = FMcreateObjectOfClass(design, FindUIClassInfo("Group"));
  if (!inst) return lrcopies::kOutOfMemory;
  std::shared_ptr<UIObject> held(inst, [](UIObject* o) {
    CopiesTeardown going(o);
    UIOdestroy(o);
  });
  auto* c = static_cast<UIContainer*>(inst);
  c->manager = design;
  c->scrollFlags &= ~(kUICExtentIsInner | kUICExtentFromChildren);
  inst->left = 0;
  inst->top = 0;
  inst->width = band->width;
  inst->height = band->height;
  // The instance grows with what it holds: a Text longer than the room says it goes on, and the
  // band then breaks or moves to the next page whole.
  inst->layoutFlags |= kFOFitHeight;
  // The band's objects read the record and the values it was composed with, its charts and
  // crosstabs the data of its instance.
  RMshownRecord record(run, placed->values);
  RMshownSummaries summaries(placed->summaries);
  RMshownCharts charts(placed->charts);
  RMshownCrosstabs crosstabs(placed->crosstabs);
  std::vector<RMdrawnObject> drawn;
  const bool breakable = (band->layoutFlags & kFOBreakable) != 0;
  lrcopies::Layout layout(band, inst, std::max<std::int32_t>(room, 0), breakable, &drawn);
  if (from) {
    if (int rc = layout.fromRest(*from)) return rc;
  } else {
    layout.fromDesign();
  }
  std::int32_t height = 0;
  if (int rc = layout.run(&height)) return rc;
  // A band that does not fit its height keeps its design height, its copies as they came out.
  if (!(band->layoutFlags & kFOFitHeight) && !layout.continues()) height = band->height;
  inst->height = height;
  c->extentW = inst->width;
  c->extentH = height;
  placed->height = height;
  placed->copies = std::move(held);
  placed->drawn = std::move(drawn);
  if (layout.continues()) placed->rest = layout.takeRest();
  return 0;
}
}  // namespace layoutrt
