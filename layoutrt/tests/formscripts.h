// A running form over ORDERS for the tests of its scripts: bound fields, an unbound field, two
// boxes and a button whose pushButton method is the body a test gives, methods on the other
// objects, the form opened and compiled as the desktop opens it; what a method showed in message
// boxes and left on the error stack reaches the test as text.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "datafixture.h"
#include "kelexec/module.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "scriptedform.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace formscripts_fixture {

class FormScripts : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override {
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
    if (writer) writer->release();
  }
  UIObject* field(UIManager* d, UIObject* page, const char* name, std::uint16_t number, std::int32_t top) {
    UIObject* o = add(page, "Field", name);
    o->top = top;
    o->width = 3000;
    o->height = 400;
    o->objectFlags |= kUIOVisible;
    o->modeBits |= kFDMAcceptsFocus;
    if (number) {
      FieldBinding b{};
      b.kind = kFBTable;
      b.tableLink = FMrecord(d)->dataModel;
      b.fieldNumber = number;
      EXPECT_EQ(0, FFdefineField(FFfield(o), &b));
      UIOputName(o, name);  // a binding names the field after its table field
    }
    return o;
  }
  UIObject* box(UIObject* page, const char* name, std::int32_t left) {
    UIObject* o = add(page, "Box", name);
    o->left = left;
    o->top = 3000;
    o->width = 1000;
    o->height = 500;
    o->objectFlags |= kUIOVisible;
    return o;
  }
  // A method of another object of the form: the object's name, the method's id (0 for a method
  // of the object's own) and source.
  struct ObjectMethod {
    const char* object;
    std::uint32_t id;
    const char* name;
    std::string source;
  };
  // A running form over ORDERS: the bound fields OrderId and Customer, an unbound field Spare,
  // the boxes Box1 and Box2, and the button Go whose pushButton method is the body given; the
  // other methods given go on their objects, and `prepare` sees the form before it runs.
  UIObject* runForm(const std::string& body, const std::vector<ObjectMethod>& methods = {},
                    const std::string& declarations = "", const std::function<void(UIManager*)>& prepare = nullptr) {
    if (orderRows.empty()) {
      Orders("ORDERS", 3);
    } else {
      EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS",
                                                  {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                   testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                  {{"", {1}}, {"ByName", {2}}}, orderRows));
    }
    d = Form("ORDERS");
    UIObject* page = add(d, "Page", "Page1");
    field(d, page, "OrderId", 1, 0);
    field(d, page, "Customer", 2, 500);
    field(d, page, "Spare", 0, 1000);
    box(page, "Box1", 0);
    box(page, "Box2", 2000);
    UIObject* button = add(page, "Button", "Go");
    button->top = 4000;
    button->width = 1000;
    button->height = 400;
    button->objectFlags |= kUIOVisible;
    data_test::SetPushButtonMethod(button, declarations + body);
    for (const ObjectMethod& m : methods) {
      UIObject* o = nullptr;
      for (UIObject* c : children(page))
        if (nameOf(c) == m.object) o = c;
      EXPECT_NE(nullptr, o) << m.object;
      std::uint32_t id = m.id;  // 0: a method of the object's own, given an id here
      if (o && !id) EXPECT_EQ(0, dsvtReserveName(o, m.name, &id));
      if (o) EXPECT_EQ(0, dsvtNewSource(o, id, m.name, m.source.c_str()));
    }
    if (prepare) prepare(d);
    data_test::OpenCompiled(desk->window(), d, &writer);
    Run(d);
    return button;
  }
  // Pushes the button; answers the texts of the message boxes its method showed, as
  // "caption=text".
  std::vector<std::string> push(UIObject* button) {
    pushed = ButtonPush(button);
    std::vector<std::string> out;
    for (LONG i = 0; i < app->errorStack.count; ++i) {
      const ErrorEntry& e = app->errorStack.entries[i];
      out.push_back("stack=" + std::to_string(e.code) + (e.text ? e.text : ""));
    }
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) out.push_back(m.caption + "=" + m.text);
    return out;
  }
  int pushed = 0;
  // Rows of ORDERS with an index on their names; none: orders 1 to 3 named after their ids.
  std::vector<std::vector<std::string>> orderRows;
  // A path as a Kelscript string literal.
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  UIManager* d = nullptr;
  kelexec::kelDLLComp* writer = nullptr;
};

}  // namespace formscripts_fixture
