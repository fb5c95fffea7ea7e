// The worksheet transfers (.wks, .wk1, .wkt, .wt1): a table written as one worksheet of cell
// records, a worksheet's named ranges listed, and a block of its cells imported into a table
// whose fields are proposed from the cells; with the services the spreadsheet imports share
// (field proposals, value conversion with the problems table, the staged records).
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "excel.h"
#include "sheet.h"
#include "vrplat/hostpath.h"

namespace xfer {

// ---- Field proposals ------------------------------------------------------------------------

namespace {

// Replaces the whole proposal at once: a call that passes no sizes sets both of them to 0, so
// nothing of an earlier type's sizes is left behind.
void Widen(ZqeFieldDesc* d, WORD type, int size = 0, int decimals = 0) {
  d->type = type;
  d->units1 = SHORT(size);
  d->units2 = SHORT(decimals);
}
// Turns the proposal into text, or keeps it as text, and lets the size grow but not shrink. A text
// column already at 20 stays at 20 when 15 is asked for, and one at 8 goes to 15.
void AlphaAtLeast(ZqeFieldDesc* d, bool native, int size) {
  const WORD alpha = native ? 257 : 513;
  if (d->type != alpha) Widen(d, alpha, 0);
  if (d->units1 < size) d->units1 = SHORT(size);
}

}  // namespace

// Folds one cell into the running proposal for its column. A type of 0 means that no cell has
// counted yet. Later cells move the proposal towards a type that can hold them all, and once it is
// text it stays text. Record types not handled in the switch, such as the blank cell 12, leave it
// as it was, so the cells must be fed one after another into the same descriptor.
void InferFieldType(unsigned type, const BYTE* body, unsigned length, ZqeFieldDesc* d, bool native, LONG source,
                    const char* labelText, const WORD* styles) {
  // Proposals use one of two sets of type codes, chosen by whether the table is native.
  // PrepareFieldDescs expects these codes, and CreateSheetTable turns them into engine types with
  // ToEngineDesc afterwards.
  const WORD alpha = native ? 257 : 513, date = native ? 260 : 517, time = native ? 268 : 524;
  const bool notebook = source >= 29 && source <= 31;
  bool isDate = false, isCurrency = false, isTime = false;
  if (notebook) {
    // The style word after the cell's address names one of the notebook's styles.
    const unsigned style = length >= 6 ? U16(body + 4) : 0;
    // The style word divided by 8 counts from 1, so 16 picks entry 1. The test for more than 7
    // keeps the subtraction from going below zero, and the 4096 limit bounds the index, since a
    // 16-bit word could otherwise reach 8190.
    if (style > 7 && styles && style / 8 - 1 < 4096) {
      const unsigned code = styles[style / 8 - 1];
      const unsigned kind = code & 0xF0, sub = code & 0x0F;
      // The high half of the style code picks the kind and the low half a variant. A code of 0x07
      // has kind 0x00 and variant 7, a date; 0x0B has variant 11, a time; 0x35 has kind 0x30,
      // currency.
      if (kind == 0x00 || kind == 0x60 || kind == 0x70) {
        isDate = sub >= 5 && sub <= 9;
        isTime = sub >= 10 && sub <= 13;
      }
      isCurrency = kind == 0x30;
    }
  } else if (length >= 1 && source != 32) {
    // The top bit of the format byte plays no part. The bytes SheetExport writes come back this
    // way: 0xF2 becomes 0x72, a date; 0xA2 becomes 0x22, whose upper digit 2 means currency; 0xF1
    // becomes 0x71, neither. IsDateCell and IsCurrencyCell apply the same tests during the import
    // and have to stay in step with this one.
    const BYTE f = body[0] & 0x7F;
    isDate = f == 0x72 || f == 0x73 || f == 0x74 || f == 0x79 || f == 0x7A;
    isCurrency = !isDate && ((f >> 4) & 7) == 2;
  }
  // A worksheet value follows the format byte, the column word and the row word, at offset 5. In a
  // notebook the style word ends at offset 6, so the value starts there.
  const unsigned valueAt = notebook ? 6 : 5;
  const bool dateOrTime = isDate || isTime;
  // Merges a cell holding a floating-point value. Like meets like without a change, integers widen
  // to the general number, and a mix of dates or times with numbers ends as text with room for 15
  // characters.
  auto asNumber = [&] {
    switch (d->type) {
      case 0:
        if (isDate) return Widen(d, date);
        if (isTime) return Widen(d, time);
        if (native) return Widen(d, isCurrency ? 259 : 258);
        return Widen(d, 518, 20, 4);
      case 261:
      case 267:
      case 518:
        if (dateOrTime) return AlphaAtLeast(d, native, 15);
        return native ? Widen(d, 258) : Widen(d, 518, 20, 4);
      case 260:
      case 517: return isDate ? void() : AlphaAtLeast(d, native, 15);
      case 268:
      case 524: return isTime ? void() : AlphaAtLeast(d, native, 15);
      case 258: return dateOrTime ? AlphaAtLeast(d, native, 15) : void();
      case 259:
        if (dateOrTime) return AlphaAtLeast(d, native, 15);
        // One plain number among currency values makes the column a plain number, while currency
        // values arriving in a plain number column leave it as it is.
        return isCurrency ? void() : Widen(d, 258);
      default: return AlphaAtLeast(d, native, 15);
    }
  };
  switch (type) {
    case 13: {
      // A record too short to hold its value is ignored and leaves the proposal untouched. For a
      // worksheet integer that means fewer than 7 bytes.
      if (length < valueAt + 2) return;
      const SHORT v = SHORT(U16(body + valueAt));
      if (isDate) {
        if (d->type == 0) return Widen(d, date);
        if (d->type == date) return;
        return AlphaAtLeast(d, native, 15);
      }
      if (isCurrency) {
        if (d->type == 0) return native ? Widen(d, 259) : Widen(d, 518, 5, 0);
        if (d->type == date) return AlphaAtLeast(d, native, 15);
        return;
      }
      if (d->type == 0 || d->type == 261) {
        if (!native) return d->type == 0 ? Widen(d, 518, 5, 0) : void();
        // PutConverted refuses -32768 for a short field, so a column holding that value is
        // proposed as 267 instead of 261. Ordinary integers that follow leave a 267 column alone.
        return Widen(d, v == -32768 ? 267 : 261);
      }
      if (d->type == 259) return Widen(d, 258);
      if (d->type == 258 || d->type == 267 || d->type == 518) return;
      return AlphaAtLeast(d, native, 15);
    }
    case 14:
    case 16:
      if (length < valueAt + 8) return;
      return asNumber();
    case 15:
    case 51: {
      // The label's own length sets the size. "N/A" as a column's first cell proposes 3
      // characters, but after a number it proposes 15, and a longer label later raises either.
      int size = labelText ? int(std::strlen(labelText)) : 0;
      // Values already seen in the column become texts too, so they need room of their own.
      if (d->type != 0 && d->type != alpha) size = std::max(size, 15);
      if (d->type != alpha) Widen(d, alpha, 0);
      if (d->units1 < size) d->units1 = SHORT(size);
      // An empty label still proposes text, and a text field needs a size of at least 1.
      if (d->units1 < 1) d->units1 = 1;
      return;
    }
    default: return;
  }
}

// Completes the proposals in place once all cells have been seen: it tidies or makes up names,
// gives untyped columns a type and caps text sizes. It must run before ToEngineDesc, because it
// tests the proposal codes and not the engine's types.
WORD PrepareFieldDescs(std::vector<ZqeFieldDesc>& d, bool native) {
  char pattern[32] = "";
  APloadStringA(nullptr, 19022, pattern, sizeof pattern);
  for (size_t i = 0; i < d.size(); ++i) {
    std::string name = d[i].name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Blanks are trimmed from both ends first, so that for a table that is not native only inner
    // blanks become underscores: " Unit Price " ends as "Unit_Price".
    size_t lead = 0;
    while (lead < name.size() && name[lead] == ' ') ++lead;
    name = name.substr(lead);
    if (!native)
      for (char& c : name)
        if (c == ' ') c = '_';
    if (name.empty()) {
      char made[40];
      // The pattern from the resources is used as a format string, so it has to contain exactly
      // one integer conversion. With the built-in pattern the third column becomes FIELD003.
      std::snprintf(made, sizeof made, pattern[0] ? pattern : "FIELD%03d", int(i + 1));
      name = made;
    }
    std::snprintf(d[i].name, sizeof d[i].name, "%s", name.c_str());
    // A column in which no cell suggested a type still gets a field, a text of one character, so
    // that field numbers go on matching the block's columns.
    if (d[i].type == 0) {
      d[i].type = native ? 257 : 513;
      d[i].units1 = 1;
    }
    // Longer labels do not stop the import; the proposed size is held at the largest text field
    // allowed here, 255 for native tables and 254 for the others.
    const int limit = native ? 255 : 254;
    if ((d[i].type == 257 || d[i].type == 513) && d[i].units1 > limit) d[i].units1 = SHORT(limit);
  }
  return 0;
}

// ---- Staged records and the problems table ----------------------------------------------------

WORD SheetBatch::Open(TRANSINFO* tr, hZqeCur c, DWORD records) {
  // The cursor stays the caller's: the batch reads its layout and inserts through it, and Close
  // leaves it open. It must therefore outlive the batch's work.
  t = tr;
  cur = c;
  ZqeCursorProps p{};
  if (WORD r = Engine().cursorProps(cur, &p)) return ReportErrors(t, r, BDTERR_TABLEPROPS);
  descs.assign(p.fields, ZqeFieldDesc{});
  if (p.fields)
    if (WORD r = Engine().fieldDescs(cur, descs.data())) return ReportErrors(t, r, BDTERR_FIELDDESCS);
  // A size of at least 1 keeps the record buffer and the slot offsets usable even when the engine
  // reports an empty record.
  size = p.recBufSize ? p.recBufSize : 1;
  count = records;
  // Every record has a slot of its own with a 4-byte header in front: 100 records of 60 bytes take
  // 6,400 bytes. The product is formed in 64 bits so that a large job cannot wrap round and pass
  // for a small one.
  const unsigned long long total = (unsigned long long)count * (size + 4);
  record.assign(size, 0);
  if (total <= kBatchInMemory) {
    // Zeroed slots matter, because a first header byte of 0 tells Store that the record has not
    // been saved yet. The file branch zero-fills for the same reason.
    memory.assign(size_t(total), 0);
  } else {
    // Larger jobs stage through a file of their own in the temporary folder.
    char tempDos[MAX_PATH + 1] = "";
    GetTempPathA(sizeof tempDos, tempDos);
    std::string folder;
    if (!vrplat::HostPathOf(tempDos, folder)) folder = "/tmp";
    std::string pattern = folder + "/__bXXXXXX.tjg";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // The 4 is the length of the ".tjg" ending, which mkstemps leaves alone while it replaces the
    // X letters before it. It writes into the buffer, hence the modifiable copy of the pattern.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return ReportError(t, 33057);
    // The call above creates the file under a unique name. Its descriptor is not needed further,
    // since the work goes through FileOpen with the DOS form of the same path.
    close(fd);
    // The name is kept before the file is opened again, so that Close removes the file even if
    // that opening fails.
    hostName = name.data();
    file = FileOpen(vrplat::DosPathOf(hostName).c_str(), 2);
    if (!file) return ReportError(t, 33057);
    FileZeroFill(file, DWORD(total));
  }
  // No record is loaded yet; until MoveTo succeeds, Put returns 1 and does nothing.
  current = -1;
  return 0;
}

// Releases whatever Open and the side tables acquired. SheetImport calls it after failures too, so
// each handle is tested first. The staging file is closed before it is removed, and both side
// cursors are closed before the database they were opened in.
void SheetBatch::Close() {
  if (file) FileClose(file);
  file = nullptr;
  if (!hostName.empty()) unlink(hostName.c_str());
  hostName.clear();
  memory.clear();
  if (problems) Engine().closeCursor(&problems);
  if (keyViols) Engine().closeCursor(&keyViols);
  if (sideDb) Engine().closeDatabase(&sideDb);
}

// Moves one record between the working buffer and its slot. With fromStore true the buffer is
// written to the slot, and with false the slot is read into the buffer. For size 60, row 2 has its
// data at 2 * 60 + 3 * 4 = 132 and its header at 128.
void SheetBatch::Store(LONG row, bool fromStore) {
  const size_t at = size_t(row) * size + size_t(row + 1) * 4;
  // The leading 1 marks the slot as filled when writing. On a read these four bytes are
  // overwritten by what the slot holds.
  BYTE header[4] = {1, 0, 0, 0};
  if (file) {
    FileSeek(file, LONG(at - 4), 0);
    if (fromStore) {
      FileWrite(file, header, 4);
      FileWrite(file, record.data(), size);
    } else {
      FileRead(file, header, 4);
      FileRead(file, record.data(), size);
    }
  } else if (fromStore) {
    std::memcpy(&memory[at - 4], header, 4);
    std::memcpy(&memory[at], record.data(), size);
  } else {
    std::memcpy(header, &memory[at - 4], 4);
    std::memcpy(record.data(), &memory[at], size);
  }
  // A slot that was not saved before holds zeros, which are not necessarily a blank record to the
  // engine, so the engine sets up the buffer instead.
  if (!fromStore && header[0] == 0) Engine().initRecord(cur, record.data());
}

// Makes a row current by saving the one before it and then loading the new one; the reverse order
// would overwrite unsaved fields. Staying on the same row costs no copying. A row outside the
// batch returns false and leaves the current record in place.
bool SheetBatch::MoveTo(LONG row) {
  if (row < 0 || DWORD(row) >= count) return false;
  if (row == current) return true;
  if (current >= 0) Store(current, true);
  current = row;
  Store(row, false);
  return true;
}

// Writes into the buffered record and not into the table; PostStep does the inserting. A null
// value leaves the field blank. The result 1 means that no record is current, which SheetImport
// treats as harmless.
WORD SheetBatch::Put(unsigned field, const void* value) {
  if (current < 0) return 1;
  return Engine().putField(cur, WORD(field), record.data(), value);
}

// Creates and opens a table for rejected data. An empty name is filled in the caller's own buffer,
// which belongs to the TRANSINFO, so the caller of the transfer can see there which table was
// made.
WORD SheetBatch::OpenSideTable(char* name, size_t nameSize, UINT defaultName, const ZqeFieldDesc* fields,
                               WORD fieldCount, hZqeCur* out) {
  if (!name[0])
    if (WORD r = MakeSideTableName(t, name, nameSize, defaultName)) return ReportError(t, r);
  char full[MAX_PATH + 1];
  if (WORD r = ResolveTableName(t, name, full)) return r;
  // The problems table and the key violations table share this database handle; it is opened for
  // whichever is needed first.
  if (!sideDb)
    if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &sideDb))
      return ReportErrors(t, r, BDTERR_OPENTABLE);
  ZqeCreateBlock block{};
  std::snprintf(block.tableName, sizeof block.tableName, "%s", full);
  // Side tables use this driver whatever the destination's driver is, which is why KeyViolation
  // copies field by field and not by whole records.
  std::strcpy(block.tableType, "VANDREL");
  block.fieldCount = fieldCount;
  block.fields = const_cast<ZqeFieldDesc*>(fields);
  if (WORD r = Engine().createTable(sideDb, 1, &block)) return ReportErrors(t, r, BDTERR_CREATETABLE);
  if (WORD r = Engine().openTable(sideDb, full, "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, out))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  return 0;
}

WORD SheetBatch::OpenProblems() {
  // The table is made on the first problem and stays open for the whole job.
  if (problems) return 0;
  ZqeFieldDesc f[4] = {};
  const char* names[4] = {"Row", "Field", "Problem", "Data"};
  const WORD types[4] = {ZQE_FLD_LONG, ZQE_FLD_LONG, ZQE_FLD_ALPHA, ZQE_FLD_ALPHA};
  for (int k = 0; k < 4; ++k) {
    f[k].fieldNum = WORD(k + 1);
    std::snprintf(f[k].name, sizeof f[k].name, "%s", names[k]);
    f[k].type = types[k];
    // The text columns hold 80 characters, and InsertProblem cuts the data to the same length.
    f[k].units1 = types[k] == ZQE_FLD_ALPHA ? 80 : 0;
  }
  return OpenSideTable(t->ProblemsTable, sizeof t->ProblemsTable, 19062, f, 4, &problems);
}

// One row of the problems table; a field of 0 stays blank, and so does an empty value.
WORD SheetBatch::InsertProblem(LONG row, LONG field, const char* text, const std::string& data) {
  if (WORD r = OpenProblems()) return r;
  ZqeCursorProps p{};
  Engine().cursorProps(problems, &p);
  std::vector<BYTE> rec(p.recBufSize ? p.recBufSize : 1);
  Engine().initRecord(problems, rec.data());
  // Room for the 80 characters of the Data field and the terminator; a longer value is cut short.
  char cut[81];
  std::snprintf(cut, sizeof cut, "%s", data.c_str());
  Engine().putField(problems, 1, rec.data(), &row);
  // The engine takes a pointer to the value, so a blank is passed as null and not as a zero.
  Engine().putField(problems, 2, rec.data(), field ? &field : nullptr);
  Engine().putField(problems, 3, rec.data(), text);
  Engine().putField(problems, 4, rec.data(), cut[0] ? cut : nullptr);
  if (WORD r = Engine().insertRecord(problems, 0, rec.data())) return ReportError(t, r);
  return 0;
}

WORD SheetBatch::Problem(unsigned field, WORD code, const std::string& data) {
  // The count rises even when no problems table is wanted. The 0 returned then lets the caller go
  // on with the next cell.
  ++t->ProblemsCount;
  if (!t->Problems) return 0;
  // Codes other than these two get the general text. That includes the 0 which SheetImport passes
  // when a label has a character the table's character set cannot hold.
  const char* text = code == 9731    ? "Value out of range (too large or too small)"
                     : code == 10019 ? "Source field was an unexpected type which can't be translated"
                                     : "Unknown problem with posting field";
  return InsertProblem(current + 1, LONG(field), text, data);
}

// Describes a record that the table refused as a whole, so no field is named and no data is given.
// PostStep has already counted the problem and checked that a table is wanted.
WORD SheetBatch::RecordProblem(LONG position, WORD code) {
  const char* text = code == ZQE_MINVALERR       ? "Value too small"
                     : code == ZQE_MAXVALERR     ? "Value too large"
                     : code == ZQE_REQUIRED      ? "Required value has not been provided"
                     : code == ZQE_FOREIGNKEYERR ? "Foreign key violation"
                     : code == ZQE_NOTINLOOKUP   ? "Value does not reside in the lookup table"
                                                 : "Unknown problem with posting record";
  return InsertProblem(position, 0, text, std::string());
}

// Saves the current record, which the destination refused for its key, in a table with the
// destination's own field layout. PostStep makes the record current before calling this.
WORD SheetBatch::KeyViolation() {
  if (!keyViols)
    if (WORD r = OpenSideTable(t->KeyViolTable, sizeof t->KeyViolTable, 19061, descs.data(), WORD(descs.size()),
                               &keyViols))
      return r;
  // Field by field: the destination may be of another driver than the native side table.
  ZqeCursorProps p{};
  Engine().cursorProps(keyViols, &p);
  std::vector<BYTE> out(p.recBufSize ? p.recBufSize : 1), value(65536);
  // The target starts out blank, so fields that are blank or cannot be read from the source record
  // simply stay that way.
  Engine().initRecord(keyViols, out.data());
  for (size_t k = 0; k < descs.size(); ++k) {
    WORD blank = 0;
    if (Engine().getField(cur, WORD(k + 1), record.data(), value.data(), &blank) == 0 && !blank)
      Engine().putField(keyViols, WORD(k + 1), out.data(), value.data());
  }
  if (WORD r = Engine().insertRecord(keyViols, 0, out.data())) return ReportError(t, r);
  return 0;
}

// Stores a value in a field of possibly another type. The value's type decides how its bytes are
// read: 5 is a SHORT, 6 a LONG, 7 a double, 2 a day number and 1 a text. A value that cannot be
// held is reported as a problem and its field left blank, so a bad cell does not end the import.
// Field numbers outside the table are ignored.
WORD SheetBatch::PutConverted(unsigned field, const void* value, int valueType) {
  if (field < 1 || field > descs.size()) return 0;
  const int target = descs[field - 1].type;
  WORD code = 0;
  std::string data;
  auto put = [&](const void* v) { return Put(field, v); };
  // Equal types go straight in. Shorts are held back from this shortcut because -32768 must still
  // be caught below.
  if (valueType == target && valueType != 5) return put(value);
  if (valueType == 5) {
    SHORT v;
    std::memcpy(&v, value, 2);
    data = std::to_string(v);
    // -32768 falls through to code 9731: it is listed as out of range and the field is left blank.
    if (target == 5 && v != -32768) return put(&v);
    if (target == 6) {
      LONG w = v;
      return put(&w);
    }
    if (target == 7) {
      double w = v;
      return put(&w);
    }
    code = target == 5 ? 9731 : 10019;
  } else if (valueType == 6) {
    LONG v;
    std::memcpy(&v, value, 4);
    data = std::to_string(v);
    // A long of 40000 misses this range and becomes problem 9731, while 1200 is stored as a short.
    // The lower bound leaves out -32768, as above.
    if (target == 5 && v >= -32767 && v <= 32767) {
      SHORT w = SHORT(v);
      return put(&w);
    }
    if (target == 7) {
      double w = v;
      return put(&w);
    }
    code = target == 5 ? 9731 : 10019;
  } else if (valueType == 7) {
    double v;
    std::memcpy(&v, value, 8);
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.15g", v);  // the value stays readable in the problems table
    data = digits;
    // The cast drops the fraction, so 2.7 is stored as 2. A NaN fails both comparisons and ends up
    // as an out-of-range problem.
    if (target == 5 && v >= -32767 && v <= 32767) {
      SHORT w = SHORT(v);
      return put(&w);
    }
    if (target == 6 && v >= -2147483647.0 && v <= 2147483647.0) {
      LONG w = LONG(v);
      return put(&w);
    }
    code = target == 5 || target == 6 ? 9731 : 10019;
  } else if (valueType == 2 && target == 11) {
    LONG day;
    std::memcpy(&day, value, 4);
    // A timestamp counts milliseconds, so the day number is multiplied by the milliseconds in a
    // day: day 730120 gives 63,082,368,000,000.
    double stamp = double(day) * 86400000.0;
    return put(&stamp);
  } else {
    // Text is not parsed for a number or a date. A label landing in such a field becomes problem
    // 10019, with the label as its data.
    if (valueType == 1) data = static_cast<const char*>(value);
    code = 10019;
  }
  if (WORD r = Problem(field, code, data)) return r;
  return put(nullptr);
}

namespace {
// Tells errors that concern one record, which PostStep can count and pass over, from those that
// end the job. The codes are the ones RecordProblem has a text for, so a new code belongs in both
// places.
bool IsPostingProblem(WORD code) {
  return code == ZQE_MINVALERR || code == ZQE_MAXVALERR || code == ZQE_REQUIRED || code == ZQE_FOREIGNKEYERR ||
         code == ZQE_NOTINLOOKUP;
}
}  // namespace

// Inserts up to the given number of staged records and goes on from there at the next call, so the
// progress dialog can respond in between. A refused record still advances the position and is not
// tried again.
WORD SheetBatch::PostStep(DWORD most, bool* done) {
  // The record filled last is so far only in the buffer; without this it would be missing from its
  // slot.
  if (current >= 0) Store(current, true);
  current = -1;
  for (DWORD k = 0; k < most && posted < count; ++k, ++posted) {
    // Every row of the batch is posted, including rows for which no cell was read: Store hands
    // those back as blank records.
    MoveTo(LONG(posted));
    WORD r = Engine().insertRecord(cur, 0, record.data());
    if (r == ZQE_KEYVIOL) {
      // Violations are counted first, then either end the job or are copied aside if asked for.
      // The problem branch below follows the same order.
      ++t->KeyViolCount;
      if (t->KeyViolAbort) return ReportError(t, r);
      if (t->KeyViol)
        if (WORD w = KeyViolation()) return w;
      continue;
    }
    if (IsPostingProblem(r)) {
      ++t->ProblemsCount;
      if (t->ProblemsAbort) return ReportError(t, r);
      if (t->Problems)
        if (WORD w = RecordProblem(LONG(posted), r)) return w;
      continue;
    }
    if (r) return ReportError(t, r);
    // Counts the records that really went in; those refused for a key or a problem are passed over
    // by the continue statements above.
    ++t->RecordsMoved;
  }
  if (current >= 0) Store(current, true);
  current = -1;
  *done = posted >= count;
  return 0;
}

// ---- Steps under the progress dialog ------------------------------------------------------------

namespace {

constexpr UINT kNextStep = WM_USER + 1;

// Runs the work inside a modal dialog by posting itself one message per step, with the StepInfo
// pointer travelling in its last parameter. The dialog ends with 1 when the steps are done and 0
// on Cancel, which RunSteps turns into the result.
INT_PTR WINAPI StepDialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<StepInfo*>(lp);
      s->window = w;
      if (!s->captionId) s->captionId = s->isImport ? 19033 : 19034;
      SetWindowTextA(w, GetRCString(nullptr, s->captionId));
      s->captionShown = s->captionId;
      // No real percentage equals -1, so the first step shows its figure even if that is 0.
      s->percentShown = -1;
      ShowWindow(w, SW_SHOW);
      ShowWindow(GetDlgItem(w, 1327), SW_SHOW);
      UpdateWindow(w);
      // Posted and not called directly, so the dialog's setup finishes before the first step runs.
      PostMessageA(w, kNextStep, 0, lp);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == 1 || LOWORD(wp) == 2) {
        EndDialog(w, LOWORD(wp) == 1 ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    case kNextStep: {
      auto* s = reinterpret_cast<StepInfo*>(lp);
      const bool more = s->step();
      bool changed = false;
      // The window is touched only when the percentage or the caption differs from what is shown,
      // which spares a repaint at every step.
      if (s->percent != s->percentShown) {
        SetDlgItemInt(w, 1327, UINT(s->percent), TRUE);
        s->percentShown = s->percent;
        changed = true;
      }
      if (s->captionId != s->captionShown) {
        SetWindowTextA(w, GetRCString(nullptr, s->captionId));
        s->captionShown = s->captionId;
        changed = true;
      }
      if (changed) {
        UpdateWindow(w);
        ++s->repaints;
      }
      // What waits for the thread is handled between steps, so a Cancel ends the loop here.
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A waiting step message is dropped here because the code below posts the next one itself;
        // dispatching it would run a step inside this one.
        if (m.message == kNextStep && m.hwnd == w) continue;
        // IsDialogMessageA handles the dialog's keys, so Esc arrives as a Cancel command.
        if (!IsDialogMessageA(w, &m)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
      }
      if (more)
        PostMessageA(w, kNextStep, 0, lp);
      else
        EndDialog(w, 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

// Drives the step function to its end, with or without a dialog. An error inside a step is not
// seen here: the step stops by returning false, which looks like a normal finish, so callers must
// check the error variable they share with the step as well.
WORD RunSteps(TRANSINFO* t, StepInfo& s) {
  if (!(t->ShowUI & BDT_UI_PROGRESS)) {
    while (s.step()) {}
    return 0;
  }
  const INT_PTR done =
      APdialogBoxParam(nullptr, MAKEINTRESOURCEA(19009), DialogOwnerOf(t), &StepDialogProc, LPARAM(&s));
  // A result of -1 means the dialog could not be shown.
  if (done == -1) return ReportError(t, BDTERR_INTERNAL);
  return done == 0 ? ReportError(t, BDTERR_CANCELED) : 0;
}

// ---- The worksheet files ------------------------------------------------------------------------

namespace {

// The rows SheetExport will fill in one sheet, the header row included.
constexpr DWORD kSheetRows = 8192;

// After a successful read the body is at least one byte longer than length, with a zero at the
// end, so body[0] exists even for an empty record.
struct SheetRecord {
  unsigned type = 0, length = 0;
  std::vector<BYTE> body;
};

// One record: false at the end. A body longer than 16,384 bytes is passed over and reads as an
// empty record of type 0.
bool ReadSheetRecord(BdtFile* f, SheetRecord& r) {
  BYTE head[4];
  if (FileRead(f, head, 4) != 4) return false;
  r.type = U16(head);
  r.length = U16(head + 2);
  if (r.length > 16384) {
    // Seeking past the body keeps the file at the next record's header, so reading can go on
    // normally.
    FileSeek(f, LONG(r.length), 1);
    r.type = r.length = 0;
    r.body.assign(1, 0);
    return true;
  }
  r.body.assign(r.length + 1, 0);
  return FileRead(f, r.body.data(), r.length) == r.length;
}

// Builds a complete cell record: type, length, format byte, column, row and value, with the low
// byte of each word first. The length counts the 5 bytes before the value but not the 4-byte
// header, so an integer cell has 5 + 2 = 7.
std::string CellRecord(unsigned type, BYTE format, unsigned col, unsigned row, const std::string& value) {
  std::string o;
  const unsigned length = 5 + unsigned(value.size());
  o += char(type & 0xFF), o += char(type >> 8), o += char(length & 0xFF), o += char(length >> 8);
  o += char(format), o += char(col & 0xFF), o += char(col >> 8), o += char(row & 0xFF), o += char(row >> 8);
  return o + value;
}
// Every label begins with an apostrophe as its alignment prefix. One file type then stores a count
// byte and at most 255 characters, the others end the text with a zero: "AB" becomes ' 2 A B or '
// A B 0, four bytes either way.
std::string LabelValue(const std::string& text, LONG fileType) {
  if (fileType == BDT_TABRILLPRO) return std::string("'") + char(std::min<size_t>(text.size(), 255)) + text.substr(0, 255);
  return "'" + text + std::string(1, '\0');
}
std::string DoubleValue(double v) {
  std::string s(8, '\0');
  std::memcpy(&s[0], &v, 8);
  return s;
}

// The text of a label cell (after its prefix), by the file type's layout.
std::string LabelText(const SheetRecord& r, LONG fileType) {
  if (fileType == BDT_TABRILLPRO) {
    if (r.length < 7) return "";
    // The stored count is held to the bytes the record really has, so a wrong count cannot read
    // past the body. The strnlen calls do the same for the layout ending in a zero.
    return std::string(reinterpret_cast<const char*>(r.body.data() + 7), std::min<size_t>(r.body[6], r.length - 7));
  }
  if (r.length < 6) return "";
  return std::string(reinterpret_cast<const char*>(r.body.data() + 6),
                     strnlen(reinterpret_cast<const char*>(r.body.data() + 6), r.length - 6));
}
// The text result of a formula has the label layouts without the prefix character, so everything
// starts one byte earlier than in LabelText.
std::string StringResult(const SheetRecord& r, LONG fileType) {
  if (fileType == BDT_TABRILLPRO) {
    if (r.length < 6) return "";
    return std::string(reinterpret_cast<const char*>(r.body.data() + 6), std::min<size_t>(r.body[5], r.length - 6));
  }
  if (r.length < 5) return "";
  return std::string(reinterpret_cast<const char*>(r.body.data() + 5),
                     strnlen(reinterpret_cast<const char*>(r.body.data() + 5), r.length - 5));
}

// Columns and rows count from 0 in the file while cell names count rows from 1, hence the added 1.
std::string CellText(unsigned col, unsigned row) { return ExcelColumnLetters(col) + std::to_string(row + 1); }

unsigned StartVersion(LONG type) {
  switch (type) {
    case 34: return 0x0404;
    case 27: return 0x0A0B;
    case 28: return 0x5120;
    default: return 0x0406;
  }
}

}  // namespace

// Turns two corner cells, given in any order, into a block counted from 0. "B10" and "A2" give
// columns 0 to 1 and rows 1 to 9. The result is written only on success.
WORD ParseSheetBlock(const char* from, const char* to, SheetBlock* out) {
  if (!from || !to || !*from || !*to) return 36609;
  unsigned cols[2], rows[2];
  const char* texts[2] = {from, to};
  for (int k = 0; k < 2; ++k) {
    std::string s = texts[k];
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    if (s.empty() || !std::isalpha((unsigned char)s[0])) return 36609;
    size_t at = 1;
    cols[k] = unsigned(s[0] - 'A');
    if (s.size() > 1 && std::isalpha((unsigned char)s[1])) {
      // With two letters the first counts from 1: "AA" is 1 * 26 + 0 = 26, and "IV" is 9 * 26 + 21
      // = 255, the last column accepted.
      cols[k] = unsigned(s[0] - 'A' + 1) * 26 + unsigned(s[1] - 'A');
      at = 2;
    }
    const std::string rest = s.substr(at);
    // At most nine digits keeps the number within a 32-bit integer. Anything that is not a plain
    // number leaves 0, which is refused below because rows count from 1.
    bool digits = !rest.empty() && rest.size() <= 9;
    for (char c : rest) digits = digits && std::isdigit((unsigned char)c);
    rows[k] = digits ? unsigned(std::atol(rest.c_str())) % 65536 : 0;
  }
  SheetBlock b;
  b.firstCol = std::min(cols[0], cols[1]), b.lastCol = std::max(cols[0], cols[1]);
  // A block from the first column to column 255 or beyond has an error code of its own, so this
  // test must come before the general limit.
  if (b.firstCol == 0 && b.lastCol >= 255) return 36610;
  if (b.lastCol > 255 || rows[0] == 0 || rows[1] == 0) return 36609;
  b.firstRow = std::min(rows[0], rows[1]) - 1, b.lastRow = std::max(rows[0], rows[1]) - 1;
  *out = b;
  return 0;
}

WORD SheetScanForRanges(TRANSINFO* t) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  return ScanSheetFile(t, full);
}

// Reads the file's opening records up to its first cell. It checks the start record, takes the
// used area from record 6, and builds the range list: the whole area first, then each named range
// found.
WORD ScanSheetFile(TRANSINFO* t, const char* full) {
  t->CellsTransfered = 0;
  BdtFile* f = FileOpen(full, 0);
  if (!f) return ReportError(t, BDTERR_CANTOPENFILE);
  struct Closer {
    BdtFile* f;
    ~Closer() { FileClose(f); }
  } closer{f};
  SheetRecord r;
  if (!ReadSheetRecord(f, r)) return ReportError(t, BDTERR_READFILE);
  if (r.type != 0) return ReportError(t, 36613);
  if (!ReadSheetRecord(f, r)) return ReportError(t, 36613);
  if (r.type == 75) return ReportError(t, 36614);
  while (r.type != 6)
    if (!ReadSheetRecord(f, r)) return ReportError(t, 36613);
  if (r.length < 8) return ReportError(t, 36613);
  // Corners the caller has already set are kept. SheetImport relies on the filling in when it is
  // called without a block.
  if (!t->SSFromCell[0])
    std::snprintf(t->SSFromCell, sizeof t->SSFromCell, "%s",
                  CellText(U16(r.body.data()) & 0xFF, U16(r.body.data() + 2)).c_str());
  if (!t->SSToCell[0])
    std::snprintf(t->SSToCell, sizeof t->SSToCell, "%s",
                  CellText(U16(r.body.data() + 4) & 0xFF, U16(r.body.data() + 6)).c_str());
  RangeNode* tail = nullptr;
  // Appends a node to the list, which belongs to the TRANSINFO from then on. The node is cleared
  // first, so the last one's next pointer is null. On a memory failure the nodes already added
  // stay in the list.
  auto add = [&](const std::string& label, const std::string& a, const std::string& b) -> bool {
    auto* n = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
    if (!n) return false;
    std::memset(n, 0, sizeof *n);
    std::snprintf(n->label, sizeof n->label, "%s", label.c_str());
    std::snprintf(n->fromCell, sizeof n->fromCell, "%s", a.c_str());
    std::snprintf(n->toCell, sizeof n->toCell, "%s", b.c_str());
    if (tail) {
      tail->next = n;
      n->prev = tail;
    } else {
      t->RangeList = n;
    }
    tail = n;
    return true;
  };
  char all[32] = "";
  APloadStringA(nullptr, 19019, all, sizeof all);
  if (!add(all[0] ? all : "<all>", t->SSFromCell, t->SSToCell)) return ReportError(t, BDTERR_NOMEMORY);
  bool names = false;
  while (true) {
    // Running out of records before any name is a normal end. After a name, something else is
    // expected to follow, so the same end is reported as a damaged file.
    if (!ReadSheetRecord(f, r)) return names ? ReportError(t, 36613) : 0;
    if (r.type == 11 || r.type == 71) {
      names = true;
      // The name takes 16 bytes and the two corners 8; a shorter record is passed over.
      if (r.length < 24) continue;
      std::string name;
      // One file type puts a length byte before up to 15 characters, the others a text that may
      // fill all 16 bytes without a terminator.
      if (t->FileType == BDT_TABRILLPRO)
        name.assign(reinterpret_cast<const char*>(r.body.data() + 1), std::min<unsigned>(r.body[0], 15));
      else
        name.assign(reinterpret_cast<const char*>(r.body.data()),
                    strnlen(reinterpret_cast<const char*>(r.body.data()), 16));
      char ansi[32];
      ChooseTextConversion(false, true)(name.c_str(), ansi, nullptr);  // OEM names shown in ANSI
      const BYTE* b = r.body.data() + 16;
      if (!add(ansi, CellText(U16(b) & 0xFF, U16(b + 2)), CellText(U16(b + 4) & 0xFF, U16(b + 6))))
        return ReportError(t, BDTERR_NOMEMORY);
      continue;
    }
    // Names stand together ahead of the cells, so the first cell, or the first other record after
    // a name, ends the scan without reading the rest of the sheet.
    if ((r.type >= 12 && r.type <= 16) || names) return 0;
  }
}

namespace {

// Holds what an import or export has open and releases it on every return. The cursor goes before
// its database, and the output file is closed before it may be deleted.
struct SheetJob {
  TRANSINFO* t;
  hZqeDb db = 0;
  hZqeCur cur = 0;
  BdtFile* file = nullptr;
  std::string fileName;
  bool deleteFile = false;
  explicit SheetJob(TRANSINFO* tr) : t(tr) {}
  ~SheetJob() {
    if (cur) Engine().closeCursor(&cur);
    if (db) Engine().closeDatabase(&db);
    if (file) FileClose(file);
    if (deleteFile && !fileName.empty()) DeleteFileA(fileName.c_str());
  }
};

// Formats a time or a timestamp as text for a label cell. A time is read as a LONG, a timestamp as
// a double, and a failure in the formatting gives an empty label.
std::string FormattedLabel(const ZqeFieldDesc& d, const BYTE* value) {
  WORD handle = 0;
  char text[256] = "";
  DWORD flag = 0;
  if (FmtGetDefFormat(d.type == ZQE_FLD_TIME ? 11 : 15, &handle)) return "";
  if (d.type == ZQE_FLD_TIME) {
    LONG ms;
    std::memcpy(&ms, value, 4);
    return FormatTime(text, &flag, ms, handle) == 0 ? text : "";
  }
  double stamp;
  std::memcpy(&stamp, value, 8);
  return FormatTimeStamp(text, &flag, stamp, handle) == 0 ? text : "";
}

}  // namespace

// Writes the table as one sheet: start and size records, an optional row of field names, a cell
// for each value that is not blank, and the end record. Records are collected in a string and
// flushed as it grows; a failure or a Cancel on the way removes the unfinished file.
WORD SheetExport(TRANSINFO* t) {
  SheetJob j(t);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  // Creating the output comes before the table is opened, so with equal names the source table
  // itself would be overwritten.
  if (strcasecmp(fileFull, tableFull) == 0) return ReportError(t, BDTERR_FILENAME);
  if ((t->ShowUI & BDT_UI_ASKOVERWRITE) && GetFileAttributesA(fileFull) != INVALID_FILE_ATTRIBUTES &&
      !AskOverwrite(t, 19035))
    return BDTERR_CANCELED;
  j.file = FileCreate(fileFull, FILE_ATTRIBUTE_NORMAL);
  if (!j.file) return ReportError(t, BDTERR_CANTOPENFILE);
  j.fileName = fileFull;
  j.deleteFile = true;  // until the last record is written
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &j.db))
    return ReportErrors(t, r, BDTERR_OPENTABLE);
  {
    LONG type = t->TableType;
    LPCSTR driver = DriverNameOfType(&type, tableFull);
    t->TableType = type;
    if (WORD r = Engine().openTable(j.db, tableFull, driver, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &j.cur))
      return ReportErrors(t, r, BDTERR_OPENTABLE);
  }
  ZqeCursorProps props{};
  if (WORD r = Engine().cursorProps(j.cur, &props)) return ReportErrors(t, r, BDTERR_TABLEPROPS);
  if (props.fields > 256) return ReportError(t, 36665);
  std::vector<ZqeFieldDesc> descs(props.fields ? props.fields : 1);
  if (props.fields)
    if (WORD r = Engine().fieldDescs(j.cur, descs.data())) return ReportErrors(t, r, BDTERR_FIELDDESCS);
  descs.resize(props.fields);
  // A last field of type 16 is left out of the sheet, its name and its column alike.
  if (!descs.empty() && descs.back().type == 16) descs.pop_back();
  std::vector<BYTE> record(props.recBufSize ? props.recBufSize : 1);
  if (WORD r = Engine().initRecord(j.cur, record.data())) return ReportErrors(t, r, BDTERR_INITRECORD);
  DWORD count = 0;
  if (WORD r = Engine().recordCount(j.cur, &count)) return ReportErrors(t, r, BDTERR_RECCOUNT);
  const bool header = t->FieldNamesFromFirst != 0;
  // The header uses up one of the rows, so 8,191 records fit with it and 8,192 without.
  const DWORD cap = header ? kSheetRows - 1 : kSheetRows;
  DWORD toWrite = count;
  if (count > cap) {
    toWrite = cap;
    if (t->ShowUI & BDT_UI_WARNSHEET) {
      char text[256] = "", caption[64] = "";
      APloadStringA(nullptr, 19044, text, sizeof text);
      APloadStringA(nullptr, 14138, caption, sizeof caption);
      MessageBoxA(DialogOwnerOf(t), text, caption[0] ? caption : "Warning", MB_OK | MB_ICONWARNING);
      if (t->ShowUI & BDT_UI_WAITCURSOR) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
  }
  const DWORD rows = toWrite + (header ? 1 : 0);
  const unsigned lastCol = descs.empty() ? 0 : unsigned(descs.size() - 1);
  std::string out;
  auto word = [&](unsigned v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  word(0), word(2), word(StartVersion(t->FileType));
  // The size record holds the first and last column and row, counted from 0. Three fields and ten
  // records with a header give last column 2 and last row 10, and ScanSheetFile reads its default
  // block from here.
  word(6), word(8), word(0), word(0), word(lastCol), word(rows ? rows - 1 : 0);
  const bool tableOem = IsOemDriver(props.langDriver);
  const bool fileAnsi = t->FileType == BDT_LOTUS2;
  TextConversion convert = ChooseTextConversion(!tableOem, fileAnsi);
  // A value with a letter the file's character set cannot hold is a problem of the export.
  auto converted = [&](const char* text) {
    // The buffer is as long as the source text, which relies on the conversion not making a text
    // longer.
    std::vector<char> buffer(std::strlen(text) + 1);
    if (convert(text, buffer.data(), nullptr)) ++t->ProblemsCount;
    return std::string(buffer.data());
  };
  t->ProblemsCount = 0;
  if (header)
    for (unsigned f = 0; f < descs.size(); ++f) {
      const std::string label = LabelValue(converted(descs[f].name), t->FileType);
      out += CellRecord(15, 0xFF, f, 0, label);
    }
  // Sends the collected bytes to the file and empties the string. A short write counts as a
  // failure, since the file would end inside a record.
  auto flush = [&]() -> WORD {
    if (FileWrite(j.file, out.data(), DWORD(out.size())) != out.size()) return ReportError(t, 36625);
    out.clear();
    return 0;
  };
  if (WORD r = flush()) return r;
  if (WORD r = Engine().setToBegin(j.cur)) return ReportErrors(t, r, BDTERR_SETTOTOP);
  char yes[16] = "", no[16] = "";
  APloadStringA(nullptr, 19020, yes, sizeof yes);
  APloadStringA(nullptr, 19021, no, sizeof no);
  std::vector<BYTE> value(512);
  DWORD rec = 0;
  WORD failed = 0;
  StepInfo steps;
  steps.step = [&]() -> bool {
    // Eleven records per step keep the dialog responsive; the position is kept in rec between the
    // steps.
    for (int k = 0; k < 11 && rec < toWrite; ++k, ++rec) {
      Engine().initRecord(j.cur, record.data());
      if (Engine().nextRecord(j.cur, 0, record.data(), nullptr)) {
        rec = toWrite;
        break;
      }
      const unsigned row = unsigned(rec + (header ? 1 : 0));
      for (unsigned f = 0; f < descs.size(); ++f) {
        const ZqeFieldDesc& d = descs[f];
        // The value buffer grows with the widest field met so far, with 64 bytes to spare for
        // fixed-size types. The max guards against a negative size.
        if (value.size() < size_t(std::max<int>(d.units1, 0)) + 64) value.resize(size_t(d.units1) + 64);
        std::fill(value.begin(), value.end(), 0);
        WORD blank = 0;
        // Such fields have no cell form. They keep their column, as does a blank value, but no
        // record is written for the cell.
        if (d.type == ZQE_FLD_BLOB || d.type == ZQE_FLD_BYTES) continue;
        if (Engine().getField(j.cur, WORD(f + 1), record.data(), value.data(), &blank) || blank) continue;
        // 0xA2 is a format that IsCurrencyCell recognises, so money fields come back as currency
        // when the sheet is imported.
        const BYTE number = d.subType == ZQE_SUB_MONEY ? 0xA2 : 0xF1;
        switch (d.type) {
          case ZQE_FLD_ALPHA: {
            const std::string text = converted(reinterpret_cast<char*>(value.data()));
            // A text that reads as a printed number goes out as a number cell, with the currency
            // format if it was printed as money; other texts become labels.
            if (NumberRead n; PrintedTextNumber(text.c_str(), &n))
              out += CellRecord(14, n.money ? 0xA2 : 0xF1, f, row, DoubleValue(n.value));
            else
              out += CellRecord(15, 0xF1, f, row, LabelValue(text, t->FileType));
            break;
          }
          case ZQE_FLD_DATE: {
            LONG day;
            std::memcpy(&day, value.data(), 4);
            // Sheet dates count from another day than the table's: day 730120 is written as 36526.
            // SheetImport adds the same 693594 back.
            out += CellRecord(14, 0xF2, f, row, DoubleValue(double(day) - 693594.0));
            break;
          }
          case ZQE_FLD_LOGICAL: {
            SHORT v;
            std::memcpy(&v, value.data(), 2);
            out += CellRecord(15, 0xF1, f, row,
                              LabelValue(v ? (yes[0] ? yes : "TRUE") : (no[0] ? no : "FALSE"), t->FileType));
            break;
          }
          case ZQE_FLD_SHORT: {
            std::string v(reinterpret_cast<char*>(value.data()), 2);
            out += CellRecord(13, 0xF1, f, row, v);
            break;
          }
          case ZQE_FLD_LONG: {
            LONG v;
            std::memcpy(&v, value.data(), 4);
            // An integer cell holds just two bytes, so a LONG is written as a double, which
            // represents all its values exactly.
            out += CellRecord(14, number, f, row, DoubleValue(v));
            break;
          }
          case ZQE_FLD_USHORT: {
            WORD v;
            std::memcpy(&v, value.data(), 2);
            out += CellRecord(14, number, f, row, DoubleValue(v));
            break;
          }
          case ZQE_FLD_ULONG: {
            DWORD v;
            std::memcpy(&v, value.data(), 4);
            out += CellRecord(14, number, f, row, DoubleValue(v));
            break;
          }
          case ZQE_FLD_NUMBER: {
            double v;
            std::memcpy(&v, value.data(), 8);
            out += CellRecord(14, number, f, row, DoubleValue(v));
            break;
          }
          case ZQE_FLD_BCD: {
            ZqeBcd bcd;
            std::memcpy(&bcd, value.data(), sizeof bcd);
            double v = 0;
            // A decimal that cannot be converted leaves an empty label in its place.
            if (Engine().bcdToFloat(&bcd, &v))
              out += CellRecord(15, 0xF1, f, row, LabelValue("", t->FileType));
            else
              out += CellRecord(14, number, f, row, DoubleValue(v));
            break;
          }
          case ZQE_FLD_TIME:
          case ZQE_FLD_TIMESTAMP:
            out += CellRecord(15, 0xF1, f, row, LabelValue(FormattedLabel(d, value.data()), t->FileType));
            break;
          default: break;
        }
      }
      if (out.size() > 65536)
        if (WORD r = flush()) {
          // The step can only answer whether to go on, so the error is kept here and returned
          // after RunSteps.
          failed = r;
          return false;
        }
      ++t->RecordsMoved;
    }
    steps.percent = toWrite ? LONG(rec * 100 / toWrite) : 100;
    return rec < toWrite;
  };
  if (WORD r = RunSteps(t, steps)) return r;
  if (failed) return failed;
  // The end record, at which the import stops reading. The file is kept only once this has reached
  // it, so a failure here still deletes it.
  word(1), word(0);
  if (WORD r = flush()) return r;
  j.deleteFile = false;
  return 0;
}

namespace {

// Reads a cell record's column and row; false for records that are not cells.
bool CellPlace(const SheetRecord& r, unsigned* col, unsigned* row) {
  // The five bytes needed are the format, the column and the row. Callers may use body[0] once
  // this has returned true.
  if (r.type < 12 || r.type > 16 || r.length < 5) return false;
  *col = r.body[1];
  *row = U16(r.body.data() + 3);
  return true;
}

bool IsDateCell(const SheetRecord& r) {
  const BYTE f = r.body[0] & 0x7F;
  return f == 0x72 || f == 0x73 || f == 0x74 || f == 0x79 || f == 0x7A;
}
bool IsCurrencyCell(const SheetRecord& r) { return !IsDateCell(r) && ((r.body[0] >> 4) & 7) == 2; }
// A formula with a text result stores a number whose exponent bits are all ones, tested in the top
// word of the double at offset 5. The text itself is expected in a record of type 51 right after
// it.
bool TextResult(const SheetRecord& r) { return r.length >= 13 && (U16(r.body.data() + 11) & 0x7FF0) == 0x7FF0; }

}  // namespace

namespace {

// Makes the table of a sheet import from the block's cells (the field names from its first row
// when asked): 0, or the error reported (BDTERR_CANCELED when the user keeps the old table).
WORD CreateSheetTable(TRANSINFO* t, SheetJob& j, const SheetBlock& block, bool native, const char* tableFull,
                      const std::function<WORD()>& openFile) {
  const unsigned columns = block.lastCol - block.firstCol + 1;
  const LONG source = t->FileType;
  // The fields, proposed from the cells of each block column.
  std::vector<ZqeFieldDesc> d(columns, ZqeFieldDesc{});
  StatusText status(t, "Analyzing block...");
  t->ColumnCount = WORD(columns + 1);
  if (WORD r = openFile()) return r;
  SheetRecord rec;
  if (!ReadSheetRecord(j.file, rec)) return ReportError(t, BDTERR_READFILE);
  if (rec.type != 0) return ReportError(t, 36613);
  while (ReadSheetRecord(j.file, rec)) {
    unsigned col, row;
    if (rec.type == 1) break;
    if (!CellPlace(rec, &col, &row)) continue;
    // Reading stops only when a cell lies beyond the block both ways. A cell past one edge may
    // still be followed by cells of the block, whether the sheet is stored by rows or by columns,
    // so it is merely skipped.
    if (col > block.lastCol && row > block.lastRow) break;
    if (col < block.firstCol || col > block.lastCol || row < block.firstRow || row > block.lastRow) continue;
    ZqeFieldDesc& f = d[col - block.firstCol];
    if (rec.type == 15 && t->FieldNamesFromFirst && row == block.firstRow) {
      // Keeps up to 30 characters of the label as the field's name; PrepareFieldDescs tidies it
      // later.
      std::snprintf(f.name, 31, "%s", LabelText(rec, source).c_str());
      continue;
    }
    if (rec.type == 15) {
      InferFieldType(15, rec.body.data(), rec.length, &f, native, source, LabelText(rec, source).c_str(), nullptr);
    } else if (rec.type == 16 && TextResult(rec)) {
      SheetRecord next;
      // The record after a text formula has to be read to see whether it is the text. If not, the
      // file goes back, so that the loop sees that record as a cell of its own.
      const LONG back = FileTell(j.file);
      if (ReadSheetRecord(j.file, next) && next.type == 51)
        InferFieldType(51, next.body.data(), next.length, &f, native, source, StringResult(next, source).c_str(),
                       nullptr);
      else
        FileSeek(j.file, back, 0);
    } else {
      InferFieldType(rec.type, rec.body.data(), rec.length, &f, native, source, nullptr, nullptr);
    }
  }
  PrepareFieldDescs(d, native);
  // The question comes after the analysis but before anything is created, so a refusal leaves the
  // old table untouched.
  if (GetFileAttributesA(tableFull) != INVALID_FILE_ATTRIBUTES && (t->ShowUI & BDT_UI_ASKOVERWRITE) &&
      !AskOverwrite(t, 19018))
    return BDTERR_CANCELED;
  for (size_t i = 0; i < d.size(); ++i) {
    ToEngineDesc(d[i]);
    d[i].fieldNum = WORD(i + 1);
  }
  LONG type = t->TableType;
  LPCSTR driver = DriverNameOfType(&type, tableFull);
  t->TableType = type;
  ZqeCreateBlock cb{};
  std::snprintf(cb.tableName, sizeof cb.tableName, "%s", tableFull);
  std::snprintf(cb.tableType, sizeof cb.tableType, "%s", driver);
  cb.fieldCount = WORD(d.size());
  cb.fields = d.data();
  if (WORD r = Engine().createTable(j.db, 1, &cb)) return ReportErrors(t, r, BDTERR_CREATETABLE);
  return 0;
}

}  // namespace

// Imports a block in two passes over the file: the first proposes the fields and creates the
// table, unless appending, and the second stages the cells as records. The staged records are then
// posted. Cells need not arrive row by row, which is why they are staged.
WORD SheetImport(TRANSINFO* t) {
  // Only a block with both corners empty is replaced by the whole sheet. If just one is missing,
  // ParseSheetBlock refuses it.
  if (!t->SSFromCell[0] && !t->SSToCell[0])
    if (WORD r = SheetScanForRanges(t)) return r;
  SheetBlock block;
  if (WORD r = ParseSheetBlock(t->SSFromCell, t->SSToCell, &block)) return ReportError(t, r);
  char fileFull[MAX_PATH + 1], tableFull[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, fileFull)) return r;
  SheetJob j(t);
  const unsigned columns = block.lastCol - block.firstCol + 1;
  const bool native = BdtIsVandrelType(t->TableType) != 0;
  const LONG source = t->FileType;
  // Closes the file if it is open and starts again at its first byte, since CreateSheetTable has
  // already read through it once.
  auto openFile = [&]() -> WORD {
    if (j.file) FileClose(j.file);
    j.file = FileOpen(fileFull, 0);
    return j.file ? WORD(0) : ReportError(t, BDTERR_CANTOPENFILE);
  };
  if (!t->Append) {
    const char* dot = std::strrchr(t->TableName, '.');
    // A dot followed by a path separator belongs to a folder: "C:\A.B\SALES" has no extension of
    // its own and gets one.
    if (!dot || std::strpbrk(dot, "\\/:")) {
      std::string n = std::string(t->TableName) + (BdtIsdBaseType(t->TableType) ? ".dbf" : ".db");
      std::snprintf(t->TableName, sizeof t->TableName, "%s", n.c_str());
    }
  }
  if (WORD r = ResolveTableName(t, t->TableName, tableFull)) return r;
  if (WORD r = Engine().openDatabase("", "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &j.db))
    return ReportErrors(t, r, BDTERR_OPENDB);
  bool created = false;
  if (!t->Append) {
    if (WORD r = CreateSheetTable(t, j, block, native, tableFull, openFile)) return r;
    created = true;
  }
  LONG type = t->TableType;
  LPCSTR driver = DriverNameOfType(&type, tableFull);
  // From here errors are collected here instead of returned at once, so the batch is closed and a
  // newly created table removed at the end.
  WORD result = 0;
  SheetBatch batch;
  {
    if (WORD r = Engine().openTable(j.db, tableFull, driver, nullptr, nullptr, 0, 0, 1, 1, 0, nullptr, &j.cur)) {
      result = ReportErrors(t, r, BDTERR_OPENTABLE);
    }
  }
  if (!result) result = openFile();
  const unsigned firstRow = block.firstRow + (t->FieldNamesFromFirst ? 1 : 0);
  // Must be tested before the row count is formed, as these are unsigned values. A block A1:C1
  // whose first row holds names gives first row 1 and last row 0, with nothing to import.
  if (!result && firstRow > block.lastRow) result = ReportError(t, 36661);
  if (!result) result = batch.Open(t, j.cur, block.lastRow - firstRow + 1);
  if (!result) {
    ZqeCursorProps p{};
    Engine().cursorProps(j.cur, &p);
    TextConversion convert = ChooseTextConversion(source == 35, !IsOemDriver(p.langDriver));  // file to table
    const DWORD cells = DWORD(columns) * (block.lastRow - firstRow + 1);
    // The cell count scales the progress display. A figure set beforehand is kept, otherwise the
    // size of the block is used.
    if (t->CellsTransfered == 0) t->CellsTransfered = LONG(cells);
    SheetRecord rec;
    ReadSheetRecord(j.file, rec);  // the start record
    t->ProblemsCount = t->KeyViolCount = t->RecordsMoved = 0;
    WORD dateHandle = 0;
    FmtGetDefFormat(8, &dateHandle);
    bool reading = true;
    DWORD done = 0;
    StepInfo steps;
    steps.isImport = true;
    // One function serves both phases: while reading is true it stages cells, afterwards it posts
    // 100 records at a time. It ends at the first error or when all records are posted.
    steps.step = [&]() -> bool {
      if (!reading) {
        bool finished = false;
        if (!result) result = batch.PostStep(100, &finished);
        return !result && !finished;
      }
      for (int taken = 0; taken < 101;) {
        if (result || !ReadSheetRecord(j.file, rec)) {
          reading = false;
          break;
        }
        unsigned col, row;
        if (rec.type == 1) {
          reading = false;
          break;
        }
        if (!CellPlace(rec, &col, &row)) continue;
        if (col > block.lastCol && row > block.lastRow) {
          reading = false;
          break;
        }
        if (col < block.firstCol || col > block.lastCol || row < firstRow || row > block.lastRow) continue;
        ++taken;
        ++done;
        batch.MoveTo(LONG(row - firstRow));
        const unsigned field = col - block.firstCol + 1;
        const bool textField = batch.descs[field - 1].type == ZQE_FLD_ALPHA;
        auto putText = [&](const std::string& s) {
          std::vector<char> b(s.size() + 1);
          // A label with a character the table cannot hold is reported but still stored in its
          // converted form.
          if (convert(s.c_str(), b.data(), nullptr))
            if (WORD r = batch.Problem(field, 0, b.data())) return r;
          return batch.PutConverted(field, b.data(), 1);
        };
        auto putNumber = [&](double v, bool whole) -> WORD {
          const bool date = IsDateCell(rec), money = IsCurrencyCell(rec);
          // PutConverted does not turn numbers into text, so this is done here. A currency cell of
          // 12.5 is stored as "12.50", and a date that cannot be formatted leaves the field blank.
          if (textField) {
            char text[64] = "";
            DWORD flag = 0;
            if (date) {
              if (FormatDate(text, &flag, LONG(std::trunc(v)) + 693594, dateHandle)) return batch.Put(field, nullptr);
            } else if (money) {
              std::snprintf(text, sizeof text, "%.2f", v);
            } else {
              std::snprintf(text, sizeof text, whole ? "%.0f" : "%.15g", v);
            }
            return batch.Put(field, text);
          }
          if (date) {
            // The whole part is the date and any time of day is dropped: 36526.75 becomes day
            // 730120.
            LONG day = LONG(std::trunc(v)) + 693594;
            return batch.PutConverted(field, &day, 2);
          }
          if (whole) {
            // Passed on as a SHORT, so that PutConverted applies its check for -32768.
            SHORT s = SHORT(v);
            return batch.PutConverted(field, &s, 5);
          }
          return batch.PutConverted(field, &v, 7);
        };
        switch (rec.type) {
          case 12: result = batch.Put(field, nullptr); break;
          case 13: result = rec.length >= 7 ? putNumber(SHORT(U16(rec.body.data() + 5)), true) : 0; break;
          case 14: {
            double v = 0;
            if (rec.length >= 13) std::memcpy(&v, rec.body.data() + 5, 8);
            result = putNumber(v, false);
            break;
          }
          case 15: result = putText(LabelText(rec, source)); break;
          case 16: {
            if (TextResult(rec)) {
              SheetRecord next;
              const LONG back = FileTell(j.file);
              if (ReadSheetRecord(j.file, next) && next.type == 51) {
                result = putText(StringResult(next, source));
              } else {
                FileSeek(j.file, back, 0);
                // With no text record following, the formula has no usable value and the field
                // stays blank.
                result = batch.Put(field, nullptr);
              }
            } else {
              double v = 0;
              if (rec.length >= 13) std::memcpy(&v, rec.body.data() + 5, 8);
              result = putNumber(v, false);
            }
            break;
          }
          default: break;
        }
        if (result == 1)
          result = 0;  // a cell beyond the batch
        else if (result)
          result = ReportError(t, result);
      }
      if (result) return false;
      if (reading) {
        // The lower bound of 1 keeps the division from failing on a cell count of zero or less.
        steps.percent = LONG(done * 100 / DWORD(std::max(LONG(t->CellsTransfered), LONG(1))));
      } else {
        steps.captionId = 19060;  // writing the records
        steps.percent = 100;
      }
      return true;
    };
    // A cancel or a dialog failure takes the place of the step's result; otherwise an error set
    // inside a step stays in result.
    if (WORD r = RunSteps(t, steps)) result = r;
  }
  batch.Close();
  // The cursor is closed before the table is deleted, and only a table this call created is
  // removed, so a failed append keeps its table.
  if (j.cur) Engine().closeCursor(&j.cur);
  if (result && created) Engine().deleteTable(j.db, tableFull, driver);
  return result;
}

}  // namespace xfer
