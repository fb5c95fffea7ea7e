// Files, memory files and archives.
#include "mfc/archive.h"

#include <algorithm>
#include <cstring>

#include "mfc/collections.h"
#include "mfc/string.h"

// Moves bytes, texts and object graphs between memory and files. CFile wraps a Win32 handle and
// turns failures of the system calls that move data into file exceptions, while CMemFile keeps the
// same interface over a growing byte vector. CArchive sits on a CFile and works in one direction,
// storing or loading, through m_buffer. Storing numbers classes and objects in m_storeMap, and
// loading rebuilds the same numbering as positions in m_loadArray, so both sides must take indexes
// in the same order. The collections at the end write a count and then their items through the
// archive.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

namespace {

// Object tags of the archive layout.
constexpr WORD kNullTag = 0;
// Announces a class not yet in the archive; schema, name length and name follow it.
constexpr WORD kNewClassTag = 0xFFFF;
// Top bit of a 16-bit tag: set for a class index, clear for an object index. That leaves 15 bits
// for the index itself.
constexpr WORD kClassTag = 0x8000;
// Escape for indexes of 0x7FFF and above, which no longer fit beside the class bit: a 32-bit index
// follows this tag.
constexpr WORD kBigObjectTag = 0x7FFF;
// The class bit of the 32-bit form, with the role that kClassTag has in 16 bits.
constexpr DWORD kBigClassTag = 0x80000000u;
// Upper limit of the numbering. It lies well below kBigClassTag, so an index can never run into
// the class bit.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;

}  // namespace

// ---------------------------------------------------------------------------------------
CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE) {}
// The constructor has no return value to report with, so a failed Open becomes an exception here,
// carrying the cause and system error that Open left in the local object.
CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(INVALID_HANDLE_VALUE) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, fileName);
}
CFile::~CFile() {
  // Uses Abort rather than Close because Close can throw, which a destructor must not do.
  if (m_hFile != INVALID_HANDLE_VALUE) Abort();
}

// Reports failure by return value, filling the error object if one was passed. A file that is
// still open is closed first, even if the new open then fails. On success the path is kept, as
// later exceptions name the file by it.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != INVALID_HANDLE_VALUE) Abort();
  DWORD access = 0;
  // The two low bits hold the access mode. Three of the four values are modes; the value 3 is
  // refused before anything is opened.
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      if (error) *error = CFileException(CFileException::genericException, -1, fileName);
      return FALSE;
  }
  // The Win32 share flags say what others may still do, while the MFC flags say what they are
  // denied, so the sense flips: denying writes leaves FILE_SHARE_READ. An unlisted value keeps 0,
  // which shares nothing.
  DWORD share = 0;
  switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone:
    case shareCompat: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD disposition = OPEN_EXISTING;
  // Without modeCreate the file must exist. With it an existing file is emptied, unless
  // modeNoTruncate asks for its content to be kept.
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    LONG os = static_cast<LONG>(GetLastError());
    if (error) {
      error->m_cause = CFileException::OsErrorToException(os);
      error->m_lOsError = os;
    }
    return FALSE;
  }
  m_hFile = h;
  m_path = fileName ? fileName : "";
  return TRUE;
}

// Returns fewer bytes than asked for at the end of the file, and 0 once nothing is left; neither
// is an error here. Callers that need the full count have to compare, as CArchive::Get does.
UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(m_hFile, buffer, count, &got, nullptr)) {
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_path.c_str());
  }
  return got;
}
void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD put = 0;
  if (!WriteFile(m_hFile, buffer, count, &put, nullptr)) {
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_path.c_str());
  }
  // A write that succeeds but takes fewer bytes than given is reported as a full disk, with -1
  // because there is no system error code to pass on.
  if (put != count) AfxThrowFileException(CFileException::diskFull, -1, m_path.c_str());
}
ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(m_hFile, distance, &position, from)) {
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::badSeek, os, m_path.c_str());
  }
  return static_cast<ULONGLONG>(position.QuadPart);
}
// Moves by zero bytes from the current place, which yields the position without changing it. A
// failure gives 0 instead of an exception.
ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER distance, position;
  distance.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT)) return 0;
  return static_cast<ULONGLONG>(position.QuadPart);
}
ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) return 0;
  return static_cast<ULONGLONG>(size.QuadPart);
}
void CFile::SetLength(ULONGLONG length) {
  // The system cuts or extends a file at its current position, so the position moves first. It
  // stays at the new end afterwards.
  Seek(static_cast<LONGLONG>(length), begin);
  if (!SetEndOfFile(m_hFile)) {
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_path.c_str());
  }
}
void CFile::Flush() {
  if (m_hFile != INVALID_HANDLE_VALUE) FlushFileBuffers(m_hFile);
}
void CFile::Close() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  BOOL ok = CloseHandle(m_hFile);
  // The handle is given up before any exception is raised, so that the destructor does not close
  // it a second time.
  m_hFile = INVALID_HANDLE_VALUE;
  if (!ok) {
    LONG os = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_path.c_str());
  }
}
void CFile::Abort() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------------------
CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}
// Copies the caller's bytes: later writes change m_data and never reach the buffer passed in. A
// null buffer or zero size gives an empty file.
CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_growBytes(growBytes) {
  if (buffer && size) m_data.assign(buffer, buffer + size);
}
UINT CMemFile::Read(void* buffer, UINT count) {
  // The position may lie beyond the end after a Seek. This test also keeps the subtraction below
  // from wrapping around.
  if (m_position >= m_data.size()) return 0;
  size_t n = std::min<size_t>(count, m_data.size() - m_position);
  std::memcpy(buffer, m_data.data() + m_position, n);
  m_position += n;
  return static_cast<UINT>(n);
}
void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  // The write may start beyond the current end; resize then fills the gap with zero bytes.
  size_t end = m_position + count;
  try {
    if (end > m_data.size()) {
      // Reserves room beyond what is needed, so that many small writes do not reallocate each
      // time. With m_growBytes 1024, a first write of 100 bytes to an empty file reserves 1124. A
      // value of 0 leaves growth to the vector.
      if (end > m_data.capacity() && m_growBytes) m_data.reserve(end + m_growBytes);
      m_data.resize(end);
    }
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  std::memcpy(m_data.data() + m_position, buffer, count);
  m_position = end;
}
// Positions past the end are accepted and do not lengthen the file; a later Write does that. A
// target before the start or an unknown origin throws and leaves the position as it was. With 100
// bytes, an offset of -4 from end gives 96.
ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin     ? 0
                  : from == current ? static_cast<LONGLONG>(m_position)
                                    : static_cast<LONGLONG>(m_data.size());
  LONGLONG target = base + offset;
  if (target < 0 || (from != begin && from != current && from != end)) {
    AfxThrowFileException(CFileException::badSeek, -1, nullptr);
  }
  m_position = static_cast<size_t>(target);
  return m_position;
}
void CMemFile::SetLength(ULONGLONG length) {
  try {
    m_data.resize(static_cast<size_t>(length));
  } catch (const std::exception&) {
    AfxThrowMemoryException();
  }
  // Shortening pulls the position back to the new end. Lengthening adds zero bytes and leaves the
  // position alone, unlike CFile::SetLength.
  if (m_position > m_data.size()) m_position = m_data.size();
}

// ---------------------------------------------------------------------------------------
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_nMode(mode), m_pFile(file) {
  if (!file) AfxThrowInvalidArgException();
  if (IsStoring()) m_buffer.reserve(static_cast<size_t>(std::max(bufferSize, 128)));
  m_loadArray.push_back({false, nullptr});  // index 0 is the null tag
}

CArchive::~CArchive() {
  if (!m_closed) {
    // Unwinding with an exception must not raise another one.
    try {
      // Loading has nothing to write out, and bNoFlushOnDelete lets the owner drop pending bytes.
      // After Close or Abort this block is skipped.
      if (IsStoring() && !(m_nMode & bNoFlushOnDelete)) Flush();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

// Tested before data moves, so that use after Close or in the wrong direction throws. The flag
// says what the caller is about to do: true for reading.
void CArchive::CheckMode(bool loading) const {
  if (m_closed) AfxThrowArchiveException(CArchiveException::genericException, m_pFile->GetFilePath());
  if (loading && !IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath());
  if (!loading && !IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath());
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckMode(false);
  if (count == 0) return;
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  if (m_buffer.size() + count > m_buffer.capacity()) {
    // Flushing comes before the direct write below, so bytes buffered earlier reach the file
    // first. A block as large as the buffer or larger then goes straight through without being
    // copied.
    Flush();
    if (count >= m_buffer.capacity()) {
      m_pFile->Write(bytes, count);
      return;
    }
  }
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
}

void CArchive::Flush() {
  if (IsStoring() && !m_buffer.empty()) {
    std::vector<BYTE> pending;
    // The bytes leave m_buffer before the file is written. If that write throws, the destructor's
    // Flush finds the buffer empty and does not send them again. The reserve restores the capacity
    // that Write takes as its limit.
    pending.swap(m_buffer);
    m_buffer.reserve(pending.capacity());
    m_pFile->Write(pending.data(), static_cast<UINT>(pending.size()));
  }
}

void CArchive::FillBuffer() {
  // Consumed bytes are dropped once all of them have been read. The file is read ahead by up to
  // 4096 bytes, so its position can lie beyond what callers of the archive have received.
  if (m_bufferPos >= m_buffer.size()) {
    m_buffer.clear();
    m_bufferPos = 0;
  }
  BYTE chunk[4096];
  UINT got = m_pFile->Read(chunk, sizeof chunk);
  m_buffer.insert(m_buffer.end(), chunk, chunk + got);
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckMode(true);
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_bufferPos >= m_buffer.size()) {
      FillBuffer();
      // Still nothing after a refill means the end of the file. The loop then stops and the short
      // count is returned, not thrown.
      if (m_bufferPos >= m_buffer.size()) break;
    }
    size_t n = std::min<size_t>(count - done, m_buffer.size() - m_bufferPos);
    std::memcpy(out + done, m_buffer.data() + m_bufferPos, n);
    m_bufferPos += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

// The strict form of Read: a value cut off by the end of the file throws instead of arriving half
// filled.
CArchive& CArchive::Get(void* data, UINT count) {
  if (Read(data, count) != count) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
  return *this;
}

void CArchive::Close() {
  if (m_closed) return;
  Flush();
  // Set after Flush, so if the flush throws the archive still counts as open.
  m_closed = true;
}
void CArchive::Abort() {
  // Discards bytes not yet written and marks the archive closed, so the destructor does not flush.
  m_buffer.clear();
  m_closed = true;
}

UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  // The schema can be asked for once per object; a second call gets -1. ReadObject sets the value
  // before it calls Serialize.
  m_nObjectSchema = static_cast<UINT>(-1);
  return schema;
}

CArchive& CArchive::operator<<(float v) {
  DWORD bits;
  // Floating-point values travel as their bit pattern. Copying the bytes, not converting the
  // number, brings back the exact value, NaN payloads included.
  std::memcpy(&bits, &v, 4);
  return PutLE(bits);
}
CArchive& CArchive::operator<<(double v) {
  ULONGLONG bits;
  std::memcpy(&bits, &v, 8);
  return PutLE(bits);
}
CArchive& CArchive::operator>>(bool& v) {
  BYTE b;
  Get(&b, 1);
  v = b != 0;
  return *this;
}
CArchive& CArchive::operator>>(short& v) {
  WORD w;
  GetLE(w);
  v = static_cast<short>(w);
  return *this;
}
CArchive& CArchive::operator>>(char16_t& v) {
  WORD w;
  GetLE(w);
  v = static_cast<char16_t>(w);
  return *this;
}
CArchive& CArchive::operator>>(LONG& v) {
  DWORD d;
  GetLE(d);
  v = static_cast<LONG>(d);
  return *this;
}
CArchive& CArchive::operator>>(LONGLONG& v) {
  ULONGLONG q;
  GetLE(q);
  v = static_cast<LONGLONG>(q);
  return *this;
}
CArchive& CArchive::operator>>(float& v) {
  DWORD bits;
  GetLE(bits);
  std::memcpy(&v, &bits, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& v) {
  ULONGLONG bits;
  GetLE(bits);
  std::memcpy(&v, &bits, 8);
  return *this;
}

// Texts: the length prefix grows through the escapes 0xFF and 0xFFFF; after 0xFF a 16-bit
// 0xFFFE says that UTF-16 text follows, with its own prefix.
CArchive& CArchive::operator<<(const CString& text) {
  // Lengths 0 to 254 take one byte. 300 is written as 0xFF and then 0x012C, and 70000 as 0xFF,
  // 0xFFFF and a 32-bit length. A length of exactly 0xFFFE also takes the long form, since that
  // 16-bit value marks UTF-16 text.
  DWORD length = static_cast<DWORD>(text.GetLength());
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
  }
  Write(text.GetString(), length);
  return *this;
}

CArchive& CArchive::operator>>(CString& text) {
  bool wide = false;
  // Reads one prefix. The UTF-16 mark sets wide and returns -1, telling the caller to read again
  // for the real length. For the bytes 0xFF, 0xFFFE, 5 the first call returns -1 and the second 5
  // characters.
  auto readLength = [&]() -> DWORD {
    BYTE b;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
      wide = true;
      return static_cast<DWORD>(-1);
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    *this >> d;
    return d;
  };
  DWORD length = readLength();
  if (wide) {
    length = readLength();
    // wide stays set from the first prefix, so here -1 means a second mark or an equally
    // impossible length.
    if (wide && length == static_cast<DWORD>(-1))
      AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
  }
  // A length beyond what is left of a file of known size is a damaged archive, not a
  // reason to ask for gigabytes.
  ULONGLONG left = m_pFile->GetLength() > m_pFile->GetPosition() ? m_pFile->GetLength() - m_pFile->GetPosition() : 0;
  // Bytes already read ahead are past the file's position but still belong to the text, so they
  // count as available.
  left += m_buffer.size() - m_bufferPos;
  ULONGLONG bytes = wide ? 2ull * length : length;
  if (bytes > left) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
  if (wide) {
    // The extra zero element ends the text for the CString constructor.
    std::vector<WCHAR> chars(length + 1, 0);
    for (DWORD i = 0; i < length; ++i) *this >> chars[i];
    text = CString(chars.data());
  } else {
    std::string bytesRead(length, '\0');
    Get(bytesRead.data(), length);
    LPSTR out = text.GetBufferSetLength(static_cast<int>(length));
    if (length) std::memcpy(out, bytesRead.data(), length);
  }
  return *this;
}

void CArchive::WriteString(LPCSTR text) {
  if (text) Write(text, static_cast<UINT>(std::strlen(text)));
}

BOOL CArchive::ReadString(CString& text) {
  std::string line;
  bool any = false;
  char c;
  // Reads up to and including the newline, which is not stored. "ab\\r\\n" yields "ab", and an
  // empty line yields an empty text with TRUE. FALSE comes back when the end was reached before a
  // single character, so a last line without a newline is still delivered.
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  text = line.c_str();
  return any;
}

void CArchive::WriteCount(DWORD_PTR count) {
  // 0xFFFF is the escape for the 32-bit form, so a count of exactly 65535 must use that form too;
  // 65534 is the largest that fits in the short one.
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  }
}
DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d;
  *this >> d;
  return d;
}

// Objects. The first time a class is stored it is written whole (new-class tag, schema,
// name); afterwards by its index with the class bit. Every class and object written takes
// the next index, so an object stored twice is written once and referred to.
void CArchive::WriteClass(const CRuntimeClass* cls) {
  CheckMode(false);
  auto it = m_storeMap.find(cls);
  if (it != m_storeMap.end()) {
    // Known class: its index is enough. Index 3 is written as 0x8003; an index of 0x7FFF or more
    // as the big tag and 32 bits with kBigClassTag set.
    DWORD index = it->second;
    if (index < kBigObjectTag) {
      *this << static_cast<WORD>(kClassTag | index);
    } else {
      *this << kBigObjectTag << (kBigClassTag | index);
    }
    return;
  }
  // Schema 0xFFFF marks a class that does not support serialization. ReadClass refuses it in the
  // same way.
  if (cls->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();
  *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema);
  WORD nameLength = static_cast<WORD>(std::strlen(cls->m_lpszClassName));
  *this << nameLength;
  Write(cls->m_lpszClassName, nameLength);
  if (m_nextIndex >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
  // The class takes its index before the object that caused it, matching the push_back in
  // ReadClass that comes before the one in ReadObject.
  m_storeMap[cls] = m_nextIndex++;
}

void CArchive::WriteObject(const CObject* object) {
  CheckMode(false);
  if (!object) {
    *this << kNullTag;
    return;
  }
  auto it = m_storeMap.find(object);
  if (it != m_storeMap.end()) {
    DWORD index = it->second;
    if (index < kBigObjectTag) {
      *this << static_cast<WORD>(index);
    } else {
      *this << kBigObjectTag << index;
    }
    return;
  }
  WriteClass(object->GetRuntimeClass());
  if (m_nextIndex >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
  // The object is numbered before its Serialize runs. An object that points back to itself,
  // directly or through others, is then written as a reference and the recursion ends.
  m_storeMap[object] = m_nextIndex++;
  const_cast<CObject*>(object)->Serialize(*this);
}

// Reads one tag and returns the class if an object follows. Null means either the null tag or a
// reference to a loaded object; objectTag tells the two apart, which is why ReadObject passes it.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* required, UINT* schema, DWORD* objectTag) {
  CheckMode(true);
  WORD tag;
  *this >> tag;
  DWORD index;
  if (tag == kBigObjectTag) {
    *this >> index;
  } else {
    // Widens the short tag to the 32-bit form so that one test below serves both: 0x8003 becomes
    // 0x80000003, and 0x0005 stays 5.
    index = ((tag & kClassTag) << 16) | (tag & ~kClassTag);
  }
  if (objectTag) *objectTag = index;
  if (tag == kNullTag) return nullptr;
  CRuntimeClass* cls = nullptr;
  if (tag == kNewClassTag) {
    WORD fileSchema, nameLength;
    *this >> fileSchema >> nameLength;
    // Class names are identifiers: anything longer than this is a damaged archive.
    if (nameLength == 0 || nameLength >= 256)
      AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
    char name[256];
    Get(name, nameLength);
    name[nameLength] = '\0';
    // The name must belong to a class known to this program, with the same schema as the file.
    // Unlike names or schemas throw before the class takes a slot.
    cls = CRuntimeClass::FromName(name);
    if (!cls) AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
    if (cls->m_wSchema == 0xFFFF) AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
    if (cls->m_wSchema != fileSchema) AfxThrowArchiveException(CArchiveException::badSchema, m_pFile->GetFilePath());
    m_loadArray.push_back({true, cls});
    if (schema) *schema = fileSchema;
  } else if (index & kBigClassTag) {
    DWORD classIndex = index & ~kBigClassTag;
    // Slot 0 is the null tag, and a slot holding an object must not be taken for a class, so the
    // index is checked before the pointer is cast.
    if (classIndex == 0 || classIndex >= m_loadArray.size() || !m_loadArray[classIndex].isClass) {
      AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
    }
    cls = static_cast<CRuntimeClass*>(m_loadArray[classIndex].what);
    if (schema) *schema = cls->m_wSchema;
  } else {
    // A reference to an object already loaded: the caller resolves it.
    return nullptr;
  }
  // Applies to new and known classes alike, before the caller creates an object of the wrong kind.
  if (required && !cls->IsDerivedFrom(required)) {
    AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
  }
  return cls;
}

// Objects referred to more than once come back as the same pointer, so a caller must not delete
// one per call. A new object is created here, and deleted here if loading it fails.
CObject* CArchive::ReadObject(const CRuntimeClass* required) {
  UINT schema = 0;
  DWORD tag = 0;
  CRuntimeClass* cls = ReadClass(required, &schema, &tag);
  if (!cls) {
    if (tag == 0) return nullptr;
    if (tag >= m_loadArray.size() || m_loadArray[tag].isClass) {
      AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
    }
    CObject* object = static_cast<CObject*>(m_loadArray[tag].what);
    if (!object) AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
    if (required && !object->IsKindOf(required)) {
      AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
    }
    return object;
  }
  CObject* object = cls->CreateObject();
  if (!object) AfxThrowMemoryException();
  size_t slot = m_loadArray.size();
  // Takes its slot before Serialize, as WriteObject does, so that references back to this object
  // from its own content resolve.
  m_loadArray.push_back({false, object});
  // Serialize may read further objects, each setting the schema anew. Saving and restoring gives
  // the outer object its own value back.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    m_loadArray[slot].what = nullptr;  // never referred to again
    delete object;
    m_nObjectSchema = saved;
    throw;
  }
  m_nObjectSchema = saved;
  return object;
}

// ---------------------------------------------------------------------------------------
// The collections' storage.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)

namespace {
// Stores the count and then the items one by one. Loading empties the array first and adds items
// as they arrive, so an excessive count ends in an end-of-file exception and not in one huge
// allocation; the items read until then stay in the array.
template <class A, class T>
void SerializeArray(A& array, CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i) ar << array.GetAt(i);
  } else {
    DWORD_PTR count = ar.ReadCount();
    array.RemoveAll();
    for (DWORD_PTR i = 0; i < count; ++i) {
      T value;
      ar >> value;
      array.Add(value);
    }
  }
}
}  // namespace

void CByteArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
    ar.Write(GetData(), static_cast<UINT>(GetSize()));
  } else {
    DWORD_PTR count = ar.ReadCount();
    // Collects into a local vector in steps of at most 4096 bytes. The old items are replaced
    // after the whole block has arrived, so an exception leaves the array as it was.
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    while (bytes.size() < count) {
      UINT want = static_cast<UINT>(std::min<DWORD_PTR>(sizeof chunk, count - bytes.size()));
      if (ar.Read(chunk, want) != want) AfxThrowArchiveException(CArchiveException::endOfFile);
      bytes.insert(bytes.end(), chunk, chunk + want);
    }
    RemoveAll();
    m_items = std::move(bytes);
  }
}
void CWordArray::Serialize(CArchive& ar) { SerializeArray<CWordArray, WORD>(*this, ar); }
void CDWordArray::Serialize(CArchive& ar) { SerializeArray<CDWordArray, DWORD>(*this, ar); }
void CStringArray::Serialize(CArchive& ar) { SerializeArray<CStringArray, CString>(*this, ar); }
void CStringList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    // GetNext returns the text and moves pos on, to null after the last one.
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
  } else {
    DWORD_PTR count = ar.ReadCount();
    RemoveAll();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CString text;
      ar >> text;
      // Appending keeps the stored order, since storing runs from head to tail.
      AddTail(text);
    }
  }
}
