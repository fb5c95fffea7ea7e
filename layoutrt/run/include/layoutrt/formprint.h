// Printing forms page by page through the printer's device context.
#pragma once
#include "layoutrt/layoutrt.h"

struct PrintOptions;
// Shows the print dialog and prints: 0, 33091 when nothing was printed, or the error reported.
LRTAPI int FMprint(UIManager* form);
// Prints without a dialog with the options given (null: the form's stored settings), always
// collated: 0, 33091 when the job was cancelled at its start, or the error reported.
LRTAPI int FMnoDlgPrintForm(UIManager* form, PrintOptions* options, ABORTPROC abortProc, DLGPROC abortDlg,
                            LPCSTR templateName);
// The pages of a print job on its device context: the passes and the page walk of the options
// (range text, step, reverse order, copies made by the printer), each page of the form drawn
// on a printed page of its own. The last page's result (negative: printing stopped).
LRTAPI int FMprintPagesOf(UIManager* form, const PrintOptions* options, HDC dc, int collated);
// The name print to file offers for a document printed from the file at `path` (a DOS path):
// that file's name beside it as the folder holds it, as a PDF; nothing when there is no path
// or a name is offered.
LRTAPI void FMofferPrintFile(const char* path, PrintOptions* options);
