// A running form's script reading a field's Value through a UIObject value: a button's
// pushButton method reads the bound field Customer's Value n times (1 000 000 by default), beside
// Lua 5.4 reading a field of a table as often (aim: within 6 times; within 5 with the loop's own
// step shorter too). Each side runs in processes of its own, alternating (the alternating-process
// method of peer_run.h), and times its own loop in CPU seconds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "form_bench.h"
#include "kelexec/module.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "peer_run.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;

// Builds ORDERS with the single record the form shows: Id 1, Name "O1". Gives false as soon as the
// table can't be made or opened; once the cursor is open, it is closed whether or not the insert
// succeeded.
bool makeOrders(hZqeDb db) {
  if (!formbench::MakeKeyedTable(db, "ORDERS", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20)}, 1))
    return false;
  hZqeCur o = 0;
  if (!Check(ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &o), "open"))
    return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(o, &p);
  // The cursor's own properties give the buffer size, and the record is initialised before its two
  // fields are put, since ZqeInsertRecord takes the whole buffer.
  std::vector<BYTE> record(p.recBufSize);
  LONG id = 1;
  ZqeInitRecord(o, record.data());
  ZqePutField(o, 1, record.data(), &id);
  ZqePutField(o, 2, record.data(), const_cast<char*>("O1"));
  const bool ok = Check(ZqeInsertRecord(o, 0, record.data()), "insert");
  ZqeCloseCursor(&o);
  return ok;
}

UIObject* add(UIObject* parent, const char* cls, const char* name) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
  UIOputName(o, name);
  UICinsertChild(parent, o, 1, nullptr, 0);
  o->objectFlags |= kUIOVisible;
  return o;
}

// One process of the form: its pushButton method reads the field's Value n times; prints the
// CPU seconds of the push and the value last read.
int runForm(long n) {
  formbench::Start start;
  if (!formbench::StartForms("uiobjectbench", start)) return 1;
  const bool made = makeOrders(start.db);
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  TableLink* orders = nullptr;
  // From here r carries the outcome: 0 means go on, and the first failure is kept because later
  // steps run only while r is 0. A failed table gives -1 instead of an early return, so the
  // teardown below still runs.
  int r = made ? FMaddTableToDataModel(d, (start.dos + "\\ORDERS").c_str(), &orders) : -1;
  UIObject* page = add(d, "Page", "Page1");
  UIObject* field = add(page, "Field", "Customer");
  field->width = 3000;
  field->height = 400;
  FieldBinding binding{};
  binding.kind = kFBTable;
  binding.tableLink = orders;
  // Field numbers count from 1 here, so 2 is Name, the column holding "O1".
  binding.fieldNumber = 2;
  if (!r) r = FFdefineField(FFfield(field), &binding);
  // The script refers to Customer.Value, so the field must bear this name once its definition is
  // done, before the source is compiled.
  UIOputName(field, "Customer");
  UIObject* button = add(page, "Button", "Go");
  button->top = 1000;
  button->width = 1000;
  button->height = 400;
  // The count is written into the source as a literal, so n = 5000 yields the line "n = 5000" and
  // the method needs no argument.
  const std::string source =
      "method pushButton(var eventInfo Event)\r\n"
      "  var i, n LongInt s String endVar\r\n"
      "  n = " + std::to_string(n) + "\r\n"
      "  for i from 1 to n\r\n"
      "    s = Customer.Value\r\n"
      "  endFor\r\n"
      "endMethod\r\n";
  if (!r) r = dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str());
  HWND frame = nullptr;
  kelexec::kelDLLComp* writer = nullptr;
  if (!r) {
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!frame || !CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr)) r = -1;
  }
  int errors = 0;
  if (!r) {
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    r = dsvtCompile(d, 0, &errors, 0, &writer);
    // The compiler reports source errors through a count apart from its return code; a zero return
    // with errors becomes -2, so a method that didn't compile is never timed.
    if (!r && errors) r = -2;
  }
  if (!r) r = FDMdataMode(d);
  double seconds = -1;
  char shown[64] = {};
  if (!r) {
    // Only the push lies between the two clock readings; making the table, compiling and entering
    // data mode stay out of the figure.
    const double t0 = benchpeer::cpuSeconds();
    ButtonPush(button);
    seconds = benchpeer::cpuSeconds() - t0;
    // Fetched from the table link after the clock has stopped, not from the script's variable s.
    FMfieldGet(orders, 2, nullptr, shown, nullptr);
  }
  if (r) std::fprintf(stderr, "the form could not run its method (%d, %d errors)\n", r, errors);
  // Reached after success and failure alike, hence the null tests on frame, writer and database.
  // Tables close before the form goes, and the database before the session ends.
  FMcloseAllTables(d);
  UIOdestroy(d);
  if (frame) DestroyWindow(frame);
  if (writer) writer->release();
  if (start.db) ZqeCloseDatabase(&start.db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + start.dir + "'").c_str());
  if (r) return 1;
  std::printf("%.6f %s\n", seconds, shown);
  return 0;
}

// Returns 0 for anything but a whole number above zero, so callers use 0 as the reject mark: "12"
// gives 12, while "12x", "" and "-5" give 0. An overflowing number comes back as LONG_MAX, which
// main's upper limits turn away.
long positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program starts itself again with --run to be the form's side, so this test must come
  // before the arguments are read as reads and rounds.
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) {
    const long n = positive(argv[2]);
    return n ? runForm(n) : 2;
  }
  const long n = argc > 1 ? positive(argv[1]) : 1000000;
  const long rounds = argc > 2 ? positive(argv[2]) : 7;
  if (argc > 3 || n == 0 || n > 100000000 || rounds == 0 || rounds > 1000) {
    std::fprintf(stderr, "usage: uiobject_bench [reads [rounds]] (positive whole numbers)\n");
    return 2;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", count}, {"lua5.4", std::string(UIOBJECT_BENCH_DIR) + "/uiobject_loop.lua", count}},
      int(rounds));
  std::printf("%ld reads of a bound field's Value through a UIObject value beside Lua 5.4 reading a table field, "
              "%ld alternating rounds (CPU seconds of the loop; aim: within 6, within 5 with a shorter loop step)\n",
              n, rounds);
  benchpeer::printAlternation(a, {"UIObject Value", "Lua 5.4"});
  if (a.times[1].runs == 0) std::printf("  (lua5.4 missing or failed)\n");
  // Index 0 is the form, following the order of the commands above. A missing Lua is only
  // reported; the exit code depends on the form finishing every round, so 6 runs out of 7 give 1.
  return a.times[0].runs == int(rounds) ? 0 : 1;
}
