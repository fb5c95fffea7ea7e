// The registry for scripts: values written, read, listed, deleted and searched below one of the
// four standard roots, through one small key class that turns every failure into a code; and the
// two plain readers that other libraries call.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/ui/display.h"
#include "kelrun/sys/experts.h"
#include "RTL/numeric.h"
#include "RTL/strprocs.h"
#include "coresvc/bitmap.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/errors.h"
#include "win32/memory.h"
#include "win32/registry.h"

namespace kelsys {

namespace krregistry {

using D = kelDatum;
using A = kelDatum* const*;

// The key class's own codes, beside the system's.
constexpr LONG kBadRoot = 100000000;
constexpr LONG kTooLarge = 100000001;
constexpr LONG kNoMemory = 100000002;
constexpr LONG kHasSubkeys = 100000003;
constexpr LONG kBadStore = 27565;  // a value the registry cannot hold
constexpr LONG kBadRead = 27566;   // a registry type scripts cannot hold
constexpr DWORD kLargest = 32768;

bool standardRoot(HKEY root) {
  return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS;
}

// An open key below a root, the facts about it, and the last failure.
class RegistryKey {
 public:
  explicit RegistryKey(HKEY root) : root_(root), key_(root) {
    if (!standardRoot(root)) lastError_ = kBadRoot;
  }
  ~RegistryKey() { close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  LONG lastError() const { return lastError_; }
  const std::string& path() const { return current_; }
  DWORD subkeyCount() const { return subkeys_; }
  DWORD valueCount() const { return values_; }

  LONG openPath(const std::string& path) { return open(path, false); }
  LONG createPath(const std::string& path) { return open(path, true); }

  LONG writeText(const char* name, const std::string& text) {
    if (text.size() + 1 >= kLargest) return fail(kTooLarge);
    return write(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  }
  LONG writeNumber(const char* name, DWORD n) { return write(name, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4); }
  LONG writeBinary(const char* name, const BYTE* data, DWORD length) {
    if (length >= kLargest) return fail(kTooLarge);
    return write(name, REG_BINARY, data, length);
  }
  // The type and size of a value, then its data.
  LONG valueSize(const char* name) {
    if (lastError_ == kBadRoot) return lastError_;
    valueSize_ = 0;
    return fail(RegQueryValueExA(key_, name, nullptr, &valueType_, nullptr, &valueSize_));
  }
  LONG readValue(const char* name, std::vector<BYTE>* data) {
    DWORD size = valueSize_ ? valueSize_ : longestData_;
    data->assign(size + 1, 0);
    LONG rc = RegQueryValueExA(key_, name, nullptr, &valueType_, data->data(), &size);
    if (rc == ERROR_SUCCESS) data->resize(size);
    return fail(rc);
  }
  DWORD valueType() const { return valueType_; }
  LONG deleteValue(const char* name) { return fail(RegDeleteValueA(key_, name)); }
  LONG deleteKey(const std::string& path) {
    if (LONG rc = openPath(path)) return rc;
    if (subkeys_) return fail(kHasSubkeys);
    closeKey();
    return fail(RegDeleteKeyA(root_, path.c_str()));
  }
  // The index'th value name or subkey path; false at the end.
  bool valueNameAt(DWORD index, std::string* name) {
    std::vector<char> buffer(nameBufferSize());
    DWORD size = DWORD(buffer.size());
    if (RegEnumValueA(key_, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    name->assign(buffer.data(), size);
    return true;
  }
  bool subkeyPathAt(DWORD index, std::string* path) {
    std::vector<char> buffer(nameBufferSize());
    DWORD size = DWORD(buffer.size());
    if (RegEnumKeyExA(key_, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    const std::string name(buffer.data(), size);
    *path = current_.empty() ? name : current_ + "\\" + name;
    return true;
  }
  void close() { closeKey(); }

 private:
  LONG fail(LONG rc) {
    lastError_ = rc;
    return rc;
  }
  void closeKey() {
    if (key_ && key_ != root_) RegCloseKey(key_);
    key_ = root_;
  }
  LONG open(const std::string& path, bool create) {
    if (lastError_ == kBadRoot) return lastError_;
    closeKey();
    HKEY k = nullptr;
    LONG rc = ERROR_SUCCESS;
    if (create) {
      DWORD disposition = 0;
      rc = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                           &disposition);
    } else {
      rc = RegOpenKeyExA(root_, path.c_str(), 0, KEY_ALL_ACCESS, &k);
      if (rc == ERROR_ACCESS_DENIED) rc = RegOpenKeyExA(root_, path.c_str(), 0, KEY_READ, &k);
    }
    if (rc != ERROR_SUCCESS) return fail(rc);
    key_ = k;
    current_ = path;
    RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subkeys_, &longestSubkey_, nullptr, &values_,
                     &longestValueName_, &longestData_, nullptr, nullptr);
    return fail(ERROR_SUCCESS);
  }
  LONG write(const char* name, DWORD type, const BYTE* data, DWORD size) {
    valueType_ = type;
    return fail(RegSetValueExA(key_, name, 0, type, data, size));
  }
  std::size_t nameBufferSize() const { return std::size_t(std::max(longestSubkey_, longestValueName_)) + 256; }

  std::string current_;
  HKEY root_;
  HKEY key_;
  DWORD values_ = 0, subkeys_ = 0;
  DWORD longestSubkey_ = 0, longestValueName_ = 0, longestData_ = 0;
  DWORD valueSize_ = 0;
  DWORD valueType_ = REG_SZ;
  LONG lastError_ = ERROR_SUCCESS;
};

// Reports a code as the registry procedures do; answers the reason (or message) id, 0 for none.
int report(LONG code) {
  int reason = 0;
  switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND: reason = 27561; break;
    case 5:
    case 6:
    case 1010:
    case 1011:
    case 1012:
    case 1013:
    case 1018: reason = 27562; break;
    case 1020:
    case kHasSubkeys: reason = 27564; break;
    case kBadRoot: reason = 27563; break;
    case kTooLarge: reason = 27419; break;
    case kBadStore: reason = 27565; break;
    case kBadRead: reason = 27566; break;
    case 34822:
    case kNoMemory:
      if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->error(kelMsgClass, 34822);
      return 34822;
    default:
      if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->error(kelMsgClass, 34818);
      return 34818;
  }
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->warning(kelMsgClass, 34825, resourceRef(reason));
  return reason;
}

// A key path argument: blank raises the parameter error, naming the procedure.
std::string keyArg(D* arg, const char* procedure, bool mayBeEmpty) {
  const std::string key = textArg(arg);
  if (key.empty() && !mayBeEmpty) {
    if (const kelInterpreterHooks* h = keldb::kelInterpreter()) {
      h->error(kelMsgClass, 34840, "System", "Proc", procedure, "key", resourceRef(27440));
      h->failOrTrap();
    }
    kelScriptError e{kelMsgClass, 34840};
    kelRaise(e);
  }
  return key;
}
// The roots are the sign-extended 32-bit handles, as the platform's constants are.
HKEY rootArg(D* arg) { return reinterpret_cast<HKEY>(ULONG_PTR(LONG(longArg(arg)))); }

// Writes the data value as the registry type its class maps to.
LONG writeData(RegistryKey& k, const char* name, D* data) {
  switch (data->classId) {
    case kelClassPoint:
    case kelClassMemo:
    case kelClassString:
    case kelClassDateTime:
    case kelClassTime:
    case kelClassDate:
    case kelClassCurrency:
    case kelClassNumber: return k.writeText(name, textArg(data));
    case kelClassLogical: return k.writeNumber(name, static_cast<kelLogical*>(data)->value ? 1 : 0);
    case kelClassLongInt:
    case kelClassSmallInt: return k.writeNumber(name, DWORD(longArg(data)));
    case kelClassBinary:
    case kelClassGraphic: {
      // The value's own bytes with their length (a Graphic through its Binary form).
      Temp bin(kelInitBinary);
      kelAssign(bin.v(), data, 0);
      const Blob* b = static_cast<const Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(bin.v())));
      if (!b || !b->memory || b->size == 0) return ERROR_SUCCESS;
      const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(b->memory));
      const LONG rc = bytes ? k.writeBinary(name, bytes, b->size) : kNoMemory;
      GlobalUnlock(b->memory);
      return rc;
    }
    default: return kBadStore;
  }
}

int setValue(D* key, D* value, D* data, HKEY root, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string path = keyArg(key, "setRegistryValue", false);
  const std::string name = textArg(value);
  RegistryKey k(root);
  LONG rc = k.lastError();
  if (!rc) rc = k.createPath(path);
  D* v = kelResolveOperand(data);
  if (!rc && kelIsAssigned(v) && !kelIsBlank(v)) {
    try {
      rc = writeData(k, name.empty() ? nullptr : name.c_str(), v);
    } catch (const kelScriptError&) {
      rc = kBadStore;
    }
  }
  setLogical(r, report(rc) == 0);
  return 1;
}
int setRegistryValue(int, A a, D* r) { return setValue(a[0], a[1], a[2], HKEY_CURRENT_USER, r); }
int setRegistryValueIn(int, A a, D* r) { return setValue(a[0], a[1], a[2], rootArg(a[3]), r); }

int getValue(D* key, D* value, HKEY root, bool rooted, D* r) {
  keldb::MethodBracket bracket;
  const std::string path = keyArg(key, "getRegistryValue", false);
  const std::string name = textArg(value);
  const char* n = name.empty() ? nullptr : name.c_str();
  RegistryKey k(root);
  LONG rc = k.lastError();
  if (!rc) rc = k.openPath(path);
  if (!rc) rc = k.valueSize(n);
  std::vector<BYTE> data;
  if (!rc) rc = k.readValue(n, &data);
  if (!rc) {
    switch (k.valueType()) {
      case REG_SZ:
      case REG_EXPAND_SZ:
      case REG_MULTI_SZ:
        data.push_back(0);
        setText(r, reinterpret_cast<const char*>(data.data()));
        break;
      case REG_DWORD: {
        DWORD n32 = 0;
        std::memcpy(&n32, data.data(), std::min<std::size_t>(4, data.size()));
        setLong(r, std::int32_t(n32));
        break;
      }
      default: rc = kBadRead; break;
    }
  }
  if (rc) {
    report(rc);
    setText(r, "");
    if (!rooted) kelSetBlank(r);
  }
  return 1;
}
int getRegistryValue(int, A a, D* r) { return getValue(a[0], a[1], HKEY_CURRENT_USER, false, r); }
int getRegistryValueIn(int, A a, D* r) { return getValue(a[0], a[1], rootArg(a[2]), true, r); }

// Every key below an open path, at every depth, each followed at once by its own subkeys.
template <typename Visit>
void walkKeys(HKEY root, const std::string& path, Visit visit) {
  RegistryKey k(root);
  if (k.openPath(path)) return;
  std::string sub;
  for (DWORD i = 0; k.subkeyPathAt(i, &sub); ++i) {
    visit(sub);
    walkKeys(root, sub, visit);
  }
}

D* arrayArg(D* arg) {
  D* arr = kelResolveOperand(arg);
  if (arr->classId != kelClassArray) raise(34818);
  return arr;
}
void append(D* arr, const std::string& text) { kelArrayAddText(arr, text.c_str()); }

int enumRegistryKeys(int, A a, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string path = keyArg(a[0], "enumRegistryKeys", true);
  const HKEY root = rootArg(a[1]);
  D* arr = arrayArg(a[2]);
  kelArrayClearElements(arr);
  RegistryKey k(root);
  LONG rc = k.lastError();
  if (!rc) rc = k.openPath(path);
  if (rc) {
    report(rc);
    return 1;
  }
  walkKeys(root, path, [&](const std::string& sub) { append(arr, sub); });
  return setLogical(r, true);
}

int enumRegistryValueNames(int, A a, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string path = keyArg(a[0], "enumRegistryValueNames", false);
  RegistryKey k(rootArg(a[1]));
  D* arr = arrayArg(a[2]);
  kelArrayClearElements(arr);
  LONG rc = k.lastError();
  if (!rc) rc = k.openPath(path);
  if (rc) {
    report(rc);
    return 1;
  }
  std::string name;
  for (DWORD i = 0; k.valueNameAt(i, &name); ++i) append(arr, name);
  return setLogical(r, true);
}

int deleteRegistryKey(int, A a, D* r) {
  keldb::MethodBracket bracket;
  const std::string path = keyArg(a[0], "deleteRegistryKey", false);
  const std::string name = textArg(a[1]);
  RegistryKey k(rootArg(a[2]));
  LONG rc = k.lastError();
  if (!rc) {
    if (name.empty()) {
      rc = k.deleteKey(path);
    } else {
      rc = k.openPath(path);
      if (!rc) rc = k.deleteValue(name.c_str());
    }
  }
  setLogical(r, report(rc) == 0);
  return 1;
}

// searchRegistry: what each mode searches (key paths 1, value names 2, value data 4).
int searchedParts(std::int32_t mode) {
  static const int kParts[] = {7, 1, 2, 4, 3, 5, 6};
  return mode >= 0 && mode < 7 ? kParts[mode] : 0;
}
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The rows of one root: every key below the path in pre-order, its path, value names and texts
// tested against the upper-cased search text. The key paths are upper-cased as copies only.
void searchRoot(HKEY root, const std::string& rootName, const std::string& path, const std::string& text, int parts,
                std::vector<ResultRow>* rows) {
  walkKeys(root, path, [&](const std::string& sub) {
    if ((parts & 1) && upper(sub).find(text) != std::string::npos) rows->push_back({"Key", rootName, sub, "", ""});
    if (!(parts & 6)) return;
    RegistryKey k(root);
    if (k.openPath(sub)) return;
    std::string name;
    for (DWORD i = 0; k.valueNameAt(i, &name); ++i) {
      if ((parts & 2) && upper(name).find(text) != std::string::npos)
        rows->push_back({"ValueName", rootName, sub, name, ""});
      if (!(parts & 4)) continue;
      const char* n = name.empty() ? nullptr : name.c_str();
      std::vector<BYTE> data;
      if (k.valueSize(n) || k.readValue(n, &data)) continue;
      const DWORD type = k.valueType();
      if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) continue;
      data.push_back(0);
      const std::string value = reinterpret_cast<const char*>(data.data());
      if (upper(value).find(text) != std::string::npos) rows->push_back({"Data", rootName, sub, name, value});
    }
  });
}

// searchRegistry(key, searchStr, rootKey, searchMode, inMem): the matches in a new table of the
// private directory, on which the TCursor is opened. A root of 0 searches the four roots.
int searchRegistry(int, A a, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string path = keyArg(a[0], "searchRegistry", true);
  const std::string text = upper(textArg(a[1]));
  const std::int32_t rootKey = longArg(a[2]);
  const int parts = searchedParts(longArg(a[3]));
  keldb::CursorObj* cursor = keldb::cursorOf(kelResolveOperand(a[4]));
  kelConstantId group = 0;
  kelLookupConstantsGroup("RegistryKeyType", &group);
  std::vector<std::int32_t> roots;
  if (rootKey)
    roots.push_back(rootKey);
  else
    for (DWORD h : {0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u}) roots.push_back(std::int32_t(h));
  std::vector<ResultRow> rows;
  for (std::int32_t root : roots) {
    const char* name = kelLookupConstantName(group, kelClassLongInt, &root);
    const HKEY h = reinterpret_cast<HKEY>(ULONG_PTR(LONG(root)));
    RegistryKey k(h);
    LONG rc = k.lastError();
    if (!rc) rc = k.openPath(path);
    if (rc) {
      report(rc);
      continue;
    }
    if (parts) searchRoot(h, name ? name : "", path, text, parts, &rows);
  }
  char dir[VNM_PATH_MAX + 1] = {};
  AppGetPrivDir(dir, sizeof dir);
  std::string table = dir;
  if (!table.empty() && table.back() != '\\') table += '\\';
  table += "REGSRCH.DB";
  keldb::DatabaseObj* db = keldb::kelGetDefaultDatabase();
  int rc = writeResultTable(table,
                            {{"RegistryType", 'A', 12},
                             {"RootKeyConst", 'A', 25},
                             {"KeyPath", 'A', 255},
                             {"ValueName", 'A', 255},
                             {"Data", 'A', 255}},
                            0, rows);
  if (!rc && cursor) {
    cursor->close(false);
    rc = cursor->openByName(table.c_str(), db);
  }
  if (rc) {
    warn(35083);
    return 1;
  }
  return setLogical(r, true);
}

// ---- Experts --------------------------------------------------------------------------------

constexpr char kExpertsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??";
constexpr char kInitKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";

// The key with its language part: the first "??" becomes the program's language code.
std::string withLanguage(std::string key) {
  const std::size_t at = key.find("??");
  if (at == std::string::npos) return key;
  DWORD language = 9, size = sizeof language, type = 0;
  HKEY init = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInitKey, 0, KEY_READ, &init) == ERROR_SUCCESS) {
    DWORD value = 0;
    if (RegQueryValueExA(init, "LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
      language = value;
    RegCloseKey(init);
  }
  char code[16];
  std::snprintf(code, sizeof code, "%02X", unsigned(language));
  key.replace(at, 2, code, 2);
  return key;
}
// The key of an expert kind: "Document", "Object" and "CoreUI" have their own below the experts'
// key; any other text is a key template itself.
std::string expertKindKey(const std::string& kind) {
  for (const char* k : {"Document", "Object", "CoreUI"})
    if (strcasecmp(kind.c_str(), k) == 0) return withLanguage(std::string(kExpertsKey) + "\\" + k);
  return withLanguage(kind);
}
// A string value of a key under the current user's root; empty when there is none.
std::string stringValue(const std::string& path, const char* name) {
  RegistryKey k(HKEY_CURRENT_USER);
  std::vector<BYTE> data;
  if (k.openPath(path) || k.valueSize(name) || k.readValue(name, &data)) return "";
  if (k.valueType() != REG_SZ && k.valueType() != REG_EXPAND_SZ) return "";
  return std::string(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
}

// enumExperts(expertType, experts DynArray): every expert of the kind with a file, under its
// own name (the last part of its key), the file name as item.
int enumExpertsDyn(int, A a, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string key = expertKindKey(textArg(a[0]));
  D* d = kelResolveOperand(a[1]);
  kelDynEmpty(d);
  Temp t(kelInitString);
  walkKeys(HKEY_CURRENT_USER, key, [&](const std::string& sub) {
    const std::string file = stringValue(sub, "File Name");
    if (file.empty()) return;
    kelAssignString(t.v(), file.c_str());
    kelDynSetItem(d, sub.substr(sub.find_last_of('\\') + 1).c_str(), t.v());
  });
  return setLogical(r, true);
}

// The picture of an expert's icon file as its packed bytes; false, with 34825 "Could not read
// from file." logged, when it cannot be read.
bool iconBytes(const std::string& file, std::string* bytes) {
  std::uint8_t record[kelRec::Size] = {};
  if (!ImageReadFromFile(file.c_str(), record)) {
    if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->warning(kelMsgClass, 34825, resourceRef(27443));
    return false;
  }
  BitmapRec* picture = nullptr;
  std::memcpy(&picture, record + kelRec::Data, sizeof picture);
  if (const BITMAPINFOHEADER* dib = picture ? Bitmap_lock(picture) : nullptr) {
    bytes->assign(reinterpret_cast<const char*>(dib), Bitmap_packedSize(dib));
    Bitmap_unlock(picture);
  }
  kelFreeValueProp(record);
  return true;
}

// enumExperts(expertType, tableName): a row for every key below the kind's key that holds a
// value: the expert's own name, its Name, Description and File Name, and its icon's picture.
// False when a value could not be read or the table made (the logged message stands).
int enumExpertsTable(int, A a, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string key = expertKindKey(textArg(a[0]));
  const std::string table = textArg(a[1]);
  std::vector<ResultRow> rows;
  int rc = 0;
  try {
    walkKeys(HKEY_CURRENT_USER, key, [&](const std::string& sub) {
      RegistryKey k(HKEY_CURRENT_USER);
      if (k.openPath(sub) || !k.valueCount()) return;
      ResultRow row{sub.substr(sub.find_last_of('\\') + 1), "", "", "", ""};
      std::string name;
      for (DWORD i = 0; k.valueNameAt(i, &name); ++i) {
        const std::string text = stringValue(sub, name.c_str());
        if (strcasecmp(name.c_str(), "Name") == 0) row[1] = text;
        if (strcasecmp(name.c_str(), "Description") == 0) row[2] = text;
        if (strcasecmp(name.c_str(), "File Name") == 0) row[3] = text;
        if (strcasecmp(name.c_str(), "Icon") == 0 && !text.empty() && !iconBytes(text, &row[4])) rc = 34825;
      }
      rows.push_back(row);
    });
  } catch (const kelScriptError&) {
    rc = 34825;
  }
  const int made = writeResultTable(
      table, {{"Expert", 'A', 25}, {"Name", 'A', 25}, {"Description", 'A', 255}, {"File Name", 'A', 255}, {"Icon", 'G', 10}},
      0, rows);
  return answerCode(r, rc ? rc : made);
}

// expertsDir(): the experts' directory as registered, when it exists.
int expertsDir(int, A, D* r) {
  const std::string dir = stringValue(withLanguage(kExpertsKey), "Directory");
  return setText(r, !dir.empty() && DirExists(dir.c_str()) ? dir : std::string());
}

// Runs an expert's document: a script is played to its end, a form is opened as a modal dialog
// and waited on; true when it ran. A name without a folder is the experts' directory's.
bool runExpertFile(const std::string& file) {
  if (file.empty()) return false;
  std::string name = file;
  const std::string dir = stringValue(withLanguage(kExpertsKey), "Directory");
  if (name.find_first_of("\\:") == std::string::npos && !dir.empty() && DirExists(dir.c_str()))
    name = dir + (dir.back() == '\\' ? "" : "\\") + name;
  const std::size_t dot = name.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  const bool script = strcasecmp(ext.c_str(), "ssl") == 0 || strcasecmp(ext.c_str(), "sdl") == 0;
  if (!script && strcasecmp(ext.c_str(), "fsl") != 0 && strcasecmp(ext.c_str(), "fdl") != 0) return false;
  alignas(8) unsigned char storage[sizeof(kelDisplay)];
  auto* v = reinterpret_cast<kelDisplay*>(storage);
  kelInitDisplay(v, script ? kelClassScript : kelClassForm);
  kelOpenInfo request{};
  request.name = name.c_str();
  request.left = request.top = request.width = request.height = kWinNotSet;
  request.mode = 1;  // run
  request.kind = script ? DOCKIND_SCRIPT : DOCKIND_FORM;
  if (!script) {
    request.asDialog = 1;
    request.style = std::int32_t(kWinStyleDialogDefault | kWinStyleModal);
  }
  bool ran = false;
  try {
    ran = kelDisplay::openDocument(v, &request);
    if (ran) {
      kelDisplay::waitFor(v);
      if (kelDisplay::hasDocumentWindow(v)) kelDisplay::closeDocument(v);
    }
  } catch (...) {
    kelDestroy(v);
    throw;
  }
  kelDestroy(v);
  return ran;
}

// runExpert([expertType,] expertName): the expert's "File Name" under its kind's key is run;
// warning 35063 with the file (or the expert's name) when it could not be.
int runExpertOf(const std::string& kind, const std::string& expert, D* r) {
  keldb::MethodBracket bracket;
  setLogical(r, false);
  const std::string file = stringValue(expertKindKey(kind) + "\\" + expert, "File Name");
  if (!runExpertFile(file)) {
    warn(35063, (file.empty() ? expert : file).c_str());
    return answerCode(r, 35063);
  }
  return setLogical(r, true);
}
int runExpert(int, A a, D* r) { return runExpertOf("Document", textArg(a[0]), r); }
int runExpertOfKind(int, A a, D* r) { return runExpertOf(textArg(a[0]), textArg(a[1]), r); }

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 5, "setRegistryValue", setRegistryValue},
    {Sys, 6, "setRegistryValue", setRegistryValueIn},
    {Sys, 7, "getRegistryValue", getRegistryValue},
    {Sys, 8, "getRegistryValue", getRegistryValueIn},
    {Sys, 9, "enumRegistryKeys", enumRegistryKeys},
    {Sys, 10, "enumRegistryValueNames", enumRegistryValueNames},
    {Sys, 11, "deleteRegistryKey", deleteRegistryKey},
    {Sys, 12, "searchRegistry", searchRegistry},
    {Sys, 13, "enumExperts", enumExpertsTable},
    {Sys, 14, "enumExperts", enumExpertsDyn},
    {Sys, 15, "runExpert", runExpert},
    {Sys, 16, "runExpert", runExpertOfKind},
    {Sys, 17, "expertsDir", expertsDir},
};

// Opens a path for reading; the reader answers the first failing code.
LONG openForReading(HKEY root, const char* path, HKEY* key) { return RegOpenKeyExA(root, path, 0, KEY_READ, key); }

}  // namespace krregistry

const kelRoutineBinding* kelRegistryBindings(int* count) {
  *count = int(sizeof krregistry::kBindings / sizeof krregistry::kBindings[0]);
  return krregistry::kBindings;
}

std::string kelExpertKey(const std::string& kindOrKey) { return krregistry::expertKindKey(kindOrKey); }
std::string kelExpertFile(const std::string& kindOrKey) {
  return krregistry::stringValue(krregistry::expertKindKey(kindOrKey), "File Name");
}

}  // namespace kelsys

// The plain readers. The String reader takes the caller's buffer size and refuses a value that
// would not fit (ERROR_MORE_DATA), writing nothing past the buffer.
extern "C" __attribute__((visibility("default"))) LONG VdlReadRegistryValueDword(HKEY root, const char* path,
                                                                                 const char* name, DWORD* value) {
  HKEY key = nullptr;
  LONG rc = kelsys::krregistry::openForReading(root, path, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD size = 4;
  rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  return rc;
}

extern "C" __attribute__((visibility("default"))) LONG VdlReadRegistryValueString(HKEY root, const char* path,
                                                                                  const char* name, char* buffer,
                                                                                  DWORD bufferSize) {
  HKEY key = nullptr;
  LONG rc = kelsys::krregistry::openForReading(root, path, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD size = 0;
  rc = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size);
  if (rc == ERROR_SUCCESS && size > bufferSize) rc = ERROR_MORE_DATA;
  if (rc == ERROR_SUCCESS) rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return rc;
}
