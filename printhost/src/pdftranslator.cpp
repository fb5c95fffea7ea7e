// The PDF output: pages drawn on a page recorder as they are for a printer, then each
// finished page's drawings and texts given to the PDF engine, with the page's links.
#include "printhost/pdftranslator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "printhost/queuecode.h"
#include "printhost/records.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "vrplat/lebytes.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/sysinfo.h"

namespace printhost {

namespace {

// The recorder's 0x00RRGGBB as the engine's packed red, green, blue from the low byte.
uint32_t EngineColour(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Receives a recorded page from WalkRecordedPage and repeats it as engine calls, turning recorder
// pixels, counted down from the top, into page units counted up from the bottom. A failing call
// does not stop the walk; `failure` carries the first negative answer back to PublishRecordedPage.
struct PagePublisher : RecordedPageOutput {
  PagePublisher(PdfEngine& e, double s, double h) : engine(e), scale(s), height(h) {}
  PdfEngine& engine;
  double scale, height;
  int failure = 0;

  void Note(int answer) {
    if (answer < 0 && failure == 0) failure = answer;
  }
  double X(double x) const { return x * scale; }
  // With scale 12.5 and height 13200, pixel row 96 lands at 13200 - 1200 = 12000.
  double Y(double y) const { return height - y * scale; }

  void Rectangle(const RECT& r) {
    Note(engine.MoveTo(X(r.left), Y(r.top)));
    Note(engine.LineTo(X(r.right), Y(r.top)));
    Note(engine.LineTo(X(r.right), Y(r.bottom)));
    Note(engine.LineTo(X(r.left), Y(r.bottom)));
    Note(engine.ClosePath());
  }
  // Puts the rectangles of `n` drawings into one path and fills it once in the first one's colour,
  // so the caller must pass at least one drawing and only drawings of equal colour.
  void Fills(const vrplat::gdi::PrintedDrawing* d, size_t n) override {
    Note(engine.NewPath());
    for (size_t i = 0; i < n; ++i)
      for (const RECT& r : d[i].rects)
        if (r.right > r.left && r.bottom > r.top) Rectangle(r);
    Note(engine.SetFillColor(EngineColour(d->colour)));
    // The rectangles all run the same way round, so under this rule overlapping ones stay filled;
    // the alternate rule would leave holes where two overlap.
    Note(engine.Fill(1));
  }
  // A line through the centres of the pixels it runs through.
  void Line(const vrplat::gdi::PrintedDrawing& d) override {
    Note(engine.NewPath());
    for (size_t i = 0; i < d.line.size(); ++i) {
      double x = X(d.line[i].x + 0.5), y = Y(d.line[i].y + 0.5);
      Note(i == 0 ? engine.MoveTo(x, y) : engine.LineTo(x, y));
    }
    Note(engine.SetStrokeColor(EngineColour(d.colour)));
    // Every stroke setting is sent for each line, since the engine may still hold those of the
    // line before.
    Note(engine.SetDash(nullptr, 0, 0));
    Note(engine.SetLineCap(d.squareEnds ? 2 : 1));
    Note(engine.SetLineJoin(d.squareEnds ? 0 : 1));
    // The width is held to 1 both before and after scaling: a pen of 0 at scale 12.5 counts as 1
    // and becomes 13, and at scale 0.25 it still comes out as 1 instead of 0.
    Note(engine.SetLineWidth(std::max(1, int(std::lround(std::max(1, d.penWidth) * scale)))));
    Note(engine.Stroke());
  }
  void Polygons(const vrplat::gdi::PrintedDrawing& d) override {
    Note(engine.NewPath());
    size_t at = 0;
    for (int count : d.counts) {
      // A count that is not positive or runs past the points ends the walk through the outlines;
      // those already added are still filled.
      if (count <= 0 || at + size_t(count) > d.polygon.size()) break;
      for (int i = 0; i < count; ++i) {
        const POINT& p = d.polygon[at + size_t(i)];
        Note(i == 0 ? engine.MoveTo(X(p.x), Y(p.y)) : engine.LineTo(X(p.x), Y(p.y)));
      }
      Note(engine.ClosePath());
      at += size_t(count);
    }
    Note(engine.SetFillColor(EngineColour(d.colour)));
    // The outlines are filled together as one path, so the fill mode decides whether an outline
    // inside another is a hole.
    Note(engine.Fill(d.fillMode == ALTERNATE ? 0 : 1));
  }
  // Sends only the source pixels from x0 to x1 and y0 to y1, ends excluded, with the place they
  // take on the page. The rows are copied out because DrawImage is given a width and a height but
  // no row stride.
  void Picture(const uint32_t* pixels, int pw, int ph, const RECT& box, int x0, int y0, int x1, int y1) override {
    const double bw = double(box.right - box.left), bh = double(box.bottom - box.top);
    std::vector<uint32_t> cut;
    cut.reserve(size_t(x1 - x0) * size_t(y1 - y0));
    for (int y = y0; y < y1; ++y)
      cut.insert(cut.end(), pixels + size_t(y) * size_t(pw) + size_t(x0), pixels + size_t(y) * size_t(pw) + size_t(x1));
    // Left, bottom, right, top in page units. For a 50-pixel picture over a box 100 wide from 0,
    // columns 10 to 20 cover 20 to 40, or 250 to 500 at scale 12.5.
    const double place[4] = {X(box.left + x0 * bw / pw), Y(box.top + y1 * bh / ph), X(box.left + x1 * bw / pw),
                             Y(box.top + y0 * bh / ph)};
    Note(engine.DrawImage(cut.data(), x1 - x0, y1 - y0, place));
  }
  void Texts(const vrplat::gdi::PrintedText* texts, size_t count) override {
    std::vector<PdfTextRun> runs;
    for (size_t i = 0; i < count; ++i) Text(texts[i], runs);
    // The whole batch goes in one call, and an empty batch makes none.
    if (!runs.empty()) Note(engine.DrawTexts(runs));
  }
  void Text(const vrplat::gdi::PrintedText& t, std::vector<PdfTextRun>& runs) {
    PdfTextRun run;
    run.facePath = t.facePath;
    run.faceIndex = t.faceIndex;
    run.sizeX = int32_t(std::lround(t.ppemX * scale));
    run.sizeY = int32_t(std::lround(t.ppemY * scale));
    run.embolden = t.embolden;
    run.oblique = t.oblique;
    run.colour = EngineColour(t.colour);
    run.escapement = t.escapement;
    // Glyph places are scaled and rounded but not passed through Y(), so unlike path points they
    // reach the engine measured down the page.
    for (const vrplat::gdi::PrintedGlyph& g : t.glyphs)
      run.glyphs.push_back({g.index, g.unicode, int32_t(std::lround(g.x * scale)), int32_t(std::lround(g.y * scale))});
    runs.push_back(std::move(run));
  }
};

}  // namespace

// Replays a page in painting order: the page's own pixels first, then each drawing preceded by the
// texts that lie beneath it, then the remaining texts. Any RecordedPageOutput can receive it.
void WalkRecordedPage(RecordedPageOutput& out, const vrplat::gdi::PrintedPage& page,
                      const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                      const std::vector<vrplat::gdi::PrintedText>& texts) {
  // The part of a picture of `pw` x `ph` pixels stretched over `box` that shows in `part`: the
  // whole pixels beneath it.
  auto picture = [&out](const uint32_t* pixels, int pw, int ph, const RECT& box, const RECT& part) {
    RECT r{std::max(part.left, box.left), std::max(part.top, box.top), std::min(part.right, box.right),
           std::min(part.bottom, box.bottom)};
    const double bw = double(box.right - box.left), bh = double(box.bottom - box.top);
    // Also keeps an empty box from being divided by below.
    if (r.right <= r.left || r.bottom <= r.top || bw <= 0 || bh <= 0) return;
    // Rounds outwards so that partly covered pixels are kept. With 30 pixels over a box 100 wide,
    // a part from 12 to 50 takes columns 3 (from 3.6) to 15.
    int x0 = int(std::floor((r.left - box.left) * pw / bw)), x1 = int(std::ceil((r.right - box.left) * pw / bw));
    int y0 = int(std::floor((r.top - box.top) * ph / bh)), y1 = int(std::ceil((r.bottom - box.top) * ph / bh));
    x0 = std::clamp(x0, 0, pw), x1 = std::clamp(x1, x0, pw), y0 = std::clamp(y0, 0, ph), y1 = std::clamp(y1, y0, ph);
    if (x1 > x0 && y1 > y0) out.Picture(pixels, pw, ph, box, x0, y0, x1, y1);
  };
  if (page.pixels && page.width > 0 && page.height > 0) {
    RECT whole{0, 0, page.width, page.height};
    picture(page.pixels, page.width, page.height, whole, whole);
  }
  // Index of the next text not yet sent. It only moves forward, so `texts` has to be in the order
  // of the drawings. A text with a negative `after` holds itself and those behind it back until
  // the end.
  size_t text = 0;
  // The texts that lie beneath drawing `upTo` (all that are left for -1), together.
  auto textsTo = [&](int upTo) {
    size_t from = text;
    while (text < texts.size() && (upTo < 0 || (texts[text].after >= 0 && texts[text].after <= upTo))) ++text;
    if (text > from) out.Texts(texts.data() + from, text - from);
  };
  // Has to agree with the branches of the loop below: a drawing counts as a plain fill only if, on
  // its own, it would reach Fills.
  auto plainFill = [](const vrplat::gdi::PrintedDrawing& d) {
    return !d.picture && d.polygon.empty() && d.line.size() < 2 && !d.rects.empty();
  };
  // Whether a text lies beneath drawing `at`.
  auto textBefore = [&](size_t at) { return text < texts.size() && texts[text].after >= 0 && size_t(texts[text].after) <= at; };
  for (size_t i = 0; i < drawings.size(); ++i) {
    textsTo(int(i));
    const vrplat::gdi::PrintedDrawing& d = drawings[i];
    if (!d.picture) {
      if (!d.polygon.empty()) {
        out.Polygons(d);
      } else if (d.line.size() >= 2) {
        out.Line(d);
      } else if (!d.rects.empty()) {
        size_t n = 1;
        // Neighbouring fills of one colour are joined into one path unless a text must come
        // between them. If drawings 3, 4 and 5 match and a text has `after` 5, then 3 and 4 are
        // joined and 5 waits for the text.
        while (i + n < drawings.size() && plainFill(drawings[i + n]) && drawings[i + n].colour == d.colour &&
               !textBefore(i + n))
          ++n;
        out.Fills(&d, n);
        // The loop's own step adds the last one, so the walk goes on at the first drawing not
        // joined.
        i += n - 1;
      }
      continue;
    }
    const LONG bw = d.box.right - d.box.left, bh = d.box.bottom - d.box.top;
    // A picture without a size of its own is taken to have one pixel for each unit of its box.
    const int pw = d.width > 0 ? d.width : int(bw), ph = d.height > 0 ? d.height : int(bh);
    const uint32_t* pixels = d.Pixels();
    if (!pixels || pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) continue;
    // The rectangles are the visible pieces of the picture, and each is cut and placed on its own.
    for (const RECT& part : d.rects) picture(pixels, pw, ph, d.box, part);
  }
  textsTo(-1);
}

// Answers 0 or the first negative engine answer. PageEnd calls it between BeginPage and EndPage,
// and `height` must be the page height in the engine's units for the flip to come out right.
int PublishRecordedPage(PdfEngine& engine, const vrplat::gdi::PrintedPage& page,
                        const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                        const std::vector<vrplat::gdi::PrintedText>& texts, double scale, double height) {
  PagePublisher out(engine, scale, height);
  WalkRecordedPage(out, page, drawings, texts);
  return out.failure;
}

// Sizes are in 1200ths of an inch, so a missing one becomes 8.5 by 11 inches. The publisher is
// held by reference and must outlive this object. Keeping the resolution at 1 or more avoids an
// empty recorder.
PdfPageOutput::PdfPageOutput(CPDFPublisher& publisher, int32_t width, int32_t height, int dpiX, int dpiY)
    : publisher_(publisher),
      width_(width > 0 ? width : 10200),
      height_(height > 0 ? height : 13200),
      dpiX_(std::clamp(dpiX, 1, 1200)),
      dpiY_(std::clamp(dpiY, 1, 1200)) {}

// The recorder's document is only a means to record pages, so it is aborted; pages already given
// to the engine are not affected.
PdfPageOutput::~PdfPageOutput() {
  if (dc_) {
    if (started_) AbortDoc(dc_);
    DeleteDC(dc_);
  }
}

// 200 inches at 1200 units each is 240000. A size out of range is ignored and the earlier one
// stays. Recorder() picks up a change when the next page starts.
void PdfPageOutput::SetPageSize(int32_t width, int32_t height) {
  // A page larger than 200 inches a side is no page a PDF reader shows.
  if (width <= 0 || height <= 0 || width > 240000 || height > 240000) return;
  width_ = width, height_ = height;
}

// A recorder of the page's size, made again when the size changed since the last page.
bool PdfPageOutput::Recorder() {
  if (dc_ && recordedWidth_ == width_ && recordedHeight_ == height_) return true;
  if (dc_) {
    if (started_) EndDoc(dc_);
    // Makes PageStart start a document on the new context as well.
    started_ = false;
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  vrplat::gdi::PrinterGeometry g;
  g.dpiX = dpiX_, g.dpiY = dpiY_;
  // A width of 10200 at 96 dpi gives 816 pixels. The product is 64-bit because the constructor
  // sets no upper limit on the size, and a tiny page still gets one pixel.
  g.paperWidth = g.printableWidth = std::max(1, int(int64_t(width_) * dpiX_ / 1200));
  g.paperHeight = g.printableHeight = std::max(1, int(int64_t(height_) * dpiY_ / 1200));
  g.offsetX = g.offsetY = 0;
  dc_ = vrplat::gdi::CreatePageRecorderDC(g);
  if (!dc_) return false;
  // The graphics object would otherwise go on drawing on the deleted context.
  gfx_.SetContext(dc_);
  recordedWidth_ = width_, recordedHeight_ = height_;
  return true;
}

// May be called again while a page is open and then changes nothing. After PageEnd has set
// failed_, no further page starts.
bool PdfPageOutput::PageStart() {
  if (failed_) return false;
  if (open_) return true;
  if (!Recorder()) {
    if (report) report(kErrDeviceCall, "CreateDC");
    return false;
  }
  if (!started_) {
    DOCINFOA info{sizeof(DOCINFOA), "PDF", nullptr, nullptr, 0};
    if (StartDocA(dc_, &info) <= 0) {
      if (report) report(kErrDeviceCall, "StartDoc");
      return false;
    }
    started_ = true;
  }
  if (StartPage(dc_) <= 0) {
    if (report) report(kErrDeviceCall, "StartPage");
    return false;
  }
  open_ = true;
  // Links belong to one page; those noted from here on are written by its PageEnd.
  links_.clear();
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_BASELINE);
  SetMapMode(dc_, MM_TEXT);
  return true;
}

bool PdfPageOutput::PageEnd() {
  // With no page open there is nothing to write, which is a success unless an earlier page failed.
  if (!open_) return !failed_;
  // Cleared before anything can fail, so no way out leaves the page marked open.
  open_ = false;
  if (EndPage(dc_) <= 0) {
    if (report) report(kErrDeviceCall, "EndPage");
    return false;
  }
  PdfEngine* engine = publisher_.Engine();
  vrplat::gdi::PrintedPage page;
  const std::vector<vrplat::gdi::PrintedDrawing>* drawings = nullptr;
  const std::vector<vrplat::gdi::PrintedText>* texts = nullptr;
  vrplat::gdi::PrinterGeometry geometry;
  int pictureDpiX = 0, pictureDpiY = 0;
  // The page just ended is the last one recorded; its index is one less than the count.
  const int index = vrplat::gdi::PrintedPageCount(dc_) - 1;
  // pictureDpiX is checked here because the scale below divides by it.
  if (!engine || !vrplat::gdi::GetPrintedDrawings(dc_, index, page, drawings) ||
      !vrplat::gdi::GetPrintedTexts(dc_, index, texts) ||
      !vrplat::gdi::PrintedGeometry(dc_, geometry, pictureDpiX, pictureDpiY) || pictureDpiX <= 0) {
    failed_ = true;
    if (report) report(kErrPdfWriter, "");
    return false;
  }
  const double height = height_;
  // Each step runs only if the one before it succeeded, so `answer` ends as the first failure. At
  // 96 dpi the scale is 1200 / 96 = 12.5 page units to a pixel.
  int answer = engine->SetPageSize(width_, height_);
  if (answer >= 0) answer = engine->BeginPage();
  if (answer >= 0) answer = PublishRecordedPage(*engine, page, *drawings, *texts, 1200.0 / pictureDpiX, height);
  if (answer >= 0) {
    // The links and destinations over what the page shows.
    PdfLinkWriter writer(engine, height);
    // Kinds 1, 2 and 3 start a link, end it and mark a destination. They are replayed in the order
    // noted, as an end carries only its x and relies on the start before it.
    for (const LinkEvent& e : links_) {
      if (e.link.kind == 1) writer.Start(e.link, int32_t(e.x), int32_t(e.y), e.fontHeight);
      else if (e.link.kind == 2) writer.End(int32_t(e.x));
      else if (e.link.kind == 3) writer.Destination(e.link, int32_t(e.x), int32_t(e.y));
    }
  }
  links_.clear();
  if (answer >= 0) answer = engine->EndPage();
  if (answer < 0) {
    failed_ = true;
    if (report) report(kErrPdfWriter, "");
    return false;
  }
  // Counts only pages the engine has ended without failure; PublishPdf reports this number as
  // lastPages.
  ++pages;
  return true;
}

// Answers null when no page is open. The opaque background lasts for the block, and EndBlock puts
// back the transparent one set by PageStart.
GdiGraphics* PdfPageOutput::BeginBlock(double x, double y, double angle) {
  if (!open_) return nullptr;
  SetBkMode(dc_, OPAQUE);
  gfx_.BeginBlock(dpiX_, dpiY_, x, y, angle);
  return &gfx_;
}

void PdfPageOutput::EndBlock() {
  gfx_.EndBlock();
  if (dc_) SetBkMode(dc_, TRANSPARENT);
}

// Raw printer data has no place in the recorded page, so it is dropped. The first time is
// reported, and the answer stays true so that the job goes on.
bool PdfPageOutput::SendRaw(const std::string&) {
  if (!rawTold_ && report) report(kErrDeviceCall, "PASSTHROUGH");
  rawTold_ = true;
  return true;
}

// Places that are not finite are refused because PageEnd converts them to int32_t, which is
// undefined for such values.
void PdfPageOutput::TextLinkAt(const TextLink& link, double x, double y, int32_t fontHeight) {
  // Each page keeps a bounded number of link records.
  if (open_ && links_.size() < 100000 && std::isfinite(x) && std::isfinite(y))
    links_.push_back({link, x, y, fontHeight});
}

// The page size a page set-up asks for (spool units), turned for landscape.
static void PageSizeOf(const DeviceSetup& setup, int32_t* width, int32_t* height) {
  // Leaves both outputs as they were, so callers put the size to fall back on there first.
  if (setup.length <= 0 || setup.width <= 0) return;
  *width = setup.landscape ? setup.length : setup.width;
  *height = setup.landscape ? setup.width : setup.length;
}

// Runs a whole job into one PDF file without a printer: settings and file name first, then the
// engine, then each page collected, drawn on the recorder and handed over by PageEnd. Problems
// before the first page are reported and end the job there.
void CQueueCodeProcessor::PublishPdf(JobRecord& record, CQueueCodeExtractor& reader, JobContext& job) {
  CPDFSettings pdf;
  if (!job.pdfSettings.empty()) {
    uint32_t bad = pdf.Read(job.pdfSettings.data(), job.pdfSettings.size());
    if (bad) {
      Report(bad, false, "PDF settings");
      return;
    }
  }
  // The file is the one the job's PDF settings name, else the server's output file.
  if (pdf.narrow[0].empty()) pdf.narrow[0] = outputName;
  if (pdf.narrow[0].empty()) {
    Report(kErrPdfWriter, false, "no output file");
    return;
  }
  // The publisher keeps pointers to both settings objects, and Open applies `pdf`, so the file
  // name has to be settled before this.
  CPDFPublisher publisher(&settings, &pdf);
  publisher.warn = [this](uint32_t message) { Report(message, false, std::string()); };
  // Open has already told of a missing engine through `warn`.
  if (!publisher.Open()) return;
  // The job was laid out for the display: its resolution is the job's.
  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!display) {
    Report(kErrPrinter, false, "DISPLAY");
    // Open has started the engine, so it is finished even though no page was made.
    publisher.Close();
    return;
  }
  const int dpiX = GetDeviceCaps(display, LOGPIXELSX), dpiY = GetDeviceCaps(display, LOGPIXELSY);
  DeleteDC(display);
  auto landscapeOf = [](const PageSetup& p) { return p.value[17] == 32 || p.value[17] == 128; };
  // Stands when the job has no page set-up or one without a usable size.
  int32_t width = 10200, height = 13200;
  if (job.pageSetup.valid) PageSizeOf(DeviceSetupOf(job.pageSetup, landscapeOf(job.pageSetup), 0), &width, &height);
  PdfPageOutput out(publisher, width, height, dpiX > 0 ? dpiX : 96, dpiY > 0 ? dpiY : 96);
  SetPrintableOffset(0, 0);  // a PDF page is printable to its edges
  out.report = [this](uint32_t code, const char* detail) { Report(code, false, detail ? detail : ""); };
  JobFontTable fonts;
  out.fonts = &fonts;
  PagePass pass(reader, job);
  pass.report = [&](uint32_t code, bool fatal) { Report(code, fatal, std::string()); };
  pass.reportCall = [&](const char* call) { Report(kErrDeviceCall, false, call); };
  pass.reportNotDrawn = [&](uint8_t code) { Report(kErrNotDrawn, false, "record " + std::to_string(code)); };
  pass.aborted = [&] { return bool(abort); };
  pass.fonts = &fonts;
  // Taken from the output, not the display, because the constructor may have clamped them.
  pass.dpiX = out.DpiX(), pass.dpiY = out.DpiY();
  pass.setupRecord = [&](const QueueRecord& r, const std::vector<uint8_t>& payload) {
    // Starts from the current size, so a record that gives none leaves the page as it is.
    int32_t w = out.PageWidth(), h = out.PageHeight();
    if (r.Code() == kQcPageSetup) {
      if (!CQueueCodeExtractor::ParsePageSetup(payload.data(), payload.size(), job.pageSetup)) return;
      PageSizeOf(DeviceSetupOf(job.pageSetup, landscapeOf(job.pageSetup), 0), &w, &h);
    } else if (r.Code() == kQcJobSettings) {
      // The job settings block: its page height and width, swapped when its orientation
      // (2) turns the page.
      std::vector<uint8_t> block(340, 0);
      // A short payload leaves the rest of the block zero. Height and width then read as 0, and
      // PageSizeOf keeps the current size.
      std::memcpy(block.data(), payload.data(), std::min<size_t>(payload.size(), block.size()));
      DeviceSetup s{int32_t(vrplat::le::Get32(&block[260])), int32_t(vrplat::le::Get32(&block[264])),
                    vrplat::le::Get32(&block[288]) == 2, 0, 0, block[284]};
      PageSizeOf(s, &w, &h);
    }
    out.SetPageSize(w, h);
  };
  int pageNumber = 0;
  bool failed = false;
  while (!abort && !failed) {
    uint8_t end = 0;
    if (!pass.Collect(&end)) break;
    StatusReport(record, 4, uint32_t(++pageNumber), nullptr);
    pass.pageIndex = pageNumber - 1;
    pass.Render(out);
    // A pause holds the job after the page is drawn but before the engine gets it. Messages are
    // let through meanwhile so that the pause can be lifted or the job aborted.
    while (pause && !abort) {
      Sleep(100);
      LetMessagesThrough();
    }
    if (!out.PageEnd()) failed = true;
    StatusReport(record, 3, uint32_t(pageNumber), nullptr);
    if (end == 69) break;
  }
  pass.ClearJob();
  // Close comes first in the condition, so the engine is finished on every path here. Its failure
  // is reported only if no page failed and the job was not aborted, which avoids a second message
  // for one fault.
  if (!publisher.Close() && !failed && !abort) Report(kErrPdfWriter, false, pdf.narrow[0]);
  lastPages = out.pages;
}

}  // namespace printhost
