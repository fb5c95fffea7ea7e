// A running form published: as an HTML form, as an HTML page for the script client, as RTF, XML
// and a JSP page.
#pragma once

#include "layoutrt/layoutrt.h"

namespace layoutrt {
// 1 written, 0 not (the error is shown on the application's error stack).
LRTAPI int FMwriteHtmlFile(UIManager* document, const char* fileName);
// The code: 0, 1 without a renderer, 33057 when the file cannot be made, or the writer's error.
LRTAPI int FMwriteAsHTMLForOKelClient(UIManager* document, const char* fileName, int flag);
// 0 or an error code; the file is replaced only when it was written whole.
LRTAPI int FMwriteFormRtf(UIManager* document, const char* fileName);
LRTAPI int FMwriteFormXml(UIManager* document, const char* fileName);
LRTAPI int FMwriteFormJsp(UIManager* document, const char* fileName);
}  // namespace layoutrt
