// Page composition of a running report over its run's record source, with its page cache.
#include "layoutrt/reportcompose.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "coresvc/errstack.h"
#include "bandcalc.h"
#include "reportchart.h"
#include "reportcrosstab.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/reportrun.h"
#include "objsvc/reportdata.h"
#include "zqe/zqe.h"

namespace layoutrt {
namespace lrcompose {
constexpr int kNoBand = 33832, kTooBig = 34049, kCancelled = 34050, kPastEnd = 34054;
constexpr std::uint32_t kRunFailed = 0x4000;
constexpr unsigned kTooBigText = 28138, kTooWideText = 28117;

bool isHeader(const ReportBand* b) { return b && (b->bandFlags & kBandHeader); }

// The master's current record buffer as the run read it.
std::vector<std::uint8_t> recordOf(const objsvc::RecordSource* master) {
  const TableLink* link = master ? master->link() : nullptr;
  if (!link || !link->recordBuffer) return {};
  return std::vector<std::uint8_t>(link->recordBuffer, link->recordBuffer + link->cursorProps.recBufSize);
}

// "<band> is too big to fit in report." as error 34049.
void logTooBig(UIManager* design, ReportBand* band) {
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

RMpageComposer::RMpageComposer(UIManager* design, objsvc::ReportRun* run) : design_(design), run_(run) {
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
  RMcaptureCrosstabs(design_, placed, nullptr, run_, groupsOf(placed->band));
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
        if ((placed.band == pageFooter_ || placed.band == pageHeader_) && run_) placed.summaries.clear(), capture(&placed);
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

int RMpageComposer::compose(std::int32_t index, bool fresh, RMcomposedPage* page, Start* next) {
  FormMgr* f = FMrecord(design_);
  if (!f) return 33025;
  if (f->runState & kRunFailed) return kCancelled;
  const Start start = starts_[std::size_t(index)];
  ++composed_;
  const std::int32_t top = f->printable.top;
  const std::int32_t bottom = f->printable.bottom > top ? f->printable.bottom : f->pageHeight;
  std::int32_t y = top, room = bottom - top;
  // Page bands without their first-page flag are left off the first page.
  ReportBand* header = pageHeader_ && (index > 0 || (pageHeader_->bandFlags & kBandHeadings)) ? pageHeader_ : nullptr;
  ReportBand* footer = pageFooter_ && (index > 0 || (pageFooter_->bandFlags & kBandHeadings)) ? pageFooter_ : nullptr;
  if (footer) room -= footer->height;
  // A report header that starts the page numbers comes before the page header of its page.
  bool headerBelow = start.at == 0 && reportHeader_ && (reportHeader_->bandFlags & kBandStartPages);
  std::int32_t headerTop = y;
  if (header && !headerBelow) {
    y += header->height;
    room -= header->height;
  }
  page->index = index;
  page->number = start.number;
  page->bands.clear();
  std::size_t at = start.at;
  int ending = start.ending;
  bool placed = false, recordPlaced = false;
  objsvc::RecordSource* master = run_ ? run_->master() : nullptr;
  const bool empty = master == nullptr || master->empty();
  const std::uint32_t counter = empty ? 0 : master->counter();
  const int all = int(groups()) + 2;
  // A page that goes on inside groups first repeats their headers, but for headings-only ones.
  if (index > 0)
    for (std::size_t g = 0; g < openGroups(at); ++g) {
      ReportBand* h = headers_[g];
      if (h->bandFlags & kBandHeadings) continue;
      if (h->height > room) break;
      page->bands.push_back({h, y, h->height, counter, counter ? recordOf(master) : std::vector<std::uint8_t>{}});
      capture(&page->bands.back());
      y += h->height;
      room -= h->height;
    }
  // A band whose crosstabs went on past the page before stands first, showing what it showed
  // there and its crosstabs' further rows.
  std::shared_ptr<const RMplacedBand> carry;
  if (start.continued && start.continued->height <= room) {
    const RMplacedBand& was = *start.continued;
    page->bands.push_back({was.band, y, was.height, was.record, was.values, was.summaries, was.charts});
    RMcaptureCrosstabs(design_, &page->bands.back(), &was, run_, groupsOf(was.band));
    if (RMcrosstabsGoOn(page->bands.back())) carry = std::make_shared<RMplacedBand>(page->bands.back());
    y += was.height;
    room -= was.height;
    placed = was.height > 0;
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
    if (b->height > room && b->height > 0) {
      if (!placed) {
        if (!tooBigLogged_) logTooBig(design_, b);
        tooBigLogged_ = true;
        return kTooBig;
      }
      break;
    }
    if ((b->bandFlags & kBandStartPages) && (isHeader(b) || b == record_)) page->number = 1;
    if (groupHeader && recordPlaced && !deferring) {
      deferring = true;
      deferredFrom = page->bands.size();
      deferredStart = {at, 0, 0, ending};
    }
    // A band wider than the page's printable width is clipped there: said once in a run.
    if (b->left + b->width > f->printable.right - f->printable.left && !PrintError(design_, 0, 1, kTooWideText))
      return kCancelled;
    const std::uint32_t record = empty || b == reportHeader_ || b == reportFooter_ ? 0 : master->counter();
    page->bands.push_back({b, y, b->height, record, record ? recordOf(master) : std::vector<std::uint8_t>{}});
    capture(&page->bands.back());
    // Crosstabs with rows left end the page; the band goes on on the next.
    if (RMcrosstabsGoOn(page->bands.back())) carry = std::make_shared<RMplacedBand>(page->bands.back());
    y += b->height;
    room -= b->height;
    if (b->height > 0) placed = true;
    if (b == record_) recordPlaced = true, deferring = false;
    if (headerBelow && header) {
      headerTop = y;
      y += header->height;
      room -= header->height;
    }
    headerBelow = false;
    if (at == recordAt() && !empty) {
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
        if (rc == ZQE_EOF) ending = all, ++at;
        else if (rc) return rc;
      } else {
        ending = breaks > int(groups()) ? all : breaks;
        ++at;
      }
    } else if (at > recordAt() && ending < all && at - recordAt() == std::size_t(ending)) {
      // The last footer of a break: the next record begins the groups that ended.
      const int rc = run_ ? run_->recNext() : ZQE_EOF;
      if (rc == ZQE_EOF) {
        ending = all, ++at;
      } else if (rc) {
        return rc;
      } else {
        at = groups() - std::size_t(ending) + 1;
        ending = 0;
      }
    } else {
      // A record band over no records is composed once, its table fields blank.
      if (at == recordAt()) ending = all;
      ++at;
    }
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
  if (footer) {
    page->bands.push_back({footer, bottom - footer->height, footer->height, 0, {}});
    capture(&page->bands.back());
  }
  if (header) {
    page->bands.insert(page->bands.begin(), {header, headerTop, header->height, 0, {}});
    capture(&page->bands.front());
  }
  next->at = at;
  next->ending = ending;
  next->continued = std::move(carry);
  next->number = page->number + 1;
  next->pending = run_ ? run_->pendingBreak() : 0;
  return 0;
}
}  // namespace layoutrt
