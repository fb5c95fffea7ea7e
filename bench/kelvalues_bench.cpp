// Speed of the script values: a String grown by 1 000 000 concatenations, 1 000 000 searches,
// a text of 1 000 000 tokens split into an Array, and an Array and a DynArray of 1 000 000
// elements filled and read through the value layer's own operations. Prints milliseconds,
// nanoseconds per element and elements per second.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"

namespace {

constexpr int kCount = 1000000;

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
// The process's processor time: on a shared machine the figure that waiting does not inflate.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename Body>
void Run(const char* label, Body body) {
  double start = Now(), cpuStart = CpuNow();
  body();
  double ms = Now() - start, cpu = CpuNow() - cpuStart;
  std::printf("%-46s %9.1f ms %8.1f ns/element %11.0f elements/s %9.1f ms processor\n", label, ms, ms * 1e6 / kCount,
              kCount / (ms / 1000.0), cpu);
}

}  // namespace

namespace {
struct Storage {
  alignas(8) unsigned char bytes[64] = {};
  kelDatum* v() { return reinterpret_cast<kelDatum*>(bytes); }
  ~Storage() {
    if (v()->table.handle) kelDestroy(v());
  }
};

}  // namespace

int Bench();

int main() {
  kelGetInitializationArray();  // the prototypes and the dispatcher's temporaries
  try {
    return Bench();
  } catch (const kelScriptError& e) {
    std::fprintf(stderr, "script error %d\n", e.messageId);
    return 1;
  }
}

int Bench() {
  volatile long sink = 0;
  Storage text, piece;
  kelInitString(text.v());
  kelAssignString(text.v(), "");
  kelInitString(piece.v());
  kelAssignString(piece.v(), "ab");
  Run("String + String, 1 000 000 appends", [&] {
    for (int i = 0; i < kCount; ++i) kelCallBinary(74, text.v(), piece.v(), text.v());
  });
  sink = sink + long(kelStringLength(text.v()));

  Storage haystack, needle, found;
  kelInitString(haystack.v());
  kelAssignString(haystack.v(), "the quick brown fox jumps over the lazy dog and keeps running to the needle");
  kelInitString(needle.v());
  kelAssignString(needle.v(), "needle");
  kelInitAnyType(found.v());
  Run("String.searchEx, 1 000 000 searches", [&] {
    kelDatum* args[2] = {haystack.v(), needle.v()};
    for (int i = 0; i < kCount; ++i) kelCallProcedure(kelClassString * 256 + 22, 2, args, found.v());
  });

  // A String Array holds at most 1024 blocks of 630 elements, so the 1 000 000 tokens come
  // from four texts of 250 000 each, each split into the emptied Array.
  Storage tokens, source, separators;
  std::string joined;
  joined.reserve(2 * kCount);
  for (int i = 0; i < kCount / 4; ++i) joined += "tok" + std::to_string(i % 1000) + ",";
  kelInitString(source.v());
  kelAssignString(source.v(), joined.c_str());
  kelInitString(separators.v());
  kelAssignString(separators.v(), ",");
  kelInitArrayOf(tokens.v(), kelClassString, 0);
  long split = 0;
  Run("String.breakApart, 1 000 000 tokens", [&] {
    kelDatum* args[3] = {source.v(), tokens.v(), separators.v()};
    for (int k = 0; k < 4; ++k) {
      kelCallProcedure(kelClassString * 256 + 1, 3, args, nullptr);
      split += long(kelArrayCount(tokens.v()));
    }
  });
  sink = sink + split;

  Storage numbers, index;
  kelInitArrayOf(numbers.v(), kelClassLongInt, 0);
  Run("Array of LongInt, setSize and fill 1 000 000", [&] {
    kelArrayReSize(numbers.v(), kCount);
    for (int i = 0; i < kCount; ++i) kelAssignLong(kelArrayElementAt(numbers.v(), std::uint32_t(i), 0), i);
  });
  kelInitLongInt(index.v());
  Run("Array of LongInt, read 1 000 000 by index", [&] {
    long total = 0;
    for (int i = 1; i <= kCount; ++i) {
      kelAssignLong(index.v(), i);
      total += static_cast<kelLongInt*>(kelArrayIndex(numbers.v(), index.v()))->value;
    }
    sink = sink + total;
  });

  Storage dict, key, value;
  kelInitDynArray(dict.v());
  kelInitString(key.v());
  kelInitLongInt(value.v());
  Run("DynArray, 1 000 000 items written by key", [&] {
    char name[32];
    for (int i = 0; i < kCount; ++i) {
      std::snprintf(name, sizeof name, "key%d", i);
      kelAssignString(key.v(), name);
      kelAssignLong(value.v(), i);
      kelAssign(kelDynItemForWriting(dict.v(), key.v()), value.v(), 0);
    }
  });
  // The same keys again in another case: every item exists, so nothing is allocated.
  Run("DynArray, 1 000 000 items overwritten by key", [&] {
    char name[32];
    for (int i = 0; i < kCount; ++i) {
      std::snprintf(name, sizeof name, "Key%d", i);
      kelAssignString(key.v(), name);
      kelAssignLong(value.v(), -i);
      kelAssign(kelDynItemForWriting(dict.v(), key.v()), value.v(), 0);
    }
  });
  Run("DynArray, 1 000 000 items read by key", [&] {
    char name[32];
    long total = 0;
    for (int i = 0; i < kCount; ++i) {
      std::snprintf(name, sizeof name, "KEY%d", i);
      kelAssignString(key.v(), name);
      kelDatum* v = kelDynItemForReading(dict.v(), key.v());
      total += v->classId;
    }
    sink = sink + total;
  });
  std::printf("items %u, tokens %ld, text %zu\n", kelDynCount(dict.v()), split, kelStringLength(text.v()));
  kelClearErrorStack();
  return sink == 0 ? 1 : 0;
}
