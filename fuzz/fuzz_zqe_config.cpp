// Fuzz target: the engine's configuration file. The input is the file; the engine starts
// on it and its tree is walked the way the alias manager walks it (nodes, children,
// values, the alias list), then the file is read again as an opened configuration file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

namespace {

std::string& File() {
  static std::string* file = [] {
    std::string dir = vrplat::VandrelHome() + "/fuzz_zqe_config";
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    return new std::string(dir + "/INPUT.CFG");
  }();
  return *file;
}

// Visits a node's values and its children, a few levels deep.
void Walk(hZqeCfg cfg, const std::string& path, int depth, int* budget) {
  std::vector<ZqeFieldDesc> descs(64);
  std::vector<BYTE> values(64 * 256);
  WORD count = 0;
  if (!path.empty() && ZqeCfgGetValues(cfg, path.c_str(), &count, descs.data(), values.data()) == ZQE_OK) {
    for (WORD i = 0; i < count && i < descs.size(); i++) {
      size_t end = size_t(descs[i].offset) + descs[i].length;
      if (end <= values.size() && descs[i].length) {
        volatile BYTE sink = values[end - 1];
        (void)sink;
      }
    }
  }
  if (depth >= 4 || ZqeCfgPosition(cfg, path.c_str()) != ZQE_OK) return;
  std::vector<std::string> children;
  char name[32];
  while ((*budget)-- > 0 && ZqeCfgNextChild(cfg, name) == ZQE_OK) children.emplace_back(name);
  for (const std::string& c : children) Walk(cfg, path.empty() ? c : path + "\\" + c, depth + 1, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = File();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  std::string dos = vrplat::DosPathOf(file);
  ZqeStartRecord start;
  std::memset(&start, 0, sizeof start);
  start.version = 451;
  std::strncpy(start.iniFile, dos.c_str(), sizeof start.iniFile - 1);
  if (ZqeInit(&start) == ZQE_OK) {
    int budget = 200;
    Walk(0, "", 0, &budget);
    hZqeCur list = 0;
    if (ZqeOpenDatabaseList(&list) == ZQE_OK) {
      ZqeDbDesc d;
      for (int i = 0; i < 100 && ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK; i++) {}
      ZqeCloseCursor(&list);
    }
    ZqeSysConfig sys;
    ZqeGetSysConfig(&sys);
    ZqeExit();
  }
  hZqeCfg cfg = 0;
  if (ZqeOpenConfigFile(dos.c_str(), ZQE_CFG_READ, &cfg) == ZQE_OK) {
    int budget = 200;
    Walk(cfg, "", 0, &budget);
    ZqeCloseConfigFile(&cfg, 0);
  }
  return 0;
}
