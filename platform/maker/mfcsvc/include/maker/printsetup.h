// The records the print-setup component of mfcsvc receives from the printing services, with
// their byte layouts: the print dialog block (the current printer's record, then the print
// options), and the page layout of the report page set-up dialog. The component reads only the
// printer record's names and copy limit.
#pragma once
#include <cstddef>
#include "win32/types.h"

namespace mfcsvc::printsetup {

// The head of the current printer's record (natural 64-bit layout).
struct Record {
  char port[260];
  char device[260];
  char driver[260];
  LONG offsetX, offsetY, extraWidth, extraHeight, pixelsX, pixelsY, resolutionX, resolutionY, typeFlags;
  WORD mode;
  LONG copyLimit;
};
static_assert(offsetof(Record, device) == 260 && offsetof(Record, mode) == 816 && offsetof(Record, copyLimit) == 820,
              "printer record head");

#pragma pack(push, 1)
// Print options (867 bytes).
struct Options {
  BYTE flags;
  WORD copies;
  LONG firstPage, lastPage, firstNumber;
  WORD step, okMark;
  LONG callerA, callerB;
  LONG marginLeft, marginTop, marginRight, marginBottom;
  LONG pageWidth, pageHeight;
  WORD orientation;
  char text[260];
  LONG reportDialog;
  LONG scale, source, quality, colour, duplex, paper;
  char output[260];
  LONG collate;
  WORD trueType;
  char pageRange[260];
};
// Page layout (68 bytes).
struct Layout {
  LONG target;
  LONG pageWidth, pageHeight, neededWidth, neededHeight;
  LONG borderLeft, borderTop, borderRight, borderBottom;
  LONG marginLeft, marginTop, marginRight, marginBottom;
  LONG reserved52, reserved56;
  LONG unit;
  WORD orientation;
  WORD paper;
};
// The script listing's print layout (24 bytes): margins in lines and characters, and whether
// lines are numbered and pages headed.
struct ListingLayout {
  LONG topLines, leftCharacters, rightCharacters, bottomLines;
  LONG lineNumbers, header;
};
#pragma pack(pop)
static_assert(sizeof(ListingLayout) == 24 && offsetof(ListingLayout, header) == 20, "listing layout");
static_assert(sizeof(Options) == 867 && offsetof(Options, step) == 15 && offsetof(Options, output) == 341 &&
                  offsetof(Options, pageRange) == 607,
              "print options");
static_assert(sizeof(Layout) == 68 && offsetof(Layout, unit) == 60, "page layout");

// The print dialog block: the printer (null without one), then the options.
struct Block {
  Record* printer;
  Options options;
};

// The printing services' calls through which the printer set-up makes a printer current: the
// set-up of the default printer (mode 3: the "name=driver,port" text) and the current printer's
// record. The services hand them to the component (SetSKPSPrinterServices) each time they load
// it; without them no printer can be made current.
struct PrinterServices {
  int(WINAPI* setupDefaultPrinter)(HWND owner, HWND dialog, int mode, const char* text, const DEVMODEA* given);
  Record*(WINAPI* currentPrinter)(HWND owner);
};

}  // namespace mfcsvc::printsetup
