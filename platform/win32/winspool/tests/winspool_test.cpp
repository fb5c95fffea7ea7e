// Spooler conformance: printers listed and opened, their device modes and capabilities, the
// profile kept in step, printer contexts with the device mode's page, and PDF output.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "win32/gdisurface.h"
#include "win32/profile.h"
#include "win32/winspool.h"

namespace winspool_test {

using vrplat::spool::TestPrinter;

struct Spooler : ::testing::Test {
  void SetUp() override {
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::RemoveTestPrinters();
  }
  void TearDown() override { vrplat::spool::RemoveTestPrinters(); }
};

std::string Profile(const char* section, const char* key) {
  char text[800] = "";
  GetProfileStringA(section, key, "", text, sizeof text);
  return text;
}

TEST_F(Spooler, PrintersAreListedAndTheProfileNamesTheDefault) {
  DWORD needed = 0, returned = 7;
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(Profile("windows", "device"), "");

  TestPrinter laser;
  laser.name = "Laser";
  laser.driver = "HPPCL5";
  laser.port = "LPT1:";
  vrplat::spool::AddTestPrinter(laser);
  TestPrinter shared;
  shared.name = "Office";
  shared.driver = "PSCRIPT";
  shared.port = "NE00:";
  shared.server = "\\\\srv";
  shared.share = "office";
  shared.isDefault = true;
  vrplat::spool::AddTestPrinter(shared);
  EXPECT_EQ(Profile("windows", "device"), "Office,PSCRIPT,NE00:");
  EXPECT_EQ(Profile("devices", "Laser"), "HPPCL5,LPT1:");

  // Too small a buffer reports the size; then both records with their strings.
  EXPECT_FALSE(
      EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 84, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed + 2);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(),
                            DWORD(buffer.size()), &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(info[0].pPrinterName, "Laser");
  EXPECT_EQ(info[0].pServerName, nullptr);
  EXPECT_EQ(info[0].Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  EXPECT_STREQ(info[1].pServerName, "\\\\srv");
  EXPECT_STREQ(info[1].pShareName, "office");
  EXPECT_NE(info[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  ASSERT_NE(info[1].pDevMode, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(info[1].pDevMode->dmDeviceName), "Office");

  // Opened by name or network name; the driver path names the driver.
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Nobody"), &printer, nullptr));
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("\\\\srv\\office"), &printer, nullptr));
  BYTE driver[600];
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 2, driver, sizeof driver, &needed));
  EXPECT_NE(std::strstr(reinterpret_cast<DRIVER_INFO_2A*>(driver)->pDriverPath, "PSCRIPT"), nullptr);
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_FALSE(ClosePrinter(printer));

  vrplat::spool::RemoveTestPrinters();
  EXPECT_EQ(Profile("windows", "device"), "");
  EXPECT_EQ(Profile("devices", "Laser"), "");
}

TEST_F(Spooler, DeviceModesMergeWhatThePrinterTakesAndContextsUseTheirPage) {
  const WORD ids[] = {1, 9, 120};
  const SPOOLPOINT sizes[] = {{2159, 2794}, {2100, 2970}, {1000, 1500}};
  const LONG resolutions[] = {300, 300, 600, 600};
  TestPrinter t;
  t.name = "Plotter";
  t.paperCount = 3;
  t.paperIds = ids;
  t.paperSizes = sizes;  // no names
  t.resolutionCount = 2;
  t.resolutions = resolutions;
  t.dpi = 300;
  t.quality = 300;
  t.copies = 9;
  t.marginTop = 63;  // the left margin of the turned page
  vrplat::spool::AddTestPrinter(t);

  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_PAPERS, nullptr, nullptr), 3);
  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_PAPERNAMES, nullptr, nullptr), 0);
  EXPECT_EQ(DeviceCapabilitiesA("Plotter", "LPT1:", DC_COPIES, nullptr, nullptr), 9);
  EXPECT_EQ(DeviceCapabilitiesA("Nobody", "LPT1:", DC_COPIES, nullptr, nullptr), -1);
  LONG pairs[4] = {};
  ASSERT_EQ(DeviceCapabilitiesA("Plotter", "", DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(pairs), nullptr), 2);
  EXPECT_EQ(pairs[2], 600);

  HANDLE printer;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Plotter"), &printer, nullptr));
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0), LONG(sizeof(DEVMODEA)));
  DEVMODEA in{}, out{};
  in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  in.dmOrientation = 2;
  in.dmPaperSize = 9;
  in.dmCopies = 50;  // more than the printer makes
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, 2);
  EXPECT_EQ(out.dmPaperSize, 9);
  EXPECT_EQ(out.dmPaperWidth, 2100);
  EXPECT_EQ(out.dmCopies, 9);
  in.dmOrientation = 3;  // refused: the default stays
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, 1);
  ClosePrinter(printer);

  // A4 landscape at 300 dpi: the paper turned, the offsets those of the turned page.
  in.dmOrientation = 2;
  HDC dc = CreateDCA("VRTEST", "Plotter", nullptr, &in);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2970 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 2100 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 63 * 300 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 64 * 300 / 254);
  int escape = DRAWPATTERNRECT;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr), 1);
  DeleteDC(dc);
  EXPECT_EQ(CreateDCA("VRTEST", "Nobody", nullptr, nullptr), nullptr);
}

BOOL CALLBACK StopAfterFirstPage(HDC, int) { return FALSE; }

TEST_F(Spooler, DocumentsBecomePdfFilesAndTheAbortProcedureStopsThem) {
  TestPrinter t;
  t.name = "PDF File";
  t.driver = "VRPDF";
  t.dpi = 300;
  t.quality = 300;
  vrplat::spool::AddTestPrinter(t);
  char folder[] = "/tmp/vrspoolXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  vrplat::spool::SetDocumentsFolder(folder);

  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "a/b: report", nullptr, nullptr, 0};
  for (int round = 0; round < 2; round++) {
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT box{100, 100, 400, 300};
    FillRect(dc, &box, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
  }
  // The document name lost its separators; the second file did not replace the first.
  std::string second = vrplat::spool::LastOutputFile();
  EXPECT_EQ(second, std::string(folder) + "/a_b_ report (2).pdf");
  std::ifstream first(std::string(folder) + "/a_b_ report.pdf", std::ios::binary);
  std::string head(4, 0);
  first.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");

  // An abort procedure that stops after the first page: the page call fails and no file.
  std::string named = std::string(folder) + "/named.pdf";
  DOCINFOA toFile{sizeof(DOCINFOA), "x", named.c_str(), nullptr, 0};
  ASSERT_GT(SetAbortProc(dc, StopAfterFirstPage), 0);
  ASSERT_GT(StartDocA(dc, &toFile), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_LT(EndPage(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_NE(access(named.c_str(), F_OK), 0);
  DeleteDC(dc);
  std::string clean = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(std::system(clean.c_str()), 0);
}

}  // namespace winspool_test
