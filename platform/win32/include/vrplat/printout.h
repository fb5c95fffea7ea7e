// The entry points of the spooler's output module (libvrprintout.so beside the spooler),
// which the spooler loads by its full path when it first needs CUPS or cairo.
#pragma once
#include <cstdint>

typedef void (*VrPrintOutDest)(void* context, const char* name, int isDefault, const char* media);
// A run of glyphs on a page, in picture pixels (see vrplat::gdi::PrintedText).
struct VrPrintOutGlyph {
  unsigned index;
  uint32_t unicode;
  int x, y;
};
struct VrPrintOutText {
  const char* facePath;
  int faceIndex;
  int ppemX, ppemY;
  int embolden, oblique;
  uint32_t colour;  // 0x00RRGGBB
  int clip[4];      // left, top, right, bottom
  int count;
  const VrPrintOutGlyph* glyphs;
};
struct VrPrintOutJob {
  const char* path;
  double width, height;     // the paper in points
  double offsetX, offsetY;  // the printable area's corner in points
  double scaleX, scaleY;    // points per picture pixel
  int pages;
  void* context;
  bool (*page)(void* context, int index, const uint32_t** pixels, int* width, int* height);
  bool (*goOn)(void* context);
  // The page's texts, set over its picture (count 0: none).
  bool (*texts)(void* context, int index, const VrPrintOutText** texts, int* count);
};
typedef int (*VrPrintOutDestsProc)(VrPrintOutDest add, void* context);
// Above 0: written; -1 not written, -2 stopped by the abort procedure, -3 a write error.
typedef int (*VrPrintOutPdfProc)(const VrPrintOutJob* job);
// The CUPS job id, 0 when the job was refused.
typedef int (*VrPrintOutSendProc)(const char* printer, const char* file, const char* title, int copies,
                                  const char* media, const char* orientation, const char* sides);

namespace vrspool {
// The module's entry points, loaded on first use; null when it cannot be loaded.
VrPrintOutDestsProc PrintOutDests();
VrPrintOutPdfProc PrintOutPdf();
VrPrintOutSendProc PrintOutSend();
}  // namespace vrspool
