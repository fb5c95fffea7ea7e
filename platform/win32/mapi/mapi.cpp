// The mail library MAPI32.DLL over the user's own mail set-up: sessions, sending into the
// outbox, finding and reading the messages of a Maildir inbox, resolving names through the
// address book, and the blocks it hands out. The set-up is the "Mail" section of the user's
// profile; without an outbox or an inbox there is no mail system and a logon fails.
// A password given to a logon is not needed by the set-up: it is neither kept nor written.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "mailstore.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"
#include "win32/profile.h"

namespace vrmapi {

namespace {

// Answers the mail calls from plain files: a call takes its settings from its session, or reads
// them afresh for session 0, and then works on the inbox, the address book or the outbox. The
// inbox is listed anew for each search or read, and messages are known by identifier, not by
// position. Results are built in a heap block that owns the structures and their strings; Hand
// records it under the pointer the caller receives, and MAPIFreeBuffer finds it there and destroys
// it. One mutex guards the session and block tables and is not held during file work or dialogs.
std::string Profile(const char* key) {
  char value[1024] = {};
  GetProfileStringA("Mail", key, "", value, sizeof value);
  return value;
}
// A folder or program of the set-up: a host path as it stands, a DOS path through the drives.
std::string HostPath(const std::string& given) {
  // A DOS path that cannot be mapped becomes empty, which the rest of the library takes as not
  // set.
  if (given.empty() || given[0] == '/') return given;
  std::string host;
  return vrplat::HostPathOf(given.c_str(), host) ? host : std::string();
}

// Guards Sessions() and Handed(). It is not recursive, and Hand and SettingsOf take it themselves,
// so no caller may hold it when calling them.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  s.outbox = HostPath(Profile("Outbox"));
  s.inbox = HostPath(Profile("Inbox"));
  const std::string program = Profile("SendMail");
  // A bare program name such as "sendmail" contains none of these characters and is kept as given;
  // anything with a separator or drive colon is mapped as a path.
  s.sendmail = program.find_first_of("/\\:") == std::string::npos ? program : HostPath(program);
  s.from = Profile("From");
  s.fromName = Profile("FromName");
  s.addressBook = HostPath(Profile("AddressBook"));
  return s;
}

// Accepts visible ASCII without path separators, colon or leading dot. The length must stay below
// kMapiMessageIdSize so that the identifier and its terminator fit a caller's buffer of that size.
bool ValidMessageId(const std::string& id) {
  if (id.empty() || id.size() >= std::size_t(kMapiMessageIdSize) || id[0] == '.') return false;
  for (unsigned char c : id)
    if (c < 0x21 || c > 0x7E || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

namespace {

// Maildir names begin with the delivery time in seconds: oldest first, then by name.
bool Older(const Entry& a, const Entry& b) {
  // The leading digits are compared as numbers, so 999 comes before 1000, which a text comparison
  // would reverse. A name without leading digits counts as 0 and sorts first.
  const unsigned long long ta = std::strtoull(a.id.c_str(), nullptr, 10), tb = std::strtoull(b.id.c_str(), nullptr, 10);
  return ta != tb ? ta < tb : a.id < b.id;
}

void ListFolder(const std::string& folder, bool isNew, std::vector<Entry>* out) {
  DIR* d = opendir(folder.c_str());
  // A folder that cannot be opened adds no entries and is not reported.
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    // The identifier is the name up to the colon: "123.a:2,S" gives "123.a". It therefore stays
    // the same when flags change or the file moves from new to cur.
    const std::size_t colon = name.find(':');
    Entry entry{name.substr(0, colon), folder + "/" + name, isNew};
    if (!isNew) {
      const std::size_t flags = name.find(":2,");
      // In cur a message is read only if S is among the letters after ":2,": "123.a:2,RS" is read,
      // "123.a:2,R" is not.
      entry.unread = flags == std::string::npos || name.find('S', flags + 3) == std::string::npos;
    }
    // MAPIFindNext copies identifiers into the caller's buffer without a length check and depends
    // on this filter.
    if (ValidMessageId(entry.id)) out->push_back(entry);
  }
  closedir(d);
}

}  // namespace

ULONG ListInbox(const Settings& s, std::vector<Entry>* out) {
  out->clear();
  struct stat st{};
  if (s.inbox.empty() || stat(s.inbox.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return MAPI_E_FAILURE;
  ListFolder(s.inbox + "/new", true, out);
  ListFolder(s.inbox + "/cur", false, out);
  // Sorting after both folders are read gives one order across them, which the search by seed
  // walks through.
  std::sort(out->begin(), out->end(), Older);
  return SUCCESS_SUCCESS;
}

void MarkSeen(const Settings& s, const Entry& e) {
  if (!e.unread) return;
  const std::string name = e.path.substr(e.path.find_last_of('/') + 1);
  std::string info = ":2,S";
  const std::size_t flags = name.find(":2,");
  if (flags != std::string::npos) {
    std::string letters = name.substr(flags + 3) + "S";
    // Maildir flags stand in ASCII order, so S is sorted in: ":2,FT" becomes ":2,FST".
    std::sort(letters.begin(), letters.end());
    info = ":2," + letters;
  }
  // The target is in cur whether the message was in new or already there. After the rename the
  // path held in e is out of date, but its identifier still finds the message.
  const std::string target = s.inbox + "/cur/" + e.id + info;
  rename(e.path.c_str(), target.c_str());
}

namespace {

std::map<void*, std::unique_ptr<Block>>& Handed() {
  // Allocated once and never destroyed, so the table outlives other static objects at program
  // exit.
  static auto* blocks = new std::map<void*, std::unique_ptr<Block>>;
  return *blocks;
}

}  // namespace

// Takes ownership of the block. The pointer first must lie inside it, since it becomes both the
// caller's result and the key for freeing. Moving the unique_ptr leaves the block where it is, so
// pointers into it stay valid.
void* Hand(std::unique_ptr<Block> block, void* first) {
  std::lock_guard<std::mutex> guard(Lock());
  Handed()[first] = std::move(block);
  return first;
}

namespace {

// A session keeps the set-up read at its logon.
struct Session {
  Settings settings;
};
std::map<LHANDLE, Session>& Sessions() {
  static auto* sessions = new std::map<LHANDLE, Session>;
  return *sessions;
}
constexpr std::size_t kMaxSessions = 64;

// The set-up a call works with: its session's, or (session 0) the current one, which must
// name a mail system.
ULONG SettingsOf(LHANDLE session, Settings* out) {
  if (session == 0) {
    *out = ReadSettings();
    // Without a session the settings are read at each call, so a changed profile takes effect at
    // once; a session keeps those of its logon.
    return out->configured() ? SUCCESS_SUCCESS : MAPI_E_LOGON_FAILURE;
  }
  // The settings are copied out under the lock, so the call can go on if another thread logs the
  // session off.
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Sessions().find(session);
  if (it == Sessions().end()) return MAPI_E_INVALID_SESSION;
  *out = it->second.settings;
  return SUCCESS_SUCCESS;
}

// Texts kept with a block: each stays where it is while more are added.
struct Texts {
  // A deque does not move its elements when it grows at the end. A vector would, and short strings
  // stored inside the string object would then leave dangling pointers in the structures.
  std::deque<std::string> kept;
  LPSTR keep(const std::string& s) {
    kept.push_back(s);
    return kept.back().data();
  }
};

struct RecipientBlock : Block, Texts {
  MapiRecipDesc recipient{};
};
// Owns everything a returned message points to. The vectors must not grow once their data() is
// stored in the message or handed out. MAPIAddress uses the same block for its recipients alone.
struct MessageBlock : Block, Texts {
  MapiMessage message{};
  MapiRecipDesc originator{};
  std::vector<MapiRecipDesc> recipients;
  std::vector<MapiFileDesc> files;
};

// Writes the address with its type in front, "SMTP:a@b"; code that takes recipients from a caller
// strips that prefix again.
void Fill(Texts& t, MapiRecipDesc* r, ULONG cls, const Address& a) {
  r->ulRecipClass = cls;
  r->lpszName = t.keep(a.name);
  r->lpszAddress = t.keep("SMTP:" + a.address);
}

std::string Text(LPCSTR s) { return s ? s : ""; }

// Without a configured sender the address is built from the login name and the host name, with
// "user" when the login is unknown. An empty name becomes the address.
Address Sender(const Settings& s) {
  Address a{s.fromName, s.from};
  if (a.address.empty()) {
    const passwd* pw = getpwuid(getuid());
    char host[256] = "localhost";
    // The last byte of host is left out and stays zero, so a host name cut to fit is still
    // terminated.
    gethostname(host, sizeof host - 1);
    a.address = std::string(pw && pw->pw_name ? pw->pw_name : "user") + "@" + host;
  }
  if (a.name.empty()) a.name = a.address;
  return a;
}

// The attachments of a message read go into a folder of their own under the temporary folder.
bool AttachmentFolder(std::string* out) {
  char temp[MAX_PATH] = {};
  std::string base;
  if (!GetTempPathA(sizeof temp, temp) || !vrplat::HostPathOf(temp, base)) base = "/tmp";
  std::string pattern = base + "/vdlmail-XXXXXX";
  // mkdtemp replaces the X letters in place and creates a new folder open to this user only.
  if (!mkdtemp(pattern.data())) return false;
  *out = pattern;
  return true;
}

}  // namespace

}  // namespace vrmapi

using namespace vrmapi;

// Only the session pointer is used; the window, profile name, password and flags are ignored. The
// handle is set to 0 before the settings are checked, so a failed logon leaves no stale value.
WINBASEAPI ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LHANDLE* session) {
  if (!session) return MAPI_E_FAILURE;
  *session = 0;
  Settings s = ReadSettings();
  if (!s.configured()) return MAPI_E_LOGON_FAILURE;
  // One lock covers the limit, the choice of a handle and the insertion, so two threads cannot get
  // the same handle.
  std::lock_guard<std::mutex> guard(Lock());
  if (Sessions().size() >= kMaxSessions) return MAPI_E_TOO_MANY_SESSIONS;
  static LHANDLE next = 0;
  // Handles run from 1 to 0x7FFFFFFF and then start at 1 again; 0 never comes up, as it stands for
  // no session. Handles in use are skipped, and the session limit guarantees a free one.
  do next = next % 0x7FFFFFFF + 1;
  while (Sessions().count(next));
  Sessions()[next] = Session{std::move(s)};
  *session = next;
  return SUCCESS_SUCCESS;
}

// Drops only the session. Blocks handed out belong to no session and stay valid until they are
// freed.
WINBASEAPI ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  std::lock_guard<std::mutex> guard(Lock());
  return Sessions().erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

namespace {

// A recipient as the mail dialog shows it: "Name <address>", or the one of them there is.
std::string ShownRecipient(const MapiRecipDesc& r) {
  std::string address = Text(r.lpszAddress), name = Text(r.lpszName);
  if (address.compare(0, 5, "SMTP:") == 0) address.erase(0, 5);
  if (address.empty() || name == address) return name.empty() ? address : name;
  return name.empty() ? address : name + " <" + address + ">";
}
// The names of a dialog's recipient line, separated by ";".
std::vector<std::string> NamesOf(const std::string& line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // Running to from == size handles the part after the last separator, even an empty one. "a; b;"
  // yields "a", " b" and "", of which "a" and "b" are kept after trimming.
  while (from <= line.size()) {
    const std::size_t semi = std::min(line.find(';', from), line.size());
    std::string part = line.substr(from, semi - from);
    part.erase(0, part.find_first_not_of(" \t"));
    // For a part of blanks alone the first erase already removed everything; here npos + 1 wraps
    // to 0, which leaves it empty.
    part.erase(part.find_last_not_of(" \t") + 1);
    if (!part.empty()) out.push_back(part);
    from = semi + 1;
  }
  return out;
}

}  // namespace

// Checks the recipient classes, lets the user edit if asked, resolves the recipients, maps the
// attachments and then calls Send. Each failure returns before Send, so nothing reaches the outbox
// for it.
WINBASEAPI ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR owner, MapiMessage* message, FLAGS flags, ULONG) {
  if (!message) return MAPI_E_FAILURE;
  Settings s;
  if (ULONG rc = SettingsOf(session, &s)) return rc;
  Outgoing out;
  out.from = Sender(s);
  out.subject = Text(message->lpszSubject);
  out.text = Text(message->lpszNoteText);
  for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i)
    if (message->lpRecips[i].ulRecipClass < MAPI_TO || message->lpRecips[i].ulRecipClass > MAPI_BCC)
      return MAPI_E_BAD_RECIPTYPE;
  if (flags & MAPI_DIALOG) {
    // The user edits the recipients (To and Cc; blind copies stay as given), the subject and the
    // text; the message is sent as the dialog leaves it.
    Composed c;
    c.subject = out.subject;
    c.text = out.text;
    for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i) {
      const MapiRecipDesc& r = message->lpRecips[i];
      // Blind copies are not shown in the dialog; the loop after it adds them from the caller's
      // message.
      if (r.ulRecipClass == MAPI_BCC) continue;
      std::string& line = r.ulRecipClass == MAPI_TO ? c.to : c.cc;
      line += (line.empty() ? "" : "; ") + ShownRecipient(r);
    }
    for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i) {
      const MapiFileDesc& f = message->lpFiles[i];
      c.files.push_back(SafeFileName(Text(f.lpszFileName).empty() ? Text(f.lpszPathName) : Text(f.lpszFileName)));
    }
    if (ULONG rc = ComposeMessage(reinterpret_cast<HWND>(owner), &c)) return rc;
    for (const auto& [cls, line] : {std::pair<ULONG, std::string>{MAPI_TO, c.to}, {MAPI_CC, c.cc}})
      for (const std::string& name : NamesOf(line)) {
        Address a;
        // One name that does not resolve ends the whole call with Resolve's code.
        if (ULONG rc = Resolve(s, name, &a)) return rc;
        out.recipients.push_back({cls, a});
      }
    out.subject = c.subject;
    out.text = c.text;
  }
  for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    // The To and Cc recipients already came from the edited lines; taking them from the message
    // too would send to them twice or undo a removal.
    if ((flags & MAPI_DIALOG) && r.ulRecipClass != MAPI_BCC) continue;
    Address a;
    const std::string given = Text(r.lpszAddress).empty() ? Text(r.lpszName) : Text(r.lpszAddress);
    if (ULONG rc = Resolve(s, given, &a)) return rc;
    // When the caller gave both a name and an address, its name replaces the one Resolve found.
    if (!Text(r.lpszName).empty() && !Text(r.lpszAddress).empty()) a.name = r.lpszName;
    out.recipients.push_back({r.ulRecipClass, a});
  }
  // Reached with no recipients when the caller gave none or the user emptied the lines.
  if (out.recipients.empty()) return MAPI_E_INVALID_RECIPS;
  // A class is a name of visible characters: it ends at the first other one, and nothing after
  // that reaches the message's header.
  for (unsigned char c : Text(message->lpszMessageType)) {
    if (c <= 0x20 || c >= 0x7F) break;
    out.type += char(c);
  }
  for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    std::string host;
    if (!f.lpszPathName || !*f.lpszPathName || !vrplat::HostPathOf(f.lpszPathName, host))
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    std::string name = Text(f.lpszFileName);
    // Without a display name the path serves instead, and SafeFileName reduces it to a file name.
    if (name.empty()) name = f.lpszPathName;
    out.files.push_back({host, SafeFileName(name)});
  }
  return Send(s, out, nullptr);
}

// Keeps no search state between calls: the seed is the identifier returned last, and the search
// goes on behind it in the current list. An empty seed starts at the oldest message.
WINBASEAPI ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR messageType, LPSTR seed, FLAGS flags, ULONG,
                                     LPSTR messageId) {
  if (!messageId) return MAPI_E_FAILURE;
  Settings s;
  if (ULONG rc = SettingsOf(session, &s)) return rc;
  const std::string type = Text(messageType);
  std::vector<Entry> entries;
  if (ULONG rc = ListInbox(s, &entries)) return rc;
  std::size_t from = 0;
  const std::string after = Text(seed);
  if (!after.empty()) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == after; });
    // A seed whose message has left the inbox since the last call ends the search with this error.
    if (it == entries.end()) return MAPI_E_INVALID_MESSAGE;
    from = std::size_t(it - entries.begin()) + 1;
  }
  for (std::size_t i = from; i < entries.size(); ++i) {
    // Testing the flag first spares reading the files of messages already seen.
    if ((flags & MAPI_UNREAD_ONLY) && !entries[i].unread) continue;
    // The class from the envelope: a message without one is an interpersonal one.
    std::ifstream in(entries[i].path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Incoming head;
    if (!ParseMessage(bytes.str(), false, &head) || !MatchesType(head.type, type)) continue;
    // Copies the terminator as well. The caller's buffer must hold kMapiMessageIdSize bytes, and
    // listed identifiers are shorter than that.
    std::memcpy(messageId, entries[i].id.c_str(), entries[i].id.size() + 1);
    return SUCCESS_SUCCESS;
  }
  return MAPI_E_NO_MESSAGES;
}

WINBASEAPI ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR messageId, FLAGS flags, ULONG,
                                     MapiMessage** message) {
  if (!message) return MAPI_E_FAILURE;
  *message = nullptr;
  Settings s;
  if (ULONG rc = SettingsOf(session, &s)) return rc;
  const std::string id = Text(messageId);
  if (!ValidMessageId(id)) return MAPI_E_INVALID_MESSAGE;
  std::vector<Entry> entries;
  if (ULONG rc = ListInbox(s, &entries)) return rc;
  // The identifier is only compared with the listed entries and never joined to a path, so it can
  // reach nothing outside the inbox.
  auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
  if (it == entries.end()) return MAPI_E_INVALID_MESSAGE;
  std::ifstream in(it->path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Catches a file that could not be opened, for example one moved since the listing.
  if (!in) return MAPI_E_FAILURE;
  Incoming m;
  const bool bodies = !(flags & MAPI_ENVELOPE_ONLY);
  if (!ParseMessage(bytes.str(), bodies, &m)) return MAPI_E_INVALID_MESSAGE;

  // The unique_ptr owns the block until Hand takes it, so the error returns below release
  // everything built so far.
  auto block = std::make_unique<MessageBlock>();
  MapiMessage& out = block->message;
  // An empty subject leaves the pointer null, so a caller must expect that.
  if (!m.subject.empty()) out.lpszSubject = block->keep(m.subject);
  if (bodies) out.lpszNoteText = block->keep(m.text);
  out.lpszMessageType = block->keep(m.type);
  // A message without a date gets the modification time of its file, in local time.
  if (m.date.empty()) {
    struct stat st{};
    if (stat(it->path.c_str(), &st) == 0) {
      char text[32];
      std::tm tm{};
      localtime_r(&st.st_mtime, &tm);
      std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &tm);
      m.date = text;
    }
  }
  out.lpszDateReceived = block->keep(m.date);
  // Reports the state before this call, even though the message may be marked as seen below.
  out.flFlags = it->unread ? FLAGS(MAPI_UNREAD) : FLAGS(0);
  if (m.hasFrom) {
    Fill(*block, &block->originator, MAPI_ORIG, m.from);
    out.lpOriginator = &block->originator;
  }
  // The vector gets its full size before its address is stored; growing it later would move the
  // descriptors.
  block->recipients.resize(m.recipients.size());
  for (std::size_t i = 0; i < m.recipients.size(); ++i)
    Fill(*block, &block->recipients[i], m.recipients[i].first, m.recipients[i].second);
  out.nRecipCount = ULONG(block->recipients.size());
  out.lpRecips = block->recipients.empty() ? nullptr : block->recipients.data();
  if (bodies && !(flags & MAPI_SUPPRESS_ATTACH) && !m.files.empty()) {
    std::string folder;
    if (!AttachmentFolder(&folder)) return MAPI_E_ATTACHMENT_WRITE_FAILURE;
    std::vector<std::string> used;
    for (const Incoming::Part& p : m.files) {
      // Two parts of one name get names of their own.
      std::string name = SafeFileName(p.name), unique = name;
      // Three parts named "a.txt" become "a.txt", "2-a.txt" and "3-a.txt".
      for (int n = 2; std::find(used.begin(), used.end(), unique) != used.end(); ++n)
        unique = std::to_string(n) + "-" + name;
      used.push_back(unique);
      const std::string path = folder + "/" + unique;
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(p.bytes.data(), std::streamsize(p.bytes.size()));
      // Closing flushes the buffered data, so the test that follows also catches a write that
      // fails only then.
      file.close();
      if (!file) return MAPI_E_ATTACHMENT_WRITE_FAILURE;
      MapiFileDesc f{};
      // All bits set is the MAPI value for an attachment without a place in the text.
      f.nPosition = ~ULONG(0);
      // The caller gets a DOS path to the written file. The file name beside it is the one the
      // message gave, so two attachments may share a name but not a path.
      f.lpszPathName = block->keep(vrplat::DosPathOf(path));
      f.lpszFileName = block->keep(p.name.empty() ? unique : p.name);
      block->files.push_back(f);
    }
    out.nFileCount = ULONG(block->files.size());
    out.lpFiles = block->files.data();
  }
  // Comes after the steps that can fail, so a message whose attachments could not be written stays
  // unread. MAPI_PEEK leaves it unread in any case.
  if (!(flags & MAPI_PEEK)) MarkSeen(s, *it);
  // Taken before the move, because block is null afterwards. The message lies behind the base
  // classes, so its address differs from the block's and has to be the key.
  MapiMessage* first = &block->message;
  *message = static_cast<MapiMessage*>(Hand(std::move(block), first));
  return SUCCESS_SUCCESS;
}

// The caller gets one descriptor of class MAPI_TO and frees it with MAPIFreeBuffer. An unknown or
// ambiguous name returns Resolve's code and leaves the result null.
WINBASEAPI ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, FLAGS, ULONG,
                                        MapiRecipDesc** recipient) {
  // Not built: the dialog that picks one of several matching names (MAPI_DIALOG).
  if (!recipient) return MAPI_E_FAILURE;
  *recipient = nullptr;
  Settings s;
  if (ULONG rc = SettingsOf(session, &s)) return rc;
  Address a;
  if (ULONG rc = Resolve(s, Text(name), &a)) return rc;
  auto block = std::make_unique<RecipientBlock>();
  Fill(*block, &block->recipient, MAPI_TO, a);
  MapiRecipDesc* first = &block->recipient;
  *recipient = static_cast<MapiRecipDesc*>(Hand(std::move(block), first));
  return SUCCESS_SUCCESS;
}

WINBASEAPI ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR owner, LPSTR caption, ULONG editFields, LPSTR,
                                    ULONG count, MapiRecipDesc* recipients, FLAGS, ULONG, ULONG* newCount,
                                    MapiRecipDesc** newRecipients) {
  // The outputs are cleared before the checks, so each error return leaves a zero count and a null
  // pointer in those given.
  if (newCount) *newCount = 0;
  if (newRecipients) *newRecipients = nullptr;
  if (editFields > 4) return MAPI_E_INVALID_EDITFIELDS;
  if (!newCount || !newRecipients) return MAPI_E_FAILURE;
  Settings s;
  if (ULONG rc = SettingsOf(session, &s)) return rc;
  // The lists start from the recipients given (4 lists are the three there are).
  std::vector<std::pair<ULONG, Address>> chosen;
  for (ULONG i = 0; recipients && i < count; ++i) {
    const MapiRecipDesc& r = recipients[i];
    std::string address = Text(r.lpszAddress);
    // The prefix is removed because Fill adds it again; otherwise the result would read
    // "SMTP:SMTP:a@b".
    if (address.compare(0, 5, "SMTP:") == 0) address.erase(0, 5);
    if (address.empty()) address = Text(r.lpszName);
    chosen.push_back({r.ulRecipClass, Address{Text(r.lpszName), address}});
  }
  if (ULONG rc = PickAddresses(s, reinterpret_cast<HWND>(owner), Text(caption), int(editFields), &chosen)) return rc;
  // No recipients is a success with count 0 and a null pointer, and there is no block to free.
  if (chosen.empty()) return SUCCESS_SUCCESS;
  auto block = std::make_unique<MessageBlock>();
  block->recipients.resize(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    Address& a = chosen[i].second;
    if (a.name.empty()) a.name = a.address;  // a recipient is shown by a name
    Fill(*block, &block->recipients[i], chosen[i].first, a);
  }
  *newCount = ULONG(chosen.size());
  // The first descriptor is both the start of the returned array and the key, so one
  // MAPIFreeBuffer call releases the array and its strings.
  MapiRecipDesc* first = block->recipients.data();
  *newRecipients = static_cast<MapiRecipDesc*>(Hand(std::move(block), first));
  return SUCCESS_SUCCESS;
}

// Takes only the exact pointer a call returned; a pointer inside a block is not a key. The strings
// and arrays go with their block.
WINBASEAPI ULONG WINAPI MAPIFreeBuffer(LPVOID memory) {
  if (!memory) return SUCCESS_SUCCESS;
  // Declared outside the locked scope, so the block is destroyed after the mutex is released.
  std::unique_ptr<Block> block;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Handed().find(memory);
    // A pointer never handed out, or already freed and not reused, is not in the table and is
    // refused without being read.
    if (it == Handed().end()) return MAPI_E_FAILURE;
    block = std::move(it->second);
    Handed().erase(it);
  }
  return SUCCESS_SUCCESS;
}
