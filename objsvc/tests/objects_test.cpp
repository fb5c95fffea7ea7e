// The class registry, design objects and their names, containers, dotted paths, enumeration,
// the base records in documents, window managers and identifier lists.
#include "objtest.h"

namespace objects_test {

using namespace objtest;

// The tests here depend on the registry keeping the address of the record it is given, since a
// lookup answers with that same pointer. Class records are therefore static and outlive the test
// that registers them.
class Registry : public ObjTest {};

TEST_F(Registry, ParentFirstAndInheritedSlotsAndMergedProperties) {
  // A "placed object" base of 12 own properties under the container, and a class of 5 under it.
  static PRpropEntry baseProps[12], ownProps[5];
  // The two id ranges, 100 to 111 and 200 to 204, do not overlap, so an id read from the merged
  // table tells which class it came from.
  for (int i = 0; i < 12; ++i) baseProps[i] = {std::uint16_t(100 + i), 0, nullptr, 0x1};
  for (int i = 0; i < 5; ++i) ownProps[i] = {std::uint16_t(200 + i), 0, nullptr, 0x1};
  static UIClassInfo base = testClass("PlacedBase", 3, UICregister(), 36, baseProps, 12);
  static UIClassInfo own = testClass("Placed", 44, &base, 36, ownProps, 5);
  ASSERT_FALSE(base.flags & kUIClassRegistered);
  // Only the derived class is passed in. Its slots and properties are completed from its parents,
  // which is why the parent has to be registered before it.
  EXPECT_EQ(0, RegisterUIClass(&own, "Placed object"));
  EXPECT_TRUE(base.flags & kUIClassRegistered) << "the unregistered parent registers first";
  EXPECT_EQ(0, RegisterUIClass(&own, nullptr)) << "a second registration changes nothing";
  // The count is taken once the class is in the table, so an equal count after another call shows
  // that no second entry was added.
  const int count = GetUIClassInfoCount();
  EXPECT_EQ(0, RegisterUIClass(&own, nullptr));
  EXPECT_EQ(count, GetUIClassInfoCount());
  // Slot 19 left empty: the container's hit test, not the object's.
  EXPECT_EQ(UICregister()->ops[kSlotHitTest], own.ops[kSlotHitTest]);
  EXPECT_NE(UIOregister()->ops[kSlotHitTest], own.ops[kSlotHitTest]);
  // The merged table runs from the class itself outwards: 5 own entries at 0 to 4, 12 of the base
  // at 5 to 16, 5 of the container at 17 to 21 and 13 of the object at 22 to 34, which makes 35.
  // The indexes checked below are the first of each group.
  ASSERT_EQ(35, own.propertyCount);
  EXPECT_EQ(200, own.properties[0].id);
  EXPECT_EQ(100, own.properties[5].id);
  EXPECT_EQ(63, own.properties[17].id) << "then the container's";
  EXPECT_EQ(35, own.properties[22].id) << "then the object's";
  EXPECT_EQ(&own, FindUIClassInfo("placed"));
  EXPECT_EQ(UICregister(), FindUIClassInfo("uicontainer"));
  // The count itself is one past the last valid index, so it gives null, as a negative index does.
  EXPECT_EQ(nullptr, GetUIClassInfoAtIndex(GetUIClassInfoCount()));
  EXPECT_EQ(nullptr, GetUIClassInfoAtIndex(-1));
  EXPECT_STREQ("UIContainer", UICregister()->displayName);
}

// A name is found without regard to case once its class registers, the first class of a name
// answering for it; long names share their lookup with shorter ones and are still told apart.
TEST_F(Registry, ClassesRegisteredLaterAreFoundByName) {
  // These two names differ only in case. Both registrations succeed, but the record registered
  // first keeps answering for every spelling.
  static UIClassInfo later = testClass("LaterClass", 3, UIOregister(), 26);
  static UIClassInfo again = testClass("LATERCLASS", 3, UIOregister(), 26);
  static UIClassInfo longer = testClass("AClassNameOfMoreThanThirtyTwoLettersLater", 3, UIOregister(), 26);
  // This name is the first 9 letters of the 41-letter one above, and their lengths differ by
  // exactly 32. A lookup that compared only part of a name or of its length would take one for the
  // other.
  static UIClassInfo shorter = testClass("AClassNam", 3, UIOregister(), 26);
  EXPECT_EQ(nullptr, FindUIClassInfo("laterclass"));
  ASSERT_EQ(0, RegisterUIClass(&later, nullptr));
  ASSERT_EQ(0, RegisterUIClass(&again, nullptr));
  for (const char* name : {"LaterClass", "laterclass", "LATERCLASS", "lATERcLASS"})
    EXPECT_EQ(&later, FindUIClassInfo(name)) << name;
  // One letter missing, one blank too many and no letters at all are misses: the whole name has to
  // match, and nothing is trimmed.
  EXPECT_EQ(nullptr, FindUIClassInfo("LaterClas"));
  EXPECT_EQ(nullptr, FindUIClassInfo("LaterClass "));
  EXPECT_EQ(nullptr, FindUIClassInfo(""));
  ASSERT_EQ(0, RegisterUIClass(&shorter, nullptr));
  // The short name is already registered here and the long one is not, so anything but null would
  // mean that the short class had answered for it.
  EXPECT_EQ(nullptr, FindUIClassInfo("aclassnameofmorethanthirtytwoletterslater"));
  ASSERT_EQ(0, RegisterUIClass(&longer, nullptr));
  EXPECT_EQ(&longer, FindUIClassInfo("aclassnameofmorethanthirtytwoletterslater"));
  EXPECT_EQ(&shorter, FindUIClassInfo("ACLASSNAM"));
  EXPECT_EQ(UIOregister(), FindUIClassInfo("uiobject"));
}

TEST_F(Registry, DocumentsDescendFromTheManager) {
  static UIClassInfo form = testClass("FormDoc", 17, UIMregister(), 41);
  ASSERT_EQ(0, RegisterUIClass(&form, nullptr));
  UIObject* doc = make(&form);
  ASSERT_NE(nullptr, doc);
  // The yes for 2 and the no for 3 belong together: the second shows that the answer really
  // depends on the classes above the document.
  EXPECT_EQ(1, DescendedFrom(doc, 2));
  EXPECT_EQ(0, DescendedFrom(doc, 3));
}

// The table holds 48 classes. Of the 60 offered at most 48 can go in, so at least 12 are refused,
// and more when other classes are already there; the test therefore asks only for some refusals.
// Once the table is full it stays so, which makes the last record a refused one, and a refused
// record must not be marked as registered.
TEST_F(Registry, FullRegistryRefusesWithoutWritingPastIt) {
  static std::vector<UIClassInfo> many(60, testClass("Many", 45, UIOregister(), 26));
  int refused = 0;
  for (auto& c : many)
    if (RegisterUIClass(&c, nullptr)) ++refused;
  EXPECT_EQ(48, GetUIClassInfoCount());
  EXPECT_GT(refused, 0);
  EXPECT_FALSE(many.back().flags & kUIClassRegistered);
}

TEST_F(Registry, StaleHandlesAndCountedStarts) {
  UIObject* o = CreateObjectOfClass(0, UICregister());
  // The handle is read while the object is alive, because after the destroy only the number may be
  // used, not the pointer.
  const std::uint32_t h = UIOhandle(o);
  EXPECT_EQ(o, UIOfromHandle(h));
  UIOdestroy(o);
  EXPECT_EQ(nullptr, UIOfromHandle(h)) << "a handle of a freed object is stale";
  // The new object may get the memory of the old one, so its address proves nothing. Its handle
  // has to differ, or an old handle would reach the wrong object.
  UIObject* again = CreateObjectOfClass(0, UICregister());
  EXPECT_NE(h, UIOhandle(again));
  UIOdestroy(again);
  EXPECT_EQ(1, ObjsvcStartCount());
  // Message 0 adds a start and message 3 takes one away, so the count goes from 1 to 2 and back to
  // 1. The class lookup at the end shows that the inner stop left the registry in place.
  DriftalEntry(desk->window(), 0, 0, 0);
  DriftalEntry(desk->window(), 3, 0, 0);
  EXPECT_EQ(1, ObjsvcStartCount()) << "two starts need two stops";
  EXPECT_NE(nullptr, GetUIClassInfo(2));
}

// Fixture for names and trees: a form named FORM1 and a class derived from the container, so that
// test objects can hold children of their own.
class Names : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    // The record is static because the registry keeps its address, and a static local is built
    // only once however many tests run this. The member pointer lets the tests reach it outside
    // this function.
    static UIClassInfo field = testClass("Field", 8, UICregister(), 36);
    RegisterUIClass(&field, "Field");
    fieldClass = &field;
    form = manager();
    UIOputName(form, "FORM1");
  }
  UIClassInfo* fieldClass = nullptr;
  UIManager* form = nullptr;
};

TEST_F(Names, UnnamedObjectsShowTheirNumberAndNamesAreLegalized) {
  UIObject* f = child(form, fieldClass);
  // An unnamed object reads as a number sign, its class name and its number, here #Field12. The
  // number is put into the object as well as passed to the call, so both agree on 12.
  static_cast<UIContainer*>(f)->number = 12;
  UIOputNumber(f, 12);
  EXPECT_EQ("#Field12", nameOf(f));
  UIOputName(f, "Amount");
  EXPECT_EQ("Amount", nameOf(f));
  UIObject* upper = child(form, fieldClass, "AMOUNT");
  EXPECT_EQ("AMOUNT1", nameOf(upper)) << "names clash whatever their case";
  // The name is made legal first and unique second. The leading digit and the blank each become an
  // underscore, giving _nd_total; the second object then finds that taken and gets a 1 at its end.
  UIObject* a = child(form, fieldClass, "2nd total");
  UIObject* b = child(form, fieldClass, "2nd total");
  EXPECT_EQ("_nd_total", nameOf(a));
  EXPECT_EQ("_nd_total1", nameOf(b));
  UIObject* box1 = child(form, fieldClass, "Box1");
  EXPECT_EQ("Box1", nameOf(box1));
  // The digits at the end are dropped before a new number is sought: Box12 becomes Box, Box1 is
  // taken, so Box2 results, although Box12 itself was free. The result is written over the input,
  // hence the full-size buffer.
  char derived[256] = "Box12";
  EXPECT_EQ(0, UICgetUniqueName(form, derived));
  EXPECT_STREQ("Box2", derived);
  // No child bears these names, yet they count as taken: they are reserved, and an object must not
  // hide them.
  EXPECT_EQ(0, UICisUniqueName(form, nullptr, "self"));
  EXPECT_EQ(0, UICisUniqueName(form, nullptr, "LastMouseClicked"));
}

// While the manager keeps names (a report placing its copies), a name is taken as given: not
// legalized, not made unique, cut at 255 characters; once it no longer keeps them, names are
// legalized again.
TEST_F(Names, AManagerThatKeepsNamesTakesThemAsGiven) {
  UIObject* first = child(form, fieldClass, "Total");
  form->deferral |= kUIDefKeepNames;
  UIObject* same = child(form, fieldClass);
  UIOputName(same, "Total");
  EXPECT_STREQ("Total", UIOnameText(same));
  UIOputName(same, "2nd total");
  EXPECT_STREQ("2nd total", UIOnameText(same));
  // 300 letters exceed the limit, so the first 255 are what must remain.
  const std::string longName(300, 'n');
  UIOputName(same, longName.c_str());
  EXPECT_EQ(longName.substr(0, 255), UIOnameText(same));
  form->deferral &= ~kUIDefKeepNames;
  // The same request that gave a duplicate above now gives Total1, because the first object still
  // holds Total.
  UIOputName(same, "Total");
  EXPECT_STREQ("Total1", UIOnameText(same));
  EXPECT_STREQ("Total", UIOnameText(first));
}

// A name of two pieces reads as the one name they make: taken as given while the manager keeps
// names (cut at 255 characters, the tail first), else legalized and made unique as a whole;
// neither piece needs its zero, and no pieces at all give the object its number.
TEST_F(Names, ANameOfTwoPiecesIsTheNameTheyMake) {
  UIObject* first = child(form, fieldClass, "Qty12");
  UIObject* copy = child(form, fieldClass);
  // The X and the 9 lie beyond the lengths passed below. Either of them showing up in a name would
  // mean that the length was ignored and the text read too far.
  const char qty[] = {'Q', 't', 'y', 'X'}, digits[] = {'1', '2', '9'};
  // The pieces make Qty12, which the first object holds. The digits are dropped and numbering
  // starts again at 1, so the result is Qty1 rather than Qty13.
  UIOputNameParts(copy, qty, 3, digits, 2);
  EXPECT_STREQ("Qty1", UIOnameText(copy)) << "legalized and made unique as one name";
  form->deferral |= kUIDefKeepNames;
  UIOputNameParts(copy, qty, 3, digits, 2);
  EXPECT_STREQ("Qty12", UIOnameText(copy));
  UIOputNameParts(copy, "2nd total", 9, nullptr, 0);
  EXPECT_STREQ("2nd total", UIOnameText(copy));
  const std::string longName(254, 'n');
  // 254 letters leave room for one more, so only the 1 of the three digits fits. With 300 letters
  // in the first piece, none of the second does.
  UIOputNameParts(copy, longName.c_str(), longName.size(), digits, 3);
  EXPECT_EQ(longName + "1", UIOnameText(copy));
  UIOputNameParts(copy, std::string(300, 'm').c_str(), 300, digits, 3);
  EXPECT_EQ(std::string(255, 'm'), UIOnameText(copy));
  static_cast<UIContainer*>(copy)->number = 7;
  // Both lengths are zero although the pointers are not null: the lengths alone decide that there
  // is no name, and the number 7 set above then shows.
  UIOputNameParts(copy, qty, 0, digits, 0);
  EXPECT_FALSE(UIOisNamed(copy));
  EXPECT_EQ("#Field7", nameOf(copy));
  form->deferral &= ~kUIDefKeepNames;
  EXPECT_STREQ("Qty12", UIOnameText(first));
}

// The two long names fix the limit: 31 characters are legal, 32 are not. A number sign in front is
// allowed, as generated names have one, and so is the empty name.
TEST_F(Names, LegalNames) {
  const struct {
    const char* name;
    int legal;
  } cases[] = {{"Total_1", 1},
               {"#x", 1},
               {"", 1},
               {"1abc", 0},
               {"a b", 0},
               {"abcdefghijabcdefghijabcdefghij12", 0},
               {"abcdefghijabcdefghijabcdefghij1", 1}};
  for (const auto& c : cases) EXPECT_EQ(c.legal, UIOisLegalName(c.name)) << c.name;
  // The text is a writable array because it is changed in place. Each bad character is replaced by
  // one underscore, so the length stays the same.
  char text[] = "2nd total!";
  UIOlegalizeName(text);
  EXPECT_STREQ("_nd_total_", text);
}

TEST_F(Names, PathsAndScopes) {
  UIObject* page = child(form, fieldClass, "PAGE1");
  // The box is left unnamed on purpose. It opens no scope, so the field inside it is found as a
  // direct member of PAGE1, and only the full name, not the path, mentions the box.
  UIObject* box = child(page, fieldClass);
  UIObject* field = child(box, fieldClass, "FIELD2");
  EXPECT_EQ(field, UICfindName(form, "PAGE1.FIELD2", 1, 0));
  EXPECT_EQ(field, UICfindName(form, "page1.field2", 1, 0));
  EXPECT_EQ(nullptr, UICfindName(form, "FIELD2", 0, 0));
  EXPECT_EQ(nullptr, UICfindName(form, "FIELD2", 1, 0)) << "a named page is a scope of its own";
  // The absolute search goes into named pages too, so it finds the field that the two scoped
  // searches above miss.
  EXPECT_EQ(field, UICfindNameAbsolute(form, "FIELD2"));
  EXPECT_EQ(nullptr, UICfindName(form, "", 1, 0));
  char full[256], path[256];
  UIOfullName(field, nullptr, full);
  UIOpathName(field, nullptr, path);
  EXPECT_EQ("PAGE1." + nameOf(box) + ".FIELD2", std::string(full));
  EXPECT_STREQ("PAGE1.FIELD2", path);
  // The same name is unique again in another scope.
  UIObject* page2 = child(form, fieldClass, "PAGE2");
  UIObject* other = child(page2, fieldClass, "FIELD2");
  EXPECT_EQ("FIELD2", nameOf(other));
  EXPECT_TRUE(insideObj(box, field, nullptr));
  EXPECT_FALSE(insideObj(field, box, nullptr));
}

// What one enumeration leaves behind, and the names at which the callback is to answer with a
// special code. An empty string switches that code off, as the objects walked here all have names.
struct Visit {
  std::vector<std::string> order;
  std::string skip, stop;
};
// The return value steers the walk: 0 goes on, 0xFFFF passes over the children of this object, and
// 0xFFFE ends the walk and becomes the result of the enumeration. The object is recorded before
// either code is returned, so it still appears in the order.
std::uint16_t visit(UIObject* o, void* data) {
  auto* v = static_cast<Visit*>(data);
  char b[32];
  UIOgetName(o, b);
  v->order.push_back(b);
  if (v->skip == b) return 0xFFFF;
  if (v->stop == b) return 0xFFFE;
  return 0;
}

TEST_F(Names, EnumerationOrdersAndCodes) {
  UIObject* c = child(form, fieldClass, "K");
  UIObject* a = child(c, fieldClass, "A");
  child(c, fieldClass, "B");
  child(c, fieldClass, "C");
  child(a, fieldClass, "A1");
  Visit v;
  // With 3 and 0 the children come last to first and before their parent, and A1, a level deeper,
  // is not visited. With 0 and 1 below, the parent comes first and the walk goes down into A
  // before it moves on to B.
  EXPECT_EQ(0, UIOenumerate(c, visit, &v, 3, 0));
  EXPECT_EQ((std::vector<std::string>{"C", "B", "A", "K"}), v.order);
  v = {{}, "A", ""};
  EXPECT_EQ(0, UIOenumerate(c, visit, &v, 0, 1));
  EXPECT_EQ((std::vector<std::string>{"K", "A", "B", "C"}), v.order) << "0xFFFF skips the children only";
  v = {{}, "", "B"};
  // Stopping at B leaves out C, and the stop code reaches the caller, who can so tell a stopped
  // walk from a finished one.
  EXPECT_EQ(0xFFFE, UIOenumerate(c, visit, &v, 0, 1));
  EXPECT_EQ((std::vector<std::string>{"K", "A", "A1", "B"}), v.order);
}

TEST_F(Names, ChildListLinks) {
  UIObject* a = child(form, fieldClass, "A");
  UIObject* b = child(form, fieldClass, "B");
  UIObject* c = child(form, fieldClass, "C");
  // The list is closed in one direction only: prev of the first child points to the last one,
  // giving quick access to the end, while next of the last child is null so that a forward walk
  // ends.
  EXPECT_EQ(a, form->first);
  EXPECT_EQ(c, a->prev);
  EXPECT_EQ(nullptr, c->next);
  // A third argument of 0 takes the child out, and B becomes the last one. With 1 the child goes
  // in before the given sibling, so the order becomes C, A, B and the new first child's prev must
  // point to B.
  UICinsertChild(form, c, 0, nullptr, 0);
  EXPECT_EQ(b, a->prev);
  UICinsertChild(form, c, 1, a, 0);
  EXPECT_EQ(c, form->first);
  EXPECT_EQ(b, c->prev);
}

TEST_F(Names, BaseRecordAndContainerBlockRoundTrip) {
  UIObject* named = child(form, fieldClass, "Amount");
  UIObject* unnamed = child(form, fieldClass);
  // Links are stored as file numbers instead of pointers, so the numbers have to be set before
  // anything is saved.
  named->fileNumber = 2;
  unnamed->fileNumber = 3;
  form->fileNumber = 1;
  named->left = 100, named->top = -200, named->width = 1440, named->height = 300;
  auto* k = static_cast<UIContainer*>(named);
  k->scrollX = 5, k->scrollY = 6, k->extentW = 7, k->extentH = 8;
  Bytes bytes;
  {
    Writer w;
    ASSERT_EQ(0, UIop<UIOsaveOp>(named, kSlotSave)(named, w.s, 1));
    bytes = w.finish();
  }
  // Name length 7 and the name with its zero, then the 28-byte block.
  ASSERT_GE(bytes.size(), 2u + 7 + 28);
  EXPECT_EQ(7, bytes[0] | bytes[1] << 8);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 2, "Amount", 7));
  const std::uint8_t* block = bytes.data() + 9;
  // The values are small, so comparing the low byte of each field is enough. In memory prev of the
  // first child points to the last sibling, but the record holds 0 there, so the closed list never
  // reaches the document.
  EXPECT_EQ(1, block[0]);  // the container's file number
  EXPECT_EQ(3, block[2]);  // the next stored sibling
  EXPECT_EQ(0, block[4]);  // no previous sibling before the first child
  EXPECT_EQ(2, block[10]);
  // The 24-byte container block at the end, after the method record.
  const std::uint8_t* cb = bytes.data() + bytes.size() - 24;
  EXPECT_EQ(1, cb[0]);
  EXPECT_EQ(5, cb[6]);
  EXPECT_EQ(8, cb[18]);
  UIObject* back = CreateObjectOfClass(0, fieldClass);
  {
    Reader r(bytes);
    const int loaded = UIop<UIOloadOp>(back, kSlotLoad)(back, r.s, 1);
    // Read outside a document, the object's method record began a read of its own: ended here,
    // so that no later read finds it under way.
    EXPECT_EQ(0, dsvtCloseRead(nullptr, nullptr));
    // The load result is checked only after the read is closed, because a failing ASSERT leaves
    // the test at once and would skip the closing.
    ASSERT_EQ(0, loaded);
  }
  EXPECT_EQ("Amount", nameOf(back));
  EXPECT_EQ(100, back->left);
  EXPECT_EQ(-200, back->top);
  EXPECT_EQ(1440, back->width);
  EXPECT_EQ(2, back->fileNumber);
  EXPECT_EQ(8, static_cast<UIContainer*>(back)->extentH);
  // File number n stands for entry n - 1: the form is 1, the named object 2 and the unnamed one 3.
  // Until this step the loaded object's link fields hold numbers and must not be followed as
  // pointers.
  UIObject* table[3] = {form, named, unnamed};
  EXPECT_EQ(0, UIop<UIOresolveIdsOp>(back, kSlotResolveIds)(back, table, 3));
  EXPECT_EQ(form, back->container);
  EXPECT_EQ(unnamed, back->next);
  // The loaded object was never put into the form's child list, so its container link is cleared
  // before it is destroyed.
  back->container = nullptr;
  UIOdestroy(back);
  // An unnamed object writes 0xFFFF and its number.
  Writer w2;
  ASSERT_EQ(0, UIop<UIOsaveOp>(unnamed, kSlotSave)(unnamed, w2.s, 1));
  Bytes u = w2.finish();
  // 0xFFFF stands where the length of a name would be, so it cannot be taken for a real length;
  // the number follows in the next bytes, low byte first.
  EXPECT_EQ(0xFF, u[0]);
  EXPECT_EQ(0xFF, u[1]);
  EXPECT_EQ(static_cast<UIContainer*>(unnamed)->number, std::uint32_t(u[2] | u[3] << 8));
}

TEST_F(Names, ClonesCopyTheTreeAndShareMethodsOnRequest) {
  UIObject* page = child(form, fieldClass, "PAGE1");
  UIObject* inner = child(page, fieldClass, "inner");
  child(inner, fieldClass, "leaf");
  page->tooltipText = static_cast<char*>(std::calloc(1, 8));
  std::strcpy(page->tooltipText, "tip");
  // The method is set before the clone is made, so that there is a table to share.
  ASSERT_EQ(0, dsvtSetMethodByName(page, "pushTotal", "method pushTotal() endMethod"));
  UIObject* copy = UIop<UIOcloneOp>(page, kSlotClone)(page, 0x10, form);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(form, copy->container);
  // PAGE1 is taken by the original in the same form; its digit is dropped and the next free number
  // gives PAGE2.
  EXPECT_EQ("PAGE2", nameOf(copy)) << "the copy's name is made unique in the form";
  EXPECT_STREQ("tip", copy->tooltipText);
  EXPECT_NE(page->tooltipText, copy->tooltipText);
  EXPECT_EQ(page->sources, copy->sources) << "flag 0x10 shares the method tables";
  UIObject* innerCopy = static_cast<UIContainer*>(copy)->first;
  ASSERT_NE(nullptr, innerCopy);
  EXPECT_EQ("inner", nameOf(innerCopy)) << "names below a named copy are in its own scope";
  EXPECT_NE(nullptr, static_cast<UIContainer*>(innerCopy)->first);
  EXPECT_EQ(form, static_cast<UIContainer*>(innerCopy)->manager);
  // The copy goes first while the original still uses the shared table. Its source must stay
  // readable, so destroying one user must not free the table.
  UIOdestroy(copy);
  EXPECT_STREQ("method pushTotal() endMethod", page->sources->source(291));
}

TEST_F(Names, DamagedRecordsAreRefused) {
  // A stored name longer than the name buffer, and file numbers beyond the object count.
  Bytes longName = {0x40, 0x01};
  // The two bytes give a length of 0x0140, or 320, low byte first. With 400 bytes in the record,
  // the data would suffice, so the refusal comes from the length and not from an early end.
  longName.resize(400, 'a');
  UIObject* o = CreateObjectOfClass(0, fieldClass);
  {
    Reader r(longName);
    EXPECT_EQ(kUIRefused, UIop<UIOloadOp>(o, kSlotLoad)(o, r.s, 1));
  }
  // Before the links are resolved, the field holds a file number in pointer form. 9 is beyond the
  // single entry of the table, so the call reports an error and clears the field; otherwise the
  // destroy below would find 9 as an address.
  o->container = reinterpret_cast<UIObject*>(std::uintptr_t(9));
  UIObject* table[1] = {form};
  EXPECT_EQ(33918, UIop<UIOresolveIdsOp>(o, kSlotResolveIds)(o, table, 1));
  EXPECT_EQ(nullptr, o->container);
  UIOdestroy(o);
}

class Managers : public ObjTest {};

TEST_F(Managers, ScaleFactorsAndConversions) {
  UIManager* m = manager();
  UIMsetScaleFactors(m, 96, 96, 0);
  // The scale matches pixels per twip times 65536: 96 * 65536 / 1440 is 4369.07, kept as 4369. The
  // lost fraction is why results must be rounded: 1440 twips come to 95.998 pixels and must give
  // 96.
  EXPECT_EQ(4369, m->scaleX);
  LongPoint in[3] = {{1440, 15}, {-15, 0}, {0, 0}}, out[3];
  UIM_def_pos2Pix(m, out, in, 3);
  EXPECT_EQ(96, out[0].x);
  EXPECT_EQ(1, out[0].y);
  EXPECT_EQ(-1, out[1].x) << "halves round away from zero";
  // 2048 doubles the scale, to 8738. One pixel is then just over 7.5 twips and gives 7, so this
  // direction cuts off where the other rounds.
  UIMsetScaleFactors(m, 96, 96, 2048);
  EXPECT_EQ(8738, m->scaleX);
  LongPoint px[1] = {{1, 1}}, tw[1];
  UIM_def_pix2Pos(m, tw, px, 1);
  EXPECT_EQ(7, tw[0].x);
}

TEST_F(Managers, IdentifierListsGrowByTheirStep) {
  UIManager* m = manager();
  ASSERT_NE(nullptr, m->ids);
  EXPECT_EQ(16u, m->ids->slotCount);
  // The manager takes number 1 in its own list, which leaves 15 of the 16 slots free and makes 2
  // the first number for a child.
  EXPECT_EQ(m, UIDtoUIO(m, 1));
  EXPECT_EQ(15u, uidCountToMax(m));
  std::vector<UIObject*> objects;
  // Sixteen children need numbers 2 to 17. The last one no longer fits into 16 slots, so the list
  // grows by one step to 32.
  for (int i = 0; i < 16; ++i) objects.push_back(child(m, UICregister()));
  EXPECT_EQ(2u, static_cast<UIContainer*>(objects[0])->number);
  EXPECT_EQ(17u, static_cast<UIContainer*>(objects[15])->number);
  EXPECT_EQ(32u, m->ids->slotCount);
  // The order matters: out of the child list, out of the identifier list, then destroyed, so that
  // neither list keeps a pointer to freed memory. The object at index 3 has number 5, which the
  // next child gets.
  UICinsertChild(m, objects[3], 0, nullptr, 0);
  uidUncatalog(m, objects[3]);
  UIOdestroy(objects[3]);
  UIObject* again = child(m, UICregister());
  EXPECT_EQ(5u, static_cast<UIContainer*>(again)->number) << "a freed number is used again";
  UIObject* loaded = CreateObjectOfClass(0, UICregister());
  // An object that comes with a number keeps it. To hold 40, the list grows to the next multiple
  // of 16, which is 48; the lookups below then try 0 and 49, just outside the valid range.
  static_cast<UIContainer*>(loaded)->number = 40;
  EXPECT_EQ(0, uidCatalog(m, loaded));
  EXPECT_EQ(48u, m->ids->slotCount);
  EXPECT_EQ(40u, static_cast<UIContainer*>(loaded)->number);
  EXPECT_EQ(nullptr, UIDtoUIO(m, 0));
  EXPECT_EQ(nullptr, UIDtoUIO(m, 49));
  uidUncatalog(m, loaded);
  UIOdestroy(loaded);
  EXPECT_EQ(nullptr, UIDtoUIO(m, 40));
  // An object whose number another holds now leaves that one in the slot.
  UIObject* stray = CreateObjectOfClass(0, UICregister());
  static_cast<UIContainer*>(stray)->number = 5;
  uidUncatalog(m, stray);
  EXPECT_EQ(again, UIDtoUIO(m, 5));
  UIOdestroy(stray);
  UIManager* m2 = manager();
  // A requested count is rounded up to whole steps as well: 20 gives 32.
  EXPECT_EQ(0, uidSetListCount(m2, 20));
  EXPECT_EQ(32u, m2->ids->slotCount);
}

int gManagerMessages = 0;
// Only the test's own message is counted, so whatever else the system sends to the window leaves
// the count alone.
LRESULT countingWndProc(UIManager*, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) ++gManagerMessages;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Managers, AttachedWindowsRouteToTheManager) {
  TestWindow tw("ObjsvcTestWindow", nullptr, 100, 100, WS_OVERLAPPED);
  HWND window = tw.window;
  ASSERT_NE(nullptr, window);
  static UIClassInfo doc = testClass("CountingDoc", 18, UIMregister(), 41);
  // The slot is filled before the class is registered, since registration completes the empty
  // slots from the parent.
  doc.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(countingWndProc);
  ASSERT_EQ(0, RegisterUIClass(&doc, nullptr));
  auto* m = static_cast<UIManager*>(CreateObjectOfClass(0, &doc));
  UIMattachWindow(m, window);
  EXPECT_FALSE(m->managerFlags & kUIMgrNoWindow);
  gManagerMessages = 0;
  // SendMessageA returns only after the window procedure has run, so the count can be checked
  // right away.
  SendMessageA(window, WM_USER + 7, 0, 0);
  EXPECT_EQ(1, gManagerMessages);
  // Destroying the manager clears the window's pointer to it. The next message then no longer
  // reaches the manager's procedure, and the count stays at 1.
  UIOdestroy(m);
  EXPECT_EQ(0, GetWindowLongPtrA(window, FORM_WORD_RECORD)) << "the window outlives its manager";
  SendMessageA(window, WM_USER + 7, 0, 0);
  EXPECT_EQ(1, gManagerMessages);
}

TEST_F(Managers, CollectedRepaintsUnite) {
  UIManager* m = manager();
  m->managerFlags |= kUIMgrSuppress;
  m->deferral |= kUIDefCollect;
  UIMsetScaleFactors(m, 96, 96, 0);
  // At 96 pixels per inch, 15 twips make one pixel: the first rectangle ends at 10, 10 and the
  // second covers 20, 20 to 30, 40. The pending area is the smallest one around both, in pixels.
  LongRect a{0, 0, 150, 150}, b{300, 300, 450, 600};
  UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, nullptr, &a, 1);
  UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, nullptr, &b, 1);
  EXPECT_EQ(0, m->pending.left);
  EXPECT_EQ(30, m->pending.right);
  EXPECT_EQ(40, m->pending.bottom);
}

TEST_F(Managers, ObjectsAboveAndBounds) {
  UIManager* m = manager();
  UIObject* page = child(m, UICregister(), "page");
  page->width = page->height = 10000;
  UIObject* box = child(page, UICregister(), "box");
  box->left = 100, box->top = 100, box->width = 1000, box->height = 1000;
  UIObject* over = child(page, UICregister(), "over");
  over->left = 500, over->top = 500, over->width = 200, over->height = 200;
  LongRect r;
  GlobalObjectBounds(box, &r);
  // The later sibling covers 500 to 700, inside the box's 100 to 1100, and so lies above it.
  EXPECT_EQ(1, ObjectAbove(m, box, &r));
  over->modeBits |= kUIMNotDrawn;
  EXPECT_EQ(0, ObjectAbove(m, box, &r)) << "objects not drawn do not count, nor the box's containers";
  auto* k = static_cast<UIContainer*>(page);
  k->scrollX = 50, k->extentW = 20000, k->extentH = 30000;
  LongRect full;
  // The full size is the content and not the visible part: scrolled by 50, its 20000 twips run
  // from -50 to 19950.
  GlobalFullSizeBounds(page, &full);
  EXPECT_EQ(-50, full.left);
  EXPECT_EQ(19950, full.right);
  // A box sticking out 100 twips left and 50 right of its container: the right overhang wins.
  UIObject* wide = child(box, UICregister(), "wide");
  k->scrollX = 0;
  wide->left = -100, wide->top = 0, wide->width = 1150, wide->height = 10;
  std::int32_t dx, dy;
  EXPECT_EQ(1, ScrollObjectOffsets(wide, &dx, &dy));
  EXPECT_EQ(50, dx);
  EXPECT_EQ(0, dy);
}

TEST_F(Managers, MoveRequestsPullBackOrLeave) {
  UIManager* m = manager();
  UIObject* page = child(m, UICregister(), "page");
  page->width = page->height = 1000;
  auto* k = static_cast<UIContainer*>(page);
  k->scrollFlags = 0x400;
  k->extentW = k->extentH = 2000;
  // The page shows 1000 of its 2000 twips, so at this scroll position 100 to 1100 is visible while
  // the content runs from 0 to 2000. The moves below are judged against these two ranges.
  k->scrollX = 100;
  UIObject* box = child(page, UICregister(), "box");
  box->left = 150, box->top = 10, box->width = 100, box->height = 100;
  const auto move = UIop<UICchildMoveRequestOp>(page, kSlotChildMoveRequest);
  // Dragged past the visible left edge but not out of the content: pulled back, left as asked.
  LongRect r{50, 10, 150, 110};
  LongPoint d{-100, 0};
  EXPECT_EQ(8 | 1, move(page, box, &d, &r, 0));
  EXPECT_EQ(50, r.left);
  EXPECT_EQ(-100, d.x);
  // Out of the content on the left: the request leaves the container.
  r = {-50, 10, 50, 110};
  d = {-200, 0};
  // Only the low four bits are compared here; the test does not fix the others.
  EXPECT_EQ(8 | 2, move(page, box, &d, &r, 0) & 0xF);
  // In mode 1 it is held at the edge instead.
  r = {-50, 10, 50, 110};
  d = {-200, 0};
  EXPECT_EQ(8 | 4, move(page, box, &d, &r, 1));
  // The width of 100 is kept, so the box ends at 200. The distance is corrected to match the
  // rectangle: from 150 to 100 is -50 instead of the -200 asked for.
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(200, r.right);
  EXPECT_EQ(-50, d.x);
}

// The edges belong to a rectangle here, unlike in the Windows PtInRect. Two rectangles that share
// only the line at 10 do intersect, with a result of no width, and a point on the right edge is
// inside; a gap of one unit is enough to part them.
TEST(Geometry, RectangleRoutines) {
  LongRect a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{11, 0, 20, 10}, out{};
  EXPECT_EQ(1, IntersectLongRect(&out, &a, &b));
  EXPECT_EQ(10, out.left);
  EXPECT_EQ(10, out.right);
  EXPECT_EQ(0, IntersectLongRect(&out, &a, &c));
  LongPoint edge{10, 5};
  EXPECT_EQ(1, LongPtInRect(&edge, &a));
  // Both pairs are reversed here, so the left and right values change places, and so do the top
  // and bottom ones.
  LongRect n{10, 20, 0, 5};
  NormalizeLongRect(&n);
  EXPECT_EQ(0, n.left);
  EXPECT_EQ(5, n.top);
  EXPECT_EQ(10, n.right);
  EXPECT_EQ(20, n.bottom);
}

}  // namespace objects_test
