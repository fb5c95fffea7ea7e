// The language-driver operations: opening drivers by name, number or as the default,
// their descriptions and list, comparisons, case changes and conversions to and from ANSI.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config.h"
#include "core.h"
#include "langdrv.h"
#include "zqe/zqe.h"
#include "zqeinternal.h"

using namespace zqe;

namespace {

// Walks over the driver list that are still open, shared by all threads; lock guards both next and
// position. next only counts up, so a closed list's handle is not handed out again until the DWORD
// wraps.
struct Lists {
  std::mutex lock;
  DWORD next = 0x4C440001;
  std::map<DWORD, size_t> position;  // list handle -> index of the next entry
};
// Made on first use and never deleted, so a call arriving during process exit still finds the
// mutex and map intact.
Lists& L() {
  static Lists* l = new Lists;
  return *l;
}

SHORT Cmp(hZqeLd ld, const char* a, const char* b, size_t n, bool caseBlind) {
  const LangDriver* d = DriverOfHandle(ld);
  // Nulls are settled before any driver is used: a null text sorts before any other and two nulls
  // are equal, so "a" against null gives 1 even when "a" is the empty text.
  if (!a || !b) return SHORT(a ? 1 : b ? -1 : 0);
  // The result is only a sign and cannot carry an error, so a bad handle compares in the ANSI
  // driver's order instead of failing.
  if (!d) d = FindDriver(kAnsiDriver);
  return SHORT(DriverCompare(d, a, b, n, caseBlind));
}

ZqeResult ChangeCase(hZqeLd ld, char* text, size_t n, bool upper) {
  const LangDriver* d = DriverOfHandle(ld);
  if (!d) return Report(ZQE_INVALIDLANGDRV, "");
  if (!text) return Report(ZQE_INVALIDPARAM, "");
  // Stops at n or at the zero byte, whichever comes first; callers without a limit pass
  // size_t(-1). One byte replaces one byte, so the text keeps its length and is changed in place.
  for (size_t i = 0; i < n && text[i]; i++)
    text[i] = char(upper ? DriverUpper(d, BYTE(text[i])) : DriverLower(d, BYTE(text[i])));
  return Report(ZQE_OK, "");
}

ZqeResult Convert(hZqeLd ld, char* dest, const char* src, DWORD length, WORD* lost, bool toDriver) {
  // Cleared before the checks, so a refused call leaves 0 here and not an old value.
  if (lost) *lost = 0;
  const LangDriver* d = DriverOfHandle(ld);
  if (!d) return Report(ZQE_INVALIDLANGDRV, "");
  // A null src passes only with length 0; a null dest is refused even then.
  if (!dest || (!src && length)) return Report(ZQE_INVALIDPARAM, "");
  bool loss = false;
  // The result is built apart from dest, so dest may be the same buffer as src. No terminator is
  // added: the caller counts it in length or writes it itself.
  std::string out = toDriver ? AnsiToDriver(d, src, length, &loss) : DriverToAnsi(d, src, length, &loss);
  std::memmove(dest, out.data(), out.size());  // one byte per character: same length
  if (lost) *lost = loss ? 1 : 0;
  return Report(ZQE_OK, "");
}

// Shared end of the three openers, with d null when the lookup failed. *ld is written in that case
// too, before ZQE_LDNOTFOUND is reported with the context.
ZqeResult Open(const LangDriver* d, hZqeLd* ld, const char* context) {
  if (!ld) return Report(ZQE_INVALIDPARAM, "");
  *ld = HandleOf(d);
  return Report(d ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_LDNOTFOUND), context ? context : "");
}

}  // namespace

ZQEAPI ZqeGetDefaultLangDriver(hZqeLd* ld) {
  const LangDriver* d = FindDriver(SystemLangDriverName().c_str());
  // The configured name may match no driver; the ANSI one then stands in.
  return Open(d ? d : FindDriver(kAnsiDriver), ld, "");
}

ZQEAPI ZqeOpenLangDriver(const char* name, hZqeLd* ld) { return Open(FindDriver(name), ld, name); }

ZQEAPI ZqeOpenLangDriverByNumber(WORD number, hZqeLd* ld) { return Open(FindDriverByNumber(number), ld, ""); }

// Drivers are shared and never change, so closing only forgets the handle.
ZQEAPI ZqeCloseLangDriver(hZqeLd* ld) {
  if (!ld) return Report(ZQE_INVALIDPARAM, "");
  if (!DriverOfHandle(*ld)) return Report(ZQE_INVALIDLANGDRV, "");
  *ld = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetLangDriverDesc(hZqeLd ld, ZqeLangDriverDesc* desc) {
  const LangDriver* d = DriverOfHandle(ld);
  if (!d) return Report(ZQE_INVALIDLANGDRV, "");
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  std::memcpy(desc, &DescriptionOf(d), sizeof *desc);
  return Report(ZQE_OK, "");
}

ZQEAPI_T(SHORT) ZqeLdStrnCmp(hZqeLd ld, const char* a, const char* b, WORD n) { return Cmp(ld, a, b, n, false); }
// size_t(-1) sets no limit, so the zero bytes alone end the comparison.
ZQEAPI_T(SHORT) ZqeLdStrCmp(hZqeLd ld, const char* a, const char* b) { return Cmp(ld, a, b, size_t(-1), false); }
ZQEAPI_T(SHORT) ZqeLdStrCmpi(hZqeLd ld, const char* a, const char* b) { return Cmp(ld, a, b, size_t(-1), true); }
ZQEAPI_T(SHORT) ZqeLdStrnCmpi(hZqeLd ld, const char* a, const char* b, WORD n) { return Cmp(ld, a, b, n, true); }
// Same call as ZqeLdStrnCmp, so sorting and comparing cannot disagree.
ZQEAPI_T(SHORT) ZqeLdSortCmp(hZqeLd ld, const char* a, const char* b, WORD n) { return Cmp(ld, a, b, n, false); }
ZQEAPI_T(SHORT) ZqeLdSortCmpi(hZqeLd ld, const char* a, const char* b, WORD n) { return Cmp(ld, a, b, n, true); }

ZQEAPI ZqeLdStrLwr(hZqeLd ld, char* text) { return ChangeCase(ld, text, size_t(-1), false); }
ZQEAPI ZqeLdStrnLwr(hZqeLd ld, char* text, WORD n) { return ChangeCase(ld, text, n, false); }
ZQEAPI ZqeLdStrUpr(hZqeLd ld, char* text) { return ChangeCase(ld, text, size_t(-1), true); }
ZQEAPI ZqeLdStrnUpr(hZqeLd ld, char* text, WORD n) { return ChangeCase(ld, text, n, true); }

ZQEAPI ZqeAnsiToNative(hZqeLd ld, char* dest, const char* src, DWORD length, WORD* lost) {
  return Convert(ld, dest, src, length, lost, true);
}
ZQEAPI ZqeNativeToAnsi(hZqeLd ld, char* dest, const char* src, DWORD length, WORD* lost) {
  return Convert(ld, dest, src, length, lost, false);
}

// Without a valid driver the character questions answer as the ANSI driver would.
ZQEAPI_T(WORD) ZqeLdIsAlpha(hZqeLd ld, BYTE c) {
  const LangDriver* d = DriverOfHandle(ld);
  return DriverIsLetter(d ? d : FindDriver(kAnsiDriver), c) ? 1 : 0;
}
ZQEAPI_T(WORD) ZqeLdIsDigit(hZqeLd ld, BYTE c) {
  const LangDriver* d = DriverOfHandle(ld);
  return DriverIsDigit(d ? d : FindDriver(kAnsiDriver), c) ? 1 : 0;
}
ZQEAPI_T(BYTE) ZqeLdCharUpper(hZqeLd ld, BYTE c) {
  const LangDriver* d = DriverOfHandle(ld);
  return DriverUpper(d ? d : FindDriver(kAnsiDriver), c);
}
ZQEAPI_T(BYTE) ZqeLdCharLower(hZqeLd ld, BYTE c) {
  const LangDriver* d = DriverOfHandle(ld);
  return DriverLower(d ? d : FindDriver(kAnsiDriver), c);
}

ZQEAPI ZqeOpenLdList(hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  std::vector<std::vector<BYTE>> recs;
  // Ends at the first null from DriverAt. Each description is copied into its own fixed-size
  // record, the size given to MakeListCursor below.
  for (int i = 0; const LangDriver* d = DriverAt(i); ++i) {
    recs.emplace_back(sizeof(ZqeLangDriverDesc));
    std::memcpy(recs.back().data(), &DescriptionOf(d), sizeof(ZqeLangDriverDesc));
  }
  return Report(MakeListCursor(WORD(sizeof(ZqeLangDriverDesc)), std::move(recs), list), "");
}

ZQEAPI ZqeOpenLangDriverList(DWORD* list) {
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  // Held until return, so two threads opening lists at once get different handles.
  std::lock_guard<std::mutex> g(L().lock);
  *list = L().next++;
  L().position[*list] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeNextLangDriver(DWORD list, ZqeLangDriverDesc* desc) {
  std::lock_guard<std::mutex> g(L().lock);
  auto it = L().position.find(list);
  if (it == L().position.end()) return Report(ZQE_INVALIDHNDL, "");
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  // The position moves only after a driver is found. With 3 drivers, positions 0, 1 and 2 give
  // entries; the fourth call finds position 3 and answers ZQE_EOF, as does each later call until
  // the list is closed.
  const LangDriver* d = DriverAt(it->second);
  if (!d) return Report(ZQE_EOF, "");
  it->second++;
  std::memcpy(desc, &DescriptionOf(d), sizeof *desc);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseLangDriverList(DWORD* list) {
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  std::lock_guard<std::mutex> g(L().lock);
  // erase answers how many entries it removed; 0 means an unknown or already closed list, and
  // *list is then left as it was.
  if (!L().position.erase(*list)) return Report(ZQE_INVALIDHNDL, "");
  *list = 0;
  return Report(ZQE_OK, "");
}
