// The print server reached as its clients reach it: the program in a process of its own, a
// job handed to it by the submit tool from another process, a status client in a third, and
// the pages on the "PDF File" printer or on a queue of a private CUPS scheduler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qcwriter.h"
#include "testsupport/child.h"
#include "testsupport/cupsd.h"


namespace endtoend_test {

// A program beside the tests, with the environment given on top of the tests' own.
struct Child {
  Child(const std::string& name, std::vector<std::string> args, const std::vector<std::string>& env) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return;
    std::string program = self;
    program = program.substr(0, program.find_last_of('/')) + "/" + name;
    args.insert(args.begin(), program);
    pid = testsupport::StartChild(args, testsupport::EnvironmentWith(env));
    if (pid < 0) pid = 0;
  }
  ~Child() {
    if (pid > 0 && !ended) {
      kill(pid, SIGTERM);
      if (Wait(5000) < -1 || !ended) testsupport::StopChild(pid, SIGKILL);
    }
  }
  // Its exit code once ended within `ms`, else -2.
  int Wait(int ms) {
    const int answer = testsupport::WaitChild(pid, std::chrono::milliseconds(ms));
    if (answer == -1) return -2;
    ended = true;
    return answer > 128 ? 128 : answer;
  }
  pid_t pid = 0;
  bool ended = false;
};

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Eventually(const std::function<bool()>& condition, int seconds = 30) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (condition()) return true;
    usleep(20000);
  }
  return false;
}

std::string Words(const std::string& pdf) {
  std::string out = pdf + ".txt", words;
  if (std::system(("pdftotext '" + pdf + "' '" + out + "'").c_str()) != 0) return words;
  for (char c : cupstest::Read(out))
    if (c != ' ' && c != '\n' && c != '\f') words += c;
  return words;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/phe2eXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    home = name;
    job = home + "/sample.qc";
    qcwriter::Writer w;
    w.Setup("Sample Report");
    ASSERT_TRUE(qcwriter::SamplePage(w).Save(job));
  }
  void TearDown() override { std::system(("rm -rf '" + home + "'").c_str()); }

  // Runs the server, a status client and the submit tool; the status client's lines.
  std::vector<std::string> Submit(const std::vector<std::string>& env, const char* copies) {
    Child server("printhost", {"/SelfDestruct"}, env);
    EXPECT_GT(server.pid, 0);
    std::string report = home + "/status.txt";
    Child status("phstatusclient", {"status", "NW9", "PhE2EStatus", report, "50"}, env);
    EXPECT_TRUE(Eventually([&] { return !Lines(report).empty(); })) << "the status client is ready";
    Child submit("phsubmit", {"-c", copies, "-j", "41", job}, env);
    EXPECT_EQ(submit.Wait(20000), 0) << "the server took the job";
    // The server runs until the status client heard the job finish (code 1).
    auto finished = [&] {
      for (const std::string& line : Lines(report))
        if (line.rfind("status 1 41 ", 0) == 0) return true;
      return false;
    };
    EXPECT_TRUE(Eventually(finished, 60)) << "the job's end is reported";
    return Lines(report);
  }
  // A queue of the test's scheduler, made its default, whose device keeps each job at `out`:
  // its PPD (`ppd` in the scheduler's out folder) names the model and takes documents of the
  // type given as they are.
  static void AddDefaultQueue(cupstest::Scheduler& cups, const std::string& queue, const std::string& ppd,
                              const std::string& model, const std::string& type, const std::string& out) {
    using cupstest::kHead;
    std::string pcName;
    for (char c : ppd) pcName += char(std::toupper(static_cast<unsigned char>(c)));
    cupstest::Write(cups.folder + "/out/" + ppd + ".ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"" + pcName + ".PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
          "*ModelName: \"" + model + "\"\n*ShortNickName: \"" + model + "\"\n*NickName: \"" + model + "\"\n"
          "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
          "*FileSystem: False\n*Throughput: \"1\"\n*cupsFilter: \"" + type + " 0 -\"\n"
          "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Letter\n"
          "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
          "*DefaultImageableArea: Letter\n*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
          "*DefaultPaperDimension: Letter\n*PaperDimension Letter/Letter: \"612 792\"\n"
          "*OpenUI *Resolution/Resolution: PickOne\n*DefaultResolution: 300dpi\n*Resolution 300dpi/300 DPI: \"\"\n"
          "*CloseUI: *Resolution\n");
    ASSERT_TRUE(cups.Ipp(queue.c_str(), std::string("{\n  NAME \"add\"\n  OPERATION CUPS-Add-Modify-Printer\n") + kHead +
                                    "  GROUP printer-attributes-tag\n  ATTR uri device-uri vrout:" + out +
                                    "\n  ATTR boolean printer-is-accepting-jobs true\n  ATTR enum printer-state 3\n"
                                    "  FILE " + cups.folder + "/out/" + ppd + ".ppd\n  STATUS successful-ok\n}\n"))
        << cupstest::Read(cups.folder + "/ipp.out");
    ASSERT_TRUE(cups.Ipp(queue.c_str(), std::string("{\n  NAME \"default\"\n  OPERATION CUPS-Set-Default\n") + kHead +
                                    "  STATUS successful-ok\n}\n"));
  }
  std::string home, job;
};

TEST_F(EndToEnd, SubmittedJobComesOutOnThePdfFilePrinter) {
  if (!cupstest::Installed("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // No scheduler to ask: the spooler's printer is the PDF File printer, which writes into the
  // user's documents folder.
  std::vector<std::string> lines =
      Submit({"HOME=" + home, "CUPS_SERVER=127.0.0.1:1"}, "1");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("status 0 41 ", 0), 0u) << "the job's start: " << lines[1];
  std::string pdf = home + "/Documents/Sample Report.pdf";
  ASSERT_TRUE(Eventually([&] { return access(pdf.c_str(), F_OK) == 0; })) << pdf;
  std::string words = Words(pdf);
  for (const char* word : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(words.find(word), std::string::npos) << word;
}

// A job whose settings ask for PDF comes out where its PDF settings say, with their title.
TEST_F(EndToEnd, SubmittedPdfJobIsPublishedWhereItsSettingsSay) {
  if (!cupstest::Installed("pdftotext") || !cupstest::Installed("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  std::string pdf = home + "/out/ledger.pdf";
  ASSERT_EQ(mkdir((home + "/out").c_str(), 0700), 0);
  qcwriter::Writer w;
  qcwriter::PdfSettings(w, pdf, "Quarterly Ledger");
  w.Setup("Sample Report");
  ASSERT_TRUE(qcwriter::SamplePage(w, 1, 150).Save(job));
  std::vector<std::string> lines = Submit({"HOME=" + home, "CUPS_SERVER=127.0.0.1:1"}, "1");
  ASSERT_GE(lines.size(), 3u);
  ASSERT_TRUE(Eventually([&] { return access(pdf.c_str(), F_OK) == 0; })) << pdf;
  std::string words = Words(pdf);
  for (const char* word : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(words.find(word), std::string::npos) << word;
  std::string info = home + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  EXPECT_NE(cupstest::Read(info).find("Quarterly Ledger"), std::string::npos) << cupstest::Read(info);
  EXPECT_EQ(access((home + "/Documents/Sample Report.pdf").c_str(), F_OK), -1) << "not printed as well";
}

TEST_F(EndToEnd, SubmittedJobReachesASchedulersQueueWithItsCopies) {
  using namespace cupstest;
  if (!Installed("/usr/sbin/cupsd") || !Installed("ipptool") || !Installed("pdftotext"))
    GTEST_SKIP() << "cupsd, ipptool or pdftotext is not installed";
  Scheduler cups;
  ASSERT_TRUE(cups.Start()) << "the test's scheduler did not start";
  std::string out = cups.folder + "/out/job.pdf";
  AddDefaultQueue(cups, "vrout", "vrq", "Test Printer", "application/pdf", out);
  if (HasFatalFailure()) return;
  std::vector<std::string> lines = Submit({"HOME=" + home, "CUPS_SERVER=" + cups.Server()}, "2");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("status 0 41 ", 0), 0u) << "the job's start: " << lines[1];
  struct stat st;
  ASSERT_TRUE(cupstest::Eventually([&] { return stat((out + ".job").c_str(), &st) == 0 && st.st_size > 0; }))
      << Read(cups.folder + "/logs/error_log");
  std::string sent = Read(out + ".job");
  EXPECT_NE(sent.find("copies=2\n"), std::string::npos) << sent;
  std::string words = Words(out);
  for (const char* word : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(words.find(word), std::string::npos) << word;
}

// A job whose settings ask for PostScript, on the scheduler's PostScript queue (its PPD takes
// PostScript as it is): the document the queue's device keeps is the PostScript the server
// wrote, with its procedure set, title and page.
TEST_F(EndToEnd, SubmittedPostScriptJobReachesAPostScriptQueue) {
  using namespace cupstest;
  if (!Installed("/usr/sbin/cupsd") || !Installed("ipptool")) GTEST_SKIP() << "cupsd or ipptool is not installed";
  Scheduler cups;
  ASSERT_TRUE(cups.Start()) << "the test's scheduler did not start";
  std::string out = cups.folder + "/out/job.ps";
  AddDefaultQueue(cups, "vrps", "vrps", "Test PS", "application/postscript", out);
  if (HasFatalFailure()) return;
  qcwriter::Writer w;
  w.Record(0xAE, qcwriter::Bytes().zeros(264).u32(1).to(2579));
  w.Setup("PS Report");
  ASSERT_TRUE(qcwriter::SamplePage(w).Save(job));
  std::vector<std::string> lines = Submit({"HOME=" + home, "CUPS_SERVER=" + cups.Server()}, "1");
  ASSERT_GE(lines.size(), 3u);
  struct stat st;
  ASSERT_TRUE(cupstest::Eventually([&] { return stat((out + ".job").c_str(), &st) == 0 && st.st_size > 0; }))
      << Read(cups.folder + "/logs/error_log");
  std::string sent = Read(out);
  EXPECT_EQ(sent.rfind("%!PS-Adobe-3.0", 0), 0u) << sent.substr(0, 200);
  EXPECT_NE(sent.find("%%Title: (PS Report)"), std::string::npos);
  EXPECT_NE(sent.find("/vrdict 64 dict def"), std::string::npos) << "the procedure set";
  EXPECT_NE(sent.find("%%Page: 1 1"), std::string::npos);
  EXPECT_NE(sent.find("colorimage"), std::string::npos) << "the page's picture";
}

}  // namespace endtoend_test
