// The view's settings file (.TVS): its name beside a local table or numbered in the private
// folder for a server table, the writer, and the readers of the table's own file and of the
// default file. The file is a raw header followed by tagged records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/catalog.h"
#include "coresvc/closedlg.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "tgview.h"
#include "vrplat/lebytes.h"

namespace tablegrid {

namespace {

constexpr char kSignature[] = "Kaldorn Standard File";
constexpr WORD kVersion = 0xDEF0;
constexpr size_t kHeaderSize = 32 + 2 + 145;
constexpr size_t kMaxFile = 1 << 20;  // a larger file is no settings file of a view

namespace le = vrplat::le;

LONG LogPixels(TVWindow* v, bool horizontal) {
  HDC dc = v->dc ? v->dc : GetDC(nullptr);
  LONG n = GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY);
  if (!v->dc) ReleaseDC(nullptr, dc);
  return n > 0 ? n : 96;
}

LONG ToPixels(TVWindow* v, LONG twips, bool horizontal) {
  return LONG(((long long)twips * LogPixels(v, horizontal) * 2 + 1440) / 2880);
}
LONG ToTwips(TVWindow* v, LONG pixels, bool horizontal) {
  return LONG((long long)pixels * 1440 / LogPixels(v, horizontal));
}

// ---- Writing ---------------------------------------------------------------------------------------
struct SettingsOut {
  std::vector<BYTE> bytes;
  void record(WORD tag, const std::vector<BYTE>& payload) {
    le::Append16(bytes, tag);
    le::Append16(bytes, WORD(payload.size() + 4));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  // A catalogue section, always in the long form: the length word has its top bit set and
  // carries the high half of a 32-bit length.
  void longRecord(WORD tag, const std::vector<BYTE>& payload) {
    DWORD length = DWORD(payload.size() + 6);
    le::Append16(bytes, tag);
    le::Append16(bytes, WORD(0x8000 | (length >> 16)));
    le::Append16(bytes, WORD(length & 0xFFFF));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  void word(WORD tag, WORD value) {
    std::vector<BYTE> p;
    le::Append16(p, value);
    record(tag, p);
  }
  void dword(WORD tag, DWORD value) {
    std::vector<BYTE> p;
    le::Append32(p, value);
    record(tag, p);
  }
  void colWord(WORD tag, WORD col, WORD value) {
    std::vector<BYTE> p;
    le::Append16(p, col);
    le::Append16(p, value);
    record(tag, p);
  }
  void colDword(WORD tag, WORD col, DWORD value) {
    std::vector<BYTE> p;
    le::Append16(p, col);
    le::Append32(p, value);
    record(tag, p);
  }
};

void AppendSavedDesc(std::vector<BYTE>& p, const ZqeFieldDesc& d, WORD number) {
  BYTE s[52] = {};
  le::Put16(s, number);
  std::memcpy(s + 2, d.name, 30);
  le::Put16(s + 34, d.type);
  le::Put16(s + 36, d.subType);
  le::Put16(s + 38, WORD(d.units1));
  le::Put16(s + 40, WORD(d.units2));
  le::Put16(s + 42, d.offset);
  le::Put16(s + 44, d.length);
  le::Put16(s + 46, d.nullOffset);
  le::Put16(s + 48, WORD(le::Get32(d.reserved)));
  le::Put16(s + 50, WORD(le::Get32(d.reserved + 4)));
  p.insert(p.end(), s, s + 52);
}

void Versions(SettingsOut& out, WORD tag, int kind) {
  SHORT current = 0, oldest = 0, required = 0;
  GetCatVersions(kind, &current, &oldest, &required);
  std::vector<BYTE> p;
  le::Append16(p, WORD(current));
  le::Append16(p, WORD(oldest));
  le::Append16(p, WORD(required));
  out.record(tag, p);
}

// The format catalogue as FmtSave writes it, through a memory stream.
std::vector<BYTE> FormatSection() {
  std::vector<BYTE> bytes;
  BIOMEMSOURCE source{nullptr};
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, &source, &stream, BIO_WRITE | BIO_SRC_MEMORY)) return bytes;
  bool ok = FmtSave(stream) == 0;
  LONG size = bioGetPosition(stream);
  HGLOBAL memory = nullptr;
  ok = bioClose(stream, &memory) == 0 && ok;
  if (ok && memory && size > 0) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(memory));
    if (p) bytes.assign(p, p + size);
    GlobalUnlock(memory);
  }
  if (memory) GlobalFree(memory);
  return bytes;
}

int AppendFontBytes(void* user, const void* bytes, DWORD count) {
  auto* out = static_cast<std::vector<BYTE>*>(user);
  const BYTE* p = static_cast<const BYTE*>(bytes);
  out->insert(out->end(), p, p + count);
  return 0;
}

// A column's ranges as written: the range with its font's save id, then two zero bytes.
struct SavedRanges {
  std::vector<std::vector<BYTE>>* out;
  bool fonts;
  WORD col;
  LONG size;
};

void CollectRange(BYTE* range, void* arguments) {
  auto* a = static_cast<SavedRanges*>(arguments);
  std::vector<BYTE> p;
  le::Append16(p, a->col);
  size_t at = p.size();
  p.insert(p.end(), range, range + a->size);
  FontId id = le::Get16(range + RANGE_FONT);
  if (!a->fonts || (id && fonGetSaveID(&id) != 0)) id = 0;
  le::Put16(p.data() + at + RANGE_FONT, id);
  le::Put16(p.data() + at + RANGE_SAVE_ID, id);
  p.push_back(0);
  p.push_back(0);
  a->out->push_back(std::move(p));
}

void NameRecord(SettingsOut& out, WORD tag, const char* name) {
  char internal[300] = "";
  if (name && name[0]) VNMinternalizeAlias(name, internal);
  std::vector<BYTE> p(internal, internal + std::strlen(internal) + 1);
  out.record(tag, p);
}

std::vector<BYTE> BuildFile(TVWindow* v) {
  SettingsOut out;
  out.bytes.assign(kHeaderSize, 0);
  std::memcpy(out.bytes.data(), kSignature, sizeof kSignature);
  le::Put16(out.bytes.data() + 32, kVersion);
  char internal[300] = "";
  VNMinternalizeAlias(v->logicalName, internal);
  lstrcpynA(reinterpret_cast<char*>(out.bytes.data() + 34), internal, 145);
  std::vector<BYTE> structure;
  le::Append16(structure, WORD(v->fieldCount));
  for (DWORD i = 0; i < v->fieldCount; ++i) AppendSavedDesc(structure, v->fields[i], WORD(i + 1));
  out.record(60, structure);
  out.word(2, WORD(v->frozenCount));
  for (int i = 0; i < 4; ++i) NameRecord(out, WORD(56 + i), v->preferred[i]);
  const TVGridLines& g = v->gridLines;
  out.word(65, WORD(SHORT(g.spacing)));
  out.word(8, WORD(g.headingLines));
  out.dword(9, g.color);
  out.word(10, WORD(g.lineStyle));
  out.word(11, WORD(g.rowLines));
  out.word(14, WORD(g.columnLines));
  out.dword(36, v->highlightColor);
  out.dword(37, v->gridColor);
  out.dword(38, v->backgroundColor);
  out.word(17, WORD(v->marker.show));
  out.dword(18, v->marker.color);
  out.word(19, WORD(v->marker.lineStyle));
  out.dword(53, DWORD(ToTwips(v, LONG(v->headingHeight), false)));
  out.dword(54, DWORD(ToTwips(v, LONG(v->rowHeight), false)));
  out.word(61, (v->link && (v->link->linkOptions & TLO_STRICT_TRANSLATION)) ? 1 : 0);
  // Save ids first, so that each catalogue holds exactly what the records refer to.
  bool formats = FmtPreSave() == 0, fonts = fonPreSave() == 0;
  std::vector<WORD> formatIds(size_t(v->columnCount), 0), dataFonts(formatIds), headingFonts(formatIds);
  auto fontSaveId = [&](WORD id) -> WORD {
    FontId f = id;
    return fonts && f && fonGetSaveID(&f) == 0 ? f : 0;
  };
  std::vector<std::vector<std::vector<BYTE>>> ranges(size_t(v->columnCount));
  for (LONG i = 0; i < v->columnCount; ++i) {
    const TVColumn& c = v->columns[i];
    WORD id = WORD(c.props.format);
    if (formats && id && FmtGetSaveID(&id) == 0) formatIds[size_t(i)] = id;
    dataFonts[size_t(i)] = fontSaveId(c.props.dataFontId);
    headingFonts[size_t(i)] = fontSaveId(c.props.headingFontId);
    if (FieldAllowsRanges(c.desc)) {
      SavedRanges a{&ranges[size_t(i)], fonts, WORD(i), RangeRecordSize(c.desc)};
      RangeListForEach(c.props.ranges, CollectRange, &a);
    }
  }
  if (formats) {
    Versions(out, 46, 4);
    out.longRecord(42, FormatSection());
  }
  if (fonts) {
    Versions(out, 49, 5);
    std::vector<BYTE> section;
    if (fonSave(AppendFontBytes, &section) == 0) out.longRecord(48, section);
  }
  std::vector<BYTE> columns;
  le::Append16(columns, WORD(v->columnCount));
  for (LONG i = 0; i < v->columnCount; ++i) {
    AppendSavedDesc(columns, v->columns[i].desc, v->columns[i].fieldNumber);
    le::Append16(columns, v->columns[i].fieldNumber);
  }
  out.record(62, columns);
  out.word(63, WORD(g.queryLook));
  for (LONG i = 0; i < v->columnCount; ++i) {
    const TVColumnProps& p = v->columns[i].props;
    WORD col = WORD(i);
    out.colDword(55, col, DWORD(ToTwips(v, LONG(p.width), true)));
    out.colDword(24, col, p.dataTextColor);
    out.colDword(25, col, p.dataColor);
    if (fonts) out.colWord(50, col, dataFonts[size_t(i)]);
    out.colWord(27, col, WORD(p.dataTextFlags));
    if (formatIds[size_t(i)]) out.colWord(43, col, formatIds[size_t(i)]);
    out.colWord(44, col, WORD(p.completeDisplay));
    out.colWord(45, col, WORD(p.magnification));
    for (const std::vector<BYTE>& range : ranges[size_t(i)]) out.record(52, range);
    out.colDword(30, col, p.headingTextColor);
    out.colDword(31, col, p.headingColor);
    if (fonts) out.colWord(51, col, headingFonts[size_t(i)]);
    out.colWord(33, col, WORD(p.headingTextFlags));
  }
  out.record(0, {});
  if (formats) FmtSaveDone();
  if (fonts) fonSaveDone();
  return out.bytes;
}

bool WriteWhole(const char* path, const std::vector<BYTE>& bytes) {
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  ok = CloseHandle(f) && ok;
  if (!ok) DeleteFileA(path);
  return ok;
}

bool ReadWhole(const char* path, std::vector<BYTE>& bytes) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxFile;
  if (ok) {
    bytes.resize(size);
    DWORD got = 0;
    ok = size == 0 || (ReadFile(f, bytes.data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// ---- Reading ---------------------------------------------------------------------------------------
struct Record {
  WORD tag;
  const BYTE* data;
  size_t size;
};

struct SavedEntry {
  char name[32];
  WORD type, subType, field;
};

// Splits the records after the header; false when the framing is damaged.
bool SplitRecords(const BYTE* p, size_t size, size_t at, std::vector<Record>& out) {
  while (at + 4 <= size) {
    WORD tag = le::Get16(p + at);
    WORD w = le::Get16(p + at + 2);
    size_t head = 4, length = w;
    if (w & 0x8000) {
      if (at + 6 > size) return false;
      length = (size_t(w & 0x7FFF) << 16) + le::Get16(p + at + 4);
      head = 6;
    }
    if (length < head || length > size - at) return false;
    out.push_back({tag, p + at + head, length - head});
    at += length;
    if (tag == 0) return true;
  }
  return false;  // no end record
}

// The header: the signature, the version and the stored table name; the offset after it.
int ReadHeader(const BYTE* p, size_t size, char* name, size_t* after) {
  if (size < 34 || std::memcmp(p, kSignature, sizeof kSignature) != 0) return TV_BAD_PROPERTY_HEADING;
  WORD version = le::Get16(p + 32);
  name[0] = 0;
  size_t at = 34;
  if (version == 0xDEF0 || version == 0xCDEF) {
    if (size < at + 145) return TV_BAD_PROPERTY_HEADING;
    char stored[146];
    std::memcpy(stored, p + at, 145);
    stored[145] = 0;
    if (version == 0xDEF0)
      VNMexternalizeAlias(stored, name);
    else
      std::strcpy(name, stored);
    at += 145;
    if (at + 2 <= size && le::Get16(p + at) == 0 && at + 116 <= size) {
      bool zero = true;
      for (size_t i = 0; i < 116 && zero; ++i) zero = p[at + i] == 0;
      if (zero) at += 116;
    }
  } else if (version == 0xBCDE) {
    if (size < at + 32 + 261) return TV_BAD_PROPERTY_HEADING;
    char stored[33];
    std::memcpy(stored, p + at, 32);
    stored[32] = 0;
    std::strcpy(name, stored);
    at += 32 + 261;
  }
  *after = at;
  return 0;
}

LONG FindColumn(TVWindow* v, const SavedEntry& e) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber && lstrcmpiA(v->columns[i].desc.name, e.name) == 0) return i;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == e.field) return i;
  return -1;
}

DWORD Dword(const Record& r, size_t at) { return at + 4 <= r.size ? le::Get32(r.data + at) : 0; }
WORD Word(const Record& r, size_t at) { return at + 2 <= r.size ? le::Get16(r.data + at) : 0; }

// What the catalogue records of the file gave: the versions of 46 and 49, and whether 42
// and 48 were loaded (their load maps then hold until the reading ends).
struct Catalogues {
  int formatVersion = 0, fontVersion = 0;
  bool formats = false, fonts = false;
  ~Catalogues() {
    if (formats) FmtLoadDone();
    if (fonts) fonLoadDone();
  }
};

int CheckedVersion(const Record& r, int kind) {
  if (r.size < 6) return 0;
  return CheckCatVersion(kind, SHORT(le::Get16(r.data)), SHORT(le::Get16(r.data + 4)));
}

bool LoadFormats(const Record& r, int version) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, r.size ? r.size : 1);
  if (!memory) return false;
  if (r.size) {
    std::memcpy(GlobalLock(memory), r.data, r.size);
    GlobalUnlock(memory);
  }
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* stream = nullptr;
  bool ok = false;
  if (bioOpen(0, &source, &stream, BIO_READ | BIO_SRC_MEMORY) == 0) {
    stream->version = 3;
    stream->sourceSize = LONG(r.size);
    ok = FmtLoad(stream, version) == 0;
    bioClose(stream, nullptr);
  }
  GlobalFree(memory);
  return ok;
}

struct FontSource {
  const BYTE* p;
  size_t left;
};

int ReadFontBytes(void* user, void* buffer, DWORD count) {
  auto* s = static_cast<FontSource*>(user);
  if (count > s->left) return BIOERR_READ;
  std::memcpy(buffer, s->p, count);
  s->p += count;
  s->left -= count;
  return 0;
}

// A saved range for a column: the current layout (52) or the older one without the two bytes
// at 10 and 11 and without a font (29); false when the record is too short.
bool SavedRange(const Record& r, const ZqeFieldDesc& d, const Catalogues& cat, std::vector<BYTE>& range) {
  LONG size = RangeRecordSize(d);
  range.assign(size_t(size), 0);
  if (r.tag == 52) {
    if (r.size < 2 + size_t(size)) return false;
    std::memcpy(range.data(), r.data + 2, size_t(size));
    FontId id = le::Get16(range.data() + RANGE_SAVE_ID);
    if (!cat.fonts || fonGetLoadID(&id) != CAT_LOADID_MAPPED) id = 0;
    le::Put16(range.data() + RANGE_FONT, id);
  } else {
    if (r.size < size_t(size)) return false;
    std::memcpy(range.data(), r.data + 2, 10);
    std::memcpy(range.data() + 12, r.data + 12, size_t(size) - 12);
    le::Put16(range.data() + RANGE_FONT, 0);
  }
  le::Put16(range.data() + RANGE_SAVE_ID, 0);
  return true;
}

void ApplyRange(TVWindow* v, LONG c, std::vector<BYTE>& range) {
  TVColumn& column = v->columns[c];
  HDC dc = v->dc ? v->dc : GetDC(nullptr);
  LONG height = FontHeight(dc, ScreenFont(le::Get16(range.data() + RANGE_FONT)));
  if (!v->dc) ReleaseDC(nullptr, dc);
  le::Put16(range.data() + RANGE_FONT_HEIGHT, WORD(height));
  le::Put16(range.data() + RANGE_SOLID, ExactColor(le::Get32(range.data() + RANGE_COLOR)) ? 1 : 0);
  column.props.ranges =
      RangeListInsert(column.props.ranges, range.data(), column.desc, ViewLd(v), nullptr);
}

void ApplyColumnRecord(TVWindow* v, const Record& r, LONG c, bool defaultFile, const SavedEntry& e,
                       const Catalogues& cat) {
  TVColumnProps& p = v->columns[c].props;
  const ZqeFieldDesc& d = v->columns[c].desc;
  switch (r.tag) {
    case 23:
    case 55: {
      if (defaultFile) break;
      LONG w = r.tag == 55 ? ToPixels(v, LONG(Dword(r, 2)), true) : LONG(Word(r, 2));
      if (w & 0x8000) break;
      DWORD max = MaxColumnWidth(v);
      p.width = DWORD(w) > max ? max : DWORD(w);
      break;
    }
    case 24: p.dataTextColor = Dword(r, 2); break;
    case 25:
      p.dataColor = Dword(r, 2);
      p.dataColorSolid = ExactColor(p.dataColor);
      break;
    case 30: p.headingTextColor = Dword(r, 2); break;
    case 31:
      p.headingColor = Dword(r, 2);
      p.headingColorSolid = ExactColor(p.headingColor);
      break;
    case 27: p.dataTextFlags = Word(r, 2); break;
    case 33: p.headingTextFlags = Word(r, 2); break;
    case 44:
      if (d.type == e.type) p.completeDisplay = Word(r, 2);
      break;
    case 45:
      if (d.type == e.type && d.subType == e.subType) p.magnification = SHORT(Word(r, 2));
      break;
    case 43: {
      WORD id = Word(r, 2);
      if (d.type != e.type || !cat.formats || !(id & 0x8000)) break;
      FmtGetLoadID(&id);
      if (id) p.format = id;
      break;
    }
    case 52:
    case 29: {
      std::vector<BYTE> range;
      if (d.type == e.type && FieldAllowsRanges(d) && SavedRange(r, d, cat, range)) ApplyRange(v, c, range);
      break;
    }
    case 50:
    case 51: {
      FontId id = Word(r, 2);
      if (cat.fonts && id && fonGetLoadID(&id) == CAT_LOADID_MAPPED) SetColumnFont(v, c, id, r.tag == 51);
      break;
    }
    default: break;
  }
}

// Moves the columns to follow the saved column list.
void Reorder(TVWindow* v, const std::vector<SavedEntry>& saved) {
  LONG next = v->hasRecordNumberColumn;
  for (const SavedEntry& e : saved) {
    if (e.field == 0) continue;
    LONG c = FindColumn(v, e);
    if (c < 0 || next >= v->columnCount) continue;
    if (c != next && v->columns[c].fieldNumber && v->columns[next].fieldNumber) MoveColumn(v, c, next, 1);
    ++next;
  }
}

}  // namespace

int ReadViewSettings(TVWindow* v, const BYTE* bytes, size_t size, bool defaultFile, const char* expectName) {
  char name[300];
  size_t at = 0;
  int r = ReadHeader(bytes, size, name, &at);
  if (r) return r;
  if (expectName && lstrcmpiA(name, expectName) != 0) return TV_CANNOT_OPEN_PROPERTIES;
  std::vector<Record> records;
  if (!SplitRecords(bytes, size, at, records)) return TV_CANNOT_OPEN_PROPERTIES;
  std::vector<SavedEntry> saved;
  bool haveSaved = false;
  Catalogues cat;
  for (const Record& rec : records) {
    switch (rec.tag) {
      case 0: break;
      case 46: cat.formatVersion = CheckedVersion(rec, 4); break;
      case 49: cat.fontVersion = CheckedVersion(rec, 5); break;
      case 42:
        if (cat.formatVersion && !cat.formats) cat.formats = LoadFormats(rec, cat.formatVersion);
        break;
      case 48:
        if (cat.fontVersion && !cat.fonts) {
          FontSource source{rec.data, rec.size};
          cat.fonts = fonLoad(ReadFontBytes, &source, cat.fontVersion) == 0;
        }
        break;
      case 2: {
        LONG n = SHORT(Word(rec, 0));
        if (defaultFile) n = n == 1 ? 1 : 0;
        if (n >= 0 && n < v->columnCount) {
          v->frozenCount = n < 1 && v->columnCount > 1 ? 1 : n;
          v->firstVisibleColumn = v->frozenCount;
        }
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6:
      case 56:
      case 57:
      case 58:
      case 59: {
        int index = rec.tag >= 56 ? rec.tag - 56 : rec.tag - 3;
        if (!v->preferred[index]) break;
        if (defaultFile) {
          v->preferred[index][0] = 0;
          break;
        }
        char text[261] = "";
        size_t n = rec.size < 260 ? rec.size : 260;
        std::memcpy(text, rec.data, n);
        text[n] = 0;
        if (rec.tag >= 56 && text[0])
          VNMexternalizeAlias(text, v->preferred[index]);
        else
          std::strcpy(v->preferred[index], text);
        break;
      }
      case 7:
      case 65: {
        LONG s = SHORT(Word(rec, 0));
        if (s < -1) s = -1;
        if (s > 5) s = 5;
        v->gridLines.spacing = s;
        v->gridLines.lineWidth = s == -1 ? 6 : s == 0 ? 1 : 2 * s + 3;
        break;
      }
      case 8: v->gridLines.headingLines = Word(rec, 0) ? 1 : 0; break;
      case 11: v->gridLines.rowLines = Word(rec, 0) ? 1 : 0; break;
      case 14: v->gridLines.columnLines = Word(rec, 0) ? 1 : 0; break;
      case 9: v->gridLines.color = Dword(rec, 0); break;
      case 10: v->gridLines.lineStyle = Word(rec, 0) <= 4 ? Word(rec, 0) : 0; break;
      case 17: v->marker.show = Word(rec, 0) ? 1 : 0; break;
      case 18: v->marker.color = Dword(rec, 0); break;
      case 19: v->marker.lineStyle = Word(rec, 0) <= 4 ? Word(rec, 0) : 0; break;
      case 36: v->highlightColor = Dword(rec, 0); break;
      case 37: v->gridColor = Dword(rec, 0); break;
      case 38: v->backgroundColor = Dword(rec, 0); break;
      case 61:
        if (v->link) {
          if (Word(rec, 0))
            v->link->linkOptions |= TLO_STRICT_TRANSLATION;
          else
            v->link->linkOptions &= ~DWORD(TLO_STRICT_TRANSLATION);
        }
        break;
      case 63: v->gridLines.queryLook = Word(rec, 0) ? 1 : 0; break;
      case 20:
      case 21:
      case 53:
      case 54: {
        LONG h = rec.tag >= 53 ? ToPixels(v, LONG(Dword(rec, 0)), false) : LONG(Word(rec, 0));
        if (h < 7) h = 7;
        if (h > 1000) h = 1000;
        ((rec.tag == 20 || rec.tag == 53) ? v->headingHeight : v->rowHeight) = DWORD(h);
        break;
      }
      case 60:
        if (rec.size < 2 || rec.size != size_t(Word(rec, 0)) * 52 + 2) return 0;  // the rest is not read
        break;
      case 41:
      case 62: {
        size_t entry = rec.tag == 62 ? 54 : 52;
        WORD count = Word(rec, 0);
        if (rec.size < 2 || rec.size < 2 + size_t(count) * entry) return 0;
        saved.clear();
        for (WORD i = 0; i < count; ++i) {
          const BYTE* d = rec.data + 2 + size_t(i) * entry;
          SavedEntry e{};
          std::memcpy(e.name, d + 2, 31);
          e.name[31] = 0;
          e.type = le::Get16(d + 34);
          e.subType = le::Get16(d + 36);
          e.field = rec.tag == 62 ? le::Get16(d + 52) : le::Get16(d);
          saved.push_back(e);
        }
        haveSaved = true;
        if (!defaultFile) Reorder(v, saved);
        break;
      }
      default: {
        if (!haveSaved || rec.size < 2) break;
        WORD col = Word(rec, 0);
        if (col >= saved.size()) break;
        const SavedEntry& e = saved[col];
        if (defaultFile) {
          for (LONG c = 0; c < v->columnCount; ++c)
            if (v->columns[c].desc.type == e.type && v->columns[c].desc.subType == e.subType)
              ApplyColumnRecord(v, rec, c, true, e, cat);
        } else {
          LONG c = e.field == 0 && v->hasRecordNumberColumn ? 0 : FindColumn(v, e);
          if (c >= 0) ApplyColumnRecord(v, rec, c, false, e, cat);
        }
        break;
      }
    }
  }
  if (!defaultFile && haveSaved && LONG(saved.size()) < v->columnCount) ReorderToTable(v);
  return 0;
}

void MergeExtension(char* path, const char* mask) {
  size_t length = std::strlen(path);
  char* dot = nullptr;
  for (char* p = path; *p; ++p) {
    if (*p == '.')
      dot = p;
    else if (*p == '\\' || *p == '/' || *p == ':')
      dot = nullptr;
  }
  if (!dot) {
    if (length + 1 >= 261) return;
    dot = path + length;
    dot[0] = '.';
    dot[1] = 0;
  }
  char* ext = dot + 1;
  for (int i = 0; i < 3 && mask[i]; ++i) {
    if (mask[i] == '?') {
      if (!ext[i]) break;
      continue;
    }
    bool wasEnd = ext[i] == 0;
    ext[i] = mask[i];
    if (wasEnd) ext[i + 1] = 0;
  }
}

// The first free numbered name base + "00.TVS" .. "98.TVS"; false when all 99 exist.
bool NumberedSettingsName(const char* base, char* out) {
  for (int i = 0; i < 99; ++i) {
    char candidate[300];
    std::snprintf(candidate, sizeof candidate, "%s%02d.TVS", base, i);
    if (!Exists(candidate)) {
      lstrcpynA(out, candidate, 261);
      return true;
    }
  }
  return false;
}

namespace {

std::string FullPath(TVWindow* v, const char* name) {
  char in[300], out[300] = "";
  lstrcpynA(in, name, sizeof in);
  if (VNMfullPathname(v->session, in, out) != 0 || !out[0]) return name;
  return out;
}

// Enters the settings file in the table's family (engine call 41) or takes it out (42).
void FamilyEntry(TVWindow* v, bool add) {
  ZqeFamilyRec member{};
  char table[300] = "", file[300] = "";
  VNMansiToOem(FullPath(v, v->logicalName).c_str(), table);
  VNMansiToOem(v->propertyFile, file);
  lstrcpynA(member.fileName, file, sizeof member.fileName);
  const char* type = v->link ? v->link->tableType : "";
  ZqeResult r = add ? Engine().addFamilyMember(v->database, table, type, &member)
                    : Engine().dropFamilyMember(v->database, table, type, &member);
  if (r && v->app) {
    OpenErrorStack(v->app);
    LogErrorStack(v->app, r, 1);
    CloseErrorStack(v->app);
  }
}

std::string ServerBase(TVWindow* v) {
  char type[33] = "";
  WORD length = 0;
  Engine().getProp(v->database, 0x40002, type, 32, &length);
  const char* table = v->logicalName;
  for (const char* p = table; *p; ++p)
    if (*p == ':' || *p == '\\' || *p == '/') table = p + 1;
  if ((!lstrcmpiA(type, "ORACLE") || !lstrcmpiA(type, "SYBASE")) && std::strchr(table, '.'))
    table = std::strchr(table, '.') + 1;
  std::string base = std::string(":") + VNMprivateString() + ":";
  for (int n = 0; *table && n < 6; ++table)
    if (IsCharAlphaNumericA(*table)) {
      base += *table;
      ++n;
    }
  return FullPath(v, base.c_str());
}

}  // namespace

bool ChooseSettingsName(TVWindow* v, bool writing, char* out) {
  out[0] = 0;
  if (!IsServer(v)) {
    std::string path = FullPath(v, v->logicalName);
    lstrcpynA(out, path.c_str(), 261);
    MergeExtension(out, "TV?");
    return true;
  }
  std::string base = ServerBase(v);
  if (writing) return NumberedSettingsName(base.c_str(), out);
  WIN32_FIND_DATAA found;
  std::string folder = base.substr(0, base.find_last_of("\\/") + 1);
  HANDLE h = FindFirstFileA((base + "*.TVS").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  do {
    std::string candidate = folder + found.cFileName;
    std::vector<BYTE> bytes;
    char name[300];
    size_t at;
    if (ReadWhole(candidate.c_str(), bytes) && ReadHeader(bytes.data(), bytes.size(), name, &at) == 0 &&
        lstrcmpiA(name, v->logicalName) == 0) {
      lstrcpynA(out, candidate.c_str(), 261);
      ok = true;
    }
  } while (!ok && FindNextFileA(h, &found));
  FindClose(h);
  return ok;
}

bool LoadViewProperties(TVWindow* v, LPCSTR name, bool build) {
  LONG currentField = 0;
  if (build) {
    BuildColumns(v);
  } else {
    if (v->currentColumn >= 0 && v->currentColumn < v->columnCount)
      currentField = v->columns[v->currentColumn].fieldNumber;
    for (LONG i = 0; i < v->columnCount; ++i) {
      TVColumn& c = v->columns[i];
      c.props.ranges = RangeListFree(c.props.ranges);
      c.props.format = c.fieldNumber ? DefaultFormat(c.desc) : 0;
    }
    ReorderToTable(v);
  }
  InitLookDefaults(v);
  bool read = false;
  if (v->style & (TV_STYLE_WINDOW | TV_STYLE_DLG2 | TV_STYLE_LOOKUP)) {
    if (name) lstrcpynA(v->propertyFile, name, sizeof v->propertyFile);
    if (!v->propertyFile[0]) ChooseSettingsName(v, false, v->propertyFile);
    std::vector<BYTE> bytes;
    if (v->propertyFile[0] && ReadWhole(v->propertyFile, bytes)) {
      int r = ReadViewSettings(v, bytes.data(), bytes.size(), false, IsServer(v) ? v->logicalName : nullptr);
      if (r == 0) {
        read = true;
        v->layoutState = 0;
      } else {
        if (v->app) {
          OpenErrorStack(v->app);
          LogErrorStack(v->app, DWORD(r), 1);
          if (r != TV_CANNOT_OPEN_PROPERTIES) LogErrorStack(v->app, TV_CANNOT_OPEN_PROPERTIES, 1);
          CloseErrorStack(v->app);
        }
        InitLookDefaults(v);
      }
    }
  }
  if (!read) {
    // The default file of the private folder.
    std::string path = FullPath(v, (std::string(":") + VNMprivateString() + ":DEFAULT").c_str());
    char def[300];
    lstrcpynA(def, path.c_str(), 261);
    MergeExtension(def, IsServer(v) ? "TVS" : "TV?");
    std::vector<BYTE> bytes;
    if (ReadWhole(def, bytes) && ReadViewSettings(v, bytes.data(), bytes.size(), true, nullptr) != 0)
      InitLookDefaults(v);
    for (LONG i = 0; i < v->columnCount; ++i) v->columns[i].props.width = EstimateColumnWidth(v, i, 6);
    v->layoutState = TV_LAYOUT_DEFAULT;
  }
  if (!build) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == currentField) v->currentColumn = i;
    RelayoutColumns(v);
    UpdateScrollBars(v);
    if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  }
  return read;
}

int SaveViewProperties(TVWindow* v, LPCSTR name) {
  if (v->link && (v->link->linkOptions & TLO_QUERY_KINDS)) return TV_CANNOT_SAVE_PROPERTIES;
  if (name) {
    lstrcpynA(v->propertyFile, name, sizeof v->propertyFile);
  }
  if (!v->propertyFile[0] || IsServer(v)) {
    if (!ChooseSettingsName(v, true, v->propertyFile)) {
      v->propertyFile[0] = 0;
      return TV_CANNOT_SAVE_PROPERTIES;
    }
  }
  if (!WriteWhole(v->propertyFile, BuildFile(v))) return TV_CANNOT_SAVE_PROPERTIES;
  // A file written for a default layout joins the table's family of files.
  if ((v->layoutState & TV_LAYOUT_DEFAULT) && v->database && !IsServer(v)) FamilyEntry(v, true);
  v->layoutState = 0;
  return 0;
}

bool QuerySaveOnClose(TVWindow* v) {
  if ((v->link && (v->link->linkOptions & TLO_QUERY_KINDS)) || !(v->layoutState & TV_LAYOUT_CHANGED)) return true;
  char message[128] = "", question[64] = "";
  APloadStringA(nullptr, 10005, message, sizeof message);
  APloadStringA(nullptr, 10006, question, sizeof question);
  HWND document = v->parent ? v->parent : v->window;
  switch (QuerySaveDialogWithHelp(document, 1, message, question, 109)) {
    case IDYES: {
      int r = SaveViewProperties(v, nullptr);
      if (r) ReportViewError(v, r);
      return r == 0;
    }
    case IDNO: return true;
    default:
      if (v->app && ExistErrorStack(v->app)) LogErrorStack(v->app, TL_CANCELLED, 0);
      return false;
  }
}

int DeleteViewProperties(TVWindow* v) {
  char name[261] = "";
  if (IsServer(v)) {
    if (!ChooseSettingsName(v, false, name)) return 0;
  } else {
    lstrcpynA(name, v->propertyFile[0] ? v->propertyFile : "", sizeof name);
    if (!name[0]) ChooseSettingsName(v, false, name);
  }
  if (!name[0] || !Exists(name)) return 0;
  char question[128] = "", shown[261];
  APloadStringA(nullptr, 10004, question, sizeof question);
  lstrcpynA(shown, name, sizeof shown);
  VNMabrevPathName(v->window, shown, 26);
  if (MessageBoxA(v->window, question, shown, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
  std::string path = FullPath(v, name);
  if (FileDelete(path.c_str()) != 0) return TV_CANNOT_DELETE_FILE;
  lstrcpynA(v->propertyFile, path.c_str(), sizeof v->propertyFile);
  if (v->database && !IsServer(v)) FamilyEntry(v, false);
  v->propertyFile[0] = 0;
  return 1;
}

}  // namespace tablegrid
