// The frame of the benchmarks that run a compiled Kelscript method over the database: a scratch
// folder with home, work and private folders (the program's current folder), a test desktop
// with the class library and a database session over them, and the method source compiled and
// mapped for the interpreter with a block of value cells for its arguments and result.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_compile.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace benchpeer {

using namespace kelexec;

class ScriptBench {
 public:
  explicit ScriptBench(const char* program) : program_(program) {}

  std::string scratch;  // the host folder
  std::string work;     // its work folder, as a DOS path
  vrtest::TestDesktop* desk = nullptr;
  VNMSession* session = nullptr;

  // Makes the folders and starts the desktop and the session; prints why and answers false when
  // it cannot.
  bool start() {
    scratch = "/tmp/" + program_ + "_" + std::to_string(getpid());
    mkdir(scratch.c_str(), 0700);
    for (const char* sub : {"/home", "/work", "/priv"}) mkdir((scratch + sub).c_str(), 0700);
    if (!getenv("VANDREL_HOME")) setenv("VANDREL_HOME", (scratch + "/home").c_str(), 1);
    setenv("VANDREL_HEADLESS", "1", 0);
    if (chdir(scratch.c_str()) != 0) return false;
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
    kelRTLInitialize(desk->window());
    work = vrplat::DosPathOf(scratch + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(scratch + "/priv"));
    if (VNMinit(&session, desk->window(), nullptr, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "%s: no database session\n", program_.c_str());
      session = nullptr;
      return false;
    }
    desk->setSession(session);
    AppGetInfo()->session = session;
    return true;
  }

  // Compiles the source and maps its code, its data with the constants and the value cells.
  bool compile(const char* source) {
    if (!compileBenchSource(parser_, doc_, source, program_.c_str())) return false;
    out_ = parser_.output();
    code_ = out_->code;
    data_.assign(out_->dataSize + 16, 0);
    cells_.assign(384, 0);
    codeBase_ = kelMapArea(code_.data(), std::uint32_t(code_.size()), false);
    dataBase_ = kelMapArea(data_.data(), std::uint32_t(data_.size()), true);
    cellBase_ = kelMapArea(cells_.data(), std::uint32_t(cells_.size()), true);
    initBenchConstants(*out_, code_, data_);
    return true;
  }

  // The value cell at a byte offset of the block, and its address for the interpreter.
  kelDatum* cell(std::uint32_t at) { return reinterpret_cast<kelDatum*>(cells_.data() + at); }
  std::uint32_t cellAddress(std::uint32_t at) const { return cellBase_ + at; }

  // The compiled method whose mangled name begins with the given name.
  kelCompiledMethod method(const std::string& name) const {
    std::uint32_t entry = 0;
    for (const auto& m : out_->methods)
      if (m.mangled.compare(0, name.size(), name) == 0) entry = m.entry;
    return kelCompiledMethod{kelExecuteMethod, codeBase_ + entry, dataBase_};
  }

  // Unmaps the module, ends the session, the class library and the desktop, and removes the
  // scratch folder. The caller clears the cells it filled first.
  void finish() {
    if (out_) {
      kelUnInitDatumList(code_.data() + out_->datumOffset, int(out_->datumCount), dataBase_);
      kelUnmapArea(cellBase_);
      kelUnmapArea(dataBase_);
      kelUnmapArea(codeBase_);
      out_ = nullptr;
    }
    if (!desk) return;
    kelFiniKelDatabase(desk->window());
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    AppGetInfo()->session = nullptr;
    while (kelRTLStartCount() > 0) kelRTLFinalize(desk->window());
    APfini(desk->window());
    delete desk;
    desk = nullptr;
    (void)system(("rm -rf '" + scratch + "'").c_str());
  }

 private:
  std::string program_;
  kelDLLComp writer_{false, 0, 0};
  kelParser parser_{&writer_};
  kelCompileDocument doc_;
  const kelModuleOutput* out_ = nullptr;
  std::vector<std::uint8_t> code_, data_, cells_;
  std::uint32_t codeBase_ = 0, dataBase_ = 0, cellBase_ = 0;
};

}  // namespace benchpeer
