// Writes the first application into the folder named on the command line (a host path; made
// when missing, emptied of an earlier application's files when present).
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "firstapp.h"
#include "layoutrt/layoutrt.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

// Called with code 0 before the catalogs are made and with code 3 after they are released.
extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);
extern "C" void kelFiniKelDatabase(HWND window);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkexamples <folder>\n");
    return 2;
  }
  const std::string host = argv[1];
  if (mkdir(host.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(host.c_str());
    return 1;
  }
  // Only these eight names are removed; anything else in the folder stays. The result of remove is
  // ignored, so a file that is not there is no error.
  for (const char* file : {"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl", "TOTALS.ssl",
                           "ORDREPORT.rsl", "ORDGRAPH.fsl"})
    std::remove((host + "/" + file).c_str());
  const std::string folder = vrplat::DosPathOf(host);
  // Stays 1 on every path except a WriteFirstApplication that succeeds.
  int rc = 1;
  {
    // The enclosing block ends the desktop's life before the closing message is printed.
    vrtest::TestDesktop desk;
    HWND window = desk.window();
    APinit(window);
    DriftalEntry(window, 0, 0, 0);
    VNMSession* session = nullptr;
    std::string error;
    if (fonInitFonts(window) != 0 || FmtInit(window) != 0 || !examples::RegisterFormClasses(window)) {
      // The comma sets the working folder first, then VNMinit's result alone decides the branch;
      // neither runs when a catalog has failed.
      error = "the desktop's catalogs cannot be made";
    } else if (desk.setWorkingDir(folder), VNMinit(&session, window, nullptr, nullptr, nullptr) != 0) {
      error = "no engine session";
    } else {
      desk.setSession(session);
      if (examples::WriteFirstApplication(window, folder, error)) rc = 0;
      kelFiniKelDatabase(window);  // the scripts' default database
      VNMexit(session);
      desk.setSession(nullptr);
    }
    // Reached after a failure as well as a success; the setup is undone in reverse order.
    examples::EndFormClasses();
    FmtExit();
    fonDeinitFonts(window);
    DriftalEntry(window, 3, 0, 0);
    APfini(window);
    if (rc != 0) std::fprintf(stderr, "mkexamples: %s\n", error.c_str());
  }
  if (rc == 0) std::printf("the first application is in %s\n", host.c_str());
  return rc;
}
