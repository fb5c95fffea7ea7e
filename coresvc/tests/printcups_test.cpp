// Printing on the host's printers: a scheduler of the test's own (cupsd on a free port of the
// loopback, its files in a scratch folder). Without destinations the current printer is the
// "PDF File" printer; a queue added to the scheduler becomes the current printer, and a job on
// it reaches the queue's printer (a backend of the test's own) as a PDF with its copies and
// medium. Skipped where the scheduler or ipptool is not installed.
#include <gtest/gtest.h>
#include <windows.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include "coresvc/printing.h"
#include "printhome.h"
#include "testsupport/cupsd.h"
#include "win32/winspool.h"

namespace printcups_test {

using namespace cupstest;

const char* const kPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"VRQ.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
    "*ModelName: \"Test Printer\"\n*ShortNickName: \"Test Printer\"\n*NickName: \"Test Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*cupsFilter: \"application/pdf 0 -\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
    "*ImageableArea A5/A5: \"18 36 402 559\"\n*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension A5/A5: \"420 595\"\n"
    "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
    "*DefaultResolution: 300dpi\n*Resolution 300dpi/300 DPI: \"\"\n*Resolution 150dpi/150 DPI: \"\"\n"
    "*CloseUI: *Resolution\n";

class HostPrinters : public PrintHomeTest {
 protected:
  void TearDown() override {
    for (int i = 0; i < 3; i++) prnDeinitPrinter(desk->window());
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::SetDocumentsFolder(nullptr);
    unsetenv("CUPS_SERVER");
    PrintHomeTest::TearDown();
  }
};

TEST_F(HostPrinters, PdfFileWithoutDestinationsAndAJobOnAQueue) {
  if (!Installed("/usr/sbin/cupsd") || !Installed("ipptool") || !Installed("pdftotext"))
    GTEST_SKIP() << "cupsd, ipptool or pdftotext is not installed";
  Scheduler cups;
  ASSERT_TRUE(cups.Start()) << "the test's scheduler did not start";
  setenv("CUPS_SERVER", cups.Server().c_str(), 1);
  HWND owner = desk->window();
  for (int i = 0; i < 3; i++) prnDeinitPrinter(owner);
  vrplat::spool::SetDocumentsFolder((cups.folder + "/out").c_str());

  // No destinations: the PDF File printer is current.
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  PrinterRecord* r = prGetPrinter(owner);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->device, "PDF File");
  EXPECT_EQ(prnIsPrinterAvailable(), 1);

  // A queue on the scheduler whose device is the test's printer, described by a PPD of its
  // own: A4 and A5 with their margins, 300 and 150 dpi, grey only, one side, and PDF taken as
  // it is.
  std::string job = cups.folder + "/out/job.pdf";
  Write(cups.folder + "/out/vrq.ppd", kPpd);
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"add\"\n  OPERATION CUPS-Add-Modify-Printer\n") + kHead +
                                  "  GROUP printer-attributes-tag\n  ATTR uri device-uri vrout:" + job +
                                  "\n  ATTR boolean printer-is-accepting-jobs true\n  ATTR enum printer-state 3\n"
                                  "  FILE " +
                                  cups.folder +
                                  "/out/vrq.ppd\n"
                                  "  STATUS successful-ok\n}\n"))
      << Read(cups.folder + "/ipp.out");
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"default\"\n  OPERATION CUPS-Set-Default\n") + kHead +
                                  "  STATUS successful-ok\n}\n"));
  for (int i = 0; i < 3; i++) prnDeinitPrinter(owner);
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  r = prGetPrinter(owner);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->device, "VRQ");
  // What its destination information says the printer does.
  EXPECT_EQ(DeviceCapabilitiesA("VRQ", "CUPS:VRQ", DC_COLORDEVICE, nullptr, nullptr), 0);
  EXPECT_EQ(DeviceCapabilitiesA("VRQ", "CUPS:VRQ", DC_DUPLEX, nullptr, nullptr), 0);
  WORD papers[8] = {};
  ASSERT_EQ(DeviceCapabilitiesA("VRQ", "CUPS:VRQ", DC_PAPERS, reinterpret_cast<char*>(papers), nullptr), 2);
  std::sort(papers, papers + 2);
  EXPECT_EQ(papers[0], DMPAPER_A4);
  EXPECT_EQ(papers[1], 11);  // A5
  ASSERT_NE(r->devMode, nullptr);
  EXPECT_TRUE(r->devMode->dmPaperSize == DMPAPER_A4 || r->devMode->dmPaperSize == 11);  // the scheduler's default
  EXPECT_EQ(r->pixelsY, 300);
  EXPECT_EQ(r->offsetX, 75);  // the 18-point margin at 300 dpi

  // Two copies on A4.
  PrinterSettings settings{};
  ASSERT_EQ(prnGetPrinterSettings(owner, &settings), 0);
  settings.fields = DM_COPIES | DM_PAPERSIZE;
  settings.copies = 2;
  settings.paper = DMPAPER_A4;
  settings.mode = 1;
  ASSERT_EQ(prnSetPrinterSettings(owner, &settings), 0);
  HDC dc = nullptr;
  ASSERT_EQ(prnBeginPrint(owner, 0, nullptr, nullptr, nullptr, &dc), 0);
  ASSERT_GT(prnNewPage(dc), 0);
  HFONT font = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  TextOutA(dc, 200, 200, "Sent to the queue", 17);
  SelectObject(dc, old);
  DeleteObject(font);
  Rectangle(dc, 200, 400, 1200, 800);
  int status = prnEndPage(dc);
  ASSERT_GT(status, 0);
  EXPECT_EQ(prnEndPrint(owner, dc, status), 1);

  // The printer gets the job as a PDF with its copies and medium.
  struct stat st;
  EXPECT_TRUE(Eventually([&] { return stat((job + ".job").c_str(), &st) == 0 && st.st_size > 0; }))
      << Read(cups.folder + "/logs/error_log");
  EXPECT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"job\"\n  OPERATION Get-Job-Attributes\n") + kHead +
                                  "  ATTR integer job-id 1\n  ATTR keyword requested-attributes all\n"
                                  "  STATUS successful-ok\n"
                                  "  EXPECT document-format-supplied WITH-VALUE \"application/pdf\"\n"
                                  "  EXPECT copies OF-TYPE integer WITH-VALUE 2\n}\n"))
      << Read(cups.folder + "/ipp.out");
  std::string sent = Read(job + ".job");
  EXPECT_NE(sent.find("copies=2\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("media=iso_a4_210x297mm"), std::string::npos) << sent;
  std::string pdf = Read(job);
  ASSERT_GT(pdf.size(), 4u);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  std::string text = cups.folder + "/out/job.txt";
  ASSERT_EQ(std::system(("pdftotext '" + job + "' '" + text + "'").c_str()), 0);
  EXPECT_NE(Read(text).find("Sent to the queue"), std::string::npos);
  // The page is A4.
  std::string info = cups.folder + "/out/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + job + "' > '" + info + "'").c_str()), 0);
  EXPECT_NE(Read(info).find("(A4)"), std::string::npos) << Read(info);

  // The abort procedure runs while the job is sent: stopping then cancels the job.
  static int calls = 0;
  calls = 0;
  HDC printer = nullptr;
  ASSERT_EQ(prnGetPrintDC(owner, &printer), 0);
  // Going on after the page, after writing it and before sending; stopping after the first part sent.
  SetAbortProc(printer, [](HDC, int) -> BOOL { return ++calls <= 3; });
  DOCINFOA doc{sizeof(DOCINFOA), "stopped", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(printer, &doc), 0);
  ASSERT_GT(StartPage(printer), 0);
  Rectangle(printer, 200, 400, 1200, 800);
  ASSERT_GT(EndPage(printer), 0);
  EXPECT_EQ(EndDoc(printer), SP_APPABORT);
  EXPECT_EQ(calls, 4);
  prnDeletePrintDC(&printer);
  EXPECT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"stopped\"\n  OPERATION Get-Job-Attributes\n") + kHead +
                                  "  ATTR integer job-id 2\n  STATUS successful-ok\n"
                                  "  EXPECT job-state WITH-VALUE 7\n}\n"))
      << Read(cups.folder + "/ipp.out");
}

}  // namespace printcups_test
