// The PDF publisher: the publisher's drawing operations as calls of a PDF engine, which writes
// the file (objects, fonts, images, compression and cross-reference are the engine's). The
// engine is found by its class id among the engines the program knows.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "printhost/publisher.h"

namespace printhost {

// The engine's matrix: x' = a x + c y + e, y' = b x + d y + f.
struct PdfEngineMatrix {
  float a = 1, b = 0, c = 0, d = 1;
  double e = 0, f = 0;
};
struct PdfGradient {
  int32_t kind = 0, angle = 0;
  int16_t offset1 = 0, offset2 = 0;
  std::vector<uint32_t> colours;
};

// The engine's settings object: the job's PDF settings set one by one (the narrow texts A, F,
// G, H; the wide texts B to E; the values 1 to 23; the list of texts), and the text they make
// for the engine to apply. Each setter's negative answer is a failure.
class PHAPI PdfEngineSettings {
 public:
  virtual ~PdfEngineSettings() = default;
  virtual int SetNarrow(char which, const std::string& text) = 0;
  virtual int SetWide(char which, const std::u16string& text) = 0;
  virtual int SetValue(int which, int32_t value) = 0;
  virtual int SetList(const std::vector<std::u16string>& texts) = 0;
  virtual std::string Text() const = 0;
};

// The PDF settings block a job carries: a fixed part of 1160 bytes (its total size, narrow texts
// of 260 bytes, the offsets of four wide texts, 23 values, the list's count and offset) and
// the wide texts and the list after it.
class PHAPI CPDFSettings {
 public:
  static constexpr size_t kFixed = 1160;
  // Takes a block; 32841 (nothing taken) when it is shorter than its fixed part, or a text or
  // the list lies outside its total size or is not ended within it.
  uint32_t Read(const uint8_t* block, size_t length);
  // Sets everything on the engine's settings object in the engine's order: A, B to E, value
  // 1, F, values 2 to 18, the list, G, H, values 19 to 23. The last setter's answer.
  int Apply(PdfEngineSettings& target) const;

  std::string narrow[4];       // A, F, G, H
  std::u16string wide[4];      // B, C, D, E
  int32_t values[24] = {};     // 1 to 23 (0 unused)
  std::vector<std::u16string> list;
};

// A run of glyphs of a FreeType face, laid out by the text output: sizes and positions in page
// units (1/1200 inch) measured down from the page's top.
struct PdfGlyph {
  uint32_t index = 0;
  char32_t unicode = 0;
  int32_t x = 0, y = 0;
};
struct PdfTextRun {
  std::string facePath;
  int faceIndex = 0;
  int32_t sizeX = 0, sizeY = 0;
  bool embolden = false, oblique = false;
  uint32_t colour = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  std::vector<PdfGlyph> glyphs;
};
// A link's area (page space) and where it leads: a named destination of the file or an outside
// address.
struct PdfLinkArea {
  double left = 0, bottom = 0, right = 0, top = 0;
  std::string destination, uri;
};

// The engine's drawing operations. Colours are packed red, green, blue from the low byte; a
// negative answer is a failure.
class PHAPI PdfEngine {
 public:
  virtual ~PdfEngine() = default;
  virtual int Start() = 0;
  virtual int Finish() = 0;
  virtual int SetCreator(const std::string& name) = 0;
  virtual int ApplySettings(const std::string& settings) = 0;
  virtual int MoveTo(double x, double y) = 0;
  virtual int LineTo(double x, double y) = 0;
  virtual int CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual int SetFillColor(uint32_t colour) = 0;
  virtual int SetStrokeColor(uint32_t colour) = 0;
  virtual int SetDash(const float* pattern, int count, float phase) = 0;
  virtual int SetLineCap(int cap) = 0;
  virtual int SetLineJoin(int join) = 0;
  virtual int SetLineWidth(int width) = 0;
  virtual int NewPath() = 0;
  virtual int ClosePath() = 0;
  virtual int Stroke() = 0;
  // 1: nonzero winding, 0: even-odd.
  virtual int Fill(int rule) = 0;
  virtual int Concat(const PdfEngineMatrix& m) = 0;
  virtual int FillGradient(const PdfGradient& gradient) = 0;
  virtual int SaveState() = 0;
  virtual int RestoreState() = 0;
  // The engine's settings object; none when it has none.
  virtual PdfEngineSettings* Settings() { return nullptr; }
  // Pages (their size in page units, 1/1200 inch, y upwards from the lower left corner),
  // texts, pictures (0x00RRGGBB, rows top down, over a box left, bottom, right, top) and links;
  // an engine without them answers -1.
  virtual int SetPageSize(double width, double height) {
    (void)width, (void)height;
    return -1;
  }
  virtual int BeginPage() { return -1; }
  virtual int EndPage() { return -1; }
  virtual int DrawTexts(const std::vector<PdfTextRun>& runs) {
    (void)runs;
    return -1;
  }
  virtual int DrawImage(const uint32_t* pixels, int width, int height, const double box[4]) {
    (void)pixels, (void)width, (void)height, (void)box;
    return -1;
  }
  virtual int AddLink(const PdfLinkArea& link) {
    (void)link;
    return -1;
  }
  virtual int AddDestination(const std::string& name, double x, double y) {
    (void)name, (void)x, (void)y;
    return -1;
  }
};

// The links of a PDF page's text lines on the engine, from their records (positions in spool
// units down from the page's top, as the text output places them): a link's area runs from its
// start, a font height above the line, to the point its end is met (1200 wide until then); a
// destination is named where it stands. Names are those of LinkTargetName for page 0, so that a
// link and the destination of the same name meet.
class PHAPI PdfLinkWriter {
 public:
  PdfLinkWriter(PdfEngine* engine, double pageHeight) : engine_(engine), height_(pageHeight) {}
  void Start(const TextLink& start, int32_t x, int32_t y, int32_t fontHeight);
  // The open link's end: its area added; -1 when none is open or the engine refuses it.
  int End(int32_t x);
  int Destination(const TextLink& destination, int32_t x, int32_t y);
  bool Open() const { return open_; }

 private:
  PdfEngine* engine_;
  double height_;
  bool open_ = false;
  PdfLinkArea area_;
};

// The program's own engine, over cairo's PDF surface in the module libvrpdfengine.so beside
// the server's library; none when the module is not there. Its settings: text A is the file
// the PDF is written to, the wide texts B to E its title, author, subject and keywords.
PHAPI std::unique_ptr<PdfEngine> MakeCairoPdfEngine();

// The engines the program knows, by class id ("{A2524FFA-...}", letters in any case); the
// publisher's class is the cairo engine's until another is registered for it.
using PdfEngineFactory = std::function<std::unique_ptr<PdfEngine>()>;
PHAPI void RegisterPdfEngine(const std::string& classId, PdfEngineFactory factory);
PHAPI std::unique_ptr<PdfEngine> CreatePdfEngine(const std::string& classId);
// The class id the PDF publisher asks for.
PHAPI extern const char* const kPdfEngineClass;

constexpr uint32_t kErrNoPdfEngine = 32880;

class PHAPI CPDFPublisher : public CPublisher {
 public:
  CPDFPublisher(CPrintHostSettings* settings, CPDFSettings* pdf) : CPublisher(settings, pdf) {}
  // Where a missing engine is told (the warning with its message number); none: not told.
  std::function<void(uint32_t message)> warn;
  // The application's name the engine writes as the file's creator.
  std::string creator = "printhost";

  int Open() override;
  int Close() override;
  // An engine of the caller's (tests, or one made already).
  void UseEngine(std::unique_ptr<PdfEngine> engine) { engine_ = std::move(engine); }
  PdfEngine* Engine() const { return engine_.get(); }

  int MoveTo(int32_t x, int32_t y) override;
  int LineTo(int32_t x, int32_t y) override;
  int CurveTo(const GfxPoint points[3]) override;
  // Makes the engine's transform the graphics object's current one.
  int SetTransform() override;
  int DrawPolyline(const GfxPoint* points, uint32_t count, uint16_t flags) override;
  int StrokePath() override;
  int NewPath() override;
  int SetFillColor() override;
  int PaintPath(uint16_t flags) override;
  int SetPatternColor() override;
  int FillPath() override;
  int FillGradient() override;
  int SetStrokeColor() override;
  int SetDash() override;
  int SetLineCap() override;
  int SetLineJoin() override;
  int SetLineWidth() override;
  int RectanglePath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  int ClosePath() override;
  int SaveState() override;
  int RestoreState() override;

 private:
  std::unique_ptr<PdfEngine> engine_;
  bool arrowFill_ = false;  // the next fill colour is the pen's
};

}  // namespace printhost
