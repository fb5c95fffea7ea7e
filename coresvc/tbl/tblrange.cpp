// Range cursors, index switching and table rebinding.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbengine.h"
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;
using coresvc::db::SameText;

namespace {

// The kind of a table by its type, or without one by the extension of its name.
bool KindIs(TableLink* link, LPCSTR type, LPCSTR extension) {
  // A null link is of no kind, so the exported checks below answer 0 for it.
  if (!link) return false;
  // A type that is set decides alone; the name's extension counts only while tableType is empty,
  // as TLmorphTable leaves it.
  if (link->tableType[0]) return SameText(link->tableType, type);
  if (!link->tableName) return false;
  // The extension first: only a name with the kind's extension needs its alias looked up.
  LPCSTR dot = std::strrchr(link->tableName, '.');
  // A dot before the last backslash belongs to a folder: "C:\a.db\orders" has no extension and is
  // of no kind here.
  LPCSTR slash = std::strrchr(link->tableName, '\\');
  if (!dot || (slash && dot < slash) || !SameText(dot + 1, extension)) return false;
  char alias[VNM_PATH_MAX + 2];
  char rest[VNM_PATH_MAX + 2];
  // A name with the right extension can still sit on a database server, where the extension says
  // nothing about the file kind. A name that does not parse, or has no alias, goes by its
  // extension.
  return !(VNMparseDBname(link->session, link->tableName, alias, rest) && alias[0] &&
           VNMisDBserver(link->session, alias));
}

}  // namespace

SRVAPI int FMisDbase(TableLink* link) { return KindIs(link, "DBASE", "DBF") ? 1 : 0; }

SRVAPI int FMisXbase(TableLink* link) { return FMisDbase(link); }

SRVAPI int FMisVandrel(TableLink* link) { return KindIs(link, "VANDREL", "DB") ? 1 : 0; }

namespace {

// Puts one text into field n of a record buffer through the document's field putter.
int PutText(TableLink* link, BYTE* record, WORD field, LPCSTR text) {
  TLValueRecord value;
  std::memset(&value, 0, sizeof value);
  value.kind = TL_VALUE_TEXT;
  value.text = const_cast<LPSTR>(text);
  // Neither callbacks nor putField is tested here, so callers must have done that;
  // BuildRangeBuffers does so before its first put.
  return link->callbacks->putField(link, record, field, &value);
}

}  // namespace

namespace coresvc::tbl {

// Turns the link's range texts, and for a linked detail the master's values, into key record
// buffers for setRange. On success the caller owns the buffers and frees them with fastfree, but
// low and high may be the same block, to be freed once. Both null with zero fields means there is
// no range. On failure the outputs keep the null and zero set at the start.
int BuildRangeBuffers(TableLink* link, BYTE** low, BYTE** high, WORD* fields, WORD* partial, bool* none) {
  *low = *high = nullptr;
  *fields = 0;
  *partial = 0;
  if (none) *none = false;
  std::vector<LPCSTR> texts;
  if (link->rangeValues && link->rangeValuesSize) {
    const char* p = reinterpret_cast<const char*>(link->rangeValues);
    const char* end = p + link->rangeValuesSize;
    // The values are zero-terminated texts laid end to end; a last piece without its zero is
    // dropped.
    while (p < end) {
      const char* zero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
      if (!zero) break;
      texts.push_back(p);
      p = zero + 1;
    }
  }
  bool any = false;
  for (LPCSTR t : texts) any = any || t[0];
  // A detail that follows its master's record takes the master's values for its leading key
  // fields whatever its own range says.
  bool linked = (link->openState & TLS_LINKED) && link->master;
  if (!linked) {
    // Without a master, a list of only empty texts is no range at all and succeeds with null
    // buffers.
    if (!any) return 0;
    if (!link->callbacks) return TL_INTERNAL_ERROR;
    if (!link->callbacks->putField) return 0;
  }
  bool puts = any && link->callbacks && link->callbacks->putField;
  size_t n = texts.size();
  // The last two texts are the low and high bounds, those before them exact values for the leading
  // key fields. "A", "5", "9" gives one exact value "A" and the bounds "5" and "9"; a single text
  // is a low bound only.
  LPCSTR lowText = n >= 2 ? texts[n - 2] : (n == 1 ? texts[0] : "");
  LPCSTR highText = n >= 2 ? texts[n - 1] : "";
  size_t exact = n >= 2 ? n - 2 : 0;
  WORD size = link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1;
  BYTE* work = static_cast<BYTE*>(fastmalloc(size));
  if (!work) return TL_NO_MEMORY;
  if (link->cursor) Calls().initRecord(link->cursor, work);
  // Both flags are set only while values are put. Their earlier bits are kept, so that each way
  // out below restores them without disturbing the other bits.
  DWORD keptOptions = link->linkOptions & TLO_CREATED;
  DWORD keptNotify = link->notifyState & TLN_PUTTING_RANGE;
  link->linkOptions |= TLO_CREATED;
  link->notifyState |= TLN_PUTTING_RANGE;
  int r = 0;
  WORD f = 0;
  size_t linkedTexts = 0;
  if (linked) {
    bool empty = true;
    std::string key;
    r = LinkedKeyFields(link, work, &f, &empty, &key);
    if (r == 0) NoteLinkedKey(link, key);
    if (r == 0 && (empty || !puts)) {
      // No master record: a range that holds nothing; else the link's fields alone.
      link->linkOptions = (link->linkOptions & ~DWORD(TLO_CREATED)) | keptOptions;
      link->notifyState = (link->notifyState & ~DWORD(TLN_PUTTING_RANGE)) | keptNotify;
      *low = *high = work;
      *fields = f;
      if (none) *none = empty;
      return 0;
    }
    // The master has filled this many leading fields, so the exact texts at those positions are
    // passed over.
    linkedTexts = f;
  }
  // With one linked field and the texts "7", "B", "10", "20", the "7" is skipped, "B" goes into
  // the second key field and f becomes 2, so the bounds fall on the third.
  for (size_t i = linkedTexts; i < exact && r == 0; i++) {
    if (!texts[i][0]) continue;
    if (i >= 16) break;
    r = PutText(link, work, link->indexDesc.keyFields[i], texts[i]);
    if (r == 0) f++;
  }
  BYTE* lo = nullptr;
  BYTE* hi = nullptr;
  WORD p = 0;
  if (r == 0) {
    // Bounds that would fall on a field the master's record decides are left out.
    bool hasLow = lowText[0] && exact >= linkedTexts, hasHigh = highText[0] && exact >= linkedTexts;
    if (hasLow && hasHigh) {
      lo = work;
      // The copy is taken after the exact values are in, so both bounds share them and differ only
      // in the field put next.
      hi = static_cast<BYTE*>(DupBlock(work, size));
      if (!hi) r = TL_NO_MEMORY;
    } else if (hasLow) {
      lo = work;
    } else if (hasHigh) {
      hi = work;
    } else {
      // With neither bound, one buffer serves as both ends: the range is the records equal in the
      // first f fields.
      lo = hi = work;
    }
    if (r == 0 && (hasLow || hasHigh) && f < 16) {
      WORD field = link->indexDesc.keyFields[f];
      const ZqeFieldDesc* d = FMfldDesc(link, field);
      // A partial match leaves the bound field out of f and gives its length in characters
      // instead, at most units1 less one. With units1 10 and the bounds "AB" and "ABC", p is 3.
      // Other fields count as whole ones.
      if ((link->linkOptions & TLO_PARTIAL_RANGE) && d && d->type == ZQE_FLD_ALPHA) {
        size_t longer = std::max(std::strlen(lowText), std::strlen(highText));
        size_t most = d->units1 > 1 ? size_t(d->units1 - 1) : 0;
        p = WORD(std::min(longer, most));
      } else {
        f++;
        p = 0;
      }
      if (hasHigh) r = PutText(link, hi, field, highText);
      if (r == 0 && hasLow) r = PutText(link, lo, field, lowText);
      if (r && p == 0) f--;
    }
  }
  link->linkOptions = (link->linkOptions & ~DWORD(TLO_CREATED)) | keptOptions;
  link->notifyState = (link->notifyState & ~DWORD(TLN_PUTTING_RANGE)) | keptNotify;
  if (r) {
    if (hi && hi != work) fastfree(hi);
    fastfree(work);
    return r;
  }
  *low = lo;
  *high = hi;
  if (!lo && !hi) fastfree(work);
  *fields = f;
  *partial = p;
  return 0;
}

}  // namespace coresvc::tbl

// Applies the link's range to its open cursor; without a cursor it succeeds and does nothing. It
// needs indexDesc and cursorProps to be current, since the buffers are built from their key fields
// and record size.
SRVAPI int FMsetRangeCursor(TableLink* link) {
  if (!link) return TL_INVALID_TABLE;
  if (link->hasLocateCursor) CallRemoveLocate(link);
  if (!link->cursor) return 0;
  if (FMisDbase(link)) {
    WORD show = (link->linkOptions & TLO_SHOW_DELETED) ? 1 : 0;
    int r = Calls().setProp(link->cursor, ZQE_PROP_CURSOFTDEL, show);
    if (r) return r;
    // The cached property changes only once the engine has accepted the new setting.
    link->cursorProps.deletedOn = show;
  }
  // This comes before the key field test, so a link on an expression gets its range even when
  // keyFieldCount is zero.
  if ((link->openState & TLS_LINKED) && link->master && LinksOnExpression(link)) return SetExpressionRange(link);
  if (link->indexDesc.keyFieldCount == 0) return 0;
  BYTE* low = nullptr;
  BYTE* high = nullptr;
  WORD fields = 0, partial = 0;
  bool none = false;
  int r = BuildRangeBuffers(link, &low, &high, &fields, &partial, &none);
  if (r) {
    // BuildRangeBuffers may already have noted the master's key. It is forgotten whenever the
    // range was not set, so that the note does not stand for a range the cursor lacks.
    ForgetLinkedKey(link);
    return r;
  }
  // A range that holds nothing: both bounds the same key, neither inclusive.
  WORD inclusive = none ? 0 : 1;
  r = Calls().setRange(link->cursor, 0, fields, partial, low, inclusive, fields, partial, high, inclusive);
  if (r) ForgetLinkedKey(link);
  // The two pointers may be one block, so high is freed only when it differs.
  if (high && high != low) fastfree(high);
  if (low) fastfree(low);
  return r;
}

// Moves the cursor to the index described in indexDesc, which must be filled in beforehand. The
// cursor properties and index description are then read again before the range is set, because the
// range depends on both.
SRVAPI int FMswitchIndex(TableLink* link, LONG keepRecord) {
  if (!link) return TL_INVALID_TABLE;
  if (link->linkState & TLL_NO_INDEX_SWITCH) return 0;
  if (!link->cursor) return 0;
  const ZqeIndexDesc& d = link->indexDesc;
  int r = Calls().switchToIndex(link->cursor, d.name, d.tagName, d.indexId, keepRecord ? 1 : 0);
  // If the switch fails while keeping the current record, it is tried once more without keeping
  // it.
  if (r && keepRecord) r = Calls().switchToIndex(link->cursor, d.name, d.tagName, d.indexId, 0);
  if (r == 0) {
    if (!keepRecord) FMmarkTableAndDependents(link, TLR_BOF, TLR_CURRENT);
    r = Calls().cursorProps(link->cursor, &link->cursorProps);
  }
  if (r == 0) r = FMgetIndexInfo(link);
  if (r == 0) {
    r = FMsetRangeCursor(link);
    // Result 10756 from the range does not hold back the filter; it is still returned unless the
    // filter reports an error of its own.
    if ((r == 0 || r == 10756) && link->filter) {
      int f = FLswitchFilterStruct(link, link->filter);
      if (f) r = f;
    }
  }
  // Done here too because a failed switch never reaches FMsetRangeCursor, which removes the locate
  // cursor itself.
  if (link->hasLocateCursor) CallRemoveLocate(link);
  return r;
}

// Gives the link another table name and drops what was learned from the old table. It does not
// open the new table itself.
SRVAPI int TLmorphTable(TableLink* link, LPCSTR newName) {
  if (!link || !newName) return TL_INTERNAL_ERROR;
  char name[VNM_PATH_MAX + 2];
  char alias[VNM_PATH_MAX + 2];
  char rest[VNM_PATH_MAX + 2];
  VNMdecomposeAlias(newName, alias, rest);
  // A drive or a leading backslash makes the name absolute. Only a name with neither that nor an
  // alias is combined with the project's, and it is used as given if that fails.
  bool absolute = (newName[0] && newName[1] == ':') || newName[0] == '\\';
  if (alias[0] || absolute) {
    coresvc::db::CopyText(name, newName, TL_NAME_MAX);
  } else if (VNMcombineAlias(VNMprojectString(), newName, name) != 0) {
    coresvc::db::CopyText(name, newName, TL_NAME_MAX);
  }
  // Both names are expanded before they are compared, so different spellings of one table match.
  // This must run before tableName is replaced below.
  if (link->owner) {
    char mine[VNM_PATH_MAX + 2] = "";
    char theirs[VNM_PATH_MAX + 2] = "";
    char copy[VNM_PATH_MAX + 2];
    coresvc::db::CopyText(copy, name, VNM_PATH_MAX);
    if (FMfullTableNameWithAlias(link, mine, 0) == 0 && VNMfullPathname(link->session, copy, theirs) == 0 &&
        SameText(mine, theirs))
      OwnerSetState(link, TLF_REBOUND_SELF);
  }
  // The copy is made before anything is freed, so running out of memory leaves the old name and
  // descriptions in place.
  LPSTR copy = DupText(name);
  if (!copy) return TL_NO_MEMORY;
  FreeText(link->tableName);
  link->tableName = copy;
  FreeText(link->fullName);
  if (link->fieldDescs) fastfree(link->fieldDescs);
  link->fieldDescs = nullptr;
  FreeFieldNameIndex(link);
  if (link->recordBuffer) fastfree(link->recordBuffer);
  link->recordBuffer = nullptr;
  // With the type cleared, KindIs judges the link by its new extension.
  link->tableType[0] = 0;
  link->openState &= ~DWORD(TLS_STRUCTURE);
  LPCSTR dot = std::strrchr(name, '.');
  LPCSTR slash = std::strrchr(name, '\\');
  LPCSTR ext = (dot && (!slash || dot > slash)) ? dot + 1 : "";
  // The two query kinds exclude each other; any other extension clears both along with their file
  // names.
  if (SameText(ext, "qbe")) {
    link->linkOptions = (link->linkOptions | TLO_QBE) & ~DWORD(TLO_SQL);
    FreeText(link->sqlFileName);
  } else if (SameText(ext, "sql")) {
    link->linkOptions = (link->linkOptions | TLO_SQL) & ~DWORD(TLO_QBE);
    FreeText(link->queryFileName);
  } else {
    link->linkOptions &= ~DWORD(TLO_QUERY_KINDS);
    FreeText(link->sqlFileName);
    FreeText(link->queryFileName);
  }
  link->openState &= ~DWORD(0x0011);
  link->linkState &= ~DWORD(TLL_PURE_SERVER);
  // A dBASE table's index file follows the table's name, without folder or alias:
  // "C:\data\ORDERS.DBF" gives "ORDERS.MDX".
  if (SameText(ext, "dbf") && link->indexDesc.name[0]) {
    LPCSTR file = name;
    for (LPCSTR q = name; *q; q++)
      if (*q == '\\' || *q == ':') file = q + 1;
    char index[VNM_PATH_MAX + 2];
    coresvc::db::CopyText(index, file, VNM_PATH_MAX);
    if (LPSTR d = std::strrchr(index, '.')) *d = 0;
    std::strcat(index, ".MDX");
    coresvc::db::CopyText(link->indexDesc.name, index, sizeof link->indexDesc.name - 1);
  }
  return 0;
}

// Lets the user pick a table and rebinds the link to it. It returns 1 only when the rebinding
// succeeded; cancelling and failing both give 0, the latter with its error logged if there is an
// application record.
SRVAPI int FMgetNewTableDlg(TableLink* link) {
  if (!link) return 0;
  HWND window = LinkWindow(link);
  // Tables and queries for a root link; a detail is linked on fields, so only tables.
  bool root = !link->master;
  FSINFO* fs = FScreateFSinfo(window, 18, root ? 2 : 1, 0, 0);
  if (!fs) return 0;
  fs->types[0] = 1;
  if (root) fs->types[1] = 2;
  fs->curKind = 1;
  HWND desktop = link->session ? link->session->desktop : nullptr;
  // Only a desktop that was enabled is disabled and enabled again, so one already disabled stays
  // that way.
  bool enabled = desktop && IsWindowEnabled(desktop);
  if (enabled) EnableWindow(desktop, FALSE);
  int chosen = FSfileSelect(window, fs);
  if (enabled) EnableWindow(desktop, TRUE);
  int result = 0;
  if (chosen) {
    fs->fileName[FS_NAME_MAX - 1] = 0;
    int r = TLmorphTable(link, fs->fileName);
    if (r) {
      if (APInfo* app = AppGetInfo()) {
        OpenErrorStack(app);
        LogErrorStack(app, DWORD(r), 1);
        CloseErrorStack(app);
      }
    } else {
      result = 1;
    }
  }
  FSdestroyFSinfo(fs);
  return result;
}
