// The entry of the print server's PDF engine module (libvrpdfengine.so beside the server's
// library), which the server loads by its full path when a job is first published as PDF: a
// table of the engine's operations over one opaque engine.
//
// Page space: 1/1200 inch from the page's lower left corner, y upwards. Colours are packed
// red, green, blue from the low byte. Every operation answers 0, or a negative number when it
// fails (no page open, no file, a write error).
#pragma once
#include <cstdint>

#include "vrplat/printout.h"

// A link's area on the page and where it leads: a named destination of the file, or an outside
// address.
struct VrPdfLink {
  double left, bottom, right, top;
  const char* destination;  // UTF-8, or null
  const char* uri;          // or null
};

struct VrPdfEngineOps {
  void* (*create)();
  void (*destroy)(void* engine);
  // Where the file is written; the document information (0 title, 1 author, 2 subject,
  // 3 keywords, 4 creator), UTF-8.
  int (*setFile)(void* engine, const char* path);
  int (*setInfo)(void* engine, int key, const char* text);
  // A page of a size (1/1200 inch); the file is made with the first.
  int (*beginPage)(void* engine, double width, double height);
  int (*endPage)(void* engine);
  // Ends the file (after its last page) and answers whether it was written.
  int (*finish)(void* engine);
  int (*moveTo)(void* engine, double x, double y);
  int (*lineTo)(void* engine, double x, double y);
  int (*curveTo)(void* engine, double x1, double y1, double x2, double y2, double x3, double y3);
  int (*closePath)(void* engine);
  int (*newPath)(void* engine);
  int (*setFillColour)(void* engine, uint32_t colour);
  int (*setStrokeColour)(void* engine, uint32_t colour);
  // A dash of `count` lengths from `phase` (count 0: solid).
  int (*setDash)(void* engine, const double* lengths, int count, double phase);
  // Caps and joins: 0 butt or mitre, 1 round, 2 square or bevel.
  int (*setLineCap)(void* engine, int cap);
  int (*setLineJoin)(void* engine, int join);
  int (*setLineWidth)(void* engine, double width);
  // Stroke and fill end the path; evenOdd 1 fills by the alternate rule.
  int (*stroke)(void* engine);
  int (*fill)(void* engine, int evenOdd);
  // x' = a x + c y + e, y' = b x + d y + f, after the current transform.
  int (*concat)(void* engine, const double matrix[6]);
  int (*save)(void* engine);
  int (*restore)(void* engine);
  // The current path filled with a gradient of `count` colours: kind 1 linear across the
  // path's box at `angle` degrees, 3 radial from its centre; the path ends.
  int (*fillGradient)(void* engine, int kind, double angle, const uint32_t* colours, int count);
  // Runs of glyphs set as text: positions and sizes in page units measured downwards from the
  // page's top (as the text output lays them out), clips ignored.
  int (*drawTexts)(void* engine, const VrPrintOutText* texts, int count);
  // A picture of width x height pixels (0x00RRGGBB, rows top down) over the box (page space,
  // left, bottom, right, top).
  int (*drawImage)(void* engine, const uint32_t* pixels, int width, int height, const double box[4]);
  int (*addLink)(void* engine, const VrPdfLink* link);
  // A named destination at a point of the open page.
  int (*addDestination)(void* engine, const char* name, double x, double y);
};

typedef const VrPdfEngineOps* (*VrPdfEngineTableProc)();
