// The printing services' shared state inside coresvc: the current record, the job state,
// the screen metrics and the helpers the parts of the printing services share.
#pragma once
#include <string>
#include "coresvc/printing.h"

namespace coresvc::prn {

struct State {
  PrinterRecord* record = nullptr;
  int references = 0;
  bool ownBroadcast = false;
  HICON portraitIcon = nullptr, landscapeIcon = nullptr;
  // Screen metrics, measured once on a "DISPLAY" information context.
  HDC screenIC = nullptr;
  bool screenKnown = false;
  LONG screenWidth = 0, screenHeight = 0;          // pixels
  LONG screenPageWidth = 0, screenPageHeight = 0;  // twips, upright
  // Job state.
  HWND abortWindow = nullptr;
  LONG cancel = 0;
  ABORTPROC abortProc = nullptr;
  DLGPROC abortDlg = nullptr;
  LONG outputPending = 0;
  char output[1024] = "";
  // The file the user last named through a print dialog's print to file, having been asked
  // there before a file of that name is replaced; 1 in outputChosen when it is the pending name.
  char chosenOutput[260] = "";
  LONG outputChosen = 0;
};
SRVTESTAPI State& S();

}  // namespace coresvc::prn

namespace coresvc::fon {
// Whether the font catalogue made its information contexts while there was no printer: its
// printer fonts are then the screen's, until it is told of the printer.
bool MadeWithoutPrinter();
}  // namespace coresvc::fon

namespace coresvc::prn {

// The standard papers: width, height (twips) and name string, rows 0 to 68.
struct StandardPaper {
  LONG width, height;
  UINT name;
};
extern const StandardPaper kPapers[69];

void MeasureScreen();
void FreeRecord(PrinterRecord* record);
// A print or information context of the record (the current one when the given one has
// no device mode); null without record or device mode.
HDC MakePrintDC(const PrinterRecord* record, bool information = false);
// The device name the driver calls take: the network name when there is one.
const char* DeviceOf(const PrinterRecord* record);
// The resource string, empty when it does not load.
std::string ResString(UINT id);
// Announces a change of the "devices" section to every top-level window, the own-broadcast
// flag set meanwhile.
void BroadcastDevices();
LONG TenthsToTwips(LONG tenths);
LONG TwipsToTenths(LONG twips);

// Tests: a function that answers in place of the print-setup component's DisplaySKPSDlg
// (null: the component).
typedef int (*DialogRunner)(HWND owner, PrintDialogBlock* block, LONG_PTR value, LPCSTR name);
SRVTESTAPI void SetDialogRunner(DialogRunner runner);

}  // namespace coresvc::prn
