// The data model of a form over real tables: its records in files, opening its tables, field
// references and their names, and linking tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fsselect.h"
#include "datafixture.h"
#include "designframe.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/field.h"
#include "uidriver/uidriver.h"

namespace data_test {
namespace {

using docfile_test::Bytes;
using docfile_test::u16;

// Adds one helper to the shared fixture: it saves a form's table links into memory and cuts the
// bytes into tagged records, so that a test can check the saved layout byte by byte. The tables,
// session and documents all come from DataTest, whose TearDown closes and destroys the documents
// listed in docs.
class DataModel : public DataTest {
 protected:
  // The records (tag, body) a data model's save writes.
  std::vector<std::pair<int, Bytes>> Records(UIManager* d) {
    const Bytes b = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, layoutrt::FMsaveTableLinks(FMrecord(d), s)); });
    std::vector<std::pair<int, Bytes>> out;
    // A record begins with a tag word and a length word, so fewer than four bytes left over cannot
    // start another one and end the walk.
    for (std::size_t at = 0; at + 4 <= b.size();) {
      const int tag = u16(b, at);
      // The length counts the record's header.
      std::size_t n = u16(b, at + 2), head = 4;
      // The high bit of the length word marks a long record: its other 15 bits are the upper half
      // of the length and the next word is the lower half. The words 0x8001 and 0x0004 give
      // 0x10004, or 65540 bytes, of which the first six are the header.
      if (n & 0x8000) {
        n = (std::size_t(n & 0x7FFF) << 16) | u16(b, at + 4);
        head = 6;
      }
      // A length shorter than its own header would give a body that ends before it starts, and a
      // length of 0 would keep the loop at the same place for good. Such a record, or one running
      // past the end, stops the walk, and the records read so far are returned.
      if (n < head || at + n > b.size()) break;
      out.push_back({tag, Bytes(b.begin() + long(at + head), b.begin() + long(at + n))});
      at += n;
    }
    return out;
  }
};

// Checks the head of record 1 for a form with one table. The link number is 1, and the master
// number 0 stands for no master.
TEST_F(DataModel, ASingleRootSavesLinkOneWithoutMasterOrLinkFields) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  ASSERT_EQ(0, FMopenAllTables(d));  // design: the structure only
  const auto records = Records(d);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(1, records[0].first);
  const Bytes& r1 = records[0].second;
  // Record 1 starts with the length of the table name and then the name, so every later offset
  // moves with it. For a name of n bytes the link number is at 2 + n and the master number at 4 +
  // n.
  const std::size_t name = u16(r1, 0);
  EXPECT_EQ(1, u16(r1, 2 + name)) << "link number";
  EXPECT_EQ(0, u16(r1, 4 + name)) << "master number";
  // Four words and two blocks of 82 and 32 bytes lie between the name and the expression, which
  // puts the expression's length word at 124 + n. The one-byte count of link fields comes right
  // after the expression text.
  const std::size_t expression = u16(r1, 2 + name + 2 + 2 + 2 + 2 + 82 + 32);
  EXPECT_EQ(0, r1[2 + name + 2 + 2 + 2 + 2 + 82 + 32 + 2 + expression]) << "no link fields";
  EXPECT_EQ(44, records.back().first);
}

// The table has 121 fields and 120 of them are marked as used, so the one left out shows that
// unmarked fields are not saved. The 120 entries are split as 50 in record 1, then 50 and 20 in
// records of tag 43.
TEST_F(DataModel, OneHundredAndTwentyUsedFieldsAreSavedInFiftiesAndTheRest) {
  std::vector<ZqeFieldDesc> fields;
  for (int i = 1; i <= 121; i++) fields.push_back(testsupport::ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_ALPHA, 4));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "WIDE", fields, {}));
  UIManager* d = Form("WIDE");
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  // The fields are known only once the structure has been read, so this is checked before any
  // field is marked.
  ASSERT_EQ(DWORD(TLS_STRUCTURE), l->openState & TLS_STRUCTURE);
  for (WORD n = 1; n <= 120; n++) FMmarkUsedField(l, n);
  const auto records = Records(d);
  std::vector<int> counts;
  for (const auto& [tag, body] : records) {
    // The first word of a tag 43 body is the number of entries it holds.
    if (tag == 43) counts.push_back(u16(body, 0));
  }
  const Bytes& r1 = records[0].second;
  const std::size_t name = u16(r1, 0);
  // The expression's length word is at this offset. A lone root has no link fields, so their count
  // is a single zero byte, and the + 1 below steps over it to reach the range.
  const std::size_t atRange = 2 + name + 8 + 82 + 32;
  const std::size_t expression = u16(r1, atRange);
  const std::size_t afterFields = atRange + 2 + expression + 1;
  const std::size_t range = u16(r1, afterFields);
  // The entry count follows the range's length word, the range itself and one more word.
  EXPECT_EQ(50, u16(r1, afterFields + 2 + range + 2)) << "record 1 holds 50 entries";
  EXPECT_EQ((std::vector<int>{50, 20}), counts);
}

// No field is marked by hand here: the save itself has to collect the fields that objects are
// bound to and the fields that join master and detail. Each call of used() saves again, so a
// binding made between two calls shows up in the second.
TEST_F(DataModel, SavingMarksTheFieldsTheObjectsBindAndTheLinkFields) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  // A field of the detail's text.
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = lines;
  b.fieldNumber = 3;
  ASSERT_EQ(0, FFdefineField(FFfield(add(page, "Field", "Text")), &b));
  // The structure entries of each link's record 1 (the used fields), by name.
  auto used = [&] {
    std::vector<std::vector<std::string>> out;
    // Walks each link's record 1 from its variable parts to its structure entries. Every step adds
    // the length just read, so the steps must stay in the order in which the parts are stored.
    for (const auto& [tag, r1] : Records(d)) {
      if (tag != 1) continue;
      std::size_t at = 2 + u16(r1, 0) + 8 + 82 + 32;  // the expression
      at += 2 + u16(r1, at);
      // Each pair of link fields takes four bytes after the count byte, so one pair moves the
      // offset by 5 and none by 1.
      at += 1 + 4 * std::size_t(r1[at]);  // the link fields
      at += 2 + u16(r1, at) + 2;          // the range, the restructure version
      const std::size_t count = u16(r1, at);
      at += 2;
      std::vector<std::string> names;
      // Entries are 52 bytes apart, with the name two bytes into each and ended by a zero byte.
      // The second entry's name therefore starts 54 bytes after the first entry.
      for (std::size_t k = 0; k < count; k++)
        names.push_back(reinterpret_cast<const char*>(r1.data() + at + 52 * k + 2));
      out.push_back(names);
    }
    return out;
  };
  const auto first = used();
  ASSERT_EQ(2u, first.size());
  // Detail() links field 1 of the master to field 1 of the detail, so Id is in use although no
  // object shows it.
  EXPECT_EQ((std::vector<std::string>{"Id"}), first[0]) << "the master's link field";
  EXPECT_EQ((std::vector<std::string>{"Order", "Text"}), first[1]) << "its link field and the bound field";
  // A field bound to the master's name is marked at the next save.
  b.tableLink = FMrecord(d)->dataModel;
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(FFfield(add(page, "Field", "Name")), &b));
  // Only the new binding was added since the last save, so the master's list grows from Id to Id
  // and Name.
  EXPECT_EQ((std::vector<std::string>{"Id", "Name"}), used()[0]);
}

// The run flag is set directly because Run() asserts that entering run mode succeeds, while here
// the open has to fail. The error must differ from TL_CANCELLED, and a failed open must not leave
// a state that makes the next one answer something else.
TEST_F(DataModel, ATableThatFailsToOpenReportsItsOwnErrorAtEachOpen) {
  UIManager* d = Form("MISSING");
  FMrecord(d)->runState |= kFMRunMode;
  const int first = FMopenAllTables(d);
  EXPECT_NE(0, first);
  EXPECT_NE(TL_CANCELLED, first);
  EXPECT_EQ(first, FMopenAllTables(d)) << "the second open tries again and answers the same";
}

TEST_F(DataModel, TablesAreFoundByNameAndNumber) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  Run(d);
  // Link numbers start at 1 with the root, so the detail is number 2 and 0 finds nothing.
  EXPECT_EQ(lines, FMtableFromID(d, 2));
  EXPECT_EQ(nullptr, FMtableFromID(d, 0));
  // A table is found by its bare name and also by its full path.
  EXPECT_EQ(lines, FMtableFromName(d, "LINES", 1));
  EXPECT_EQ(FMrecord(d)->dataModel, FMtableFromName(d, Path("ORDERS").c_str(), 1));
  std::vector<std::string> seen;
  FMenumTables(
      d,
      [](void* data, const char* table, const char* master) {
        // Joins table and master with "<" between them. The root is reported with an empty master,
        // so its text ends in "<". Returning 0 lets the enumeration go on to the next table.
        static_cast<std::vector<std::string>*>(data)->push_back(std::string(table) + "<" + master);
        return 0;
      },
      &seen);
  ASSERT_EQ(2u, seen.size());
  EXPECT_NE(std::string::npos, seen[1].find("LINES")) << seen[1];
  EXPECT_NE(std::string::npos, seen[1].find("<")) << seen[1];
  EXPECT_EQ('<', seen[0].back()) << seen[0];
  // Levels count from the link given as the top: the root is at level 1 and its detail at level 2.
  EXPECT_EQ(1, FMtableLinkLevel(FMrecord(d)->dataModel, FMrecord(d)->dataModel, 1));
  EXPECT_EQ(2, FMtableLinkLevel(lines, FMrecord(d)->dataModel, 1));
}

// Saves a root with one detail and loads the result into a new document, which shows that both the
// shape of the tree and the detail's 16 extra bytes survive the round trip.
TEST_F(DataModel, ADataModelFileCountsItsLinksKeepsTheirWordsAndReadsBack) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  // The bytes run from 1 to 16, all different and none zero, so a block that comes back shifted,
  // swapped or cleared fails the comparison below.
  for (int i = 0; i < 16; i++) lines->extra[i] = BYTE(i + 1);
  lines->extraPresent = 1;
  const Bytes file = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, FMsaveDataModel(d, s)); });
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(2, u16(file, 0)) << "the count of links comes first";
  UIManager* copy = newDocument();
  // The copy is given the session before the load, as Form() does for the documents it builds.
  static_cast<FormDocument*>(static_cast<UIObject*>(copy))->session = session;
  EXPECT_EQ(0, fromMemory(file, [&](BIOSTRUCT* s, bool*) { return FMloadTables(copy, s, 0); }));
  TableLink* root = FMrecord(copy)->dataModel;
  ASSERT_NE(nullptr, root);
  ASSERT_NE(nullptr, root->firstOneToMany);
  TableLink* read = root->firstOneToMany;
  EXPECT_NE(nullptr, std::strstr(read->tableName, "LINES")) << read->tableName;
  EXPECT_TRUE(read->extraPresent);
  EXPECT_EQ(0, std::memcmp(read->extra, lines->extra, 16));
  // Nothing to save.
  UIManager* empty = newDocument();
  // A new document has no data model, and saving it answers TL_INTERNAL_ERROR rather than writing
  // a file with a count of 0.
  intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(TL_INTERNAL_ERROR, FMsaveDataModel(empty, s)); });
}

TEST_F(DataModel, ALinksFieldPairsAreListedAndLinksAreMatchedByTable) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  ASSERT_EQ(0, FMopenAllTables(d));
  std::vector<std::string> pairs;
  // Builds texts such as "Order=Id@ORDERS". The table may arrive with its folder or extension, so
  // any name containing ORDERS is cut down to that word before it is compared.
  auto collect = [](void* data, const char* field, const char* master, const char* table) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(field) + "=" + master + "@" +
                                                             (std::strstr(table, "ORDERS") ? "ORDERS" : table));
    return 0;
  };
  EXPECT_EQ(0, FMenumTableLinkFields(d, "LINES", collect, &pairs));
  EXPECT_EQ((std::vector<std::string>{"Order=Id@ORDERS"}), pairs);
  pairs.clear();
  EXPECT_EQ(0, FMenumTableLinkFields(d, "ORDERS", collect, &pairs)) << "the root has no master";
  EXPECT_TRUE(pairs.empty());
  // A callback's result other than 0 becomes the result of the whole enumeration, which is how a
  // caller stops early with a code of its own.
  EXPECT_EQ(7, FMenumTableLinkFields(d, "LINES", [](void*, const char*, const char*, const char*) { return 7; },
                                     nullptr));
  // Matching by the table: a link of another form over the same table stands for the tree's own.
  Orders("NOTES", 1);
  UIManager* other = Form("LINES");
  UIManager* third = Form("NOTES");
  ASSERT_EQ(0, FMopenAllTables(other));
  ASSERT_EQ(0, FMopenAllTables(third));
  // The link looked for belongs to another form, yet the answer is this tree's own link on the
  // same table. When the tree has no such table, as with NOTES below, the link passed in comes
  // back unchanged.
  EXPECT_EQ(lines, FMmatchTableLink(FMrecord(d)->dataModel, FMrecord(other)->dataModel));
  EXPECT_EQ(FMrecord(third)->dataModel, FMmatchTableLink(FMrecord(d)->dataModel, FMrecord(third)->dataModel));
}

// Opens a tree of links that no form holds. With three orders of two lines each, a detail that did
// not follow its master would show lines of the wrong order at its first or last record.
TEST_F(DataModel, ALinkTreeOfItsOwnOpensOnItsFirstRecordWithItsDetailsFollowing) {
  Orders("ORDERS", 3);
  Lines("LINES", 3, 2);
  Orders("EMPTY", 0);
  UIManager* d = Form("ORDERS");
  TableLink* tree = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, tree, "LINES");
  // Takes the tree away from the form. TearDown closes the tables of each document, so a tree
  // still attached would be handled there again after the test has freed it.
  FMrecord(d)->dataModel = nullptr;
  FMsetLinkOwner(tree, nullptr);
  ASSERT_EQ(0, FMopenAllLinks(tree));
  EXPECT_EQ(1, LongOf(tree, 1));
  // The detail's cursor is linked to its master: its records are those of the master's record.
  ASSERT_EQ(0, FMfirstRecord(lines));
  EXPECT_EQ(1, LongOf(lines, 1)) << "the lines of the first order";
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRelative(tree, 1, &moved));
  ASSERT_EQ(0, FMfirstRecord(lines));
  EXPECT_EQ(2, LongOf(lines, 1)) << "the lines follow their order";
  // The second order has the lines (2, 1) and (2, 2). The last record still has 2 in its first
  // field, so the linked range stops before the lines of order 3.
  ASSERT_EQ(0, FMlastRecord(lines));
  EXPECT_EQ(2, LongOf(lines, 1)) << "and end with it";
  // With no form owning the tree, the test has to close it and then free it; the tables must be
  // closed while their links still exist.
  FMcloseTable(tree);
  TLfreeTableLink(tree);
  TableLink* empty = FMcreateTableLink(session, Path("EMPTY").c_str());
  // An empty root table has no first record to stand on, and the open answers 8706. The link still
  // has to be closed and freed after that.
  EXPECT_EQ(8706, FMopenAllLinks(empty));
  FMcloseTable(empty);
  TLfreeTableLink(empty);
}

// The form has a master with two details, and only a field of LINES is copied. The paste goes into
// a document with no data model, so every link found there must have come from the clip.
TEST_F(DataModel, ACopiedFieldCarriesItsLinkAndTheMastersAboveItIntoTheFormItIsPastedIn) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  Orders("NOTES", 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  Detail(d, FMrecord(d)->dataModel, "NOTES");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = lines;
  b.fieldNumber = 3;
  UIObject* field = add(page, "Field", "Text");
  ASSERT_EQ(0, FFdefineField(FFfield(field), &b));
  FMcloseAllTables(d);
  UIObject* one[1] = {field};
  // intoMemory returns the bytes written, so the result of the save is carried out of the lambda
  // in a variable. Starting it at -1 makes a lambda that never ran fail the check.
  int rc = -1;
  const Bytes clip = intoMemory([&](BIOSTRUCT* s) { rc = FMsaveClipboardFile(d, s, 1, one); });
  ASSERT_EQ(0, rc);
  UIManager* other = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(other))->session = session;
  UIObject* target = add(other, "Page", "Page1");
  UIObject* pasted = nullptr;
  ASSERT_EQ(0, fromMemory(clip, [&](BIOSTRUCT* s, bool*) { return FMloadClipboardFile(other, s, target, &pasted); }));
  TableLink* root = FMrecord(other)->dataModel;
  ASSERT_NE(nullptr, root);
  EXPECT_NE(nullptr, std::strstr(root->tableName, "ORDERS")) << root->tableName;
  ASSERT_NE(nullptr, root->firstOneToMany) << "the field's table under its master";
  EXPECT_NE(nullptr, std::strstr(root->firstOneToMany->tableName, "LINES")) << root->firstOneToMany->tableName;
  // LINES is the only detail brought along. NOTES hung under the same master but is not needed to
  // reach the copied field.
  EXPECT_EQ(nullptr, root->firstOneToMany->next) << "a table no copied object uses stays behind";
  // A running form's copy carries no links.
  Run(d);
  const Bytes running = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, FMsaveClipTableLinks(d, FMrecord(d)->dataModel, s)); });
  // In run mode just one zero word is written, so a paste from such a clip finds no links to
  // merge.
  EXPECT_EQ((Bytes{0, 0}), running);
}

// A pasted field binds to the link of the form that its copied link merged into, also when the
// form shows other tables before it.
TEST_F(DataModel, APastedFieldBindsToTheLinkItsCopiedLinkMergedInto) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  Orders("NOTES", 1);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = lines;
  b.fieldNumber = 3;
  UIObject* field = add(page, "Field", "Text");
  ASSERT_EQ(0, FFdefineField(FFfield(field), &b));
  FMcloseAllTables(d);
  UIObject* one[1] = {field};
  int rc = -1;
  const Bytes clip = intoMemory([&](BIOSTRUCT* s) { rc = FMsaveClipboardFile(d, s, 1, one); });
  ASSERT_EQ(0, rc);
  // The form pasted into has its tables closed, or open (an open table's name carries the
  // extension its driver gives, the clip's not).
  UIManager* other = nullptr;
  TableLink* theirs = nullptr;
  UIObject* target = nullptr;
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "tables open" : "tables closed");
    // NOTES is linked in before LINES, so the form's tree differs from the clip's, where LINES is
    // the only detail. A binding settled by place in the tree instead of by table could end up on
    // NOTES.
    other = Form("ORDERS");
    Detail(other, FMrecord(other)->dataModel, "NOTES");
    theirs = Detail(other, FMrecord(other)->dataModel, "LINES");
    target = add(other, "Page", "Page1");
    if (open) ASSERT_EQ(0, FMopenAllTables(other));
    UIObject* pasted = nullptr;
    ASSERT_EQ(0, fromMemory(clip, [&](BIOSTRUCT* s, bool*) { return FMloadClipboardFile(other, s, target, &pasted); }));
    FormField* copy = FFfield(pasted);
    ASSERT_NE(nullptr, copy);
    // The binding has to hold this form's own link and not the link of the form copied from, which
    // lives only as long as that form does.
    EXPECT_EQ(theirs, copy->binding.tableLink);
    EXPECT_EQ(3, copy->binding.fieldNumber);
    EXPECT_EQ(nullptr, FMrecord(other)->dataModel->firstOneToMany->next->next) << "no second LINES";
    // Looking up the link's number must lead back to the same link, so the merge has left the
    // numbering consistent.
    EXPECT_EQ(theirs, FMtableFromID(other, theirs->linkId));
  }
  // A field whose link the paste did not bring (a damaged clip) becomes undefined.
  FormField* undefined = FFfield(add(target, "Field", "Lost"));
  // The binding is written straight into the field because it must refer to a link this form does
  // not have. The form and page are those of the last pass of the loop, the one with its tables
  // open.
  undefined->binding.kind = kFBTable;
  undefined->binding.tableLink = lines;  // a link of the other form
  undefined->binding.fieldNumber = 3;
  // Relinking answers 0 even though no matching link exists: the field loses its link and its
  // table kind, and the paste as a whole can go on.
  EXPECT_EQ(0, FMrelinkPastedObject(other, undefined));
  EXPECT_EQ(nullptr, undefined->binding.tableLink);
  EXPECT_NE(kFBTable, undefined->binding.kind);
}

// A design keeps its tables open for their fields; a field copied there and pasted into the same
// design keeps its table and field.
TEST_F(DataModel, AFieldCopiedInADesignWithItsTablesOpenKeepsItsBindingWhenPasted) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 1);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  ASSERT_NE(0u, orders->cursor) << "open, as the design has them";
  struct Case {
    TableLink* link;
    std::uint16_t field;
  };
  // One field is on the master and one on the detail, so both levels of the tree are matched
  // against an open table's name.
  for (const Case& c : {Case{orders, 2}, Case{lines, 3}}) {
    SCOPED_TRACE(c.link->tableName);
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = c.link;
    b.fieldNumber = c.field;
    UIObject* field = add(page, "Field", "Copied");
    ASSERT_EQ(0, FFdefineField(FFfield(field), &b));
    UIObject* one[1] = {field};
    int rc = -1;
    const Bytes clip = intoMemory([&](BIOSTRUCT* s) { rc = FMsaveClipboardFile(d, s, 1, one); });
    ASSERT_EQ(0, rc);
    UIObject* pasted = nullptr;
    // The clip goes back onto the page it came from, so the links it carries must merge into the
    // very ones they were copied from.
    ASSERT_EQ(0, fromMemory(clip, [&](BIOSTRUCT* s, bool*) { return FMloadClipboardFile(d, s, page, &pasted); }));
    FormField* copy = FFfield(pasted);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(kFBTable, copy->binding.kind);
    // Compares the link itself and not its name: a second link on the same table would show the
    // same name but be a different object.
    EXPECT_EQ(c.link, copy->binding.tableLink);
    EXPECT_EQ(c.field, copy->binding.fieldNumber);
  }
  // The root level and the detail level are checked apart, since a wrong merge could add a table
  // at either.
  EXPECT_EQ(nullptr, orders->next) << "no second ORDERS";
  EXPECT_EQ(nullptr, orders->firstOneToMany->next) << "no second LINES";
}

// Builds a dBASE table of three records and deletes the first, then runs a form on it with the
// option to show deleted records. Such a table only marks a deleted record, so it can still be
// shown.
TEST_F(DataModel, AFormSavedShowingDeletedRecordsShowsThemWhenItRuns) {
  ZqeFieldDesc n = testsupport::ZqeField("N", ZQE_FLD_NUMBER, 4);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "DELS.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = 1;
  b.fields = &n;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "DELS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps props{};
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  // This field, four digits wide with no decimals, is given its value as a SHORT. The ORDNO field
  // of the expression index test, with units2 set to 1, is given a double; the buffer has to suit
  // the field's definition.
  for (SHORT i = 1; i <= 3; i++) {
    ZqeInitRecord(c, rec.data());
    ZqePutField(c, 1, rec.data(), &i);
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  // Going to the beginning puts the cursor before the first record, so one step forward is needed
  // before there is a current record to delete.
  ZqeSetToBegin(c);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  ASSERT_EQ(ZQE_OK, ZqeDeleteRecord(c, nullptr));
  ZqeCloseCursor(&c);
  UIManager* d = Form("DELS.DBF");
  add(d, "Page", "Page1");
  // The option is set on the link before the form runs because the cursor takes it up when the
  // table is opened, as deletedOn shows below.
  FMrecord(d)->dataModel->linkOptions |= TLO_SHOW_DELETED;
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  EXPECT_EQ(1, int(root->cursorProps.deletedOn));
  EXPECT_EQ(1, FMrecNo(root)) << "the deleted first record is shown";
  EXPECT_TRUE(FMrecord(d)->documentFlags & 0x2) << "and the document says so: Show Deleted is checked";
}

// A reference splits at its last dot, so "a.b.c" gives table "a.b", while dots inside quotes do
// not count. An operator is recognised only with its closing parenthesis: "Sum(x" is taken whole
// as a table name. Blanks around the operator are dropped, but the one after "Amount" stays in the
// field name.
TEST(FieldRefs, ReferencesParseIntoTableFieldAndOperator) {
  struct Case {
    const char* text;
    const char* table;
    const char* field;
    int op;
  } cases[] = {
      {"Sum(Orders.Amount)", "Orders", "Amount", 1},
      {"  count ( Orders.Amount )", "Orders", "Amount ", 2},
      {"Sum(x", "Sum(x", "", 0},
      {"\"my.orders.db\".\"Cust No\"", "my.orders.db", "Cust No", 0},
      {"Customer->Name", "Customer", "Name", 0},
      {"a.b.c", "a.b", "c", 0},
      {"[Orders]", "Orders", "", 0},
      {"Orders", "Orders", "", 0},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    char table[kFMRefTextMax], field[kFMRefTextMax];
    // The start value of -1 is none of the expected codes, so a parser that left the operator
    // unset would be noticed even where 0 is expected.
    int op = -1;
    FMparseFieldRef(c.text, table, field, &op);
    EXPECT_STREQ(c.table, table) << c.text;
    EXPECT_STREQ(c.field, field) << c.text;
    EXPECT_EQ(c.op, op) << c.text;
  }
}

TEST_F(DataModel, FieldTypesAreNamedByTheirLetters) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KINDS",
                                              {testsupport::ZqeField("Auto", ZQE_FLD_LONG, 0, ZQE_SUB_AUTOINC),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Price", ZQE_FLD_NUMBER, 0, ZQE_SUB_MONEY),
                                               testsupport::ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO),
                                               testsupport::ZqeField("Count", ZQE_FLD_SHORT),
                                               testsupport::ZqeField("When", ZQE_FLD_DATE)},
                                              {}));
  UIManager* d = Form("KINDS");
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  // The index is the field number. Numbers 0 and 7 lie just outside the six fields and must give
  // an empty text. Of these kinds only the text field shows its length, as "A20"; the memo's 10 is
  // left out.
  const char* expected[] = {"", "+", "A20", "$", "M", "S", "D", ""};
  for (WORD n = 0; n <= 7; n++) {
    // The buffer starts with a text in it, so an empty result proves that it was cleared and not
    // merely left alone.
    char text[32] = "x";
    FMfieldTypeString(l, n, text);
    EXPECT_STREQ(expected[n], text) << n;
  }
  EXPECT_EQ(1, FMfieldRights(l, 1)) << "an autoincrement field is read only";
  EXPECT_STREQ("ReadWrite", GetFldRightsString(0));
  EXPECT_STREQ("HelpAndFill", GetLkupTypeString(3));
  char name[kFMRefTextMax];
  FMformatFieldName("Orders", "Amount", name, 0x20);
  EXPECT_STREQ("Orders.Amount", name);
  // The flags differ from the call before only by the bit 0x02, and that bit puts the brackets
  // around the name.
  FMformatFieldName("Orders", "Amount", name, 0x22);
  EXPECT_STREQ("[Orders.Amount]", name);
  char summary[kFMRefTextMax];
  // The name still has the brackets from the call before, and they are kept inside the result.
  // Operator 1 is the same code that FMparseFieldRef gives for Sum.
  FMformatSummaryName(name, summary, 1, 0x80, 0x10);
  EXPECT_STREQ("CumSum([Orders.Amount])", summary);
}

// A filter on a date is first compiled with no Field showing the date and then with one that has
// its own format. The filter code gets at the formats through the callbacks of the link, so the
// test asks those directly as well.
TEST_F(DataModel, AFieldFilterReadsItsValuesInTheDisplayFormatsOfTheFieldThatShowsTheField) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "BORN", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Born", ZQE_FLD_DATE)},
                        {{"", {1}}}));
  UIManager* d = Form("BORN");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  // These callbacks lead from a table link back to the objects of its form, and everything below
  // depends on them.
  ASSERT_TRUE(l->callbacks && l->callbacks->notify && l->callbacks->findFieldObject);
  WORD dotted = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(desk->window(), "DD2M2Y3O(%D.%M.%Y)", "dd.mm.yyyy", &dotted, FALSE));
  // A Field of the Id, and one of the date with its own date format.
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = l;
  // This Field shows the Id only. It is there so that the search for a Field on the date has to
  // pass over one bound to another field of the same table.
  b.fieldNumber = 1;
  ASSERT_EQ(0, FFdefineField(FFfield(add(page, "Field", "Id")), &b));
  FilterStruct* fs = FLgetFilterStruct(l, int(l->cursorProps.fields));
  ASSERT_TRUE(fs);
  // Tells whether a text compiles as a filter on the date, field 2. The slot starts zeroed, so the
  // pointer freed afterwards has a defined value also when the compile fails.
  auto compiles = [&](const char* text) {
    FilterSlot slot{};
    int at = 0;
    const WORD r = FLcompileFilterExpr(&slot, fs, AppGetInfo(), 2, text, 1, &at);
    fastfree(slot.compiled);
    return r == 0;
  };
  // Asks for the formats of a field through the notification. The record is reset on every call,
  // so no answer from an earlier question can remain in it; a result of 0 means that no Field
  // answered.
  auto ask = [&](WORD field, TLNotifyRecord* r) {
    *r = TLNotifyRecord{};
    r->link = l;
    r->kind = TL_NOTIFY_FORMATS;
    r->field = field;
    r->fieldObject = reinterpret_cast<void*>(l->callbacks->findFieldObject);
    return l->callbacks->notify(FMrecord(d), r);
  };
  TLNotifyRecord r{};
  EXPECT_EQ(0, ask(2, &r)) << "no Field shows the date: no answer";
  EXPECT_EQ(nullptr, l->callbacks->findFieldObject(l, 2));
  EXPECT_FALSE(compiles("18.12.2026")) << "without the Field only the usual date forms read";
  b.fieldNumber = 2;
  FormField* born = FFfield(add(page, "Field", "Born"));
  ASSERT_EQ(0, FFdefineField(born, &b));
  // The date and number formats get different values so that the checks can tell which place of
  // the answer each one goes to: the date to 0 and the number to 1.
  born->formats.date = dotted;
  born->formats.number = 7;
  EXPECT_EQ(static_cast<void*>(born), l->callbacks->findFieldObject(l, 2));
  ASSERT_NE(0, ask(2, &r));
  EXPECT_EQ(dotted, r.formats[0]);
  EXPECT_EQ(7, r.formats[1]);
  EXPECT_TRUE(compiles("18.12.2026")) << "the date in the Field's own format";
  EXPECT_TRUE(compiles("> 01.02.2003")) << "after an operator too";
  // The text fits the format but names a month 31, so the values are checked as well as the
  // pattern.
  EXPECT_FALSE(compiles("31.31.2026"));
  FLfreeFilterStruct(fs);
}

TEST_F(DataModel, AReferenceToAnUnknownTableResolvesAgainstTheRoot) {
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  std::uint32_t link = 0, type = 0;
  std::uint16_t field = 0;
  // The answer packs two values: the low 32 bits tell how the search ended and the high 32 bits
  // hold the field's type. Link, field and type also come back through the pointers. Here the
  // result is link 1 and field 2, a text field.
  const std::uint64_t r = FMparseTableField(d, "Nowhere", "Name", 0, 0, &link, &field, &type);
  EXPECT_EQ(1u, std::uint32_t(r)) << "found at the root";
  EXPECT_EQ(1u, link);
  EXPECT_EQ(2, field);
  EXPECT_EQ(std::uint32_t(ZQE_FLD_ALPHA), std::uint32_t(r >> 32));
  // A known table without such a field gives 4, so the field name is not ignored when the table
  // matches.
  EXPECT_EQ(4u, std::uint32_t(FMparseTableField(d, "ORDERS", "Nothing", 0, 0, &link, &field, &type)));
}

// These tests start with their tables side by side at the root level, chained by next, and link
// them through the calls under test instead of through Detail().
class Linking : public DataTest {};

// The kind of link follows from how much of the detail's key is joined. NOTES is keyed on Id
// alone, so one master record meets at most one note. LINES is keyed on Order and Line, so joining
// only Order can meet several lines.
TEST_F(Linking, AWholeUniqueKeyLinksOneToOneALeadingPartOneToMany) {
  Orders("ORDERS", 2);
  Orders("NOTES", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  FMrecord(d)->dataModel->next = FMcreateTableLink(session, Path("NOTES").c_str());
  FMrecord(d)->dataModel->next->next = FMcreateTableLink(session, Path("LINES").c_str());
  ASSERT_EQ(0, FMopenAllTables(d));
  const char* id[] = {"Id"};
  const char* order[] = {"Order"};
  // Clears the mark first, so that finding it set below can only come from the linking.
  FMrecord(d)->state &= ~kFMStModified;
  // Gives the detail three rows before the link is made. Afterwards the detail has 1 and the
  // master 3, which shows that the count moves over and is not lost.
  FMrecord(d)->dataModel->next->windowSize = 3;
  EXPECT_EQ(0, FMdmLinkTables(d, "ORDERS", "NOTES", id, 1, id, 1, nullptr));
  EXPECT_TRUE(FMrecord(d)->state & kFMStModified) << "the design has changed";
  TableLink* notes = FMtableFromName(d, "NOTES", 1);
  EXPECT_EQ(1, notes->windowSize) << "a one-to-one detail shows its master's record";
  EXPECT_EQ(3, FMrecord(d)->dataModel->windowSize) << "the master takes over the rows it showed";
  EXPECT_EQ(DWORD(TLO_ONE_TO_ONE), notes->linkOptions & TLO_DETAIL_KINDS);
  EXPECT_EQ(FMrecord(d)->dataModel, notes->master);
  EXPECT_EQ(0, FMdmLinkTables(d, "ORDERS", "LINES", id, 1, order, 1, nullptr));
  TableLink* lines = FMtableFromName(d, "LINES", 1);
  EXPECT_EQ(DWORD(TLO_ONE_TO_MANY), lines->linkOptions & TLO_DETAIL_KINDS);
  EXPECT_EQ(FMrecord(d)->dataModel->firstOneToMany, lines);
  // Unlinking puts it back at the root level; a root-level link has nothing to unlink.
  EXPECT_EQ(0, FMunlinkTables(d, nullptr, lines));
  EXPECT_EQ(nullptr, lines->master);
  // The link went back to the root level in the call before, so unlinking it again is refused just
  // like unlinking the root itself.
  EXPECT_EQ(kFDMInvalidTable, FMunlinkTables(d, nullptr, lines));
  EXPECT_EQ(kFDMInvalidTable, FMunlinkTables(d, nullptr, FMrecord(d)->dataModel));
}

TEST_F(Linking, ANumericMasterFieldOnAnAlphaKeyIsRefusedAndLeavesTheIndex) {
  Orders("ORDERS", 1);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CODES",
                                              {testsupport::ZqeField("Code", ZQE_FLD_ALPHA, 8),
                                               testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}));
  UIManager* d = Form("ORDERS");
  FMrecord(d)->dataModel->next = FMcreateTableLink(session, Path("CODES").c_str());
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* codes = FMtableFromName(d, "CODES", 1);
  // A copy of the index description in use, taken before the attempt. Finding a fitting index may
  // mean trying others, and a refusal must leave the detail on the one it had.
  const ZqeIndexDesc before = codes->indexDesc;
  const char* id[] = {"Id"};
  const char* code[] = {"Code"};
  EXPECT_EQ(kFDMInvalidField, FMdmLinkTables(d, "ORDERS", "CODES", id, 1, code, 1, nullptr));
  EXPECT_EQ(0, std::memcmp(&before, &codes->indexDesc, sizeof before));
  EXPECT_EQ(nullptr, codes->master);
  EXPECT_FALSE(FMrecord(d)->state & kFMStModified) << "a refusal changes nothing";
  // No detail fields are given because the named index supplies them; an unknown index name is
  // refused with 33897.
  EXPECT_EQ(33897, FMdmLinkTables(d, "ORDERS", "CODES", id, 1, nullptr, 0, "NoSuchIndex"));
  // Run mode refuses every change.
  FMrecord(d)->runState |= kFMRunMode;
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  // The same arguments gave kFDMInvalidField in design, so the check of the mode comes before any
  // check of the fields.
  EXPECT_EQ(34079, FMdmLinkTables(d, "ORDERS", "CODES", id, 1, code, 1, nullptr));
}

// A dBASE detail linked over an expression index (its numeric key ORDNO+0) shows the records
// of its master's record as the master moves.
TEST_F(Linking, OverAnExpressionIndexTheDetailShowsItsMastersRecords) {
  Orders("ORDERS", 3);
  std::vector<ZqeFieldDesc> f = {testsupport::ZqeField("ORDNO", ZQE_FLD_NUMBER, 5),
                                 testsupport::ZqeField("MARK", ZQE_FLD_ALPHA, 4)};
  f[0].units2 = 1;
  // An index over an expression has no list of key fields: keyExp holds the expression and expIdx
  // says that it counts. The rest of the description is zeroed first so that nothing undefined
  // reaches the table's creation.
  ZqeIndexDesc tag;
  std::memset(&tag, 0, sizeof tag);
  std::strcpy(tag.name, "ITEMS.MDX");
  std::strcpy(tag.tagName, "BYORD");
  std::strcpy(tag.keyExp, "ORDNO+0");
  tag.expIdx = 1;
  tag.maintained = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ITEMS.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  b.indexCount = 1;
  b.indexes = &tag;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ITEMS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    // The rows are stored out of order on purpose. Order 1 has the marks a and c, order 2 has d
    // and order 3 has b, so only a working link can gather them as "ac", "d" and "b".
    const std::pair<double, const char*> rows[] = {{1, "a"}, {3, "b"}, {1, "c"}, {2, "d"}};
    for (const auto& [order, mark] : rows) {
      std::vector<BYTE> rec(p.recBufSize);
      ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &order));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), mark));
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    }
    ZqeCloseCursor(&c);
  }
  UIManager* d = Form("ORDERS");
  FMrecord(d)->dataModel->next = FMcreateTableLink(session, Path("ITEMS.DBF").c_str());
  ASSERT_EQ(0, FMopenAllTables(d));
  const char* id[] = {"Id"};
  // The detail's field list is empty and the tag is named instead, since the key is an expression
  // and not a field.
  ASSERT_EQ(0, FMdmLinkTables(d, "ORDERS", "ITEMS.DBF", id, 1, nullptr, 0, "BYORD"));
  // The form runs: its tables open for their records.
  ASSERT_EQ(0, FMcloseAllTables(d));
  FMrecord(d)->runState |= kFMRunMode;
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* items = FMtableFromName(d, "ITEMS.DBF", 1);
  ASSERT_NE(nullptr, items);
  EXPECT_EQ(root, items->master);
  EXPECT_EQ(DWORD(TLS_LINKED), items->openState & TLS_LINKED);
  // Collects the marks of all the detail's records for the current master record, or an empty text
  // when there are none. They are sorted because the order of records with equal keys is not what
  // is being tested.
  auto marks = [&] {
    std::string out;
    LONG moved = 0;
    if (FMfirstRecord(items) != 0) return out;
    do {
      char mark[8] = {};
      WORD blank = 0;
      EXPECT_EQ(ZQE_OK, ZqeGetField(items->cursor, 2, items->recordBuffer, mark, &blank));
      out += mark;
    } while (FMmoveRecord(items, 1, &moved) == 0);
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_EQ(0, FMfirstRecord(root));
  LONG moved = 0;
  for (const char* want : {"ac", "d", "b"}) {
    SCOPED_TRACE(want);
    EXPECT_EQ(want, marks());
    EXPECT_EQ(LONG(std::strlen(want)), FMnumberRecords(items));
    // After the third order there is nothing to move to; the result is not checked because the
    // loop ends there anyway.
    FMmoveRecord(root, 1, &moved);
  }
}

// By field numbers over a given index list: the index whose leading key field is the one wanted,
// the kind from it, the detail moved under its master and marked one-to-one; mismatches and an
// empty list are refused and leave the detail where it was.
TEST_F(Linking, ByNumbersOverAGivenIndexList) {
  Orders("ORDERS", 2);
  Orders("NOTES", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* root = FMrecord(d)->dataModel;
  root->next = FMcreateTableLink(session, Path("NOTES").c_str());
  root->next->next = FMcreateTableLink(session, Path("LINES").c_str());
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* notes = FMtableFromName(d, "NOTES", 1);
  TableLink* lines = FMtableFromName(d, "LINES", 1);
  // Lists the indexes of an open table through the engine calls, numbered from 1. The first error
  // ends the list, so each test on it first makes sure that it is not empty where that matters.
  auto indexes = [](TableLink* l) {
    std::vector<ZqeIndexDesc> out;
    for (WORD n = 1; n <= l->cursorProps.indexes; n++) {
      ZqeIndexDesc x{};
      if (layoutrt::fmEngine().indexDesc(l->cursor, n, &x)) break;
      out.push_back(x);
    }
    return out;
  };
  const WORD id[] = {1}, name[] = {2};
  std::vector<ZqeIndexDesc> lineIndexes = indexes(lines);
  ASSERT_FALSE(lineIndexes.empty());
  // The fields fit here, so the missing index list is the only ground for the refusal with 33845.
  EXPECT_EQ(33845, FMRLinkTables(d, root, lines, id, 1, id, 1, nullptr, 0));
  // The key of LINES is made of its fields 1 and 2. Field 2 is only its second part, and a link
  // needs an index that starts with the wanted field.
  EXPECT_EQ(kFDMInvalidField, FMRLinkTables(d, root, lines, id, 1, name, 1, lineIndexes.data(), int(lineIndexes.size())))
      << "no index of the lines starts with its second field";
  EXPECT_EQ(kFDMInvalidField, FMRLinkTables(d, root, lines, name, 1, id, 1, lineIndexes.data(), int(lineIndexes.size())))
      << "a text master field on a number key";
  EXPECT_EQ(nullptr, lines->master);
  // A table cannot be its own master; this is refused as a wrong table although the fields and the
  // index would fit.
  EXPECT_EQ(kFDMInvalidTable, FMRLinkTables(d, lines, lines, id, 1, id, 1, lineIndexes.data(), 1));
  ASSERT_EQ(0, FMRLinkTables(d, root, lines, id, 1, id, 1, lineIndexes.data(), int(lineIndexes.size())));
  EXPECT_EQ(root, lines->master);
  EXPECT_EQ(DWORD(TLO_ONE_TO_MANY), lines->linkOptions & TLO_DETAIL_KINDS);
  EXPECT_EQ(1u, lines->linkFieldCount);
  std::vector<ZqeIndexDesc> noteIndexes = indexes(notes);
  // The same call on NOTES gives the other kind of link, because its key consists of the one
  // joined field.
  ASSERT_EQ(0, FMRLinkTables(d, root, notes, id, 1, id, 1, noteIndexes.data(), int(noteIndexes.size())));
  EXPECT_EQ(DWORD(TLO_ONE_TO_ONE), notes->linkOptions & TLO_DETAIL_KINDS);
  EXPECT_EQ(root, notes->master);
  EXPECT_TRUE(notes->linkOptions & 0x0010) << "a one-to-one detail shares its master's record";
}

}  // namespace
}  // namespace data_test

namespace data_test {
namespace {

// A table given when a document opens takes the place of the data model it was saved with, by
// LoadForm and by the script's open (KelLoadDisplay), and the running form shows that table; a
// document saved without a data model gets a master link on the table.
TEST_F(DataModel, ATableGivenAtTheOpenReplacesTheSavedDataModel) {
  // The two tables differ in size, three records against two, so the record count alone tells
  // which of them a running form shows.
  Orders("ORDERS", 3);
  Orders("OTHER", 2);
  UIManager* d = Form("ORDERS");
  const std::string path = Path("OVERRIDE");
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  const std::string plainPath = Path("PLAIN");
  UIManager* plain = newDocument();
  FMsetDocumentPath(plain, plainPath.c_str(), plainPath.c_str());
  ASSERT_EQ(1, SaveDesign(plain, 1)) << lastMessage();
  // Gives the bare table name of a form's root, or an empty text when the form or its data model
  // is absent. A name without a folder or an extension passes through unchanged.
  const auto tableOf = [](UIManager* m) {
    const TableLink* l = m ? FMrecord(m)->dataModel : nullptr;
    std::string name = l && l->tableName ? l->tableName : "";
    // The name without its folder and its extension (an open table's link carries it).
    const std::size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return name.substr(0, name.find('.'));
  };
  // With no table given, the form keeps the one it was saved with. This is the comparison for the
  // loads that follow.
  UIManager* kept = LoadForm(desk->window(), (path + ".fsl").c_str(), 0, 1, nullptr);
  ASSERT_TRUE(kept);
  // Documents put on this list are closed and destroyed by TearDown. The one opened by
  // KelLoadDisplay is not added, since the test destroys it itself and it would otherwise be
  // destroyed twice.
  docs.push_back(kept);
  EXPECT_EQ("ORDERS", tableOf(kept));
  UIManager* loaded = LoadForm(desk->window(), (path + ".fsl").c_str(), 0, 1, Path("OTHER").c_str());
  ASSERT_TRUE(loaded);
  docs.push_back(loaded);
  EXPECT_EQ("OTHER", tableOf(loaded));
  UIManager* given = LoadForm(desk->window(), (plainPath + ".fsl").c_str(), 0, 1, Path("OTHER").c_str());
  ASSERT_TRUE(given);
  docs.push_back(given);
  EXPECT_EQ("OTHER", tableOf(given));
  EXPECT_EQ(1u, FMrecord(given)->dataModel->linkOptions & 0x0001) << "the master link";
  UIManager* shown = KelLoadDisplay(desk->window(), kLoadDisplayDesign, (path + ".fsl").c_str(), 1, nullptr,
                                    Path("OTHER").c_str(), nullptr, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ("OTHER", tableOf(shown));
  ASSERT_EQ(0, FDMdataMode(shown)) << lastMessage();
  EXPECT_EQ(2, FMnumberRecords(FMrecord(shown)->dataModel)) << "the running form shows the table given";
  // Run mode is left before the document is destroyed.
  EXPECT_EQ(1, FDMexitDataMode(shown, 1));
  UIOdestroy(shown);
  DeleteFileA((path + ".fsl").c_str());
  DeleteFileA((plainPath + ".fsl").c_str());
  ClearErrorStack(app);
}

// The desktop's "With" commands on a file ask for the table first, among tables and queries:
// View With (7804) runs the form in its design window on the table chosen, Run With (7805) of a
// form too, and so does File|Open|Form with the table of its Change Table; a cancelled choice
// opens nothing.
std::string gChosenTable;
// The chooser below is installed as a plain function with no data of its own, so the test and the
// chooser pass the choice and the record of what was offered through these globals.
std::vector<LONG> gOfferedKinds;
// Takes the place of the file selection. It notes the kinds offered and, as the last entry, the
// kind selected at the start, then answers with gChosenTable. An empty choice returns 0, which
// stands for Cancel.
int chooseTheTable(HWND, FSINFO* fs) {
  gOfferedKinds.assign(fs->types, fs->types + fs->typeCount);
  gOfferedKinds.push_back(fs->curKind);
  if (gChosenTable.empty()) return 0;
  std::snprintf(fs->fileName, sizeof fs->fileName, "%s", gChosenTable.c_str());
  return 1;
}

TEST_F(DataModel, TheWithCommandsOpenTheDocumentOnTheTableChosen) {
  Orders("ORDERS", 3);
  Orders("OTHER", 2);
  UIManager* d = Form("ORDERS");
  const std::string path = Path("WITHFORM");
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  const std::string file = path + ".fsl";
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  FSsetSelectSeam(chooseTheTable);
  for (const WPARAM command : {WPARAM(7804), WPARAM(7805)}) {
    gChosenTable = Path("OTHER");
    gOfferedKinds.clear();
    HWND window = reinterpret_cast<HWND>(DriftalEntry(frame.frame, 2, command, reinterpret_cast<LPARAM>(file.c_str())));
    ASSERT_TRUE(window) << command << " " << lastMessage();
    // The first two numbers are the kinds offered and the last is the one selected, so 1, 2, 1
    // means two kinds with the first preselected.
    EXPECT_EQ((std::vector<LONG>{1, 2, 1}), gOfferedKinds) << "tables and queries, tables first";
    UIManager* shown = DSGNgetFormMgr(window);
    ASSERT_TRUE(shown) << "the form in its design window";
    const TableLink* root = FMrecord(shown)->dataModel;
    ASSERT_TRUE(root && root->tableName);
    EXPECT_NE(nullptr, std::strstr(root->tableName, "OTHER")) << root->tableName;
    EXPECT_EQ(2, FMnumberRecords(FMrecord(shown)->dataModel)) << "the running form shows the table chosen";
    // Closing the window and handling the waiting messages clears the desktop before the next
    // command, so that no window left over can be taken for a new one.
    frame.CloseWindow(window);
    designframe::pump();
  }
  // File|Open|Form: the form viewed on the table chosen with Change Table, in its design window
  // in run mode.
  gChosenTable = Path("OTHER");
  gOfferedKinds.clear();
  namespace ui = vrplat::uidriver;
  // Sends the click to the button's parent and waits until it has been handled, so the table is
  // chosen before the next step of the rule presses OK.
  const auto changeTable = ui::Run([](HWND dialog) {
    HWND button = ui::FindControl(dialog, 7007);
    ASSERT_NE(nullptr, button) << "Change Table";
    SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(7007, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  });
  // The rule is set up before the command because the dialog is answered while the command is
  // still running. The steps go in order: type the file name, change the table, then confirm.
  ui::AddDialogRule({"Open Form", 0}, {ui::TypeInto(1152, file.c_str()), changeTable, ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frame.frame, 9, 7851, 0)) << lastMessage();
  ui::ClearDialogRules();
  // This command answers 1 and not a window, so the form just opened is found as the active child
  // of the desktop.
  HWND viewed = reinterpret_cast<HWND>(SendMessageA(designframe::client(), WM_MDIGETACTIVE, 0, 0));
  ASSERT_TRUE(viewed);
  EXPECT_EQ(27, QueryClass(viewed)) << "the form's design window";
  char title[300] = {};
  GetWindowTextA(viewed, title, sizeof title);
  EXPECT_EQ(0, std::strncmp(title, "Form : ", 7)) << title;
  UIManager* shown = DSGNgetFormMgr(viewed);
  ASSERT_TRUE(shown && FMrecord(shown)->dataModel && FMrecord(shown)->dataModel->tableName);
  EXPECT_NE(nullptr, std::strstr(FMrecord(shown)->dataModel->tableName, "OTHER"));
  EXPECT_EQ(0u, FMrecord(shown)->documentFlags & kFMDocDesign) << "running";
  frame.CloseWindow(viewed);
  designframe::pump();

  gChosenTable.clear();
  EXPECT_EQ(0, DriftalEntry(frame.frame, 2, 7804, reinterpret_cast<LPARAM>(file.c_str()))) << "cancelled";
  // Both earlier parts closed their windows, so an empty desktop here shows that the cancelled
  // command opened none.
  EXPECT_EQ(nullptr, GetWindow(designframe::client(), GW_CHILD));
  // Removes the chooser, which would otherwise go on answering selections in the tests that run
  // after this one.
  FSsetSelectSeam(nullptr);
  frame.Close();
  DeleteFileA(file.c_str());
  ClearErrorStack(app);
}

}  // namespace
}  // namespace data_test

