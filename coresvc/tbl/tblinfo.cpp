// Table and field information: the structure of a link's table read from the engine
// (cursor properties, field descriptors, validity checks, the current index, the language
// driver), and the questions about fields that forms, table views and scripts ask.
#include <cstring>
#include <string>
#include <vector>

#include "dbengine.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"

using namespace coresvc::tbl;
using coresvc::db::CopyText;
using coresvc::db::SameText;

// FMgetTableLD sets this bit once it has read the driver's kind, and FMfreeTableLD clears it, so a
// change of driver has the flag worked out anew.
#define TLR_LD_KNOWN 0x10000  // recordState: the ANSI-names flag was taken from the driver

namespace coresvc::tbl {

// Call this when the field descriptors are replaced: FMfieldNumber rebuilds the index once the
// pointer is null, and otherwise goes on searching the names it holds.
void FreeFieldNameIndex(TableLink* link) {
  if (link && link->fieldNameIndex) fastfree(link->fieldNameIndex);
  if (link) link->fieldNameIndex = nullptr;
}

}  // namespace coresvc::tbl

namespace {

bool IsQuery(const TableLink* link) { return (link->linkOptions & TLO_QUERY_KINDS) != 0; }

// The name with the extension added when its last part has none ("" when it would grow too long).
std::string WithExtension(LPCSTR name, LPCSTR extension) {
  // The dot is looked for after the last separator, so that a dot in a folder name does not count
  // as an extension: "C:\data.old\orders" with "DB" becomes "C:\data.old\orders.DB".
  LPCSTR part = name;
  for (LPCSTR p = name; *p; p++)
    if (*p == '\\' || *p == ':' || *p == '/') part = p + 1;
  const size_t n = std::strlen(name);
  // A name that ends in a dot still lacks its extension but has the dot already: "orders." becomes
  // "orders.DB", not "orders..DB".
  const bool dot = n && name[n - 1] == '.';
  if (!dot && std::strchr(part, '.')) return name;
  std::string text = std::string(name) + (dot ? "" : ".") + extension;
  return text.size() > TL_NAME_MAX ? std::string() : text;
}

// Adds the table type's default extension to an owned name without one.
int AddDefaultExtension(LPSTR& name, LPCSTR extension) {
  if (!name) return 0;
  const std::string text = WithExtension(name, extension);
  // An empty result means the longer name would pass TL_NAME_MAX. The name then stays as it was,
  // and the call still answers 0.
  if (text.empty() || text == name) return 0;
  // The new text is allocated before the old one is freed, so a failed allocation leaves the link
  // with its name.
  LPSTR grown = DupText(text.c_str());
  if (!grown) return TL_NO_MEMORY;
  FreeText(name);
  name = grown;
  return 0;
}

// The extension the driver gives a local table of the link's type (null: none); a link whose
// type is not known yet opens its table with the native driver.
LPCSTR DriverExtension(const TableLink* link, bool unknownNative = false) {
  if (IsQuery(link) || (link->openState & TLS_SERVER)) return nullptr;
  if (!link->tableType[0]) return unknownNative ? "DB" : nullptr;
  return SameText(link->tableType, "VANDREL") ? "DB" : SameText(link->tableType, "DBASE") ? "DBF" : nullptr;
}

// Reads the table's validity checks into an array with one slot per field, where field n has slot
// n - 1 and a null slot means no check. The array hangs on the link before it is filled, so
// TLfreeValChecks can release it however far the loading got. Slots are tested before they are
// written, which relies on fastmalloc returning zeroed memory.
int LoadValChecks(TableLink* link) {
  WORD count = link->cursorProps.valChecks;
  WORD fields = link->cursorProps.fields;
  if (!count || !fields || !link->cursor) return 0;
  auto** slots = static_cast<ZqeValCheckDesc**>(fastmalloc(DWORD(fields * sizeof(void*))));
  if (!slots) return TL_NO_MEMORY;
  link->validityChecks = slots;
  link->validityCheckCount = fields;
  int r = 0;
  bool any = false;
  ZqeValCheckDesc desc;
  for (WORD i = 1; i <= count; i++) {
    std::memset(&desc, 0, sizeof desc);
    r = Calls().vchkDesc(link->cursor, i, &desc);
    if (r) break;
    // The field number becomes a slot index, so a descriptor for a field outside 1 to `fields` is
    // passed over.
    if (desc.fieldNum < 1 || desc.fieldNum > fields) continue;
    auto* copy = static_cast<ZqeValCheckDesc*>(DupBlock(&desc, sizeof desc));
    if (!copy) {
      r = TL_NO_MEMORY;
      break;
    }
    // When two descriptors name one field, the later one replaces the earlier.
    if (slots[desc.fieldNum - 1]) fastfree(slots[desc.fieldNum - 1]);
    slots[desc.fieldNum - 1] = copy;
    any = true;
  }
  // If no slot was filled, the array is dropped again, so a non-null validityChecks means at least
  // one check. An engine error is still passed on.
  if (!any) {
    TLfreeValChecks(link);
    return r;
  }
  // For local tables, a lookup table's name is completed from the full name of the table itself. A
  // name that cannot be completed stays as the engine gave it.
  if (!(link->openState & TLS_SERVER)) {
    char full[VNM_PATH_MAX + 2];
    if (FMfullTableName(link, full, 0) == 0 && full[0]) {
      for (WORD i = 0; i < fields; i++) {
        ZqeValCheckDesc* d = slots[i];
        if (!d || !d->lookupTable[0]) continue;
        char lookup[VNM_PATH_MAX + 2];
        char named[VNM_PATH_MAX + 2];
        CopyText(lookup, d->lookupTable, sizeof d->lookupTable - 1);
        if (VNMfullNameOf2nd(link->session, full, lookup, named) == 0 && named[0])
          CopyText(d->lookupTable, named, sizeof d->lookupTable - 1);
      }
    }
  }
  return r;
}

bool SameIndex(const ZqeIndexDesc& a, const ZqeIndexDesc& b) {
  return SameText(a.name, b.name) && SameText(a.tagName, b.tagName) && a.descending == b.descending;
}

bool PlainKey(const ZqeIndexDesc& d) { return d.expIdx == 0; }

// `out` needs room for at least 32 bytes. The result depends on the ANSI-names flag and the
// language driver, so FMgetTableLD must have run for the link before names are converted.
void ToAnsi(TableLink* link, LPCSTR name, LPSTR out) {
  if (link->linkOptions & TLO_ANSI_NAMES)
    CopyText(out, name, 31);
  else
    VNMoemToAnsiLd(name, out, link->languageDriver);
}

// Packs the field names in field order, each as a length byte, the upper-case name and a zero
// byte, with a zero length byte closing the list. Fields "Id" and "Qty" give 2 "ID" 0, 3 "QTY" 0,
// 0. A name has at most 31 characters, so an entry takes at most 33 bytes and the 34 reserved per
// field are enough.
bool BuildNameIndex(TableLink* link) {
  WORD fields = link->cursorProps.fields;
  if (!link->fieldDescs && !link->savedStructure) return false;
  DWORD count = link->fieldDescs ? fields : link->savedStructure->count;
  auto* index = static_cast<BYTE*>(fastmalloc(count * 34 + 1));
  if (!index) return false;
  BYTE* p = index;
  // A field without a descriptor is still entered, unnamed, because FMfieldNumber gets the field
  // number by counting entries.
  for (DWORD i = 1; i <= count; i++) {
    const ZqeFieldDesc* d = FMfldDesc(link, WORD(i));
    char name[64] = "";
    if (d) {
      char stored[33];
      CopyText(stored, d->name, 31);
      ToAnsi(link, stored, name);
    }
    name[31] = 0;
    CharUpperA(name);
    size_t n = std::strlen(name);
    *p++ = BYTE(n ? n : 0xFF);  // an unnamed field keeps its place without ending the index
    std::memcpy(p, name, n + 1);
    p += n + 1;
  }
  *p = 0;
  link->fieldNameIndex = index;
  return true;
}

}  // namespace

// Fills the link's structure from an open cursor; it may run again on a link that already has one.
// The cursor properties come first, since the descriptor count, buffer size, table type, index and
// language driver all depend on them. A borrowing link takes its source's pointers instead,
// without owning them. An error can leave the link partly filled.
SRVAPI int FMgetTableInfo(TableLink* link, hZqeCur cursor, LONG withBuffer) {
  if (!link) return TL_INVALID_TABLE;
  link->cursor = cursor;
  int r = 0;
  if ((link->openState & TLS_BORROWED) && link->source) {
    TableLink* s = link->source;
    link->cursorProps = s->cursorProps;
    link->indexDesc = s->indexDesc;
    link->fieldDescs = s->fieldDescs;
    link->validityChecks = s->validityChecks;
    link->validityCheckCount = s->validityCheckCount;
    link->openState |= TLS_STRUCTURE;
  } else {
    if (!cursor) return TL_INTERNAL_ERROR;
    // The old field count has to be saved here, because the next call overwrites the properties.
    const DWORD oldFields = link->cursorProps.fields;
    r = Calls().cursorProps(cursor, &link->cursorProps);
    if (r) return r;
    // A table opened again after its restructure: descriptors kept from before that no longer
    // match the table are read again (their count follows the table).
    if (link->fieldDescs && !link->sqlStatement && !link->qbeStatement) {
      std::vector<ZqeFieldDesc> now(link->cursorProps.fields ? link->cursorProps.fields : 1);
      // The order of the tests matters: the memory comparison runs over the old field count, which
      // is valid for both arrays only once the two counts are known to be equal.
      const bool same = oldFields == link->cursorProps.fields && Calls().fieldDescs(cursor, now.data()) == 0 &&
                        std::memcmp(now.data(), link->fieldDescs, sizeof(ZqeFieldDesc) * oldFields) == 0;
      if (!same) {
        fastfree(link->fieldDescs);
        link->fieldDescs = nullptr;
      }
    }
    // The record size may have changed with the structure, so an existing buffer is resized to it.
    // The result goes into a separate variable first, so that a failure does not put null into the
    // link.
    if (link->recordBuffer) {
      void* grown = fastrealloc(link->recordBuffer, link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1);
      if (!grown) return TL_NO_MEMORY;
      link->recordBuffer = static_cast<BYTE*>(grown);
      link->recordState &= ~DWORD(0x0401);
    }
    if (SameText(link->cursorProps.tableType, "ASCIIDRV")) return VNM_UNRECOGNIZED_TABLE;
    // The type must be stored before DriverExtension is asked, as that function decides by it.
    CopyText(link->tableType, link->cursorProps.tableType, 31);
    if (LPCSTR ext = DriverExtension(link)) {
      if ((r = AddDefaultExtension(link->tableName, ext))) return r;
      if ((r = AddDefaultExtension(link->fullName, ext))) return r;
    }
    if (!link->fieldDescs) {
      // The name index was built from descriptors that are now being replaced.
      FreeFieldNameIndex(link);
      DWORD size = DWORD(link->cursorProps.fields) * sizeof(ZqeFieldDesc);
      link->fieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(size ? size : 1));
      if (!link->fieldDescs) return TL_NO_MEMORY;
      if (link->sqlStatement) {
        // The statement's descriptors are fetched with buffers of 1, 2, 4 and up to 64 times the
        // needed size for as long as the engine answers that the buffer is too small. The first
        // try writes straight into the link's array; larger ones use a scratch block, of which
        // just the first `size` bytes are kept. The length passed is capped at 65535 because it
        // travels as a WORD.
        for (DWORD grow = 1; grow <= 64; grow *= 2) {
          DWORD bytes = size * grow;
          BYTE* buffer = grow == 1 ? reinterpret_cast<BYTE*>(link->fieldDescs) : static_cast<BYTE*>(fastmalloc(bytes));
          if (!buffer) return TL_NO_MEMORY;
          WORD length = 0;
          r = Calls().getProp(link->sqlStatement, ZQE_SPROP_FIELDDESCS, buffer, WORD(bytes > 0xFFFF ? 0xFFFF : bytes),
                              &length);
          if (buffer != reinterpret_cast<BYTE*>(link->fieldDescs)) {
            if (r == 0) std::memcpy(link->fieldDescs, buffer, size);
            fastfree(buffer);
          }
          if (r != ZQE_BUFTOOSMALL) break;
        }
      } else if (cursor) {
        r = Calls().fieldDescs(cursor, link->fieldDescs);
      } else if (link->qbeStatement) {
        r = Calls().qryAnswerDescs(link->qbeStatement, link->fieldDescs);
      } else {
        r = TL_INTERNAL_ERROR;
      }
      // The array is released on failure, since a non-null fieldDescs would make the next call
      // take it for a loaded one.
      if (r) {
        fastfree(link->fieldDescs);
        link->fieldDescs = nullptr;
        return r;
      }
    }
    link->linkState &= ~DWORD(TLL_LIVE_ANSWER);
    if (IsQuery(link) && !link->cursorProps.tempTable) link->linkState |= TLL_LIVE_ANSWER;
    link->openState |= TLS_STRUCTURE;
    if (!link->validityChecks && (r = LoadValChecks(link))) return r;
    if (link->cursorProps.indexed) {
      // The descriptor fetched here supplies the names by which FMgetIndexInfo then finds the
      // index among the table's own.
      if ((r = Calls().indexDesc(cursor, 0, &link->indexDesc))) return r;
      link->keyFieldCount = link->indexDesc.keyFieldCount;
      if ((r = FMgetIndexInfo(link))) return r;
    }
  }
  if (link->cursorProps.openMode == 1) link->notifyState |= TLN_READ_ONLY;
  // This follows the reading of the properties, from which the driver's name is taken, and it runs
  // for borrowing links too.
  FMgetTableLD(link);
  if (withBuffer && !link->recordBuffer) {
    link->recordBuffer =
        static_cast<BYTE*>(fastmalloc(link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1));
    if (!link->recordBuffer) return TL_NO_MEMORY;
    link->recordState &= ~DWORD(0x0401);
  }
  return 0;
}

// Looks up the index named in link->indexDesc among the table's indexes and replaces the
// descriptor with the engine's full one. Without a cursor to ask, the descriptor stays as it is
// and the answer is 0, except where no index is named or present and it is cleared.
SRVAPI int FMgetIndexInfo(TableLink* link) {
  if (!link) return TL_INVALID_TABLE;
  if (FMisDbase(link)) {
    if (!link->indexDesc.tagName[0] && !link->indexDesc.name[0]) {
      std::memset(&link->indexDesc, 0, sizeof link->indexDesc);
      link->keyFieldCount = 0;
      return 0;
    }
    // The index file (and tag) the link names, keys on expressions too.
    if (!link->cursor) return 0;
    ZqeIndexDesc d;
    for (WORD n = 1; n <= link->cursorProps.indexes; n++) {
      std::memset(&d, 0, sizeof d);
      // An engine error ends the search and is reported as "index not found", unlike in the loop
      // for other tables below, which returns the engine's own code.
      if (Calls().indexDesc(link->cursor, n, &d)) break;
      if (SameText(d.name, link->indexDesc.name) && SameText(d.tagName, link->indexDesc.tagName)) {
        link->indexDesc = d;
        link->keyFieldCount = d.keyFieldCount;
        return 0;
      }
    }
    return ZQE_INDEXNOTFOUND;
  }
  if (link->cursorProps.indexes == 0) {
    std::memset(&link->indexDesc, 0, sizeof link->indexDesc);
    link->keyFieldCount = 0;
    return 0;
  }
  if (!link->cursor) return 0;
  ZqeIndexDesc d;
  // The count starts at 0 here, not at 1 as for dBASE tables, and indexes on expressions are
  // passed over.
  for (WORD n = 0; n <= link->cursorProps.indexes; n++) {
    std::memset(&d, 0, sizeof d);
    int r = Calls().indexDesc(link->cursor, n, &d);
    if (r) return r;
    if (PlainKey(d) && SameIndex(d, link->indexDesc)) {
      link->indexDesc = d;
      link->keyFieldCount = d.keyFieldCount;
      return 0;
    }
  }
  return ZQE_INDEXNOTFOUND;
}

// Chooses the driver in this order: the name in the cursor's properties, without a cursor the SQL
// statement's property, and last the database's own driver object. The answer is 0 even when none
// is found, so callers must look at link->languageDriver.
SRVAPI int FMgetTableLD(TableLink* link) {
  if (!link) return 0;
  FMfreeTableLD(link);
  hZqeLd ld = 0;
  char name[34] = "";
  if (link->cursor) CopyText(name, link->cursorProps.langDriver, 31);
  if (!name[0] && !link->cursor && link->sqlStatement) {
    WORD length = 0;
    if (Calls().getProp(link->sqlStatement, ZQE_SPROP_LANGDRIVER, name, 32, &length) != 0) name[0] = 0;
    name[31] = 0;
  }
  if (name[0] && Calls().openLd(name, &ld) == 0 && ld) {
    // This bit records ownership: a driver opened here by name is closed by FMfreeTableLD, while
    // the database's object is merely forgotten there.
    link->linkState |= TLL_LD_BY_NAME;
  } else {
    ld = 0;
    if (link->session && link->database) ld = VNMgetDBldObj(link->session, link->database);
  }
  link->languageDriver = ld;
  if (ld && !(link->recordState & TLR_LD_KNOWN)) {
    ZqeLangDriverDesc desc;
    std::memset(&desc, 0, sizeof desc);
    if (Calls().ldDesc(ld, &desc) == 0) {
      if (desc.kind == ZQE_LD_ANSI)
        link->linkOptions |= TLO_ANSI_NAMES;
      else
        link->linkOptions &= ~DWORD(TLO_ANSI_NAMES);
      link->recordState |= TLR_LD_KNOWN;
    }
  }
  return 0;
}

SRVAPI TableLink* FMfreeTableLD(TableLink* link) {
  if (!link) return nullptr;
  link->recordState &= ~DWORD(TLR_LD_KNOWN);
  if ((link->linkState & TLL_LD_BY_NAME) && link->languageDriver) Calls().closeLd(&link->languageDriver);
  link->linkState &= ~DWORD(TLL_LD_BY_NAME);
  link->languageDriver = 0;
  return link;
}

// Field numbers start at 1. Loaded descriptors take precedence over a saved structure, whose
// entries are searched by `offset`, here compared with the field number. The pointer leads into
// the link's own memory and ends with those descriptors.
SRVAPI ZqeFieldDesc* FMfldDesc(TableLink* link, WORD n) {
  if (!link || n == 0) return nullptr;
  if (link->fieldDescs) return n <= link->cursorProps.fields ? &link->fieldDescs[n - 1] : nullptr;
  if (TLSavedStructure* s = link->savedStructure) {
    for (DWORD i = 0; i < s->count; i++)
      if (s->entries[i].offset == n) return &s->entries[i];
  }
  return nullptr;
}

SRVAPI int FMfieldName(TableLink* link, WORD n, LPSTR out) {
  if (out) out[0] = 0;
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  if (!d || !out) return TL_INVALID_FIELD;
  char stored[33];
  CopyText(stored, d->name, 31);
  ToAnsi(link, stored, out);
  return 0;
}

// Gives the name as stored, without the conversion that FMfieldName makes. The pointer is valid no
// longer than the link's descriptors.
SRVAPI LPCSTR FMnameOfField(TableLink* link, WORD n) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  return d ? d->name : nullptr;
}

SRVAPI WORD FMfieldLength(TableLink* link, WORD n) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  return d ? d->length : 0;
}

SRVAPI WORD FMfieldType(TableLink* link, WORD n) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  return d ? d->type : 0;
}

SRVAPI WORD FMfieldSubType(TableLink* link, WORD n) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  return d ? d->subType : 0;
}

SRVAPI WORD FMfieldTypeAndSub(TableLink* link, WORD n, WORD* type) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  if (type) *type = d ? d->type : 0;
  return d ? d->subType : 0;
}

// Returns the field's number from 1, or 0 when nothing matches. `convert` is for names still in
// the table's character set. With fields "Id" and "Qty", looking for "qty" passes 4 bytes for "ID"
// (length byte, 2 letters, zero) and matches the second entry, so the answer is 2. Names are
// compared by their first 31 characters, and an empty one finds the first unnamed field.
SRVAPI WORD FMfieldNumber(TableLink* link, LPCSTR name, LONG convert) {
  if (!link || !name) return 0;
  if (!link->fieldNameIndex && !BuildNameIndex(link)) return 0;
  char given[64];
  CopyText(given, name, 31);
  char ansi[64];
  if (convert)
    ToAnsi(link, given, ansi);
  else
    std::strcpy(ansi, given);
  ansi[31] = 0;
  CharUpperA(ansi);
  size_t n = std::strlen(ansi);
  const BYTE* p = static_cast<const BYTE*>(link->fieldNameIndex);
  for (WORD number = 1; *p; number++) {
    size_t len = *p == 0xFF ? 0 : *p;
    if (len == n && std::memcmp(p + 1, ansi, n) == 0) return number;
    p += 1 + len + 1;
  }
  return 0;
}

// Asks about the primary index, whichever index is current: the current descriptor serves if it is
// primary, otherwise the engine's list is searched. The answer 0 also covers a missing cursor or
// an engine error.
SRVAPI int FMisKeyField(TableLink* link, WORD n) {
  if (!link || link->cursorProps.indexes == 0 || n == 0) return 0;
  ZqeIndexDesc d;
  if (link->indexDesc.primary && link->keyFieldCount) {
    d = link->indexDesc;
  } else {
    if (!link->cursor) return 0;
    bool found = false;
    for (WORD i = 1; i <= link->cursorProps.indexes && !found; i++) {
      std::memset(&d, 0, sizeof d);
      if (Calls().indexDesc(link->cursor, i, &d)) return 0;
      found = d.primary && PlainKey(d);
    }
    if (!found) return 0;
  }
  for (WORD k = 0; k < d.keyFieldCount && k < 16; k++)
    if (d.keyFields[k] == n) return 1;
  return 0;
}

SRVAPI int FMisIndexField(TableLink* link, WORD n) {
  if (!link || n == 0) return 0;
  for (DWORD k = 0; k < link->keyFieldCount && k < 16; k++)
    if (link->indexDesc.keyFields[k] == n) return 1;
  return 0;
}

// Kinds outside the range come back unchanged with the buffer untouched; otherwise the result is
// that of the string load. The texts have consecutive ids, so ZQE_VCHK_TODAY loads 26003 and the
// next kind 26004. The buffer must hold 256 characters.
SRVAPI int FFvChkDateTime(LPSTR buffer, int kind) {
  if (kind < ZQE_VCHK_TODAY || kind > ZQE_VCHK_TIMESTAMP || !buffer) return kind;
  return APloadStringA(nullptr, UINT(26003 + kind - ZQE_VCHK_TODAY), buffer, 256);
}

// A link whose type is still unknown gets "DB" here, whereas FMgetTableInfo adds an extension just
// for a known type. If the extension would make the name too long, the plain full name is
// returned.
int coresvc::tbl::DriverFullName(TableLink* link, LPSTR out) {
  if (int r = FMfullTableName(link, out, 0)) return r;
  if (LPCSTR ext = DriverExtension(link, true)) {
    const std::string text = WithExtension(out, ext);
    if (!text.empty()) CopyText(out, text.c_str(), VNM_PATH_MAX);
  }
  return 0;
}
