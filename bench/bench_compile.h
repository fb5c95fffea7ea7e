// The benchmarks' compile of one Kelscript method source into a module: a root object "#BENCH"
// and the source compiled as a method of it (kinds 7 and 11). Prints the first error with the
// program's name and answers false; warnings do not stop it.
#pragma once
#include <cstdio>

#include "kelcomp/kelcomp.h"

namespace benchpeer {

inline bool compileBenchSource(kelParser& parser, kelCompileDocument& doc, const char* source,
                               const char* program) {
  kelContext root;
  root.document = &doc;
  root.objectPath = {"#BENCH"};
  parser.compile(root);
  for (int kind : {7, 11}) {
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

}  // namespace benchpeer
