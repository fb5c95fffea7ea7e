// The Multirecord on report pages: its page copy holds one instance of the master record for each
// record of the master's table, cell by cell across or down. Records left at the end of a page go
// on on the next one with a continuation, or are skipped with a warning that data is hidden; the
// cells of records that grew are fitted to the tallest and widest of them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/pagerest.h"
#include "objsvc/reportdata.h"
#include "recordsint.h"
#include "shapeops.h"
#include "zqe/zqe.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrmultipage {
constexpr int kOutOfMemory = 33025, kTooBig = 34049, kCancelled = 34050, kNoMaster = 34052, kNeverPlaced = 34128,
              kNothingPlaced = 34129;
constexpr int kClippedText = 28115;
constexpr std::uint32_t kInstanceMark = 0x80, kReportsValues = 0x2;
constexpr std::int32_t kUnlimited = 0x3FFFFFFF;

// What a grid that goes on takes to the next page. The source's place is kept as the master
// record the grid's records belong to and the moves past the source's first record, so that a
// page composed again from the cache shows the same records. A record split at the page's end
// goes on with what is left of it, the master record's own continuation (the carry). Over the
// report's master table the run's place of the last record placed is kept: the next page goes
// on from there.
struct GridContinuation {
  std::int32_t x;       // the page copy's left edge in the band
  std::uint32_t count;  // records placed on all pages so far (0 with IncludeAllData)
  std::int32_t masterPosition;  // the run's remembered place of the report's master record, or -1
  std::uint32_t masterCounter;  // the run's counter of that record
  std::uint32_t moves;          // moves of the source past its first record
  void* carry;                  // the master record's continuation, or null
  std::int32_t lastPosition;    // the run's place of the master table's last record placed, or -1
};

// The run's source-exhausted mark: set while a grid's source has run out, so that the bound grids
// inside its empty records do not start their own sources.
bool gExhausted = false;

// The grid copies being filled, innermost last: the fields placed in their records tell them they
// hold data.
struct Filling {
  UIObject* instance;
  bool holdsData;
};
std::vector<Filling*> gFilling;

FormMultiRecord* asMulti(UIObject* o) { return static_cast<FormMultiRecord*>(o); }
bool has(const UIObject* o, std::uint32_t flags) { return (o->layoutFlags & flags) != 0; }
LongRect innerOf(UIObject* o) {
  LongRect r{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &r);
  return r;
}

// The report, its run and the record source a grid reads.
struct Source {
  UIManager* design = nullptr;
  objsvc::ReportRun* run = nullptr;
  TableLink* link = nullptr;  // none: unbound
  bool master = false;        // the report's master table (else a detail)
  std::uint32_t moves = 0;

  bool bound() const { return link != nullptr; }
  int first() {
    moves = 0;
    return run->recFirst(link);
  }
  int next() {
    if (master) run->groupBreak();
    const int rc = run->recNext(link);
    if (rc == 0) ++moves;
    return rc;
  }
  int prev() {
    const int rc = run->recPrev(link);
    if (rc == 0 && moves) --moves;
    return rc;
  }
  // The summaries (and for the master the group breaks) follow the current record.
  void accumulate() {
    if (master) run->aggregate();
    else run->aggregate(link);
  }
  // Whether no record follows the current one.
  bool atEnd() {
    objsvc::RecordSource* s = run->source(link);
    if (!s || s->empty()) return true;
    return s->readAhead() != 0 || !s->nextRecord();
  }
  // Back to the record `count` moves past the first.
  int seek(std::uint32_t count) {
    if (int rc = first()) return rc;
    while (moves < count)
      if (int rc = next()) return rc;
    return 0;
  }
};

void findSource(FormMultiRecord* m, Source* s) {
  s->design = shapeForm(m);
  s->run = s->design ? FMreportCallsOf().reportRun(s->design) : nullptr;
  TableLink* link = m->master ? m->master->link : nullptr;
  while (link && link->source) link = link->source;
  if (!s->run) link = nullptr;
  s->link = link;
  s->master = link && (link == s->run->designMaster() || link == s->run->runMaster());
}

// The fields of a record that is dropped when empty say when they place data (nested records
// keep their own setting).
void markReportingFields(UIObject* parent, bool on) {
  if (!(parent->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (c->cls && c->cls->key == kFMTypeRecord) continue;
    if (FormField* f = FFfield(c)) f->fieldFlags = on ? (f->fieldFlags | kReportsValues) : (f->fieldFlags & ~kReportsValues);
    markReportingFields(c, on);
  }
}

// One instance of the master record at a place of the grid's copy, going on from the rest of a
// record split on the page before when given: 0 and the instance, with what is left of it when
// a Breakable record that may go on is split at the room's end; 34129 when it is empty and
// deleted when empty (34049 when it was split: its rest is released); 34049 when it is taller
// than the room (an empty record where the source has run out does not go on); 34128 or an
// object's error.
int placeRecord(FormRecord* master, const void* from, bool mayGoOn, std::int32_t room, std::int32_t x, std::int32_t y,
                UIObject* into, FormRecord** out, void** carry) {
  *out = nullptr;
  *carry = nullptr;
  const bool dropsEmpty = (master->recordFlags & kFRDeleteWhenEmpty) != 0;
  markReportingFields(master, dropsEmpty);
  Filling filling{into, false};
  gFilling.push_back(&filling);
  UIObject* made = nullptr;
  void* next = nullptr;
  // A record that may break is cut at the room's end; any other takes the height its objects
  // need, and whether that fits is the grid's to judge.
  const bool breaks = has(master, kFOBreakable);
  const int rc = FMreportCallsOf().placeOnPage(master, const_cast<void*>(from), breaks ? room - y : kUnlimited, x, y,
                                               into, &made, &next);
  gFilling.pop_back();
  if (rc) return rc;
  if (!made) {
    FMreportCallsOf().releaseState(master, next, false);
    return kNothingPlaced;
  }
  auto* r = static_cast<FormRecord*>(made);
  const bool empty = !static_cast<UIContainer*>(made)->first || (master->link && !filling.holdsData);
  if (dropsEmpty && empty) {
    UIOdestroy(made);
    if (!next) return kNothingPlaced;
    FMreportCallsOf().releaseState(master, next, false);
    return kTooBig;
  }
  if (made->top + made->height > room || (next && !mayGoOn)) {
    UIOdestroy(made);
    FMreportCallsOf().releaseState(master, next, false);
    return kTooBig;
  }
  *carry = next;
  r->nextCopy = nullptr;
  r->master = r;
  if (filling.holdsData) r->recordFlags |= kFRHoldsData;
  *out = r;
  return 0;
}

// The records of a grid's copy, in cell order.
std::vector<FormRecord*> copiesOf(FormMultiRecord* inst) {
  std::vector<FormRecord*> out;
  for (FormRecord* r = inst->master; r; r = r->nextCopy) out.push_back(r);
  return out;
}

struct Fitting {
  std::int32_t usable;
  std::int32_t right, bottom;  // the content extent
  std::uint32_t* count;
  bool* more;
  bool goesOnSplit;  // the first copy goes on with a record split on the page before
  void** carry;      // the rest of the last copy, split at this page's end, or null
};

// The copies placed again in cells of one size, the tallest and widest record's; the rest of a
// record split on the page before, and a record split at this page's end, keep their own
// heights. 0, or 34049 when a grid that may not break loses a record. A record given back to
// the source drops its rest.
int fitCopies(FormMultiRecord* m, FormMultiRecord* inst, Source* src, Fitting* fit) {
  FormRecord* master = m->master;
  if (!inst->master || !has(master, kFOFitWidth | kFOFitHeight)) return 0;
  const bool across = (m->layout & kMRByRows) != 0;
  const bool breakable = has(inst, kFOBreakable);
  std::vector<FormRecord*> copies = copiesOf(inst);
  const std::size_t n = copies.size();
  const auto releaseCarry = [&] {
    FMreportCallsOf().releaseState(master, *fit->carry, false);
    *fit->carry = nullptr;
  };
  const auto ownHeight = [&](std::size_t k) { return (k == 0 && fit->goesOnSplit) || (k + 1 == n && *fit->carry); };
  std::int32_t cellH = 0, cellW = 0;
  std::size_t kept = n;
  const std::int32_t s = m->ySeparation, usable = fit->usable;
  const std::int32_t firstTop = copies.front()->top, secondTop = n > 1 ? copies[1]->top : firstTop;
  // A page that goes on with a split record and holds more than one copy counts its rows from
  // the second copy, the first standing in a row of its own.
  const bool fromSecond = fit->goesOnSplit && n > 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t h = copies[i]->height;
    if (h > cellH && has(master, kFOFitHeight)) {
      const std::int32_t needed =
          across ? std::int32_t((i + 1 + std::size_t(m->columns) - 1) / std::size_t(m->columns))
                 : std::min<std::int32_t>(std::int32_t(i + 1), m->rows);
      std::int32_t fits = 0;
      if (*fit->carry && i + 1 == n) {
        // The split record ends at the room's end: the rows of the tallest height so far fit
        // above it, and it takes one more.
        const std::int32_t above = (fromSecond ? secondTop : firstTop);
        const std::int32_t rows = cellH + s > 0 ? (usable - h - above) / (cellH + s) : 0;
        fits = rows + (fromSecond ? 2 : 1);
      } else if (fromSecond) {
        fits = (usable - secondTop) / std::max<std::int32_t>(1, h + s) + 1;
      } else {
        // Rows of this height that fit below the first copy, counted signed: none when it is
        // taller than the room.
        fits = std::max<std::int32_t>(0, (usable - firstTop) / (h + 1));
      }
      if (fits < needed) {
        const std::int32_t rowsKept = needed - 1;
        releaseCarry();
        if (!breakable || (!across && m->columns > 1)) return kTooBig;
        kept = std::size_t(rowsKept) * std::size_t(m->columns);
        break;
      }
    }
    cellH = std::max(cellH, h);
    cellW = std::max(cellW, copies[i]->width);
  }
  const std::int32_t x0 = copies.front()->left, y0 = copies.front()->top;
  std::int32_t right = master->left, bottom = master->top;
  // Cells step as the filling stepped: a new line one Y separation below the lowest bottom of
  // the line before, a new column one X separation right of the widest right edge.
  std::int32_t x = x0, y = y0, lineBottom = y0, widest = x0, previousBottom = y0;
  FormRecord* last = nullptr;
  bool dropping = false;
  for (std::size_t k = 0; k < n; ++k) {
    FormRecord* c = copies[k];
    const std::int32_t height = ownHeight(k) ? c->height : cellH;
    if (k > 0) {
      if (across && k % std::size_t(m->columns) == 0) {
        x = x0;
        y = lineBottom + s;
      } else if (across) {
        x += cellW + m->xSeparation;
      } else if (k % std::size_t(m->rows) == 0) {
        x = widest + m->xSeparation;
        y = y0;
      } else {
        y = previousBottom + s;
      }
    }
    if (dropping || k >= kept || y + height > usable) {
      if ((!across && m->columns > 1) || !breakable || k == 0) {
        releaseCarry();
        return kTooBig;
      }
      if (!dropping) {
        dropping = true;
        *fit->more = true;
        releaseCarry();
        if (last) last->nextCopy = nullptr;
      }
      UIOdestroy(c);
      if (src->bound()) src->prev();
      if (*fit->count) --*fit->count;
      continue;
    }
    c->left = x;
    c->top = y;
    c->width = cellW;
    c->height = height;
    lineBottom = across && k % std::size_t(m->columns) == 0 ? y + height : std::max(lineBottom, y + height);
    widest = std::max(widest, x + cellW);
    previousBottom = y + height;
    right = std::max(right, x + cellW);
    bottom = std::max(bottom, y + height);
    last = c;
  }
  fit->right = right + m->xSeparation;
  fit->bottom = bottom + m->ySeparation;
  return 0;
}

// Restores the run as the grid found it, whichever way the page instantiation ends.
struct RunKept {
  bool exhausted = gExhausted;
  objsvc::ReportRun* run = nullptr;
  std::int32_t position = -1;
  ~RunKept() {
    gExhausted = exhausted;
    if (run && position >= 0) run->gotoPosition(position);
  }
};
}  // namespace lrmultipage

using namespace lrmultipage;

int RMskipClippedRecords(UIManager* report, objsvc::ReportRun* run, TableLink* source, bool consumed) {
  if (!run || !source) return 0;
  if (!FMreportCallsOf().printError(report, 0, 0, kClippedText)) return kCancelled;
  Source s;
  s.design = report;
  s.run = run;
  s.link = source;
  s.master = source == run->designMaster() || source == run->runMaster();
  s.accumulate();
  for (bool move = consumed;; move = true) {
    if (move) {
      const int rc = s.next();
      if (rc == ZQE_EOF) return 0;
      if (rc) return rc;
    }
    s.accumulate();
  }
}

namespace lrmultipage {
// One page's instantiation of a grid: the page copy, the source it reads, and where the filling
// of its cells stands. Each step answers 0 to go on, else the instantiation's answer (the copy
// withdrawn or dropped).
struct GridCompose {
  GridCompose(FormMultiRecord* grid, GridContinuation* continued);
  void dropCarry(bool discard);
  // The copy and the carried rest dropped; the source, when it moved, back where the page found it.
  int withdraw(int rc);
  int fail(int rc);
  // The page copy, without the master's records, sized to the band it goes into.
  int makeCopy(UIObject* o, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* band);
  // The source brought to the record the page starts with.
  int startSource();
  // The cells filled with the source's records until the page or the grid is full.
  int fillCells();
  // The copy fitted to what it holds, and the continuation made when records remain.
  int finish(UIObject* o, std::int32_t room, UIObject** out, void** outState);

  FormMultiRecord* m;
  GridContinuation* cont;
  FormRecord* master;
  Source src;
  bool detail = false, across = false, columnar = false, includeAll = false;
  std::uint32_t cells = 0;
  // The rest of a record split on the page before goes on in the first cell.
  const void* split = nullptr;
  UIObject* copy = nullptr;
  FormMultiRecord* inst = nullptr;
  bool tookBandHeight = false, tookBandWidth = false;
  std::int32_t bottomInset = 0, rightInset = 0, usable = 0;
  RunKept kept;
  bool more = false;
  std::int32_t masterPosition = -1;
  std::uint32_t masterCounter = 0;
  // Where the source stood before the first cell: a detail's moves past its first record, the
  // run's remembered place for the report's master table.
  std::uint32_t entryMoves = 0;
  std::int32_t entryPosition = -1;
  bool moved = false;
  // The rest of the record split at this page's end, owned here until the continuation takes it.
  void* carry = nullptr;
  bool endsAtOnce = false;
  std::uint32_t count = 0;
  std::int32_t placedHere = 0;
  std::int32_t right = 0, bottom = 0;
  FormRecord* last = nullptr;
};

GridCompose::GridCompose(FormMultiRecord* grid, GridContinuation* continued)
    : m(grid), cont(continued), master(grid->master) {
  findSource(m, &src);
  detail = !src.bound() || !src.master;
  across = (m->layout & kMRByRows) != 0;
  columnar = (m->layout & kMRColumnar) != 0;
  includeAll = has(m, kFOFitWidth | kFOFitHeight);
  cells = std::uint32_t(m->columns * m->rows);
  split = cont ? cont->carry : nullptr;
  more = src.bound();
  masterPosition = cont ? cont->masterPosition : -1;
  masterCounter = cont ? cont->masterCounter : 0;
  count = cont ? cont->count : 0;
}

void GridCompose::dropCarry(bool discard) {
  FMreportCallsOf().releaseState(master, carry, discard);
  carry = nullptr;
}

int GridCompose::withdraw(int rc) {
  dropCarry(false);
  UIOdestroy(copy);
  // A source that moved goes back to where the page found it.
  if (moved && detail) src.seek(entryMoves);
  else if (moved && entryPosition >= 0) src.run->gotoPosition(entryPosition);
  return rc;
}

int GridCompose::fail(int rc) {
  dropCarry(false);
  UIOdestroy(copy);
  return rc;
}

int GridCompose::makeCopy(UIObject* o, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* band) {
  copy = UIop<UIOcloneOp>(o, kSlotClone)(o, 0x1, band);
  if (!copy) return kOutOfMemory;
  inst = asMulti(copy);
  inst->master = nullptr;
  inst->selectState |= kInstanceMark;
  inst->scrollFlags &= ~(kUICBarH | kUICBarV);
  inst->scrollX = inst->scrollY = 0;
  copy->left = cont ? cont->x : x;
  copy->top = y;
  copy->layoutFlags |= kFOFitWidth | kFOFitHeight;
  const LongRect bandInner = innerOf(band);
  if (!has(band, kFOFitHeight) && y + room == bandInner.bottom) {
    copy->layoutFlags &= ~std::uint32_t(kFOFitHeight | kFOBreakable);
    copy->height = room;
    tookBandHeight = true;
  }
  if (!across) copy->layoutFlags &= ~std::uint32_t(kFOBreakable);
  if (m->columns > 1) master->layoutFlags &= ~std::uint32_t(kFOBreakable);
  if (!has(band, kFOFitWidth)) {
    copy->layoutFlags &= ~std::uint32_t(kFOFitWidth);
    copy->width = std::max<std::int32_t>(0, bandInner.right - copy->left);
    tookBandWidth = true;
  }
  const LongRect inner = innerOf(copy);
  bottomInset = copy->height - inner.bottom;
  rightInset = copy->width - inner.right;
  usable = room - bottomInset;
  return 0;
}

int GridCompose::startSource() {
  if (src.bound() && detail && cont) {
    // The grid goes on with the records of the master record it began with; when the run
    // stands on it still, its details stay as they are (with the records already counted).
    if (masterPosition >= 0 && src.run->master() && src.run->master()->counter() != masterCounter) {
      if (int rc = src.run->rememberPosition(&kept.position)) return fail(rc);
      kept.run = src.run;
      if (int rc = src.run->gotoPosition(masterPosition)) return fail(rc);
    }
    if (int rc = src.seek(cont->moves); rc == ZQE_EOF) {
      more = false;
    } else if (rc) {
      return fail(rc);
    }
  } else if (src.bound() && cont && cont->lastPosition >= 0) {
    // The report's master table goes on from the grid's last record (the split one, or the one
    // the next record follows); the composer moves it on once the band has ended.
    if (int rc = src.run->rememberPosition(&entryPosition)) return fail(rc);
    if (int rc = src.run->gotoPosition(cont->lastPosition)) return fail(rc);
    moved = true;
  } else if (src.bound() && !cont && (detail || gExhausted)) {
    const int rc = gExhausted ? ZQE_EOF : src.first();
    if (rc == 0) {
      gExhausted = false;
    } else if (rc == ZQE_EOF) {
      more = false;
      if (master->recordFlags & kFRDeleteWhenEmpty) endsAtOnce = true;
      else gExhausted = true;
    } else {
      return fail(rc);
    }
  }
  entryMoves = src.moves;
  return 0;
}

int GridCompose::fillCells() {
  std::int32_t inLine = 0, column = 1;
  LongPoint at{master->left, master->top}, line = at;
  bool firstCell = true, newLine = false;
  // A continued grid starts past the record the page before ended on, but for a record split
  // there: the source stands on it, and its summaries were taken on the page it began.
  const bool movesFirst = cont != nullptr && !split;
  while (!endsAtOnce) {
    const bool goesOn = firstCell && split;
    if ((!more || !includeAll) && count >= cells && !goesOn) break;
    if (more && (!firstCell || movesFirst)) {
      // The report's master table is remembered before the grid first moves it.
      if (!detail && entryPosition < 0)
        if (int rc = src.run->rememberPosition(&entryPosition)) return fail(rc);
      const int rc = src.next();
      if (rc == ZQE_EOF) {
        more = false;
        gExhausted = true;
        if (master->recordFlags & kFRDeleteWhenEmpty) break;
        if (newLine && includeAll) break;
      } else if (rc) {
        return fail(rc);
      } else {
        moved = true;
      }
    }
    firstCell = false;
    FormRecord* cell = nullptr;
    // An empty record, where the source has run out, has nothing to go on with.
    const int rc =
        placeRecord(master, goesOn ? split : nullptr, more || !src.bound(), usable, at.x, at.y, copy, &cell, &carry);
    if (rc == kTooBig && goesOn) {
      // What is left of the split record does not fit a page of its own either: it never will.
      return withdraw(kTooBig);
    } else if (rc == kNeverPlaced || rc == kNothingPlaced) {
      if (!src.bound()) break;
    } else if (rc == kTooBig) {
      if (across) {
        if (more && !has(copy, kFOBreakable) && !columnar && !tookBandHeight) return withdraw(kTooBig);
        if (more && moved) src.prev();
        break;
      }
      if (!columnar || placedHere == 0) {
        if (more) return withdraw(kTooBig);
        ++count;
      } else {
        if (!src.bound()) break;
        src.prev();
        if (++column > m->columns) break;
        at = {right + m->xSeparation, line.y};
        line = at;
        inLine = 0;
        continue;
      }
    } else if (rc) {
      return fail(rc);
    } else {
      right = std::max(right, cell->left + cell->width);
      bottom = std::max(bottom, cell->top + cell->height);
      // The rest of a split record was counted on the page where it began.
      if (!goesOn) ++count;
      ++placedHere;
      cell->row = 0;
      if (!last) inst->master = cell;
      else last->nextCopy = cell;
      last = cell;
    }
    if (src.bound() && more && !goesOn) src.accumulate();
    if (rc == kNeverPlaced || rc == kNothingPlaced) continue;
    // A record split at the page's end ends the filling: it goes on on the next page.
    if (carry) break;
    // The next cell.
    newLine = false;
    if (across) {
      if (++inLine == m->columns) {
        inLine = 0;
        at = {line.x, bottom + m->ySeparation};
        line = at;
        if (at.y >= usable || (!more && includeAll)) break;
        newLine = true;
      } else {
        at.x += master->width + m->xSeparation;
      }
    } else if (!columnar && ++inLine == m->rows) {
      inLine = 0;
      at = {right + m->xSeparation, line.y};
      line = at;
      if (!more && includeAll) break;
      newLine = true;
    } else {
      at.y += master->height + m->ySeparation;
    }
  }
  if (more && src.bound() && src.atEnd()) more = false;
  return 0;
}

int GridCompose::finish(UIObject* o, std::int32_t room, UIObject** out, void** outState) {
  if (!last) inst->master = nullptr;
  if (placedHere == 0) {
    if (more && has(copy, kFOFitHeight | kFOBreakable) && !has(copy, kFOPinVertical)) return withdraw(kTooBig);
    inst->master = nullptr;
  }
  if (!columnar && inst->master) {
    Fitting fit{usable, right, bottom, &count, &more, split != nullptr, &carry};
    if (fitCopies(m, inst, &src, &fit)) return withdraw(kTooBig);
    right = fit.right;
    bottom = fit.bottom;
  }
  bool skip = false;
  if (!more && !carry) {
    // Nothing goes on.
  } else if (carry || ((detail || !columnar) && (count < cells || includeAll))) {
    if (!static_cast<UIContainer*>(copy)->first) return fail(kNothingPlaced);
    if (!has(copy, kFOBreakable) && !columnar) {
      // A grid that may not break shows the split record cut: its rest is never shown.
      dropCarry(true);
      skip = true;
    } else {
      // A detail's records belong to the master record they were read for: the next page goes
      // back to it.
      if (detail && src.bound() && masterPosition < 0 && src.run->master()) {
        if (int rc = src.run->rememberPosition(&masterPosition)) return fail(rc);
        masterCounter = src.run->master()->counter();
      }
      std::int32_t lastPosition = -1;
      if (!detail)
        if (int rc = src.run->rememberPosition(&lastPosition)) return fail(rc);
      auto* next = static_cast<GridContinuation*>(std::calloc(1, sizeof(GridContinuation)));
      if (!next) return fail(kOutOfMemory);
      next->x = copy->left;
      next->count = includeAll ? 0 : count;
      next->masterPosition = masterPosition;
      next->masterCounter = masterCounter;
      next->moves = src.moves;
      next->carry = carry;
      next->lastPosition = lastPosition;
      carry = nullptr;
      *outState = next;
    }
  } else if (detail) {
    skip = true;
  }
  if (skip)
    if (int rc = RMskipClippedRecords(src.design, src.run, src.link, placedHere > 0)) return fail(rc);
  if (!static_cast<UIContainer*>(copy)->first) {
    FMmultiRecordFreeState(o, *outState);
    *outState = nullptr;
    return fail(kNothingPlaced);
  }
  inst->selectState &= ~kInstanceMark;
  if (placedHere > 0) {
    inst->extentW = right;
    inst->extentH = bottom;
    copy->height = bottom > usable ? room : bottom + bottomInset;
    const std::int32_t width = right + rightInset;
    copy->width = tookBandWidth && width > copy->width ? copy->width : width;
  }
  *out = copy;
  return 0;
}
}  // namespace lrmultipage

int FMmultiRecordCompose(UIObject* o, void* state, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* band,
                         UIObject** out, void** outState) {
  *out = nullptr;
  *outState = nullptr;
  FormMultiRecord* m = asMulti(o);
  if (!m->master) return kNoMaster;
  if (FMreportCallsOf().canInstantiate(o, band, kUnlimited) == kNeverPlaced) return kNeverPlaced;
  GridCompose grid(m, static_cast<GridContinuation*>(state));
  if (int rc = grid.makeCopy(o, room, x, y, band)) return rc;
  if (int rc = grid.startSource()) return rc;
  if (int rc = grid.fillCells()) return rc;
  return grid.finish(o, room, out, outState);
}

void FMmultiRecordFreeState(UIObject* o, void* state) {
  auto* c = static_cast<GridContinuation*>(state);
  if (!c) return;
  FormMultiRecord* m = asMulti(o);
  const bool discard = FMreportCallsOf().releaseDiscards();
  if (discard && m->master && m->master->link) {
    // The records the grid would have shown on the next pages are never shown: the rest of the
    // source is skipped from the last record placed (where the grid left it), its summaries
    // and group breaks kept. A cancelled warning leaves nothing to stop: the release goes on.
    Source src;
    findSource(m, &src);
    RMskipClippedRecords(src.design, src.run, src.link, true);
  }
  FMreportCallsOf().releaseState(m->master, c->carry, discard);
  std::free(c);
}

void* FMmultiRecordCopyState(UIObject* o, void* state) {
  if (!state) return nullptr;
  const auto* from = static_cast<const GridContinuation*>(state);
  auto* copy = static_cast<GridContinuation*>(std::malloc(sizeof(GridContinuation)));
  if (!copy) return nullptr;
  *copy = *from;
  // The duplicate keeps the count of records placed so far: the page composed from it places
  // the same cells as the one composed first.
  copy->carry = from->carry ? FMreportCallsOf().duplicateState(asMulti(o)->master, from->carry) : nullptr;
  if (from->carry && !copy->carry) {
    std::free(copy);
    return nullptr;
  }
  return copy;
}

bool FMmultiRecordHoldsData(UIObject* instance) {
  if (gFilling.empty() || gFilling.back()->instance != instance) return false;
  gFilling.back()->holdsData = true;
  return true;
}
}  // namespace layoutrt
