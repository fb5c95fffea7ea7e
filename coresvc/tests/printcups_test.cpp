// Printing on the host's printers: a scheduler of the test's own (cupsd on a free port of the
// loopback, its files in a scratch folder). Without destinations the current printer is the
// "PDF File" printer; a queue added to the scheduler becomes the current printer, and a job on
// it reaches the queue's printer (a backend of the test's own) as a PDF with its copies and
// medium. Skipped where the scheduler or ipptool is not installed.
#include <gtest/gtest.h>
#include <windows.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include "coresvc/printing.h"
#include "deskfixture.h"
#include "testsupport/pgserver.h"
#include "win32/winspool.h"

extern char** environ;

namespace printcups_test {

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

bool Listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return up;
}

// Waits (at most ten seconds) until the condition holds.
template <class F>
bool Eventually(F condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The scheduler: a folder the scheduler's own user can write to, its two configuration files,
// and the process, stopped at the end.
struct Scheduler {
  std::string folder;
  int port = 0;
  pid_t pid = 0;

  bool Start() {
    char name[] = "/tmp/vrcupsXXXXXX";
    if (mkdtemp(name) == nullptr) return false;
    folder = name;
    chmod(folder.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "logs", "out", "root", "bin", "bin/backend"}) {
      std::string path = folder + "/" + sub;
      mkdir(path.c_str(), 0777);
      chmod(path.c_str(), std::string(sub) == "root" || std::string(sub).compare(0, 3, "bin") == 0 ? 0755 : 0777);
    }
    // The printer: a backend of the test's own that keeps the document it is sent, with the
    // job's copies and options beside it.
    if (symlink("/usr/lib/cups/daemon", (folder + "/bin/daemon").c_str()) != 0) return false;
    std::string backend = folder + "/bin/backend/vrout";
    Write(backend,
          "#!/bin/sh\n"
          "if [ $# -eq 0 ]; then echo 'direct vrout \"Unknown\" \"Test printer\"'; exit 0; fi\n"
          "out=\"${DEVICE_URI#vrout:}\"\n"
          "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n"
          "printf 'copies=%s\\noptions=%s\\n' \"$4\" \"$5\" > \"$out.job\"\n");
    chmod(backend.c_str(), 0700);
    port = pgtest::FreePort();
    Write(folder + "/root/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                           "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                           "PreserveJobHistory Yes\nDefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                           "</Policy>\n");
    Write(folder + "/root/cups-files.conf",
          "ServerRoot " + folder + "/root\nRequestRoot " + folder + "/spool\nCacheDir " + folder + "/cache\nStateDir " +
              folder + "/state\nTempDir " + folder + "/spool\nErrorLog " + folder + "/logs/error_log\nAccessLog " +
              folder + "/logs/access_log\nPageLog " + folder + "/logs/page_log\nPrintcap " + folder +
              "/printcap\nServerBin " + folder +
              "/bin\nDataDir /usr/share/cups\nUser lp\nGroup lp\n"
              "Sandboxing Relaxed\nFileDevice Yes\n");
    std::string cupsd = "/usr/sbin/cupsd", conf = folder + "/root/cupsd.conf", files = folder + "/root/cups-files.conf";
    char* argv[] = {cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"),
                    conf.data(),  const_cast<char*>("-s"), files.data(),
                    nullptr};
    if (posix_spawn(&pid, cupsd.c_str(), nullptr, nullptr, argv, environ) != 0) {
      pid = 0;
      return false;
    }
    return Eventually([&] { return Listening(port); });
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port); }
  std::string Uri(const char* queue) const { return "ipp://" + Server() + "/printers/" + queue; }
  // Runs an ipptool file against a queue: true when every expectation held (what ipptool said
  // is in ipp.out).
  bool Ipp(const char* queue, const std::string& test) const {
    std::string file = folder + "/request.test";
    Write(file, test);
    std::string command = "ipptool -t '" + Uri(queue) + "' '" + file + "' > '" + folder + "/ipp.out' 2>&1";
    return std::system(command.c_str()) == 0;
  }
  ~Scheduler() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
    }
    if (!folder.empty()) EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
};

const char* const kHead =
    "  GROUP operation-attributes-tag\n"
    "  ATTR charset attributes-charset utf-8\n"
    "  ATTR naturalLanguage attributes-natural-language en\n"
    "  ATTR uri printer-uri $uri\n"
    "  ATTR name requesting-user-name root\n";

class HostPrinters : public DeskTest {
 protected:
  void TearDown() override {
    for (int i = 0; i < 3; i++) prnDeinitPrinter(desk->window());
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::SetDocumentsFolder(nullptr);
    unsetenv("CUPS_SERVER");
    DeskTest::TearDown();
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

  // A queue on the scheduler whose device is the test's printer.
  std::string job = cups.folder + "/out/job.pdf";
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"add\"\n  OPERATION CUPS-Add-Modify-Printer\n") + kHead +
                                  "  GROUP printer-attributes-tag\n  ATTR uri device-uri vrout:" + job +
                                  "\n  ATTR boolean printer-is-accepting-jobs true\n  ATTR enum printer-state 3\n"
                                  "  STATUS successful-ok\n}\n"));
  ASSERT_TRUE(cups.Ipp("VRQ", std::string("{\n  NAME \"default\"\n  OPERATION CUPS-Set-Default\n") + kHead +
                                  "  STATUS successful-ok\n}\n"));
  for (int i = 0; i < 3; i++) prnDeinitPrinter(owner);
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  r = prGetPrinter(owner);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->device, "VRQ");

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
}

}  // namespace printcups_test
