// The running form of the field editor tests: a form over a table, its document and fields.
#pragma once

#include <fstream>
#include <iterator>
#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fsselect.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "kelrun/ui/events.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/records.h"
#include "layoutrt/status.h"
#include "objsvc/scroll_forms.h"
#include "runningform.h"
#include "uidriver/uidriver.h"

namespace fieldeditor_test {
using namespace textfixture;

// Runs a form over a table with two bound fields, so that a test can edit a field and compare the
// text in its editor with what reached the table. Keys go straight to the field's key handler, and
// a separate cursor on ORDERS.DB reads the stored names. SetUp must run first, as it makes the
// fields.
class FieldEditor : public runningform::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    name = field(2, 0);
    due = field(3, 600);
  }
  // Writes the form's active object directly, without the focus move that KELmoveTo makes.
  void activate(FormField* f) { FMrecord(d)->activeObject = f; }
  int type(FormField* f, int character, std::uint32_t state = 0) {
    kelKeyEvent e{};
    e.methodId = kEvKeyChar;
    e.target = UIOhandle(f);
    e.charCode = character;
    e.keyState = state;
    return KELkeyEdit(f, &e);
  }
  // The marker tells a field without an editor from one whose editor is empty.
  std::string editorText(FormField* f) {
    if (!f->editor) return "<no editor>";
    return all(&static_cast<TEXTOBJ*>(static_cast<FormObj*>(f->editor))->store);
  }
  // The Name of the record with the Id, read through a cursor of the engine's own.
  std::string engineName(LONG id) {
    hZqeCur cur = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\ORDERS.DB").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    std::string found = "<none>";
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(cur, 1, rec.data(), &v, &blank);
      char text[64] = {};
      if (v == id) ZqeGetField(cur, 2, rec.data(), text, &blank), found = text;
    }
    ZqeCloseCursor(&cur);
    return found;
  }
  FormField* name = nullptr;
  FormField* due = nullptr;
};

}  // namespace fieldeditor_test
