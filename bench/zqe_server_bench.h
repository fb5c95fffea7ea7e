// What the benchmarks of server tables share: the engine started with the server database of
// the private test server (testsupport/pgserver.h) open, its login the test server's own.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/pgserver.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace benchzqe {

// The server database's parameters: descriptors and 128-byte value slots, as the engine
// gives them out.
struct ServerParams {
  std::vector<ZqeFieldDesc> descs;
  std::vector<BYTE> values;
  void Add(const char* name, const std::string& value) {
    ZqeFieldDesc d = Fld(name, ZQE_FLD_ALPHA, 127);
    d.offset = WORD(descs.size() * 128);
    d.length = 128;
    descs.push_back(d);
    values.resize(descs.size() * 128, 0);
    std::memcpy(values.data() + d.offset, value.data(), std::min<size_t>(value.size(), 127));
  }
};

// Starts the engine and opens the server database at the socket folder and port. False when
// it cannot be.
inline bool OpenServerDatabase(const std::string& socketDir, int port, hZqeDb* db) {
  const pgtest::Server login;  // not started: its user and password only
  ServerParams p;
  p.Add("SERVER NAME", socketDir);
  p.Add("PORT", std::to_string(port));
  p.Add("DATABASE NAME", "vrtest");
  p.Add("USER NAME", login.user);
  return Check(ZqeInit(nullptr), "start") &&
         Check(ZqeOpenDatabase("SRV", "PGSQL", 0, 0, login.password, WORD(p.descs.size()), p.descs.data(),
                               p.values.data(), db),
               "open database");
}

}  // namespace benchzqe
