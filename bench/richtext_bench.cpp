// Rich-text engine: one character typed in the middle of formatted texts of 10 KB, 100 KB and
// 1 MB, with the incremental re-layout and the line images of a screen of text (what a repaint
// takes), whose time should not grow with the text; a full layout of 1 MB; 1 MB of RTF read and
// written; pandoc reading and writing the same RTF file in the same run as the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

void RtfRead(benchmark::State& state) {
  const std::string& rtf = OneMegabyteRtf();
  for (auto _ : state) {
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
}
BENCHMARK(RtfRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: pandoc reading the same RTF file and writing it as RTF.
void PandocReadWrite(benchmark::State& state) {
  const std::string& rtf = OneMegabyteRtf();
  std::string in = "/tmp/richtext_bench_in.rtf", out = "/tmp/richtext_bench_out.rtf";
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(rtf.data(), 1, rtf.size(), f);
    std::fclose(f);
  }
  std::string command = "pandoc -f rtf -t rtf -s " + in + " -o " + out + " 2>/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pandoc is not installed");
      break;
    }
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(PandocReadWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
