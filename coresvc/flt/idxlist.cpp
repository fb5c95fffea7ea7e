// Index lists and index display names.
#include "idxlist.h"

#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"

namespace {

// Turns index descriptors into display texts and collects the indexes of a table link into a list.
// The text serves as identity: MTDsameIndex and MTDgetIndex compare formatted names, and
// MTDfillKeyControl shows the same names. DisplayName picks the dBASE or the native formatter by
// the link, and both formatters share the helpers for attributes and bounded writing.
// MTDbuildIndexList opens the table when it has no cursor, reads the descriptors through the
// engine calls and closes what it opened itself. An all-zero descriptor stands for "no index"
// throughout.
enum : UINT {
  kStrPrimary = 26016,
  kStrUnique = 26017,
  kStrDescending = 26018,
  kStrCaseSensitive = 26019,
  kStrNoIndex = 26020,
};

bool IsXbase(TableLink* link) {
  if (!link) return false;
  return FMisXbase(link) != 0;
}

// Looks at the raw bytes, padding included, so a descriptor counts as "no index" only when the
// whole structure was cleared, not just its fields.
bool AllZero(const ZqeIndexDesc* d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(d);
  for (size_t i = 0; i < sizeof *d; i++)
    if (b[i]) return false;
  return true;
}

// Descriptor fields have a fixed width and may be full without a terminator, so the scan stops at
// max.
std::string Field(const char* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) n++;
  return std::string(text, n);
}

// Adds the attributes: " (", the items separated by ", ", ")"; each part only when it fits.
void Attributes(std::string& s, const ZqeIndexDesc* d, bool withPrimary, size_t size) {
  // The extra 1 keeps room for the terminating zero.
  auto fits = [&](const std::string& part) { return s.size() + part.size() + 1 <= size; };
  if (!fits(" (")) return;
  s += " (";
  bool any = false;
  auto item = [&](UINT id) {
    std::string part = (any ? ", " : "") + coresvc::flt::Text(id);
    if (!fits(part)) return;
    s += part;
    // Set only after an item went in, so a skipped item leaves no stray ", " before the next one.
    any = true;
  };
  // Primary takes the place of unique; an index with both flags shows just the first.
  if (withPrimary && d->primary)
    item(kStrPrimary);
  else if (d->unique)
    item(kStrUnique);
  if (d->descending) item(kStrDescending);
  if (!d->caseInsensitive) item(kStrCaseSensitive);
  if (size >= s.size() + 2) s += ")";
}

void Write(const std::string& s, char* out, unsigned size) {
  if (!out || !size) return;
  // Cuts a long text to leave room for the zero: with size 10, nine characters stay whole and
  // twelve are cut to nine.
  size_t n = s.size() < size ? s.size() : size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// The file-name part of an index name: after the last backslash or colon.
std::string FilePart(const char* name) {
  std::string s = Field(name, 260);
  // "C:\data\cust.mdx" gives "cust.mdx" and "A:cust.ndx" gives "cust.ndx"; a name without either
  // character is returned whole.
  size_t at = s.find_last_of("\\:");
  return at == std::string::npos ? s : s.substr(at + 1);
}

std::string OemToAnsi(const std::string& oem) {
  std::string out(oem.size() + 1, '\0');
  OemToCharA(oem.c_str(), out.data());
  return std::string(out.c_str());
}

std::string DisplayName(TableLink* link, const ZqeIndexDesc* d) {
  char buffer[300];
  // A null link counts as not dBASE and takes the native scheme.
  if (IsXbase(link))
    MTDformatXbaseIndexName(link, d, buffer, sizeof buffer);
  else
    MTDformatIndexName(link, d, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

SRVAPI void MTDformatIndexName(TableLink* link, const ZqeIndexDesc* d, char* out, unsigned size) {
  if (!out || !size) return;
  if (!d || AllZero(d)) return Write(coresvc::flt::Text(kStrNoIndex), out, size);
  std::string s = d->primary ? "*" : "";
  std::string name = Field(d->name, sizeof d->name);
  // An unnamed index is named after its key fields: fields 2 and 3 called Order and Line give
  // "Order-Line".
  if (name.empty() && link && link->fieldDescs) {
    for (WORD k = 0; k < d->keyFieldCount && k < 16; k++) {
      WORD f = d->keyFields[k];
      // Field numbers count from 1 while fieldDescs counts from 0; a number out of range ends the
      // name at the fields gathered so far.
      if (f < 1 || f > link->cursorProps.fields) break;
      std::string part = (k ? "-" : "") + Field(link->fieldDescs[f - 1].name, 32);
      if (s.size() + name.size() + part.size() + 1 > size) break;
      name += part;
    }
  }
  s = coresvc::flt::ToAnsi(link ? link->languageDriver : 0, s + name);
  if (s.empty()) s = coresvc::flt::Text(kStrNoIndex);
  // A plain case-insensitive index has no attribute to show; without this test it would read " ()"
  // after its name.
  if (!(d->caseInsensitive && !d->primary && !d->unique && !d->descending)) Attributes(s, d, true, size);
  Write(s, out, size);
}

SRVAPI void MTDformatXbaseIndexName(TableLink* link, const ZqeIndexDesc* d, char* out, unsigned size) {
  if (!out || !size) return;
  if (!d || AllZero(d)) return Write(coresvc::flt::Text(kStrNoIndex), out, size);
  std::string s;
  std::string tag = Field(d->tagName, sizeof d->tagName);
  if (!tag.empty()) {
    if (tag.size() > size) tag.resize(size);
    s = coresvc::flt::ToAnsi(link ? link->languageDriver : 0, tag);
    // The file name is added for an index that is not maintained. It is converted from the OEM
    // character set, while the tag goes through the link's language driver.
    if (!d->maintained) {
      std::string file = " (" + OemToAnsi(FilePart(d->name)) + ")";
      if (s.size() + file.size() + 1 <= size) s += file;
    }
  } else {
    s = OemToAnsi(FilePart(d->name));
  }
  if (s.empty()) s = coresvc::flt::Text(kStrNoIndex);
  if (!(d->caseInsensitive && !d->unique && !d->descending)) Attributes(s, d, true, size);
  Write(s, out, size);
}

SRVAPI LONG MTDsameIndex(TableLink* link, const ZqeIndexDesc* a, const ZqeIndexDesc* b) {
  if (!a && !b) return 1;
  // Compares texts, not descriptors: a null and an all-zero descriptor are the same index here.
  return DisplayName(link, a) == DisplayName(link, b) ? 1 : 0;
}

SRVAPI LONG MTDgetIndex(IndexList* list, const char* name) {
  if (!list || !name) return -1;
  for (DWORD i = 0; i < list->count && i < IDXLIST_MAX; i++)
    if (DisplayName(list->link, &list->entries[i]) == name) return LONG(i);
  return -1;
}

SRVAPI LRESULT MTDfillKeyControl(HWND listBox, IndexList* list, unsigned options) {
  if (!listBox || !list) return LB_ERR;
  // Not built: the hierarchical list box of the dialogs; the standard list-box messages
  // fill it.
  SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
  bool skip = (options & MTD_SKIP_EXPRESSION) && IsXbase(list->link);
  LONG select = -1, row = 0;
  for (DWORD i = 0; i < list->count && i < IDXLIST_MAX; i++) {
    const ZqeIndexDesc* d = &list->entries[i];
    if (skip && d->expIdx) continue;
    std::string name = DisplayName(list->link, d);
    SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Rows are counted apart from entries because skipped ones take no row: if entry 1 is skipped,
    // current entry 2 selects row 1. This holds for a list box that does not sort.
    if (LONG(i) == list->current) select = row;
    row++;
  }
  // A select of -1 clears the selection, and the list box then answers LB_ERR although nothing
  // failed.
  return SendMessageA(listBox, LB_SETCURSEL, WPARAM(select), 0);
}

SRVAPI WORD MTDbuildIndexList(TableLink* link, IndexList** out) {
  if (out) *out = nullptr;
  if (!link || !out) return SRVERR_INTERNAL_ERROR;
  bool opened = false;
  if (!link->cursor) {
    int r = FMopenTable(link, 0);
    if (r) return WORD(r);
    opened = true;
  }
  // A cursor that the caller had already opened stays open; only the one opened above is closed.
  auto close = [&]() {
    if (opened) FMcloseTable(link);
  };
  bool xbase = IsXbase(link);
  // dBASE tables get the extra "no index" entry in any case, a pure server table only when its
  // current index has neither id nor name.
  bool noIndexEntry =
      xbase || ((link->linkState & TLL_PURE_SERVER) && link->indexDesc.indexId == 0 && !link->indexDesc.name[0]);
  DWORD n = DWORD(link->cursorProps.indexes) + (noIndexEntry ? 1 : 0);
  // The extra entry counts too: 71 indexes and "no index" just fit, 72 and "no index" are refused.
  if (n > IDXLIST_MAX) {
    close();
    return FLTERR_TOO_MANY_INDEXES;
  }
  IndexList* list = static_cast<IndexList*>(fastmalloc(sizeof(IndexList)));
  if (!list) {
    close();
    return SRVERR_OUT_OF_MEMORY;
  }
  std::memset(list, 0, sizeof *list);
  list->current = -1;
  list->link = link;
  coresvc::tbl::TableCalls& e = coresvc::tbl::Calls();
  WORD error = 0;
  auto keep = [&](const ZqeIndexDesc& d) {
    // A descriptor with a zero among its key field numbers is left out of the list.
    for (WORD k = 0; k < d.keyFieldCount && k < 16; k++)
      if (d.keyFields[k] == 0) return;
    if (list->count >= IDXLIST_MAX) return;
    list->entries[list->count] = d;
    const ZqeIndexDesc& cur = link->indexDesc;
    // The first entry that agrees with the link in name, tag and direction becomes current. Names
    // compare without case, and the direction flags are reduced to true or false, since two
    // nonzero values may differ.
    if (list->current < 0 && lstrcmpiA(Field(d.name, 261).c_str(), Field(cur.name, 261).c_str()) == 0 &&
        lstrcmpiA(Field(d.tagName, 32).c_str(), Field(cur.tagName, 32).c_str()) == 0 &&
        (d.descending != 0) == (cur.descending != 0))
      list->current = LONG(list->count);
    list->count++;
  };
  if (noIndexEntry) {
    // The memset above already made entry 0 all zero, so raising the count is enough.
    list->count = 1;  // the all-zero entry
    if (AllZero(&link->indexDesc)) list->current = 0;
  }
  // Taken when the open succeeded but left no cursor: the indexes are then listed by table name
  // instead.
  if (!link->cursor && !xbase) {
    hZqeCur indexes = 0;
    const char* name = link->fullName ? link->fullName : link->tableName;
    error = e.openIndexList(link->database, name ? name : "", link->tableType, &indexes);
    if (!error) {
      ZqeIndexDesc d;
      while (e.nextRecord(indexes, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK) keep(d);
      e.closeCursor(&indexes);
    }
  } else if (link->cursor) {
    for (DWORD i = noIndexEntry ? 1 : 0; i < n && !error; i++) {
      ZqeIndexDesc d;
      std::memset(&d, 0, sizeof d);
      // The engine is asked for indexes from 1 up. With three indexes, i runs 1 to 3 when entry 0
      // is "no index" and is passed as it is; otherwise it runs 0 to 2 and goes up by one.
      error = e.indexDesc(link->cursor, WORD(noIndexEntry ? i : i + 1), &d);
      if (!error) keep(d);
    }
  }
  // Comes before the error test so that both ways out close the table.
  close();
  if (error) {
    fastfree(list);
    return error;
  }
  *out = list;
  return 0;
}
