// The format catalogue: formats by handle and by name, unique names, the built-in and
// default formats (with the engine-configured ones), the user's formats in the desktop
// settings, the formats section of documents (save and load maps, record readers of
// versions 1 to 3), the field-type defaults and the texts of the format error codes.
#include "coresvc/fmtcat.h"

#include <string.h>
#include <windows.h>

#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "catalog.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "fmtdlg.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "zqe/zqe.h"
#include "vrplat/lebytes.h"

namespace csfmtcat {

// Keeps display formats as records in one shared catalogue, where a 16-bit handle names each
// record. FmtInit creates the catalogue and fills it with the built-in formats; FmtStr2Hdl
// compiles a format string, settles its name through MakeUnique and inserts the record. Deleting a
// format hides it, so handles already given out still resolve. Documents save through FmtPreSave,
// FmtGetSaveID, FmtSave and FmtSaveDone, and load through FmtLoad, FmtGetLoadID and FmtLoadDone,
// with ReadRecord turning older record layouts into current ones. The state g holds the catalogue,
// the default slots and both document maps.
const char kSection[] = "Formats";
// Resource strings of the built-in formats; the distance from this id is the default slot, so the
// order of the strings matters.
const UINT kFirstBuiltIn = 24310;
const UINT kLastBuiltIn = 24340;
const UINT kNewName = 24283;
// Longest name in characters, without the terminator.
const int kNameLength = 14;

// saveMap is valid only while saving is true and loadMap only while loading is true. starts counts
// the FmtInit calls that FmtExit has yet to balance.
struct State {
  Catalog cat{};
  bool exists = false;
  int starts = 0;
  WORD slots[FMT_SLOT_COUNT] = {};
  // Highest handle of a built-in format; FmtDelFormat refuses every handle up to it.
  WORD lastBuiltIn = 0;
  Catalog saveMap{};
  bool saving = false;
  Catalog loadMap{};
  bool loading = false;
  int readerVersion = 0;  // 0: the catalogue's default reader
};
State g;

// A deleted format stays in the catalogue with this flag. Searches by name pass over it, while
// Item still finds it by handle.
bool Hidden(const FormatDef& def) { return (def.kindFlags & FMT_KIND_DELETED) != 0; }

std::string NameOf(const char* name) { return std::string(name, strnlen(name, kNameLength)); }

bool SameName(const char* a, const char* b) {
  std::string x = NameOf(a), y = NameOf(b);
  // Letter case follows the user's locale. The length test comes first, so texts of unequal length
  // never match even where the locale would treat them as equal.
  return x.size() == y.size() && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.c_str(), int(x.size()),
                                                y.c_str(), int(y.size())) == CSTR_EQUAL;
}

// The pointer leads to the stored record itself, so a write through it changes the format for
// everyone who holds the handle. Handle 0 means no format.
FormatDef* Item(WORD handle) {
  if (!g.exists || !handle) return nullptr;
  // A free handle has no data: the look-up refuses it.
  void* data = nullptr;
  if (catGetDataPtr(&g.cat, handle, &data) || !data) return nullptr;
  return static_cast<FormatDef*>(data);
}

// The first visible format of that name, by handle order.
WORD FindName(const char* name) {
  if (!g.exists) return 0;
  // Handles start at 1 and nextId is the first one not yet given out.
  for (WORD id = 1; id < g.cat.nextId; ++id) {
    FormatDef* def = Item(id);
    if (def && !Hidden(*def) && SameName(def->name, name)) return id;
  }
  return 0;
}

HWND Desktop(HWND window) {
  // The application's desktop window has precedence; the given window is used only when there is
  // none.
  HWND desktop = AppGetDesktop();
  return desktop ? desktop : window;
}

bool SettingExists(HWND window, const char* key) {
  HWND desktop = Desktop(window);
  if (!desktop) return false;
  ProjVal val{kSection, key, nullptr, 1};
  LRESULT found = SendMessageA(desktop, WM_GETPROJVAL, 0, (LPARAM)&val);
  // The answer may bring along an allocated value that is not needed here, so it is released at
  // once.
  if (val.value) fastfree(val.value);
  return found != 0;
}

// Callers pass a null value for a key that is to be removed. Without any window the call does
// nothing.
void WriteSetting(HWND window, const char* key, const char* value) {
  HWND desktop = Desktop(window);
  if (!desktop) return;
  ProjVal val{kSection, key, const_cast<LPSTR>(value), 1};
  SendMessageA(desktop, WM_SETPROJVAL, 1, (LPARAM)&val);
}

std::string LoadText(UINT id, int size) {
  std::string buffer(size_t(size) + 1, '\0');
  int length = APloadStringA(nullptr, id, &buffer[0], size + 1);
  // A string that cannot be loaded becomes an empty text, which callers treat as missing.
  buffer.resize(length > 0 ? size_t(length) : 0);
  return buffer;
}

void SetName(FormatDef& def, const std::string& name) {
  // Clears the whole field first, so that nothing of a longer earlier name stays behind the new
  // one.
  memset(def.name, 0, sizeof def.name);
  memcpy(def.name, name.data(), name.size() < size_t(kNameLength) ? name.size() : size_t(kNameLength));
}

// Gives the record a name that no visible format has, or finds a visible format of that name
// that is equal to it (*found). The desktop settings are consulted when a window is given.
DWORD MakeUnique(HWND window, FormatDef& def, WORD* found) {
  *found = 0;
  std::string name = NameOf(def.name);
  // A record without a name starts from a resource text, or from "Fmt" when that is missing too.
  if (name.empty()) name = LoadText(kNewName, kNameLength);
  if (name.empty()) name = "Fmt";
  for (int pass = 0;; ++pass) {
    SetName(def, name);
    WORD id = FindName(def.name);
    if (id) {
      // Same name and same content: the caller gets the existing handle instead of a second copy.
      if (FmtEqualOfKind(*Item(id), def)) {
        *found = id;
        return 0;
      }
    } else if (!(pass > 0 && window && SettingExists(window, def.name))) {
      return 0;
    }
    // A decimal counter: trailing nines become zeros, the digit before them goes up by one,
    // or a 1 goes in front of them.
    size_t end = name.size();
    size_t i = end;
    while (i > 0 && name[i - 1] == '9') name[--i] = '0';
    // "Fmt19" first becomes "Fmt10" and then "Fmt20" here. "Fmt9" becomes "Fmt0" and gets a 1
    // inserted to read "Fmt10", while "Price" has no digits and becomes "Price1".
    if (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '8') {
      ++name[i - 1];
    } else if (name.size() < size_t(kNameLength)) {
      name.insert(i, 1, '1');
    } else if (i > 0) {
      // At full length there is no room to insert, so the character before the zeros gives way:
      // "ABCDEFGHIJKLM9" becomes "ABCDEFGHIJKL10".
      name[i - 1] = '1';
    } else {
      return FMTERR_INVALID_FORMAT;  // fourteen nines: no name is left to try
    }
  }
}

// ---- Catalogue callbacks -------------------------------------------------------------

int CompareNames(const void* stored, const void* candidate, DWORD) {
  const FormatDef* a = static_cast<const FormatDef*>(stored);
  const FormatDef* b = static_cast<const FormatDef*>(candidate);
  return !Hidden(*a) && SameName(a->name, b->name);
}

// The empty string stands for a record that cannot be written as text; WriteRecord then stores a
// length of zero and no text.
std::string SpecWithName(const FormatDef* def) {
  char buffer[FMT_SPEC_CAPACITY];
  if (FmtKindOf(*def) > FMT_KIND_TIME || FmtWriteSpec(def, buffer, TRUE)) return std::string();
  return buffer;
}

// Must agree with what WriteRecord puts out: two length bytes and the text without a terminator,
// so 20 characters take 22 bytes.
DWORD RecordSize(const void* data) { return DWORD(SpecWithName(static_cast<const FormatDef*>(data)).size() + 2); }

int WriteRecord(CatIOFunc write, void* user, const void* data, DWORD) {
  std::string spec = SpecWithName(static_cast<const FormatDef*>(data));
  // Low byte first, as ReadRecord expects for version 3: a length of 300 is stored as 0x2C, 0x01.
  BYTE length[2] = {BYTE(spec.size()), BYTE(spec.size() >> 8)};
  int rc = write(user, length, 2);
  if (!rc && !spec.empty()) rc = write(user, const_cast<char*>(spec.data()), DWORD(spec.size()));
  return rc;
}

// Old format codes of version-1 records and the default slots they stand for.
const int kVersion1Slots[16] = {8, 10, 12, 11, 11, 12, 0, 0, 1, 2, 4, 3, 1, 9, 1, 1};

// Shared end of the version 2 and 3 readers. The return code tells what buffer holds: a two-byte
// handle of an equal format, or a whole new record. The null window keeps the desktop settings out
// of the naming.
int AnswerFor(FormatDef& def, void* buffer) {
  WORD found = 0;
  DWORD rc = MakeUnique(nullptr, def, &found);
  if (rc) return int(rc);
  if (found) {
    memcpy(buffer, &found, 2);
    return CAT_READ_HAVE_ID;
  }
  memcpy(buffer, &def, sizeof def);
  return CAT_READ_NEW;
}

// The version that FmtLoad chose selects the layout. Each case must consume exactly one record, or
// the next one would be read from the wrong place.
int ReadRecord(CatIOFunc read, void* user, void* buffer, DWORD size) {
  switch (g.readerVersion) {
    case 1: {
      BYTE record[50];
      int rc = read(user, record, sizeof record);
      if (rc) return rc;
      // Only the low four bits of the first byte count: 0x23 gives index 3, which stands for slot
      // 11. The rest of the 50 bytes is read but not used.
      FormatDef* def = Item(g.slots[kVersion1Slots[record[0] & 0x0F]]);
      if (!def) return CATERR_BADID;
      memcpy(buffer, def, sizeof *def);
      return 0;  // found again by its name
    }
    case 2: {
      BYTE record[80];
      int rc = read(user, record, sizeof record);
      if (rc) return rc;
      FormatDef def;
      memset(&def, 0, sizeof def);
      // Relies on the first 80 bytes of FormatDef having the layout of these records; number
      // formats are the exception and are unpacked below.
      memcpy(&def, record, sizeof record);
      // Text from the stream may lack its terminator, so each text field used from here on is
      // closed by hand.
      def.name[kNameLength] = 0;
      def.kindFlags &= FMT_KIND_MASK;
      BYTE kind = FmtKindOf(def);
      if (kind == FMT_KIND_DATE || kind == FMT_KIND_TIMESTAMP) {
        def.date.dateOrder[sizeof def.date.dateOrder - 1] = 0;
        FmtOrderFromLetters(def.date.dateOrder, "WDMYE", int(sizeof def.date.dateOrder));
      }
      if (kind == FMT_KIND_TIMESTAMP || kind == FMT_KIND_TIME) {
        // The time part is not stored in these records: it follows the Windows time.
        memset(&def.time, 0, sizeof def.time);
        if (kind == FMT_KIND_TIMESTAMP) {
          def.time.timeFlags |= FMT_TIME_OWN_ORDER;
          strcpy(def.time.timeOrder, "%D %H:%M:%S %N");
        }
      }
      if (kind == FMT_KIND_NUMBER) {
        // Number settings are packed into two words from byte 16 on. A first word of 0x1021
        // unpacks to posSign 1, negSign 2, spacing 0, trailingZeros 0 and leadDigits 1.
        WORD w0 = vrplat::le::Get16(record + 16), w1 = vrplat::le::Get16(record + 18);
        FmtNumberBody& n = def.number;
        BYTE tail[16];
        memcpy(tail, record + 20, sizeof tail);
        // The copy above left packed bits where the separate fields lie, so the body is cleared
        // before it is filled.
        memset(&n, 0, sizeof n);
        n.posSign = BYTE(w0 & 0x0F);
        n.negSign = BYTE(w0 >> 4 & 0x0F);
        n.spacing = BYTE(w0 >> 8 & 0x07);
        n.trailingZeros = BYTE(w0 >> 11 & 1);
        n.leadDigits = BYTE(w0 >> 12 & 0x0F);
        n.leadMode = BYTE(w1 & 3);
        n.decMode = BYTE(w1 >> 2 & 3);
        n.decimals = BYTE(w1 >> 4 & 0x0F);
        n.symbolMode = BYTE(w1 >> 8 & 3);
        n.pointMode = BYTE(w1 >> 10 & 3);
        n.thousandMode = BYTE(w1 >> 12 & 3);
        n.scientific = BYTE(w1 >> 14 & 1);
        n.thousandChar = char(tail[0]);
        n.pointChar = char(tail[1]);
        // The scale can be negative: a byte of 0xFE is read as -2.
        n.scale = (signed char)tail[2];
        memcpy(n.symbol, tail + 3, sizeof n.symbol);
        n.symbol[sizeof n.symbol - 1] = 0;
      }
      if (kind == FMT_KIND_LOGICAL) {
        def.logical.trueText[sizeof def.logical.trueText - 1] = 0;
        def.logical.falseText[sizeof def.logical.falseText - 1] = 0;
      }
      // Has to come before AnswerFor, which looks for an equal format among records that were
      // normalized as well.
      FmtNormalizeOfKind(def);
      return AnswerFor(def, buffer);
    }
    case 3: {
      BYTE length[2];
      int rc = read(user, length, 2);
      if (rc) return rc;
      DWORD total = vrplat::le::Get16(length);
      // The string is kept up to 149 bytes; the rest of a longer record is read past.
      char spec[150];
      // A length of 200 keeps 149 bytes and reads the other 51 past, so the stream ends up at the
      // next record.
      DWORD keep = total < sizeof spec - 1 ? total : DWORD(sizeof spec - 1);
      if (keep && (rc = read(user, spec, keep))) return rc;
      spec[keep] = 0;
      for (DWORD rest = total - keep; rest;) {
        char skip[64];
        DWORD piece = rest < sizeof skip ? rest : DWORD(sizeof skip);
        if ((rc = read(user, skip, piece))) return rc;
        rest -= piece;
      }
      FormatDef def;
      memset(&def, 0, sizeof def);
      // A text that does not compile does not stop the load: the record is answered with the
      // handle of the default number format.
      if (FmtCompile(spec, FMT_KIND_NONE, &def, nullptr, FMT_OPT_ACCEPT_UNKNOWN_NAMES)) {
        WORD fallback = g.slots[FMT_SLOT_NUMBER];
        memcpy(buffer, &fallback, 2);
        return CAT_READ_HAVE_ID;
      }
      FmtNormalizeOfKind(def);
      return AnswerFor(def, buffer);
    }
  }
  // Any other reader version takes the record as raw bytes of the given size.
  return read(user, buffer, size);
}

// Filled by position, so the order of the functions must follow the members of CatOps.
CatOps g_ops = {nullptr, CompareNames, ReadRecord, RecordSize, WriteRecord};

// A section that ends inside a record is a read error.
int StreamRead(void* user, void* buffer, DWORD count) {
  BIOSTRUCT* stream = static_cast<BIOSTRUCT*>(user);
  // A short read comes back without an error code, so the transferred count has to be compared
  // with the request.
  int rc = bioRead(stream, buffer, LONG(count));
  if (!rc && stream->transferCount < LONG(count)) rc = BIOERR_READ;
  return rc;
}
int StreamWrite(void* user, void* buffer, DWORD count) {
  return bioWrite(static_cast<BIOSTRUCT*>(user), buffer, LONG(count));
}

// Lets the format compiler find a format by name; FmtInit installs it and FmtExit takes it out. It
// copies the record out and answers 1, or answers 0 and leaves out alone.
int LookupForCompiler(const char* name, FormatDef* out) {
  WORD id = FindName(name);
  if (!id) return 0;
  memcpy(out, Item(id), sizeof *out);
  return 1;
}

// ---- Error texts ---------------------------------------------------------------------

// The text of a category-131 code: a plain resource string (*stringId) or a composed text.
// Answers false when the code has no text.
bool MessageOf(DWORD code, UINT* stringId, std::string* composed) {
  *stringId = 0;
  // Two ranges map straight to resource strings: 33537 gives 24351, and 33637 below gives 24386.
  if (code >= 33537 && code <= 33549) {
    *stringId = code - 9186;
    return true;
  }
  if (code >= 33637 && code <= 33647) {
    *stringId = code - 9251;
    return true;
  }
  if (code < 33550 || code > 33636) return false;
  UINT templ = 24364;
  DWORD r = code;
  // The codes between form three groups that share their items and differ in the template. Taking
  // off 64 or 32 brings them to one numbering: 33590 uses template 24365 and becomes 33558, which
  // is item 24380.
  if (code >= 33616) {
    templ = 24366;
    r -= 64;
  } else if (code >= 33584) {
    templ = 24365;
    r -= 32;
  }
  UINT item;
  bool separator = false;
  if (r <= 33556) {
    item = 24367 + (r - 33550);
  } else if (r <= 33561) {
    item = 24380;
    separator = true;
  } else if (r <= 33566) {
    item = 24374 + (r - 33562);
  } else if (r <= 33572) {
    item = 24381;
    separator = true;
  } else {
    return false;  // no item has these codes
  }
  // Items 24380 and 24381 leave the last argument blank; the others pass string 24379 there.
  std::string t = LoadText(templ, 40), i = LoadText(item, 40), p = separator ? std::string() : LoadText(24379, 40);
  if (t.empty() || i.empty()) return false;
  char out[160];
  ErrorPrintf(out, sizeof out, t.c_str(), i.c_str(), p.c_str());
  // The text is put together from parts, so its first letter is made a capital afterwards.
  if (out[0]) CharUpperBuffA(out, 1);
  *composed = out;
  return true;
}

LONG WINAPI FormatErrorCallback(ErrorCallbackInfo* info) {
  UINT id = 0;
  std::string text;
  // The category is the code divided by 256: 33537 gives 131. A code of another category, or one
  // without a text, is replaced by the internal error.
  if ((info->code >> 8) != 131 || !MessageOf(info->code, &id, &text)) {
    info->code = SRVERR_INTERNAL_ERROR;
    return 0;
  }
  // A plain string is answered by module and id; only a composed text needs an allocated copy.
  if (id) {
    info->textModule = LONG(LONG_PTR(coresvc::ResourceLibrary()));
    info->stringId = LONG(id);
    return 0;
  }
  LPSTR copy = P_Strdup(text.c_str());
  if (!copy) {
    info->code = SRVERR_OUT_OF_MEMORY;
    return 0;
  }
  // Marks text as a composed string; the copy is handed over with info and not released here.
  info->composed = 1;
  info->text = copy;
  return 0;
}

// ---- Engine-configured formats -------------------------------------------------------

char OemChar(char c) {
  // Zero means no character and stays zero instead of going through the conversion.
  if (!c) return 0;
  char in[2] = {c, 0}, out[2] = {0, 0};
  OemToCharBuffA(in, out, 1);
  return out[0];
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A percent sign starts a field in an order string, so one that is meant literally is doubled.
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

void EngineDate(FormatDef& def) {
  ZqeDateFormat f;
  memset(&f, 0, sizeof f);
  // When the engine gives no answer, the format keeps what its resource string defined. EngineTime
  // and the number case do the same.
  if (ZqeGetDateFormat(&f) != ZQE_OK) return;
  std::string separator(f.separator, strnlen(f.separator, 3));
  if (separator.size() == 1) separator[0] = OemChar(separator[0]);
  WORD flags = def.date.dateFlags;
  // Each step clears just its own bits and sets the new code, so flags not named here survive.
  // Month and day take 3 with a leading zero and 2 without; the year takes 4 for four digits and 3
  // otherwise.
  flags = WORD((flags & ~FMT_DATE_MONTH_MASK) | ((f.monthLeadingZero ? 3 : 2) << FMT_DATE_MONTH_SHIFT));
  flags = WORD((flags & ~FMT_DATE_DAY_MASK) | ((f.dayLeadingZero ? 3 : 2) << FMT_DATE_DAY_SHIFT));
  flags = WORD((flags & ~FMT_DATE_YEAR_MASK) | ((f.fourDigitYear ? 4 : 3) << FMT_DATE_YEAR_SHIFT));
  flags = WORD((flags & ~FMT_DATE_SOURCE_MASK) | (2 << FMT_DATE_SOURCE_SHIFT));
  def.date.dateFlags = flags;
  // Order 1 is day first and 2 is year first; every other value reads as month first.
  const char* letters = f.order == 1 ? "DMY" : f.order == 2 ? "YMD" : "MDY";
  std::string sep = Escaped(separator);
  // With "/" and month first this gives "%M/%D/%Y".
  std::string order = std::string("%") + letters[0] + sep + "%" + letters[1] + sep + "%" + letters[2];
  memset(def.date.dateOrder, 0, sizeof def.date.dateOrder);
  strncpyz(def.date.dateOrder, order.c_str(), int(sizeof def.date.dateOrder));
}

void EngineTime(FormatDef& def, const char* leading) {
  ZqeTimeFormat f;
  memset(&f, 0, sizeof f);
  if (ZqeGetTimeFormat(&f) != ZQE_OK) return;
  FmtTimeBody& t = def.time;
  // Unlike the date flags, the time flags are replaced as a whole.
  t.timeFlags = BYTE(2 << FMT_TIME_HOUR_SHIFT | 2 << FMT_TIME_MINUTE_SHIFT | 2 << FMT_TIME_SECOND_SHIFT |
                     FMT_TIME_OWN_AMPM | FMT_TIME_OWN_ORDER);
  std::string sep = Escaped(std::string(1, OemChar(f.separator)));
  // leading is "%D " for a timestamp, which puts the date in front, and empty for a plain time. A
  // ":" separator with seconds and a twelve-hour clock gives "%H:%M:%S %N".
  std::string order = std::string(leading) + "%H" + sep + "%M";
  if (f.seconds) order += sep + "%S";
  memset(t.amText, 0, sizeof t.amText);
  memset(t.pmText, 0, sizeof t.pmText);
  if (f.twelveHour) {
    order += " %N";
    strncpyz(t.amText, std::string(f.amText, strnlen(f.amText, 5)).c_str(), int(sizeof t.amText));
    strncpyz(t.pmText, std::string(f.pmText, strnlen(f.pmText, 5)).c_str(), int(sizeof t.pmText));
  }
  memset(t.timeOrder, 0, sizeof t.timeOrder);
  strncpyz(t.timeOrder, order.c_str(), int(sizeof t.timeOrder));
  FmtNormalizeTime(&def);
}

// k is a default slot: 17 is the number format, 18 the date, 19 the time and 20 the timestamp. The
// record is changed in place, so its handle stays the same.
void EngineConfigured(int k, FormatDef& def) {
  switch (k) {
    case 17: {
      ZqeNumberFormat f;
      memset(&f, 0, sizeof f);
      if (ZqeGetNumberFormat(&f) != ZQE_OK) return;
      FmtNumberBody& n = def.number;
      n.decimals = f.decimals;
      n.decMode = FMT_MODE_OWN;
      n.pointMode = FMT_MODE_OWN;
      n.pointChar = OemChar(f.decimalSeparator);
      n.thousandMode = FMT_MODE_OWN;
      n.thousandChar = OemChar(f.thousandSeparator);
      n.leadMode = FMT_MODE_OWN;
      n.leadDigits = f.leadingZero ? 1 : 0;
      break;
    }
    case 18: EngineDate(def); break;
    case 19: EngineTime(def, ""); break;
    case 20:
      EngineDate(def);
      EngineTime(def, "%D ");
      break;
  }
}

// FmtInit must have marked the catalogue as existing before this runs, because FmtStr2Hdl refuses
// to work otherwise.
DWORD LoadBuiltIns() {
  int k = 0;
  for (UINT id = kFirstBuiltIn; id <= kLastBuiltIn; ++id, ++k) {
    std::string spec = LoadText(id, 149);
    // The first missing string ends the list, so a gap in the resource ids hides everything behind
    // it.
    if (spec.empty()) break;
    WORD handle = 0;
    DWORD rc = FmtStr2Hdl(nullptr, spec.c_str(), nullptr, &handle, FALSE);
    if (rc) return rc;
    if (k < FMT_SLOT_COUNT) g.slots[k] = handle;
    // Takes the maximum because FmtStr2Hdl may answer with the handle of an equal format that is
    // already there.
    if (handle > g.lastBuiltIn) g.lastBuiltIn = handle;
    if (k >= 17 && k <= 20) EngineConfigured(k, *Item(handle));
  }
  return 0;
}

}  // namespace csfmtcat

// ---- Library-internal access -----------------------------------------------------------

const FormatDef* FmtLookupHandle(WORD handle) { return csfmtcat::Item(handle); }
const FormatDef* FmtResolveHandle(WORD handle, int slot) {
  // Only handle 0 falls back to the default of the slot; an unknown nonzero handle gives null.
  if (!handle && slot >= 0 && slot < FMT_SLOT_COUNT) handle = csfmtcat::g.slots[slot];
  return csfmtcat::Item(handle);
}
WORD FmtLastBuiltIn(void) { return csfmtcat::g.lastBuiltIn; }
DWORD FmtReplaceFormat(WORD handle, const FormatDef* def) {
  FormatDef* item = csfmtcat::Item(handle);
  if (!item || !def) return FMTERR_INVALID_FORMAT;
  *item = *def;
  FmtChanged();
  return 0;
}
DWORD FmtInsertFormat(const FormatDef* def, WORD* handle) {
  if (!csfmtcat::g.exists || !def) return FMTERR_INVALID_FORMAT;
  FormatDef copy = *def;
  WORD id = 0;
  int rc = catInsert(&csfmtcat::g.cat, &copy, &id);
  if (rc) return DWORD(rc);
  FmtChanged();
  if (handle) *handle = id;
  return 0;
}

// ---- Start and end -------------------------------------------------------------------

SRVAPI DWORD FmtInit(HWND window) {
  APInfo* app = AppGetInfo();
  (void)window;
  if (app) RegisterErrorCallback(app, 131, csfmtcat::FormatErrorCallback);
  ++csfmtcat::g.starts;
  if (csfmtcat::g.exists) return 0;
  int rc = catCreate(&csfmtcat::g.cat, sizeof(FormatDef), 27, &csfmtcat::g_ops);
  if (rc) return DWORD(rc);
  csfmtcat::g.exists = true;
  csfmtcat::g.loading = false;
  memset(csfmtcat::g.slots, 0, sizeof csfmtcat::g.slots);
  csfmtcat::g.lastBuiltIn = 0;
  csfmtcat::g.readerVersion = 0;
  GetSystemFormats();
  FmtSetNameLookup(csfmtcat::LookupForCompiler);
  // The result is kept until FmtChanged has run. On an error the catalogue still exists, with the
  // formats loaded so far.
  const DWORD loaded = csfmtcat::LoadBuiltIns();
  FmtChanged();
  return loaded;
}

SRVAPI void FmtExit(void) {
  if (csfmtcat::g.starts <= 0) return;
  // Only the call that balances the first FmtInit tears things down; surplus calls are ignored.
  if (--csfmtcat::g.starts > 0) return;
  if (csfmtcat::g.saving) FmtSaveDone();
  if (csfmtcat::g.loading) FmtLoadDone();
  // The compiler must lose its name lookup before the catalogue behind it is destroyed.
  FmtSetNameLookup(nullptr);
  catDestroy(&csfmtcat::g.cat);
  csfmtcat::g.exists = false;
  FmtChanged();
  memset(csfmtcat::g.slots, 0, sizeof csfmtcat::g.slots);
  csfmtcat::g.lastBuiltIn = 0;
}

// Reads the user's formats from the desktop settings one by one until the enumeration ends. An
// entry that cannot be turned into a format stops the loop with its error, after its strings are
// freed.
SRVAPI DWORD FmtLoadDefaults(HWND window) {
  HWND desktop = csfmtcat::Desktop(window);
  if (!desktop) return 0;
  for (WPARAM index = 0;;) {
    struct {
      LPCSTR section;
      LPSTR key;
      LPSTR value;
    } e{csfmtcat::kSection, nullptr, nullptr};
    if (!SendMessageA(desktop, WM_ENUMPROJVAL, index, (LPARAM)&e)) return 0;
    WORD handle = 0;
    DWORD rc = e.value && e.key ? FmtStr2Hdl(window, e.value, e.key, &handle, FALSE) : FMTERR_INVALID_FORMAT;
    bool renamed = false;
    if (!rc) {
      const FormatDef* def = csfmtcat::Item(handle);
      // The names differ when another format already holds this key with other content. A setting
      // "Price" then becomes "Price1", and its entry moves to the new key so that both agree at
      // the next start.
      if (def && !csfmtcat::SameName(def->name, e.key)) {
        char spec[FMT_SPEC_CAPACITY];
        std::string name = csfmtcat::NameOf(def->name);
        csfmtcat::WriteSetting(window, e.key, nullptr);
        if (!FmtWriteSpec(def, spec, FALSE)) csfmtcat::WriteSetting(window, name.c_str(), spec);
        renamed = true;
      }
    }
    if (e.key) fastfree(e.key);
    if (e.value) fastfree(e.value);
    if (rc) return rc;
    // Removing the old key moves the following entries up, so after a rename the same index is
    // read again.
    if (!renamed) ++index;
  }
}

// ---- Handles and names ---------------------------------------------------------------

SRVAPI DWORD FmtStr2Hdl(HWND window, const char* spec, const char* name, WORD* handle, BOOL permanent) {
  if (!csfmtcat::g.exists) return FMTERR_INVALID_FORMAT;
  FormatDef def;
  memset(&def, 0, sizeof def);
  // Names in the string may refer to formats of the catalogue, which the compiler resolves through
  // LookupForCompiler.
  if (FmtCompile(spec, FMT_KIND_NONE, &def, nullptr, FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_LOOKUP_NAMES))
    return FMTERR_INVALID_FORMAT;
  if (FmtKindOf(def) > FMT_KIND_TIME) return FMTERR_INVALID_FORMAT;
  FmtNormalizeOfKind(def);
  def.kindFlags &= ~FMT_KIND_DELETED;
  bool hide = false;
  if (name) {
    // A name given by the caller overrides one contained in the string.
    csfmtcat::SetName(def, csfmtcat::NameOf(name));
  } else if (!def.name[0]) {
    // A string without any name is matched by content alone, hidden formats included, so repeated
    // anonymous strings share one handle.
    for (WORD id = 1; id < csfmtcat::g.cat.nextId; ++id) {
      const FormatDef* item = csfmtcat::Item(id);
      if (item && FmtEqualOfKind(*item, def)) {
        if (handle) *handle = id;
        return 0;
      }
    }
    // A new anonymous format is kept hidden: it works by handle but appears in no list and is
    // never written to the settings.
    hide = true;
    permanent = FALSE;
  }
  WORD found = 0;
  DWORD rc = csfmtcat::MakeUnique(window, def, &found);
  if (rc) return rc;
  if (permanent) {
    char text[FMT_SPEC_CAPACITY];
    // Written under the name that MakeUnique settled on, which may differ from the requested one.
    // FmtLoadDefaults later passes the key back as the name.
    if (!FmtWriteSpec(&def, text, FALSE)) csfmtcat::WriteSetting(window, csfmtcat::NameOf(def.name).c_str(), text);
  }
  if (!found) {
    int insert = catInsert(&csfmtcat::g.cat, &def, &found);
    if (insert) return DWORD(insert);
    if (hide) csfmtcat::Item(found)->kindFlags |= FMT_KIND_DELETED;
    FmtChanged();
  }
  if (handle) *handle = found;
  return 0;
}

SRVAPI DWORD FmtHdl2Str(WORD handle, char* buffer) {
  const FormatDef* def = csfmtcat::Item(handle);
  if (!def || !buffer) return FMTERR_INVALID_FORMAT;
  // No buffer size is passed on; the calls in this code that use a local buffer give it
  // FMT_SPEC_CAPACITY bytes.
  return FmtWriteSpec(def, buffer, FALSE) ? FMTERR_INVALID_FORMAT : 0;
}

SRVAPI DWORD FmtGetName(WORD handle, char* buffer) {
  const FormatDef* def = csfmtcat::Item(handle);
  if (!def || !buffer) return FMTERR_INVALID_FORMAT;
  // The buffer needs room for 14 characters and the terminator.
  strcpy(buffer, csfmtcat::NameOf(def->name).c_str());
  return 0;
}

// Returns the handle itself, not an error code; 0 means that no visible format has the name.
SRVAPI DWORD FmtGetFormatOfName(const char* name, int kind, WORD* handle) {
  (void)kind;
  WORD id = name ? csfmtcat::FindName(name) : 0;
  if (handle) *handle = id;
  return id;
}

SRVAPI DWORD kelGetFormatFromName(const char* name, char* buffer) {
  WORD id = name ? csfmtcat::FindName(name) : 0;
  if (!id) return FMTERR_INVALID_FORMAT;
  return FmtHdl2Str(id, buffer);
}

SRVAPI DWORD FmtDelFormat(HWND window, const char* name) {
  WORD id = name ? csfmtcat::FindName(name) : 0;
  if (!id) return FMTERR_INVALID_FORMAT;
  if (id <= csfmtcat::g.lastBuiltIn) return FMTERR_DELETE_DEFAULT;
  FormatDef* def = csfmtcat::Item(id);
  // Only hides the record, so documents and fields that hold the handle keep their format while
  // the name becomes free.
  def->kindFlags |= FMT_KIND_DELETED;
  FmtChanged();
  csfmtcat::WriteSetting(window, csfmtcat::NameOf(def->name).c_str(), nullptr);
  return 0;
}

// position carries the last handle answered, and 0 starts the walk. With visible formats 3 and 7
// of the kind, successive calls answer 3, 7 and then 0 with an empty name.
SRVAPI void FmtEnumFormat(LONG* position, int kind, char* name) {
  LONG start = position ? *position : 0;
  if (start < 0) start = 0;
  for (LONG id = start + 1; csfmtcat::g.exists && id < csfmtcat::g.cat.nextId; ++id) {
    const FormatDef* def = csfmtcat::Item(WORD(id));
    if (def && !csfmtcat::Hidden(*def) && FmtKindOf(*def) == kind) {
      if (position) *position = id;
      if (name) strcpy(name, csfmtcat::NameOf(def->name).c_str());
      return;
    }
  }
  if (position) *position = 0;
  if (name) name[0] = 0;
}

SRVAPI void FmtEnumPickList(LONG* position, int kind, char* name, LONG* next) {
  FmtEnumFormat(position, kind, name);
  // Repeats the position after the step, so it is 0 as well once the walk has ended.
  if (next) *next = position ? *position : 0;
}

SRVAPI DWORD FmtAddFormat(HWND owner, int kind, WORD* handle) {
  // Indexed by kind, so the entries must stay in the order of the FMT_KIND values.
  static const int kSlots[5] = {FMT_SLOT_NUMBER, FMT_SLOT_DATE, FMT_SLOT_TIMESTAMP, FMT_SLOT_LOGICAL, FMT_SLOT_TIME};
  if (kind < 0 || kind > FMT_KIND_TIME) return 0;
  if (!handle) return SRVERR_INTERNAL_ERROR;
  // Handle 0 starts the dialog from the default format of the kind.
  if (!*handle) *handle = csfmtcat::g.slots[kSlots[kind]];
  return FmtRunFormatDialog(owner, kind, handle);
}

SRVAPI DWORD FmtGetDefFormat(int slot, WORD* handle) {
  // A slot out of range gives handle 0 and still counts as success.
  WORD id = slot >= 0 && slot < FMT_SLOT_COUNT ? csfmtcat::g.slots[slot] : 0;
  if (handle) *handle = id;
  return 0;
}

SRVAPI DWORD FmtGetVdlDef(int fieldType, int subType, WORD* handle) {
  int slot;
  switch (fieldType) {
    case 2: slot = FMT_SLOT_DATE; break;
    case 4: slot = FMT_SLOT_LOGICAL; break;
    case 5:
    case 6:
    case 12:
    case 13: slot = FMT_SLOT_INTEGER; break;
    case 7:
    // Subtype 21 turns these two field types into currency; they show as plain numbers otherwise.
    case 8: slot = subType == 21 ? FMT_SLOT_CURRENCY : FMT_SLOT_NUMBER; break;
    case 10: slot = FMT_SLOT_TIME; break;
    case 11: slot = FMT_SLOT_TIMESTAMP; break;
    case 14: slot = FMT_SLOT_NUMBER; break;
    // An unknown field type leaves *handle untouched.
    default: return SRVERR_INTERNAL_ERROR;
  }
  if (handle) *handle = csfmtcat::g.slots[slot];
  return 0;
}

SRVAPI int FmtGetVdlType(int fieldType) {
  switch (fieldType) {
    case 2: return FMT_KIND_DATE;
    case 4: return FMT_KIND_LOGICAL;
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14: return FMT_KIND_NUMBER;
    case 10: return FMT_KIND_TIME;
    case 11: return FMT_KIND_TIMESTAMP;
  }
  // Stands for "no kind"; FmtFormatMatch tests for this value before it compares.
  return 6;
}

SRVAPI int FmtFormatMatch(int fieldType, WORD handle) {
  const FormatDef* def = csfmtcat::Item(handle);
  int kind = FmtGetVdlType(fieldType);
  return def && kind != 6 && FmtKindOf(*def) == kind ? 1 : 0;
}

// ---- Documents -----------------------------------------------------------------------

SRVAPI DWORD FmtPreSave(void) {
  if (!csfmtcat::g.exists) return FMTERR_INVALID_FORMAT;
  // A map left over from a save that was not finished is released before a new one is made.
  if (csfmtcat::g.saving) FmtSaveDone();
  int rc = catPreSave(&csfmtcat::g.cat, &csfmtcat::g.saveMap);
  if (rc) return DWORD(rc);
  csfmtcat::g.saving = true;
  return 0;
}

SRVAPI DWORD FmtGetSaveID(WORD* id) {
  if (!id) return CATERR_BADID;
  // Zero means no format and is valid in a document, so it passes unchanged even outside a save.
  if (!*id) return 0;
  if (!csfmtcat::g.saving) return CATERR_BADID;
  return DWORD(catGetSaveID(&csfmtcat::g.cat, &csfmtcat::g.saveMap, id));
}

SRVAPI DWORD FmtSave(BIOSTRUCT* stream) {
  if (!csfmtcat::g.saving || !stream) return CATERR_BADID;
  return DWORD(catSave(&csfmtcat::g.cat, &csfmtcat::g.saveMap, csfmtcat::StreamWrite, stream));
}

SRVAPI void FmtSaveDone(void) {
  if (!csfmtcat::g.saving) return;
  catDestroy(&csfmtcat::g.saveMap);
  csfmtcat::g.saving = false;
}

SRVAPI DWORD FmtLoad(BIOSTRUCT* stream, int version) {
  if (!csfmtcat::g.exists || !stream) return FMTERR_INVALID_FORMAT;
  if (csfmtcat::g.loading) FmtLoadDone();
  // A version outside 1 to 3 leaves the reader of an earlier load in force; right after FmtInit
  // that is the raw reader.
  if (version >= 1 && version <= 3) csfmtcat::g.readerVersion = version;
  int rc = catLoad(&csfmtcat::g.cat, &csfmtcat::g.loadMap, csfmtcat::StreamRead, stream);
  // Reported on failure too, because formats read before the error remain in the catalogue.
  FmtChanged();
  if (rc) {
    // catLoad has destroyed the map; the formats read so far stay.
    memset(&csfmtcat::g.loadMap, 0, sizeof csfmtcat::g.loadMap);
    return DWORD(rc);
  }
  csfmtcat::g.loading = true;
  return 0;
}

SRVAPI DWORD FmtGetLoadID(WORD* id) {
  if (!id) return 0;
  // Ids from a document carry the high bit. One without it, or one asked for outside a load,
  // becomes 0.
  if (!(*id & 0x8000) || !csfmtcat::g.loading) {
    *id = 0;
    return 0;
  }
  // An id that the map cannot resolve becomes 0, which FmtResolveHandle turns into a default
  // format. The caller sees no error.
  if (catGetLoadID(&csfmtcat::g.loadMap, id) != CAT_LOADID_MAPPED) *id = 0;
  return 0;
}

SRVAPI void FmtLoadDone(void) {
  if (!csfmtcat::g.loading) return;
  catDestroy(&csfmtcat::g.loadMap);
  csfmtcat::g.loading = false;
}

SRVAPI void FmtRemove(void) {}
SRVAPI void FmtReUse(void) {}

// Answers an allocated copy that belongs to the caller, or null when the code has no text.
SRVAPI char* FmtGetErrorMessage(DWORD code) {
  UINT id = 0;
  std::string text;
  if (!csfmtcat::MessageOf(code, &id, &text)) return nullptr;
  if (id) {
    text = csfmtcat::LoadText(id, 255);
    if (text.empty()) return nullptr;
  }
  return P_Strdup(text.c_str());
}

SRVAPI DWORD GetNumberSeparators(WORD handle, char* point, char* thousand) {
  // Handle 0 means the default number format. The outputs are written only after everything has
  // succeeded, and either pointer may be null.
  const FormatDef* def = FmtResolveHandle(handle, FMT_SLOT_NUMBER);
  if (!def || FmtKindOf(*def) != FMT_KIND_NUMBER) return FMTERR_INVALID_FORMAT;
  char p = 0, t = 0;
  DWORD rc = FmtGetSeparators(def, &p, &t);
  if (rc) return rc;
  if (point) *point = p;
  if (thousand) *thousand = t;
  return 0;
}
