// The PostScript output of a job: its pages drawn as for any printer, on a page recorder of the
// PostScript printer's page, and each finished page written into the printer's stream as
// PostScript drawing through the program's PostScript publisher: fills, lines and polygons as
// paths, pictures as images, and texts shown in the fonts that the job's font downloader sends
// first.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "printhost/phapi.h"
#include "printhost/psfonts.h"
#include "printhost/pspublisher.h"
#include "printhost/translator.h"
#include "win32/gdisurface.h"

namespace printhost {

// The graphics object of a PostScript job: the state its publisher writes each drawing with.
class PHAPI PostScriptGraphics : public GraphicsLibrary {
 public:
  const GfxState* State() const override { return &state; }
  GfxState state;
};

// Makes a text's characters available in the printer in a font (1) and names that font.
using PreparePostScriptFont = std::function<int(const PsFont& font, const std::string& codes, std::string* name)>;
// Writes a recorded page as PostScript through `publisher` (whose page starts with nothing told
// the printer) in the state of `graphics`, each text's font made available by `prepare` first
// (an outline font, else the same as a bitmap font). Coordinates are the printer's device
// pixels, `divisor` of them a recorded picture pixel, at `dpiY` a vertical inch. A text whose
// font cannot be sent is left out; answers how many were.
PHAPI int WriteRecordedPostScript(CPostScriptPublisher& publisher, PostScriptGraphics& graphics,
                                  const PreparePostScriptFont& prepare, const vrplat::gdi::PrintedPage& page,
                                  const std::vector<vrplat::gdi::PrintedDrawing>& drawings,
                                  const std::vector<vrplat::gdi::PrintedText>& texts, int divisor, int dpiY);

// The page recorder behind a PostScript printer's context and the job's font downloader.
class PHAPI PostScriptPages {
 public:
  // For the printer context `printer` (a PostScript printer's): a recorder of its page.
  PostScriptPages(CPostScriptPublisher& publisher, HDC printer);
  ~PostScriptPages();
  PostScriptPages(const PostScriptPages&) = delete;
  PostScriptPages& operator=(const PostScriptPages&) = delete;
  // The context the pages are drawn on; null when no recorder could be made.
  HDC Context() const { return recorder_; }
  // The printer's context changed (made again, or reset for other settings): a recorder of
  // its page now.
  bool Rebind(HDC printer);
  // A page starts on the recorder (the printer's page has started).
  bool StartPage();
  // What was drawn since the page (or the last flush) started goes into the printer's page:
  // before device data that must follow it, and at the page's end (`more` false).
  bool Flush(bool more);
  // Texts that could not be shown in a downloaded font.
  int textsLeftOut = 0;

 private:
  HFONT FontOf(const PsFont& font);
  CPostScriptPublisher& publisher_;
  PostScriptGraphics graphics_;
  FontDownloader fonts_;
  HDC printer_ = nullptr, recorder_ = nullptr, fontContext_ = nullptr;
  int divisor_ = 1, dpiY_ = 600;
  bool started_ = false, open_ = false;
  std::map<std::tuple<std::string, int, bool>, HFONT> deviceFonts_;
};

}  // namespace printhost
