// Field references of objects: a table and a field, optionally inside a summary operator, parsed
// from text and resolved against the data model; the field-type notation, field rights and the
// names of rights and lookup types.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "dataint.h"
#include "layoutrt/summary.h"
#include "internal.h"

namespace layoutrt {
namespace {

// An operator's code, 1 to 10, is added to its base to reach the text of its name, so the texts
// must be numbered in code order.
constexpr int kOperatorBase = 28350, kOperators = 10;
constexpr int kTypeLetters = 28165, kBlobLetters = 28166, kRightsBase = 28368, kLookupBase = 28372;
constexpr int kTextDotted = 28227, kTextBracketDotted = 28336, kTextBracket = 28337, kTextSummary = 28171;
constexpr int kTextUnique = 28361, kTextCum = 28362;
constexpr WORD kSubAutoInc = 29, kSubMoney = 21;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The buffer must hold kFMRefTextMax bytes: a longer text is cut to 259 characters, and the
// terminator is written in each case.
void copyOut(char* out, const std::string& s) {
  const std::size_t n = s.size() < std::size_t(kFMRefTextMax - 1) ? s.size() : std::size_t(kFMRefTextMax - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// Null gives an empty string. One enclosing pair of quotes is taken off; a lone quote stays, as
// the size check keeps it from counting as both ends.
std::string unquoted(const char* s) {
  std::string t = s ? s : "";
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

// Strips an operator and its parentheses, then a bracket, then splits what remains. With an
// operator named Sum, "Sum([a.b.Qty])" gives table "a.b", field "Qty" and the code of Sum. Text
// without a separator goes wholly to the table part and leaves the field empty. Table and field
// buffers need kFMRefTextMax bytes; each output may be null.
void FMparseFieldRef(const char* textIn, char* table, char* field, int* summary) {
  if (table) table[0] = 0;
  if (field) field[0] = 0;
  if (summary) *summary = 0;
  if (!textIn) return;
  const char* p = textIn;
  while (blank(*p)) p++;
  if (!*p) return;
  // The last character that is not blank, so that blanks after the closing ")" do not hide it from
  // the operator test.
  const char* last = p + std::strlen(p) - 1;
  while (last > p && blank(*last)) last--;
  int op = 0;
  for (int code = 1; code <= kOperators && !op; code++) {
    const std::string name = loadedText(kOperatorBase + code);
    if (name.empty()) continue;
    std::size_t i = 0;
    while (i < name.size() && p[i] && std::toupper(static_cast<unsigned char>(p[i])) ==
                                          std::toupper(static_cast<unsigned char>(name[i])))
      i++;
    // The name must be followed by a blank or "(", so an operator Sum does not match the start of
    // "Summary".
    if (i != name.size() || !(blank(p[i]) || p[i] == '(')) continue;
    const char* q = p + i;
    while (blank(*q)) q++;
    // Without both parentheses the operator's name is taken as part of an ordinary reference.
    if (*q == '(' && *last == ')') {
      op = code;
      p = q + 1;
    }
  }
  const char* end = op ? last : p + std::strlen(p);  // an operator's text ends at its ")"
  while (p < end && blank(*p)) p++;
  bool bracket = false;
  if (p < end && *p == '[') {
    bracket = true;
    p++;
  }
  // The last "." outside quotes separates the parts, so table names may hold dots.
  const char* lastDot = nullptr;
  {
    bool quoted = false;
    for (const char* s = p; s < end; s++) {
      if (*s == '"') quoted = !quoted;
      else if (*s == '.' && !quoted) lastDot = s;
      // Dots behind the closing bracket must not count as the separator.
      if (bracket && *s == ']' && !quoted) break;
    }
  }
  std::string tablePart, fieldPart;
  bool quoted = false, separated = false, ended = false;
  const char* s = p;
  for (; s < end; s++) {
    if (bracket && *s == ']' && !quoted) {
      ended = true;
      break;
    }
    if (*s == '"') {
      quoted = !quoted;
      // A closing quote directly before a dot separates at once, whatever lastDot says: "a.b" in
      // quotes followed by .c.d gives table a.b and field c.d.
      if (!quoted && s + 1 < end && s[1] == '.') {
        s += 2;
        separated = true;
        break;
      }
      continue;
    }
    if (*s == '-' && s + 1 < end && s[1] == '>') {
      s += 2;
      separated = true;
      break;
    }
    if (*s == '.' && !quoted && s == lastDot) {
      s++;
      separated = true;
      break;
    }
    tablePart += *s;
  }
  if (separated && !ended) {
    quoted = false;
    for (; s < end; s++) {
      if (bracket && *s == ']' && !quoted) break;
      if (*s == '"') {
        quoted = !quoted;
        continue;
      }
      fieldPart += *s;
    }
  }
  if (table) copyOut(table, tablePart);
  if (field) copyOut(field, fieldPart);
  if (summary) *summary = op;
}

// Answers a status in the low 32 bits and, without a summary, the field's type in the high 32:
// type 1 found through the fallback to the root gives 0x100000001. Status 1 means the table name
// was not found and the root was used, 3 no usable data model, 4 an unknown field, 5 a summary
// that is refused.
std::uint64_t FMparseTableField(UIObject* object, const char* tableText, const char* fieldText, std::uint32_t summary,
                                int extra, std::uint32_t* linkNumber, std::uint16_t* fieldNumber,
                                std::uint32_t* type) {
  UIManager* d = object ? UIOmanager(object) : nullptr;
  if (object && (object->objectFlags & kUIOManager)) d = static_cast<UIManager*>(object);
  FormMgr* f = FMrecord(d);
  if (linkNumber) *linkNumber = 0;
  if (fieldNumber) *fieldNumber = 0;
  if (type) *type = 0;
  if (!f) return 3;
  if (!f->dataModel || !f->dataModel->cursor)
    if (FMopenAllTables(d) || !f->dataModel) return 3;
  // Numbering comes before the lookup because linkId is handed out below.
  FMnumberTableLinks(f->dataModel);
  if (!summary) extra = 0;
  // The low five bits of summary hold the operator; the bits above them, and extra, are accepted
  // in run mode only.
  if (!inRunMode(f) && (extra || (summary & ~0x1Fu))) return 5;
  std::uint32_t status = 0;
  TableLink* link = FMtableFromName(d, unquoted(tableText).c_str(), 1);
  if (!link) {
    link = f->dataModel;
    status = 1;
  }
  if (!link) return 3;
  // Set before the field is looked up, so the caller has the link's number even when the answer is
  // 4.
  if (linkNumber) *linkNumber = link->linkId;
  const WORD n = FMfieldNumber(link, unquoted(fieldText).c_str(), 0);
  if (!n) return 4;
  if (fieldNumber) *fieldNumber = n;
  const ZqeFieldDesc* desc = FMfldDesc(link, n);
  std::uint32_t t = desc ? desc->type : 0;
  // A BLOB's type carries its subtype in the upper 16 bits.
  if (desc && desc->type == ZQE_FLD_BLOB) t |= std::uint32_t(desc->subType) << 16;
  if (summary & 0x1F) {
    if (!FFaggAllowsType(desc ? desc->type : 0, summary & 0x1F)) return 5;
    t = 0;
  }
  if (type) *type = t;
  return std::uint64_t(status) | (summary & 0x1F ? 0 : std::uint64_t(t) << 32);
}

// The buffer needs 16 bytes and stays empty without a link, field number or descriptor. Letters
// are picked by type code from a text loaded once, at the first call.
void FMfieldTypeString(TableLink* link, std::uint16_t field, char* out) {
  out[0] = 0;
  const ZqeFieldDesc* d = link && field ? FMfldDesc(link, field) : nullptr;
  if (!d) return;
  static const std::string letters = loadedText(kTypeLetters, 20);
  static const std::string blobs = loadedText(kBlobLetters, 8);
  auto letter = [&](std::size_t i) { return i < letters.size() ? letters[i] : '\0'; };
  switch (d->type) {
    case ZQE_FLD_ALPHA:
    // The size shown is one less than the descriptor's length: 21 is written as the letter and 20.
    case ZQE_FLD_BYTES: std::snprintf(out, 16, "%c%d", letter(d->type), int(d->length) - 1); return;
    case ZQE_FLD_BLOB:
      // Subtypes 22 to 28 index the BLOB letters from 0, so 24 takes the third; the size check
      // guards against a shorter text.
      if (d->subType >= 22 && d->subType <= 28 && std::size_t(d->subType - 22) < blobs.size())
        out[0] = blobs[d->subType - 22], out[1] = 0;
      return;
    case ZQE_FLD_LONG:
      if (d->subType == kSubAutoInc) {
        std::strcpy(out, "+");
        return;
      }
      break;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
      if (d->subType == kSubMoney) {
        std::strcpy(out, "$");
        return;
      }
      break;
    default: break;
  }
  if (d->type < 20) out[0] = letter(d->type), out[1] = 0;
}

// Starts from the rights kept four bytes into the descriptor's reserved area, then narrows them by
// type: binary kinds have none, whatever is stored there.
int FMfieldRights(TableLink* link, std::uint16_t field) {
  const ZqeFieldDesc* d = link && field ? FMfldDesc(link, field) : nullptr;
  if (!d) return kRightsNone;
  DWORD rights = 0;
  std::memcpy(&rights, d->reserved + 4, sizeof rights);
  if (d->type == ZQE_FLD_BLOB && (d->subType == ZQE_SUB_BINARY || d->subType == 28)) return kRightsNone;
  // An autoincrement field is at most read-only; lesser rights pass unchanged.
  if (d->type == ZQE_FLD_LONG && d->subType == kSubAutoInc)
    return rights == kRightsReadWrite ? kRightsReadOnly : int(rights);
  if (d->type == ZQE_FLD_BYTES || d->type == ZQE_FLD_VARBYTES || d->type == 16) return kRightsNone;
  return int(rights);
}

// Option 0x20 includes a nonempty table name, 0x02 selects the bracketed form. The loaded texts
// serve as printf formats, so their placeholders must match the arguments in number and order.
void FMformatFieldName(const char* table, const char* field, char* out, std::uint32_t options) {
  const bool bracket = options & 0x02;
  if ((options & 0x20) && table && table[0])
    std::snprintf(out, kFMRefTextMax, loadedText(bracket ? kTextBracketDotted : kTextDotted).c_str(), table, field);
  else if (bracket)
    std::snprintf(out, kFMRefTextMax, loadedText(kTextBracket).c_str(), field);
  else
    std::snprintf(out, kFMRefTextMax, "%s", field);
}

// The prefix appears only with option 0x10, and 0x40 wins over 0x80 when both are set.
void FMformatSummaryName(const char* inner, char* out, int op, std::uint32_t summaryOptions, std::uint32_t options) {
  std::string prefix;
  if (options & 0x10)
    prefix = summaryOptions & 0x40 ? loadedText(kTextUnique) : summaryOptions & 0x80 ? loadedText(kTextCum) : "";
  std::snprintf(out, kFMRefTextMax, loadedText(kTextSummary).c_str(), prefix.c_str(),
                loadedText(kOperatorBase + op).c_str(), inner);
}

// Each text is loaded at first use into a static buffer, so the pointer stays valid and must not
// be freed. Numbers outside 0 to 3 read as 3.
const char* GetFldRightsString(int rights) {
  static char texts[4][64];
  if (rights < 0 || rights > 3) rights = 3;
  if (!texts[rights][0]) loadText(unsigned(kRightsBase + rights), texts[rights], sizeof texts[rights]);
  return texts[rights];
}

// Cached like the rights texts, but a type outside 0 to 4 reads as 0.
const char* GetLkupTypeString(int type) {
  static char texts[5][64];
  if (type < 0 || type > 4) type = 0;
  if (!texts[type][0]) loadText(unsigned(kLookupBase + type), texts[type], sizeof texts[type]);
  return texts[type];
}
