// The HTML template of a UIObject value: the HTML page of a report, the HTML form of a form or
// the element of a single object, as the publishing engine writes them, handed to the script as
// a String so that it can store it or fill it in for a web server.
#include <cstdint>
#include <string>

#include "displayint.h"
#include "formexport.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"

namespace layoutrt::display {
namespace lrhtmltemplate {

constexpr char kPublishTypeSetting[] = "__publishType__";
constexpr char kHtml40Line[] = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
constexpr char kHtml32Line[] = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2//EN\">";

// The renderers' output kind that the application's publish type asks for, and the document
// type line of a report page. An "H" setting too short to have a sixth character is taken as
// one whose sixth character is neither 3 nor 4.
struct PublishKind {
  int kind;
  const char* doctype;
};
PublishKind publishKindOf(const std::string& setting) {
  const char first = setting.empty() ? 0 : setting[0];
  const char sixth = setting.size() >= 6 ? setting[5] : 0;
  if (first == 'H') {
    if (sixth == '3') return {3, kHtml32Line};
    return {sixth == '4' ? 2 : 0, kHtml40Line};
  }
  if (first == 'P') return {1, kHtml40Line};
  if (first == 'S') return {0, kHtml40Line};
  return {2, kHtml40Line};
}

// getHTMLtemplate(UIObject): the result is a String, left empty when the object publishes
// nothing; a value designating no object raises.
int getHTMLtemplate(int, kelDatum* const* a, kelDatum* r) {
  if (r) kelRetype(r, kelClassString);
  kelAttachReference(a[0], 2);
  UIObject* o = UIOfromHandle(static_cast<kelReference*>(a[0])->object);
  if (!o) return 1;
  const PublishKind k = publishKindOf(FMpublishSetting(kPublishTypeSetting));
  const std::string text = FMhtmlTemplate(o, k.kind, k.doctype);
  if (r && !text.empty()) kelStringSetText(r, text.data(), text.size(), false);
  return 1;
}

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {U, 197, "getHTMLtemplate", getHTMLtemplate},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrhtmltemplate
}  // namespace layoutrt::display
