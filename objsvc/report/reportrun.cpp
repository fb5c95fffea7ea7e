// The data side of a report run: the master's record source with its read-ahead, the group
// breaks between its records, and the summaries finished into the value spool at the end of
// each instance of their band level.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "objsvc/reportdata.h"

namespace objsvc {
namespace {

// The instance a slot's context names (0: a context of none).
std::uint32_t instanceOf(const SpoolSlot& slot) {
  std::uint32_t v = 0;
  if (slot.context.size() == 4) std::memcpy(&v, slot.context.data(), 4);
  return v;
}

}  // namespace

RecordSource::RecordSource(ReportRun* run, TableLink* link, int level) : run_(run), link_(link), level_(level) {
  next_.assign(link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1, 0);
  bookmark_.assign(link->cursorProps.bookMarkSize ? link->cursorProps.bookMarkSize : 1, 0);
  nextBookmark_ = bookmark_;
}

RecordSource::~RecordSource() = default;

// After a read into the current record: a record and its bookmark, or an empty slot.
int RecordSource::fill(int rc) {
  nextHolds_ = false;
  if (rc == 0) rc = ZqeGetBookMark(link_->cursor, bookmark_.data());
  holds_ = rc == 0;
  // No record: every field reads blank.
  if (!holds_ && link_->recordBuffer) ZqeInitRecord(link_->cursor, link_->recordBuffer);
  return rc;
}

// The details follow this source's current record: each stands on its first record of it (none
// when this source has none), and so do theirs.
void RecordSource::firstDetails() {
  for (RecordSource* d : details_) d->first();
}

int RecordSource::range() {
  if (!masterSource_ || !(link_->openState & TLS_LINKED)) return 0;
  masterSource_->putBack();
  return FMsetRangeCursor(link_);
}

int RecordSource::first() {
  if (!link_->cursor || !link_->recordBuffer) return 33026;
  ahead_ = false;
  finished_ = false;
  // A detail's records are those of its master's current record.
  if (masterSource_ && (link_->openState & TLS_LINKED)) {
    // The range takes the master's values from its cursor, which a read-ahead left further on.
    masterSource_->putBack();
    if (int rc = FMsetRangeCursor(link_)) {
      fill(rc);
      counter_ = 0;
      firstDetails();
      return rc;
    }
  }
  int rc = ZqeSetToBegin(link_->cursor);
  if (!rc) rc = ZqeGetNextRecord(link_->cursor, 0, link_->recordBuffer, nullptr);
  rc = fill(rc);
  counter_ = rc ? 0 : 1;
  lastSummed_ = 0;
  if (this == run_->master_.get()) {
    for (auto& g : run_->groups_) g->restartCount();
    // A walk from the first record adds every record again, the details' too.
    for (auto& d : run_->details_) d->outerSummed_ = 0, d->shownOn_ = 0;
  }
  firstDetails();
  return rc;
}

int RecordSource::next() {
  if (!link_->cursor || !link_->recordBuffer) return 33026;
  int rc = 0;
  if (ahead_) {
    // The record read ahead becomes current without asking the engine again.
    ahead_ = false;
    if (nextHolds_) {
      std::memcpy(link_->recordBuffer, next_.data(), std::min<std::size_t>(next_.size(), link_->cursorProps.recBufSize));
      bookmark_ = nextBookmark_;
      holds_ = true;
      nextHolds_ = false;
    } else {
      rc = fill(ZQE_EOF);
    }
  } else {
    rc = fill(ZqeGetNextRecord(link_->cursor, 0, link_->recordBuffer, nullptr));
  }
  if (!rc) ++counter_;
  const bool master = this == run_->master_.get();
  if (master)
    for (auto& g : run_->groups_) g->recordAdvanced();
  // Whether the move succeeded or not, the details start again.
  firstDetails();
  if (!rc && master && !run_->summaries_.empty()) {
    if (const int added = pageIndex_.add(counter_, run_->spool_.writePosition())) return added;
  }
  return rc;
}

int RecordSource::previous() {
  if (!link_->cursor || !link_->recordBuffer) return 33026;
  if (int back = putBack()) return back;
  const int rc = fill(ZqeGetPriorRecord(link_->cursor, 0, link_->recordBuffer, nullptr));
  if (!rc && counter_) --counter_;
  if (this == run_->master_.get())
    for (auto& g : run_->groups_) g->recordAdvanced();
  firstDetails();
  return rc;
}

// The cursor is left on the record read ahead (putting it back on the current record would make
// the engine start its walk again for every record); moves that need it on the current record
// put it back first.
int RecordSource::readAhead() {
  if (ahead_) return nextHolds_ ? 0 : aheadCode_;
  nextHolds_ = false;
  if (!holds_) return ZQE_EOF;
  int rc = ZqeGetNextRecord(link_->cursor, 0, next_.data(), nullptr);
  if (!rc) rc = ZqeGetBookMark(link_->cursor, nextBookmark_.data());
  nextHolds_ = rc == 0;
  if (!nextHolds_) std::memset(next_.data(), 0, next_.size());
  ahead_ = rc == 0 || rc == ZQE_EOF;
  aheadCode_ = rc;
  if (!ahead_) {
    if (const int back = ZqeSetToBookMark(link_->cursor, bookmark_.data()); back) return back;
  }
  return rc;
}

int RecordSource::putBack() {
  if (!ahead_) return 0;
  ahead_ = false;
  nextHolds_ = false;
  return holds_ ? ZqeSetToBookMark(link_->cursor, bookmark_.data()) : 0;
}

int PageIndex::add(std::uint32_t ordinal, std::uint32_t spoolOffset) {
  if (entries_.empty()) {
    try {
      entries_.assign(100, 0);
    } catch (...) {
      return 33025;
    }
    step_ = 1, count_ = 1;  // entry 0: record 1 at the spool's start
  }
  if (ordinal != count_ * step_ + 1) return 0;
  entries_[count_] = spoolOffset;
  if (entries_.size() == count_ + 1) {
    if (entries_[count_] - entries_[count_ - 1] >= 4096 || entries_.size() >= 1024) {
      // Thin out: keep every second entry and double the step.
      std::uint32_t kept = 0;
      for (std::uint32_t i = 0; i <= count_; i += 2) entries_[kept++] = entries_[i];
      for (std::uint32_t i = kept; i < entries_.size(); ++i) entries_[i] = 0;
      count_ = kept;
      step_ *= 2;
      return 0;
    }
    try {
      entries_.resize(std::min<std::size_t>(entries_.size() * 2, 1024), 0);
    } catch (...) {
      return 33025;
    }
  }
  ++count_;
  return 0;
}

std::uint32_t PageIndex::seek(std::uint32_t ordinal) const {
  if (entries_.empty() || ordinal == 0) return 0;
  const std::uint32_t i = (ordinal - 1) / step_;
  return i < count_ ? entries_[i] : entries_[count_ - 1];
}

ReportRun::~ReportRun() {
  for (auto& s : summaries_) FMdestroyAgg(s->aggregator);
  summaries_.clear();
  groups_.clear();
  master_.reset();
  spool_.close();
  endModel();
}

int ReportRun::start(TableLink* master, const std::vector<Group>& groups, ReportRun** out) {
  *out = nullptr;
  auto* run = new (std::nothrow) ReportRun();
  if (!run) return 33025;
  std::unique_ptr<ReportRun> own(run);
  run->designMaster_ = run->runMaster_ = master;
  if (int rc = run->init(master, groups)) return rc;
  *out = own.release();
  return 0;
}

int ReportRun::init(TableLink* master, const std::vector<Group>& groups) {
  if (int rc = spool_.open()) return rc;
  for (const Group& g : groups) {
    GroupBreak* made = nullptr;
    if (int rc = GroupBreak::make(master, g.field, g.kind, g.range, g.descending, &made)) return rc;
    groups_.emplace_back(made);
  }
  instances_.assign(groups.size(), 1);
  instanceStarts_.assign(groups.size(), {spool_.writePosition()});
  if (master) {
    master_.reset(new (std::nothrow) RecordSource(this, master, reportLevel()));
    if (!master_) return 33025;
    if (master->firstOneToOne || master->firstOneToMany) {
      // Details follow the master's record through ranges of their cursors.
      if (int rc = TLopenLinkedTable(master)) return rc;
      if (int rc = addDetails(master_.get(), master->firstOneToOne)) return rc;
      if (int rc = addDetails(master_.get(), master->firstOneToMany)) return rc;
    }
    // An empty master is a run without records, not a failure.
    if (int rc = master_->first(); rc && rc != ZQE_EOF) return rc;
  }
  groupStarts_.assign(groups_.size(), capture());
  // Page 0 starts here.
  pages_.push_back(capture());
  pageGroupStarts_.push_back(groupStarts_);
  for (auto& g : groups_)
    if (int rc = g->storePageState()) return rc;
  return 0;
}

int ReportRun::addDetails(RecordSource* master, TableLink* first) {
  for (TableLink* l = first; l; l = l->next) {
    if (!l->cursor || !l->recordBuffer) continue;  // a detail that did not open has no records to walk
    try {
      details_.emplace_back(new RecordSource(this, l, reportLevel() + 1 + int(details_.size())));
      master->details_.push_back(details_.back().get());
    } catch (...) {
      return 33025;
    }
    RecordSource* d = details_.back().get();
    d->masterSource_ = master;
    if (int rc = addDetails(d, l->firstOneToOne)) return rc;
    if (int rc = addDetails(d, l->firstOneToMany)) return rc;
  }
  return 0;
}

RecordSource* ReportRun::source(TableLink* link) const {
  if (!link || !master_) return nullptr;
  TableLink* run = runLink(link);
  if (master_->link() == run) return master_.get();
  for (auto& d : details_)
    if (d->link() == run) return d.get();
  return nullptr;
}

int ReportRun::recFirst(TableLink* link) {
  RecordSource* s = source(link);
  if (!s) return 33026;
  return s == master_.get() ? recFirst() : s->first();
}

int ReportRun::recNext(TableLink* link) {
  RecordSource* s = source(link);
  if (!s) return 33026;
  return s == master_.get() ? recNext() : s->next();
}

int ReportRun::recPrev(TableLink* link) {
  RecordSource* s = source(link);
  if (!s) return 33026;
  return s->previous();
}

int ReportRun::numRecords(TableLink* link, long* count) {
  RecordSource* s = source(link);
  if (!s || !count) return 33026;
  *count = FMnumberRecords(s->link());
  return *count < 0 ? 33026 : 0;
}

int ReportRun::currentRecord(TableLink* link, DWORD* number) {
  RecordSource* s = source(link);
  if (!s || !number || s->empty()) return 33026;
  // The cursor may stand on the record read ahead.
  if (int rc = s->putBack()) return rc;
  hZqeCur c = s->link()->cursor;
  if (s->link()->cursorProps.seqNums < 0) return 33026;
  if (s->link()->cursorProps.seqNums == 1) return ZqeGetSeqNo(c, number);
  ZqeRecProps props{};
  if (int rc = ZqeGetRecord(c, 0, nullptr, &props)) return rc;
  *number = props.phyRecNum;
  return 0;
}

int ReportRun::breakLevelOf(RecordSource* s) {
  if (!s) return 0;
  const int rc = s->readAhead();
  if (rc == ZQE_EOF || s->empty()) return s->level();
  if (rc) return 0;
  if (s != master_.get()) return 0;
  std::vector<GroupBreak*> list;
  for (auto& g : groups_) list.push_back(g.get());
  return GroupBreak::breakLevel(list, s->current(), s->nextRecord());
}

int ReportRun::walkRange(TableLink* link, int bandLevel, int rangeValue) const {
  RecordSource* s = source(link);
  if (!s) return 0;
  // An unlinked table walks all of its records.
  const bool unlinked = !s->masterSource() && s != master_.get();
  if (!unlinked) {
    if (bandLevel != 0) return bandLevel;
    if (groupCount()) return groupCount();
    if (rangeValue == 1) return 0;
  }
  return s->level();
}

int ReportRun::gotoGroup(int level) {
  if (level < 1 || level > groupCount()) return 33026;
  if (int rc = restore(groupStarts_[std::size_t(level - 1)])) return rc;
  pending_ = 0;
  return 0;
}

int ReportRun::gmRecFirst(TableLink* link, int bandLevel, int rangeValue) {
  RecordSource* s = source(link);
  if (!s) return 33026;
  const int range = walkRange(link, bandLevel, rangeValue);
  if (range == s->level() || range == reportLevel()) {
    // The whole table, or a detail's records of its master's current record.
    if (s == master_.get()) return recFirst();
    pending_ = 0;
    for (auto& g : groups_) g->resetRange();
    return s->first();
  }
  int rc = 0;
  if (range >= 1 && range <= groupCount()) rc = gotoGroup(range);
  else if (range == pageLevel()) rc = gotoPage(currentPage_, reversed(pending_));
  // A detail without records of its master's first record starts with the next master's.
  if (rc == 0 && s != master_.get() && s->empty()) return gmRecNext(link, bandLevel, rangeValue);
  return rc;
}

int ReportRun::gmRecNext(TableLink* link, int bandLevel, int rangeValue) {
  RecordSource* s = source(link);
  if (!s) return 33026;
  const int range = walkRange(link, bandLevel, rangeValue);
  const bool master = s == master_.get();
  // Pages are composed one master record at a time: a walk in the page band ends with it.
  if (range == pageLevel() && master) return ZQE_EOF;
  const int b = breakLevelOf(s);
  if (b != 0 && range >= b) return ZQE_EOF;
  if (b != s->level()) return master ? recNext() : s->next();
  for (RecordSource* m = s->masterSource(); m; m = m->masterSource()) {
    const int mb = breakLevelOf(m);
    if (mb == range || (range == pageLevel() && m == master_.get())) return ZQE_EOF;
    const int rc = m == master_.get() ? recNext() : m->next();
    if (rc == 0) return 0;
    if (rc != ZQE_EOF) return rc;
  }
  return ZQE_EOF;
}

int ReportRun::addSummary(WORD field, std::uint32_t kind, std::uint32_t flags, int level, std::uint32_t* key) {
  if (level < 0 || level > reportLevel()) return 33026;
  // Summaries name the fields of the design master; the run may read them elsewhere.
  return makeSummary(nullptr, master_ ? runField(designMaster_, field) : field, kind, flags, level,
                     contextKindOf(level), key);
}

std::uint32_t ReportRun::contextKindOf(int level) const {
  return !master_                ? kCtxWhole
         : level == 0            ? kCtxRecord
         : level <= groupCount() ? kCtxGroup
         : level == pageLevel()  ? kCtxPage
                                 : kCtxWhole;
}

int ReportRun::addTermSummary(UIObject* object, int term, TableLink* link, std::uint32_t kind, std::uint32_t flags,
                              int level, bool header, std::uint32_t* key) {
  if (!object || term < 1 || level < 0 || level > reportLevel()) return 33026;
  RecordSource* d = link ? source(link) : nullptr;
  if (link && master_ && !d) return 33026;
  std::uint32_t made = 0;
  int rc = 0;
  if (!d || d == master_.get()) {
    rc = makeSummary(nullptr, 0, kind, flags, level, contextKindOf(level), &made, object, term, link);
  } else {
    // A detail's term: per master record at its detail's level, else over the level's instance.
    if (!d->masterSource()) return 33026;
    const int at = level <= 0 ? rootOf(d)->level() : level;
    rc = makeSummary(d, 0, kind, flags, at, level <= 0 ? kCtxDetail : contextKindOf(level), &made, object, term, link);
  }
  if (rc) return rc;
  summaries_[made]->header = header && level != pageLevel() && level != 0;
  if (key) *key = made;
  return 0;
}

void ReportRun::Summary::accumulate() {
  if (!lazy) return FMaccumAgg(aggregator);
  lazy->accumulate();
  // The type of its values is known once its aggregator is made.
  if (!slot.valueType && lazy->aggregator())
    if (RPValue* r = AggregateResult(lazy->aggregator())) slot.valueType = r->type(), r->clear();
}

void ReportRun::Summary::clear() {
  if (lazy) lazy->clear();
  else FMclearAgg(aggregator);
}

RPValue* ReportRun::Summary::result() { return AggregateResult(lazy ? lazy->aggregator() : aggregator); }

int ReportRun::addDetailSummary(TableLink* link, WORD field, std::uint32_t kind, std::uint32_t flags,
                                std::uint32_t* key, int level) {
  RecordSource* d = source(link);
  if (!d || d == master_.get() || !d->masterSource()) return 33026;
  // A deeper detail's summary per master record is finished with the master's own detail above it.
  if (level <= 0) return makeSummary(d, field, kind, flags, rootOf(d)->level(), kCtxDetail, key);
  if (level > reportLevel()) return 33026;
  const std::uint32_t contextKind = level <= groupCount() ? kCtxGroup : level == pageLevel() ? kCtxPage : kCtxWhole;
  return makeSummary(d, field, kind, flags, level, contextKind, key);
}

int ReportRun::makeSummary(RecordSource* source, WORD field, std::uint32_t kind, std::uint32_t flags, int level,
                           std::uint32_t contextKind, std::uint32_t* key, UIObject* termObject, int term,
                           TableLink* termLink) {
  auto s = std::make_unique<Summary>();
  s->descriptor.kind = kRPSourceField;
  s->descriptor.summaryKind = kind;
  s->descriptor.flags = flags;
  s->descriptor.link = source ? source->link() : master_ ? master_->link() : nullptr;
  s->descriptor.field = field;
  s->level = level;
  s->source = source;
  s->descriptor.session = session_;
  if (termObject) {
    s->descriptor.kind = kRPSourceCalc;
    s->descriptor.termReader = &ReportRun::readTerm;
    s->descriptor.termData = this;
    if ((kind & 0x1F) < 1 || (kind & 0x1F) > 10) return 33026;
    s->lazy.reset(new (std::nothrow) RPLazyAggregator(this, termObject, term, termLink, &s->descriptor));
    if (!s->lazy) return 33025;
  } else if (int rc = FMcreateAgg(&s->descriptor, &s->aggregator)) {
    return rc;
  }
  s->slot.key = std::uint32_t(summaries_.size());
  s->slot.contextKind = contextKind;
  s->slot.valueType = 0;
  if (RPValue* r = s->result()) {
    s->slot.valueType = r->type();
    r->clear();
  }
  if (key) *key = s->slot.key;
  summaries_.push_back(std::move(s));
  return 0;
}

void ReportRun::aggregate(TableLink* link) {
  RecordSource* d = source(link);
  if (!d || d == master_.get()) return;
  aggregateSource(d);
}

void ReportRun::aggregateSource(RecordSource* d) {
  if (d->empty() || d->counter() <= d->lastSummed_) return;
  // The summaries of outer levels take a master record's details once, however often they are
  // walked (a page composed again, a value shown before the lines).
  const bool outer = master_ && master_->counter() > d->outerSummed_;
  // Records a frame goes on showing after the master's record was finished belong to the pages
  // that show them.
  const bool shown = master_ && d->shownOn_ == master_->counter();
  const int perMaster = rootOf(d)->level();
  for (auto& s : summaries_)
    if (s->source == d && (s->level == perMaster || outer || (shown && s->level == pageLevel()))) s->accumulate();
  d->lastSummed_ = d->counter();
  // The record's own details go with it: their records count where it does. They are read from
  // their first record of it (a frame going on put the source on its record by its place).
  for (RecordSource* c : d->details_)
    if (hasSummaries(c) && c->first() == 0)
      walkDetail(c, [&](const Summary& s) {
        const bool outerOfIt = master_ && master_->counter() > s.source->outerSummed_;
        const bool shownHere = master_ && s.source->shownOn_ == master_->counter();
        return s.level == rootOf(s.source)->level() || outerOfIt || (shownHere && s.level == pageLevel());
      });
}

void ReportRun::goesOn(TableLink* link) {
  RecordSource* d = source(link);
  if (!d || d == master_.get() || d->empty()) return;
  // Its details' records go with its records to the pages that show them.
  const std::function<void(RecordSource*)> mark = [&](RecordSource* s) {
    s->shownOn_ = master_->counter();
    for (RecordSource* c : s->details_) mark(c);
  };
  mark(d);
}

void ReportRun::aggregateShown(TableLink* link) {
  RecordSource* d = source(link);
  if (!d || d == master_.get()) return;
  for (auto& s : summaries_)
    if (s->source == d && s->level == pageLevel()) s->accumulate();
  for (RecordSource* c : d->details_)
    if (hasSummaries(c) && c->first() == 0) walkDetail(c, [&](const Summary& s) { return s.level == pageLevel(); });
}

RecordSource* ReportRun::rootOf(RecordSource* d) const {
  while (d && d->masterSource() && d->masterSource() != master_.get()) d = d->masterSource();
  return d;
}

bool ReportRun::hasSummaries(const RecordSource* d) const {
  for (auto& s : summaries_)
    if (s->source == d) return true;
  for (const RecordSource* c : d->details_)
    if (hasSummaries(c)) return true;
  return false;
}

// A detail read from where it stands to its end, and with each of its records the details of
// that record (from their first records) that have summaries: every record not yet added goes
// to the summaries of its source that `take` accepts.
void ReportRun::walkDetail(RecordSource* d, const std::function<bool(const Summary&)>& take) {
  for (;;) {
    if (!d->empty() && d->counter() > d->lastSummed_) {
      for (auto& s : summaries_)
        if (s->source == d && take(*s)) s->accumulate();
      d->lastSummed_ = d->counter();
    }
    for (RecordSource* c : d->details_)
      if (hasSummaries(c)) walkDetail(c, take);
    if (d->empty() || d->next() != 0) break;
  }
}

void ReportRun::markSummed(RecordSource* d) {
  d->outerSummed_ = std::max(d->outerSummed_, master_->counter());
  for (RecordSource* c : d->details_) markSummed(c);
}

// The master's record is left: each detail with summaries (its own or of its details) is read to
// its end with its details, its records added, and its level finished for the master's record
// and reset, once for each master record.
void ReportRun::finishDetails(bool lookAhead, bool perMasterOnly) {
  if (!master_ || lookAhead) return;
  for (RecordSource* d : master_->details_) {
    if (d->finished_ || !hasSummaries(d)) continue;
    walkDetail(d, [&](const Summary& s) {
      if (perMasterOnly) return s.level == d->level();
      // The records a frame shows on the pages after this one go to those pages' summaries.
      if (s.level == pageLevel() && s.source->shownOn_ == master_->counter()) return false;
      return s.level == d->level() || master_->counter() > s.source->outerSummed_;
    });
    if (!perMasterOnly) markSummed(d);
    finishLevel(d->level());
    resetLevel(d->level());
    d->finished_ = true;
  }
}

std::vector<ReportRun::DetailState> ReportRun::saveDetails() const {
  std::vector<DetailState> out;
  if (master_)
    for (RecordSource* d : master_->details_)
      out.push_back({d->bookmark_, d->counter_, d->lastSummed_, d->holds_, d->finished_});
  return out;
}

// The details go back to the records they stood on (their ranges already follow the master).
void ReportRun::restoreDetails(const std::vector<DetailState>& states) {
  if (!master_) return;
  for (std::size_t i = 0; i < states.size() && i < master_->details_.size(); ++i)
    restoreSource(master_->details_[i], states[i]);
}

int ReportRun::restoreSource(RecordSource* d, const DetailState& st) {
  d->counter_ = st.counter;
  d->lastSummed_ = st.lastSummed;
  d->finished_ = st.finished;
  d->ahead_ = d->nextHolds_ = false;
  if (!st.holds) {
    d->fill(ZQE_EOF);
    return 0;
  }
  d->bookmark_ = st.bookmark;
  const int rc = ZqeSetToBookMark(d->link_->cursor, d->bookmark_.data());
  if (rc == 0) d->fill(ZqeGetRecord(d->link_->cursor, 0, d->link_->recordBuffer, nullptr));
  // Its own details stand on their first records of it again.
  d->firstDetails();
  return rc;
}

int ReportRun::addHeaderSummary(WORD field, std::uint32_t kind, std::uint32_t flags, int level, std::uint32_t* key) {
  std::uint32_t made = 0;
  if (int rc = addSummary(field, kind, flags, level, &made)) return rc;
  summaries_[made]->header = level != pageLevel() && level != 0;
  if (key) *key = made;
  return 0;
}

// The header summaries of a level reserve their records for its instance that starts, so that
// a lookup finds nothing until the level has ended and the finished value lies where the
// instance's records begin.
int ReportRun::reserveLevel(int level) {
  if (lookingAhead_) return 0;
  for (auto& s : summaries_) {
    if (s->level != level || !s->header) continue;
    s->slot.context = contextOf(level);
    s->slot.flags |= kSpoolHeaderFlag;
    int payload = 0;
    if (RPValue* r = s->result()) {
      payload = r->payloadSize();
      r->clear();
    }
    if (int rc = spool_.reserve(s->slot, lookupStart(level, instanceOf(s->slot)), payload)) return rc;
  }
  return 0;
}

int ReportRun::reserveStarts() {
  for (int l = reportLevel(); l >= 1; --l)
    if (int rc = reserveLevel(l)) return rc;
  return 0;
}

std::vector<std::uint8_t> ReportRun::contextOf(int level) const {
  std::uint32_t v = 0;
  if (level == 0) v = master_ ? master_->counter() : 0;
  else if (level <= groupCount()) v = instances_[std::size_t(level - 1)];
  else if (level == pageLevel()) v = std::uint32_t(currentPage_);
  else if (level > reportLevel()) v = master_ ? master_->counter() : 0;  // a detail's: the master's record
  else return {};
  std::vector<std::uint8_t> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

std::uint32_t ReportRun::lookupStart(int level, std::uint32_t instance) const {
  if (level >= 1 && level <= groupCount()) {
    const std::vector<std::uint32_t>& starts = instanceStarts_[std::size_t(level - 1)];
    if (instance == 0 || starts.empty()) return 0;
    // An instance not begun yet starts no earlier than the last one that has.
    return instance <= starts.size() ? starts[instance - 1] : starts.back();
  }
  if (level == pageLevel() && master_ && instance < pages_.size()) return pages_[instance].spoolOffset;
  return 0;
}

// Instances are numbered in the order they begin; one begun again (a page composed again, a
// look-ahead) keeps where it first began, before any of its records.
void ReportRun::noteInstanceStart(int level, std::uint32_t instance, std::uint32_t offset) {
  std::vector<std::uint32_t>& starts = instanceStarts_[std::size_t(level - 1)];
  if (instance == 0) return;
  if (instance <= starts.size()) {
    starts[instance - 1] = std::min(starts[instance - 1], offset);
    return;
  }
  const std::uint32_t last = starts.empty() ? 0 : starts.back();
  while (starts.size() + 1 < instance) starts.push_back(last);
  starts.push_back(offset);
}

SpoolSlot ReportRun::slotFor(const Summary& s, std::uint32_t instance) const {
  SpoolSlot slot = s.slot;
  slot.context.clear();
  if (slot.contextKind != kCtxWhole) {
    slot.context.resize(4);
    std::memcpy(slot.context.data(), &instance, 4);
  }
  return slot;
}

void ReportRun::finishLevel(int level) {
  for (auto& s : summaries_) {
    // A look-ahead writes only the summaries it has added the records to.
    if (s->level != level || (lookingAhead_ && !inLookAhead(*s))) continue;
    s->slot.context = contextOf(level);
    RPValue* r = s->result();
    spool_.finish(s->slot, lookupStart(level, instanceOf(s->slot)), r);
    if (r) r->clear();
  }
}

// The summaries a look-ahead for a level adds records to: those that end with it or inside it,
// which it finishes and resets again; never one of an outer level, which would count the records
// twice, nor a cumulative one.
bool ReportRun::inLookAhead(const Summary& s) const {
  // A detail's summary per master record is read ahead through its detail alone.
  if ((s.descriptor.flags & kRPCumulative) || (s.source && !outerOf(s, s.source))) return false;
  // A page's summaries end with the page the composer ends, never in a look-ahead.
  if (lookAheadLevel_ == reportLevel()) return s.level != pageLevel();
  return s.level == 0 || (s.level >= lookAheadLevel_ && s.level <= groupCount());
}

bool ReportRun::outerOf(const Summary& s, const RecordSource* d) const {
  return s.source == d && s.level != rootOf(const_cast<RecordSource*>(d))->level();
}

void ReportRun::aggregateDetailsAhead() {
  if (!master_ || master_->empty() || master_->counter() <= lookAheadDetailsSummed_) return;
  lookAheadDetailsSummed_ = master_->counter();
  for (RecordSource* d : master_->details_) {
    if (master_->counter() <= d->outerSummed_) continue;  // its records are in already
    auto take = [&](const Summary& s) { return outerOf(s, s.source) && inLookAhead(s); };
    bool any = false;
    for (auto& s : summaries_) any = any || (s->source && rootOf(s->source) == d && take(*s));
    if (!any) continue;
    // The records already added (the walk's, before the look-ahead) are not added again; the
    // marks and places the walk moves here are put back when the look-ahead ends.
    walkDetail(d, take);
  }
}

void ReportRun::resetLevel(int level) {
  for (auto& s : summaries_) {
    if (s->level != level || (lookingAhead_ && !inLookAhead(*s))) continue;
    // A cumulative summary runs on over the whole report.
    if (!(s->descriptor.flags & kRPCumulative)) s->clear();
  }
}

int ReportRun::recFirst() {
  if (!master_) return ZQE_EOF;
  pending_ = 0;
  for (auto& g : groups_) g->resetRange();
  return master_->first();
}

int ReportRun::recNext() {
  if (!master_) return ZQE_EOF;
  finishDetails(lookingAhead_);
  const int rc = master_->next();
  if (rc == 0 && pending_ >= 1 && pending_ <= groupCount()) {
    // The records from here on are the next instances of the levels that ended.
    const Snapshot here = capture();
    for (int l = pending_; l <= groupCount(); ++l) {
      ++instances_[std::size_t(l - 1)];
      groupStarts_[std::size_t(l - 1)] = here;
      noteInstanceStart(l, instances_[std::size_t(l - 1)], here.spoolOffset);
    }
    for (int l = pending_; l <= groupCount(); ++l)
      if (const int reserved = reserveLevel(l)) return reserved;
    pending_ = 0;
  }
  return rc;
}

void ReportRun::aggregate() {
  // A look-ahead keeps a last-summed counter of its own.
  std::uint32_t& last = lookingAhead_ ? lookAheadSummed_ : master_->lastSummed_;
  if (!master_ || master_->empty() || master_->counter() <= last) return;
  for (auto& s : summaries_)
    if (!s->source && (!lookingAhead_ || inLookAhead(*s))) s->accumulate();
  last = master_->counter();
}

int ReportRun::groupBreak() {
  if (!master_) return 0;
  finishDetails(lookingAhead_);
  int level = 0;
  const int rc = master_->readAhead();
  if (rc == ZQE_EOF || master_->empty()) {
    level = master_->level();
  } else if (rc == 0) {
    std::vector<GroupBreak*> list;
    for (auto& g : groups_) list.push_back(g.get());
    level = GroupBreak::breakLevel(list, master_->current(), master_->nextRecord());
  } else {
    return rc;
  }
  if (level) pending_ = level;
  finishLevel(0);
  resetLevel(0);
  if (level == reportLevel()) {
    for (int l = groupCount(); l >= 1; --l) finishLevel(l), resetLevel(l);
    finishLevel(reportLevel());
    resetLevel(reportLevel());
  } else if (level >= 1) {
    for (int l = groupCount(); l >= level; --l) finishLevel(l), resetLevel(l);
  }
  return reversed(level);
}

int ReportRun::replayBreak() {
  if (!master_) return 0;
  const int level = breakLevelOf(master_.get());
  if (level) pending_ = level;
  return reversed(level);
}

int ReportRun::headerValue(std::uint32_t key, ValueSpool::Found* found) {
  if (key >= summaries_.size()) return 0;
  const Summary& s = *summaries_[key];
  const std::vector<std::uint8_t> context = contextOf(s.level);
  std::uint32_t instance = 0;
  if (context.size() == 4) std::memcpy(&instance, context.data(), 4);
  if (value(key, instance, found)) return 1;
  if (!master_ || master_->empty() || s.level == pageLevel() || (s.descriptor.flags & kRPCumulative)) return 0;
  ++lookAheads_;
  if (RecordSource* d = s.source; d && !outerOf(s, d)) {
    // The detail is read to its end for the master's record, then put back.
    if (rootOf(d)->finished_) return 0;
    // The other levels take the records when they are walked for real: a page those that it
    // shows.
    const std::vector<DetailState> states = saveDetails();
    finishDetails(false, true);
    restoreDetails(states);
    return value(key, instance, found);
  }
  const std::vector<DetailState> details = saveDetails();
  // Read on to the end of the instance, then put everything back as it was.
  const std::vector<BYTE> bookmark = master_->bookmark_;
  const std::uint32_t counter = master_->counter_;
  const int pending = pending_;
  const std::vector<std::uint32_t> instances = instances_;
  for (auto& g : groups_) g->saveRange();
  lookingAhead_ = true;
  lookAheadLevel_ = s.level;
  lookAheadSummed_ = master_->lastSummed_;
  lookAheadDetailsSummed_ = 0;
  int rc = 0;
  for (;;) {
    aggregate();
    aggregateDetailsAhead();
    const int answer = groupBreak();
    if (answer > levelCount()) break;  // an engine error
    // Back in level numbering: the reversed answer of a group level names the same group.
    const int b = reversed(answer);
    // A group's instance ends with a break of its level or an outer one; the report's at the end.
    if (b == reportLevel() || (b != 0 && s.level <= groupCount() && s.level >= b)) break;
    if ((rc = recNext()) != 0) break;
    ++lookAheadMoves_;
  }
  lookingAhead_ = false;
  master_->bookmark_ = bookmark;
  master_->ahead_ = master_->nextHolds_ = false;
  if (ZqeSetToBookMark(master_->link_->cursor, master_->bookmark_.data()) == 0)
    master_->fill(ZqeGetRecord(master_->link_->cursor, 0, master_->link_->recordBuffer, nullptr));
  master_->firstDetails();
  restoreDetails(details);
  master_->counter_ = counter;
  pending_ = pending;
  instances_ = instances;
  for (auto& g : groups_) g->restoreRange();
  (void)rc;
  return value(key, instance, found);
}

ReportRun::Snapshot ReportRun::capture() const {
  Snapshot s;
  s.spoolOffset = spool_.writePosition();
  s.instances = instances_;
  if (master_) {
    s.counter = master_->counter_;
    if (master_->holds_) s.bookmark = master_->bookmark_;
  }
  // Every other record source as it stands: a page can begin inside a master record's details.
  for (const auto& d : details_) s.details.push_back({d->bookmark_, d->counter_, d->lastSummed_, d->holds_, d->finished_});
  return s;
}

int ReportRun::restore(const Snapshot& s) {
  if (!master_) return 0;
  master_->counter_ = s.counter;
  if (s.bookmark.empty()) return 0;
  master_->bookmark_ = s.bookmark;
  master_->ahead_ = master_->nextHolds_ = false;
  int rc = ZqeSetToBookMark(master_->link_->cursor, master_->bookmark_.data());
  if (!rc) rc = master_->fill(ZqeGetRecord(master_->link_->cursor, 0, master_->link_->recordBuffer, nullptr));
  // The details after their masters (each restored source puts its own details on their first
  // records; those come later in the list and are put back where they stood in turn). A detail
  // that stood on a record goes straight back to it in the range of its master's record, without
  // reading its first record on the way; the others stand on their first records, as a move of
  // the master leaves them.
  for (std::size_t i = 0; i < details_.size(); ++i) {
    RecordSource* d = details_[i].get();
    const bool direct = d->masterSource_ == master_.get();
    if (rc || i >= s.details.size()) {
      if (direct) d->first();
      continue;
    }
    const DetailState& st = s.details[i];
    if (st.holds && d->link_->cursor && d->link_->recordBuffer && d->range() == 0) {
      rc = restoreSource(d, st);
      if (!rc) continue;
      // The record is not found again: from its first record, as it stands after any move.
    }
    if (direct || rc) d->first();
    rc = restoreSource(d, st);
  }
  return rc;
}

int ReportRun::pageBreak(int page) {
  if (page < 0 || page >= pageCount()) return 33026;
  currentPage_ = page;
  if (page != pageCount() - 1) return 0;
  finishLevel(pageLevel());
  resetLevel(pageLevel());
  pages_.push_back(capture());
  pageGroupStarts_.push_back(groupStarts_);
  for (auto& g : groups_)
    if (int rc = g->storePageState()) return rc;
  return 0;
}

int ReportRun::gotoPage(int page, int endingGroups) {
  if (page < 0 || page >= pageCount()) return 33026;
  const int was = currentPage_;
  currentPage_ = page;
  spool_.setReadPosition(pages_[std::size_t(page)].spoolOffset);
  const int rc = restore(pages_[std::size_t(page)]);
  if (rc) currentPage_ = was;
  // The page's summaries are found for the group instances it was composed in.
  if (!rc && pages_[std::size_t(page)].instances.size() == instances_.size()) instances_ = pages_[std::size_t(page)].instances;
  // The groups under way at the page's start started where they did then (a walk of a group
  // goes back there); those that ended before it start their new instances with its first record.
  if (std::size_t(page) < pageGroupStarts_.size()) groupStarts_ = pageGroupStarts_[std::size_t(page)];
  pending_ = page > 0 ? reversed(endingGroups) : 0;
  if (rc) return rc;
  int last = 0;
  for (auto& g : groups_) last = g->restorePageState(page);
  return last;
}

int ReportRun::rememberPosition(int* position) {
  try {
    positions_.push_back(capture());
  } catch (...) {
    return 33025;
  }
  positions_.back().spoolOffset = 0;
  const int n = int(positions_.size()) - 1;
  for (auto& g : groups_) g->rememberState(n);
  if (position) *position = n;
  return 0;
}

int ReportRun::gotoPosition(int position) {
  if (position < 0 || std::size_t(position) >= positions_.size()) return 33026;
  if (int rc = restore(positions_[std::size_t(position)])) return rc;
  pending_ = 0;
  for (auto& g : groups_) g->restoreState(position);
  return 0;
}

int ReportRun::clearAllPositions() {
  positions_.clear();
  return 0;
}

int ReportRun::value(std::uint32_t key, std::uint32_t instance, ValueSpool::Found* found) {
  if (key >= summaries_.size()) return 0;
  const Summary& s = *summaries_[key];
  return spool_.lookup(lookupStart(s.level, instance), slotFor(s, instance), found);
}

}  // namespace objsvc
