// A running crosstab in a form's XML and RTF export: it stands after its row's other objects, a
// TABLE element holding its headings' and rows' fields with the values they show, and an RTF
// table of its headings and rows; the answer is put back on the row the focus was on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "datafixture.h"
#include "formexport.h"
#include "layoutrt/field.h"
#include "salesfixture.h"
#include "vrplat/hostpath.h"

namespace formexportcross_test {
using namespace layoutrt;

std::string slurp(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class CrosstabExport : public data_test::DataTest {
 protected:
  // A running form over sales: a field of the customer above a crosstab with the month as
  // column, the customer as category and the sum of the amount as summary.
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(ZQE_OK, sales_fixture::MakeSales(db, "SALES"));
    d = Form("SALES");
    TableLink* link = FMrecord(d)->dataModel;
    UIObject* page = add(d, "Page", "Page1");
    page->width = 12240;
    page->height = 15840;
    UIObject* name = add(page, "Field", "Who");
    name->left = 300, name->top = 100, name->width = 1440, name->height = 300;
    name->objectFlags |= kUIOVisible;
    FormField* who = FFfield(name);
    who->formFlags &= ~kFFOptSizeToFit;
    ASSERT_EQ(0, FFsetDisplayType(who, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = 2;
    ASSERT_EQ(0, FFdefineField(who, &b));
    x = add(page, "Crosstab", "Sales");
    x->left = 300, x->top = 600, x->width = 6000, x->height = 3000;
    std::vector<UIObject*> cells;
    for (std::int32_t kind : {kCellColumn, kCellCategories, kCellSummaries}) {
      UIObject* c = add(x, "Cell");
      static_cast<FormCell*>(c)->kind = kind;
      c->left = kind == kCellCategories ? 75 : 1740;
      c->top = kind == kCellColumn ? 75 : 540;
      c->width = 300;
      c->height = 200;
      cells.push_back(c);
    }
    auto* cross = static_cast<FormCrosstab*>(x);
    cross->columnCell = static_cast<FormCell*>(cells[0]);
    cross->categoriesCell = static_cast<FormCell*>(cells[1]);
    cross->summariesCell = static_cast<FormCell*>(cells[2]);
    ASSERT_EQ(0, sales_fixture::DefineField(cells[0], link, 3));
    ASSERT_EQ(0, sales_fixture::DefineField(cells[1], link, 2));
    ASSERT_EQ(0, sales_fixture::DefineField(cells[2], link, 4, kFBSum));
    Run(d);
    ASSERT_TRUE(cross->state & kCrossRunning);
  }
  std::string file(const char* name) { return hostRoot + "/work/" + name; }
  std::string dos(const char* name) { return vrplat::DosPathOf(file(name)); }
  // What the categories cell's field shows: the customer of the record the answer stands on.
  std::string shownCustomer() {
    auto* cats = static_cast<FormCrosstab*>(x)->categoriesCell;
    for (UIObject* o = cats->first; o; o = o->next)
      if (FormField* f = FFfield(o)) {
        char text[300] = "";
        FFgetValueText(f, text);
        return text;
      }
    return "?";
  }
  UIManager* d = nullptr;
  UIObject* x = nullptr;
};

TEST_F(CrosstabExport, XmlWritesTheCrosstabAfterItsRowInATableOfItsShownValues) {
  ASSERT_EQ(0, FMcrosstabMoveTo(x, 1, 0)) << "the focus on Bob's row";
  ASSERT_EQ("Bob", shownCustomer());
  ASSERT_EQ(0, FMwriteFormXml(d, dos("cross.xml").c_str()));
  const std::string xml = slurp(file("cross.xml"));
  EXPECT_EQ(1u, count(xml, "\t\t<TABLE>\n")) << xml;
  const std::size_t table = xml.find("\t\t<TABLE>\n");
  EXPECT_LT(xml.find("<FIELD"), table) << "the customer field stands before it:\n" << xml;
  // The headings, then per customer its name and its months' sums (Cy has none in Feb).
  std::vector<std::string> values;
  for (std::size_t at = xml.find("Value=\"", table); at != std::string::npos; at = xml.find("Value=\"", at + 7))
    values.push_back(xml.substr(at + 7, xml.find('"', at + 7) - at - 7));
  EXPECT_EQ((std::vector<std::string>{"Feb", "Mar", "Ann", "7.00", "6.00", "Bob", "4.00", "9.00", "Cy", "", "2.00"}),
            values)
      << xml;
  EXPECT_EQ(xml.find("\t\t</TABLE>\n"), xml.rfind("</FIELD>\n") + 9) << xml;
  EXPECT_EQ("Bob", shownCustomer()) << "the answer is back on the focus's row";
}

TEST_F(CrosstabExport, RtfWritesTheCrosstabAsATableOfItsHeadingsAndRows) {
  ASSERT_EQ(0, FMwriteFormRtf(d, dos("cross.rtf").c_str()));
  const std::string rtf = slurp(file("cross.rtf"));
  // A heading row and a row a customer, three columns each: the row headings', Feb's, Mar's.
  EXPECT_EQ(4u, count(rtf, "\\trowd")) << rtf;
  EXPECT_EQ(12u, count(rtf, "\\cellx")) << rtf;
  EXPECT_EQ(4u, count(rtf, "\\row\r\n")) << rtf;
  const std::size_t table = rtf.find("\\trowd");
  std::vector<std::size_t> at;
  for (const char* v : {"{Feb}", "{Mar}", "{Ann}", "{7.00}", "{6.00}", "{Bob}", "{4.00}", "{9.00}", "{Cy}", "{2.00}"}) {
    at.push_back(rtf.find(v, table));
    EXPECT_NE(std::string::npos, at.back()) << v << "\n" << rtf;
  }
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]) << i << "\n" << rtf;
  // Its own paragraph, indented to its place on the page, after the customer field's row.
  EXPECT_LT(rtf.find("\\li300"), table) << rtf;
  // The heading row as high as the categories cell's top, the table 50 twips left of the
  // crosstab for its double grid.
  EXPECT_EQ("\\trowd\\trrh-540\\trleft250\r\n", rtf.substr(table, 27)) << rtf;
}

// HTML pages and forms and the text export leave a crosstab out; the form's other fields stay.
TEST_F(CrosstabExport, HtmlAndTextLeaveTheCrosstabOut) {
  for (bool asForm : {true, false}) {
    const std::string html = FMformHtml(d, asForm);
    EXPECT_EQ(1u, count(html, "<INPUT TYPE=\"TEXT\"")) << "the customer field alone:\n" << html;
    for (const char* shown : {"7.00", "Feb", "Mar"}) EXPECT_EQ(std::string::npos, html.find(shown)) << shown << "\n" << html;
  }
  std::string text;
  ASSERT_EQ(0, FMpageTextLines(d, static_cast<UIContainer*>(static_cast<UIObject*>(d))->first, text));
  EXPECT_NE(std::string::npos, text.find("Ann")) << text;
  for (const char* shown : {"7.00", "Feb", "Bob"}) EXPECT_EQ(std::string::npos, text.find(shown)) << shown << "\n" << text;
}

}  // namespace formexportcross_test
