// Late-bound property reads of a compiled script on the in-process test automation server
// (o.Count through the server's IDispatch) against as many built-in method calls on a Point
// (p.x()) in the same process; both loops are compiled from Kelscript source. The aim is a
// late-bound read at most three times the built-in call.
//
//   oleauto_bench [steps [rounds]]     both loops, alternating, the best of the rounds each
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "coresvc/appinfo.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "peer_run.h"
#include "testsupport/autoserver.h"
#include "testsupport/exectest.h"
#include "testsupport/testdesk.h"

using namespace kelexec;
using benchpeer::cpuSeconds;

namespace {

struct Loop {
  const char* title;
  const char* entry;  // the mangled name's start
  const char* source;
};
const Loop kLoops[] = {
    {"late-bound property reads (o.Count)", "LATELOOP",
     "proc lateLoop(n LongInt) LongInt\r\n"
     "  var o OleAuto i, c LongInt endVar\r\n"
     "  open(o, \"Vandrel.TestServer\")\r\n"
     "  o.Add(\"item\")\r\n"
     "  for i from 1 to n\r\n"
     "    c = o.Count\r\n"
     "  endFor\r\n"
     "  close(o)\r\n"
     "  return c\r\n"
     "endProc\r\n"},
    {"built-in method calls (p.x())", "BUILTINLOOP",
     "proc builtinLoop(n LongInt) LongInt\r\n"
     "  var p Point i, c LongInt endVar\r\n"
     "  p = point(1, 2)\r\n"
     "  for i from 1 to n\r\n"
     "    c = p.x()\r\n"
     "  endFor\r\n"
     "  return c\r\n"
     "endProc\r\n"},
};

constexpr std::uint32_t kForm = 0x100;

// One run of a loop: its CPU seconds, or a negative figure when it failed. The module is bound
// to a form of the script world, as the run time binds a form's module.
double runOnce(const Loop& loop, std::int32_t n, std::int32_t& answer) {
  kelDLLComp* writer = nullptr;
  if (NewKelDLLComp(1, 0, 1, &writer) != 0) return -1;
  double t = -1;
  {
    kelParser parser(writer);
    kelCompileDocument doc;
    kelContext root;
    root.kind = kelRequestObject;
    root.document = &doc;
    root.objectPath = {"#FORM1"};
    root.objectClassName = "UIOBJECT";
    parser.compile(root);
    kelSymbolHandle* method = nullptr;
    for (int kind : {kelRequestHeaders, kelRequestProcBody}) {
      kelContext c;
      c.kind = kind;
      c.document = &doc;
      c.source = loop.source;
      c.methodId = 27;
      c.builtIn = 1;
      c.self = root.self;
      DSTerrors list;
      c.messages = &list;
      c.methodSymbol = method;
      parser.compile(c);
      if (kind == kelRequestHeaders) method = c.methodSymbol;
      delete[] c.prototype;
      const char* text;
      int line, column, warning;
      if (list.GetLastError(&text, &line, &column, &warning) == 0 && !warning) {
        std::fprintf(stderr, "oleauto_bench: line %d column %d: %s\n", line, column, text);
        writer->release();
        return -1;
      }
    }
    std::unique_ptr<kelBoundModule> bound;
    if (parser.kelFinish() != 0 || writer->build() != 0 || kelBindModule(writer, kForm, nullptr, bound) != 0 ||
        !bound) {
      std::fprintf(stderr, "oleauto_bench: the module of the %s does not bind\n", loop.title);
      writer->release();
      return -1;
    }
    const std::uint32_t self[] = {kForm};
    kelCallMethodGuarded(&bound->initialiser, 0, self, 1);
    const std::size_t entryLength = std::strlen(loop.entry);
    kelCompiledMethod entry{};
    for (const auto& m : parser.output()->methods)
      if (m.mangled.compare(0, entryLength, loop.entry) == 0)
        entry = kelCompiledMethod{kelExecuteMethod, bound->codeBase + m.entry, bound->dataBase};
    std::vector<std::uint8_t> cells(64, 0);
    const std::uint32_t cellBase = kelMapArea(cells.data(), std::uint32_t(cells.size()), true);
    auto* result = reinterpret_cast<kelDatum*>(cells.data());
    auto* count = reinterpret_cast<kelDatum*>(cells.data() + 32);
    kelInitLongIntWith(result, 0);
    kelInitLongIntWith(count, n);
    const std::uint32_t args[] = {cellBase + 32, cellBase};  // n on top, the result below it
    kelSetSelf(kForm);
    const double t0 = cpuSeconds();
    const DWORD rc = kelCallMethodGuarded(&entry, 0, args, 2);
    t = cpuSeconds() - t0;
    kelSetSelf(0);
    answer = kelLongIntValue(result);
    kelUnmapArea(cellBase);
    kelCallMethodGuarded(&bound->finaliser, 0, self, 1);
    if (rc != 0) {
      std::fprintf(stderr, "oleauto_bench: the %s failed (%u)\n", loop.title, unsigned(rc));
      t = -1;
    }
  }
  writer->release();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t n = argc > 1 ? std::int32_t(std::atol(argv[1])) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (n <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: oleauto_bench [steps [rounds]]\n");
    return 2;
  }
  vrtest::TestDesktop desk;
  APinit(desk.window());
  kxtest::World world;
  world.app = AppGetInfo();
  world.window = desk.window();
  kelSetFormServices(&world.services);
  kelRTLInitialize(desk.window());
  world.addForm(kForm, "#FORM1");
  vrtest::RegisterTestServer();
  double best[2] = {1e30, 1e30};
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 2; ++k) {
      std::int32_t answer = 0;
      const double t = runOnce(kLoops[k], n, answer);
      if (t < 0) return 1;
      if (answer != 1) {  // one item on the server; the point's x
        std::fprintf(stderr, "oleauto_bench: the %s answered %d\n", kLoops[k].title, answer);
        return 1;
      }
      if (t < best[k]) best[k] = t;
    }
  vrtest::RevokeTestServer();
  while (kelRTLStartCount() > 0) kelRTLFinalize(desk.window());
  kelSetFormServices(nullptr);
  for (int k = 0; k < 2; ++k)
    std::printf("%-40s %9d steps  %8.4f s  %8.1f ns a step\n", kLoops[k].title, n, best[k], best[k] * 1e9 / n);
  const double ratio = best[0] / best[1];
  std::printf("late-bound read / built-in call: %.2f (aim: at most 3)\n", ratio);
  APfini(desk.window());
  return 0;
}
