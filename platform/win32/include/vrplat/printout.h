// The entry points of the spooler's output module (libvrprintout.so beside the spooler),
// which the spooler loads by its full path when it first needs CUPS or cairo.
#pragma once
#include <cstdint>

// A CUPS destination and what it reports it can do (from its destination information).
struct VrPrintOutMedium {
  const char* name;              // the standard (PWG) name, for example "iso_a4_210x297mm"
  const char* shown;             // its name for people
  int width, length;             // hundredths of a millimetre
  int left, top, right, bottom;  // its margins, hundredths of a millimetre
};
struct VrPrintOutDestInfo {
  const char* name;
  int isDefault;
  int mediaCount;  // 0: it reports none
  const VrPrintOutMedium* media;
  int defaultMedium;  // index into media (-1: none)
  int resolutionCount;
  const int* resolutions;  // x, y pairs in dots per inch, the default first
  int maxCopies;           // 0: not reported
  int colour;              // 1 when it prints in colour
  int twoSided;            // 1 when it prints on both sides
  int postScript;          // 1 when it takes PostScript as it is (see VrPrintOutSend)
};
typedef void (*VrPrintOutDest)(void* context, const VrPrintOutDestInfo* info);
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
  int after;       // set after the page's first `after` drawings (-1: over all of them)
  int escapement;  // the baseline's direction: tenths of a degree counter-clockwise
};
// A drawing of a page, in picture pixels: rectangles (left, top, right, bottom each) filled
// with a colour, a picture of a box shown within them, or a line clipped to them.
struct VrPrintOutDrawing {
  int picture;
  uint32_t colour;  // 0x00RRGGBB
  int count;
  const int* rects;
  int box[4];              // the picture's place
  const uint32_t* pixels;  // 0x00RRGGBB, rows top down
  int width, height;       // the picture's pixels, stretched over its box
  // A line (points > 0): the pixels it runs through (x, y each), every segment leaving out
  // its last pixel; its pen's width in pixels and ends (1: square, 0: round).
  int points;
  const int* line;
  int penWidth;
  int squareEnds;
  // Polygons filled (polygons > 0): `line` holds their points, `counts` the points of each;
  // evenOdd 1 for the alternate fill mode, 0 for winding.
  int polygons;
  const int* counts;
  int evenOdd;
};
struct VrPrintOutJob {
  const char* path;
  double width, height;     // the paper in points
  double offsetX, offsetY;  // the printable area's corner in points
  double scaleX, scaleY;    // points per picture pixel
  void* context;
  // The page's picture (null pixels: none, the page is its drawings).
  bool (*page)(void* context, int index, const uint32_t** pixels, int* width, int* height);
  // The page's texts (count 0: none), each set over its picture and among its drawings
  // where it lies; in the order drawn.
  bool (*texts)(void* context, int index, const VrPrintOutText** texts, int* count);
  // The page's drawings in the order drawn, over its picture.
  bool (*drawings)(void* context, int index, const VrPrintOutDrawing** drawings, int* count);
};
typedef int (*VrPrintOutDestsProc)(VrPrintOutDest add, void* context);
// A PDF written a page at a time: begun on the job's file (null: it does not open; the job
// is copied), each page written as it is given (1; -1 the page could not be read, -3 a write
// error), then ended, which finishes the file and frees the writer (1; -3 a write error).
typedef void* (*VrPrintOutPdfBeginProc)(const VrPrintOutJob* job);
typedef int (*VrPrintOutPdfPageProc)(void* writer, int index);
typedef int (*VrPrintOutPdfEndProc)(void* writer);
// The file as a job on a CUPS destination (created, then sent as its document: PostScript when
// it begins "%!PS", else PDF): the job id,
// 0 when the job was refused, -2 when `goOn` stopped it while it was sent (the job is then
// cancelled).
typedef int (*VrPrintOutSendProc)(const char* printer, const char* file, const char* title, int copies,
                                  const char* media, const char* orientation, const char* sides,
                                  bool (*goOn)(void* context), void* context);

// A job of a CUPS destination: its id, title, owner, state (the IPP job state, 3 pending to 9
// completed), priority (1 to 100) and when it was made (seconds since 1970).
struct VrPrintOutJobInfo {
  int id;
  const char* title;
  const char* user;
  int state;
  int priority;
  long long created;
};
typedef void (*VrPrintOutJobEntry)(void* context, const VrPrintOutJobInfo* job);
// The destination's jobs not yet done, oldest first: their number, -1 when the scheduler
// cannot be asked.
typedef int (*VrPrintOutJobsProc)(const char* printer, VrPrintOutJobEntry add, void* context);

namespace vrspool {
// The module's entry points, loaded on first use; null when it cannot be loaded.
VrPrintOutDestsProc PrintOutDests();
VrPrintOutPdfBeginProc PrintOutPdfBegin();
VrPrintOutPdfPageProc PrintOutPdfPage();
VrPrintOutPdfEndProc PrintOutPdfEnd();
VrPrintOutSendProc PrintOutSend();
VrPrintOutJobsProc PrintOutJobs();
}  // namespace vrspool
