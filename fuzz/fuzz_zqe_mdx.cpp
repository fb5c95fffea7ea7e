// Fuzz target: production index files of dBASE tables; every page lies inside the file and
// each tag's entries are no more than its pages can hold; each tag's key and FOR condition
// parse or are refused over a table of every plain field kind, and evaluate on a record.
// Keys put into the tags and taken out again, page by page, stay inside the file's pages
// whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbf.h"
#include "fuzz_index_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  bool read = zqe::dbf::ReadMdx(data, size, tags, &entries) == ZQE_OK;
  std::vector<std::string> names;
  for (auto& t : tags) names.push_back(t.name);
  if (!read && size >= 544 + 32) {  // the first tag's name, as the tag table holds it
    const char* first = reinterpret_cast<const char*>(data) + 548;
    names.emplace_back(first, strnlen(first, 11));
  }
  fuzzindex::EditPages(data, size, true, names);
  if (!read) return 0;
  if (tags.size() > 47 || entries.size() != tags.size()) std::abort();
  size_t total = 0;
  for (auto& e : entries) total += e.size();
  if (total > size) std::abort();
  static const zqe::dbf::Header h = [] {
    zqe::dbf::Header x;
    const char* names[] = {"NAME", "QTY", "BORN", "PAID"};
    const char types[] = {'C', 'N', 'D', 'L'};
    const BYTE lengths[] = {10, 6, 8, 1};
    for (int i = 0; i < 4; i++) {
      zqe::dbf::FieldDef f;
      f.name = names[i];
      f.type = types[i];
      f.length = lengths[i];
      x.fields.push_back(f);
    }
    zqe::dbf::BuildHeader(x);
    return x;
  }();
  std::vector<BYTE> record(h.recordLength, ' ');
  for (auto& t : tags) {
    zqe::dbf::KeyExpr k;
    if (zqe::dbf::ParseKey(t.expr, h, k)) {
      zqe::dbf::KeyValue v = zqe::dbf::EvalKey(k, h, record.data());
      if (k.type == 'C' && v.text.size() != size_t(k.length)) std::abort();
    }
    if (zqe::dbf::ParseCondition(t.filter, h, k)) (void)zqe::dbf::EvalCondition(k, h, record.data());
  }
  return 0;
}
