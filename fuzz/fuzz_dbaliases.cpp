// Fuzz target: the project-alias file of the database services. The input is the file; it
// is loaded into a session's project aliases through the engine's configuration-file
// operations, saved again to a second file, and that file is loaded once more.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "coresvc/dbconfig.h"
#include "coresvc/dbsvc.h"
#include "vrplat/hostpath.h"

namespace {

struct Setup {
  std::string input, output;
  VNMSession* session = nullptr;
};

Setup& S() {
  static Setup* setup = [] {
    Setup* s = new Setup;
    std::string home = vrplat::VandrelHome();
    std::string dir = home + "/fuzz_dbaliases";
    mkdir(home.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/work").c_str(), 0755);
    mkdir((dir + "/priv").c_str(), 0755);
    s->input = vrplat::DosPathOf(dir + "/INPUT.CFG");
    s->output = vrplat::DosPathOf(dir + "/OUTPUT.CFG");
    std::string work = vrplat::DosPathOf(dir + "/work"), priv = vrplat::DosPathOf(dir + "/priv");
    if (VNMinit(&s->session, nullptr, nullptr, work.c_str(), priv.c_str()) != 0) s->session = nullptr;
    return s;
  }();
  return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = S();
  if (!s.session) return 0;
  std::string host;
  if (!vrplat::HostPathOf(s.input.c_str(), host)) return 0;
  if (FILE* f = std::fopen(host.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  VNMloadSessionAliases(s.session, s.input.c_str());
  for (VNMAlias* a = s.session->aliases; a; a = a->next)
    if (a->flags & VNMA_PROJECT_FILE) {
      char full[300];
      char name[300];
      std::snprintf(name, sizeof name, ":%s:x.db", a->desc.name);
      VNMfullPathname(s.session, name, full);
    }
  if (VNMsaveSessionAliases(s.session, s.output.c_str()) == 0) VNMloadSessionAliases(s.session, s.output.c_str());
  return 0;
}
