// Loads a generated text of 25 MB (or the megabytes given) into an editor instance, replaces
// every "word" with "term" through the search commands in replace-all mode and counts the
// matches of a pattern across the text; GNU sed does the same replacement and grep the same
// search on the same text in a file. The text is written once into a scratch folder; each
// side of each comparison then runs in processes of its own, alternating (peer_run.h), a
// process loading the file before its timed part and printing the wall-clock seconds of that
// part alone, and the ratios (engine / peer) are taken by round. The load itself is timed once
// in this process. A store holds at most 1000 blocks of at most 32767 bytes: the instance takes
// the largest block size, and a text beyond what the blocks hold is reported as out of memory.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editcore/editcore.h"
#include "peer_run.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

uint32_t fold(uint32_t c) {
  c &= 0xFF;
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
uint32_t upper(uint32_t c) {
  c &= 0xFF;
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}
uint32_t isLower(uint32_t c) { return (c & 0xFF) >= 'a' && (c & 0xFF) <= 'z'; }
uint32_t isWord(uint32_t c) {
  c &= 0xFF;
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
uint32_t isBlank(uint32_t c) { return (c & 0xFF) == ' '; }
void* hostAlloc(uint32_t n) { return malloc(n ? n : 1); }
void hostMove(void* d, const void* s, uint32_t n) { memmove(d, s, n); }

struct Source {
  const std::string* text;
  size_t at = 0;
  static int16_t read(uintptr_t w, uint8_t* buf, uint16_t size) {
    Source* s = reinterpret_cast<Source*>(w);
    size_t k = s->text->size() - s->at;
    if (k > size) k = size;
    memcpy(buf, s->text->data() + s->at, k);
    s->at += k;
    return int16_t(k);
  }
};

struct Stream {
  std::vector<uint8_t> b;
  Stream& op(uint8_t n) {
    b.push_back(n);
    b.push_back(0);
    return *this;
  }
  Stream& u16(uint16_t v) {
    b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    return *this;
  }
  Stream& u32(uint32_t v) {
    b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    return *this;
  }
  template <class T>
  Stream& ptr(T p) {
    b.insert(b.end(), reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof p);
    return *this;
  }
  uint8_t* end() {
    op(33);
    return b.data();
  }
};

// An editor instance with a text loaded.
struct Engine {
  EkInterface* iface = nullptr;
  std::vector<uint8_t> viewMem;
  EkView* v = nullptr;
  bool created = false;
  ~Engine() {
    if (created) iface->destroy(v->state);
    free(iface);
  }
  // Answers 0 when the text is loaded, 1 when the instance did not start, 2 when the text does
  // not fit the store's blocks.
  int load(const std::string& text, double* seconds) {
    iface = ek_init(EK_VERSION, hostAlloc, free, hostMove, fold, upper, isLower, isWord, isBlank, 1);
    viewMem.assign(sizeof(EkView) + 40 * sizeof(EkRepaint), 0);
    v = reinterpret_cast<EkView*>(viewMem.data());
    v->height = 40;
    v->width = 100;
    v->paintTop = 1;
    if (!iface || !iface->create(iface, v, 32767)) return 1;
    created = true;
    const double t = Now();
    Source src{&text};
    Stream load;
    load.op(4).ptr(&Source::read).ptr(&src);
    const uint16_t loaded = iface->execute(v, load.end());
    if (seconds) *seconds = Now() - t;
    if (loaded & 0x04) return 2;
    // The replacements are not kept for undo: the history of a million edits is not the work
    // sed does. (A load resets the instance, its undo history with it.)
    Stream off;
    off.op(83).u32(0);
    iface->execute(v, off.end());
    return 0;
  }
  // Every "word" replaced with "term"; answers the replacements.
  long replaceAll() {
    void* h = nullptr;
    uint8_t found = 0;
    Stream begin;
    begin.op(9).u16(0x01 | 0x04 | 0x08 | 0x40).ptr("word").ptr(&h).ptr(&found);
    iface->execute(v, begin.end());
    long replaced = 0;
    Stream step;
    step.op(51).ptr(&h).ptr("term").op(10).ptr(&h).ptr(&found);
    uint8_t* stepStream = step.end();
    while (found) {
      iface->execute(v, stepStream);
      ++replaced;
    }
    Stream endSearch;
    endSearch.op(62).ptr(&h);
    iface->execute(v, endSearch.end());
    return replaced;
  }
  // The matches of the pattern across the text, counted.
  long countPattern() {
    void* h = nullptr;
    uint8_t found = 0;
    Stream pattern;
    pattern.op(9).u16(0x01 | 0x04 | 0x08 | 0x20 | 0x40).ptr("w[aeiou]rd[0-9]+").ptr(&h).ptr(&found);
    iface->execute(v, pattern.end());
    long matches = 0;
    Stream next;
    next.op(10).ptr(&h).ptr(&found);
    uint8_t* nextStream = next.end();
    while (found) {
      ++matches;
      iface->execute(v, nextStream);
    }
    Stream endSearch;
    endSearch.op(62).ptr(&h);
    iface->execute(v, endSearch.end());
    return matches;
  }
};

bool ReadFile(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[1 << 16];
  size_t n;
  text->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The engine's part in a process of its own: the file loaded, then the replace-all or the
// pattern search timed; prints the seconds and the count.
int RunEngine(bool replace, const std::string& path) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "editcore_bench: %s does not read\n", path.c_str());
    return 1;
  }
  Engine e;
  const int rc = e.load(text, nullptr);
  if (rc != 0) {
    std::fprintf(stderr, "editcore_bench: %s\n", rc == 2 ? "the text does not fit the store" : "no instance");
    return 1;
  }
  const double t = Now();
  const long count = replace ? e.replaceAll() : e.countPattern();
  std::printf("%.6f %ld\n", Now() - t, count);
  return 0;
}

// A peer's part in a process of its own: sed or grep over the file, writing to `path`.out (grep
// stops at its first match when its output is /dev/null); prints its wall-clock seconds.
int RunPeer(bool sed, const std::string& path) {
  const std::string out = path + ".out";
  std::vector<std::string> command = sed ? std::vector<std::string>{"sed", "-e", "s/word/term/g", path}
                                         : std::vector<std::string>{"grep", "-o", "-E", "w[aeiou]rd[0-9]+", path};
  std::vector<char*> args;
  for (std::string& a : command) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const double t = Now();
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "editcore_bench: %s failed\n", args[0]);
    return 1;
  }
  std::printf("%.6f\n", Now() - t);
  return 0;
}

// Runs one process of ours and answers the count it printed after its seconds, or -1.
long CountOf(const std::string& self, const char* part, const std::string& path) {
  const std::string line = "'" + self + "' --run " + part + " '" + path + "'";
  FILE* f = popen(line.c_str(), "r");
  if (!f) return -1;
  double seconds = 0;
  long count = -1;
  if (std::fscanf(f, "%lf %ld", &seconds, &count) != 2) count = -1;
  return pclose(f) == 0 ? count : -1;
}

// The occurrences of `what` in a file, or -1 when it does not read.
long Occurrences(const std::string& path, const std::string& what) {
  std::string text;
  if (!ReadFile(path, &text)) return -1;
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

bool ParseCount(const char* arg, long low, long high, long* value) {
  char* end = nullptr;
  const long n = std::strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

}  // namespace

// editcore_bench [megabytes [rounds]]: every comparison by the alternating-process method.
// editcore_bench --run replace|search|sed|grep <file>: one measurement in this process.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc == 4) {
      const std::string part = argv[2], path = argv[3];
      if (part == "replace" || part == "search") return RunEngine(part == "replace", path);
      if (part == "sed" || part == "grep") return RunPeer(part == "sed", path);
    }
    std::fprintf(stderr, "editcore_bench: --run takes replace, search, sed or grep, and a file\n");
    return 2;
  }
  long megabytes = 25, rounds = 7;
  if (argc > 3 || (argc > 1 && !ParseCount(argv[1], 1, 4096, &megabytes)) ||
      (argc > 2 && !ParseCount(argv[2], 1, 1000, &rounds))) {
    std::fprintf(stderr, "editcore_bench: usage: editcore_bench [megabytes [rounds]] (1 to 4096 MB, 1 to 1000 "
                         "rounds)\n");
    return 2;
  }
  // Lines of words; one in five is "word", some words match the pattern.
  static const char* words[] = {"alpha", "word",  "beta",    "gamma", "ward12",
                                "delta", "wordy", "epsilon", "zeta",  "werd7"};
  std::string text;
  text.reserve(size_t(megabytes) << 20);
  unsigned seed = 1;
  while (text.size() < (size_t(megabytes) << 20)) {
    int n = 6 + int(seed % 7);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += words[(seed >> 16) % 10];
      text += k + 1 < n ? ' ' : '\n';
    }
  }
  char tmpl[] = "/tmp/ekbenchXXXXXX";
  if (!mkdtemp(tmpl)) {
    std::fprintf(stderr, "editcore_bench: no scratch folder\n");
    return 1;
  }
  const std::string dir = tmpl, path = dir + "/text.txt", out = path + ".out";
  struct Cleanup {
    std::string dir, path, out;
    ~Cleanup() {
      unlink(out.c_str());
      unlink(path.c_str());
      if (rmdir(dir.c_str()) != 0) std::fprintf(stderr, "editcore_bench: %s is left behind\n", dir.c_str());
    }
  } cleanup{dir, path, out};
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!f || std::fclose(f) != 0 || !written) {
      std::fprintf(stderr, "editcore_bench: %s is not written\n", path.c_str());
      return 1;
    }
  }
  // The load, timed once here: it has no peer.
  double loadTime = 0;
  unsigned lines = 0;
  {
    Engine e;
    const int rc = e.load(text, &loadTime);
    if (rc == 2) {
      std::printf("text: %ld MB does not fit the store's 1000 blocks (out of memory)\n", megabytes);
      return 1;
    }
    if (rc != 0) {
      std::fprintf(stderr, "editcore_bench: no instance\n");
      return 1;
    }
    lines = e.v->state->lineCount;
  }
  std::printf("text: %ld MB, %u lines; load %.2f s\n", megabytes, lines, loadTime);
  std::fflush(stdout);
  // One process of each side first: the counts, and the peers' outputs checked against them.
  const std::string self = benchpeer::selfPath();
  const long replaced = CountOf(self, "replace", path), matches = CountOf(self, "search", path);
  long sedReplaced = -1, grepMatches = -1;
  if (benchpeer::runTimed({self, "--run", "sed", path}) >= 0) sedReplaced = Occurrences(out, "term");
  if (benchpeer::runTimed({self, "--run", "grep", path}) >= 0) grepMatches = Occurrences(out, "\n");
  if (replaced < 0 || matches < 0 || sedReplaced != replaced || grepMatches != matches) {
    std::fprintf(stderr, "editcore_bench: the counts differ: %ld replacements against sed's %ld, %ld matches against "
                         "grep's %ld\n",
                 replaced, sedReplaced, matches, grepMatches);
    return 1;
  }
  const benchpeer::Alternation r =
      benchpeer::alternate({{self, "--run", "replace", path}, {self, "--run", "sed", path}}, int(rounds));
  std::printf("replace-all: %ld replacements, %ld alternating rounds (wall-clock seconds of the replacing)\n", replaced,
              rounds);
  benchpeer::printAlternation(r, {"engine", "GNU sed"});
  std::fflush(stdout);
  const benchpeer::Alternation s =
      benchpeer::alternate({{self, "--run", "search", path}, {self, "--run", "grep", path}}, int(rounds));
  std::printf("pattern search: %ld matches, %ld alternating rounds (wall-clock seconds of the search)\n", matches,
              rounds);
  benchpeer::printAlternation(s, {"engine", "GNU grep -o"});
  return 0;
}
