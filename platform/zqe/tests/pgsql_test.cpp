// The server driver against a private PostgreSQL server started for the run: the driver's
// description and parameters, the login (a wrong password answers the password code and
// names the host, never the password), the table list, tables made, filled, walked, changed
// and emptied through cursors as psql then sees them, the field types both ways, another
// user's change found at post, and a connection lost under an open cursor.
#include <algorithm>
#include <set>
#include <tuple>

#include "pgsql_fixture.h"
#include "testsupport/child.h"
#include "testsupport/hostfiles.h"
#include "testsupport/pgserver.h"
#include "pgsql.h"
#include "param_slots.h"
#include "zqe_fixture.h"

namespace pgsql_test {

TEST_F(PgDriver, DriverDescriptionAsksForLoginAndListsItsParameters) {
  ZqeDriverDesc d;
  ASSERT_EQ(ZqeGetDriverDesc("PGSQL", &d), ZQE_OK);
  EXPECT_STREQ(d.type, "PGSQL");
  EXPECT_EQ(d.login, 1);
  EXPECT_EQ(d.category, 1);
  EXPECT_EQ(ZqeLoadDriver("PGSQL"), ZQE_OK);
  WORD count = 0;
  std::vector<ZqeFieldDesc> descs(40);
  std::vector<BYTE> values(40 * 128);
  ASSERT_EQ(ZqeGetDriverOptParams(ZQE_OPTPARAM_DBOPEN, "PGSQL", &count, descs.data(), values.data()), ZQE_OK);
  std::string names;
  std::string ssl;
  for (WORD i = 0; i < count; i++) {
    names += std::string(descs[i].name) + ";";
    if (std::string(descs[i].name) == "SSL MODE") ssl = reinterpret_cast<const char*>(values.data() + descs[i].offset);
  }
  EXPECT_EQ(names, "SERVER NAME;PORT;DATABASE NAME;USER NAME;SSL MODE;OPEN MODE;SCHEMA;LANGDRIVER;SQLQRYMODE;");
  EXPECT_EQ(ssl, "prefer");
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenDriverList(&list), ZQE_OK);
  DWORD n = 0;
  EXPECT_EQ(ZqeGetRecordCount(list, &n), ZQE_OK);
  EXPECT_EQ(n, 2u);
  ZqeCloseCursor(&list);
}

TEST_F(PgDriver, LoginFailuresNameTheHostAndNeverThePassword) {
  hZqeDb other = 0;
  EXPECT_EQ(Open("wrong-password-42", &other), ZQE_INVALIDPASSWORD);
  std::string ctx = Context();
  EXPECT_NE(ctx.find(gServer->socketDir), std::string::npos) << ctx;
  EXPECT_NE(ctx.find("password"), std::string::npos) << ctx;
  EXPECT_EQ(ctx.find("wrong-password-42"), std::string::npos) << ctx;
  EXPECT_EQ(other, 0u);
  // No server at the port: the open fails, naming the host.
  Params p;
  p.Add("SERVER NAME", "127.0.0.1");
  p.Add("PORT", std::to_string(pgtest::FreePort()));
  p.Add("USER NAME", gServer->user);
  EXPECT_EQ(ZqeOpenDatabase("SRV", "PGSQL", 0, 0, "x", WORD(p.descs.size()), p.descs.data(), p.block.data(), &other),
            ZQE_OPENFAILED);
  EXPECT_EQ(Context().rfind("127.0.0.1: ", 0), 0u) << Context();
  // The right password opens a second connection.
  ASSERT_EQ(Open(gServer->password, &other), ZQE_OK);
  EXPECT_EQ(ZqeCloseDatabase(&other), ZQE_OK);
}

TEST_F(PgDriver, TablesMadeFilledChangedAndEmptiedAsTheServerSeesThem) {
  ASSERT_EQ(Create(":SRV:stock", {Fld("Item", ZQE_FLD_ALPHA, 0, 20), Fld("Qty", ZQE_FLD_LONG),
                                  Fld("Price", ZQE_FLD_NUMBER, ZQE_SUB_MONEY)}),
            ZQE_OK)
      << Context();
  hZqeCur c = OpenTable(":SRV:stock");
  Rec r(c);
  for (int i = 1; i <= 1000; i++) {
    r.Clear();
    r.PutText(1, ("item " + std::to_string(i)).c_str());
    r.Put<LONG>(2, i);
    r.Put<double>(3, i * 1.25);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << i << " " << Context();
  }
  DWORD count = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
  EXPECT_EQ(count, 1000u);
  // A walk over every record, in pages from the server.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  long sum = 0;
  int n = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    sum += r.Get<LONG>(2);
    n++;
    if (r.Get<LONG>(2) == 500) {
      r.Put<LONG>(2, 5000);
      r.PutText(1, "changed");
      ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
    }
  }
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(sum, 500500);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "item 1");
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"Qty\") FROM stock"), "999|504999");
  EXPECT_EQ(gServer->Query("SELECT \"Item\", \"Price\"::numeric FROM stock WHERE \"Qty\" = 5000"), "changed|625.00");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM stock WHERE \"Item\" = 'item 1'"), "0");
  // The table list shows it; an open table is not made again.
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenTableList(db, 0, 0, "ST*", &list), ZQE_OK);
  ZqeTableListRec rec;
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr), ZQE_OK);
  EXPECT_STREQ(rec.name, "stock");
  EXPECT_STREQ(rec.type, "PGSQL");
  EXPECT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr), ZQE_EOF);
  ZqeCloseCursor(&list);
  EXPECT_EQ(Create("stock", {Fld("X", ZQE_FLD_LONG)}), ZQE_TABLEINUSE);
  ZqeCloseCursor(&c);
  EXPECT_EQ(ZqeDeleteTable(db, "stock", nullptr), ZQE_OK);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_tables WHERE tablename = 'stock'"), "0");
}

TEST_F(PgDriver, FieldTypesGoToTheServerAndBack) {
  ASSERT_EQ(Create("types", {Fld("A", ZQE_FLD_ALPHA, 0, 10), Fld("S", ZQE_FLD_SHORT), Fld("L", ZQE_FLD_LONG),
                             Fld("N", ZQE_FLD_NUMBER), Fld("D", ZQE_FLD_DATE), Fld("T", ZQE_FLD_TIME),
                             Fld("TS", ZQE_FLD_TIMESTAMP), Fld("B", ZQE_FLD_LOGICAL),
                             Fld("M", ZQE_FLD_BLOB, ZQE_SUB_MEMO), Fld("G", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC),
                             Fld("C", ZQE_FLD_BCD, 0, 12, 2), Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC)}),
            ZQE_OK)
      << Context();
  // What the server made of each type.
  EXPECT_EQ(gServer->Query("SELECT string_agg(format_type(atttypid, atttypmod), ',' ORDER BY attnum) FROM "
                           "pg_attribute WHERE attrelid = 'types'::regclass AND attnum > 0"),
            "bigint,character varying(10),smallint,integer,double precision,date,time(3) without time zone,"
            "timestamp(3) without time zone,boolean,text,bytea,numeric(12,2),integer");
  hZqeCur c = OpenTable("types");
  std::vector<ZqeFieldDesc> descs(12);
  ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
  const WORD types[] = {ZQE_FLD_ALPHA, ZQE_FLD_SHORT,   ZQE_FLD_LONG, ZQE_FLD_NUMBER, ZQE_FLD_DATE, ZQE_FLD_TIME,
                        ZQE_FLD_TIMESTAMP, ZQE_FLD_LOGICAL, ZQE_FLD_BLOB, ZQE_FLD_BLOB, ZQE_FLD_BCD, ZQE_FLD_LONG};
  const WORD subs[] = {0, 0, 0, 0, 0, 0, 0, 0, ZQE_SUB_MEMO, ZQE_SUB_GRAPHIC, 0, ZQE_SUB_AUTOINC};
  for (size_t i = 0; i < 12; i++) {
    EXPECT_EQ(descs[i].type, types[i]) << descs[i].name;
    EXPECT_EQ(descs[i].subType, subs[i]) << descs[i].name;
  }
  Rec r(c);
  LONG day = 0, ms = 0;
  ZqeDateEncode(2, 29, 2024, &day);
  ZqeTimeEncode(13, 45, 30500, &ms);
  r.PutText(1, "h\xe9llo");  // a letter of the code page, stored as UTF-8 on the server
  r.Put<SHORT>(2, -12);
  r.Put<LONG>(3, 2000000000);
  r.Put<double>(4, 0.1);
  r.Put<LONG>(5, day);
  r.Put<LONG>(6, ms);
  r.Put<double>(7, double(day) * 86400000.0 + ms);
  r.Put<SHORT>(8, 1);
  r.Put<LONG>(12, 7);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT \"A\", \"D\", \"T\", \"TS\", \"B\" FROM types"),
            "h\xc3\xa9llo|2024-02-29|13:45:30.5|2024-02-29 13:45:30.5|t");
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  Rec back(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, back.data(), nullptr), ZQE_OK) << Context();
  EXPECT_EQ(back.Text(1), "h\xe9llo");
  EXPECT_EQ(back.Get<SHORT>(2), -12);
  EXPECT_EQ(back.Get<LONG>(3), 2000000000);
  EXPECT_EQ(back.Get<double>(4), 0.1);
  EXPECT_EQ(back.Get<LONG>(5), day);
  EXPECT_EQ(back.Get<LONG>(6), ms);
  EXPECT_EQ(back.Get<double>(7), double(day) * 86400000.0 + ms);
  EXPECT_EQ(back.Get<SHORT>(8), 1);
  EXPECT_TRUE(back.IsBlank(9));
  EXPECT_EQ(back.Get<LONG>(12), 7);
  ZqeCloseCursor(&c);
}

// BLOB kinds and the record's own bytes: made on the server as psql expects them, written,
// and read back with their type and size, byte for byte (NULs and high bytes included).
TEST_F(PgDriver, BlobKindsAndBytesGoToTheServerAndBackByteForByte) {
  struct Case {
    const char* name;
    WORD type, sub;
    SHORT size;
    const char* serverType;  // as psql shows it, with the column's comment
    std::string value;
    bool blob;
  };
  std::string bin("\x00\x01\xff\x80 bin\x00", 9), ole("\xd0\xcf\x11\xe0\x00\x00ole", 9);
  std::string gif("GIF89a\x00\x10\x00\xfe", 10), bytes8("\x00\xff\x7f\x01\x02\x03\x00\x09", 8);
  std::string var(300, '\0');
  for (size_t i = 0; i < var.size(); i++) var[i] = char((i * 37) & 0xff);
  const std::vector<Case> cases = {
      {"FM", ZQE_FLD_BLOB, ZQE_SUB_FMTMEMO, 0, "text zqe:fmtmemo", "{\\rtf1 Gr\xfc\xdf" "e \\b bold\\b0}", true},
      {"BI", ZQE_FLD_BLOB, ZQE_SUB_BINARY, 0, "bytea ", bin, true},
      {"OL", ZQE_FLD_BLOB, ZQE_SUB_OLE, 0, "bytea zqe:ole", ole, true},
      {"GR", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC, 0, "bytea zqe:graphic", gif, true},
      {"BY", ZQE_FLD_BYTES, 0, 8, "bytea zqe:bytes:8", bytes8, false},
      {"VB", ZQE_FLD_VARBYTES, 0, 400, "bytea zqe:varbytes:400", var, false},
  };
  std::vector<ZqeFieldDesc> fields;
  for (const Case& k : cases) fields.push_back(Fld(k.name, k.type, k.sub, k.size));
  fields.push_back(Fld("K", ZQE_FLD_LONG));
  ASSERT_EQ(Create("kinds", fields), ZQE_OK) << Context();
  std::string seen;
  for (const Case& k : cases) seen += std::string(k.serverType) + ";";
  EXPECT_EQ(gServer->Query("SELECT string_agg(format_type(atttypid, atttypmod) || ' ' || "
                           "coalesce(col_description(attrelid, attnum), ''), ';' ORDER BY attnum) || ';' FROM "
                           "pg_attribute WHERE attrelid = 'kinds'::regclass AND attnum > 1 AND attnum < 8"),
            seen);

  // The record's bytes as ZqePutField takes them: fixed bytes as they are, varbytes after
  // their length.
  auto inRecord = [](const Case& k) {
    if (k.type != ZQE_FLD_VARBYTES) return k.value;
    WORD len = WORD(k.value.size());
    return std::string(reinterpret_cast<const char*>(&len), 2) + k.value;
  };
  hZqeCur c = OpenTable("kinds");
  Rec r(c);
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& k = cases[i];
    WORD f = WORD(i + 1);
    if (k.blob) {
      ASSERT_EQ(ZqeOpenBlob(c, r.data(), f, ZQE_BLOB_READWRITE), ZQE_OK) << k.name;
      ASSERT_EQ(ZqePutBlob(c, r.data(), f, 0, DWORD(k.value.size()), k.value.data()), ZQE_OK) << k.name;
    } else {
      ASSERT_EQ(ZqePutField(c, f, r.data(), inRecord(k).data()), ZQE_OK) << k.name;
    }
  }
  r.Put<LONG>(7, 1);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  ASSERT_EQ(ZqeFreeBlob(c, r.data(), 0), ZQE_OK);
  // A varbytes value longer than its size is refused, and the record keeps the one it had.
  {
    std::string tooLong(2 + 401, 'x');
    WORD len = 401;
    std::memcpy(tooLong.data(), &len, 2);
    EXPECT_EQ(ZqePutField(c, 6, r.data(), tooLong.data()), ZQE_INVALIDPARAM);
  }
  ZqeCloseCursor(&c);

  // psql sees the same bytes (the formatted memo as UTF-8 text).
  EXPECT_EQ(gServer->Query("SELECT \"FM\", encode(\"BI\", 'hex'), encode(\"OL\", 'hex'), encode(\"GR\", 'hex'), "
                           "encode(\"BY\", 'hex'), md5(\"VB\") = md5(decode('" + [&] {
                             std::string h;
                             for (unsigned char b : var) {
                               char x[3];
                               std::snprintf(x, sizeof x, "%02x", b);
                               h += x;
                             }
                             return h;
                           }() + "', 'hex')) FROM kinds"),
            "{\\rtf1 Gr\xc3\xbc\xc3\x9f" "e \\b bold\\b0}|0001ff802062696e00|d0cf11e000006f6c65|"
            "474946383961001000fe|00ff7f0102030009|t");

  // Read back through a new cursor: the engine's types and sizes, and every byte.
  c = OpenTable("kinds");
  std::vector<ZqeFieldDesc> descs(cases.size() + 1);
  ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
  Rec back(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, back.data(), nullptr), ZQE_OK) << Context();
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& k = cases[i];
    WORD f = WORD(i + 1);
    EXPECT_EQ(descs[i].type, k.type) << k.name;
    EXPECT_EQ(descs[i].subType, k.sub) << k.name;
    EXPECT_EQ(descs[i].units1, k.size) << k.name;
    std::string got;
    if (k.blob) {
      ASSERT_EQ(ZqeOpenBlob(c, back.data(), f, ZQE_BLOB_READONLY), ZQE_OK) << k.name;
      DWORD size = 0, read = 0;
      ASSERT_EQ(ZqeGetBlobSize(c, back.data(), f, &size), ZQE_OK) << k.name;
      got.assign(size, '?');
      ASSERT_EQ(ZqeGetBlob(c, back.data(), f, 0, size, got.data(), &read), ZQE_OK) << k.name;
      got.resize(read);
      ASSERT_EQ(ZqeFreeBlob(c, back.data(), f), ZQE_OK);
    } else {
      std::string out(descs[i].length, '?');
      WORD blank = 9;
      ASSERT_EQ(ZqeGetField(c, f, back.data(), out.data(), &blank), ZQE_OK) << k.name;
      EXPECT_EQ(blank, 0) << k.name;
      got = out.substr(0, inRecord(k).size());
    }
    EXPECT_EQ(got, k.blob ? k.value : inRecord(k)) << k.name;
  }
  // A change of the bytes is written back.
  std::string changed("\x01\x00\x00\x00\x00\x00\x00\xee", 8);
  ASSERT_EQ(ZqePutField(c, 5, back.data(), changed.data()), ZQE_OK);
  ASSERT_EQ(ZqeModifyRecord(c, back.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT encode(\"BY\", 'hex') FROM kinds"), "01000000000000ee");
  ZqeCloseCursor(&c);

  // The server refuses bytes longer than the field from psql too; a table whose check is
  // gone gives an error for such a value at the read, which neither cuts it nor loses it.
  EXPECT_NE(gServer->Query("UPDATE kinds SET \"BY\" = '\\x000102030405060708'::bytea").find("(failed)"),
            std::string::npos);
  ASSERT_EQ(gServer->Query("DO $$ DECLARE k text; BEGIN FOR k IN SELECT conname FROM pg_constraint WHERE "
                           "conrelid = 'kinds'::regclass AND contype = 'c' LOOP EXECUTE 'ALTER TABLE kinds DROP "
                           "CONSTRAINT ' || quote_ident(k); END LOOP; END $$; UPDATE kinds SET \"BY\" = "
                           "'\\x000102030405060708'::bytea; SELECT 'ok'"),
            "ok");
  c = OpenTable("kinds");
  Rec longer(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ZqeResult tooLong = ZqeGetNextRecord(c, 0, longer.data(), nullptr);
  EXPECT_EQ(tooLong, ZQE_INVALIDPARAM);
  EXPECT_NE(Context().find("field BY holds 9 bytes"), std::string::npos) << Context();
  ZqeCloseCursor(&c);
  EXPECT_EQ(gServer->Query("SELECT encode(\"BY\", 'hex') FROM kinds"), "000102030405060708");

  // Sizes the engine has no bytes of are refused at the create.
  EXPECT_EQ(Create("badbytes", {Fld("B", ZQE_FLD_BYTES, 0, 0)}), ZQE_BADFIELDTYPE);
  EXPECT_EQ(Create("badbytes", {Fld("B", ZQE_FLD_BYTES, 0, 256)}), ZQE_BADFIELDTYPE);
  EXPECT_EQ(Create("badbytes", {Fld("B", ZQE_FLD_VARBYTES, 0, 4097)}), ZQE_BADFIELDTYPE);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_tables WHERE tablename = 'badbytes'"), "0");
}

// Bytes as keys: walks in the index's order over more than a page of rows, the order the
// bytes have (0x00 before 0xff), and a varbytes index going down.
TEST_F(PgDriver, BytesFieldsAreKeysWalkedInTheirOrder) {
  ASSERT_EQ(Create("bykey", {Fld("K", ZQE_FLD_BYTES, 0, 2), Fld("V", ZQE_FLD_VARBYTES, 0, 3)},
                   {Idx(nullptr, {1}), Idx("VDown", {2}, false, false, true)}),
            ZQE_OK)
      << Context();
  hZqeCur c = OpenTable("bykey");
  Rec r(c);
  const int rows = 2100;  // more than one page of the server
  for (int i = 0; i < rows; i++) {
    int n = (i * 7919) % rows;  // every number once, out of order
    BYTE k[2] = {BYTE(n >> 8), BYTE(n & 0xff)};
    BYTE v[5] = {BYTE(n % 3 + 1), 0, BYTE(n & 1 ? 0xff : 0x00), BYTE(n % 7), 0};
    r.Clear();
    ASSERT_EQ(ZqePutField(c, 1, r.data(), k), ZQE_OK);
    ASSERT_EQ(ZqePutField(c, 2, r.data(), v), ZQE_OK);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << i << " " << Context();
  }
  BYTE dup[2] = {0, 5};
  ASSERT_EQ(ZqePutField(c, 1, r.data(), dup), ZQE_OK);
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL);
  auto walk = [&](int field, size_t width) {
    std::vector<std::string> seen;
    EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
      BYTE out[8] = {};
      EXPECT_EQ(ZqeGetField(c, WORD(field), r.data(), out, nullptr), ZQE_OK);
      seen.emplace_back(reinterpret_cast<const char*>(out), width);
    }
    return seen;
  };
  std::vector<std::string> keys = walk(1, 2);
  ASSERT_EQ(keys.size(), size_t(rows));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  ASSERT_EQ(ZqeSwitchToIndex(c, "VDown", nullptr, 0, 0), ZQE_OK) << Context();
  std::vector<std::string> values = walk(2, 5);  // length and bytes
  ASSERT_EQ(values.size(), size_t(rows));
  std::vector<std::string> bytes;
  for (auto& v : values) bytes.push_back(v.substr(2, size_t(BYTE(v[0]))));
  EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend())) << "the bytes go down";
  EXPECT_EQ(bytes.front(), std::string("\xff\x06\x00", 3));
  ZqeCloseCursor(&c);
}

TEST_F(PgDriver, ServerTablesOfOtherMakersOpenAndUnknownTypesShowTheirText) {
  ASSERT_TRUE(gServer->Query("CREATE TABLE made_outside (id integer PRIMARY KEY, spot point, born timestamptz, "
                             "big bigint, n numeric); INSERT INTO made_outside VALUES (3, '(1,2)', "
                             "'2020-01-02 03:04:05+00', 9007199254740993, 1.5); SELECT 'ok'") == "ok");
  hZqeCur c = OpenTable("made_outside");
  std::vector<ZqeFieldDesc> descs(5);
  ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
  EXPECT_EQ(descs[0].type, ZQE_FLD_LONG);
  EXPECT_EQ(descs[1].type, ZQE_FLD_ALPHA);  // no mapping: its text form
  EXPECT_EQ(descs[2].type, ZQE_FLD_TIMESTAMP);
  EXPECT_EQ(descs[3].type, ZQE_FLD_BCD);  // a 64-bit integer: its exact digits
  EXPECT_EQ(descs[4].type, ZQE_FLD_NUMBER);
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK) << Context();
  EXPECT_EQ(r.Get<LONG>(1), 3);
  EXPECT_EQ(r.Text(2), "(1,2)");
  EXPECT_EQ(r.Get<double>(5), 1.5);
  // The key column is the row's identity: a change is written back and found again.
  r.Put<double>(5, 2.5);
  r.PutText(2, "(9,9)");  // the text of a type without a mapping is not written back
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT spot, n FROM made_outside"), "(1,2)|2.5");
  ZqeCloseCursor(&c);
}

// 64-bit integers are the engine's exact decimals: every value of the server's type reads
// back digit for digit, an edit of another field leaves them (and a number the engine holds
// only roughly) as the server has them, and they are written exactly, the server refusing a
// value out of its range with nothing changed.
TEST_F(PgDriver, BigintsAreHeldExactlyAndSurviveAnEditOfAnotherField) {
  ASSERT_EQ(gServer->Query("CREATE TABLE big_values (id integer PRIMARY KEY, big bigint, note varchar(10), "
                           "n numeric); INSERT INTO big_values VALUES (1, 9223372036854775807, 'top', "
                           "12345678901234567.891), (2, -9223372036854775808, 'bottom', 0.1), "
                           "(3, 9007199254740993, 'odd', 1), (4, NULL, 'none', NULL); SELECT 'ok'"),
            "ok");
  hZqeCur c = OpenTable("big_values");
  std::vector<ZqeFieldDesc> descs(4);
  ASSERT_EQ(ZqeGetFieldDescs(c, descs.data()), ZQE_OK);
  EXPECT_EQ(descs[1].type, ZQE_FLD_BCD);
  EXPECT_EQ(descs[1].units1, 19);
  EXPECT_EQ(descs[1].units2, 0);
  const char* const kBig[] = {"9223372036854775807", "-9223372036854775808", "9007199254740993", ""};
  Rec r(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  for (int row = 0; row < 4; row++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK) << Context();
    WORD blank = 0;
    ZqeBcd b = r.Get<ZqeBcd>(2, &blank);
    EXPECT_EQ(blank ? std::string() : BcdText(b), kBig[row]) << row;
    r.PutText(3, "edited");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << row << " " << Context();
  }
  EXPECT_EQ(gServer->Query("SELECT string_agg(concat_ws(':', id, big, note, n), ',' ORDER BY id) FROM big_values"),
            "1:9223372036854775807:edited:12345678901234567.891,2:-9223372036854775808:edited:0.1,"
            "3:9007199254740993:edited:1,4:edited");

  // Written exactly, both ends of the range included; one past it is the server's to refuse.
  // A double goes to a numeric column as the shortest decimal that reads back as it.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put(2, WholeBcd("9007199254740995"));
  r.Put<double>(4, 12345678901234566.0);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put(2, WholeBcd("9999999999999999999"));
  r.PutText(3, "refused");
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_INVALIDPARAM);
  EXPECT_NE(Context().find("out of range"), std::string::npos) << Context();
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put(2, WholeBcd("-9223372036854775808"));
  r.Put<double>(4, 0.1);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  r.Clear();
  r.Put<LONG>(1, 5);
  r.Put(2, WholeBcd("9223372036854775807"));
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT string_agg(concat_ws(':', id, big, note, n), ',' ORDER BY id) FROM big_values"),
            "1:9007199254740995:edited:12345678901234566,2:-9223372036854775808:edited:0.1,"
            "3:9007199254740993:edited:1,4:-9223372036854775808:edited:0.1,5:9223372036854775807");
  ZqeCloseCursor(&c);
}

// An index on a 64-bit integer walks, seeks and ranges in the numbers' order, negative
// numbers and those past a double's exact range among them, in more than one page.
TEST_F(PgDriver, ABigintIndexIsWalkedAndSoughtInTheNumbersOrder) {
  ASSERT_EQ(gServer->Query("CREATE TABLE big_keys (id integer PRIMARY KEY, code bigint, note varchar(24)); "
                           "CREATE INDEX big_keys_code ON big_keys (code); INSERT INTO big_keys SELECT row_number() "
                           "OVER (), k, 'n' || k FROM unnest(ARRAY[10, -5, 3, 9007199254740993, 9007199254740992, "
                           "-9223372036854775808, 9223372036854775807, 100]::bigint[]) k; INSERT INTO big_keys "
                           "SELECT 100 + i, 1000 + i, 'filler' FROM generate_series(1, 2500) i; SELECT 'ok'"),
            "ok");
  std::vector<std::string> sorted = {"-9223372036854775808", "-5", "3", "10", "100"};
  for (int i = 1; i <= 2500; i++) sorted.push_back(std::to_string(1000 + i));
  for (const char* k : {"9007199254740992", "9007199254740993", "9223372036854775807"}) sorted.push_back(k);
  hZqeCur c = OpenTable("big_keys");
  ASSERT_EQ(ZqeSwitchToIndex(c, "big_keys_code", nullptr, 0, 0), ZQE_OK) << Context();
  Rec r(c);
  auto walk = [&] {
    std::vector<std::string> out;
    EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) out.push_back(BcdText(r.Get<ZqeBcd>(2)));
    return out;
  };
  unsigned long long before = zqe::ServerRowsRead();
  EXPECT_EQ(walk(), sorted);
  EXPECT_LE(zqe::ServerRowsRead() - before, sorted.size());  // in the server's order, each row once
  Rec key(c);
  key.Put(2, WholeBcd("9007199254740993"));
  before = zqe::ServerRowsRead();
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK) << Context();
  EXPECT_LE(zqe::ServerRowsRead() - before, 2000u);  // the server finds it from the key
  EXPECT_EQ(r.Text(3), "n9007199254740993");
  r.PutText(3, "sought");
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT note FROM big_keys WHERE code = 9007199254740993"), "sought");
  Rec low(c), high(c);
  low.Put(2, WholeBcd("-5"));
  high.Put(2, WholeBcd("1002"));
  ASSERT_EQ(ZqeSetRange(c, 0, 1, 0, low.data(), 1, 1, 0, high.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(walk(), std::vector<std::string>(sorted.begin() + 1, sorted.begin() + 7));
  ZqeCloseCursor(&c);
}

TEST_F(PgDriver, AnotherUsersChangeIsFoundWhenThePostComes) {
  ASSERT_EQ(Create("shared", {Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  hZqeCur c = OpenTable("shared");
  Rec r(c);
  r.PutText(1, "first");
  r.Put<LONG>(2, 1);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // Another user (psql) changes the record after it was read.
  ASSERT_EQ(gServer->Query("UPDATE shared SET \"N\" = 2; SELECT 'ok'"), "ok");
  r.Put<LONG>(2, 10);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_CHANGED);
  EXPECT_EQ(gServer->Query("SELECT \"N\" FROM shared"), "2");  // the other user's change stays
  ZqeCloseCursor(&c);
}

TEST_F(PgDriver, ALostConnectionAnswersAnErrorAtTheNextMove) {
  ASSERT_EQ(Create("lost", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  hZqeCur c = OpenTable("lost");
  Rec r(c);
  for (LONG i = 0; i < 5; i++) {
    r.Put<LONG>(1, i);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(gServer->Query("SELECT count(pg_terminate_backend(pid)) > 0 FROM pg_stat_activity WHERE "
                           "application_name LIKE 'Vandrel (%'"),
            "t");
  r.Put<LONG>(1, 99);
  ZqeResult m = ZqeModifyRecord(c, r.data(), 1);
  EXPECT_NE(m, ZQE_OK);
  EXPECT_NE(Context().find(gServer->socketDir), std::string::npos) << Context();
  // The next move connects again: the record is as it was, and writes go through.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK) << Context();
  EXPECT_EQ(r.Get<LONG>(1), 0);
  r.Put<LONG>(1, 99);
  EXPECT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM lost WHERE \"N\" = 99"), "1");
  // Cut inside a transaction: its writes are lost, so its commit fails and nothing of it
  // is written; the transaction after it runs on a new connection.
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  r.Put<LONG>(1, 7);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  ASSERT_EQ(gServer->Query("SELECT count(pg_terminate_backend(pid)) > 0 FROM pg_stat_activity WHERE "
                           "application_name LIKE 'Vandrel (%'"),
            "t");
  EXPECT_NE(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  EXPECT_NE(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM lost WHERE \"N\" = 7"), "0");
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM lost WHERE \"N\" = 7"), "1");
  EXPECT_EQ(ZqeCloseCursor(&c), ZQE_OK);
}

// A server of its own, stopped while a cursor walks one of its tables: the next move
// answers an error that names the host, and the program goes on with its other server.
TEST_F(PgDriver, TheServerStoppedUnderAnOpenCursorAnswersAtTheNextMove) {
  pgtest::Server own;
  ASSERT_TRUE(own.Start()) << own.error;
  Params p;
  p.Add("SERVER NAME", own.socketDir);
  p.Add("PORT", std::to_string(own.port));
  p.Add("DATABASE NAME", "vrtest");
  p.Add("USER NAME", own.user);
  hZqeDb odb = 0;
  ASSERT_EQ(ZqeOpenDatabase("OWN", "PGSQL", 0, 0, own.password, WORD(p.descs.size()), p.descs.data(), p.block.data(),
                            &odb),
            ZQE_OK)
      << Context();
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::vector<ZqeFieldDesc> f = {Fld("N", ZQE_FLD_LONG)};
  std::strcpy(b.tableName, "walked");
  b.fieldCount = 1;
  b.fields = f.data();
  ASSERT_EQ(ZqeCreateTable(odb, 1, &b), ZQE_OK) << Context();
  hZqeCur c = OpenTable("walked", odb);
  Rec r(c);
  for (LONG i = 0; i < 2500; i++) {  // more than one page
    r.Put<LONG>(1, i);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  std::string host = own.socketDir;
  own.Stop();
  ZqeResult moved = ZQE_OK;
  for (int i = 0; i < 3000 && moved == ZQE_OK; i++) moved = ZqeGetNextRecord(c, 0, r.data(), nullptr);
  EXPECT_NE(moved, ZQE_OK);
  EXPECT_NE(moved, ZQE_EOF);
  EXPECT_NE(Context().find(host + ": "), std::string::npos) << Context();
  ZqeSetToBegin(c);
  EXPECT_NE(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(ZqeCloseCursor(&c), ZQE_OK);
  EXPECT_EQ(ZqeCloseDatabase(&odb), ZQE_OK);
  // The other server's database goes on.
  ASSERT_EQ(Create("still", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM still"), "0");
}

}  // namespace pgsql_test

namespace pgsql_test {

TEST_F(PgDriver, ARecordLockIsTheServersAndNamesItsUserToOthers) {
  ASSERT_EQ(Create("locks", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  hZqeCur a = OpenTable("locks");
  Rec ra(a);
  ra.Put<LONG>(1, 1);
  ASSERT_EQ(ZqeInsertRecord(a, 0, ra.data()), ZQE_OK);
  // A second user: another connection to the server.
  hZqeDb other = 0;
  ASSERT_EQ(Open(gServer->password, &other), ZQE_OK);
  hZqeCur b = OpenTable("locks", other);
  Rec rb(b);
  ASSERT_EQ(ZqeSetToBegin(a), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(a, ZQE_RLOCK_WRITE, ra.data(), nullptr), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_locks WHERE relation = 'locks'::regclass AND mode = "
                           "'RowShareLock'"),
            "1");
  ASSERT_EQ(ZqeSetToBegin(b), ZQE_OK);
  EXPECT_EQ(ZqeGetNextRecord(b, ZQE_RLOCK_WRITE, rb.data(), nullptr), ZQE_LOCKED);
  char user[130] = {};
  ASSERT_EQ(ZqeGetErrorContext(6, user), ZQE_OK);
  EXPECT_STREQ(user, kTester);  // the user, not the role all the program's users share
  EXPECT_EQ(ZqeGetNextRecord(a, ZQE_RLOCK_WRITE, ra.data(), nullptr), ZQE_EOF);
  // The holder writes and gives the lock up: the change is committed, the other may lock.
  ASSERT_EQ(ZqeSetToBegin(a), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(a, 0, ra.data(), nullptr), ZQE_OK);
  ra.Put<LONG>(1, 2);
  ASSERT_EQ(ZqeModifyRecord(a, ra.data(), 1), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT \"N\" FROM locks"), "2");
  ASSERT_EQ(ZqeGetRecord(b, ZQE_RLOCK_WRITE, rb.data(), nullptr), ZQE_OK) << Context();
  EXPECT_EQ(rb.Get<LONG>(1), 2);
  // Closing the cursor gives its lock up.
  ZqeCloseCursor(&b);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_locks WHERE relation = 'locks'::regclass"), "0");
  ZqeCloseCursor(&a);
  ZqeCloseDatabase(&other);
}

TEST_F(PgDriver, TransactionsAreTheServersAndAKilledClientLeavesOnlyWhatItCommitted) {
  ASSERT_EQ(Create("xact", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  {
    hZqeCur c = OpenTable("xact");
    Rec r(c);
    hZqeXact x = 0;
    ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
    r.Put<LONG>(1, 1);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
    EXPECT_EQ(gServer->Query("SELECT count(*) FROM xact"), "0");  // not yet committed
    ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK);
    EXPECT_EQ(gServer->Query("SELECT count(*) FROM xact"), "0");
    ZqeCloseCursor(&c);
  }
  // A client that commits 10 rows, then dies inside a transaction of 5 more.
  ZqeExit();  // the client process makes its own connection
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = testsupport::ForkChild([&]() -> int {
    close(ready[0]);
    hZqeDb cdb = 0;
    hZqeCur c = 0;
    hZqeXact x = 0;
    if (ZqeInit(nullptr) || Open(gServer->password, &cdb) ||
        ZqeOpenTable(cdb, "xact", "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c))
      _exit(2);
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    for (int round = 0; round < 2; round++) {
      if (ZqeBeginTran(cdb, 0, &x)) _exit(3);
      for (LONG i = 0; i < (round ? 5 : 10); i++) {
        ZqeInitRecord(c, rec.data());
        ZqePutField(c, 1, rec.data(), &i);
        if (ZqeInsertRecord(c, 0, rec.data())) _exit(4);
      }
      if (round == 0 && ZqeEndTran(cdb, x, ZQE_XEND_COMMIT)) _exit(5);
    }
    if (write(ready[1], "k", 1) != 1) _exit(6);
    for (;;) pause();
  });
  close(ready[1]);
  char k = 0;
  ASSERT_EQ(read(ready[0], &k, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  EXPECT_EQ(testsupport::WaitChild(pid), 128 + SIGKILL);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM xact"), "10");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
}

}  // namespace pgsql_test

namespace pgsql_test {

TEST_F(PgDriver, AWriteTheServerRefusesUndoesOnlyItselfInsideATransaction) {
  ASSERT_EQ(Create("keyed", {Fld("Code", ZQE_FLD_ALPHA, 0, 8), Fld("N", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}),
            ZQE_OK)
      << Context();
  hZqeCur c = OpenTable("keyed");
  Rec r(c);
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  const char* codes[] = {"a", "b", "a", "c"};
  const ZqeResult want[] = {ZQE_OK, ZQE_OK, ZQE_KEYVIOL, ZQE_OK};
  for (int i = 0; i < 4; i++) {
    r.Clear();
    r.PutText(1, codes[i]);
    r.Put<LONG>(2, i);
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), want[i]) << codes[i] << " " << Context();
  }
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"Code\" || \"N\", ',' ORDER BY \"N\") FROM keyed"), "a0,b1,c3");
  // Outside a transaction too: the refused write is answered and the next one goes in.
  r.Clear();
  r.PutText(1, "b");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL);
  r.PutText(1, "d");
  r.Put<LONG>(2, 4);
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM keyed"), "4");
  ZqeCloseCursor(&c);
}

// A long run of inserts in one transaction, some of them refused: at the first write, inside
// the runs of writes the driver keeps open together, at the edges of those runs and at the
// last. Each refused row is undone alone; the rows around it stay, in the commit and in what
// the transaction itself reads; a rollback takes every row of its transaction, refused or not.
TEST_F(PgDriver, RefusedRowsInALongTransactionUndoOnlyThemselves) {
  ASSERT_EQ(Create("batch", {Fld("K", ZQE_FLD_LONG), Fld("N", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK)
      << Context();
  hZqeCur c = OpenTable("batch");
  Rec r(c);
  const auto insert = [&](LONG key, LONG n) {
    r.Clear();
    r.Put<LONG>(1, key);
    r.Put<LONG>(2, n);
    return ZqeInsertRecord(c, 0, r.data());
  };
  ASSERT_EQ(insert(1000, -1), ZQE_OK) << Context();  // before the transaction
  // Row i takes key i; a refused row takes the key of the row already there.
  const std::set<int> refused = {0, 1, 2, 30, 31, 32, 33, 34, 63, 64, 65, 96, 150, 199};
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  std::string want;
  long kept = 1;
  for (int i = 0; i < 200; i++) {
    const bool bad = refused.count(i) != 0;
    ASSERT_EQ(insert(bad ? 1000 : i, i), bad ? ZQE_KEYVIOL : ZQE_OK) << "row " << i << " " << Context();
    if (!bad) ++kept;
  }
  // Another session sees none of them before the commit.
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch"), "1");
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK) << Context();
  for (int i = 0; i < 200; i++)
    if (!refused.count(i)) want += (want.empty() ? "" : ",") + std::to_string(i);
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"N\"::text, ',' ORDER BY \"N\") FROM batch WHERE \"N\" >= 0"), want);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch"), std::to_string(kept));
  // A rollback takes the transaction's rows whatever was refused in it.
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  for (int i = 0; i < 70; i++)
    EXPECT_EQ(insert(i % 3 == 0 ? 1000 : 2000 + i, 1000 + i), i % 3 == 0 ? ZQE_KEYVIOL : ZQE_OK) << i;
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch"), std::to_string(kept));
  // And the next transaction's writes go on as ever.
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  EXPECT_EQ(insert(1000, 5000), ZQE_KEYVIOL);
  EXPECT_EQ(insert(3000, 5001), ZQE_OK) << Context();
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch"), std::to_string(kept + 1));
  // A cursor's batch of writes is one transaction too: a row refused in its middle is left out
  // alone.
  ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK) << Context();
  for (int i = 0; i < 50; i++) EXPECT_EQ(insert(i == 25 ? 1000 : 4000 + i, 6000 + i), i == 25 ? ZQE_KEYVIOL : ZQE_OK) << i;
  ASSERT_EQ(ZqeEndBatch(c), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch WHERE \"N\" >= 6000"), "49");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM batch WHERE \"N\" = 6025"), "0");
  ZqeCloseCursor(&c);
}

}  // namespace pgsql_test

namespace pgsql_test {

}  // namespace pgsql_test

namespace pgsql_test {

// Table locks are the server's: a read lock keeps others' writes out, a write lock their
// read locks, and another user's table lock is reported with the server's user name.
TEST_F(PgDriver, TableLocksAreTheServersAndNameTheirUser) {
  ASSERT_EQ(Create("tlocks", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  hZqeCur a = OpenTable("tlocks");
  hZqeDb other = 0;
  ASSERT_EQ(Open(gServer->password, &other), ZQE_OK);
  hZqeCur b = OpenTable("tlocks", other);
  ASSERT_EQ(ZqeAcquireTableLock(a, ZQE_TLOCK_READ), ZQE_OK) << Context();
  EXPECT_EQ(ZqeAcquireTableLock(b, ZQE_TLOCK_READ), ZQE_OK);  // readers share
  EXPECT_EQ(ZqeReleaseTableLock(b, 0, ZQE_TLOCK_READ), ZQE_OK);
  EXPECT_EQ(ZqeReleaseTableLock(b, 0, ZQE_TLOCK_READ), ZQE_NOTLOCKED);
  EXPECT_EQ(ZqeAcquireTableLock(b, ZQE_TLOCK_WRITE), ZQE_LOCKED);
  char user[130] = {};
  ASSERT_EQ(ZqeGetErrorContext(6, user), ZQE_OK);
  EXPECT_STREQ(user, kTester);  // the user, not the role all the program's users share
  EXPECT_EQ(gServer->Query("SELECT mode FROM pg_locks WHERE relation = 'tlocks'::regclass AND granted"), "ShareLock");
  // Given up, the other may lock the table for writing; then a read of it is still let in.
  ASSERT_EQ(ZqeReleaseTableLock(a, 1, 0), ZQE_OK);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_locks WHERE relation = 'tlocks'::regclass"), "0");
  ASSERT_EQ(ZqeAcquireTableLock(b, ZQE_TLOCK_WRITE), ZQE_OK) << Context();
  EXPECT_EQ(ZqeAcquireTableLock(a, ZQE_TLOCK_READ), ZQE_LOCKED);
  Rec r(a);
  ASSERT_EQ(ZqeSetToBegin(a), ZQE_OK);
  EXPECT_EQ(ZqeGetNextRecord(a, 0, r.data(), nullptr), ZQE_EOF);
  // Closing the cursor gives its table lock up.
  ZqeCloseCursor(&b);
  EXPECT_EQ(ZqeAcquireTableLock(a, ZQE_TLOCK_EXCLUSIVE), ZQE_OK) << Context();
  ZqeCloseCursor(&a);
  ZqeCloseDatabase(&other);
}

// LANGDRIVER: the records' texts are in that driver's code page (here 437), the server's in
// UTF-8; a driver the engine does not have opens nothing and is named.
TEST_F(PgDriver, TheLanguageDriverIsTheCodePageOfTheRecords) {
  ASSERT_EQ(Create("words", {Fld("Word", ZQE_FLD_ALPHA, 0, 10)}), ZQE_OK) << Context();
  for (const char* driver : {"intl", "NOSUCH"}) {
    hZqeDb d = 0;
    ZqeResult r = OpenWith("LANGDRIVER", driver, &d);
    if (std::strcmp(driver, "NOSUCH") == 0) {
      EXPECT_EQ(r, ZQE_LDNOTFOUND);
      EXPECT_EQ(Context(), "LANGDRIVER: NOSUCH");
      continue;
    }
    ASSERT_EQ(r, ZQE_OK) << Context();
    hZqeCur c = OpenTable("words", d);
    Rec rec(c);
    rec.PutText(1, "caf\x82");  // "café" in code page 437
    ASSERT_EQ(ZqeInsertRecord(c, 0, rec.data()), ZQE_OK) << Context();
    EXPECT_EQ(gServer->Query("SELECT \"Word\" FROM words"), "caf\xC3\xA9");
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, rec.data(), nullptr), ZQE_OK);
    EXPECT_EQ(rec.Text(1), "caf\x82");
    ZqeCloseCursor(&c);
    ZqeCloseDatabase(&d);
  }
  // The engine's own ANSI set where the alias names none.
  hZqeCur c = OpenTable("words");
  Rec rec(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, rec.data(), nullptr), ZQE_OK);
  EXPECT_EQ(rec.Text(1), "caf\xE9");
  ZqeCloseCursor(&c);
}

// A table opened exclusively holds the server's exclusive lock while it is open: another
// user's open answers "in use" with the user's name, and the close gives it up. The
// session's retry period is how long the server lets a write wait for another user's lock,
// on connections open when it changes too.
TEST_F(PgDriver, AnExclusiveOpenIsTheServersLockAndTheRetryPeriodItsWait) {
  ASSERT_EQ(Create("sole", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  hZqeCur a = 0;
  ASSERT_EQ(ZqeOpenTable(db, "sole", "PGSQL", nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &a), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT mode FROM pg_locks WHERE relation = 'sole'::regclass AND granted"),
            "AccessExclusiveLock");
  hZqeDb other = 0;
  ASSERT_EQ(Open(gServer->password, &other), ZQE_OK);
  hZqeCur b = 0;
  EXPECT_EQ(ZqeOpenTable(other, "sole", "PGSQL", nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &b), ZQE_TABLEINUSE);
  char user[130] = {};
  ASSERT_EQ(ZqeGetErrorContext(6, user), ZQE_OK);
  EXPECT_STREQ(user, kTester);  // the user, not the role all the program's users share
  EXPECT_EQ(b, 0u);
  // The holder writes while it holds the table; the writes are the server's at once.
  Rec r(a);
  r.Put<LONG>(1, 7);
  ASSERT_EQ(ZqeInsertRecord(a, 0, r.data()), ZQE_OK) << Context();
  ZqeCloseCursor(&a);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_locks WHERE relation = 'sole'::regclass"), "0");
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"N\"::text, ',') FROM sole"), "7");
  b = OpenTable("sole", other);
  ZqeCloseCursor(&b);
  EXPECT_EQ(zqe::ServerSetting(other, "lock_timeout"), "5s");
  ASSERT_EQ(ZqeSetRetryPeriod(3), ZQE_OK);
  EXPECT_EQ(zqe::ServerSetting(other, "lock_timeout"), "3s");
  EXPECT_EQ(zqe::ServerSetting(db, "lock_timeout"), "3s");
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);  // no wait at all is a wait of one second
  EXPECT_EQ(zqe::ServerSetting(db, "lock_timeout"), "1s");
  ZqeCloseDatabase(&other);
}

// Two processes edit one server table: a record one of them changed after the other read
// it answers the changed-record code at the other's post, and the first change stays; a
// record lock held by one is reported to the other with the user name.
TEST_F(PgDriver, TwoProcessesEditingOneTableMeetTheServersChecksAndLocks) {
  ASSERT_EQ(Create("twoproc", {Fld("N", ZQE_FLD_LONG)}), ZQE_OK) << Context();
  {
    hZqeCur c = OpenTable("twoproc");
    Rec r(c);
    for (LONG i = 1; i <= 3; i++) {
      r.Put<LONG>(1, i);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ZqeCloseCursor(&c);
  }
  // A third user's transaction, begun before the others, holds another record: it is not the
  // one named for the record the second process holds.
  const std::string port = std::to_string(gServer->port);
  const char* keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
  const char* vals[] = {gServer->socketDir.c_str(), port.c_str(), "vrtest", gServer->user, gServer->password,
                        "Vandrel (Early Bird)", nullptr};
  PGconn* early = PQconnectdbParams(keys, vals, 0);
  ASSERT_EQ(PQstatus(early), CONNECTION_OK) << PQerrorMessage(early);
  PQclear(PQexec(early, "BEGIN; SELECT 1 FROM twoproc WHERE \"N\" = 3 FOR UPDATE"));
  ZqeExit();  // each process makes its own connection
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  auto say = [](int fd, char m) { return write(fd, &m, 1) == 1; };
  auto hear = [](int fd, char m) {
    char got = 0;
    return read(fd, &got, 1) == 1 && got == m;
  };
  pid_t pid = testsupport::ForkChild([&]() -> int {
    hZqeDb cdb = 0;
    hZqeCur c = 0;
    setenv("USER",
           "J\xC3\xBCrgen (\xC3\x96"
           "d\xC3\xB6n) 100%",
           1);  // another user, of the same role
    if (ZqeInit(nullptr) || Open(gServer->password, &cdb) ||
        ZqeOpenTable(cdb, "twoproc", "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c))
      _exit(2);
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    if (ZqeSetToBegin(c) || ZqeGetNextRecord(c, 0, rec.data(), nullptr) || !say(toParent[1], 'r')) _exit(3);
    if (!hear(toChild[0], 'c')) _exit(4);
    LONG n = 20;
    ZqePutField(c, 1, rec.data(), &n);
    if (ZqeModifyRecord(c, rec.data(), 1) != ZQE_CHANGED) _exit(5);
    // The second record, locked for the other process to meet.
    if (ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr) || !say(toParent[1], 'l')) _exit(6);
    if (!hear(toChild[0], 'd')) _exit(7);
    ZqeCloseCursor(&c);
    ZqeExit();
    _exit(0);
  });
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(Open(gServer->password, &db), ZQE_OK);
  hZqeCur c = OpenTable("twoproc");
  Rec r(c);
  ASSERT_TRUE(hear(toParent[0], 'r'));
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<LONG>(1, 10);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  ASSERT_TRUE(say(toChild[1], 'c'));
  ASSERT_TRUE(hear(toParent[0], 'l'));
  EXPECT_EQ(ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_LOCKED);
  char user[130] = {};
  ASSERT_EQ(ZqeGetErrorContext(6, user), ZQE_OK);
  EXPECT_STREQ(user,
               "J\xFCrgen (\xD6"
               "d\xF6n) 100%");  // as the engine gives names, in the ANSI set
  ASSERT_TRUE(say(toChild[1], 'd'));
  const int answer = testsupport::WaitChild(pid);
  EXPECT_EQ(answer, 0) << "the other process stopped at step " << answer;
  PQfinish(early);
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"N\"::text, ',' ORDER BY \"N\") FROM twoproc"), "2,3,10");
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  ZqeCloseCursor(&c);
}

}  // namespace pgsql_test

namespace pgsql_test {

// OPEN MODE "READ ONLY": the tables read, every write is refused with the read-only code
// and the server keeps nothing of it. Auto-increment numbers come from the server's
// identity, so two users' inserts never share a number.
TEST_F(PgDriver, ReadOnlyConnectionsWriteNothingAndNumbersAreTheServers) {
  ASSERT_EQ(Create("numbered", {Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Who", ZQE_FLD_SHORT)}), ZQE_OK)
      << Context();
  hZqeDb second = 0;
  ASSERT_EQ(Open(gServer->password, &second), ZQE_OK);
  hZqeCur a = OpenTable("numbered"), b = OpenTable("numbered", second);
  Rec ra(a), rb(b);
  for (SHORT i = 0; i < 50; i++) {
    ra.Clear();
    ra.Put<SHORT>(2, 1);
    ASSERT_EQ(ZqeInsertRecord(a, 0, ra.data()), ZQE_OK) << Context();
    rb.Clear();
    rb.Put<SHORT>(2, 2);
    ASSERT_EQ(ZqeInsertRecord(b, 0, rb.data()), ZQE_OK) << Context();
  }
  EXPECT_EQ(gServer->Query("SELECT count(*), count(DISTINCT \"Id\"), min(\"Id\"), max(\"Id\") FROM numbered"),
            "100|100|1|100");
  ZqeCloseCursor(&b);
  ZqeCloseDatabase(&second);
  hZqeDb reader = 0;
  ASSERT_EQ(OpenWith("OPEN MODE", "READ ONLY", &reader), ZQE_OK) << Context();
  hZqeCur c = OpenTable("numbered", reader);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 100u);
  Rec r(c);
  r.Put<SHORT>(2, 3);
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_READONLYFIELD);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_READONLYFIELD);
  std::vector<ZqeFieldDesc> f = {Fld("N", ZQE_FLD_LONG)};
  ZqeCreateBlock blk;
  std::memset(&blk, 0, sizeof blk);
  std::strcpy(blk.tableName, "refused");
  blk.fieldCount = 1;
  blk.fields = f.data();
  EXPECT_EQ(ZqeCreateTable(reader, 1, &blk), ZQE_READONLYFIELD);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM numbered"), "100");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_tables WHERE tablename = 'refused'"), "0");
  ZqeCloseCursor(&c);
  ZqeCloseDatabase(&reader);
  ZqeCloseCursor(&a);
}

}  // namespace pgsql_test

namespace pgsql_test {

// Two processes insert into one table with an auto-increment field at the same time: every
// record gets a number of its own, as the server's identity gives them, and each process
// reads back the number its insert got.
TEST_F(PgDriver, AutoIncrementNumbersOfTwoProcessesNeverMeet) {
  ASSERT_EQ(Create("counted", {Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Who", ZQE_FLD_SHORT)}), ZQE_OK)
      << Context();
  ZqeExit();  // each process makes its own connection
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Inserts 200 records as `who`; 0 when every insert answered its new number.
  auto fill = [&](SHORT who) {
    hZqeDb d = 0;
    hZqeCur c = 0;
    if (ZqeInit(nullptr) || Open(gServer->password, &d) ||
        ZqeOpenTable(d, "counted", "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c))
      return 2;
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    LONG last = 0;
    for (int i = 0; i < 200; i++) {
      ZqeInitRecord(c, rec.data());
      ZqePutField(c, 2, rec.data(), &who);
      if (ZqeInsertRecord(c, 0, rec.data())) return 3;
      LONG id = 0;
      WORD blank = 1;
      if (ZqeGetField(c, 1, rec.data(), &id, &blank) || blank || id <= last) return 4;
      last = id;
    }
    ZqeCloseCursor(&c);
    ZqeExit();
    return 0;
  };
  pid_t pid = testsupport::ForkChild([&]() -> int {
    char m = 0;
    if (read(go[0], &m, 1) != 1) _exit(1);
    _exit(fill(2));
  });
  char m = 'g';
  ASSERT_EQ(write(go[1], &m, 1), 1);
  EXPECT_EQ(fill(1), 0);
  const int answer = testsupport::WaitChild(pid);
  EXPECT_EQ(answer, 0) << "the other process stopped at step " << answer;
  close(go[0]);
  close(go[1]);
  EXPECT_EQ(gServer->Query("SELECT count(*), count(DISTINCT \"Id\"), count(DISTINCT \"Who\") FROM counted"),
            "400|400|2");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
}

}  // namespace pgsql_test

namespace pgsql_test {

// The indexes of a create block are the server's, made on the keys the engine's walks read
// in; cursors walk, seek and range on them a page at a time, read the indexes other makers
// gave a table, and add and drop indexes on the server.
// A walk over a table many pages long holds one page of rows at a time, and reads each row
// once.
TEST_F(PgDriver, AScanOfManyRowsHoldsOnePageAtATime) {
  ASSERT_EQ(Create("many", {Fld("Id", ZQE_FLD_LONG), Fld("Label", ZQE_FLD_ALPHA, 0, 16)}, {Idx(nullptr, {1})}),
            ZQE_OK)
      << Context();
  constexpr int kRows = 25000;  // more than twelve pages
  ASSERT_EQ(gServer->Query("INSERT INTO many (\"Id\", \"Label\") SELECT i, 'row ' || i FROM generate_series(1, " +
                           std::to_string(kRows) + ") i; SELECT 'ok'"),
            "ok");
  hZqeCur c = OpenTable("many");
  Rec r(c);
  zqe::ServerRowsHeldMost(true);
  const unsigned long long before = zqe::ServerRowsRead();
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  long long sum = 0;
  int n = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    sum += r.Get<LONG>(1);
    n++;
  }
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(sum, 1LL * kRows * (kRows + 1) / 2);
  const unsigned long long most = zqe::ServerRowsHeldMost();
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, 2000u);  // one page
  EXPECT_LT(zqe::ServerRowsRead() - before, 2u * kRows);
  ZqeCloseCursor(&c);
}

// A bookmark is the record's identity on the server: rows another user inserts before and
// after it leave it on its record, and the walk goes on from there over what is there now.
// So for a table with a key and one the server knows by the rows' places alone.
TEST_F(PgDriver, ABookmarkSurvivesOtherUsersInserts) {
  ASSERT_EQ(Create("marked", {Fld("Id", ZQE_FLD_LONG), Fld("Label", ZQE_FLD_ALPHA, 0, 16)}, {Idx(nullptr, {1})}),
            ZQE_OK)
      << Context();
  ASSERT_EQ(gServer->Query("CREATE TABLE loose (\"Id\" integer, \"Label\" varchar(16)); SELECT 'ok'"), "ok");
  for (const char* table : {"marked", "loose"}) {
    SCOPED_TRACE(table);
    const std::string t = table;
    ASSERT_EQ(gServer->Query("INSERT INTO " + t + " (\"Id\", \"Label\") SELECT i * 10, 'row ' || i * 10 FROM generate_series(1, 3000) "
                             "i; SELECT 'ok'"),
              "ok");
    hZqeCur c = OpenTable(table);
    Rec r(c);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetRelativeRecord(c, 2500, 0, r.data(), nullptr), ZQE_OK);  // on the second page
    ASSERT_EQ(r.Get<LONG>(1), 25000);
    BYTE mark[16] = {};
    ASSERT_EQ(ZqeGetBookMark(c, mark), ZQE_OK);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    // Another user: rows before the marked one, and one right after it.
    ASSERT_EQ(gServer->Query("INSERT INTO " + t + " (\"Id\", \"Label\") SELECT i * 10 + 5, 'new' FROM generate_series(0, 2000) i; "
                             "INSERT INTO " + t + " (\"Id\", \"Label\") VALUES (25005, 'new 25005'); SELECT 'ok'"),
              "ok");
    ASSERT_EQ(ZqeSetToBookMark(c, mark), ZQE_OK) << Context();
    ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(1), 25000);
    EXPECT_EQ(r.Text(2), "row 25000");
    if (t == "marked") {  // in the key's order the new row comes next
      ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
      EXPECT_EQ(r.Get<LONG>(1), 25005);
    }
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(1), 25010);
    DWORD count = 0;
    ASSERT_EQ(ZqeGetRecordCount(c, &count), ZQE_OK);
    EXPECT_EQ(count, 5002u);
    ZqeCloseCursor(&c);
  }
}

TEST_F(PgDriver, IndexesAreTheServersAndCursorsWalkSeekAndRangeOnThem) {
  ASSERT_EQ(Create("parts", {Fld("Code", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 12), Fld("N", ZQE_FLD_LONG)},
                   {Idx(nullptr, {1}), Idx("ByCity", {2, 3}), Idx("NDown", {3}, false, false, true)}),
            ZQE_OK)
      << Context();
  EXPECT_EQ(gServer->Query("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE tablename = "
                           "'parts'"),
            "parts_pkey,parts_zqe_0,parts_zqe_0_key,parts_zqe_1,parts_zqe_2");
  // More rows than a page, a few blank cities among them, written by another user.
  ASSERT_EQ(gServer->Query("INSERT INTO parts (\"Code\", \"City\", \"N\") SELECT i, CASE WHEN i % 50 = 0 THEN NULL "
                           "ELSE 'C' || lpad(((i * 37) % 61)::text, 2, '0') END, i % 13 FROM generate_series(1, "
                           "5000) i ORDER BY i; ANALYZE parts; SELECT 'ok'"),
            "ok");
  struct Row {
    LONG code;
    std::string city;
    LONG n;
  };
  std::vector<Row> rows;
  for (LONG i = 1; i <= 5000; i++) {
    char city[8] = "";
    if (i % 50) std::snprintf(city, sizeof city, "C%02d", int(i * 37 % 61));
    rows.push_back({i, city, i % 13});
  }
  auto codes = [](const std::vector<Row>& v) {
    std::vector<LONG> out;
    for (auto& r : v) out.push_back(r.code);
    return out;
  };
  std::vector<Row> byCity = rows;  // blanks first, then the city, the number, the order written
  std::stable_sort(byCity.begin(), byCity.end(), [](const Row& a, const Row& b) {
    return std::make_tuple(!a.city.empty(), a.city, a.n) < std::make_tuple(!b.city.empty(), b.city, b.n);
  });
  std::vector<Row> nDown = rows;
  std::stable_sort(nDown.begin(), nDown.end(), [](const Row& a, const Row& b) { return a.n > b.n; });

  hZqeCur c = OpenTable("parts");
  Rec r(c);
  auto walk = [&](bool forward) {
    std::vector<LONG> out;
    Rec w(c);
    EXPECT_EQ(forward ? ZqeSetToBegin(c) : ZqeSetToEnd(c), ZQE_OK);
    while ((forward ? ZqeGetNextRecord(c, 0, w.data(), nullptr) : ZqeGetPriorRecord(c, 0, w.data(), nullptr)) ==
           ZQE_OK)
      out.push_back(w.Get<LONG>(1));
    return out;
  };
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByCity", nullptr, 0, 0), ZQE_OK) << Context();
  unsigned long long before = zqe::ServerRowsRead();
  EXPECT_EQ(walk(true), codes(byCity));
  EXPECT_LE(zqe::ServerRowsRead() - before, 5000u);  // each row read once, in pages
  std::vector<LONG> back = codes(byCity);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(walk(false), back);

  // A seek reads the server from the key on, not the whole table.
  Rec key(c);
  key.PutText(2, "C30");
  before = zqe::ServerRowsRead();
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK) << Context();
  EXPECT_LE(zqe::ServerRowsRead() - before, 2000u);
  auto at = std::find_if(byCity.begin(), byCity.end(), [](const Row& x) { return x.city == "C30"; });
  EXPECT_EQ(r.Get<LONG>(1), at->code);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), (at + 1)->code);
  key.PutText(2, "C30x");  // no such key: the record after it
  EXPECT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_NOTFOUND);

  // A range on the index's first field, both ends in it.
  Rec low(c), high(c);
  low.PutText(2, "C10");
  high.PutText(2, "C20");
  ASSERT_EQ(ZqeSetRange(c, 0, 1, 0, low.data(), 1, 1, 0, high.data(), 1), ZQE_OK) << Context();
  std::vector<LONG> inRange;
  for (auto& x : byCity)
    if (x.city >= "C10" && x.city <= "C20") inRange.push_back(x.code);
  EXPECT_EQ(walk(true), inRange);
  ASSERT_EQ(ZqeSetRange(c, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1), ZQE_OK);

  // A descending index, walked both ways.
  ASSERT_EQ(ZqeSwitchToIndex(c, "NDown", nullptr, 0, 0), ZQE_OK) << Context();
  EXPECT_EQ(walk(true), codes(nDown));
  back = codes(nDown);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(walk(false), back);

  // The primary index is the server's unique key.
  ASSERT_EQ(ZqeSwitchToIndex(c, nullptr, nullptr, 0, 0), ZQE_OK) << Context();
  EXPECT_EQ(walk(true), codes(rows));
  r.Clear();
  r.Put<LONG>(1, 17);
  r.PutText(2, "Dup");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_KEYVIOL);

  // Indexes added and dropped through a cursor are the server's; a unique one over repeated
  // values is refused and leaves nothing.
  ZqeIndexDesc uniqueN = Idx("ByN", {3}, true);
  EXPECT_EQ(ZqeAddIndex(0, c, nullptr, nullptr, &uniqueN, nullptr), ZQE_KEYVIOL);
  ZqeIndexDesc byN = Idx("ByN", {3});
  ASSERT_EQ(ZqeAddIndex(0, c, nullptr, nullptr, &byN, nullptr), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_indexes WHERE tablename = 'parts'"), "6");
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByN", nullptr, 0, 0), ZQE_OK) << Context();
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 13);
  EXPECT_EQ(ZqeDeleteIndex(0, c, nullptr, nullptr, "ByN", nullptr, 0), ZQE_TABLEINUSE);  // the cursor's index
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByCity", nullptr, 0, 0), ZQE_OK);
  ASSERT_EQ(ZqeDeleteIndex(0, c, nullptr, nullptr, "ByN", nullptr, 0), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM pg_indexes WHERE tablename = 'parts'"), "5");
  ZqeCloseCursor(&c);

  // Another maker's index on a plain field opens with its own name; the engine's keep
  // theirs when the table is read again.
  ASSERT_EQ(gServer->Query("CREATE INDEX other_city ON parts (\"City\" DESC); SELECT 'ok'"), "ok");
  c = OpenTable("parts");
  ASSERT_EQ(ZqeSwitchToIndex(c, "other_city", nullptr, 0, 0), ZQE_OK) << Context();
  std::vector<Row> cityDown = rows;
  std::stable_sort(cityDown.begin(), cityDown.end(), [](const Row& a, const Row& b) {
    return std::make_tuple(!a.city.empty(), a.city) > std::make_tuple(!b.city.empty(), b.city);
  });
  EXPECT_EQ(walk(true), codes(cityDown));
  ASSERT_EQ(ZqeSwitchToIndex(c, "ByCity", nullptr, 0, 0), ZQE_OK) << Context();
  EXPECT_EQ(walk(true), codes(byCity));
  // Dropping another maker's index leaves its other indexes, whatever their names.
  ASSERT_EQ(gServer->Query("CREATE INDEX other_city_key ON parts (\"N\"); SELECT 'ok'"), "ok");
  ASSERT_EQ(ZqeDeleteIndex(0, c, nullptr, nullptr, "other_city", nullptr, 0), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT string_agg(indexname, ',') FROM pg_indexes WHERE indexname LIKE 'other%'"),
            "other_city_key");
  ZqeCloseCursor(&c);
}

// Names that are no plain identifiers on the server (a double quote, a semicolon, spaces,
// mixed case, and SQL after them) are the table's and fields' own names: the table is made,
// filled, walked, sought, changed and emptied through the engine and asked by a statement
// run on the server, psql sees exactly those rows, and nothing else on the server changes.
TEST_F(PgDriver, NamesHoldingQuotesAndSemicolonsAreTheirOwnNamesOnTheServer) {
  ASSERT_EQ(gServer->Query("DROP TABLE IF EXISTS victim; CREATE TABLE victim (id integer); INSERT INTO victim "
                           "VALUES (1), (2); SELECT 'ok'"),
            "ok");
  const std::string others = gServer->Query(
      "SELECT string_agg(c.relname || ':' || c.relkind, ',' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n "
      "ON n.oid = c.relnamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')");
  const char* table = "Mix \"Stock\"; DROP TABLE victim; --";
  const char* fields[] = {"Part \"No\"; Id", "Qty Left", "N\";DROP TABLE victim--"};
  ASSERT_EQ(Create((std::string(":SRV:") + table).c_str(),
                   {Fld(fields[0], ZQE_FLD_LONG), Fld(fields[1], ZQE_FLD_LONG), Fld(fields[2], ZQE_FLD_ALPHA, 0, 20)},
                   {Idx(nullptr, {1})}),
            ZQE_OK)
      << Context();
  EXPECT_EQ(gServer->Query("SELECT string_agg(attname, '|' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
                           "'public.\"Mix \"\"Stock\"\"; DROP TABLE victim; --\"'::regclass AND attnum > 0 AND attname <> "
                           "'zqe_row'"),
            std::string(fields[0]) + "|" + fields[1] + "|" + fields[2]);
  hZqeCur c = OpenTable((std::string(":SRV:") + table).c_str());
  ASSERT_NE(0u, c);
  Rec r(c);
  for (LONG i = 1; i <= 30; i++) {
    r.Clear();
    r.Put<LONG>(1, i);
    r.Put<LONG>(2, i * 10);
    r.PutText(3, ("it's \"" + std::to_string(i) + "\";").c_str());
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << i << " " << Context();
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  LONG n = 0, sum = 0;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    n++;
    sum += r.Get<LONG>(2);
  }
  EXPECT_EQ(30, n);
  EXPECT_EQ(4650, sum);
  Rec key(c);
  key.Put<LONG>(1, 7);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK) << Context();
  EXPECT_EQ("it's \"7\";", r.Text(3));
  r.Put<LONG>(2, 7000);
  r.PutText(3, "changed; \"x\"");
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK) << Context();
  key.Put<LONG>(1, 8);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK) << Context();
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK) << Context();
  ZqeCloseCursor(&c);

  const std::string onServer = "FROM public.\"Mix \"\"Stock\"\"; DROP TABLE victim; --\"";
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"Qty Left\") " + onServer), "29|11500");
  EXPECT_EQ(gServer->Query("SELECT \"N\"\";DROP TABLE victim--\" " + onServer + " WHERE \"Part \"\"No\"\"; Id\" = 7"),
            "changed; \"x\"");
  EXPECT_EQ(gServer->Query("SELECT count(*) " + onServer + " WHERE \"Part \"\"No\"\"; Id\" = 8"), "0");

  // A statement over the table runs on the server and names it and its fields as they are.
  unsigned long long before = zqe::ServerStatementsRun();
  std::vector<std::string> rows = Answer(
      db, ZQE_LANG_SQL,
      "SELECT t.\"Qty Left\", t.\"N\"\";DROP TABLE victim--\" FROM \":SRV:Mix \"\"Stock\"\"; DROP TABLE victim; --\" t "
      "WHERE t.\"Part \"\"No\"\"; Id\" < 10 ORDER BY t.\"Qty Left\" DESC");
  EXPECT_EQ(1u, zqe::ServerStatementsRun() - before);
  ASSERT_EQ(8u, rows.size());
  EXPECT_EQ("7000|changed; \"x\"|", rows[0]);

  // Nothing else on the server was touched; the table goes with its own name.
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM victim"), "2");
  EXPECT_EQ(ZqeDeleteTable(db, table, nullptr), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query(
                "SELECT string_agg(c.relname || ':' || c.relkind, ',' ORDER BY c.relname) FROM pg_class c JOIN "
                "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', "
                "'pg_toast')"),
            others);
}

}  // namespace pgsql_test
