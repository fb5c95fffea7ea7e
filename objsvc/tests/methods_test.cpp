// The method catalog, the method tables of objects, their records in documents and the
// editing of method sources.
#include <tuple>

#include "kelcomp/kelcomp.h"
#include "objtest.h"
#include "testsupport/child.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace methods_test {

using namespace objtest;

// The test framework builds this fixture anew and runs SetUp before each test, so a test starts
// with a form of its own and one child object. Names entered by one test therefore do not shift
// the ids another expects.
class Methods : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    form = manager();
    field = child(form, UICregister(), "field1");
  }
  UIManager* form = nullptr;
  UIObject* field = nullptr;
};

TEST_F(Methods, FreshCatalogAndNewNames) {
  DsvtCatalog* c = DsvtNewCatalog();
  ASSERT_NE(nullptr, c);
  // The 37 built-in names fill positions 0 to 36, so the first added name takes position 37. The
  // ids of added names lie 254 above their position: 37 + 254 = 291 and 38 + 254 = 292, numbers
  // that later tests depend on.
  EXPECT_EQ(37u, c->count);
  EXPECT_EQ(24u, c->methodIdOf("calcField"));
  EXPECT_EQ(0x8004u, c->methodIdOf("Const"));
  // 0x7FFF is the answer for no method. The free slots of a source table carry the same value as
  // their id.
  EXPECT_EQ(0x7FFFu, c->methodIdOf("nothing"));
  EXPECT_STREQ("Var", c->nameForMethodId(0x8003));
  std::uint32_t id = 0;
  ASSERT_TRUE(c->addName("pushTotal", &id, false));
  EXPECT_EQ(291u, id);
  // Adding a known name in another case makes no second entry. It answers the same id and raises
  // the use count, which is indexed by position, here 37, and not by id.
  ASSERT_TRUE(c->addName("PUSHTOTAL", &id, false));
  EXPECT_EQ(291u, id);
  EXPECT_EQ(2u, c->uses[37]);
  // The answer is 1 both when a use is dropped and when the name itself goes, so only hasName
  // tells the two apart.
  EXPECT_EQ(1, c->removeByName("pushtotal"));
  EXPECT_TRUE(c->hasName("pushTotal")) << "one use is left";
  EXPECT_EQ(1, c->removeByName("pushtotal"));
  EXPECT_FALSE(c->hasName("pushTotal"));
  // Position 37 is not filled again: the new name goes to position 38, and the old id 291 does not
  // pass to it.
  ASSERT_TRUE(c->addName("other", &id, false));
  EXPECT_EQ(292u, id) << "the removed name leaves a hole";
  DsvtCatalog* copy = DsvtCloneCatalog(c);
  EXPECT_EQ(c->count, copy->count);
  EXPECT_EQ(292u, copy->methodIdOf("OTHER"));
  DsvtDeleteCatalog(copy);
  DsvtDeleteCatalog(c);
  // Long names hash on their first 31 characters and compare in full.
  EXPECT_EQ(DsvtNameHash("abcdefghijabcdefghijabcdefghij1X"), DsvtNameHash("abcdefghijabcdefghijabcdefghij1Y"));
}

TEST_F(Methods, SlotsAndDuplicates) {
  DStable t;
  ASSERT_EQ(0, t.init(2));
  // Slot 1 is filled by hand while slot 0 stays free, so a search that stopped at the first free
  // slot would answer 0. The index starts at 9, outside both slots, to show that the call writes
  // it.
  t.slots[1].setSource(300, "m", "x");
  std::uint32_t index = 9;
  ASSERT_EQ(0, t.findSlot(300, &index));
  EXPECT_EQ(1u, index) << "the slot holding the id wins over an earlier free slot";
  EXPECT_EQ(0x7FFFu, t.slots[0].id);
  t.fini();
  DsvtCatalog* c = DsvtNewCatalog();
  // After fini the table is used again without init: add makes the slots it needs, beginning at 0.
  ASSERT_EQ(0, t.add(400, "Foo", "a"));
  ASSERT_EQ(0, t.add(401, "foo", "b"));
  // Names that differ only in case count as duplicates. Both are renamed, with Dup, the slot
  // number and an underscore in front of their own spelling, and their ids differ afterwards.
  EXPECT_EQ(1, t.cleanup(c));
  EXPECT_STREQ("Dup0_Foo", t.slots[0].name);
  EXPECT_STREQ("Dup1_foo", t.slots[1].name);
  EXPECT_NE(t.slots[0].id, t.slots[1].id);
  t.fini();
  DsvtDeleteCatalog(c);
  DVtable v;
  // The hooked marks are bits of one word. 32 wraps round to bit 0 and the mask becomes 1, so
  // hooks 0 and 32 cannot be told apart.
  v.setHooked(32);
  EXPECT_EQ(1u, v.hooked) << "32 shares the bit of 0";
  DVtrio e;
  e.init();
  // calloc leaves both words zero, and the clone takes such a table as empty. It still answers 0,
  // so whoever uses a cloned entry must allow for a null line table.
  e.lineTable = static_cast<std::uint32_t*>(std::calloc(2, 4));
  DVtrio copy;
  ASSERT_EQ(0, copy.clone(e));
  EXPECT_EQ(nullptr, copy.lineTable) << "an empty line table is not copied";
  e.fini();
}

TEST_F(Methods, SharedTablesOutliveTheFirstOwner) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "pushTotal", "method pushTotal() endMethod"));
  UIObject* copy = CreateObjectOfClass(0, UICregister());
  // Flag 0x10 makes the copy use the field's source table itself instead of a duplicate. shares
  // counts the owners beyond the first: 1 for two owners, 0 again once one of them lets go.
  ASSERT_EQ(0, dsvtClone(field, copy, 0x10));
  DStable* shared = copy->sources;
  EXPECT_EQ(field->sources, shared);
  EXPECT_EQ(1, shared->shares);
  // The first owner lets go before the copy reads its source. A table freed together with that
  // owner would leave copy->sources dangling.
  dsvtRemove(field);
  EXPECT_EQ(0, shared->shares);
  EXPECT_STREQ("method pushTotal() endMethod", copy->sources->source(291));
  // The copy was never inserted into the form, so the test destroys it itself.
  UIOdestroy(copy);
}

TEST_F(Methods, EditingByName) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "pushTotal", "a\r\nb"));
  DsvtDocumentInfo* doc = DsvtDocumentOf(form);
  // Storing a source on one object marks the whole document as needing a compile.
  EXPECT_TRUE(doc->state & kDocNeedsCompile);
  EXPECT_EQ(291u, dsvtGetIndex(field, "pushtotal"));
  char line[32];
  // Lines count from 1 and come without their CR LF. Both reads use one buffer and expect
  // different text, so a call that wrote nothing could not pass on what the earlier one left.
  dsvtGetSourceLine(field, 291, 2, line, sizeof line);
  EXPECT_STREQ("b", line);
  dsvtGetSourceLine(field, 291, 1, line, sizeof line);
  EXPECT_STREQ("a", line);
  const char* source = nullptr;
  EXPECT_EQ(0, dsvtGetMethodByName(field, "PushTotal", &source));
  EXPECT_STREQ("a\r\nb", source);
  // The id starts as the no-method value, so the 0 expected below must come from the call.
  std::uint32_t id = 0x7FFF;
  UIObject* other = child(form, UICregister(), "other");
  // Reserving a built-in name, in whatever case, answers its fixed id, 0 for open. The object has
  // a source table afterwards, although no source is stored under that id.
  EXPECT_EQ(0, dsvtReserveName(other, "OPEN", &id));
  EXPECT_EQ(0u, id);
  EXPECT_EQ(nullptr, other->sources->source(0));
  EXPECT_EQ(0, dsvtDeleteMethodByName(field, "pushTotal"));
  // A deleted method and one that was never there get the same answer, kUIRefused.
  EXPECT_EQ(kUIRefused, dsvtGetMethodByName(field, "pushTotal", &source));
  EXPECT_EQ(kUIRefused, dsvtDeleteMethodByName(field, "nothing"));
}

TEST_F(Methods, MethodRecordsRoundTrip) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "pushTotal", "method pushTotal() endMethod"));
  field->sources->add(27, nullptr, "proc p() endProc");  // a source without a name
  Bytes bytes;
  {
    Writer w;
    // The order is fixed: dsvtBeginWrite puts out the catalog record, one save per object follows,
    // and dsvtCloseWrite ends the section. Loading follows the same order, so back gets the
    // field's record and none gets the form's, whatever the objects are called.
    ASSERT_EQ(0, dsvtBeginWrite(form, w.s, 2, 0));
    ASSERT_EQ(0, dsvtSaveDSVT(field, w.s));
    // The form has no methods, yet it is saved as well, so that the second load below has its
    // counterpart in the stream.
    ASSERT_EQ(0, dsvtSaveDSVT(form, w.s));
    dsvtCloseWrite(form);
    bytes = w.finish();
  }
  // The catalog record: tag 28, the marks, the name count.
  EXPECT_EQ(28, bytes[0]);
  EXPECT_EQ(0xFF, bytes[6]);
  EXPECT_EQ(0xB0, bytes[12]);
  // The name count begins here, low byte first: the 37 built-in names and pushTotal make 38.
  EXPECT_EQ(38, bytes[14]);
  UIManager* form2 = manager();
  UIObject* back = child(form2, UICregister(), "back");
  UIObject* none = child(form2, UICregister(), "none");
  {
    Reader r(bytes);
    DsvtReadResult result;
    ASSERT_EQ(0, dsvtBeginRead(0, form2, r.s, &result));
    ASSERT_EQ(0, dsvtLoadDSVT(back, r.s));
    ASSERT_EQ(0, dsvtLoadDSVT(none, r.s));
    DsvtCatalog* c = nullptr;
    ASSERT_EQ(0, dsvtCloseRead(form2, &c));
  }
  ASSERT_NE(nullptr, back->sources);
  EXPECT_STREQ("method pushTotal() endMethod", back->sources->source(291));
  EXPECT_STREQ("pushTotal", back->sources->name(291));
  EXPECT_STREQ("proc p() endProc", back->sources->source(27));
  // A source without a name is found by its id alone, and its name is still null after the load.
  EXPECT_EQ(nullptr, back->sources->name(27));
  EXPECT_EQ(nullptr, none->sources) << "an object without methods reads back with no table";
  EXPECT_EQ(291u, DsvtCatalogOf(form2)->methodIdOf("pushTotal"));
}

// Writes a record of the older layout: head words, then entries (id, source, name).
void oldRecord(BIOSTRUCT* s, std::uint16_t tag, std::vector<std::uint16_t> head,
               std::vector<std::tuple<std::uint16_t, std::string, std::string>> entries, const std::string& body = "") {
  BIORECORD r{};
  r.tag = std::int16_t(tag);
  // A failed ASSERT leaves only this function. The calling test runs on and fails at its own
  // checks.
  ASSERT_EQ(0, bioOpenRecord(s, &r));
  bioWrite(s, head.data(), LONG(head.size() * 2));
  for (const auto& [id, source, name] : entries) {
    // The lengths leave out the terminator, although the text is written with it. The source src1
    // with the name oldMethod gives the words 33, 4, 9 and then 5 and 10 bytes. An empty name has
    // length 0 and no bytes at all, not even a terminator.
    const std::uint16_t e[3] = {id, std::uint16_t(source.size()), std::uint16_t(name.size())};
    bioWrite(s, e, 6);
    bioWrite(s, source.c_str(), LONG(source.size() + 1));
    if (!name.empty()) bioWrite(s, name.c_str(), LONG(name.size() + 1));
  }
  if (!body.empty()) bioWrite(s, body.data(), LONG(body.size()));
  ASSERT_EQ(0, bioCloseRecord(s, &r));
}

TEST_F(Methods, TheOlderLayoutMergesParentTables) {
  Bytes bytes;
  {
    Writer w;
    // Each NUL is an empty name, so oldMethod gets the old id 33, and the first header word is 33
    // + 1 = 34. The terminator after oldMethod is added by hand because the std::string made from
    // the literal does not contain it.
    std::string names(33, '\0');  // ids 0 to 32 name no method here
    names += std::string("oldMethod") + '\0';
    oldRecord(w.s, 28, {34, 2, 0}, {}, names);
    // Each object's group: its tables, a closing record and a record that is passed over.
    oldRecord(w.s, 29, {1, 0xFFFF, 2}, {{33, "src1", "oldMethod"}, {0, "open base", ""}});
    // A first word of 0x8000 closes the group of one object.
    oldRecord(w.s, 29, {0x8000, 0xFFFF, 0}, {});
    oldRecord(w.s, 30, {7}, {});
    // The first word of the head numbers the table, the second names its parent, with 0xFFFF for
    // none, and the third counts the entries. This table is 0, has table 1 from the group of a as
    // its parent, and holds one entry.
    oldRecord(w.s, 29, {0, 1, 1}, {{0, "open child", ""}});
    oldRecord(w.s, 29, {0x8000, 0xFFFF, 0}, {});
    oldRecord(w.s, 30, {7}, {});
    bytes = w.finish();
  }
  UIManager* doc = manager();
  UIObject* a = child(doc, UICregister(), "a");
  UIObject* b = child(doc, UICregister(), "b");
  Reader r(bytes);
  DsvtReadResult result;
  ASSERT_EQ(0, dsvtBeginRead(0, doc, r.s, &result));
  ASSERT_NE(nullptr, result.idTable);
  // oldMethod is placed after the built-in names, so idTable turns the old id 33 into 291. The ids
  // in the object records go through this translation, which is why src1, written under 33, is
  // found under 291 below.
  EXPECT_EQ(291, result.idTable[33]);
  ASSERT_EQ(0, dsvtLoadDSVT(a, r.s));
  ASSERT_EQ(0, dsvtLoadDSVT(b, r.s));
  ASSERT_EQ(0, dsvtCloseRead(doc, nullptr));
  ASSERT_NE(nullptr, b->sources);
  // In the merge the object's own entry wins over the parent's entry with the same id, and an
  // entry it lacks, such as src1, is taken over. The parent is not changed: a still has its own
  // source under id 0.
  EXPECT_STREQ("open child", b->sources->source(0));
  EXPECT_STREQ("src1", b->sources->source(291));
  EXPECT_STREQ("open base", a->sources->source(0));
}

TEST_F(Methods, LongSourcesSwitchToTheLongForm) {
  // This is 49152 (48 KiB) plus one byte. A source of this length puts the object's record under
  // tag 63.
  std::string big(49153, 'x');
  ASSERT_EQ(0, dsvtSetMethodByName(field, "big", big.c_str()));
  Bytes bytes;
  {
    Writer w;
    ASSERT_EQ(0, dsvtSaveDSVT(field, w.s));
    bytes = w.finish();
  }
  EXPECT_EQ(63, bytes[0]);
  UIObject* back = CreateObjectOfClass(0, UICregister());
  {
    Reader r(bytes);
    ASSERT_EQ(0, dsvtLoadDSVT(back, r.s));
  }
  ASSERT_NE(nullptr, back->sources);
  EXPECT_EQ(49153u, back->sources->slots[0].sourceLength);
  UIOdestroy(back);
  // No dsvtBeginRead came before the load, so the load began a read by itself. This call ends that
  // read, with no document to give the catalog to.
  dsvtCloseRead(nullptr, nullptr);
}

TEST_F(Methods, HiddenSourcesComeBack) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "one", "first"));
  ASSERT_EQ(0, dsvtSetMethodByName(form, "two", "second"));
  // Hiding from the form reaches the sources of its child as well as its own. A hidden source
  // reads as one space, so a test for null does not recognise it.
  EXPECT_EQ(0, dsvtHideSource(form));
  EXPECT_STREQ(" ", field->sources->source(291));
  EXPECT_EQ(0, dsvtRestoreSource(form));
  EXPECT_STREQ("first", field->sources->source(291));
  EXPECT_STREQ("second", form->sources->source(292));
}

}  // namespace methods_test

namespace methods_test {

struct Seen {
  std::vector<std::uint32_t> ids;
  UIObject* object = nullptr;
  DStable* table = nullptr;
};
// The scan hands over its own record, and the caller's pointer is in its data member. The answer 7
// for id 999 is an arbitrary non-zero value that the scan must pass back unchanged.
int collect(void* info, DStrio* slot) {
  auto* scan = static_cast<DsvtScanInfo*>(info);
  auto* seen = static_cast<Seen*>(scan->data);
  seen->ids.push_back(slot->id);
  seen->object = scan->object;
  seen->table = scan->table;
  return slot->id == 999 ? 7 : 0;
}

TEST_F(Methods, ScansMessagesAndCatalogEntriesOfASourceTable) {
  Seen seen;
  EXPECT_EQ(0, dsvtScanSource(field, &seen, collect)) << "no table: nothing scanned";
  EXPECT_TRUE(seen.ids.empty());
  ASSERT_EQ(0, dsvtSetMethodByName(field, "pushTotal", "method pushTotal() endMethod"));
  DStable* t = field->sources;
  // Adding straight to the table bypasses the catalog, so the slot has a name that the document
  // does not know yet. The slot for id 0 is added after it and must not be reached by the scan,
  // which stops at 999.
  ASSERT_EQ(0, t->add(999, "fromElsewhere", "method fromElsewhere() endMethod"));
  ASSERT_EQ(0, t->add(0, nullptr, "method open() endMethod"));
  EXPECT_EQ(7, dsvtScanSource(field, &seen, collect)) << "a non-zero answer stops the scan";
  EXPECT_EQ((std::vector<std::uint32_t>{291, 999}), seen.ids);
  EXPECT_EQ(field, seen.object);
  EXPECT_EQ(t, seen.table);

  // The names of user methods read from elsewhere are entered in the document's catalog once.
  DsvtCatalog* c = DsvtCatalogOf(form);
  EXPECT_FALSE(c->hasName("fromElsewhere"));
  // pushTotal is already in the catalog and the slot for id 0 has no name, so of the three slots
  // only fromElsewhere can raise the count. The second call must add nothing.
  const std::uint32_t before = c->count;
  ASSERT_EQ(0, t->catalog(field));
  ASSERT_EQ(0, t->catalog(field));
  EXPECT_TRUE(c->hasName("fromElsewhere"));
  EXPECT_EQ(before + 1, c->count);

  // Every slot gets a fresh, empty message list.
  EXPECT_EQ(nullptr, t->errors(291));
  t->resetErrors();
  // Before the first reset a slot has no message list at all, so errors can answer null even for
  // an id that is in the table.
  ASSERT_NE(nullptr, t->errors(291));
  EXPECT_EQ(0u, t->errors(291)->ctErrors());
  t->errors(291)->Append(1, 1, false, "bad");
  t->resetErrors();
  EXPECT_EQ(0u, t->errors(291)->ctErrors());
  EXPECT_EQ(nullptr, t->errors(12345));
}

}  // namespace methods_test

namespace methods_test {

TEST_F(Methods, TheHideStoreKeepsWhatItCannotHold) {
  DStable* t = new DStable();
  field->sources = t;
  // The table has one slot more than the 8000 sources that can be hidden. The slots get ids 1000
  // to 9000, and index 7999 is the last one hidden.
  ASSERT_EQ(0, t->init(8001));
  for (std::uint32_t i = 0; i < t->count; ++i) ASSERT_EQ(0, t->slots[i].setSource(1000 + i, nullptr, "method m() endMethod"));
  EXPECT_EQ(kUIRefused, dsvtHideSource(form)) << "8000 sources are hidden, the last one is not";
  EXPECT_STREQ(" ", t->slots[7999].source);
  EXPECT_STREQ("method m() endMethod", t->slots[8000].source);
  // A refused hide has still replaced 8000 sources, so a restore is needed after it too. It must
  // bring those back and leave the untouched last one as it is.
  EXPECT_EQ(0, dsvtRestoreSource(form));
  for (std::uint32_t i = 0; i < t->count; ++i) ASSERT_STREQ("method m() endMethod", t->slots[i].source) << i;
}

}  // namespace methods_test


namespace methods_test {

TEST_F(Methods, CompiledEntriesOwnTheirParameterDescriptions) {
  auto* description = new AggregatorInfo();
  // Two entries, a 7 in the second and a group count of 1 make the description recognisable in the
  // copies checked below.
  description->entries.resize(2);
  description->entries[1].field = 7;
  description->groups = 1;
  DVtrio e;
  e.init();
  e.id = 24;
  e.entry = DsvtNativeHandlerOf(dsvtNOP);
  e.parameters = description;
  field->methods = createDVT();
  ASSERT_EQ(0, field->methods->add(e));
  // Ending the entry before the lookup proves the copy: a table that had kept only the pointer
  // would now lead to a description it does not own.
  e.fini();  // the table holds its own copy
  auto* held = static_cast<AggregatorInfo*>(dsvtGetMethodParam(field, 24));
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(7, held->entries[1].field);
  EXPECT_EQ(nullptr, dsvtGetMethodParam(field, 25));
  // A clone of the object's tables copies the description too.
  ASSERT_EQ(0, dsvtSetMethodByName(field, "calcField", "method calcField() endMethod"));
  UIObject* copy = child(form, UICregister(), "copy");
  // With flags 0 the clone duplicates, where 0x10 shares. The descriptions are therefore at
  // different addresses but have the same contents.
  ASSERT_EQ(0, dsvtClone(field, copy, 0));
  auto* cloned = static_cast<AggregatorInfo*>(dsvtGetMethodParam(copy, 24));
  ASSERT_NE(nullptr, cloned);
  EXPECT_NE(held, cloned);
  EXPECT_EQ(1, cloned->groups);
  EXPECT_EQ(2u, cloned->entries.size());
}

}  // namespace methods_test

namespace methods_test {

TEST_F(Methods, RecordsOfACatalogWithAHoleAndOfADocumentWithoutMethods) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "gone", "method gone() endMethod"));
  DsvtCatalog* c = DsvtCatalogOf(form);
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(0, dsvtSetMethodByName(field, "kept", "method kept() endMethod"));
  // This takes the source from the object only. The catalog still has the name, as the answer 1 to
  // the next call shows.
  ASSERT_EQ(0, dsvtDeleteMethodByName(field, "gone"));
  ASSERT_EQ(1, c->removeByName("gone"));  // the catalog keeps a hole at its position
  ASSERT_FALSE(c->hasName("gone"));
  Bytes bytes;
  {
    Writer w;
    ASSERT_EQ(0, dsvtBeginWrite(form, w.s, 1, 0));
    ASSERT_EQ(0, dsvtSaveDSVT(field, w.s));
    dsvtCloseWrite(form);
    bytes = w.finish();
  }
  // The header counts every position; the body holds the names only.
  EXPECT_EQ(c->count, std::uint32_t(bytes[14] | bytes[15] << 8));
  UIManager* form2 = manager();
  UIObject* back = child(form2, UICregister(), "back");
  {
    Reader r(bytes);
    DsvtReadResult result;
    ASSERT_EQ(0, dsvtBeginRead(0, form2, r.s, &result));
    ASSERT_EQ(0, dsvtLoadDSVT(back, r.s));
    ASSERT_EQ(0, dsvtCloseRead(form2, nullptr));
  }
  ASSERT_NE(nullptr, back->sources);
  std::uint32_t id = 0;
  // The source is looked up by name because the id it had when written need not be its id in the
  // catalog that was read.
  ASSERT_EQ(0, back->sources->findByName("kept", &id, 0));
  EXPECT_STREQ("method kept() endMethod", back->sources->source(id));
  EXPECT_EQ(id, DsvtCatalogOf(form2)->methodIdOf("kept")) << "the source takes its name's id in the read catalog";
  EXPECT_FALSE(DsvtCatalogOf(form2)->hasName("gone"));
  const char* source = nullptr;
  EXPECT_EQ(0, dsvtGetMethodByName(back, "kept", &source));
  EXPECT_STREQ("method kept() endMethod", source);

  // No methods section at all: every call answers 0 and no object gains a table.
  UIManager* form3 = manager();
  UIObject* none = child(form3, UICregister(), "none");
  DsvtReadResult result;
  // A null stream stands for the missing section. The load and the close must accept that state as
  // well.
  EXPECT_EQ(0, dsvtBeginRead(0, form3, nullptr, &result));
  EXPECT_EQ(0, dsvtLoadDSVT(none, nullptr));
  EXPECT_EQ(0, dsvtCloseRead(form3, nullptr));
  EXPECT_EQ(nullptr, none->sources);
}

#if defined(__SANITIZE_ADDRESS__)
// A file whose object tree comes before its methods section: the first object's method record
// begins the read with a catalog of the read's own, and the section then begins the read again.
// Nothing of the first read is left without an owner, the catalog of its names included. Run in
// a child, whose leak check sees only what this test left unreachable.
TEST_F(Methods, AReadBegunAgainLeavesNothingOfTheFirst) {
  ASSERT_EQ(0, dsvtSetMethodByName(field, "pushTotal", "method pushTotal() endMethod"));
  // tree holds an object's method record with no catalog before it, and section holds a catalog
  // with no object records after it. Reading them in this order begins the read twice.
  Bytes tree, section;
  {
    Writer w;
    ASSERT_EQ(0, dsvtSaveDSVT(field, w.s));
    tree = w.finish();
  }
  {
    Writer w;
    ASSERT_EQ(0, dsvtBeginWrite(form, w.s, 1, 0));
    dsvtCloseWrite(form);
    section = w.finish();
  }
  for (bool document : {false, true}) {
    // The answer names the step that failed: 2 for the object's load, 3 for the second begin, 4
    // for the close, and 1 for a leak. Only 0 passes.
    const int answer = testsupport::RunInChild([&] {
      UIManager* doc = manager();
      UIObject* back = child(doc, UICregister(), "back");
      {
        Reader r(tree);
        if (dsvtLoadDSVT(back, r.s) != 0 || !back->sources) return 2;
      }
      Reader r(section);
      DsvtReadResult result;
      if (dsvtBeginRead(0, document ? doc : nullptr, r.s, &result) != 0) return 3;
      if (dsvtCloseRead(doc, nullptr) != 0) return 4;
      // The recoverable check reports leaks and returns instead of ending the process, so the
      // result can be handed on as the child's answer.
      return __lsan_do_recoverable_leak_check() ? 1 : 0;
    });
    EXPECT_EQ(0, answer) << (document ? "read into a document" : "read without a document");
  }
}
#endif

}  // namespace methods_test
