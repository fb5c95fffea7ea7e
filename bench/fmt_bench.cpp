// Speed of the value formats: compiling specification strings, formatting 1 000 000 values
// of each type (numbers of three value types, dates, times, timestamps, logicals) through
// compiled definitions, parsing 1 000 000 texts of each type back, and matching input masks.
// Prints nanoseconds per value and values per second.
#include <chrono>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "coresvc/fmtparse.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/pix.h"
#include "zqe/zqe.h"

namespace {

// Run divides by this count, and the first double case centres its values on half of it.
constexpr int kCount = 1000000;

// Milliseconds as a double, from a clock that is never set back, so a difference of two calls
// cannot be negative.
double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A specification that does not compile is only reported on stderr; the definition is returned all
// the same and the run goes on.
FormatDef Compile(const char* spec, DWORD* display) {
  FormatDef def;
  if (FmtCompile(spec, FMT_KIND_NONE, &def, display, FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_DISPLAY) != 0)
    std::fprintf(stderr, "does not compile: %s\n", spec);
  return def;
}

// Volatile, so that each addition in Run must really be made and the compiler cannot drop the
// formatting or parsing that feeds it.
volatile size_t sink = 0;

// The body is a template parameter, so its call can be inlined and adds little to the measured
// time. It gets the pass number, to vary its input, and a buffer of 256 bytes for its result.
template <typename Body>
void Run(const char* label, Body body) {
  char out[256];
  double start = Now();
  for (int i = 0; i < kCount; ++i) {
    body(i, out);
    sink = sink + size_t(out[0]);
  }
  double ms = Now() - start;
  // A loop of 250 ms gives 250 * 1e6 / 1,000,000 = 250 ns per value, and 1,000,000 / 0.25 =
  // 4,000,000 values per second.
  std::printf("%-44s %8.1f ns/value %10.0f values/s\n", label, ms * 1e6 / kCount, kCount / (ms / 1000.0));
}

}  // namespace

int main() {
  DWORD display = 0;
  Run("compile \"W.2,EC,S-0\"", [&](int, char*) {
    FormatDef def;
    FmtCompile("W.2,EC,S-0", FMT_KIND_NONE, &def, &display, 0);
  });
  Run("compile \"DWSMSDSYSOS,THWMWSWNWOW\"", [&](int, char*) {
    FormatDef def;
    FmtCompile("DWSMSDSYSOS,THWMWSWNWOW", FMT_KIND_NONE, &def, &display, 0);
  });
  // Compiled once, outside the timed loops. The parse cases below use the same definitions again,
  // so a change here alters both halves.
  FormatDef comma = Compile("W.2,EC,S-0", &display);
  FormatDef windows = Compile("W.W,EDWNWLWPW,S", &display);
  Run("double, \"W.2,EC,S-0\"", [&](int i, char* out) {
    // Runs from -685,000 to 684,998.63, so about half of the values carry a minus sign.
    double value = (i - kCount / 2) * 1.37;
    FmtFormatNumber(out, nullptr, 0, &value, &comma, FMT_VALUE_DOUBLE);
  });
  Run("double, Windows number", [&](int i, char* out) {
    double value = i * 0.01;
    FmtFormatNumber(out, nullptr, 0, &value, &windows, FMT_VALUE_DOUBLE);
  });
  Run("32-bit integer, Windows number", [&](int i, char* out) {
    int32_t value = i * 7 - 3000000;
    FmtFormatNumber(out, nullptr, 0, &value, &windows, FMT_VALUE_LONG);
  });
  Run("16-bit integer, Windows number", [&](int i, char* out) {
    // The cast wraps: pass 32,768 gives -32,768, and the whole 16-bit range comes round about 15
    // times.
    int16_t value = int16_t(i);
    FmtFormatNumber(out, nullptr, 0, &value, &windows, FMT_VALUE_SHORT);
  });
  FormatDef shortDate = Compile("DWSMSDSYSOS", &display);
  FormatDef longDate = Compile("DWLMLDLYLOL", &display);
  // The remainder keeps the day numbers within 700,000 to 799,999, each used ten times.
  Run("date, Windows short date", [&](int i, char* out) { FmtFormatDate(out, 0, 700000 + i % 100000, &shortDate); });
  Run("date, Windows long date", [&](int i, char* out) { FmtFormatDate(out, 0, 700000 + i % 100000, &longDate); });
  FormatDef time = Compile("THWMWSWNWOW", &display);
  // The last pass gives 999,999 * 86 = 85,999,914, still below the 86,400,000 milliseconds of a
  // day.
  Run("time, Windows time", [&](int i, char* out) { FmtFormatTime(out, 0, LONG(i) * 86, &time); });
  FormatDef stamp = Compile("DWSMSDSYSOS,THWMWSWNWOW", &display);
  Run("timestamp, Windows", [&](int i, char* out) {
    // Days times the milliseconds of a day, plus the time of day. The product is near 6 * 10^13,
    // too large for 32 bits but exact in a double.
    double value = (700000.0 + i % 100000) * 86400000.0 + i * 86.0;
    FmtFormatTimeStamp(out, 0, value, &stamp);
  });
  FormatDef logical = Compile("LY", &display);
  Run("logical, Yes/No", [&](int i, char* out) { FmtFormatLogical(out, 0, i & 1, &logical); });

  // Parsing: 1000 distinct texts of each type, written by the same formats, read in turn.
  auto texts = [](auto write) {
    // Filled before Run starts its clock, so writing the texts is not part of the parse time.
    std::vector<std::string> all;
    char out[256];
    for (int i = 0; i < 1000; ++i) {
      write(i, out);
      all.push_back(out);
    }
    return all;
  };
  auto numbers = texts([&](int i, char* out) {
    double value = (i - 500) * 1234.567;
    FmtFormatNumber(out, nullptr, 0, &value, &comma, FMT_VALUE_DOUBLE);
  });
  Run("parse double, \"W.2,EC,S-0\"", [&](int i, char* out) {
    double value = 0;
    // The return code goes into out[0] to reach the sink; it is not tested.
    out[0] = char(FmtReadDouble(&value, nullptr, nullptr, numbers[size_t(i % 1000)].c_str(), &comma));
  });
  auto integers = texts([&](int i, char* out) {
    int32_t value = i * 4567 - 2000000;
    FmtFormatNumber(out, nullptr, 0, &value, &windows, FMT_VALUE_LONG);
  });
  Run("parse 32-bit integer, Windows number", [&](int i, char* out) {
    LONG value = 0;
    out[0] = char(FmtReadLong(&value, nullptr, nullptr, integers[size_t(i % 1000)].c_str(), &windows));
  });
  auto shorts = texts([&](int i, char* out) {
    // Stays within -15,000 to 15,969, so nothing wraps here.
    int16_t value = int16_t(i * 31 - 15000);
    FmtFormatNumber(out, nullptr, 0, &value, &windows, FMT_VALUE_SHORT);
  });
  Run("parse 16-bit integer, Windows number", [&](int i, char* out) {
    SHORT value = 0;
    out[0] = char(FmtReadShort(&value, nullptr, nullptr, shorts[size_t(i % 1000)].c_str(), &windows));
  });
  auto shortDates = texts([&](int i, char* out) { FmtFormatDate(out, 0, 700000 + i * 37, &shortDate); });
  Run("parse date, Windows short date", [&](int i, char* out) {
    LONG value = 0;
    out[0] = char(FmtParseDate(&value, nullptr, nullptr, shortDates[size_t(i % 1000)].c_str(), FALSE, &shortDate));
  });
  auto longDates = texts([&](int i, char* out) { FmtFormatDate(out, 0, 700000 + i * 37, &longDate); });
  Run("parse date, Windows long date", [&](int i, char* out) {
    LONG value = 0;
    out[0] = char(FmtParseDate(&value, nullptr, nullptr, longDates[size_t(i % 1000)].c_str(), FALSE, &longDate));
  });
  // A step of 86 seconds spreads the 1000 texts over the day, up to 85,914,000.
  auto times = texts([&](int i, char* out) { FmtFormatTime(out, 0, LONG(i) * 86000, &time); });
  Run("parse time, Windows time", [&](int i, char* out) {
    LONG value = 0;
    out[0] = char(FmtParseTime(&value, nullptr, nullptr, times[size_t(i % 1000)].c_str(), &time));
  });
  auto stamps = texts([&](int i, char* out) {
    double value = (700000.0 + i * 37) * 86400000.0 + i * 86000.0;
    FmtFormatTimeStamp(out, 0, value, &stamp);
  });
  Run("parse timestamp, Windows", [&](int i, char* out) {
    double value = 0;
    out[0] = char(FmtParseTimeStamp(&value, nullptr, nullptr, stamps[size_t(i % 1000)].c_str(), &stamp));
  });
  // The mask i & 3 below needs exactly four entries here.
  const char* words[] = {"Yes", "No", "y", "n"};
  Run("parse logical, Yes/No", [&](int i, char* out) {
    LONG value = 0;
    out[0] = char(FmtParseLogical(&value, nullptr, nullptr, words[i & 3], &logical));
  });

  // Input masks, compiled on every call.
  if (ZqeInit(nullptr) == ZQE_OK) {
    // The driver comes from the engine, so both mask cases must stay between ZqeInit and ZqeExit.
    // If the engine does not start, they are left out and the exit code is still 0.
    hZqeLd driver = 0;
    ZqeGetDefaultLangDriver(&driver);
    Run("mask \"(###)###-####\", 13 characters",
        [&](int, char* out) { pixMatchPicture(driver, "(###)###-####", out, "(555)123-4567", 0, TRUE); });
    Run("mask number picture, \"1,234,567.89\"",
        [&](int, char* out) { pixMatchPicture(driver, _numberpix, out, "1,234,567.89", 0, TRUE); });
    ZqeExit();
  }
  return 0;
}
