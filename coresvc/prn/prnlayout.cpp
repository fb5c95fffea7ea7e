// Page layout: the printer's unprintable borders and page in twips, the screen page, the
// standard papers, the measuring units with their names, and lengths typed in the page
// dialogs.
#include <cstdio>
#include <cstring>
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "prnint.h"

using namespace coresvc::prn;

// Works in twips, 1440 to the inch, converting the printer record's pixels and tenths of a
// millimetre, and falls back on the screen page when no printer is installed. prnGetPrintLayout
// joins the parts: borders from prnGetBorder, then a page from the screen, the paper table or the
// device mode, then margins from the finished page. MeasureScreen has to run before the screen
// fields of the shared state are read. The unit functions need no printer.
SRVAPI void prnGetScreenPage(LONG* width, LONG* height) {
  MeasureScreen();
  if (width) *width = coresvc::prn::S().screenPageWidth;
  if (height) *height = coresvc::prn::S().screenPageHeight;
}

// Either orientation matches, within 20 twips a side: a row of 12240 by 15840 is found for 15850
// by 12230. Row 0 is left out because 0 is the answer for no match.
SRVAPI int prnPaperOfPage(LONG width, LONG height) {
  auto near = [](LONG a, LONG b) { return a - b <= 20 && b - a <= 20; };
  for (int id = 1; id <= 68; id++) {
    const StandardPaper& p = kPapers[id];
    if ((near(width, p.width) && near(height, p.height)) || (near(width, p.height) && near(height, p.width))) return id;
  }
  return 0;
}

// Fills left, top, right and bottom even when it reports no printer. Multiplying before dividing
// keeps the fraction: an offset of 75 pixels at 300 to the inch gives 75 * 1440 / 300 = 360.
SRVAPI int prnGetBorder(HWND, LONG* rect) {
  const PrinterRecord* r = coresvc::prn::S().record;
  if (rect == nullptr) return PRN_ERR_BADPARAM;
  if (!prnPrinterInstalled()) {
    rect[0] = rect[1] = rect[2] = rect[3] = 360;
    return PRN_ERR_NOPRINTER;
  }
  if (r->pixelsX == 0 || r->pixelsY == 0) {
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    return 0;
  }
  rect[0] = r->offsetX * 1440 / r->pixelsX;
  rect[1] = r->offsetY * 1440 / r->pixelsY;
  rect[2] = r->extraWidth * 1440 / r->pixelsX;
  rect[3] = r->extraHeight * 1440 / r->pixelsY;
  return 0;
}

// The page size is input as well as output: a paper whose size is not found here keeps the
// caller's values, so they must be set before the call.
SRVAPI int prnGetPrintLayout(HWND owner, PrintLayout* layout) {
  if (layout == nullptr) return PRN_ERR_BADPARAM;
  LONG border[4];
  int result = prnGetBorder(owner, border);
  layout->borderLeft = border[0], layout->borderTop = border[1];
  layout->borderRight = border[2], layout->borderBottom = border[3];
  const PrinterRecord* r = coresvc::prn::S().record;
  if (result != 0 || layout->target == 1 || !prnPrinterInstalled()) {
    prnGetScreenPage(&layout->pageWidth, &layout->pageHeight);
    result = prnPrinterInstalled() ? 0 : PRN_ERR_NOPRINTER;
  } else {
    const DEVMODEA* m = r->devMode;
    LONG width = -1, height = -1;  // tenths of a millimetre; -1: as the caller gave it
    int id = m->dmPaperSize;
    bool listed = false;
    // Ids 69 to 255 count as listed although the table has no row for them, which leaves the
    // caller's page in place.
    if (id >= 1 && id <= 255) {
      if (id <= 68) {
        layout->pageWidth = kPapers[id].width;
        layout->pageHeight = kPapers[id].height;
      }
      listed = true;
    } else if (id > 256) {
      for (LONG i = 0; i < r->paperIdCount && i < r->paperSizeCount; i++) {
        if (r->paperIds[i] == id) {
          width = r->paperSizes[i][0], height = r->paperSizes[i][1];
          listed = true;
          break;
        }
      }
    }
    if (!listed) width = m->dmPaperWidth, height = m->dmPaperLength;
    if (width >= 0 && height >= 0) {
      layout->pageWidth = TenthsToTwips(width);
      layout->pageHeight = TenthsToTwips(height);
    }
    if (layout->pageWidth == 0 || layout->pageHeight == 0) {
      layout->pageWidth = kPapers[0].width;
      layout->pageHeight = kPapers[0].height;
    }
    // The swap comes after the sizing, which works on upright papers, and before the margins,
    // which copy the turned page.
    if ((m->dmFields & DM_ORIENTATION) && m->dmOrientation == DMORIENT_LANDSCAPE) {
      LONG w = layout->pageWidth;
      layout->pageWidth = layout->pageHeight;
      layout->pageHeight = w;
    }
  }
  layout->marginLeft = layout->marginTop = 0;
  layout->marginRight = layout->pageWidth;
  layout->marginBottom = layout->pageHeight;
  return result;
}

SRVAPI int prnGetUnitsString(int unit, int shortName, LPSTR text) {
  UINT id;
  switch (unit) {
    case 2: id = shortName ? 26760 : 26758; break;
    case 6: id = shortName ? 26761 : 26762; break;
    default: id = shortName ? 26759 : 26757; break;
  }
  std::string name = ResString(id);
  if (name.empty() || text == nullptr) return 33026;
  std::strncpy(text, name.c_str(), 79);
  text[79] = 0;
  return 0;
}

// Goes through inches: 1440 twips give 2.54 for unit 2, 72 for unit 3, 1440 for unit 5, 254 for
// unit 7 and 1 for the others.
SRVAPI int prnTwips2UnitsStr(LPSTR text, LONG twips, int unit) {
  double value = twips / 1440.0;
  switch (unit) {
    case 2: value *= 2.54; break;
    case 3: value *= 72; break;
    case 5: value *= 1440; break;
    case 7: value *= 254; break;
    default: break;
  }
  WORD handle = 0;
  FmtGetDefFormat(1, &handle);
  DWORD flag = 0;
  return int(FormatDouble(text, &flag, value, handle));
}

// Returns twips, or -1 for a sign, a blank or trailing characters. Whole part and fraction are
// each rounded down: 1.5 in unit 2 gives 566 + 283 = 849.
SRVAPI LONG prnParseLength(LPCSTR text, int unit, char decimal) {
  if (text == nullptr) return -1;
  long long whole = 0, fraction = 0, scale = 1;
  const char* p = text;
  if (*p < '0' || *p > '9') {
    if (*p != decimal) return -1;
  }
  while (*p >= '0' && *p <= '9') {
    if (whole > 100000000) return -1;
    whole = whole * 10 + (*p++ - '0');
  }
  if (*p == decimal) {
    p++;
    while (*p >= '0' && *p <= '9') {
      // Eight decimals count; later digits are passed over, so the products stay within 64 bits.
      if (scale < 100000000) {
        fraction = fraction * 10 + (*p - '0');
        scale *= 10;
      }
      p++;
    }
  }
  if (*p != 0) return -1;
  long long u = unit == 2 ? 254 : 100;
  return LONG(whole * 144000 / u + fraction * 144000 / (u * scale));
}
