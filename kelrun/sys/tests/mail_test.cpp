// Mail from compiled scripts and the mail session beneath it, over a mail set-up of scratch
// folders: a fresh value, the no-mail-system answers, attachments and their positions, the
// recipients, the inbox, and a message sent with an attachment and read back.
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/mailwrap.h"
#include "envrecorder.h"
#include "sysscript.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"
#include "win32/profile.h"

namespace kelsystest {
namespace mail_test {

// Every test starts and ends without a [Mail] profile section and with the library folder reset. A
// test that skips Configure therefore runs with no mail set-up, and the tests of the
// no-mail-system answers rely on that.
class MailScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    // A null key deletes the whole [Mail] section, so entries that a single test adds, such as
    // AddressBook, go too without being named here.
    WriteProfileStringA("Mail", nullptr, nullptr);
    VDL_SetMailLibraryFolder(nullptr);
  }
  void TearDown() override {
    WriteProfileStringA("Mail", nullptr, nullptr);
    VDL_SetMailLibraryFolder(nullptr);
    DbObjectTest::TearDown();
  }
  // Makes the folders on the host, then names them in the profile as DOS paths. The inbox has the
  // new, cur and tmp folders of a maildir. It must run before Deliver and before anything that
  // logs on to mail.
  void Configure() {
    outbox = hostRoot + "/outbox";
    inbox = hostRoot + "/inbox";
    // The inbox stands before its three subfolders because mkdir makes one level only.
    for (const std::string& d : {outbox, inbox, inbox + "/new", inbox + "/cur", inbox + "/tmp"}) mkdir(d.c_str(), 0700);
    WriteProfileStringA("Mail", "Outbox", vrplat::DosPathOf(outbox).c_str());
    WriteProfileStringA("Mail", "Inbox", vrplat::DosPathOf(inbox).c_str());
    WriteProfileStringA("Mail", "From", "Office Clerk <clerk@example.org>");
  }
  // Puts an unread message straight into the inbox's new folder. The file name is the id that the
  // scripts later list, seed with and read by. The To line holds two addresses, and the blank line
  // after Subject separates the headers from the body.
  void Deliver(const std::string& name, const std::string& subject, const std::string& body = "Text.\r\n") {
    vrtest::WriteHostFile(inbox + "/new/" + name,
                          "From: Ann Lee <ann@example.org>\r\nTo: clerk@example.org, bob@example.org\r\n"
                          "Subject: " +
                              subject + "\r\n\r\n" + body);
  }
  std::string outbox, inbox;
};

// Each proc takes one String and returns one String, so that s.text can run it and compare a
// single answer; a raised error comes back as "<failed code>". Each proc also declares its own
// Mail, so nothing set in one call reaches the next.
const char* const kSource =
    "proc fresh(x String) String var m Mail endVar\r\n"
    "  return \"[\" + m.getSubject() + \"][\" + m.getMessage() + \"]\" + String(m.getAddressCount())\r\n"
    "endProc\r\n"
    "proc sendTo(a String) String var m Mail endVar\r\n"
    "  m.setSubject(\"Figures\")\r\n"
    "  if a <> \"\" then m.addAddress(a) endIf\r\n"
    "  m.send()\r\n"
    "  return \"sent\"\r\n"
    "endProc\r\n"
    "proc positions(p String) String var m Mail f String n String pos LongInt r String endVar\r\n"
    "  m.setMessage(\"Hello\")\r\n"
    "  m.addAttachment(p, \"first\", 1)\r\n"
    "  m.addAttachment(p, \"second\", 0)\r\n"
    "  m.addAttachment(p)\r\n"
    "  m.getAttachment(1, f, n, pos) r = n + \"@\" + String(pos)\r\n"
    "  m.getAttachment(2, f, n, pos) r = r + \";\" + n + \"@\" + String(pos)\r\n"
    "  m.getAttachment(3, f, n, pos) r = r + \";\" + n + \"@\" + String(pos)\r\n"
    "  return r + \";\" + String(m.getAttachmentCount())\r\n"
    "endProc\r\n"
    "proc negative(p String) String var m Mail endVar m.addAttachment(p, \"x\", -1) return \"added\" endProc\r\n"
    "proc indexZero(p String) String var m Mail f String n String pos LongInt endVar\r\n"
    "  m.addAttachment(p) m.getAttachment(0, f, n, pos) return \"read\"\r\n"
    "endProc\r\n"
    "proc addresses(i String) String var m Mail n String a String t SmallInt endVar\r\n"
    "  m.addAddress(\"Ann Lee <ann@example.org>\")\r\n"
    "  m.addAddress(\"bob@example.org\", 2)\r\n"
    "  m.addAddress(\"carl@example.org\", 3)\r\n"
    "  m.getAddress(LongInt(i), n, a, t)\r\n"
    "  return n + \"|\" + String(t)\r\n"
    "endProc\r\n"
    "proc inbox(args String) String var m Mail ids Array[] String r String i LongInt endVar\r\n"
    "  ids.addLast(\"old\")\r\n"
    "  if args = \"all\" then m.enumInbox(ids, False)\r\n"
    "  else if args = \"unread\" then m.enumInbox(ids, True)\r\n"
    "  else m.enumInbox(ids, False, \"\", LongInt(args)) endIf endIf\r\n"
    "  r = String(ids.size())\r\n"
    "  for i from 1 to ids.size() r = r + \"|\" + ids[i] endFor\r\n"
    "  return r\r\n"
    "endProc\r\n"
    "proc after(seed String) String var m Mail ids Array[] String endVar\r\n"
    "  m.enumInbox(ids, False, seed, 0)\r\n"
    "  return String(ids.size())\r\n"
    "endProc\r\n"
    "proc read(id String) String var m Mail n String a String t SmallInt r String f String mo String p LongInt endVar\r\n"
    "  m.readMessage(id)\r\n"
    "  m.getSender(n, a)\r\n"
    "  r = m.getSubject() + \"|\" + m.getMessage() + \"|\" + n + \"|\" + a + \"|\" + String(m.getAddressCount())\r\n"
    "  if m.getAttachmentCount() > 0 then m.getAttachment(1, f, mo, p) r = r + \"|\" + mo + \"|\" + f endIf\r\n"
    "  return r\r\n"
    "endProc\r\n"
    "proc sendFile(p String) String var m Mail endVar\r\n"
    "  m.addAddress(\"Ann Lee <ann@example.org>\")\r\n"
    "  m.setSubject(\"Ledger\")\r\n"
    "  m.setMessage(\"See the ledger.\")\r\n"
    "  m.addAttachment(p, \"ledger.bin\")\r\n"
    "  m.send()\r\n"
    "  return \"sent\"\r\n"
    "endProc\r\n";

TEST_F(MailScript, AFreshValueAndTheAnswersWithoutAMailSystem) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("[][]0", s.text("fresh"));
  // No mail set-up: composing works, sending finds no mail system.
  EXPECT_EQ("<failed 39200>", s.text("sendTo", "ann@example.org"));
  // Without the mail library in the program folder the session cannot be made.
  VDL_SetMailLibraryFolder(vrplat::DosPathOf(hostRoot).c_str());
  // The same call now fails earlier and with another code: 39200 came with the library in place
  // but no mail set up, 39170 comes when the library is not in the folder named.
  EXPECT_EQ("<failed 39170>", s.text("sendTo", "ann@example.org"));
  EXPECT_EQ(0, VDL_IsMail());
}

TEST_F(MailScript, SendingWithoutRecipientsRaisesTheMailCode) {
  Configure();
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  // An empty argument makes sendTo skip addAddress, so the message has a subject and no recipient.
  // The outbox must stay empty, which shows that the refusal comes before any file is written.
  EXPECT_EQ("<failed 39197>", s.text("sendTo", ""));
  EXPECT_TRUE(vrtest::HostFolderNames(outbox).empty());
}

TEST_F(MailScript, AttachmentPositionsAndIndexes) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string file = hostRoot + "/work/notes.txt";
  vrtest::WriteHostFile(file, "notes");
  const std::string dos = vrplat::DosPathOf(file);
  // displayPos 1 is the text's first place, 0 no place; without a moniker the path stands alone.
  EXPECT_EQ("first@1;second@0;@0;3", s.text("positions", dos.c_str()));
  // A negative position and an attachment index of 0 raise the same code, so the error text is
  // checked as well to show that displayPos is the argument complained of.
  EXPECT_EQ("<failed 34840>", s.text("negative", dos.c_str()));
  EXPECT_NE(std::string::npos, NewestText().find("displayPos")) << NewestText();
  EXPECT_EQ("<failed 34840>", s.text("indexZero", dos.c_str()));
  EXPECT_EQ("<failed 39187>", s.text("positions", "C:\\NO\\SUCH\\FILE.TXT"));
}

// A script cannot copy a Mail (the compiler takes no assignment of one, no passing by value and
// no container of them); the value model duplicates one with the class's own copy: a message of
// its own, so that what is changed in the copy leaves the first as it was, and both go without
// freeing anything twice. A value without a message copies as one without, and a copy replaces
// the message its target had.
TEST_F(MailScript, ADuplicatedValueHasAMessageOfItsOwn) {
  Script s(
      "proc fill(var m Mail, p String) String\r\n"
      "  m.setSubject(\"Figures\") m.setMessage(\"Hello\")\r\n"
      "  m.addAddress(\"Ann Lee <ann@example.org>\") m.addAttachment(p, \"ledger.bin\")\r\n"
      "  return \"filled\"\r\n"
      "endProc\r\n"
      "proc change(var m Mail, p String) String\r\n"
      "  m.setSubject(\"Other\") m.addAddress(\"bob@example.org\", 2)\r\n"
      "  return \"changed\"\r\n"
      "endProc\r\n"
      "proc shown(var m Mail, p String) String var f String nm String pos LongInt r String endVar\r\n"
      "  r = \"[\" + m.getSubject() + \"|\" + m.getMessage() + \"|\" + String(m.getAddressCount())\r\n"
      "  if m.getAttachmentCount() > 0 then m.getAttachment(1, f, nm, pos) r = r + \"|\" + nm endIf\r\n"
      "  return r + \"]\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string file = hostRoot + "/work/ledger.bin";
  vrtest::WriteHostFile(file, "ledger");
  // scratch gives a pointer to the value, for direct use from C++, and fills in a number that
  // stands for the same value in the argument list of module.call.
  kctest::Module& module = *s.module;
  std::uint32_t first = 0, second = 0, blank = 0, path = 0, result = 0;
  kelDatum* m = module.scratch(kelClassMail, &first);
  kelDatum* n = module.scratch(kelClassMail, &second);
  kelDatum* none = module.scratch(kelClassMail, &blank);
  kelAssignString(module.scratch(kelClassString, &path), vrplat::DosPathOf(file).c_str());
  kelDatum* r = module.scratch(kelClassString, &result);
  // The arguments go last first.
  auto call = [&](const char* name, std::uint32_t mail) -> std::string {
    // A non-zero return means that the script raised an error. The newest error text is then
    // returned in place of the result, so a failed call shows its reason in the comparison. One
    // helper serves all three procs because they share the same parameters.
    if (module.call(Script::upper(name), {path, mail, result})) return "<failed " + NewestText() + ">";
    return kelTextOf(r);
  };
  // The copy routine is taken from a slot of the source value and called directly, source first
  // and target second, since no script statement reaches it.
  auto duplicate = [](kelDatum* from, kelDatum* to) { kelSlotOf<int (*)(kelDatum*, kelDatum*)>(from, 360)(from, to); };
  ASSERT_EQ("filled", call("fill", first));
  ASSERT_EQ("changed", call("change", second));  // a message the copy replaces
  duplicate(m, n);
  EXPECT_EQ("[Figures|Hello|1|ledger.bin]", call("shown", second));
  // Changing the copy raises its address count from 1 to 2 and replaces its subject. If the two
  // values shared a message, the check of the first one below would show "Other" and 2.
  ASSERT_EQ("changed", call("change", second));
  EXPECT_EQ("[Other|Hello|2|ledger.bin]", call("shown", second));
  EXPECT_EQ("[Figures|Hello|1|ledger.bin]", call("shown", first));
  // The target holds a full message at this point, so "[||0]" proves that copying a blank value
  // clears the old one rather than leaving it alone.
  duplicate(none, n);
  EXPECT_EQ("[||0]", call("shown", second));
  EXPECT_EQ("[Figures|Hello|1|ledger.bin]", call("shown", first));
}

TEST_F(MailScript, RecipientsByIndexAndClass) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  // Indexes count from 1, and an address added without a class gets class 1. Three addresses are
  // added, so index 4 is the first one out of range.
  EXPECT_EQ("Ann Lee <ann@example.org>|1", s.text("addresses", "1"));
  EXPECT_EQ("carl@example.org|3", s.text("addresses", "3"));
  EXPECT_EQ("<failed 39179>", s.text("addresses", "4"));
  EXPECT_EQ("Invalid address index: 4.", NewestText());
}

TEST_F(MailScript, TheInboxIsListedUpToTheCountAsked) {
  Configure();
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("0", s.text("inbox", "all"));  // an empty inbox: the array emptied, nothing raised
  Deliver("1700000001.A.host", "one");
  Deliver("1700000002.B.host", "two");
  Deliver("1700000003.C.host", "three");
  // Moving the file to cur with the suffix ":2,S" is how a maildir marks a message as seen. The id
  // listed below is still the name without the suffix, and the message keeps its place in name
  // order ahead of those in new.
  rename((inbox + "/new/1700000001.A.host").c_str(), (inbox + "/cur/1700000001.A.host:2,S").c_str());
  // The proc puts "old" into the array before listing. A size of 3 rather than 4 shows that the
  // listing replaces what the array held.
  EXPECT_EQ("3|1700000001.A.host|1700000002.B.host|1700000003.C.host", s.text("inbox", "all"));
  EXPECT_EQ("1|1700000001.A.host", s.text("inbox", "1"));
  {
    // Each look into the inbox runs with the running script's environment saved.
    std::vector<std::string> marks;
    EnvRecorder saves(&marks);
    ASSERT_TRUE(saves.active());
    EXPECT_EQ("2|1700000001.A.host|1700000002.B.host", s.text("inbox", "2"));
    // Two messages listed give two pairs, each restored before the next save, so the saved
    // environments do not nest.
    EXPECT_EQ((std::vector<std::string>{"save", "restore", "save", "restore"}), marks);
  }
  // A count of 0 sets no limit.
  EXPECT_EQ("3|1700000001.A.host|1700000002.B.host|1700000003.C.host", s.text("inbox", "0"));
  EXPECT_EQ("2|1700000002.B.host|1700000003.C.host", s.text("inbox", "unread"));
  // The seed itself is left out: of three messages only the third comes after the second. A seed
  // that is not in the inbox raises an error instead of listing from the start.
  EXPECT_EQ("1", s.text("after", "1700000002.B.host"));
  EXPECT_EQ("<failed 39196>", s.text("after", "1699999999.Z.host"));
}

TEST_F(MailScript, AMessageSentWithAnAttachmentIsReadBackWithTheSameBytes) {
  Configure();
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  std::string bytes;
  // Every byte value occurs once, from 255 down to 0, zero and the line-end characters included.
  // An encoding that treats the attachment as text would change the bytes and fail the comparison
  // at the end.
  for (int i = 0; i < 256; ++i) bytes += char(255 - i);
  const std::string file = hostRoot + "/work/ledger.dat";
  vrtest::WriteHostFile(file, bytes);
  {
    std::vector<std::string> marks;
    EnvRecorder saves(&marks);
    ASSERT_EQ("sent", s.text("sendFile", vrplat::DosPathOf(file).c_str()));
    EXPECT_EQ((std::vector<std::string>{"save", "restore"}), marks);  // around the send
  }
  // The test does not know the name the sent file gets, so it takes it from the folder listing
  // after checking that there is exactly one.
  std::vector<std::string> written = vrtest::HostFolderNames(outbox);
  ASSERT_EQ(1u, written.size());
  const std::string text = vrtest::ReadHostFile(outbox + "/" + written[0]);
  EXPECT_NE(std::string::npos, text.find("Content-Type: multipart/mixed")) << text;
  EXPECT_NE(std::string::npos, text.find("filename=ledger.bin")) << text;
  EXPECT_NE(std::string::npos, text.find("From: Office Clerk <clerk@example.org>")) << text;
  // Delivered into the inbox, the message reads back with its attachment's bytes.
  vrtest::WriteHostFile(inbox + "/new/1700000100.D.host", text);
  const std::string read = s.text("read", "1700000100.D.host");
  EXPECT_EQ(0u, read.find("Ledger|See the ledger.|Office Clerk|SMTP:clerk@example.org|1|ledger.bin|")) << read;
  std::string host;
  // The attachment's path is the last field of the answer, and "|" cannot occur in a DOS path, so
  // cutting at the last one gives the whole path.
  ASSERT_TRUE(vrplat::HostPathOf(read.substr(read.find_last_of('|') + 1).c_str(), host));
  EXPECT_EQ(bytes, vrtest::ReadHostFile(host));
  EXPECT_EQ(1u, vrtest::HostFolderNames(inbox + "/cur").size());  // read: no longer new
}

// The mail session itself, where the script methods do not reach its answers.
TEST_F(MailScript, TheSessionsCodesAndTheTextsTheyShow) {
  Configure();
  const std::string book = hostRoot + "/book.txt";
  vrtest::WriteHostFile(book, "Ann Lee <ann@example.org>\nAnna Berg <anna@example.org>\n");
  WriteProfileStringA("Mail", "AddressBook", vrplat::DosPathOf(book).c_str());
  APInfo* app = AppGetInfo();
  MAILWrapper mail(desk->window());
  ASSERT_TRUE(mail.loaded());
  ClearErrorStack(app);
  // "Ann" begins both names in the book and answers 2, as ambiguous; "Carl" matches nobody and
  // answers 3; the full name "Anna Berg" picks out one entry and answers 0.
  EXPECT_EQ(2u, mail.resolveName("Ann", 0));
  EXPECT_EQ(3u, mail.resolveName("Carl", 0));
  EXPECT_EQ(0u, mail.resolveName("Anna Berg", 0));
  // The code starts at 1 so that reading 0 proves the call wrote it and the stack is empty.
  DWORD code = 1;
  GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, code);  // resolving logs nothing

  for (int lists : {4, -1}) {
    EXPECT_EQ(DWORD(MAILERR_EDIT_LISTS), mail.addressBook(lists));
    EXPECT_EQ("Invalid specification of address list to edit: " + std::to_string(lists) + ".", NewestText());
  }
  // An attachment at the end of the note text is sent at no particular place.
  const std::string file = hostRoot + "/work/a.txt";
  vrtest::WriteHostFile(file, "a");
  ASSERT_EQ(0u, mail.setMessageText("Hello"));
  // "Hello" has five characters at positions 0 to 4, so 5 lies just past the end. After the send
  // the position reads -1, meaning no place.
  ASSERT_EQ(0u, mail.addFile(vrplat::DosPathOf(file).c_str(), "a.txt", 5));
  ASSERT_EQ(0u, mail.addAddress("ann@example.org", MAPI_TO));
  EXPECT_EQ(0u, mail.send());
  LONG position = 0;
  ASSERT_EQ(0u, mail.getAttachment(0, nullptr, nullptr, &position));
  EXPECT_EQ(-1, position);
  // The session counts attachments from 0 while its error text counts from 1: index 1, with one
  // attachment present, is reported as 2.
  EXPECT_EQ(DWORD(MAILERR_ATTACHMENT_INDEX), mail.getAttachment(1, nullptr, nullptr, nullptr));
  EXPECT_EQ("Invalid attachment index: 2", NewestText());

  // A copy has its own message and no session.
  MAILWrapper* copy = mail.makeCopy();
  ASSERT_NE(nullptr, copy);
  copy->setMessageText("Changed");
  // The copy loses its addresses but keeps its attachment, and the original keeps its text and its
  // one address. The caller owns the copy and must delete it.
  copy->emptyAddresses();
  EXPECT_STREQ("Hello", mail.getMessageText());
  EXPECT_EQ(1, mail.getAddressCount());
  EXPECT_EQ(1, copy->getAttachmentCount());
  delete copy;
}

// The caller learns of the failure from the returned code alone. The stack is cleared first so
// that an entry left from earlier work cannot be mistaken for one made by this call.
TEST_F(MailScript, MailingAFileFromTheDesktopWithoutAMailSystemLeavesNoEntry) {
  APInfo* app = AppGetInfo();
  ClearErrorStack(app);
  EXPECT_EQ(DWORD(MAILERR_LOGON), VDL_SendMail(desk->window(), nullptr));
  DWORD code = 1;
  GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, code);
}

}  // namespace mail_test
}  // namespace kelsystest
