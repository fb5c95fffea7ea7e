// Publishing a running report to a file: the file kinds of the publish dialog and the report
// mode and export document type each becomes, the writer of each export type (RTF written by the
// report itself, text converted from that RTF, XML of the composed pages, a JSP page of the
// bands with the tag library's tags), and the conversion of the report's RTF to other formats.
//
// Every writer makes its file beside the target under a temporary name and renames it over the
// target only when the whole output was written: a cancelled or failed output leaves the file
// that was there before.
#pragma once
#include <cstdint>
#include <string>

#include "kelrun/FORM/exportdoc.h"  // the export document type that modes 5, 6 and 9-12 write
#include "layoutrt/layoutrt.h"

namespace layoutrt {
// Export document types.
constexpr int kExportText = 0, kExportRtf = 1, kExportJsp = 2, kExportNothing = 5, kExportXml = 6;
// Format codes of the conversion: the report's own RTF and plain text.
constexpr int kConvertRtf = 150, kConvertText = 160;

// The conversion format code of an export document type, or -1 when the report writes it itself
// or writes nothing.
LRTAPI int RMexportFormatCode(int type);
// The report mode a file kind of the publish dialog becomes and the export document type it sets
// (-1: none set): 1, or 0 for a kind without a mapping.
LRTAPI int RMpublishKindMode(int kind, int* mode, int* exportType);
// Publishing from a menu command: the kinds offered (ending with 0) are asked in the save dialog,
// the chosen one written back into kinds[0]. 1 when a file was written (its full path copied into
// name, at most size - 1 characters, when one is given), 0 when the user cancelled, the file is
// in use or the output failed.
LRTAPI int RMpublishToFile(UIManager* document, char* name, int size, int* kinds);
// The kinds a publishing command (or the text command 7105) of the design window (preview
// false) or the preview offers,
// ending with 0; null for other commands.
LRTAPI const int* RMpublishKinds(std::uint32_t command, bool preview);
// The writer of an export document type over a run (page document, design document): 0 or the
// error. Text and the converted formats go through the report's RTF.
LRTAPI int RMwriteReportFile(UIManager* page, UIManager* design, const char* file, int type);
LRTAPI int RMwriteRtf(UIManager* page, UIManager* design, const char* file);
LRTAPI int RMwriteXml(UIManager* page, UIManager* design, const char* file);
LRTAPI int RMwriteJsp(UIManager* page, UIManager* design, const char* file);
// Converts a file from one format code to another through the conversion library vrdtrn32.dll:
// 0, 36705 when the library or its VdlConvertFile is missing, else the library's answer.
LRTAPI int RMconvertFile(const char* source, int sourceFormat, const char* target, int targetFormat);
}  // namespace layoutrt
