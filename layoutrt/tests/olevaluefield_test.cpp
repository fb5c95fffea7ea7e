// OLE fields read by scripts: a TCursor reads a native or dBASE table's OLE field as an Ole value
// holding the field's object, and an Ole value stored into another table's OLE field writes the
// object in that field's form, byte for byte as the first table holds it; an empty field reads
// as a blank Ole value, and an Ole value is refused by a native table's field of another kind.
// An object written to the clipboard by one Ole value and read back by another reaches the
// other table byte for byte as well.
#include <fstream>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "datafixture.h"
#include "layoutrt/data.h"
#include "maker/vnkole32.h"
#include "objsvc/ole2store.h"
#include "testsupport/scripttest.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace olevaluefield_test {
using namespace data_test;
using docfile_test::Bytes;

// An object made here: a storage with one stream.
OLE2STORAGE* objectWithContents(const char* text) {
  OLE2STORAGE* r = CreateOLE2Storage();
  IStream* st = nullptr;
  const char16_t name[] = u"Contents";
  EXPECT_EQ(S_OK, r->storage->CreateStream(reinterpret_cast<const WCHAR*>(name), STGM_CREATE | STGM_READWRITE, 0, 0, &st));
  st->Write(text, ULONG(std::strlen(text)), nullptr);
  st->Release();
  return r;
}

const char* const kScript =
    "proc fill(ext String) LongInt\r\n"
    "  var t Table s TCursor b Binary f String endVar\r\n"
    "  t = create \"SRC\" + ext with \"ID\" : \"A4\", \"PIC\" : \"OLE\", \"NOTE\" : \"M10\" endCreate\r\n"
    "  t = create \"DST\" + ext with \"ID\" : \"A4\", \"PIC\" : \"OLE\", \"NOTE\" : \"M10\" endCreate\r\n"
    "  f = \"OBJ\" + ext + \".BIN\"\r\n"
    "  if not b.readFromFile(f) then return -1 endIf\r\n"
    "  if not s.open(\"SRC\" + ext) then return -2 endIf\r\n"
    "  s.edit()\r\n"
    "  s.insertRecord()\r\n"
    "  s.ID = \"1\"\r\n"
    "  s.PIC = b\r\n"
    "  if not s.postRecord() then return -3 endIf\r\n"
    "  s.insertRecord()\r\n"
    "  s.ID = \"2\"\r\n"
    "  if not s.postRecord() then return -4 endIf\r\n"
    "  s.close()\r\n"
    "  return 1\r\n"
    "endProc\r\n"
    "proc copy(ext String) LongInt\r\n"
    "  var s, d TCursor o Ole a AnyType endVar\r\n"
    "  if not s.open(\"SRC\" + ext) then return -1 endIf\r\n"
    "  if not d.open(\"DST\" + ext) then return -2 endIf\r\n"
    "  d.edit()\r\n"
    "  if not s.locate(\"ID\", \"1\") then return -3 endIf\r\n"
    "  o = s.\"PIC\"\r\n"
    "  if isBlank(o) then return -4 endIf\r\n"
    "  d.insertRecord()\r\n"
    "  d.ID = \"1\"\r\n"
    "  d.\"PIC\" = o\r\n"
    "  if not d.postRecord() then return -5 endIf\r\n"
    "  if not s.locate(\"ID\", \"2\") then return -6 endIf\r\n"
    "  a = s.PIC\r\n"
    "  if not isBlank(a) then return -7 endIf\r\n"
    "  d.insertRecord()\r\n"
    "  d.ID = \"2\"\r\n"
    "  d.PIC = a\r\n"
    "  if not d.postRecord() then return -8 endIf\r\n"
    "  return d.nRecords()\r\n"
    "endProc\r\n"
    "proc intoMemo(ext String) LongInt\r\n"
    "  var s, d TCursor o Ole endVar\r\n"
    "  s.open(\"SRC\" + ext)\r\n"
    "  d.open(\"DST\" + ext)\r\n"
    "  d.edit()\r\n"
    "  o = s.PIC\r\n"
    "  d.NOTE = \"kept\"\r\n"
    "  d.NOTE = o\r\n"
    "  if isBlank(d.NOTE) then return 0 endIf\r\n"
    "  if d.NOTE = \"kept\" then return 1 endIf\r\n"
    "  return -1\r\n"
    "endProc\r\n";

class OleValueFields : public DataTest {
 protected:
  // The scripts' own database objects go with the test.
  void TearDown() override {
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
  }
  // Runs a procedure of the script with a String argument; its LongInt answer, or -1000 with the
  // first code of the error stack in *failure.
  long run(kctest::Module& module, const char* name, const char* arg, DWORD* failure = nullptr) {
    std::uint32_t result = 0, text = 0;
    kelDatum* r = module.scratch(kelClassLongInt, &result);
    kelAssignString(module.scratch(kelClassString, &text), arg);
    if (module.call(name, {text, result})) {
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
      if (failure)
        *failure = code;
      else
        ADD_FAILURE() << name << " failed: " << code;
      return -1000;
    }
    return kelLongIntValue(r);
  }
  // The object file that the FILL procedure stores into the table of the extension (".DBF" in
  // the dBASE form, else the native one): an object with one stream of the text, and its bytes.
  Bytes objectFile(const char* table, const char* text, LONG cx = 0, LONG cy = 0) {
    const bool dbase = *table != 0;
    OLE2STORAGE* object = objectWithContents(text);
    object->extentX = cx, object->extentY = cy;
    const Bytes field = intoMemory([&](BIOSTRUCT* s) {
      if (dbase)
        EXPECT_EQ(1, SaveDbaseOLE(object, s));
      else
        EXPECT_EQ(0, OLE2writeBlob(object, s));
    });
    KillOLE2(object);
    std::ofstream(hostRoot + "/work/OBJ" + table + ".BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(field.data()), std::streamsize(field.size()));
    return field;
  }
  // The PIC field's bytes of each record of a table, in order.
  std::vector<Bytes> pictures(const std::string& table) {
    std::vector<Bytes> out;
    hZqeCur cur = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, Path(table.c_str()).c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
    if (!cur) return out;
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      BIOSTRUCT* s = nullptr;
      BIOBLOBSOURCE src{cur, 2, rec.data()};
      Bytes bytes;
      if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_BLOB) == 0) {
        bytes.resize(std::size_t(std::max<LONG>(0, bioGetSize(s))));
        if (!bytes.empty()) EXPECT_EQ(0, bioRead(s, bytes.data(), LONG(bytes.size())));
        bioClose(s, nullptr);
      }
      out.push_back(bytes);
    }
    ZqeCloseCursor(&cur);
    return out;
  }
};

TEST_F(OleValueFields, AnObjectCopiedThroughAnOleValueGivesTheOtherTableIdenticalBytes) {
  kctest::Job job;
  ASSERT_EQ("", kctest::Job::firstError(job.procs(kScript)));
  ASSERT_EQ(0, job.finish());
  kctest::Module module(*job.parser.output());
  struct Case {
    const char* table;
    bool dbase;
  } cases[] = {{"", false}, {".DBF", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dbase ? "dBASE" : "native");
    const Bytes field = objectFile(c.table, c.dbase ? "a dBASE object" : "a native object");
    ASSERT_EQ(1, run(module, "FILL", c.table));
    ASSERT_EQ(2, run(module, "COPY", c.table));
    const std::vector<Bytes> copied = pictures(std::string("DST") + c.table);
    ASSERT_EQ(2u, copied.size());
    EXPECT_EQ(field, copied[0]) << "the object in the field's own form, unchanged";
    EXPECT_EQ(Bytes{}, copied[1]) << "an empty field, a blank value, an empty field";

    // A native memo field refuses the object and keeps its text; a dBASE memo field takes it as
    // a blank, as it takes what other programs put there.
    EXPECT_EQ(c.dbase ? 0 : 1, run(module, "INTOMEMO", c.table));
    ClearErrorStack(app);
  }
}

// The bridge loads the pasted object into the second value's site; the value then writes it into
// the other table in that table's form, the first table's bytes exactly.
TEST_F(OleValueFields, AnObjectPastedFromTheClipboardGivesTheOtherTableIdenticalBytes) {
  IUnknown* bridge = VnkApplication();
  void* manager = nullptr;
  ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
  app->oleBridge = bridge;
  app->oleClassManager = manager;
  kctest::Job job;
  ASSERT_EQ("", kctest::Job::firstError(job.procs(std::string(kScript) +
                                                  "proc viaClipboard(ext String) LongInt\r\n"
                                                  "  var s, d TCursor o, pasted Ole endVar\r\n"
                                                  "  s.open(\"SRC\" + ext)\r\n"
                                                  "  d.open(\"DST\" + ext)\r\n"
                                                  "  d.edit()\r\n"
                                                  "  if pasted.canReadFromClipboard() then return -1 endIf\r\n"
                                                  "  o = s.\"PIC\"\r\n"
                                                  "  if not o.writeToClipboard() then return -2 endIf\r\n"
                                                  "  if not pasted.canReadFromClipboard() then return -3 endIf\r\n"
                                                  "  if pasted.canLinkFromClipboard() then return -4 endIf\r\n"
                                                  "  if not pasted.readFromClipboard() then return -5 endIf\r\n"
                                                  "  d.insertRecord()\r\n"
                                                  "  d.ID = \"1\"\r\n"
                                                  "  d.\"PIC\" = pasted\r\n"
                                                  "  if not d.postRecord() then return -6 endIf\r\n"
                                                  "  return d.nRecords()\r\n"
                                                  "endProc\r\n")));
  ASSERT_EQ(0, job.finish());
  kctest::Module module(*job.parser.output());
  for (const char* table : {"", ".DBF"}) {
    const bool dbase = *table != 0;
    SCOPED_TRACE(dbase ? "dBASE" : "native");
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    const Bytes field = objectFile(table, "an object to paste", 2540, -2540);  // the dBASE form keeps the extent
    ASSERT_EQ(1, run(module, "FILL", table));
    EXPECT_EQ(1, run(module, "VIACLIPBOARD", table));
    EXPECT_EQ(std::vector<Bytes>{field}, pictures(std::string("DST") + table));
    ClearErrorStack(app);
  }
  kelFiniKelDatabase(desk->window());
  static_cast<IUnknown*>(app->oleClassManager)->Release();
  app->oleBridge = app->oleClassManager = nullptr;
  bridge->Release();
}

// A native table's field whose bytes hold no object fails the read with the OLE BLOB's header
// error and nothing is written to the other table; a dBASE table's such field holds what another
// program put there and reads as a Binary of its bytes, which the other table takes unchanged.
TEST_F(OleValueFields, BytesThatHoldNoObjectFailANativeReadAndReadAsBytesFromADbaseTable) {
  kctest::Job job;
  ASSERT_EQ("", kctest::Job::firstError(job.procs(std::string(kScript) +
                                                  "proc copyAny(ext String) LongInt\r\n"
                                                  "  var s, d TCursor a AnyType endVar\r\n"
                                                  "  s.open(\"SRC\" + ext)\r\n"
                                                  "  d.open(\"DST\" + ext)\r\n"
                                                  "  d.edit()\r\n"
                                                  "  d.insertRecord()\r\n"
                                                  "  a = s.PIC\r\n"
                                                  "  d.PIC = a\r\n"
                                                  "  if not d.postRecord() then return -1 endIf\r\n"
                                                  "  if a.dataType() = \"Binary\" then return 2 endIf\r\n"
                                                  "  return 1\r\n"
                                                  "endProc\r\n")));
  ASSERT_EQ(0, job.finish());
  kctest::Module module(*job.parser.output());
  const std::string text = "no object here";
  const Bytes bytes(text.begin(), text.end());
  for (const char* table : {"", ".DBF"}) {
    const bool dbase = *table != 0;
    SCOPED_TRACE(dbase ? "dBASE" : "native");
    std::ofstream(hostRoot + "/work/OBJ" + table + ".BIN", std::ios::binary) << text;
    ASSERT_EQ(1, run(module, "FILL", table));
    DWORD failure = 0;
    if (dbase) {
      EXPECT_EQ(2, run(module, "COPYANY", table));
      EXPECT_EQ(std::vector<Bytes>{bytes}, pictures(std::string("DST") + table));
    } else {
      EXPECT_EQ(-1000, run(module, "COPYANY", table, &failure));
      EXPECT_NE(0u, failure);
      EXPECT_TRUE(pictures(std::string("DST") + table).empty());
    }
    ClearErrorStack(app);
  }
}

}  // namespace olevaluefield_test
