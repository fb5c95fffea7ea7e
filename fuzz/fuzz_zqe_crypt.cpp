// Fuzz target: a protected table's encrypted file changed from outside. A small valid
// encrypted table (made once by the engine, holding two records) is copied for each input and
// patched with it; then the engine opens it with its password and reads every record. The
// header with its key slots and the sealed pages are what the input reaches.
//
// Input: a 16-bit little-endian offset into the file's first 12 KiB, then the bytes written
// there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cryptvfs.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_fields.h"

namespace {

using zqetest::Fld;

struct CryptSetup {
  std::string dir, work;
  std::vector<char> image;  // the valid encrypted table file
  hZqeDb db = 0;
};

std::vector<char> FileImage(const std::string& path) {
  std::vector<char> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

CryptSetup& Made() {
  static CryptSetup* s = [] {
    auto* s = new CryptSetup;
    ZqeTestSetLeastHashWork(1);  // a derivation per input stays quick
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    s->dir = vrplat::VandrelHome() + "/fuzz_zqe_crypt";
    mkdir(s->dir.c_str(), 0755);
    s->work = s->dir + "/WORK.DB";
    if (ZqeInit(nullptr) != ZQE_OK) return s;
    std::string dos = vrplat::DosPathOf(s->dir);
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s->db) != ZQE_OK) return s;
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20)};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "TEMPLATE.DB");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Fuzz1");
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    std::string path = s->dir + "/TEMPLATE.DB";
    unlink(path.c_str());
    if (ZqeCreateTable(s->db, 1, &b) != ZQE_OK || ZqeAddPassword("Fuzz1") != ZQE_OK) return s;
    hZqeCur c = 0;
    if (ZqeOpenTable(s->db, "TEMPLATE", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return s;
    ZqeCursorProps props;
    ZqeGetCursorProps(c, &props);
    std::vector<BYTE> rec(props.recBufSize);
    for (LONG id : {1, 2}) {
      ZqeInitRecord(c, rec.data());
      ZqePutField(c, 1, rec.data(), &id);
      ZqePutField(c, 2, rec.data(), id == 1 ? "first" : "second");
      ZqeInsertRecord(c, 0, rec.data());
    }
    ZqeCloseCursor(&c);
    // Every page in the file itself: the log folded in.
    ZqeExit();
    ZqeInit(nullptr);
    ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s->db);
    ZqeAddPassword("Fuzz1");
    s->image = FileImage(path);
    return s;
  }();
  return *s;
}

void ReadAll(hZqeDb db) {
  hZqeCur c = 0;
  if (ZqeOpenTable(db, "WORK", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return;
  ZqeCursorProps props;
  if (ZqeGetCursorProps(c, &props) == ZQE_OK && props.recBufSize > 0 && props.recBufSize < 65536) {
    std::vector<BYTE> rec(props.recBufSize);
    char text[64];
    for (int n = 0; n < 10 && ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK; n++) {
      WORD blank = 0;
      ZqeGetField(c, 2, rec.data(), text, &blank);
    }
  }
  ZqeCloseCursor(&c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CryptSetup& s = Made();
  if (s.image.empty() || !s.db || size < 2) return 0;
  for (const char* side : {"", "-wal", "-shm", "-journal"}) unlink((s.work + side).c_str());
  std::vector<char> bytes = s.image;
  size_t at = (size_t(data[0]) | size_t(data[1]) << 8) % 12288;
  for (size_t i = 2; i < size && at < bytes.size(); i++) bytes[at++] = char(data[i]);
  if (FILE* f = std::fopen(s.work.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  zqe::ForgetFileKey(s.work);  // as a new process finds it
  ReadAll(s.db);
  return 0;
}
