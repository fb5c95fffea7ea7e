// Transfer file types: their classes, the extension tables, and the mapping between types,
// extensions and names.
#include <strings.h>

#include <cstring>

#include "coresvc/pathutil.h"
#include "xfer.h"

namespace {

// Translates between file names, numeric transfer types and extensions, and tests types by range
// or membership. Names are looked up in kExtType and types in kTypeExt, so a round trip need not
// return its start: "a.csv" gives 15, while 15 gives "txt". The tables are constant; results are
// written only into the caller's TRANSINFO or type variable.
struct TypeExt {
  LONG type;
  const char* ext;
};
// The type-to-extension table: the first row of a type gives its extension.
constexpr TypeExt kTypeExt[] = {
    {2, "dbf"},  {3, "dbf"},   {4, "dbf"},   {5, "dbf"},   {6, "dbf"},   {7, "db"},    {8, "db"},
    {9, "db"},   {10, "db"},   {11, "db"},   {14, "txt"},  {15, "txt"},  {16, "rtf"},  {17, "txt"},
    {18, "txt"}, {19, "html"}, {20, "html"}, {21, "html"}, {22, "html"}, {23, "html"}, {24, "html"},
    {27, "wkt"}, {28, "wt1"},  {29, "wb1"},  {30, "wb2"},  {31, "wb3"},  {32, "tkw"},  {34, "wks"},
    {35, "wk1"}, {41, "xls"},  {42, "xls"},  {43, "xls"},  {44, "xls"},  {46, "xlw"},
};
// Pins the row count, so adding or dropping a row fails to compile until this number follows.
static_assert(sizeof kTypeExt / sizeof kTypeExt[0] == 34);
// The extension-to-type table that recognises a name: the general member of each family.
constexpr TypeExt kExtType[] = {
    {41, "XLS"}, {46, "XLW"}, {34, "WKS"}, {35, "WK1"}, {27, "WKT"}, {28, "WT1"}, {29, "WB1"},
    {30, "WB2"}, {31, "WB3"}, {32, "TKW"}, {10, "DB"},  {4, "DBF"},  {14, "TXT"}, {15, "CSV"},
};

// Turns null into "", so callers can dereference or compare the result unchecked.
const char* ExtensionOf(LPCSTR name) {
  if (!name) return "";
  LPCSTR e = GetExtension(name);
  return e ? e : "";
}

}  // namespace

XFERAPI LONG BdtFileTypeFromName(LPCSTR name) {
  const char* ext = ExtensionOf(name);
  if (!*ext) return 0;
  for (const TypeExt& r : kExtType)
    if (!strcasecmp(r.ext, ext)) return r.type;
  return 0;
}

// Overwrites FileType even when the name is not recognised, leaving 0; t must not be null.
XFERAPI LONG BdtFileTypeByName(TRANSINFO* t) {
  t->FileType = BdtFileTypeFromName(t->FileName);
  return t->FileType;
}

XFERAPI LPCSTR BdtFileExtFromType(LONG type) {
  for (const TypeExt& r : kTypeExt)
    if (r.type == type) return r.ext;
  return "";
}

XFERAPI LONG BdtIsTableType(LONG type) { return type >= BDT_ANYTABLE && type <= BDT_LASTTABLE; }
XFERAPI LONG BdtIsVandrelType(LONG type) { return type >= BDT_VANDREL3 && type <= BDT_VANDREL_X; }
XFERAPI LONG BdtIsdBaseType(LONG type) { return type >= BDT_DBASE3 && type <= BDT_DBASE_X2; }

XFERAPI LONG BdtIsDestType(LONG type) {
  // The unsigned cast makes negative types huge, so -1 becomes 4294967295 and is accepted along
  // with the types above BDT_ACCESSN.
  if (DWORD(type) > DWORD(BDT_ACCESSN)) return 1;
  switch (type) {
    case BDT_DBASE3:
    case BDT_DBASE4:
    case BDT_DBASE5:
    case BDT_VANDREL3:
    case BDT_VANDREL4:
    case BDT_VANDREL5:
    case BDT_VANDREL7:
    case BDT_DELIMITED:
    case BDT_FIXED:
    case BDT_NWWIN8:
    case BDT_NWMRG8:
    case BDT_TABRILL:
    case BDT_TABRILLPRO:
    case BDT_TKW1:
    case BDT_TKW6:
    case BDT_LOTUS1:
    case BDT_LOTUS2:
    case BDT_EXCEL4:
    case BDT_EXCEL97:
    case BDT_EXCELW: return 1;
    default: return 0;
  }
}

XFERAPI LONG BdtIsFileExtValid(LPCSTR name, LONG type) {
  if (type == BDT_AUTO || type == BDT_ANYTABLE || type == BDT_TEXT || type == BDT_DELIMITED || type == BDT_FIXED)
    return 1;
  // Compares without regard to case. A type with no row in kTypeExt yields "", which only a name
  // without an extension matches.
  return strcasecmp(ExtensionOf(name), BdtFileExtFromType(type)) == 0 ? 1 : 0;
}

namespace xfer {

LPCSTR DriverNameOfType(LONG* type, LPCSTR tableName) {
  if (*type == BDT_AUTO) {
    *type = BdtFileTypeFromName(tableName);
    if (*type == BDT_AUTO) {
      // Only a null name or one with no extension falls back to BDT_VANDREL7; an unknown extension
      // keeps BDT_AUTO, so the caller can tell the two apart.
      LPCSTR dot = tableName ? GetExtensionDot(tableName) : nullptr;
      if (!dot || !*dot) *type = BDT_VANDREL7;
    }
  }
  if (BdtIsVandrelType(*type)) return "VANDREL";
  if (BdtIsdBaseType(*type)) return "DBASE";
  return "";
}

int MaxFieldNameLength(LONG type) { return BdtIsdBaseType(type) ? 10 : 25; }
int IsVandrelTypeStrict(LONG type) { return BdtIsVandrelType(type) ? 1 : 0; }

}  // namespace xfer
