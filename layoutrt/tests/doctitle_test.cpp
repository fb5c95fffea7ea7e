// The caption of a document's window: its own title when it has one, else its kind and its file
// name, the kind its design name in design mode and the name of its kind when it runs.
#include <cstring>
#include <string>

#include "docfixture.h"

namespace doctitle_test {

class DocumentTitles : public docfile_test::DocFileBase {
 protected:
  static std::string title(UIManager* d, int size = 520) {
    char buffer[520] = {};
    const int length = DSGNbuildTitle(d, buffer, size);
    EXPECT_EQ(std::strlen(buffer), std::size_t(length));
    return buffer;
  }
};

TEST_F(DocumentTitles, KindAndFileNameOrTheDocumentsOwnTitle) {
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(script);
  docs.push_back(script);
  EXPECT_EQ("Script Design : New", title(script)) << "a document without a name";
  FMsetDocumentPath(script, "C:\\WORK\\MAIN.ssl", "C:\\WORK\\MAIN.ssl");
  EXPECT_EQ("Script Design : C:\\WORK\\MAIN.ssl", title(script));
  EXPECT_EQ("Script Design : MAIN.ssl", title(script, 27)) << "the name shortened to fit";
  // Run mode: the name of the document's kind, whatever class it runs as; a script, whose kind
  // has no such name, its class name.
  FMrecord(script)->documentFlags &= ~kFMDocDesign;
  EXPECT_EQ(std::string(script->cls->className) + " : C:\\WORK\\MAIN.ssl", title(script));
  struct Case {
    int type;
    bool report;
    const char* className;
    const char* kind;
  } cases[] = {{1, false, "FormData", "Form"}, {2, true, "ReportPrint", "Report"}, {0, true, "ReportData", "Report"},
               {3, true, "ReportPrint", "Mail Merge"}, {5, false, "Library", "Library"}};
  for (const Case& c : cases) {
    UIManager* running = newDocument();
    FMsetDocumentPath(running, "C:\\WORK\\ORDERS.rsl", "C:\\WORK\\ORDERS.rsl");
    static_cast<FormDocument*>(static_cast<UIObject*>(running))->documentType = c.type;
    FormMgr* f = FMrecord(running);
    f->documentFlags = (f->documentFlags & ~kFMDocDesign) | (c.report ? kFMDocReport : 0);
    ASSERT_EQ(0, FMchangeClass(running, FindUIClassInfo(c.className))) << c.className;
    EXPECT_EQ(std::string(c.kind) + " : C:\\WORK\\ORDERS.rsl", title(running)) << c.className;
  }
  // A title of its own stands alone.
  UIManager* form = newDocument();
  FMrecord(form)->title = strdup("Customers and their orders");
  EXPECT_EQ("Customers and their orders", title(form));
  EXPECT_EQ("Customers", title(form, 10));
  std::free(FMrecord(form)->title);
  FMrecord(form)->title = nullptr;
}

}  // namespace doctitle_test
