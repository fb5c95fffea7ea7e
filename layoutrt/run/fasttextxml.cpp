// The FastText's element in published XML documents, written by the same property writers as
// the other objects' elements.
#include <string>

#include "fasttext.h"
#include "formexport.h"

namespace layoutrt {
// Builds a FastText's FIELD element as one string, fetching its data first so that the value is
// current, and FTxmlElement writes that string to a file with the object's global bounds and a
// default scale. An object that is no FastText gives an empty text.
std::string FTxmlText(const ExportXmlScale& sc, const ExportPlaced& o) {
  FormFastText* t = FTobject(o.object);
  if (!t) return {};
  FTfetchIfNeeded(t);
  const char* align = t->alignment == 1 ? "CENTER" : t->alignment == 2 ? "RIGHT" : "LEFT";
  return "\t\t<FIELD BackColor=\"" + FOBxmlColor(t->fill) + "\">\n" + FOBxmlPositionSize(sc, o) +
         FOBxmlFrame(sc, t->frame) + FOBxmlPattern(t->pattern) + "\t\t\t<DATA Align=\"" + align + "\" Value=\"" +
         FOBxmlQuoted(FTshownText(t)) + "\">\n" + FOBxmlFont(FontId(t->font ? t->font : 1)) + "\t\t\t</DATA>\n" +
         "\t\t</FIELD>\n";
}

// Answers 0 for an object that is no FastText, writing nothing, and -1 when the write fails or is
// short.
int FTxmlElement(UIObject* o, HANDLE file) {
  if (!FTobject(o)) return 0;
  LongRect r{};
  GlobalObjectBounds(o, &r);
  ExportPlaced placed;
  placed.object = o;
  placed.left = r.left;
  placed.top = r.top;
  placed.right = r.right;
  placed.bottom = r.bottom;
  const std::string element = FTxmlText(ExportXmlScale(), placed);
  DWORD written = 0;
  if (!WriteFile(file, element.data(), DWORD(element.size()), &written, nullptr) || written != element.size())
    return -1;
  return 0;
}
}  // namespace layoutrt
