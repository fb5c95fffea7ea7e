// The engine's configuration for scripts: the system values, the driver types, their topics and
// the values of every topic, copied from the configuration tree into tables; and what each
// driver can do (its table, field and index types), read from the engine's capability lists.
#include <strings.h>

#include <cstdio>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DB/keldb.h"
#include "kelrun/DB/interpreter.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"

namespace kelsys {

namespace krengineinfo {

using D = kelDatum;
using A = kelDatum* const*;

// The path of a node from up to three names; empty when the engine refuses it.
std::string nodePath(const char* a, const char* b = nullptr, const char* c = nullptr) {
  // Names left null are passed on as null, so nodePath("DRIVERS") asks for a path of one name and
  // nodePath("DRIVERS", "VANDREL", "INIT") for one of three. The empty text is the failure signal
  // that childrenOf and valuesOf test before they call the engine.
  char path[261] = {};
  return ZqeCfgBuildPath(0, a, b, c, path) == ZQE_OK ? std::string(path) : std::string();
}

// The child names of a node, in the engine's order; none when the node does not exist.
std::vector<std::string> childrenOf(const std::string& path) {
  std::vector<std::string> names;
  // Positions the configuration on the node; the ZqeCfgNextChild calls below go on from there. The
  // names are gathered in full before they are returned, because callers ask for the children of
  // each child in a nested loop, which moves the position while the outer list is still in use.
  if (path.empty() || ZqeCfgPosition(0, path.c_str()) != ZQE_OK) return names;
  char name[33] = {};
  while (ZqeCfgNextChild(0, name) == ZQE_OK) names.emplace_back(name);
  return names;
}

// The values of a node as name and text, in descriptor order; none when it cannot be read.
std::vector<std::pair<std::string, std::string>> valuesOf(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  if (path.empty() || ZqeCfgPosition(0, path.c_str()) != ZQE_OK) return out;
  std::vector<ZqeFieldDesc> descs(40);
  // One block receives the bytes of all the values; each descriptor says by offset and length
  // where its own value lies in it.
  std::vector<BYTE> block(5120);
  // Goes in as the number of descriptors there is room for and comes back as the number filled in.
  // It must agree with the size of descs.
  WORD count = 40;
  if (ZqeCfgGetValues(0, path.c_str(), &count, descs.data(), block.data()) != ZQE_OK) return out;
  // The second test keeps the loop inside descs even if the count that comes back is larger than
  // the room given.
  for (WORD i = 0; i < count && i < 40; ++i) {
    const ZqeFieldDesc& d = descs[i];
    std::string text;
    // A value that would reach past the block is left empty but keeps its row. With offset 5000
    // and length 200 the end would be 5200, beyond the 5120 bytes.
    if (std::size_t(d.offset) + d.length <= block.size())
      text.assign(reinterpret_cast<const char*>(block.data()) + d.offset, d.length);
    text = text.c_str();  // the value's bytes up to their terminating zero
    // A name may fill its whole array without a terminating zero, so strnlen bounds the reading.
    out.emplace_back(std::string(d.name, strnlen(d.name, sizeof d.name)), text);
  }
  return out;
}

// EnumEngineInfo: the values of SYSTEM\INIT, then the native driver's "NET DIR".
int enumEngineInfo(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  // A node that is missing or cannot be read adds no rows and does not stop the method; the table
  // is written with whatever was found.
  for (const auto& [name, text] : valuesOf(nodePath("SYSTEM", "INIT"))) rows.push_back({name, text});
  for (const auto& [name, text] : valuesOf(nodePath("DRIVERS", "VANDREL", "INIT")))
    if (strcasecmp(name.c_str(), "NET DIR") == 0) rows.push_back({name, text});
  return answerCode(r, writeResultTable(table, {{resultFieldName(27557), 'A', 32}, {resultFieldName(27558), 'A', 68}}, 1,
                                    rows));
}

int enumDriverNames(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  // One row with one column for each driver. If DRIVERS has no children, the table is still
  // written, without rows.
  for (const std::string& driver : childrenOf(nodePath("DRIVERS"))) rows.push_back({driver});
  return answerCode(r, writeResultTable(table, {{resultFieldName(27350), 'A', 32}}, 1, rows));
}

int enumDriverTopics(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  // Each row pairs a driver with one of its topics, so a driver that has no topics does not appear
  // at all.
  for (const std::string& driver : childrenOf(nodePath("DRIVERS")))
    for (const std::string& topic : childrenOf(nodePath("DRIVERS", driver.c_str()))) rows.push_back({driver, topic});
  return answerCode(r, writeResultTable(table, {{resultFieldName(27348), 'A', 32}, {resultFieldName(27349), 'A', 32}}, 2,
                                    rows));
}

int enumDriverInfo(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (const std::string& driver : childrenOf(nodePath("DRIVERS"))) {
    // Three levels are walked here: driver, topic, value. The topic is appended to base by hand
    // below, which relies on base not being empty; for an empty base childrenOf returns no topics,
    // so that line is not reached.
    const std::string base = nodePath("DRIVERS", driver.c_str());
    for (const std::string& topic : childrenOf(base))
      for (const auto& [name, text] : valuesOf(base + "\\" + topic)) rows.push_back({driver, topic, name, text});
  }
  return answerCode(r, writeResultTable(table,
                                    {{resultFieldName(27559), 'A', 32},
                                     {resultFieldName(27560), 'A', 32},
                                     {resultFieldName(27346), 'A', 32},
                                     {resultFieldName(27347), 'A', 68}},
                                    3, rows));
}

// ---- Driver capabilities -------------------------------------------------------------------

// The records of an engine list, opened by `open`; its code when it cannot be opened.
template <typename Record, typename Open>
int listOf(Open open, std::vector<Record>* out) {
  // The list is read in one pass: open the cursor, ask for the count, fetch that many records,
  // close. Record must have the exact layout the engine writes for the list, because the bytes go
  // straight into it.
  hZqeCur list = 0;
  if (ZqeResult rc = open(&list); rc != ZQE_OK) return rc;
  // Starts at 0, so a count that cannot be read gives an empty list.
  DWORD count = 0;
  ZqeGetRecordCount(list, &count);
  Record rec;
  for (DWORD i = 0; i < count; ++i) {
    // Cleared for every record, so that nothing of the previous one can show through where the
    // engine writes less than the whole record.
    std::memset(&rec, 0, sizeof rec);
    // A record that cannot be fetched ends the reading, and those already gathered stay in the
    // result. Leaving by break rather than by return matters, because the cursor must still be
    // closed.
    if (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) != ZQE_OK) break;
    out->push_back(rec);
  }
  return ZqeCloseCursor(&list);
}

// Reads a fixed-size field that need not end in a zero: at most size characters are taken.
std::string textOf(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }
const char* flag(WORD w) { return w ? "Yes" : "No"; }
std::string number(WORD w) { return std::to_string(int(w)); }

// The rows of the capability tables, gathered before the tables are written.
struct Capabilities {
  // The rows are matched to the columns by position alone. A value added to a row below needs its
  // field added at the same place in write, and the other way round.
  std::vector<ResultRow> drivers, tableTypes, fieldTypes, indexTypes;
  // Must be set before addTableTypes runs, since it decides there whether index rows are gathered,
  // and again in write whether their table is made.
  bool withIndexes = false;

  // The table types of a driver, each followed by its field types and the driver's index types.
  int addTableTypes(const std::string& driver) {
    std::vector<ZqeTableTypeRec> types;
    // When the list cannot be opened, types stays empty, no rows are added and the code is
    // returned.
    const int rc = listOf<ZqeTableTypeRec>([&](hZqeCur* c) { return ZqeOpenTableTypesList(driver.c_str(), c); }, &types);
    for (const ZqeTableTypeRec& t : types) {
      const std::string name = textOf(t.name, sizeof t.name), format = textOf(t.format, sizeof t.format);
      tableTypes.push_back({driver, name, format, flag(t.readWrite), flag(t.create), flag(t.restructure),
                            flag(t.valChecks), flag(t.security), flag(t.refIntegrity), flag(t.primaryKey),
                            flag(t.indexing), number(t.fieldTypes), number(t.maxRecSize), number(t.maxFields)});
      std::vector<ZqeFieldTypeRec> fields;
      // The list's code is not looked at: a table type whose field types cannot be listed keeps
      // its own row and simply has no field rows.
      listOf<ZqeFieldTypeRec>(
          [&](hZqeCur* c) { return ZqeOpenFieldTypesList(driver.c_str(), name.c_str(), c); }, &fields);
      // Builds 22 values for the 22 columns of the field table. minMax fills two neighbouring
      // columns, and the constant values keep the columns for which the record is not consulted in
      // their places.
      for (const ZqeFieldTypeRec& f : fields)
        fieldTypes.push_back({driver, name, format, textOf(f.name, sizeof f.name), textOf(f.text, sizeof f.text),
                              number(f.id), number(f.type), number(f.subType), number(f.maxUnits1),
                              number(f.maxUnits2), number(f.size), flag(f.required), flag(f.defaults),
                              flag(f.minMax), flag(f.minMax), flag(f.refInt), flag(f.check), flag(f.keyable), "No",
                              number(0), number(0), "Yes"});
      if (!withIndexes) continue;
      std::vector<ZqeIndexTypeRec> indexes;
      // The engine lists index types by driver, not by table type, but each row names a table
      // type. The list is therefore fetched again for each one: 2 table types and 3 index types
      // give 6 rows.
      listOf<ZqeIndexTypeRec>([&](hZqeCur* c) { return ZqeOpenIndexTypesList(driver.c_str(), c); }, &indexes);
      // The index format is cut to 6 characters because its column is declared 6 wide in write.
      for (const ZqeIndexTypeRec& x : indexes)
        indexTypes.push_back({driver, name, format, textOf(x.name, sizeof x.name),
                              textOf(x.format, sizeof x.format).substr(0, 6), textOf(x.text, sizeof x.text),
                              flag(x.composite), flag(x.primary), flag(x.unique), flag(x.keyDescending),
                              flag(x.fieldDescending), flag(x.maintained), flag(x.subset), flag(x.keyExpression),
                              flag(x.caseInsensitive)});
    }
    return rc;
  }

  // Writes the field-type, table-type, driver (when asked) and index-type (when named) tables,
  // in that order; the first that cannot be made ends it with its code.
  int write(const std::string* driverTable, const std::string& tableTable, const std::string& fieldTable,
            const std::string& indexTable) const {
    // Turns pairs of a name's number and a width into text columns. Every column of these tables
    // is of type 'A', numbers and Yes/No answers included, which is why the rows hold only texts.
    auto fields = [](std::initializer_list<std::pair<int, int>> idsAndSizes) {
      std::vector<ResultField> out;
      for (const auto& [id, size] : idsAndSizes) out.push_back({resultFieldName(id), 'A', size});
      return out;
    };
    if (int rc = writeResultTable(fieldTable,
                                  fields({{27351, 32}, {27352, 32}, {27353, 32}, {27354, 32}, {27355, 32}, {27356, 6},
                                          {27357, 6}, {27358, 6}, {27359, 6}, {27360, 6}, {27361, 6}, {27362, 4},
                                          {27363, 4}, {27364, 4}, {27365, 4}, {27366, 4}, {27367, 4}, {27368, 4},
                                          {27369, 4}, {27370, 6}, {27371, 6}, {27372, 4}}),
                                  4, fieldTypes))
      return rc;
    if (int rc = writeResultTable(tableTable,
                                  fields({{27373, 32}, {27374, 32}, {27375, 32}, {27376, 4}, {27377, 4}, {27378, 4},
                                          {27379, 4}, {27380, 4}, {27381, 4}, {27382, 4}, {27383, 4}, {27384, 6},
                                          {27385, 6}, {27386, 6}}),
                                  3, tableTypes))
      return rc;
    // kelEnumDriverCapabilities passes null here, as it describes one driver and gathers no driver
    // rows.
    if (driverTable)
      if (int rc = writeResultTable(*driverTable,
                                    fields({{27387, 32}, {27388, 32}, {27389, 32}, {27390, 4}, {27391, 32}, {27392, 4},
                                            {27393, 4}, {27394, 4}, {27395, 4}, {27396, 4}, {27397, 4}, {27398, 4},
                                            {27399, 4}, {27400, 4}, {27401, 4}}),
                                    1, drivers))
        return rc;
    if (withIndexes)
      if (int rc = writeResultTable(indexTable,
                                    fields({{27402, 32}, {27403, 32}, {27404, 32}, {27405, 32}, {27406, 6}, {27407, 32},
                                            {27408, 4}, {27409, 4}, {27410, 4}, {27411, 4}, {27412, 4}, {27413, 4},
                                            {27414, 4}, {27415, 4}, {27416, 4}}),
                                    5, indexTypes))
        return rc;
    return 0;
  }
};

// The engine's answer for a driver it has not loaded yet.
constexpr ZqeResult kDriverNotLoaded = ZQE_OBJNOTFOUND;

// Only 0 and 1 have names of their own; a category added by a driver later would show as
// "Unknown".
const char* categoryText(WORD category) {
  switch (category) {
    case 0: return "File";  // the engine's 0: tables are files
    case 1: return "SQLServer";
    default: return "Unknown";
  }
}

// Session.EnumDriverCapabilities: every installed driver, and the types of each one that is not
// reached through ODBC.
template <int Names>
int enumDriverCapabilities(int, A a, D* r) {
  const std::string driverTable = textArg(a[0]), tableTable = textArg(a[1]), fieldTable = textArg(a[2]);
  // The form with three names has no a[3], so the argument is read only in the form with four. An
  // empty name switches the index types off entirely.
  const std::string indexTable = Names > 3 ? textArg(a[3]) : std::string();
  Capabilities caps;
  caps.withIndexes = !indexTable.empty();
  std::vector<std::array<char, 32>> names;
  // The list's records are plain 32-byte names. If the list cannot be opened, names stays empty,
  // the tables are still written, and this code is the answer unless writing fails with one of its
  // own.
  int rc = listOf<std::array<char, 32>>([](hZqeCur* c) { return ZqeOpenDriverList(c); }, &names);
  for (const auto& entry : names) {
    const std::string driver = textOf(entry.data(), entry.size());
    if (driver.empty()) continue;
    // Cleared for each driver, so no text or flag is carried over from the one before.
    ZqeDriverDesc desc{};
    const ZqeResult got = ZqeGetDriverDesc(driver.c_str(), &desc);
    // A driver that is not loaded has no description yet, so it is loaded and asked once more.
    // Other failures are reported as a warning, and the loop goes on with the next driver.
    if (got == kDriverNotLoaded) {
      ZqeLoadDriver(driver.c_str());
      if (ZqeGetDriverDesc(driver.c_str(), &desc) != ZQE_OK) continue;  // skipped without a word
    } else if (got != ZQE_OK) {
      keldb::kelWarnResult(got);
      continue;
    }
    caps.drivers.push_back({driver, textOf(desc.text, sizeof desc.text), categoryText(desc.category), flag(desc.trueDb),
                            textOf(desc.dbType, sizeof desc.dbType), flag(desc.multiUser), flag(desc.readWrite),
                            flag(desc.transactions), flag(desc.passThruSql), flag(desc.login), flag(desc.createDb),
                            flag(desc.deleteDb), flag(desc.createTable), flag(desc.deleteTable),
                            flag(desc.multiPasswords)});
    // The driver's own row is already in place, so an ODBC driver is listed without table, field
    // or index types. Only the first five characters are compared, without regard to case.
    if (strncasecmp(driver.c_str(), "ODBC_", 5) != 0) caps.addTableTypes(driver);
  }
  // A failure to write replaces the code of the driver list; otherwise that code is kept.
  if (int made = caps.write(&driverTable, tableTable, fieldTable, indexTable)) rc = made;
  return answerCode(r, rc);
}

}  // namespace krengineinfo

int kelEnumDriverCapabilities(const std::string& driver, const std::string& tableTable, const std::string& fieldTable,
                              const std::string& indexTable) {
  krengineinfo::Capabilities caps;
  caps.withIndexes = !indexTable.empty();
  // "STANDARD" stands for two drivers, whose rows go into the same tables one after the other. Any
  // other name is handed to the engine as it is, and one whose table types cannot be listed leads
  // to tables without rows.
  if (strcasecmp(driver.c_str(), "STANDARD") == 0) {
    caps.addTableTypes("VANDREL");
    caps.addTableTypes("DBASE");
  } else {
    caps.addTableTypes(driver);
  }
  return caps.write(nullptr, tableTable, fieldTable, indexTable);
}

namespace krengineinfo {

constexpr std::uint8_t Sys = kelClassSystem;
// The two EnumDriverCapabilities entries share a name and differ in number; the template argument
// tells the common body how many table names it may read.
const kelRoutineBinding kBindings[] = {
    {Sys, 105, "EnumDriverNames", enumDriverNames},
    {Sys, 106, "EnumDriverTopics", enumDriverTopics},
    {Sys, 107, "EnumDriverInfo", enumDriverInfo},
    {Sys, 108, "EnumEngineInfo", enumEngineInfo},
    {kelClassSession, 49, "EnumDriverCapabilities", enumDriverCapabilities<3>},
    {kelClassSession, 50, "EnumDriverCapabilities", enumDriverCapabilities<4>},
};

}  // namespace krengineinfo

// The table is static, so the pointer stays valid for the whole run and the caller must not free
// it.
const kelRoutineBinding* kelEngineInfoBindings(int* count) {
  *count = int(sizeof krengineinfo::kBindings / sizeof krengineinfo::kBindings[0]);
  return krengineinfo::kBindings;
}

}  // namespace kelsys
