// The mail library over a set-up of scratch folders: no mail system without one, messages
// written to the outbox as MIME and handed to a program, the inbox found and read, and names
// resolved through the address book.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mailstore.h"
#include "testsupport/hostfiles.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/mapi.h"
#include "win32/profile.h"
// After the Windows types, whose TRUE and FALSE the library then keeps.
#include <gmime/gmime.h>

namespace mapi_test {

// Drives the mail calls as a program would and checks what they leave in real folders. Each test
// gets a folder named after itself and an empty "Mail" section; those that need a mail system call
// Configure before the first mail call, which makes the outbox and the inbox and names them in the
// profile. Sent messages are then fetched through OnlyOutboxFile and read back with ParseMessage,
// while inbox messages are written straight into its new and cur folders. The dialog tests add
// rules that act as the user before the call that opens the dialog.
class MailLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    root = vrplat::VandrelHome() + "/mail-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(root.c_str(), 0700);
    // A null key removes the whole section, so the settings of one test do not reach the next.
    WriteProfileStringA("Mail", nullptr, nullptr);
  }
  void Configure() {
    outbox = root + "/outbox";
    inbox = root + "/inbox";
    // The order matters: mkdir makes one level at a time, so the inbox has to come before its
    // subfolders.
    for (const std::string& d : {outbox, inbox, inbox + "/new", inbox + "/cur", inbox + "/tmp"}) mkdir(d.c_str(), 0700);
    WriteProfileStringA("Mail", "Outbox", outbox.c_str());
    WriteProfileStringA("Mail", "Inbox", inbox.c_str());
    WriteProfileStringA("Mail", "From", "clerk@example.org");
    WriteProfileStringA("Mail", "FromName", "Office Clerk");
  }
  // Expects exactly one message in the outbox and gives its full path, or an empty string if there
  // is none. It can be called again as long as the outbox is unchanged.
  std::string OnlyOutboxFile() {
    std::vector<std::string> names = vrtest::HostFolderNames(outbox);
    EXPECT_EQ(1u, names.size());
    return names.empty() ? std::string() : outbox + "/" + names[0];
  }
  std::string root, outbox, inbox;
};

// Leaves lpszAddress null, so the library has to work out the address from the name. The text is
// not copied and must outlive the descriptor; the casts are needed because the MAPI structures
// have no const strings.
MapiRecipDesc Recipient(ULONG cls, const char* name) {
  MapiRecipDesc r{};
  r.ulRecipClass = cls;
  r.lpszName = const_cast<LPSTR>(name);
  return r;
}

TEST_F(MailLibrary, WithoutASetUpThereIsNoMailSystem) {
  // Starts at a value other than zero, so the check below proves that a failed logon clears it.
  LHANDLE session = 7;
  EXPECT_EQ(MAPI_E_LOGON_FAILURE, MAPILogon(0, nullptr, nullptr, 0, 0, &session));
  EXPECT_EQ(0u, session);
  MapiRecipDesc to = Recipient(MAPI_TO, "a@b.org");
  MapiMessage m{};
  m.nRecipCount = 1;
  m.lpRecips = &to;
  EXPECT_EQ(MAPI_E_LOGON_FAILURE, MAPISendMail(0, 0, &m, 0, 0));
  char id[kMapiMessageIdSize] = {};
  EXPECT_EQ(MAPI_E_LOGON_FAILURE, MAPIFindNext(0, 0, nullptr, nullptr, 0, 0, id));
  // A session number that was never given out is reported as such, not as a failed logon.
  EXPECT_EQ(MAPI_E_INVALID_SESSION, MAPILogoff(12345, 0, 0, 0));
}

TEST_F(MailLibrary, AMessageWithAnAttachmentIsWrittenAsMimeWithTheSameBytes) {
  Configure();
  std::string bytes;
  // All 256 byte values, then a line with a single dot and one starting with "From ", which mail
  // handling can alter in plain text. They come back unchanged only if the encoding protects them.
  for (int i = 0; i < 256; ++i) bytes += char(i);
  bytes += std::string("\r\n.\r\nFrom the end\n", 17);
  const std::string file = root + "/ledger.bin";
  vrtest::WriteHostFile(file, bytes);
  // The library is called with DOS paths, while the test itself works with host paths.
  const std::string dos = vrplat::DosPathOf(file);
  LHANDLE session = 0;
  ASSERT_EQ(SUCCESS_SUCCESS, MAPILogon(0, nullptr, const_cast<LPSTR>("secret"), 0, 0, &session));
  // The three take different ways: a name with an address, a bare address, and a blind copy.
  MapiRecipDesc recips[] = {Recipient(MAPI_TO, "Ann Lee <ann@example.org>"), Recipient(MAPI_CC, "bob@example.org"),
                            Recipient(MAPI_BCC, "carl@example.org")};
  MapiFileDesc attach{};
  // In MAPI a position of -1 means that the attachment has no place marked in the text.
  attach.nPosition = ULONG(-1);
  attach.lpszPathName = const_cast<LPSTR>(dos.c_str());
  // The name differs from that of the file on disk, so the later check shows which of the two goes
  // into the message.
  attach.lpszFileName = const_cast<LPSTR>("Ledger 2026.bin");
  MapiMessage m{};
  // The byte E9 is an accented e in Windows-1252. In UTF-8 it is the pair C3 A9, which the parsed
  // subject has to show.
  m.lpszSubject = const_cast<LPSTR>("Caf\xe9 accounts");
  m.lpszNoteText = const_cast<LPSTR>("The figures are attached.\r\n");
  m.nRecipCount = 3;
  m.lpRecips = recips;
  m.nFileCount = 1;
  m.lpFiles = &attach;
  ASSERT_EQ(SUCCESS_SUCCESS, MAPISendMail(session, 0, &m, 0, 0));
  EXPECT_EQ(SUCCESS_SUCCESS, MAPILogoff(session, 0, 0, 0));

  const std::string written = OnlyOutboxFile();
  const std::string text = vrtest::ReadHostFile(written);
  // The password given at logon must not end up in the stored message.
  EXPECT_EQ(std::string::npos, text.find("secret"));
  // GMime parses the file directly here, so the format is checked without help from the library's
  // own reader.
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
  ASSERT_NE(nullptr, parsed);
  EXPECT_STREQ("Caf\xc3\xa9 accounts", g_mime_message_get_subject(parsed));
  GMimeObject* top = g_mime_message_get_mime_part(parsed);
  ASSERT_TRUE(GMIME_IS_MULTIPART(top));
  GMimeMultipart* mixed = GMIME_MULTIPART(top);
  ASSERT_EQ(2, g_mime_multipart_get_count(mixed));
  // Part 0 is the note text, as it is added before the files; the attachment follows as part 1.
  GMimePart* part = GMIME_PART(g_mime_multipart_get_part(mixed, 1));
  EXPECT_STREQ("Ledger 2026.bin", g_mime_part_get_filename(part));
  GMimeStream* out = g_mime_stream_mem_new();
  // Writing the content out undoes the base64, so the comparison is with the original bytes.
  g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), out);
  GByteArray* got = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(got->data), got->len));
  g_object_unref(out);
  g_object_unref(parsed);
  g_object_unref(parser);
  g_object_unref(stream);

  // Read back as the inbox would: the envelope, the text and the parts.
  vrmapi::Incoming back;
  ASSERT_TRUE(vrmapi::ParseMessage(text, true, &back));
  EXPECT_EQ("Office Clerk", back.from.name);
  EXPECT_EQ("clerk@example.org", back.from.address);
  ASSERT_EQ(2u, back.recipients.size());  // the blind copy is not read back as a recipient
  EXPECT_EQ("Ann Lee", back.recipients[0].second.name);
  EXPECT_EQ(ULONG(MAPI_CC), back.recipients[1].first);
  // The text went in with CR LF, was reduced to LF for GMime, was stored with CR LF and comes back
  // the same, with no line end doubled.
  EXPECT_EQ("The figures are attached.\r\n", back.text);
  ASSERT_EQ(1u, back.files.size());
  EXPECT_EQ(bytes, back.files[0].bytes);
}

TEST_F(MailLibrary, AttachmentsAreOpenedOnlyAsTheFilesNamed) {
  Configure();
  const std::string real = root + "/real.txt";
  vrtest::WriteHostFile(real, "private");
  // The target exists and is readable, so the failure can come only from refusing the link itself.
  symlink(real.c_str(), (root + "/link.txt").c_str());
  mkdir((root + "/folder").c_str(), 0700);
  struct Case {
    const char* file;
    // The codes follow the steps of ReadAttachment: the link fails at the open, the folder opens
    // but is not a regular file, and the missing name gives the separate not-found code.
    ULONG expected;
  } cases[] = {{"link.txt", MAPI_E_ATTACHMENT_OPEN_FAILURE},
               {"folder", MAPI_E_ATTACHMENT_OPEN_FAILURE},
               {"missing.txt", MAPI_E_ATTACHMENT_NOT_FOUND}};
  for (const Case& c : cases) {
    const std::string dos = vrplat::DosPathOf(root + "/" + c.file);
    MapiRecipDesc to = Recipient(MAPI_TO, "ann@example.org");
    MapiFileDesc f{};
    // Without lpszFileName the path alone names the attachment.
    f.lpszPathName = const_cast<LPSTR>(dos.c_str());
    MapiMessage m{};
    m.nRecipCount = 1;
    m.lpRecips = &to;
    m.nFileCount = 1;
    m.lpFiles = &f;
    EXPECT_EQ(c.expected, MAPISendMail(0, 0, &m, 0, 0)) << c.file;
  }
  // A refused attachment stops the sending before an outbox file is made, so not even a partial
  // message remains.
  EXPECT_TRUE(vrtest::HostFolderNames(outbox).empty());
}

TEST_F(MailLibrary, RecipientsMustResolveAndHaveAClass) {
  Configure();
  const std::string book = root + "/book.txt";
  // Three entries come from this: the "#" line is skipped and the last line holds two mailboxes.
  vrtest::WriteHostFile(
      book, "# the office\nAnn Lee <ann@example.org>\nAnna Berg <anna@example.org>, Bob <bob@example.org>\n");
  WriteProfileStringA("Mail", "AddressBook", book.c_str());
  struct Case {
    const char* name;
    ULONG expected;
    // Null marks the cases that must fail. "Ann" begins both "Ann Lee" and "Anna Berg" and is
    // ambiguous, "ann lee" is a whole name in other case, and the address at example.net needs no
    // entry in the book.
    const char* address;
  } cases[] = {{"Bob", SUCCESS_SUCCESS, "SMTP:bob@example.org"},
               {"ann lee", SUCCESS_SUCCESS, "SMTP:ann@example.org"},
               {"Ann", MAPI_E_AMBIGUOUS_RECIPIENT, nullptr},
               {"Carl", MAPI_E_UNKNOWN_RECIPIENT, nullptr},
               {"dora@example.net", SUCCESS_SUCCESS, "SMTP:dora@example.net"}};
  for (const Case& c : cases) {
    MapiRecipDesc* r = nullptr;
    EXPECT_EQ(c.expected, MAPIResolveName(0, 0, const_cast<LPSTR>(c.name), 0, 0, &r)) << c.name;
    if (c.address) {
      // A fatal check, because the next line reads through the pointer.
      ASSERT_NE(nullptr, r);
      EXPECT_STREQ(c.address, r->lpszAddress);
      EXPECT_EQ(SUCCESS_SUCCESS, MAPIFreeBuffer(r));
    }
  }
  // Each of the two has one flaw: this one has a good address with a class that does not exist,
  // the next a good class with a name missing from the book.
  MapiRecipDesc bad = Recipient(7, "bob@example.org");
  MapiRecipDesc unknown = Recipient(MAPI_TO, "Carl");
  for (MapiRecipDesc* r : {&bad, &unknown}) {
    MapiMessage m{};
    m.nRecipCount = 1;
    m.lpRecips = r;
    // Any error will do here; what counts is that the message is refused.
    EXPECT_NE(SUCCESS_SUCCESS, MAPISendMail(0, 0, &m, 0, 0));
  }
  MapiMessage none{};
  // A message without recipients has an error code of its own.
  EXPECT_EQ(MAPI_E_INVALID_RECIPS, MAPISendMail(0, 0, &none, 0, 0));
  EXPECT_TRUE(vrtest::HostFolderNames(outbox).empty());
  int local = 0;
  // The library has to recognise its own blocks: a pointer it did not hand out gives an error and
  // is not freed.
  EXPECT_EQ(MAPI_E_FAILURE, MAPIFreeBuffer(&local));
}

// The address book dialog starts from the recipients given; the user adds entries of the book
// to the To and Cc lists and takes one off, or cancels and nothing comes back.
TEST_F(MailLibrary, TheAddressBookDialogFillsTheListsFromTheBook) {
  namespace ui = vrplat::uidriver;
  ui::Install();
  Configure();
  const std::string book = root + "/book.txt";
  vrtest::WriteHostFile(book, "Ann Lee <ann@example.org>\nbob@example.org\nCarl <carl@example.org>\n");
  WriteProfileStringA("Mail", "AddressBook", book.c_str());
  // Selects an entry of the book, counted from zero, and then sends the click of a button. Two
  // steps are needed because LB_SETCURSEL sends the dialog no notification. Button 1011 adds to
  // the To list and 1012 to the Cc list.
  auto choose = [](int entry, int button) {
    return ui::Run([entry, button](HWND d) {
      SendDlgItemMessageA(d, 1000, LB_SETCURSEL, WPARAM(entry), 0);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(d, button)));
    });
  };
  std::vector<std::string> listed;
  ui::AddDialogRule({"Pick them", 0},
                    {ui::Run([&](HWND d) {
                       // Runs before any choice is made and records the list as first shown.
                       for (LRESULT i = 0; i < SendDlgItemMessageA(d, 1000, LB_GETCOUNT, 0, 0); i++) {
                         char text[128] = {};
                         SendDlgItemMessageA(d, 1000, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                         listed.push_back(text);
                       }
                     }),
                     choose(1, 1012), choose(2, 1011), choose(0, 1011), ui::Run([](HWND d) {
                       // The given recipient, first on the To list, is taken off.
                       SendDlgItemMessageA(d, 1001, LB_SETCURSEL, 0, 0);
                       // A list box reports a double click through WM_COMMAND, so sending that
                       // message stands for the mouse.
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(1001, LBN_DBLCLK), LPARAM(GetDlgItem(d, 1001)));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  // Dora is not in the book, so she can be shown only from the address given with her.
  MapiRecipDesc given = Recipient(MAPI_TO, "Dora");
  given.lpszAddress = const_cast<LPSTR>("SMTP:dora@example.net");
  ULONG count = 0;
  MapiRecipDesc* chosen = nullptr;
  // The value 2 asks for two edit fields, To and Cc.
  ASSERT_EQ(SUCCESS_SUCCESS, MAPIAddress(0, 0, const_cast<LPSTR>("Pick them"), 2, nullptr, 1, &given, 0, 0, &count,
                                         &chosen));
  // An entry whose name equals its address is shown once, without angle brackets.
  EXPECT_EQ((std::vector<std::string>{"Ann Lee <ann@example.org>", "bob@example.org", "Carl <carl@example.org>"}),
            listed);
  ASSERT_EQ(3u, count);
  std::vector<std::string> got;
  for (ULONG i = 0; i < count; ++i)
    got.push_back(std::to_string(chosen[i].ulRecipClass) + " " + chosen[i].lpszName + " " + chosen[i].lpszAddress);
  // The number in front is the recipient class, 2 for Cc and 1 for To. The entries come in the
  // order in which they were added, not grouped by class, and Dora is gone.
  EXPECT_EQ((std::vector<std::string>{"2 bob@example.org SMTP:bob@example.org", "1 Carl SMTP:carl@example.org",
                                      "1 Ann Lee SMTP:ann@example.org"}),
            got);
  EXPECT_EQ(SUCCESS_SUCCESS, MAPIFreeBuffer(chosen));
  // Without a caption the dialog is called "Address Book". An entry is added before the cancel, so
  // the checks below show that it is thrown away.
  ui::AddDialogRule({"Address Book", 0}, {choose(0, 1011), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(ULONG(MAPI_USER_ABORT), MAPIAddress(0, 0, nullptr, 3, nullptr, 0, nullptr, 0, 0, &count, &chosen));
  // Both still hold the earlier result when the call is made, so this proves that a cancel resets
  // them.
  EXPECT_EQ(0u, count);
  EXPECT_EQ(nullptr, chosen);
  // Five edit fields are more than MAPI allows, which gives an error of its own.
  EXPECT_EQ(ULONG(MAPI_E_INVALID_EDITFIELDS), MAPIAddress(0, 0, nullptr, 5, nullptr, 0, nullptr, 0, 0, &count, &chosen));
  // Rules are not tied to the fixture, so they are cleared here before another test runs.
  ui::ClearDialogRules();
}

// The mail dialog shows the message given; the user adds a copy recipient and changes the
// subject, and the message goes as the dialog left it; a cancelled dialog sends nothing.
TEST_F(MailLibrary, TheMailDialogSendsTheMessageAsTheUserLeftIt) {
  namespace ui = vrplat::uidriver;
  ui::Install();
  Configure();
  const std::string file = root + "/notes.txt";
  vrtest::WriteHostFile(file, "notes");
  const std::string dos = vrplat::DosPathOf(file);
  // Name and address are both given, so no address book is needed to resolve this recipient.
  MapiRecipDesc to = Recipient(MAPI_TO, "Ann Lee");
  to.lpszAddress = const_cast<LPSTR>("SMTP:ann@example.org");
  MapiFileDesc attachment{};
  attachment.lpszPathName = const_cast<LPSTR>(dos.c_str());
  attachment.lpszFileName = const_cast<LPSTR>("notes.txt");
  MapiMessage m{};
  m.lpszSubject = const_cast<LPSTR>("Draft");
  m.lpszNoteText = const_cast<LPSTR>("Hello");
  m.nRecipCount = 1;
  m.lpRecips = &to;
  m.nFileCount = 1;
  m.lpFiles = &attachment;
  std::string shownTo, shownFiles;
  // The dialog is found by its title, which is the subject of the message.
  ui::AddDialogRule({"Draft", 0},
                    {ui::Run([&](HWND d) {
                       // One buffer serves both fields, so each text is copied out before the next
                       // is read.
                       char text[256] = {};
                       GetDlgItemTextA(d, 1101, text, sizeof text);
                       shownTo = text;
                       GetDlgItemTextA(d, 1105, text, sizeof text);
                       shownFiles = text;
                     }),
                     ui::TypeInto(1102, "bob@example.org"), ui::TypeInto(1103, "Final"), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(SUCCESS_SUCCESS, MAPISendMail(0, 0, &m, MAPI_DIALOG, 0));
  EXPECT_EQ("Ann Lee <ann@example.org>", shownTo);
  EXPECT_EQ("notes.txt", shownFiles);
  vrmapi::Incoming sent;
  ASSERT_TRUE(vrmapi::ParseMessage(vrtest::ReadHostFile(OnlyOutboxFile()), true, &sent));
  EXPECT_EQ("Final", sent.subject);
  // Compares just the five letters typed, so a line end after them makes no difference.
  EXPECT_EQ("Hello", sent.text.substr(0, 5));
  ASSERT_EQ(2u, sent.recipients.size());
  // The To recipient comes first because ParseMessage collects To before Cc.
  EXPECT_EQ("ann@example.org", sent.recipients[0].second.address);
  EXPECT_EQ(ULONG(MAPI_CC), sent.recipients[1].first);
  EXPECT_EQ("bob@example.org", sent.recipients[1].second.address);
  ASSERT_EQ(1u, sent.files.size());
  EXPECT_EQ("notes", sent.files[0].bytes);
  // Removes the message just sent; otherwise the check after the cancelled dialog could not show
  // that nothing new was written.
  unlink(OnlyOutboxFile().c_str());
  // The title is "Draft" again: the changes made in the first dialog went into the sent message,
  // not back into the caller's structure.
  ui::AddDialogRule({"Draft", 0}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(ULONG(MAPI_USER_ABORT), MAPISendMail(0, 0, &m, MAPI_DIALOG, 0));
  EXPECT_TRUE(vrtest::HostFolderNames(outbox).empty());
  ui::ClearDialogRules();
}

TEST_F(MailLibrary, TheWrittenMessageIsHandedToTheProgramOfTheSetUp) {
  Configure();
  const std::string program = root + "/deliver", args = root + "/args", input = root + "/input";
  // The script writes each argument followed by a bar, saves its standard input and ends with the
  // code in DELIVER_EXIT, or 0 if that is unset. The test can thus see what was passed and choose
  // the outcome.
  vrtest::WriteHostFile(
      program, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + args + "'\ncat > '" + input + "'\nexit \"${DELIVER_EXIT:-0}\"\n");
  // The script has to be executable, as it is started directly by its path.
  chmod(program.c_str(), 0700);
  WriteProfileStringA("Mail", "SendMail", program.c_str());
  MapiRecipDesc to = Recipient(MAPI_TO, "ann@example.org");
  MapiMessage m{};
  // Shell syntax and something like an option in one subject: both would show up if the text
  // reached a shell or the argument list.
  m.lpszSubject = const_cast<LPSTR>("$(touch x) -oQ/tmp");
  m.nRecipCount = 1;
  m.lpRecips = &to;
  ASSERT_EQ(SUCCESS_SUCCESS, MAPISendMail(0, 0, &m, 0, 0));
  EXPECT_EQ("-t|-i|", vrtest::ReadHostFile(args));  // nothing of the message becomes an argument
  vrmapi::Incoming taken;
  ASSERT_TRUE(vrmapi::ParseMessage(vrtest::ReadHostFile(input), true, &taken));
  EXPECT_EQ("$(touch x) -oQ/tmp", taken.subject);
  EXPECT_TRUE(vrtest::HostFolderNames(outbox).empty());  // the program took it
  // A message the program refuses stays in the outbox, whole.
  setenv("DELIVER_EXIT", "75", 1);
  // The variable reaches the script through the inherited environment. An exit code other than
  // zero is reported as a network failure.
  EXPECT_EQ(MAPI_E_NETWORK_FAILURE, MAPISendMail(0, 0, &m, 0, 0));
  // Unset again, since the environment is shared by the whole test process.
  unsetenv("DELIVER_EXIT");
  // The second run overwrote the script's input file, so both sides are the same message, byte for
  // byte.
  EXPECT_EQ(vrtest::ReadHostFile(OnlyOutboxFile()), vrtest::ReadHostFile(input));
}

TEST_F(MailLibrary, TheInboxIsFoundInOrderAndReadBack) {
  Configure();
  // The text in extra follows the header lines directly: starting with a line break it ends the
  // header and begins the body, otherwise it adds more header lines first.
  auto message = [](const char* subject, const char* extra) {
    return std::string("From: Ann Lee <ann@example.org>\r\nTo: clerk@example.org\r\nSubject: ") + subject +
           "\r\nDate: Tue, 15 Dec 2026 09:30:00 +0000\r\n" + extra;
  };
  // In a Maildir the part after the colon holds flags, and S means seen. The message id is the
  // name before it.
  vrtest::WriteHostFile(inbox + "/cur/1700000001.A.host:2,S", message("first", "\r\nSeen already.\r\n"));
  // The body ends with LF alone, to show later that reading turns it into CR LF.
  vrtest::WriteHostFile(inbox + "/new/1700000002.B.host", message("second", "\r\nNew one.\n"));
  vrtest::WriteHostFile(
      inbox + "/new/1700000003.C.host",
      message("third",
              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\n"
              "Content-Type: text/plain\r\n\r\nSee the file.\r\n--XX\r\nContent-Type: application/octet-stream\r\n"
              "Content-Disposition: attachment; filename=\"../../evil.txt\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\nAAEC/w==\r\n--XX--\r\n"));
  // Names that begin with a dot are no messages, so this one must not appear in the lists below.
  vrtest::WriteHostFile(inbox + "/new/.hidden", "not a message");
  // A message of another class than the interpersonal one, sent by this library.
  MapiRecipDesc clerk = Recipient(MAPI_TO, "clerk@example.org");
  MapiMessage sync{};
  // The class carries a line break and a header line after it, which must not become a header of
  // the stored message.
  sync.lpszMessageType = const_cast<LPSTR>("IPC.Vandrel.Sync\r\nBcc: eve@example.org");
  sync.nRecipCount = 1;
  sync.lpRecips = &clerk;
  ASSERT_EQ(SUCCESS_SUCCESS, MAPISendMail(0, 0, &sync, 0, 0));
  const std::string synced = OnlyOutboxFile();
  EXPECT_EQ(std::string::npos, vrtest::ReadHostFile(synced).find("\nBcc:"));  // no header of its own from a class
  // The sent message is put into the inbox by hand, as a seen message that sorts last.
  vrtest::WriteHostFile(inbox + "/cur/1700000004.D.host:2,S", vrtest::ReadHostFile(synced));

  char id[kMapiMessageIdSize] = {};
  std::vector<std::string> all, unread;
  std::string seed;
  while (MAPIFindNext(0, 0, nullptr, const_cast<LPSTR>(seed.c_str()), 0, 0, id) == SUCCESS_SUCCESS) all.push_back(seed = id);
  // Sorted by name across both folders. The fourth message is missing because a search without a
  // class finds only the interpersonal ones.
  EXPECT_EQ((std::vector<std::string>{"1700000001.A.host", "1700000002.B.host", "1700000003.C.host"}), all);
  // An empty seed starts the search again from the first message.
  seed.clear();
  while (MAPIFindNext(0, 0, nullptr, const_cast<LPSTR>(seed.c_str()), MAPI_UNREAD_ONLY, 0, id) == SUCCESS_SUCCESS)
    unread.push_back(seed = id);
  // The two in the new folder; the one in cur is flagged as seen.
  EXPECT_EQ(2u, unread.size());
  // A seed that names no message is an error, unlike a search that merely finds nothing.
  EXPECT_EQ(MAPI_E_INVALID_MESSAGE, MAPIFindNext(0, 0, nullptr, const_cast<LPSTR>("nothing"), 0, 0, id));
  EXPECT_EQ(MAPI_E_NO_MESSAGES, MAPIFindNext(0, 0, const_cast<LPSTR>("Fax"), nullptr, 0, 0, id));
  // Without a class the interpersonal messages are found, with one its own messages and kinds.
  struct {
    const char* type;
    // Null means that no message matches. "ipm.note" asks for more than the plain "IPM" of the
    // stored messages, while "IPC.Van" ends in the middle of a word and not at a dot.
    const char* first;
  } classes[] = {{"IPM", "1700000001.A.host"},
                 {"ipm.note", nullptr},
                 {"IPC.Vandrel", "1700000004.D.host"},
                 {"IPC.Vandrel.Sync", "1700000004.D.host"},
                 {"IPC.Van", nullptr}};
  for (const auto& c : classes) {
    const ULONG rc = MAPIFindNext(0, 0, const_cast<LPSTR>(c.type), nullptr, 0, 0, id);
    EXPECT_EQ(c.first ? SUCCESS_SUCCESS : MAPI_E_NO_MESSAGES, rc) << c.type;
    // The id is compared only after success, as the buffer may still hold the one from an earlier
    // round.
    if (c.first && rc == SUCCESS_SUCCESS) {
      EXPECT_STREQ(c.first, id) << c.type;
    }
  }
  // The third is the last interpersonal message; the fourth lies after it but is of another class.
  EXPECT_EQ(MAPI_E_NO_MESSAGES, MAPIFindNext(0, 0, nullptr, const_cast<LPSTR>("1700000003.C.host"), 0, 0, id));

  MapiMessage* m = nullptr;
  ASSERT_EQ(SUCCESS_SUCCESS, MAPIReadMail(0, 0, const_cast<LPSTR>("1700000003.C.host"), MAPI_PEEK, 0, &m));
  EXPECT_STREQ("third", m->lpszSubject);
  EXPECT_STREQ("IPM", m->lpszMessageType);
  // The line break before the boundary belongs to the boundary, so the text has no line end here.
  EXPECT_STREQ("See the file.", m->lpszNoteText);
  EXPECT_STREQ("2026/12/15 09:30", m->lpszDateReceived);
  EXPECT_EQ(ULONG(MAPI_UNREAD), m->flFlags & MAPI_UNREAD);
  ASSERT_NE(nullptr, m->lpOriginator);
  EXPECT_STREQ("Ann Lee", m->lpOriginator->lpszName);
  EXPECT_STREQ("SMTP:ann@example.org", m->lpOriginator->lpszAddress);
  ASSERT_EQ(1u, m->nRecipCount);
  ASSERT_EQ(1u, m->nFileCount);
  std::string host;
  // The attachment was saved to a file whose DOS path is returned; it is turned back into a host
  // path to read it.
  ASSERT_TRUE(vrplat::HostPathOf(m->lpFiles[0].lpszPathName, host));
  EXPECT_EQ("evil.txt", host.substr(host.find_last_of('/') + 1));  // never outside its folder
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  EXPECT_EQ(std::string("\x00\x01\x02\xff", 4), vrtest::ReadHostFile(host));
  EXPECT_EQ(SUCCESS_SUCCESS, MAPIFreeBuffer(m));
  EXPECT_EQ(2u, vrtest::HostFolderNames(inbox + "/new").size());  // a peek leaves it unread

  // Without MAPI_PEEK, reading marks the message as seen.
  ASSERT_EQ(SUCCESS_SUCCESS, MAPIReadMail(0, 0, const_cast<LPSTR>("1700000002.B.host"), 0, 0, &m));
  EXPECT_STREQ("New one.\r\n", m->lpszNoteText);  // stored with LF, read with CR LF
  MAPIFreeBuffer(m);
  EXPECT_EQ(1u, vrtest::HostFolderNames(inbox + "/new").size());
  struct stat st{};
  // Marking moves the file from new to cur and adds the seen flag to its name, while the id before
  // the colon stays the same.
  EXPECT_EQ(0, stat((inbox + "/cur/1700000002.B.host:2,S").c_str(), &st));
  ASSERT_EQ(SUCCESS_SUCCESS, MAPIReadMail(0, 0, const_cast<LPSTR>("1700000004.D.host"), MAPI_PEEK, 0, &m));
  // Only the class itself came through; the line break and the text after it are gone.
  EXPECT_STREQ("IPC.Vandrel.Sync", m->lpszMessageType);
  MAPIFreeBuffer(m);
  // One id leads out through a path although the file exists, one is empty, and one is well formed
  // but has no message.
  for (const char* bad : {"../new/1700000002.B.host", "", "1700000009.Z.host"})
    EXPECT_EQ(MAPI_E_INVALID_MESSAGE, MAPIReadMail(0, 0, const_cast<LPSTR>(bad), 0, 0, &m)) << bad;
}

}  // namespace mapi_test
