// The DataTransfer class: a script's import or export job kept in a transfer record, its
// source and destination, options, field layouts and ranges, the run of the job, and the
// one-call import, append and export procedures.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DB/keldb.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/handles.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/sys/transfer.h"
#include "sys/sysvalues.h"
#include "zqe/zqe.h"

#pragma pack(push, 1)
// Keeps a script's transfer job behind a small value that holds only a handle. The Job behind it,
// kept in gJobs, holds the names and types of both sides, and its transfer record holds options,
// field layout and ranges; jobOf and recordOf make each on first use. transferData copies names
// and types into the record and hands it to the registered library hooks, which do the actual
// import or export. The one-call procedures use no value or job: each fills a record of its own,
// runs it and releases it. Methods that need a hook raise an error while none is registered.
struct kelDataTransferValue : kelDatum {
  std::uint32_t pair[2];  // the words of the pair slots
  std::uint32_t object;   // handle of the job, 0 while the value holds none
  std::uint8_t reserved[28];
};
#pragma pack(pop)
// The value header takes 6 bytes, then 8 for the pair, 4 for the handle and 28 reserved. With the
// packing above this makes 46, so a new field has to come out of the reserved bytes.
static_assert(sizeof(kelDataTransferValue) == 46);

namespace kelsys::krdatatransfer {
// Only the pointer is kept, not a copy of the table, so whoever registers the hooks must keep them
// alive as long as they are registered.
const kelTransferHooks* gHooks = nullptr;
}

void kelSetTransferHooks(const kelTransferHooks* hooks) { kelsys::krdatatransfer::gHooks = hooks; }
const kelTransferHooks* kelTransferEntries() { return kelsys::krdatatransfer::gHooks; }

namespace kelsys {

namespace krdatatransfer {

using D = kelDatum;
using A = kelDatum* const*;

// State of one job. The record stays null until a method needs it, so names and types live here
// and survive without one. The has flags tell a side that was set from one that was cleared, and
// rangesScanned says that the record's range list belongs to the current source.
struct Job {
  TRANSINFO* record = nullptr;
  std::string source, dest;
  bool hasSource = false, hasDest = false;
  std::int32_t sourceType = 0, destType = 0;
  bool rangesScanned = false;
};

// Owns the jobs; values refer to them by handle. Handle 0 is never a job, because 0 is both the
// empty state of a value and the failure answer of add.
kelHandleTable<Job> gJobs;

// The library's entries; without them the class is not available yet.
const kelTransferHooks& hooks(const char* method) {
  // The method name goes into the error text, which is why the callers pass the script's name for
  // themselves. The dereference at the end relies on kelRaise not coming back.
  if (!krdatatransfer::gHooks) {
    kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
    e.text = method;
    kelRaise(e);
  }
  return *krdatatransfer::gHooks;
}

// Finds the job of a method's receiver and makes one when the value has none, or when its handle
// no longer leads to a job. The class is checked before the cast, since the handle field exists
// only in this class's layout. The pointer returned still belongs to gJobs.
Job* jobOf(D* v) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassDataTransfer) kelValueInternalError(34818, "keldt", __LINE__);
  auto* s = static_cast<kelDataTransferValue*>(v);
  Job* j = s->object ? gJobs.get(s->object) : nullptr;
  if (!j) {
    j = new Job;
    s->object = gJobs.add(j);
    // A handle of 0 means the table did not take the job, so it must be deleted here before the
    // error is raised.
    if (!s->object) {
      delete j;
      kelValueInternalError(33025, "keldt", __LINE__);
    }
  }
  return j;
}

// Fills a new record from the running script's environment.
void fillFromEnvironment(TRANSINFO* t) {
  APInfo* app = AppGetInfo();
  t->AppInfo = app;
  t->OwnerWindow = app ? app->hwndDesktop : nullptr;
  t->DialogOwner = nullptr;  // Not built: the running form object's window
}

// Answers the job's record, initializing it on first use; the getters of record options come
// through here too, so even reading an option can create a record. A new record has no range list
// yet, hence the reset of rangesScanned. A failed call and a null record are treated alike.
TRANSINFO* recordOf(Job* j, const char* method) {
  if (j->record) return j->record;
  j->rangesScanned = false;
  if (!hooks(method).initialize(nullptr, &j->record, 1) || !j->record) raise(34822);
  fillFromEnvironment(j->record);
  return j->record;
}

// The pointer is nulled so that the next recordOf starts a fresh record instead of using a
// released one.
void freeRecord(Job* j) {
  if (j->record && krdatatransfer::gHooks) krdatatransfer::gHooks->release(&j->record);
  j->record = nullptr;
}

// Brings the job back to the state of a new one while its handle stays valid, so the value can go
// on using it.
void clearJob(Job* j) {
  freeRecord(j);
  j->source.clear();
  j->dest.clear();
  j->hasSource = j->hasDest = false;
  j->sourceType = j->destType = 0;
  j->rangesScanned = false;
}

// The argument as text; blank and unassigned read as the empty text.
std::string optText(D* a) {
  D* v = kelResolveOperand(a);
  if (!v || !kelIsAssigned(v)) return "";
  return textArg(v);
}

// Cuts text that does not fit and still terminates it: a 32-byte field receives at most 31
// characters.
void copyText(char* dest, size_t size, const std::string& s) { std::snprintf(dest, size, "%s", s.c_str()); }

// Both a null answer and a pointer to the end of the text count as having no extension.
bool hasKnownExtension(const std::string& name) {
  const char* dot = GetExtensionDot(name.c_str());
  return dot && *dot;
}

// setSource and setDest: the name, its type, a guessed type, the default extension.
void setSide(Job* j, bool source, const std::string& name, std::int32_t type, const char* method) {
  const kelTransferHooks& h = hooks(method);
  std::string& stored = source ? j->source : j->dest;
  bool& has = source ? j->hasSource : j->hasDest;
  std::int32_t& storedType = source ? j->sourceType : j->destType;
  // The ranges listed so far belong to the previous source, so the next range method has to scan
  // again.
  if (source) j->rangesScanned = false;
  stored.clear();
  has = false;
  // An empty name clears the side but still records the type given, and skips guessing and the
  // extension check.
  if (name.empty()) {
    storedType = type;
    return;
  }
  stored = name;
  has = true;
  if (type != 0) {
    storedType = type;
  } else {
    type = h.fileTypeFromName(name.c_str());
    storedType = type;
    // The name alone cannot settle a text file's format, so the guess is left to bestGuessAscii.
    // It works on a record, so name and type are put there first and its answer is read back from
    // FileType.
    if (type == BDT_AUTO || type == BDT_TEXT) {
      TRANSINFO* t = recordOf(j, method);
      copyText(t->FileName, sizeof t->FileName, name);
      t->FileType = type;
      h.bestGuessAscii(t);
      storedType = t->FileType;
    }
  }
  type = storedType;
  // Type 0 and the listed codes never get an extension added. For the others only one of 1 to 3
  // characters is appended: with "txt" as the type's extension, ORDERS becomes ORDERS.txt, while
  // ORDERS.DAT stays as it is.
  if (!hasKnownExtension(stored) && type != 0 && type != 1 && type != 14 && type != 15 && type != 17) {
    const char* ext = h.fileExtFromType(type);
    if (ext && *ext && std::strlen(ext) < 4) stored += std::string(".") + ext;
  }
  if (!h.isFileExtValid(stored.c_str(), type)) raise(36682);
}

// A zero character stands for "none" in the record and reads back as the empty text, not as a
// string holding a NUL.
std::string oneChar(char c) { return c ? std::string(1, c) : std::string(); }

// ---- Methods ----------------------------------------------------------------------------------

int empty(int, A a, D*) {
  // The handle is kept; only the contents of the job go.
  clearJob(jobOf(a[0]));
  return 1;
}
int setSource(int n, A a, D*) {
  Job* j = jobOf(a[0]);
  // The argument count includes the receiver in a[0]: setSource(name) arrives with n = 2 and
  // setSource(name, type) with n = 3. Without a type, 0 asks setSide to work it out.
  setSide(j, true, optText(a[1]), n > 2 ? smallArg(a[2]) : 0, "setSource");
  return 1;
}
int setDest(int n, A a, D*) {
  Job* j = jobOf(a[0]);
  setSide(j, false, optText(a[1]), n > 2 ? smallArg(a[2]) : 0, "setDest");
  return 1;
}
// These four getters read the job alone, so they need neither a record nor the hooks. The type
// they answer may be one that was guessed, not the one the script passed.
int getSourceName(int, A a, D* r) { return setText(r, jobOf(a[0])->source); }
int getSourceType(int, A a, D* r) { return setSmall(r, jobOf(a[0])->sourceType); }
int getDestName(int, A a, D* r) { return setText(r, jobOf(a[0])->dest); }
int getDestType(int, A a, D* r) { return setSmall(r, jobOf(a[0])->destType); }

// Converts into a temporary logical, so arguments of other types are accepted as far as convertArg
// can turn them into one.
bool logicalArgOf(D* a) {
  Temp t(kelInitLogical);
  convertArg(a, t.v());
  return static_cast<kelLogical*>(t.v())->value != 0;
}

int setAppend(int, A a, D*) {
  recordOf(jobOf(a[0]), "setAppend")->Append = logicalArgOf(a[1]) ? 1 : 0;
  return 1;
}
int getAppend(int, A a, D* r) { return setLogical(r, recordOf(jobOf(a[0]), "getAppend")->Append != 0); }

// Switching the side table on or off also forgets its name, count and cursor, so results of an
// earlier run must be read before this is called.
template <bool KeyViol>
int setSideTable(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), KeyViol ? "setKeyviol" : "setProblems");
  const bool on = logicalArgOf(a[1]);
  if (KeyViol) {
    t->KeyViol = on ? 1 : 0;
    t->KeyViolTable[0] = 0;
    t->KeyViolCount = 0;
    t->KeyViolCursor = 0;
  } else {
    t->Problems = on ? 1 : 0;
    t->ProblemsTable[0] = 0;
    t->ProblemsCount = 0;
    t->ProblemsCursor = 0;
  }
  return 1;
}
template <bool KeyViol>
int getSideTable(int n, A a, D* r) {
  TRANSINFO* t = recordOf(jobOf(a[0]), KeyViol ? "getKeyviol" : "getProblems");
  // The longer form passes two variables to fill, the table's name and its row count, which makes
  // n = 3 with the receiver. The logical answer is the same in both forms.
  if (n > 2) {
    setText(kelResolveOperand(a[1]), KeyViol ? t->KeyViolTable : t->ProblemsTable);
    setLong(kelResolveOperand(a[2]), KeyViol ? t->KeyViolCount : t->ProblemsCount);
  }
  return setLogical(r, (KeyViol ? t->KeyViol : t->Problems) != 0);
}

int setCharSet(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceCharSet");
  const std::int32_t code = smallArg(a[1]);
  // 1 is ANSI and 0 is OEM, as enumQAInfo spells them out; other codes are refused before the
  // record changes.
  if (code != 0 && code != 1) raise(36677);
  t->TextCharSet = code;
  return 1;
}
int getCharSet(int, A a, D* r) { return setSmall(r, recordOf(jobOf(a[0]), "getSourceCharSet")->TextCharSet ? 1 : 0); }

// Only the name of the specification table is stored here; nothing is opened or checked. Names
// beyond 259 characters are cut.
int loadSpec(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "loadSourceSpec");
  std::string name = optText(a[1]);
  if (name.size() > 259) name.resize(259);
  copyText(t->SpecTable, sizeof t->SpecTable, name);
  return 1;
}

int setSeparator(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceSeparator");
  const std::string s = optText(a[1]);
  // A separator must be exactly one character, whereas setDelimiter also takes the empty text,
  // which it stores as 0 for no delimiter.
  if (s.size() != 1) raise(36679);
  t->Separator = s[0];
  return 1;
}
int getSeparator(int, A a, D* r) { return setText(r, oneChar(recordOf(jobOf(a[0]), "getSourceSeparator")->Separator)); }
int setDelimiter(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceDelimiter");
  const std::string s = optText(a[1]);
  if (s.size() > 1) raise(36680);
  t->Delimiter = s.empty() ? 0 : s[0];
  return 1;
}
int getDelimiter(int, A a, D* r) { return setText(r, oneChar(recordOf(jobOf(a[0]), "getSourceDelimiter")->Delimiter)); }
int setDelimited(int, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceDelimitedFields");
  const std::int32_t code = smallArg(a[1]);
  if (code != 0 && code != 1) raise(36681);
  t->DelimitAllFields = code;
  return 1;
}
int getDelimited(int, A a, D* r) {
  return setSmall(r, recordOf(jobOf(a[0]), "getSourceDelimitedFields")->DelimitAllFields ? 1 : 0);
}
int setNamesFirst(int, A a, D*) {
  recordOf(jobOf(a[0]), "setSourceFieldNamesFromFirst")->FieldNamesFromFirst = logicalArgOf(a[1]) ? 1 : 0;
  return 1;
}
int getNamesFirst(int, A a, D* r) {
  return setLogical(r, recordOf(jobOf(a[0]), "getSourceFieldNamesFromFirst")->FieldNamesFromFirst != 0);
}
int setStartRow(int, A a, D*) {
  recordOf(jobOf(a[0]), "setSourceStartRow")->StartRow = DWORD(longArg(a[1]));
  return 1;
}
int getStartRow(int, A a, D* r) {
  return setLong(r, std::int32_t(recordOf(jobOf(a[0]), "getSourceStartRow")->StartRow));
}
int setUI(int, A a, D*) {
  // Only the low 16 bits are kept: 65537 is stored as 1.
  recordOf(jobOf(a[0]), "setUI")->ShowUI = WORD(longArg(a[1]) & 0xFFFF);
  return 1;
}

// The source into the record's file side, its type guessed from the name when 0.
TRANSINFO* sourceIntoFile(Job* j, const char* method, int missing) {
  const kelTransferHooks& h = hooks(method);
  TRANSINFO* t = recordOf(j, method);
  if (!j->hasSource) raise(missing);
  if (j->sourceType == BDT_AUTO) j->sourceType = h.fileTypeFromName(j->source.c_str());
  copyText(t->FileName, sizeof t->FileName, j->source);
  t->FileType = j->sourceType;
  return t;
}

int guessSourceType(int, A a, D*) {
  Job* j = jobOf(a[0]);
  TRANSINFO* t = sourceIntoFile(j, "guessSourceType", 36613);
  // FileType goes in as the known type and comes out as the guess, which then becomes the job's
  // source type.
  hooks("guessSourceType").bestGuessAscii(t);
  j->sourceType = t->FileType;
  return 1;
}

int enumSourceFieldInfo(int n, A a, D*) {
  Job* j = jobOf(a[0]);
  TRANSINFO* t = sourceIntoFile(j, "enumSourceFieldInfo", 36613);
  const std::int32_t maxRows = n > 1 ? longArg(a[1]) : 0;
  const std::int32_t flags = n > 2 ? longArg(a[2]) : 0;
  LONG r = hooks("enumSourceFieldInfo").scanForFields(t, maxRows, 1, flags);
  // The hook's nonzero answer is itself the error number to raise.
  if (r) raise(int(r));
  return 1;
}

D* arrayArg(D* a) {
  D* v = kelResolveOperand(a);
  if (!v || !kelIsAssigned(v)) raise(34832);
  return v;
}
std::uint32_t sizeOf(D* arr) { return kelArrayCount(arr); }
D* elementOf(D* arr, std::uint32_t i) { return kelArrayElementAt(arr, i, 0); }

// Replaces the record's field layout with room for n fields. Pointer and count are reset before
// allocating, so if memory runs out the record is left with no layout instead of a pointer to a
// freed block. The block must come from fastmalloc because fastfree releases it here.
void newDescs(TRANSINFO* t, std::uint32_t n) {
  fastfree(t->FieldDescs);
  t->FieldDescs = nullptr;
  t->FieldCount = 0;
  if (!n) return;
  t->FieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(n * sizeof(ZqeFieldDesc))));
  if (!t->FieldDescs) raise(34822);
  t->FieldCount = SHORT(n);
}

int setSourceFixedFieldInfo(int, A a, D*) {
  D* start = arrayArg(a[1]);
  D* len = arrayArg(a[2]);
  const std::uint32_t n = sizeOf(start);
  // Both arrays are checked before the old layout is dropped, so a mismatch leaves the record's
  // layout untouched.
  if (sizeOf(len) != n) raise(34949);
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceFixedFieldInfo");
  newDescs(t, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    D* l = elementOf(len, i);
    D* s = elementOf(start, i);
    if (l && kelIsAssigned(l)) t->FieldDescs[i].length = WORD(longArg(l));
    t->FieldDescs[i].units1 = SHORT(t->FieldDescs[i].length);
    // Scripts count columns from 1 and the record from 0: a start of 1 becomes offset 0, and 11
    // becomes 10.
    if (s && kelIsAssigned(s)) t->FieldDescs[i].offset = WORD(longArg(s) - 1);
  }
  return 1;
}

// Builds the layout from parallel arrays, one element per field. The start positions are optional
// and present when n is 6, the receiver included. As in setSourceFixedFieldInfo, the sizes are
// compared before newDescs discards the old layout.
int setSourceFieldInfo(int n, A a, D*) {
  D* names = arrayArg(a[1]);
  D* types = arrayArg(a[2]);
  D* len = arrayArg(a[3]);
  D* dp = arrayArg(a[4]);
  D* start = n > 5 ? arrayArg(a[5]) : nullptr;
  const std::uint32_t count = sizeOf(names);
  if (sizeOf(types) != count || sizeOf(len) != count || sizeOf(dp) != count || (start && sizeOf(start) != count))
    raise(34949);
  TRANSINFO* t = recordOf(jobOf(a[0]), "setSourceFieldInfo");
  newDescs(t, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ZqeFieldDesc& d = t->FieldDescs[i];
    d.fieldNum = WORD(i + 1);
    std::string name = optText(elementOf(names, i));
    // The name field has 32 bytes, so 31 characters are kept and the last byte is left for the
    // terminator.
    copyText(d.name, 32, name.substr(0, 31));
    std::string type = optText(elementOf(types, i)).substr(0, 19);
    // Native type names are tried first and dBASE names only when that gives 0, so a name known to
    // both is read as the native type.
    d.type = keldb::kelParseNativeFieldType(type.c_str());
    if (!d.type) d.type = keldb::kelParseDbaseFieldType(type.c_str());
    // The length is kept twice, in units and in bytes, and the decimal places go to units2;
    // getSourceFieldInfo reads the two units fields back.
    d.units1 = SHORT(longArg(elementOf(len, i)));
    d.length = WORD(d.units1);
    d.units2 = SHORT(longArg(elementOf(dp, i)));
    if (start) d.offset = WORD(longArg(elementOf(start, i)) - 1);
  }
  return 1;
}

// Resizes an array argument to n: a fixed-size one refuses (34947 naming the method).
D* resizedArray(D* a, std::uint32_t n) {
  D* arr = kelResolveOperand(a);
  if (!arr) raise(34832);
  if (!kelArrayIsResizable(arr)) raise(34947, "GetSourceFieldInfo");
  if (!kelArrayReSize(arr, n)) raise(34822);
  return arr;
}

// The reverse of setSourceFieldInfo: it resizes the caller's arrays to the number of fields and
// fills them. Without a layout the count is 0 and the arrays end up empty. Fixed-size arrays are
// refused by resizedArray.
int getSourceFieldInfo(int n, A a, D*) {
  TRANSINFO* t = recordOf(jobOf(a[0]), "getSourceFieldInfo");
  const std::uint32_t count = t->FieldDescs && t->FieldCount > 0 ? std::uint32_t(t->FieldCount) : 0;
  D* names = resizedArray(a[1], count);
  D* types = resizedArray(a[2], count);
  D* len = resizedArray(a[3], count);
  D* dp = resizedArray(a[4], count);
  D* start = n > 5 ? resizedArray(a[5], count) : nullptr;
  Temp text(kelInitString);
  Temp number(kelInitLongInt);
  auto putLong = [&](D* arr, std::uint32_t i, std::int32_t v) {
    setLong(number.v(), v);
    if (!kelArrayStoreAt(arr, i, number.v())) raise(34822);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const ZqeFieldDesc& d = t->FieldDescs[i];
    // strnlen bounds the read in case the name fills its field without a terminator.
    kelAssignString(text.v(), std::string(d.name, strnlen(d.name, sizeof d.name)).c_str());
    if (!kelArrayStoreAt(names, i, text.v())) raise(34822);
    // A type without a name stores nothing, so that element stays as the resize left it.
    if (const char* type = keldb::kelFieldTypeName(d.type, d.subType)) {
      kelAssignString(text.v(), type);
      if (!kelArrayStoreAt(types, i, text.v())) raise(34822);
    }
    putLong(len, i, d.units1);
    putLong(dp, i, d.units2);
    // Turns the offset counted from 0 back into a start position counted from 1.
    if (start) putLong(start, i, std::int32_t(d.offset) + 1);
  }
  return 1;
}

// Lists the job's state as text under fixed keys in the caller's dynamic array, emptying the array
// first. It looks at the record without creating one, so a job that has none yields just the four
// source and destination entries.
int enumQAInfo(int, A a, D*) {
  Job* j = jobOf(a[0]);
  D* d = kelResolveOperand(a[1]);
  kelDynEmpty(d);
  Temp v(kelInitString);
  auto put = [&](const char* key, const std::string& text) {
    kelStringSetText(v.v(), text.data(), text.size(), false);
    kelDynSetItem(d, key, v.v());
  };
  auto yes = [](LONG b) { return std::string(b ? "True" : "False"); };
  auto status = [](LONG b) { return std::string(b ? "Yes" : "No"); };
  put("Source", j->source);
  put("SourceType", std::to_string(j->sourceType));
  put("Dest", j->dest);
  put("DestType", std::to_string(j->destType));
  TRANSINFO* t = j->record;
  if (!t) return 1;
  // The specification table, the two cells and the cell count appear only when set, so a script
  // cannot rely on those keys being present.
  if (t->SpecTable[0]) put("SpecTable", t->SpecTable);
  put("Append", yes(t->Append));
  put("StartRow", std::to_string(t->StartRow));
  put("RecordsMoved", std::to_string(t->RecordsMoved));
  if (t->SSFromCell[0]) put("SS FromCell", t->SSFromCell);
  if (t->SSToCell[0]) put("SS ToCell", t->SSToCell);
  if (t->CellsTransfered) put("CellsTransfered", std::to_string(t->CellsTransfered));
  put("Separator", oneChar(t->Separator));
  put("Delimiter", oneChar(t->Delimiter));
  put("Currency", oneChar(t->Currency));
  put("Thousands", oneChar(t->Thousands));
  put("Decimal", oneChar(t->Decimal));
  put("Date", t->LongDate ? "Long (YYYY)" : "Short (YY)");
  put("Text CharSet", t->TextCharSet ? "ANSI" : "OEM");
  put("ShowUI", std::to_string(t->ShowUI));
  put("STATUS running", status(t->StatusRunning));
  put("STATUS abortRequested", status(t->StatusAbortRequested));
  put("IsImport", yes(t->IsImport));
  put("KelEnvoked", yes(t->KelEnvoked));
  put("KelYield", yes(t->KelYield));
  put("SourceLangId", std::to_string(t->SourceLangId));
  put("SourceLdName", std::string(t->SourceLdName, strnlen(t->SourceLdName, sizeof t->SourceLdName)));
  put("SourceCodeSet", std::to_string(t->SourceCodeSet));
  put("DestLangId ", std::to_string(t->DestLangId));
  put("DestLdName", std::string(t->DestLdName, strnlen(t->DestLdName, sizeof t->DestLdName)));
  put("DestCodeSet", std::to_string(t->DestCodeSet));
  return 1;
}

int isVandrelImport(int, A a, D* r) {
  Job* j = jobOf(a[0]);
  // Reads the record only if there is one: a job without a record answers False and gets none
  // created.
  return setLogical(r, j->record && j->record->IsImport);
}

// Takes over a transfer record left as a window property on the desktop window and makes it the
// job's own. The job is cleared first, so it is empty even when no record is waiting and the
// answer is False.
int loadFromVandrel(int, A a, D* r) {
  Job* j = jobOf(a[0]);
  clearJob(j);
  setLogical(r, false);
  APInfo* app = AppGetInfo();
  HWND frame = app ? app->hwndDesktop : nullptr;
  auto* taken = frame ? static_cast<TRANSINFO*>(GetPropA(frame, "BdtTransInfo")) : nullptr;
  if (!taken) return 1;
  // With the property removed the job is the record's only holder, and a second call cannot pick
  // up the same record, which freeRecord will release.
  RemovePropA(frame, "BdtTransInfo");
  j->record = taken;
  fillFromEnvironment(taken);
  taken->KelEnvoked = 1;
  taken->ShowUI = 255;
  // An import reads a file into a table and an export the other way round, so which pair becomes
  // the source depends on the direction. setSide receives the names as string copies, which lets
  // it write to the same record while it works.
  if (taken->IsImport) {
    setSide(j, true, taken->FileName, taken->FileType, "loadFromVandrel");
    setSide(j, false, taken->TableName, taken->TableType, "loadFromVandrel");
  } else {
    setSide(j, true, taken->TableName, taken->TableType, "loadFromVandrel");
    setSide(j, false, taken->FileName, taken->FileType, "loadFromVandrel");
  }
  return setLogical(r, true);
}

// The named ranges of the source, listed once per source (or again when forced).
TRANSINFO* listRanges(Job* j, const char* method, bool force) {
  TRANSINFO* t = recordOf(j, method);
  if (j->rangesScanned && !force) return t;
  if (!j->hasSource) raise(36674);
  const kelTransferHooks& h = hooks(method);
  if (j->sourceType == BDT_AUTO) j->sourceType = h.fileTypeFromName(j->source.c_str());
  copyText(t->FileName, sizeof t->FileName, j->source);
  t->FileType = j->sourceType;
  if (LONG r = h.scanForRanges(t)) raise(int(r));
  j->rangesScanned = true;
  return t;
}

int setSourceRange(int, A a, D*) {
  Job* j = jobOf(a[0]);
  recordOf(j, "setSourceRange");
  std::string text;
  // An argument that gives no text leaves the current range as it is and causes no scan.
  if (tryTextArg(a[1], &text)) {
    TRANSINFO* t = listRanges(j, "setSourceRange", false);
    hooks("setSourceRange").setRangeText(t, text.c_str());
  }
  return 1;
}
int getSourceRange(int, A a, D* r) {
  Job* j = jobOf(a[0]);
  TRANSINFO* t = recordOf(j, "getSourceRange");
  // With neither corner cell set there is no range to report, so the source is scanned again, even
  // if it was scanned before. A range already set is answered without a scan.
  if (!t->SSFromCell[0] && !t->SSToCell[0]) t = listRanges(j, "getSourceRange", true);
  char buf[256] = "";
  if (!hooks("getSourceRange").getRangeText(buf, sizeof buf, t)) buf[0] = 0;
  return setText(r, buf);
}
int enumSourceRangeList(int, A a, D*) {
  Job* j = jobOf(a[0]);
  TRANSINFO* t = listRanges(j, "enumSourceRangeList", false);
  D* arr = kelResolveOperand(a[1]);
  std::uint32_t n = 0;
  for (RangeNode* x = t->RangeList; x; x = x->next) ++n;
  // A resizable array is fitted to the list. A fixed one is accepted as it is and the loop stops
  // at the shorter of the two: five ranges put into three elements store the first three.
  if (kelArrayIsResizable(arr) && !kelArrayReSize(arr, n)) raise(34822);
  std::uint32_t i = 0;
  Temp v(kelInitString);
  for (RangeNode* x = t->RangeList; x && i < kelArrayCount(arr); x = x->next, ++i) {
    kelAssignString(v.v(), x->label);
    kelArrayStoreAt(arr, i, v.v());
  }
  return 1;
}
int enumSourcePageList(int, A a, D*) {
  Job* j = jobOf(a[0]);
  TRANSINFO* t = listRanges(j, "enumSourcePageList", false);
  D* arr = kelResolveOperand(a[1]);
  std::uint32_t n = 0;
  // Counts the names in use; the loop below then reads that many entries from the front, so used
  // names have to stand before the empty ones.
  for (auto& p : t->PageNames) n += p[0] ? 1 : 0;
  if (kelArrayIsResizable(arr) && !kelArrayReSize(arr, n)) raise(34822);
  Temp v(kelInitString);
  for (std::uint32_t i = 0; i < n && i < kelArrayCount(arr); ++i) {
    // A page name may fill all 64 bytes without a terminator, so it is copied into 65 bytes and
    // ended here.
    char name[65];
    std::memcpy(name, t->PageNames[i], 64);
    name[64] = 0;
    kelAssignString(v.v(), name);
    kelArrayStoreAt(arr, i, v.v());
  }
  return 1;
}

// Runs the job. The direction follows from the types, not from a setting, so both sides must be
// set and their types known before the record is filled. Names and types are copied into the
// record on every run, overwriting what the scanning methods put there.
int transferData(int, A a, D*) {
  Job* j = jobOf(a[0]);
  const kelTransferHooks& h = hooks("transferData");
  if (!j->hasSource) raise(36613);
  if (!j->hasDest) raise(36698);
  if (j->sourceType == BDT_AUTO) j->sourceType = h.fileTypeFromName(j->source.c_str());
  if (j->destType == BDT_AUTO) j->destType = h.fileTypeFromName(j->dest.c_str());
  TRANSINFO* t = recordOf(j, "transferData");
  LONG r;
  // The source is tested first, so a transfer from table to table runs as an export with the
  // destination on the file side. If neither side is a table, 36678 is raised.
  if (h.isTableType(j->sourceType)) {
    copyText(t->TableName, sizeof t->TableName, j->source);
    t->TableType = j->sourceType;
    copyText(t->FileName, sizeof t->FileName, j->dest);
    t->FileType = j->destType;
    r = h.doExport(t);
  } else if (h.isTableType(j->destType)) {
    copyText(t->TableName, sizeof t->TableName, j->dest);
    t->TableType = j->destType;
    copyText(t->FileName, sizeof t->FileName, j->source);
    t->FileType = j->sourceType;
    r = h.doImport(t);
  } else {
    raise(36678);
  }
  if (r) raise(int(r));
  return 1;
}

// ---- Procedures -------------------------------------------------------------------------------

enum class Proc {
  ExportFix,
  ExportVar,
  ExportSheet,
  ExportDos,
  ImportFix,
  ImportVar,
  ImportSheet,
  AppendFix,
  AppendVar
};

// Body of the one-call procedures, with the variant fixed at compile time. These have no receiver:
// a[0] is the source and a[1] the destination, and n counts from there. An append is an import
// with Append set.
template <Proc P>
int procedure(int n, A a, D* r) {
  // The answer is False from the start, so an error raised on the way leaves it that way.
  setLogical(r, false);
  const bool isExport = P == Proc::ExportFix || P == Proc::ExportVar || P == Proc::ExportSheet || P == Proc::ExportDos;
  const char* method = "DataTransfer";
  const kelTransferHooks& h = hooks(method);
  std::string first = optText(a[0]), second = optText(a[1]);
  TRANSINFO* t = nullptr;
  if (!h.initialize(nullptr, &t, 1) || !t) raise(34822);
  fillFromEnvironment(t);
  // The record has a file side and a table side whatever the direction, so the two names swap
  // places for an export.
  copyText(t->FileName, sizeof t->FileName, isExport ? second : first);
  copyText(t->TableName, sizeof t->TableName, isExport ? first : second);
  // Reads the optional logical argument at index i, or takes the default when the call is too
  // short to hold it.
  auto flag = [&](int i, bool def) { return n > i ? (logicalArgOf(a[i]) ? 1 : 0) : (def ? 1 : 0); };
  switch (P) {
    case Proc::ExportFix:
    case Proc::ImportFix:
    case Proc::AppendFix:
      t->FileType = BDT_FIXED;
      copyText(t->SpecTable, sizeof t->SpecTable, optText(a[2]));
      t->TextCharSet = flag(3, false);
      break;
    case Proc::ExportVar:
    case Proc::ImportVar:
    case Proc::AppendVar: {
      t->FileType = BDT_DELIMITED;
      std::string sep = n > 2 ? optText(a[2]) : ",";
      std::string delim = n > 3 ? optText(a[3]) : "\"";
      // An empty separator falls back to the comma, but an empty delimiter means none. A call with
      // just the two names uses a comma and double quotes, delimits not all fields and takes the
      // OEM character set.
      t->Separator = sep.empty() ? ',' : sep[0];
      t->Delimiter = delim.empty() ? 0 : delim[0];
      t->DelimitAllFields = flag(4, false);
      t->TextCharSet = flag(5, false);
      break;
    }
    // The first row carries field names by default on export, while the import below assumes it
    // does not unless told so.
    case Proc::ExportSheet: t->FieldNamesFromFirst = flag(2, true); break;
    case Proc::ExportDos: t->FileType = BDT_VANDREL4; break;
    case Proc::ImportSheet:
      copyText(t->SSFromCell, sizeof t->SSFromCell, optText(a[2]).substr(0, 80));
      copyText(t->SSToCell, sizeof t->SSToCell, optText(a[3]).substr(0, 80));
      t->FieldNamesFromFirst = flag(4, false);
      break;
  }
  if (P == Proc::AppendFix || P == Proc::AppendVar) t->Append = 1;
  LONG result = isExport ? h.doExport(t) : h.doImport(t);
  // The record is released before the warning and failOrTrap, so it is not lost if either of them
  // leaves this function.
  h.release(&t);
  // A failed export logs its error number as a warning; a failed import shows here only as the
  // answer False.
  if (result && isExport) warn(int(result));
  const kelInterpreterHooks* ih = keldb::kelInterpreter();
  if (ih) ih->failOrTrap();
  return setLogical(r, result == 0);
}

// Shared by all the dlg routines: none opens a dialog, each raises 35062.
int dialogProcedure(int, A, D*) { raise(35062); }

// ---- The value --------------------------------------------------------------------------------

void clearValue(D* v) {
  auto* s = static_cast<kelDataTransferValue*>(v);
  if (s->object) {
    Job* j = gJobs.release(s->object);
    if (j) clearJob(j);
    delete j;
  }
  s->object = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
void destructor(D* v, int flags) {
  clearValue(v);
  // From here on the value behaves as a plain datum, since its own part is gone. Bit 1 of flags
  // asks to free the storage as well, which must then have come from malloc.
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Duplicating: the target gets a job of its own with the source's names and types and a copy
// of its record (no shared blocks; the named ranges are scanned again).
int dup(D* source, D* target) {
  Job* s = jobOf(source);
  Job* t = jobOf(target);
  // Copying a value onto itself must stop here, because clearJob would wipe the source before it
  // is read.
  if (s == t) return 1;
  clearJob(t);
  if (s->record) {
    if (!hooks("DataTransfer").copy(nullptr, &t->record, s->record) || !t->record) raise(33025);
  }
  t->source = s->source;
  t->dest = s->dest;
  t->hasSource = s->hasSource;
  t->hasDest = s->hasDest;
  t->sourceType = s->sourceType;
  t->destType = s->destType;
  t->rangesScanned = false;
  target->flags = source->flags;
  return 1;
}
int hasLinks(D*) { return 1; }
// Either output may be null when the caller wants just one of the two words.
void getLinks(D* v, std::uint32_t* x, std::uint32_t* y) {
  auto* s = static_cast<kelDataTransferValue*>(v);
  if (x) *x = s->pair[0];
  if (y) *y = s->pair[1];
}
void setLinks(D* v, std::uint32_t x, std::uint32_t y) {
  auto* s = static_cast<kelDataTransferValue*>(v);
  s->pair[0] = x, s->pair[1] = y;
}
// The generic copy and property slots raise an internal error for this class; values are
// duplicated through dup, which gives the target a job of its own.
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "keldt", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "keldt", __LINE__); }
int classIdOf(D*) { return kelClassDataTransfer; }
int sizeOfValue(D*) { return int(sizeof(kelDataTransferValue)); }
const kelClassDescription kDesc{kelClassDataTransfer, "DataTransfer"};
const kelClassDescription* descOf(D*) { return &kDesc; }

// The slots are passed to kelFillHandleClassSlots by position, so their order must match what it
// expects; a swapped pair would not be noticed by the compiler once cast by kelAsSlot.
const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t,
                          {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearValue), kelAsSlot(&sizeOfValue),
                           kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty),
                           kelAsSlot(&hasLinks), kelAsSlot(&getLinks), kelAsSlot(&setLinks), kelAsSlot(&dup)});
  return t;
}();

// Sets up the header only and makes no job; that waits for the first method that calls jobOf.
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassDataTransfer,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelDataTransferValue));
  return storage;
}
const kelConstructorHooks<kelClassDataTransfer, sizeof(kelDataTransferValue), &construct> gInstaller;

constexpr std::uint8_t DT = kelClassDataTransfer;
// Entries run from 0 to 92 by routine number. Overloads share a function that tells them apart by
// argument count. The Source and Dest forms of the character set, separator, delimiter and
// field-name options also share a function and a record field: after setDestSeparator,
// getSourceSeparator answers the same character. The entries from 59 on take no receiver.
const kelRoutineBinding kBindings[] = {
    {DT, 0, "empty", empty},
    {DT, 1, "setSource", setSource},
    {DT, 2, "setSource", setSource},
    {DT, 3, "getSourceName", getSourceName},
    {DT, 4, "getSourceType", getSourceType},
    {DT, 5, "setDest", setDest},
    {DT, 6, "setDest", setDest},
    {DT, 7, "getDestName", getDestName},
    {DT, 8, "getDestType", getDestType},
    {DT, 9, "setAppend", setAppend},
    {DT, 10, "getAppend", getAppend},
    {DT, 11, "setKeyviol", setSideTable<true>},
    {DT, 12, "getKeyviol", getSideTable<true>},
    {DT, 13, "getKeyviol", getSideTable<true>},
    {DT, 14, "setProblems", setSideTable<false>},
    {DT, 15, "getProblems", getSideTable<false>},
    {DT, 16, "getProblems", getSideTable<false>},
    {DT, 17, "setSourceCharSet", setCharSet},
    {DT, 18, "setDestCharSet", setCharSet},
    {DT, 19, "getSourceCharSet", getCharSet},
    {DT, 20, "getDestCharSet", getCharSet},
    {DT, 21, "transferData", transferData},
    {DT, 22, "loadSourceSpec", loadSpec},
    {DT, 23, "loadDestSpec", loadSpec},
    {DT, 24, "setSourceSeparator", setSeparator},
    {DT, 25, "setDestSeparator", setSeparator},
    {DT, 26, "getSourceSeparator", getSeparator},
    {DT, 27, "getDestSeparator", getSeparator},
    {DT, 28, "setSourceDelimiter", setDelimiter},
    {DT, 29, "setDestDelimiter", setDelimiter},
    {DT, 30, "getSourceDelimiter", getDelimiter},
    {DT, 31, "getDestDelimiter", getDelimiter},
    {DT, 32, "setSourceDelimitedFields", setDelimited},
    {DT, 33, "setDestDelimitedFields", setDelimited},
    {DT, 34, "getSourceDelimitedFields", getDelimited},
    {DT, 35, "getDestDelimitedFields", getDelimited},
    {DT, 36, "setSourceStartRow", setStartRow},
    {DT, 37, "getSourceStartRow", getStartRow},
    {DT, 38, "guessSourceType", guessSourceType},
    {DT, 39, "enumSourceFieldInfo", enumSourceFieldInfo},
    {DT, 40, "enumSourceFieldInfo", enumSourceFieldInfo},
    {DT, 41, "enumSourceFieldInfo", enumSourceFieldInfo},
    {DT, 42, "setSourceFixedFieldInfo", setSourceFixedFieldInfo},
    {DT, 43, "setSourceFieldInfo", setSourceFieldInfo},
    {DT, 44, "setSourceFieldInfo", setSourceFieldInfo},
    {DT, 45, "getSourceFieldInfo", getSourceFieldInfo},
    {DT, 46, "getSourceFieldInfo", getSourceFieldInfo},
    {DT, 47, "setSourceFieldNamesFromFirst", setNamesFirst},
    {DT, 48, "setDestFieldNamesFromFirst", setNamesFirst},
    {DT, 49, "getSourceFieldNamesFromFirst", getNamesFirst},
    {DT, 50, "getDestFieldNamesFromFirst", getNamesFirst},
    {DT, 51, "enumSourceRangeList", enumSourceRangeList},
    {DT, 52, "enumSourcePageList", enumSourcePageList},
    {DT, 53, "setSourceRange", setSourceRange},
    {DT, 54, "getSourceRange", getSourceRange},
    {DT, 55, "loadFromVandrel", loadFromVandrel},
    {DT, 56, "isVandrelImport", isVandrelImport},
    {DT, 57, "setUI", setUI},
    {DT, 58, "enumQAInfo", enumQAInfo},
    {DT, 59, "exportASCIIFix", procedure<Proc::ExportFix>},
    {DT, 60, "exportASCIIFix", procedure<Proc::ExportFix>},
    {DT, 61, "exportASCIIVar", procedure<Proc::ExportVar>},
    {DT, 62, "exportASCIIVar", procedure<Proc::ExportVar>},
    {DT, 63, "exportASCIIVar", procedure<Proc::ExportVar>},
    {DT, 64, "exportASCIIVar", procedure<Proc::ExportVar>},
    {DT, 65, "exportASCIIVar", procedure<Proc::ExportVar>},
    {DT, 66, "exportSpreadSheet", procedure<Proc::ExportSheet>},
    {DT, 67, "exportSpreadSheet", procedure<Proc::ExportSheet>},
    {DT, 68, "exportVandrelDOS", procedure<Proc::ExportDos>},
    {DT, 69, "importASCIIFix", procedure<Proc::ImportFix>},
    {DT, 70, "importASCIIFix", procedure<Proc::ImportFix>},
    {DT, 71, "importASCIIVar", procedure<Proc::ImportVar>},
    {DT, 72, "importASCIIVar", procedure<Proc::ImportVar>},
    {DT, 73, "importASCIIVar", procedure<Proc::ImportVar>},
    {DT, 74, "importASCIIVar", procedure<Proc::ImportVar>},
    {DT, 75, "importASCIIVar", procedure<Proc::ImportVar>},
    {DT, 76, "importSpreadSheet", procedure<Proc::ImportSheet>},
    {DT, 77, "importSpreadSheet", procedure<Proc::ImportSheet>},
    {DT, 78, "appendASCIIFix", procedure<Proc::AppendFix>},
    {DT, 79, "appendASCIIFix", procedure<Proc::AppendFix>},
    {DT, 80, "appendASCIIVar", procedure<Proc::AppendVar>},
    {DT, 81, "appendASCIIVar", procedure<Proc::AppendVar>},
    {DT, 82, "appendASCIIVar", procedure<Proc::AppendVar>},
    {DT, 83, "appendASCIIVar", procedure<Proc::AppendVar>},
    {DT, 84, "appendASCIIVar", procedure<Proc::AppendVar>},
    {DT, 85, "dlgExport", dialogProcedure},
    {DT, 86, "dlgExport", dialogProcedure},
    {DT, 87, "dlgImport", dialogProcedure},
    {DT, 88, "dlgImport", dialogProcedure},
    {DT, 89, "dlgImportASCIIFix", dialogProcedure},
    {DT, 90, "dlgImportASCIIVar", dialogProcedure},
    {DT, 91, "dlgImportSpreadSheet", dialogProcedure},
    {DT, 92, "dlgImportTable", dialogProcedure},
};

}  // namespace krdatatransfer

// The count comes from the array itself, 93 at present, so adding a binding needs no change here.
const kelRoutineBinding* kelDataTransferBindings(int* count) {
  *count = int(sizeof krdatatransfer::kBindings / sizeof krdatatransfer::kBindings[0]);
  return krdatatransfer::kBindings;
}

}  // namespace kelsys
