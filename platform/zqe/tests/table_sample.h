// The sample database of the stored-format test: a table with a field of every type the
// engine stores, a primary and a secondary index, validity checks, a referential-integrity
// rule to a master table, a password-protected table, and rows with blank fields; plus an
// alias in the configuration file. The fixture-writing program of an older build makes the
// tables from this description; the test reads them back and compares every value.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zqe/zqe.h"

namespace tablesample {

struct SampleField {
  const char* name;
  WORD type, subType;
  SHORT units1, units2;
};

// A field value in the record's form (the bytes ZqePutField takes and ZqeGetField gives),
// or the contents of a BLOB field; blank when not set.
struct SampleValue {
  bool set = false;
  std::string bytes;
};

struct SampleRow {
  std::vector<SampleValue> values;  // one per field
};

template <class T>
std::string Raw(T v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}
inline SampleValue V(const std::string& bytes) { return SampleValue{true, bytes}; }
inline SampleValue Blank() { return SampleValue{}; }
inline SampleValue Alpha(const char* text) { return V(std::string(text) + '\0'); }

// A BCD record: precision, places (sign 0x80), digits two to a byte, right-aligned.
inline std::string Bcd(BYTE precision, BYTE places, bool negative, const char* digits) {
  std::string b(34, '\0');
  b[0] = static_cast<char>(precision);
  b[1] = static_cast<char>(places | (negative ? 0x80 : 0));
  size_t n = std::strlen(digits);
  for (size_t i = 0; i < n; ++i) {
    size_t nibble = precision - n + i;
    BYTE d = static_cast<BYTE>(digits[i] - '0');
    b[2 + nibble / 2] = static_cast<char>(static_cast<BYTE>(b[2 + nibble / 2]) | (nibble % 2 ? d : d << 4));
  }
  return b;
}

inline const char* Alias() { return "FIXTURE"; }
inline const char* AliasType() { return "STANDARD"; }
inline const char* AliasPath() { return "C:\\FIXTURE\\DATA"; }
inline const char* Password() { return "Fixture1"; }

// CUSTOMER.DB: the master of the rule.
inline std::vector<SampleField> CustomerFields() {
  return {{"Id", ZQE_FLD_LONG, 0, 0, 0}, {"Name", ZQE_FLD_ALPHA, 0, 30, 0}};
}
inline std::vector<SampleRow> CustomerRows() {
  return {{{V(Raw<int32_t>(1)), Alpha("\xC5lund & S\xF6ner")}}, {{V(Raw<int32_t>(2)), Alpha("Berg")}}};
}

// ALLTYPES.DB.
inline std::vector<SampleField> AllFields() {
  return {
      {"Id", ZQE_FLD_LONG, 0, 0, 0},                     // 1, the primary key
      {"Name", ZQE_FLD_ALPHA, 0, 20, 0},                 // 2
      {"Born", ZQE_FLD_DATE, 0, 0, 0},                   // 3
      {"At", ZQE_FLD_TIME, 0, 0, 0},                     // 4
      {"Stamp", ZQE_FLD_TIMESTAMP, 0, 0, 0},             // 5
      {"Paid", ZQE_FLD_LOGICAL, 0, 0, 0},                // 6
      {"Qty", ZQE_FLD_SHORT, 0, 0, 0},                   // 7
      {"Weight", ZQE_FLD_NUMBER, 0, 0, 0},               // 8
      {"Total", ZQE_FLD_NUMBER, ZQE_SUB_MONEY, 0, 0},    // 9
      {"Exact", ZQE_FLD_BCD, 0, 12, 3},                  // 10
      {"Seq", ZQE_FLD_LONG, ZQE_SUB_AUTOINC, 0, 0},      // 11
      {"Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10, 0},      // 12
      {"Data", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 0, 0},      // 13
      {"Picture", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 0, 0},  // 14
      {"Styled", ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO, 10, 0},  // 15
      {"Code", ZQE_FLD_BYTES, 0, 6, 0},                  // 16
      {"Tail", ZQE_FLD_VARBYTES, 0, 12, 0},              // 17
      {"Count", ZQE_FLD_USHORT, 0, 0, 0},                // 18
      {"Big", ZQE_FLD_ULONG, 0, 0, 0},                   // 19
      {"Ieee", ZQE_FLD_FLOATIEEE, 0, 0, 0},              // 20
      {"Customer", ZQE_FLD_LONG, 0, 0, 0},               // 21, the rule's field
  };
}
inline bool IsBlob(const SampleField& f) { return f.type == ZQE_FLD_BLOB; }
inline bool IsAutoInc(const SampleField& f) { return f.subType == ZQE_SUB_AUTOINC; }

inline std::string Memo() {
  std::string s = "A memo longer than the ten characters kept in the record, with \xE9 and \x80.\r\n";
  for (int i = 0; i < 20; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}
inline std::string Binary() {
  std::string s;
  for (int i = 0; i < 600; ++i) s += static_cast<char>((i * 37) & 0xFF);
  return s;
}

// Record forms: dates are day numbers (1 = 1 January of year 1), times milliseconds since
// midnight, timestamps day * 86 400 000 + milliseconds, varbytes a 16-bit length and the
// bytes. The auto-increment field is numbered by the engine (1, 2, 3).
inline std::vector<SampleRow> AllRows() {
  std::vector<SampleRow> rows;
  rows.push_back({{V(Raw<int32_t>(1)),
                   Alpha("\xC9t\xE9 \x80 first"),
                   V(Raw<int32_t>(730179)),
                   V(Raw<int32_t>(12 * 3600000 + 34 * 60000 + 56789)),
                   V(Raw<double>(730179.0 * 86400000.0 + 45296789.0)),
                   V(Raw<int16_t>(1)),
                   V(Raw<int16_t>(12)),
                   V(Raw<double>(3.25)),
                   V(Raw<double>(-1234.56)),
                   V(Bcd(12, 3, false, "12345678")),
                   V(Raw<int32_t>(1)),
                   V(Memo()),
                   V(Binary()),
                   V(Bytes("GIF89a\x01\x00\x01\x00\0\0\0;")),
                   V("{\\rtf1 styled}"),
                   V(Bytes("\x00\x01\x02\xFD\xFE\xFF")),
                   V(Bytes("\x05\x00"
                           "a\0b\xFF"
                           "c")),
                   V(Raw<uint16_t>(65535)),
                   V(Raw<uint32_t>(4000000000u)),
                   V(Raw<double>(1.0 / 3.0)),
                   V(Raw<int32_t>(1))}});
  rows.push_back({{V(Raw<int32_t>(2)),
                   Alpha("second"),
                   V(Raw<int32_t>(1)),
                   V(Raw<int32_t>(0)),
                   V(Raw<double>(86400000.0)),
                   V(Raw<int16_t>(0)),
                   V(Raw<int16_t>(1000)),
                   V(Raw<double>(-2.5)),
                   V(Raw<double>(0.01)),
                   V(Bcd(12, 3, true, "1")),
                   V(Raw<int32_t>(2)),
                   V("short"),
                   V(""),
                   Blank(),
                   Blank(),
                   V(Bytes("ABCDEF")),
                   V(Bytes("\x00\x00")),
                   V(Raw<uint16_t>(0)),
                   V(Raw<uint32_t>(0)),
                   V(Raw<double>(1e300)),
                   V(Raw<int32_t>(2))}});
  // Every field blank but the key and the auto-increment number.
  SampleRow blank;
  blank.values.assign(AllFields().size(), Blank());
  blank.values[0] = V(Raw<int32_t>(3));
  blank.values[6] = V(Raw<int16_t>(1));  // required by its check
  blank.values[10] = V(Raw<int32_t>(3));
  rows.push_back(blank);
  return rows;
}

// The secondary index: Name, case-insensitive, not unique.
inline const char* SecondaryIndex() { return "ByName"; }

// Validity checks: Qty required, 0 to 1000, default 1; Name matches a picture.
inline ZqeValCheckDesc QtyCheck() {
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = 7;
  v.required = 1;
  v.hasMin = v.hasMax = v.hasDefault = ZQE_VCHK_VALUE;
  int16_t min = 0, max = 1000, def = 1;
  std::memcpy(v.minValue, &min, 2);
  std::memcpy(v.maxValue, &max, 2);
  std::memcpy(v.defaultValue, &def, 2);
  return v;
}
inline ZqeValCheckDesc NameCheck() {
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = 2;
  std::strcpy(v.picture, "*@");
  return v;
}

// ALLTYPES.Customer refers to CUSTOMER.Id; changes of the master cascade, deletes are refused.
inline ZqeRefIntDesc CustomerRule() {
  ZqeRefIntDesc r;
  std::memset(&r, 0, sizeof r);
  r.number = 1;
  std::strcpy(r.name, "CustomerRule");
  r.kind = 1;
  std::strcpy(r.otherTable, "CUSTOMER.DB");
  r.modifyRule = 1;
  r.deleteRule = 0;
  r.fieldCount = 1;
  r.thisFields[0] = 21;
  r.otherFields[0] = 1;
  return r;
}

// SECRET.DB: protected by Password().
inline std::vector<SampleField> SecretFields() {
  return {{"Id", ZQE_FLD_LONG, 0, 0, 0}, {"Word", ZQE_FLD_ALPHA, 0, 10, 0}};
}
inline std::vector<SampleRow> SecretRows() { return {{{V(Raw<int32_t>(7)), Alpha("hidden")}}}; }

// Adds the alias to the active configuration and saves it in its file (the engine is
// started); ZQE_OK or the failing result.
inline ZqeResult WriteConfiguration() {
  const char* names[2] = {"TYPE", "PATH"};
  const char* texts[2] = {AliasType(), AliasPath()};
  ZqeFieldDesc descs[2];
  BYTE values[2 * 128];
  std::memset(descs, 0, sizeof descs);
  std::memset(values, 0, sizeof values);
  for (int i = 0; i < 2; ++i) {
    descs[i].fieldNum = static_cast<WORD>(i + 1);
    std::strcpy(descs[i].name, names[i]);
    descs[i].type = ZQE_FLD_ALPHA;
    descs[i].units1 = 127;
    descs[i].offset = static_cast<WORD>(128 * i);
    descs[i].length = 128;
    std::strcpy(reinterpret_cast<char*>(values) + 128 * i, texts[i]);
  }
  char node[261];
  ZqeResult rc = ZqeCfgBuildPath(0, "DATABASES", Alias(), "DB INFO", node);
  if (rc == ZQE_OK) rc = ZqeCfgAddNode(0, node, 2, descs, values);
  if (rc == ZQE_OK) rc = ZqeSaveConfigFile(0, nullptr, 1);
  return rc;
}

}  // namespace tablesample
