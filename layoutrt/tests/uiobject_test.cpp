// A running form's script reaching its own objects: a pushButton method reads and writes the
// properties of the form's fields and boxes through UIObject values, binds variables to them and
// compares them, and what it saw reaches the test as message boxes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "datafixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "formscripts.h"
#include "scriptedform.h"

namespace uiobject_test {

// The message a step raised, 0 when none.
template <class F>
int raisedBy(F f) {
  try {
    f();
  } catch (const kelScriptError& e) {
    return e.messageId;
  }
  return 0;
}

using formscripts_fixture::FormScripts;

// Reading and writing the properties of the form's objects: a bound field shows its record's
// value, a written Value reads back, Value to Value goes raw and Color to Color by its choice.
TEST_F(FormScripts, AMethodReadsAndWritesThePropertiesOfItsFormsObjects) {
  UIObject* go = runForm(
      "  var s String a AnyType endVar\r\n"
      "  s = Customer.Value msgInfo(\"customer\", s)\r\n"
      "  a = OrderId.Value msgInfo(\"order\", String(a))\r\n"
      "  Spare.Value = 5 msgInfo(\"written\", String(Spare.Value))\r\n"
      "  Spare.Value = Customer.Value msgInfo(\"copied\", String(Spare.Value))\r\n"
      "  Box2.Color = Red\r\n"
      "  Box1.Color = Box2.Color msgInfo(\"colour\", String(Box1.Color = Red))\r\n"
      "  Spare.Value = \"\" s = Spare.Value msgInfo(\"empty\", String(s.isBlank()))\r\n"
      "  msgInfo(\"name\", Box1.Name)\r\n");
  EXPECT_EQ((std::vector<std::string>{"customer=O1", "order=1", "written=5", "copied=O1", "colour=True", "empty=True",
                                      "name=Box1"}),
            push(go));
  EXPECT_EQ(0, pushed) << lastMessage();
}

// The errors of property access, as the method's onFail sees them: a property the object does not
// have in run mode, read and written, and an unassigned value written.
TEST_F(FormScripts, PropertyAccessFailsWithTheScriptsMessages) {
  UIObject* go = runForm(
      "  var s String n SmallInt endVar\r\n"
      "  try s = Box1.Value onFail msgInfo(\"read\", String(errorCode())) endTry\r\n"
      "  try Box1.Value = 1 onFail msgInfo(\"write\", String(errorCode())) endTry\r\n"
      "  try Spare.Value = n onFail msgInfo(\"unassigned\", String(errorCode())) endTry\r\n");
  // errorCode() answers the code as a SmallInt.
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"read=" + code(34884), "write=" + code(34883), "unassigned=" + code(34832)}),
            push(go));
}

// A field's Value read by a script is the value the field's property calls give, and a read
// they fail (a form in design mode has no record values) fails the same way, with the script's
// read error; the destination is left unassigned.
TEST_F(FormScripts, AFieldsValueReadFailsAsItsPropertyCallsDoOutsideRunMode) {
  Orders("ORDERS", 1);
  d = Form("ORDERS");
  UIObject* customer = field(d, add(d, "Page", "Page1"), "Customer", 2, 0);
  ValueProp own;
  NewValueProp(&own);
  const int code = PRgetPropValue(customer, 88, &own);
  FreeValueProp(&own);
  ASSERT_EQ(kFDMNotRunMode, code);
  ClearErrorStack(app);
  const kelDisplayServices* services = kelGetDisplayServices();
  ASSERT_TRUE(services && services->getProperty);
  kelAnyType r;
  kelInitAnyType(&r);
  EXPECT_EQ(34884, raisedBy([&] { services->getProperty(UIOhandle(customer), 88, &r); }));
  EXPECT_FALSE(kelIsAssigned(&r));
  kelDestroy(&r);
  ClearErrorStack(app);
}

// UIObject values compared and bound: two names of one object are "=", getTarget designates the
// event's target, and a variable bound to it reads its properties.
TEST_F(FormScripts, ValuesDesignatingOneObjectAreEqualAndGetTargetBindsTheTarget) {
  UIObject* go = runForm(
      "  var u UIObject endVar\r\n"
      "  msgInfo(\"same\", String(Box1 = Page1.Box1))\r\n"
      "  msgInfo(\"other\", String(Box1 <> Box2))\r\n"
      "  eventInfo.getTarget(u)\r\n"
      "  msgInfo(\"target\", u.Name)\r\n"
      "  msgInfo(\"button\", String(u = Go))\r\n");
  EXPECT_EQ((std::vector<std::string>{"same=True", "other=True", "target=Go", "button=True"}), push(go));
  EXPECT_EQ(0, pushed) << lastMessage();
}

// isAssigned of a UIObject value tells whether it designates an object, in both its forms, without
// raising: declared only, attached, after unAssign, and naming no object of the form.
TEST_F(FormScripts, IsAssignedTellsWhetherAValueDesignatesAnObject) {
  UIObject* go = runForm(
      "  var u UIObject endVar\r\n"
      "  msgInfo(\"declared\", String(isAssigned(u)))\r\n"
      "  u.attach(Box1)\r\n"
      "  msgInfo(\"attached\", String(isAssigned(u)) + String(u.isAssigned()))\r\n"
      "  unAssign(u) msgInfo(\"unassigned\", String(isAssigned(u)))\r\n"
      "  u.attach(\"Nowhere\") msgInfo(\"nowhere\", String(isAssigned(u)))\r\n");
  EXPECT_EQ((std::vector<std::string>{"declared=False", "attached=TrueTrue", "unassigned=False", "nowhere=False"}),
            push(go));
  EXPECT_EQ(0, pushed) << lastMessage();
}

// A value bound to an object whose document has gone fails on its next use with 34890, even when
// a new object took the freed one's place; a value bound by the word self follows the running
// self.
TEST_F(FormScripts, ABindingRevalidatesItsObjectAndSelfFollowsTheRunningSelf) {
  UIManager* other = newDocument();
  UIObject* box = add(add(other, "Page", "Page1"), "Box", "Gone");
  kelUIObject value;
  kelInitUIObject(&value);
  auto* r = static_cast<kelReference*>(static_cast<kelDatum*>(&value));
  kelReference::attachTo(r, nullptr, 0, UIOhandle(box), kelClassUIObject);
  EXPECT_TRUE(kelAttachReference(&value, 2));
  docs.erase(std::find(docs.begin(), docs.end(), other));
  UIOdestroy(other);
  UIManager* again = newDocument();
  add(add(again, "Page", "Page1"), "Box", "Gone");
  EXPECT_EQ(kErrObjectNotFound, raisedBy([&] { kelAttachReference(&value, 2); }));
  EXPECT_EQ(0u, kelGetDisplayServices()->resolve(&value)) << "the quiet resolve answers no object";
  kelDestroy(&value);

  UIObject* first = add(add(again, "Page", "Page2"), "Box", "First");
  UIObject* second = add(static_cast<UIContainer*>(static_cast<UIObject*>(again))->first, "Box", "Second");
  kelUIObject self;
  kelInitUIObject(&self);
  auto* s = static_cast<kelReference*>(static_cast<kelDatum*>(&self));
  kelReference::setName(s, "self");
  for (UIObject* o : {first, second}) {
    kelexec::kelSetSelf(UIOhandle(o));
    EXPECT_TRUE(kelAttachReference(&self, 2));
    const std::uint32_t designated = s->object;
    EXPECT_EQ(UIOhandle(o), designated);
    EXPECT_EQ(1, kelReferenceKindOf(&self)) << "bound by the word, a self reference";
  }
  kelexec::kelSetSelf(0);
  kelDestroy(&self);
}

// Input simulated on the form's objects: KeyChar stops at the character its method refuses, a
// character without a key arrives with virtual key 255 and state 0x2C, a mouse event left of the
// object is not inside it, an action moves the form's record, and moving the focus to the object
// that holds it moves nothing.
TEST_F(FormScripts, SimulatedInputReachesTheObjectsMethodsAsAUsersWould) {
  const std::vector<ObjectMethod> methods = {
      {"Spare", kEvKeyChar, "keyChar",
       "method keyChar(var eventInfo KeyEvent)\r\n"
       "  msgInfo(\"key\", eventInfo.char() + \" \" + String(eventInfo.vCharCode()))\r\n"
       "  if eventInfo.char() = \"b\" then eventInfo.setErrorCode(UserError) endIf\r\n"
       "  disableDefault\r\n"
       "endMethod\r\n"},
      {"Box1", 10, "mouseMove",
       "method mouseMove(var eventInfo MouseEvent)\r\n"
       "  msgInfo(\"mouse\", String(eventInfo.x()) + \" \" + String(eventInfo.isInside()))\r\n"
       "endMethod\r\n"},
  };
  UIObject* go = runForm(
      "  msgInfo(\"typed\", String(Spare.KeyChar(\"abc\")))\r\n"
      "  msgInfo(\"moved\", String(Box1.MouseMove(-5, 10, 0)))\r\n"
      "  Box1.MouseMove(20, 10, 0)\r\n"
      "  msgInfo(\"next\", String(Customer.action(DataNextRecord)))\r\n"
      "  msgInfo(\"customer\", Customer.Value)\r\n"
      "  msgInfo(\"focus\", String(Customer.moveTo()))\r\n"
      "  msgInfo(\"again\", String(Customer.moveTo()))\r\n",
      methods);
  EXPECT_EQ(
      (std::vector<std::string>{"key=a " + std::to_string(VkKeyScanA('a') & 0xFF),
                                "key=b " + std::to_string(VkKeyScanA('b') & 0xFF), "typed=False", "mouse=-5 False",
                                "moved=True", "mouse=20 True", "next=True", "customer=O2", "focus=True", "again=True"}),
      push(go));
  EXPECT_EQ(FMrecord(d)->activeObject, [&] {
    for (UIObject* c : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
      if (nameOf(c) == "Customer") return c;
    return static_cast<UIObject*>(nullptr);
  }());
}

// The object methods: a variable attached by name, to self and to another value; properties by
// name (a bad name fails with 34884 and 34883 after 34893); the colour words;
// the validity of the built-in references.
TEST_F(FormScripts, ObjectMethodsBindVariablesAndReachPropertiesByName) {
  UIObject* go = runForm(
      "  var u, v UIObject r, g, b SmallInt endVar\r\n"
      "  msgInfo(\"by name\", String(u.attach(\"Box1\")) + \" \" + u.Name)\r\n"
      "  u.setProperty(\"Color\", Red)\r\n"
      "  msgInfo(\"colour\", String(Box1.Color = Red) + \" \" + u.getPropertyAsString(\"Name\"))\r\n"
      "  try u.getProperty(\"NoSuch\") onFail msgInfo(\"read\", String(errorCode())) endTry\r\n"
      "  try u.setProperty(\"NoSuch\", 1) onFail msgInfo(\"write\", String(errorCode())) endTry\r\n"
      "  msgInfo(\"rgb\", String(rgb(255, 0, 0)) + \" \" + String(rgb(0, 0, 255)))\r\n"
      "  getrgb(16711680, r, g, b)\r\n"
      "  msgInfo(\"getrgb\", String(r) + \" \" + String(g) + \" \" + String(b))\r\n"
      "  msgInfo(\"self\", String(v.attach()) + \" \" + v.Name)\r\n"
      "  msgInfo(\"other\", String(v.attach(u)) + \" \" + v.Name)\r\n"
      "  msgInfo(\"missing\", String(v.attach(\"Nowhere\")))\r\n"
      "  msgInfo(\"container\", String(IsContainerValid()))\r\n");
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"by name=True Box1", "colour=True Box1", "read=" + code(34884),
                                      "write=" + code(34883), "rgb=255 16711680", "getrgb=0 0 255", "self=True Go",
                                      "other=True Box1", "missing=False", "container=True"}),
            push(go));
}

// Methods by name: execMethod runs another object's method with that object as its self; an empty
// name fails with 34873; a method's source is read by name, and storing one on a running form
// fails with 34998.
TEST_F(FormScripts, MethodsRunAndReadByTheirNames) {
  const std::vector<ObjectMethod> methods = {
      {"Box1", 0, "recalc", "method recalc()\r\n  msgInfo(\"recalc\", \"ran\")\r\nendMethod\r\n"},
  };
  UIObject* go = runForm(
      "  Box1.execMethod(\"recalc\")\r\n"
      "  try execMethod(\"\") onFail msgInfo(\"empty\", String(errorCode())) endTry\r\n"
      "  try Box2.execMethod(\"recalc\") onFail msgInfo(\"none\", String(errorCode())) endTry\r\n"
      "  msgInfo(\"source\", Box1.methodGet(\"recalc\"))\r\n"
      "  try Box1.methodSet(\"other\", \"method other() endMethod\") onFail\r\n"
      "    msgInfo(\"set\", String(errorCode()))\r\n"
      "  endTry\r\n"
      "  msgInfo(\"edit\", String(Box1.methodEdit(\"recalc\")))\r\n",
      methods);
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"recalc=ran", "empty=" + code(34873), "none=" + code(34873),
                                      "source=" + methods[0].source, "set=" + code(34998), "edit=False"}),
            push(go));
}

// Record moves of a bound field go through the form's actions: skip truncates its count and
// stops at the first move that fails, the counts come from the field's table link, and a value
// written in edit mode is posted to the table.
TEST_F(FormScripts, ABoundFieldMovesItsFormsRecordAndEditsIt) {
  UIObject* go = runForm(
      "  var values Array[] AnyType endVar\r\n"
      "  msgInfo(\"skip\", String(Customer.skip(2.9)) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"back\", String(Customer.skip(-1)) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"zero\", String(Customer.skip(0)) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"beyond\", String(Customer.skip(5)) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"count\", String(Customer.nRecords()) + \" \" + String(Customer.nFields()) + \" \" +\r\n"
      "          String(Customer.nKeyFields()))\r\n"
      "  msgInfo(\"home\", String(Customer.home()) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"edit\", String(Customer.edit()) + \" \" + String(Customer.isEdit()))\r\n"
      "  Customer.Value = \"Changed\"\r\n"
      "  Customer.copyToArray(values)\r\n"
      "  msgInfo(\"copied\", String(values.size()) + \" \" + String(values[1]) + \" \" + String(values[2]))\r\n"
      "  msgInfo(\"modified\", String(Customer.recordStatus(\"modified\")))\r\n"
      "  msgInfo(\"post\", String(Customer.postRecord()))\r\n"
      "  msgInfo(\"done\", String(Customer.endEdit()) + \" \" + String(Customer.isEdit()))\r\n");
  const auto shown = push(go);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{"skip=True O3", "back=True O2", "zero=True O2"}),
            std::vector<std::string>(shown.begin(), shown.begin() + 3));
  EXPECT_EQ((std::vector<std::string>{"beyond=False O3", "count=3 2 1", "home=True O1", "edit=True True",
                                      "copied=2 1 Changed", "modified=True", "post=True", "done=True False"}),
            std::vector<std::string>(shown.begin() + 3, shown.end()));
  EXPECT_EQ("Changed", TextOf(FMrecord(d)->dataModel, 2));
}

// A script reading a field's Value in a loop reads each record's own text, shorter or longer
// than the one read before it (each read fills the buffer of the one before).
TEST_F(FormScripts, AFieldsValueReadInALoopAnswersEachRecordsText) {
  orderRows = {{"1", "ABCDEFGHIJKLMNOPQRS"}, {"2", "XY"}, {"3", "LMNOP"}, {"4", "Q"}};
  UIObject* go = runForm(
      "  var i LongInt s, all String endVar\r\n"
      "  all = \"\"\r\n"
      "  for i from 1 to 4\r\n"
      "    s = Customer.Value\r\n"
      "    all = all + s + \"|\"\r\n"
      "    Customer.nextRecord()\r\n"
      "  endFor\r\n"
      "  msgInfo(\"read\", all)\r\n");
  EXPECT_EQ((std::vector<std::string>{"read=ABCDEFGHIJKLMNOPQRS|XY|LMNOP|Q|"}), push(go));
}

// copyFromArray writes into the record the form shows, only in edit mode: outside it warns 35092
// and changes nothing; in it the field shows the new value at once and the post stores it.
TEST_F(FormScripts, CopyFromArrayFillsTheShownRecordInEditModeOnly) {
  UIObject* go = runForm(
      "  var values Array[2] AnyType endVar\r\n"
      "  values[1] = 1 values[2] = \"Filled\"\r\n"
      "  msgInfo(\"browsing\", String(Customer.copyFromArray(values)) + \" \" + String(errorCode()) + \" \" +\r\n"
      "          Customer.Value)\r\n"
      "  Customer.edit()\r\n"
      "  msgInfo(\"editing\", String(Customer.copyFromArray(values)) + \" \" + Customer.Value + \" \" +\r\n"
      "          String(Customer.recordStatus(\"Modified\")))\r\n"
      "  msgInfo(\"posted\", String(Customer.endEdit()))\r\n");
  const std::string notInEdit = std::to_string(std::int16_t(35092));
  EXPECT_EQ((std::vector<std::string>{"browsing=False " + notInEdit + " O1", "editing=True Filled True", "posted=True"}),
            push(go));
  EXPECT_EQ("Filled", TextOf(FMrecord(d)->dataModel, 2));
}

// Locates search the form's table and move the form to the match: locate from the start,
// locateNext from the record shown (not the last match), a pattern; an odd argument count warns
// and moves nothing. The form follows record numbers and a TCursor's record; moveToRecord from a
// TCursor that ran past either end warns that end, where reSync counts it as success.
TEST_F(FormScripts, ABoundFieldLocatesAndFollowsCursorsAndRecordNumbers) {
  UIObject* go = runForm(
      "  var tc TCursor endVar\r\n"
      "  msgInfo(\"locate\", String(Customer.locate(\"Name\", \"O3\")) + \" \" + Customer.Value)\r\n"
      "  Customer.home()\r\n"
      "  msgInfo(\"next\", String(Customer.locateNext(\"name\", \"O2\")) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"prior\", String(Customer.locatePrior(\"Name\", \"O3\")) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"pattern\", String(Customer.locatePattern(\"Name\", \"..3\")) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"missing\", String(Customer.locate(\"Name\", \"O9\")) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"record\", String(Customer.moveToRecord(1)) + \" \" + Customer.Value + \" \" +\r\n"
      "          String(Customer.atFirst()) + String(Customer.atLast()) + String(Customer.isEmpty()))\r\n"
      "  msgInfo(\"recno\", String(Customer.moveToRecNo(2)) + \" \" + Customer.Value)\r\n"
      "  tc.attach(Customer) tc.end()\r\n"
      "  msgInfo(\"resync\", String(OrderId.reSync(tc)) + \" \" + Customer.Value + \" \" + String(Customer.atLast()))\r\n"
      "  tc.home()\r\n"
      "  msgInfo(\"move\", String(Customer.moveToRecord(tc)) + \" \" + Customer.Value)\r\n"
      "  tc.end() tc.nextRecord()\r\n"
      "  msgInfo(\"past resync\", String(Customer.reSync(tc)) + \" \" + Customer.Value)\r\n"
      "  Customer.home()\r\n"
      "  msgInfo(\"past move\", String(Customer.moveToRecord(tc)) + \" \" + String(errorCode()) + \" \" +\r\n"
      "          Customer.Value)\r\n"
      "  tc.home() tc.priorRecord()\r\n"
      "  msgInfo(\"before move\", String(Customer.moveToRecord(tc)) + \" \" + String(errorCode()) + \" \" +\r\n"
      "          Customer.Value)\r\n"
      "  tc.nextRecord()\r\n"
      "  msgInfo(\"back on a record\", String(Customer.moveToRecord(tc)) + \" \" + Customer.Value)\r\n");
  EXPECT_EQ((std::vector<std::string>{"locate=True O3", "next=True O2", "prior=False O2", "pattern=True O3",
                                      "missing=False O3", "record=True O1 TrueFalseFalse", "recno=True O2",
                                      "resync=True O3 True", "move=True O1", "past resync=True O3",
                                      "past move=False 8706 O3", "before move=False 8705 O1",
                                      "back on a record=True O2"}),
            push(go));
}

// switchIndex changes the order the form moves in, and back to the primary index; an index the
// table lacks warns 35085 and changes nothing.
TEST_F(FormScripts, SwitchIndexChangesTheOrderOfTheFormsMoves) {
  orderRows = {{"1", "Cy"}, {"2", "Al"}, {"3", "Bo"}};
  UIObject* go = runForm(
      "  msgInfo(\"switched\", String(Customer.switchIndex(\"ByName\", True)) + \" \" + Customer.Value)\r\n"
      "  Customer.home() Customer.nextRecord()\r\n"
      "  msgInfo(\"by name\", Customer.Value)\r\n"
      "  msgInfo(\"missing\", String(Customer.switchIndex(\"Nowhere\")) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"primary\", String(Customer.switchIndex()))\r\n"
      "  Customer.home() Customer.nextRecord()\r\n"
      "  msgInfo(\"by id\", Customer.Value)\r\n");
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"switched=True Cy", "by name=Bo", "missing=False " + code(35085),
                                      "primary=True", "by id=Al"}),
            push(go));
}

// A range or a generic filter set on a bound field limits the form's records; an empty range and
// dropping the filter show them all again; the filter reads back.
TEST_F(FormScripts, RangesAndGenericFiltersLimitTheFormsRecords) {
  UIObject* go = runForm(
      "  var d DynArray[] String kept Array[] AnyType endVar\r\n"
      "  msgInfo(\"range\", String(Customer.setRange(2, 3)) + \" \" + String(Customer.nRecords()) + \" \" +\r\n"
      "          String(Customer.home()) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"kept\", String(Customer.getRange(kept)) + \" \" + String(kept.size()))\r\n"
      "  msgInfo(\"whole\", String(Customer.setRange()) + \" \" + String(Customer.nRecords()))\r\n"
      "  d[\"Name\"] = \"O3\"\r\n"
      "  msgInfo(\"filter\", String(Customer.setGenFilter(d)) + \" \" + String(Customer.nRecords()) + \" \" +\r\n"
      "          Customer.Value)\r\n"
      "  msgInfo(\"read\", String(Customer.getGenFilter(d)) + \" \" + d[\"Name\"])\r\n"
      "  msgInfo(\"dropped\", String(Customer.dropGenFilter()) + \" \" + String(Customer.nRecords()))\r\n"
      "  Customer.home() msgInfo(\"first\", Customer.Value)\r\n");
  EXPECT_EQ((std::vector<std::string>{"range=True 2 True O2", "kept=True 2", "whole=True 3", "filter=True 1 O3",
                                      "read=True O3", "dropped=True 3", "first=O1"}),
            push(go));
}

TEST_F(FormScripts, ALocateWithAnOddArgumentCountWarnsTwiceAndMovesNothing) {
  UIObject* go = runForm(
      "  Customer.nextRecord()\r\n"
      "  msgInfo(\"odd\", String(Customer.locate(\"Name\", \"O3\", \"Id\")) + \" \" + Customer.Value + \" \" +\r\n"
      "          String(errorCode()))\r\n"
      "  errorTrapOnWarnings(Yes)\r\n"
      "  try Customer.locate(\"Name\") onFail msgInfo(\"trapped\", String(errorCode())) endTry\r\n");
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"odd=False O2 " + code(35078), "trapped=" + code(35078)}), push(go));
}

// empty() during an edit cancels the record's changes, empties the table and leaves the form,
// still in edit mode, on its blank first record without an error.
TEST_F(FormScripts, EmptyDuringAnEditCancelsItAndEmptiesTheTable) {
  UIObject* go = runForm(
      "  Customer.edit() Customer.Value = \"Changed\"\r\n"
      "  msgInfo(\"empty\", String(Customer.empty()) + \" \" + String(Customer.nRecords()) + \" \" +\r\n"
      "          String(Customer.isEdit()) + \" [\" + Customer.Value + \"]\")\r\n");
  EXPECT_EQ((std::vector<std::string>{"empty=True 0 True []"}), push(go));
}

// A TCursor attached to a bound field stands on the form's record and moves on its own; a
// StringList attached to a Form value reads that form's list.
TEST_F(FormScripts, ATCursorAndAStringListAttachToTheFormsObjects) {
  UIObject* go = runForm(
      "  var tc TCursor l StringList f Form endVar\r\n"
      "  Customer.nextRecord()\r\n"
      "  msgInfo(\"attached\", String(tc.attach(Customer)) + \" \" + tc.Name)\r\n"
      "  tc.nextRecord()\r\n"
      "  msgInfo(\"moved\", tc.Name + \" \" + Customer.Value)\r\n"
      "  f.attach()\r\n"
      "  msgInfo(\"list\", String(l.attach(f)) + \" \" + l.getString(3))\r\n",
      {}, "", [&](UIManager* form) {
        std::FILE* list = std::fopen((hostRoot + "/work/captions.vnr").c_str(), "wb");
        ASSERT_NE(nullptr, list);
        std::fputs("VNR1\r\n3=Orders\r\n", list);
        std::fclose(list);
        const std::string name = Path("captions");
        FormMgr* f = FMrecord(form);
        std::free(f->stringListFile);
        f->stringListFile = static_cast<char*>(std::malloc(name.size() + 1));
        std::strcpy(f->stringListFile, name.c_str());
        ASSERT_EQ(0, FMLoadStringList(form));
      });
  EXPECT_EQ((std::vector<std::string>{"attached=True O2", "moved=O3 O2", "list=True Orders"}), push(go));
}

// The data model of the running form: a table is found by its name, a field of its record read
// and (in edit mode) written by a name in another case, a link's properties read; a table added by a name too
// long for a table name changes nothing.
TEST_F(FormScripts, DataModelMethodsReachTheTablesOfTheRunningForm) {
  Orders("ITEMS", 2);
  UIObject* go = runForm(
      "  var a AnyType long String i SmallInt endVar\r\n"
      "  long = \"x\" for i from 1 to 300 long = long + \"x\" endFor\r\n"
      "  msgInfo(\"has\", String(dmHasTable(\"ORDERS\")) + \" \" + String(dmHasTable(\"NOWHERE\")))\r\n"
      "  dmGet(\"ORDERS\", \"name\", a) msgInfo(\"get\", String(a))\r\n"
      "  Customer.edit()\r\n"
      "  msgInfo(\"put\", String(dmPut(\"ORDERS\", \"NAME\", \"Put\")) + \" \" + Customer.Value)\r\n"
      "  msgInfo(\"root\", dmGetProperty(\"ORDERS\", \"Name\") + \" \" + dmGetProperty(\"ORDERS\", \"LinkType\") +\r\n"
      "          \" \" + String(dmGetProperty(\"ORDERS\", \"Readonly\")))\r\n"
      "  msgInfo(\"added\", String(dmAddTable(" +
      literal(Path("ITEMS")) +
      ")) + \" \" + String(dmHasTable(\"ITEMS\")))\r\n"
      "  msgInfo(\"unlinked\", dmGetProperty(\"ITEMS\", \"Parent\") + \"|\" + dmGetProperty(\"ITEMS\", "
      "\"LinkType\"))\r\n"
      "  msgInfo(\"long\", String(dmAddTable(long)) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"removed\", String(dmRemoveTable(\"ITEMS\")) + \" \" + String(dmHasTable(\"ITEMS\")))\r\n");
  EXPECT_EQ((std::vector<std::string>{"has=True False", "get=O1", "put=True Put", "root=orders None False",
                                      "added=True True", "unlinked=|None", "long=False " + std::to_string(std::int16_t(35066)),
                                      "removed=True False"}),
            push(go));
}

// dmBuildQueryString writes the query over the running form's whole model into a variable of any
// type, which becomes a String.
TEST_F(FormScripts, DmBuildQueryStringWritesTheQueryOfTheWholeModel) {
  Lines("LINES", 3, 2);
  UIObject* go = runForm(
      "  var q AnyType endVar\r\n"
      "  msgInfo(\"model\", String(dmBuildQueryString(q)) + \" \" + dataType(q) + \" \" +\r\n"
      "          String(q.search(\"ORDERS\") > 0) + String(q.search(\"LINES\") > 0) + String(q.search(\"_join\") > 0))\r\n",
      {}, "", [&](UIManager* form) { Detail(form, FMrecord(form)->dataModel, "LINES"); });
  EXPECT_EQ((std::vector<std::string>{"model=True String TrueTrueTrue"}), push(go));
}

// On a form in design, dmLinkToIndex with an empty Array of master fields takes the detail off
// its master instead of linking it.
TEST_F(FormScripts, DmLinkToIndexWithAnEmptyArrayUnlinksTheDetail) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  UIManager* form = Form("ORDERS");
  TableLink* lines = Detail(form, FMrecord(form)->dataModel, "LINES");
  ASSERT_TRUE(lines && lines->master);
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, form, 0x20, nullptr));
  alignas(16) unsigned char storage[sizeof(kelDisplay)] = {};
  auto* value = reinterpret_cast<kelDatum*>(storage);
  kelInitDisplayFrom(value, kelClassForm, UIOhandle(form));
  alignas(16) unsigned char names[3][64] = {};
  kelDatum* texts[3];
  const char* words[3] = {"ORDERS", "LINES", "ByOrder"};
  for (int i = 0; i < 3; ++i) {
    texts[i] = reinterpret_cast<kelDatum*>(names[i]);
    kelInitString(texts[i]);
    kelAssignString(texts[i], words[i]);
  }
  alignas(16) unsigned char arrayStorage[128] = {};
  auto* fields = reinterpret_cast<kelDatum*>(arrayStorage);
  kelInitArrayOf(fields, kelClassString, 0);
  kelLogical answer;
  kelInitLogical(&answer);
  kelDatum* args[] = {value, texts[0], fields, texts[1], texts[2]};
  const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassForm << 8) | 125));
  ASSERT_NE(nullptr, routine);
  routine(5, args, &answer);
  const bool unlinked = answer.value != 0;
  EXPECT_TRUE(unlinked);
  TableLink* after = FMtableFromName(form, "LINES", 1);
  ASSERT_TRUE(after);
  EXPECT_EQ(nullptr, after->master);
  for (kelDatum* t : texts) kelDestroy(t);
  kelDestroy(fields);
  kelDestroy(value);
}

// A Report value reaches its report's data model as a Form value reaches a form's; the listing
// of open forms leaves the report out, and Create into it keeps a report's rules.
TEST_F(FormScripts, AReportValuesDataModelMethodsReachTheReportsModel) {
  Orders("ORDERS", 2);
  auto* report = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  static_cast<FormDocument*>(static_cast<UIObject*>(report))->session = session;
  static_cast<FormDocument*>(static_cast<UIObject*>(report))->documentType = 2;  // as read from a report file
  FormMgr* f = FMrecord(report);
  f->dataModel = FMcreateTableLink(session, Path("ORDERS").c_str());
  f->dataModel->linkOptions |= 0x0001;
  layoutrt::FMsetLinkOwner(f->dataModel, f);
  ASSERT_EQ(0, FMopenAllTables(report));
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, report, 0x20, nullptr));
  alignas(16) unsigned char storage[sizeof(kelDisplay)] = {};
  auto* value = reinterpret_cast<kelDatum*>(storage);
  kelInitDisplayFrom(value, kelClassReport, UIOhandle(report));
  ASSERT_TRUE(kelDisplay::hasDocumentWindow(static_cast<kelDisplay*>(value)));
  auto call = [&](int number, kelDatum* argument) {
    kelLogical answer;
    kelInitLogical(&answer);
    kelDatum* args[] = {value, argument};
    const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassReport << 8) | number));
    EXPECT_NE(nullptr, routine) << number;
    if (routine) routine(2, args, &answer);
    return answer.value != 0;
  };
  alignas(16) unsigned char textStorage[64] = {};
  auto* text = reinterpret_cast<kelDatum*>(textStorage);
  kelInitString(text);
  kelAssignString(text, "ORDERS");
  EXPECT_TRUE(call(54, text)) << "dmHasTable";
  kelAssignString(text, "NOWHERE");
  EXPECT_FALSE(call(54, text)) << "dmHasTable";
  EXPECT_TRUE(call(62, text)) << "dmBuildQueryString";
  EXPECT_NE(std::string::npos, std::string(kelStringText(text)).find("ORDERS"));
  // The open report is listed among the reports, not the forms.
  auto titles = [&](int number) {
    alignas(16) unsigned char arrayStorage[128] = {};
    auto* list = reinterpret_cast<kelDatum*>(arrayStorage);
    kelInitArrayOf(list, kelClassString, 0);
    kelDatum* args[] = {list};
    if (const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassSystem << 8) | number)))
      routine(1, args, nullptr);
    const std::uint32_t n = kelArrayCount(list);
    kelDestroy(list);
    return n;
  };
  EXPECT_EQ(0u, titles(127)) << "EnumFormNames";
  EXPECT_EQ(1u, titles(128)) << "EnumReportNames";
  // Create into the report goes by the report's rules: no pages in a report.
  auto create = [&](std::int32_t tool) {
    alignas(16) unsigned char variableStorage[sizeof(kelReference)] = {};
    auto* variable = reinterpret_cast<kelDatum*>(variableStorage);
    kelInitUIObject(variable);
    kelLongInt numbers[5];
    const std::int32_t values[5] = {tool, 100, 100, 1000, 500};
    kelDatum* args[7] = {variable};
    for (int i = 0; i < 5; ++i) {
      kelInitLongInt(&numbers[i]);
      kelAssignLong(&numbers[i], values[i]);
      args[i + 1] = &numbers[i];
    }
    args[6] = value;
    const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassUIObject << 8) | 97));
    EXPECT_NE(nullptr, routine);
    // The refusal fails the call; its code stands on the error stack.
    ClearErrorStack(app);
    bool failed = false;
    try {
      if (routine) routine(7, args, nullptr);
    } catch (const kelexec::kelScriptFailure&) {
      failed = true;
    }
    kelDestroy(variable);
    for (LONG i = 0; failed && i < app->errorStack.count; ++i)
      if (app->errorStack.entries[i].code) return int(app->errorStack.entries[i].code);
    return 0;
  };
  EXPECT_EQ(34819, create(17)) << "PageTool";
  kelDestroy(text);
  kelDestroy(value);
  FMcloseAllTables(report);
  UIOdestroy(report);
}

// The links of the model: how a detail links to its master (a root table has no master), the
// neighbours, flags and names of the links, set and read back; a name another link stores and an
// illegal name are refused; a running form refuses relinking; a TCursor attaches to a link of the
// model and the model follows a TCursor's record.
TEST_F(FormScripts, DataModelMethodsReadAndChangeTheLinksOfTheModel) {
  Lines("LINES", 3, 2);
  UIObject* go = runForm(
      "  var m, ix String mf, df Array[] String tc, other TCursor endVar\r\n"
      "  msgInfo(\"detail\", String(dmEnumLinkFields(m, mf, \"LINES\", df, ix)) + \" \" + m + \" \" +\r\n"
      "          String(mf.size()) + mf[1] + \"=\" + df[1])\r\n"
      "  msgInfo(\"root\", String(dmEnumLinkFields(m, mf, \"ORDERS\", df, ix)) + \" [\" + m + \"] \" +\r\n"
      "          String(mf.size()) + String(df.size()))\r\n"
      "  msgInfo(\"props\", dmGetProperty(\"LINES\", \"LinkType\") + \" \" + dmGetProperty(\"ORDERS\", \"One-to-many\") +\r\n"
      "          \" \" + dmGetProperty(\"LINES\", \"Parent\") + \" \" + String(dmGetProperty(\"ORDERS\", \"AutoAppend\")) +\r\n"
      "          String(dmGetProperty(\"ORDERS\", \"StrictTranslation\")) + String(dmGetProperty(\"ORDERS\", \"Locked\")))\r\n"
      "  msgInfo(\"named\", String(dmSetProperty(\"LINES\", \"Name\", \"Items\")) + \" \" + String(dmHasTable(\"Items\")) +\r\n"
      "          \" \" + dmGetProperty(\"Items\", \"Name\"))\r\n"
      "  msgInfo(\"taken\", String(dmSetProperty(\"ORDERS\", \"Name\", \"Items\")) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"illegal\", String(dmSetProperty(\"ORDERS\", \"Name\", \"a b\")) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"flag\", String(dmSetProperty(\"ORDERS\", \"AutoAppend\", False)) +\r\n"
      "          String(dmGetProperty(\"ORDERS\", \"AutoAppend\")))\r\n"
      "  msgInfo(\"unknown\", String(dmSetProperty(\"ORDERS\", \"Color\", 1)) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"unlink\", String(dmUnlink(\"ORDERS\", \"Items\")) + \" \" + String(errorCode()))\r\n"
      "  msgInfo(\"attach\", String(dmAttach(tc, \"Items\")) + \" \" + String(tc.nRecords()) + \" \" + tc.Text)\r\n"
      "  other.attach(Customer) other.end()\r\n"
      "  msgInfo(\"resync\", String(dmResync(\"ORDERS\", other)) + \" \" + Customer.Value)\r\n",
      {}, "", [&](UIManager* form) { Detail(form, FMrecord(form)->dataModel, "LINES"); });
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  EXPECT_EQ((std::vector<std::string>{"detail=True orders 1Id=Order", "root=True [] 00",
                                      "props=One-to-many lines orders TrueTrueFalse", "named=True True Items",
                                      "taken=False " + code(33891), "illegal=False " + code(34997),
                                      "flag=TrueFalse", "unknown=False " + code(33859),
                                      "unlink=False " + code(34079), "attach=True 2 L1.1", "resync=True O3"}),
            push(go));
}

// The listings of the model: a row per link, and the properties of a one-table model in their
// order; the field names of a bound object's table are appended to an Array.
TEST_F(FormScripts, TheDataModelIsListedIntoTables) {
  const std::string links = literal(Path("LINKS")), model = literal(Path("MODEL"));
  UIObject* go = runForm(
      "  var t TCursor s String names Array[] String endVar\r\n"
      "  msgInfo(\"links\", String(enumTableLinks(" + links + ")))\r\n"
      "  t.open(" + links + ") s = \"\"\r\n"
      "  scan t: s = s + t.Table + \"|\" + t.Parent + \"|\" + t.LinkType + \";\" endScan\r\n"
      "  t.close() msgInfo(\"rows\", s)\r\n"
      "  msgInfo(\"model\", String(enumDataModel(" + model + ")))\r\n"
      "  t.open(" + model + ") s = \"\"\r\n"
      "  scan t: s = s + t.PropertyName + \"=\" + t.PropertyValue + \";\" endScan\r\n"
      "  t.close() msgInfo(\"properties\", s)\r\n"
      "  Customer.EnumFieldNames(names) Customer.EnumFieldNames(names)\r\n"
      "  msgInfo(\"fields\", String(names.size()) + \" \" + names[1] + \" \" + names[4])\r\n");
  const auto shown = push(go);
  ASSERT_EQ(5u, shown.size());
  EXPECT_EQ("links=True", shown[0]);
  EXPECT_EQ("rows=orders||None;", shown[1]);
  EXPECT_EQ("model=True", shown[2]);
  EXPECT_EQ("properties=Name=;FullName=" + Path("ORDERS") + ".DB" +
                ";Index=;LinkType=None;Readonly=False;AutoAppend=True;StrictTranslation=True;",
            shown[3]);
  EXPECT_EQ("fields=4 Id Name", shown[4]);
}

// Create makes an object of a tool inside a container of the running form and binds the variable
// to it; a tool without a prototype fails with 34871; Delete destroys the object, and refuses
// self with 34889.
TEST_F(FormScripts, CreateMakesObjectsOfAToolAndDeleteDestroysThem) {
  UIObject* go = runForm(
      "  var o, p, s UIObject endVar\r\n"
      "  o.create(BoxTool, 100, 100, 500, 300, Box1)\r\n"
      "  msgInfo(\"created\", o.Class + \" \" + o.Container.Name + \" \" + String(o.Position) + \" \" + String(o.Size))\r\n"
      "  o.Name = \"Made\"\r\n"
      "  try p.create(16, 0, 0, 10, 10, Box1) onFail msgInfo(\"tool16\", String(errorCode())) endTry\r\n"
      "  s.attach()\r\n"
      "  try s.delete() onFail msgInfo(\"self\", String(errorCode())) endTry\r\n");
  auto code = [](int c) { return std::to_string(std::int16_t(c)); };
  UIObject* box1 = nullptr;
  for (UIObject* c : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
    if (nameOf(c) == "Box1") box1 = c;
  ASSERT_NE(nullptr, box1);
  EXPECT_EQ((std::vector<std::string>{"created=Box Box1 (100,100) (500,300)", "tool16=" + code(34871),
                                      "self=" + code(34889)}),
            push(go));
  ASSERT_EQ(1u, children(box1).size());
  EXPECT_EQ("Made", nameOf(children(box1)[0]));
}

// A crosstab a script makes starts with its three cells, as one placed in design does: the
// column cell, the categories cell and the summaries cell, each with a Field.
TEST_F(FormScripts, ACrosstabMadeByCreateStartsWithItsThreeCells) {
  UIObject* go = runForm(
      "  var o UIObject endVar\r\n"
      "  o.create(XtabTool, 3500, 200, 4000, 2000, Page1)\r\n"
      "  o.Name = \"Made\"\r\n"
      "  msgInfo(\"created\", o.Class)\r\n",
      {}, "", [](UIManager* form) {
        // The page as large as the crosstab needs.
        UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(form))->first;
        page->width = 8000, page->height = 6000;
      });
  EXPECT_EQ((std::vector<std::string>{"created=Crosstab"}), push(go));
  UIObject* made = nullptr;
  for (UIObject* c : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
    if (nameOf(c) == "Made") made = c;
  ASSERT_NE(nullptr, made);
  const std::vector<UIObject*> cells = children(made);
  ASSERT_EQ(3u, cells.size());
  const std::int32_t lefts[] = {1740, 75, 1740}, tops[] = {75, 540, 540};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::uint32_t(kFMTypeCell), cells[i]->cls->key) << i;
    EXPECT_EQ(lefts[i], cells[i]->left) << i;
    EXPECT_EQ(tops[i], cells[i]->top) << i;
    ASSERT_EQ(1u, children(cells[i]).size()) << i;
    EXPECT_EQ(std::uint32_t(kFMTypeField), children(cells[i])[0]->cls->key) << i;
  }
}

TEST_F(FormScripts, DeleteDestroysTheObjectAVariableDesignates) {
  UIObject* go = runForm(
      "  var o UIObject endVar\r\n"
      "  o.attach(\"Box2\") o.delete()\r\n"
      "  msgInfo(\"deleted\", \"\")\r\n");
  const auto shown = push(go);
  for (UIObject* c : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
    EXPECT_NE("Box2", nameOf(c));
  EXPECT_EQ((std::vector<std::string>{"deleted="}), shown);
}

// PostAction leaves the action to the form window, which performs it when it takes the message:
// the method sees the record unmoved, the form moves once the messages are handled; a form
// whose window is gone takes none.
TEST_F(FormScripts, PostActionIsPerformedWhenTheFormWindowTakesItsMessage) {
  UIObject* go = runForm(
      "  Customer.postAction(DataNextRecord) msgInfo(\"posted\", Customer.Value)\r\n");
  EXPECT_EQ((std::vector<std::string>{"posted=O1"}), push(go));
  for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_EQ("O2", TextOf(FMrecord(d)->dataModel, 2));
  const kelDisplayServices* s = kelGetDisplayServices();
  ASSERT_TRUE(s && s->postAction && s->formWindowOf);
  HWND window = s->formWindowOf(UIOhandle(d));
  ASSERT_TRUE(window);
  UIObject* customer = nullptr;
  for (UIObject* c : children(go->container))
    if (nameOf(c) == "Customer") customer = c;
  ASSERT_TRUE(customer);
  DestroyWindow(window);
  EXPECT_FALSE(s->postAction(UIOhandle(customer), 3072)) << "DataNextRecord to a form without its window";
}

// An object's timer runs at 100 ms at least; a period of 0 starts none; killTimer stops them.
TEST_F(FormScripts, ATimerRunsAtLeastEvery100msAndAZeroPeriodStartsNone) {
  // The first push sets the timers, the second stops them.
  UIObject* go = runForm(
      "  if Spare.Value = \"set\" then Box1.killTimer() Spare.killTimer()\r\n"
      "  else Box1.setTimer(50) Box2.setTimer(0) Spare.setTimer(300, False) Spare.Value = \"set\" endIf\r\n");
  push(go);
  auto timerOf = [](const char* name, UIObject* page) -> const UITimerEntry* {
    UITimerTable* t = UIOtimerTable();
    for (UIObject* c : children(page)) {
      if (nameOf(c) != name) continue;
      for (std::int32_t i = 0; t && i < t->used; ++i)
        if (t->entries[i].owner == c) return &t->entries[i];
    }
    return nullptr;
  };
  UIObject* page = go->container;
  const UITimerEntry* box1 = timerOf("Box1", page);
  ASSERT_NE(nullptr, box1);
  EXPECT_EQ(100u, box1->period);
  EXPECT_EQ(1u, box1->repeating);
  EXPECT_EQ(nullptr, timerOf("Box2", page));
  const UITimerEntry* spare = timerOf("Spare", page);
  ASSERT_NE(nullptr, spare);
  EXPECT_EQ(300u, spare->period);
  EXPECT_EQ(0u, spare->repeating);
  push(go);
  EXPECT_EQ(nullptr, timerOf("Box1", page));
  EXPECT_EQ(nullptr, timerOf("Spare", page));
}

// EnumDataPoints lists only a chart's points: on a field it answers False and leaves the Array.
TEST_F(FormScripts, EnumDataPointsOnAFieldLeavesTheArray) {
  UIObject* go = runForm(
      "  var points Array[] Number endVar\r\n"
      "  points.addLast(7)\r\n"
      "  msgInfo(\"field\", String(Customer.EnumDataPoints(points)) + \" \" + String(points.size()) + \" \" +\r\n"
      "          String(points[1]))\r\n");
  EXPECT_EQ((std::vector<std::string>{"field=False 1 7.00"}), push(go));
}

// The listings of the form's objects: the classes with their properties (no FastText class),
// every object with its class, the selected properties of the selected objects (appended when
// asked), one object's properties into a DynArray, and the titles of the open forms.
TEST_F(FormScripts, TheFormsObjectsAreListedIntoTablesAndArrays) {
  const std::string classes = literal(Path("CLASSES")), names = literal(Path("NAMES")),
                    props = literal(Path("PROPS"));
  UIObject* go = runForm(
      "  var t TCursor s String n, fast, boxes LongInt none, wanted, forms Array[] String d DynArray[] String endVar\r\n"
      "  msgInfo(\"classes\", String(EnumUIClasses(" + classes + ")))\r\n"
      "  t.open(" + classes + ") fast = 0 boxes = 0\r\n"
      "  scan t: if t.ClassName = \"FastText\" then fast = fast + 1 endIf\r\n"
      "          if t.ClassName = \"Box\" then boxes = boxes + 1 endIf endScan\r\n"
      "  t.close() msgInfo(\"rows\", String(fast) + \" \" + String(boxes > 0))\r\n"
      "  msgInfo(\"names\", String(Box1.EnumUIObjectNames(" + names + ")))\r\n"
      "  t.open(" + names + ") s = \"\"\r\n"
      "  scan t: s = s + t.ObjectName + \"=\" + t.ObjectClass + \";\" endScan\r\n"
      "  t.close() msgInfo(\"objects\", s)\r\n"
      "  wanted.addLast(\"Name\")\r\n"
      "  msgInfo(\"qa\", String(Box1.QAEnumProps(" + props + ", none, wanted, True)) +\r\n"
      "          String(Box2.QAEnumProps(" + props + ", none, wanted, False)))\r\n"
      "  t.open(" + props + ") s = \"\"\r\n"
      "  scan t: s = s + t.PropertyName + \"=\" + t.PropertyValue + \";\" endScan\r\n"
      "  t.close() msgInfo(\"selected\", s)\r\n"
      "  Box1.EnumUIObjectProperties(d) msgInfo(\"own\", d[\"Name\"])\r\n"
      "  enumFormNames(forms) msgInfo(\"forms\", String(forms.size()))\r\n");
  const auto shown = push(go);
  ASSERT_EQ(8u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_EQ("classes=True", shown[0]);
  EXPECT_EQ("rows=0 True", shown[1]);
  EXPECT_EQ("names=True", shown[2]);
  EXPECT_NE(std::string::npos, shown[3].find("Box1=Box;")) << shown[3];
  EXPECT_EQ("qa=TrueTrue", shown[4]);
  EXPECT_EQ("selected=Name=Box1;Name=Box2;", shown[5]);
  EXPECT_EQ("own=Box1", shown[6]);
  EXPECT_EQ("forms=1", shown[7]);
}

// EnumObjectNames lists the form itself first, then its pages and their objects by full name.
TEST_F(FormScripts, EnumObjectNamesListsTheFormFirst) {
  UIObject* go = runForm(
      "  var names Array[] String all String i SmallInt endVar\r\n"
      "  all = \"\" EnumObjectNames(names)\r\n"
      "  for i from 1 to names.size() all = all + names[i] + \"|\" endFor\r\n"
      "  msgInfo(\"all\", all)\r\n"
      "  Box1.EnumObjectNames(names)\r\n"
      "  msgInfo(\"box\", String(names.size()) + \" \" + names[1])\r\n");
  std::string all;
  char name[256] = {};
  UIOfullName(d, nullptr, name);
  all = std::string(name) + "|";
  for (UIObject* page : children(d)) {
    UIOfullName(page, nullptr, name);
    all += std::string(name) + "|";
    for (UIObject* o : children(page)) {
      UIOfullName(o, nullptr, name);
      all += std::string(name) + "|";
    }
  }
  UIObject* box1 = nullptr;
  for (UIObject* o : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
    if (nameOf(o) == "Box1") box1 = o;
  ASSERT_NE(nullptr, box1);
  UIOfullName(box1, nullptr, name);
  EXPECT_EQ((std::vector<std::string>{"all=" + all, "box=1 " + std::string(name)}), push(go));
  EXPECT_NE(std::string::npos, all.find("Page1.Box1|")) << all;
}

// Twips and pixels convert with the scale of the object's form: an inch is the screen's pixels
// per inch.
TEST_F(FormScripts, TwipsAndPixelsConvertWithTheFormsScale) {
  UIObject* go = runForm(
      "  var p Point endVar\r\n"
      "  p = Box1.twipsToPixels(Point(1440, 2880))\r\n"
      "  msgInfo(\"pixels\", String(p.x()) + \" \" + String(p.y()))\r\n"
      "  p = Box1.pixelsToTwips(p)\r\n"
      "  msgInfo(\"twips\", String(p.x()) + \" \" + String(p.y()))\r\n");
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(
      (std::vector<std::string>{"pixels=" + std::to_string(dpiX) + " " + std::to_string(2 * dpiY), "twips=1440 2880"}),
      push(go));
}

// With screen updates delayed a written property leaves the form's window alone; delaying no
// more updates it at once. The form's window update records the value it would show.
std::vector<std::string> gUpdates;
UIMupdateWindowOp gFormUpdate = nullptr;
UIObject* gShown = nullptr;
void countUpdate(UIManager* m) {
  char text[256] = {};
  PRgetPropString(gShown, 88, text);
  gUpdates.push_back(text);
  gFormUpdate(m);
}
TEST_F(FormScripts, DelayedScreenUpdatesLeaveTheWindowUntilTheyEnd) {
  UIObject* go = runForm(
      "  Spare.Value = 1\r\n"
      "  delayScreenUpdates(Yes)\r\n"
      "  Spare.Value = 2 Spare.Value = 3\r\n"
      "  delayScreenUpdates(No)\r\n");
  for (UIObject* o : children(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first))
    if (nameOf(o) == "Spare") gShown = o;
  ASSERT_NE(nullptr, gShown);
  UIClassInfo* form = FindUIClassInfo("Form");
  gFormUpdate = reinterpret_cast<UIMupdateWindowOp>(form->ops[kSlotUpdateWindow]);
  form->ops[kSlotUpdateWindow] = reinterpret_cast<UIOpSlot>(countUpdate);
  gUpdates.clear();
  push(go);
  form->ops[kSlotUpdateWindow] = reinterpret_cast<UIOpSlot>(gFormUpdate);
  EXPECT_EQ(0, pushed) << lastMessage();
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), gUpdates);
}

}  // namespace uiobject_test
