// The mail message and its session over the mail library, which is loaded from the program
// folder only, its functions looked up by name when they are needed.
#include "coresvc/mailwrap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/string.h"
#include "win32/user.h"

namespace {

constexpr char kLibraryFile[] = "MAPI32.DLL";

std::string& LibraryFolder() {
  static auto* folder = new std::string;
  return *folder;
}

// The library's full path in the program folder: it is never looked for in the current
// directory or on a search path.
std::string LibraryPath() {
  std::string folder = LibraryFolder();
  if (folder.empty()) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string();
    char* slash = std::strrchr(path, '\\');
    if (!slash) return std::string();
    folder.assign(path, slash);
  }
  return folder + "\\" + kLibraryFile;
}

int gIsMail = -1;  // -1: the profile is not read yet

// The code of a mail library result.
DWORD CodeOf(ULONG result) {
  static const DWORD kCodes[] = {0,     39168, 39193, 39200, 39192, 39194, 39184, 39212, 39209,
                                 39207, 39208, 39187, 39188, 39189, 39211, 39191, 39203, 39196,
                                 39206, 39199, 39210, 39185, 39201, 39202, 39195, 39197, 39205};
  return result < sizeof kCodes / sizeof kCodes[0] ? kCodes[result] : DWORD(MAILERR_UNKNOWN);
}

char* Copy(LPCSTR text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, text, n);
  return c;
}
void* CopyBytes(const void* bytes, ULONG size) {
  if (!bytes || !size) return nullptr;
  void* c = std::malloc(size);
  if (c) std::memcpy(c, bytes, size);
  return c;
}

void FreeRecipient(MapiRecipDesc& r) {
  std::free(r.lpszName);
  std::free(r.lpszAddress);
  std::free(r.lpEntryID);
  r = MapiRecipDesc{};
}
void FreeRecipients(MapiRecipDesc*& list, ULONG& count) {
  for (ULONG i = 0; i < count; ++i) FreeRecipient(list[i]);
  std::free(list);
  list = nullptr;
  count = 0;
}
void FreeFiles(MapiFileDesc*& list, ULONG& count) {
  for (ULONG i = 0; i < count; ++i) {
    std::free(list[i].lpszPathName);
    std::free(list[i].lpszFileName);
  }
  std::free(list);
  list = nullptr;
  count = 0;
}

// Replaces an owned text by a copy of another (a null or empty one clears it).
bool Replace(char*& member, LPCSTR text) {
  char* c = nullptr;
  if (text && *text && !(c = Copy(text))) return false;
  std::free(member);
  member = c;
  return true;
}

}  // namespace

MAILWrapper::MAILWrapper(HWND ownerWindow) : owner(ownerWindow) {
  const std::string path = LibraryPath();
  if (!path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) library = LoadLibraryA(path.c_str());
  if (!library) {
    setError(MAILERR_NO_LIBRARY);
    gIsMail = 0;
  }
}

MAILWrapper::~MAILWrapper() {
  if (session) logoff();
  emptyMessage();
  if (library) FreeLibrary(library);
}

void MAILWrapper::log(DWORD code, LPCSTR text, LONG number) {
  APInfo* app = HWNDtoAPInfo(owner);
  lastError = 0;
  if (!app) return;
  char format[512] = {}, formatted[1024] = {};
  if (code == MAILERR_UNKNOWN) {
    std::snprintf(formatted, sizeof formatted, "MAPI: The mail system answered with a result it does not explain.");
    LogErrorStackString(app, code, 1, formatted);
    return;
  }
  HINSTANCE resources = coresvc::ResourceLibrary();
  const int n = resources ? LoadStringA(resources, code, format, sizeof format) : 0;
  if (n > 0 && std::strstr(format, "%s")) {
    std::snprintf(formatted, sizeof formatted, format, text ? text : "");
    LogErrorStackString(app, code, 1, formatted);
  } else if (n > 0 && std::strstr(format, "%d")) {
    std::snprintf(formatted, sizeof formatted, format, int(number));
    LogErrorStackString(app, code, 1, formatted);
  } else {
    LogErrorStack(app, code, 1);
  }
}

DWORD MAILWrapper::setError(DWORD code, LPCSTR text, LONG number) {
  log(code, text, number);
  lastError = code;
  return code;
}

DWORD MAILWrapper::resetError() {
  const DWORD e = lastError;
  lastError = 0;
  return e;
}

DWORD MAILWrapper::mapResult(ULONG result) {
  const DWORD code = CodeOf(result);
  if (result == SUCCESS_SUCCESS || code == lastError) {
    const DWORD remembered = lastError;
    lastError = 0;
    return result == SUCCESS_SUCCESS ? remembered : code;
  }
  if (code != MAILERR_CANCELLED) log(code);
  return code;
}

void* MAILWrapper::function(const char* name) {
  void* f = library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
  if (!f) log(library ? MAILERR_NO_FUNCTION : MAILERR_NO_LIBRARY, name);
  return f;
}

// ---- sessions ------------------------------------------------------------------------------

DWORD MAILWrapper::logonWith(LPCSTR password, LPCSTR profile, DWORD logonFlags, FLAGS base) {
  if (session) logoff();
  auto call = reinterpret_cast<LPMAPILOGON>(function("MAPILogon"));
  if (!call) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  FLAGS flags = base;
  if (logonFlags & MAIL_NEW_SESSION) flags |= MAPI_NEW_SESSION;
  if (logonFlags & MAIL_FORCE_DOWNLOAD) flags |= MAPI_FORCE_DOWNLOAD;
  // The password goes to the mail library and nowhere else: it is neither kept nor logged.
  LHANDLE opened = 0;
  const ULONG rc = call(ULONG_PTR(owner), const_cast<LPSTR>(profile), const_cast<LPSTR>(password), flags, 0, &opened);
  if (rc == SUCCESS_SUCCESS) session = opened;
  return mapResult(rc);
}
DWORD MAILWrapper::logonDlg(LPCSTR password, LPCSTR profile, DWORD logonFlags) {
  return logonWith(password, profile, logonFlags, MAPI_LOGON_UI);
}
DWORD MAILWrapper::logon(LPCSTR password, LPCSTR profile, DWORD logonFlags) {
  return logonWith(password, profile, logonFlags, 0);
}
DWORD MAILWrapper::logonQuietly() { return session ? 0 : logon(nullptr, nullptr, 0); }

DWORD MAILWrapper::logoffWith(FLAGS flags) {
  if (!session) return 0;
  auto call = reinterpret_cast<LPMAPILOGOFF>(function("MAPILogoff"));
  if (!call) return MAILERR_NO_FUNCTION;
  const ULONG rc = call(session, ULONG_PTR(owner), flags, 0);
  if (rc == SUCCESS_SUCCESS) session = 0;
  return mapResult(rc);
}
DWORD MAILWrapper::logoffDlg() { return logoffWith(MAPI_LOGON_UI); }
DWORD MAILWrapper::logoff() { return logoffWith(0); }

// ---- the message ---------------------------------------------------------------------------

void MAILWrapper::emptyMessage() {
  std::free(message.lpszSubject);
  std::free(message.lpszNoteText);
  std::free(message.lpszMessageType);
  std::free(message.lpszDateReceived);
  std::free(message.lpszConversationID);
  if (message.lpOriginator) {
    FreeRecipient(*message.lpOriginator);
    std::free(message.lpOriginator);
  }
  FreeRecipients(message.lpRecips, message.nRecipCount);
  FreeFiles(message.lpFiles, message.nFileCount);
  message = MapiMessage{};
  sendFlags = MAPI_LOGON_UI | MAPI_DIALOG;
}
void MAILWrapper::emptyAddresses() { FreeRecipients(message.lpRecips, message.nRecipCount); }
void MAILWrapper::emptyAttachments() { FreeFiles(message.lpFiles, message.nFileCount); }

bool MAILWrapper::copyRecipients(const MapiRecipDesc* from, ULONG count, MapiRecipDesc** to) {
  *to = nullptr;
  if (!count) return true;
  auto* list = static_cast<MapiRecipDesc*>(std::calloc(count, sizeof(MapiRecipDesc)));
  bool ok = list != nullptr;
  for (ULONG i = 0; ok && i < count; ++i) {
    list[i].ulRecipClass = from[i].ulRecipClass;
    list[i].ulEIDSize = from[i].ulEIDSize;
    list[i].lpszName = Copy(from[i].lpszName);
    list[i].lpszAddress = Copy(from[i].lpszAddress);
    list[i].lpEntryID = CopyBytes(from[i].lpEntryID, from[i].ulEIDSize);
    ok = (list[i].lpszName || !from[i].lpszName) && (list[i].lpszAddress || !from[i].lpszAddress) &&
         (list[i].lpEntryID || !from[i].lpEntryID || !from[i].ulEIDSize);
  }
  if (!ok) {
    ULONG n = list ? count : 0;
    FreeRecipients(list, n);
    setError(MAILERR_MEMORY);
    return false;
  }
  *to = list;
  return true;
}

MAILWrapper* MAILWrapper::makeCopy() const {
  auto* copy = new (std::nothrow) MAILWrapper(owner);
  if (!copy) return nullptr;
  MapiMessage& m = copy->message;
  bool ok = Replace(m.lpszSubject, message.lpszSubject) && Replace(m.lpszNoteText, message.lpszNoteText) &&
            Replace(m.lpszMessageType, message.lpszMessageType) &&
            Replace(m.lpszDateReceived, message.lpszDateReceived) &&
            Replace(m.lpszConversationID, message.lpszConversationID) &&
            copy->copyRecipients(message.lpRecips, message.nRecipCount, &m.lpRecips);
  if (ok) m.nRecipCount = message.nRecipCount;
  for (ULONG i = 0; ok && i < message.nFileCount; ++i)
    ok = copy->addFile(message.lpFiles[i].lpszPathName, message.lpFiles[i].lpszFileName,
                       LONG(message.lpFiles[i].nPosition)) == 0;
  if (!ok) {
    delete copy;
    return nullptr;
  }
  m.flFlags = message.flFlags;
  copy->sendFlags = sendFlags;
  return copy;
}

DWORD MAILWrapper::addAddress(LPCSTR text, MAILRecipClass recipClass) {
  if (!text || !*text) return setError(MAILERR_INVALID_RECIPIENTS);
  auto* list =
      static_cast<MapiRecipDesc*>(std::realloc(message.lpRecips, (message.nRecipCount + 1) * sizeof(MapiRecipDesc)));
  if (!list) return setError(MAILERR_MEMORY);
  message.lpRecips = list;
  MapiRecipDesc& r = list[message.nRecipCount];
  r = MapiRecipDesc{};
  r.ulRecipClass = recipClass;
  if (!(r.lpszName = Copy(text))) return setError(MAILERR_MEMORY);
  ++message.nRecipCount;
  return 0;
}

DWORD MAILWrapper::addFile(LPCSTR path, LPCSTR displayName, LONG position) {
  if (!path || !*path || std::strlen(path) > VNM_PATH_MAX) return setError(MAILERR_ATTACHMENT_NOT_FOUND);
  // The name is expanded through the aliases of the desktop's default session.
  char in[VNM_PATH_MAX + 1] = {}, full[VNM_PATH_MAX + 1] = {}, valid[MAX_PATH] = {};
  std::strcpy(in, path);
  APInfo* app = HWNDtoAPInfo(owner);
  VNMSession* s = app ? app->session : nullptr;
  if (!s || VNMfullPathname(s, in, full) != 0 || !ValidateFileName(nullptr, full, valid))
    return setError(MAILERR_ATTACHMENT_NOT_FOUND);
  const DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return setError(MAILERR_ATTACHMENT_NOT_FOUND);
  MapiFileDesc f{};
  f.nPosition = ULONG(position);
  f.lpszPathName = Copy(full);
  f.lpszFileName = displayName ? Copy(displayName) : nullptr;
  auto* list = f.lpszPathName && (f.lpszFileName || !displayName)
                   ? static_cast<MapiFileDesc*>(std::malloc((message.nFileCount + 1) * sizeof(MapiFileDesc)))
                   : nullptr;
  if (!list) {
    std::free(f.lpszPathName);
    std::free(f.lpszFileName);
    return setError(MAILERR_MEMORY);
  }
  if (message.nFileCount) std::memcpy(list, message.lpFiles, message.nFileCount * sizeof(MapiFileDesc));
  list[message.nFileCount] = f;
  std::free(message.lpFiles);
  message.lpFiles = list;
  ++message.nFileCount;
  return 0;
}

DWORD MAILWrapper::addFileCopy(LPCSTR path, LPCSTR, LONG position) {
  // The attachment is shown with the file-name part of its path.
  const char* name = path ? std::strrchr(path, '\\') : nullptr;
  return addFile(path, name ? name + 1 : path, position);
}

DWORD MAILWrapper::addTextStream(LPCSTR displayName, LPCSTR text, LONG position) {
  char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "vdl", 0, name))
    return setError(MAILERR_OPEN_ATTACHMENT, name);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return setError(MAILERR_OPEN_ATTACHMENT, name);
  const DWORD size = text ? DWORD(std::strlen(text)) : 0;
  DWORD written = 0;
  const bool ok = !size || (WriteFile(file, text, size, &written, nullptr) && written == size);
  if (!CloseHandle(file)) return setError(MAILERR_CLOSE_ATTACHMENT, name);
  if (!ok) return setError(MAILERR_WRITE_TEMP, name);
  return addFile(name, displayName, position);
}

DWORD MAILWrapper::setSubjectText(LPCSTR text) {
  return Replace(message.lpszSubject, text) ? resetError() : setError(MAILERR_MEMORY);
}
DWORD MAILWrapper::setMessageText(LPCSTR text) {
  return Replace(message.lpszNoteText, text) ? resetError() : setError(MAILERR_MEMORY);
}
DWORD MAILWrapper::setMessageType(LPCSTR text) {
  return Replace(message.lpszMessageType, text) ? resetError() : setError(MAILERR_MEMORY);
}

DWORD MAILWrapper::getSender(LPCSTR* name, LPCSTR* address) const {
  if (name) *name = message.lpOriginator ? message.lpOriginator->lpszName : nullptr;
  if (address) *address = message.lpOriginator ? message.lpOriginator->lpszAddress : nullptr;
  return 0;
}

DWORD MAILWrapper::getAddress(LONG index, LPCSTR* name, LPCSTR* address, MAILRecipClass* recipClass) {
  if (index < 0 || ULONG(index) >= message.nRecipCount) return setError(MAILERR_ADDRESS_INDEX, nullptr, index + 1);
  const MapiRecipDesc& r = message.lpRecips[index];
  if (name) *name = r.lpszName;
  if (address) *address = r.lpszAddress;
  if (recipClass) *recipClass = r.ulRecipClass;
  return 0;
}

DWORD MAILWrapper::getAttachment(LONG index, LPCSTR* path, LPCSTR* displayName, LONG* position) {
  if (index < 0 || ULONG(index) >= message.nFileCount) return setError(MAILERR_ATTACHMENT_INDEX, nullptr, index + 1);
  const MapiFileDesc& f = message.lpFiles[index];
  if (path) *path = f.lpszPathName;
  if (displayName) *displayName = f.lpszFileName;
  if (position) *position = LONG(f.nPosition);
  return 0;
}

// ---- the mail library's operations ---------------------------------------------------------

DWORD MAILWrapper::sendWith(bool dialog) {
  auto call = reinterpret_cast<LPMAPISENDMAIL>(function("MAPISendMail"));
  if (!call) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  if (!dialog && message.nRecipCount == 0) {
    log(MAILERR_INVALID_RECIPIENTS);
    return MAILERR_INVALID_RECIPIENTS;
  }
  const ULONG length = message.lpszNoteText ? ULONG(std::strlen(message.lpszNoteText)) : 0;
  for (ULONG i = 0; i < message.nFileCount; ++i)
    if (message.lpFiles[i].nPosition >= length) message.lpFiles[i].nPosition = ~ULONG(0);
  if (!session)
    if (DWORD rc = dialog ? logonDlg(nullptr, nullptr, 0) : logon(nullptr, nullptr, 0)) return rc;
  sendFlags = dialog ? MAPI_LOGON_UI | MAPI_DIALOG : 0;
  return mapResult(call(session, ULONG_PTR(owner), &message, sendFlags, 0));
}
DWORD MAILWrapper::send() { return sendWith(false); }
DWORD MAILWrapper::sendDlg() { return sendWith(true); }

DWORD MAILWrapper::addressBook(LPCSTR caption, LONG editLists, LPCSTR label) {
  auto call = reinterpret_cast<LPMAPIADDRESS>(function("MAPIAddress"));
  auto release = reinterpret_cast<LPMAPIFREEBUFFER>(function("MAPIFreeBuffer"));
  if (!call || !release) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  if (editLists < 0 || editLists > 3) {
    log(MAILERR_EDIT_LISTS, nullptr, editLists);
    return MAILERR_EDIT_LISTS;
  }
  ULONG count = 0;
  MapiRecipDesc* chosen = nullptr;
  const ULONG rc = call(session, ULONG_PTR(owner), const_cast<LPSTR>(caption), ULONG(editLists),
                        const_cast<LPSTR>(label), message.nRecipCount, message.lpRecips, MAPI_LOGON_UI, 0, &count,
                        &chosen);
  DWORD result = 0;
  if (rc == SUCCESS_SUCCESS) {
    MapiRecipDesc* copy = nullptr;
    const bool ok = copyRecipients(chosen, count, &copy);
    emptyAddresses();
    if (ok) {
      message.lpRecips = copy;
      message.nRecipCount = count;
    } else {
      result = resetError();
    }
  }
  if (chosen) release(chosen);
  return result ? result : mapResult(rc);
}

DWORD MAILWrapper::resolveName(LPCSTR name, LONG) {
  auto call = reinterpret_cast<LPMAPIRESOLVENAME>(function("MAPIResolveName"));
  auto release = reinterpret_cast<LPMAPIFREEBUFFER>(function("MAPIFreeBuffer"));
  if (!call || !release) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  MapiRecipDesc* found = nullptr;
  const ULONG rc = call(session, ULONG_PTR(owner), const_cast<LPSTR>(name),
                        MAPI_LOGON_UI | MAPI_DIALOG | MAPI_AB_NOMODIFY, 0, &found);
  if (found) release(found);
  switch (rc) {
    case SUCCESS_SUCCESS: return 0;
    case MAPI_USER_ABORT: return 1;
    case MAPI_E_AMBIGUOUS_RECIPIENT: return 2;
    case MAPI_E_UNKNOWN_RECIPIENT: return 3;
    default: return mapResult(rc);
  }
}

DWORD MAILWrapper::findNextMsg(LPCSTR messageType, LPCSTR seedId, LPSTR foundId, BOOL unreadOnly) {
  auto call = reinterpret_cast<LPMAPIFINDNEXT>(function("MAPIFindNext"));
  if (!call) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  if (DWORD rc = logonQuietly()) return rc;
  const ULONG rc = call(session, ULONG_PTR(owner), const_cast<LPSTR>(messageType), const_cast<LPSTR>(seedId),
                        FLAGS(MAPI_LOGON_UI) | (unreadOnly ? FLAGS(MAPI_UNREAD_ONLY) : FLAGS(0)), 0, foundId);
  if (rc == MAPI_E_NO_MESSAGES) return MAILERR_NO_MESSAGES;
  return mapResult(rc);
}

DWORD MAILWrapper::readMail(LPCSTR messageId, MAILReadOptions options) {
  auto call = reinterpret_cast<LPMAPIREADMAIL>(function("MAPIReadMail"));
  auto release = reinterpret_cast<LPMAPIFREEBUFFER>(function("MAPIFreeBuffer"));
  if (!call || !release) return library ? DWORD(MAILERR_NO_FUNCTION) : DWORD(MAILERR_NO_LIBRARY);
  if (DWORD rc = logonQuietly()) return rc;
  emptyMessage();
  MapiMessage* read = nullptr;
  const ULONG rc = call(session, ULONG_PTR(owner), const_cast<LPSTR>(messageId), options, 0, &read);
  if (rc != SUCCESS_SUCCESS || !read) {
    if (read) release(read);
    return mapResult(rc == SUCCESS_SUCCESS ? MAPI_E_FAILURE : rc);
  }
  bool ok = Replace(message.lpszSubject, read->lpszSubject) && Replace(message.lpszNoteText, read->lpszNoteText) &&
            Replace(message.lpszMessageType, read->lpszMessageType) &&
            Replace(message.lpszDateReceived, read->lpszDateReceived) &&
            Replace(message.lpszConversationID, read->lpszConversationID);
  message.flFlags = read->flFlags;
  if (ok && read->lpOriginator) ok = copyRecipients(read->lpOriginator, 1, &message.lpOriginator);
  if (ok && (ok = copyRecipients(read->lpRecips, read->nRecipCount, &message.lpRecips)))
    message.nRecipCount = read->nRecipCount;
  if (ok && read->nFileCount) {
    message.lpFiles = static_cast<MapiFileDesc*>(std::calloc(read->nFileCount, sizeof(MapiFileDesc)));
    ok = message.lpFiles != nullptr;
    for (ULONG i = 0; ok && i < read->nFileCount; ++i) {
      MapiFileDesc& f = message.lpFiles[i];
      const MapiFileDesc& g = read->lpFiles[i];
      f.flFlags = g.flFlags;
      f.nPosition = g.nPosition;
      f.lpszPathName = Copy(g.lpszPathName);
      f.lpszFileName = Copy(g.lpszFileName);
      message.nFileCount = i + 1;
      ok = (f.lpszPathName || !g.lpszPathName) && (f.lpszFileName || !g.lpszFileName);
    }
    if (!ok && !lastError) setError(MAILERR_MEMORY);
  }
  release(read);
  return ok ? 0 : resetError();
}

// ---- the desktop's functions ---------------------------------------------------------------

SRVAPI int VDL_IsMail(void) {
  if (gIsMail < 0) gIsMail = GetProfileIntA("Mail", "MAPI", 0) ? 1 : 0;
  return gIsMail;
}

SRVAPI void VDL_SetMailLibraryFolder(LPCSTR folder) { LibraryFolder() = folder ? folder : ""; }

SRVAPI DWORD VDL_SendMail(HWND window, LPCSTR path) {
  APInfo* app = OpenErrorStack(HWNDtoAPInfo(window));
  DWORD rc = 0;
  auto* mail = new (std::nothrow) MAILWrapper(window);
  if (!mail) {
    if (app) LogErrorStack(app, MAILERR_MEMORY, 1);
    rc = MAILERR_MEMORY;
  } else if (!mail->loaded()) {
    rc = mail->resetError();
  } else {
    if (path && *path) rc = mail->addFileCopy(path, nullptr, -1);
    if (rc == 0) {
      rc = mail->sendDlg();
      // A refused sign-in or a cancel reports nothing. A cancel was never logged, so only an
      // entry of the refused sign-in is taken back.
      DWORD newest = 0;
      if ((rc == MAILERR_LOGON || rc == MAILERR_CANCELLED) && app && GetErrorStack(app, 0, &newest, nullptr, nullptr, nullptr) &&
          newest == rc)
        PopErrorStack(app);
    }
  }
  delete mail;
  if (app) CloseErrorStack(app);
  return rc;
}
