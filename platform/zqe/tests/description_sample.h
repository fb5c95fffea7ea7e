// The table descriptions of the stored-description fixture (tests/data/DESCRIBE.DB and
// DESCMAST.DB): a detail table with a field of every type, indexes of every kind, validity
// checks (minimum, maximum, defaults, a picture, a lookup table), a referential-integrity
// rule to its master, a master password with two auxiliary passwords and their field
// rights, and two family members. A fixture-writing program makes the tables from this
// description; the test opens them and compares every stored value with it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "table_sample.h"
#include "zqe/zqe.h"

namespace descsample {

inline const char* DetailTable() { return "DESCRIBE.DB"; }
inline const char* MasterTable() { return "DESCMAST.DB"; }
inline const char* MasterPassword() { return "Master1"; }

// The detail's fields: every stored type (the stored-format sample's fields).
inline std::vector<tablesample::SampleField> DetailFields() { return tablesample::AllFields(); }
inline std::vector<tablesample::SampleField> MasterFields() {
  return {{"Id", ZQE_FLD_LONG, 0, 0, 0}, {"Label", ZQE_FLD_ALPHA, 0, 24, 0}};
}

inline ZqeIndexDesc Index(const char* name, std::vector<WORD> fields, WORD unique, WORD caseIns, WORD descending,
                          WORD maintained, std::vector<WORD> descFields = {}) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (name) std::strncpy(d.name, name, sizeof d.name - 1);
  d.primary = name ? 0 : 1;
  d.unique = unique;
  d.caseInsensitive = caseIns;
  d.descending = descending;
  d.maintained = maintained;
  d.keyFieldCount = WORD(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) d.keyFields[k] = fields[k];
  for (size_t k = 0; k < descFields.size(); ++k) d.descFields[k] = descFields[k];
  return d;
}

// The detail's indexes, in the order the index list gives them: the primary index, a
// case-blind and a case-sensitive text index, a unique one, a descending composite one, one
// with a direction per field, and one that is not maintained.
inline std::vector<ZqeIndexDesc> DetailIndexes() {
  return {
      Index(nullptr, {1}, 1, 0, 0, 1),          Index("ByName", {2}, 0, 1, 0, 1),
      Index("ByNameExact", {2, 1}, 0, 0, 0, 1), Index("ByBig", {19}, 1, 0, 0, 1),
      Index("ByBornQty", {3, 7}, 0, 0, 1, 1),   Index("ByStampName", {5, 2}, 0, 1, 0, 1, {1, 0}),
      Index("ByAt", {4}, 0, 0, 0, 0),
  };
}
inline std::vector<ZqeIndexDesc> MasterIndexes() { return {Index(nullptr, {1}, 1, 0, 0, 1)}; }

inline ZqeValCheckDesc Check(WORD field) {
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  v.fieldNum = field;
  return v;
}
template <class T>
void Value(BYTE* to, T v) {
  std::memcpy(to, &v, sizeof v);
}

// The detail's validity checks, in field order.
inline std::vector<ZqeValCheckDesc> DetailChecks() {
  std::vector<ZqeValCheckDesc> checks;
  ZqeValCheckDesc name = Check(2);  // required, with a picture
  name.required = 1;
  std::strcpy(name.picture, "&*?");
  checks.push_back(name);
  ZqeValCheckDesc born = Check(3);  // from day 693596 on, today by default
  born.hasMin = ZQE_VCHK_VALUE;
  Value<int32_t>(born.minValue, 693596);
  born.hasDefault = ZQE_VCHK_TODAY;
  checks.push_back(born);
  ZqeValCheckDesc at = Check(4);  // now by default
  at.hasDefault = ZQE_VCHK_NOW;
  checks.push_back(at);
  ZqeValCheckDesc qty = Check(7);  // -5 to 1000, 1 by default
  qty.hasMin = qty.hasMax = qty.hasDefault = ZQE_VCHK_VALUE;
  Value<int16_t>(qty.minValue, -5);
  Value<int16_t>(qty.maxValue, 1000);
  Value<int16_t>(qty.defaultValue, 1);
  checks.push_back(qty);
  ZqeValCheckDesc weight = Check(8);  // at most 99.5
  weight.hasMax = ZQE_VCHK_VALUE;
  Value<double>(weight.maxValue, 99.5);
  checks.push_back(weight);
  ZqeValCheckDesc big = Check(19);  // at least 4 000 000 000
  big.hasMin = ZQE_VCHK_VALUE;
  Value<uint32_t>(big.minValue, 4000000000u);
  checks.push_back(big);
  ZqeValCheckDesc customer = Check(21);  // looked up in the master
  customer.lookupType = 1;
  std::strcpy(customer.lookupTable, MasterTable());
  checks.push_back(customer);
  return checks;
}

// DESCRIBE.Customer refers to DESCMAST.Id; changes of the master cascade, deletes are refused.
inline ZqeRefIntDesc DetailRule() {
  ZqeRefIntDesc r;
  std::memset(&r, 0, sizeof r);
  r.number = 1;
  std::strcpy(r.name, "MasterRule");
  r.kind = 1;
  std::strcpy(r.otherTable, MasterTable());
  r.modifyRule = 1;
  r.deleteRule = 0;
  r.fieldCount = 1;
  r.thisFields[0] = 21;
  r.otherFields[0] = 1;
  return r;
}

// The auxiliary passwords: a reader that sees Name read-only and not Born, and an editor.
inline std::vector<ZqeSecDesc> DetailPasswords() {
  ZqeSecDesc reader;
  std::memset(&reader, 0, sizeof reader);
  reader.tableRights = 1;
  reader.familyRights = 5;
  std::strcpy(reader.password, "Reader1");
  reader.fieldRights[1] = 1;
  reader.fieldRights[2] = 2;
  reader.fieldRights[20] = 1;
  ZqeSecDesc editor;
  std::memset(&editor, 0, sizeof editor);
  editor.tableRights = 15;
  editor.familyRights = 15;
  std::strcpy(editor.password, "Editor1");
  editor.fieldRights[255] = 1;
  return {reader, editor};
}

// The family members entered beside the table, with their kinds.
inline std::vector<std::pair<std::string, DWORD>> DetailMembers() {
  return {{"DESCRIBE.FRM", ZQE_FML_FORM}, {"DESCRIBE.RPT", ZQE_FML_REPORT}};
}

}  // namespace descsample
