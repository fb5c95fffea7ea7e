// A private PostgreSQL server for the tests of the server driver: a cluster made with
// initdb in a fresh temporary folder, the server listening on its Unix socket there and on
// loopback at a free port, run as an unprivileged user when the tests run as root. The
// server runs under a small shell that stops it when the test program's end of a pipe
// closes, so it goes away with the program however the program ends.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child.h"

namespace pgtest {

// The folder of the newest installed server programs ("" when none is installed).
inline std::string ServerBinDir() {
  std::string best;
  int bestVersion = -1;
  if (DIR* d = opendir("/usr/lib/postgresql")) {
    while (dirent* e = readdir(d)) {
      int v = std::atoi(e->d_name);
      std::string bin = std::string("/usr/lib/postgresql/") + e->d_name + "/bin";
      if (v > bestVersion && access((bin + "/initdb").c_str(), X_OK) == 0) {
        bestVersion = v;
        best = bin;
      }
    }
    closedir(d);
  }
  return best;
}

inline int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Runs argv (as `user` when not empty) and waits; its output goes to `log`.
inline int RunAs(const std::string& user, const std::vector<std::string>& argv, const std::string& log) {
  std::vector<std::string> full;
  if (!user.empty()) full = {"/usr/sbin/runuser", "-u", user, "--"};
  full.insert(full.end(), argv.begin(), argv.end());
  testsupport::ChildSetup setup;
  setup.file = log;
  const int answer = testsupport::WaitChild(testsupport::StartChild(full, {}, setup));
  return answer >= 128 ? -1 : answer;  // a signal that ended it is no exit code
}

class Server {
 public:
  std::string dir, socketDir, error;
  int port = 0;
  const char* user = "vr_owner";
  const char* password = "s3cret pass";

  // Starts the server; false with `error` set when it cannot.
  bool Start() {
    std::string bin = ServerBinDir();
    if (bin.empty()) return Fail("no PostgreSQL server is installed (tools/install-deps.sh installs it)");
    char tmpl[] = "/tmp/zqepgXXXXXX";
    if (!mkdtemp(tmpl)) return Fail("no temporary folder");
    dir = tmpl;
    socketDir = dir;
    std::string runUser;
    if (geteuid() == 0) {
      // The server refuses to run as root: the folder goes to an unprivileged user.
      passwd* pw = getpwnam("nobody");
      if (!pw) return Fail("no unprivileged user 'nobody' to run the server as");
      runUser = "nobody";
      if (chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return Fail("cannot give the folder to nobody");
    }
    std::string pwfile = dir + "/pw";
    if (FILE* f = std::fopen(pwfile.c_str(), "w")) {
      std::fprintf(f, "%s\n", password);
      std::fclose(f);
    }
    if (!runUser.empty()) {
      passwd* pw = getpwnam(runUser.c_str());
      if (chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) return Fail("cannot give the password file away");
    }
    log = dir + "/server.log";
    if (RunAs(runUser,
              {bin + "/initdb", "-D", dir + "/data", "-U", user, "--pwfile=" + pwfile, "--auth=scram-sha-256",
               "--no-sync", "-E", "UTF8", "--locale=C"},
              dir + "/initdb.log") != 0)
      return Fail("initdb failed: " + Read(dir + "/initdb.log"));
    unlink(pwfile.c_str());
    port = FreePort();
    if (pipe2(keep, O_CLOEXEC) != 0) return Fail("no pipe");
    {
      std::string script =
          "\"$1/postgres\" -D \"$2/data\" -k \"$2\" -p \"$3\" -c listen_addresses=127.0.0.1 -c fsync=off "
          "-c full_page_writes=off -c synchronous_commit=off & pid=$!; read line; kill -INT $pid; wait $pid; rm -rf \"$2\"";
      std::vector<std::string> full;
      if (!runUser.empty()) full = {"/usr/sbin/runuser", "-u", runUser, "--"};
      for (const char* a : {"/bin/sh", "-c"}) full.push_back(a);
      full.push_back(script);
      for (const std::string& a : {std::string("sh"), bin, dir, std::to_string(port)}) full.push_back(a);
      // The shell reads its standard input, the pipe kept here: its end stops the server.
      testsupport::ChildSetup setup;
      setup.file = log;
      setup.input = keep[0];
      serverPid = testsupport::StartChild(full, {}, setup);
    }
    close(keep[0]);
    keep[0] = -1;
    // Ready when the server answers on its socket.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string conninfo = "host=" + socketDir + " port=" + std::to_string(port) + " dbname=postgres";
    while (PQping(conninfo.c_str()) != PQPING_OK) {
      int answer = 0;
      if (testsupport::ChildEnded(serverPid, &answer)) {
        serverPid = -1;
        return Fail("the server stopped at its start: " + Read(log));
      }
      if (std::chrono::steady_clock::now() > until) return Fail("the server did not start: " + Read(log));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Psql("postgres", "CREATE DATABASE vrtest", nullptr);
  }

  // Stops the server and removes its folder.
  void Stop() {
    if (keep[1] >= 0) {
      close(keep[1]);
      keep[1] = -1;
    }
    if (serverPid > 0) {
      testsupport::WaitChild(serverPid);
      serverPid = -1;
    }
    if (!dir.empty()) {
      std::string cmd = "rm -rf '" + dir + "'";
      (void)system(cmd.c_str());
      dir.clear();
    }
  }

  // Runs SQL with psql on the test database; its output (unaligned, tuples only) in `out`.
  bool Psql(const std::string& db, const std::string& sql, std::string* out) {
    std::string outFile = dir + "/psql.out";
    unlink(outFile.c_str());
    setenv("PGPASSWORD", password, 1);
    setenv("PGOPTIONS", "-c client_min_messages=warning", 1);  // notices are not output
    int rc = RunAs("", {"/usr/bin/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", socketDir, "-p",
                        std::to_string(port), "-U", user, "-d", db, "-c", sql},
                   outFile);
    unsetenv("PGPASSWORD");
    unsetenv("PGOPTIONS");
    std::string text = Read(outFile);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (out) *out = text;
    if (rc != 0) return Fail("psql failed: " + text);
    return true;
  }
  std::string Query(const std::string& sql) {
    std::string out;
    if (!Psql("vrtest", sql, &out)) return "(failed) " + out;
    return out;
  }

  ~Server() { Stop(); }

 private:
  int keep[2] = {-1, -1};
  pid_t serverPid = -1;
  std::string log;

  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  static std::string Read(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  }
};

}  // namespace pgtest
