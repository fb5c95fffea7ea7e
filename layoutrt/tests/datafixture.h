// Form documents over real tables: the document-file test desktop with an engine session and
// working folder of its own, tables made for the test, and data models of a root with details.
#pragma once
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "docfixture.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/runmode.h"
#include "layoutrt/field.h"
#include "objsvc/props.h"
#include "testsupport/zqetables.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"

namespace data_test {
using namespace layoutrt;

// Gives a list object the texts as its entries (its List property).
inline int SetListTexts(UIObject* list, const std::vector<const char*>& texts) {
  PRlistValue items{};
  items.count = std::uint32_t(texts.size());
  items.items = static_cast<ValueProp*>(std::calloc(texts.size() + 1, sizeof(ValueProp)));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    NewValueProp(&items.items[i]);
    items.items[i].type = kVTText;
    VPset(&items.items[i], strdup(texts[i]));
    items.items[i].flags = kVPOwns;
  }
  NewValueProp(&items.currentCopy);
  const int rc = UIOputProperty(list, 4, &items);
  PRfreeListProp(&items);
  return rc;
}

// A picture of w by h pixels, 24 bits, every pixel of one colour; its header leaves the image
// size 0, as uncompressed pictures may.
inline BitmapRec* Picture(int w, int h, BYTE shade) {
  const DWORD row = DWORD((w * 3 + 3) & ~3);
  std::vector<BYTE> packed(40 + row * DWORD(h), shade);
  BITMAPINFOHEADER head{};
  head.biSize = 40;
  head.biWidth = w;
  head.biHeight = h;
  head.biPlanes = 1;
  head.biBitCount = 24;
  std::memcpy(packed.data(), &head, 40);
  BitmapRec* r = Bitmap_new();
  if (!Bitmap_fromPacked(r, packed.data(), packed.size())) {
    Bitmap_free(r);
    return nullptr;
  }
  return r;
}

// Binds a Field object to field `number` of a table: 0 or the binding's error.
inline int BindField(FormField* f, TableLink* link, WORD number) {
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = number;
  return FFdefineField(f, &b);
}

class DataTest : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    saved = layoutrt::fmEngine();
    char pattern[] = "/tmp/vrdmXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    hostRoot = pattern;
    ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/work' '" + hostRoot + "/priv'").c_str()));
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  }
  void TearDown() override {
    layoutrt::fmEngine() = saved;
    for (UIManager* d : docs) FMcloseAllTables(d);
    for (UIManager* d : docs) UIOdestroy(d);
    docs.clear();
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrplat::headless::ClearMessageBoxRules();
    DocFileBase::TearDown();
    (void)system(("rm -rf '" + hostRoot + "'").c_str());
  }
  std::string Path(const char* name) { return work + "\\" + name; }
  // Orders: Id (long, the key), Name (text of 20); records 1..count named "O<id>".
  void Orders(const char* name, int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; i++) rows.push_back({std::to_string(i), "O" + std::to_string(i)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name,
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, rows));
  }
  // Lines: Order (long), Line (long), Text (text of 20), keyed on Order and Line; `perOrder`
  // lines for each of the orders 1..orders.
  void Lines(const char* name, int orders, int perOrder) {
    std::vector<std::vector<std::string>> rows;
    for (int o = 1; o <= orders; o++)
      for (int l = 1; l <= perOrder; l++)
        rows.push_back({std::to_string(o), std::to_string(l), "L" + std::to_string(o) + "." + std::to_string(l)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name,
                                                {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1, 2}}}, rows));
  }
  // A form whose data model is the table as its root.
  UIManager* Form(const char* root) {
    UIManager* d = newDocument();
    auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
    doc->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path(root).c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    return d;
  }
  // A detail linked one-to-many on the master's first field to its own first field.
  TableLink* Detail(UIManager* d, TableLink* master, const char* name, DWORD kind = TLO_ONE_TO_MANY) {
    TableLink* l = FMcreateTableLink(session, Path(name).c_str());
    l->masterFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
    l->detailFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
    l->masterFields[0] = 1;
    l->detailFields[0] = 1;
    l->linkFieldCount = 1;
    l->linkOptions |= kind;
    EXPECT_EQ(0, FMaddTableLinkMnk(l, master, FMrecord(d)->dataModel, kind));
    FMsetLinkOwner(l, FMrecord(d));
    return l;
  }
  // Runs the document: run mode entered as the desktop enters it, its tables open.
  void Run(UIManager* d) {
    ASSERT_EQ(0, FDMdataMode(d));
    ASSERT_TRUE(FMrecord(d)->runState & kFMRunMode);
  }
  static LONG LongOf(TableLink* l, WORD field) {
    LONG v = -1;
    std::uint32_t flags = 0;
    EXPECT_EQ(0, FMfieldGet(l, field, nullptr, &v, &flags));
    return (flags & kFDMReadBlank) ? -1 : v;
  }
  static std::string TextOf(TableLink* l, WORD field) {
    char t[256] = {};
    std::uint32_t flags = 0;
    EXPECT_EQ(0, FMfieldGet(l, field, nullptr, t, &flags));
    return t;
  }
  // The first field's values of a table, read through a cursor of its own.
  std::vector<LONG> Ids(const char* name, WORD field = 1) {
    std::vector<LONG> out;
    hZqeCur cur = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, Path(name).c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(cur, field, rec.data(), &v, &blank);
      out.push_back(v);
    }
    ZqeCloseCursor(&cur);
    return out;
  }
  int Action(UIManager* d, int code, UIObject* object = nullptr) { return FDMdoAction(d, object, code); }

  layoutrt::FMengineCalls saved;
  std::string hostRoot, work;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
};

}  // namespace data_test
