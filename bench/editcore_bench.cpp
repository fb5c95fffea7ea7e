// Loads a generated text of 25 MB (or the megabytes given) into an editor instance, replaces
// every "word" with "term" through the search commands in replace-all mode and counts the
// matches of a pattern across the text; GNU sed does the same replacement and grep the same
// search on the same text in a file, and the ratios (engine / peer) are printed. A store holds
// at most 1000 blocks of at most 32767 bytes: the instance takes the largest block size, and a
// text beyond what the blocks hold is reported as out of memory.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editcore/editcore.h"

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

// Runs a shell command line; answers its wall-clock seconds, negative when it failed.
double Peer(const std::string& line) {
  const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
  double t = Now();
  pid_t pid;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return Now() - t;
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = argc > 1 ? std::atol(argv[1]) : 25;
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
  char path[] = "/tmp/ekbenchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  if (write(fd, text.data(), text.size()) != ssize_t(text.size())) return 1;
  close(fd);

  EkInterface* iface = ek_init(EK_VERSION, hostAlloc, free, hostMove, fold, upper, isLower, isWord, isBlank, 1);
  std::vector<uint8_t> viewMem(sizeof(EkView) + 40 * sizeof(EkRepaint), 0);
  EkView* v = reinterpret_cast<EkView*>(viewMem.data());
  v->height = 40;
  v->width = 100;
  v->paintTop = 1;
  if (!iface || !iface->create(iface, v, 32767)) return 1;
  double t = Now();
  Source src{&text};
  Stream load;
  load.op(4).ptr(&Source::read).ptr(&src);
  uint16_t loaded = iface->execute(v, load.end());
  double loadTime = Now() - t;
  if (loaded & 0x04) {
    std::printf("text: %ld MB does not fit the store's 1000 blocks (out of memory)\n", megabytes);
    iface->destroy(v->state);
    free(iface);
    unlink(path);
    return 1;
  }
  // The replacements are not kept for undo: the history of a million edits is not the work sed
  // does. (A load resets the instance, its undo history with it.)
  Stream off;
  off.op(83).u32(0);
  iface->execute(v, off.end());

  t = Now();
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
  double replaceTime = Now() - t;

  t = Now();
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
  iface->execute(v, endSearch.end());
  double searchTime = Now() - t;

  // The peers write to a file: grep stops at its first match when its output is /dev/null.
  std::string out = std::string(path) + ".out";
  double sedTime = Peer(std::string("sed -e 's/word/term/g' ") + path + " > " + out);
  double grepTime = Peer(std::string("grep -o -E 'w[aeiou]rd[0-9]+' ") + path + " > " + out);
  unlink(out.c_str());
  std::printf("text: %ld MB, %u lines; load %.2f s\n", megabytes, v->state->lineCount, loadTime);
  std::printf("replace-all: %ld replacements, engine %.2f s, sed %.2f s, ratio %.2f\n", replaced, replaceTime, sedTime,
              sedTime > 0 ? replaceTime / sedTime : 0.0);
  std::printf("pattern search: %ld matches, engine %.2f s, grep %.2f s, ratio %.2f\n", matches, searchTime, grepTime,
              grepTime > 0 ? searchTime / grepTime : 0.0);
  iface->destroy(v->state);
  free(iface);
  unlink(path);
  return 0;
}
