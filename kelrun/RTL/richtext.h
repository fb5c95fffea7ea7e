// The least form of the rich-text store that the Memo value calls: its text is plain text, and
// a document read in the RTF layout keeps its formatted form next to the text, so that it is
// written back unchanged while the text is not edited.
// Not built: the rich-text engine itself (fonts, rulers, paragraph formats, editing that keeps
// formatting); what it would render is reduced to the characters here.
#pragma once
#include <string>

// The plain text of an RTF document: groups and control words are read, ignorable and
// non-text destinations (font, colour and style tables, document information, pictures,
// objects, headers, footers, field instructions) skipped, \par and \line give CR LF, \tab a
// tab, \'hh and \uN characters (Windows-1252; others "?"), the escaped \ { } themselves.
// Answers false for a text that is not an RTF document (no "{\rtf" at its start) or whose
// groups do not close.
bool kelRtfToText(const std::string& rtf, std::string* text);
// A plain text as an RTF document of one font: the characters escaped, line ends as \par.
std::string kelTextToRtf(const std::string& text);
