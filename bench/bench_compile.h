// The benchmarks' compile of one Kelscript method source into a module: a root object "#BENCH"
// and the source compiled as a method of it (kinds 7 and 11). Prints the first error with the
// program's name and answers false; warnings do not stop it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/datum.h"
#include "vrplat/lebytes.h"

namespace benchpeer {

inline bool compileBenchSource(kelParser& parser, kelCompileDocument& doc, const char* source, const char* program) {
  kelContext root;
  root.document = &doc;
  root.objectPath = {"#BENCH"};
  parser.compile(root);
  for (int kind : {kelRequestHeaders, kelRequestProcBody}) {
    kelContext c;
    c.kind = kind;
    c.document = &doc;
    c.source = source;
    c.methodId = 27;
    c.self = root.self;
    DSTerrors list;
    c.messages = &list;
    parser.compile(c);
    const char* text;
    int line, column, warning;
    if (list.GetLastError(&text, &line, &column, &warning) == 0 && !warning) {
      std::fprintf(stderr, "%s: line %d column %d: %s\n", program, line, column, text);
      return false;
    }
  }
  return parser.kelFinish() == 0 && parser.output();
}

inline std::int32_t rd32(const std::uint8_t* p) { return std::int32_t(vrplat::le::Get32(p)); }

// The module's constants in its data block, built value by value from the datum list until the
// class library constructs constants from their images itself; an entry without an image is
// made blank.
inline void initBenchConstants(const kelModuleOutput& out, const std::vector<std::uint8_t>& code,
                               std::vector<std::uint8_t>& data) {
  const std::uint8_t* list = code.data() + out.datumOffset;
  for (std::uint32_t k = 0; k < out.datumCount; ++k) {
    const std::uint8_t* e = list + 9 * k;
    auto* v = reinterpret_cast<kelDatum*>(data.data() + rd32(e));
    const std::int32_t init = rd32(e + 5);
    if (init == 0) {
      kelexec::kelInitDatum(e[4], v, 0);
      continue;
    }
    const std::uint8_t* image = e + 5 + init;
    if (e[4] == kelClassSmallInt) {
      kelInitSmallIntWith(v, std::int16_t(vrplat::le::Get16(image)));
    } else if (e[4] == kelClassString) {
      kelInitString(v);
      kelAssignString(v, out.names[std::size_t(rd32(image)) - 1].c_str());
    } else {
      kelInitLongIntWith(v, rd32(image));
    }
  }
}

}  // namespace benchpeer
