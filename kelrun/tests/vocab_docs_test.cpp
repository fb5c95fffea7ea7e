// The documentation lists of the database, user-interface and system classes, read as outside
// tools read them through kelGetDocs: their counts, kinds and levels, the texts they must hold word
// for word, the names they spell apart from the method entries and the entries they leave
// undocumented.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "kelrun/Grammar/kellibry.h"

namespace vocab_docs_test {

struct Text {
  int kind;
  const char* name;
  const char* signature;
  const char* result;
  int level;
};

struct ClassDocs {
  const char* className;
  int total;
  int procedures;                             // texts of kind 0
  std::map<std::string, int> procedureNames;  // kind-0 texts by name, when the list is given whole
  int beginner;                               // texts of level 3
  std::map<std::string, int> beginnerNames;   // level-3 texts by name, when the list is given whole
  std::map<std::string, int> hiddenNames;     // level-0 texts by name (all of them)
  const char* procedurePrefix;                // how every kind-0 signature begins (null: not checked)
  std::vector<Text> texts;                    // texts that must stand in the list as given
  std::vector<const char*> undocumented;      // method names without any text (case counts)
  std::map<std::string, int> counts;          // how many texts some names have
  int distinctNames = -1;                     // how many names the list holds (-1: not checked)
  int blankResults = -1;                      // texts whose result is the single blank (-1: not checked)
  bool oneTextPerName = false;                // every documented name has exactly one text
  // Documented names that are no method entry of the class: the class whose entry serves them.
  std::vector<std::pair<const char*, const char*>> servedElsewhere = {};
};

// The database classes.
std::vector<ClassDocs> databaseClasses() {
  return {
    {"TCursor",
     209,
     1,
     {{"dmResync", 1}},
     40,
     {{"cancelEdit", 1},  {"close", 1},          {"postRecord", 1},   {"deleteRecord", 1}, {"edit", 1},
      {"end", 1},         {"endEdit", 1},        {"home", 1},         {"insertRecord", 1}, {"locate", 1},
      {"locateNext", 1},  {"lockRecord", 1},     {"nextRecord", 1},   {"nRecords", 1},     {"open", 1},
      {"priorRecord", 1}, {"unDeleteRecord", 1}, {"switchIndex", 6},  {"unlockRecord", 1}, {"lock", 1},
      {"unlock", 1},      {"updateRecord", 1},   {"setGenFilter", 9}, {"getGenFilter", 4}},
     {},
     nullptr,
     {{1, "fieldValue", "(const fieldName String, var result AnyType)", "Logical", 1},
      {1, "fieldValue", "(const fieldNum SmallInt, var result AnyType)", "Logical", 1},
      {1, "home", "()", "Logical", 3},
      {1, "locate", "(const fieldName String, const exactMatch String, ...)", "Logical", 3},
      {1, "locateNext", "(const fieldName String, const exactMatch String, ...)", "Logical", 3},
      {1, "insertRecord", "()", "Logical", 3},
      {1, "updateRecord", "()", "Logical", 3},
      {1, "open", "(const tableName String)", "Logical", 3},
      {1, "cSum", "(const fieldName String)", "Number", 1},
      {1, "cSum", "(const fieldNum SmallInt)", "Number", 1},
      {1, "isValid", "(const fieldName String, const value AnyType)", "Logical", 1},
      {1, "isValid", "(const fieldNum SmallInt, const value AnyType)", "Logical", 1},
      {1, "tableName", "()", "String", 1},
      {1, "aliasName", "()", "String", 1}},
     {"kel$bind", "kel$bindConst", "kel$getProperty", "kel$putProperty", "kel$Sort", "unAssign", "isFixedType",
      "DataType", "kel$home", "kel$eot", "kel$nextrecord", "setFilter", "TableName", "AliasName"},
     {{"locatePattern", 4}, {"locateNextPattern", 4}, {"locatePriorPattern", 4}, {"locate", 2}, {"cSum", 2}}},
    {"Table",
     152,
     46,
     {{"add", 2},       {"cAverage", 2},    {"cNpv", 2},         {"cStd", 2},      {"cSamStd", 2},
      {"cVar", 2},      {"cSamVar", 2},     {"cCount", 2},       {"cSum", 2},      {"copy", 2},
      {"delete", 2},    {"empty", 1},       {"familyRights", 1}, {"fieldName", 1}, {"fieldNo", 1},
      {"fieldType", 2}, {"isEmpty", 1},     {"isEncrypted", 1},  {"isShared", 1},  {"isTable", 1},
      {"nFields", 1},   {"nKeyFields", 1},  {"nRecords", 1},     {"protect", 2},   {"rename", 1},
      {"subtract", 1},  {"tableRights", 1}, {"unProtect", 2},    {"cMax", 2},      {"cMin", 2}},
     28,
     {{"add", 3},      {"attach", 1},  {"copy", 1},   {"cAverage", 1},     {"cNpv", 1},
      {"cStd", 1},     {"cSamStd", 1}, {"cVar", 1},   {"cSamVar", 1},      {"cCount", 1},
      {"cSum", 1},     {"compact", 2}, {"delete", 1}, {"empty", 1},        {"rename", 1},
      {"subtract", 1}, {"lock", 1},    {"unlock", 1}, {"setGenFilter", 3}, {"getGenFilter", 4}},
     {{"addRefInt", 2}, {"addValCheck", 2}},
     "(const tableName String",
     {{1, "add", "(const destTableName String, const append Logical, const update Logical)", "Logical", 1},
      {1, "usesIndexes", "(const indexName String, ...)", "Logical", 1},
      {1, "setRange", "(const exactMatch AnyType, ... const minValue AnyType, const maxValue AnyType)", "Logical", 1},
      {1, "cSum", "(const fieldName String)", "Number", 3},
      {1, "cSum", "(const fieldNum SmallInt)", "Number", 1},
      {0, "cSum", "(const tableName String, const fieldName String)", "Number", 1},
      {0, "cSum", "(const tableName String, const fieldNum SmallInt)", "Number", 1},
      {1, "attach", "(const tableName String)", "Logical", 3},
      {1, "reIndexAll", "()", "Logical", 1},
      {1, "cMax", "(const fieldName String)", "AnyType", 1},
      {1, "cMin", "(const fieldName String)", "Anytype", 1},
      {0, "cMax", "(const tableName String, const fieldName String)", "anytype", 1},
      {1, "enumFieldNamesInIndex", "(const indexName String, var fieldNames Array[] String)", "Logical", 1}},
     {"kel$startTable",   "kel$endTable",    "kel$fromx",        "kel$setTableName", "kel$setTableType",
      "kel$setDB",        "kel$setKeyField", "kel$where",        "kel$with",         "kel$without",
      "kel$struct",       "kel$indexstruct", "kel$refintstruct", "kel$secstruct",    "set$LanguageDriver",
      "set$TableVersion", "unAssign",        "isFixedType",      "DataType",         "setFilter",
      "reIndexall"},
     {{"cMax", 4}, {"cMin", 4}, {"cSum", 4}, {"isTable", 3}, {"enumFieldNamesInIndex", 3}}},
    {"Query",
     118,
     6,
     {{"executeQBE", 4}, {"writeQBE", 1}, {"isExecuteQBELocal", 1}},
     0,
     {},
     {{"enumFieldStruct", 2}, {"dump", 1}},
     "(const ",
     {{1, "checkRow", "(const tableName String, const rowID SmallInt, const checkType SmallInt)", "Logical", 1},
      {1, "executeQBE", "(var answerTableTC TCursor)", "Logical", 1},
      {1, "setAnswerSortOrder", "(var sortFields Array [] String)", "Logical", 1},
      {1, "wantInMemoryTCursor", "(const yesNo Logical)", " ", 1},
      {1, "readFromString", "(const queryString String)", "Logical", 1},
      {1, "getRowID", "(const tableID SmallInt, const rowNo SmallInt)", "SmallInt", 1},
      {0, "writeQBE", "(const queryString String, const fileName String)", "Logical", 1},
      {0, "executeQBE", "(const db Database, const qbeVar Query)", "Logical", 1},
      {0, "executeQBE", "(const db Database, const qbeVar Query, const answerTablename String)", "Logical", 1},
      {0, "executeQBE", "(const db Database, const qbeVar Query, const answerTableVar Table)", "Logical", 1},
      {0, "executeQBE", "(const db Database, const qbeVar Query, var answerTableTC TCursor)", "Logical", 1},
      {0, "isExecuteQBELocal", "(const db database, const qbeVar Query)", "Logical", 1},
      {1, "enumFieldStruct", "(const db Database, const answerTableName String)", "Logical", 0},
      {1, "enumFieldStruct", "(const db Database, var answerTableTC TCursor)", "Logical", 0},
      {1, "dump", "(fileName String)", " ", 0}},
     {"isFixedType", "DataType"},
     {{"executeQBE", 8}, {"checkRow", 2}, {"isExecuteQBELocal", 2}, {"removeTable", 2}, {"checkField", 8}}},
  };
}

// The system class.
std::vector<ClassDocs> systemClass() {
  return {
    {"System",
     214,
     214,
     {},
     16,
     {{"beep", 1},
      {"sound", 1},
      {"cpuClockTime", 1},
      {"errorCode", 1},
      {"errorMessage", 1},
      {"errorTrapOnWarnings", 1},
      {"sleep", 1},
      {"msgInfo", 1},
      {"msgQuestion", 1},
      {"execute", 1},
      {"close", 1},
      {"exit", 1},
      {"play", 1},
      {"message", 1},
      {"ShowApplicationBar", 1},
      {"IsAppBarVisible", 1}},
     {{"setRegistryValue", 1},
      {"getRegistryValue", 1},
      {"errorIsTrapOnWarnings", 1},
      {"compilerTimeInfo", 1},
      {"resetCompileInformation", 1},
      {"startUpTime", 1},
      {"setNewShell", 1},
      {"enumFontSizes", 1},
      {"enumFontStyles", 1},
      {"addKeys", 1},
      {"sendKeysSpeed", 1},
      {"recorderStart", 1},
      {"recorderStop", 1},
      {"recorderPause", 1},
      {"recorderContinue", 1},
      {"recorderFlush", 1},
      {"SQLupdates", 1},
      {"printerGetType", 1},
      {"printerGetPaperSizes", 1},
      {"printerGetLayout", 1},
      {"projectViewerIsRestricted", 1},
      {"projectViewerRefresh", 1},
      {"projectViewerRestrict", 1},
      {"projectViewerUnRestrict", 1},
      {"openSQLEditor", 1},
      {"isAltKeyDown", 1},
      {"isShiftKeyDown", 1},
      {"isControlKeyDown", 1}},
     "(",
     {{0, "msgInfo", "(const caption String, const text String)", " ", 3},
      {0, "sendKeys", "(const keys String [, const wait Logical])", "Logical", 1},
      {0, "message", "(const message String, ... )", " ", 3},
      {0, "close", "([const returnValue AnyType])", " ", 3},
      {0, "cpuClockTime", "()", "LongInt", 3},
      {0, "errorIsTrapOnWarnings", "()", "Logical", 0},
      {0, "isErrorTrapOnWarnings", "()", "Logical", 1},
      {0, "desktopMenu", "()", " ", 1},
      {0, "msgyesNoCancel", "(const caption String, const text String)", "String", 1}},
     {"EnumDriverInfo",
      "EnumDriverNames",
      "EnumDriverTopics",
      "EnumEngineInfo",
      "EnumFolder",
      "GetValidFileExtensions",
      "Global1",
      "Global2",
      "Global3",
      "SetGlobal1",
      "SetGlobal2",
      "SetGlobal3",
      "WinDebugWrite",
      "DesktopMenu",
      "MsgInfo",
      "Message",
      "ErrorIsTrapOnWarnings",
      "RecorderStart",
      "WriteProfileString",
      "FileBrowserEx"},
     {{"cpuClockTime", 1},
      {"close", 1},
      {"sendKeys", 1},
      {"recorderStart", 1},
      {"isTableCorrupt", 1},
      {"StartWebBrowser", 1},
      {"sleep", 2},
      {"execute", 3},
      {"fileBrowser", 4}}},
  };
}

// The user-interface classes.
std::vector<ClassDocs> interfaceClasses() {
  return {
    {"UIObject",
     146,
     15,
     {{"moveTo", 1},
      {"enumUIClasses", 1},
      {"enumUIObjectProperties", 1},
      {"enumUIObjectNames", 1},
      {"enumObjectNames", 1},
      {"enumDataPoints", 1},
      {"rgb", 1},
      {"getRGB", 1},
      {"isContainerValid", 1},
      {"isLastMouseClickedValid", 1},
      {"isLastMouseRightClickedValid", 1},
      {"execMethod", 1},
      {"setRange", 2},
      {"getRange", 1}},
     32,
     {{"moveTo", 1},       {"action", 1},     {"keyChar", 1},      {"view", 1},       {"home", 1},
      {"end", 1},          {"nextRecord", 1}, {"priorRecord", 1},  {"nRecords", 1},   {"deleteRecord", 1},
      {"insertRecord", 1}, {"edit", 1},       {"endEdit", 1},      {"cancelEdit", 1}, {"locate", 1},
      {"locateNext", 1},   {"lockRecord", 1}, {"unlockRecord", 1}, {"postRecord", 1}, {"setGenFilter", 9},
      {"getGenFilter", 4}},
     {{"enumDataPoints", 1}, {"setOCXWantKeys", 1}},
     nullptr,
     {{1, "setGenFilter", "(filters Array[] String, names Array[] Anytype)", "Logical", 3},
      {1, "switchIndex", "([const indexName String [, const indexTagName String]] [, const stayOnRecord Logical])",
       "Logical", 1},
      {1, "locate", "(const fieldName String, const exactMatch AnyType, ...)", "Logical", 3},
      {1, "getPosition", "(var x LongInt, var y LongInt, var w LongInt, var h LongInt)", " ", 1},
      {1, "methodGet", "(const methodName String)", "String", 1},
      {1, "execMethod", "(const methodName String)", " ", 1},
      {0, "execMethod", "(const methodName String)", " ", 1},
      {1, "moveTo", "()", "Logical", 3},
      {0, "moveTo", "(const objectName String)", "Logical", 1},
      {1, "action", "(const actionId SmallInt)", "Logical", 3},
      {1, "keyChar", "(const characters String)", "Logical", 3},
      {1, "view", "(const title String)", " ", 1},
      {1, "view", "()", " ", 3},
      {0, "enumUIClasses", "(const tableName String)", "Logical", 1},
      {0, "enumUIObjectProperties", "(const tableName String)", "Logical", 1},
      {0, "enumUIObjectNames", "(const tableName String)", "Logical", 1},
      {0, "rgb", "(const red SmallInt, const green SmallInt, const blue SmallInt)", "LongInt", 1},
      {1, "copyFromArray", "(const values Array[] AnyType)", "Logical", 1}},
     {"kel$dup",
      "kel$bind",
      "kel$bindConst",
      "kel$getProperty",
      "kel$putProperty",
      "showProperties",
      "copyToSpeedbar",
      "run",
      "QAEnumProps",
      "setFilter",
      "Create",
      "Delete",
      "PushButton",
      "MouseClick",
      "PostAction",
      "BroadcastAction",
      "GetBoundingBox",
      "ConvertPointWithRespectTo",
      "EnumUIClasses",
      "EnumUIObjectProperties",
      "EnumUIObjectNames",
      "EnumFieldNames",
      "EnumObjectNames",
      "EnumDataPoints",
      "EnumSource",
      "EnumSourceToFile",
      "IsContainerValid",
      "IsLastMouseClickedValid",
      "IsLastMouseRightClickedValid",
      "getrgb"},
     {{"view", 2},
      {"setGenFilter", 9},
      {"getGenFilter", 4},
      {"enumObjectNames", 2},
      {"execMethod", 2},
      {"setRange", 4},
      {"getRange", 2},
      {"switchIndex", 1}},
     106,
     23,
     false,
     {{"view", "AnyType"}}},
    {"Form",
     144,
     52,
     {{"close", 1},
      {"enumSource", 1},
      {"enumSourceToFile", 1},
      {"getPosition", 1},
      {"setPosition", 1},
      {"setTitle", 1},
      {"getTitle", 1},
      {"isMaximized", 1},
      {"isMinimized", 1},
      {"isVisible", 1},
      {"minimize", 1},
      {"maximize", 1},
      {"show", 1},
      {"hide", 1},
      {"bringToTop", 1},
      {"action", 1},
      {"menuAction", 1},
      {"formReturn", 2},
      {"formCaller", 1},
      {"delayScreenUpdates", 1},
      {"setIcon", 1},
      {"getFileName", 1},
      {"moveToPage", 1},
      {"isToolbarShowing", 1},
      {"hideToolbar", 1},
      {"showToolBar", 1},
      {"enumTableLinks", 1},
      {"enumDataModel", 1},
      {"dmAddTable", 1},
      {"dmRemoveTable", 1},
      {"dmHasTable", 1},
      {"dmPut", 1},
      {"dmGet", 1},
      {"dmLinkToFields", 1},
      {"dmUnlink", 1},
      {"dmEnumLinkFields", 1},
      {"dmLinkToIndex", 1},
      {"dmGetProperty", 2},
      {"dmSetProperty", 1},
      {"dmBuildQueryString", 1},
      {"setStyleSheet", 1},
      {"getStyleSheet", 1},
      {"getProtoProperty", 1},
      {"setProtoProperty", 1},
      {"windowHandle", 1},
      {"windowClientHandle", 1},
      {"disableBreakMessage", 1},
      {"disablePreviousError", 1},
      {"dmAttach", 1},
      {"dmResync", 1}},
     8,
     {{"open", 1}, {"close", 2}, {"wait", 1}, {"maximize", 1}, {"show", 1}, {"hide", 1}, {"bringToTop", 1}},
     {{"isDelivered", 1}, {"setIcon", 1}},
     nullptr,
     {{1, "open",
       "(const formName String [, const windowStyle LongInt [, const x LongInt, const y LongInt, const w LongInt, "
       "const h LongInt]])",
       "Logical", 3},
      {1, "open", "(const openInfo FormOpenInfo)", "Logical", 1},
      {0, "close", "([const returnValue AnyType])", " ", 3},
      {1, "close", "()", "Logical", 3},
      {1, "getSelectedObjects", "(var objects Array[] UIObject)", "SmallInt", 1},
      {1, "setIcon", "(const fileName String, const index LongInt)", "Logical", 0},
      {1, "wait", "()", "AnyType", 3},
      {1, "isDelivered", "()", "Logical", 0},
      {1, "maximize", "()", " ", 3},
      {0, "maximize", "()", " ", 1}},
     {"kel$bind",          "kel$getProperty",  "kel$putProperty", "kel$dup",          "isSpeedBarShowing",
      "hideSpeedBar",      "showSpeedBar",     "isIconic",        "QAEnumProps",      "unAssign",
      "isFixedType",       "DataType",         "EnumSource",      "EnumSourceToFile", "EnumUIObjectProperties",
      "EnumUIObjectNames", "KeyChar",          "KeyPhysical",     "MouseEnter",       "MouseExit",
      "MouseMove",         "MouseDown",        "MouseUp",         "MouseDouble",      "MouseRightDown",
      "MouseRightUp",      "MouseRightDouble", "MoveToPage",      "isToolBarShowing", "hideToolBar"},
     {{"close", 2}, {"formReturn", 2}}},
    {"Report",
     68,
     0,
     {},
     1,
     {{"print", 1}},
     {{"attachDesign", 1}, {"isDelivered", 1}, {"printPreview", 2}, {"isPrintPreview", 1}},
     nullptr,
     {{1, "open",
       "(const reportName String [, const windowStyle LongInt [, const x LongInt, const y LongInt, const w LongInt, "
       "const h LongInt]])",
       "Logical", 1},
      {1, "getPosition", "(var x LongInt, var y LongInt, var w LongInt, var h LongInt)", " ", 1},
      {1, "getFileName", "()", "String", 1},
      {1, "print", "(const reportName String [, const refresh SmallInt])", "Logical", 3}},
     {"kel$dup", "kel$bind", "kel$getProperty", "kel$putProperty", "writeText", "view", "isIconic", "QAEnumProps",
      "unAssign", "isFixedType", "DataType", "EnumUIObjectProperties", "EnumUIObjectNames", "MoveToPage"},
     {{"load", 2},
      {"open", 2},
      {"print", 4},
      {"printPreview", 2},
      {"dmGetProperty", 2},
      {"getFileName", 1},
      {"isDesign", 1},
      {"enumUIObjectProperties", 1},
      {"enumUIObjectNames", 1},
      {"moveToPage", 1}}},
  };
}

// Data transfer and the file system.
std::vector<ClassDocs> transferAndFileClasses() {
  return {
    {"DataTransfer",
     66,
     15,
     {{"exportASCIIFix", 1},
      {"exportASCIIVar", 1},
      {"exportSpreadSheet", 1},
      {"exportVandrelDOS", 1},
      {"importASCIIFix", 1},
      {"importASCIIVar", 1},
      {"importSpreadSheet", 1},
      {"appendASCIIFix", 1},
      {"appendASCIIVar", 1},
      {"dlgExport", 1},
      {"dlgImport", 1},
      {"dlgImportASCIIFix", 1},
      {"dlgImportASCIIVar", 1},
      {"dlgImportSpreadSheet", 1},
      {"dlgImportTable", 1}},
     10,
     {{"exportASCIIFix", 1},
      {"exportASCIIVar", 1},
      {"exportSpreadSheet", 1},
      {"importASCIIFix", 1},
      {"importASCIIVar", 1},
      {"importSpreadSheet", 1},
      {"appendASCIIFix", 1},
      {"appendASCIIVar", 1},
      {"dlgExport", 1},
      {"dlgImport", 1}},
     {{"guessSourceType", 1},
      {"enumSourceFieldInfo", 1},
      {"setSourceFixedFieldInfo", 1},
      {"setSourceFieldInfo", 1},
      {"getSourceFieldInfo", 1},
      {"loadFromVandrel", 1},
      {"isVandrelImport", 1},
      {"setUI", 1},
      {"enumQAInfo", 1}},
     "(const ",
     {{1, "setSource", "(const SourceName String, [const SourceType SmallInt])", " ", 1},
      {1, "getKeyviol", "([var TableName String, var Count LongInt])", "Logical", 1},
      {0, "importASCIIVar",
       "(const fileName String, const tableName String [, const separator String, const delimiter String, const "
       "allFieldsDelimited Logical, const ANSI Logical] )",
       "Logical", 3},
      {1, "empty", "()", " ", 1},
      {1, "enumQAInfo", "(var transferData DynArray[] AnyType)", " ", 0}},
     {},
     {},
     66,
     -1,
     true},
    {"FileSystem",
     48,
     19,
     {{"isFile", 1},
      {"isDir", 1},
      {"getValidFileExtensions", 1},
      {"splitFullFileName", 2},
      {"workingDir", 1},
      {"privDir", 1},
      {"startUpDir", 1},
      {"windowsDir", 1},
      {"windowsSystemDir", 1},
      {"getFileAccessRights", 1},
      {"setFileAccessRights", 1},
      {"fullName", 1},
      {"setPrivDir", 1},
      {"setWorkingDir", 1},
      {"setDirLock", 1},
      {"clearDirLock", 1},
      {"isValidFile", 1},
      {"isValidDir", 1}},
     0,
     {},
     {},
     nullptr,
     {{1, "totalDiskSpace", "(const driveLetter String)", "LongInt", 1},
      {1, "enumFileList", "(const fileSpec String, var fileNames Array[] String)", " ", 1},
      {0, "fullName", "( const fileName String )", "String", 1},
      {1, "fullName", "()", "String", 1},
      {0, "getValidFileExtensions", "(const documentType String)", "String", 1}},
     {"kel$dup", "unAssign", "isFixedType", "DataType", "WorkingDir", "PrivDir", "StartUpDir", "SplitFullFileName"},
     {{"findNext", 1}, {"fullName", 2}, {"splitFullFileName", 2}, {"enumFileList", 2}},
     -1,
     -1,
     false,
     {{"getValidFileExtensions", "System"}}},
  };
}

const std::vector<ClassDocs>& classes() {
  static const std::vector<ClassDocs> all = [] {
    std::vector<ClassDocs> v;
    for (auto part : {databaseClasses, systemClass, interfaceClasses, transferAndFileClasses})
      for (ClassDocs& c : part()) v.push_back(std::move(c));
    return v;
  }();
  return all;
}

int classPosition(const char* name) {
  for (int i = 0; i < kelLibraryClassCount(0); ++i)
    if (std::strcmp(kelGetClass(0, i)->className, name) == 0) return i;
  return -1;
}

bool hasEntry(const char* className, const char* name) {
  const int position = classPosition(className);
  const kelMethodEntry* methods = kelGetMethods(0, position);
  for (int m = 0; m < kelGetMethodsCount(0, position); ++m)
    if (strcasecmp(methods[m].methodName, name) == 0) return true;
  return false;
}

bool same(const kelDocumentEntry& d, const Text& t) {
  return d.docKind == t.kind && std::strcmp(d.docName, t.name) == 0 && std::strcmp(d.docSignature, t.signature) == 0 &&
         std::strcmp(d.docReturn, t.result) == 0 && d.docLevel == t.level;
}

TEST(VocabDocs, ListsHoldTheGivenCountsKindsLevelsAndTexts) {
  for (const ClassDocs& c : classes()) {
    SCOPED_TRACE(c.className);
    int position = classPosition(c.className);
    ASSERT_GE(position, 0);
    ASSERT_EQ(kelGetDocsCount(0, position), c.total);
    const kelDocumentEntry* docs = kelGetDocs(0, position);
    ASSERT_NE(docs, nullptr);

    int procedures = 0, beginner = 0;
    std::map<std::string, int> procedureNames, beginnerNames, hiddenNames;
    std::map<std::string, int> names;
    for (int i = 0; i < c.total; ++i) {
      const kelDocumentEntry& d = docs[i];
      SCOPED_TRACE(d.docName);
      ASSERT_TRUE(d.docKind == 0 || d.docKind == 1);
      ASSERT_TRUE(d.docLevel == 0 || d.docLevel == 1 || d.docLevel == 3);
      // A signature is a parenthesised list; a missing result is a single blank, never empty.
      const size_t n = std::strlen(d.docSignature);
      ASSERT_GE(n, 2u);
      EXPECT_EQ(d.docSignature[0], '(');
      EXPECT_EQ(d.docSignature[n - 1], ')');
      EXPECT_GT(std::strlen(d.docReturn), 0u);
      if (d.docKind == 0) ++procedures, ++procedureNames[d.docName];
      if (d.docLevel == 3) ++beginner, ++beginnerNames[d.docName];
      if (d.docLevel == 0) ++hiddenNames[d.docName];
      if (d.docKind == 0 && c.procedurePrefix) {
        EXPECT_EQ(std::strncmp(d.docSignature, c.procedurePrefix, std::strlen(c.procedurePrefix)), 0) << d.docSignature;
      }
      ++names[d.docName];
    }
    EXPECT_EQ(procedures, c.procedures);
    EXPECT_EQ(beginner, c.beginner);
    if (!c.procedureNames.empty()) {
      EXPECT_EQ(procedureNames, c.procedureNames);
    }
    if (!c.beginnerNames.empty()) {
      EXPECT_EQ(beginnerNames, c.beginnerNames);
    }
    EXPECT_EQ(hiddenNames, c.hiddenNames);

    for (const Text& t : c.texts) {
      SCOPED_TRACE(std::string(t.name) + t.signature);
      int found = 0;
      for (int i = 0; i < c.total; ++i) found += same(docs[i], t);
      EXPECT_EQ(found, 1);
    }
    for (const char* name : c.undocumented) EXPECT_EQ(names.count(name), 0u) << name;
    for (const auto& [name, count] : c.counts) EXPECT_EQ(names[name], count) << name;

    if (c.distinctNames >= 0) {
      EXPECT_EQ(int(names.size()), c.distinctNames);
    }
    if (c.blankResults >= 0) {
      int blank = 0;
      for (int i = 0; i < c.total; ++i) blank += std::strcmp(docs[i].docReturn, " ") == 0;
      EXPECT_EQ(blank, c.blankResults);
    }
    if (c.oneTextPerName) {
      EXPECT_EQ(int(names.size()), c.total);
    }

    // Every documented name is the name of a method entry of the class, ignoring case, unless
    // the entry that serves it stands in another class's table.
    for (const auto& [name, count] : names) {
      const char* served = c.className;
      for (const auto& [n, other] : c.servedElsewhere)
        if (name == n) served = other;
      SCOPED_TRACE(name + " in " + served);
      EXPECT_EQ(hasEntry(c.className, name.c_str()), served == c.className);
      EXPECT_TRUE(hasEntry(served, name.c_str()));
    }
  }
}

}  // namespace vocab_docs_test
