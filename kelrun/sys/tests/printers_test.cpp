// The printer procedures: the settings a Record asks for against the printer's support, the
// printer list and current printer of the platform, and the paper-size texts.
#include <algorithm>
#include <string>
#include <vector>

#include "sys/printers.h"
#include "win32/winspool.h"
#include "sysscript.h"

namespace kelsystest {
namespace printers_test {

class PrinterScript : public DbObjectTest {};

// The options by name, for the cases below.
kelsys::OptionValues Values(std::initializer_list<std::pair<const char*, int>> named) {
  kelsys::OptionValues v;
  for (const auto& [name, value] : named)
    for (int i = 0; i < 10; ++i)
      if (std::string(kelsys::kPrinterOptions[i].name) == name) {
        v.found[i] = true;
        v.value[i] = value;
      }
  return v;
}

TEST(PrinterOptions, SupportedOptionsAreAppliedAndOthersRefusedUnlessDefault) {
  PrinterSettings printer{};
  printer.fields = 0x1 | 0x2 | 0x8 | 0x800;  // orientation, paper size, width, colour; no copies
  printer.orientation = 1;
  printer.paper = 9;
  printer.copies = 1;
  struct Case {
    const char* what;
    kelsys::OptionValues values;
    std::vector<WORD> paperIds;
    std::vector<std::string> refused;
    DWORD mask;
  } cases[] = {
      {"copies 1 needs no support", Values({{"Copies", 1}}), {}, {}, 0},
      {"copies 2 is refused, orientation still applied", Values({{"Copies", 2}, {"Orientation", 2}}), {}, {"Copies"}, 0x1},
      {"a zero member changes nothing", Values({{"Orientation", 0}, {"Color", 0}}), {}, {}, 0},
      {"scale is named as set", Values({{"Scale", 50}}), {}, {"PaperScale"}, 0},
      {"length of the user size", Values({{"PaperSize", 256}, {"PaperLength", 3000}}), {9, 256}, {}, 0x2 | 0x4},
      {"length without the user size", Values({{"PaperSize", 256}, {"PaperLength", 3000}}), {9}, {"PaperLength"}, 0x2},
      {"quality has no default", Values({{"PrintQuality", 1}}), {}, {"PrintQuality"}, 0},
  };
  for (const Case& c : cases) {
    PrinterSettings out{};
    EXPECT_EQ(c.refused, kelsys::applyPrinterOptions(printer, c.values, c.paperIds, &out)) << c.what;
    EXPECT_EQ(c.mask, out.fields) << c.what;
  }
  PrinterSettings out{};
  kelsys::applyPrinterOptions(printer, Values({{"Copies", 2}, {"Orientation", 2}}), {}, &out);
  EXPECT_EQ(2, out.orientation);
  EXPECT_EQ(1, out.copies);  // the refused value is not stored
}

TEST(PrinterOptions, PaperSizeTextsJoinTheirPartsWithoutATrailingBar) {
  const WORD ids[] = {9, 256};
  const char names[2][64] = {"A4", "User defined"};
  const LONG sizes[2][2] = {{11906, 16838}, {0, 0}};
  EXPECT_EQ((std::vector<std::string>{"9|A4|11906|16838", "256|User defined|0|0"}),
            kelsys::paperSizeTexts(ids, names, sizes, 2));
}

TEST_F(PrinterScript, TheListTheCurrentPrinterAndBadDescriptions) {
  Script s(
      "proc list(w String) String\r\n"
      "  var a Array[] String r String i LongInt endVar\r\n"
      "  a.addLast(\"kept\") r = \"\"\r\n"
      "  enumPrinters(a)\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \"|\" endFor\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc current(w String) String return printerGetCurrent() endProc\r\n"
      "proc setCurrent(w String) String return String(printerSetCurrent(w)) endProc\r\n"
      "proc options(w String) String\r\n"
      "  var d DynArray[] AnyType r String k String endVar\r\n"
      "  d[\"stale\"] = 1 r = \"\"\r\n"
      "  if not printerGetOptions(d) then return \"False\" endIf\r\n"
      "  forEach k in d r = r + k + \"=\" + String(d[k]) + \";\" endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc papers(w String) String\r\n"
      "  var a Array[] String endVar\r\n"
      "  if not printerGetPaperSizes(a) then return \"False\" endIf\r\n"
      "  return String(a.size()) + \" \" + a[1]\r\n"
      "endProc\r\n"
      "proc setDyn(w String) String\r\n"
      "  var d DynArray[] AnyType endVar\r\n"
      "  d[\"orientation\"] = 2 d[\"copies\"] = 1 d[\"Nonsense\"] = 5\r\n"
      "  return String(printerSetOptions(d))\r\n"
      "endProc\r\n"
      "proc layout(w String) String\r\n"
      "  var r Record Device LongInt PageSize Point MarginBottomRight Point endRecord endVar\r\n"
      "  if not printerGetLayout(r) then return \"False\" endIf\r\n"
      "  return String(r.Device) + \" \" + String(r.PageSize.x()) + \" \" + String(r.PageSize.y()) + \" \" +\r\n"
      "         String(r.MarginBottomRight.x()) + \" \" + String(r.MarginBottomRight.y())\r\n"
      "endProc\r\n"
      "proc intoCursor(w String) String\r\n"
      "  var tc TCursor a Array[] String n LongInt v AnyType endVar\r\n"
      "  enumPrinters(a)\r\n"
      "  if not enumPrinters(tc) then return \"False\" endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  if enumPrinters(tc) then return \"again\" endIf\r\n"
      "  if n <> a.size() or tc.nRecords() <> n then return \"count\" endIf\r\n"
      "  tc.fieldValue(1, v)\r\n"
      "  return String(v) + \"|\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string list = s.text("list");
  ASSERT_EQ(0u, list.find("kept|")) << list;  // appended to, not emptied
  const std::string current = s.text("current");
  ASSERT_FALSE(current.empty());
  // A DynArray: keys in any case, unknown keys left alone, and every known key refused when the
  // printer lacks it, whatever its value (Copies 1 too).
  {
    PrinterSettings before{};
    ASSERT_EQ(0, prnGetPrinterSettings(desk->window(), &before));
    clearStack();
    const bool copies = (before.fields & 0x100) != 0;
    EXPECT_EQ(copies ? "True" : "False", s.text("setDyn"));
    if (!copies) {
      EXPECT_EQ(34895u, newestCode());
    }
    PrinterSettings after{};
    ASSERT_EQ(0, prnGetPrinterSettings(desk->window(), &after));
    if (before.fields & 0x1) {
      EXPECT_EQ(2, after.orientation);
    }
    before.fields &= 0x1;
    prnSetPrinterSettings(desk->window(), &before);
  }
  // The page layout in twips: the printer's device word, the page, and the margins that end at
  // its bottom right corner.
  PrintLayout page{};
  page.target = 2;
  ASSERT_EQ(0, prnGetPrintLayout(desk->window(), &page));
  const std::string size = std::to_string(page.pageWidth) + " " + std::to_string(page.pageHeight);
  EXPECT_EQ("2 " + size + " " + size, s.text("layout"));
  // Into a TCursor: a table it is left open on, on its first printer; an open TCursor answers
  // False and keeps its table.
  const std::string cursor = s.text("intoCursor");
  EXPECT_EQ(0u, list.find("kept|" + cursor.substr(0, cursor.find('|')) + ",")) << cursor << " " << list;
  EXPECT_NE(std::string::npos, list.find("|" + current + ",")) << list;
  EXPECT_EQ("True", s.text("setCurrent", list.substr(5, list.find('|', 5) - 5).c_str()));
  for (const char* bad : {"", ",driver,port"}) {
    clearStack();
    EXPECT_EQ("False", s.text("setCurrent", bad)) << bad;
    EXPECT_EQ(35070u, newestCode()) << bad;
  }
  // The options of the current printer, under their keys, without the stale item.
  const std::string options = s.text("options");
  EXPECT_EQ(std::string::npos, options.find("stale")) << options;
  PrinterSettings now{};
  ASSERT_EQ(0, prnGetPrinterSettings(desk->window(), &now));
  EXPECT_EQ((now.fields & 0x100) != 0, options.find("Copies=") != std::string::npos) << options;
  const std::string papers = s.text("papers");
  ASSERT_NE("False", papers);
  const std::string first = papers.substr(papers.find(' ') + 1);
  EXPECT_EQ(3, std::count(first.begin(), first.end(), '|')) << papers;
}

// A printer whose driver takes no copies: a Record asking for one copy is applied (the
// printer's default), one asking for two is refused with 34895 and the procedure answers False.
TEST_F(PrinterScript, CopiesOnAPrinterWithoutCopies) {
  namespace spool = vrplat::spool;
  spool::SetPrinterSource(spool::PrinterSource::TestOnly);
  spool::RemoveTestPrinters();
  spool::TestPrinter t;
  t.name = "Single";
  t.isDefault = true;
  t.copies = 1;
  t.fields &= ~DWORD(DM_COPIES | DM_COLLATE);
  spool::AddTestPrinter(t);
  Script s(
      "proc copies(w String) String\r\n"
      "  var r Record Copies SmallInt endRecord endVar\r\n"
      "  r.Copies = SmallInt(w)\r\n"
      "  return String(printerSetOptions(r))\r\n"
      "endProc\r\n"
      "proc choose(w String) String return String(printerSetCurrent(w)) endProc\r\n"
      "proc current(w String) String return printerGetCurrent() endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string before = s.text("current");
  ASSERT_EQ("True", s.text("choose", "Single,VRTEST,LPT1:"));
  PrinterSettings settings{};
  ASSERT_EQ(0, prnGetPrinterSettings(desk->window(), &settings));
  EXPECT_EQ(0u, settings.fields & 0x100) << "the printer lacks copies";
  clearStack();
  EXPECT_EQ("True", s.text("copies", "1"));
  clearStack();
  EXPECT_EQ("False", s.text("copies", "2"));
  EXPECT_EQ(34895u, newestCode());
  clearStack();
  spool::RemoveTestPrinters();
  spool::SetPrinterSource(spool::PrinterSource::Host);
  s.text("choose", before.c_str());
  clearStack();
}

}  // namespace printers_test
}  // namespace kelsystest
