// Optional parameters of drivers and configured databases (operations 90 and 91).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "param_slots.h"
#include "zqe/zqe.h"

namespace typelist_test {

// A node's values as operation 405 takes them.
using Values = zqetest::ParamSlots;

using OptOp = ZqeResult(WINAPI*)(WORD, const char*, WORD*, ZqeFieldDesc*, BYTE*);

// Each test runs against a freshly started engine, adds the configuration nodes it needs, then
// calls operation 90 or 91 through Read and compares one flat string.
class TypeList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZqeInit(nullptr), ZQE_OK); }
  void TearDown() override { ZqeExit(); }

  // The descriptors and the value block come from the same Values object, so counts and offsets
  // agree. A failed assertion here leaves only this helper; the test itself goes on.
  void AddNode(const char* path, const Values& v) {
    ASSERT_EQ(ZqeCfgAddNode(0, path, WORD(v.descs.size()), v.descs.data(), v.block.data()), ZQE_OK) << path;
  }
  // Makes the driver NETSRV from two nodes: INIT gives its TYPE, and DB OPEN holds the defaults
  // that the operations are expected to list, in the order added here.
  void AddServerDriver() {
    Values init;
    init.Add("TYPE", "SERVER");
    AddNode("DRIVERS\\NETSRV\\INIT", init);
    Values open;
    open.Add("SERVER NAME", "host:/data");
    open.Add("USER NAME", "guest");
    AddNode("DRIVERS\\NETSRV\\DB OPEN", open);
  }
  // Calls an operation into caller-sized lists (40 descriptors, 5120 bytes) and gives the
  // parameters as name=value; lines, checking each record's layout on the way.
  std::string Read(OptOp op, const char* name, ZqeResult* rc) {
    // 40 slots of 128 bytes make exactly the 5120 bytes of the value block.
    std::vector<ZqeFieldDesc> descs(40);
    // The 0xEE filling shows up a slot whose last byte the operation did not write.
    std::vector<BYTE> values(5120, 0xEE);
    WORD n = 99;
    *rc = op(ZQE_OPTPARAM_DBOPEN, name, &n, descs.data(), values.data());
    std::string out;
    // The second parameter, for example, has i = 1: field number 2 and offset 128, so its text
    // lies in bytes 128 to 255.
    for (WORD i = 0; i < n; i++) {
      EXPECT_EQ(descs[i].fieldNum, i + 1);
      EXPECT_EQ(descs[i].type, ZQE_FLD_ALPHA);
      // 127 characters and the closing zero fill the 128-byte slot.
      EXPECT_EQ(descs[i].units1, 127);
      EXPECT_EQ(descs[i].offset, i * 128);
      EXPECT_EQ(descs[i].length, 128);
      const BYTE* slot = values.data() + descs[i].offset;
      // This zero also bounds the string built from the slot on the next line.
      EXPECT_EQ(slot[127], 0);
      out += std::string(descs[i].name) + "=" + reinterpret_cast<const char*>(slot) + ";";
    }
    // A failed call must report no parameters at all, not a partial list.
    if (*rc != ZQE_OK) {
      EXPECT_EQ(n, 0);
    }
    return out;
  }
};

TEST_F(TypeList, DriverDefaultsFromConfiguration) {
  AddServerDriver();
  ZqeResult rc;
  // The node was added as NETSRV, so the lower-case name shows that driver names match without
  // regard to case.
  EXPECT_EQ(Read(&ZqeGetDriverOptParams, "netsrv", &rc), "SERVER NAME=host:/data;USER NAME=guest;");
  EXPECT_EQ(rc, ZQE_OK);
  // The native driver (also under the name STANDARD) and dBASE take no parameters.
  for (const char* type : {"STANDARD", "VANDREL", "DBASE"}) {
    // Having no parameters is a success with an empty list, distinct from an unknown name.
    EXPECT_EQ(Read(&ZqeGetDriverOptParams, type, &rc), "") << type;
    EXPECT_EQ(rc, ZQE_OK) << type;
  }
}

TEST_F(TypeList, DatabaseParametersAndDriverFallback) {
  AddServerDriver();
  Values info;
  info.Add("TYPE", "NETSRV");
  info.Add("PATH", "");
  AddNode("DATABASES\\SALES\\DB INFO", info);
  Values open;
  open.Add("SERVER NAME", "sales:/db");
  // Longer than a slot can hold: of the 200 characters, 127 are expected back.
  open.Add("LONG", std::string(200, 'x'));
  AddNode("DATABASES\\SALES\\DB OPEN", open);
  AddNode("DATABASES\\LOCAL\\DB INFO", info);  // an alias without parameters

  ZqeResult rc;
  // The alias's own DB OPEN replaces the driver's list and is not merged with it: SERVER NAME is
  // the alias's value, and the driver's USER NAME does not appear.
  EXPECT_EQ(Read(&ZqeGetDatabaseOptParams, "sales", &rc), "SERVER NAME=sales:/db;LONG=" + std::string(127, 'x') + ";");
  EXPECT_EQ(rc, ZQE_OK);
  // LOCAL is of type NETSRV but has no DB OPEN node. The empty answer shows that an existing alias
  // does not inherit the driver's defaults.
  EXPECT_EQ(Read(&ZqeGetDatabaseOptParams, "LOCAL", &rc), "");
  EXPECT_EQ(rc, ZQE_OK);
  // A driver type where an alias is expected answers with the driver's defaults.
  EXPECT_EQ(Read(&ZqeGetDatabaseOptParams, "NETSRV", &rc), "SERVER NAME=host:/data;USER NAME=guest;");
  EXPECT_EQ(rc, ZQE_OK);

  // Count only.
  WORD n = 0;
  // With both lists null the operation still succeeds and sets the count, here SERVER NAME and
  // LONG.
  EXPECT_EQ(ZqeGetDatabaseOptParams(ZQE_OPTPARAM_DBOPEN, "SALES", &n, nullptr, nullptr), ZQE_OK);
  EXPECT_EQ(n, 2);
}

TEST_F(TypeList, FortyParametersFillTheCallersLists) {
  Values init;
  init.Add("TYPE", "SERVER");
  AddNode("DRIVERS\\WIDE\\INIT", init);
  Values open;
  // Each value takes all 127 characters, so nothing is cut and every slot is full. The letter
  // changes with the number: for P39, 39 % 26 = 13 gives 'n'.
  for (int i = 0; i < 40; i++) open.Add(("P" + std::to_string(i)).c_str(), std::string(127, char('a' + i % 26)));
  AddNode("DRIVERS\\WIDE\\DB OPEN", open);
  ZqeResult rc;
  std::string all = Read(&ZqeGetDriverOptParams, "WIDE", &rc);
  EXPECT_EQ(rc, ZQE_OK);
  // No name or value holds a semicolon, so their number is the number of parameters.
  EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 40);
  // The last parameter arriving whole shows that the final slot, bytes 4992 to 5119, is used
  // correctly.
  EXPECT_NE(all.find("P39=" + std::string(127, 'n') + ";"), std::string::npos);
}

TEST_F(TypeList, BadArgumentsAndUnknownNames) {
  // One row for each refused call. A malformed name (null, empty, with a backslash, or 33
  // characters long) gives ZQE_INVALIDPARAM, while a well-formed but unknown one gives
  // ZQE_OBJNOTFOUND.
  struct Case {
    OptOp op;
    WORD kind;
    const char* name;
    // False passes a null value block beside a real descriptor list; the two must be given
    // together or both left out.
    bool lists;
    ZqeResult rc;
  } cases[] = {
      {&ZqeGetDriverOptParams, ZQE_OPTPARAM_DBOPEN, "NOSUCH", true, ZQE_OBJNOTFOUND},
      {&ZqeGetDatabaseOptParams, ZQE_OPTPARAM_DBOPEN, "NOSUCH", true, ZQE_OBJNOTFOUND},
      {&ZqeGetDriverOptParams, 3, "VANDREL", true, ZQE_NOTSUPPORTED},
      {&ZqeGetDatabaseOptParams, 0, "VANDREL", true, ZQE_NOTSUPPORTED},
      {&ZqeGetDriverOptParams, ZQE_OPTPARAM_DBOPEN, nullptr, true, ZQE_INVALIDPARAM},
      {&ZqeGetDriverOptParams, ZQE_OPTPARAM_DBOPEN, "", true, ZQE_INVALIDPARAM},
      {&ZqeGetDatabaseOptParams, ZQE_OPTPARAM_DBOPEN, "DRIVERS\\VANDREL", true, ZQE_INVALIDPARAM},
      {&ZqeGetDatabaseOptParams, ZQE_OPTPARAM_DBOPEN, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", true, ZQE_INVALIDPARAM},
      {&ZqeGetDriverOptParams, ZQE_OPTPARAM_DBOPEN, "VANDREL", false, ZQE_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    std::vector<ZqeFieldDesc> descs(40);
    std::vector<BYTE> values(5120);
    // Not zero beforehand, so the check below proves that a refused call clears the count.
    WORD n = 7;
    EXPECT_EQ(c.op(c.kind, c.name, &n, descs.data(), c.lists ? values.data() : nullptr), c.rc)
        << (c.name ? c.name : "(null)") << " kind " << c.kind;
    EXPECT_EQ(n, 0);
  }
  // The count is the one output that cannot be left out, even when no lists are asked for.
  EXPECT_EQ(ZqeGetDriverOptParams(ZQE_OPTPARAM_DBOPEN, "VANDREL", nullptr, nullptr, nullptr), ZQE_INVALIDPARAM);
  // The same count-only form is valid on a running engine, so only the missing ZqeInit can cause
  // the refusal below.
  ZqeExit();
  WORD n = 0;
  EXPECT_EQ(ZqeGetDriverOptParams(ZQE_OPTPARAM_DBOPEN, "VANDREL", &n, nullptr, nullptr), ZQE_NOTINITIALIZED);
  // Started again so that the ZqeExit in TearDown has a running engine to end.
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
}

}  // namespace typelist_test
