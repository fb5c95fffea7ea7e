// The PDF output of a job: its pages drawn as for a printer, on a page recorder at the job's
// resolution (the display's, which the client laid the job out for), and each finished page handed to the PDF engine as paths, images and texts in
// the FreeType faces that measured them, with the links and named destinations of its text
// lines.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printhost/pdfpublisher.h"
#include "printhost/phapi.h"
#include "printhost/translator.h"
#include "win32/gdisurface.h"

namespace printhost {

// What a recorded page is drawn as, for the outputs that write its drawings out: each call in
// the order the page lies.
class PHAPI RecordedPageOutput {
 public:
  virtual ~RecordedPageOutput() = default;
  // The whole pixels of a picture of pw x ph stretched over `box` that lie beneath its part
  // (columns x0 to x1, rows y0 to y1).
  virtual void Picture(const uint32_t* pixels, int pw, int ph, const RECT& box, int x0, int y0, int x1, int y1) = 0;
  // Fills of one colour that follow one another with nothing between them (they cover what
  // one fill of all their rectangles does).
  virtual void Fills(const vrplat::gdi::PrintedDrawing* fills, size_t count) = 0;
  virtual void Line(const vrplat::gdi::PrintedDrawing& line) = 0;
  virtual void Polygons(const vrplat::gdi::PrintedDrawing& polygons) = 0;
  // Texts that lie together between two drawings.
  virtual void Texts(const vrplat::gdi::PrintedText* texts, size_t count) = 0;
};
// Walks a recorded page: the picture beneath it, then its drawings in the order drawn with
// each text where it lies among them, pictures cut to the rectangles they show in.
PHAPI void WalkRecordedPage(RecordedPageOutput& out, const vrplat::gdi::PrintedPage& page,
                            const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                            const std::vector<vrplat::gdi::PrintedText>& texts);

// A recorded page on the engine's open page: fills, lines, polygons and pictures in the order
// drawn, each text where it lies among them. `scale` is page units (1/1200 inch) a picture
// pixel, `height` the page's height in page units (the engine's y runs upwards). Pictures show
// only within their rectangles. The first failing engine call's answer, else 0.
PHAPI int PublishRecordedPage(PdfEngine& engine, const vrplat::gdi::PrintedPage& page,
                              const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                              const std::vector<vrplat::gdi::PrintedText>& texts, double scale, double height);

class PHAPI PdfPageOutput : public PrintOutput {
 public:
  // Pages of `width` x `height` spool units drawn at `dpi` device units an inch, published
  // through `publisher`'s engine.
  PdfPageOutput(CPDFPublisher& publisher, int32_t width, int32_t height, int dpiX, int dpiY);
  ~PdfPageOutput() override;
  // The page size for the pages that start from now on (spool units); a size without a page
  // is passed over.
  void SetPageSize(int32_t width, int32_t height);
  int32_t PageWidth() const { return width_; }
  int32_t PageHeight() const { return height_; }
  int DpiX() const { return dpiX_; }
  int DpiY() const { return dpiY_; }

  bool PageStart() override;
  // The page goes to the engine; false when the engine did not take it.
  bool PageEnd() override;
  GdiGraphics* BeginBlock(double x, double y, double angle) override;
  void EndBlock() override;
  // A PDF takes no device data: it is passed over, and the job told once.
  bool SendRaw(const std::string& bytes) override;
  void TextLinkAt(const TextLink& link, double x, double y, int32_t fontHeight) override;
  // Failures: a device call (32862 with the call's name) and the engine refusing a page (32844).
  std::function<void(uint32_t code, const char* detail)> report;
  int pages = 0;

 private:
  bool Recorder();
  struct LinkEvent {
    TextLink link;
    double x, y;
    int32_t fontHeight;
  };
  CPDFPublisher& publisher_;
  int32_t width_, height_;
  int dpiX_, dpiY_;
  int32_t recordedWidth_ = 0, recordedHeight_ = 0;
  HDC dc_ = nullptr;
  GdiGraphics gfx_{nullptr};
  bool started_ = false, open_ = false, rawTold_ = false, failed_ = false;
  std::vector<LinkEvent> links_;
};

}  // namespace printhost
