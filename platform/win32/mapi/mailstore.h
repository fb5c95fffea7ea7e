// What the mail library's parts share: the user's mail set-up, the messages written to the
// outbox, the Maildir inbox, the address book, and the blocks handed to callers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win32/mapi.h"

// Internals that the library's tests and fuzz target call.
#define VRMAPITESTAPI __attribute__((visibility("default")))

namespace vrmapi {

// The mail set-up, read from the "Mail" section of the user's profile. Folders and programs
// are host paths; an empty one is not set.
struct Settings {
  std::string outbox;       // Outbox: messages are written here
  std::string inbox;        // Inbox: a Maildir folder (cur, new, tmp)
  std::string sendmail;     // SendMail: the program that takes a written message on its input
  std::string from;         // From: the sender's address
  std::string fromName;     // FromName: the name shown with it
  std::string addressBook;  // AddressBook: a file of addresses, one or more a line
  bool configured() const { return !outbox.empty() || !inbox.empty(); }
};
Settings ReadSettings();

// Text in the system's code page (Windows-1252) and in UTF-8.
std::string ToUtf8(const std::string& ansi);
std::string FromUtf8(const std::string& utf8);

// An address, resolved: the name shown and the address (empty when none).
struct Address {
  std::string name;
  std::string address;
};
// A name resolved through the address book: SUCCESS_SUCCESS, MAPI_E_AMBIGUOUS_RECIPIENT or
// MAPI_E_UNKNOWN_RECIPIENT. A text that is itself one mailbox ("Name <a@b>", "a@b") resolves to it.
ULONG Resolve(const Settings& s, const std::string& name, Address* out);

// The entries of the set-up's address book, in its order.
std::vector<Address> AddressBook(const Settings& s);
// The address book dialog over the set-up's book with lists (0 to 3: To, Cc, Bcc) of the
// recipients chosen, which it starts from: SUCCESS_SUCCESS with the lists as the user left
// them, or MAPI_USER_ABORT with them as they were.
ULONG PickAddresses(const Settings& s, HWND owner, const std::string& caption, int lists,
                    std::vector<std::pair<ULONG, Address>>* chosen);

// The mail dialog's message: the recipient lines (names separated by ";"), the subject, the
// text, and the names of the attachments shown. SUCCESS_SUCCESS when the user sends it as left,
// MAPI_USER_ABORT when the user cancels.
struct Composed {
  std::string to, cc, subject, text;
  std::vector<std::string> files;
};
ULONG ComposeMessage(HWND owner, Composed* message);

// One outgoing message, its texts in Windows-1252.
struct Outgoing {
  Address from;
  std::vector<std::pair<ULONG, Address>> recipients;  // class and address
  std::string subject, text;
  std::string type;  // the message class; empty for an interpersonal message
  struct File {
    std::string path;  // host path
    std::string name;  // the name it is shown with (Windows-1252)
  };
  std::vector<File> files;
};
// Writes the message as an RFC 5322 file into the outbox and, when the set-up names a
// program, hands the file to it; a message the program took leaves the outbox, one it refused
// stays. The written file's host path goes to *written while the file is there.
ULONG Send(const Settings& s, const Outgoing& m, std::string* written);

// The class of interpersonal messages; a class's own kinds are named after it ("IPM.Note").
inline constexpr char kInterpersonal[] = "IPM";
// The header that carries a message's class when it is not an interpersonal one.
inline constexpr char kTypeHeader[] = "X-Message-Type";
// Whether a message of a class is found by a search for a class (empty: interpersonal ones):
// the same class, or one of its kinds, in any case.
VRMAPITESTAPI bool MatchesType(const std::string& messageType, const std::string& wanted);

// A message read back, its texts in Windows-1252.
struct Incoming {
  std::string subject, text, date;
  std::string type = kInterpersonal;  // the message class
  Address from;
  bool hasFrom = false;
  std::vector<std::pair<ULONG, Address>> recipients;
  struct Part {
    std::string name;   // the file name the message gives (may be empty)
    std::string bytes;  // the decoded content
  };
  std::vector<Part> files;
};
// Reads a message from its bytes; false when they hold no message. Without bodies only the
// envelope is read.
VRMAPITESTAPI bool ParseMessage(const std::string& bytes, bool bodies, Incoming* out);
// A file name of the caller's folder made from a name a message gives: no folders, no
// control characters, no leading dot; "attach.dat" when nothing is left.
std::string SafeFileName(const std::string& name);

// The inbox: entries by identifier, oldest first.
struct Entry {
  std::string id;    // the unique part of the file name
  std::string path;  // host path
  bool unread;
};
ULONG ListInbox(const Settings& s, std::vector<Entry>* out);
// Marks an entry as seen (moved to cur with the S flag).
void MarkSeen(const Settings& s, const Entry& e);
bool ValidMessageId(const std::string& id);

// A block handed to a caller, freed by MAPIFreeBuffer.
struct Block {
  virtual ~Block() = default;
};
void* Hand(std::unique_ptr<Block> block, void* first);

}  // namespace vrmapi
