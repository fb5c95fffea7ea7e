// The program's PDF engine: the engine operations over the cairo engine module, loaded by its
// path beside this library the first time a job is published as PDF, and its settings object.
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <string>

#include "printhost/pdfpublisher.h"
#include "win32/textconv.h"
#include "vrpdfengine.h"

namespace printhost {

namespace {

// The load is tried once, on the first call, and its result is kept for the life of the process. A
// failure is therefore remembered as null and not tried again. The module is never closed, which
// keeps the returned table valid.
const VrPdfEngineOps* EngineTable() {
  static const VrPdfEngineOps* table = [] {
    Dl_info info{};
    // Asking for the library that holds this very function gives its path wherever it is
    // installed.
    if (dladdr(reinterpret_cast<void*>(&EngineTable), &info) == 0 || info.dli_fname == nullptr)
      return static_cast<const VrPdfEngineOps*>(nullptr);
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    // Only the file name is replaced, so the engine is looked for in the same folder; a path
    // without a slash gives the current folder.
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvrpdfengine.so";
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call, and
    // RTLD_LOCAL keeps the module's symbols out of later lookups.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<VrPdfEngineTableProc>(dlsym(module, "VrPdfEngineTable")) : nullptr;
    return entry ? entry() : static_cast<const VrPdfEngineOps*>(nullptr);
  }();
  return table;
}

std::string Utf8(const std::u16string& text) { return vrplat::Utf16ToUtf8(text.c_str(), int(text.size())); }

// The settings object: what the job's settings set, as lines "<name>=<value>" of UTF-8 (line
// breaks in a text become spaces) for the engine to apply.
class CairoSettings : public PdfEngineSettings {
 public:
  int SetNarrow(char which, const std::string& text) override {
    // The name is a single character, and setting it again replaces the earlier text.
    texts_[std::string(1, which)] = text;
    return 0;
  }
  int SetWide(char which, const std::u16string& text) override {
    texts_[std::string(1, which)] = Utf8(text);
    return 0;
  }
  int SetValue(int which, int32_t value) override {
    // Numbered values and list entries get names such as V3 or L0. ApplySettings takes one-letter
    // names only, so it passes over these lines.
    texts_["V" + std::to_string(which)] = std::to_string(value);
    return 0;
  }
  int SetList(const std::vector<std::u16string>& texts) override {
    for (size_t i = 0; i < texts.size(); ++i) texts_["L" + std::to_string(i)] = Utf8(texts[i]);
    return 0;
  }
  // Lines come out in the order of their names, as the map sorts them. An empty value yields no
  // line, so it cannot be told from one never set.
  std::string Text() const override {
    std::string out;
    for (const auto& [name, value] : texts_) {
      if (value.empty()) continue;
      std::string line = value;
      // A line break inside a value would otherwise be read by ApplySettings as the start of
      // another setting.
      std::replace(line.begin(), line.end(), '\n', ' ');
      std::replace(line.begin(), line.end(), '\r', ' ');
      out += name + "=" + line + "\n";
    }
    return out;
  }

 private:
  std::map<std::string, std::string> texts_;
};

class CairoEngine : public PdfEngine {
 public:
  // ops must not be null, as it is used at once; MakeCairoPdfEngine checks it. ops_ has to stay
  // declared before e_, and the handle made here is given back in the destructor.
  CairoEngine(const VrPdfEngineOps* ops) : ops_(ops), e_(ops->create()) {}
  ~CairoEngine() override { ops_->destroy(e_); }
  int Start() override { return 0; }
  int Finish() override { return ops_->finish(e_); }
  int SetCreator(const std::string& name) override { return ops_->setInfo(e_, 4, name.c_str()); }
  // A: the file; B to E: title, author, subject and keywords.
  int ApplySettings(const std::string& settings) override {
    // Keeps the lowest result, so a negative one from an early line is not hidden by later
    // successes, and the remaining lines are still applied.
    int r = 0;
    for (size_t at = 0; at < settings.size();) {
      size_t end = settings.find('\n', at);
      // The last line may lack its line feed. at then moves one past the end of the text, which
      // ends the loop.
      if (end == std::string::npos) end = settings.size();
      std::string line = settings.substr(at, end - at);
      at = end + 1;
      if (line.size() < 2 || line[1] != '=') continue;
      std::string value = line.substr(2);
      if (line[0] == 'A') r = std::min(r, ops_->setFile(e_, value.c_str()));
      // B to E become the numbers 0 to 3; SetCreator uses the next one, 4.
      if (line[0] >= 'B' && line[0] <= 'E') r = std::min(r, ops_->setInfo(e_, line[0] - 'B', value.c_str()));
    }
    return r;
  }
  int MoveTo(double x, double y) override { return ops_->moveTo(e_, x, y); }
  int LineTo(double x, double y) override { return ops_->lineTo(e_, x, y); }
  int CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    return ops_->curveTo(e_, x1, y1, x2, y2, x3, y3);
  }
  int SetFillColor(uint32_t colour) override { return ops_->setFillColour(e_, colour); }
  int SetStrokeColor(uint32_t colour) override { return ops_->setStrokeColour(e_, colour); }
  int SetDash(const float* pattern, int count, float phase) override {
    // A null pattern is accepted with a count of 0, which passes on an empty dash list.
    if (count < 0 || count > 64 || (count > 0 && !pattern)) return -1;
    std::vector<double> lengths(pattern, pattern + count);
    return ops_->setDash(e_, lengths.data(), count, phase);
  }
  int SetLineCap(int cap) override { return ops_->setLineCap(e_, cap); }
  int SetLineJoin(int join) override { return ops_->setLineJoin(e_, join); }
  int SetLineWidth(int width) override { return ops_->setLineWidth(e_, width); }
  int NewPath() override { return ops_->newPath(e_); }
  int ClosePath() override { return ops_->closePath(e_); }
  int Stroke() override { return ops_->stroke(e_); }
  int Fill(int rule) override { return ops_->fill(e_, rule == 0 ? 1 : 0); }
  int Concat(const PdfEngineMatrix& m) override {
    const double matrix[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    return ops_->concat(e_, matrix);
  }
  // The publisher gives the colours from the last stop to the first.
  int FillGradient(const PdfGradient& g) override {
    std::vector<uint32_t> colours(g.colours.rbegin(), g.colours.rend());
    return ops_->fillGradient(e_, g.kind, g.angle, colours.data(), int(colours.size()));
  }
  int SaveState() override { return ops_->save(e_); }
  int RestoreState() override { return ops_->restore(e_); }
  PdfEngineSettings* Settings() override { return &settings_; }
  int SetPageSize(double width, double height) override {
    // Written as a negation so that NaN is refused along with zero and negative sizes. A refused
    // size leaves the earlier one in force for the next BeginPage.
    if (!(width > 0) || !(height > 0)) return -1;
    width_ = width, height_ = height;
    return 0;
  }
  int BeginPage() override { return ops_->beginPage(e_, width_, height_); }
  int EndPage() override { return ops_->endPage(e_); }
  int DrawTexts(const std::vector<PdfTextRun>& runs) override {
    // The texts hold bare pointers to the glyph arrays and to the path strings in runs, so both
    // must stay alive and unchanged until drawTexts returns.
    std::vector<VrPrintOutText> texts;
    std::vector<std::vector<VrPrintOutGlyph>> glyphs;
    glyphs.reserve(runs.size());
    for (const PdfTextRun& r : runs) {
      glyphs.emplace_back();
      for (const PdfGlyph& g : r.glyphs) glyphs.back().push_back({g.index, uint32_t(g.unicode), g.x, g.y});
      // The platform's texts take their colour as 0x00RRGGBB.
      uint32_t colour = (r.colour & 0xFF) << 16 | (r.colour & 0xFF00) | (r.colour >> 16 & 0xFF);
      // The run's colour has red in its lowest byte, so the outer bytes change places: 0x00332211
      // becomes 0x00112233.
      texts.push_back({r.facePath.c_str(), r.faceIndex, r.sizeX, r.sizeY, r.embolden, r.oblique, colour, {0, 0, 0, 0},
                       int(glyphs.back().size()), glyphs.back().data(), -1, r.escapement});
    }
    return ops_->drawTexts(e_, texts.data(), int(texts.size()));
  }
  int DrawImage(const uint32_t* pixels, int width, int height, const double box[4]) override {
    return ops_->drawImage(e_, pixels, width, height, box);
  }
  int AddLink(const PdfLinkArea& link) override {
    // One of the two pointers is null: an outside address wins if there is one, otherwise the link
    // leads to the named destination. The strings belong to link and are borrowed for the call.
    VrPdfLink l{link.left, link.bottom, link.right, link.top, link.uri.empty() ? link.destination.c_str() : nullptr,
                link.uri.empty() ? nullptr : link.uri.c_str()};
    return ops_->addLink(e_, &l);
  }
  int AddDestination(const std::string& name, double x, double y) override {
    return ops_->addDestination(e_, name.c_str(), x, y);
  }

 private:
  const VrPdfEngineOps* ops_;
  void* e_;
  CairoSettings settings_;
  // 1200 units to the inch: 8.5 by 11 inches gives 10200 by 13200.
  double width_ = 10200, height_ = 13200;  // US letter until the job sets its page
};

}  // namespace

// Opens a link area whose right edge is provisional until End supplies the real one. The heights
// are turned over, because y counts down the page here and up from the bottom in the PDF: with a
// page height of 13200, y 2000 and a font height of 150, the top is 11350 and the bottom 11200.
void PdfLinkWriter::Start(const TextLink& start, int32_t x, int32_t y, int32_t fontHeight) {
  area_ = PdfLinkArea{};
  area_.left = x, area_.right = double(x) + 1200;
  area_.top = height_ - (double(y) - fontHeight), area_.bottom = height_ - y;
  // A target block names an outside address; otherwise the link leads to a name of the file.
  std::string target = LinkTargetName(start, 0);
  (start.target.empty() ? area_.destination : area_.uri) = target;
  open_ = true;
}

int PdfLinkWriter::End(int32_t x) {
  if (!open_ || !engine_) return -1;
  open_ = false;
  // A link that ends left of its start gets zero width instead of swapped edges.
  area_.right = std::max<double>(x, area_.left);
  return engine_->AddLink(area_);
}

int PdfLinkWriter::Destination(const TextLink& destination, int32_t x, int32_t y) {
  if (!engine_ || destination.name.empty()) return -1;
  // Works on a copy, so that clearing the target, which would mark an outside address, does not
  // touch the caller's link.
  TextLink named = destination;
  named.target.clear();
  // The destination lies 120 units above the text position: y 2000 on a page 13200 high gives
  // 11320.
  return engine_->AddDestination(LinkTargetName(named, 0), x, height_ - (double(y) - 120));
}

// Null means that the engine module could not be loaded, so the caller has to test the result.
std::unique_ptr<PdfEngine> MakeCairoPdfEngine() {
  const VrPdfEngineOps* ops = EngineTable();
  if (!ops) return nullptr;
  return std::make_unique<CairoEngine>(ops);
}

}  // namespace printhost
