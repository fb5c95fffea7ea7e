// Publishing forms: the XML property writers, a running form written as an HTML form, as XML
// with its pictures beside it, as RTF and as a JSP page, and the JSP page's queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "coresvc/tablelink.h"
#include "coresvc/bitmap.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "layoutrt/commands.h"
#include "datafixture.h"
#include "salesfixture.h"
#include "textsfixture.h"
#include "crosstab.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/records.h"
#include "layoutrt/shapes.h"
#include "shapeops.h"
#include "vrplat/hostpath.h"
#include "win32/metafile.h"

using namespace layoutrt;

namespace {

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

// A new Field object made an edit field over field `number` of the link, visible at (x, y),
// w by 300 twips, keeping its name.
FormField* editField(UIObject* o, const char* name, TableLink* link, WORD number, std::int32_t x, std::int32_t y,
                     std::int32_t w) {
  o->left = x;
  o->top = y;
  o->width = w;
  o->height = 300;
  o->objectFlags |= kUIOVisible;
  FormField* f = FFfield(o);
  f->formFlags &= ~kFOSizeToFit;
  EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
  EXPECT_EQ(0, data_test::BindField(f, link, number));
  UIOputName(o, name);
  return f;
}

TEST(FormPublishingXml, PropertiesAtNinetySixDotsPerInch) {
  const ExportXmlScale sc(96);
  ExportPlaced o;
  o.left = 1440;
  o.top = 720;
  o.right = 1440 + 2880;
  o.bottom = 720 + 1440;
  EXPECT_EQ("\t\t\t<POSITION X=\"96\" Y=\"48\"/>\n\t\t\t<SIZE width=\"192\" height=\"96\"/>\n", FOBxmlPositionSize(sc, o));
  struct Colour {
    std::uint32_t value;
    const char* text;
  } colours[] = {{0x0000FF, "0x0000FF"}, {0xFF0000, "0xFF0000"}, {0xFF123456, "0x123456"}};
  for (const Colour& c : colours) EXPECT_EQ(c.text, FOBxmlColor(c.value));
  struct Frame {
    std::uint8_t style;
    const char* name;
  } frames[] = {{5, "NONE"}, {20, "NONE"}, {15, "FLAT"}, {0, "SOLID_LINE"}};
  for (const Frame& f : frames)
    EXPECT_EQ(std::string("\t\t\t<FRAME style=\"") + f.name + "\" COLOR=\"0x0000FF\" THICKNESS=\"2\"/>\n",
              FOBxmlFrame(sc, FormFrame{f.style, 0xFF, 30}));
  // The pattern's own style; only the empty pattern is NONE.
  EXPECT_EQ("\t\t\t<PATTERN style=\"50\" COLOR=\"0x00FF00\"/>\n", FOBxmlPattern(FormPattern{0x00FF00, 50}));
  EXPECT_EQ("\t\t\t<PATTERN style=\"NONE\" COLOR=\"0x000000\"/>\n", FOBxmlPattern(FormPattern{0, 0}));
  EXPECT_EQ("a &lt;b> &amp; &quot;c&quot; &#8364;", FOBxmlQuoted("a <b> & \"c\" \x80\x01"));
}

// A running form over orders (Id, Name) with its lines as a detail (Order, Line, Text).
class FormPublishing : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Orders("orders.db", 3);
    Lines("lines.db", 3, 2);
    d = Form("orders.db");
    lines = Detail(d, FMrecord(d)->dataModel, "lines.db");
    UIOputName(d, "#Form1");
    page = add(d, "Page", "Page1");
    page->width = 12240;
    page->height = 15840;
  }
  FormField* field(const char* name, TableLink* link, WORD number, std::int32_t x, std::int32_t y,
                   std::int32_t w = 1440) {
    return editField(add(page, "Field", name), name, link, number, x, y, w);
  }
  std::string file(const char* name) { return hostRoot + "/work/" + name; }
  std::string dos(const char* name) { return vrplat::DosPathOf(file(name)); }

  UIManager* d = nullptr;
  TableLink* lines = nullptr;
  UIObject* page = nullptr;
};

TEST_F(FormPublishing, AFormWithoutAnActionPostsToItsNameAndEscapesWhatItWrites) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  FormField* pick = field("Pick", FMrecord(d)->dataModel, 2, 3000, 0);
  ASSERT_EQ(0, FFsetDisplayType(pick, kFDCombo));
  ASSERT_TRUE(pick->linked);
  ASSERT_EQ(0, data_test::SetListTexts(pick->linked, {"<b>", "say \"hi\""}));
  Run(d);
  // The action a new form starts with is its generated name without the mark.
  std::string html = FMformHtml(d, true);
  EXPECT_EQ(0u, html.find("<FORM ACTION=\"Formdata")) << html;
  FMrecord(d)->htmlAction[0] = 0;
  FMrecord(d)->htmlMethod[0] = 0;
  html = FMformHtml(d, true);
  EXPECT_EQ(0u, html.find("<FORM ACTION=\"Form1\" METHOD=\"POST\">\r\n")) << html;
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"TEXT\" NAME=\"Name\"")) << html;
  EXPECT_NE(std::string::npos, html.find("<OPTION>&lt;b&gt;<OPTION>say &quot;hi&quot;</SELECT>")) << html;
  EXPECT_EQ(0u, count(html, "<b>")) << html;
  EXPECT_NE(std::string::npos, html.find("<BR><INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\"></FORM>")) << html;
  // The two fields of one row share a table row, each in its cell.
  EXPECT_EQ(1u, count(html, "<TR>")) << html;

  std::strcpy(FMrecord(d)->htmlMethod, "GET");
  std::strcpy(FMrecord(d)->htmlAction, "/cgi/\"x\"");
  html = FMformHtml(d, true);
  EXPECT_EQ(0u, html.find("<FORM ACTION=\"/cgi/&quot;x&quot;\" METHOD=\"GET\">\r\n")) << html;

  // Through the file writer: the renderer's attributes in the start tags, the file complete.
  ASSERT_EQ(1, FMwriteHtmlFile(d, dos("form1.htm").c_str()));
  const std::string written = slurp(file("form1.htm"));
  EXPECT_EQ(0u, written.find("<FORM ACTION=")) << written;
  EXPECT_NE(std::string::npos, written.find("NAME=\"Name\"")) << written;
  EXPECT_NE(std::string::npos, written.find("</FORM>")) << written;
}

// Radio buttons and check boxes post their values under their field's name, escaped, the on
// one checked; a push button is the form's submit, so the form writes none of its own.
// A form's HTML file, byte for byte, around a page with nothing to publish: the action is the
// form's own, else its name without the mark of generated names (a new form's action starts as
// that name); the method is POST unless one is set; both are escaped, and an action that grows
// by escaping is written whole.
TEST_F(FormPublishing, TheFormFileTagsActionIsItsOwnOrItsPlainNameEscapedAndWhole) {
  const std::string tail = "<BR><INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\"></FORM>";
  // A new form that was never named: its generated name, as the desktop's New Form makes it.
  UIManager* fresh = Form("orders.db");
  FormPageAdd(fresh);
  char generated[300] = {};
  UIOgetName(fresh, generated);
  ASSERT_EQ('#', generated[0]) << generated;
  ASSERT_EQ(1, FMwriteHtmlFile(fresh, dos("new.htm").c_str()));
  EXPECT_EQ("<FORM ACTION=\"" + std::string(generated + 1) + "\" METHOD=\"POST\">\r\n" + tail, slurp(file("new.htm")));

  // 127 characters, the most an action holds, that grow to 604 when escaped.
  const char* const marks[] = {"\"", "<", "&", ">"};
  const char* const escapes[] = {"&quot;", "&lt;", "&amp;", "&gt;"};
  std::string quotes, escaped;
  for (int i = 0; i < 127; ++i) quotes += marks[i % 4], escaped += escapes[i % 4];
  struct Case {
    const char* name;
    std::string action, method, tag;
  } cases[] = {
      {"#Form1", "", "", "<FORM ACTION=\"Form1\" METHOD=\"POST\">\r\n"},
      {"Orders", "", "GET", "<FORM ACTION=\"Orders\" METHOD=\"GET\">\r\n"},
      {"#Form1", "#Top", "", "<FORM ACTION=\"#Top\" METHOD=\"POST\">\r\n"},
      {"#Form1", "/cgi/post?a=1&b=\"2\"", "P\"T", "<FORM ACTION=\"/cgi/post?a=1&amp;b=&quot;2&quot;\" METHOD=\"P&quot;T\">\r\n"},
      {"#Form1", quotes, "", "<FORM ACTION=\"" + escaped + "\" METHOD=\"POST\">\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " action " + c.action);
    UIOputName(d, c.name);
    ASSERT_LT(c.action.size(), sizeof FMrecord(d)->htmlAction);
    std::snprintf(FMrecord(d)->htmlAction, sizeof FMrecord(d)->htmlAction, "%s", c.action.c_str());
    std::snprintf(FMrecord(d)->htmlMethod, sizeof FMrecord(d)->htmlMethod, "%s", c.method.c_str());
    ASSERT_EQ(1, FMwriteHtmlFile(d, dos("tag.htm").c_str()));
    EXPECT_EQ(c.tag + tail, slurp(file("tag.htm")));
  }
}

TEST_F(FormPublishing, ButtonsAreInputsOfTheirFieldsNameAndAPushButtonIsTheSubmit) {
  FormField* pick = field("Pick", FMrecord(d)->dataModel, 2, 0, 0, 4000);
  PRlistValue values{};
  values.count = 2;
  values.items = static_cast<ValueProp*>(std::calloc(3, sizeof(ValueProp)));
  const char* texts[] = {"<a>", "b\"c"};
  for (int i = 0; i < 2; ++i) {
    NewValueProp(&values.items[i]);
    values.items[i].type = kVTText;
    VPset(&values.items[i], strdup(texts[i]));
    values.items[i].flags = kVPOwns;
  }
  ASSERT_EQ(0, FFbuildDisplayChildren(pick, kFDRadio, &values));
  PRfreeListProp(&values);
  pick->displayType = kFDRadio;
  FormField* ok = field("Ok", FMrecord(d)->dataModel, 2, 0, 1000);
  ok->displayType = kFDCheckBox;
  auto* box = static_cast<FormButton*>(add(ok, "Button", nullptr));
  box->owner = ok;
  box->buttonType = kBtnCheckBox;
  NewValueProp(&box->checkedValue);
  box->checkedValue.type = kVTText;
  VPset(&box->checkedValue, strdup("Y&N"));
  box->checkedValue.flags = kVPOwns;
  FMrecord(d)->htmlAction[0] = 0;
  FMrecord(d)->htmlMethod[0] = 0;
  // Before the push button: the form's own submit.
  std::string html = FMformHtml(d, true);
  EXPECT_NE(std::string::npos, html.find("<BR><INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\">")) << html;

  std::vector<FormButton*> radios;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(pick))->first; c; c = c->next)
    if (c->cls && c->cls->key == kFMTypeButton) radios.push_back(static_cast<FormButton*>(c));
  ASSERT_EQ(2u, radios.size());
  for (FormButton* b : radios) b->buttonState &= ~kBtnOn;
  radios[1]->buttonState |= kBtnOn;
  box->buttonState &= ~kBtnOn;
  auto* go = static_cast<FormButton*>(add(page, "Button", "Go"));
  go->left = 0;
  go->top = 2000;
  go->width = 1440;
  go->height = 400;
  go->objectFlags |= kUIOVisible;
  go->buttonType = kBtnPush;
  html = FMformHtml(d, true);
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"RADIO\" NAME=\"Pick\" VALUE=\"&lt;a&gt;\">&lt;a&gt;")) << html;
  EXPECT_NE(std::string::npos,
            html.find("<INPUT TYPE=\"RADIO\" NAME=\"Pick\" VALUE=\"b&quot;c\" CHECKED>b&quot;c"))
      << html;
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"CHECKBOX\" NAME=\"Ok\" VALUE=\"Y&amp;N\">Y&amp;N")) << html;
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"SUBMIT\" NAME=\"Go\" VALUE=\"TRUE\">")) << html;
  EXPECT_EQ(std::string::npos, html.find("VALUE=\"SUBMIT\"")) << html;
  EXPECT_EQ(0u, count(html, "<a>")) << html;
  EXPECT_EQ(1u, count(html, "CHECKED")) << html;
  // A check box without a checked value posts TRUE.
  FreeValueProp(&box->checkedValue);
  NewValueProp(&box->checkedValue);
  box->buttonState |= kBtnOn;
  html = FMformHtml(d, true);
  EXPECT_NE(std::string::npos, html.find("<INPUT TYPE=\"CHECKBOX\" NAME=\"Ok\" VALUE=\"TRUE\" CHECKED>TRUE")) << html;
}

// A server tag carries the picture of the field's format for types that have one; with the
// server-tag option the form's controls take their values from the server's tag of their name.
TEST_F(FormPublishing, ServerTagsCarryTheFormatPictureAndTheOptionFillsTheControls) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "dated.db",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("When", ZQE_FLD_DATE),
                                               testsupport::ZqeField("Note", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO),
                                               testsupport::ZqeField("Who", ZQE_FLD_ALPHA, 10)},
                                              {{"", {1}}}, {{"1", "", "", "A"}}));
  UIManager* dated = Form("dated.db");
  UIOputName(dated, "#Dated");
  page = add(dated, "Page", "Page1");
  page->width = 12240;
  page->height = 15840;
  FormField* when = field("When", FMrecord(dated)->dataModel, 2, 0, 0);
  FormField* note = field("Note", FMrecord(dated)->dataModel, 3, 0, 1000);
  FormField* name = field("Who", FMrecord(dated)->dataModel, 4, 3000, 0);
  Run(dated);
  when->fieldFlags |= kFFReadOnly;
  name->fieldFlags |= kFFReadOnly;
  const std::string pattern = FFformatPattern(when);
  EXPECT_NE(std::string::npos, pattern.find("yy")) << pattern;
  EXPECT_EQ("", FFformatPattern(name)) << "text has no picture";
  EXPECT_EQ("", FFformatPattern(note));
  EXPECT_EQ("<ZQE_FIELD SRC=\"" + FMlinkMoniker(FMrecord(dated)->dataModel) + "\" FLDS=\"When\" FORMAT=\"" + pattern + "\">",
            FFwriteHTMLField(when));
  EXPECT_EQ("<ZQE_FIELD SRC=\"" + FMlinkMoniker(FMrecord(dated)->dataModel) + "\" FLDS=\"Who\">", FFwriteHTMLField(name));

  when->fieldFlags &= ~kFFReadOnly;
  EXPECT_EQ("<INPUT TYPE=\"TEXT\" NAME=\"When\">", FFwriteHTMLField(when));
  EXPECT_EQ("<INPUT TYPE=\"TEXT\" NAME=\"When\" VALUE=\"<ZQE_FIELD PARAM=\"When\">\">", FFwriteHTMLField(when, true));
  EXPECT_EQ("<TEXTAREA NAME=\"Note\"></TEXTAREA>", FFwriteHTMLField(note));
  EXPECT_EQ("<TEXTAREA NAME=\"Note\"><ZQE_FIELD PARAM=\"Note\"></TEXTAREA>", FFwriteHTMLField(note, true));

  // Through the file writer.
  ASSERT_EQ(1, FMwriteHtmlFileWithServerTags(dated, dos("dated.htm").c_str()));
  const std::string written = slurp(file("dated.htm"));
  EXPECT_NE(std::string::npos, written.find("<ZQE_FIELD PARAM=\"When\">")) << written;
  EXPECT_NE(std::string::npos, written.find("<ZQE_FIELD PARAM=\"Note\"></TEXTAREA>")) << written;
  ASSERT_EQ(1, FMwriteHtmlFile(dated, dos("plain.htm").c_str()));
  EXPECT_EQ(std::string::npos, slurp(file("plain.htm")).find("PARAM=")) << slurp(file("plain.htm"));
}

// A table frame's rows are the records it shows: in XML each row that shows a record is a RECORD
// inside the frame's TABLE, in RTF a row of the frame's table, each row's fields writing their own
// record's values; the table stays on the record it stood on.
TEST_F(FormPublishing, ATableFrameWritesItsHeadingRowAndTheRecordsItsRowsShow) {
  auto placeAt = [](UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  };
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 5300, 1800}, "Frame"));
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
  auto* r = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
  r->recordFlags |= kFRTableRow;
  r->link = FMrecord(d)->dataModel;
  t->rowRecord = r;
  for (WORD column : {WORD(1), WORD(2)}) {
    FormField* f = FFfield(placeAt(r, "Field", {column == 1 ? 105 : 2210, 20, column == 1 ? 1900 : 4000, 280},
                                   column == 1 ? "Id" : "Name"));
    f->formFlags &= ~kFOSizeToFit;
    ASSERT_EQ(0, FFsetDisplayType(f, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = column;
    ASSERT_EQ(0, FFdefineField(f, &b));
  }
  ASSERT_EQ(0, FormTableAttachHeader(t));
  ASSERT_TRUE(t->header);
  Run(d);
  std::size_t copies = 0;
  for (FormRecord* c = t->rowRecord; c; c = c->nextCopy) ++copies;
  ASSERT_GT(copies, 3u) << "more rows than the three orders";
  TableLink* link = t->rowRecord->link;
  ASSERT_EQ(0, FRopenRecord(t->rowRecord->nextCopy, 0));
  const LONG was = link->windowRow;

  ASSERT_EQ(0, FMwriteFormXml(d, dos("frame.xml").c_str()));
  const std::string xml = slurp(file("frame.xml"));
  EXPECT_EQ(1u, count(xml, "\t\t<TABLE>\n")) << xml;
  EXPECT_EQ(4u, count(xml, "\t\t\t<RECORD>\n")) << "the heading row, then rows with a record only:\n" << xml;
  // The heading row: its two labels in the first RECORD, before any record's field.
  const std::size_t heading = xml.find("\t\t<TABLE>\n\t\t\t<RECORD>\n\t\t<TEXTOBJECT");
  ASSERT_NE(std::string::npos, heading) << xml;
  EXPECT_EQ(2u, count(xml.substr(0, xml.find("\t\t<FIELD")), "<TEXTOBJECT")) << xml;
  EXPECT_LT(xml.find("<POSITION X=\"27\" Y=\"13\"/>"), xml.find("<POSITION X=\"167\" Y=\"13\"/>")) << xml;
  const std::size_t o1 = xml.find("Value=\"O1\""), o2 = xml.find("Value=\"O2\""), o3 = xml.find("Value=\"O3\"");
  ASSERT_NE(std::string::npos, o3) << xml;
  EXPECT_LT(o1, o2);
  EXPECT_LT(o2, o3);
  EXPECT_LT(xml.find("<RECORD>"), o1);
  EXPECT_EQ(was, link->windowRow);

  ASSERT_EQ(0, FMwriteFormRtf(d, dos("frame.rtf").c_str()));
  const std::string rtf = slurp(file("frame.rtf"));
  for (const char* name : {"O1", "O2", "O3"}) EXPECT_EQ(1u, count(rtf, name)) << name << "\n" << rtf;
  EXPECT_LT(rtf.find("O1"), rtf.find("O2"));
  EXPECT_LT(rtf.find("O2"), rtf.find("O3"));
  // An RTF table: the heading row, then one row for each record, each record's values in their
  // columns' cells.
  EXPECT_EQ(4u, count(rtf, "\\trowd")) << rtf;
  EXPECT_LT(rtf.find("\\trowd\\trrh-220\\trleft300\r\n\\clbrdrt"), rtf.find("{O1}")) << rtf;
  for (const char* row : {"{1}", "{2}", "{3}"}) EXPECT_EQ(1u, count(rtf, row)) << row << "\n" << rtf;
  EXPECT_NE(std::string::npos, rtf.find("\\cell\\plain\\sl255\\cf1{O1}\\sl0\\slmult0\\cell}\\row\r\n")) << rtf;
  EXPECT_EQ(was, link->windowRow);
}

TEST_F(FormPublishing, XmlWritesEachPictureBesideTheFileNamedAfterItsObject) {
  FormField* name = field("Name", FMrecord(d)->dataModel, 2, 1440, 720);
  for (const char* shot : {"Shot1", "Shot2"}) {
    UIObject* b = add(page, "Bitmap", shot);
    b->left = shot[4] == '1' ? 0 : 3000;
    b->top = 2000;
    b->width = b->height = 600;
    b->objectFlags |= kUIOVisible;
    ASSERT_EQ(0, FormBitmapSetImage(b, data_test::Picture(4, 2, shot[4] == '1' ? 0x10 : 0x20)));
  }
  Run(d);
  ASSERT_EQ(0, FMwriteFormXml(d, dos("form1.xml").c_str()));
  const std::string xml = slurp(file("form1.xml"));
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" ?>\n<FORM>\n\t<PAGE>\n")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<DATA Align=\"LEFT\" Value=\"O1\">")) << xml;
  for (const char* shot : {"Shot1", "Shot2"}) {
    EXPECT_NE(std::string::npos, xml.find(std::string("<IMAGE File=\"") + shot + ".bmp\"/>")) << xml;
    const std::string bmp = slurp(file((std::string(shot) + ".bmp").c_str()));
    ASSERT_EQ(14u + 40u + 12u * 2u, bmp.size()) << shot;
    EXPECT_EQ("BM", bmp.substr(0, 2));
    EXPECT_EQ(54, static_cast<unsigned char>(bmp[10]));
    EXPECT_EQ(char(shot[4] == '1' ? 0x10 : 0x20), bmp[54]) << "each object's own picture";
  }
  EXPECT_EQ(1u, count(xml, "<FIELD ")) << xml;
  (void)name;

  // A chart is drawn as it shows and written as a JPEG file of its own name.
  UIObject* graph = CreateObjectOfClass(0, FindUIClassInfo("Graph"));
  ASSERT_TRUE(graph);
  UICinsertChild(page, graph, 1, nullptr, 0);
  LongRect r{6000, 2000, 6000 + 2880, 2000 + 1440};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, graph, &r);
  UIOputName(graph, "Chart1");
  ASSERT_EQ(0, FMwriteFormXml(d, dos("form2.xml").c_str()));
  const std::string withChart = slurp(file("form2.xml"));
  EXPECT_NE(std::string::npos, withChart.find("<IMAGE File=\"Chart1.jpg\"/>")) << withChart;
  const std::string jpeg = slurp(file("Chart1.jpg"));
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ("\xFF\xD8", jpeg.substr(0, 2));

  // A picture that cannot be written gives no name: its element is left out.
  EXPECT_EQ("", FMwriteExportPicture(static_cast<UIContainer*>(page)->first->next, hostRoot + "/missing/"));
}

// The width and height a JPEG file gives in its frame header, or (0, 0).
std::pair<int, int> jpegSize(const std::string& jpeg) {
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    if (static_cast<unsigned char>(jpeg[i]) != 0xFF) return {0, 0};
    const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[k]); };
    if (marker >= 0xC0 && marker <= 0xC3) return {at(i + 7) << 8 | at(i + 8), at(i + 5) << 8 | at(i + 6)};
    i += 2 + (at(i + 2) << 8 | at(i + 3));
  }
  return {0, 0};
}

// A chart on a published page: drawn as it shows into a JPEG of its own name beside the
// published file. The HTML refers to it by that relative name, the XML by each chart's own, and
// a chart whose picture cannot be written is left out of the XML whole.
TEST_F(FormPublishing, ChartsArePublishedAsPicturesOfTheirOwnNamesBesideTheFile) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  const auto chart = [&](const char* name, std::int32_t left, std::int32_t width) {
    UIObject* graph = CreateObjectOfClass(0, FindUIClassInfo("Graph"));
    EXPECT_TRUE(graph);
    if (!graph) return graph;
    UICinsertChild(page, graph, 1, nullptr, 0);
    LongRect r{left, 2000, left + width, 2000 + 1440};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, graph, &r);
    UIOputName(graph, name);
    return graph;
  };
  ASSERT_TRUE(chart("Chart1", 0, 2880));
  Run(d);
  ASSERT_EQ(1, FMwriteHtmlFile(d, dos("form1.htm").c_str()));
  const std::string html = slurp(file("form1.htm"));
  EXPECT_EQ(1u, count(html, "<IMG SRC=\"Chart1.jpg\">")) << html;
  EXPECT_EQ(std::string::npos, html.find(hostRoot)) << "the picture is named relative to the page:\n" << html;
  const std::string first = slurp(file("Chart1.jpg"));
  EXPECT_NE(std::make_pair(0, 0), jpegSize(first));
  EXPECT_FALSE(std::ifstream(file("Chart1.bmp")).good()) << "the BMP goes once the JPEG is written";

  ASSERT_TRUE(chart("Chart2", 4000, 1440));
  ASSERT_EQ(0, FMwriteFormXml(d, dos("form1.xml").c_str()));
  std::string xml = slurp(file("form1.xml"));
  EXPECT_EQ(1u, count(xml, "<IMAGE File=\"Chart1.jpg\"/>")) << xml;
  EXPECT_EQ(1u, count(xml, "<IMAGE File=\"Chart2.jpg\"/>")) << xml;
  const std::string second = slurp(file("Chart2.jpg"));
  EXPECT_NE(std::make_pair(0, 0), jpegSize(second));
  EXPECT_NE(slurp(file("Chart1.jpg")), second) << "each chart's own picture";
  EXPECT_EQ(2u, count(xml, "<BITMAP>")) << xml;

  // A folder standing where the second chart's picture goes: its element is left out whole,
  // the first chart's stays, and the file stays well formed.
  std::remove(file("Chart2.jpg").c_str());
  ASSERT_EQ(0, ::mkdir(file("Chart2.bmp").c_str(), 0700));
  ASSERT_EQ(0, FMwriteFormXml(d, dos("form2.xml").c_str()));
  xml = slurp(file("form2.xml"));
  EXPECT_EQ(1u, count(xml, "<IMAGE File=\"Chart1.jpg\"/>")) << xml;
  EXPECT_EQ(std::string::npos, xml.find("Chart2")) << xml;
  EXPECT_EQ(1u, count(xml, "<BITMAP>")) << xml;
  EXPECT_EQ(1u, count(xml, "</BITMAP>")) << xml;
  EXPECT_EQ(count(xml, "<FIELD "), count(xml, "</FIELD>")) << xml;
  ::rmdir(file("Chart2.bmp").c_str());
}

TEST_F(FormPublishing, RtfRowsTabToEachFieldAndKeepTheGapsAbove) {
  field("Id", FMrecord(d)->dataModel, 1, 0, 0);
  field("Name", FMrecord(d)->dataModel, 2, 1440, 0);
  field("Other", FMrecord(d)->dataModel, 2, 0, 600);
  Run(d);
  ASSERT_EQ(0, FMwriteFormRtf(d, dos("form1.rtf").c_str()));
  const std::string rtf = slurp(file("form1.rtf"));
  EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi")) << rtf;
  EXPECT_NE(std::string::npos, rtf.find("\\pard\\plain\\tx1440\\sb0")) << rtf;
  EXPECT_NE(std::string::npos, rtf.find("\\tab")) << rtf;
  EXPECT_NE(std::string::npos, rtf.find("{O1}")) << rtf;
  // The second row begins 300 twips below the first one's bottom.
  EXPECT_NE(std::string::npos, rtf.find("\\pard\\plain\\sb300")) << rtf;
  EXPECT_EQ('}', rtf.back());
}

// The text from the first `from` to the first `to` after it (empty when either is missing).
std::string htmlBetween(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  const std::size_t b = a == std::string::npos ? a : text.find(to, a);
  return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

// The pictures of an RTF text: each "{\pict" group's control words and its metafile's bytes.
struct RtfPicture {
  std::string words;
  std::vector<BYTE> bits;
};
std::vector<RtfPicture> rtfPictures(const std::string& rtf) {
  std::vector<RtfPicture> out;
  for (std::size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) {
    const std::size_t blank = rtf.find(' ', at), end = rtf.find('}', at);
    if (blank == std::string::npos || end == std::string::npos || blank > end) break;
    RtfPicture p;
    p.words = rtf.substr(at, blank - at);
    for (std::size_t i = blank + 1; i + 1 < end; i += 2) p.bits.push_back(BYTE(std::stoi(rtf.substr(i, 2), nullptr, 16)));
    out.push_back(std::move(p));
  }
  return out;
}
// The parameters of each record of a Windows metafile with the function given.
std::vector<std::vector<int>> wmfRecords(const std::vector<BYTE>& wmf, WORD function) {
  std::vector<std::vector<int>> out;
  for (std::size_t at = 18; at + 6 <= wmf.size();) {
    std::uint32_t words = 0;
    std::memcpy(&words, &wmf[at], 4);
    const WORD f = WORD(wmf[at + 4] | wmf[at + 5] << 8);
    if (words < 3 || at + 2 * words > wmf.size()) break;
    if (f == function) {
      std::vector<int> params;
      for (std::size_t i = 3; i < words; ++i) params.push_back(std::int16_t(wmf[at + 2 * i] | wmf[at + 2 * i + 1] << 8));
      out.push_back(params);
    }
    at += 2 * words;
  }
  return out;
}
// A Windows metafile played onto white pixels of its window's size, through the viewport of
// that size; the pixels as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> played(const std::vector<BYTE>& wmf, int* width, int* height) {
  const std::vector<std::vector<int>> ext = wmfRecords(wmf, META_SETWINDOWEXT);
  if (ext.size() != 1 || ext[0].size() != 2) return {};
  *height = ext[0][0], *width = ext[0][1];
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), *width, -*height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  std::fill(pixels, pixels + *width * *height, 0xFFFFFFu);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, *width, *height, nullptr);
  HMETAFILE m = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
  EXPECT_TRUE(m && PlayMetaFile(dc, m));
  DeleteMetaFile(m);
  std::vector<std::uint32_t> out(pixels, pixels + *width * *height);
  for (std::uint32_t& v : out) v &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  return out;
}

// Boxes, ellipses and a line on a published form: in HTML a box or an ellipse with contents is
// a table of one cell holding them and the childless ones and the line take no part; in XML
// each childless box, each ellipse and the line are elements (a box with contents only passes
// them on); in RTF the childless box, the ellipses and the line are metafile pictures that read
// back as drawn.
TEST_F(FormPublishing, BoxesEllipsesAndLinesPublishAsTablesElementsAndPictures) {
  const auto shape = [&](UIObject* parent, const char* cls, const char* name, LongRect r) {
    UIObject* o = add(parent, cls, name);
    o->left = r.left, o->top = r.top, o->width = r.right - r.left, o->height = r.bottom - r.top;
    o->objectFlags |= kUIOVisible;
    return o;
  };
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  auto* plain = static_cast<FormBox*>(shape(page, "Box", "Plain", {0, 1000, 1440, 2440}));
  plain->fill = 0x00FF00;
  plain->frame = FormFrame{0, 0x0000FF, 20};
  UIObject* holder = shape(page, "Box", "Holder", {3000, 1000, 5880, 2440});
  editField(add(holder, "Field", "Inner"), "Inner", FMrecord(d)->dataModel, 2, 100, 100, 1440);
  UIObject* oval = shape(page, "Ellipse", "Oval", {0, 3000, 4320, 5160});
  editField(add(oval, "Field", "InOval"), "InOval", FMrecord(d)->dataModel, 2, 1440, 800, 1440);
  auto* ring = static_cast<FormBox*>(shape(page, "Ellipse", "Ring", {5000, 3000, 6440, 4440}));
  ring->frame = FormFrame{1, 0, 45};  // dashed, 3 pixels
  auto* arrow = static_cast<FormLine*>(shape(page, "Line", "Arrow", {0, 6000, 2880, 6720}));
  arrow->ends = 1;
  Run(d);

  ASSERT_EQ(1, FMwriteHtmlFile(d, dos("shapes.htm").c_str()));
  const std::string html = slurp(file("shapes.htm"));
  // The box's table in its renderer's attributes; the ellipse's bordered.
  const std::string boxTable = "<TABLE HEIGHT=\"1440\" WIDTH=\"2880\"><TR><TD>";
  ASSERT_EQ(1u, count(html, boxTable)) << html;
  ASSERT_EQ(1u, count(html, "<TABLE BORDER><TR><TD>")) << html;
  EXPECT_EQ(2u, count(html, "</TD></TR></TABLE>")) << html;
  const std::string box = htmlBetween(html, boxTable, "</TD></TR></TABLE>");
  EXPECT_NE(std::string::npos, box.find("\"Inner\"")) << html;
  const std::string ellipse = htmlBetween(html, "<TABLE BORDER><TR><TD>", "</TD></TR></TABLE>");
  EXPECT_NE(std::string::npos, ellipse.find("\"InOval\"")) << html;

  ASSERT_EQ(0, FMwriteFormXml(d, dos("shapes.xml").c_str()));
  const std::string xml = slurp(file("shapes.xml"));
  EXPECT_EQ(1u, count(xml, "\t\t<BOX BackColor=\"0x00FF00\">\n")) << xml;
  EXPECT_EQ(1u, count(xml, "<BOX ")) << "the box with contents passes them on\n" << xml;
  EXPECT_EQ(2u, count(xml, "\t\t<ELLIPSE BackColor=")) << xml;
  EXPECT_EQ(1u, count(xml, "\t\t\t<LINEPROP style=\"DASH_LINE\" COLOR=\"0x000000\" THICKNESS=\"3\"/>\n")) << xml;
  EXPECT_EQ(1u, count(xml, "\t\t<LINE Type=\"REGULAR_TYPE\"  Edge=\"ARROW_EDGE1\">\n")) << xml;
  EXPECT_EQ(3u, count(xml, "<FIELD ")) << xml;
  if (system("command -v xmllint > /dev/null 2>&1") == 0)
    EXPECT_EQ(0, system(("xmllint --noout '" + file("shapes.xml") + "'").c_str()));

  ASSERT_EQ(0, FMwriteFormRtf(d, dos("shapes.rtf").c_str()));
  const std::vector<RtfPicture> pictures = rtfPictures(slurp(file("shapes.rtf")));
  ASSERT_EQ(4u, pictures.size()) << "the plain box, the two ellipses and the line";
  // The plain box: 1440 twips square, a frame of one pixel around its fill.
  const RtfPicture& p = pictures[0];
  EXPECT_NE(std::string::npos, p.words.find("\\wmetafile8\\picw")) << p.words;
  EXPECT_NE(std::string::npos, p.words.find("\\picwgoal1440\\pichgoal1440")) << p.words;
  EXPECT_EQ(std::vector<std::vector<int>>({{0, 1, 0, 0x00FF, 0}}), wmfRecords(p.bits, META_CREATEPENINDIRECT));
  // Its size in the document's pixels.
  LongPoint corner[2] = {{0, 0}, {1440, 1440}};
  UIM_def_pos2Pix(static_cast<UIContainer*>(static_cast<UIObject*>(plain))->manager, corner, corner, 2);
  const int side = corner[1].x - corner[0].x;
  ASSERT_GT(side, 4);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> px = played(p.bits, &w, &h);
  ASSERT_EQ(side, w);
  ASSERT_EQ(side, h);
  const int last = side - 1, mid = side / 2;
  for (const auto& [x, y, colour] : {std::tuple{0, 0, 0xFF0000u}, {last, last, 0xFF0000u}, {last, 0, 0xFF0000u},
                                     {1, 1, 0x00FF00u}, {last - 1, last - 1, 0x00FF00u}, {mid, mid, 0x00FF00u}})
    EXPECT_EQ(colour, px[std::size_t(y * w + x)]) << x << "," << y;
  HDC screen = GetDC(nullptr);
  const int picw = side * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES);
  ReleaseDC(nullptr, screen);
  EXPECT_NE(std::string::npos, p.words.find("\\picw" + std::to_string(picw) + "\\pich")) << p.words;
  // The dashed ring three pixels wide is drawn solid.
  const RtfPicture& r = pictures[2];
  EXPECT_NE(std::string::npos, r.words.find("\\picwgoal1440\\pichgoal1440")) << r.words;
  const auto pens = wmfRecords(r.bits, META_CREATEPENINDIRECT);
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(0, pens[0][0]);
  EXPECT_EQ(3, pens[0][1]);
  EXPECT_EQ(1u, wmfRecords(r.bits, META_ELLIPSE).size());
  // The line with its arrowhead: six points.
  const auto lines = wmfRecords(pictures[3].bits, META_POLYLINE);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(6, lines[0][0]);
  EXPECT_NE(std::string::npos, pictures[3].words.find("\\picwgoal2880\\pichgoal720")) << pictures[3].words;
}

// On a JSP page a box is a bordered table of one cell around its contents and an ellipse a plain
// one, each tag on its own line; without contents the opening tags are taken back.
TEST_F(FormPublishing, AJspPageWritesBoxesAndEllipsesAsTablesAroundTheirContents) {
  UIObject* empty = add(page, "Box", "Empty");
  UIObject* box = add(page, "Box", "Holder");
  UIObject* oval = add(page, "Ellipse", "Oval");
  for (UIObject* o : {empty, box, oval}) o->objectFlags |= kUIOVisible;
  editField(add(box, "Field", "Inner"), "Inner", FMrecord(d)->dataModel, 2, 100, 100, 1440);
  editField(add(oval, "Field", "InOval"), "InOval", FMrecord(d)->dataModel, 2, 100, 100, 1440);
  Run(d);
  struct Case {
    UIObject* o;
    const char* table;
  } cases[] = {{box, "<TABLE BORDER>"}, {oval, "<TABLE>"}};
  for (const Case& c : cases) {
    ExportJspRun j;
    j.addQuery("Query_orders").written = 1;
    auto op = UIop<FObandJspOp>(c.o, kFOSlotExportJsp);
    ASSERT_TRUE(op);
    const int measured = op(c.o, &j, 0x1);
    EXPECT_TRUE(j.out.empty()) << "measuring writes nothing";
    EXPECT_EQ(measured, op(c.o, &j, 0));
    EXPECT_EQ(std::size_t(measured), j.out.size());
    const std::string expected = std::string("\t\t") + c.table + "\r\n\t\t\t<TR>\r\n\t\t\t\t<TD>\r\n";
    EXPECT_EQ(0u, j.out.find(expected)) << j.out;
    EXPECT_NE(std::string::npos, j.out.find("<vdl:field fieldName=\"Name\"")) << j.out;
    EXPECT_EQ(j.out.size() - std::strlen("\t\t\t\t</TD>\r\n\t\t\t</TR>\r\n\t\t</TABLE>\r\n"),
              j.out.rfind("\t\t\t\t</TD>\r\n\t\t\t</TR>\r\n\t\t</TABLE>\r\n"))
        << j.out;
    EXPECT_EQ(0, j.level) << "the tags close what they opened";
  }
  ExportJspRun j;
  j.out = "before\r\n";
  EXPECT_EQ(0, UIop<FObandJspOp>(empty, kFOSlotExportJsp)(empty, &j, 0));
  EXPECT_EQ("before\r\n", j.out) << "an empty box's tags are taken back";
  EXPECT_EQ(0, j.level);
}

// Which exports each shape takes part in, and how.
TEST_F(FormPublishing, ShapesTakePartInTheExportsTheirKindsAllow) {
  UIObject* box = add(page, "Box", "B");
  UIObject* kept = add(page, "Box", "K");
  static_cast<FormObj*>(kept)->formFlags |= kFOKeptFromExports;
  UIObject* full = add(page, "Box", "F");
  add(full, "Box", "FInner");
  UIObject* oval = add(page, "Ellipse", "E");
  UIObject* ring = add(page, "Ellipse", "R");
  add(ring, "Box", "RInner");
  UIObject* line = add(page, "Line", "L");
  constexpr std::uint32_t T = kFOExportText, P = kFOExportPublish, X = kFOExportPages, S = kFOExportSelf;
  struct Case {
    UIObject* o;
    std::uint32_t text, publish, pages;
  } cases[] = {
      {box, T, 0, X | S},      {kept, T, 0, 0},         {full, T, P | S, X},
      {oval, 0, 0, X | S},     {ring, T, P | S, X | S}, {line, 0, 0, X | S},
  };
  for (const Case& c : cases) {
    char name[64] = {};
    UIOgetName(c.o, name);
    EXPECT_EQ(c.text, FOshapeExportKinds(c.o, T)) << name;
    EXPECT_EQ(c.publish, FOshapeExportKinds(c.o, P)) << name;
    EXPECT_EQ(c.pages, FOshapeExportKinds(c.o, X)) << name;
  }
}

TEST_F(FormPublishing, TheJspPageBindsMasterFieldsAsInputsAndJoinsTheDetailThroughItsQuotingHelpers) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  field("Text", lines, 3, 0, 600);
  Run(d);
  ASSERT_EQ(0, FMwriteFormJsp(d, dos("form1.jsp").c_str()));
  const std::string jsp = slurp(file("form1.jsp"));
  EXPECT_EQ(0u, jsp.find("<%@ page language=\"java\" %>\r\n<%@ taglib uri=\"/WEB-INF/lib/vdltags.jar\"")) << jsp;
  EXPECT_EQ(1u, count(jsp, "static String vdlQuote(Object value)")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<H1>Form1</H1>")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:form id=\"Form1_form\" query=\"Query_orders\">")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:input fieldName=\"Name\"/>")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:field fieldName=\"Text\" query=\"Query_lines\"/>")) << jsp;
  // The detail's query: the master's field reference, and the join through the number helper.
  EXPECT_NE(std::string::npos,
            jsp.find("<vdl:fieldRef id=\"fieldRef_Query_orders_Id\" fieldName=\"Id\" query=\"Query_orders\"/>"))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find(" WHERE \"Order\"=<%= vdlNumber(fieldRef_Query_orders_Id) %>\n</vdl:query>"))
      << jsp;
  EXPECT_EQ(1u, count(jsp, "<vdl:query id=\"Query_lines\"")) << jsp;
  EXPECT_EQ(1u, count(jsp, "<vdl:button action=\"submit\"/>")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\t\t</vdl:form>\r\n\t</BODY>\r\n</HTML>\r\n")) << jsp;
}

// The page declares its own quoting helpers: a text value goes into single quotes with its
// quotes doubled, a number is checked to be one (anything else is NULL); every value that the
// request gives a condition passes through one of them (a number field through the number
// helper, a text field through the quoting one), and no request value is written into a query
// otherwise.
TEST_F(FormPublishing, TheJspPagesQuotingHelpersQuoteAndCheckAndEveryConditionValuePassesThroughThem) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  field("Text", lines, 3, 0, 600);
  Run(d);
  // The detail linked on two fields as the page is written: the orders' Id (a number) to Order,
  // their Name (a text) to Text.
  const DWORD count0 = lines->linkFieldCount;
  WORD* const master0 = lines->masterFields;
  WORD* const detail0 = lines->detailFields;
  WORD masterFields[] = {1, 2}, detailFields[] = {1, 3};
  lines->linkFieldCount = 2;
  lines->masterFields = masterFields;
  lines->detailFields = detailFields;
  const int written = FMwriteFormJsp(d, dos("quoted.jsp").c_str());
  lines->linkFieldCount = count0;
  lines->masterFields = master0;
  lines->detailFields = detail0;
  ASSERT_EQ(0, written);
  const std::string jsp = slurp(file("quoted.jsp"));
  const std::string helpers =
      "<%!\r\n"
      "  // A value of the request as an SQL string: inside single quotes, its quotes doubled.\r\n"
      "  static String vdlQuote(Object value) {\r\n"
      "    return \"'\" + String.valueOf(value).replace(\"'\", \"''\") + \"'\";\r\n"
      "  }\r\n"
      "  // A value of the request as an SQL number: a number as it is, anything else NULL.\r\n"
      "  static String vdlNumber(Object value) {\r\n"
      "    String text = String.valueOf(value).trim();\r\n"
      "    try {\r\n"
      "      new java.math.BigDecimal(text);\r\n"
      "      return text;\r\n"
      "    } catch (NumberFormatException e) {\r\n"
      "      return \"NULL\";\r\n"
      "    }\r\n"
      "  }\r\n"
      "%>\r\n";
  EXPECT_EQ(1u, count(jsp, helpers)) << jsp;
  EXPECT_LT(jsp.find(helpers), jsp.find("<vdl:query ")) << "declared before the queries that use them";
  // One condition for the two link fields, each through its helper.
  EXPECT_NE(std::string::npos,
            jsp.find(" WHERE \"Order\"=<%= vdlNumber(fieldRef_Query_orders_Id) %> AND "
                     "\"Text\"=<%= vdlQuote(fieldRef_Query_orders_Name) %>\n</vdl:query>"))
      << jsp;
  // Every expression of the page is a helper's call on a field reference.
  std::size_t expressions = 0;
  for (std::size_t at = jsp.find("<%="); at != std::string::npos; at = jsp.find("<%=", at + 3)) {
    ++expressions;
    const std::string expression = jsp.substr(at, jsp.find("%>", at) + 2 - at);
    const bool helped = expression.rfind("<%= vdlQuote(fieldRef_", 0) == 0 ||
                        expression.rfind("<%= vdlNumber(fieldRef_", 0) == 0;
    EXPECT_TRUE(helped) << expression;
  }
  EXPECT_EQ(2u, expressions) << jsp;
}

// A table frame of a JSP page is the tag library's table over its rows' query (the detail's,
// joined to the master's field reference), numbered in the run, with its heading row; its
// fields are the table's, not the page's.
TEST_F(FormPublishing, AJspTableFrameWritesItsQueryAndTheTableThatShowsIt) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  UIObject* frame = add(page, "TableFrame", "Frame");
  LongRect at{300, 600, 5300, 2100};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, frame, &at);
  auto* t = static_cast<FormTable*>(frame);
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 1, 2000));
  UIObject* row = add(t, "Record", "Row");
  LongRect rr{0, 0, 5000, 300};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, row, &rr);
  auto* r = static_cast<FormRecord*>(row);
  r->recordFlags |= kFRTableRow;
  r->link = lines;
  t->rowRecord = r;
  editField(add(row, "Field", "Text"), "Text", lines, 3, 105, 20, 1800);
  ASSERT_EQ(0, FormTableAttachHeader(t));
  Run(d);
  ASSERT_EQ(0, FMwriteFormJsp(d, dos("frame.jsp").c_str()));
  const std::string jsp = slurp(file("frame.jsp"));
  EXPECT_EQ(1u, count(jsp, "<vdl:query id=\"Query_lines_1\" database=")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\tWHERE \"Order\"=<%= vdlNumber(fieldRef_Query_orders_Id) %>\n</vdl:query>"))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:table query=\"Query_lines_1\" showHeaders=\"yes\" BORDER=2/>\r\n")) << jsp;
  EXPECT_EQ(std::string::npos, jsp.find("<vdl:field fieldName=\"Text\"")) << "the row's fields are the table's:\n" << jsp;
  EXPECT_LT(jsp.find("<vdl:input fieldName=\"Name\"/>"), jsp.find("<vdl:table ")) << jsp;
}

// A table frame's query selects the fields its row shows (all of them as "*"), from its table
// and the tables below it, joined on their link fields and linked to the master's field
// reference; every name is an SQL identifier, so a quote in a name stays inside it.
TEST_F(FormPublishing, AJspTableFramesQuerySelectsItsRowsFieldsFromItsTablesJoinedOnTheirLinks) {
  TableLink* orders = FMrecord(d)->dataModel;
  ASSERT_EQ(lines, orders->firstOneToMany);
  struct Column {
    TableLink* link;
    WORD field;
  };
  std::int32_t top = 600;
  auto frameOf = [&](TableLink* link, std::vector<Column> columns) {
    const std::string name = "Frame" + std::to_string(top);
    UIObject* frame = add(page, "TableFrame", name.c_str());
    LongRect at{300, top, 9300, top + 1500};
    top += 2000;
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, frame, &at);
    auto* t = static_cast<FormTable*>(frame);
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, std::uint32_t(columns.size()), 2000));
    UIObject* row = add(t, "Record", (name + "Row").c_str());
    LongRect rr{0, 0, 9000, 300};
    UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, row, &rr);
    auto* r = static_cast<FormRecord*>(row);
    r->recordFlags |= kFRTableRow;
    r->link = link;
    t->rowRecord = r;
    std::int32_t x = 105;
    for (const Column& c : columns) {
      const std::string field = name + "F" + std::to_string(x);
      editField(add(row, "Field", field.c_str()), field.c_str(), c.link, c.field, x, 20, 1800);
      x += 2000;
    }
  };
  frameOf(lines, {{lines, 3}});
  frameOf(orders, {{orders, 2}, {lines, 3}});
  frameOf(lines, {{lines, 1}, {lines, 2}, {lines, 3}});
  Run(d);
  ASSERT_EQ(0, FMwriteFormJsp(d, dos("frames.jsp").c_str()));
  const std::string jsp = slurp(file("frames.jsp"));
  auto element = [&](const std::string& id) {
    const std::size_t at = jsp.find("<vdl:query id=\"" + id + "\"");
    return at == std::string::npos ? std::string() : jsp.substr(at, jsp.find("</vdl:query>\n", at) + 13 - at);
  };
  const std::string reference = "<vdl:fieldRef id=\"fieldRef_Query_orders_Id\" fieldName=\"Id\" query=\"Query_orders\"/>\n";
  EXPECT_EQ(2u, count(jsp, reference)) << "each detail frame's, none for the master's frame:\n" << jsp;
  EXPECT_NE(std::string::npos, jsp.find(reference + "<vdl:query id=\"Query_lines_1\"")) << jsp;
  struct Case {
    const char* id;
    const char* element;
  } cases[] = {
      {"Query_lines_1",
       "<vdl:query id=\"Query_lines_1\" database=\"WORK\">\n\tSELECT \"Text\"\n\tFROM \"lines.db\"\n"
       "\tWHERE \"Order\"=<%= vdlNumber(fieldRef_Query_orders_Id) %>\n</vdl:query>\n"},
      {"Query_orders_2",
       "<vdl:query id=\"Query_orders_2\" database=\"WORK\">\n\tSELECT \"orders.db\".\"Name\", \"lines.db\".\"Text\"\n"
       "\tFROM \"orders.db\", \"lines.db\"\n\tWHERE \"orders.db\".\"Id\" = \"lines.db\".\"Order\"\n</vdl:query>\n"},
      {"Query_lines_3",
       "<vdl:query id=\"Query_lines_3\" database=\"WORK\">\n\tSELECT  * \n\tFROM \"lines.db\"\n"
       "\tWHERE \"Order\"=<%= vdlNumber(fieldRef_Query_orders_Id) %>\n</vdl:query>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.element, element(c.id)) << jsp;
  EXPECT_EQ("\"say \"\"hi\"\"\"", FMsqlName("say \"hi\"")) << "a quote in a name stays inside it";
}

// A table frame is published as a table: its attached heading row one TH per column holding the
// labels that stand in it (a line break between lines), a blank space where none stands, the
// labels' texts escaped; then its row once, inside the scan of its table, a cell per column.
TEST_F(FormPublishing, AnHtmlTableFramesHeadingRowHasAHeadingCellPerColumn) {
  UIObject* frame = add(page, "TableFrame", "Frame");
  LongRect at{300, 600, 6300, 2100};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, frame, &at);
  auto* t = static_cast<FormTable*>(frame);
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 3, 1800));
  ASSERT_EQ(0, FormTableAttachHeader(t));
  ASSERT_TRUE(t->header);
  auto* header = static_cast<UIObject*>(t->header);
  texts_fixture::TextsOfTextObjects texts;
  auto label = [&](const char* name, std::int32_t x, std::int32_t y, const char* text) {
    UIObject* o = add(header, "Text", name);
    o->left = x;
    o->top = y;
    o->width = 1200;
    o->height = 200;
    o->objectFlags |= kUIOVisible;
    texts_fixture::TextsOfTextObjects::texts()[o] = text;
  };
  label("Qty", 200, 20, "<b>Qty");
  label("Unit", 200, 240, "per \"unit\"");
  label("Price", 4000, 20, "Price & tax");
  UIObject* rowRecord = add(t, "Record", "Row");
  LongRect rr{0, 400, 5700, 700};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, rowRecord, &rr);
  auto* r = static_cast<FormRecord*>(rowRecord);
  r->recordFlags |= kFRTableRow;
  r->link = lines;
  t->rowRecord = r;
  editField(add(rowRecord, "Field", "Text"), "Text", lines, 3, 4000, 20, 1500);
  Run(d);
  ASSERT_EQ(0, FMwriteAsHTMLForOKelClient(d, dos("heading.htm").c_str(), 1));
  const std::string html = slurp(file("heading.htm"));
  const std::size_t row = html.find("<TR");
  ASSERT_NE(std::string::npos, html.find("<TH")) << html;
  std::vector<std::string> cells;
  for (std::size_t at = html.find("<TH"); at != std::string::npos; at = html.find("<TH", at + 1)) {
    const std::size_t open = html.find('>', at) + 1;
    cells.push_back(html.substr(open, html.find("</TH>", open) - open));
  }
  EXPECT_EQ((std::vector<std::string>{"&lt;b&gt;Qty<BR>per &quot;unit&quot;", "&nbsp;", "Price &amp; tax"}), cells)
      << html;
  EXPECT_LT(row, html.find("<TH")) << html;
  EXPECT_NE(std::string::npos, html.find("<TABLE WIDTH=\"6000\" BORDER=2><TR ")) << html;
  // The row's renderer gives it its size; a column without an object holds a blank space.
  EXPECT_NE(std::string::npos,
            html.find("</TH></TR>\r\n<ZQE_SCAN SRC=\"lines\"><TR HEIGHT=\"300\" WIDTH=\"5700\"><TD>&nbsp;</TD>"
                      "<TD>&nbsp;</TD><TD>"))
      << html;
  EXPECT_EQ(1u, count(html, "<ZQE_FIELD SRC=\"lines\" FLDS=\"Text\">")) << html;
  EXPECT_NE(std::string::npos, html.find("</TD></TR>\r\n</ZQE_SCAN>\r\n</TABLE>\r\n")) << html;
}

// A table frame over a table stands in the server's group of as many records as its rows that
// fit (one at least), so that the server shows its table a frame at a time; one that includes
// all of its table's data, and one over no table, stand in no group.
TEST_F(FormPublishing, AnHtmlTableFrameOverATableStandsInAGroupOfTheRowsThatFit) {
  UIObject* frame = add(page, "TableFrame", "Frame");
  LongRect at{300, 600, 6300, 2100};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, frame, &at);
  auto* t = static_cast<FormTable*>(frame);
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 1, 1800));
  UIObject* rowRecord = add(t, "Record", "Row");
  LongRect rr{0, 0, 5700, 300};
  UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, rowRecord, &rr);
  auto* r = static_cast<FormRecord*>(rowRecord);
  r->recordFlags |= kFRTableRow;
  r->link = lines;
  t->rowRecord = r;
  editField(add(rowRecord, "Field", "Text"), "Text", lines, 3, 105, 0, 1500);
  frame->layoutFlags &= ~kFOFitHeight;  // IncludeAllData off
  EXPECT_EQ(4, FormTableRowCount(t, 0)) << "in design the rows that fit: 1500 high, less the gap under the last";
  Run(d);
  std::int32_t copies = 0;
  for (FormRecord* c = t->rowRecord; c; c = c->nextCopy) ++copies;
  EXPECT_EQ(copies, FormTableRowCount(t, 0)) << "running, the copies it holds";
  EXPECT_EQ(4, FormTableRowCount(t, 1));
  // The frame's text from its group (or table) up to the row's cell, and from the cell's end.
  const std::string row = "<TR HEIGHT=\"300\" WIDTH=\"5700\"><TD>";
  const std::string scan = "<TABLE WIDTH=\"6000\" BORDER=2><ZQE_SCAN SRC=\"lines\">" + row;
  const std::string end = "</TD></TR>\r\n</ZQE_SCAN>\r\n</TABLE>\r\n";
  struct Case {
    const char* what;
    std::int32_t height;
    bool all;
    bool bound;
    std::string head, tail;
  } cases[] = {
      {"four rows fit", 1500, false, true, "<ZQE_GROUP SRC=\"lines\" FLDS=\"#\" INCR=\"4\">\r\n" + scan, end + "</ZQE_GROUP>\r\n"},
      {"no row fits", 200, false, true, "<ZQE_GROUP SRC=\"lines\" FLDS=\"#\" INCR=\"1\">\r\n" + scan, end + "</ZQE_GROUP>\r\n"},
      {"all of the data", 1500, true, true, scan, end},
      {"no table", 1500, false, false, "<TABLE WIDTH=\"6000\" BORDER=2>" + row, "</TD></TR>\r\n</TABLE>\r\n"},
  };
  for (const Case& c : cases) {
    frame->height = c.height;
    frame->layoutFlags = c.all ? frame->layoutFlags | kFOFitHeight : frame->layoutFlags & ~kFOFitHeight;
    r->link = c.bound ? lines : nullptr;
    ASSERT_EQ(0, FMwriteAsHTMLForOKelClient(d, dos("group.htm").c_str(), 1));
    const std::string html = slurp(file("group.htm"));
    const std::size_t head = html.find(c.head);
    ASSERT_NE(std::string::npos, head) << c.what << "\n" << html;
    const std::size_t tail = html.find(c.tail, head);
    ASSERT_NE(std::string::npos, tail) << c.what << "\n" << html;
    const std::string cell = html.substr(head + c.head.size(), tail - head - c.head.size());
    // A row over a table once, in its scan; one over none once for each row that fits.
    EXPECT_EQ(c.bound ? 1u : std::size_t(FormTableRowCount(t, 1)), count(cell, row) + 1) << c.what << "\n" << html;
    EXPECT_EQ(c.head.find("<ZQE_GROUP") == 0 ? 1u : 0u, count(html, "<ZQE_GROUP")) << c.what << "\n" << html;
    EXPECT_EQ(count(html, "<ZQE_GROUP"), count(html, "</ZQE_GROUP>")) << c.what;
  }
  r->link = lines;
}

// The Text objects of a JSP page are its content: each text on its indented line, escaped, its
// line ends as line breaks; a text that begins with a line break is not taken for a tag.
TEST_F(FormPublishing, AJspPageWritesItsTextObjectsEscaped) {
  texts_fixture::TextsOfTextObjects texts;
  auto text = [&](const char* name, std::int32_t y, const char* value) {
    UIObject* o = add(page, "Text", name);
    o->left = 300;
    o->top = y;
    o->width = 3000;
    o->height = 250;
    o->objectFlags |= kUIOVisible;
    texts_fixture::TextsOfTextObjects::texts()[o] = value;
  };
  text("Title", 0, "Orders <%= 1 %> & \"more\"");
  text("Note", 400, "\r\nsecond");
  field("Name", FMrecord(d)->dataModel, 2, 300, 800);
  Run(d);
  ASSERT_EQ(0, FMwriteFormJsp(d, dos("texts.jsp").c_str()));
  const std::string jsp = slurp(file("texts.jsp"));
  EXPECT_EQ(std::string::npos, jsp.find("<%= 1 %>")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("Orders &lt;%= 1 %&gt; &amp; &quot;more&quot;")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<BR>\r\nsecond")) << jsp;
  EXPECT_LT(jsp.find("&quot;more&quot;"), jsp.find("<vdl:input fieldName=\"Name\"/>")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\t\t</vdl:form>\r\n\t</BODY>\r\n</HTML>\r\n")) << jsp;
}

// The form as an HTML page for the script client: the first page's HTML inside the head, every
// further page that writes anything after the body's start, each followed by a line break.
TEST_F(FormPublishing, AnHtmlPageHoldsTheFirstPageInItsHeadAndTheOthersInItsBody) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  UIObject* first = page;
  for (const char* name : {"Page2", "Page3", "Page4"}) {
    page = add(d, "Page", name);
    page->width = 12240;
    page->height = 15840;
    if (std::strcmp(name, "Page4") != 0) field(name, FMrecord(d)->dataModel, 1, 0, 0);
  }
  page = first;
  Run(d);
  ASSERT_EQ(0, FMwriteAsHTMLForOKelClient(d, dos("page.htm").c_str(), 1));
  const std::string html = slurp(file("page.htm"));
  const std::size_t head = html.find("</HEAD>\r\n<BODY>");
  ASSERT_EQ(0u, html.find("<HTML><HEAD>")) << html;
  ASSERT_NE(std::string::npos, head) << html;
  EXPECT_LT(html.find("NAME=\"Name\""), head) << html;
  EXPECT_GT(html.find("NAME=\"Page2\""), head) << html;
  EXPECT_EQ(2u, count(html, "<BR>\r\n")) << "the empty fourth page writes nothing:\n" << html;
  EXPECT_EQ(html.size() - 14, html.rfind("</BODY></HTML>")) << html;
  EXPECT_EQ(std::string::npos, html.find("<FORM")) << html;
}

// The file dialog's answer for the form's publishing commands.
std::string gOffered, gAnswer;
int gOfferedKind = 0;
int AnswerPublish(HWND, FSINFO* fs) {
  gOffered = fs->fileName;
  gOfferedKind = fs->curKind;
  if (gAnswer.empty()) return 0;
  std::snprintf(fs->fileName, sizeof fs->fileName, "%s", gAnswer.c_str());
  return 1;
}

// File|Publish to HTML and Write as RTF of a running form ask for the file, offering the form's
// name with the kind's extension, and write the form there; a cancelled dialog writes nothing.
TEST_F(FormPublishing, ThePublishCommandsOfARunningFormAskForTheFileAndWriteIt) {
  field("Name", FMrecord(d)->dataModel, 2, 0, 0);
  FMsetDocumentPath(d, dos("ORDERFORM.fsl").c_str(), dos("ORDERFORM.fsl").c_str());
  EXPECT_EQ(0, FMformCommand(d, 30643, 0)) << "nothing in design";
  Run(d);
  FSsetSelectSeam(AnswerPublish);
  gAnswer.clear();
  EXPECT_EQ(0, FMformCommand(d, 30642, 0)) << "cancelled";
  EXPECT_EQ("ORDERFORM.htm", gOffered);
  EXPECT_EQ(kFMKindHtml, gOfferedKind);
  gAnswer = dos("published.htm");
  EXPECT_EQ(1, FMformCommand(d, 30642, 0));
  EXPECT_EQ(0u, slurp(file("published.htm")).find("<FORM ACTION=")) << slurp(file("published.htm"));
  gAnswer = dos("published.rtf");
  EXPECT_EQ(1, FMformCommand(d, 30643, 0));
  EXPECT_EQ(kFMKindRtf, gOfferedKind);
  EXPECT_NE(std::string::npos, slurp(file("published.rtf")).find("{O1}"));
  // Write as text: the report publisher asks for the file, offering only the text kind; the
  // form writes its text there.
  gAnswer = dos("published.txt");
  EXPECT_EQ(0, FMwriteTextFileCommand(d));
  EXPECT_EQ("ORDERFORM.txt", gOffered);
  EXPECT_EQ(5, gOfferedKind);
  EXPECT_NE(std::string::npos, slurp(file("published.txt")).find("O1")) << slurp(file("published.txt"));
  gAnswer.clear();
  std::remove(file("published.txt").c_str());
  EXPECT_EQ(0, FMwriteTextFileCommand(d)) << "cancelled";
  EXPECT_FALSE(std::ifstream(file("published.txt")).good()) << "nothing is written";
  FSsetSelectSeam(nullptr);
}

// The special fields of a JSP page: the date and the time as the browser's script prints them
// (the time on the 12-hour clock), the table's name as text, the record number as its tag.
TEST_F(FormPublishing, JspSpecialFieldsWriteTheDateTimeScriptsTheTableNameAndTheRecordNumber) {
  FormField* f = field("Special", FMrecord(d)->dataModel, 2, 0, 0);
  struct Case {
    std::uint32_t code;
    std::vector<std::string> has;
  } cases[] = {
      {kFSToday, {"<SCRIPT LANGUAGE=\"JavaScript\">", "f = month + \"/\" + day + \"/\" + now.getFullYear()", "</SCRIPT>"}},
      {kFSNow, {"hours = hours % 12", "if (hours == 0)", "ampm = \"PM\"", "</SCRIPT>"}},
      {kFSTimestamp, {"hours = hours % 12"}},
      {kFSTableName, {"orders.db"}},
      {kFSRecordNumber, {"<vdl:recordNumber/>"}},
  };
  for (const Case& c : cases) {
    ExportJspRun r;
    r.form = true;
    r.master = FMrecord(d)->dataModel;
    f->binding.kind = kFBSpecial;
    f->binding.specialCode = c.code;
    r.writeField(f);
    for (const std::string& part : c.has) EXPECT_NE(std::string::npos, r.out.find(part)) << c.code << ": " << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("<vdl:query")) << "no query of their own";
  }
  f->binding.kind = kFBTable;
  f->binding.fieldNumber = 2;
}

TEST_F(FormPublishing, QueriesAreWrittenOncePerRunCountedNotAddressedAndKeepTheirNamesCase) {
  ExportJspRun r;
  TableLink* root = FMrecord(d)->dataModel;
  r.writeQueryTag(root, "", "");
  r.writeQueryTag(root, "", "");
  EXPECT_EQ(1u, count(r.out, "<vdl:query ")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("SELECT * FROM 'orders.db'")) << "names keep their case:\n" << r.out;

  // SQL links: their statement after its comment, a condition after " WHERE " joined by " AND ",
  // their ids numbered within the run.
  TableLink* sql[2] = {FMcreateTableLink(session, Path("orders.db").c_str()),
                       FMcreateTableLink(session, Path("lines.db").c_str())};
  char statement[] = "/* made */SELECT * FROM t WHERE a = 1";
  for (TableLink* l : sql) {
    l->linkOptions |= TLO_SQL;
    l->queryText = statement;
  }
  EXPECT_EQ("Query_orders_SQL_1", r.queryName(sql[0], ""));
  EXPECT_EQ("Query_lines_SQL_2", r.queryName(sql[1], ""));
  EXPECT_EQ("Query_orders_SQL_1_x", r.queryName(sql[0], "x"));
  r.out.clear();
  r.writeQueryTag(sql[0], "b = <%= vdlQuote(v) %>", "");
  EXPECT_EQ("<vdl:query id=\"Query_orders_SQL_1\" database=\"WORK\">\n   SELECT * FROM t WHERE a = 1 AND b = <%= vdlQuote(v) "
            "%>\n</vdl:query>\n",
            r.out);
  for (TableLink* l : sql) {
    l->queryText = nullptr;
    FMdestroyTableLink(l);
  }
}

// A running crosstab in a form's XML and RTF export: it stands after its row's other objects, a
// TABLE element holding its headings' and rows' fields with the values they show, and an RTF
// table of its headings and rows; the answer is put back on the row the focus was on. HTML and
// text leave it out.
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
    editField(add(page, "Field", "Who"), "Who", link, 2, 300, 100, 1440);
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
    sales_fixture::PlaceCells(cells, 300, 300, 200);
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

}  // namespace
