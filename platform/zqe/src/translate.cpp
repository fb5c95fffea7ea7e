// Translation of field descriptors between drivers: each source field goes to the engine's
// logical type, then to the target driver's own type. Native physical types are the ids
// of the native field-type list (operation 86); dBASE fields are type letters with a
// width and decimals.
#include <strings.h>

#include <cstring>

#include "core.h"
#include "dbase.h"

using namespace zqe;

namespace {

// Converts in two steps with Logical as the middle form, so a driver needs one conversion in and
// one out rather than one for each pair of drivers. TranslateOne picks both steps and
// ZqeTranslateRecordStructure runs it over a caller's array. The functions in namespace zqe reuse
// the same steps for tables of the engine: ToPhysicalDesc and PhysicalFieldDesc describe a field
// as its driver stores it, DBaseFieldToLogical reads a dBASE field letter and DBaseFieldOfDesc
// chooses one. The near flag separates an exact translation, which refuses what the target lacks,
// from one that takes the nearest type.
enum class Drv { None, Native, DBase, Unknown };

// A null or empty name, or one starting with a space, means the descriptors are logical already.
// Unknown is kept apart from None so that the entry point can report the bad name.
Drv DriverOf(const char* name) {
  if (!name || !*name || *name == ' ') return Drv::None;
  if (strcasecmp(name, "VANDREL") == 0 || strcasecmp(name, "STANDARD") == 0) return Drv::Native;
  if (strcasecmp(name, "DBASE") == 0) return Drv::DBase;
  // Just the first eight characters are compared, so a name with delimiter and separator appended
  // still matches.
  if (strncasecmp(name, "ASCIIDRV", 8) == 0) return Drv::None;  // text: the logical types
  return Drv::Unknown;
}

// Holds what the conversions change and no more; TranslateOne carries the name and field number
// across itself.
struct Logical {
  WORD type = 0, sub = 0;
  SHORT units1 = 0, units2 = 0;
};

// Native physical types, by id (the order of the native field-type list).
struct NativeType {
  WORD id, type, sub;
  bool sized;  // units1 (and for BCD units2) carry over
};
// Searched by id in one direction and by type and subtype in the other, first match first. Each id
// and each pair of type and subtype must therefore stay unique: NUMBER with subtype 0 finds id 2,
// NUMBER with the money subtype finds id 3.
constexpr NativeType kNative[] = {
    {1, ZQE_FLD_ALPHA, 0, true},
    {2, ZQE_FLD_NUMBER, 0, false},
    {3, ZQE_FLD_NUMBER, ZQE_SUB_MONEY, false},
    {4, ZQE_FLD_DATE, 0, false},
    {5, ZQE_FLD_SHORT, 0, false},
    {6, ZQE_FLD_BLOB, ZQE_SUB_MEMO, true},
    {7, ZQE_FLD_BLOB, ZQE_SUB_BINARY, true},
    {8, ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO, true},
    {9, ZQE_FLD_BLOB, ZQE_SUB_OLE, true},
    {10, ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, true},
    {11, ZQE_FLD_LONG, 0, false},
    {12, ZQE_FLD_TIME, 0, false},
    {13, ZQE_FLD_TIMESTAMP, 0, false},
    {14, ZQE_FLD_LOGICAL, 0, false},
    {15, ZQE_FLD_LONG, ZQE_SUB_AUTOINC, false},
    {16, ZQE_FLD_BCD, 0, true},
    {17, ZQE_FLD_BYTES, 0, true},
    {18, ZQE_FLD_VARBYTES, 0, true},
};
constexpr WORD kNativeMaxAlpha = 255;

// dBASE physical types.
enum : WORD { DB_CHAR = 1, DB_NUM = 2, DB_FLOAT = 3, DB_DATE = 4, DB_BOOL = 5, DB_MEMO = 6, DB_BINARY = 7, DB_OLE = 8 };
// kDbMaxNum is also the width given to numbers that bring no usable size of their own.
constexpr SHORT kDbMaxChar = 254, kDbMaxNum = 20, kDbBlobWidth = 10;

// Separates a known type that a driver cannot hold from an id that is no logical type, since the
// two get different error codes.
bool IsLogicalType(WORD type) { return type >= ZQE_FLD_ALPHA && type <= ZQE_FLD_VARBYTES; }

ZqeResult NativeToLogical(const ZqeFieldDesc& d, Logical& out) {
  for (const NativeType& n : kNative)
    if (n.id == d.type) {
      out.type = n.type;
      out.sub = n.sub;
      // Types not marked sized come out with units of 0, whatever the caller had in them. Id 16
      // with units 10 and 2 stays BCD 10, 2, while id 2 with the same units becomes NUMBER 0, 0.
      if (n.sized) {
        out.units1 = d.units1;
        if (n.type == ZQE_FLD_BCD) out.units2 = d.units2;
      }
      return ZQE_OK;
    }
  return ZQE_BADFIELDTYPE;
}

// Widths and decimals are checked here, so a logical type is never made from a text or number
// field of impossible size. On failure the caller must not use out.
ZqeResult DBaseToLogical(const ZqeFieldDesc& d, Logical& out) {
  SHORT w = d.units1, dec = d.units2;
  switch (d.type) {
    case DB_CHAR:
      if (w < 1 || w > kDbMaxChar) return ZQE_INVALIDFIELDXFORM;
      out.type = ZQE_FLD_ALPHA;
      out.units1 = w;
      return ZQE_OK;
    case DB_NUM:
      // The decimals must be fewer than the width: width 5 with 4 decimals passes, width 5 with 5
      // is refused.
      if (w < 1 || w > kDbMaxNum || dec < 0 || dec >= w) return ZQE_INVALIDFIELDXFORM;
      // The type is chosen so that any run of digits of that width fits: 4 digits reach 9999,
      // within 16 bits, and 9 digits reach 999999999, within 32 bits. Width 10, or any decimals,
      // gives NUMBER.
      out.type = dec == 0 && w <= 4 ? ZQE_FLD_SHORT : dec == 0 && w <= 9 ? ZQE_FLD_LONG : ZQE_FLD_NUMBER;
      return ZQE_OK;
    case DB_FLOAT:
      if (w < 1 || w > kDbMaxNum || dec < 0 || dec >= w) return ZQE_INVALIDFIELDXFORM;
      out.type = ZQE_FLD_NUMBER;
      return ZQE_OK;
    case DB_DATE: out.type = ZQE_FLD_DATE; return ZQE_OK;
    case DB_BOOL: out.type = ZQE_FLD_LOGICAL; return ZQE_OK;
    // The units are set to 0 for the blob types, as the dBASE width is that of the reference in
    // the record and says nothing about the blob.
    case DB_MEMO: out = {ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0, 0}; return ZQE_OK;
    case DB_BINARY: out = {ZQE_FLD_BLOB, ZQE_SUB_BINARY, 0, 0}; return ZQE_OK;
    case DB_OLE: out = {ZQE_FLD_BLOB, ZQE_SUB_OLE, 0, 0}; return ZQE_OK;
    default: return ZQE_BADFIELDTYPE;
  }
}

// The native id of a logical type; near allows the nearest type a table can be made with.
ZqeResult LogicalToNative(Logical l, bool near, ZqeFieldDesc& d) {
  // The replacements hold every value of the type they stand in for: a 16-bit unsigned number fits
  // LONG, and a 32-bit unsigned one fits a floating NUMBER exactly. ALPHA 300 becomes a memo.
  if (near) {
    switch (l.type) {
      case ZQE_FLD_USHORT: l = {ZQE_FLD_LONG, 0, 0, 0}; break;
      case ZQE_FLD_ULONG:
      case ZQE_FLD_FLOATIEEE: l = {ZQE_FLD_NUMBER, 0, 0, 0}; break;
      case ZQE_FLD_ALPHA:
        if (l.units1 > SHORT(kNativeMaxAlpha)) l = {ZQE_FLD_BLOB, ZQE_SUB_MEMO, 0, 0};
        break;
      default: break;
    }
  }
  // With near set, just lengths below 1 are still refused here, because longer text has already
  // become a memo.
  if (l.type == ZQE_FLD_ALPHA && (l.units1 < 1 || l.units1 > SHORT(kNativeMaxAlpha))) return ZQE_INVALIDFIELDXFORM;
  WORD sub = l.sub;
  // The native list has no row for a blob without subtype, so it is looked up as binary.
  if (l.type == ZQE_FLD_BLOB && sub == 0) sub = ZQE_SUB_BINARY;
  // A text subtype has no native counterpart and would make the search below fail.
  if (l.type == ZQE_FLD_ALPHA) sub = 0;
  for (const NativeType& n : kNative)
    if (n.type == l.type && n.sub == sub) {
      d.type = n.id;
      d.subType = 0;
      d.units1 = n.sized ? l.units1 : 0;
      d.units2 = n.type == ZQE_FLD_BCD ? l.units2 : 0;
      return ZQE_OK;
    }
  // Reached for types without a native row, such as FLOATIEEE when near is off, and for subtypes
  // the list does not name.
  return ZQE_INVALIDFIELDXFORM;
}

SHORT Clamp(int v, int lo, int hi) { return SHORT(v < lo ? lo : v > hi ? hi : v); }

ZqeResult LogicalToDBase(const Logical& l, bool near, ZqeFieldDesc& d) {
  // Returns success so that a case can set the descriptor and return in one expression. The
  // subtype is cleared because the dBASE type number alone tells the kinds apart.
  auto set = [&](WORD type, int w, int dec) {
    d.type = type;
    d.subType = 0;
    d.units1 = SHORT(w);
    d.units2 = SHORT(dec);
    return ZqeResult(ZQE_OK);
  };
  switch (l.type) {
    case ZQE_FLD_ALPHA:
      if (l.units1 >= 1 && l.units1 <= kDbMaxChar) return set(DB_CHAR, l.units1, 0);
      // Text longer than 254 becomes a memo if near allows it; a length below 1 is refused either
      // way.
      return near && l.units1 > kDbMaxChar ? set(DB_MEMO, kDbBlobWidth, 0) : ZqeResult(ZQE_INVALIDFIELDXFORM);
    // The integer widths fit the longest value written out: -32768 takes 6 characters, 65535 takes
    // 5, -2147483648 takes 11 and 4294967295 takes 10.
    case ZQE_FLD_SHORT: return set(DB_NUM, 6, 0);
    case ZQE_FLD_USHORT: return set(DB_NUM, 5, 0);
    case ZQE_FLD_LONG:
      if (l.sub == ZQE_SUB_AUTOINC && !near) return ZQE_INVALIDFIELDXFORM;  // dBASE numbers nothing itself
      return set(DB_NUM, 11, 0);
    case ZQE_FLD_ULONG: return set(DB_NUM, 10, 0);
    case ZQE_FLD_NUMBER: return l.sub == ZQE_SUB_MONEY ? set(DB_NUM, kDbMaxNum, 2) : set(DB_NUM, kDbMaxNum, 4);
    case ZQE_FLD_FLOATIEEE: return set(DB_FLOAT, kDbMaxNum, 4);
    case ZQE_FLD_BCD: {
      // Two places are added for a sign and a decimal point, then the width is held to 20. BCD 10,
      // 4 becomes N 12, 4; BCD 20, 19 becomes N 20, 18, because the decimals must leave those two
      // places free.
      int w = Clamp(l.units1 + 2, 1, kDbMaxNum);
      return set(DB_NUM, w, Clamp(l.units2, 0, w > 2 ? w - 2 : 0));
    }
    case ZQE_FLD_DATE: return set(DB_DATE, 8, 0);
    case ZQE_FLD_LOGICAL: return set(DB_BOOL, 1, 0);
    case ZQE_FLD_BLOB:
      switch (l.sub) {
        case ZQE_SUB_MEMO: return set(DB_MEMO, kDbBlobWidth, 0);
        case ZQE_SUB_OLE: return set(DB_OLE, kDbBlobWidth, 0);
        case 0:
        case ZQE_SUB_BINARY: return set(DB_BINARY, kDbBlobWidth, 0);
        case ZQE_SUB_FMTMEMO: return near ? set(DB_MEMO, kDbBlobWidth, 0) : ZqeResult(ZQE_INVALIDFIELDXFORM);
        case ZQE_SUB_GRAPHIC: return near ? set(DB_BINARY, kDbBlobWidth, 0) : ZqeResult(ZQE_INVALIDFIELDXFORM);
        default: return ZQE_BADFIELDTYPE;
      }
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: return near ? set(DB_BINARY, kDbBlobWidth, 0) : ZqeResult(ZQE_INVALIDFIELDXFORM);
    default: return IsLogicalType(l.type) ? ZqeResult(ZQE_INVALIDFIELDXFORM) : ZqeResult(ZQE_BADFIELDTYPE);
  }
}

// s and d must be different objects, since d is cleared before the name is copied from s. Members
// not set here, such as offset and length, come out as 0.
ZqeResult TranslateOne(Drv from, const ZqeFieldDesc& s, Drv to, bool near, ZqeFieldDesc& d) {
  Logical l;
  ZqeResult r = ZQE_OK;
  switch (from) {
    case Drv::Native: r = NativeToLogical(s, l); break;
    case Drv::DBase: r = DBaseToLogical(s, l); break;
    // Only None gets here, because the entry point turns Unknown away first.
    default:
      if (!IsLogicalType(s.type)) return ZQE_BADFIELDTYPE;
      l = {s.type, s.subType, s.units1, s.units2};
      break;
  }
  if (r) return r;
  std::memset(&d, 0, sizeof d);
  d.fieldNum = s.fieldNum;
  std::memcpy(d.name, s.name, sizeof d.name);
  switch (to) {
    case Drv::Native: return LogicalToNative(l, near, d);
    case Drv::DBase: return LogicalToDBase(l, near, d);
    default:
      d.type = l.type;
      d.subType = l.sub;
      d.units1 = l.units1;
      d.units2 = l.units2;
      return ZQE_OK;
  }
}

}  // namespace

ZQEAPI ZqeTranslateRecordStructure(const char* srcDriver, WORD count, const ZqeFieldDesc* src, const char* dstDriver,
                                   const char*, ZqeFieldDesc* dst, WORD creatableOnly) {
  LOCKED_STATE;
  NEED_STARTED;
  Drv from = DriverOf(srcDriver), to = DriverOf(dstDriver);
  if (from == Drv::Unknown) return Report(ZQE_UNKNOWNDRIVER, srcDriver);
  if (to == Drv::Unknown) return Report(ZQE_UNKNOWNDRIVER, dstDriver);
  if (count && (!src || !dst)) return Report(ZQE_INVALIDPARAM, "");
  // Stops at the first field that fails and reports its name; the fields before it are already
  // written to dst.
  for (WORD i = 0; i < count; i++) {
    ZqeFieldDesc s, d;
    std::memcpy(&s, &src[i], sizeof s);  // src and dst may be the same array
    ZqeResult r = TranslateOne(from, s, to, creatableOnly != 0, d);
    if (r) {
      char name[33] = {};
      std::memcpy(name, s.name, sizeof s.name);
      return Report(r, name);
    }
    std::memcpy(&dst[i], &d, sizeof d);
  }
  return Report(ZQE_OK, "");
}

namespace zqe {

// Works on a copy, so a failed lookup leaves d whole. On success just type, subtype and units
// change, and the offsets and lengths stay: LONG with the auto-increment subtype becomes type 15,
// subtype 0.
void ToPhysicalDesc(ZqeFieldDesc& d) {
  Logical l{d.type, d.subType, d.units1, d.units2};
  ZqeFieldDesc p = d;
  if (LogicalToNative(l, false, p) == ZQE_OK) d = p;  // a type the native list lacks stays as it is
}

}  // namespace zqe

namespace zqe {

// The dBASE driver's own descriptor of a field: its type letter's number (1 C, 2 N, 3 F, 4 D,
// 5 L, 6 M, 7 B, 8 G), its width and decimals; false for a letter of no such type.
static bool DBasePhysical(char type, int width, int decimals, ZqeFieldDesc& d) {
  static const char kLetters[] = "CNFDLMBG";
  // strchr would find the closing zero of the list for a type of 0, hence the test before it. The
  // position plus one is the type number: D stands at index 3 and gives 4.
  const char* at = type ? std::strchr(kLetters, type) : nullptr;
  if (!at) return false;
  d.type = WORD(at - kLetters + 1);
  d.subType = 0;
  d.units1 = SHORT(width);
  d.units2 = SHORT(decimals);
  return true;
}

ZqeFieldDesc PhysicalFieldDesc(const Table& t, size_t i) {
  ZqeFieldDesc d = t.fields[i].desc;
  if (!t.dbase) {
    ToPhysicalDesc(d);
    return d;
  }
  // The header's fields and t.fields must be in the same order, as one index serves both.
  const dbf::FieldDef& f = t.dbase->file.header().fields[i];
  DBasePhysical(f.type, f.length, f.decimals, d);
  return d;
}

ZqeResult DBaseFieldToLogical(char type, int width, int decimals, ZqeFieldDesc& d) {
  // A number wider than dBASE makes them, as other programs write them: a floating number.
  if ((type == 'N' || type == 'F') && width > kDbMaxNum && width <= 255 && decimals >= 0 && decimals < width) {
    // N with width 25 and 2 decimals lands here; DBaseToLogical would refuse it for being over 20.
    d.type = ZQE_FLD_NUMBER;
    d.subType = 0;
    d.units1 = 0;
    d.units2 = 0;
    return ZQE_OK;
  }
  ZqeFieldDesc phys{};
  if (!DBasePhysical(type, width, decimals, phys)) return ZQE_BADFIELDTYPE;
  Logical l;
  // d is written only after the conversion succeeds, and its name, number and offsets are left to
  // the caller.
  if (ZqeResult r = DBaseToLogical(phys, l)) return r;
  d.type = l.type;
  d.subType = l.sub;
  d.units1 = l.units1;
  d.units2 = l.units2;
  return ZQE_OK;
}

ZqeResult DBaseFieldOfDesc(const ZqeFieldDesc& d, char& type, BYTE& width, BYTE& decimals) {
  // The descriptor is logical, as the create statement's field list gives it; sizes given
  // for numbers are kept.
  auto number = [&](char letter) {
    // A size from 1 to 20 is taken as given; otherwise width and decimals are both replaced. BCD
    // 10, 2 gives 10, 2; LONG without a size gives 20, 0; NUMBER without one gives 20, 4.
    int w = d.units1 >= 1 && d.units1 <= kDbMaxNum ? d.units1 : kDbMaxNum;
    int dec = d.units1 >= 1 && d.units1 <= kDbMaxNum ? d.units2 : (d.type == ZQE_FLD_SHORT || d.type == ZQE_FLD_LONG ? 0 : 4);
    if (dec < 0 || dec >= w) return ZqeResult(ZQE_INVALIDFIELDXFORM);
    type = letter;
    width = BYTE(w);
    decimals = BYTE(dec);
    return ZqeResult(ZQE_OK);
  };
  // Set first for the types that have no decimals; number overwrites it.
  decimals = 0;
  switch (d.type) {
    case ZQE_FLD_ALPHA:
      if (d.units1 < 1 || d.units1 > kDbMaxChar) return ZQE_INVALIDFIELDXFORM;
      type = 'C';
      width = BYTE(d.units1);
      return ZQE_OK;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
      if (d.subType == ZQE_SUB_AUTOINC) return ZQE_INVALIDFIELDXFORM;  // dBASE numbers nothing itself
      return number('N');
    case ZQE_FLD_FLOATIEEE: return number('F');
    case ZQE_FLD_DATE: type = 'D', width = 8; return ZQE_OK;
    case ZQE_FLD_LOGICAL: type = 'L', width = 1; return ZQE_OK;
    case ZQE_FLD_BLOB:
      width = 10;
      switch (d.subType) {
        case ZQE_SUB_MEMO:
        case ZQE_SUB_FMTMEMO: type = 'M'; return ZQE_OK;
        case ZQE_SUB_BINARY: type = 'B'; return ZQE_OK;
        case ZQE_SUB_OLE:
        case ZQE_SUB_GRAPHIC: type = 'G'; return ZQE_OK;
        default: return ZQE_INVALIDFIELDXFORM;
      }
    default: return ZQE_BADFIELDTYPE;
  }
}

}  // namespace zqe
