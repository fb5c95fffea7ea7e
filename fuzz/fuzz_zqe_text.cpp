// Fuzz target: a text file read through the engine's text driver. The first byte chooses the
// form (bit 0: fixed-length, else delimited), the second and third the delimiter and the
// separator; the rest is the file. It is read into a table of a text, a number, a date, a
// logical and a time field (a table made once and emptied for each input) through the field
// map of the text's fields, then its records are written out to text again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_fields.h"

namespace {

using zqetest::Fld;

struct Setup {
  std::string dir;
  hZqeDb db = 0;
  std::vector<ZqeFieldDesc> fields;
  bool ok = false;
};

Setup& Get() {
  static Setup* s = [] {
    auto* s = new Setup;
    mkdir(vrplat::VandrelHome().c_str(), 0755);
    s->dir = vrplat::VandrelHome() + "/fuzz_zqe_text";
    mkdir(s->dir.c_str(), 0755);
    if (ZqeInit(nullptr) != ZQE_OK) return s;
    std::string dos = vrplat::DosPathOf(s->dir);
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &s->db) != ZQE_OK) return s;
    s->fields = {Fld("Name", ZQE_FLD_ALPHA, 0, 12), Fld("Qty", ZQE_FLD_NUMBER), Fld("Day", ZQE_FLD_DATE),
                 Fld("Ok", ZQE_FLD_LOGICAL), Fld("At", ZQE_FLD_TIME)};
    // The destination is made once and emptied for each input.
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "DEST.DB");
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(s->fields.size());
    b.fields = s->fields.data();
    s->ok = ZqeCreateTable(s->db, 1, &b) == ZQE_OK;
    return s;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = Get();
  if (!s.ok || size < 3) return 0;
  const bool fixed = data[0] & 1;
  const char delimiter = char(data[1]), separator = char(data[2] ? data[2] : ',');
  std::string textPath = s.dir + "/IN.TXT";
  if (FILE* f = std::fopen(textPath.c_str(), "wb")) {
    std::fwrite(data + 3, 1, size - 3, f);
    std::fclose(f);
  }
  if (ZqeEmptyTable(s.db, 0, "DEST.DB", "VANDREL") != ZQE_OK) return 0;
  std::string driver = "ASCIIDRV";
  if (!fixed) {
    driver += '-';
    if (delimiter && delimiter != separator) driver += delimiter;
    driver += '-';
    driver += separator;
  }
  hZqeCur text = 0, dest = 0;
  if (ZqeOpenTable(s.db, "IN.TXT", driver.c_str(), nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &text) == ZQE_OK &&
      ZqeOpenTable(s.db, "DEST.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &dest) == ZQE_OK) {
    std::vector<ZqeFieldDesc> map = s.fields;
    for (size_t i = 0; i < map.size(); ++i) {
      map[i].offset = WORD(i * 6);
      map[i].length = 6;
    }
    ZqeSetFieldMap(text, WORD(map.size()), map.data());
    DWORD problems = 0, moved = 0;
    ZqeSetToBegin(text);
    ZqeBatchMove(nullptr, text, nullptr, dest, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                 nullptr, &problems, nullptr, nullptr, 0, 0, &moved, 1);
    ZqeCloseCursor(&text);
    // And back out to text.
    ZqeCreateBlock out;
    std::memset(&out, 0, sizeof out);
    std::strcpy(out.tableName, "OUT.TXT");
    std::strcpy(out.tableType, "ASCIIDRV");
    if (ZqeCreateTable(s.db, 1, &out) == ZQE_OK &&
        ZqeOpenTable(s.db, "OUT.TXT", driver.c_str(), nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &text) == ZQE_OK) {
      ZqeSetFieldMap(text, WORD(map.size()), map.data());
      ZqeSetToBegin(dest);
      moved = 0;
      ZqeBatchMove(nullptr, dest, nullptr, text, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                   nullptr, &problems, nullptr, nullptr, 0, 0, &moved, 1);
    }
  }
  if (text) ZqeCloseCursor(&text);
  if (dest) ZqeCloseCursor(&dest);
  return 0;
}
