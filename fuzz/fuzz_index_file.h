// The index fuzz targets' pass over the page editor: the input written to a file of its own,
// then, for each tag named, keys put in (enough to split pages) and taken out again.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf.h"

namespace fuzzindex {

inline const std::string& ScratchFile() {
  static const std::string path = [] {
    char t[] = "/tmp/fuzz_zqe_indexXXXXXX";
    int fd = mkstemp(t);
    if (fd < 0) std::abort();
    close(fd);
    static std::string kept = t;
    std::atexit([] { unlink(kept.c_str()); });
    return kept;
  }();
  return path;
}

inline void EditPages(const std::uint8_t* data, size_t size, bool mdx, const std::vector<std::string>& tags) {
  const std::string& path = ScratchFile();
  int fd = open(path.c_str(), O_RDWR | O_TRUNC);
  if (fd < 0) std::abort();
  bool written = write(fd, data, size) == ssize_t(size);
  close(fd);
  if (!written) return;
  zqe::dbf::IndexEditor ed;
  if (ed.Open(path, mdx) != ZQE_OK) return;
  for (const std::string& tag : tags)
    for (int pass = 0; pass < 2; pass++)
      for (DWORD n = 1; n <= 40; n++) {
        zqe::dbf::KeyValue k;
        k.text = std::string(size_t(n % 7), 'k');
        k.number = double(n % 5);
        bool removed = false;
        if (pass == 0 ? ed.Insert(tag, k, n) != ZQE_OK : ed.Remove(tag, k, n, &removed) != ZQE_OK) break;
      }
}

}  // namespace fuzzindex
