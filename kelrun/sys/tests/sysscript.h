// What the system services' script tests share: a module compiled from source and run in the
// database objects' world (a desktop with its session over a working folder of its own), with
// its procedures that take a String and answer a String or a LongInt.
#pragma once
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "dbscript.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

namespace kelsystest {

using keldbtest::DbObjectTest;

struct Script : keldbtest::DbScript {
  using DbScript::DbScript;
  // The compiler keeps procedure names in upper case.
  static std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  long run(const std::string& name, const char* arg, DWORD* failure = nullptr) {
    return DbScript::run(upper(name), arg, failure);
  }
  // Runs a procedure that takes a String and answers a String; "<failed n>" when it failed
  // with the newest code n.
  std::string text(const std::string& name, const char* arg = "") {
    std::uint32_t result = 0, in = 0;
    kelDatum* r = module->scratch(kelClassString, &result);
    kelDatum* a = module->scratch(kelClassString, &in);
    kelAssignString(a, arg);
    const DWORD rc = module->call(upper(name), {in, result});
    if (rc) {
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
      return "<failed " + std::to_string(code) + ">";
    }
    return kelIsAssigned(r) ? kelTextOf(r) : "<unassigned>";
  }
};

// Scripts whose message boxes and dialogs the test answers: no rules and no logged boxes at the
// start, none left behind.
class DialogScriptTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override {
    vrplat::headless::ClearMessageBoxRules();
    vrplat::uidriver::ClearDialogRules();
    DbObjectTest::TearDown();
  }
};

inline std::string NewestText() {
  LPSTR text = nullptr;
  GetErrorStack(AppGetInfo(), 0, nullptr, nullptr, &text, nullptr);
  return text ? text : "";
}

}  // namespace kelsystest

namespace kelsystest {

// A table of the standard database as text: "Name A64, Size N, ..." with the primary key's
// field numbers after "key", and each record's fields joined by ";" (memos as their text).
struct TableText {
  std::string schema;
  std::vector<std::string> rows;
};
inline TableText ReadTable(hZqeDb db, const char* name) {
  TableText out;
  hZqeCur c = 0;
  if (ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) {
    out.schema = "<no table>";
    return out;
  }
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<ZqeFieldDesc> f(p.fields);
  ZqeGetFieldDescs(c, f.data());
  for (const ZqeFieldDesc& d : f) {
    if (!out.schema.empty()) out.schema += ", ";
    out.schema += d.name;
    switch (d.type) {
      case ZQE_FLD_ALPHA: out.schema += " A" + std::to_string(d.units1); break;
      case ZQE_FLD_NUMBER: out.schema += " N"; break;
      case ZQE_FLD_LOGICAL: out.schema += " L"; break;
      case ZQE_FLD_SHORT: out.schema += " S"; break;
      case ZQE_FLD_LONG: out.schema += " I"; break;
      case ZQE_FLD_BLOB: out.schema += " M" + std::to_string(d.units1); break;
      default: out.schema += " ?" + std::to_string(d.type); break;
    }
  }
  ZqeIndexDesc ix;
  if (ZqeGetIndexDesc(c, 1, &ix) == ZQE_OK && ix.primary) {
    out.schema += " key";
    for (int i = 0; i < ix.keyFieldCount; ++i) out.schema += " " + std::to_string(ix.keyFields[i]);
  }
  std::vector<BYTE> rec(p.recBufSize);
  ZqeSetToBegin(c);
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    std::string row;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i) row += ";";
      const WORD n = WORD(i + 1);
      WORD blank = 0;
      if (f[i].type == ZQE_FLD_BLOB) {
        DWORD size = 0, got = 0;
        if (ZqeOpenBlob(c, rec.data(), n, ZQE_BLOB_READONLY) == ZQE_OK &&
            ZqeGetBlobSize(c, rec.data(), n, &size) == ZQE_OK && size) {
          std::string text(size, '\0');
          ZqeGetBlob(c, rec.data(), n, 0, size, text.data(), &got);
          row += text.substr(0, got);
        }
        ZqeFreeBlob(c, rec.data(), n);
        continue;
      }
      std::vector<char> buf(std::size_t(f[i].length) + 8, '\0');
      ZqeGetField(c, n, rec.data(), buf.data(), &blank);
      if (blank) continue;
      switch (f[i].type) {
        case ZQE_FLD_ALPHA: row += buf.data(); break;
        case ZQE_FLD_NUMBER: {
          double v = 0;
          std::memcpy(&v, buf.data(), sizeof v);
          char t[40];
          std::snprintf(t, sizeof t, "%g", v);
          row += t;
          break;
        }
        case ZQE_FLD_LOGICAL: {
          SHORT v = 0;
          std::memcpy(&v, buf.data(), sizeof v);
          row += v ? "True" : "False";
          break;
        }
        case ZQE_FLD_SHORT: {
          SHORT v = 0;
          std::memcpy(&v, buf.data(), sizeof v);
          row += std::to_string(v);
          break;
        }
        case ZQE_FLD_LONG: {
          std::int32_t v = 0;
          std::memcpy(&v, buf.data(), sizeof v);
          row += std::to_string(v);
          break;
        }
        default: row += "?"; break;
      }
    }
    out.rows.push_back(row);
  }
  ZqeCloseCursor(&c);
  return out;
}

}  // namespace kelsystest
