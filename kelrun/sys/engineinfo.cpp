// The engine's configuration for scripts: the system values, the driver types, their topics and
// the values of every topic, copied from the configuration tree into tables.
#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DB/keldb.h"
#include "kelrun/DB/interpreter.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"

namespace kelsys {

namespace {

using D = kelDatum;
using A = kelDatum* const*;

// The path of a node from up to three names; empty when the engine refuses it.
std::string nodePath(const char* a, const char* b = nullptr, const char* c = nullptr) {
  char path[261] = {};
  return ZqeCfgBuildPath(0, a, b, c, path) == ZQE_OK ? std::string(path) : std::string();
}

// The child names of a node, in the engine's order; none when the node does not exist.
std::vector<std::string> childrenOf(const std::string& path) {
  std::vector<std::string> names;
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
  std::vector<BYTE> block(5120);
  WORD count = 40;
  if (ZqeCfgGetValues(0, path.c_str(), &count, descs.data(), block.data()) != ZQE_OK) return out;
  for (WORD i = 0; i < count && i < 40; ++i) {
    const ZqeFieldDesc& d = descs[i];
    std::string text;
    if (std::size_t(d.offset) + d.length <= block.size())
      text.assign(reinterpret_cast<const char*>(block.data()) + d.offset, d.length);
    text = text.c_str();  // the value's bytes up to their terminating zero
    out.emplace_back(std::string(d.name, strnlen(d.name, sizeof d.name)), text);
  }
  return out;
}

void clearStack() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->clearStack();
}
int finish(D* r, int rc) {
  setLogical(r, rc == 0);
  if (rc)
    if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
  return 1;
}

// EnumEngineInfo: the values of SYSTEM\INIT, then the native driver's "NET DIR".
int enumEngineInfo(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (const auto& [name, text] : valuesOf(nodePath("SYSTEM", "INIT"))) rows.push_back({name, text});
  for (const auto& [name, text] : valuesOf(nodePath("DRIVERS", "VANDREL", "INIT")))
    if (strcasecmp(name.c_str(), "NET DIR") == 0) rows.push_back({name, text});
  return finish(r, writeResultTable(table, {{resultFieldName(27557), 'A', 32}, {resultFieldName(27558), 'A', 68}}, 1,
                                    rows));
}

int enumDriverNames(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (const std::string& driver : childrenOf(nodePath("DRIVERS"))) rows.push_back({driver});
  return finish(r, writeResultTable(table, {{resultFieldName(27350), 'A', 32}}, 1, rows));
}

int enumDriverTopics(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (const std::string& driver : childrenOf(nodePath("DRIVERS")))
    for (const std::string& topic : childrenOf(nodePath("DRIVERS", driver.c_str()))) rows.push_back({driver, topic});
  return finish(r, writeResultTable(table, {{resultFieldName(27348), 'A', 32}, {resultFieldName(27349), 'A', 32}}, 2,
                                    rows));
}

int enumDriverInfo(int, A a, D* r) {
  clearStack();
  const std::string table = textArg(a[0]);
  std::vector<ResultRow> rows;
  for (const std::string& driver : childrenOf(nodePath("DRIVERS"))) {
    const std::string base = nodePath("DRIVERS", driver.c_str());
    for (const std::string& topic : childrenOf(base))
      for (const auto& [name, text] : valuesOf(base + "\\" + topic)) rows.push_back({driver, topic, name, text});
  }
  return finish(r, writeResultTable(table,
                                    {{resultFieldName(27559), 'A', 32},
                                     {resultFieldName(27560), 'A', 32},
                                     {resultFieldName(27346), 'A', 32},
                                     {resultFieldName(27347), 'A', 68}},
                                    3, rows));
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 105, "EnumDriverNames", enumDriverNames},
    {Sys, 106, "EnumDriverTopics", enumDriverTopics},
    {Sys, 107, "EnumDriverInfo", enumDriverInfo},
    {Sys, 108, "EnumEngineInfo", enumEngineInfo},
};

}  // namespace

const kelRoutineBinding* kelEngineInfoBindings(int* count) {
  *count = int(sizeof kBindings / sizeof kBindings[0]);
  return kBindings;
}

}  // namespace kelsys
