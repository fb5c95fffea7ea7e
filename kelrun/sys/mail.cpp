// Mail: a script value that composes, sends and reads electronic mail through a mail session
// of the core services, made for the desktop window when a method first needs it.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/mailwrap.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/handles.h"
#include "sys/envsave.h"
#include "sys/sysvalues.h"

namespace kelsys {

namespace krmail {

using D = kelDatum;
using A = kelDatum* const*;

#pragma pack(push, 1)
struct kelMail : kelDatum {
  std::uint32_t pair1, pair2;  // the pair that the value operations read and write
  std::uint32_t session;       // handle of the mail session, 0 until a method needs one
  std::uint8_t reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(kelMail) == 26);

kelHandleTable<MAILWrapper> gSessions;

kelMail* mailOf(D* v) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassMail) kelValueInternalError(34818, "kelmail", __LINE__);
  return static_cast<kelMail*>(v);
}
MAILWrapper* existing(D* v) {
  kelMail* m = mailOf(v);
  return m->session ? gSessions.get(m->session) : nullptr;
}

// The errors already on the running script's stack (those the mail session logged) fail the
// method, or trap it.
void pendingFails() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
}

// The session of the value, made when it has none. The method begins afresh: what an earlier
// one left on the running script's stack is cleared, so that only this method's errors count.
MAILWrapper* session(D* v) {
  clearStack();
  if (MAILWrapper* w = existing(v)) return w;
  APInfo* app = AppGetInfo();
  auto* w = new (std::nothrow) MAILWrapper(app ? app->hwndDesktop : nullptr);
  const std::uint32_t h = w ? gSessions.add(w) : 0;
  if (!h) {
    delete w;
    raise(34822);
  }
  mailOf(v)->session = h;
  if (w->resetError()) pendingFails();
  return w;
}

// The two ways of reporting a session's code: raised as an error, or as a Logical answer.
int raiseCode(DWORD code) {
  pendingFails();
  if (code) raise(int(code));
  return 1;
}
int answer(D* r, DWORD code) {
  pendingFails();
  return setLogical(r, code == 0);
}
// The answer of a method without a result: only what the session logged counts.
int dropped(DWORD) {
  pendingFails();
  return 1;
}

std::string textOr(A a, int i, const char* method, const char* parameter) {
  std::string s;
  if (!tryTextArg(a[i], &s)) raiseParameter("Mail", method, parameter, 27431);
  return s;
}
std::int32_t longOr(A a, int i, const char* method, const char* parameter) {
  try {
    return longArg(a[i]);
  } catch (const kelScriptError&) {
    raiseParameter("Mail", method, parameter, 27428);
  }
}
const char* orNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
const char* text(LPCSTR s) { return s ? s : ""; }

// ---- the message ---------------------------------------------------------------------------

int empty(int, A a, D*) {
  if (MAILWrapper* w = existing(a[0])) {
    w->emptyMessage();
    return raiseCode(w->resetError());
  }
  return 1;
}
int emptyAddresses(int, A a, D*) {
  if (MAILWrapper* w = existing(a[0])) {
    w->emptyAddresses();
    return raiseCode(w->resetError());
  }
  return 1;
}
int emptyAttachments(int, A a, D*) {
  if (MAILWrapper* w = existing(a[0])) {
    w->emptyAttachments();
    return raiseCode(w->resetError());
  }
  return 1;
}

template <int N>
int addAddress(int, A a, D*) {
  const std::string address = textArg(a[1]);
  const ULONG cls = N > 2 ? ULONG(smallArg(a[2])) : MAPI_TO;
  return raiseCode(session(a[0])->addAddress(address.c_str(), cls));
}
int addressCount(int, A a, D* r) {
  MAILWrapper* w = existing(a[0]);
  return setLong(r, w ? w->getAddressCount() : 0);
}
template <int N>
int getAddress(int, A a, D*) {
  const std::int32_t index = longOr(a, 1, "GetAddress", "index");
  D* name = kelResolveOperand(a[2]);
  D* full = N == 4 ? kelResolveOperand(a[3]) : nullptr;
  D* cls = kelResolveOperand(a[N]);
  MAILWrapper* w = session(a[0]);
  LPCSTR n = nullptr, address = nullptr;
  MAILRecipClass c = 0;
  raiseCode(w->getAddress(index - 1, &n, &address, &c));
  setText(name, text(n));
  if (full) setText(full, text(address));
  setSmall(cls, std::int32_t(c));
  return 1;
}

template <DWORD (MAILWrapper::*Set)(LPCSTR)>
int setMember(const char* method, const char* parameter, A a) {
  const std::string value = textOr(a, 1, method, parameter);
  return raiseCode((session(a[0])->*Set)(orNull(value)));
}
int setSubject(int, A a, D*) { return setMember<&MAILWrapper::setSubjectText>("SetSubject", "subject", a); }
int setMessage(int, A a, D*) { return setMember<&MAILWrapper::setMessageText>("SetMessage", "message", a); }
int setMessageType(int, A a, D*) {
  return setMember<&MAILWrapper::setMessageType>("SetMessageType", "messageType", a);
}
template <LPCSTR (MAILWrapper::*Get)() const>
int getMember(A a, D* r) {
  MAILWrapper* w = existing(a[0]);
  return setText(r, w ? text((w->*Get)()) : "");
}
int getSubject(int, A a, D* r) { return getMember<&MAILWrapper::getSubjectText>(a, r); }
int getMessage(int, A a, D* r) { return getMember<&MAILWrapper::getMessageText>(a, r); }
int getMessageType(int, A a, D* r) { return getMember<&MAILWrapper::getMessageType>(a, r); }

template <int N>
int addAttachment(int, A a, D*) {
  const std::string file = textOr(a, 1, "AddAttachment", "filename");
  const std::string moniker = N > 2 ? textOr(a, 2, "AddAttachment", "moniker") : std::string();
  std::int32_t position = -1;
  if (N > 3) {
    const std::int32_t shown = longOr(a, 3, "AddAttachment", "displayPos");
    if (shown < 0) raiseParameter("Mail", "AddAttachment", "displayPos", 27428);
    position = shown - 1;
  }
  return raiseCode(session(a[0])->addFile(file.c_str(), N > 2 ? moniker.c_str() : nullptr, position));
}
int attachmentCount(int, A a, D* r) {
  MAILWrapper* w = existing(a[0]);
  return setLong(r, w ? w->getAttachmentCount() : 0);
}
int getAttachment(int, A a, D*) {
  const std::int32_t index = longOr(a, 1, "GetAttachment", "index");
  if (index < 1) raiseParameter("Mail", "GetAttachment", "index", 27428);
  D* file = kelResolveOperand(a[2]);
  D* moniker = kelResolveOperand(a[3]);
  D* position = kelResolveOperand(a[4]);
  LPCSTR path = nullptr, name = nullptr;
  LONG at = 0;
  raiseCode(session(a[0])->getAttachment(index - 1, &path, &name, &at));
  setText(file, text(path));
  setText(moniker, text(name));
  setLong(position, std::int32_t(at) + 1);
  return 1;
}

template <int N>
int getSender(int, A a, D*) {
  D* name = kelResolveOperand(a[1]);
  D* full = N == 3 ? kelResolveOperand(a[2]) : nullptr;
  LPCSTR n = nullptr, address = nullptr;
  if (MAILWrapper* w = existing(a[0])) raiseCode(w->getSender(&n, &address));
  setText(name, text(n));
  if (full) setText(full, text(address));
  return 1;
}

// ---- the mail system -----------------------------------------------------------------------
// The calls that can show a dialog or wait run with the running script's environment saved.

template <typename F>
DWORD saved(F&& call) {
  SavedEnv env;
  return call();
}

int send(int, A a, D*) {
  MAILWrapper* w = session(a[0]);
  return raiseCode(saved([&] { return w->send(); }));
}
int sendDlg(int, A a, D* r) {
  MAILWrapper* w = session(a[0]);
  return answer(r, saved([&] { return w->sendDlg(); }));
}
template <int N>
int addressBook(int, A a, D*) {
  const std::int32_t lists = N > 1 ? smallArg(a[1]) : 3;
  MAILWrapper* w = session(a[0]);
  return dropped(saved([&] { return w->addressBook(lists); }));
}
int addressBookTo(int, A a, D*) {
  const std::string prompt = textArg(a[1]);
  MAILWrapper* w = session(a[0]);
  return dropped(saved([&] { return w->addressBook(orNull(prompt), 1, nullptr); }));
}
template <int N>
int logonDlg(int, A a, D* r) {
  std::string password, profile;
  if (N > 1) {
    password = textArg(a[1]);
    profile = textArg(a[2]);
  }
  MAILWrapper* w = session(a[0]);
  return answer(r, saved([&] { return w->logonDlg(orNull(password), orNull(profile), 0); }));
}
int logon(int, A a, D*) {
  const std::string password = textArg(a[1]), profile = textArg(a[2]);
  MAILWrapper* w = session(a[0]);
  return raiseCode(saved([&] { return w->logon(orNull(password), orNull(profile), 0); }));
}
int logoffDlg(int, A a, D* r) {
  MAILWrapper* w = session(a[0]);
  return answer(r, saved([&] { return w->logoffDlg(); }));
}
int logoff(int, A a, D*) {
  MAILWrapper* w = session(a[0]);
  return raiseCode(saved([&] { return w->logoff(); }));
}

template <int N>
int enumInbox(int, A a, D*) {
  D* ids = kelResolveOperand(a[1]);
  if (ids->classId != kelClassArray) raise(34818);
  Temp unread(kelInitLogical);
  convertArg(a[2], unread.v());
  const std::string seedId = N > 3 ? textArg(a[3]) : std::string();
  const std::int32_t maxCount = N > 4 ? longArg(a[4]) : 0;
  const std::string type = N > 5 ? textArg(a[5]) : std::string();
  MAILWrapper* w = session(a[0]);
  if (kelArrayIsResizable(ids)) kelArrayClearElements(ids);
  char seed[kMapiMessageIdSize] = {}, next[kMapiMessageIdSize] = {};
  std::strncpy(seed, seedId.c_str(), 255);
  for (std::int32_t added = 0; maxCount <= 0 || added < maxCount; ++added) {
    next[0] = 0;
    const BOOL unreadOnly = static_cast<kelLogical*>(unread.v())->value != 0 ? TRUE : FALSE;
    const DWORD rc = saved([&] { return w->findNextMsg(orNull(type), seed, next, unreadOnly); });
    if (rc == MAILERR_NO_MESSAGES) break;
    raiseCode(rc);
    Temp id(kelInitString);
    kelAssignString(id.v(), next);
    if (!kelArrayAddLast(ids, id.v())) raise(34822);
    std::memcpy(seed, next, sizeof seed);
  }
  return 1;
}

template <int N>
int readMessage(int, A a, D*) {
  const std::string id = textOr(a, 1, "ReadMessage", "messageId");
  const std::int32_t options = N > 2 ? longOr(a, 2, "ReadMessage", "readOpts") : 0;
  return dropped(session(a[0])->readMail(id.c_str(), MAILReadOptions(options)));
}

// Data attachments are not part of this edition: the arguments are checked and the session
// made, and the message stays as it was.
int dataArguments(A a) {
  textOr(a, 2, "AddDataDlg", "moniker");
  try {
    smallArg(a[3]);
  } catch (const kelScriptError&) {
    raiseParameter("Mail", "AddDataDlg", "dataFormat", 27427);
  }
  session(a[0]);
  return 1;
}
int addDataTable(int, A a, D*) {
  textOr(a, 1, "AddDataDlg", "tablename");
  return dataArguments(a);
}
int addDataCursor(int, A a, D*) {
  if (!kelIsAssigned(kelResolveOperand(a[1]))) return 1;
  SavedEnv env;
  return dataArguments(a);
}

// ---- the value -----------------------------------------------------------------------------

void clearMail(D* v) {
  auto* m = static_cast<kelMail*>(v);
  if (m->session) {
    if (MAILWrapper* w = gSessions.release(m->session)) {
      w->emptyMessage();
      delete w;
    }
    m->session = 0;
  }
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
// A copy has a copy of the message and no mail session of its own.
int dup(D* source, D* target) {
  clearMail(target);
  MAILWrapper* w = existing(source);
  if (w) {
    MAILWrapper* copy = w->makeCopy();
    const std::uint32_t h = copy ? gSessions.add(copy) : 0;
    if (!h) {
      delete copy;
      raise(34822);
    }
    mailOf(target)->session = h;
  }
  target->flags = source->flags;
  return 1;
}
void destructor(D* v, int flags) {
  clearMail(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelmail", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "kelmail", __LINE__); }
int classIdOf(D*) { return kelClassMail; }
int sizeOf(D*) { return int(sizeof(kelMail)); }
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* x, std::uint32_t* y) {
  auto* m = static_cast<kelMail*>(v);
  if (x) *x = m->pair1;
  if (y) *y = m->pair2;
}
void setLinks(D* v, std::uint32_t x, std::uint32_t y) {
  auto* m = static_cast<kelMail*>(v);
  m->pair1 = x, m->pair2 = y;
}
const kelClassDescription kDesc{kelClassMail, "Mail"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearMail), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty),
                              kelAsSlot(&hasLinks), kelAsSlot(&getLinks), kelAsSlot(&setLinks), kelAsSlot(&dup)});
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassMail,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelMail));
  return storage;
}
const kelConstructorHooks<kelClassMail, sizeof(kelMail), &construct> gInstaller;

constexpr std::uint8_t M = kelClassMail;
const kelRoutineBinding kBindings[] = {
    {M, 0, "empty", empty},
    {M, 1, "send", send},
    {M, 2, "sendDlg", sendDlg},
    {M, 3, "addAddress", addAddress<2>},
    {M, 4, "addAddress", addAddress<3>},
    {M, 5, "getAddressCount", addressCount},
    {M, 6, "getAddress", getAddress<3>},
    {M, 7, "getAddress", getAddress<4>},
    {M, 8, "emptyAddresses", emptyAddresses},
    {M, 9, "setSubject", setSubject},
    {M, 10, "getSubject", getSubject},
    {M, 11, "setMessage", setMessage},
    {M, 12, "getMessage", getMessage},
    {M, 13, "setMessageType", setMessageType},
    {M, 14, "getMessageType", getMessageType},
    {M, 15, "addAttachment", addAttachment<2>},
    {M, 16, "addAttachment", addAttachment<3>},
    {M, 17, "addAttachment", addAttachment<4>},
    {M, 18, "getAttachmentCount", attachmentCount},
    {M, 19, "getAttachment", getAttachment},
    {M, 20, "emptyAttachments", emptyAttachments},
    {M, 21, "addressBook", addressBook<1>},
    {M, 22, "addressBook", addressBook<2>},
    {M, 23, "addressBookTo", addressBookTo},
    {M, 24, "logonDlg", logonDlg<1>},
    {M, 25, "logonDlg", logonDlg<3>},
    {M, 26, "logon", logon},
    {M, 27, "logoffDlg", logoffDlg},
    {M, 28, "logoff", logoff},
    {M, 29, "enumInbox", enumInbox<6>},
    {M, 30, "enumInbox", enumInbox<5>},
    {M, 31, "enumInbox", enumInbox<3>},
    {M, 32, "readMessage", readMessage<3>},
    {M, 33, "addDataDlg", addDataTable},
    {M, 34, "addDataDlg", addDataCursor},
    {M, 35, "getSender", getSender<3>},
    {M, 36, "getSender", getSender<2>},
    {M, 37, "readMessage", readMessage<2>},
};

}  // namespace krmail

const kelRoutineBinding* kelMailBindings(int* count) {
  *count = int(sizeof krmail::kBindings / sizeof krmail::kBindings[0]);
  return krmail::kBindings;
}

}  // namespace kelsys
