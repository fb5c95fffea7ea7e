// Table links over the real engine: a desktop with its session, a working folder with
// tables made for the test, and a test owner that implements the nine callbacks a document
// installs in its links.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "testsupport/zqetables.h"
#include "tblengine.h"
#include "dbfixture.h"

// What the test owner's callbacks saw.
struct OwnerLog {
  int commits = 0;
  int puts = 0;
  int notifies = 0;
  int removeLocate = 0;
  int resynch = 0;
  std::vector<WORD> errors;
  std::vector<WORD> notifyKinds;
};
inline OwnerLog g_owner;

// Slot 1 puts a text into a field of the record buffer through the engine: text fields take
// it as it stands, whole-number fields its decimal value.
inline TableLink* g_putLink = nullptr;
inline int TestPutField(TableLink* link, BYTE* record, WORD field, TLValueRecord* value) {
  g_owner.puts++;
  if (!value || value->kind != TL_VALUE_TEXT || !value->text) return TL_INTERNAL_ERROR;
  const ZqeFieldDesc* d = FMfldDesc(link, field);
  if (!d) return TL_INVALID_FIELD;
  hZqeCur cur = link->cursor;
  if (d->type == ZQE_FLD_ALPHA) return ZqePutField(cur, field, record, value->text);
  LONG n = std::atol(value->text);
  if (d->type == ZQE_FLD_SHORT) {
    SHORT s = SHORT(n);
    return ZqePutField(cur, field, record, &s);
  }
  return ZqePutField(cur, field, record, &n);
}

inline TableLinkCallbacks* TestCallbacks() {
  auto* cb = static_cast<TableLinkCallbacks*>(fastmalloc(sizeof(TableLinkCallbacks)));
  cb->commitCoedit = [](FormMgr*, void*, TableLink*, LONG, LONG) {
    g_owner.commits++;
    return 0;
  };
  cb->putField = &TestPutField;
  cb->notify = [](FormMgr*, TLNotifyRecord* r) -> LONG_PTR {
    g_owner.notifies++;
    g_owner.notifyKinds.push_back(r->kind);
    return 0;
  };
  cb->resynchToPosition = [](FormMgr*, TableLink*, LONG) { return 0; };
  cb->fieldNumber = [](TableLink* l, LONG, LPCSTR name, WORD, WORD, WORD) { return int(FMfieldNumber(l, name, 0)); };
  cb->findFieldObject = [](TableLink*, WORD) -> void* { return nullptr; };
  cb->error = [](FormMgr*, LONG, WORD code, LONG) {
    g_owner.errors.push_back(code);
    return 0;
  };
  cb->removeLocateCursor = [](TableLink*) { g_owner.removeLocate++; };
  cb->resynchDataModel = [](FormMgr*, TableLink*, TableLink*, LONG) {
    g_owner.resynch++;
    return 0;
  };
  return cb;
}

// A stand-in for the document record that owns links in these tests.
inline FormMgr* TestOwner() {
  static char record[16];
  return reinterpret_cast<FormMgr*>(record);
}

inline ZqeFieldDesc Field(const char* name, WORD type, SHORT units = 0) {
  return testsupport::ZqeField(name, type, units);
}

class TblTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    g_owner = OwnerLog{};
    calls = coresvc::tbl::Calls();
    StartOrFail();
    OpenErrorStack(app);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    blocks = fastblocks();
  }
  void TearDown() override {
    coresvc::tbl::Calls() = calls;
    if (db) ZqeCloseDatabase(&db);
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
  std::string Path(const char* name) { return work + "\\" + name; }
  // A table of a key Id (long), Name (text of 20) and Code (text of 2), with the records
  // 1..count named "N<id>", and a second index ByName on Name.
  void Create(const char* name, int count, bool keyed = true, bool byName = false) {
    std::vector<ZqeFieldDesc> fields = {Field("Id", ZQE_FLD_LONG), Field("Name", ZQE_FLD_ALPHA, 20),
                                        Field("Code", ZQE_FLD_ALPHA, 2)};
    std::vector<testsupport::ZqeIndexSpec> indexes;
    if (keyed) indexes.push_back({"", {1}});
    if (keyed && byName) indexes.push_back({"ByName", {2, 1}});
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; i++) rows.push_back({std::to_string(i), "N" + std::to_string(i)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, indexes, rows));
  }
  // The first field's texts of the records a link's cursor shows, from its first record.
  static std::vector<std::string> FirstFieldTexts(TableLink* link) {
    std::vector<std::string> out;
    EXPECT_EQ(ZQE_OK, ZqeSetToBegin(link->cursor));
    std::vector<BYTE> rec(link->cursorProps.recBufSize);
    while (ZqeGetNextRecord(link->cursor, 0, rec.data(), nullptr) == ZQE_OK) {
      char name[32] = {};
      WORD blank = 0;
      ZqeGetField(link->cursor, 1, rec.data(), name, &blank);
      out.push_back(name);
    }
    return out;
  }
  // A table of the given fields with a primary key on its first `keys` fields (none for
  // 0), filled with rows of texts: text fields take them as written, whole-number fields
  // their decimal value, and an empty text leaves a field blank.
  void MakeTable(const char* name, const std::vector<ZqeFieldDesc>& fields, WORD keys,
                 const std::vector<std::vector<std::string>>& rows = {}) {
    std::vector<testsupport::ZqeIndexSpec> indexes;
    if (keys) {
      indexes.push_back({"", {}});
      for (WORD k = 0; k < keys; k++) indexes.back().keys.push_back(WORD(k + 1));
    }
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, indexes, rows));
  }
  TableLink* Link(const char* name) {
    TableLink* l = FMcreateTableLink(session, Path(name).c_str());
    EXPECT_NE(nullptr, l);
    return l;
  }
  // The Id of the link's current record.
  LONG Id(TableLink* l) {
    LONG v = 0;
    WORD blank = 0;
    EXPECT_EQ(ZQE_OK, ZqeGetField(l->cursor, 1, l->recordBuffer, &v, &blank));
    return v;
  }

  coresvc::tbl::TableCalls calls;
  hZqeDb db = 0;
  LONG blocks = 0;
};
