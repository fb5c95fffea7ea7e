// What the queue-code tests share: a folder of their own, a job run from the spool folder on
// the "PDF File" printer, and the records of a text block.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "printhost/app.h"
#include "printhost/queuecode.h"
#include "printhost/server.h"
#include "qcwriter.h"
#include "spooljobs.h"
#include "win32/winspool.h"

namespace queuecode_test {

using namespace printhost;
using qcwriter::Bytes;
using qcwriter::Writer;

// A folder of its own for a test's files, removed at the end.
struct Folder {
  Folder() {
    char name[] = "/tmp/phqcXXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~Folder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

inline bool Exists(const std::string& unixPath) { return access(unixPath.c_str(), F_OK) == 0; }

inline JobRecord PrintRecord(const std::string& path, uint32_t copies = 1, const char* client = "NW9") {
  JobRecord r = spooljobs::JobOf(path, copies, client);
  r.jobId = 7;
  return r;
}

class QueueCode : public ::testing::Test {
 protected:
  void SetUp() override {
    spooljobs::OwnPrinters();
    spooljobs::AddPrinter("PDF File", "VRPDF", 300, true);
    vrplat::spool::SetDocumentsFolder(out.path.c_str());
  }
  void TearDown() override { vrplat::spool::RemoveTestPrinters(); }
  // Runs `w` as a job from the spool folder; the processor is kept for the checks.
  void RunJob(const Writer& w, uint32_t copies = 1, const char* client = "NW9") {
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    processor = std::make_unique<CQueueCodeProcessor>(spool.path);
    processor->outputName = out.path + "/job.pdf";
    record = PrintRecord(file, copies, client);
    if (beforeRun) beforeRun(*processor);
    processor->Run(record);
  }
  std::function<void(CQueueCodeProcessor&)> beforeRun;
  JobRecord record{};
  Folder spool, out;
  std::string file;
  std::unique_ptr<CQueueCodeProcessor> processor;
};

// Whether poppler's pdftoppm and pdftotext are there to read the PDFs back.
inline bool HasPoppler() {
  return std::system("command -v pdftoppm > /dev/null 2>&1") == 0 &&
         std::system("command -v pdftotext > /dev/null 2>&1") == 0;
}

// A block's header record: justification, edges and the word-space percentages; a narrow text.
inline Bytes Header(uint8_t justification, int left, int right, int growth = 150, int shrink = 50) {
  return Bytes().u8(justification).u16(uint32_t(left)).zeros(2).u16(uint32_t(right)).zeros(2).u16(uint32_t(growth)).u16(uint32_t(shrink));
}
inline Bytes Text(const std::string& t) { return Bytes().u8(3).text(t, false); }
}  // namespace queuecode_test
