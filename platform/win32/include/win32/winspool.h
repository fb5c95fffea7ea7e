// The print spooler: the printers of the host (CUPS destinations, else a "PDF File" printer),
// their device modes and capabilities, and the hooks tests use to set up printers of their own.
#pragma once
#include <cstddef>
#include "win32/gdi.h"
#include "win32/types.h"

// The device mode of a printer: 148 bytes, the part a driver and the system share.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // tenths of a millimetre
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
};
static_assert(sizeof(DEVMODEA) == 148 && offsetof(DEVMODEA, dmFields) == 40 && offsetof(DEVMODEA, dmColor) == 60 &&
                  offsetof(DEVMODEA, dmFormName) == 70,
              "DEVMODEA layout");
typedef DEVMODEA* PDEVMODEA;

// Device mode fields.
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_SPECVERSION 0x0401

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9
#define DMPAPER_USER 256
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMBIN_AUTO 7
#define DMBIN_MANUAL 4

// DocumentPropertiesA modes.
#define DM_OUT_BUFFER 2
#define DM_IN_PROMPT 4
#define DM_IN_BUFFER 8
#define IDOK 1
#define IDCANCEL 2

// DeviceCapabilitiesA indexes.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLLATE 22
#define DC_COLORDEVICE 32

// EnumPrintersA flags and printer attributes.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

typedef struct _PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A;

typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A;

typedef struct _DRIVER_INFO_2A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
} DRIVER_INFO_2A;

// A job of a printer's queue (EnumJobsA level 1). Status bits:
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_COMPLETE 0x00001000
typedef struct _JOB_INFO_1A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pDatatype;
  LPSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1A;

typedef struct _POINTL_ {
  LONG x;
  LONG y;
} SPOOLPOINT;

WINBASEAPI BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                     LPDWORD returned);
WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR name, HANDLE* printer, void* defaults);
WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
WINBASEAPI BOOL WINAPI GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed);
// The printer's jobs from position `first` (0: the first), at most `count` of them: the
// documents begun on its contexts and not yet ended (spooling), then, for a CUPS printer, the
// scheduler's jobs of its queue not yet done (pending, held, printing or stopped). Level 1 only.
WINBASEAPI BOOL WINAPI EnumJobsA(HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed, LPDWORD returned);
// Without a mode: the size of the printer's device mode. DM_OUT_BUFFER fills out with the
// printer's defaults merged with in (DM_IN_BUFFER); DM_IN_PROMPT shows the printer's
// properties dialog first (IDCANCEL when the user cancels). Answers IDOK or below 0.
WINBASEAPI LONG WINAPI DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in,
                                           DWORD mode);
// The number of items of a capability (-1: unknown printer or capability), written to out when
// given: papers as WORDs, paper names 64 bytes each, paper sizes as SPOOLPOINTs in tenths of a
// millimetre, resolutions as LONG pairs.
WINBASEAPI int WINAPI DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR out, const DEVMODEA* mode);

namespace vrplat::spool {

// Where the printers come from: the host's CUPS destinations (with "PDF File" when there are
// none), or only the printers tests add (none at first).
enum class PrinterSource { Host, TestOnly };
VRPLATAPI void SetPrinterSource(PrinterSource source);

// A printer that tests add, with the capabilities its driver reports. Lengths in tenths of a
// millimetre. A printer added as default becomes the profile's [windows] "device".
struct TestPrinter {
  const char* name = "Test Printer";
  const char* driver = "VRTEST";
  const char* port = "LPT1:";
  const char* server = nullptr;  // a shared printer's server and share name
  const char* share = nullptr;
  bool isDefault = false;
  int paperCount = 0;  // 0: Letter and A4
  const WORD* paperIds = nullptr;
  const char* const* paperNames = nullptr;  // null: the driver reports no names
  const SPOOLPOINT* paperSizes = nullptr;   // null: the driver reports no sizes
  int resolutionCount = 0;                  // 0: one of dpi x dpi
  const LONG* resolutions = nullptr;        // x, y pairs
  int dpi = 600;
  short quality = 600;  // the default print quality (a negative level or dots per inch)
  int copies = 99;
  DWORD fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
  int marginLeft = 64, marginTop = 64, marginRight = 64, marginBottom = 64;  // unprintable, tenths of a mm
  bool pdf = true;  // prints a PDF to the job's output name (false: drops the pages)
  bool postScript = false;  // takes PostScript: its documents are written as PostScript instead
  // Each call of DocumentPropertiesA that merges a device mode answers these instead of the
  // given ones when set (a driver that decides), for the tests of the settings' rules.
  short forcedOrientation = 0;
};
VRPLATAPI void AddTestPrinter(const TestPrinter& printer);
VRPLATAPI void RemoveTestPrinters();

// The PDF File printer writes a job without an output name into this folder (default: the
// user's documents folder, "$HOME/Documents", made when missing).
VRPLATAPI void SetDocumentsFolder(const char* folder);
// The file the last job of this process was written to (a PDF), empty when none.
VRPLATAPI const char* LastOutputFile();

}  // namespace vrplat::spool
