// A CUPS scheduler of a test's own: cupsd on a free port of the loopback, its files in a
// scratch folder, with a backend "vrout" that keeps each document it is sent (and the job's
// copies and options beside it) in the file its device URI names; queues are added and asked
// about with ipptool. For the printing tests of any program (header only; links vrpgserver for
// its free port).
#pragma once
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include "testsupport/child.h"
#include "testsupport/pgserver.h"


namespace cupstest {

inline bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

inline bool Listening(int port) {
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
inline bool Eventually(F condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

inline std::string Read(const std::string& path) {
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
    pid = testsupport::StartChild({cupsd, "-f", "-c", conf, "-s", files});
    if (pid <= 0) {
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
      testsupport::StopChild(pid);
    }
    if (!folder.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
  }
};

inline const char* const kHead =
    "  GROUP operation-attributes-tag\n"
    "  ATTR charset attributes-charset utf-8\n"
    "  ATTR naturalLanguage attributes-natural-language en\n"
    "  ATTR uri printer-uri $uri\n"
    "  ATTR name requesting-user-name root\n";

}  // namespace cupstest
