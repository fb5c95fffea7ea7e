// Data-model resynchronisation: a form's table link brought onto the record of another cursor
// over the same table (a script's, a table view's, a search's), its dependants following, the
// objects told by DataArriveRecord; positioning by a fraction of the table (the scroll thumb);
// the table link that governs an object.
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "internal.h"
#include "layoutrt/data.h"

namespace layoutrt {
namespace lrresync {

constexpr int kNotEquivalent = 33846, kIndexAccepted[] = {10756, 10757, 10766};
constexpr DWORD kTakeFilter = 0x01, kTakeRange = 0x02, kKeepRecord = 0x04, kReapply = 0x10, kKeepOnFailure = 0x20;
constexpr DWORD kPlacedBeforeFirst = 0x0400;
constexpr std::uint32_t kShowAfterResync = 33543, kShowAtBeginning = 33551, kShowAtEnd = 33559;
constexpr std::uint32_t kNoticeIndexChanged = 40, kNoticeLinkOfObject = 3;

bool indexAnswerAccepted(int r) {
  if (r == 0) return true;
  for (int a : kIndexAccepted)
    if (r == a) return true;
  return false;
}

}  // namespace lrresync
}  // namespace layoutrt

using namespace layoutrt;

int FMsameTableStructure(TableLink* a, TableLink* b) {
  if (!a || !b || !a->fieldDescs || !b->fieldDescs) return 0;
  const ZqeCursorProps &p = a->cursorProps, &q = b->cursorProps;
  if (p.recSize != q.recSize || p.recBufSize != q.recBufSize || p.fields != q.fields) return 0;
  if (lstrcmpiA(p.tableType, q.tableType) != 0) return 0;
  for (WORD i = 0; i < p.fields; ++i) {
    const ZqeFieldDesc &x = a->fieldDescs[i], &y = b->fieldDescs[i];
    if (x.type != y.type || lstrcmpiA(x.name, y.name) != 0) return 0;
    // Numbers of other subtypes (money) still hold the same values.
    if (x.subType != y.subType && x.type != 6 && x.type != 7) return 0;
  }
  return 1;
}

int FMresynchDataModel(UIObject* object, TableLink* link, TableLink* source, std::uint32_t options) {
  if (!link || !source) return kFDMInvalidTable;
  if (link->recordState & kRecRefresh) return kFDMInRefresh;
  FormMgr* f = link->owner;
  UIManager* document = f ? documentOf(f) : nullptr;
  if (!document) return kFDMInvalidTable;
  if (!link->cursor)
    if (const int r = FMopenAllTables(document)) return r;
  if (!source->cursor || !link->cursor) return kFDMInvalidTable;
  const int at = fmEngine().getRecord(source->cursor, 0, nullptr, nullptr);
  const bool atBeginning = at == ZQE_BOF, atEnd = at == ZQE_EOF;
  if (!FMsameTableStructure(link, source)) return lrresync::kNotEquivalent;
  if (const int r = FDMcommitObjectRecord(document, link, 1, nullptr)) return r;
  // A detail keeps its own filter and range.
  if (link->master) options &= ~(lrresync::kTakeFilter | lrresync::kTakeRange);
  // Not built: finding the record among the rows of a repeated record region and moving the
  // focus there (the record containers).
  bool touched = false;
  if (options & (lrresync::kTakeFilter | lrresync::kTakeRange | lrresync::kReapply)) {
    touched = true;
    FLinitTableVtable(link);
    if (options & (lrresync::kTakeFilter | lrresync::kTakeRange))
      FMinheritFilter(link, source, (options & lrresync::kTakeFilter) ? 1 : 0,
                      (options & lrresync::kTakeRange) ? 1 : 0);
    const int r = FMswitchIndex(link, (options & lrresync::kKeepRecord) ? 1 : 0);
    if (!lrresync::indexAnswerAccepted(r)) return r;
    FMnewCurProps(link);
  }
  BYTE* mark = (options & lrresync::kKeepOnFailure) && !atBeginning && !atEnd ? FMbookMark(link) : nullptr;
  int r = atBeginning ? fmEngine().setToBegin(link->cursor)
          : atEnd     ? fmEngine().setToEnd(link->cursor)
                      : fmEngine().setToCursor(link->cursor, source->cursor);
  if (atBeginning)
    link->recordState |= lrresync::kPlacedBeforeFirst;
  else
    link->recordState &= ~lrresync::kPlacedBeforeFirst;
  if (r == 0) {
    const int reread = mark ? fmEngine().getRecord(link->cursor, 0, link->recordBuffer, nullptr) : 0;
    if (mark && reread != 0 && reread != ZQE_BOF && reread != ZQE_EOF) {
      // The record could not be read: back where the link stood.
      fmEngine().setToBookMark(link->cursor, mark);
      FMmarkDependents(link, TLR_BOF, TLR_CURRENT);
      FMnewDependentDetails(f, link, link, 0);
      r = reread;
    } else {
      FMmarkTableAndDependents(link, 0, 0x4001);
      FMnewDependentDetails(f, link, link, 0);
      link->windowRow = atEnd ? (link->windowSize > 0 ? link->windowSize - 1 : 0) : 0;
      FMresynchRecord(link, 0);
      const int shown = FDMpositionLink(document, object, link, -1, 0,
                                        atBeginning ? lrresync::kShowAtBeginning
                                        : atEnd     ? lrresync::kShowAtEnd
                                                    : lrresync::kShowAfterResync);
      if (options & lrresync::kKeepOnFailure) r = shown;
    }
  }
  if (touched) {
    FOnotice n{};
    n.code = lrresync::kNoticeIndexChanged;
    n.link = link;
    FMnotify(document, &n);
  }
  if (r == 0) FDMarriveRecord(object, link);
  if (r) FMlogError(document, r, 1);
  if (mark) fastfree(mark);
  // A move that keeps its way back reports that it ended before the first or after the last
  // record, so that its caller can tell an end of the table from a record reached.
  if (r == 0 && (options & lrresync::kKeepOnFailure) && (atBeginning || atEnd)) r = atBeginning ? ZQE_BOF : ZQE_EOF;
  return r;
}

TableLink* FMgetObjectTable(UIObject* object) {
  for (UIObject* o = object; o; o = o->container) {
    if (o->objectFlags & kUIOManager) {
      FormMgr* f = FMrecord(static_cast<UIManager*>(o));
      return f ? f->dataModel : nullptr;
    }
    if (!DescendedFrom(o, kFMTypeFormObj)) continue;
    FOnotice n{};
    n.code = lrresync::kNoticeLinkOfObject;
    n.object = o;
    FOnotify(o, &n);
    if (n.link) return n.link;
    if (o->container == o) break;
  }
  return nullptr;
}

int FMnewIndex(UIManager* document) {
  FormMgr* f = FMrecord(document);
  TableLink* root = f ? f->dataModel : nullptr;
  if (!root) return kFDMInvalidTable;
  TableLink* governing = f->activeObject ? FMgetObjectTable(f->activeObject) : nullptr;
  if (const int r = FDMcommitObjectRecord(document, governing ? governing : root, 1, nullptr)) return r;
  if (const int r = FLinitTableVtable(root)) return r;
  // The answers of an index switch that keep the record where it can are accepted, as a
  // resynchronisation accepts them.
  int r = FMswitchIndex(root, 1);
  if (!lrresync::indexAnswerAccepted(r)) return r;
  if ((r = FMnewCurProps(root)) != 0) return r;
  r = FMsetRangeCursor(root);
  if (!lrresync::indexAnswerAccepted(r)) return r;
  // The cursor kept its record; the buffer is read again under the new layout.
  FMresynchRecord(root, 1);
  FOnotice n{};
  n.code = lrresync::kNoticeIndexChanged;
  n.link = root;
  FMnotify(document, &n);
  return 0;
}

int FMresynchToPosition(UIObject* object, TableLink* source, std::uint32_t options) {
  TableLink* link = FMgetObjectTable(object);
  return link ? FMresynchDataModel(object, link, source, options) : kFDMInvalidTable;
}

int FMresynchToFraction(UIObject* object, TableLink* link, std::int32_t position) {
  if (position > 1024) position = 1024;
  if (position <= 0) position = 0;
  TableLink* clone = link ? FMcreateClonedCursor(link, 266) : nullptr;
  if (!clone) return 0;
  const LONG count = FMnumberRecords(link);
  const std::uint32_t target = std::uint32_t((std::uint64_t(std::uint32_t(count)) * std::uint32_t(position)) >> 10);
  if (target <= 1)
    FMmoveBOF(clone);
  else if (LONG(target) >= count)
    FMmoveEOF(clone);
  else
    FMmoveSeqNo(clone, LONG(target));
  const int r = FMresynchToPosition(object, clone, 0);
  FMdeleteClonedCursor(clone);
  return r;
}
