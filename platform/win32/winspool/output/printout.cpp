// The spooler's output module, loaded only when a printer list or a PDF is needed, so that
// CUPS and cairo (and what they load) stay out of every program that merely links the spooler:
// the host's CUPS destinations, a PDF of the pages (pictures where a page needed one, fills and
// lines as paths, pictures of boxes as images, texts set as text) through cairo, and a CUPS job.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "settext.h"
#include "vrplat/printout.h"

namespace {

using vrprintout::Faces;
using vrprintout::SetTexts;

// A picture's identity from its pixels, so that the PDF holds a picture that recurs (a logo
// on every page) once.
void Identify(cairo_surface_t* image, const uint32_t* pixels, int w, int h) {
  // Two pixels a step, each step multiplied and folded.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint64_t v) {
    hash = (hash ^ v) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  mix(uint64_t(uint32_t(w)) << 32 | uint32_t(h));
  size_t n = size_t(w) * size_t(h), i = 0;
  for (; i + 1 < n; i += 2) mix(uint64_t(pixels[i]) << 32 | pixels[i + 1]);
  if (i < n) mix(pixels[i]);
  char text[40];
  int length = std::snprintf(text, sizeof text, "vrpicture-%016llx", static_cast<unsigned long long>(hash));
  auto* id = static_cast<unsigned char*>(std::malloc(size_t(length)));
  if (id == nullptr) return;
  std::memcpy(id, text, size_t(length));
  if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_UNIQUE_ID, id, (unsigned long)length, std::free, id) !=
      CAIRO_STATUS_SUCCESS)
    std::free(id);
}

void Rectangles(cairo_t* cr, const VrPrintOutDrawing& d) {
  for (int r = 0; r < d.count; r++) {
    const int* e = d.rects + 4 * r;
    cairo_rectangle(cr, e[0], e[1], e[2] - e[0], e[3] - e[1]);
  }
}

// Whether four rectangles are the sides of a frame of one thickness, as a box's outline is
// drawn: top, bottom, left, right.
bool IsFrame(const int* e, int& thickness) {
  const int *top = e, *bottom = e + 4, *left = e + 8, *right = e + 12;
  int w = top[3] - top[1];
  thickness = w;
  return w > 0 && bottom[3] - bottom[1] == w && left[2] - left[0] == w && right[2] - right[0] == w &&
         top[0] == bottom[0] && top[2] == bottom[2] && left[0] == top[0] && right[2] == top[2] && left[1] == top[3] &&
         right[1] == top[3] && left[3] == bottom[1] && right[3] == bottom[1] && left[2] < right[0];
}

// A fill's rectangles; the frames among them (box outlines) as rectangles stroked along their
// middle, which cover the same area in a quarter of the path.
void Fill(cairo_t* cr, const VrPrintOutDrawing& d) {
  std::vector<int> frames;  // index of the first side of each frame
  int w = 0;
  for (int r = 0; r < d.count; r++) {
    if (r + 3 < d.count && IsFrame(d.rects + 4 * r, w)) {
      frames.push_back(r);
      r += 3;
      continue;
    }
    const int* e = d.rects + 4 * r;
    cairo_rectangle(cr, e[0], e[1], e[2] - e[0], e[3] - e[1]);
  }
  cairo_fill(cr);
  if (frames.empty()) return;
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  int stroked = 0;  // the thickness of the path being built (0: none)
  for (int first : frames) {
    const int* top = d.rects + 4 * first;
    const int* bottom = top + 4;
    IsFrame(top, w);
    if (stroked != 0 && stroked != w) cairo_stroke(cr);
    if (stroked != w) cairo_set_line_width(cr, w);
    stroked = w;
    double h = w / 2.0;
    cairo_rectangle(cr, top[0] + h, top[1] + h, top[2] - top[0] - w, bottom[3] - top[1] - w);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A line as a path stroked with its pen, within its clip. The raster puts a one-pixel line's
// pixels from its first point up to its last, and a wide pen's brush centred on each of them
// (its centre half a pixel before the point when the width is even); the path runs through
// those centres and stops one pixel short of the last point, its ends as the pen's.
void StrokeLine(cairo_t* cr, const VrPrintOutDrawing& d) {
  if (d.points < 2 || d.line == nullptr) return;
  cairo_save(cr);
  Rectangles(cr, d);
  cairo_clip(cr);
  int width = d.penWidth > 1 ? d.penWidth : 1;
  double centre = width / 2.0 - width / 2;  // from the pixel's corner
  cairo_set_line_width(cr, width);
  bool square = width == 1 || d.squareEnds;
  cairo_set_line_cap(cr, square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, square ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  if (square) cairo_set_miter_limit(cr, 2.0);
  cairo_move_to(cr, d.line[0] + centre, d.line[1] + centre);
  for (int i = 1; i < d.points; i++) {
    double x = d.line[2 * i], y = d.line[2 * i + 1];
    if (i == d.points - 1) {
      // one step of the major axis back from the last point
      double dx = x - d.line[2 * i - 2], dy = y - d.line[2 * i - 1];
      double major = std::max(std::abs(dx), std::abs(dy));
      if (major > 0) {
        x -= dx / major;
        y -= dy / major;
      }
    }
    cairo_line_to(cr, x + centre, y + centre);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Polygons as one path filled by their fill mode, within their clip.
void FillPolygons(cairo_t* cr, const VrPrintOutDrawing& d) {
  if (d.counts == nullptr || d.line == nullptr) return;
  cairo_save(cr);
  Rectangles(cr, d);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, d.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  int at = 0;
  for (int p = 0; p < d.polygons; p++) {
    int n = d.counts[p];
    if (n <= 0 || at + n > d.points) break;
    cairo_move_to(cr, d.line[2 * at], d.line[2 * at + 1]);
    for (int i = 1; i < n; i++) cairo_line_to(cr, d.line[2 * (at + i)], d.line[2 * (at + i) + 1]);
    cairo_close_path(cr);
    at += n;
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

// The images of one page's pictures, one for each picture's pixels (a picture shared by the
// page's drawings is one image for them all), alive until the page is written. Each carries
// its identity, so that the PDF holds a picture that recurs on other pages once.
class Images {
 public:
  ~Images() { Clear(); }
  void Clear() {
    for (auto& [key, image] : images_) cairo_surface_destroy(image);
    images_.clear();
  }
  cairo_surface_t* Of(const uint32_t* pixels, int w, int h) {
    cairo_surface_t*& image = images_[Key{pixels, w, h}];
    if (image == nullptr) {
      image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)),
                                                  CAIRO_FORMAT_RGB24, w, h, w * 4);
      Identify(image, pixels, w, h);
    }
    return image;
  }

 private:
  struct Key {
    const uint32_t* pixels;
    int w, h;
    bool operator<(const Key& o) const {
      return pixels != o.pixels ? std::less<const uint32_t*>()(pixels, o.pixels) : (w != o.w ? w < o.w : h < o.h);
    }
  };
  std::map<Key, cairo_surface_t*> images_;
};

// The page's texts and drawings in the order they lie: fills as paths of their rectangles,
// lines as paths stroked, polygons as paths filled, pictures as images shown within their
// rectangles; each text where it lies among them (most over all of them).
struct PageTexts {
  Faces& faces;
  const VrPrintOutText* texts;
  int count, width, height;
};
void Draw(cairo_t* cr, Images& images, const VrPrintOutDrawing* drawings, int count, const PageTexts& page) {
  int text = 0;
  // The texts that lie before drawing `upTo` (all that are left for -1), set as one run.
  auto textsTo = [&](int upTo) {
    int from = text;
    while (text < page.count && (upTo < 0 || (page.texts[text].after >= 0 && page.texts[text].after <= upTo))) text++;
    if (text > from) SetTexts(cr, page.faces, page.texts + from, text - from, page.width, page.height);
  };
  auto plainFill = [](const VrPrintOutDrawing& d) { return !d.picture && d.polygons <= 0 && d.points <= 0 && d.count > 0; };
  // Whether a text is set before drawing `at`.
  auto textBefore = [&](int at) {
    return text < page.count && page.texts[text].after >= 0 && page.texts[text].after <= at;
  };
  std::vector<int> rects;
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (int i = 0; i < count; i++) {
    textsTo(i);
    const VrPrintOutDrawing& d = drawings[i];
    if (d.count <= 0) continue;
    if (!d.picture) {
      cairo_set_source_rgb(cr, ((d.colour >> 16) & 255) / 255.0, ((d.colour >> 8) & 255) / 255.0,
                           (d.colour & 255) / 255.0);
      if (d.polygons > 0) {
        FillPolygons(cr, d);
      } else if (d.points > 0) {
        StrokeLine(cr, d);
      } else if (i + 1 < count && plainFill(drawings[i + 1]) && drawings[i + 1].colour == d.colour && !textBefore(i + 1)) {
        // Fills of one colour that follow one another with nothing set between them cover
        // what one fill of all their rectangles covers: one path, and one operation of the PDF.
        rects.assign(d.rects, d.rects + 4 * d.count);
        while (i + 1 < count && plainFill(drawings[i + 1]) && drawings[i + 1].colour == d.colour && !textBefore(i + 1)) {
          ++i;
          rects.insert(rects.end(), drawings[i].rects, drawings[i].rects + 4 * drawings[i].count);
        }
        VrPrintOutDrawing all = d;
        all.rects = rects.data();
        all.count = int(rects.size() / 4);
        Fill(cr, all);
      } else {
        Fill(cr, d);
      }
      continue;
    }
    int w = d.box[2] - d.box[0], h = d.box[3] - d.box[1];
    if (w <= 0 || h <= 0 || d.width <= 0 || d.height <= 0 || d.pixels == nullptr) continue;
    cairo_surface_t* image = images.Of(d.pixels, d.width, d.height);
    cairo_save(cr);
    Rectangles(cr, d);
    cairo_clip(cr);
    // A picture of its own size is stretched over its box.
    cairo_translate(cr, d.box[0], d.box[1]);
    cairo_scale(cr, double(w) / d.width, double(h) / d.height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
  textsTo(-1);
}

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
  FILE* file = static_cast<FILE*>(closure);
  return fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// What a destination can do, from its destination information: its media with margins, its
// resolutions, copies, colour and sides.
struct DestCaps {
  std::vector<VrPrintOutMedium> media;
  std::vector<std::string> names;  // the media's names, which `media` points into
  std::vector<int> resolutions;
  int defaultMedium = -1, maxCopies = 0, colour = 1, twoSided = 0, postScript = 0;
};

// A PostScript printer's queue: its PPD names a PostScript printer and either has no filters of
// its own or takes PostScript through one.
int TakesPostScript(const char* name) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* ppd = cupsGetPPD2(CUPS_HTTP_DEFAULT, name);
#pragma GCC diagnostic pop
  if (ppd == nullptr) return 0;
  bool postScript = false, filters = false, takesIt = false;
  if (FILE* f = std::fopen(ppd, "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::strncmp(line, "*PSVersion:", 11) == 0) postScript = true;
      if (std::strncmp(line, "*cupsFilter", 11) == 0) {
        filters = true;
        const char* quote = std::strchr(line, '"');
        if (quote != nullptr && std::strncmp(quote + 1, "application/postscript ", 23) == 0) takesIt = true;
      }
    }
    std::fclose(f);
  }
  unlink(ppd);
  return postScript && (!filters || takesIt) ? 1 : 0;
}

void ReadCaps(cups_dest_t* dest, DestCaps& caps) {
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (info == nullptr) return;
  cups_size_t size;
  int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; i++) {
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    const char* shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    caps.names.push_back(size.media);
    caps.names.push_back(shown != nullptr && *shown ? shown : size.media);
    caps.media.push_back({nullptr, nullptr, size.width, size.length, size.left, size.top, size.right, size.bottom});
  }
  for (size_t i = 0; i < caps.media.size(); i++) {
    caps.media[i].name = caps.names[2 * i].c_str();
    caps.media[i].shown = caps.names[2 * i + 1].c_str();
  }
  if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    for (size_t i = 0; i < caps.media.size(); i++)
      if (caps.names[2 * i] == size.media) caps.defaultMedium = int(i);
  auto dpi = [](int value, ipp_res_t units) { return units == IPP_RES_PER_CM ? (value * 254 + 50) / 100 : value; };
  ipp_res_t units;
  int y;
  if (ipp_attribute_t* d = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    int x = ippGetResolution(d, 0, &y, &units);
    if (x > 0 && y > 0) caps.resolutions = {dpi(x, units), dpi(y, units)};
  }
  if (ipp_attribute_t* r = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    for (int i = 0; i < ippGetCount(r); i++) {
      int x = ippGetResolution(r, i, &y, &units);
      if (x <= 0 || y <= 0) continue;
      int pair[2] = {dpi(x, units), dpi(y, units)};
      bool known = false;
      for (size_t k = 0; k + 1 < caps.resolutions.size(); k += 2)
        known = known || (caps.resolutions[k] == pair[0] && caps.resolutions[k + 1] == pair[1]);
      if (!known) caps.resolutions.insert(caps.resolutions.end(), pair, pair + 2);
    }
  }
  if (ipp_attribute_t* c = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "copies")) {
    int upper = 0;
    if (ippGetValueTag(c) == IPP_TAG_RANGE && ippGetRange(c, 0, &upper) >= 1) caps.maxCopies = upper;
  }
  if (cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode") != nullptr)
    caps.colour = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode", "color") ? 1 : 0;
  caps.twoSided = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "sides", "two-sided-long-edge") ? 1 : 0;
  cupsFreeDestInfo(info);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VrPrintOutDests(VrPrintOutDest add, void* context) {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; i++) {
    if (dests[i].instance != nullptr) continue;
    DestCaps caps;
    ReadCaps(&dests[i], caps);
    VrPrintOutDestInfo info{dests[i].name,
                            dests[i].is_default,
                            int(caps.media.size()),
                            caps.media.data(),
                            caps.defaultMedium,
                            int(caps.resolutions.size() / 2),
                            caps.resolutions.data(),
                            caps.maxCopies,
                            caps.colour,
                            caps.twoSided,
                            TakesPostScript(dests[i].name)};
    add(context, &info);
  }
  cupsFreeDests(count, dests);
  return count;
}

// A PDF being written, a page at a time.
struct PdfWriter {
  VrPrintOutJob job;
  FILE* file = nullptr;
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  Faces faces{true};  // the printer context lays texts out on whole-pixel advances
  Images images;
};

extern "C" __attribute__((visibility("default"))) void* VrPrintOutPdfBegin(const VrPrintOutJob* job) {
  FILE* file = fopen(job->path, "wb");
  if (file == nullptr) return nullptr;
  auto* w = new PdfWriter;
  w->job = *job;
  w->file = file;
  w->pdf = cairo_pdf_surface_create_for_stream(WriteTo, file, job->width, job->height);
  w->cr = cairo_create(w->pdf);
  return w;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutPdfPage(void* writer, int index) {
  auto* w = static_cast<PdfWriter*>(writer);
  const VrPrintOutJob* job = &w->job;
  cairo_t* cr = w->cr;
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  if (!job->page(job->context, index, &pixels, &width, &height)) return -1;
  cairo_save(cr);
  cairo_translate(cr, job->offsetX, job->offsetY);
  cairo_scale(cr, job->scaleX, job->scaleY);
  if (pixels != nullptr) {
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)),
                                            CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(image);
  }
  const VrPrintOutText* texts = nullptr;
  int textCount = 0;
  if (job->texts == nullptr || !job->texts(job->context, index, &texts, &textCount)) textCount = 0;
  const VrPrintOutDrawing* drawings = nullptr;
  int count = 0;
  if (job->drawings == nullptr || !job->drawings(job->context, index, &drawings, &count)) count = 0;
  Draw(cr, w->images, drawings, count, PageTexts{w->faces, texts, textCount, width, height});
  cairo_restore(cr);
  // The page is written out here, while its pixels are still there.
  cairo_show_page(cr);
  w->images.Clear();
  // Out to the file as well, so that a full disk shows at the page that filled it.
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS && fflush(w->file) == 0 ? 1 : -3;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutPdfEnd(void* writer) {
  auto* w = static_cast<PdfWriter*>(writer);
  cairo_destroy(w->cr);
  cairo_surface_finish(w->pdf);
  bool written = cairo_surface_status(w->pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(w->pdf);
  written = (fclose(w->file) == 0) && written;
  delete w;
  return written ? 1 : -3;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutSend(const char* printer, const char* file,
                                                                     const char* title, int copies, const char* media,
                                                                     const char* orientation, const char* sides,
                                                                     bool (*goOn)(void*), void* context) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer, nullptr);
  if (dest == nullptr) return 0;
  http_t* http = CUPS_HTTP_DEFAULT;  // the scheduler's connection
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  cups_option_t* options = nullptr;
  int count = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", copies > 0 ? copies : 1);
  count = cupsAddOption("copies", text, count, &options);
  count = cupsAddOption("media", media, count, &options);
  count = cupsAddOption("orientation-requested", orientation, count, &options);
  count = cupsAddOption("sides", sides, count, &options);
  int id = 0;
  if (info != nullptr && cupsCreateDestJob(http, dest, info, &id, title, count, options) != IPP_STATUS_OK) id = 0;
  bool stopped = false;
  if (id > 0) {
    bool sent = false;
    if (FILE* in = std::fopen(file, "rb")) {
      char magic[4] = {};
      const bool postScript = std::fread(magic, 1, 4, in) == 4 && std::memcmp(magic, "%!PS", 4) == 0;
      std::rewind(in);
      const char* format = postScript ? CUPS_FORMAT_POSTSCRIPT : CUPS_FORMAT_PDF;
      if (cupsStartDestDocument(http, dest, info, id, title, format, 0, nullptr, 1) == HTTP_STATUS_CONTINUE) {
        sent = true;
        char buffer[65536];
        size_t n;
        while (sent && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
          sent = cupsWriteRequestData(http, buffer, n) == HTTP_STATUS_CONTINUE;
          if (sent && goOn != nullptr && !goOn(context)) stopped = true, sent = false;
        }
        // A stopped job is cancelled over a connection of its own before its document is
        // ended, so that the scheduler never takes it as complete and prints it.
        if (stopped) {
          if (http_t* other = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                                           nullptr)) {
            cupsCancelDestJob(other, dest, id);
            httpClose(other);
          }
        }
        sent = cupsFinishDestDocument(http, dest, info) == IPP_STATUS_OK && sent;
      }
      std::fclose(in);
    }
    if (!sent) {
      cupsCancelDestJob(http, dest, id);
      id = stopped ? -2 : 0;
    }
  }
  cupsFreeOptions(count, options);
  if (info != nullptr) cupsFreeDestInfo(info);
  cupsFreeDests(1, dest);
  return id;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutJobs(const char* printer, VrPrintOutJobEntry add,
                                                                     void* context) {
  if (printer == nullptr || add == nullptr) return -1;
  cups_job_t* jobs = nullptr;
  // Every user's jobs not yet done, as the printer's queue holds them.
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer, 0, CUPS_WHICHJOBS_ACTIVE);
  if (count < 0) return -1;
  std::vector<const cups_job_t*> order;
  for (int i = 0; i < count; i++) order.push_back(&jobs[i]);
  std::stable_sort(order.begin(), order.end(), [](const cups_job_t* a, const cups_job_t* b) { return a->id < b->id; });
  for (const cups_job_t* j : order) {
    VrPrintOutJobInfo info{j->id, j->title ? j->title : "", j->user ? j->user : "", int(j->state), j->priority,
                           (long long)j->creation_time};
    add(context, &info);
  }
  cupsFreeJobs(count, jobs);
  return count;
}
