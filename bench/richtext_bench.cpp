// Rich-text engine: one character typed in the middle of formatted texts of 10 KB, 100 KB and
// 1 MB, with the incremental re-layout and the line images of a screen of text (what a repaint
// takes), whose time should not grow with the text; a full layout of 1 MB; 1 MB of RTF read and
// written. These run in this process (Google Benchmark). Then the RTF write and read against
// pandoc reading the same RTF file and writing it as RTF, each side in processes of its own,
// alternating (the alternating-process method of peer_run.h); the file is made once in a
// scratch folder, and each side's figure is processor time (pandoc's, its process's).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gbench_rounds.h"
#include "peer_run.h"
#include "richtext/richtext.h"

namespace {

struct Engine {
  Engine() {
    fonInitFonts(nullptr);
    esStartup();
  }
};

std::string Words(size_t bytes) {
  static const char* words[] = {"the",    "table", "of",      "records", "shows", "a",       "form",    "with",
                                "fields", "and",   "reports", "printed", "in",    "columns", "Vandrel", "quickly"};
  std::string text;
  unsigned seed = 12345;
  int n = 0;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 16];
    text += ++n % 90 == 0 ? "\r\n" : " ";
  }
  return text;
}

// A formatted store: words in paragraphs, a bold word about every 200 characters and a colour
// every 1000, wrapped at 6 inches and laid out.
void Formatted(RichTextStore* s, size_t bytes) {
  static Engine engine;
  esInitStore(s, nullptr);
  std::string text = Words(bytes);
  esInsertText(s, text.data(), int32_t(text.size()), 0);
  esSetSelecting(s, 0);
  FontId bold = fonPutAttributes(esFontAt(s, 0), FONATTR_BOLD | FONATTR_ADD);
  for (int32_t p = 100; p + 10 < int32_t(text.size()); p += 200) {
    esMoveCaretTo(s, 0, p);
    esMoveCaretTo(s, 1, p + 6);
    esSetFont(s, bold, 0);
    if (p % 1000 == 100) esSetColour(s, RGB(200, 0, 0));
  }
  esSetSelecting(s, 0);
  s->mode |= ES_MODE_WRAP;
  esSetWrapWidth(s, 8640);
  esLayoutAll(s);
}

void TypeInTheMiddle(benchmark::State& state) {
  RichTextStore s{};
  Formatted(&s, size_t(state.range(0)));
  int32_t middle = esTextSize(&s) / 2;
  esMoveCaretTo(&s, 0, middle);
  for (auto _ : state) {
    esTypeChar(&s, 0, 'x');
    int done = 0;
    while (!done) esLayoutFromCaret(&s, &done);
    int32_t x, y, h;
    esCaretGeometry(&s, esCaretPos(&s), &x, &y, &h);
    esBeginLineImages(&s, y - 3600, y + 3600);
    LineImage* im = nullptr;
    while (esNextLineImage(&s, &im) == 0) esFreeLineImage(im);
    esEndLineImages(&s);
    esDeleteChar(&s, 0, 0);
    done = 0;
    while (!done) esLayoutFromCaret(&s, &done);
  }
  state.SetLabel(std::to_string(esTextSize(&s)) + " characters, a keystroke and its undo per iteration");
  esFreeStore(&s);
}
BENCHMARK(TypeInTheMiddle)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void FullLayout(benchmark::State& state) {
  RichTextStore s{};
  Formatted(&s, 1 << 20);
  for (auto _ : state) {
    esInvalidateLayout(&s);
    esLayoutAll(&s);
  }
  state.SetLabel(std::to_string(esLineCount(&s)) + " lines");
  esFreeStore(&s);
}
BENCHMARK(FullLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string Rtf(RichTextStore* s) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY);
  esSave(s, st, 6, 0, nullptr);
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(size, '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

const std::string& OneMegabyteRtf() {
  static std::string rtf;
  if (rtf.empty()) {
    RichTextStore s{};
    Formatted(&s, 1 << 20);
    rtf = Rtf(&s);
    esFreeStore(&s);
  }
  return rtf;
}

void RtfWrite(benchmark::State& state) {
  RichTextStore s{};
  Formatted(&s, 1 << 20);
  size_t bytes = 0;
  for (auto _ : state) bytes = Rtf(&s).size();
  state.SetLabel(std::to_string(bytes) + " bytes of RTF");
  esFreeStore(&s);
}
BENCHMARK(RtfWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The RTF read into a new store, from memory.
void ReadRtf(const std::string& rtf) {
  RichTextStore s{};
  esInitStore(&s, nullptr);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
  std::memcpy(GlobalLock(memory), rtf.data(), rtf.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY);
  st->sourceSize = LONG(rtf.size());
  esLoad(&s, st, 6, -1, 0, nullptr);
  bioClose(st, nullptr);
  GlobalFree(memory);
  esFreeStore(&s);
}

void RtfRead(benchmark::State& state) {
  const std::string& rtf = OneMegabyteRtf();
  for (auto _ : state) ReadRtf(rtf);
}
BENCHMARK(RtfRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The comparison with pandoc. The engine's side (--run rtf): the formatted 1 MB store written
// as RTF three times and the scratch folder's RTF file read three times, as the in-process
// figures above do; its figure is a write and a read, the mean of the three. pandoc's side
// (--run pandoc): one pandoc process reading the same file and writing it as RTF; its figure
// is the processor time of that process, its wall time second.
constexpr int kRtfRuns = 3;

int RunRtf(const std::string& folder) {
  std::string rtf;
  if (FILE* f = std::fopen((folder + "/in.rtf").c_str(), "rb")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) rtf.append(buffer, got);
    std::fclose(f);
  }
  if (rtf.empty()) {
    std::fprintf(stderr, "richtext_bench: no RTF in %s\n", folder.c_str());
    return 1;
  }
  RichTextStore s{};
  Formatted(&s, 1 << 20);
  size_t bytes = 0;
  const double t0 = benchpeer::cpuSeconds();
  for (int i = 0; i < kRtfRuns; i++) bytes = Rtf(&s).size();
  const double t1 = benchpeer::cpuSeconds();
  for (int i = 0; i < kRtfRuns; i++) ReadRtf(rtf);
  const double t2 = benchpeer::cpuSeconds();
  esFreeStore(&s);
  std::printf("%.6f write %.6f read %.6f, %zu bytes\n", (t2 - t0) / kRtfRuns, (t1 - t0) / kRtfRuns,
              (t2 - t1) / kRtfRuns, bytes);
  return bytes == rtf.size() ? 0 : 1;
}

int RunPandoc(const std::string& folder) {
  const std::string in = folder + "/in.rtf", out = folder + "/pandoc.rtf";
  std::vector<std::string> args{"pandoc", "-f", "rtf", "-t", "rtf", "-s", in, "-o", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec w0, w1;
  clock_gettime(CLOCK_MONOTONIC, &w0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "pandoc", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "richtext_bench: pandoc could not be started (is it installed?)\n");
    return 1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "richtext_bench: pandoc failed on %s\n", in.c_str());
    return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &w1);
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::printf("%.6f wall %.6f\n", cpu, double(w1.tv_sec - w0.tv_sec) + double(w1.tv_nsec - w0.tv_nsec) * 1e-9);
  return 0;
}

}  // namespace

// richtext_bench [rounds] [--benchmark_... options]: the in-process figures, then the RTF write
// and read against pandoc by the alternating-process method.
// richtext_bench --run rtf|pandoc <folder>: one process of a side, on <folder>/in.rtf.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc == 4 && std::strcmp(argv[2], "rtf") == 0) return RunRtf(argv[3]);
    if (argc == 4 && std::strcmp(argv[2], "pandoc") == 0) return RunPandoc(argv[3]);
    std::fprintf(stderr, "usage: richtext_bench --run rtf|pandoc <folder>\n");
    return 2;
  }
  int rounds = 0;
  if (!benchpeer::runInProcessFigures(argc, argv, "richtext_bench", &rounds)) return 2;

  char folder[] = "/tmp/richtextbenchXXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("richtext_bench: scratch folder");
    return 1;
  }
  const std::string in = std::string(folder) + "/in.rtf", out = std::string(folder) + "/pandoc.rtf";
  const std::string& rtf = OneMegabyteRtf();
  bool written = false;
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    written = std::fwrite(rtf.data(), 1, rtf.size(), f) == rtf.size();
    written = std::fclose(f) == 0 && written;
  }
  bool all = false;
  if (!written) {
    std::fprintf(stderr, "richtext_bench: could not write %s\n", in.c_str());
  } else {
    const std::string self = benchpeer::selfPath();
    const benchpeer::Alternation a =
        benchpeer::alternate({{self, "--run", "rtf", folder}, {self, "--run", "pandoc", folder}}, rounds);
    std::printf(
        "\n%zu bytes of RTF: the engine writing and reading it (the mean of %d of each) against pandoc reading and "
        "writing it; processor time, %d alternating rounds\n",
        rtf.size(), kRtfRuns, rounds);
    benchpeer::printAlternation(a, {"RTF write and read", "pandoc"});
    // The ratio is far below 1: its figures to four places, and pandoc's time as a multiple.
    const benchpeer::Spread& r = a.ratios[1];
    if (r.runs > 0 && r.low > 0)
      std::printf("  ratio %.4f (%.4f to %.4f): pandoc takes %.0f times as long (%.0f to %.0f)\n", r.median, r.low,
                  r.high, 1 / r.median, 1 / r.high, 1 / r.low);
    all = a.times[0].runs == rounds && a.times[1].runs == rounds;
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(folder);
  return all ? 0 : 1;
}
