// The printing services: the current printer and its record, print jobs with the abort
// window, page layout and units, page ranges, printer rules, printer lists and settings.
#pragma once
#include <cstddef>
#include "coresvc/coresvcapi.h"
#include "win32/gdi.h"
#include "win32/dialogs.h"
#include "win32/user.h"
#include "win32/winspool.h"

// Printer error codes (category 140).
#define PRN_ERR_BADWINDOW 35844
#define PRN_ERR_NOPRINTER 35845
#define PRN_ERR_NODRIVER 35846
#define PRN_ERR_BADDRIVER 35847
#define PRN_ERR_NOMEMORY 35848
#define PRN_ERR_SCREENSETTINGS 35851
#define PRN_ERR_CANCEL 35853
#define PRN_ERR_BADHDC 35856
#define PRN_ERR_BADPARAM 35857
#define PRN_ERR_ORIENTATION 35858
#define PRN_ERR_NOABORTWINDOW 35861
#define PRN_ERR_NOPRINTNOW 35862
#define PRN_ERR_PRINT 35863
#define PRN_ERR_BADFONTS 35860

// The current printer (natural 64-bit layout: the pointer fields are pointer-sized).
struct PrinterRecord {
  char port[260];
  char device[260];
  char driver[260];
  LONG offsetX, offsetY;          // unprintable left and top offsets, device pixels
  LONG extraWidth, extraHeight;   // physical less printable size, device pixels
  LONG pixelsX, pixelsY;          // LOGPIXELSX, LOGPIXELSY
  LONG resolutionX, resolutionY;  // dots per inch
  LONG typeFlags;                 // 1 PCL, 2 PostScript, 4 TTY
  WORD mode;                      // settings mode word
  LONG copyLimit;                 // DC_COPIES, at least 1
  LONG paperIdCount;
  WORD* paperIds;
  LONG paperNameCount;
  char (*paperNames)[64];
  LONG paperSizeCount;
  LONG (*paperSizes)[2];  // width, length, tenths of a millimetre
  LONG valid;
  LONG devModeSize;
  DEVMODEA* devMode;
  LONG reserved;
  char network[260];
};

// One printer of the printer list (1042 bytes, packed).
#pragma pack(push, 1)
struct PrinterEntry {
  char driver[260];
  char name[260];
  char port[260];
  WORD isDefault;
  char network[260];
};

// Print options of a form, report or listing (867 bytes, packed).
struct PrintOptions {
  BYTE flags;
  WORD copies;
  LONG firstPage;
  LONG lastPage;
  LONG firstNumber;
  WORD step;
  WORD okMark;
  LONG callerA;
  LONG callerB;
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

// A printer's settings (30 bytes, packed).
struct PrinterSettings {
  DWORD fields;
  WORD mode;
  short orientation;
  short paper;
  short length;  // twips
  short width;   // twips
  short scale;
  short copies;
  short source;
  short quality;
  short colour;
  short duplex;
  short collate;
  short trueType;
};

// The page layout of a document (68 bytes).
struct PrintLayout {
  LONG target;  // 1 screen, 2 printer
  LONG pageWidth, pageHeight;
  LONG neededWidth, neededHeight;
  LONG borderLeft, borderTop, borderRight, borderBottom;
  LONG marginLeft, marginTop, marginRight, marginBottom;
  LONG reserved52, reserved56;
  LONG unit;  // 1 inches, 2 centimetres
  WORD orientation;
  WORD paper;
};
#pragma pack(pop)
static_assert(sizeof(PrinterEntry) == 1042, "PrinterEntry layout");
static_assert(sizeof(PrintOptions) == 867 && offsetof(PrintOptions, output) == 341 &&
                  offsetof(PrintOptions, collate) == 601 && offsetof(PrintOptions, pageRange) == 607,
              "PrintOptions layout");
static_assert(sizeof(PrinterSettings) == 30, "PrinterSettings layout");
static_assert(sizeof(PrintLayout) == 68 && offsetof(PrintLayout, paper) == 66, "PrintLayout layout");

// The dialog block handed to the print-setup component: the printer and a copy of the options.
struct PrintDialogBlock {
  PrinterRecord* printer;
  PrintOptions options;
};

// Current printer.
SRVAPI PrinterRecord* prGetPrinter(HWND owner);
SRVAPI int prnPrinterInstalled(void);
SRVAPI int prnInitPrinter(HWND owner);
SRVAPI void prnDeinitPrinter(HWND owner);
SRVAPI int prnReinitPrinter(HWND owner, UINT message, WPARAM wParam, LPCSTR section);
SRVAPI int prnUpdateFonts(HWND owner);
SRVAPI int prSetupDefaultPrinterNew(HWND owner, HWND dialogOwner, int mode, const void* printer,
                                    const DEVMODEA* devMode);
SRVAPI int prModifyPrinterSettings(HWND owner, DEVMODEA* devMode, int mode);
SRVAPI HDC prnCreatePrinterIC(void);
SRVAPI int prnNoFontsAvailable(HWND owner);
struct ErrorCallbackInfo;
SRVAPI LONG prnErrorHandler(ErrorCallbackInfo* info);

// Print jobs.
SRVAPI int prnBeginPrint(HWND owner, LONG unused, ABORTPROC abortProc, DLGPROC abortDlg, LPCSTR templateName, HDC* dc);
SRVAPI int prnNoDlgBeginPrint(HWND owner, LONG unused, LPSTR document, HDC* dc);
SRVAPI int prnGetPrintDC(HWND owner, HDC* dc);
SRVAPI int prnDeletePrintDC(HDC* dc);
SRVAPI int prnNewPage(HDC dc);
SRVAPI int prnEndPage(HDC dc);
SRVAPI int prnEndPrint(HWND owner, HDC dc, int status);
SRVAPI int prnAbortPrint(HWND owner, HDC dc);
SRVAPI int prnPrinterSetOutput(LPCSTR output);
SRVAPI BOOL CALLBACK prnAbortProc(HDC dc, int code);
SRVAPI INT_PTR CALLBACK prnAbortDlg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The abort window of the running job (null: none), for tests and the desktop.
SRVAPI HWND prnAbortWindow(void);

// Print dialogs (through the print-setup component, mfcsvc).
SRVAPI int prnPrint(HWND owner, LONG value, PrintOptions* options, ABORTPROC abortProc, DLGPROC abortDlg,
                    LPCSTR templateName, HDC* dc);
SRVAPI int prnPrintDialog(HWND owner, PrintOptions* options);
SRVAPI int prnCodePrintDialog(HWND owner, void* value);
SRVAPI int prnPrinterSetup(HWND owner);
SRVAPI int LocalUpdateSKPSPrinterList(LPCSTR section);
SRVAPI int prnPageLayout(HWND owner, HWND dialogOwner, PrintLayout* layout);
SRVAPI int prnReptLayout(HWND owner, LONG unused, PrintLayout* layout);

// Page layout.
SRVAPI int prnGetBorder(HWND owner, LONG* rect);
SRVAPI int prnGetPrintLayout(HWND owner, PrintLayout* layout);
SRVAPI int prnGetUnitsString(int unit, int shortName, LPSTR text);
SRVAPI int prnTwips2UnitsStr(LPSTR text, LONG twips, int unit);
// The screen page in twips (upright) and the paper id of a page within 20 twips (0: none).
SRVAPI void prnGetScreenPage(LONG* width, LONG* height);
SRVAPI int prnPaperOfPage(LONG width, LONG height);
// A length typed in the page dialogs (unit 1 inches, 2 centimetres): twips, or -1 when the text
// is not a number.
SRVAPI LONG prnParseLength(LPCSTR text, int unit, char decimal);

// Page ranges.
SRVAPI void prnGetPageRangeExtent(LPCSTR text, LONG* first, LONG* last);
SRVAPI LONG prnGetNextPageFromPageRange(LPCSTR text, LONG current, LONG first, LONG last, LONG step);

// Printer rules.
SRVAPI int prnQueryPCL(HDC dc);
SRVAPI int prnFillRect(HDC dc, const LONG* rect);
SRVAPI int prnDrawLine(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2, LONG thickness);
SRVAPI int prnDrawBox(HDC dc, const LONG* rect, LONG thickness);

// Printer information and settings.
SRVAPI int prnIsPrinterAvailable(void);
SRVAPI int prnGetPrinterList(HWND window, PrinterEntry** list, LONG* count);
SRVAPI int prnGetPrinterName(HWND owner, PrinterEntry* entry);
SRVAPI int prnSetPrinter(HWND owner, const PrinterEntry* entry);
SRVAPI int prnGetPrinterSettings(HWND owner, PrinterSettings* settings);
SRVAPI int prnSetPrinterSettings(HWND owner, const PrinterSettings* settings);
SRVAPI int prnSetPrintLayout(HWND owner, const PrintOptions* options);
SRVAPI int prnEnumPrinterCaps(HWND owner, LPCSTR printer, void* buffer, LONG* count, int capability);
SRVAPI int prnGetPaperIDs(HWND owner, WORD** ids, LONG* count);
SRVAPI int prnGetPaperNames(HWND owner, char (**names)[64], LONG* count);
SRVAPI int prnGetPaperSizes(HWND owner, LONG (**sizes)[2], LONG* count);
SRVAPI int prnGetPrinterPixels(HWND owner, LONG* xy);
SRVAPI int prnGetResolution(HWND owner, LONG* xy);
SRVAPI int prnGetPrnType(HWND owner);
