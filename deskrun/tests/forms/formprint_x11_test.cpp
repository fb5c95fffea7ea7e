// The first application's form printed from the desktop as a user prints it: File|Print's
// print dialog on the "PDF File" printer, its print to file naming the PDF in the "Print to File"
// dialog; the PDF's text whole and at the form's font size, nothing written anywhere else, and
// the form's window as it was once the dialogs are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "coresvc/fonts.h"
#include "deskrunfixture.h"
#include "xdeskfixture.h"

namespace formprint_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class FormPrintFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The box of the rows of a picture that hold a run of 60 black pixels or more: the active
  // field's inverted mark.
  static RECT solidBlack(const Picture& p) {
    RECT box{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
      for (int x = 0, run = 0; x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        run = (q[0] | q[1] | q[2]) == 0 ? run + 1 : 0;
        if (run >= 60) {
          box.left = std::min<LONG>(box.left, x - run + 1), box.right = std::max<LONG>(box.right, x + 1);
          box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      }
    return box;
  }
};

// File|Print of CUSTOMERS.fsl: the print dialog's OK on the "PDF File" printer (whose port is
// FILE:, so print to file is checked) asks for the file in "Print to File", offering the form's
// name as a PDF beside it; the PDF written there
// holds the first customer's values whole, in text of the form's 10-point font (not the screen's
// pixel size on the printer, nor the screen's advances), and the home's Documents stay empty.
TEST_F(FormPrintFromTheDesktop, PrintsTheExampleFormToTheFileNamedInItsDialog) {
  copyExample({"CUSTOMERS.fsl", "CUSTOMER.DB", "ORDERS.DB"});
  if (HasFatalFailure()) return;
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(1101, 1150, work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur - Form : CUSTOMERS.FSL", started.title);
  const Picture before = keptShot(started.xid, started.width, started.height, "formprint-before");

  const RECT mark = solidBlack(before);
  ASSERT_LT(mark.left, mark.right) << "the active field's mark";
  // A print dialog cancelled: the focus back on the form leaves the active field's mark as it was.
  click(started.xid, 70, 55);
  const ::Window cancelled = waitWindow("Print File");
  ASSERT_NE(0u, cancelled) << readText(started.errors);
  key(cancelled, XK_Escape);
  EXPECT_EQ(0, differing(keptShot(started.xid, started.width, started.height, "formprint-cancelled"), before, mark))
      << "the active field's mark after a cancelled print dialog";

  click(started.xid, 70, 55);  // the toolbar's printer button: File|Print
  const ::Window print = waitWindow("Print File");
  ASSERT_NE(0u, print) << readText(started.errors);
  key(print, XK_Return);
  const ::Window file = waitWindow("Print to File");
  ASSERT_NE(0u, file) << "print to file asks for the file";
  // The name offered is the form's, as a PDF beside it.
  XWindowAttributes shown{};
  if (XGetWindowAttributes(display, file, &shown)) keptShot(file, shown.width, shown.height, "formprint-file");
  key(file, XK_Return);

  const std::string pdf = hostRoot + "/work/CUSTOMERS.pdf";
  std::string text;
  for (int tries = 0; tries < 200 && text.find("84.50") == std::string::npos; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  }
  for (const char* value : {"1001", "Harbour Supplies", "Portsmouth", "Rope, 50 m", "84.50", "Totals"})
    EXPECT_NE(std::string::npos, text.find(value)) << value << " in\n" << text;
  EXPECT_TRUE(pdfs(home + "/Documents").empty()) << "nothing is written to a file the user did not name";

  // Every text's size, from the text matrices of the page: the form's font (the default, 10
  // points) within a tenth.
  const std::vector<double> sizes = pdfTextSizes(pdf);
  ASSERT_FALSE(sizes.empty());
  const double form = fonGetPointSize(fonGetDefaultFont(FON_SCREEN));
  EXPECT_EQ(10, form);
  for (double size : sizes) EXPECT_NEAR(form, size, form / 10) << "a text's size on the printed page";

  // The form's window once the dialogs are gone: its picture as before printing, nothing of the
  // printed page drawn over it, and the active field's inverted mark as it was (the focus back
  // from the dialogs leaves the field showing its value whole, its editor's caret and selection
  // not drawn under the mark). Left out: the toolbar and the status line, which show the command
  // just given.
  const Picture after = keptShot(started.xid, started.width, started.height, "formprint-after");
  const RECT window{0, 100, started.width, started.height - 40};
  EXPECT_EQ(0, differing(after, before, window)) << "the form's window after printing";
  EXPECT_EQ(0, differing(after, before, mark)) << "the active field's mark after printing";
  endDesktop();
}

}  // namespace formprint_x11_test

namespace formprint_x11_test {

// "Print to File" cancelled with Escape: the print dialog shows again whole where the child
// dialog lay over it, its radio buttons and their labels drawn at once (not only once the
// pointer passes over them): the print dialog of the running form, and of the running report
// (whose "All" and page range are enabled).
TEST_F(FormPrintFromTheDesktop, ThePrintDialogIsDrawnWholeOnceItsFileDialogIsCancelled) {
  copyExample({"CUSTOMERS.fsl", "CUSTOMER.DB", "ORDERS.DB", "ORDREPORT.rsl"});
  if (HasFatalFailure()) return;
  for (const bool report : {false, true}) {
    SCOPED_TRACE(report ? "the report" : "the form");
    xdesk_fixture::Started started;
    if (!report) {
      startPrintingOnDisplay(1101, 1150, work + "\\CUSTOMERS.fsl", started);
    } else {
      const std::string home = hostRoot + "/home";
      startAgain("", started, {{"HOME", home}, {"VANDREL_HOME", home + "/vandrel"}, {"CUPS_SERVER", hostRoot + "/no-cups.sock"}});
      if (!HasFatalFailure()) openReport(started, "ordreport.rsl", "ORDREPORT.RSL");
    }
    if (HasFatalFailure()) return;
    click(started.xid, 70, 55);
    const ::Window print = waitWindow("Print File");
    ASSERT_NE(0u, print) << readText(started.errors);
    XWindowAttributes shown{};
    ASSERT_TRUE(XGetWindowAttributes(display, print, &shown));
    const Picture before = keptShot(print, shown.width, shown.height, report ? "print-report-before" : "print-form-before");
    key(print, XK_Return);
    const ::Window file = waitWindow("Print to File");
    ASSERT_NE(0u, file) << "print to file asks for the file";
    settle(file);
    key(file, XK_Escape);
    for (int tries = 0; tries < 100 && findWindow("Print to File"); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(findWindow("Print to File"));
    ASSERT_TRUE(findWindow("Print File")) << "the print dialog stays";
    const Picture after = keptShot(print, shown.width, shown.height, report ? "print-report-after" : "print-form-after");
    EXPECT_EQ(0, differing(before, after, RECT{0, 0, shown.width, shown.height})) << readText(started.errors);
    key(print, XK_Escape);
    endDesktop();
  }
}

}  // namespace formprint_x11_test
