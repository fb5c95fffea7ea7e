// The first bytes of a table file, read without giving up the locks of this process's
// connections on it. The locks SQLite holds on a file are the process's (fcntl record
// locks), and closing any descriptor of the file gives every one of them up; a head read
// by open, read and close while a query connection holds the file attached, or a cursor's
// connection holds it open, would leave other processes free to take the file's log from
// under a write (a closing connection that finds the file unlocked checkpoints the log
// and removes it). SQLite's own file layer keeps a descriptor that is closed while the
// file is locked open until the locks go, so the head is read through it.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core.h"

namespace zqe {

size_t ReadFileHead(const std::string& path, void* buf, size_t n) {
  sqlite3* db = nullptr;
  size_t got = 0;
  // The plain file layer of the system (not the encrypting one, which reads pages).
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, "unix") == SQLITE_OK) {
    sqlite3_file* f = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) == SQLITE_OK && f && f->pMethods &&
        f->pMethods->xFileSize(f, &size) == SQLITE_OK && size > 0) {
      size_t want = std::min(n, size_t(size));
      if (f->pMethods->xRead(f, buf, int(want), 0) == SQLITE_OK) got = want;
    }
  }
  sqlite3_close_v2(db);
  return got;
}

}  // namespace zqe
