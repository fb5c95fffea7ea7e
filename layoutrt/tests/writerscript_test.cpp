// Scripts as application writers write them, compiled from their documents and run: the object
// words self, container, active, subject and LastMouseClicked in the methods of a form's objects
// (nested ones too), of the form itself and of a script document read back from its file.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "kelexec/sysprocs.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "formscripts.h"
#include "layoutrt/display.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/records.h"
#include "oleobj.h"
#include "layoutrt/status.h"
#include "uidriver/uidriver.h"
#include "zqe/zqe.h"

namespace writerscript_test {

using formscripts_fixture::FormScripts;
using layoutrt::asOle;
using layoutrt::kOleStWantKeys;

class AppScripts : public FormScripts {
 protected:
  // Saves a script document whose run method has the body given, and runs the saved file as the
  // desktop runs a script named to it; answers what its message boxes and the error stack said.
  std::vector<std::string> runScript(const std::string& body) {
    UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(script);
    if (!script) return {};
    const std::string source = "method run(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(script, kEvRun, "run", source.c_str()));
    const std::string path = Path("APPSCRIPT");
    FMsetDocumentPath(script, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(script, 1)) << lastMessage();
    UIOdestroy(script);
    {
      // A compile error shows here with the compiler's message.
      UIManager* again = CreateDesignManager(desk->window(), (path + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
      EXPECT_TRUE(again) << lastMessage();
      if (!again) return {};
      int errors = 0;
      kelexec::kelDLLComp* compiled = nullptr;
      DsvtDocumentOf(again)->state |= kDocNeedsCompile;
      EXPECT_EQ(0, dsvtCompile(again, 0, &errors, 1, &compiled));
      EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage << " at line " << getCompileTimes()->ErrorLine;
      UIOdestroy(again);
    }
    // A run-time failure shows the error dialog over the error stack: what it shows is kept.
    std::vector<std::string> out;
    vrplat::uidriver::AddDialogRule({}, {vrplat::uidriver::Run([&](HWND) { stackInto(out); }),
                                         vrplat::uidriver::CloseDialog()});
    UIManager* loaded = KelLoadDisplay(desk->window(), 1, (path + ".ssl").c_str(), 4, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(loaded) << lastMessage();
    if (loaded) {
      const std::uint32_t handle = UIOhandle(loaded);
      FMrunScript(loaded);
      if (UIOfromHandle(handle) && loaded->window) KelDestroyDisplay(loaded->window, 0);
    }
    // What the run posted (a closed document's window goes so) is served as the desktop would.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    vrplat::uidriver::ClearDialogRules();
    stackInto(out);
    ClearErrorStack(app);
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) out.push_back(m.caption + "=" + m.text);
    return out;
  }
  // The form's page shown and as large as its objects need, as a form's pages are.
  static void showPage(UIManager* d) {
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    page->objectFlags |= kUIOVisible;
    page->width = 6000, page->height = 5000;
  }
  // The entries of the error stack as "stack=code text".
  void stackInto(std::vector<std::string>& out) {
    for (LONG i = 0; i < app->errorStack.count; ++i) {
      const ErrorEntry& e = app->errorStack.entries[i];
      out.push_back("stack=" + std::to_string(e.code) + " " + (e.text ? e.text : ""));
    }
  }
  // A form over ORDERS saved as SAVED.fsl: the fields Customer (bound) and Spare, the boxes Box1
  // and Box2 and the button Go, whose pushButton method has the body given; `prepare` sees the
  // page before the save. Answers the file.
  std::string savedForm(const std::string& goBody, const std::function<void(UIObject*)>& prepare = nullptr) {
    Orders("ORDERS", 3);
    UIManager* form = Form("ORDERS");
    UIObject* page = add(form, "Page", "Page1");
    field(form, page, "Customer", 2, 500);
    field(form, page, "Spare", 0, 1000);
    box(page, "Box1", 0);
    box(page, "Box2", 2000);
    UIObject* button = add(page, "Button", "Go");
    button->top = 4000, button->width = 1000, button->height = 400;
    button->objectFlags |= kUIOVisible;
    data_test::SetPushButtonMethod(button, goBody);
    if (prepare) prepare(page);
    const std::string path = Path("SAVED");
    FMsetDocumentPath(form, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(form, 1)) << lastMessage();
    FMcloseAllTables(form);
    docs.erase(std::find(docs.begin(), docs.end(), form));
    UIOdestroy(form);
    return path + ".fsl";
  }
};

// A script opens a saved form and reaches its objects through dotted paths from the Form value:
// it reads and writes a field's Value and a box's Color and pushes a button, whose method sees
// what the script wrote; a name the form lacks fails with the object's name, a last name that
// is neither an object nor a property of the one before it as a property that object lacks.
TEST_F(AppScripts, AScriptReachesAFormsObjectsThroughDottedPathsFromItsFormValue) {
  const std::string file = savedForm("  msgInfo(\"go\", String(Spare.Value) + \" \" + String(Box1.Color = Red))\r\n");
  const std::vector<std::string> seen = runScript(
      "  var f Form endVar\r\n"
      "  f.open(" + literal(file) + ")\r\n"
      "  msgInfo(\"customer\", f.Customer.Value)\r\n"
      "  f.Spare.Value = 5\r\n"
      "  f.Box1.Color = Red\r\n"
      "  msgInfo(\"colour\", String(f.Box1.Color = Red) + String(f.Page1.Box2.Color = Red))\r\n"
      "  f.Go.pushButton()\r\n"
      "  try f.Nowhere.Value = 1 onFail msgInfo(\"nowhere\", String(errorCode())) endTry\r\n"
      "  try f.Box1.Colour = Red onFail msgInfo(\"misnamed\", String(errorCode())) endTry\r\n"
      "  try msgInfo(\"never\", f.Box2.Colour) onFail msgInfo(\"misread\", String(errorCode())) endTry\r\n"
      "  try f.Box1.Nowhere.Color = Red onFail msgInfo(\"inner\", String(errorCode())) endTry\r\n"
      "  f.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"customer=O1", "colour=TrueFalse", "go=5 True",
                                      "nowhere=" + std::to_string(std::int16_t(34890)),
                                      "misnamed=" + std::to_string(std::int16_t(34886)),
                                      "misread=" + std::to_string(std::int16_t(34886)),
                                      "inner=" + std::to_string(std::int16_t(34890))}),
            seen);
}

// A custom method of a form's object is called by name from a script, through a dotted path
// from the Form value and through a UIObject variable, and gives back what it wrote into its
// var parameter; a name the object has no method of, or a call with another count of arguments,
// fails as a method that is not visible from the object.
TEST_F(AppScripts, AScriptCallsACustomMethodOfAFormsObjectByName) {
  const std::string file = savedForm("", [](UIObject* page) {
    UIObject* box1 = nullptr;
    for (UIObject* c : children(page))
      if (nameOf(c) == "Box1") box1 = c;
    ASSERT_TRUE(box1);
    std::uint32_t id = 0;
    ASSERT_EQ(0, dsvtReserveName(box1, "twice", &id));
    ASSERT_EQ(0, dsvtNewSource(box1, id, "twice",
                               "method twice(var n SmallInt)\r\n"
                               "  msgInfo(\"twice\", self.name + \" \" + String(n))\r\n"
                               "  n = n * 2\r\n"
                               "endMethod\r\n"));
  });
  const std::vector<std::string> seen = runScript(
      "  var f Form u UIObject n SmallInt endVar\r\n"
      "  f.open(" + literal(file) + ")\r\n"
      "  n = 4 f.Box1.twice(n) msgInfo(\"path\", String(n))\r\n"
      "  u.attach(f, \"Box1\") u.twice(n) msgInfo(\"value\", String(n))\r\n"
      "  try f.Box2.twice(n) onFail msgInfo(\"other\", String(errorCode())) endTry\r\n"
      "  try f.Box1.twice() onFail msgInfo(\"count\", String(errorCode())) endTry\r\n"
      "  f.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"twice=Box1 4", "path=8", "twice=Box1 8", "value=16",
                                      "other=" + std::to_string(std::int16_t(34823)),
                                      "count=" + std::to_string(std::int16_t(34823))}),
            seen);
}

// A script makes a form, places a field and a table frame on it, binds the field to a table's
// field and the frame to a table through their properties, saves the form, opens it and reads
// what they show through dotted paths.
TEST_F(AppScripts, AScriptMakesAFormBindsItsFieldAndTableFrameAndOpensIt) {
  Orders("ORDERS", 3);
  const std::string file = Path("MADE");
  const std::vector<std::string> seen = runScript(
      "  var f Form fld, tf UIObject endVar\r\n"
      "  f.create()\r\n"
      "  fld.create(FieldTool, 200, 200, 2400, 300, f)\r\n"
      "  fld.FieldName = \"ORDERS.Name\"\r\n"
      "  fld.Name = \"Who\"\r\n"
      "  tf.create(TableFrameTool, 200, 800, 4000, 1500, f)\r\n"
      "  tf.Name = \"Lines\"\r\n"
      "  tf.TableName = " + literal(Path("ORDERS.DB")) + "\r\n"
      "  msgInfo(\"bound\", tf.TableName)\r\n"
      "  f.save(" + literal(file) + ")\r\n"
      "  f.close()\r\n"
      "  f.open(" + literal(file) + ")\r\n"
      "  msgInfo(\"who\", f.Who.Value)\r\n"
      "  msgInfo(\"frame\", f.Lines.TableName)\r\n"
      "  f.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"bound=ORDERS.DB", "who=O1", "frame=ORDERS.DB"}), seen);
}

// A table frame a script binds to ORDERS through its TableName shows the orders in its rows when
// the form's data model holds ORDERS alone and when it also holds CUSTOMER, not linked to it (a
// field bound to CUSTOMER first): the frame's fields stay bound to ORDERS, and the saved form
// opened as the desktop opens it draws each row's record.
TEST_F(AppScripts, AScriptsTableFrameShowsItsRowsBesideAnUnlinkedTable) {
  Orders("ORDERS", 10);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUSTOMER",
                                              {testsupport::ZqeField("CustNo", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "C1"}, {"2", "C2"}}));
  const struct {
    const char* field;
    const char* file;
    std::vector<std::string> roots;
  } cases[] = {{"ORDERS.Name", "ALONE", {"ORDERS"}}, {"CUSTOMER.Name", "BESIDE", {"CUSTOMER", "ORDERS"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string file = Path(c.file);
    const std::vector<std::string> seen = runScript(
        "  var f Form fld, tf UIObject endVar\r\n"
        "  f.create()\r\n"
        "  fld.create(FieldTool, 200, 200, 2400, 300, f)\r\n"
        "  fld.FieldName = \"" + std::string(c.field) + "\"\r\n"
        "  tf.create(TableFrameTool, 200, 800, 4000, 1500, f)\r\n"
        "  tf.Name = \"Lines\"\r\n"
        "  tf.TableName = " + literal(Path("ORDERS.DB")) + "\r\n"
        "  msgInfo(\"bound\", f.ORDERS_Name.FieldName)\r\n"
        "  f.save(" + literal(file) + ")\r\n"
        "  f.close()\r\n");
    EXPECT_EQ((std::vector<std::string>{"bound=Name"}), seen);

    UIManager* form = CreateDesignManager(desk->window(), (file + ".fsl").c_str(), 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(form);
    docs.push_back(form);
    std::vector<std::string> roots;
    for (TableLink* l = FMrecord(form)->dataModel; l; l = l->next) {
      std::string name = l->tableName;
      name = name.substr(name.find_last_of('\\') + 1);
      roots.push_back(name.substr(0, name.find('.')));
    }
    EXPECT_EQ(c.roots, roots);
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, form, 0, nullptr);
    ASSERT_TRUE(window);
    auto* t = static_cast<FormTable*>(UICfindName(FormPageNth(form, 1), "LINES", 1, 0));
    ASSERT_TRUE(t && t->rowRecord && t->rowRecord->link);
    InvalidateRect(window, nullptr, TRUE);
    MSG m;
    for (int i = 0; i < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
    UpdateWindow(window);
    // Every row's cells draw text: dark pixels inside each field, away from its edges.
    int rows = 0;
    for (FormRecord* r = t->rowRecord; r; r = r->nextCopy, ++rows) {
      for (UIObject* cell = r->first; cell; cell = cell->next) {
        FormField* f = FFfield(cell);
        ASSERT_TRUE(f);
        EXPECT_EQ(kFBTable, f->binding.kind) << nameOf(cell);
        LongRect b;
        GlobalObjectBounds(cell, &b);
        LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
        UIop<UIMpointsOp>(form, kSlotPos2Pix)(form, p, p, 2);
        int ink = 0;
        for (int y = p[0].y + 2; y < p[1].y - 2; ++y)
          for (int x = p[0].x + 2; x < p[1].x - 2; ++x)
            if (GetRValue(vrplat::uidriver::PixelAt(window, x, y)) < 0x80) ++ink;
        EXPECT_GT(ink, 0) << "row " << r->row << " " << nameOf(cell);
      }
    }
    EXPECT_EQ(5, rows);
    FMdesignMode(form);
    DestroyWindow(frame);
  }
}

// The document windows left in this desktop (its own or inside frames), by class.
std::vector<std::string> documentWindows(HWND desktop) {
  std::vector<std::string> out;
  std::function<void(HWND)> walk = [&](HWND w) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[64] = {};
      GetClassNameA(c, cls, int(sizeof cls));
      if (std::string(cls) == "RT-FormMgr32") out.push_back(cls);
      walk(c);
    }
  };
  walk(desktop);
  return out;
}

// A form a script makes (in design, in a desktop that embeds the forms engine) goes with its
// window when the script closes it, saved or not; one it opens from the file goes the same way.
TEST_F(AppScripts, AFormAScriptMadeGoesWithItsWindowWhenClosed) {
  Orders("ORDERS", 3);
  const std::string file = Path("GONE");
  const std::vector<std::string> seen = runScript(
      "  var f, g Form b UIObject endVar\r\n"
      "  f.create() msgInfo(\"closed\", String(f.close()))\r\n"
      "  f.create() b.create(BoxTool, 100, 100, 500, 300, f) f.save(" + literal(file) + ")\r\n"
      "  msgInfo(\"saved\", String(f.close()))\r\n"
      "  g.open(" + literal(file) + ") msgInfo(\"opened\", String(g.close()))\r\n");
  EXPECT_EQ((std::vector<std::string>{"closed=True", "saved=True", "opened=True"}), seen);
  EXPECT_EQ(std::vector<std::string>{}, documentWindows(desk->window()));
}

// A mouse event's object hit is the object under its point, found by the form's hit test: each
// of two boxes under a point of its own, the page between them, and off the page the form.
TEST_F(AppScripts, GetObjectHitAnswersTheObjectUnderThePoint) {
  const std::vector<ObjectMethod> methods = {
      {"Box1", 10, "mouseMove",
       "method mouseMove(var eventInfo MouseEvent)\r\n"
       "  var u UIObject hit Logical endVar\r\n"
       "  hit = eventInfo.getObjectHit(u)\r\n"
       "  msgInfo(\"hit\", String(eventInfo.x()) + \" \" + String(hit) + \" \" + u.name)\r\n"
       "endMethod\r\n"},
  };
  // Box1 spans 0-1000 across, Box2 2000-3000, both from 3000 down; points are Box1's own.
  UIObject* go = runForm(
      "  Box1.MouseMove(100, 100, 0)\r\n"
      "  Box1.MouseMove(2100, 100, 0)\r\n"
      "  Box1.MouseMove(1500, 100, 0)\r\n"
      "  Box1.MouseMove(9000, 100, 0)\r\n",
      methods, "", showPage);
  char formName[64] = {};
  UIOgetName(d, formName);
  EXPECT_EQ((std::vector<std::string>{"hit=100 True Box1", "hit=2100 True Box2", "hit=1500 True Page1",
                                      std::string("hit=9000 True ") + formName}),
            push(go));
}

// The common procedures and the blank-as-zero setting in a script: blank() gives a blank value,
// Trace and the developer breakpoints go on at once (the I and S forms with their results), and
// with blankAsZero(True) a blank operand counts as zero in arithmetic, as isBlankZero() says.
TEST_F(AppScripts, BlankTraceBreakpointsAndBlankAsZero) {
  const std::vector<std::string> seen = runScript(
      "  var v, x AnyType n, b Number i SmallInt t String endVar\r\n"
      "  v = blank() msgInfo(\"blank\", String(v.isBlank()) + \" \" + v.DataType())\r\n"
      "  n = 5 n.trace() v.trace() Trace(\"text\")\r\n"
      "  DebugInt3() i = DebugInt3I() t = DebugInt3S()\r\n"
      "  msgInfo(\"breaks\", String(i) + \"[\" + t + \"]\")\r\n"
      "  b.blank()\r\n"
      "  x = b + 1 msgInfo(\"off\", String(isBlankZero()) + \" \" + String(x.isBlank()))\r\n"
      "  blankAsZero(True)\r\n"
      "  x = b + 1 msgInfo(\"on\", String(isBlankZero()) + \" \" + String(x))\r\n"
      "  blankAsZero(False)\r\n"
      "  x = b + 1 msgInfo(\"again\", String(isBlankZero()) + \" \" + String(x.isBlank()))\r\n");
  EXPECT_EQ((std::vector<std::string>{"blank=True AnyType", "breaks=0[ ]", "off=False True", "on=True 1.00",
                                      "again=False True"}),
            seen);
}

// A Record stored into a TCursor writes its fields into the cursor's current record, up to the
// smaller count; the record read back through the cursor shows them. A Record's Array and
// DynArray fields start empty and take elements.
TEST_F(AppScripts, ARecordStoredIntoATCursorWritesItsFields) {
  Orders("ORDERS", 3);
  const std::vector<std::string> seen = runScript(
      "  type Order = record Id LongInt Name String endRecord\r\n"
      "       Wide = record Id LongInt Name String Extra String endRecord\r\n"
      "       Holder = record Items Array[] String Map DynArray[] String Id LongInt endRecord endType\r\n"
      "  var t TCursor r, back Order w Wide h Holder endVar\r\n"
      "  t.open(" + literal(Path("ORDERS.DB")) + ") t.edit()\r\n"
      "  r.Id = 1 r.Name = \"Renamed\" t = r t.postRecord()\r\n"
      "  back = t msgInfo(\"first\", String(back.Id) + \" \" + back.Name)\r\n"
      "  t.nextRecord() w.Id = 2 w.Name = \"Wider\" w.Extra = \"x\" t = w t.postRecord()\r\n"
      "  msgInfo(\"second\", String(t.Id) + \" \" + t.Name)\r\n"
      "  h.Id = 3 h.Map[\"a\"] = \"held\" h.Items.setSize(1) h.Items[1] = \"one\"\r\n"
      "  msgInfo(\"holder\", String(h.Id) + \" \" + h.Map[\"a\"] + \" \" + String(h.Items[1]))\r\n"
      "  t.endEdit() t.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"first=1 Renamed", "second=2 Wider", "holder=3 held one"}), seen);
}

// A Record's fields of a record type, a sized array and an object class are built whole: the
// nested record's fields and the array's elements are there to read and write, and a TCursor
// field opens a table. A Record holding them is not copied or compared (34961); stored into a
// TCursor it writes its fields up to the smaller count; a nested record meeting a table field
// leaves the field as it was, with the warning that the value does not convert.
TEST_F(AppScripts, ARecordHoldsNestedRecordsArraysAndObjects) {
  Orders("ORDERS", 3);
  const std::vector<std::string> seen = runScript(
      "  type Inner = record Id LongInt Name String endRecord\r\n"
      "       Deep = record Core Inner Note String endRecord\r\n"
      "       Outer = record Id LongInt Name String Head Inner Lines Array[2] String Down Deep\r\n"
      "                      Cur TCursor endRecord\r\n"
      "       Bad = record Id LongInt Head Inner endRecord endType\r\n"
      "  var o, o2 Outer i Inner b Bad t TCursor l Logical n LongInt endVar\r\n"
      "  o.Head.Id = 7 o.Head.Name = \"nested\" o.Lines[2] = \"second\" o.Down.Core.Name = \"deep\"\r\n"
      "  msgInfo(\"read\", String(o.Head.Id) + \" \" + o.Head.Name + \" \" + String(o.Lines.size()) + \" \" +\r\n"
      "          o.Lines[2] + \" \" + o.Down.Core.Name + \" \" + String(o.Down.Note.isAssigned()))\r\n"
      "  i.Id = 8 i.Name = \"whole\" o.Head = i i.Name = \"changed\"\r\n"
      "  msgInfo(\"whole\", String(o.Head.Id) + \" \" + o.Head.Name)\r\n"
      "  o.Cur.open(" + literal(Path("ORDERS.DB")) + ") o.Cur.nextRecord()\r\n"
      "  msgInfo(\"cursor\", String(o.Cur.Id) + \" \" + o.Cur.Name)\r\n"
      "  try o2 = o onFail n = errorCode() if n < 0 then n = n + 65536 endIf msgInfo(\"copy\", String(n)) endTry\r\n"
      "  try l = (o = o2) onFail n = errorCode() if n < 0 then n = n + 65536 endIf msgInfo(\"compare\", String(n)) endTry\r\n"
      "  t.open(" + literal(Path("ORDERS.DB")) + ") t.edit()\r\n"
      "  o.Id = 1 o.Name = \"Outer\" t = o t.postRecord()\r\n"
      "  msgInfo(\"stored\", String(t.Id) + \" \" + t.Name)\r\n"
      "  t.nextRecord() b.Id = 2\r\n"
      "  errorClear() t = b n = errorCode() if n < 0 then n = n + 65536 endIf\r\n"
      "  msgInfo(\"kept\", String(t.Id) + \" \" + t.Name + \" \" + String(n))\r\n"
      "  t.cancelEdit() t.close() o.Cur.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"read=7 nested 2 second deep False", "whole=8 whole", "cursor=2 O2",
                                      "copy=34961", "compare=34961", "stored=1 Outer", "kept=2 O2 35170"}),
            seen);
}

// A form holding an object of every tool; its button's method opens the property menu of each
// object the form lists, the objects inside others included: the walk reaches every object, each
// menu opens and is cancelled, and nothing fails.
TEST_F(AppScripts, EveryObjectOfAFormShowsItsPropertyMenu) {
  constexpr int kTools = 13;  // Box to Notebook
  UIObject* go = runForm(
      "  var ui UIObject names Array[] String i SmallInt shown String endVar\r\n"
      "  shown = \"\" enumObjectNames(names)\r\n"
      "  for i from 1 to names.size()\r\n"
      "    ui.attach(names[i]) ui.showProperties() shown = shown + \" \" + ui.Name\r\n"
      "  endFor\r\n"
      "  msgInfo(\"shown\", String(names.size()) + shown)\r\n",
      {}, "", [&](UIManager* form) {
        UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(form))->first;
        for (int tool = 1; tool <= kTools; ++tool) {
          UIObject* o = FMcreateObjectOfClass(form, FMformTool(tool)->cls);
          ASSERT_TRUE(o) << tool;
          o->left = 200 + 1500 * ((tool - 1) % 4), o->top = 5000 + 900 * ((tool - 1) / 4);
          o->width = 1200, o->height = 500;
          o->objectFlags |= kUIOVisible;
          UIOputName(o, ("Made" + std::to_string(tool)).c_str());
          UICinsertChild(page, o, 1, nullptr, 0);
        }
      });
  vrplat::uidriver::TakeMenuLog();
  const std::vector<std::string> seen = push(go);
  const std::vector<vrplat::uidriver::MenuRecord> menus = vrplat::uidriver::TakeMenuLog();
  ASSERT_EQ(1u, seen.size()) << ::testing::PrintToString(seen);
  const std::string& shown = seen[0];
  for (int tool = 1; tool <= kTools; ++tool)
    EXPECT_NE(std::string::npos, shown.find(" Made" + std::to_string(tool) + " ")) << tool << " in " << shown;
  std::vector<std::string> walked;
  std::istringstream words(shown.substr(shown.find('=') + 1));
  std::string count;
  words >> count;
  for (std::string w; words >> w;) walked.push_back(w);
  EXPECT_EQ(std::to_string(walked.size()), count);
  EXPECT_EQ(29u, walked.size()) << "the form, its page, its eight objects, the thirteen made and those inside "
                                  "them: the multirecord's four records, the notebook's two pages and their texts";
  // Every object but the form shows its property menu (a chart's its parts' entries).
  EXPECT_EQ(walked.size() - 1, menus.size());
  for (const auto& m : menus) EXPECT_EQ(0u, m.command) << "cancelled";
}

// The position methods of an object: getPosition and setPosition in twips, the bounding box in
// the top window's twips, a point converted from one object to another, the stacking order, and
// the mouse tests, which the pressed object and its containers answer while it is pressed.
TEST_F(AppScripts, PositionStackingAndMouseMethodsOfAnObject) {
  const std::vector<ObjectMethod> methods = {
      {"Box1", 11, "mouseDown",
       "method mouseDown(var eventInfo MouseEvent)\r\n"
       "  msgInfo(\"pressed\", String(self.wasLastClicked()) + \" \" + String(container.wasLastClicked()) + \" \" +\r\n"
       "          String(Box2.wasLastClicked()) + \" \" + String(self.wasLastRightClicked()))\r\n"
       "endMethod\r\n"},
  };
  UIObject* go = runForm(
      "  var x, y, w, h LongInt tl, br, p Point endVar\r\n"
      "  Box1.getPosition(x, y, w, h)\r\n"
      "  msgInfo(\"at\", String(x) + \" \" + String(y) + \" \" + String(w) + \" \" + String(h))\r\n"
      "  Box1.setPosition(100, 3100, 800, 400) Box1.getPosition(x, y, w, h)\r\n"
      "  msgInfo(\"moved\", String(x) + \" \" + String(y) + \" \" + String(w) + \" \" + String(h) + \" \" +\r\n"
      "          String(Box1.Visible))\r\n"
      "  Box1.GetBoundingBox(tl, br)\r\n"
      "  msgInfo(\"box\", String(br.x() - tl.x()) + \" \" + String(br.y() - tl.y()))\r\n"
      "  Box1.ConvertPointWithRespectTo(Box2, Point(10, 20), p)\r\n"
      "  msgInfo(\"point\", String(p.x()) + \" \" + String(p.y()))\r\n"
      "  Box1.bringToFront()\r\n"
      "  msgInfo(\"mouse\", String(Box1.hasMouse()) + \" \" + String(Box1.wasLastClicked()))\r\n"
      "  Box1.MouseDown(10, 10, 0)\r\n",
      methods, "", showPage);
  EXPECT_EQ((std::vector<std::string>{"at=0 3000 1000 500", "moved=100 3100 800 400 True", "box=800 400",
                                      "point=-1890 120", "mouse=False False", "pressed=True True False False"}),
            push(go));
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  EXPECT_EQ("Box1", nameOf(static_cast<UIContainer*>(page)->first->prev)) << "Box1 is drawn last";
}

// The method sources of a form and a library through their values: read, refused while the form
// runs, and a library's method run by name.
TEST_F(AppScripts, MethodSourcesOfFormsAndLibraries) {
  const std::string form = savedForm("", [](UIObject* page) {
    ASSERT_EQ(0, dsvtSetMethodByName(page->container, "greet", "method greet() msgInfo(\"form\", \"hi\") endMethod\r\n"));
  });
  UIManager* lib = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(lib);
  ASSERT_EQ(0, dsvtSetMethodByName(lib, "hello", "method hello() msgInfo(\"lib\", \"hello\") endMethod\r\n"));
  const std::string library = Path("TOOLS");
  FMsetDocumentPath(lib, library.c_str(), library.c_str());
  ASSERT_EQ(1, SaveDesign(lib, 1)) << lastMessage();
  UIOdestroy(lib);
  const std::vector<std::string> seen = runScript(
      "  var f Form l Library s String endVar\r\n"
      "  f.open(" + literal(form) + ")\r\n"
      "  s = f.methodGet(\"greet\") msgInfo(\"source\", String(s.search(\"greet\") > 0))\r\n"
      "  try f.methodSet(\"greet\", \"method greet() endMethod\") onFail\r\n"
      "    msgInfo(\"running\", String(errorCode()))\r\n"
      "  endTry\r\n"
      "  msgInfo(\"edit\", String(f.methodEdit(\"greet\")))\r\n"
      "  f.close()\r\n"
      "  l.open(" + literal(library + ".lsl") + ")\r\n"
      "  l.execMethod(\"hello\")\r\n"
      "  l.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"source=True", "running=" + std::to_string(std::int16_t(34998)),
                                      "edit=False", "lib=hello"}),
            seen);
}

// A Form value is its own receiver of KeyChar, whose events its form's own method sees, and
// moves the focus to an object it names.
TEST_F(AppScripts, AFormValueTakesKeyCharAndMovesToANamedObject) {
  const std::string file = savedForm("", [](UIObject* page) {
    ASSERT_EQ(0, dsvtNewSource(page->container, kEvKeyChar, "keyChar",
                               "method keyChar(var eventInfo KeyEvent)\r\n"
                               "  if eventInfo.isTargetSelf() then msgInfo(\"key\", eventInfo.char()) endIf\r\n"
                               "endMethod\r\n"));
  });
  const std::vector<std::string> seen = runScript(
      "  var f Form endVar\r\n"
      "  f.open(" + literal(file) + ")\r\n"
      "  msgInfo(\"moved\", String(f.moveTo(\"Spare\")))\r\n"
      "  msgInfo(\"typed\", String(f.KeyChar(\"ab\")))\r\n"
      "  f.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"moved=True", "key=a", "key=b", "typed=True"}), seen);
}

// A property that an object refuses fails with a message that names the property, the object
// and its type; a name that finds no object names the name and the object the method runs for;
// a misspelt property after a UIObject variable names the property, the object and its type.
TEST_F(AppScripts, ScriptErrorsNameTheObjectAndWhatFailed) {
  UIObject* go = runForm(
      "  var s String u, w UIObject endVar\r\n"
      "  try Box1.Value = 1 onFail msgInfo(\"set\", errorMessage()) endTry\r\n"
      "  try s = Box2.Value onFail msgInfo(\"get\", errorMessage()) endTry\r\n"
      "  try self.Nowhere.Color = Red onFail msgInfo(\"none\", errorMessage()) endTry\r\n"
      "  u.attach(Box1) w.attach(Box2)\r\n"
      "  try u.Colour = Red onFail msgInfo(\"misnamed\", errorMessage()) endTry\r\n"
      "  try s = w.Colour onFail msgInfo(\"misread\", errorMessage()) endTry\r\n"
      "  try u.Nowhere.Color = Red onFail msgInfo(\"inner\", String(errorCode())) endTry\r\n");
  EXPECT_EQ((std::vector<std::string>{
                "set=An error occurred when setting the property named 'Value' of the object named 'Box1' of type "
                "'Box'.\r\n",
                "get=An error occurred when trying to get the property named 'Value' of the object named 'Box2' of "
                "type 'Box'.\r\n",
                "none=You have tried to reference the object named 'SELF.NOWHERE' from the object named 'Go'. The "
                "referenced object could not be found. The name is either incorrect or the object is not visible "
                "from 'Go'.\r\n",
                "misnamed=You have tried to access the property named 'COLOUR' which does not belong to the object "
                "named 'Box1' of type 'Box'.\r\n",
                "misread=You have tried to access the property named 'COLOUR' which does not belong to the object "
                "named 'Box2' of type 'Box'.\r\n",
                "inner=" + std::to_string(std::int16_t(34890))}),
            push(go));
}

// Every object word compiles in the methods of a form's objects and names, at run time, the
// object the method runs for, its container (outward through a nested box), the active field,
// the object pressed and the subject; the form's own method names the form.
TEST_F(AppScripts, TheObjectWordsNameTheirObjectsInAFormsMethods) {
  const std::vector<ObjectMethod> methods = {
      {"Box1", 11, "mouseDown",
       "method mouseDown(var eventInfo MouseEvent)\r\n"
       "  msgInfo(\"down\", self.name + \" \" + LastMouseClicked.name + \" \" + subject.name)\r\n"
       "endMethod\r\n"},
  };
  UIObject* go = runForm(
      "  msgInfo(\"self\", self.name + \" in \" + container.name)\r\n"
      "  Customer.moveTo()\r\n"
      "  msgInfo(\"active\", active.name)\r\n"
      "  Box1.MouseDown(10, 10, 0)\r\n"
      "  Inner.pushButton()\r\n",
      methods, "", [](UIManager* d) {
        UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
        UIObject* box1 = nullptr;
        for (UIObject* c : children(page))
          if (nameOf(c) == "Box1") box1 = c;
        ASSERT_TRUE(box1);
        UIObject* inner = add(box1, "Button", "Inner");
        inner->left = 100, inner->top = 100, inner->width = 300, inner->height = 200;
        inner->objectFlags |= kUIOVisible;
        EXPECT_EQ(0, dsvtNewSource(inner, kEvPushButton, "pushButton",
                                   "method pushButton(var eventInfo Event)\r\n"
                                   "  msgInfo(\"inner\", self.name + \" \" + container.name + \" \" +\r\n"
                                   "          container.container.name)\r\n"
                                   "endMethod\r\n"));
        EXPECT_EQ(0, dsvtNewSource(d, kEvOpen, "open",
                                   "method open(var eventInfo Event)\r\n"
                                   "  if not eventInfo.isPreFilter() then msgInfo(\"form\", self.name) endIf\r\n"
                                   "endMethod\r\n"));
      });
  char formName[64] = {};
  UIOgetName(d, formName);
  std::vector<std::string> seen = push(go);
  EXPECT_EQ((std::vector<std::string>{std::string("form=") + formName, "self=Go in Page1", "active=Customer",
                                      "down=Box1 Box1 Box1", "inner=Inner Box1 Page1"}),
            seen);
  EXPECT_EQ(0, pushed) << lastMessage();
}

// Every procedure entry of every class of the class library has a routine once the whole run
// time is loaded: the interpreter's, the forms engine's and the value classes' bindings.
bool isCClass(unsigned c) {
  c &= kelClassIdMask;
  return c == kelClassCWORD || c == kelClassCLONG || c == kelClassCDOUBLE || c == kelClassCPTR ||
         c == kelClassCLONGDOUBLE || c == kelClassCHANDLE;
}
TEST(ProcedureRegistry, EveryProcedureEntryIsBound) {
  kelexec::kelAddSystemProcedures();
  // Entries that share a procedure number share its routine: each number is counted once.
  std::set<std::uint16_t> procedures;
  std::string unbound;
  for (int i = 0; i < kelLibraryClassCount(0); ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      const std::uint16_t id = std::uint16_t(c->classId << 8 | e.methodNumber);
      if ((e.methodFlags & kelMethodVirtual) || !procedures.insert(id).second) continue;
      // The conversions of values passed to and from outside procedures run in the interpreter
      // itself, chosen by the entry's C class.
      if (std::string(e.methodName) == "kel$convertFrom") {
        EXPECT_TRUE(isCClass(e.resultClass) || isCClass(e.argClasses[0])) << e.methodNumber;
        continue;
      }
      if (!kelProcedureRoutine(id)) unbound += std::string(" ") + c->className + "." + e.methodName;
    }
  }
  EXPECT_EQ(2395u, procedures.size());
  EXPECT_EQ("", unbound);
}

// Named formats from a script: added from a specification, found, read back, made the default
// of a class (the query-mode table keeps its own), deleted; texts parsed by a specification; a
// specification that does not compile warns with the format's error and answers false, a name
// left empty adds nothing, and a text that does not parse fails naming its class.
TEST_F(AppScripts, NamedFormatsAndTextsParsedByASpecification) {
  const int numberBefore = fmtGetDefaultFormat(3), queryBefore = [] {
    const int mode = fmtSetQueryMode(1), h = fmtGetDefaultFormat(3);
    fmtSetQueryMode(mode);
    return h;
  }();
  char builtIn[16] = {};
  ASSERT_EQ(0u, FmtGetName(WORD(numberBefore), builtIn));
  std::vector<std::string> seen = runScript(
      "  msgInfo(\"add\", String(formatAdd(\"TwoPlaces\", \"W.2\")) + String(formatExist(\"TwoPlaces\")) + \" \" +\r\n"
      "          formatGetSpec(\"TwoPlaces\"))\r\n"
      "  msgInfo(\"unknown\", String(formatExist(\"NoSuch\")) + \"[\" + formatGetSpec(\"NoSuch\") + \"]\" +\r\n"
      "          String(formatSetNumberDefault(\"NoSuch\")) + String(formatAdd(\"\", \"W.2\")))\r\n"
      "  msgInfo(\"default\", String(formatSetNumberDefault(\"TwoPlaces\")))\r\n");
  EXPECT_EQ((std::vector<std::string>{"add=TrueTrue W.2", "unknown=False[]FalseFalse", "default=True"}), seen);
  WORD named = 0;
  FmtGetFormatOfName("TwoPlaces", 0, &named);
  EXPECT_NE(0, named);
  EXPECT_EQ(named, fmtGetDefaultFormat(3)) << "the Number default is the named format now";
  const int mode = fmtSetQueryMode(1);
  EXPECT_EQ(queryBefore, fmtGetDefaultFormat(3)) << "the query-mode table keeps its own";
  fmtSetQueryMode(mode);

  seen = runScript(
      "  var d Date n Number s String endVar\r\n"
      "  msgInfo(\"back\", String(formatSetNumberDefault(\"" + std::string(builtIn) + "\")))\r\n"
      "  errorTrapOnWarnings(False)\r\n"
      "  msgInfo(\"bad\", String(formatAdd(\"Bad\", \"Q(((\")) + String(formatExist(\"Bad\")))\r\n"
      "  errorTrapOnWarnings(True)\r\n"
      "  try formatAdd(\"Bad\", \"Q(((\") onFail msgInfo(\"trapped\", String(errorCode())) endTry\r\n"
      "  d = formatStringToDate(\"03/04/2021\", \"DO(%M/%D/%Y)\") msgInfo(\"date\", String(month(d)) + \" \" + String(day(d)))\r\n"
      "  n = formatStringToNumber(\"1234.5\", \"W.2\") msgInfo(\"number\", String(n = 1234.5))\r\n"
      "  s = \"\" msgInfo(\"blank\", String(formatStringToDate(s, \"DO(%M/%D/%Y)\").isAssigned()))\r\n"
      "  try d = formatStringToDate(\"never\", \"DO(%M/%D/%Y)\") onFail msgInfo(\"parse\", String(errorCode())) endTry\r\n"
      "  msgInfo(\"delete\", String(formatDelete(\"TwoPlaces\")) + String(formatExist(\"TwoPlaces\")) +\r\n"
      "          String(formatDelete(\"TwoPlaces\")))\r\n");
  EXPECT_EQ((std::vector<std::string>{"back=True", "bad=FalseFalse", "trapped=" + std::to_string(std::int16_t(34892)),
                                      "date=3 4", "number=True", "blank=False",
                                      "parse=" + std::to_string(std::int16_t(34840)), "delete=TrueFalseFalse"}),
            seen);
  EXPECT_EQ(numberBefore, fmtGetDefaultFormat(3));
}

// An action broadcast to an object reaches it and every object inside it; an object copied to
// the toolbar becomes its class's prototype (a form, which owns a window, is not copied); the key
// flag of an OLE object answers its previous state (any other object answers false).
TEST_F(AppScripts, BroadcastToolbarCopyAndKeyFlag) {
  const std::string action = "method action(var eventInfo ActionEvent)\r\n"
                             "  if eventInfo.id() = UserAction + 5 then msgInfo(\"action\", self.name) endIf\r\n"
                             "endMethod\r\n";
  const std::vector<ObjectMethod> methods = {{"Box1", kEvAction, "action", action},
                                             {"Box2", kEvAction, "action", action}};
  UIObject* srv = nullptr;
  UIObject* go = runForm(
      "  msgInfo(\"one\", String(Box1.BroadcastAction(UserAction + 5)))\r\n"
      "  msgInfo(\"all\", String(container.BroadcastAction(UserAction + 5)))\r\n"
      "  Box1.Color = 777\r\n"
      "  msgInfo(\"copy\", String(Box1.copyToToolbar()) + String(container.container.copyToSpeedbar()))\r\n"
      "  msgInfo(\"keys\", String(Srv.setOCXWantKeys(True)) + String(Srv.setOCXWantKeys(False)) +\r\n"
      "          String(Box1.setOCXWantKeys(True)))\r\n",
      methods, "", [&](UIManager* d) {
        UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
        srv = add(page, "OLE", "Srv");
        srv->left = 3000, srv->top = 500, srv->width = 2000, srv->height = 1000;
        srv->objectFlags |= kUIOVisible;
      });
  ASSERT_TRUE(srv);
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  UIObject* box1 = nullptr;
  for (UIObject* c : children(page))
    if (nameOf(c) == "Box1") box1 = c;
  ASSERT_TRUE(box1);
  UIObject* before = FMgetProto(d, box1->cls);
  EXPECT_EQ((std::vector<std::string>{"action=Box1", "one=True", "action=Box2", "action=Box1", "all=True",
                                      "copy=TrueFalse", "keys=FalseTrueFalse"}),
            push(go));
  UIObject* proto = FMgetProto(d, box1->cls);
  ASSERT_TRUE(proto);
  EXPECT_NE(before, proto);
  const std::uint32_t color = kelGetDisplayServices()->propertyIdOf("Color");
  ASSERT_NE(0u, color);
  auto colourOf = [&](UIObject* o) {
    ValueProp v{};
    NewValueProp(&v);
    EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, color, &v));
    const std::int32_t c = VPget<std::int32_t>(&v);
    FreeValueProp(&v);
    return c;
  };
  EXPECT_EQ(colourOf(box1), colourOf(proto)) << "the prototype has the object's colour";
  EXPECT_EQ(0u, asOle(srv)->oleState & kOleStWantKeys);
}

// A cursor's language driver is described as the engine's list of drivers describes it.
TEST_F(AppScripts, ACursorDescribesItsLanguageDriver) {
  Orders("ORDERS", 1);
  const std::vector<std::string> seen = runScript(
      "  var t TCursor endVar\r\n"
      "  t.open(" + literal(Path("ORDERS.DB")) + ")\r\n"
      "  msgInfo(t.getLanguageDriver(), t.getLanguageDriverDesc())\r\n"
      "  t.close()\r\n");
  ASSERT_EQ(1u, seen.size()) << ::testing::PrintToString(seen);
  std::map<std::string, std::string> described;
  DWORD list = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenLangDriverList(&list));
  ZqeLangDriverDesc desc;
  while (ZqeNextLangDriver(list, &desc) == ZQE_OK) described[desc.name] = desc.description;
  ZqeCloseLangDriverList(&list);
  const std::string driver = seen[0].substr(0, seen[0].find('='));
  ASSERT_TRUE(described.count(driver)) << seen[0];
  EXPECT_FALSE(described[driver].empty());
  EXPECT_EQ(driver + "=" + described[driver], seen[0]);
}

// A script document's run method names its script through self.
TEST_F(AppScripts, AScriptsRunMethodNamesItselfThroughSelf) {
  EXPECT_EQ((std::vector<std::string>{"self=#Script1"}), runScript("  msgInfo(\"self\", self.name)\r\n"));
}


// A click on a form's page reaches the form's mouseClick twice: first before the object clicked
// (the prefilter), then passed up from it, when the form is recorded as the event's target while
// the point stays the clicked object's. Both times the object hit is the one under the point:
// each box at its corners, and the page between them.
TEST_F(AppScripts, GetObjectHitFindsTheClickedObjectInTheFormsMouseClick) {
  runForm("", {}, "", [](UIManager* form) {
    showPage(form);
    EXPECT_EQ(0, dsvtNewSource(form, kEvMouseClick, "mouseClick",
                               "method mouseClick(var eventInfo MouseEvent)\r\n"
                               "  var u UIObject endVar\r\n"
                               "  eventInfo.getObjectHit(u)\r\n"
                               "  msgInfo(\"hit\", String(eventInfo.isPreFilter()) + \" \" + u.name)\r\n"
                               "endMethod\r\n"));
  });
  // Box1 spans 0-1000 across, Box2 2000-3000, both 3000-3500 down (twips of the page).
  const struct {
    LongPoint at;
    const char* hit;
  } clicks[] = {{{100, 3100}, "Box1"}, {{900, 3400}, "Box1"}, {{2100, 3100}, "Box2"},
                {{2900, 3400}, "Box2"}, {{1500, 3200}, "Page1"}};
  for (const auto& c : clicks) {
    LongPoint px = c.at;
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &px, &px, 1);
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px.x, px.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(px.x, px.y));
    std::vector<std::string> seen;
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) seen.push_back(m.caption + "=" + m.text);
    EXPECT_EQ((std::vector<std::string>{std::string("hit=True ") + c.hit, std::string("hit=False ") + c.hit}), seen)
        << c.at.x << "," << c.at.y;
  }
}

// A field placed by a script takes the name of its binding while its name is still a given one
// (the generated one, or the one its last binding gave it); a name the writer chose stays
// through a new binding.
TEST_F(AppScripts, ABoundFieldKeepsTheNameItsWriterGaveIt) {
  Orders("ORDERS", 3);
  const std::vector<std::string> seen = runScript(
      "  var f Form fld UIObject endVar\r\n"
      "  f.create()\r\n"
      "  fld.create(FieldTool, 200, 200, 2400, 300, f)\r\n"
      "  fld.FieldName = \"ORDERS.Name\" msgInfo(\"bound\", fld.Name)\r\n"
      "  fld.FieldName = \"ORDERS.Id\" msgInfo(\"rebound\", fld.Name)\r\n"
      "  fld.Name = \"CustName\"\r\n"
      "  fld.FieldName = \"ORDERS.Name\" msgInfo(\"named\", fld.Name)\r\n"
      "  f.close()\r\n");
  EXPECT_EQ((std::vector<std::string>{"bound=ORDERS_Name", "rebound=ORDERS_Id", "named=CustName"}), seen);
}

}  // namespace writerscript_test
