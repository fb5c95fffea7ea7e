// A report made on the desktop program under a virtual X server, as a new user makes one:
// File|Open|Report with "Edit the report design", the orders chosen with Change table and a name
// that no file has yet; the new report's design window over the table, saved as its close query
// asks, opened again by its name to be viewed, and printed to the "PDF File" printer with every
// order of the table in its text, each field beside its label.
#include <X11/keysym.h>

#include <string>

#include "designdesk.h"

namespace newreport_x11_test {
using designdesk_fixture::DesignOnTheDesktop;
using xdesk_fixture::readText;

TEST_F(DesignOnTheDesktop, ANewReportOverATableIsMadeSavedViewedAndPrinted) {
  Orders("ORDERS.DB", 3);
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(1251, 1300, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;

  newReportOver(frame, "orders.db", "newrep.rsl");
  if (HasFatalFailure()) return;
  const std::string designing = "Vandrel Varevur - Report Design : NEWREP.RSL *";  // changes to save
  ASSERT_EQ(designing, titleSaying(frame, designing)) << shown() << readText(started.errors);
  keptShot(frame, started.width, started.height, "newreport-design");

  closeSaving(frame);
  if (HasFatalFailure()) return;
  const std::string saved = run("find '" + hostRoot + "/work' -maxdepth 1 -iname newrep.rsl -size +0");
  EXPECT_NE(std::string::npos, saved.find("/work/")) << "saved under its name: " << run("ls '" + hostRoot + "/work'");

  openReport(started, "newrep.rsl", "NEWREP.RSL");
  if (HasFatalFailure()) return;
  keptShot(frame, started.width, started.height, "newreport-viewed");
  std::string text;
  printToPdf(started, home, "O3", &text);
  if (HasFatalFailure()) return;
  for (const char* order : {"O1", "O2", "O3"}) EXPECT_NE(std::string::npos, text.find(order)) << order << "\n" << text;
  EXPECT_NE(std::string::npos, text.find("orders.Name")) << "each field beside its label";
  endDesktop();
}

// File|Exit with a new report's design open and never saved asks about it once, as closing its
// window does; Cancel keeps the desktop and the design, No then ends the desktop unsaved.
TEST_F(DesignOnTheDesktop, FileExitAsksAboutANewReportOnce) {
  Orders("ORDERS.DB", 2);
  xdesk_fixture::Started started;
  startPrintingOnDisplay(1301, 1350, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  newReportOver(frame, "orders.db", "exitrep");
  if (HasFatalFailure()) return;
  const std::string designing = "Vandrel Varevur - Report Design : EXITREP.RSL *";
  ASSERT_EQ(designing, titleSaying(frame, designing)) << shown() << readText(started.errors);

  // Exit, the question cancelled: the desktop and the design stay.
  alt(frame, XK_f);
  key(frame, XK_x);
  ::Window query = waitFor("Vandrel", 30);
  ASSERT_NE(0u, query) << "File|Exit did not ask about the new report: " << shown() << readText(started.errors);
  settle(query);
  key(query, XK_Escape);
  EXPECT_EQ(designing, titleSaying(frame, designing)) << "the design stays after Cancel";
  EXPECT_FALSE(endsAfterInput(frame, 2)) << "Cancel ended the desktop";

  // Exit again, No: no second question, the desktop ends and nothing is saved.
  alt(frame, XK_f);
  key(frame, XK_x);
  query = waitFor("Vandrel", 30);
  ASSERT_NE(0u, query) << shown();
  settle(query);
  alt(query, XK_n);
  EXPECT_TRUE(endedWithin(60)) << "asked again or did not end: " << shown() << readText(started.errors);
  EXPECT_EQ("", run("find '" + hostRoot + "/work' -maxdepth 1 -iname exitrep.rsl")) << "No saves nothing";
}

}  // namespace newreport_x11_test
