// The caption of a document's window: its own title when it has one, else its kind and its file
// name, the kind its design name in design mode and its class name when it runs.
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
  // Run mode: the class name of the document.
  FMrecord(script)->documentFlags &= ~kFMDocDesign;
  EXPECT_EQ(std::string(script->cls->className) + " : C:\\WORK\\MAIN.ssl", title(script));
  // A title of its own stands alone.
  UIManager* form = newDocument();
  FMrecord(form)->title = strdup("Customers and their orders");
  EXPECT_EQ("Customers and their orders", title(form));
  EXPECT_EQ("Customers", title(form, 10));
  std::free(FMrecord(form)->title);
  FMrecord(form)->title = nullptr;
}

}  // namespace doctitle_test
