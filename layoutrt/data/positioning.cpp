// Positioning a running form's table links: the cursor and the current copy of the set a link
// shows move together, the other links of the data model are realigned, and the objects are told.
#include "dataint.h"
#include "internal.h"
#include "layoutrt/runcodes.h"
#include "designwindowcalls.h"
#include "fieldcalls.h"

namespace layoutrt {
namespace {

constexpr int kNoticeMoved = 24, kNoticeScrolled = 25, kActionRefreshOutside = 3112;

// The Part's engine answers a short relative move without an error; ours names the end.
bool endCode(int r) { return r == 0 || r == ZQE_BOF || r == ZQE_EOF; }

}  // namespace

int FDMinReadAhead(TableLink* link, LONG delta) {
  FDMlinkRun& run = linkRun(link);
  if (run.setSize <= 1 || run.copy < 0) return 0;
  const LONG target = run.copy + delta;
  if (target < 0 || target >= run.setSize) return 0;
  LONG highest = run.copy > run.savedCopy ? run.copy : run.savedCopy;
  return target <= highest ? 1 : 0;
}

int FDMseekCopy(TableLink* link, LONG copy, int* moved) {
  if (moved) *moved = 0;
  FDMlinkRun& run = linkRun(link);
  if (run.editState & kEditRefreshMark) {
    run.editState &= ~kEditRefreshMark;
    FDMenterRefresh(link);
  }
  if (run.copy < 0) {
    if (isOneToOne(link)) {
      FMmoveBOF(link);
    } else if (has(link, kRecEdit) && recordHeldHere(link)) {
      run.copy = run.savedCopy;
    } else if (link->detailBookmark && fmEngine().setToBookMark(link->cursor, link->detailBookmark) == 0) {
      run.copy = run.savedCopy;
      link->recordState &= ~(kRecBof | kRecNew);
      LONG stay = 0;
      FMmoveRecord(link, 0, &stay);
    } else {
      FMmoveBOF(link);
    }
  }
  const LONG delta = copy - (run.copy < 0 ? 0 : run.copy);
  if (delta == 0 && (has(link, kRecOn) || has(link, kRecEof))) return 0;
  const int inReadAhead = FDMinReadAhead(link, delta);
  LONG went = 0;
  int r = FMmoveRecord(link, delta, &went);
  if (has(link, kRecNew) && went == 0 && r == ZQE_EOF) return 0;
  if (delta && went && moved) *moved = 1;
  if ((went < 0 ? -went : went) < (delta < 0 ? -delta : delta)) {
    const FDMrunFields* d = documentRun(link->owner);
    if (inReadAhead && !(run.runState & kRunGuard) && !(d && (d->runFlags & kFDMUpdating)))
      FDMforceRefresh(link->owner, link, 1, 0, 0);
    if (endCode(r)) r = kFDMPastEnd;
  }
  run.copy = copy;
  return r;
}

int FDMmoveToCopy(UIManager* document, TableLink* link, LONG copy, DWORD flags) {
  if (!link) return 0;
  if ((flags & kPosCopy) && link->master) {
    const LONG masterCopy = isOneToOne(link) ? copy : linkRun(link->master).savedCopy;
    if (int r = FDMmoveToCopy(document, link->master, masterCopy, kPosCopy)) return r;
  }
  FDMlinkRun& run = linkRun(link);
  if (isOneToOne(link)) copy = 0;
  if (copy == -1) copy = run.savedCopy;
  if (flags & (kPosFirst | kPosLast | kPosBeforeFirst | kPosAfterLast)) return 0;
  if (has(link, kRecOn) && !has(link, kRecBof) && !has(link, kRecNew) && run.copy == copy) return 0;
  int moved = 0;
  const int r = FDMseekCopy(link, copy, &moved);
  if ((flags & kPosNotify) && moved) FDMnotifyMove(document, link, 0, 0);
  return r;
}

int FDMrecordObjectRefresh(UIManager* document, TableLink* link, int outside) {
  FormMgr* f = FMrecord(document);
  if (!f || !link) return 0;
  FDMlinkRun& run = linkRun(link);
  if (run.runState & kRunGuard) return 0;
  int r = 0;
  if (outside) {
    // Another user changed the table: the object that shows the link refreshes it
    // (DataRefreshOutside), guarded against a refresh it causes meanwhile.
    link->openState &= ~DWORD(TLS_STRUCTURE_PENDING);
    link->recordCount = -1;
    link->seqNo = -1;
    run.runState |= kRunGuard;
    r = FDMdataModelAction(nullptr, link, kActionRefreshOutside);
    run.runState &= ~kRunGuard;
  } else {
    // A record being edited keeps its changes.
    if (FMfindEditedLink(f->dataModel)) return 0;
    link->openState &= ~DWORD(TLS_RECORDS_PENDING);
    link->recordCount = -1;
    link->seqNo = -1;
    FDMmarkRefresh(f->dataModel);
    link->recordState &= ~kRecOn;
    r = FMrefreshDependants(f, link, 1, 0, 0);
    FDMexitRefresh(f->dataModel);
  }
  if (UIObject* focused = FMdesignWindowCallsOf().focusField(document)) FMfieldCallsOf().makeRecordCurrent(focused, 0);
  FDMupdateRecordStatus(document, nullptr);
  return r;
}

void FDMmarkRefresh(TableLink* link) {
  for (; link; link = link->next) {
    if (!has(link, kRecRefresh)) linkRun(link).editState |= kEditRefreshMark;
    FDMmarkRefresh(link->firstOneToOne);
    FDMmarkRefresh(link->firstOneToMany);
  }
}

void FDMnotifyMove(UIManager* document, TableLink* link, LONG moved, DWORD flags) {
  FOnotice n{};
  n.link = link;
  n.value = std::uint32_t(moved);
  n.code = (flags & kPosScrolled) ? kNoticeScrolled : kNoticeMoved;
  FMnotify(document, &n);
}

void FDMrealignLinks(UIManager* document, TableLink* link, TableLink* moved, DWORD flags) {
  for (; link; link = link->next) {
    FDMlinkRun& run = linkRun(link);
    TableLink* top = link->master ? tupleTop(link->master) : nullptr;
    if (top && (link->linkOptions & TLO_ONE_TO_MANY) && run.masterRecord != -1 &&
        run.masterRecord != linkRun(top).copy)
      continue;
    if (link != moved) {
      FDMmoveToCopy(document, link, has(link, kRecBof) ? 0 : run.savedCopy, 0);
      if (flags & (kPosRange | kPosCurrent)) FMsetRefreshRange(link, 0);
      if (flags & kPosCurrent) FDMmakeCurrent(link);
    }
    FDMrealignLinks(document, link->firstOneToOne, moved, flags);
    FDMrealignLinks(document, link->firstOneToMany, moved, flags);
  }
}

}  // namespace layoutrt

using namespace layoutrt;

int FDMpositionLink(UIManager* document, UIObject* object, TableLink* link, std::int32_t copy, std::int32_t delta,
                    std::uint32_t flags) {
  (void)object;
  if (!link) return 0;
  FDMlinkRun& run = linkRun(link);
  int r = 0;
  if (flags & kPosCopy) r = FDMmoveToCopy(document, link, copy, flags);
  if (r == 0) {
    if (flags & kPosBeforeFirst) {
      r = FMmoveBOF(link);
      flags |= kPosScrolled;
    } else if (flags & kPosFirst) {
      r = FMfirstRecord(link);
      flags |= kPosScrolled;
      run.copy = 0;
    } else if (flags & kPosAfterLast) {
      r = FMmoveEOF(link);
      flags |= kPosScrolled;
      if (copy != -1) run.copy = std::int16_t(copy);
    } else if (flags & kPosLast) {
      r = FMlastRecord(link);
      flags |= kPosScrolled;
      if (copy != -1) run.copy = std::int16_t(copy);
    } else if (flags & kPosDelta) {
      const int inReadAhead = FDMinReadAhead(link, delta);
      const LONG old = run.copy < 0 ? 0 : run.copy;
      const bool wasAfterLast = has(link, kRecEof);
      LONG went = 0;
      r = FMmoveRecord(link, delta, &went);
      if ((went < 0 ? -went : went) < (delta < 0 ? -delta : delta)) {
        if (inReadAhead && !(run.runState & kRunGuard)) FDMforceRefresh(link->owner, link, 1, 0, 0);
        if (endCode(r)) r = kFDMPastEnd;
        flags |= kPosInSet;
      } else if (r == ZQE_EOF && went == delta) {
        // The insertion row after the last record: a write there appends.
        r = 0;
      }
      const LONG now = old + went;
      if (now < 0 || now >= run.setSize) {
        flags |= kPosScrolled;
        run.copy = old;
      } else if (went == 0) {
        if (run.setSize < 2 && delta > 0 && wasAfterLast != has(link, kRecEof)) flags |= kPosScrolled;
      } else {
        run.copy = now;
        flags |= kPosInSet;
      }
    }
  }
  if ((r == 0 || r == kFDMPastEnd) && (flags & (kPosRange | kPosCurrent))) {
    if (flags & kPosValidate) FMvalidateRefreshRange(link, 0);
    FMsetRefreshRange(link, 0);
    if (flags & kPosCurrent) FDMmakeCurrent(link);
  }
  if (r == 0 && link->master == nullptr) run.savedCopy = run.copy < 0 ? 0 : run.copy;
  if ((flags & kPosNotify) && (flags & (kPosInSet | kPosScrolled))) FDMnotifyMove(document, link, delta, flags);
  if (flags & kPosRealign) FDMrealignLinks(document, FMrecord(document)->dataModel, link, flags & (kPosRange | kPosCurrent));
  return r;
}
