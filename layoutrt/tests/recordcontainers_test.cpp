// The record containers: Record, Multirecord, TableFrame and Header in documents (their records
// written and read back, old versions, damaged records), the chains of record copies, the grid
// and column properties, and the column geometry of table frames.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/startup.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/selection.h"
#include "layoutrt/runmode.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "runfixture.h"
#include "uidriver/uidriver.h"
#include "win32/testhooks.h"

namespace recordcontainers_test {
using docfile_test::Bytes;

class Containers : public docfile_test::DocFileBase {
 protected:
  UIManager* form(UIObject** page) {
    UIManager* d = newDocument();
    *page = FormPageAdd(d);
    return d;
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  static Bytes saved(UIObject* o) {
    return intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, UIop<UIOsaveOp>(o, kSlotSave)(o, s, 1)); });
  }
  // The bytes an object's save writes after its placed-object records.
  static Bytes ownBytes(UIObject* o) {
    const Bytes all = saved(o);
    const Bytes base = intoMemory([&](BIOSTRUCT* s) {
      EXPECT_EQ(0, reinterpret_cast<UIOsaveOp>(FindUIClassInfo("FormObj")->ops[kSlotSave])(o, s, 1));
    });
    return Bytes(all.begin() + std::ptrdiff_t(base.size()), all.end());
  }
  // A document holding one object of the class whose own records are the bytes given, written
  // as the class version given; read back (null when the read fails).
  static inline Bytes gTail;
  static int tailSave(UIObject* o, BIOSTRUCT* s, int phase) {
    if (int rc = reinterpret_cast<UIOsaveOp>(FindUIClassInfo("FormObj")->ops[kSlotSave])(o, s, phase)) return rc;
    return phase == 1 ? bioWrite(s, gTail.data(), LONG(gTail.size())) : 0;
  }
  UIManager* readAs(const char* cls, std::uint16_t version, const Bytes& tail) {
    UIObject* page = nullptr;
    UIManager* d = form(&page);
    placeAt(page, cls, {0, 0, 1440, 1440}, "X");
    UIClassInfo* c = FindUIClassInfo(cls);
    const std::uint16_t was = c->version;
    const UIOpSlot save = c->ops[kSlotSave];
    gTail = tail;
    c->version = version;
    c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(tailSave);
    const Bytes bytes = write(d);
    c->version = was;
    c->ops[kSlotSave] = save;
    return read(bytes);
  }
  // A new design shown in a window of its own (the test desktop is hidden).
  HWND shownDesign(int width, int height, UIManager** form, HWND* frame) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    *form = d;
    *frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    return *frame ? CreateFormMgrWindow(*frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
  }
  static UIObject* named(UIManager* d, const char* name) { return UICfindName(FormPageNth(d, 1), name, 1, 0); }
  // A tagged record: tag, length with its head, body.
  static Bytes tagged(std::uint16_t tag, const Bytes& body) {
    Bytes out{std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(body.size() + 4), std::uint8_t((body.size() + 4) >> 8)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  static Bytes end() { return tagged(0, {}); }
  static Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static std::vector<std::int32_t> edges(const FormTable* t) {
    return t->edges ? std::vector<std::int32_t>(t->edges, t->edges + t->columnCount) : std::vector<std::int32_t>{};
  }
  static int put16(UIObject* o, std::uint32_t id, std::int16_t v) { return UIOputProperty(o, id, &v); }
  static std::int16_t get16(UIObject* o, std::uint32_t id) {
    std::int16_t v = -1;
    EXPECT_EQ(0, UIOgetProperty(o, id, &v)) << id;
    return v;
  }
  // A table frame holding a header and a row record, with columns whose edges are given.
  FormTable* frameWith(UIObject* page, const std::vector<std::int32_t>& e, const char* name = "Frame") {
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {720, 720, 720 + 6000, 720 + 3000}, name));
    auto* h = static_cast<FormHeader*>(placeAt(t, "Header", {0, 0, 6000, 250}, nullptr));
    auto* r = static_cast<FormRecord*>(placeAt(t, "Record", {0, 250, 6000, 250 + 300}, nullptr));
    r->recordFlags |= kFRTableRow;
    t->header = h;
    h->table = t;
    t->rowRecord = r;
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(0, FormTableInsertColumns(t, std::uint32_t(i + 1), 1, 500));
    for (std::size_t i = 0; i < e.size(); ++i) t->edges[i] = e[i];
    return t;
  }
};

TEST_F(Containers, AFormOfEveryContainerIsWrittenBackByteForByte) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  t->colour = 0x123456;
  t->gridStyle = kTFGridTriple;
  t->gridColour = 0x00FF00;
  t->recordDivider = 1;
  t->patternColour = 0xABCDEF;
  t->patternStyle = 9;
  t->frameState = kTFAutoFitRows | kTFDeleteWhenEmpty;
  t->header->colour = 0x445566;
  t->rowRecord->colour = 0x778899;
  t->rowRecord->frame = FormFrame{3, 0x111111, 20};
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {720, 4320, 720 + 4320, 4320 + 2880}, "Multi"));
  ASSERT_NE(nullptr, m->master) << "placing it made its master";
  m->columns = 3;
  m->xSeparation = 200;
  m->layout = 0;
  const Bytes bytes = write(d);
  // The file is kept with the test's pictures (a seed for the reader's fuzzing).
  if (const char* out = std::getenv("VR_TEST_OUTPUT"))
    if (FILE* f = std::fopen((std::string(out) + "/form_record_containers.fsl").c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back) << lastMessage();
  EXPECT_EQ(bytes, write(back)) << docfile_test::difference(bytes, write(back));

  auto* t2 = static_cast<FormTable*>(named(back, "Frame"));
  ASSERT_NE(nullptr, t2);
  EXPECT_EQ((std::vector<std::int32_t>{1650, 3195}), edges(t2));
  EXPECT_EQ(0x123456u, t2->colour);
  EXPECT_EQ(kTFGridTriple, t2->gridStyle);
  EXPECT_EQ(0x00FF00u, t2->gridColour);
  EXPECT_EQ(1u, t2->recordDivider);
  EXPECT_EQ(0xABCDEFu, t2->patternColour);
  EXPECT_EQ(9, t2->patternStyle);
  EXPECT_EQ(kTFAutoFitRows | kTFDeleteWhenEmpty, t2->frameState);
  ASSERT_NE(nullptr, t2->header);
  ASSERT_NE(nullptr, t2->rowRecord);
  EXPECT_EQ(t2, t2->header->table) << "the ids resolved to each other";
  EXPECT_EQ(static_cast<UIObject*>(t2), t2->header->container);
  EXPECT_EQ(0x445566u, t2->header->colour);
  EXPECT_EQ(t2->rowRecord, t2->rowRecord->master);
  EXPECT_EQ(0x778899u, t2->rowRecord->colour);
  EXPECT_EQ(20, +t2->rowRecord->frame.thickness);
  auto* m2 = static_cast<FormMultiRecord*>(named(back, "Multi"));
  ASSERT_NE(nullptr, m2);
  ASSERT_NE(nullptr, m2->master);
  EXPECT_EQ(static_cast<UIObject*>(m2), m2->master->container);
  EXPECT_EQ(3, m2->columns);
  EXPECT_EQ(200, m2->xSeparation);
  EXPECT_EQ(0u, m2->layout);
}

TEST_F(Containers, OwnRecordsHaveTheirLengthsAndFields) {
  UIObject* page = nullptr;
  form(&page);
  auto* r = static_cast<FormRecord*>(placeAt(page, "Record", {0, 0, 2000, 1000}, "R"));
  r->colour = 0x01020304;
  r->frame = FormFrame{2, 0x0A0B0C0D, 15};
  r->pattern = FormPattern{0x11223344, 7};
  r->row = 3;
  const Bytes own = ownBytes(r);
  ASSERT_EQ(std::size_t(4 + 7 + 4 + 16 + 4), own.size());
  EXPECT_EQ(11, docfile_test::u16(own, 0));
  EXPECT_EQ(11, docfile_test::u16(own, 2)) << "7 bytes and the head";
  EXPECT_EQ(kFRDeleteWhenEmpty, docfile_test::u16(own, 4)) << "a new record deletes itself when empty";
  EXPECT_EQ(0, own[6]) << "unbound";
  EXPECT_EQ(3, docfile_test::u16(own, 7));
  EXPECT_EQ(UIOid(r, 0), docfile_test::u16(own, 9)) << "its own master";
  const Bytes look = {20, 0, 20, 0, 4, 3, 2, 1, 2, 0x0D, 0x0C, 0x0B, 0x0A, 15, 0, 0x44, 0x33, 0x22, 0x11, 7};
  EXPECT_EQ(look, Bytes(own.begin() + 11, own.begin() + 31));
  EXPECT_EQ(end(), Bytes(own.end() - 4, own.end()));

  auto* h = static_cast<FormHeader*>(placeAt(page, "Header", {0, 0, 2000, 250}, "H"));
  const Bytes hb = ownBytes(h);
  ASSERT_EQ(std::size_t(12 + 4), hb.size());
  EXPECT_EQ((Bytes{13, 0, 12, 0, kTHNew, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), Bytes(hb.begin(), hb.begin() + 12));

  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {0, 0, 4000, 2000}, "T"));
  EXPECT_EQ(std::size_t(29 + 4), ownBytes(t).size()) << "no edge record without columns";
  ASSERT_EQ(0, put16(t, 210, 2));
  const Bytes tb = ownBytes(t);
  ASSERT_EQ(std::size_t(29 + 12 + 4), tb.size());
  EXPECT_EQ(10, docfile_test::u16(tb, 29));
  EXPECT_EQ(12, docfile_test::u16(tb, 31));
  EXPECT_EQ(static_cast<std::uint32_t>(t->edges[1]), docfile_test::u32(tb, 37));
}

TEST_F(Containers, RecordsOfOlderVersionsAreRead) {
  const Bytes look = tagged(20, Bytes(16, 0));
  struct Case {
    std::uint16_t version;
    Bytes record;
    std::int32_t row;
  };
  const Case cases[] = {
      // flags 0x0A, unbound, a 32-bit row and one more word.
      {1, tagged(11, {0x0A, 0, 0, 0x05, 0, 0, 0, 0, 0, 0x99, 0x99}), 5},
      {2, tagged(11, {0x0A, 0, 0, 0x06, 0, 0, 0, 0x99, 0x99}), 6},
      {6, tagged(11, {0x0A, 0, 0, 0x07, 0, 0, 0}), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    UIManager* d = readAs("Record", c.version, cat({c.record, look, end()}));
    ASSERT_NE(nullptr, d) << lastMessage();
    auto* r = static_cast<FormRecord*>(named(d, "X"));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0x0Au, r->recordFlags);
    EXPECT_EQ(c.row, r->row);
    EXPECT_EQ(r, r->master) << "no master id: its own";
    if (c.version < 5) {
      EXPECT_FALSE(r->scrollFlags & 0x03);
    }
  }
  // A header of version 1 has no colour word; its frame id follows the flags.
  UIManager* d = readAs("Header", 1, cat({tagged(13, {0x01, 0, 0, 0}), end()}));
  ASSERT_NE(nullptr, d) << lastMessage();
  auto* h = static_cast<FormHeader*>(named(d, "X"));
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0xFFFFFFFFu, h->colour);
  EXPECT_EQ(kTHDetached, h->headerFlags);
  EXPECT_TRUE(h->formFlags & kFOSelectable);
  // A table frame of version 2: the pattern only in a 37-byte record 9.
  Bytes short9(18, 0), long9(37, 0);
  short9[10] = long9[10] = 2;  // triple lines
  long9[16] = 0x33;            // pattern colour, after the grid colour (no divider before version 3)
  long9[20] = 5;               // pattern style
  for (const Bytes& body : {short9, long9}) {
    UIManager* td = readAs("TableFrame", 2, cat({tagged(9, body), end()}));
    ASSERT_NE(nullptr, td) << lastMessage();
    auto* t = static_cast<FormTable*>(named(td, "X"));
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(kTFGridTriple, t->gridStyle);
    EXPECT_EQ(body.size() == 37 ? 0x33u : 0u, t->patternColour);
    EXPECT_EQ(body.size() == 37 ? 5 : 0, t->patternStyle);
  }
}

TEST_F(Containers, DamagedRecordsAndUnknownIdsRefuseTheFile) {
  Bytes nine(25, 0);
  nine[4] = 2;  // two columns
  const struct {
    const char* cls;
    std::uint16_t version;
    Bytes tail;
    const char* why;
  } cases[] = {
      {"Record", 6, cat({tagged(11, {0, 0, 0, 0, 0}), end()}), "a short record 11"},
      {"Record", 6, cat({tagged(11, {0, 0, 0, 0, 0, 0x40, 0}), end()}), "a master id past the objects"},
      {"Record", 6, cat({tagged(11, {0, 0, 7, 0, 0, 0, 0}), end()}), "a table id the data model lacks"},
      {"TableFrame", 5, cat({tagged(9, nine), tagged(10, Bytes(4, 0)), end()}), "one edge for two columns"},
      {"TableFrame", 5, cat({tagged(9, nine), end()}), "two columns without edges"},
      {"Multirecord", 1, cat({tagged(37, {1, 0, 31, 0, 1, 0, 0, 0, 0, 0, 0, 0}), end()}), "31 columns"},
      {"Header", 4, cat({tagged(13, {0, 0, 0, 0, 0, 0, 2, 0}), end()}), "a frame id naming the page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(nullptr, readAs(c.cls, c.version, c.tail));
    ClearErrorStack(app);
  }
}

TEST_F(Containers, CopiesAreFoundByRowShiftedAndKeptApartFromDesign) {
  UIObject* page = nullptr;
  form(&page);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {0, 0, 7200, 7200}, "M"));
  ASSERT_NE(nullptr, m->master);
  // A chain of five: the master and four copies, each holding one box named after its row.
  std::vector<FormRecord*> rows{m->master};
  for (int i = 1; i < 5; ++i) {
    auto* c = static_cast<FormRecord*>(add(m, "Record"));
    c->recordFlags |= kFRCopy;
    c->modeBits |= kUIMNotStored;
    c->master = m->master;
    c->row = i;
    rows.back()->nextCopy = c;
    rows.push_back(c);
  }
  for (int i = 0; i < 5; ++i) add(rows[std::size_t(i)], "Box", ("B" + std::to_string(i)).c_str());
  EXPECT_EQ(m->master, FRrecordCopyAt(rows[3], 0));
  EXPECT_EQ(rows[3], FRrecordCopyAt(m->master, 3));
  EXPECT_EQ(nullptr, FRrecordCopyAt(m->master, 5));

  // Counterparts: a row past the copies gives the last one's, a row before them the master's.
  EXPECT_EQ(rows[4]->first, FRobjectInRecord(rows[1]->first, 7));
  EXPECT_EQ(m->master->first, FRobjectInRecord(rows[3]->first, -1));
  EXPECT_EQ(rows[2]->first, FRobjectInRecord(m->master->first, 2));
  EXPECT_EQ(nullptr, FRobjectInRecord(m, 2)) << "outside records";

  FRshiftRecordCopies(m->master, 1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(nullptr, rows[std::size_t(i)]->first);
    EXPECT_EQ("B" + std::to_string(i + 1), nameOf(rows[std::size_t(i)]->first)) << "row " << i;
    EXPECT_EQ(static_cast<UIObject*>(rows[std::size_t(i)]), rows[std::size_t(i)]->first->container);
    EXPECT_EQ(i, rows[std::size_t(i)]->row);
  }
  EXPECT_EQ("B0", nameOf(rows[4]->first)) << "the row that scrolled out comes in at the end";
  FRshiftRecordCopies(m->master, -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ("B" + std::to_string(i), nameOf(rows[std::size_t(i)]->first));

  // A copy itself is never hit, the objects it shows are; it takes no objects, the master does.
  rows[2]->left = 0, rows[2]->top = 2000, rows[2]->width = 3000, rows[2]->height = 1000;
  rows[2]->objectFlags |= kUIOVisible;
  UIObject* shown = rows[2]->first;
  shown->left = 100, shown->top = 100, shown->width = 500, shown->height = 300;
  shown->objectFlags |= kUIOVisible;
  auto hit = [&](LongPoint p) { return UIop<UIOhitTestOp>(rows[2], kSlotHitTest)(rows[2], p); };
  EXPECT_EQ(shown, hit({rows[2]->left + 150, rows[2]->top + 150})) << "on the object it shows";
  EXPECT_EQ(nullptr, hit({rows[2]->left + 2000, rows[2]->top + 800})) << "on the copy itself";
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  EXPECT_EQ(kRCNoEmbed, UIop<UICcanContainOp>(rows[2], kSlotCanContain)(rows[2], box, 1));
  EXPECT_NE(kRCNoEmbed, UIop<UICcanContainOp>(m->master, kSlotCanContain)(m->master, box, 0));
  UIOdestroy(box);
  EXPECT_EQ(1, FRhasRecordContainer(rows[1]->first));
  EXPECT_EQ(0, FRhasRecordContainer(m));
}

TEST_F(Containers, GridAndColumnPropertiesCheckTheirValues) {
  UIObject* page = nullptr;
  form(&page);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {0, 0, 4320, 2880}, "M"));
  EXPECT_EQ(2, m->columns);
  EXPECT_EQ(2, m->rows);
  EXPECT_EQ(144, m->xSeparation);
  EXPECT_EQ(144, m->ySeparation);
  EXPECT_EQ(kMRByRows, m->layout);
  EXPECT_EQ(kRCIllegalValue, put16(m, 210, 31));
  EXPECT_EQ(kRCIllegalValue, put16(m, 210, 0));
  EXPECT_EQ(2, get16(m, 210));
  EXPECT_EQ(0, put16(m, 210, 1));
  EXPECT_EQ(1, get16(m, 210));
  EXPECT_EQ(kRCIllegalValue, put16(m, 219, std::int16_t(m->width + 1))) << "wider than a cell";

  FormTable* t = frameWith(page, {});
  EXPECT_EQ(kRCIllegalValue, put16(t, 210, 0));
  EXPECT_EQ(kRCIllegalValue, put16(t, 210, 501));
  ASSERT_EQ(0, put16(t, 210, 1));
  EXPECT_EQ(kRCCannotAccess, put16(t, 242, 1)) << "the only column stays";
  EXPECT_EQ(kRCIllegalValue, put16(t, 243, 0));
  EXPECT_EQ(kRCIllegalValue, put16(t, 243, 3));
  const std::int32_t last = t->edges[0];
  ASSERT_EQ(0, put16(t, 243, 2));
  ASSERT_EQ(2u, t->columnCount);
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(t, 2, &left, &right);
  EXPECT_EQ(last, left);
  EXPECT_EQ(kTFNewColumnWidth, right - left) << "an inch of content appended";
  EXPECT_EQ(0, put16(t, 242, 1));
  EXPECT_EQ(1u, t->columnCount);

  t->rowRecord->height = 100;
  EXPECT_EQ(0, put16(t, 211, 100));
  EXPECT_EQ(99 * t->rowRecord->height + t->rowRecord->top + t->rowRecord->height + kTFGap, t->height);
  EXPECT_EQ(kRCIllegalValue, put16(t, 211, 101));

  ASSERT_EQ(0, put16(t, 210, 3));
  EXPECT_EQ(0, put16(t, 250, 2));
  EXPECT_EQ(2, get16(t, 250));
  EXPECT_EQ(0, put16(t, 250, 0)) << "no column in design clears the marks";
  EXPECT_EQ(0, get16(t, 250));
  EXPECT_EQ(kRCIllegalValue, put16(t, 250, 4));

  // An attached header keeps its place too; a detached one moves.
  EXPECT_EQ(1, get16(t, 178));
  LongPoint to{100, 100};
  EXPECT_EQ(kRCCannotAccess, UIOputProperty(t->header, 31, &to));
  EXPECT_EQ(kPRNotValid, UIOgetProperty(t->header, 51, &to)) << "PinHorizontal of an attached header";
  t->header->headerFlags |= kTHDetached;
  EXPECT_EQ(0, get16(t, 178));
  EXPECT_EQ(0, UIOputProperty(t->header, 31, &to));
  t->header->headerFlags &= ~kTHDetached;
  FormTable* bare = static_cast<FormTable*>(placeAt(page, "TableFrame", {0, 0, 3000, 2000}, "Bare"));
  std::int16_t untouched = 7;
  EXPECT_EQ(0, UIOgetProperty(bare, 178, &untouched));
  EXPECT_EQ(7, untouched) << "no header: no value";
  // A row of a frame keeps its place.
  LongPoint at{100, 100};
  EXPECT_EQ(kRCReadOnly, UIOputProperty(t->rowRecord, 31, &at));
  EXPECT_EQ(kPRNotValid, UIOgetProperty(t->rowRecord, 181, &at)) << "Shrinkable";
}

TEST_F(Containers, ColumnEdgesFollowInsertDeleteAndMove) {
  UIObject* page = nullptr;
  form(&page);
  const std::int32_t w = 800;
  FormTable* t = frameWith(page, {1650, 3195});
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 1, w));
  EXPECT_EQ((std::vector<std::int32_t>{w + 210, 1650 + w + 105, 3195 + w + 105}), edges(t));

  FormTable* d = frameWith(page, {1650, 3195}, "Two");
  ASSERT_EQ(0, FormTableDeleteColumn(d, 1));
  EXPECT_EQ((std::vector<std::int32_t>{3195 - 1650 + 105}), edges(d));
  std::int32_t left = 0, right = 0;
  FormTableColumnExtent(d, 1, &left, &right);
  EXPECT_EQ(3195 - 105 - 1650, right - left) << "the old second column's width";

  FormTable* mv = frameWith(page, {1210, 3315, 3920}, "Three");
  mv->marks[0] = 1;
  ASSERT_EQ(0, FormTableMoveColumn(mv, 1, 3));
  EXPECT_EQ((std::vector<std::int32_t>{2210, 2815, 3920}), edges(mv));
  EXPECT_EQ(1, mv->marks[2]) << "the mark moves with its column";
  ASSERT_EQ(0, FormTableMoveColumn(mv, 3, 1));
  EXPECT_EQ((std::vector<std::int32_t>{1210, 3315, 3920}), edges(mv));
  EXPECT_EQ(1u, FormTableColumnAt(mv, 0));
  EXPECT_EQ(2u, FormTableColumnAt(mv, 1210));
  EXPECT_EQ(3u, FormTableColumnAt(mv, 99999)) << "past the last edge: the last column";

  FormTable* none = frameWith(page, {}, "None");
  FormTableColumnExtent(none, 1, &left, &right);
  EXPECT_EQ(0, left);
  EXPECT_EQ(0, right);
  EXPECT_EQ(0u, FormTableColumnAt(none, 500));
}

TEST_F(Containers, TheHorizontalBarMovesByWholeColumns) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {});
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 5, 1440));
  t->width = 3000;
  t->extentW = t->edges[4];
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp bar = UIop<ScrollOp>(t, kSlotScrollBar);
  UIScrollBarRecord r{};
  // The view starting inside column 3, well before its right edge: line right shows column 4.
  t->scrollX = t->edges[1] + 100;
  bar(t, kSBHorizontal | 1, 0, 0, &r);
  EXPECT_EQ(t->edges[2] - 105, t->scrollX) << "column 4 at the left, its gap visible";
  bar(t, kSBHorizontal | 0, 0, 0, &r);
  EXPECT_EQ(t->edges[1] - 105, t->scrollX) << "line left from column 4's gap: column 3 again";
  t->scrollX = 200;
  bar(t, kSBHorizontal | 2, 0, 0, &r);
  EXPECT_EQ(0, t->scrollX) << "page left from the first column";
}

TEST(RecordColours, HighlightsDoubleEachChannel) {
  const struct {
    std::uint32_t in, out;
  } cases[] = {{0x808080, 0xC0C0C0}, {0x404040, 0x808080}, {0xFFFFFF, 0xFFFFFF}, {0x000000, 0xFFFFFF}, {0x102030, 0x204060}};
  for (const auto& c : cases) EXPECT_EQ(c.out, FMhighlightColor(c.in, 128)) << std::hex << c.in;
}

class RunningContainers : public runfixture::RunForm {};

TEST_F(RunningContainers, AMultirecordBuildsItsCopiesAndMovesBetweenCells) {
  auto* m = static_cast<FormMultiRecord*>(add(page, "Multirecord", "M"));
  LongRect r{0, 3000, 7200, 3000 + 4320};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, m, &r);
  ASSERT_NE(nullptr, m->master);
  m->columns = 3;
  m->rows = 2;
  run();
  std::vector<FormRecord*> chain;
  for (FormRecord* c = m->master; c; c = c->nextCopy) chain.push_back(c);
  ASSERT_EQ(6u, chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(std::int32_t(i), chain[i]->row);
    EXPECT_EQ(i > 0, (chain[i]->recordFlags & kFRCopy) != 0);
    EXPECT_EQ(static_cast<UIObject*>(m), chain[i]->container);
  }
  // Across: cell 1 right of the master, cell 3 below it.
  EXPECT_EQ(m->master->left + m->master->width + m->xSeparation, chain[1]->left);
  EXPECT_EQ(m->master->top + m->master->height + m->ySeparation, chain[3]->top);
  EXPECT_EQ(m->master->left, chain[3]->left);
  EXPECT_EQ(kUIWrappedAround, UIop<UICrecordActionOp>(m, kSlotRecordAction)(m, chain[2], kActMoveRight))
      << "row 2 ends the grid row";
  EXPECT_EQ(kUIWrappedAround, UIop<UICrecordActionOp>(m, kSlotRecordAction)(m, chain[3], kActMoveLeft));
  // Back in design only the master is left.
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_EQ(nullptr, m->master->nextCopy);
  EXPECT_EQ(1u, children(m).size());
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
namespace ui = vrplat::uidriver;

TEST(RecordGrid, StylesFallBackToWhatTheGapsHold) {
  const struct {
    std::uint32_t style;
    std::int32_t gx, gy;
    std::uint32_t shown;
  } cases[] = {{kTFGridTriple, 7, 5, kTFGridTriple}, {kTFGridTriple, 7, 4, kTFGridDouble},
               {kTFGridTriple, 7, 2, kTFGridSingle}, {kTFGridDouble, 2, 5, kTFGridSingle},
               {kTFGrid3D, 7, 2, kTFGridSingle},     {kTFGridNone, 1, 1, kTFGridNone},
               {kTFGridDouble, 3, 3, kTFGridDouble}};
  for (const auto& c : cases)
    EXPECT_EQ(c.shown, FormTableEffectiveGridStyle(c.style, c.gx, c.gy)) << c.style << " " << c.gx << "x" << c.gy;
}

TEST_F(Containers, TheFiveGridStylesDrawTheirColumnLines) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownDesign(800, 700, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  std::vector<FormTable*> frames;
  for (std::uint32_t style = 0; style < 5; ++style) {
    const std::int32_t top = 150 + std::int32_t(style) * 1800;
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {150, top, 150 + 6000, top + 1500},
                                              ("F" + std::to_string(style)).c_str()));
    ASSERT_EQ(0, FormTableInsertColumns(t, 1, 3, 1500));
    t->gridStyle = style;
    t->gridColour = RGB(255, 0, 0);
    t->colour = RGB(255, 255, 255);
    frames.push_back(t);
  }
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_tableframe_grids.png"));
  // Across the band between columns 1 and 2, in the middle of each frame: runs of line colour.
  const std::size_t expected[5] = {1, 2, 3, 0, 0};
  for (std::uint32_t style = 0; style < 5; ++style) {
    FormTable* t = frames[style];
    LongPoint p[2] = {{t->left + t->edges[0] - 105 - 60, t->top + t->height / 2}, {t->left + t->edges[0] + 60, 0}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    std::size_t runs = 0;
    bool in = false;
    for (int x = p[0].x; x <= p[1].x; ++x) {
      const bool red = ui::PixelAt(w, x, p[0].y) == RGB(255, 0, 0);
      if (red && !in) ++runs;
      in = red;
    }
    EXPECT_EQ(expected[style], runs) << "style " << style;
  }
  // The three-dimensional style draws in the frame's own shades, and "none" only inverts.
  LongPoint q{frames[3]->left + frames[3]->edges[0] - 60, frames[3]->top + frames[3]->height / 2};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &q, &q, 1);
  bool shaded = false;
  for (int x = q.x - 6; x <= q.x + 6; ++x) shaded = shaded || ui::PixelAt(w, x, q.y) == RGB(127, 127, 127);
  EXPECT_TRUE(shaded) << "the shadow of white";
  // "None" inverts the white in design: black lines.
  LongPoint n{frames[4]->left + frames[4]->edges[0] - 60, frames[4]->top + frames[4]->height / 2};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &n, &n, 1);
  bool inverted = false;
  for (int x = n.x - 6; x <= n.x + 6; ++x) inverted = inverted || ui::PixelAt(w, x, n.y) == RGB(0, 0, 0);
  EXPECT_TRUE(inverted);
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
TEST_F(Containers, AMultirecordInDesignShowsPlaceholdersForItsOtherCells) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownDesign(500, 400, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + 5760, 300 + 4320}, "M"));
  ASSERT_NE(nullptr, m->master);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_multirecord_design.png"));
  // Cells 2 to 4 are light grey boxes with dark text; the master's cell is not.
  auto cellInk = [&](int k, COLORREF c) {
    const FormRecord* r = m->master;
    const int col = k % 2, row = k / 2;
    LongPoint p[2] = {{m->left + r->left + col * (r->width + m->xSeparation), m->top + r->top + row * (r->height + m->ySeparation)},
                      {0, 0}};
    p[1] = {p[0].x + r->width, p[0].y + r->height};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int n = 0;
    for (int y = p[0].y + 2; y < p[1].y - 2; ++y)
      for (int x = p[0].x + 2; x < p[1].x - 2; ++x) n += ui::PixelAt(w, x, y) == c ? 1 : 0;
    return n;
  };
  EXPECT_EQ(0, cellInk(0, RGB(192, 192, 192)));
  for (int k = 1; k < 4; ++k) {
    EXPECT_GT(cellInk(k, RGB(192, 192, 192)), 100) << "cell " << k;
    EXPECT_GT(cellInk(k, RGB(0, 0, 0)), 10) << "its text, cell " << k;
  }
  char text[32] = {};
  ASSERT_GT(LoadStringA(coresvc::ResourceLibrary(), 28182, text, sizeof text), 0);
  EXPECT_STREQ("Record %d", text);
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
TEST_F(Containers, AHeaderIsAttachedWithALabelPerColumnAndDetachedAboveTheFrame) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  UIObject* old = t->header;
  t->header = nullptr;
  UICinsertChild(t, old, 0, nullptr, 0);
  UIOdestroy(old);
  const std::int32_t top = t->top, rowTop = t->rowRecord->top;
  ASSERT_EQ(0, put16(t, 178, 1));
  FormHeader* h = t->header;
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(static_cast<UIObject*>(h), t->first) << "the first child of the frame";
  EXPECT_EQ(t, h->table);
  EXPECT_FALSE(h->headerFlags & kTHDetached);
  const std::vector<UIObject*> labels = children(h);
  ASSERT_EQ(2u, labels.size());
  EXPECT_EQ(105, labels[0]->left);
  EXPECT_EQ(1650 - 210, labels[0]->width);
  EXPECT_EQ(1650, labels[1]->left);
  EXPECT_EQ(3195 - 105 - 1650, labels[1]->width);
  const std::int32_t grown = h->height - 75;
  EXPECT_EQ(top - grown, t->top) << "the frame grows upward";
  EXPECT_EQ(rowTop + grown, t->rowRecord->top) << "the rows stay where they were";
  EXPECT_EQ(1, get16(t, 178));

  ASSERT_EQ(0, put16(t, 178, 0));
  EXPECT_TRUE(h->headerFlags & kTHDetached);
  EXPECT_EQ(page, h->container) << "above the frame, beside it";
  EXPECT_EQ(t->left, h->left);
  EXPECT_EQ(top - grown, h->top);
  EXPECT_EQ(top, t->top);
  EXPECT_EQ(rowTop, t->rowRecord->top);
  EXPECT_EQ(t->width, h->width);
  ASSERT_EQ(0, put16(t, 178, 1));
  EXPECT_EQ(static_cast<UIObject*>(t), h->container) << "taken back in";
  EXPECT_EQ(t->header, h);

  // A frame inside a Text object keeps its header.
  UIObject* text = placeAt(page, "Text", {0, 6000, 8000, 11000}, "Note");
  FormTable* inner = frameWith(text, {1650}, "Inner");
  EXPECT_EQ(kRCCannotAccess, put16(inner, 178, 0));
  EXPECT_FALSE(inner->header->headerFlags & kTHDetached);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// Moving column 1 to 3 of columns 1000, 2000 and 500 twips wide (edges 1210, 3315, 3920): the
// objects of the heading row and the row record go with their columns.
TEST_F(Containers, AMovedColumnTakesItsObjectsAlongAndTheFrameTakesNoneDirectly) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1210, 3315, 3920});
  struct Placed {
    UIObject* o;
    std::int32_t left;
  };
  std::vector<Placed> objects;
  const std::int32_t lefts[3] = {105, 1210, 3315};
  for (int k = 0; k < 3; ++k) {
    objects.push_back({placeAt(t->header, "Text", {lefts[k], 75, lefts[k] + 400, 175}, nullptr), lefts[k]});
    objects.push_back({placeAt(t->rowRecord, "Box", {lefts[k] + 50, 20, lefts[k] + 450, 280}, nullptr), lefts[k] + 50});
  }
  ASSERT_EQ(0, FormTableMoveColumn(t, 1, 3));
  EXPECT_EQ((std::vector<std::int32_t>{2210, 2815, 3920}), edges(t));
  // Column 1 (1000 wide) now starts at 2815; columns 2 and 3 moved left by 1105.
  const std::int32_t expected[6] = {2815, 2865, 105, 155, 2210, 2260};
  for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(expected[i], objects[i].o->left) << i;

  // The frame's objects go into its row record or header; the row record stays in the frame.
  UIObject* field = placeAt(page, "Box", {0, 0, 100, 100}, "Loose");
  const auto canContain = UIop<UICcanContainOp>(t, kSlotCanContain);
  EXPECT_EQ(kRCNoEmbed, canContain(t, field, 1));
  EXPECT_EQ(kRCNoEmbed, canContain(t, t->rowRecord, 0));
  EXPECT_EQ(0, canContain(t, t->header, 0)) << "the header may leave (detached)";
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// A detached heading row draws its fill and the frame's column lines across it; an attached
// one its fill only inside the frame, whose grid draws the lines.
TEST_F(Containers, ADetachedHeaderDrawsItsFillAndTheFramesColumnLines) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownDesign(800, 500, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  FormTable* t = frameWith(page, {1650, 3195, 5800});
  t->gridStyle = kTFGridSingle;
  t->gridColour = RGB(0, 0, 255);
  t->header->colour = RGB(0, 255, 0);
  ASSERT_EQ(0, put16(t, 178, 0));
  FormHeader* h = t->header;
  ASSERT_TRUE(h->headerFlags & kTHDetached);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_tableframe_header.png"));
  LongPoint p[2] = {{h->left + 800, h->top + h->height / 2}, {h->left + t->edges[0] - 105 - 60, h->top + h->height / 2}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  EXPECT_EQ(RGB(0, 255, 0), ui::PixelAt(w, p[0].x, p[0].y)) << "the fill";
  bool line = false;
  for (int x = p[1].x; x <= p[1].x + 12; ++x) line = line || ui::PixelAt(w, x, p[1].y) == RGB(0, 0, 255);
  EXPECT_TRUE(line) << "the column line between columns 1 and 2";
  // Without its frame the header draws nothing (and does not touch the frame that is gone).
  h->colour = RGB(255, 0, 0);
  h->table = nullptr;
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_NE(RGB(255, 0, 0), ui::PixelAt(w, p[0].x, p[0].y));
  h->table = t;
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// In design a detached header and its frame keep the same left and right: the frame follows the
// header that moved, the header the frame that moved.
TEST_F(Containers, ADetachedHeaderAndItsFrameStayAlignedInDesign) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownDesign(800, 500, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  FormTable* t = frameWith(page, {1650, 3195});
  ASSERT_EQ(0, put16(t, 178, 0));
  FormHeader* h = t->header;
  const auto bounds = UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds);
  const std::int32_t top = t->top, headerTop = h->top;
  LongRect r{h->left + 500, h->top, h->left + h->width + 500, h->top + h->height};
  bounds(page, h, &r);
  EXPECT_EQ(h->left, t->left) << "the frame followed its header";
  EXPECT_EQ(h->width, t->width);
  EXPECT_EQ(top, t->top) << "across only";
  r = LongRect{t->left - 200, t->top, t->left + t->width + 300, t->top + t->height};
  bounds(page, t, &r);
  EXPECT_EQ(t->left, h->left) << "the header followed its frame";
  EXPECT_EQ(t->width, h->width);
  EXPECT_EQ(headerTop, h->top);
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// The designer's drags of a table frame, driven as the design window drives them: the document's
// cursor state holds the part's drag kind while the frame's mouse takes a press, a move and a
// release (points in twips from the frame's top left).
class FrameDrags : public Containers {
 protected:
  static void drag(UIManager* d, FormTable* t, LongPoint from, LongPoint to, int keys = 0) {
    std::uint32_t column = 0;
    const int kind = FormTableDragPartAt(t, from, &column);
    t->dragColumn = column;
    FMrecord(d)->designCursorState = std::uint32_t(kind);
    UIop<UIOmouseOp>(t, kSlotMouse)(t, 0x8002, from, keys);
    UIop<UIOmouseMovedOp>(t, kSlotMouseMoved)(t, to, MK_LBUTTON);
    UIop<UIOmouseOp>(t, kSlotMouse)(t, 2, to, 0);
    FMrecord(d)->designCursorState = 0;
  }
  static std::vector<UIObject*> inside(UIObject* part) { return children(part); }
};

// Over the heading line, the row line, a column's right edge (its band), a column of the heading
// row; nothing over the row's body.
TEST_F(FrameDrags, ThePartsOfAFrameAreFoundUnderTheMouse) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});  // header 0-250 (its line at 175), row 250-550
  struct Case {
    LongPoint at;
    int kind;
    std::uint32_t column;
  };
  const Case cases[] = {
      {{800, 180}, kTFDragHeading, 0}, {{800, 540}, kTFDragRow, 0},   {{1600, 300}, kTFDragWidth, 1},
      {{3100, 100}, kTFDragWidth, 2},  {{800, 100}, kTFDragSelect, 1}, {{2000, 60}, kTFDragSelect, 2},
      {{800, 350}, 0, 0},              {{4000, 100}, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t column = 99;
    EXPECT_EQ(c.kind, FormTableDragPartAt(t, c.at, &column)) << c.at.x << "," << c.at.y;
    EXPECT_EQ(c.column, column) << c.at.x << "," << c.at.y;
  }
  // The frame's hit test answers the part (and keeps its column) in design.
  LongRect g{};
  GlobalObjectBounds(t, &g);
  int part = 0;
  EXPECT_EQ(static_cast<UIObject*>(t), UIop<FOchildAtOp>(t, kFOSlotChildAt)(t, LongPoint{g.left + 3100, g.top + 100}, &part));
  EXPECT_EQ(kTFDragWidth, part);
  EXPECT_EQ(2u, t->dragColumn);
}

// A column's right edge dragged: wider, its objects that reached its end follow and the later
// columns' objects move; narrower, what would stick out is narrowed; at its least width the
// column goes with its objects.
TEST_F(FrameDrags, AnEdgeDraggedWidensOrNarrowsItsColumnAndAtItsLeastDeletesIt) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  UIObject* first = placeAt(t->rowRecord, "Box", {105, 20, 1545, 280}, nullptr);
  UIObject* second = placeAt(t->rowRecord, "Box", {1700, 20, 2000, 280}, nullptr);
  UIObject* label = placeAt(t->header, "Box", {105, 75, 800, 175}, nullptr);

  drag(d, t, {1600, 300}, {1900, 300});
  EXPECT_EQ((std::vector<std::int32_t>{1950, 3495}), edges(t));
  EXPECT_EQ(1740, first->width) << "it reached the column's end";
  EXPECT_EQ(2000, second->left);
  EXPECT_EQ(695, label->width) << "it did not";
  EXPECT_EQ(0u, t->dragKind);
  EXPECT_EQ(nullptr, t->dragRecord);

  drag(d, t, {1900, 300}, {1500, 300});
  EXPECT_EQ((std::vector<std::int32_t>{1550, 3095}), edges(t));
  EXPECT_EQ(105 + 1340, first->left + first->width) << "narrowed to the column";
  EXPECT_EQ(1600, second->left);

  drag(d, t, {1500, 300}, {0, 300});
  EXPECT_EQ((std::vector<std::int32_t>{3095 - 1550 + 105}), edges(t));
  EXPECT_EQ((std::vector<UIObject*>{second}), inside(t->rowRecord)) << "the column's objects went with it";
  EXPECT_TRUE(inside(t->header).empty());
  EXPECT_EQ(155, second->left) << "the same place in its column";
  // The only column left stays.
  drag(d, t, {1600, 300}, {0, 300});
  EXPECT_EQ(1u, t->columnCount);
}

// A press on a column of the heading row selects it and moves it where it is let go; with Shift
// it only toggles the column's mark.
TEST_F(FrameDrags, AColumnPressedInTheHeadingIsSelectedAndMovedWhereItIsLetGo) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormTable* t = frameWith(page, {1210, 3315, 3920});
  UIObject* box = placeAt(t->rowRecord, "Box", {155, 20, 555, 280}, nullptr);
  drag(d, t, {600, 100}, {3600, 100});
  EXPECT_EQ((std::vector<std::int32_t>{2210, 2815, 3920}), edges(t));
  EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 1}), std::vector<std::uint8_t>(t->marks, t->marks + 3));
  EXPECT_EQ(2865, box->left) << "the column's objects went along";

  drag(d, t, {1000, 100}, {3600, 100}, MK_SHIFT);
  EXPECT_EQ((std::vector<std::int32_t>{2210, 2815, 3920}), edges(t)) << "nothing moved";
  EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 1}), std::vector<std::uint8_t>(t->marks, t->marks + 3));
  EXPECT_EQ(0u, FormTableSelectedColumn(t));
}

// The heading and row lines dragged make the header and the row record higher or lower (never
// below 120 twips); what lies below moves, objects that would reach below are made lower. The
// Size of an attached header or of the row record goes the same way.
TEST_F(FrameDrags, TheHeadingAndRowLinesChangeTheirHeightsAsSizeDoes) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  FormRecord* row = t->rowRecord;
  FormHeader* h = t->header;
  drag(d, t, {800, 540}, {800, 740});
  EXPECT_EQ(500, row->height);
  EXPECT_EQ(250, row->top);
  UIObject* box = placeAt(row, "Box", {105, 20, 800, 480}, nullptr);
  EXPECT_EQ(500, row->height) << "it fits";

  drag(d, t, {800, 180}, {800, 380});
  EXPECT_EQ(450, h->height);
  EXPECT_EQ(450, row->top) << "the rows moved down with the heading line";
  drag(d, t, {800, 375}, {800, -500});
  EXPECT_EQ(120 + 75, h->height) << "the least heading band";
  EXPECT_EQ(195, row->top);

  LongPoint size{row->width, 300};
  ASSERT_EQ(0, UIOputProperty(row, 32, &size));
  EXPECT_EQ(300, row->height);
  EXPECT_EQ(300, box->top + box->height) << "made lower to fit";
  size = LongPoint{h->width, 300};
  ASSERT_EQ(0, UIOputProperty(h, 32, &size));
  EXPECT_EQ(300, h->height);
  EXPECT_EQ(195 + 300 - (120 + 75), row->top) << "the rows moved as much";
  size = LongPoint{row->width, -1};
  EXPECT_EQ(kRCIllegalValue, UIOputProperty(row, 32, &size));
  size = LongPoint{row->width, row->height};
  EXPECT_EQ(0, UIOputProperty(row, 32, &size)) << "unchanged";
}

// Insert adds an inch-wide column with a heading label and a field: after the last column when
// none is marked, before the first marked one otherwise, the objects right of it moving.
TEST_F(FrameDrags, InsertAddsAnInchWideColumnBeforeTheMarkedOne) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  UIObject* box = placeAt(t->rowRecord, "Box", {1700, 20, 2000, 280}, nullptr);
  const auto key = UIop<UIOkeyboardOp>(t, kSlotKeyboard);
  int character = 0;
  ASSERT_EQ(1, key(t, 45, 0, &character));
  EXPECT_EQ((std::vector<std::int32_t>{1650, 3195, 3195 + 1440 + 105}), edges(t));
  ASSERT_EQ(2u, inside(t->rowRecord).size());
  UIObject* field = inside(t->rowRecord).back();
  EXPECT_TRUE(FFisField(field));
  EXPECT_EQ(3195, field->left);
  EXPECT_EQ(1440, field->width);
  EXPECT_EQ(t->rowRecord->height - 1, field->height);
  ASSERT_EQ(1u, inside(t->header).size());
  UIObject* label = inside(t->header).front();
  EXPECT_EQ(3195, label->left);
  EXPECT_EQ(75, label->top);
  EXPECT_EQ(1440, label->width);
  EXPECT_EQ(1700, box->left);

  FormTableSelectColumn(t, 2, 1);
  ASSERT_EQ(1, key(t, 45, 0, &character));
  EXPECT_EQ((std::vector<std::int32_t>{1650, 3195, 4740, 6285}), edges(t));
  EXPECT_EQ(1700 + 1545, box->left) << "column 2 became column 3";
  EXPECT_EQ(1, t->marks[2]) << "its mark went with it";
  EXPECT_EQ(4740, field->left);
}

// Through the design window: a press on a column's edge, a move and the release widen it.
TEST_F(FrameDrags, TheDesignWindowGivesTheFrameTheDragsOfItsParts) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownDesign(800, 500, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  FormTable* t = frameWith(page, {1650, 3195});
  LongRect g{};
  GlobalObjectBounds(t, &g);
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    LongPoint in{g.left + x, g.top + y}, out{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &out, &in, 1);
    return MAKELPARAM(out.x, out.y);
  };
  const LPARAM from = pixel(1600, 300);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, from);
  EXPECT_EQ(std::uint32_t(kTFDragWidth), FMrecord(d)->designCursorState);
  EXPECT_EQ(std::uint32_t(kTFDragWidth), t->dragKind);
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(from) + 20, HIWORD(from)));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(LOWORD(from) + 20, HIWORD(from)));
  EXPECT_EQ(0u, FMrecord(d)->designCursorState);
  EXPECT_EQ(0u, t->dragKind);
  ASSERT_EQ(2u, t->columnCount);
  EXPECT_NEAR(1650 + 300, t->edges[0], 30) << "20 pixels wider";
  EXPECT_EQ(t->edges[0] + 3195 - 1650, t->edges[1]);
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// A detached header's top and bottom handles stop where its labels would stick out (75 twips of
// gap kept); an attached header is the frame's.
TEST_F(FrameDrags, ADetachedHeadersHandlesKeepItsLabelsInside) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  FormHeader* h = t->header;
  placeAt(h, "Box", {105, 200, 800, 300}, nullptr);
  ASSERT_EQ(0, put16(t, 178, 0));
  LongRect b{h->left, h->top, h->left + h->width, h->top + 600};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, h, &b);
  const auto newBounds = UIop<FOnewBoundsOp>(h, kFOSlotNewBounds);
  LongPoint up{0, -400};
  LongRect out{};
  newBounds(h, 7, &up, &out);
  EXPECT_EQ(300 + 75, out.bottom - out.top) << "the bottom handle: 75 below the lowest label";
  EXPECT_EQ(h->top, out.top);
  LongPoint down{0, 400};
  newBounds(h, 3, &down, &out);
  EXPECT_EQ(600 - 200 + 75, out.bottom - out.top) << "the top handle: 75 above the highest label";
  EXPECT_EQ(h->top + h->height, out.bottom);
  EXPECT_EQ(out.top - h->top, down.y) << "the offset that takes it there";
  LongPoint little{0, -50};
  EXPECT_EQ(0x8, newBounds(h, 7, &little, &out) & 0xC) << "a bottom handle within the limit moves";
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// A column moved past the part of the frame in view scrolls the frame by the hidden amount and
// takes the mouse back as many pixels, so that it stays over the same column.
TEST_F(FrameDrags, AColumnMovedPastTheViewScrollsTheFrameAndTheMouseStaysOverIt) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  ASSERT_NE(nullptr, shownDesign(800, 500, &d, &frame));
  UIObject* page = FormPageNth(d, 1);
  FormTable* t = frameWith(page, {1210, 3315, 3920, 5000});
  t->formFlags &= ~kTFSizeToFit;
  LongRect narrow{t->left, t->top, t->left + 3000, t->top + t->height};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, t, &narrow);
  ASSERT_EQ(3000, t->width);
  ASSERT_EQ(0, t->scrollX);
  ASSERT_TRUE(SetCursorPos(500, 300));
  std::uint32_t column = 0;
  ASSERT_EQ(kTFDragSelect, FormTableDragPartAt(t, {600, 100}, &column));
  t->dragColumn = column;
  FMrecord(d)->designCursorState = kTFDragSelect;
  UIop<UIOmouseOp>(t, kSlotMouse)(t, 0x8002, {600, 100}, 0);
  EXPECT_EQ(1, FormTableTrackDrag(t, {3500, 100}));
  EXPECT_GT(t->scrollX, 0) << "scrolled towards the last column";
  LongPoint p[2] = {{0, 0}, {t->scrollX, 0}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  POINT at{};
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(500 - (p[1].x - p[0].x), at.x) << "the mouse went back by the pixels scrolled";
  UIop<UIOmouseOp>(t, kSlotMouse)(t, 2, {3500 - t->scrollX, 100}, 0);
  FMrecord(d)->designCursorState = 0;
  EXPECT_EQ(5000, t->edges[3]);
  EXPECT_EQ(5000 - 1210 + 105, t->edges[2]) << "column 1 went last";
  DestroyWindow(frame);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// In design a multi-record's master keeps at least 180 twips each way and takes the grid with
// it; the multi-record's own handles stop at the master's left and top and the grid's right and
// bottom.
TEST_F(Containers, AMultirecordsMasterAndGridAreSizedTogether) {
  UIObject* page = nullptr;
  form(&page);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {720, 720, 720 + 4320, 720 + 2880}, "M"));
  FormRecord* master = m->master;
  ASSERT_NE(nullptr, master);
  LongPoint delta{0, 0};
  LongRect thin{master->left, master->top, master->left + 50, master->top + master->height};
  UIop<UICchildMoveRequestOp>(m, kSlotChildMoveRequest)(m, master, &delta, &thin, 1);
  EXPECT_EQ(180, thin.right - thin.left) << "the least cell";
  EXPECT_EQ(master->left, thin.left) << "the right edge was held back";

  LongRect wider{master->left, master->top, master->left + master->width + 300, master->top + master->height};
  UIop<UICsetChildBoundsOp>(m, kSlotSetChildBounds)(m, master, &wider);
  EXPECT_EQ(master->left + 2 * master->width + 2 * m->xSeparation, m->width) << "the grid came along";
  EXPECT_EQ(master->top + 2 * master->height + 2 * m->ySeparation, m->height);

  const auto newBounds = UIop<FOnewBoundsOp>(m, kFOSlotNewBounds);
  LongRect out{};
  LongPoint in{-4000, 0};
  newBounds(m, 5, &in, &out);
  EXPECT_EQ(m->left + master->left + 2 * master->width + m->xSeparation, out.right) << "the grid's right";
  LongPoint right{4000, 0};
  newBounds(m, 9, &right, &out);
  EXPECT_EQ(m->left + master->left, out.left) << "the master's left";
  EXPECT_EQ(master->left, right.x) << "the offset that takes it there";
  LongPoint down{0, 4000};
  newBounds(m, 3, &down, &out);
  EXPECT_EQ(m->top + master->top, out.top);
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// ColumnWidth in design is the first marked column's, from the previous edge to its own; set, the
// column is widened by the difference.
TEST_F(FrameDrags, ColumnWidthIsTheMarkedColumnsFromEdgeToEdge) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  std::int16_t w = 0;
  EXPECT_EQ(kRCCannotAccess, UIOgetProperty(t, 244, &w)) << "no column marked";
  FormTableSelectColumn(t, 1, 1);
  EXPECT_EQ(1650, get16(t, 244));
  FormTableSelectColumn(t, 2, 1);
  EXPECT_EQ(3195 - 1650, get16(t, 244));
  ASSERT_EQ(0, put16(t, 244, 2000));
  EXPECT_EQ((std::vector<std::int32_t>{1650, 3650}), edges(t));
  EXPECT_EQ(2000, get16(t, 244));
  EXPECT_EQ(kRCIllegalValue, put16(t, 244, 0));
  ASSERT_EQ(0, put16(t, 178, 0));
  EXPECT_EQ(kRCCannotAccess, put16(t, 244, 1000)) << "a detached header";
}
}  // namespace recordcontainers_test

namespace recordcontainers_test {
// An object of a frame's row record or header sized or moved in design stays in its column (the
// one at the edge that stayed, or where it lands), and the row or header grows to hold it.
TEST_F(FrameDrags, AnObjectOfARowStaysInItsColumnAndTheRowGrowsForIt) {
  UIObject* page = nullptr;
  form(&page);
  FormTable* t = frameWith(page, {1650, 3195});  // columns 105-1545 and 1650-3090
  FormRecord* row = t->rowRecord;
  UIObject* box = placeAt(row, "Box", {200, 20, 1000, 280}, nullptr);
  const auto request = UIop<UICchildMoveRequestOp>(row, kSlotChildMoveRequest);
  LongPoint delta{0, 0};
  LongRect wider{200, 20, 2500, 280};
  request(row, box, &delta, &wider, 1);
  EXPECT_EQ(1545, wider.right) << "the right edge stops at the column's end";
  LongRect moved{1700, 20, 2500, 280};
  request(row, box, &delta, &moved, 0);
  EXPECT_EQ(1700, moved.left) << "moved into the next column, kept inside it";
  EXPECT_EQ(2500, moved.right);
  LongRect taller{200, 20, 1000, 700};
  UIop<UICsetChildBoundsOp>(row, kSlotSetChildBounds)(row, box, &taller);
  EXPECT_EQ(700, row->height) << "the row grew for it";
  UIObject* label = placeAt(t->header, "Box", {200, 75, 1000, 175}, nullptr);
  LongRect high{200, 75, 1000, 400};
  UIop<UICsetChildBoundsOp>(t->header, kSlotSetChildBounds)(t->header, label, &high);
  EXPECT_EQ(400 + 75, t->header->height) << "the header keeps its gap below the label";
  EXPECT_EQ(250 + 400 + 75 - 250, row->top) << "the rows moved down with it";
}
}  // namespace recordcontainers_test


namespace recordcontainers_test {
// While the design snaps to its grid, a dragged edge lands on the grid.
TEST_F(FrameDrags, ADraggedEdgeLandsOnTheGridWhileTheDesignSnaps) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormTable* t = frameWith(page, {1650, 3195});
  FormMgr* f = FMrecord(d);
  f->displayFlags |= kFMDispSnap;
  f->gridX = 1440 * 16;  // an inch
  LongRect g{};
  GlobalObjectBounds(t, &g);
  const std::int32_t landed = FMsnapToGridX(d, g.left + 1545 + 300) - g.left;
  ASSERT_NE(1545 + 300, landed) << "the grid moves the edge";
  drag(d, t, {1600, 300}, {1900, 300});
  EXPECT_EQ(landed + kTFColumnBand, t->edges[0]);
}
}  // namespace recordcontainers_test
