// The Field object: its records in documents (this version and older ones), the types, formats
// and values its binding gives, its display types, its properties and the writing of values.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/fonts.h"
#include "datafixture.h"
#include "layoutrt/summary.h"
#include "layoutrt/field.h"
#include "layoutrt/selection.h"
#include "objsvc/props.h"
#include "textobj/textobj.h"
#include "uidriver/uidriver.h"
#include "win32/testhooks.h"

namespace field_test {
using data_test::DataTest;
using docfile_test::Bytes;

// Fixture for the field tests. Its static helpers make a field on a page, bind it through the
// library's own entry points, and take saved bytes apart record by record. The document, database
// and application come from DataTest. What the helpers keep between calls is gTail, which readAs
// hands to the save op tailSave.
class Fields : public DataTest {
 protected:
  // The bounds go through the parent's own set-child-bounds op and not into the object's members,
  // so the parent takes part in the placing as it does for any child. The parent must therefore
  // already belong to a document.
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // Fields made with the default rectangle all lie on top of each other at 0,0. That does no harm
  // where a test reads values or records; tests that look at pixels, dragging or focus pass a
  // rectangle of their own.
  static FormField* field(UIObject* page, const char* name, LongRect r = {0, 0, 2880, 360}) {
    return FFfield(placeAt(page, "Field", r, name));
  }
  // Looks on the first page alone, so a field that is to be found again after a write and read
  // must be put there.
  static FormField* found(UIManager* d, const char* name) {
    return FFfield(UICfindName(FormPageNth(d, 1), name, 1, 0));
  }
  // Goes through FFdefineField, which also does the work that follows from a binding: the right
  // alignment of numbers and the summary entry of a Count, for instance. Tests that write
  // f->binding directly get none of this. The binding is zeroed first, so members not named here
  // reach the call as 0 or null.
  static int bind(FormField* f, TableLink* link, std::uint16_t number, std::uint32_t op = 0) {
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    b.summaryOp = op;
    return FFdefineField(f, &b);
  }
  // The same for a special value. The link may be null for codes that need no table, as kFSToday
  // or kFSPageNumber do.
  static int special(FormField* f, TableLink* link, std::uint32_t code) {
    FieldBinding b{};
    b.kind = kFBSpecial;
    b.tableLink = link;
    b.specialCode = code;
    return FFdefineField(f, &b);
  }
  static std::string text(FormField* f) {
    char t[256];
    FFgetValueText(f, t);
    return t;
  }
  // The bytes of records framed one after the other, with the end record.
  struct Rec {
    // One record before framing: records() adds the four header bytes, so body holds the payload
    // alone.
    std::uint16_t tag;
    Bytes body;
  };
  static Bytes records(const std::vector<Rec>& list) {
    Bytes out;
    for (const Rec& r : list) {
      // The length word counts its own header: tag 3 with the body 9, 2, 0 becomes 3, 0, 7, 0, 9,
      // 2, 0. Both words are written low byte first. A body must stay below 65532 bytes, or the
      // length no longer fits its word.
      const std::size_t n = r.body.size() + 4;
      out.insert(out.end(), {std::uint8_t(r.tag), std::uint8_t(r.tag >> 8), std::uint8_t(n), std::uint8_t(n >> 8)});
      out.insert(out.end(), r.body.begin(), r.body.end());
    }
    // The end record has tag 0 and length 4, which is a header with no body. It tells the reader
    // that the object's own records are over.
    out.insert(out.end(), {0, 0, 4, 0});
    return out;
  }
  // A document holding one field whose own records are the bytes given, written as the class
  // version given; read back, its field.
  static inline Bytes gTail;
  // Stands in for the Field class's save op. The op is a plain function pointer and can carry no
  // captured data, so the bytes to write wait in the static gTail. The parent class's save runs
  // first, because the placed-object records come before the field's own, and its error is passed
  // on. The tail is written in phase 1 alone; in other phases the parent's answer is the whole
  // answer.
  static int tailSave(UIObject* o, BIOSTRUCT* s, int phase) {
    if (int rc = reinterpret_cast<UIOsaveOp>(o->cls->parent->ops[kSlotSave])(o, s, phase)) return rc;
    return phase == 1 ? bioWrite(s, gTail.data(), LONG(gTail.size())) : 0;
  }
  FormField* readAs(UIManager* d, std::uint16_t version, const Bytes& tail) {
    // Uses the first page when the document has one, since found() searches that page.
    UIObject* page = FormPageNth(d, 1) ? FormPageNth(d, 1) : FormPageAdd(d);
    field(page, "X");
    UIClassInfo* c = FindUIClassInfo("Field");
    // Version and save op sit in the class info that all Field objects share, so while they are
    // changed, any field in the document is written with the same tail. The old values are kept
    // here to be put back.
    const std::uint16_t was = c->version;
    const UIOpSlot save = c->ops[kSlotSave];
    gTail = tail;
    c->version = version;
    c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(tailSave);
    const Bytes bytes = write(d);
    // Put back before the read: the bytes carry the old version, but the class that reads them
    // must be the current one with its real save op. Left changed, these members would also reach
    // the tests that run later in the same process.
    c->version = was;
    c->ops[kSlotSave] = save;
    UIManager* back = read(bytes);
    // A document that cannot be read at all and one that comes back without the field both give
    // null; FMlastReadError tells more about the first.
    return back ? found(back, "X") : nullptr;
  }
  // The bytes a field's save writes after its placed-object records.
  static Bytes ownBytes(UIObject* o) {
    // The object is saved twice, once by its own op and once by its parent class's. The parent's
    // records stand at the front of the full output, so cutting off as many bytes as the parent
    // wrote leaves the field's own records.
    const Bytes all = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, UIop<UIOsaveOp>(o, kSlotSave)(o, s, 1)); });
    const Bytes base = intoMemory([&](BIOSTRUCT* s) {
      EXPECT_EQ(0, reinterpret_cast<UIOsaveOp>(o->cls->parent->ops[kSlotSave])(o, s, 1));
    });
    return Bytes(all.begin() + std::ptrdiff_t(base.size()), all.end());
  }
  // The body of the first own record with the tag, or empty.
  static Bytes recordOf(const Bytes& own, std::uint16_t tag) {
    // Steps from header to header by the length word. A length below 4 could not even cover its
    // header, and a length of 0 would keep the loop on the same place for good, so the walk ends
    // there. A missing tag and a record without a body both come back as empty.
    for (std::size_t at = 0; at + 4 <= own.size();) {
      const std::uint16_t t = docfile_test::u16(own, at), n = docfile_test::u16(own, at + 2);
      if (n < 4) break;
      if (t == tag) return Bytes(own.begin() + std::ptrdiff_t(at + 4), own.begin() + std::ptrdiff_t(at + n));
      at += n;
    }
    return {};
  }
  static WORD defaultFormat(int type) {
    // Starts at 0, so a type for which the call sets nothing gives 0 and not a stray value.
    WORD id = 0;
    FmtGetVdlDef(type, 0, &id);
    return id;
  }
};

// ---- Records ------------------------------------------------------------------------------------------
TEST_F(Fields, AVersion13FieldRoundTripsItsSettings) {
  // The members are set directly and not through FFdefineField, so the values chosen reach the
  // file as they stand, even where a real binding would have adjusted them. The form must have a
  // data model all the same: the link is stored as an id and has to be found again on reading.
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  FormField* f = field(page, "Name");
  TableLink* orders = FMrecord(d)->dataModel;
  f->binding.kind = kFBTable;
  f->binding.tableLink = orders;
  f->binding.fieldNumber = 2;
  f->binding.valueType = kFTAlpha;
  f->binding.summaryOp = kFBCount;
  f->binding.recordIndex = 2;
  f->displayType = kFDCombo;
  // Bit 16 of 0x12345 lies above the stored word. After reading, 0x2345 together with the low part
  // of kFFNoEcho is left, which is what the check against 0xFFFF below expects.
  f->fieldFlags = 0x12345 | kFFNoEcho;
  f->font = fonGetDefaultFont(1);
  f->fontColour = 0x112233;
  f->alignment = 2;
  f->formats = ValueFormat{defaultFormat(kFTDate), defaultFormat(kFTNumber), defaultFormat(kFTTime),
                           defaultFormat(kFTTimestamp), defaultFormat(kFTLogical)};
  f->colour = 0x40ABCDEF;
  f->frame = FormFrame{3, 0xAABBCC, 45};
  f->pattern = FormPattern{0x654321, 9};
  f->magnification = -1;
  f->rasterOp = 0x8800C6;
  const Bytes bytes = write(d);
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back) << FMlastReadError();
  FormField* g = found(back, "Name");
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(kFDCombo, g->displayType);
  EXPECT_EQ((0x12345u | kFFNoEcho) & 0xFFFF, g->fieldFlags) << "the low word is stored";
  EXPECT_EQ(kFBTable, g->binding.kind);
  EXPECT_EQ(kFTAlpha, g->binding.valueType);
  EXPECT_EQ(kFBCount, g->binding.summaryOp);
  EXPECT_EQ(2, g->binding.recordIndex);
  EXPECT_EQ(FMrecord(back)->dataModel, g->binding.tableLink);
  EXPECT_EQ(2, g->binding.fieldNumber);
  EXPECT_EQ(f->font, g->font);
  EXPECT_EQ(0x112233u, g->fontColour);
  EXPECT_EQ(2, g->alignment);
  EXPECT_EQ(0, std::memcmp(&f->formats, &g->formats, sizeof f->formats));
  EXPECT_EQ(0x40ABCDEFu, g->colour);
  // The plus makes a plain value of the member. EXPECT_EQ takes its arguments by reference, and
  // this way it refers to a temporary and not into the record structure; small integer types are
  // also widened to int and print as numbers.
  EXPECT_EQ(3, +g->frame.style);
  EXPECT_EQ(0xAABBCCu, +g->frame.colour);
  EXPECT_EQ(45, +g->frame.thickness);
  EXPECT_EQ(0x654321u, +g->pattern.colour);
  EXPECT_EQ(9, +g->pattern.style);
  EXPECT_EQ(-1, g->magnification);
  EXPECT_EQ(0x8800C6u, g->rasterOp);
  // Equal bytes also cover what the checks above do not look at one by one: a setting lost or
  // changed on reading would make the second file differ from the first.
  EXPECT_EQ(bytes, write(back)) << "written back the same";
  // The head record: 17 bytes, no link pointer stored; tag 3 names link and field.
  const Bytes own = ownBytes(g);
  EXPECT_EQ(17u, recordOf(own, 2).size());
  // One byte for the link's id, then the field number as a word, low byte first: field 2 gives 2,
  // 0. The id is taken from the first document and the record from the one read back, so this also
  // shows that the id survives the trip.
  EXPECT_EQ((Bytes{std::uint8_t(orders->linkId), 2, 0}), recordOf(own, 3));
  EXPECT_EQ(39u, recordOf(own, 19).size());
  EXPECT_TRUE(recordOf(own, 54).empty()) << "no picture, no tag 54";
}

// Tag 5 holds the special code as a word and, for codes that need a table, one more byte with the
// link's id. The table name, code 2, is therefore three bytes long, and today, code 0, is two.
TEST_F(Fields, SpecialFieldsStoreTheirLinkOnlyForCodesThatNeedOne) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  TableLink* orders = FMrecord(d)->dataModel;
  struct Case {
    std::uint32_t code;
    Bytes tag5;
  } cases[] = {{kFSToday, {0, 0}},
               {kFSTableName, {2, 0, std::uint8_t(orders->linkId)}},
               {kFSFieldCount, {5, 0, std::uint8_t(orders->linkId)}},
               {kFSTimestamp, {8, 0}}};
  for (const Case& c : cases) {
    FormField* f = field(page, ("S" + std::to_string(c.code)).c_str());
    f->binding.kind = kFBSpecial;
    f->binding.specialCode = c.code;
    // The link is set for all four codes, also for those that do not need it. So the two-byte
    // records show that the save leaves it out, and S0 comes back with a null link although it had
    // one when written.
    f->binding.tableLink = orders;
    EXPECT_EQ(c.tag5, recordOf(ownBytes(f), 5)) << "code " << c.code;
  }
  UIManager* back = read(write(d));
  ASSERT_NE(nullptr, back);
  FormField* name = found(back, "S2");
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(kFSTableName, name->binding.specialCode);
  EXPECT_EQ(FMrecord(back)->dataModel, name->binding.tableLink);
  EXPECT_EQ(nullptr, found(back, "S0")->binding.tableLink);
}

// The records are laid out by hand and written by readAs under an old class version, so the reader
// has to fill in what that version did not store. The first field also names a link that does not
// exist and must come back undefined instead of failing the document.
TEST_F(Fields, OlderVersionsAndALinkThatNamesNoTable) {
  Orders("ORDERS", 3);
  const Bytes head = {0, 0, 0x10, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // edit, WordWrap, table field
  const Bytes table = {9, 2, 0};                                                 // link 9: no such table
  // The length word counts the closing zero: three characters and the zero make 4.
  const Bytes picture = {4, 0, '#', '#', '#', 0};
  // Version 3: one format for date and number, magnification, no frame, pattern or raster operation.
  const Bytes v3 = {1, 0, 0x33, 0x22, 0x11, 0, 1, 0x07, 0, 0xEF, 0xCD, 0xAB, 0, 50, 0};
  // The version 3 display record has 15 bytes: font word, text colour (33 22 11 00 is 0x112233),
  // alignment byte, one format word, fill colour, magnification word (50). The settings this
  // version lacks are expected at fixed defaults: frame style 0 with colour 0xFFFFFFFF and
  // thickness 15, pattern colour 0, and a source-copy raster operation.
  FormField* f = readAs(Form("ORDERS"), 3, records({{2, head}, {19, v3}, {3, table}, {54, picture}}));
  ASSERT_NE(nullptr, f) << FMlastReadError();
  EXPECT_EQ(kFBUnbound, f->binding.kind) << "link 9 names no table: an undefined field";
  EXPECT_EQ(nullptr, f->binding.tableLink);
  EXPECT_EQ(0x112233u, f->fontColour);
  EXPECT_EQ(+f->formats.date, +f->formats.number) << "the one format serves date and number";
  EXPECT_EQ(50, f->magnification);
  EXPECT_EQ(0, +f->frame.style);
  EXPECT_EQ(0xFFFFFFFFu, +f->frame.colour);
  EXPECT_EQ(15, +f->frame.thickness);
  EXPECT_EQ(0u, +f->pattern.colour);
  EXPECT_EQ(kFFSourceCopy, f->rasterOp);
  // Version 12: the whole record and one more word, then the picture after it.
  Bytes v12 = {1, 0, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0, 100, 0,
               2, 0xCC, 0xBB, 0xAA, 0, 30, 0, 0x21, 0x43, 0x65, 0, 7, 0x20, 0, 0xCC, 0};
  // Two bytes past the 39 of the full record, still counted in its length word. A reader that
  // moved on by what it had decoded, and not by the framed length, would take 0x34, 0x12 for the
  // next tag and lose the link and the picture behind it.
  v12.insert(v12.end(), {0x34, 0x12});
  UIManager* d = Form("ORDERS");
  write(d);  // numbers the data model's links
  // Built after the write above because the id is not settled before it. readAs writes the same
  // document once more, and the id placed in the record has to match the link stored there.
  const Bytes bound = {std::uint8_t(FMrecord(d)->dataModel->linkId), 2, 0};
  FormField* g = readAs(d, 12, records({{2, head}, {19, v12}, {3, bound}, {54, picture}}));
  ASSERT_NE(nullptr, g) << FMlastReadError();
  EXPECT_EQ(2, +g->frame.style);
  EXPECT_EQ(30, +g->frame.thickness);
  EXPECT_EQ(7, +g->pattern.style);
  EXPECT_EQ(kFFSourceCopy, g->rasterOp);
  ASSERT_NE(nullptr, g->binding.picture) << "the record after the extra word is read";
  EXPECT_STREQ("###", g->binding.picture);
  // A class version older than the oldest read fails the object.
  EXPECT_EQ(nullptr, readAs(Form("ORDERS"), 0, records({{2, head}})));
}

// ---- Values -------------------------------------------------------------------------------------------
TEST_F(Fields, BindingTypesAndFormats) {
  // Covers three levels for one binding: the type it reports, the format chosen for it, and the
  // value a field reads through it. The price column is a number with the money subtype, which a
  // Count must drop and a Sum or Max must keep.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PRICES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Price", ZQE_FLD_NUMBER, 0, ZQE_SUB_MONEY)},
                                              {{"", {1}}}, {{"1", "2.5"}}));
  UIManager* d = Form("PRICES");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  struct Case {
    std::uint32_t op;
    std::uint16_t type, subType;
  } cases[] = {{kFBSumNone, kFTNumber, kFSubMoney}, {kFBCount, kFTNumber, 0}, {kFBSum, kFTNumber, kFSubMoney},
               {kFBMax, kFTNumber, kFSubMoney}};
  for (const Case& c : cases) {
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = l;
    b.fieldNumber = 2;
    b.summaryOp = c.op;
    // The subtype starts at 99, so the 0 expected for a Count can only have been written by the
    // call.
    std::uint16_t type = 0, sub = 99;
    FFbindingType(&b, &type, &sub);
    EXPECT_EQ(c.type, type) << "operator " << c.op;
    EXPECT_EQ(c.subType, sub) << "operator " << c.op;
  }
  // A date format in the number slot is repaired to the engine's number default.
  FieldBinding id{};
  id.kind = kFBTable;
  id.tableLink = l;
  id.fieldNumber = 1;
  ValueFormat formats{};
  formats.number = defaultFormat(kFTDate);
  // Makes sure the starting format really does not suit the column; otherwise the repair below
  // would have nothing to do and the test would prove nothing.
  ASSERT_FALSE(FmtFormatMatch(kFTLong, +formats.number));
  WORD wanted = 0;
  FmtGetVdlDef(kFTLong, 0, &wanted);
  EXPECT_EQ(wanted, FFbindingFormat(&id, &formats));
  EXPECT_EQ(wanted, +formats.number) << "written back into the set";
  FormField* money = field(FormPageAdd(d), "Money");
  ASSERT_EQ(0, bind(money, l, 2));
  // FFgetValue fills the value and the caller releases it with FreeValueProp, also when the value
  // is blank.
  ValueProp v;
  ASSERT_EQ(0, FFgetValue(money, &v));
  EXPECT_EQ(kVTNumber, v.type);
  EXPECT_DOUBLE_EQ(2.5, VPget<double>(&v));
  FreeValueProp(&v);
  EXPECT_EQ(2, money->alignment) << "numbers are right-aligned";
  // A Count field of the running form reads the whole number its aggregator counts.
  FormField* count = field(FormPageNth(d, 1), "Count");
  ASSERT_EQ(0, bind(count, l, 2, kFBCount));
  // Binding with an operator gives the field a summary entry. The aggregator fills it when the
  // summaries are calculated, so FFrecalcSummaries has to run before the value is read. The table
  // has one record, hence the count of 1.
  ASSERT_NE(nullptr, count->binding.summaryEntry);
  ASSERT_EQ(0, FFrecalcSummaries(l));
  ValueProp n;
  ASSERT_EQ(0, FFgetValue(count, &n));
  EXPECT_EQ(kVTLong, n.type);
  EXPECT_EQ(1, VPget<std::int32_t>(&n));
  FreeValueProp(&n);
  EXPECT_EQ("1", text(count)) << "a count shows as a whole number, not in the money field's format";
  // A Count of a money field takes the whole number's default format in the number slot.
  ValueFormat counted{};
  WORD whole = 0;
  FmtGetVdlDef(kFTLong, 0, &whole);
  EXPECT_EQ(whole, FFbindingFormat(&count->binding, &counted));
}

// A blank number reads as a blank value of the column's type and shows no text; the next
// record's number shows in its format.
TEST_F(Fields, ABlankNumberShowsNoTextAndTheNextRecordItsNumber) {
  // The first record has an empty quantity and the second 40000, so moving one record on takes the
  // same field from blank to filled without binding it again.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "QTYS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Qty", ZQE_FLD_LONG)},
                                              {{"", {1}}}, {{"1", ""}, {"2", "40000"}}));
  UIManager* d = Form("QTYS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  FormField* qty = field(page, "Qty");
  ASSERT_EQ(0, bind(qty, FMrecord(d)->dataModel, 2));
  ValueProp v{};
  EXPECT_EQ(0, FFgetValue(qty, &v));
  // Blank is told by the flag and not by the type: both records give kVTLong. Code that uses the
  // number must look at kVPBlank first.
  EXPECT_EQ(kVTLong, v.type);
  EXPECT_TRUE(v.flags & kVPBlank);
  FreeValueProp(&v);
  EXPECT_EQ("", text(qty));
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  ASSERT_EQ(0, FFgetValue(qty, &v));
  EXPECT_FALSE(v.flags & kVPBlank);
  EXPECT_EQ(40000, VPget<std::int32_t>(&v));
  FreeValueProp(&v);
  EXPECT_EQ("40000", text(qty));
}

// A number's text follows every change of what its format shows: the settings' separators and
// decimals read again, the field's format changed, a format a script adds, a format deleted; and
// fields whose formats take turns each keep their own.
TEST_F(Fields, ANumbersTextFollowsItsFormatAndTheSettings) {
  // Any cache between a format handle and the text made with it has to notice four things:
  // settings read again, another handle on the field, a format added, and one deleted. The price
  // is 1234.5 throughout, so each different text below comes from the format or the settings
  // alone.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "AMOUNTS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Qty", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Price", ZQE_FLD_NUMBER)},
                                              {{"", {1}}}, {{"1", "40000", "1234.5"}}));
  UIManager* d = Form("AMOUNTS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* qty = field(page, "Qty");
  FormField* price = field(page, "Price");
  ASSERT_EQ(0, bind(qty, l, 2));
  ASSERT_EQ(0, bind(price, l, 3));
  ASSERT_NE(0, +price->formats.number);
  EXPECT_EQ("40000", text(qty));
  EXPECT_EQ("1,234.50", text(price));

  // The settings, seen when they are read again.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  // Changing the values is not enough: the formats go on using the settings read last until
  // GetSystemFormats reads them again. With comma and point exchanged, 1,234.50 becomes 1.234,50,
  // and with three digits 1.234,500.
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  EXPECT_EQ("1,234.50", text(price)) << "not read again yet";
  GetSystemFormats();
  EXPECT_EQ("1.234,50", text(price));
  vrplat::SetLocaleValue(LOCALE_IDIGITS, "3");
  GetSystemFormats();
  EXPECT_EQ("1.234,500", text(price));
  // The reset also needs the new reading after it, or the formats would keep the changed
  // separators. The checks up to here are EXPECTs, which go on after a failure, so the reset is
  // reached in any case; an ASSERT among them could leave the changed settings behind.
  vrplat::ResetLocaleValues();
  GetSystemFormats();
  EXPECT_EQ("1,234.50", text(price));

  // The field's Format property put to a format a script adds by name.
  const auto putFormat = [](FormField* f, WORD handle) {
    // The property takes a signed 16-bit number, so a handle above 32767 travels as a negative one
    // with the same bits. The code names the number component of the Format property, which leaves
    // the field's date, time and logical formats alone.
    std::int16_t number = std::int16_t(handle);
    return UIOputProperty(f, PRcomponentCode(kPRidFormat, kPRidNumberFormat), &number);
  };
  WORD cents = 0;
  // Three decimals with separators: 1234.5 shows as 1,234.500 and the whole number 40000 as
  // 40,000.000. The same handle serves a fractional and a whole-number column.
  ASSERT_EQ(0u, FmtStr2Hdl(nullptr, "W.3,EC", "Cents", &cents, FALSE));
  ASSERT_EQ(0, putFormat(price, cents));
  ASSERT_EQ(cents, +price->formats.number);
  EXPECT_EQ("1,234.500", text(price));
  ASSERT_EQ(0, putFormat(qty, cents));
  EXPECT_EQ("40,000.000", text(qty));
  // Deleted, the format still serves the fields that name it.
  ASSERT_EQ(0u, FmtDelFormat(nullptr, "Cents"));
  EXPECT_EQ("1,234.500", text(price));

  // Formats whose handles fall on the same kept plan, taking turns.
  std::vector<WORD> handles;
  for (const char* spec : {"W.0", "W.1", "W.2,EC", "W.3", "W.4", "W.5", "W.6", "W.7", "W.8"}) {
    WORD h = 0;
    ASSERT_EQ(0u, FmtStr2Hdl(nullptr, spec, nullptr, &h, FALSE)) << spec;
    handles.push_back(h);
  }
  // The second round comes back to each handle after the other eight have been used. A plan kept
  // under a shared place has to be checked against its handle, or the text of another format would
  // appear. The expected text comes from FormatDouble with the same handle and not from the field.
  for (int round = 0; round < 2; ++round)
    for (WORD h : handles) {
      ASSERT_EQ(0, putFormat(price, h));
      char expected[256];
      ASSERT_EQ(0u, FormatDouble(expected, nullptr, 1234.5, h));
      EXPECT_EQ(expected, text(price)) << h;
    }
}

// The values depend on the record the form stands on, so the order matters: the table field is
// read on the first record, the form moves on, and the record-number field made after that shows
// 2.
TEST_F(Fields, SpecialValuesOfARunningForm) {
  Orders("ORDERS", 4);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  FormPageAdd(d);
  // The page between is added without being kept; it is there to make this one the third.
  UIObject* third = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* name = field(page, "T");
  ASSERT_EQ(0, special(name, l, kFSTableName));
  EXPECT_EQ("ORDERS", text(name)) << "the file name without folder and extension, in capitals";
  FormField* count = field(page, "N");
  ASSERT_EQ(0, special(count, l, kFSRecordCount));
  EXPECT_EQ("4", text(count));
  FormField* fields = field(page, "F");
  ASSERT_EQ(0, special(fields, l, kFSFieldCount));
  EXPECT_EQ("2", text(fields));
  FormField* number = field(third, "P");
  ASSERT_EQ(0, special(number, nullptr, kFSPageNumber));
  EXPECT_EQ("3", text(number)) << "the third page";
  // A table field shows the current record.
  FormField* order = field(page, "Name");
  ASSERT_EQ(0, bind(order, l, 2));
  EXPECT_EQ("O1", text(order));
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  EXPECT_EQ("O2", text(order));
  FormField* clock = field(page, "C");
  // Cleared first, so that finding the flag set afterwards shows that defining the clock field set
  // it.
  FMrecord(d)->run.runFlags &= ~kFDMTimerNotify;
  ASSERT_EQ(0, special(clock, nullptr, kFSNow));
  EXPECT_TRUE(FMrecord(d)->run.runFlags & kFDMTimerNotify) << "a clock keeps the timer notifying";
  FormField* recno = field(page, "R");
  ASSERT_EQ(0, special(recno, l, kFSRecordNumber));
  EXPECT_EQ("2", text(recno));
}

// The engine's -1 must not reach the reader as a number. The read still answers 0, because a
// record without a number is no error; the blank flag carries the news and the text stays empty.
TEST_F(Fields, ARecordNumberTheEngineCannotGiveIsBlank) {
  // A record inserted into an empty table has no number yet: the engine answers -1.
  Orders("EMPTY", 0);
  UIManager* d = Form("EMPTY");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* recno = field(page, "R");
  ASSERT_EQ(0, special(recno, l, kFSRecordNumber));
  // The insert is made in edit mode, and the ASSERT on FMrecNo below confirms that the new record
  // really has no number before the field is asked.
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FMinsertRecord(d, l));
  ASSERT_EQ(-1, FMrecNo(l));
  ValueProp v{};
  EXPECT_EQ(0, FFgetValue(recno, &v));
  EXPECT_TRUE(v.flags & kVPBlank);
  FreeValueProp(&v);
  EXPECT_EQ("", text(recno));
  FDMendEdit(d, 1);
}

// A BCD column of 32 digits is read as a number: its value, not the column's own width in the
// value's ten-byte datum.
TEST_F(Fields, ABcdColumnIsReadAsANumber) {
  // The column is wide, 32 digits with two after the point, while the value has room for ten
  // bytes. Reading has to convert to a double and must not copy the column's own bytes.
  ZqeFieldDesc price = testsupport::ZqeField("Price", ZQE_FLD_BCD, 32);
  price.units2 = 2;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PRICES", {testsupport::ZqeField("Id", ZQE_FLD_LONG), price},
                                              {{"", {1}}}, {{"1"}}));
  UIManager* d = Form("PRICES");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* f = field(page, "Price");
  ASSERT_EQ(0, bind(f, l, 2));
  ASSERT_EQ(0, FDMbeginEdit(d));
  for (double amount : {12.34, -5.0, 98765.4}) {
    SCOPED_TRACE(amount);
    ASSERT_EQ(0, FMfieldPut(l, 2, &amount));
    ValueProp v{};
    ASSERT_EQ(0, FFgetValue(f, &v));
    ASSERT_EQ(kVTNumber, v.type);
    EXPECT_DOUBLE_EQ(amount, VPget<double>(&v));
    // A double fills bytes 0 to 7 of the datum. Bytes 8 and 9 must stay 0; something in them would
    // mean that more than the number had been copied.
    EXPECT_EQ(0, v.data[8] | v.data[9]) << "nothing past the number";
    FreeValueProp(&v);
  }
  FDMendEdit(d, 1);
}

// ---- Display types --------------------------------------------------------------------------------------
TEST_F(Fields, ALabeledFieldsEditRegionFollowsItsWidth) {
  // The four cases fit one rule: the region gets the field's width less 720, but not under 720 and
  // not more than the field itself. So 2000 gives 1280, 1000 would give 280 and is raised to 720,
  // 600 is held to 600, and 1440 is where both sides give 720.
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  struct Case {
    std::int32_t width, region;
  } cases[] = {{1000, 720}, {2000, 1280}, {600, 600}, {1440, 720}};
  for (const Case& c : cases) {
    FormField* f = field(page, ("W" + std::to_string(c.width)).c_str(), {0, 0, c.width, 400});
    f->formFlags &= ~kFOSizeToFit;
    f->frame.style = 5;
    // From edit to labeled, labeled again, and back to edit: the first step must make the label
    // and the region, the second must keep the very same region, and the last must leave neither
    // child behind.
    ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
    ASSERT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    UIObject* region = FFgetEditRegion(f);
    ASSERT_NE(nullptr, region) << c.width;
    EXPECT_EQ(c.region, region->width) << "a field " << c.width << " wide";
    EXPECT_EQ(kFMTypeText, f->linked ? f->linked->cls->key : 0u) << "the label";
    EXPECT_TRUE(f->fieldFlags & kFFHasLabel);
    // Labeled again changes nothing; edit removes both children.
    ASSERT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    EXPECT_EQ(region, FFgetEditRegion(f));
    ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
    EXPECT_EQ(nullptr, f->first);
    EXPECT_EQ(nullptr, f->linked);
  }
}

TEST_F(Fields, ACheckBoxTakesTwoValuesOrFalseAndTrue) {
  // Makes a list that PRfreeListProp can release by itself: the texts are strdup copies marked
  // kVPOwns, so the lists for old and now must be built separately and not share items. One item
  // more than needed is allocated, which keeps the request above zero bytes for an empty list.
  auto list = [](std::vector<const char*> texts) {
    PRlistValue l{};
    l.count = std::uint32_t(texts.size());
    l.items = static_cast<ValueProp*>(std::calloc(texts.size() + 1, sizeof(ValueProp)));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      NewValueProp(&l.items[i]);
      l.items[i].type = kVTText;
      VPset(&l.items[i], strdup(texts[i]));
      l.items[i].flags = kVPOwns;
    }
    return l;
  };
  // A check box needs exactly two values. Three or none are replaced by FALSE and TRUE, two are
  // kept as they are, and a radio field keeps its three, since the rule is for check boxes alone.
  struct Case {
    int type;
    std::vector<const char*> values, expected;
  } cases[] = {{kFDCheckBox, {"A", "B", "C"}, {"FALSE", "TRUE"}},
               {kFDCheckBox, {}, {"FALSE", "TRUE"}},
               {kFDCheckBox, {"No", "Yes"}, {"No", "Yes"}},
               {kFDRadio, {"A", "B", "C"}, {"A", "B", "C"}}};
  for (const Case& c : cases) {
    PRlistValue old = list(c.values), now = list(c.values);
    FFdefaultCheckValues(c.type, &old, &now);
    ASSERT_EQ(c.expected.size(), now.count);
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_STREQ(c.expected[i], VPtext(&now.items[i]));
    PRfreeListProp(&old);
    PRfreeListProp(&now);
  }
}

// The type a field behaves as can differ from the one it stores. A labeled field answers as edit,
// and a field bound to a graphic column answers as graphic for both stored types tried here. The
// stored displayType stays as it was set, so code that cares about behaviour has to ask
// FFrealDisplayType.
TEST_F(Fields, RealDisplayTypes) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PICS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC)},
                                              {{"", {1}}}, {{"1", ""}}));
  UIManager* d = Form("PICS");
  UIObject* page = FormPageAdd(d);
  FormField* labeled = field(page, "L");
  EXPECT_EQ(kFDEdit, FFrealDisplayType(labeled)) << "a labeled field behaves as an edit field";
  labeled->displayType = kFDList;
  EXPECT_EQ(kFDList, FFrealDisplayType(labeled));
  Run(d);
  FormField* pic = field(page, "P");
  pic->displayType = kFDEdit;
  ASSERT_EQ(0, bind(pic, FMrecord(d)->dataModel, 2));
  EXPECT_EQ(kFDGraphic, FFrealDisplayType(pic)) << "a graphic column whatever the stored type";
  pic->displayType = kFDLabeled;
  EXPECT_EQ(kFDGraphic, FFrealDisplayType(pic));
}

// ---- Properties and writing --------------------------------------------------------------------------------
// The scroll-bar properties are the field's bar bits: set and read back without touching the
// rest of the object, refused for displays without bars and across a wrapping edit field, and
// given to a labeled field's edit region too.
TEST_F(Fields, TheScrollBarPropertiesAreTheFieldsBarsAndItsRegionsToo) {
  // Property 58 is the vertical bar and 57 the one across. Each stands for two bits of
  // scrollFlags: 0x28 is 0x20 with 0x08, and 0x14 is 0x10 with 0x04. The comparisons ask for both
  // bits, so a half-set pair fails.
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormField* f = field(page, "Memo", {0, 0, 2880, 900});
  ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
  UIClassInfo* cls = f->cls;
  std::int32_t on = 1, got = 0;
  ASSERT_EQ(0, UIOputProperty(f, 58, &on));
  EXPECT_EQ(cls, f->cls) << "the object is intact";
  EXPECT_EQ(0x28u, f->scrollFlags & 0x28) << "the vertical bar, shown";
  ASSERT_EQ(0, UIOgetProperty(f, 58, &got));
  EXPECT_NE(0, got);
  // Starts as the whole field; the op cuts it down in place. A smaller right edge than the field's
  // width therefore shows the room taken by the bar.
  LongRect inner{0, 0, f->width, f->height};
  UIop<UICinnerRectOp>(f, kSlotInnerRect)(f, &inner);
  EXPECT_LT(inner.right, f->width) << "the bar takes its width off the inner area";
  std::int32_t off = 0;
  ASSERT_EQ(0, UIOputProperty(f, 58, &off));
  EXPECT_EQ(0u, f->scrollFlags & 0x28);
  // Across, an edit field that wraps has none; a list display has no bars at all.
  f->fieldFlags |= kFFWordWrap;
  // The refusal depends on the wrap flag at the moment of the call: with the flag cleared again,
  // the same field takes the bar.
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(f, 57, &on));
  f->fieldFlags &= ~kFFWordWrap;
  EXPECT_EQ(0, UIOputProperty(f, 57, &on));
  EXPECT_EQ(0x14u, f->scrollFlags & 0x14);
  FormField* list = field(page, "List", {0, 1000, 2880, 1900});
  ASSERT_EQ(0, FFsetDisplayType(list, kFDList));
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(list, 58, &on));
  // A labeled field: its edit region, where the value stands, has the bar too.
  FormField* labeled = field(page, "Labeled", {0, 2000, 2880, 2900});
  ASSERT_EQ(0, FFsetDisplayType(labeled, kFDLabeled));
  UIObject* region = FFgetEditRegion(labeled);
  ASSERT_NE(nullptr, region);
  ASSERT_EQ(0, UIOputProperty(labeled, 58, &on));
  // FFgetEditRegion returns a plain object, while the scroll flags belong to containers, hence the
  // cast.
  EXPECT_EQ(0x28u, static_cast<UIContainer*>(region)->scrollFlags & 0x28);
}

// Two kinds of field are tried: one bound to a table of the running form, where wrong numbers must
// leave the binding as it was, and an undefined one, where some properties cannot be read at all
// and others answer with an empty text.
TEST_F(Fields, PropertiesThatAreRefusedOrChecked) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  FormField* f = field(page, "Name");
  ASSERT_EQ(0, bind(f, FMrecord(d)->dataModel, 2));
  // Property 172 is the picture. 255 characters are the most it takes; with the closing zero that
  // makes 256 bytes. One more is refused before the old picture is touched.
  const std::string p255(255, '#'), p256(256, '#');
  EXPECT_EQ(0, UIOputProperty(f, 172, const_cast<char*>(p255.c_str())));
  EXPECT_EQ(p255, f->binding.picture);
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(f, 172, const_cast<char*>(p256.c_str())));
  EXPECT_EQ(p255, f->binding.picture) << "the old picture is kept";
  EXPECT_EQ(0, UIOputProperty(f, 172, const_cast<char*>("")));
  EXPECT_EQ(nullptr, f->binding.picture) << "an empty text clears it";
  // Both ends of the ranges: property 185 counts fields from 1, and ORDERS has two, so 0 and 3 are
  // refused. Among the rows only 185 = 1 is taken, which is why the field number checked after the
  // loop is 1 and no longer 2.
  struct Case {
    std::uint32_t id;
    std::int32_t value;
    int answer;
  } cases[] = {{70, 8, kPRIllegalValue}, {70, -1, kPRIllegalValue}, {185, 0, kPRIllegalValue},
               {185, 3, kPRIllegalValue}, {185, 1, 0},           {248, 9, kPRIllegalValue}};
  for (const Case& c : cases) {
    std::int32_t v = c.value;
    EXPECT_EQ(c.answer, UIOputProperty(f, c.id, &v)) << "property " << c.id << " = " << c.value;
  }
  EXPECT_EQ(1, f->binding.fieldNumber);
  // Reading table values of an undefined field.
  FormField* free = field(page, "Free");
  free->displayType = kFDEdit;
  // Starts as "x", so the empty string found below has been written by the call.
  char out[300] = "x";
  EXPECT_EQ(kPRCannotAccess, UIOgetProperty(free, 164, out));
  EXPECT_EQ(0, UIOgetProperty(free, 184, out));
  EXPECT_STREQ("", out);
  std::int32_t seven = 7;
  EXPECT_EQ(0, UIOputProperty(free, 70, &seven)) << "7 on an undefined field";
  // Special values: 0 needs no table and gives a date.
  std::int32_t today = 0;
  // Code 0 through property 248 does in one step what a binding does: it sets the kind, gives the
  // value type its date and makes the field read-only.
  EXPECT_EQ(0, UIOputProperty(free, 248, &today));
  EXPECT_EQ(kFBSpecial, free->binding.kind);
  EXPECT_EQ(kFTDate, free->binding.valueType);
  EXPECT_TRUE(free->fieldFlags & kFFReadOnly) << "a special field is read-only";
}

// The new document has no tables. A code that needs one is refused at once, while code 0 is still
// taken by the same field, so the refusal has not spoiled it.
TEST_F(Fields, SpecialFieldsNeedATableWhenTheirCodeDoes) {
  UIManager* d = newDocument();
  FormField* f = field(FormPageAdd(d), "S");
  std::int32_t code = 3;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(f, 248, &code)) << "no tables in the data model";
  code = 0;
  EXPECT_EQ(0, UIOputProperty(f, 248, &code));
}

// The picture O# wants the letter O and one digit. "Xy" breaks it at the first character and is
// turned down before the record is touched; "O7" fits and reaches both the record and the field's
// text. Property 65 is the value.
TEST_F(Fields, AValueThePictureRefusesIsNotWritten) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* f = field(page, "Name");
  ASSERT_EQ(0, bind(f, l, 2));
  ASSERT_EQ(0, UIOputProperty(f, 172, const_cast<char*>("O#")));
  // The value is written into the current record, which takes edit mode. The change stays with the
  // record until it is posted below, and the list of Ids then shows that no record was added or
  // lost.
  FDMbeginEdit(d);
  ClearErrorStack(app);
  EXPECT_EQ(kFDMBadChars, UIOputProperty(f, 65, const_cast<char*>("Xy")));
  EXPECT_EQ("O1", TextOf(l, 2)) << "nothing written";
  EXPECT_EQ(0, UIOputProperty(f, 65, const_cast<char*>("O7")));
  EXPECT_EQ("O7", TextOf(l, 2));
  EXPECT_EQ("O7", text(f));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids("ORDERS"));
}

// Giving a bound field another table looks for the old column's name there. The name column is
// number 2 in ORDERS and 3 in OTHERS: keeping the number instead of the name would bind the field
// to Extra.
TEST_F(Fields, TableNameKeepsASameNamedColumn) {
  Orders("ORDERS", 2);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "OTHERS",
                                              {testsupport::ZqeField("Code", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Extra", ZQE_FLD_ALPHA, 10),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"5", "e", "Other"}}));
  UIManager* d = Form("ORDERS");
  // OTHERS has to be part of the form's data model. Property 134 picks among its tables, as the
  // refusal of a name it does not hold shows.
  TableLink* others = Detail(d, FMrecord(d)->dataModel, "OTHERS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  FormField* f = field(page, "F");
  ASSERT_EQ(0, bind(f, FMrecord(d)->dataModel, 2));
  ASSERT_EQ(0, UIOputProperty(f, 134, const_cast<char*>("OTHERS")));
  EXPECT_EQ(others, f->binding.tableLink);
  EXPECT_EQ(3, f->binding.fieldNumber) << "Name is the third field there";
  FormField* g = field(page, "G");
  ASSERT_EQ(0, bind(g, FMrecord(d)->dataModel, 1));
  ASSERT_EQ(0, UIOputProperty(g, 134, const_cast<char*>("OTHERS")));
  EXPECT_EQ(1, g->binding.fieldNumber) << "no Id there: the first field";
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(g, 134, const_cast<char*>("NOSUCH")));
  char name[300] = "";
  ASSERT_EQ(0, UIOgetProperty(f, 134, name));
  EXPECT_STREQ("OTHERS", name);
  // Display names of bindings.
  struct Named {
    // The flags choose the wording for a binding without a table: "(None)" with 0 and "Undefined
    // Field" with 0x40. A table binding reads as table, point and column.
    FieldBinding binding;
    std::uint32_t flags;
    const char* text;
  } names[] = {{FieldBinding{}, 0, "(None)"},
               {FieldBinding{}, 0x40, "Undefined Field"},
               {*static_cast<const FieldBinding*>(&f->binding), 0, "OTHERS.Name"}};
  for (const Named& n : names) {
    char t[300];
    FMbindingName(f, &n.binding, t, sizeof t, n.flags);
    EXPECT_STREQ(n.text, t);
  }
  // A copy of the binding with a summary set, so the field itself keeps its plain one. The check
  // looks for the bracketed column alone and leaves the operator's own wording open.
  FieldBinding sum = f->binding;
  sum.summaryOp = kFBCount;
  char t[300];
  FMbindingName(f, &sum, t, sizeof t, 0x04);
  EXPECT_NE(nullptr, std::strstr(t, "(OTHERS.Name)")) << t;
  ASSERT_EQ(0, UIOputProperty(g, 134, const_cast<char*>("")));
  EXPECT_EQ(kFBUnbound, g->binding.kind) << "an empty name: undefined";
}

// An undefined field has no table to hold its value, so the value stays in the binding. The second
// half is about who owns what when such a field is cloned.
TEST_F(Fields, AnUndefinedFieldKeepsItsOwnValue) {
  UIManager* d = newDocument();
  FormField* f = field(FormPageAdd(d), "Free");
  ValueProp v;
  // The call answers with an error and still fills in a blank text, so the value can be looked at
  // and has to be released as after a success.
  ASSERT_EQ(kFDMNotRunMode, FFgetValue(f, &v)) << "design mode reads no value";
  EXPECT_EQ(kVTText, v.type);
  EXPECT_TRUE(v.flags & kVPBlank);
  FreeValueProp(&v);
  f->binding.value.type = kVTText;
  EXPECT_EQ(0, UIOputProperty(f, 65, const_cast<char*>("hello")));
  ASSERT_EQ(kVTText, f->binding.value.type);
  EXPECT_STREQ("hello", VPtext(&f->binding.value));
  // A copy starts empty and shares the picture unless asked to copy it.
  f->binding.picture = strdup("&&&");
  // With 0 the copy points at the same picture text, so destroying the copy must leave that text
  // alone. With 2, further down, the copy gets a text of its own and its own pointer. The value is
  // not taken over: its type is 0 in the copy.
  UIObject* copy = UIop<UIOcloneOp>(f, kSlotClone)(f, 0, nullptr);
  ASSERT_NE(nullptr, copy);
  auto* c = static_cast<FormField*>(copy);
  EXPECT_EQ(f->binding.picture, c->binding.picture);
  EXPECT_EQ(0u, c->binding.value.type);
  UIOdestroy(copy);
  EXPECT_STREQ("&&&", f->binding.picture) << "the copy did not free the shared picture";
  UIObject* own = UIop<UIOcloneOp>(f, kSlotClone)(f, 2, nullptr);
  ASSERT_NE(nullptr, own);
  EXPECT_NE(f->binding.picture, static_cast<FormField*>(own)->binding.picture);
  EXPECT_STREQ("&&&", static_cast<FormField*>(own)->binding.picture);
  UIOdestroy(own);
}
}  // namespace field_test

namespace field_test {
namespace ui = vrplat::uidriver;

// Adds real windows and pixel checks to the fixture. shown() hands the outer frame back through
// its parameter, and the test destroys it at the end, after the form has gone back to design mode.
class FieldPictures : public Fields {
 protected:
  // The form shown in a window of its own, running over its tables.
  HWND shown(UIManager* d, HWND* frame) {
    *frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // Without a frame there is nothing to put the form into; null is returned and the test's
    // ASSERT stops it there.
    return *frame ? CreateFormMgrWindow(*frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
  }
  // Marks the whole window for painting, works off the waiting messages and then has any paint
  // still due done at once, so the pixels are current on return. The limit of 50 keeps messages
  // that go on producing others from holding the test.
  static void repaint(HWND w) {
    InvalidateRect(w, nullptr, TRUE);
    MSG m;
    for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
    UpdateWindow(w);
  }
  // Right and bottom are outside the rectangle, as usual for a RECT. The colour must match
  // exactly, so blended edge pixels of the text are not counted.
  static int count(HWND w, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (ui::PixelAt(w, x, y) == c) ++n;
    return n;
  }
};

// The same area is counted three times: with text, with NoEcho, and with a labeled field that has
// no region. The fill is yellow and the text black, so the two counts tell box and value apart.
TEST_F(FieldPictures, AFieldShowsItsRecordAndNoEchoDrawsTheBoxOnly) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  FormField* f = field(page, "Name", {300, 300, 3180, 720});
  f->formFlags &= ~kFOSizeToFit;
  ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
  f->colour = RGB(255, 255, 0);
  f->frame = FormFrame{5, 0, 0};
  HWND frame = nullptr;
  HWND w = shown(d, &frame);
  ASSERT_NE(nullptr, w);
  Run(d);
  ASSERT_EQ(0, bind(f, FMrecord(d)->dataModel, 2));
  f->alignment = 0;
  LongPoint p[2] = {{300, 300}, {3180, 720}};
  // Turns the form's units into window pixels, in place. The window has to exist first. The
  // field's edges are then moved in by two pixels, which keeps the black frame out of the count of
  // black text pixels.
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  const RECT inside{p[0].x + 2, p[0].y + 2, p[1].x - 2, p[1].y - 2};
  const int area = (inside.right - inside.left) * (inside.bottom - inside.top);
  repaint(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_field_first_order.png"));
  const int ink = count(w, inside, RGB(0, 0, 0));
  EXPECT_GT(ink, 10) << "the first order's name is drawn";
  EXPECT_GT(count(w, inside, RGB(255, 255, 0)), area / 2) << "on the field's fill";
  f->fieldFlags |= kFFNoEcho;
  repaint(w);
  EXPECT_EQ(0, count(w, inside, RGB(0, 0, 0))) << "NoEcho: no text";
  EXPECT_GT(count(w, inside, RGB(255, 255, 0)), area * 9 / 10) << "the box is drawn";
  // A labeled field without its label and edit region (as a field is made, or read without
  // them) draws its value itself.
  f->fieldFlags &= ~kFFNoEcho;
  // Set directly in the member: FFsetDisplayType would make the label and the edit region, and the
  // case wanted is a labeled field without them.
  f->displayType = kFDLabeled;
  ASSERT_EQ(nullptr, FFgetEditRegion(f));
  repaint(w);
  EXPECT_GT(count(w, inside, RGB(0, 0, 0)), 10) << "the value is drawn without a region";
  ASSERT_EQ(0, FMdesignMode(d));
  DestroyWindow(frame);
}
// A field that takes the focus below the window's part of the form is scrolled into view, and
// one above it again when the focus goes back.
TEST_F(FieldPictures, AFieldThatTakesTheFocusIsScrolledIntoView) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  // Two fields far apart, 300 and 9000 units down, so the small window cannot show both.
  FormField* top = field(page, "Top", {300, 300, 3180, 660});
  FormField* far = field(page, "Far", {300, 9000, 3180, 9360});
  HWND frame = nullptr;
  HWND w = shown(d, &frame);
  ASSERT_NE(nullptr, w);
  MoveWindow(w, 0, 0, 600, 300, TRUE);  // the window shows the top of the form
  Run(d);
  for (FormField* f : {top, far}) {
    // Both fields are made ready before the first move: they take the focus, keep their given size
    // and show a column of the running form.
    f->modeBits |= kFDMAcceptsFocus;
    f->formFlags &= ~kFOSizeToFit;
    ASSERT_EQ(0, bind(f, FMrecord(d)->dataModel, 2));
  }
  ASSERT_EQ(0, KELmoveTo(d, top, 1));
  // These two checks set the scene: the top field needed no scrolling, and the far one is out of
  // sight before the focus goes to it.
  ASSERT_EQ(0, d->scrollY);
  ASSERT_FALSE(UICinView(far, nullptr)) << "below the window";
  ASSERT_EQ(0, KELmoveTo(d, far, 1));
  EXPECT_TRUE(UICinView(far, nullptr));
  EXPECT_GT(d->scrollY, 0) << "the form scrolled down";
  ASSERT_EQ(0, KELmoveTo(d, top, 1));
  EXPECT_TRUE(UICinView(top, nullptr));
  // Scrolling back stops as soon as the field's upper edge, 300, is at the top of the window; it
  // does not go on to 0.
  EXPECT_EQ(300, d->scrollY) << "back up, to the field's top";
  ASSERT_EQ(0, FMdesignMode(d));
  DestroyWindow(frame);
}

}  // namespace field_test

namespace field_test {
// Covers the three questions asked when a field meets a container: what governs its data, whether
// that container may give it a binding, and whether its link belongs to the data model there.
TEST_F(Fields, BindingContextAndWhoMayBindWhere) {
  Orders("ORDERS", 2);
  Orders("OTHERS", 1);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  FormField* f = field(page, "F");
  TableLink* root = FMrecord(d)->dataModel;
  FOBbindContext c{};
  EXPECT_EQ(f, FOBbindingContext(nullptr, f, &c));
  EXPECT_EQ(static_cast<UIObject*>(d), c.governing) << "a field on the form: the form governs";
  EXPECT_EQ(root, c.link);
  // 1024 is 0x400, the flag value with which a field and a box are both let in by FOBcanBindInto
  // below.
  EXPECT_EQ(1024u, c.containerFlags);
  EXPECT_EQ(0u, c.resultFlags & 0x2) << "no rebind";
  // Against another data model that does not hold the form's table: rebind.
  TableLink* other = FMcreateTableLink(session, Path("OTHERS").c_str());
  EXPECT_EQ(f, FOBbindingContext(other, f, &c));
  EXPECT_EQ(0x2u, c.resultFlags & 0x2);
  // The test made this link and no data model has taken it over, so it is destroyed here, after
  // the last call that looks at it.
  FMdestroyTableLink(other);
  // Who may take a binding from whom.
  UIObject* box = placeAt(page, "Box", {0, 1000, 1440, 2000}, "B");
  FormField* g = field(page, "G");
  // The answer flags decide together with the object: 0x400 admits field and box, adding 0x10
  // turns the field away, and 0x1000 admits the field but not the box. With another field as the
  // governing object and no flags, the answer is no.
  struct Case {
    UIObject* object;
    UIObject* governing;
    std::uint32_t answer;
    int may;
  } cases[] = {{f, d, 0x400, 1}, {f, d, 0x410, 0}, {f, g, 0, 0}, {f, d, 0x1000, 1}, {box, d, 0x1000, 0},
               {box, d, 0x400, 1}};
  for (const Case& k : cases)
    EXPECT_EQ(k.may, FOBcanBindInto(k.object, k.governing, k.answer)) << k.object->cls->className << " " << k.answer;
  // A link outside the data model is refused when it has to be mapped.
  TableLink* stray = FMcreateTableLink(session, Path("OTHERS").c_str());
  EXPECT_EQ(32, FOBlinkChange(f, stray, 0, 1));
  FMdestroyTableLink(stray);
  EXPECT_EQ(1, FOBcheckRebindInto(page, box)) << "nothing bound inside a box";
}

// A box coming into the page: its fields are asked whether they take their data there. One of
// the form's tables is taken; a link that no table of the form's data model holds is refused.
TEST_F(Fields, AChildComingIntoAContainerIsRefusedWhenAFieldInsideCannotTakeItsData) {
  Orders("ORDERS", 2);
  Orders("OTHERS", 1);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  TableLink* root = FMrecord(d)->dataModel;
  UIObject* box = placeAt(page, "Box", {0, 1000, 2880, 2000}, "B");
  FormField* inside = field(box, "Inside");
  ASSERT_EQ(0, bind(inside, root, 2));
  // Removing takes the box out of the page without destroying it, so the same box, with the field
  // inside and its binding, can be put in again.
  UICremoveObject(page, box);
  EXPECT_EQ(0, UICinsertChild(page, box, 1, nullptr, 0)) << "a field of the form's table";
  EXPECT_EQ(page, box->container);
  EXPECT_EQ(root, inside->binding.tableLink);
  // The same field carrying a link of another data model (as pasted from another form).
  TableLink* stray = FMcreateTableLink(session, Path("OTHERS").c_str());
  UICremoveObject(page, box);
  // Written straight into the member, because binding through the normal call would involve the
  // form's own data model.
  inside->binding.tableLink = stray;
  EXPECT_EQ(33026, UICinsertChild(page, box, 1, nullptr, 0));
  // The field gets its own link back before the stray one is destroyed; the other way round it
  // would point at freed memory.
  inside->binding.tableLink = root;
  FMdestroyTableLink(stray);
  // Nothing bound inside: nothing to ask.
  UIObject* empty = placeAt(page, "Box", {0, 2200, 1440, 2600}, "E");
  UICremoveObject(page, empty);
  EXPECT_EQ(0, UICinsertChild(page, empty, 1, nullptr, 0));
}
}  // namespace field_test

namespace field_test {
// The least height is worked out here from the font's estimate and the frame's insets, then
// compared with what dragging leaves. The limit must hold the edge that is not being dragged in
// its place.
TEST_F(Fields, AnEditFieldIsNeverLowerThanItsFontAndFrameNeed) {
  UIManager* d = newDocument();
  UIObject* page = FormPageAdd(d);
  FormField* f = field(page, "E", {0, 0, 2880, 1440});
  ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
  f->frame = FormFrame{0, 0, 30};
  // A large probe rectangle: what the op takes off above and below is the inset. If 30 went at
  // each edge, top would be 30 and bottom 9970, and the sum 30 + (10000 - 9970) = 60.
  LongRect inner{0, 0, 10000, 10000};
  UIop<UICinnerRectOp>(f, kSlotInnerRect)(f, &inner);
  const std::int32_t insets = inner.top + (10000 - inner.bottom);
  ASSERT_GT(insets, 0) << "the frame takes room";
  const std::int32_t needed = FMestimateFieldSize(d, int(f->font), 1).y + insets;
  // The bottom nib dragged far up keeps the top; the top nib dragged far down keeps the bottom.
  ASSERT_EQ(0, FOBdragBy(f, 7, LongPoint{0, -1400}));
  EXPECT_EQ(0, f->top);
  EXPECT_EQ(needed, f->height);
  // The drag starts from the limited height and not from where the pointer went before, so 600
  // down gives exactly 600 more.
  ASSERT_EQ(0, FOBdragBy(f, 7, LongPoint{0, 600}));
  EXPECT_EQ(needed + 600, f->height) << "growing is free";
  const std::int32_t bottom = f->top + f->height;
  // The upper edge is pulled down by 2000, so the height would fall below the least one. The top
  // stops early, and the bottom, noted before, stays where it was.
  ASSERT_EQ(0, FOBdragBy(f, 3, LongPoint{0, 2000}));
  EXPECT_EQ(needed, f->height);
  EXPECT_EQ(bottom, f->top + f->height);
  // A list display has no such limit.
  FormField* g = field(page, "L", {0, 2000, 2880, 3440});
  g->displayType = kFDList;
  // The same drag would leave 1440 - 1400 = 40 units, far below what an edit field needs, and here
  // it is allowed.
  ASSERT_EQ(0, FOBdragBy(g, 7, LongPoint{0, -1400}));
  EXPECT_LT(g->height, needed);
}
}  // namespace field_test

namespace field_test {
// The text painter on a memory context of 300 x 40 pixels, white.
class TextPainter : public Fields {
 protected:
  void SetUp() override {
    Fields::SetUp();
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made to match the screen and not the new memory context: that context starts with a
    // one-pixel monochrome bitmap, and a bitmap matching it could hold no colours.
    bitmap = CreateCompatibleBitmap(screen, 300, 40);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    // The bitmap cannot be deleted while it is selected, so the old one goes back in first; then
    // bitmap and context are deleted, and the base fixture last.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    Fields::TearDown();
  }
  // Called before each drawing, so what is counted afterwards comes from that drawing alone.
  void clear() {
    RECT all{0, 0, 300, 40};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
  }
  int count(const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) == c) ++n;
    return n;
  }
  // Counts whatever is not pure white, blended edge pixels too. That makes it the stricter test
  // for an area in which nothing may have been drawn.
  int inked(const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++n;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

// KELdrawText changes the rectangle it is given to where the text really starts, so the tests set
// it anew before each call and read r.left afterwards.
TEST_F(TextPainter, DisabledColoursAlignmentAndClipping) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  FormField* f = field(FormPageAdd(d), "T");
  Run(d);
  // A disabled field whose colour is black draws in the grey-text colour.
  f->fontColour = 0;
  f->modeBits |= kUIMDisabled;
  clear();
  RECT r{10, 5, 290, 35};
  KELdrawText(f, dc, "Disabled", &r);
  const RECT all{0, 0, 300, 40};
  // A grey-text colour of 0 would be the black the field already has, so the painter is expected
  // to use a middle grey instead.
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0x7F, 0x7F, 0x7F);
  EXPECT_GT(count(all, grey), 5);
  EXPECT_EQ(0, count(all, RGB(0, 0, 0)));
  // Another colour is halved towards white.
  f->fontColour = RGB(200, 0, 100);
  clear();
  r = RECT{10, 5, 290, 35};
  KELdrawText(f, dc, "Dimmed", &r);
  // Halfway to white, part by part and rounded down: (200 + 255) / 2 = 227, (0 + 255) / 2 = 127,
  // (100 + 255) / 2 = 177.
  EXPECT_GT(count(all, RGB(227, 127, 177)), 5);
  f->modeBits &= ~kUIMDisabled;
  // A right-aligned text wider than its rectangle starts left of it and is clipped by it.
  f->fontColour = 0;
  f->alignment = 2;
  clear();
  r = RECT{100, 5, 140, 35};
  // The text ends at the right edge, 140, so what does not fit sticks out to the left: the
  // reported start lies below 100 while the pixels there stay white.
  KELdrawText(f, dc, "A text much wider than forty pixels", &r);
  EXPECT_LT(r.left, 100) << "drawn from left of the rectangle";
  EXPECT_GT(inked(RECT{100, 5, 140, 35}), 5);
  EXPECT_EQ(0, inked(RECT{0, 0, 100, 40})) << "clipped on the left";
  EXPECT_EQ(0, inked(RECT{140, 0, 300, 40})) << "and on the right";
  // In design mode every text is left-aligned.
  ASSERT_EQ(0, FMdesignMode(d));
  clear();
  r = RECT{100, 5, 140, 35};
  KELdrawText(f, dc, "Left", &r);
  // The field's alignment is still 2. The start at the rectangle's own left edge therefore comes
  // from design mode and not from the setting.
  EXPECT_EQ(100, r.left);
}
}  // namespace field_test

namespace field_test {
TEST_F(Fields, AMemoShowsItsLeadingTextAndDotsOnlyWhenShort) {
  // Memo values are stores of the Text library.
  ASSERT_EQ(0, txtInit(0));
  // The memos are created empty and filled through the form, so the values stored are those the
  // library itself writes.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)},
                                              {{"", {1}}}, {{"1", ""}, {"2", ""}, {"3", ""}}));
  UIManager* d = Form("NOTES");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // 249 characters with the seven of " . . . " and the closing zero would need 257 bytes, one more
  // than the line of 256 holds, so this text is expected without dots. "Short note" gets them, and
  // a single character gives way to the [MEMO] mark.
  const std::string longText(249, 'x');
  const char* texts[3] = {"Short note", longText.c_str(), "x"};
  FDMbeginEdit(d);
  for (int i = 0; i < 3; ++i) {
    const LONG id = i + 1;
    // Writes the key back with the value it already has, which changes nothing in the record but
    // takes its lock before the memo is put.
    ASSERT_EQ(0, FMfieldPut(l, 1, &id)) << "the record is locked for the write";
    ValueProp memo{};
    memo.type = kVTText;
    VPset(&memo, texts[i]);
    ASSERT_EQ(0, FMfieldPutValueProp(l, 2, &memo)) << i;
    ASSERT_EQ(0, FDMpostRecord(d, l, 0));
    if (i < 2) ASSERT_EQ(0, Action(d, kActDataNextRecord));
  }
  ASSERT_EQ(0, FDMendEdit(d, 0));
  FormField* f = field(page, "M");
  ASSERT_EQ(0, bind(f, l, 2));
  // Filling the table left the form on the third record; the cases start from the first.
  ASSERT_EQ(0, Action(d, kActDataBegin));
  char line[256];
  const char* memo = "[MEMO]";
  struct Case {
    std::string shown;
  } cases[] = {{"Short note . . . "}, {longText}, {memo}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, KELmemoLine(f, line));
    EXPECT_EQ(c.shown, line);
    // The answer is not checked: after the third case there is no record to move to.
    Action(d, kActDataNextRecord);
  }
  txtExit(0);
}
}  // namespace field_test

namespace field_test {
// Each damaged record is properly framed, so the reader can find the next one; what is wrong lies
// inside the body. The field must then come back with defaults and not with bytes taken from
// beyond its record.
TEST_F(Fields, DamagedRecordsStayWithinThemselves) {
  Orders("ORDERS", 1);
  const Bytes head = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A picture whose length word says more than its record holds keeps to the record.
  FormField* f = readAs(Form("ORDERS"), 13, records({{2, head}, {54, {200, 0, 'A', '#', 0}}}));
  ASSERT_NE(nullptr, f) << FMlastReadError();
  ASSERT_NE(nullptr, f->binding.picture);
  EXPECT_STREQ("A#", f->binding.picture);
  // A head record too short, a display record too short for its version, a link record too
  // short: the read goes on past the object ("Continuing read."), which keeps its defaults.
  struct Case {
    // The sizes fall short of what the current class version stores: 10 bytes for a head of 17, 20
    // for a display record of 39, and 1 for a link record of 3.
    std::vector<Rec> list;
  } cases[] = {{{{2, Bytes(10, 0)}}}, {{{2, head}, {19, Bytes(20, 0)}}}, {{{2, head}, {3, {1}}}}};
  for (const Case& c : cases) {
    FormField* x = readAs(Form("ORDERS"), 13, records(c.list));
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(nullptr, x->binding.tableLink);
    EXPECT_EQ(100, x->magnification);
  }
  // A binding kind the class does not know reads as an undefined field.
  Bytes odd = head;
  // Byte 4 of the head record is the binding kind.
  odd[4] = 9;
  FormField* g = readAs(Form("ORDERS"), 13, records({{2, odd}}));
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(kFBUnbound, g->binding.kind);
}
}  // namespace field_test

namespace field_test {
// The answer depends on the binding, on edit mode and on what is asked for. The kinds are 0 for
// cut, 1 for copy and 2 for paste.
TEST_F(Fields, ClipboardFormatsOfARunningForm) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  FormField* free = field(page, "Free");
  FormField* bound = field(page, "Bound");
  ASSERT_EQ(0, bind(bound, FMrecord(d)->dataModel, 2));
  FormField* today = field(page, "Today");
  ASSERT_EQ(0, special(today, nullptr, kFSToday));
  // The op writes into a list that starts as zeros, and a zero ends it. The last of the 14 places
  // is not read, so at most 13 formats come back. Order counts: the comparisons below expect the
  // formats in the order the field gave them.
  auto formats = [](FormField* f, int kind) {
    std::uint16_t list[14] = {};
    UIop<UIOclipboardFormatsOp>(f, kSlotClipboardFormats)(f, list, kind);
    std::vector<std::uint16_t> out;
    for (int i = 0; i < 13 && list[i]; ++i) out.push_back(list[i]);
    return out;
  };
  using V = std::vector<std::uint16_t>;
  EXPECT_EQ((V{3, 4, 5, 2, 11}), formats(free, 2)) << "an undefined field takes any paste";
  EXPECT_EQ((V{3}), formats(free, 1));
  EXPECT_EQ((V{}), formats(bound, 2)) << "outside edit mode a bound field takes no paste";
  EXPECT_EQ((V{3}), formats(bound, 1)) << "but copies its text";
  FDMbeginEdit(d);
  // Edit mode lets the bound field take a paste, but as format 3 alone, while the undefined field
  // took five.
  EXPECT_EQ((V{3}), formats(bound, 2));
  EXPECT_EQ((V{}), formats(today, 0)) << "a special value is never cut";
  ASSERT_EQ(0, FDMendEdit(d, 0));
}
}  // namespace field_test

namespace field_test {
TEST_F(Fields, FieldNameRebindsByReference) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  FormField* f = field(page, "F");
  // The rows build on each other. "Nothing" is refused and leaves the binding to Id from the row
  // before. The empty name then undoes the binding, and after that a bare "Id" fails, since the
  // field has no table left in which to look it up; the qualified name in the first row needed
  // none.
  struct Case {
    const char* name;
    int answer;
    std::uint8_t kind;
    std::uint16_t number;
  } cases[] = {{"ORDERS.Name", 0, kFBTable, 2}, {"Id", 0, kFBTable, 1},       {"Nothing", kFDMInvalidField, kFBTable, 1},
               {"", 0, kFBUnbound, 0},          {"Id", kFDMInvalidField, kFBUnbound, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, UIOputProperty(f, 184, const_cast<char*>(c.name))) << c.name;
    EXPECT_EQ(c.kind, f->binding.kind) << c.name;
    if (c.kind == kFBTable) {
      EXPECT_EQ(l, f->binding.tableLink);
      EXPECT_EQ(c.number, f->binding.fieldNumber) << c.name;
    }
  }
  // A summary must suit the column: a Sum over text is refused, a Count over it taken.
  EXPECT_EQ(kFDMInvalidField, UIOputProperty(f, 184, const_cast<char*>("Sum(ORDERS.Name)")));
  EXPECT_EQ(0, UIOputProperty(f, 184, const_cast<char*>("Count(ORDERS.Name)")));
  // The operator is compared under its mask, so other bits kept in summaryOp do not count.
  EXPECT_EQ(2u, f->binding.summaryOp & kFBSummaryMask);
  EXPECT_EQ(0, UIOputProperty(f, 184, const_cast<char*>("Sum(ORDERS.Id)")));
  ASSERT_EQ(0, UIOputProperty(f, 184, const_cast<char*>("ORDERS.Name")));
  char name[300] = "";
  ASSERT_EQ(0, UIOgetProperty(f, 184, name));
  // Reading gives the bare column name even though it was set with the table in front.
  EXPECT_STREQ("Name", name);
  EXPECT_EQ("O1", text(f));
  std::int32_t number = 1;
  // Property 185 changes the column within the same table, so the text goes from the name O1 to
  // the Id 1 of the same record, and the alignment follows the new type.
  ASSERT_EQ(0, UIOputProperty(f, 185, &number));
  EXPECT_EQ("1", text(f));
  EXPECT_EQ(2, f->alignment) << "a number is right-aligned once bound";
}
}  // namespace field_test
