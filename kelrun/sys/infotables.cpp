// What the run time tells scripts about itself: the font catalogue's faces, sizes and styles,
// the named formats, the built-in classes, methods and constants, the error texts, and the file
// extensions of the design documents.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fonts.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/sys/system.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/file.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace krinfotables {
int gUserLevel = Advanced;
}  // namespace krinfotables

int kelGetUserLevel() { return krinfotables::gUserLevel; }
void kelSetUserLevel(int level) { krinfotables::gUserLevel = level; }

namespace kelsys {

namespace krinfotables {

using D = kelDatum;
using A = kelDatum* const*;

// The lowest user level that the listings show: Undocumented shows every level, any other
// setting the documented ones.
int listedLevel() { return kelGetUserLevel() < Advanced ? Undocumented : Advanced; }

std::string field(int id) { return resultFieldName(id); }

// ---- fonts -------------------------------------------------------------------------------

std::vector<std::string> facesOf(int context) {
  std::vector<std::string> faces;
  FontFaceList list{};
  if (fonGetFaces(1, context, &list) != 0 || !list.faces) return faces;
  for (LONG i = 0; i < list.count && i < 512 && list.faces[i].name; ++i) faces.emplace_back(list.faces[i].name);
  return faces;
}

// The design context of the running form: the screen or the printer it is laid out for; the
// current context when no form runs.
int runningFormContext() {
  const kelDisplayServices* forms = kelGetDisplayServices();
  const std::uint32_t self = kelHostCurrentSelf();
  const int device = forms && forms->layoutDevice && self ? forms->layoutDevice(self) : 0;
  return device == 1 ? FON_SCREEN : device == 2 ? FON_PRINTER : 0;
}

// enumFonts(tableName): a row for every face, size and attribute bit of the running form's
// design context.
int enumFontsTable(int, A a, D* r) {
  const std::string table = textArg(a[0]);
  const UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  const int context = runningFormContext();
  std::vector<ResultRow> rows;
  int rc = 0;
  FontId id = 1;
  for (const std::string& face : facesOf(context)) {
    id = fonPutFaceName(id, face.c_str());
    FontSizeList sizes{};
    if (int failed = fonGetSizes(id, context, &sizes)) {
      rc = failed;
      break;
    }
    for (LONG i = 0; i < sizes.count && sizes.sizes; ++i) {
      const FontId sized = fonPutSize(id, sizes.sizes[i]);
      const DWORD attributes = fonGetAttributes(sized);
      for (int bit = 0; bit < 8; ++bit) {
        if (!(attributes & (1u << bit))) continue;
        std::string name = GetRCString(nullptr, UINT(20001 + bit));
        if (name.size() > 79) name.resize(79);
        rows.push_back({face, std::to_string(sizes.sizes[i]), name});
      }
    }
  }
  SetErrorMode(mode);
  if (rc == 0)
    rc = writeResultTable(table, {{field(27220), 'A', 64}, {field(27221), 'A', 8}, {field(27222), 'A', 64}}, 0,
                          rows);
  return answerCode(r, rc);
}

D* arrayArg(D* arg) {
  D* arr = kelResolveOperand(arg);
  if (arr->classId != kelClassArray) raise(34818);
  return arr;
}
void appendText(D* arr, const std::string& text) { kelArrayAddText(arr, text.c_str()); }

// enumFonts(deviceType, fontList): the face names of a design context appended to the Array.
int enumFontsArray(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* type = kelResolveOperand(a[0]);
  std::int32_t device = 0;
  try {
    device = smallArg(type);
  } catch (const kelScriptError&) {
    kelScriptError e{kelMsgClass, 34837};
    e.classA = type->classId;
    e.classB = kelClassSmallInt;
    kelRaise(e);
  }
  D* arr = arrayArg(a[1]);
  const int context = device == 0 ? 0 : device == 1 ? FON_SCREEN : FON_PRINTER;
  for (const std::string& face : facesOf(context)) appendText(arr, face);
  return setLogical(r, true);
}

// The font id of a face name, with the sizes of the screen or else the printer; false (and a
// warning) when neither knows them.
bool sizesOf(const std::string& face, FontId* id, FontSizeList* sizes) {
  *id = fonPutFaceName(1, face.c_str());
  if (fonGetSizes(*id, FON_SCREEN, sizes) == 0) return true;
  if (int rc = fonGetSizes(*id, FON_PRINTER, sizes)) {
    warn(rc);
    return false;
  }
  return true;
}

int enumFontSizes(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  const std::string face = textArg(a[0]);
  D* arr = arrayArg(a[1]);
  FontId id = 0;
  FontSizeList sizes{};
  if (sizesOf(face, &id, &sizes))
    for (LONG i = 0; i < sizes.count && sizes.sizes; ++i) {
      Temp t(kelInitAnyType);
      setSmall(t.v(), sizes.sizes[i]);
      kelArrayAddLast(arr, t.v());
    }
  return setLogical(r, true);
}

int enumFontStyles(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  const std::string face = textArg(a[0]);
  D* arr = arrayArg(a[1]);
  const FontId id = fonPutFaceName(1, face.c_str());
  FontNameList list{};
  if (int rc = fonGetAttributeList(id, &list)) {
    warn(rc);
  } else {
    for (LONG i = 0; i < list.count && list.names; ++i)
      appendText(arr, std::string(list.names[i], strnlen(list.names[i], sizeof list.names[i])));
  }
  return setLogical(r, true);
}

// ---- formats -----------------------------------------------------------------------------

int enumFormats(int, A a, D* r) {
  setLogical(r, false);
  std::string type;
  if (!tryTextArg(a[0], &type)) return 1;
  if (type.size() > 259) type.resize(259);
  D* dyn = kelResolveOperand(a[1]);
  if (dyn->classId != kelClassDynArray) raise(34818);
  kelDynEmpty(dyn);
  static const char* const kKinds[] = {"Number", "Date", "DateTime", "Logical", "Time", "String"};
  int kind = -1;
  for (int k = 0; k < 6; ++k)
    if (strcasecmp(type.c_str(), kKinds[k]) == 0) kind = k;
  if (kind < 0) return 1;
  LONG position = 0;
  char name[64] = {};
  for (;;) {
    FmtEnumFormat(&position, kind, name);
    if (!name[0]) break;
    char spec[FMT_SPEC_CAPACITY] = {};
    if (FmtHdl2Str(WORD(position), spec) != 0) continue;
    Temp t(kelInitString);
    kelAssignString(t.v(), spec);
    kelDynSetItem(dyn, name, t.v());
  }
  return setLogical(r, true);
}

// ---- the vocabulary ----------------------------------------------------------------------

// Every listed class: the libraries' classes in order that have a record and are not hidden.
template <typename Visit>
void forEachListedClass(Visit visit) {
  for (int lib = 0; lib < kelLibraryCount(); ++lib)
    for (int pos = 0; pos < kelLibraryClassCount(lib); ++pos) {
      const kelExternalClassDefinition* c = kelGetClass(lib, pos);
      if (c && c->className && !(c->classAttributes & kelClassUnlisted)) visit(lib, pos, *c);
    }
}

int enumClassNames(int, A a, D* r) {
  const std::string table = textArg(a[0]);
  const int level = listedLevel();
  std::vector<ResultRow> rows;
  forEachListedClass([&](int, int, const kelExternalClassDefinition& c) {
    if (c.userlevel >= level) rows.push_back({c.className});
  });
  return answerCode(r, writeResultTable(table, {{field(27205), 'A', 32}}, 1, rows));
}

int enumMethods(int, A a, D* r) {
  const std::string table = textArg(a[0]);
  const int level = listedLevel();
  std::vector<ResultRow> rows;
  forEachListedClass([&](int lib, int pos, const kelExternalClassDefinition& c) {
    const kelDocumentEntry* docs = kelGetDocs(lib, pos);
    const int n = kelGetDocsCount(lib, pos);
    for (int i = 0; docs && i < n; ++i) {
      const kelDocumentEntry& d = docs[i];
      if (d.docLevel < level) continue;
      rows.push_back({c.className, d.docKind == 1 ? "Method" : "Proc", d.docName ? d.docName : "",
                      d.docSignature ? d.docSignature : "", d.docReturn ? d.docReturn : ""});
    }
  });
  return answerCode(r, writeResultTable(table,
                                    {{field(27205), 'A', 32},
                                     {field(27206), 'A', 8},
                                     {field(27207), 'A', 64},
                                     {field(27208), 'A', 255},
                                     {field(27209), 'A', 32}},
                                    5, rows));
}

}  // namespace krinfotables

// The text of a constant's value: a Number keeps its point but loses its trailing zeros.
std::string constantValueText(const kelConstantEntry& e) {
  if (!e.constantValue) return "";
  char text[400];
  switch (e.constantClass) {
    case kelClassString: return static_cast<const char*>(e.constantValue);
    case kelClassNumber: {
      double d = 0;
      std::memcpy(&d, e.constantValue, sizeof d);
      std::snprintf(text, sizeof text, "%.19f", d);
      std::string s = text;
      while (!s.empty() && s.back() == '0') s.pop_back();
      return s;
    }
    case kelClassLongInt: {
      std::int32_t n = 0;
      std::memcpy(&n, e.constantValue, sizeof n);
      return std::to_string(n);
    }
    case kelClassSmallInt: {
      std::int16_t n = 0;
      std::memcpy(&n, e.constantValue, sizeof n);
      return std::to_string(n);
    }
    case kelClassLogical: return *static_cast<const std::uint8_t*>(e.constantValue) ? "True" : "False";
    default: return "";
  }
}

// The message text of an error code for a window, or false when the code has none that says
// anything: no category, the category's "unknown" text, or one of the placeholder answers.
bool errorText(HWND window, DWORD code, std::string* out) {
  if (!window || !IsWindow(window)) {
    OutputDebugStringA("ErrorToString: bad window\n");
    return false;
  }
  APInfo* app = AppGetInfo();
  if (!app) return false;
  LPSTR text = ErrorToString(app, code);
  if (!text) return false;
  std::string s(text, strnlen(text, 255));
  fastfree(text);
  char unknown[160];
  std::snprintf(unknown, sizeof unknown, GetRCString(nullptr, 25501), unsigned(code));
  static const char* const kEmpty[] = {"Unknown font error.", "OK", "Bad", " missing."};
  if (s.empty() || s == unknown) return false;
  for (const char* e : kEmpty)
    if (strcasecmp(s.c_str(), e) == 0) return false;
  *out = s;
  return true;
}

// A row of the error table: the code, its hexadecimal form, its constant's name and its text.
ResultRow errorRow(unsigned long code, const std::string& text) {
  kelConstantId errors = 0;
  const char* name = nullptr;
  if (kelLookupConstantsGroup("Errors", &errors)) {
    const std::int16_t small = std::int16_t(code);
    name = kelLookupConstantName(errors, kelClassSmallInt, &small);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", unsigned(code));
  return {std::to_string(code), hex, name ? name : "<<Unmapped Error>>", text};
}

namespace krinfotables {

int enumConstants(int, A a, D* r) {
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (int lib = 0; lib < kelLibraryCount(); ++lib) {
    const kelConstantHeader* groups = kelGetConstants(lib);
    const int n = kelGetConstantsCount(lib);
    for (int g = 0; groups && g < n; ++g)
      for (int i = 0; i < groups[g].cConstants; ++i) {
        const kelConstantEntry& e = groups[g].groupConstants[i];
        const char* cls = kelGetClassNameOf(e.constantClass);
        rows.push_back({groups[g].groupName ? groups[g].groupName : "", e.constantName ? e.constantName : "",
                        cls ? cls : "", constantValueText(e)});
      }
  }
  return answerCode(r, writeResultTable(table,
                                    {{field(27210), 'A', 32},
                                     {field(27211), 'A', 48},
                                     {field(27212), 'A', 48},
                                     {field(27213), 'A', 64}},
                                    2, rows));
}

// EnumRTLErrors(tableName): every code with a message text, highest first. The texts are asked
// for the desktop's window when no form runs.
int enumErrors(int, A a, D* r) {
  std::string table = textArg(a[0]);
  if (table.size() > 260) table.resize(260);
  APInfo* app = AppGetInfo();
  HWND owner = app ? app->hwndDesktop : nullptr;
  std::vector<ResultRow> rows;
  if (owner && IsWindow(owner)) {
    for (DWORD code = 39430; code >= 1; --code) {
      std::string text;
      if (!errorText(owner, code, &text)) continue;
      rows.push_back(errorRow(code, text));
    }
  } else {
    OutputDebugStringA("ErrorToString: bad window\n");
  }
  return answerCode(r, writeResultTable(table, {{"ErrorNo", 'N'}, {"ErrorNoX", 'A', 8}, {"Name", 'A', 48}, {"Value", 'M', 230}},
                                    1, rows));
}

// GetValidFileExtensions(documentType): the extensions of a design document's files.
int validExtensions(int, A a, D* r) {
  kelRetype(r, kelClassString);
  std::string type;
  int kind = 0;
  if (tryTextArg(a[0], &type)) {
    static const char* const kTypes[] = {"Form", "Report", "MailMerge", "Script", "Library"};
    kind = -1;
    for (int k = 0; k < 5; ++k)
      if (strcasecmp(type.c_str(), kTypes[k]) == 0) kind = k + 1;
    if (kind < 0) return setText(r, "");
  }
  return setText(r, GetRCString(nullptr, UINT(7030 + kind)));
}

// ---- The desktop's folder -------------------------------------------------------------------

// The filter's wildcard patterns, separated by ";" or blanks; "*.*" when there are none.
std::vector<std::string> patternsOf(const std::string& filter) {
  std::vector<std::string> out;
  std::string part;
  for (char c : filter + ";") {
    if (c == ';' || c == ' ' || c == '\t') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (out.empty()) out.push_back("*.*");
  return out;
}

// The desktop's catalogue entries whose file name matches one of the patterns, in its order.
std::vector<ProjCatItem> catalogueOf(const std::vector<std::string>& patterns) {
  std::vector<ProjCatItem> out;
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  if (!desktop) return out;
  ProjCatItem* item = nullptr;
  while ((item = reinterpret_cast<ProjCatItem*>(
              SendMessageA(desktop, WM_ENUMPROJCAT, 0, reinterpret_cast<LPARAM>(item))))) {
    item->name[sizeof item->name - 1] = 0;
    const char* file = GetFileName(item->name);
    for (const std::string& p : patterns)
      if (WildcardMatchLong(file, p.c_str())) {
        out.push_back(*item);
        break;
      }
  }  // the desktop frees its item at the end of the walk
  return out;
}

std::string workingDir() {
  char dir[MAX_PATH + 1] = {};
  AppGetWorkingDir(dir, MAX_PATH);
  return dir;
}

// EnumFolder(tableName [, filter]): a row per entry with its name, its local name (no known
// extension, no working directory or project alias), its three flags and its position.
template <int N>
int enumFolderTable(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  const std::string filter = N > 1 ? textArg(a[1]) : std::string();
  const std::string dir = workingDir();
  std::vector<ResultRow> rows;
  for (const ProjCatItem& e : catalogueOf(patternsOf(filter))) {
    char name[MAX_PATH] = {}, local[VNM_PATH_MAX + 1] = {};
    std::snprintf(name, sizeof name, "%.259s", e.name);
    *GetExtensionDot(name) = 0;
    VNMstripPath(name, local, dir.c_str());
    char position[32];
    std::snprintf(position, sizeof position, "(%d,%d)", int(e.x), int(e.y));
    rows.push_back({e.name, local, e.kept ? "Yes" : "No", e.isPrivate ? "Yes" : "No", e.mark ? "Yes" : "No", position});
  }
  return answerCode(r, writeResultTable(table,
                                    {{resultFieldName(27551), 'A', 128},
                                     {resultFieldName(27552), 'A', 68},
                                     {resultFieldName(27553), 'A', 4},
                                     {resultFieldName(27554), 'A', 4},
                                     {resultFieldName(27555), 'A', 4},
                                     {resultFieldName(27556), 'A', 14}},
                                    0, rows));
}

// EnumFolder(names Array [, filter]): the entries' names with their extensions, without a
// working directory or project alias.
template <int N>
int enumFolderArray(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* arr = arrayArg(a[0]);
  std::string filter;
  if (N > 1 && !tryTextArg(a[1], &filter)) return 1;
  kelArrayReSize(arr, 0);
  const std::string dir = workingDir();
  for (const ProjCatItem& e : catalogueOf(patternsOf(filter))) {
    char local[VNM_PATH_MAX + 1] = {};
    VNMstripPath(e.name, local, dir.c_str());
    appendText(arr, local);
  }
  return setLogical(r, true);
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 97, "GetValidFileExtensions", validExtensions},
    {Sys, 101, "enumFonts", enumFontsTable},
    {Sys, 102, "enumFonts", enumFontsArray},
    {Sys, 103, "enumFontSizes", enumFontSizes},
    {Sys, 104, "enumFontStyles", enumFontStyles},
    {Sys, 115, "enumFormats", enumFormats},
    {Sys, 117, "EnumRTLErrors", enumErrors},
    {Sys, 118, "EnumRTLConstants", enumConstants},
    {Sys, 119, "EnumRTLClassNames", enumClassNames},
    {Sys, 120, "EnumRTLMethods", enumMethods},
    {Sys, 109, "EnumFolder", enumFolderTable<1>},
    {Sys, 110, "EnumFolder", enumFolderTable<2>},
    {Sys, 111, "EnumFolder", enumFolderArray<1>},
    {Sys, 112, "EnumFolder", enumFolderArray<2>},
};

}  // namespace krinfotables

const kelRoutineBinding* kelInformationTableBindings(int* count) {
  *count = int(sizeof krinfotables::kBindings / sizeof krinfotables::kBindings[0]);
  return krinfotables::kBindings;
}

}  // namespace kelsys
