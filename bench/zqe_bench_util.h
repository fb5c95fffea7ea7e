// What the engine's benchmarks share: a clock in seconds, the report of a call that failed, a
// field descriptor for a table they make, their counts from the command line, the scratch folder
// of a run and the engine started on a folder.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

namespace benchzqe {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline bool Check(ZqeResult r, const char* what) {
  if (r != ZQE_OK) std::fprintf(stderr, "%s: engine code %u\n", what, unsigned(r));
  return r == ZQE_OK;
}

inline ZqeFieldDesc Fld(const char* name, WORD type, SHORT size = 0, SHORT dec = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.units1 = size;
  d.units2 = dec;
  return d;
}

// A whole number above zero from an argument, or -1.
inline long Count(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : -1;
}

// Removes a folder and what it holds; says so when something is left behind.
inline bool Remove(const std::string& path) {
  std::error_code e;
  std::filesystem::remove_all(path, e);
  if (!e) return true;
  std::fprintf(stderr, "%s is left behind (%s)\n", path.c_str(), e.message().c_str());
  return false;
}

// A scratch folder of its own under `parent`, named from `prefix`, removed with what it holds
// when it goes; `dir` is empty when none could be made.
struct Scratch {
  std::string dir;
  explicit Scratch(const char* prefix, const std::string& parent = "/tmp") {
    std::string name = parent + "/" + prefix + "XXXXXX";
    if (mkdtemp(name.data())) dir = name;
  }
  ~Scratch() {
    if (!dir.empty()) Remove(dir);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// The engine started on a folder, stopped at the end.
struct Engine {
  hZqeDb db = 0;
  bool open(const std::string& dir) {
    if (!Check(ZqeInit(nullptr), "start")) return false;
    return Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
                 "open database");
  }
  ~Engine() {
    if (db) ZqeCloseDatabase(&db);
    ZqeExit();
  }
};

}  // namespace benchzqe
