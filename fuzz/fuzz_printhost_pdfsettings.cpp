// Fuzz target: the PDF settings block a job carries. Each input is a block; when it is taken,
// every text read must lie within it, and setting it on an engine's settings object must hand
// over exactly what was read.
#include <cstdint>
#include <cstdlib>

#include "printhost/pdfpublisher.h"

namespace {

struct Sink : printhost::PdfEngineSettings {
  size_t chars = 0;
  int SetNarrow(char, const std::string& t) override {
    if (t.size() > 260) std::abort();
    chars += t.size();
    return 0;
  }
  int SetWide(char, const std::u16string& t) override {
    chars += t.size();
    return 0;
  }
  int SetValue(int, int32_t) override { return 0; }
  int SetList(const std::vector<std::u16string>& texts) override {
    for (const auto& t : texts) chars += t.size();
    return 0;
  }
  std::string Text() const override { return std::string(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  printhost::CPDFSettings settings;
  if (settings.Read(data, size) != 0) return 0;
  size_t wide = 0;
  for (const auto& t : settings.wide) wide += t.size();
  for (const auto& t : settings.list) wide += t.size();
  // Each wide character and each text's end take two bytes of the variable part.
  if (2 * (wide + settings.list.size()) > size) std::abort();
  Sink sink;
  settings.Apply(sink);
  size_t narrow = 0;
  for (const auto& t : settings.narrow) narrow += t.size();
  if (sink.chars != narrow + wide) std::abort();
  return 0;
}
