// The entry points of the spooler's output module (libvrprintout.so beside the spooler),
// which the spooler loads by its full path when it first needs CUPS or cairo.
#pragma once
#include <cstdint>

typedef void (*VrPrintOutDest)(void* context, const char* name, int isDefault, const char* media);
struct VrPrintOutJob {
  const char* path;
  double width, height;     // the paper in points
  double offsetX, offsetY;  // the printable area's corner in points
  double scaleX, scaleY;    // points per picture pixel
  int pages;
  void* context;
  bool (*page)(void* context, int index, const uint32_t** pixels, int* width, int* height);
  bool (*goOn)(void* context);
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
