// Data-model save and load: the tagged records a document keeps for each table link of its
// data model (the link, continuation records of saved field structures, the moniker, the
// language-driver name, an opaque block, an end record), and the readers that build links
// from them again, for every data-model version a document may hold.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "dbengine.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "tblengine.h"
#include "tblintern.h"
#include "vrplat/lebytes.h"

using namespace coresvc::tbl;
using coresvc::db::CopyText;
using coresvc::db::SameText;

namespace {

// Saves each table link as a link record, optional records and an end record, and rebuilds links
// from those bodies. SaveLink collects fields in a byte buffer that WriteRecord sends out, while
// Load takes them back in the same order through the bounds-checked Body, so a change of width or
// order has to be made on both sides. TLloadTableLink comes first on loading, since it creates the
// link and the saved structure that TLloadSRInfo extends. The flag here is shared by all saves and
// decides whether the extra block is written.
bool g_dataModelWrite = false;

// The tags are stored in the documents, so renumbering one changes the saved format.
constexpr SHORT kTagLink = 1;
constexpr SHORT kTagEntry = 42;
constexpr SHORT kTagEntries = 43;
constexpr SHORT kTagEnd = 44;
constexpr SHORT kTagMoniker = 53;
constexpr SHORT kTagFieldFilter = 55;
constexpr SHORT kTagLangDriver = 56;
constexpr SHORT kTagExtra = 68;
// Has to equal what PutEntry writes and ReadEntry takes: 2 for the number, 32 for the name, seven
// words and two half values, 2 + 32 + 14 + 4 = 52. AppendEntries checks its counts against it.
constexpr size_t kEntrySize = 52;
// The link record carries the first 50 entries and continuation records the rest: 120 marked
// fields are split into 50, 50 and 20.
constexpr WORD kEntriesPerRecord = 50;

using Bytes = std::vector<BYTE>;

void Put8(Bytes& b, unsigned v) { b.push_back(BYTE(v)); }
using vrplat::le::Append16;
using vrplat::le::Get16;
void PutBytes(Bytes& b, const void* data, size_t n) {
  const BYTE* p = static_cast<const BYTE*>(data);
  b.insert(b.end(), p, p + n);
}
void PutZeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// The position, counted from 1, is stored where the descriptor has its offset, and ReadEntry puts
// it into offset.
void PutEntry(Bytes& b, const ZqeFieldDesc& d, WORD position) {
  Append16(b, d.fieldNum);
  PutBytes(b, d.name, 32);
  Append16(b, d.type);
  Append16(b, d.subType);
  Append16(b, WORD(d.units1));
  Append16(b, WORD(d.units2));
  Append16(b, position);
  Append16(b, d.length);
  Append16(b, d.nullOffset);
  PutBytes(b, d.reserved, 2);      // validity-check state, low half
  PutBytes(b, d.reserved + 4, 2);  // rights, low half
}

// Returns the first nonzero code of the three calls; after a failed write the record is not
// closed. An empty body, as the end record has, skips the write.
int WriteRecord(BIOSTRUCT* s, SHORT tag, const Bytes& body) {
  BIORECORD record{};
  record.tag = tag;
  record.shortLength = 0;  // the long form: a record of any length is saved whole
  int r = bioOpenRecord(s, &record);
  if (r == 0 && !body.empty()) r = bioWrite(s, body.data(), LONG(body.size()));
  if (r == 0) r = bioCloseRecord(s, &record);
  return r;
}

// The fields whose descriptors are saved with the link.
std::vector<WORD> MarkedFields(const TableLink* link) {
  // Holds indexes from 0; the callers add 1 when they store the position.
  std::vector<WORD> marked;
  if (!(link->openState & TLS_STRUCTURE) || !link->restructuredFields || !link->fieldDescs) return marked;
  for (WORD i = 0; i < link->cursorProps.fields; i++)
    if (link->restructuredFields[i]) marked.push_back(i);
  return marked;
}

// The first failing record ends the save and its code is returned, with the earlier records
// already in the stream.
int SaveLink(TableLink* link, BIOSTRUCT* s) {
  Bytes b;
  char name[VNM_PATH_MAX + 2] = "";
  if (link->tableName && VNMinternalizeAlias(link->tableName, name) != 0) CopyText(name, link->tableName, TL_NAME_MAX);
  // The stored length counts the terminator, unlike those of the link expression and the table
  // type.
  size_t length = std::strlen(name) + 1;
  Append16(b, unsigned(length));
  PutBytes(b, name, length);
  Append16(b, link->linkId);
  WORD masterId = link->master ? WORD(link->master->linkId) : 0;
  Append16(b, masterId);
  Append16(b, link->linkOptions & 0xFFFF);
  Append16(b, link->indexDesc.indexId);
  char index[262];
  // A fixed 82 bytes are written however short the name is, so the buffer is cleared first and the
  // rest goes out as zeros.
  std::memset(index, 0, sizeof index);
  CopyText(index, link->indexDesc.name, 260);
  if (FMisDbase(link) && index[0]) {
    char full[VNM_PATH_MAX + 2];
    char stripped[VNM_PATH_MAX + 2];
    // When either call fails, the index name is stored as it stands in the link.
    if (FMfullTableName(link, full, 0) == 0 && VNMstrip2ndName(link->session, full, index, stripped) == 0) {
      std::memset(index, 0, sizeof index);
      CopyText(index, stripped, 260);
    }
  }
  PutBytes(b, index, 82);
  PutBytes(b, link->indexDesc.tagName, 32);
  size_t expression = link->linkExpression ? std::strlen(link->linkExpression) : 0;
  // The length field has 16 bits; cutting here keeps the stored length equal to the bytes that
  // follow.
  if (expression > 0xFFFF) expression = 0xFFFF;
  Append16(b, unsigned(expression));
  PutBytes(b, link->linkExpression, expression);
  // Field pairs are written only for a link with a master and both arrays. The count takes one
  // byte, hence the limit of 255.
  DWORD k = masterId ? link->linkFieldCount : 0;
  if (!link->masterFields || !link->detailFields) k = 0;
  if (k > 255) k = 255;
  Put8(b, k);
  for (DWORD i = 0; i < k; i++) Append16(b, link->masterFields[i]);
  for (DWORD i = 0; i < k; i++) Append16(b, link->detailFields[i]);
  DWORD range = link->rangeValues ? link->rangeValuesSize : 0;
  if (range > 0xFFFF) range = 0xFFFF;
  Append16(b, range);
  PutBytes(b, link->rangeValues, range);
  std::vector<WORD> marked = MarkedFields(link);
  WORD first = WORD(marked.size() < kEntriesPerRecord ? marked.size() : kEntriesPerRecord);
  Append16(b, first ? link->cursorProps.restrVersion : 0);
  Append16(b, first);
  for (WORD i = 0; i < first; i++) PutEntry(b, link->fieldDescs[marked[i]], WORD(marked[i] + 1));
  size_t type = std::strlen(link->tableType);
  if (type > 31) type = 31;
  Append16(b, unsigned(type));
  PutBytes(b, link->tableType, type);
  // The terminator is outside the stored length, and Load reads one byte more than that length to
  // take it in.
  Put8(b, 0);
  PutZeros(b, 50);
  int r = WriteRecord(s, kTagLink, b);
  // Starts behind the entries already in the link record, so it does nothing for 50 marked fields
  // or fewer.
  for (size_t at = first; r == 0 && at < marked.size();) {
    WORD count = WORD(marked.size() - at < kEntriesPerRecord ? marked.size() - at : kEntriesPerRecord);
    Bytes e;
    Append16(e, count);
    for (WORD i = 0; i < count; i++) PutEntry(e, link->fieldDescs[marked[at + i]], WORD(marked[at + i] + 1));
    r = WriteRecord(s, kTagEntries, e);
    at += count;
  }
  if (r == 0 && IsTextMoniker(link->moniker)) {
    Bytes m;
    LPCSTR text = reinterpret_cast<LPCSTR>(link->moniker);
    PutBytes(m, text, std::strlen(text) + 1);
    r = WriteRecord(s, kTagMoniker, m);
  }
  if (r == 0 && link->filter) {
    // A closed link (loaded, its table not opened) knows its fields from its filter.
    const DWORD fields = link->cursorProps.fields ? link->cursorProps.fields : link->filter->fieldCount;
    for (WORD n = 1; r == 0 && n <= fields; n++) {
      const char* expression = FLgetFldFilterExpr(link->filter, n);
      if (!expression || !expression[0]) continue;
      size_t length = std::strlen(expression);
      // Seven bytes are added to the text: three words and the terminator. The first word counts
      // the whole body, itself included, so an expression of 10 characters stores 17.
      if (length > 0xFFFF - 7) length = 0xFFFF - 7;
      Bytes f;
      Append16(f, unsigned(length + 7));
      Append16(f, link->filter->fieldCount);
      Append16(f, n);
      PutBytes(f, expression, length);
      Put8(f, 0);
      r = WriteRecord(s, kTagFieldFilter, f);
    }
  }
  if (r == 0) {
    Bytes ld;
    char driver[33];
    CopyText(driver, link->cursorProps.langDriver, 31);
    PutBytes(ld, driver, std::strlen(driver) + 1);
    r = WriteRecord(s, kTagLangDriver, ld);
  }
  if (r == 0 && link->extraPresent && g_dataModelWrite) {
    Bytes x;
    PutBytes(x, link->extra, sizeof link->extra);
    r = WriteRecord(s, kTagExtra, x);
  }
  if (r == 0) r = WriteRecord(s, kTagEnd, Bytes());
  // The marks are dropped only after every record went out: a failed save can be repeated with
  // them, while a save after a successful one writes no entries until fields are marked again.
  if (r == 0 && link->restructuredFields) {
    fastfree(link->restructuredFields);
    link->restructuredFields = nullptr;
  }
  return r;
}

// Writes a link before its details, so that on loading the master is already in the data model
// when a detail looks for it by id. A skipped link, borrowed or without an id in a clip, still has
// its details walked.
int SaveWalk(TableLink* link, BIOSTRUCT* s, bool clip) {
  for (; link; link = link->next) {
    if (!(link->openState & TLS_BORROWED) && (!clip || link->linkId)) {
      if (int r = SaveLink(link, s)) return r;
    }
    if (int r = SaveWalk(link->firstOneToOne, s, clip)) return r;
    if (int r = SaveWalk(link->firstOneToMany, s, clip)) return r;
  }
  return 0;
}

// A reader over a record body that never reads past its end.
struct Body {
  // Points into the caller's buffer and does not own it.
  const BYTE* p;
  size_t left;
  bool bad = false;
  // A read past the end takes nothing, sets bad and leaves no bytes, so later reads give zeros.
  // Callers can thus read several fields and test bad once. A null out skips the bytes.
  bool Take(void* out, size_t n) {
    if (n > left) {
      bad = true;
      left = 0;
      return false;
    }
    if (out) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  unsigned U8() {
    BYTE v = 0;
    Take(&v, 1);
    return v;
  }
  unsigned U16() {
    BYTE v[2] = {0, 0};
    Take(v, 2);
    return Get16(v);
  }
  // A zero-terminated text of at most n bytes (its terminator included).
  bool Text(std::string& out, size_t n) {
    // All n bytes are consumed even when the zero comes earlier, which keeps the next field in
    // place. Without a zero the text is the full n bytes.
    if (n > left) return Take(nullptr, n);
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(p, 0, n));
    out.assign(reinterpret_cast<const char*>(p), zero ? size_t(zero - p) : n);
    return Take(nullptr, n);
  }
};

void ReadEntry(Body& in, ZqeFieldDesc& d) {
  std::memset(&d, 0, sizeof d);
  d.fieldNum = WORD(in.U16());
  in.Take(d.name, 32);
  // A name that fills its 32 bytes would otherwise have no terminator.
  d.name[31] = 0;
  d.type = WORD(in.U16());
  d.subType = WORD(in.U16());
  d.units1 = SHORT(in.U16());
  d.units2 = SHORT(in.U16());
  d.offset = WORD(in.U16());
  d.length = WORD(in.U16());
  d.nullOffset = WORD(in.U16());
  unsigned check = in.U16();
  unsigned rights = in.U16();
  // Only the low halves were saved; copying four bytes of the widened numbers sets the high halves
  // to zero.
  std::memcpy(d.reserved, &check, 4);
  std::memcpy(d.reserved + 4, &rights, 4);
}

// Appends count entries read from the body to the saved structure.
int AppendEntries(TLSavedStructure* saved, Body& in, DWORD count) {
  if (!count) return 0;
  // Refuses a count the body cannot hold before memory is taken for it: 104 bytes left allow 2
  // entries. Dividing avoids the overflow a product could have.
  if (count > in.left / kEntrySize) return TL_READ_ERROR;
  DWORD total = saved->count + count;
  auto* entries = static_cast<ZqeFieldDesc*>(fastrealloc(saved->entries, total * sizeof(ZqeFieldDesc)));
  if (!entries) return TL_NO_MEMORY;
  // Stored at once, because the old block may be gone after the reallocation. If the next one
  // fails, the structure still points to a valid block and its count is unchanged.
  saved->entries = entries;
  auto* words = static_cast<DWORD*>(fastrealloc(saved->words, total * sizeof(DWORD)));
  if (!words) return TL_NO_MEMORY;
  saved->words = words;
  for (DWORD i = 0; i < count; i++) {
    ReadEntry(in, entries[saved->count]);
    words[saved->count] = 0;
    saved->count++;
  }
  return in.bad ? TL_READ_ERROR : 0;
}

bool IsNativeType(LPCSTR type) { return SameText(type, "VANDREL") || SameText(type, "DBASE"); }

// The version decides which fields the body has and how they are laid out. Modes 1 and 3 put the
// link into the owner's data model; mode 3 does not take over the saved id, and mode 1 marks the
// link as a placeholder.
int Load(FormMgr* owner, Body& in, LONG mode, VNMSession* session, TableLink** out, LONG version) {
  unsigned length = in.U16();
  std::string name;
  if (!in.Text(name, length)) return TL_READ_ERROR;
  if (name.size() > TL_NAME_MAX) return TL_NAME_TOO_LONG;
  char external[VNM_PATH_MAX + 2];
  if (VNMexternalizeAlias(name.c_str(), external) != 0) CopyText(external, name.c_str(), TL_NAME_MAX);
  TableLink* link = FMcreateTableLink(session, external);
  if (!link) return TL_NO_MEMORY;
  link->owner = owner;
  // Every failure from here on goes through this, so each block is hung on the link as soon as it
  // is allocated.
  auto fail = [&](int code) {
    TLfreeTableLink(link);
    return code;
  };
  unsigned id = in.U16();
  if (mode != 3) link->linkId = id;
  unsigned masterId = in.U16();
  unsigned options = in.U16();
  // Clears the bits 0x84C0 of the saved options for documents before version 21.
  if (version < 21) options &= 0x7B3F;
  link->linkOptions = options;
  link->indexDesc.indexId = WORD(in.U16());
  in.Take(link->indexDesc.name, 82);
  in.Take(link->indexDesc.tagName, 32);
  link->indexDesc.tagName[31] = 0;
  if (version >= 14) {
    unsigned n = in.U16();
    if (n > in.left) return fail(TL_READ_ERROR);
    if (n) {
      link->linkExpression = static_cast<LPSTR>(fastmalloc(n + 1));
      if (!link->linkExpression) return fail(TL_NO_MEMORY);
      in.Take(link->linkExpression, n);
    }
  }
  unsigned k = in.U8();
  if (k) {
    // Each pair needs two words, so 3 pairs need 12 bytes. Checked before the arrays are
    // allocated.
    if (2 * 2 * size_t(k) > in.left) return fail(TL_READ_ERROR);
    link->masterFields = static_cast<WORD*>(fastmalloc(k * sizeof(WORD)));
    link->detailFields = static_cast<WORD*>(fastmalloc(k * sizeof(WORD)));
    if (!link->masterFields || !link->detailFields) return fail(TL_NO_MEMORY);
    // The body has all master fields first and then all detail fields, not pair by pair.
    for (WORD* array : {link->masterFields, link->detailFields}) {
      for (unsigned i = 0; i < k; i++) {
        WORD f = WORD(in.U16());
        if (version < 19 && f == 1024) f = 0;
        array[i] = f;
      }
    }
    link->linkFieldCount = k;
  }
  // With neither field pairs nor an expression nothing ties the link to a master, so the saved
  // master id and the detail kinds are dropped.
  if (!k && !link->linkExpression) {
    masterId = 0;
    link->linkOptions &= ~DWORD(TLO_DETAIL_KINDS);
  }
  if (version >= 11) {
    unsigned m = in.U16();
    if (m > in.left) return fail(TL_READ_ERROR);
    if (m && mode != 3) {
      link->rangeValues = static_cast<BYTE*>(fastmalloc(m));
      if (!link->rangeValues) return fail(TL_NO_MEMORY);
      link->rangeValuesSize = m;
      in.Take(link->rangeValues, m);
      link->linkState |= TLL_LOADED_RANGE;  // derived from the filters or not: told at their first switch
    } else {
      // The block is still stepped over, or the fields behind it would be read from the wrong
      // place.
      in.Take(nullptr, m);
    }
  } else if (version >= 7) {
    std::string low, high;
    unsigned n = in.U16();
    if (!in.Text(low, n)) return fail(TL_READ_ERROR);
    n = in.U16();
    if (!in.Text(high, n)) return fail(TL_READ_ERROR);
    // Versions 7 to 10 hold two texts instead of a block. They are joined behind eight zero bytes,
    // terminators included: "A" and "Z" make 8 + 2 + 2 = 12 bytes.
    Bytes block(8, 0);
    PutBytes(block, low.c_str(), low.size() + 1);
    PutBytes(block, high.c_str(), high.size() + 1);
    link->rangeValues = static_cast<BYTE*>(DupBlock(block.data(), block.size()));
    if (!link->rangeValues) return fail(TL_NO_MEMORY);
    link->rangeValuesSize = DWORD(block.size());
    link->linkState |= TLL_LOADED_RANGE;
  }
  if (version < 4) {
    unsigned count = in.U16();
    // Skips a list of words: a count of 5 passes over 10 bytes. The count 65535 has no list behind
    // it.
    if (count && count != 65535) in.Take(nullptr, 2 * size_t(count));
  }
  auto* saved = static_cast<TLSavedStructure*>(fastmalloc(sizeof(TLSavedStructure)));
  if (!saved) return fail(TL_NO_MEMORY);
  link->savedStructure = saved;
  saved->restructureVersion = WORD(in.U16());
  unsigned count = in.U16();
  // In versions 20 and 21 no entries are read here, and the table type is taken straight after the
  // count.
  if (version != 20 && version != 21) {
    if (int r = AppendEntries(saved, in, count)) return fail(r);
  }
  if (version >= 13) {
    unsigned t = in.U16();
    std::string type;
    if (!in.Text(type, size_t(t) + 1)) return fail(TL_READ_ERROR);
    if (!type.empty()) {
      CopyText(link->tableType, type.c_str(), 31);
      bool server = session && VNMisServerPath(session, link->tableName);
      // Drops a type that contradicts the path: a native type on a server path, or another type on
      // a path that is not a server's.
      if (IsNativeType(link->tableType) == server) link->tableType[0] = 0;
      if (IsNativeType(type.c_str()) && link->tableName && !server) {
        LPSTR dot = std::strrchr(link->tableName, '.');
        LPSTR slash = std::strrchr(link->tableName, '\\');
        // Cuts the extension only when the dot lies behind the last backslash: "data.v1\orders"
        // stays whole, and "orders.db" becomes "orders".
        if (dot && (!slash || dot > slash)) *dot = 0;
      }
    }
  }
  // One test covers all the unchecked reads above. It has to come before the link enters the data
  // model, since fail frees the link.
  if (in.bad) return fail(TL_READ_ERROR);
  const TableLinkOwnerHooks& hooks = OwnerHooks();
  TableLink** model = owner && hooks.dataModel ? hooks.dataModel(owner) : nullptr;
  bool added = false;
  if (model && (mode == 1 || mode == 3)) {
    if (*model) {
      TableLink* same = FMtableInDataModel(*model, link);
      if (same && same != link) {
        char a[VNM_PATH_MAX + 2] = "", b[VNM_PATH_MAX + 2] = "";
        bool equal;
        // Server tables are compared by name; others by their full driver names, and a name that
        // cannot be built counts as different.
        if (link->openState & TLS_SERVER)
          equal = SameText(link->tableName, same->tableName);
        else
          equal = DriverFullName(link, a) == 0 && DriverFullName(same, b) == 0 && SameText(a, b);
        if (equal) added = true;  // the data model has it already: not added again
      }
    }
    if (!added) {
      link->openState &= ~DWORD(0x0180);
      link->recordState |= TLR_CURRENT;
      if (mode == 1) link->linkState |= TLL_PLACEHOLDER;
      if (!*model) {
        *model = link;
      } else {
        TableLink* master = masterId ? TLtableFromID(*model, masterId) : nullptr;
        // A master that is not in the data model is replaced by the model's first link.
        if (!master) master = *model;
        DWORD kind = link->linkOptions & TLO_DETAIL_KINDS;
        FMaddTableLinkMnk(link, master, *model, kind);
      }
    }
  }
  // Also reached for a link that was not added, so the owner hears of it either way.
  if (owner && hooks.setLastLoaded) hooks.setLastLoaded(owner, link);
  if (out) *out = link;
  return 0;
}

}  // namespace

SRVAPI int TLsaveTableWalk(TableLink* link, BIOSTRUCT* stream) {
  if (!stream) return BIOERR_BAD;
  return SaveWalk(link, stream, false);
}

// Differs from TLsaveTableWalk in leaving out links whose id is 0.
SRVAPI int TLclipTableWalk(TableLink* link, BIOSTRUCT* stream) {
  if (!stream) return BIOERR_BAD;
  return SaveWalk(link, stream, true);
}

// Stays in force for later saves until ClearDataModelWrite is called.
SRVAPI void SetDataModelWrite(void) { g_dataModelWrite = true; }

SRVAPI void ClearDataModelWrite(void) { g_dataModelWrite = false; }

SRVAPI int TLloadTableLink(FormMgr* owner, const BYTE* body, DWORD size, LONG mode, VNMSession* session,
                           TableLink** link, LONG version) {
  // Cleared first, so the caller gets null after any failure.
  if (link) *link = nullptr;
  if (!body) return TL_READ_ERROR;
  Body in{body, size};
  return Load(owner, in, mode, session, link, version);
}

// Mode 2 takes a counted group of entries, the form SaveLink's continuation records have; other
// modes take a single entry without a count. Entries are appended, so the records have to be given
// in their saved order.
SRVAPI int TLloadSRInfo(TableLink* link, const BYTE* body, DWORD size, LONG mode) {
  if (!link || !link->savedStructure || !body) return TL_READ_ERROR;
  Body in{body, size};
  DWORD count = mode == 2 ? in.U16() : 1;
  if (in.bad) return TL_READ_ERROR;
  return AppendEntries(link->savedStructure, in, count);
}

SRVAPI int TLloadMonicker(TableLink* link, LPCSTR text) {
  if (!link) return TL_READ_ERROR;
  char moniker[TL_MONIKER_MAX + 1];
  CopyText(moniker, text ? text : "", TL_MONIKER_MAX);
  if (IsTextMoniker(link->moniker)) fastfree(reinterpret_cast<void*>(link->moniker));
  // Cleared right after the free, so no freed pointer is left if copying the new text fails. A
  // null or empty text ends with no moniker.
  link->moniker = 0;
  if (!moniker[0]) return 0;
  LPSTR owned = DupText(moniker);
  if (!owned) return TL_NO_MEMORY;
  link->moniker = reinterpret_cast<ULONG_PTR>(owned);
  return 0;
}
