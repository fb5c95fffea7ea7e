// Publishing the record containers of a running form: a table frame, a Record and a Multirecord
// and of a report as HTML with the server's tags, as JSP elements with their queries, and as
// RTF; what they write is pinned by the golden files in data/containerpub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "datafixture.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/render.h"
#include "layoutrt/reportpublish.h"
#include "layoutrt/rtfdoc.h"
#include "reportfixture.h"
#include "tableframepage.h"
#include "vrplat/hostpath.h"

using namespace layoutrt;

namespace containerpub_test {

using report_test::ReportModes;
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
// The golden file of a case (VR_WRITE_GOLDEN set writes it from what was produced).
std::string golden(const char* name, const std::string& produced) {
  const std::string path =
      std::string(std::getenv("VR_TEST_DATA") ? std::getenv("VR_TEST_DATA") : ".") + "/containerpub/" + name;
  if (std::getenv("VR_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << produced;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The part of a text from the first `from` to the end of the first `to` after it.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a);
  return b == std::string::npos ? std::string() : text.substr(a, b + to.size() - a);
}

class ContainerPublishing : public ReportModes {
 protected:
  void SetUp() override {
    ReportModes::SetUp();
    Orders("orders.db", 3);
    Lines("lines.db", 3, 2);
    d = Form("orders.db");
    orders = FMrecord(d)->dataModel;
    lines = Detail(d, orders, "lines.db");
    UIOputName(d, "#Form1");
    page = add(d, "Page", "Page1");
    page->width = 12240;
    page->height = 15840;
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    o->objectFlags |= kUIOVisible;
    return o;
  }
  static FormField* field(UIObject* parent, const char* name, TableLink* link, WORD number, LongRect r) {
    FormField* f = FFfield(placeAt(parent, "Field", r, name));
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    EXPECT_EQ(0, data_test::BindField(f, link, number));
    return f;
  }
  // A frame of three columns over the link, its row showing the fields given (by column, from 1),
  // with its heading row attached.
  FormTable* frame(TableLink* link, std::vector<std::pair<std::uint32_t, WORD>> fields, std::int32_t top = 600) {
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, top, 6300, top + 1500}, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 3, 1800));
    auto* r = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5700, 300}, "Row"));
    r->recordFlags |= kFRTableRow;
    r->link = link;
    t->rowRecord = r;
    for (const auto& [column, number] : fields) {
      // Each column 1800 wide after the band of its grid line.
      const std::int32_t left = 105 + std::int32_t(column - 1) * (1800 + kTFColumnBand);
      field(r, ("F" + std::to_string(column)).c_str(), link, number, {left, 20, left + 1500, 280});
    }
    EXPECT_EQ(0, FormTableAttachHeader(t));
    return t;
  }
  std::string file(const char* name) { return hostRoot + "/work/" + name; }
  std::string dos(const char* name) { return vrplat::DosPathOf(file(name)); }
  std::string html(const char* name) {
    EXPECT_EQ(0, FMwriteAsHTMLForOKelClient(d, dos(name).c_str(), 1));
    return slurp(file(name));
  }
  std::string rtf(const char* name) {
    EXPECT_EQ(0, FMwriteFormRtf(d, dos(name).c_str()));
    return slurp(file(name));
  }
  std::string jsp(const char* name) {
    EXPECT_EQ(0, FMwriteFormJsp(d, dos(name).c_str()));
    return slurp(file(name));
  }

  UIManager* d = nullptr;
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
  UIObject* page = nullptr;
};

// What an HTML operation answers when measuring and writes when writing, in a run of the given
// renderer kind that measures first (as a report's bands do) or writes at once (as a form does).
struct TwoPasses {
  int measured = -1, written = -1;
  std::string text;
};
TwoPasses bothPasses(UIManager* d, UIObject* o, bool measureFirst) {
  TwoPasses p;
  RendererBuilder::CreateInstance(2, d);
  if (!measureFirst) RendererBuilder::ResetInstance();
  ExportHtmlRun run;
  run.document = d;
  auto op = UIop<FObandHtmlOp>(o, kFOSlotExportHtml);
  p.measured = op(o, &run, nullptr, 0x1);
  if (measureFirst) RendererBuilder::ResetInstance();
  std::vector<char> buffer(std::size_t(std::max(p.measured, 0)) + 4096, 0);
  RendererBuilder::SetOutputLimit(buffer.data() + buffer.size() - 1);
  p.written = op(o, &run, buffer.data(), 0);
  p.text = buffer.data();
  EXPECT_FALSE(RendererBuilder::Overflowed());
  RendererBuilder::DestroyInstance();
  return p;
}

// A bound frame of a running form is a table inside the server's group of the rows that fit:
// its heading row, then its row once inside the scan of its table, a blank space in the column
// that holds nothing; both passes answer the length written.
TEST_F(ContainerPublishing, ABoundTableFrameWritesOneRowInsideItsScanAndBlankSpacesInEmptyCells) {
  FormTable* t = frame(lines, {{1, 2}, {3, 3}});
  t->layoutFlags &= ~kFOFitHeight;
  Run(d);
  const std::string page = html("frame.htm");
  const std::string table = between(page, "<ZQE_GROUP", "</ZQE_GROUP>\r\n");
  EXPECT_EQ(golden("frame_bound.html", table), table) << page;
  EXPECT_EQ(1u, count(table, "</ZQE_SCAN>\r\n"));
  EXPECT_EQ(1u, count(table, "<TD>&nbsp;</TD>"));
  for (bool measureFirst : {true, false}) {
    const TwoPasses p = bothPasses(d, t, measureFirst);
    EXPECT_EQ(p.measured, p.written) << measureFirst;
    EXPECT_EQ(std::size_t(p.written), p.text.size()) << measureFirst;
    EXPECT_EQ(table, p.text) << "the form's page holds what the frame writes";
  }
  // An unbound frame writes its row once for each row that fits, with no scan and no group.
  t->rowRecord->link = nullptr;
  const std::string unbound = html("unbound.htm");
  EXPECT_EQ(0u, count(unbound, "<ZQE_GROUP") + count(unbound, "<ZQE_SCAN"));
  EXPECT_EQ(std::size_t(FormTableRowCount(t, 1)), count(unbound, "<TD>&nbsp;</TD>")) << unbound;
  // Without its row nothing of the frame is published.
  t->rowRecord->objectFlags &= ~kUIOVisible;
  ExportHtmlRun run;
  auto op = UIop<FObandHtmlOp>(t, kFOSlotExportHtml);
  EXPECT_EQ(0, op(t, &run, nullptr, 0x1));
  std::vector<char> out(4096, 'x');
  EXPECT_EQ(0, op(t, &run, out.data(), 0));
  EXPECT_EQ('\0', out[0]);
}

// A Record's indented HTML follows its frame style: none writes its content alone, styles below
// 6 a plain table, from 6 on a bordered one; a table frame's row a cell per column, no filler.
TEST_F(ContainerPublishing, ARecordsJspTableFollowsItsFrameStyle) {
  auto* r = static_cast<FormRecord*>(placeAt(page, "Record", {300, 300, 4300, 900}, "Rec"));
  r->link = orders;
  field(r, "Name", orders, 2, {100, 100, 2000, 400});
  Run(d);
  struct Case {
    std::uint8_t style;
    const char* first;
  } cases[] = {{5, "<vdl:field"}, {0, "<TABLE>"}, {6, "<TABLE BORDER=10>"}, {7, "<TABLE BORDER=10>"}};
  for (const Case& c : cases) {
    r->frame.style = c.style;
    ExportJspRun j;
    j.addQuery("Query_orders").written = 1;  // the field's query stands earlier in the page
    auto op = UIop<FObandJspOp>(r, kFOSlotExportJsp);
    const int measured = op(r, &j, 0x1);
    EXPECT_TRUE(j.out.empty()) << "measuring writes nothing";
    EXPECT_EQ(measured, op(r, &j, 0));
    EXPECT_EQ(std::size_t(measured), j.out.size());
    EXPECT_EQ(j.out.find_first_not_of('\t'), j.out.find(c.first)) << int(c.style) << "\n" << j.out;
    if (c.style == 7) EXPECT_EQ(golden("record_style7.jsp", j.out), j.out);
  }
  EXPECT_NE(std::string::npos, jsp("record.jsp").find("<TABLE BORDER=10>")) << "the form's page writes it";

  FormTable* t = frame(lines, {{1, 2}, {3, 3}}, 2400);
  ExportJspRun j;
  UIop<FObandJspOp>(t->rowRecord, kFOSlotExportJsp)(t->rowRecord, &j, 0);
  EXPECT_EQ(golden("frame_row.jsp", j.out), j.out);
}

// A Record draws a text box around its objects in RTF, its frame's line by its style (any style
// above the dash-dot-dot ones a solid line); one without a frame has no line.
TEST_F(ContainerPublishing, ARecordsRtfIsATextBoxDrawnInItsFramesLine) {
  auto* r = static_cast<FormRecord*>(placeAt(page, "Record", {300, 300, 4300, 900}, "Rec"));
  r->link = orders;
  field(r, "Name", orders, 2, {100, 100, 2000, 400});
  r->frame = FormFrame{9, 0x0000FF, 30};
  Run(d);
  const std::string text = rtf("record.rtf");
  const std::string box = between(text, "{\\*\\do\\dobxpage", "\\dplinew30}");
  EXPECT_EQ(golden("record_style9.rtf", box), box) << text;
  EXPECT_NE(std::string::npos, box.find("{O1}")) << "its field shows the record";
  struct Case {
    std::uint8_t style;
    const char* line;
  } cases[] = {{1, "\\dplinedash\\dplinecor"}, {4, "\\dplinedadodo\\dplinecor"}, {12, "\\dplinesolid\\dplinecor"}};
  for (const Case& c : cases) {
    r->frame.style = c.style;
    EXPECT_NE(std::string::npos, rtf("styles.rtf").find(c.line)) << int(c.style);
  }
  r->frame.style = 5;
  EXPECT_EQ(std::string::npos, rtf("none.rtf").find("\\dpline"));
}

// A Multirecord's RTF is a rectangle at its place, then a text box for each copy that shows a
// record, each copy's field its own record's value; the table stays on the record it stood on.
TEST_F(ContainerPublishing, AGridsRtfIsARectangleAndATextBoxForEachRecordShown) {
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + 7200, 300 + 2000}, "Grid"));
  m->columns = 2;
  m->rows = 2;
  m->master->link = orders;
  field(m->master, "Name", orders, 2, {50, 50, 1500, 350});
  Run(d);
  ASSERT_EQ(0, FRopenRecord(m->master->nextCopy, 0));
  const LONG was = orders->windowRow;
  const std::string text = rtf("grid.rtf");
  EXPECT_EQ(1u, count(text, "{\\*\\do\\dobxpage\\dobypage\\dolock\\dodhgt0\\dprect\\dpx300\\dpy300\\dpxsize7200"))
      << text;
  EXPECT_EQ(3u, count(text, "\\dptxbxtext")) << "the fourth cell shows no record:\n" << text;
  std::size_t at = 0;
  for (const char* name : {"{O1}", "{O2}", "{O3}"}) {
    const std::size_t next = text.find(name, at);
    EXPECT_NE(std::string::npos, next) << name << "\n" << text;
    at = next;
  }
  EXPECT_EQ(was, orders->windowRow);
}

// A bound Multirecord is a table whose server group takes a grid row of records at a time and
// whose scan repeats the master; an unbound one repeats the master in every cell.
TEST_F(ContainerPublishing, ABoundGridGroupsAGridRowOfRecordsAndAnUnboundOneRepeatsItsMaster) {
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + 7200, 300 + 2000}, "Grid"));
  ASSERT_NE(nullptr, m->master);
  m->columns = 3;
  m->rows = 2;
  m->master->link = lines;
  field(m->master, "Text", lines, 3, {50, 50, 1500, 350});
  Run(d);
  const std::string page = html("grid.htm");
  const std::string grid = between(page, "<TABLE", "</ZQE_GROUP></TABLE>\r\n");
  EXPECT_EQ(golden("grid_bound.html", grid), grid) << page;
  EXPECT_NE(std::string::npos, grid.find("<ZQE_GROUP SRC=\"lines\" FLDS=\"#\" INCR=3>\r\n"));
  for (bool measureFirst : {true, false}) {
    const TwoPasses p = bothPasses(d, m, measureFirst);
    EXPECT_EQ(p.measured, p.written);
    EXPECT_EQ(std::size_t(p.written), p.text.size());
  }
  ASSERT_EQ(0, FMdesignMode(d));
  m->master->link = nullptr;
  m->columns = 2;
  const TwoPasses p = bothPasses(d, m, true);
  EXPECT_EQ(p.measured, p.written);
  EXPECT_EQ(4u, count(p.text, "<TD><TABLE"));
  EXPECT_EQ(2u, count(p.text, "</TD></TR>\r\n"));
  EXPECT_EQ(0u, count(p.text, "<ZQE_GROUP") + count(p.text, "<ZQE_SCAN")) << "its field writes its own tag";
}

// The Multirecord's JSP element names the query of its master's table (every field shown as "*")
// and the grid's columns, or its rows without columns, and its filling direction.
TEST_F(ContainerPublishing, AGridsJspElementNamesItsQueryAndLayout) {
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + 7200, 300 + 2000}, "Grid"));
  m->master->link = lines;
  field(m->master, "Order", lines, 1, {50, 50, 500, 350});
  field(m->master, "Line", lines, 2, {600, 50, 1000, 350});
  field(m->master, "Text", lines, 3, {1100, 50, 2000, 350});
  Run(d);
  struct Case {
    std::int32_t columns, rows;
    std::uint32_t layout;
    const char* element;
  } cases[] = {
      {2, 3, kMRColumnar, "<vdl:multiRecord query=\"Query_lines_1\" columns=\"2\" layout=\"fillDown\"/>"},
      {2, 3, kMRByRows, "<vdl:multiRecord query=\"Query_lines_1\" columns=\"2\" layout=\"fillAcross\"/>"},
      {0, 4, kMRColumnar | kMRByRows, "<vdl:multiRecord query=\"Query_lines_1\" rows=\"4\" layout=\"fillAcross\"/>"},
  };
  for (const Case& c : cases) {
    m->columns = c.columns;
    m->rows = c.rows;
    m->layout = c.layout;
    ExportJspRun j;
    auto op = UIop<FObandJspOp>(m, kFOSlotExportJsp);
    const int measured = op(m, &j, 0x1);
    EXPECT_EQ(measured, op(m, &j, 0));
    EXPECT_NE(std::string::npos, j.out.find(c.element)) << j.out;
    if (c.layout == kMRColumnar) EXPECT_EQ(golden("grid_all_fields.jsp", j.out), j.out);
  }
  // Inside a group grouped on another field, only the group's records: the group's value goes
  // through the page's quoting helper.
  ExportJspRun j;
  j.inGroup = true;
  j.addQuery("Query_lines_GroupQuery").text = "fieldRef_Query_lines_GroupQuery_Text";
  j.query("Query_lines_GroupQuery")->hasText = true;
  j.addQuery("fieldRef_Query_lines_GroupQuery_Text").text = "Te'xt";
  j.query("fieldRef_Query_lines_GroupQuery_Text")->hasText = true;
  {
    // A record without fields selects nothing: the list writes nothing.
    std::vector<UIObject*> fields;
    for (UIObject* f = m->master->first; f; f = f->next) fields.push_back(f);
    for (UIObject* f : fields) UICremoveObject(m->master, f);
    ExportJspRun none;
    UIop<FObandJspOp>(m, kFOSlotExportJsp)(m, &none, 0);
    EXPECT_NE(std::string::npos, none.out.find("\tSELECT \n\tFROM \"lines.db\"\n")) << none.out;
    for (UIObject* f : fields) UICinsertChild(m->master, f, 1, nullptr, 0);
  }
  UIOdestroy(m->master->first);  // one field fewer than the table has
  UIop<FObandJspOp>(m, kFOSlotExportJsp)(m, &j, 0);
  EXPECT_NE(std::string::npos,
            j.out.find("\n\t\tAND \"Te'xt\" = <%= vdlQuote(fieldRef_Query_lines_GroupQuery_Text) %>\n</vdl:query>"))
      << j.out;
  EXPECT_NE(std::string::npos, j.out.find("query=\"Query_lines_GroupOnTe_xt_1\"")) << j.out;
}

// A frame whose row shows fields of its table and of a detail linked on two fields selects
// those fields from both tables, joined on both link fields.
TEST_F(ContainerPublishing, AJoinOnTwoLinkFieldsWritesBothTermsJoinedByAnd) {
  FormTable* t = frame(orders, {{1, 2}});
  field(t->rowRecord, "Text", lines, 3, {2115, 20, 3615, 280});
  Run(d);
  lines->masterFields = static_cast<WORD*>(fastrealloc(lines->masterFields, 2 * sizeof(WORD)));
  lines->detailFields = static_cast<WORD*>(fastrealloc(lines->detailFields, 2 * sizeof(WORD)));
  lines->masterFields[1] = 2;
  lines->detailFields[1] = 3;
  lines->linkFieldCount = 2;
  ExportJspRun j;
  UIop<FObandJspOp>(t, kFOSlotExportJsp)(t, &j, 0);
  EXPECT_EQ(golden("join_two_fields.jsp", j.out), j.out);
  EXPECT_NE(
      std::string::npos,
      j.out.find("\"orders.db\".\"Id\" = \"lines.db\".\"Order\" AND \"orders.db\".\"Name\" = \"lines.db\".\"Text\""))
      << j.out;
}

// A frame's RTF table: its heading row and its records, each cell bordered in the grid's line;
// a table continued from an earlier page leaves out its heading and its top borders, one that
// goes on to a later page its bottom borders; a frame without grid lines no borders.
TEST_F(ContainerPublishing, AContinuedRtfTableLeavesOutItsHeadingAndTopBorders) {
  FormTable* t = frame(lines, {{1, 2}, {3, 3}});
  t->gridStyle = kTFGridSingle;
  Run(d);
  auto table = [&]() {
    const std::string text = rtf("frame.rtf");
    return between(text, "\\trowd", "}\\row\r\n\\pard");
  };
  const std::string whole = table();
  EXPECT_EQ(golden("frame_plain.rtf", whole), whole);
  t->frameState |= 0x400;
  const std::string continued = table();
  EXPECT_EQ(golden("frame_continued.rtf", continued), continued);
  EXPECT_EQ(0u, count(continued, "\\clbrdrt"));
  EXPECT_EQ(count(whole, "\\trowd") - 1, count(continued, "\\trowd"));
  t->frameState = (t->frameState & ~0x400u) | 0x800u;
  const std::string continues = table();
  EXPECT_EQ(0u, count(continues, "\\clbrdrb"));
  EXPECT_EQ(3u, count(continues, "\\clbrdrt"));
  t->frameState &= ~0x800u;
  t->gridStyle = kTFGridNone;
  EXPECT_EQ(0u, count(table(), "\\brdr"));
}

// A frame's objects write in the columns they are shown in: with the frame, or its rows,
// scrolled across by a column's width each object writes a column to the left of its own.
TEST_F(ContainerPublishing, AScrolledFramesObjectsWriteInTheColumnsTheyAreShownIn) {
  FormTable* t = frame(lines, {{2, 2}, {3, 3}});
  Run(d);
  // The cells of the first record's line.
  auto recordLine = [&]() {
    const std::string text = rtf("scrolled.rtf");
    const std::string heading = between(text, "\\pard\\intbl{", "}\\row");
    return between(text.substr(text.find(heading) + heading.size()), "\\pard\\intbl{", "}\\row");
  };
  auto scroll = [](UIObject* o, std::int32_t by) { static_cast<UIContainer*>(o)->scrollX = by; };
  const std::int32_t column = 1800 + kTFColumnBand;
  const std::string shown = recordLine();
  EXPECT_EQ(0u, shown.find("\\pard\\intbl{\\cell\\plain")) << shown;
  EXPECT_NE(std::string::npos, shown.find("{L1.1}")) << shown;
  scroll(t, column);
  const std::string frameScrolled = recordLine();
  scroll(t, 0);
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) scroll(r, column);
  const std::string rowsScrolled = recordLine();
  const std::string end = "\\cell\\cell}\\row";
  for (const std::string& line : {frameScrolled, rowsScrolled}) {
    EXPECT_EQ(0u, line.find("\\pard\\intbl{\\plain")) << line;
    EXPECT_EQ(line.size() - end.size(), line.rfind(end)) << line;
    EXPECT_EQ(3u, count(line, "\\cell")) << line;
  }
}
}  // namespace containerpub_test

namespace containerpub_test {
class ReportContainerPublishing : public ReportModes {};

// A report's record band holding a grid of its master table and a table frame of a detail
// publishes them with its bands: as HTML with the server's tags the grid's group of a grid row
// of records around its scan, the frame's table; as a JSP page the grid's and the frame's
// elements over their queries.
TEST_F(ReportContainerPublishing, ARecordBandsGridAndFrameArePublishedWithTheBand) {
  Orders("ORDERS.DB", 3);
  Lines("LINES.DB", 3, 2);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES.DB");
  ASSERT_EQ(0, FMopenAllTables(d));
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  record->height = 4000;
  BandRelayout(d);
  auto place = [](UIObject* parent, const char* cls, LongRect r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(parent, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  };
  auto* m = static_cast<FormMultiRecord*>(place(record, "Multirecord", {0, 0, 7200, 1500}));
  ASSERT_TRUE(m->master);
  m->columns = 2;
  m->rows = 1;
  m->master->link = orders;
  FormField* name = placeField(m->master, "Name", {50, 50, 2000, 350});
  name->binding.kind = kFBTable;
  name->binding.tableLink = orders;
  name->binding.fieldNumber = 2;
  name->binding.valueType = kFTAlpha;
  auto* t = static_cast<FormTable*>(place(record, "TableFrame", {0, 2000, 6000, 3500}));
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 1, 1800));
  auto* row = static_cast<FormRecord*>(place(t, "Record", {0, 0, 5700, 300}));
  row->recordFlags |= kFRTableRow;
  row->link = lines;
  t->rowRecord = row;
  FormField* text = placeField(row, "Text", {105, 20, 1605, 280});
  text->binding.kind = kFBTable;
  text->binding.tableLink = lines;
  text->binding.fieldNumber = 3;
  text->binding.valueType = kFTAlpha;

  ASSERT_EQ(1, FMwriteHtmlFile(d, dos("report.htm").c_str()));
  const std::string html = slurp(host("report.htm"));
  const std::size_t group = html.find("<ZQE_GROUP SRC=\"orders\" FLDS=\"#\" INCR=2>\r\n<TR><ZQE_SCAN SRC=\"orders\"");
  ASSERT_NE(std::string::npos, group) << html;
  EXPECT_LT(group, html.find("<ZQE_FIELD SRC=\"orders\" FLDS=\"Name\">")) << html;
  EXPECT_NE(std::string::npos, html.find("</TD></ZQE_SCAN></TR>\r\n</ZQE_GROUP></TABLE>\r\n")) << html;
  EXPECT_NE(std::string::npos, html.find("<ZQE_SCAN SRC=\"lines\"><TR")) << html;
  EXPECT_EQ(count(html, "<ZQE_SCAN"), count(html, "</ZQE_SCAN>")) << html;

  ASSERT_EQ(0, RMwriteJsp(nullptr, d, dos("report.jsp").c_str()));
  const std::string jsp = slurp(host("report.jsp"));
  EXPECT_NE(std::string::npos,
            jsp.find("<vdl:multiRecord query=\"Query_orders_1\" columns=\"2\" layout=\"fillAcross\"/>"))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:query id=\"Query_orders_1\"")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:table query=\"Query_lines_2\" showHeaders=\"no\" BORDER=2/>")) << jsp;
}
}  // namespace containerpub_test

namespace containerpub_test {
// The tables of a report's RTF that its table frames wrote (each ends its last row and then its
// paragraph), in the order written.
std::vector<std::string> frameTables(const std::string& text) {
  std::vector<std::string> tables;
  const std::string end = "}\\row\r\n\\pard";
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
    const std::size_t begin = text.find("\\trowd", from);
    if (begin == std::string::npos || begin > at) break;
    tables.push_back(text.substr(begin, at + end.size() - begin));
  }
  return tables;
}
// The numbers of the lines "L1.<n>" a text shows, in order.
std::vector<int> lineNumbers(const std::string& text) {
  std::vector<int> out;
  for (std::size_t at = text.find("L1."); at != std::string::npos; at = text.find("L1.", at + 3))
    out.push_back(std::atoi(text.c_str() + at + 3));
  return out;
}

class ReportContainerRtf : public ReportModes {
 protected:
  static UIObject* place(UIObject* parent, const char* cls, LongRect r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(parent, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // A report of one order whose record band holds a table frame over the order's lines, a
  // column for each of their Order, Line and Text, its grid drawn in single lines.
  FormTable* frameReport(int lines) {
    Orders("ORDERS.DB", 1);
    Lines("LINES.DB", 1, lines);
    d = NewReport("ORDERS.DB");
    if (!d) return nullptr;
    TableLink* orders = FMrecord(d)->dataModel;
    TableLink* detail = Detail(d, orders, "LINES.DB");
    EXPECT_EQ(0, FMopenAllTables(d));
    ReportBand* record = FMrecordBand(d);
    if (!record) return nullptr;
    record->height = 1500;
    BandRelayout(d);
    auto* t = static_cast<FormTable*>(place(record, "TableFrame", {0, 0, 6000, 1500}));
    FieldBinding fields[3]{};
    const std::uint16_t types[3] = {kFTLong, kFTLong, kFTAlpha};
    for (std::uint16_t k = 0; k < 3; ++k) {
      fields[k].kind = kFBTable;
      fields[k].tableLink = detail;
      fields[k].fieldNumber = std::uint16_t(k + 1);
      fields[k].valueType = types[k];
    }
    EXPECT_EQ(0, FormTableSetFields(t, detail, fields, 3, 1));
    if (!t->rowRecord || !t->header) return nullptr;
    t->gridStyle = kTFGridSingle;
    return t;
  }
  std::string written(const char* name) {
    EXPECT_EQ(0, RMmodeChange(d, 4, 1, dos(name).c_str()));
    return slurp(host(name));
  }
  UIManager* d = nullptr;
};

// A table frame whose lines fill three pages writes each page's part as an RTF table of its
// cells: every line once and in order, the heading row on the first page only (the tables of
// the later pages continue it, with or without a repeated heading), the continued tables
// without top borders, the bottom borders only where the table ends.
TEST_F(ReportContainerRtf, ATableFrameOverThreePagesWritesAContinuedRtfTableOnEachPage) {
  // About 60 lines fill a page.
  constexpr int kLines = 150;
  FormTable* t = frameReport(kLines);
  ASSERT_TRUE(t);
  for (const bool repeat : {false, true}) {
    // The heading's flag that repeats it on every page.
    if (repeat) t->header->headerFlags |= kTHNew;
    const std::string text = written(repeat ? "repeat.rtf" : "frame.rtf");
    const std::vector<std::string> tables = frameTables(text);
    ASSERT_EQ(3u, tables.size()) << text;
    std::vector<int> expected(kLines);
    for (int i = 0; i < kLines; ++i) expected[std::size_t(i)] = i + 1;
    EXPECT_EQ(expected, lineNumbers(text)) << "every line once, in order, and in a table";
    std::size_t rows = 0;
    for (std::size_t page = 0; page < tables.size(); ++page) {
      const std::string& table = tables[page];
      const std::vector<int> shown = lineNumbers(table);
      ASSERT_FALSE(shown.empty()) << page;
      const std::size_t heading = page == 0 ? 1 : 0;
      EXPECT_EQ(shown.size() + heading, count(table, "\\trowd")) << page << "\n" << table;
      EXPECT_EQ(3 * count(table, "\\trowd"), count(table, "\\cellx")) << page;
      EXPECT_EQ(page == 0 ? 3u : 0u, count(table, "\\clbrdrt")) << page << "\n" << table;
      EXPECT_EQ(page + 1 == tables.size() ? 3u : 0u, count(table, "\\clbrdrb\\brdrs")) << page << "\n" << table;
      rows += shown.size();
    }
    EXPECT_EQ(std::size_t(kLines), rows);
    // The cells' texts stand in the tables, not as text of their own around them.
    EXPECT_EQ(std::string::npos, text.find("\\tab")) << text;
  }
}

// A column whose field shows another font writes that font's words in each of its cells, in
// every line of every page, and the other columns theirs.
TEST_F(ReportContainerRtf, TheCellsOfAColumnInAnotherFontWriteThatFont) {
  constexpr int kLines = 130;
  FormTable* t = frameReport(kLines);
  ASSERT_TRUE(t);
  const FontId bold = docfile_test::CatalogFont("Courier New", 14, FONATTR_BOLD, FIXED_PITCH | FF_MODERN);
  ASSERT_NE(0, bold);
  FormField* text = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(t->rowRecord))->first; c; c = c->next)
    if (FormField* f = FFfield(c); f && f->binding.fieldNumber == 3) text = f;
  ASSERT_TRUE(text);
  text->font = bold;
  const std::string rtf = written("fonts.rtf");
  ASSERT_LT(2u, frameTables(rtf).size()) << "the lines fill pages";
  EXPECT_EQ(std::size_t(kLines), count(rtf, "{L1."));
  EXPECT_EQ(std::size_t(kLines), count(rtf, "\\fs28\\b\\cf")) << rtf;
  // Each text cell in the bold font, each number cell before it in the plain one.
  for (std::size_t at = rtf.find("{L1."); at != std::string::npos; at = rtf.find("{L1.", at + 1)) {
    const std::size_t run = rtf.rfind("\\plain", at);
    EXPECT_NE(std::string::npos, rtf.substr(run, at - run).find("\\fs28\\b\\cf")) << rtf.substr(run, at - run);
    const std::size_t before = rtf.rfind("\\plain", run - 1);
    EXPECT_EQ(std::string::npos, rtf.substr(before, run - before).find("\\fs28")) << rtf.substr(before, run - before);
  }
}

// A column holding two objects (the line's Order and, below it, its Text) stands in a group of
// the report run: each line's cell of that column writes both, one line each, and the row keeps
// one cell a column.
TEST_F(ReportContainerRtf, AColumnsGroupedObjectsWriteTogetherInTheirCell) {
  constexpr int kLines = 5;
  FormTable* t = frameReport(kLines);
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  UIObject* order = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(row))->first; c; c = c->next)
    if (FormField* f = FFfield(c); f && f->binding.fieldNumber == 1) order = c;
  ASSERT_TRUE(order);
  const std::int32_t below = order->top + order->height + 30;
  static_cast<UIObject*>(row)->height += order->height + 60;
  FormField* text = static_cast<FormField*>(
      place(row, "Field", {order->left, below, order->left + order->width, below + order->height}));
  text->binding = FFfield(order)->binding;
  text->binding.fieldNumber = 3;
  text->binding.valueType = kFTAlpha;
  const std::string rtf = written("grouped.rtf");
  EXPECT_EQ(std::size_t(2 * kLines), count(rtf, "{L1.")) << "each line's Text in its own column and below its Order\n"
                                                          << rtf;
  EXPECT_EQ(std::size_t(kLines), count(rtf, "\\line ")) << "the group's two objects a line each";
  EXPECT_EQ(3 * count(rtf, "\\trowd"), count(rtf, "\\cell") - count(rtf, "\\cellx")) << "one cell a column";
}

// Rows written straight from their records (a line of cells each, no copy of its own) against
// the rows composed the general way: a report over orders whose record band holds a table frame
// over their lines (Order, Line, Text, Qty and a Note memo, the columns given), in cases that
// keep the straight rows or turn them off.
class StraightRows : public ReportContainerRtf {
 protected:
  struct Case {
    const char* name;
    int orders = 1, lines = 150;
    bool memo = false;     // a column over the Note memo
    bool grouped = false;  // a group band over the orders
    bool straight = true;  // whether its rows are written straight
    std::function<void(StraightRows&, FormTable*)> change;
    // The text of line l of order o (blank: "").
    std::function<std::string(int, int)> text;
    bool overOrders = false;  // the frame over the orders (Id and Name) instead of their lines
    // The Qty of line l of order o (blank: "").
    std::function<std::string(int, int)> qty;
  };
  // The field of the frame's row over the column, or null.
  static FormField* column(FormTable* t, std::uint16_t field) {
    for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(t->rowRecord))->first; c; c = c->next)
      if (FormField* f = FFfield(c); f && f->binding.fieldNumber == field) return f;
    return nullptr;
  }
  FormTable* report(const Case& c, int k) {
    const std::string orders = "SO" + std::to_string(k) + ".DB", lines = "SL" + std::to_string(k) + ".DB";
    Orders(orders.c_str(), c.orders);
    std::vector<std::vector<std::string>> rows;
    for (int o = 1; o <= c.orders; ++o)
      for (int l = 1; l <= c.lines; ++l)
        rows.push_back({std::to_string(o), std::to_string(l),
                        c.text ? c.text(o, l) : "L" + std::to_string(o) + "." + std::to_string(l),
                        c.qty ? c.qty(o, l) : std::to_string(l * 37 % 1000 * 1000), ""});
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, lines.c_str(),
                          {testsupport::ZqeField("Order", ZQE_FLD_LONG), testsupport::ZqeField("Line", ZQE_FLD_LONG),
                           testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20), testsupport::ZqeField("Qty", ZQE_FLD_LONG),
                           testsupport::ZqeField("Note", ZQE_FLD_BLOB, 0, ZQE_SUB_MEMO)},
                          {{"", {1, 2}}}, rows));
    d = NewReport(orders.c_str());
    if (!d) return nullptr;
    TableLink* detail = Detail(d, FMrecord(d)->dataModel, lines.c_str());
    EXPECT_EQ(0, FMopenAllTables(d));
    if (c.grouped) {
      ReportBand* group = RMcreateBand(d);
      if (!group || BandSetGroupField(group, FMrecord(d)->dataModel, 1) != 0) return nullptr;
      group->height = 400;
    }
    ReportBand* record = FMrecordBand(d);
    if (!record) return nullptr;
    record->height = 1500;
    BandRelayout(d);
    auto* t = static_cast<FormTable*>(place(record, "TableFrame", {0, 0, 9000, 1500}));
    const std::uint16_t types[5] = {kFTLong, kFTLong, kFTAlpha, kFTLong, kFTBlob};
    FieldBinding fields[5]{};
    const std::uint16_t n = c.memo ? 5 : 4;
    for (std::uint16_t i = 0; i < n; ++i) {
      fields[i].kind = kFBTable;
      fields[i].tableLink = detail;
      fields[i].fieldNumber = std::uint16_t(i + 1);
      fields[i].valueType = types[i];
    }
    if (c.overOrders) {
      fields[0].tableLink = fields[1].tableLink = FMrecord(d)->dataModel;
      fields[1].valueType = kFTAlpha;
    }
    EXPECT_EQ(0,
              FormTableSetFields(t, c.overOrders ? FMrecord(d)->dataModel : detail, fields, c.overOrders ? 2 : n, 1));
    if (!t->rowRecord || !t->header) return nullptr;
    t->gridStyle = kTFGridSingle;
    if (c.change) c.change(*this, t);
    return t;
  }
  // The report written as RTF with the straight rows allowed (or not), and the lines written
  // straight.
  std::string write(const char* name, bool allowed, std::uint64_t* straight) {
    FormTableAllowRowsWrittenStraight(allowed ? 1 : 0);
    const std::uint64_t before = FormTableLinesWrittenStraight();
    const std::string text = written(name);
    FormTableAllowRowsWrittenStraight(1);
    *straight = FormTableLinesWrittenStraight() - before;
    return text;
  }
};

// Each case's report written both ways is the same byte for byte; its rows are written
// straight where nothing can change their layout (plain, with a number format, a picture,
// blank and escaped texts among the lines, over several orders and pages, over the orders
// themselves), and the general way where something can (word wrap, a conditional field, a memo
// column, a summary, a check box, a column of two objects).
TEST_F(StraightRows, AReportWrittenWithRowsWrittenStraightIsTheReportWrittenTheGeneralWay) {
  const std::vector<Case> cases = {
      {"plain, over three pages"},
      {"an empty table", 1, 0, false, false, false},
      {"a line", 1, 1},
      {"two orders grouped", 2, 90, false, true},
      {"over the orders themselves", 150, 0, false, false, true, nullptr, nullptr, true},
      {"the texts wrapped", 1, 150, false, false, false,
       [](StraightRows&, FormTable* t) { column(t, 3)->fieldFlags |= kFFWordWrap; }},
      {"the texts not wrapped, long", 1, 150, false, false, true, nullptr,
       [](int, int l) { return "L" + std::to_string(l) + " the text of a longer line"; }},
      {"a number format", 1, 150, false, false, true,
       [](StraightRows&, FormTable* t) { column(t, 4)->formats.number = 7; }},
      {"a picture", 1, 150, false, false, true,
       [](StraightRows&, FormTable* t) {
         std::free(column(t, 3)->binding.picture);
         column(t, 3)->binding.picture = strdup("&&&&&&&&");
       }},
      {"a condition", 1, 150, false, false, false,
       [](StraightRows&, FormTable* t) { column(t, 2)->formFlags |= kFOHideOnAlternate; }},
      {"a memo column", 1, 150, true, false, false},
      {"a summary", 1, 150, false, false, false,
       [](StraightRows&, FormTable* t) { column(t, 4)->binding.summaryOp = kFBSum; }},
      {"a check box", 1, 150, false, false, false,
       [](StraightRows&, FormTable* t) { column(t, 2)->displayType = kFDCheckBox; }},
      {"blank and escaped texts", 1, 150, false, false, true, nullptr,
       [](int, int l) {
         return l % 7 == 0 ? std::string() : l % 11 == 0 ? "{" + std::to_string(l) + "}\\x" : "L" + std::to_string(l);
       }},
      {"blank numbers among the lines", 1, 150, false, false, true, nullptr, nullptr, false,
       [](int, int l) { return l % 5 == 0 ? std::string() : std::to_string(l * 37 % 1000 * 1000); }},
      {"line breaks among the texts", 1, 150, false, false, true, nullptr,
       [](int, int l) { return l % 9 == 0 ? "L" + std::to_string(l) + "\r\nx" : "L" + std::to_string(l); }},
      {"two objects in a column", 1, 150, false, false, false,
       [](StraightRows& self, FormTable* t) {
         UIObject* order = column(t, 1);
         UIObject* row = t->rowRecord;
         const std::int32_t below = order->top + order->height + 30;
         row->height += order->height + 60;
         auto* text = static_cast<FormField*>(
             self.place(row, "Field", {order->left, below, order->left + order->width, below + order->height}));
         text->binding = FFfield(order)->binding;
         text->binding.fieldNumber = 3;
         text->binding.valueType = kFTAlpha;
       }},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormTable* t = report(c, ++k);
    ASSERT_TRUE(t);
    std::uint64_t straight = 0, general = 0;
    const std::uint64_t before = FFlinesReadAgain();
    const std::string fast = write("straight.rtf", true, &straight);
    const std::uint64_t again = FFlinesReadAgain() - before;
    const std::string slow = write("general.rtf", false, &general);
    EXPECT_EQ(0u, general);
    EXPECT_EQ(c.straight, straight > 0);
    // Past a page's first lines, lines written straight are read straight from their record.
    EXPECT_LE(again, straight);
    if (c.straight && c.lines >= 150) EXPECT_LT(straight / 2, again);
    EXPECT_EQ(before + again, FFlinesReadAgain()) << "no line read so the general way";
    ASSERT_EQ(slow, fast);
    if (c.lines > 0) EXPECT_NE(std::string::npos, fast.find("\\cell")) << fast;
    if (c.overOrders) EXPECT_NE(std::string::npos, fast.find("{O150}")) << fast;
  }
}

// Rows are written straight only while nothing but the RTF writer sees the pages: not for the
// preview's pages nor the XML file's (which reads the page's objects), nor while the report's
// scripts run (a calculated field starts them); an RTF file written from the preview is.
TEST_F(StraightRows, RowsAreWrittenStraightOnlyWhereNothingButTheRtfWriterSeesThePages) {
  FormTable* t = report(Case{"plain"}, 1);
  ASSERT_TRUE(t);
  const auto lines = [](const std::function<void()>& run) {
    const std::uint64_t before = FormTableLinesWrittenStraight();
    run();
    return FormTableLinesWrittenStraight() - before;
  };
  std::string rtf;
  EXPECT_LT(0u, lines([&] { rtf = written("first.rtf"); }));
  SetExportDocType(kExportXml);
  EXPECT_EQ(0u, lines([&] { ASSERT_EQ(0, RMmodeChange(d, 6, 1, dos("pages.xml").c_str())); }));
  EXPECT_NE(std::string::npos, slurp(host("pages.xml")).find("L1.150"));
  UIManager* page = nullptr;
  EXPECT_EQ(0u, lines([&] {
              ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
              page = RMpageDocument(d);
              for (int i = 1; i < 10 && RMgotoPage(page, i, 0) == 0;) ++i;
            }));
  ASSERT_TRUE(page);
  EXPECT_LT(0u, lines([&] { ASSERT_EQ(0, RMmodeChange(page, 4, 1, dos("shown.rtf").c_str())); }));
  EXPECT_EQ(rtf, slurp(host("shown.rtf")));
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));

  // A calculated field beside the frame.
  ReportBand* record = FMrecordBand(d);
  auto* calculated = static_cast<FormField*>(place(record, "Field", {9200, 0, 10400, 400}));
  FieldBinding binding{};
  binding.kind = kFBCalculated;
  ASSERT_EQ(0, FFdefineField(calculated, &binding));
  ASSERT_EQ(1, FFsetCalculation(calculated, "1 + 1"));
  std::uint64_t straight = 0, general = 0;
  const std::string fast = write("calculated.rtf", true, &straight), slow = write("general.rtf", false, &general);
  EXPECT_EQ(0u, straight);
  EXPECT_EQ(slow, fast);
  EXPECT_NE(std::string::npos, fast.find("L1.150"));
}

// A report's record band holding a grid of its orders writes the grid's page copy as its
// rectangle where it stands on the page, then a text box for each record it shows.
TEST_F(ReportContainerRtf, AGridsPageCopyWritesItsRectangleAndItsRecordsTextBoxes) {
  Orders("ORDERS.DB", 3);
  d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  record->height = 2000;
  BandRelayout(d);
  auto* m = static_cast<FormMultiRecord*>(place(record, "Multirecord", {500, 200, 500 + 7200, 200 + 1500}));
  ASSERT_TRUE(m->master);
  m->columns = 2;
  m->rows = 1;
  m->master->link = FMrecord(d)->dataModel;
  FormField* name = placeField(m->master, "Name", {50, 50, 2000, 350});
  name->binding.kind = kFBTable;
  name->binding.tableLink = FMrecord(d)->dataModel;
  name->binding.fieldNumber = 2;
  name->binding.valueType = kFTAlpha;
  const std::string text = written("grid.rtf");
  const FormMgr* f = FMrecord(d);
  const std::string rect = "\\dprect\\dpx" + std::to_string(f->printable.left + 500) + "\\dpy";
  // The grid grows to hold the three records.
  EXPECT_EQ(1u, count(text, rect)) << "the grid's rectangle where it stands on the page:\n" << text;
  EXPECT_EQ(3u, count(text, "\\dptxbxtext")) << text;
  std::size_t at = 0;
  for (const char* shown : {"O1", "O2", "O3"}) {
    EXPECT_EQ(1u, count(text, shown)) << shown << "\n" << text;
    const std::size_t next = text.find(shown, at);
    ASSERT_NE(std::string::npos, next) << shown;
    EXPECT_LT(text.rfind("\\dptxbxtext", next), next) << shown << " stands in a text box";
    at = next;
  }
}
}  // namespace containerpub_test
