// An object's picture as a file for the published documents (HTML, XML, RTF writers): the
// object drawn as it shows, written into a folder under its own name.
#pragma once
#include <string>

#include "layoutrt/layoutrtapi.h"

struct UIObject;
struct BIOSTRUCT;
struct RtfDoc;

namespace layoutrt {
// Writes the object's picture into the folder as "<name>.jpg", its name without the characters a
// path gives a meaning to (a nameless object is "picture"); a BMP file is written first and
// removed once the JPEG exists, and stays the picture when the JPEG cannot be made. 0 and the
// file's name (without the folder), or an error: 33025 when no picture can be drawn, 33042
// when no file can be written.
LRTTESTAPI int FMwriteObjectPicture(UIObject* o, const char* folder, std::string* file);
// An object's name as a file name: the characters \ / : * ? " < > | and controls removed.
LRTTESTAPI std::string FMpictureBaseName(const char* name);
// Whether the object publishes as its picture (a Graph).
LRTTESTAPI bool FMpublishesPicture(const UIObject* o);
// The object's picture as an RTF picture at its size: 0, or the RTF writer's error; nothing
// is written when no picture can be drawn.
LRTTESTAPI int FMrtfObjectPicture(BIOSTRUCT* stream, RtfDoc* doc, UIObject* o);
}  // namespace layoutrt
