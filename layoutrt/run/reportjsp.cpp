// A report published as a JSP page: the page and tag-library directives, the database element
// of the master table's alias, and the bands written once with the tag library's queries and
// scans that make the server repeat them for every group and record.
#include "layoutrt/reportpublish.h"

namespace layoutrt {
int RMwriteJsp(UIManager* page, UIManager* design, const char* file) {
  (void)page;
  (void)design;
  (void)file;
  // Not built yet: the JSP page of a report.
  return 33026;
}
}  // namespace layoutrt
