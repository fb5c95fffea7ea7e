// The spooler's output module, loaded only when a printer list or a PDF is needed, so that
// CUPS and cairo (and what they load) stay out of every program that merely links the spooler:
// the host's CUPS destinations, a PDF of page pictures through cairo, and a CUPS job.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <cstdint>
#include <cstdio>
#include "vrplat/printout.h"

namespace {

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
  FILE* file = static_cast<FILE*>(closure);
  return fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VrPrintOutDests(VrPrintOutDest add, void* context) {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; i++) {
    if (dests[i].instance != nullptr) continue;
    add(context, dests[i].name, dests[i].is_default, cupsGetOption("media", dests[i].num_options, dests[i].options));
  }
  cupsFreeDests(count, dests);
  return count;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutPdf(const VrPrintOutJob* job) {
  FILE* file = fopen(job->path, "wb");
  if (file == nullptr) return -1;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(WriteTo, file, job->width, job->height);
  cairo_t* cr = cairo_create(pdf);
  int result = 1;
  for (int i = 0; i < job->pages && result > 0; i++) {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    if (!job->page(job->context, i, &pixels, &width, &height)) {
      result = -1;
      break;
    }
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_save(cr);
    cairo_translate(cr, job->offsetX, job->offsetY);
    cairo_scale(cr, job->scaleX, job->scaleY);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    cairo_show_page(cr);
    if (!job->goOn(job->context)) result = -2;
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  bool written = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  written = (fclose(file) == 0) && written;
  if (result > 0 && !written) result = -3;
  return result;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutSend(const char* printer, const char* file,
                                                                     const char* title, int copies, const char* media,
                                                                     const char* orientation, const char* sides) {
  cups_option_t* options = nullptr;
  int count = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", copies > 0 ? copies : 1);
  count = cupsAddOption("copies", text, count, &options);
  count = cupsAddOption("media", media, count, &options);
  count = cupsAddOption("orientation-requested", orientation, count, &options);
  count = cupsAddOption("sides", sides, count, &options);
  int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer, file, title, count, options);
  cupsFreeOptions(count, options);
  return id;
}
