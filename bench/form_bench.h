// The start every benchmark of a running form shares: a scratch folder, the forms engine with its
// classes, an engine session over the folder and a database in it; and the run-mode open of a
// form's data model once its tables are added.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace formbench {

struct Start {
  std::string dir, dos;  // the scratch folder, and its name as the engine sees it
  hZqeDb db = 0;
};

// False (with a message) when a step fails.
inline bool StartForms(const char* name, Start& s) {
  std::string tmpl = std::string("/tmp/") + name + "XXXXXX";
  if (!mkdtemp(tmpl.data())) return false;
  s.dir = tmpl;
  s.dos = vrplat::DosPathOf(s.dir);
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  RegisterFormObjects(nullptr);
  VNMSession* session = nullptr;
  if (VNMinit(&session, nullptr, nullptr, s.dos.c_str(), s.dos.c_str()) || !session) {
    std::fprintf(stderr, "no engine session\n");
    return false;
  }
  AppGetInfo()->session = session;
  return benchzqe::Check(ZqeOpenDatabase(s.dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s.db),
                         "open database");
}

// Creates a table of the standard type with the fields, keyed on its first `keys` fields; false
// (with a message) when the engine refuses it.
inline bool MakeKeyedTable(hZqeDb db, const char* name, std::vector<ZqeFieldDesc> fields, int keys) {
  ZqeIndexDesc ix;
  std::memset(&ix, 0, sizeof ix);
  ix.primary = ix.unique = ix.maintained = 1;
  ix.keyFieldCount = WORD(keys);
  for (int k = 0; k < keys; ++k) ix.keyFields[k] = WORD(k + 1);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, name);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.indexCount = 1;
  b.indexes = &ix;
  return benchzqe::Check(ZqeCreateTable(db, 1, &b), "create");
}

// Opens the data model of a form in run mode: 0, or the error of the open.
inline int OpenInRunMode(UIManager* d) {
  FMcloseAllTables(d);
  FMrecord(d)->runState |= kFMRunMode;
  return FMopenAllTables(d);
}

}  // namespace formbench
