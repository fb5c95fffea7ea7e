// The system's mail message and its mail session: subject, text, recipients and attachments,
// sent, addressed and read through the mail library MAPI32.DLL of the program folder, which is
// loaded at run time. Every mail result becomes one of the system's codes (category 153), logged
// once on the owner window's desktop error stack.
#pragma once
#include "coresvc/coresvcapi.h"
#include "win32/mapi.h"
#include "win32/types.h"

// Recipient classes: 1 to, 2 copy, 3 blind copy (0 marks the originator).
typedef ULONG MAILRecipClass;
// Logon flags: bit 0 asks for a new session, bit 1 forces the download of new mail.
enum MAILLogonFlags : DWORD { MAIL_NEW_SESSION = 1, MAIL_FORCE_DOWNLOAD = 2 };
// Read options, passed to the mail library as its read flags.
typedef DWORD MAILReadOptions;

enum : DWORD {
  MAILERR_CANCELLED = 39168,
  MAILERR_MEMORY = 39169,
  MAILERR_NO_LIBRARY = 39170,
  MAILERR_NO_FUNCTION = 39171,
  MAILERR_OPEN_ATTACHMENT = 39172,
  MAILERR_WRITE_TEMP = 39173,
  MAILERR_CLOSE_ATTACHMENT = 39174,
  MAILERR_EDIT_LISTS = 39176,
  MAILERR_ADDRESS_INDEX = 39179,
  MAILERR_ATTACHMENT_INDEX = 39180,
  MAILERR_ATTACHMENT_NOT_FOUND = 39187,
  MAILERR_INVALID_RECIPIENTS = 39197,
  MAILERR_LOGON = 39200,
  MAILERR_NO_MESSAGES = 39203,
  MAILERR_UNKNOWN = 39212,
};

class SRVCLASS MAILWrapper {
 public:
  explicit MAILWrapper(HWND owner);
  ~MAILWrapper();
  // The message owns its texts and arrays: a copy is made with makeCopy only.
  MAILWrapper(const MAILWrapper&) = delete;
  MAILWrapper& operator=(const MAILWrapper&) = delete;

  DWORD errors() const { return lastError; }
  DWORD resetError();
  bool loaded() const { return library != nullptr; }
  HWND ownerWindow() const { return owner; }

  DWORD logonDlg(LPCSTR password, LPCSTR profile, DWORD logonFlags);
  DWORD logon(LPCSTR password, LPCSTR profile, DWORD logonFlags);
  DWORD logoffDlg();
  DWORD logoff();

  void emptyMessage();
  void emptyAddresses();
  void emptyAttachments();
  MAILWrapper* makeCopy() const;

  DWORD addAddress(LPCSTR text, MAILRecipClass recipClass);
  DWORD addFile(LPCSTR path, LPCSTR displayName, LONG position);
  DWORD addFileCopy(LPCSTR path, LPCSTR displayName, LONG position);
  DWORD addTextStream(LPCSTR displayName, LPCSTR text, LONG position);

  DWORD setSubjectText(LPCSTR text);
  DWORD setMessageText(LPCSTR text);
  DWORD setMessageType(LPCSTR text);
  LPCSTR getSubjectText() const { return message.lpszSubject; }
  LPCSTR getMessageText() const { return message.lpszNoteText; }
  LPCSTR getMessageType() const { return message.lpszMessageType; }

  DWORD getSender(LPCSTR* name, LPCSTR* address) const;
  DWORD getAddress(LONG index, LPCSTR* name, LPCSTR* address, MAILRecipClass* recipClass);
  DWORD getAttachment(LONG index, LPCSTR* path, LPCSTR* displayName, LONG* position);
  LONG getAddressCount() const { return LONG(message.nRecipCount); }
  LONG getAttachmentCount() const { return LONG(message.nFileCount); }

  DWORD send();
  DWORD sendDlg();
  DWORD addressBook(LPCSTR caption, LONG editLists, LPCSTR label);
  DWORD addressBook(LONG editLists) { return addressBook(nullptr, editLists, nullptr); }
  DWORD addressBook(LPCSTR label) { return addressBook(nullptr, 1, label); }
  DWORD resolveName(LPCSTR name, LONG unused);
  DWORD findNextMsg(LPCSTR messageType, LPCSTR seedId, LPSTR foundId, BOOL unreadOnly);
  DWORD readMail(LPCSTR messageId, MAILReadOptions options);

 private:
  DWORD setError(DWORD code, LPCSTR text = nullptr, LONG number = 0);
  void log(DWORD code, LPCSTR text = nullptr, LONG number = 0);
  DWORD mapResult(ULONG result);
  void* function(const char* name);
  DWORD logonWith(LPCSTR password, LPCSTR profile, DWORD logonFlags, FLAGS base);
  DWORD logoffWith(FLAGS flags);
  DWORD sendWith(bool dialog);
  bool copyRecipients(const MapiRecipDesc* from, ULONG count, MapiRecipDesc** to);
  DWORD logonQuietly();

  MapiMessage message{};
  LHANDLE session = 0;
  HMODULE library = nullptr;
  HWND owner = nullptr;
  DWORD sendFlags = 0;
  DWORD lastError = 0;
};

// 1 when mail is available: the profile's "MAPI" in section "Mail", read once; a wrapper that
// cannot load the mail library turns it to 0 for the rest of the run.
SRVAPI int VDL_IsMail(void);
// Mails a file (or an empty message when the path is null or empty) through the mail dialog;
// 0 or a code.
SRVAPI DWORD VDL_SendMail(HWND window, LPCSTR path);
// Where the mail library is looked for: the program folder (or, for the tests, the folder
// given; null goes back to the program folder).
SRVAPI void VDL_SetMailLibraryFolder(LPCSTR folder);
