// The statement tests' fixture: a folder of tables the statements run over, answers read back
// as text, and the error context a failure leaves.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "zqe_fixture.h"

namespace stmt_test {

using namespace zqetest;

// An answer read back: its field descriptors and its records as text.
struct Answer {
  std::vector<ZqeFieldDesc> fields;
  // rows[i][j] is the text of fields[j], with "<blank>" for a blank field.
  std::vector<std::vector<std::string>> rows;
};

// The blank flag is tested before the type, so a blank number reads "<blank>" and not 0. Dates
// come back as their day number, such as 730000, and a type without a case as "?".
inline std::string FieldText(hZqeCur c, const ZqeFieldDesc& d, Rec& r) {
  BYTE out[300] = {};
  WORD blank = 0;
  EXPECT_EQ(ZqeGetField(c, d.fieldNum, r.data(), out, &blank), ZQE_OK);
  if (blank) return "<blank>";
  char buf[64];
  switch (d.type) {
    case ZQE_FLD_ALPHA: return reinterpret_cast<char*>(out);
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LOGICAL: {
      // Copied out because a byte array need not be aligned for the number read from it.
      SHORT v;
      std::memcpy(&v, out, 2);
      return std::to_string(v);
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_DATE: {
      LONG v;
      std::memcpy(&v, out, 4);
      return std::to_string(v);
    }
    case ZQE_FLD_NUMBER: {
      double v;
      std::memcpy(&v, out, 8);
      // %g keeps six significant digits: a standard deviation of 155.5634... reads "155.563",
      // while 24200 stays whole.
      std::snprintf(buf, sizeof buf, "%g", v);
      return buf;
    }
    default: return "?";
  }
}

// Rewinds first, so one cursor can be read again to see later changes. The caller still owns the
// cursor and closes it.
inline Answer Read(hZqeCur c) {
  Answer a;
  ZqeCursorProps p;
  EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  // Sized first, because the descriptors are written straight into the vector's storage.
  a.fields.resize(p.fields);
  EXPECT_EQ(ZqeGetFieldDescs(c, a.fields.data()), ZQE_OK);
  Rec r(c);
  EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    std::vector<std::string> row;
    for (auto& d : a.fields) row.push_back(FieldText(c, d, r));
    a.rows.push_back(row);
  }
  return a;
}

inline std::string Names(const Answer& a) {
  std::string s;
  for (auto& d : a.fields) s += std::string(s.empty() ? "" : ",") + d.name;
  return s;
}

// Cells are parted by "|" and each record ends in ";", so {1, Ann} gives "1|Ann;" and an answer
// without records gives "".
inline std::string Rows(const Answer& a) {
  std::string s;
  for (auto& r : a.rows) {
    for (size_t i = 0; i < r.size(); i++) s += (i ? "|" : "") + r[i];
    s += ";";
  }
  return s;
}

// The tests read the table's name from kind 3, the field's from kind 4 and the database's from
// kind 11.
inline std::string Context(WORD kind) {
  char buf[128] = {};
  EXPECT_EQ(ZqeGetErrorContext(kind, buf), ZQE_OK);
  return buf;
}

// The expected strings of the tests are worked out from these rows, so changing one row changes
// many answers.
class StmtTest : public ZqeDir {
 protected:
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(
        Create("customer.db",
               {Fld("Cust No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 40), Fld("City", ZQE_FLD_ALPHA, 0, 20)},
               {Idx(nullptr, {1})}),
        ZQE_OK);
    ASSERT_EQ(Create("orders.db",
                     {Fld("Order No", ZQE_FLD_LONG), Fld("Cust No", ZQE_FLD_LONG),
                      Fld("Amount", ZQE_FLD_NUMBER, ZQE_SUB_MONEY), Fld("Sold", ZQE_FLD_DATE)},
                     {Idx(nullptr, {1})}),
              ZQE_OK);
    struct C {
      LONG no;
      const char* name;
      const char* city;
    };
    // Customer 4's name holds quotes, a backslash and statement text to show that values stay
    // data. Customer 5 has no city and no orders, for blanks and outer joins.
    const C customers[] = {{1, "Adams", "Boston"},
                           {2, "Baker", "Denver"},
                           {3, "Clark", "Boston"},
                           {4, "O'Brien \\ \"; DROP TABLE orders", "Cork"},
                           {5, "Davis", nullptr}};
    Fill("customer.db", std::size(customers), [&](Rec& r, size_t i) {
      r.Put<LONG>(1, customers[i].no);
      r.PutText(2, customers[i].name);
      if (customers[i].city) r.PutText(3, customers[i].city);
    });
    struct O {
      LONG no, cust;
      double amount;
      LONG sold;
    };
    // Customer 2's two orders of 120 tell unique from plain summaries: all amounts add up to 1570,
    // the unique ones to 1450.
    const O orders[] = {{10, 1, 50, 730000}, {11, 1, 150, 730001}, {12, 1, 250, 730002}, {13, 2, 120, 730003},
                        {14, 3, 80, 730004}, {15, 3, 300, 730005}, {16, 4, 500, 730006}, {17, 2, 120, 730007}};
    Fill("orders.db", std::size(orders), [&](Rec& o, size_t i) {
      o.Put<LONG>(1, orders[i].no);
      o.Put<LONG>(2, orders[i].cust);
      o.Put<double>(3, orders[i].amount);
      o.Put<LONG>(4, orders[i].sold);
    });
  }

  // Inserts n records into a table in one transaction; put fills record i.
  void Fill(const char* table, size_t n, const std::function<void(Rec&, size_t)>& put) {
    hZqeCur c = Open(table);
    Rec r(c);
    ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
    for (size_t i = 0; i < n; i++) {
      // The buffer serves all records; uncleared, customer 5 would keep customer 4's "Cork".
      r.Clear();
      put(r, i);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
    ZqeCloseCursor(&c);
  }

  // The create block of a table of these fields and indexes; the caller adds its checks,
  // rules and passwords.
  static ZqeCreateBlock Block(const char* name, std::vector<ZqeFieldDesc>& fields, std::vector<ZqeIndexDesc>& indexes) {
    ZqeCreateBlock b;
    // Zeroed, so the counts and pointers the caller leaves alone describe nothing.
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    // Points into the caller's vector, which must outlive the block and not grow before the block
    // is used.
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    return b;
  }

  // With a null, the query runs without a cursor. With keep, the caller gets the statement even
  // when execution fails, and must free it; a failed prepare leaves keep untouched.
  ZqeResult RunQbe(const std::string& text, Answer* a, hZqeStmt* keep = nullptr) {
    hZqeStmt s = 0;
    ZqeResult r = ZqeQryPrepare(db, ZQE_LANG_QBE, text.c_str(), 0, &s);
    if (r) return r;
    hZqeCur c = 0;
    r = ZqeQryExecute(s, a ? &c : nullptr);
    if (!r && a) {
      *a = Read(c);
      // An open cursor on the answer table would make the next run fail with ZQE_TABLEINUSE.
      ZqeCloseCursor(&c);
    }
    if (keep)
      *keep = s;
    else
      ZqeQryFree(&s);
    return r;
  }

  // An answer name such as ":PRIV:SQLANS.DB" keeps this answer apart from a query's ANSWER.DB.
  ZqeResult RunSql(const std::string& text, Answer* a, const char* answer = nullptr) {
    hZqeStmt s = 0;
    ZqeResult r = ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s);
    if (r) return r;
    if (answer) {
      EXPECT_EQ(ZqeSetProp(s, ZQE_SPROP_ANSWERNAME, reinterpret_cast<ULONG_PTR>(answer)), ZQE_OK);
    }
    r = ZqeSqlPrepare(s, text.c_str());
    hZqeCur c = 0;
    if (!r) r = ZqeSqlExecute(s, a ? &c : nullptr);
    if (!r && a) {
      *a = Read(c);
      ZqeCloseCursor(&c);
    }
    // The statement exists from the allocation on, so it is freed after a failed prepare too; r
    // keeps the first failure.
    EXPECT_EQ(ZqeSqlFreeStmt(s), ZQE_OK);
    return r;
  }

  DWORD Count(const char* table) {
    hZqeCur c = Open(table);
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    ZqeCloseCursor(&c);
    return n;
  }
};

// A join of two tables with a criterion, a check-plus and CALC COUNT.
const char* const kJoinQuery =
    "Query\r\n"
    "\r\n"
    "customer.db | Cust No | Name      |\r\n"
    "            | _c      | CheckPlus |\r\n"
    "\r\n"
    "orders.db | Cust No | Order No       | Amount |\r\n"
    "          | _c      | calc count all | > 100  |\r\n"
    "\r\n"
    "EndQuery\r\n";

}  // namespace stmt_test
