// A test desktop with its session and folders of its own for the transfer tests, records
// made for a script, tables made through the engine and text files written and read back.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqetables.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "xfer.h"

// Gives each transfer test its own desktop, scratch folders, session and engine database, and a
// record to hand to the transfer code. SetUp builds these in dependence order, each step using
// what came before, and TearDown closes them again. A test calls Record first and then SetFile and
// SetTable, which write through the t that Record sets. Errors raised meanwhile wait on the
// application's stack until Errors drains it, and Rows and Fields read result tables through the
// shared db handle.
class XferTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from here at once, and the members not yet reached keep their null or
  // zero defaults. GoogleTest still runs TearDown then, which is why it tests db and session
  // before closing them.
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    hostRoot = vrtest::MakeScratchFolder("vrxf", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    priv = vrplat::DosPathOf(hostRoot + "/priv");
    desk->setWorkingDir(work);
    desk->setPrivateDir(priv);
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    OpenErrorStack(app);  // errors stay on the stack until the test reads them
  }
  // The database is closed before the session ends and before its folder is removed. The desktop
  // goes last because APfini still needs its window.
  void TearDown() override {
    BdtFreeStructure(&t);
    LONG entries = 0;
    CloseErrorStackNoShow(app, &entries);
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrtest::RemoveScratchFolder(hostRoot);
    APfini(desk->window());
    desk.reset();
  }

  // A record as the script run time makes it: script flag set, owner and application filled.
  TRANSINFO* Record() {
    // A second call replaces the record, so a pointer from an earlier call must not be used after
    // it.
    BdtFreeStructure(&t);
    EXPECT_EQ(1, BdtInitializeStructure(desk->window(), &t, 1));
    t->OwnerWindow = desk->window();
    t->AppInfo = app;
    return t;
  }
  std::string Dos(const std::string& name) { return work + "\\" + name; }
  std::string Host(const std::string& name) { return hostRoot + "/work/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the code under test opens it.
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    // A missing file reads as an empty string; Exists tells the two apart.
    std::ifstream in(Host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) { return access(Host(name).c_str(), F_OK) == 0; }
  void SetFile(const std::string& name, LONG type) {
    std::snprintf(t->FileName, sizeof t->FileName, "%s", Dos(name).c_str());
    t->FileType = type;
  }
  void SetTable(const std::string& name, LONG type) {
    std::snprintf(t->TableName, sizeof t->TableName, "%s", Dos(name).c_str());
    t->TableType = type;
  }
  // The codes on the error stack, oldest first; the stack is emptied.
  std::vector<DWORD> Errors() {
    std::vector<DWORD> codes;
    if (app)
      for (LONG i = 0; i < app->errorStack.count; ++i) codes.push_back(app->errorStack.entries[i].code);
    ClearErrorStack(app);
    return codes;
  }
  // The records of a table, each field as text ("" for blank), through the engine; a name
  // without a folder is one of the work folder.
  std::vector<std::vector<std::string>> Rows(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    hZqeCur c = 0;
    const std::string full = name.find('\\') == std::string::npos ? Dos(name) : name;
    // A table that cannot be opened gives no rows, just like an empty table.
    if (ZqeOpenTable(db, full.c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c)) return rows;
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    std::vector<ZqeFieldDesc> d(p.fields);
    ZqeGetFieldDescs(c, d.data());
    std::vector<BYTE> rec(p.recBufSize);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      std::vector<std::string> row;
      // The engine numbers fields from 1 while the descriptors are indexed from 0, hence d[f - 1].
      for (WORD f = 1; f <= p.fields; ++f) {
        BYTE value[512] = {};
        WORD blank = 0;
        ZqeGetField(c, f, rec.data(), value, &blank);
        const ZqeFieldDesc& fd = d[f - 1];
        // A field type outside the chain below stays "", the same as a blank. Dates appear as the
        // raw LONG, and %g keeps six digits, so 1234567 becomes 1.23457e+06.
        char text[600] = "";
        if (blank)
          text[0] = 0;
        else if (fd.type == ZQE_FLD_ALPHA)
          std::snprintf(text, sizeof text, "%s", reinterpret_cast<char*>(value));
        else if (fd.type == ZQE_FLD_SHORT || fd.type == ZQE_FLD_LOGICAL)
          std::snprintf(text, sizeof text, "%d", int(*reinterpret_cast<SHORT*>(value)));
        else if (fd.type == ZQE_FLD_LONG || fd.type == ZQE_FLD_DATE)
          std::snprintf(text, sizeof text, "%ld", long(*reinterpret_cast<LONG*>(value)));
        else if (fd.type == ZQE_FLD_NUMBER)
          std::snprintf(text, sizeof text, "%g", *reinterpret_cast<double*>(value));
        row.push_back(text);
      }
      rows.push_back(row);
    }
    ZqeCloseCursor(&c);
    return rows;
  }
  // The name is taken as one in the work folder; unlike Rows, a full path is not accepted here.
  std::vector<ZqeFieldDesc> Fields(const std::string& name) {
    std::vector<ZqeFieldDesc> d;
    hZqeCur c = 0;
    if (ZqeOpenTable(db, Dos(name).c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c)) return d;
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    d.resize(p.fields);
    ZqeGetFieldDescs(c, d.data());
    ZqeCloseCursor(&c);
    return d;
  }

  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  // Null until Record is called; freed by the next Record or by TearDown.
  TRANSINFO* t = nullptr;
  // hostRoot is a host path; work and priv are the DOS forms of its two subfolders.
  std::string hostRoot, work, priv;
};
