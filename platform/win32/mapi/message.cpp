// Messages as RFC 5322 text with MIME parts: composed for the outbox and read back from the
// inbox through GMime; addresses through the address book.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "mailstore.h"
// After the Windows types, whose TRUE and FALSE the library then keeps.
#include <gmime/gmime.h>

// Turns messages into MIME text and back, with the callers' strings in Windows-1252 and GMime's in
// UTF-8. Send builds a message from an Outgoing, puts it complete into the outbox folder and, when
// a mail program is set, hands the file to it. ParseMessage fills an Incoming from stored bytes,
// and MatchesType compares message classes. Resolve turns a typed name into an address, by parsing
// it or by searching the book that AddressBook reads. The public functions that use GMime start it
// first through StartGMime, so their callers need no set-up call.
extern char** environ;

namespace vrmapi {

namespace {

void StartGMime() {
  // The flag is shared by all callers, so threads entering together wait until the one g_mime_init
  // has finished.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// A character the target set lacks becomes "?", but input that is malformed in the source set
// makes the conversion fail, and the result is then empty. An empty result can therefore mean
// empty input or failure.
std::string Convert(const std::string& text, const char* to, const char* from) {
  if (text.empty()) return text;
  gsize written = 0;
  GError* error = nullptr;
  gchar* out = g_convert_with_fallback(text.data(), gssize(text.size()), to, from, "?", nullptr, &written, &error);
  if (!out) {
    if (error) g_error_free(error);
    return std::string();
  }
  std::string result(out, written);
  g_free(out);
  return result;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::strchr(" \t\r\n", s[b])) ++b;
  while (e > b && std::strchr(" \t\r\n", s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The mailboxes of an address text (UTF-8), groups opened up.
void Mailboxes(InternetAddressList* list, std::vector<Address>* out) {
  // Null counts as an empty list, so callers can pass on what GMime returns without a test.
  // Results are appended and the vector is not cleared.
  if (!list) return;
  const int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(a)) {
      Mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
    const char* name = internet_address_get_name(a);
    Address m{FromUtf8(name ? name : ""), FromUtf8(addr ? addr : "")};
    // A mailbox without a display name takes its address as the name. AddMailbox relies on this
    // and leaves out a name equal to the address.
    if (m.name.empty()) m.name = m.address;
    out->push_back(m);
  }
}
std::vector<Address> ParseAddresses(const std::string& ansi) {
  std::vector<Address> out;
  InternetAddressList* list = internet_address_list_parse(nullptr, ToUtf8(ansi).c_str());
  if (!list) return out;
  Mailboxes(list, &out);
  // The list owns its addresses; the texts were copied into out before this, so the result
  // outlives it.
  g_object_unref(list);
  return out;
}


// Line ends: the system's texts end their lines with CR LF, GMime's with LF alone.
std::string UnixLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}
// Adds a CR only where none stands before the LF, so text that already has CR LF passes unchanged:
// "a\nb\r\n" becomes "a\r\nb\r\n".
std::string DosLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool StartsNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// Reads the file anew on each call, so edits show at once. A book that is not set or cannot be
// opened gives no entries. One line may hold several mailboxes separated by commas, and those
// without an "@" are dropped.
std::vector<Address> AddressBook(const Settings& s) {
  StartGMime();
  std::vector<Address> book;
  if (s.addressBook.empty()) return book;
  std::ifstream in(s.addressBook);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    for (const Address& a : ParseAddresses(line))
      if (a.address.find('@') != std::string::npos) book.push_back(a);
  }
  return book;
}

std::string ToUtf8(const std::string& ansi) { return Convert(ansi, "UTF-8", "WINDOWS-1252"); }
std::string FromUtf8(const std::string& utf8) { return Convert(utf8, "WINDOWS-1252", "UTF-8"); }

// Writes *out only on success. A name with an "@" is parsed as an address and need not be in the
// book; other names must lead to exactly one entry of it.
ULONG Resolve(const Settings& s, const std::string& given, Address* out) {
  StartGMime();
  std::string name = Trim(given);
  if (StartsNoCase(name, "SMTP:")) name = Trim(name.substr(5));
  if (name.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
  if (name.find('@') != std::string::npos) {
    std::vector<Address> parsed = ParseAddresses(name);
    if (parsed.size() == 1 && parsed[0].address.find('@') != std::string::npos) {
      *out = parsed[0];
      return SUCCESS_SUCCESS;
    }
    return parsed.size() > 1 ? MAPI_E_AMBIGUOUS_RECIPIENT : MAPI_E_UNKNOWN_RECIPIENT;
  }
  // The whole name first, then names and addresses that begin with it.
  std::vector<Address> book = AddressBook(s), exact, begins;
  for (const Address& a : book) {
    if (strcasecmp(a.name.c_str(), name.c_str()) == 0) exact.push_back(a);
    if (StartsNoCase(a.name, name) || StartsNoCase(a.address, name)) begins.push_back(a);
  }
  // A whole-name match beats the prefix matches: with "Ann" and "Ann Lee" in the book, "Ann" finds
  // the first alone. With "Ann Lee" and "Anna Berg" it has two prefix matches and is ambiguous.
  // Two entries of the same full name are ambiguous too.
  const std::vector<Address>& found = exact.empty() ? begins : exact;
  if (found.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
  if (found.size() > 1) return MAPI_E_AMBIGUOUS_RECIPIENT;
  *out = found[0];
  return SUCCESS_SUCCESS;
}

// Reduces a given name to a plain file name, never empty and at most 200 bytes: "../../evil.txt"
// becomes "evil.txt", and ".." becomes "attach.dat". Control characters go before the leading dots
// are stripped, as one of them could otherwise stand in front of a dot and keep it in place.
std::string SafeFileName(const std::string& given) {
  std::string name = given;
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  std::string out;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  while (!out.empty() && (out[0] == '.' || out[0] == ' ')) out.erase(0, 1);
  if (out.size() > 200) out.resize(200);
  return out.empty() ? "attach.dat" : out;
}

namespace {

// The bytes of a named file, opened read-only as that file itself: a link, a device or a
// folder in its place is refused.
ULONG ReadAttachment(const std::string& path, std::string* bytes) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_NONBLOCK
  // keeps the open from waiting for a writer if the path is a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? MAPI_E_ATTACHMENT_NOT_FOUND : MAPI_E_ATTACHMENT_OPEN_FAILURE;
  struct stat st{};
  // The check is made on the open descriptor, not on the path, so it concerns the very file that
  // is read below. A folder can be opened read-only and is turned away here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    }
    if (n == 0) break;
    bytes->append(buffer, std::size_t(n));
  }
  close(fd);
  return SUCCESS_SUCCESS;
}

void AddMailbox(GMimeMessage* m, GMimeAddressType type, const Address& a) {
  // The converted strings are temporaries that live until the end of the whole call, which is long
  // enough for their c_str() pointers.
  g_mime_message_add_mailbox(m, type, a.name == a.address ? nullptr : ToUtf8(a.name).c_str(),
                             ToUtf8(a.address).c_str());
}

// Joins time, process and a counter, as in "1700000000.P42Q1.host", so two messages of one process
// within the same second still differ. The result serves as file name and as the left part of the
// message id.
std::string UniqueName() {
  static std::atomic<unsigned> counter{0};
  char host[64] = "localhost";
  // One byte less than the array is offered, so its last zero stays as terminator even if the host
  // name is cut.
  gethostname(host, sizeof host - 1);
  for (char* c = host; *c; ++c)
    if (*c == '/' || *c == ':') *c = '_';
  return std::to_string(std::time(nullptr)) + ".P" + std::to_string(getpid()) + "Q" +
         std::to_string(counter.fetch_add(1) + 1) + "." + host;
}

// Runs the set-up's program with the message file as its input and waits for it; the
// recipients come from the message's own header lines (-t), so no text of the message
// becomes an argument.
ULONG HandOver(const std::string& program, const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MAPI_E_FAILURE;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 0 stays open in the program, while the original closes at exec through
  // O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, fd, 0);
  // These strings must outlive the spawn call, since argv only points into them. With -i, a line
  // holding a single dot does not end the input.
  std::vector<std::string> args = {program, "-t", "-i"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A bare program name is looked up in PATH; one with a slash is run as that path. No shell is
  // involved, so the setting is one file name and is not split at spaces.
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  if (rc != 0) return MAPI_E_FAILURE;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return MAPI_E_FAILURE;
  // Death by a signal counts as failure, just like an exit code other than zero.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SUCCESS_SUCCESS : MAPI_E_NETWORK_FAILURE;
}

}  // namespace

// The attachments are read before the outbox is touched, so a missing one leaves no file behind.
// *written is set when the message stays in the outbox, which includes a failed hand-over; it is
// left alone when the program took the message or nothing was stored.
ULONG Send(const Settings& s, const Outgoing& out, std::string* written) {
  StartGMime();
  if (s.outbox.empty()) return MAPI_E_FAILURE;
  GMimeMessage* m = g_mime_message_new(TRUE);
  AddMailbox(m, GMIME_ADDRESS_TYPE_FROM, out.from);
  // A class other than Cc or Bcc goes to To, so classes have to be checked before this. Blind
  // copies are put into the header because the program reads its recipients there.
  for (const auto& [cls, a] : out.recipients)
    AddMailbox(m, cls == MAPI_CC ? GMIME_ADDRESS_TYPE_CC : cls == MAPI_BCC ? GMIME_ADDRESS_TYPE_BCC : GMIME_ADDRESS_TYPE_TO,
               a);
  if (!out.subject.empty()) g_mime_message_set_subject(m, ToUtf8(out.subject).c_str(), "utf-8");
  if (!out.type.empty() && strcasecmp(out.type.c_str(), kInterpersonal) != 0)
    g_mime_object_set_header(GMIME_OBJECT(m), kTypeHeader, out.type.c_str(), nullptr);
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(m, now);
  g_date_time_unref(now);
  const std::string unique = UniqueName();
  const std::size_t at = out.from.address.find('@');
  g_mime_message_set_message_id(
      m, (unique + "@" + (at == std::string::npos ? std::string("localhost") : out.from.address.substr(at + 1))).c_str());

  GMimeTextPart* body = g_mime_text_part_new_with_subtype("plain");
  g_mime_text_part_set_text(body, ToUtf8(UnixLines(out.text)).c_str());
  ULONG rc = SUCCESS_SUCCESS;
  if (out.files.empty()) {
    g_mime_message_set_mime_part(m, GMIME_OBJECT(body));
  } else {
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, GMIME_OBJECT(body));
    for (const Outgoing::File& f : out.files) {
      std::string bytes;
      rc = ReadAttachment(f.path, &bytes);
      // Leaving the loop still runs the clean-up below; the non-zero rc then skips the writing.
      if (rc) break;
      GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
      g_mime_part_set_filename(part, ToUtf8(f.name).c_str());
      // The memory stream takes its own copy, so bytes may go at the end of each round.
      GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
      GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
      g_mime_part_set_content(part, content);
      // The wrapper above marks the stream as unencoded; this sets the encoding used when the
      // message is written, which keeps arbitrary bytes intact in a text file.
      g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
      g_object_unref(content);
      g_object_unref(stream);
      g_mime_multipart_add(mixed, GMIME_OBJECT(part));
      g_object_unref(part);
    }
    g_mime_message_set_mime_part(m, GMIME_OBJECT(mixed));
    g_object_unref(mixed);
  }
  // The message or the multipart holds its own reference by now, so only the local one is given
  // up.
  g_object_unref(body);

  if (rc == SUCCESS_SUCCESS) {
    // Written under a name of its own and renamed when complete, so a reader of the outbox
    // never sees half a message.
    const std::string name = s.outbox + "/" + unique + ".eml", part = s.outbox + "/." + unique + ".tmp";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      rc = errno == ENOSPC ? MAPI_E_DISK_FULL : MAPI_E_FAILURE;
    } else {
      GMimeStream* stream = g_mime_stream_fs_new(fd);
      GMimeFormatOptions* format = g_mime_format_options_new();
      g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
      // The sync comes after the flush and before the stream closes fd, so the data is on its way
      // to disk before the rename gives the file its final name.
      const bool ok = g_mime_object_write_to_stream(GMIME_OBJECT(m), format, stream) >= 0 &&
                      g_mime_stream_flush(stream) == 0 && fsync(fd) == 0;
      g_mime_format_options_free(format);
      g_object_unref(stream);  // closes the file
      if (!ok || rename(part.c_str(), name.c_str()) != 0) {
        unlink(part.c_str());
        rc = MAPI_E_DISK_FULL;
      } else {
        // The program gets the renamed file, and the file is removed only after success, so a
        // refused message is kept.
        if (!s.sendmail.empty()) rc = HandOver(s.sendmail, name);
        if (rc == SUCCESS_SUCCESS && !s.sendmail.empty()) unlink(name.c_str());
        else if (written) *written = name;
      }
    }
  }
  g_object_unref(m);
  return rc;
}

namespace {

// Passes the target and the chosen body part through GMime's single user pointer. Both are
// borrowed for the length of the walk.
struct Collect {
  Incoming* out;
  GMimeObject* body;
};

void CollectPart(GMimeObject*, GMimeObject* part, gpointer data) {
  auto* c = static_cast<Collect*>(data);
  // The body is recognised by identity, so its text does not appear again as a file. Multiparts
  // and embedded messages are no GMimePart and are passed over.
  if (part == c->body || !GMIME_IS_PART(part)) return;
  GMimePart* p = GMIME_PART(part);
  const char* file = g_mime_part_get_filename(p);
  if (!g_mime_part_is_attachment(p) && !file) return;
  Incoming::Part f;
  // The name is kept as the sender gave it; it has to go through SafeFileName before a file is
  // made from it.
  f.name = FromUtf8(file ? file : "");
  if (GMimeDataWrapper* content = g_mime_part_get_content(p)) {
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    // Writing to the stream has undone the transfer encoding. The array belongs to the stream, so
    // its bytes are copied before the unref.
    if (bytes) f.bytes.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(mem);
  }
  c->out->files.push_back(std::move(f));
}

void Recipients(GMimeMessage* m, GMimeAddressType type, ULONG cls, Incoming* out) {
  std::vector<Address> list;
  Mailboxes(g_mime_message_get_addresses(m, type), &list);
  for (const Address& a : list) out->recipients.push_back({cls, a});
}

}  // namespace

// Matches a class and its subclasses without regard to case, cutting only at a dot: "IPC.Vandrel"
// takes "IPC.Vandrel.Sync", but "IPC.Van" does not, as a "d" follows.
bool MatchesType(const std::string& messageType, const std::string& wanted) {
  const std::string& w = wanted.empty() ? std::string(kInterpersonal) : wanted;
  if (messageType.size() < w.size() || strncasecmp(messageType.c_str(), w.c_str(), w.size()) != 0) return false;
  return messageType.size() == w.size() || messageType[w.size()] == '.';
}

// On false *out is unchanged; otherwise it is reset first, so nothing of an earlier message
// remains. Without bodies just the envelope is filled, and text and files stay empty.
bool ParseMessage(const std::string& bytes, bool bodies, Incoming* out) {
  StartGMime();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  if (!m) return false;
  *out = Incoming{};
  if (const char* subject = g_mime_message_get_subject(m)) out->subject = FromUtf8(subject);
  if (const char* type = g_mime_object_get_header(GMIME_OBJECT(m), kTypeHeader)) {
    std::string t = type;
    t.erase(0, t.find_first_not_of(" \t"));
    // A header of blanks alone is empty by now: find_last_not_of gives npos, plus one is zero, and
    // erasing from there is harmless. The type then keeps its initial value.
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    if (!t.empty()) out->type = t;
  }
  std::vector<Address> from;
  Mailboxes(g_mime_message_get_from(m), &from);
  if (!from.empty()) {
    out->from = from[0];
    out->hasFrom = true;
  }
  // Blind copies are not collected, even if the stored header has them.
  Recipients(m, GMIME_ADDRESS_TYPE_TO, MAPI_TO, out);
  Recipients(m, GMIME_ADDRESS_TYPE_CC, MAPI_CC, out);
  if (GDateTime* date = g_mime_message_get_date(m)) {
    // GMime keeps the date, so only the formatted text is freed here.
    if (gchar* text = g_date_time_format(date, "%Y/%m/%d %H:%M")) {
      out->date = text;
      g_free(text);
    }
  }
  if (bodies) {
    GMimeObject* body = g_mime_message_get_body(m);
    if (body && GMIME_IS_TEXT_PART(body)) {
      if (char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body))) {
        // The conversion comes first and the line ends after it; text that already has CR LF is
        // not doubled.
        out->text = DosLines(FromUtf8(text));
        g_free(text);
      }
    }
    Collect c{out, body};
    g_mime_message_foreach(m, CollectPart, &c);
  }
  g_object_unref(m);
  return true;
}

}  // namespace vrmapi
