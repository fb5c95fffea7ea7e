// Files and archives. CFile is a file of the platform's file system; CMemFile a growable
// block of memory. CArchive stores and loads values through a file, little-endian, with the
// framework's binary layouts: texts with a length prefix (one byte, 0xFF and a 16-bit
// length, or 0xFF 0xFFFF and a 32-bit length; 0xFF 0xFFFE marks UTF-16 text), counts with
// the same escape, and objects with class tags that name a class once and refer to it and
// to objects already stored by index afterwards.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "mfc/object.h"

class CString;

class VRMFCAPI CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeNoTruncate = 0x2000,
    modeCreate = 0x1000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile();
  CFile(LPCSTR fileName, UINT openFlags);  // raises CFileException on failure
  ~CFile() override;

  // False and the cause in `error` (when given) on failure.
  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without raising
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  LPCSTR GetFilePath() const { return m_path.c_str(); }
  HANDLE m_hFile;

 protected:
  std::string m_path;
};

class VRMFCAPI CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT growBytes = 1024);
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);  // over a caller's block (copied)
  ~CMemFile() override = default;
  BOOL Open(LPCSTR, UINT, CFileException* = nullptr) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_position; }
  ULONGLONG GetLength() const override { return m_data.size(); }
  void SetLength(ULONGLONG length) override;
  void Flush() override {}
  void Close() override {}
  void Abort() override {}
  const std::vector<BYTE>& Data() const { return m_data; }

 private:
  std::vector<BYTE> m_data;
  size_t m_position = 0;
  UINT m_growBytes;
};

class VRMFCAPI CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }
  UINT GetObjectSchema();  // the schema of the object being loaded, once; then -1
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

  // Raw bytes. Read returns the count actually read (short at the end of the file).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  void Flush();
  void Close();
  void Abort();

  // Text lines: WriteString writes the text as it is; ReadString reads up to a line end
  // (CR LF or LF), which it drops. False at the end of the file.
  void WriteString(LPCSTR text);
  BOOL ReadString(CString& text);

  // Counts: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Objects with their class (null stores a null tag). ReadObject checks that the class
  // read is, or derives from, `required` (when given) and that its schema is the one the
  // class has now, unless the class accepts versions.
  void WriteObject(const CObject* object);
  CObject* ReadObject(const CRuntimeClass* required);
  void WriteClass(const CRuntimeClass* cls);
  CRuntimeClass* ReadClass(const CRuntimeClass* required = nullptr, UINT* schema = nullptr, DWORD* objectTag = nullptr);

  CArchive& operator<<(BYTE v) { return Put(&v, 1); }
  CArchive& operator<<(char v) { return Put(&v, 1); }
  CArchive& operator<<(signed char v) { return Put(&v, 1); }
  CArchive& operator<<(bool v) {
    BYTE b = v ? 1 : 0;
    return Put(&b, 1);
  }
  CArchive& operator<<(WORD v) { return PutLE(v); }
  CArchive& operator<<(short v) { return PutLE(static_cast<WORD>(v)); }
  CArchive& operator<<(char16_t v) { return PutLE(static_cast<WORD>(v)); }
  CArchive& operator<<(DWORD v) { return PutLE(v); }
  CArchive& operator<<(LONG v) { return PutLE(static_cast<DWORD>(v)); }
  CArchive& operator<<(ULONGLONG v) { return PutLE(v); }
  CArchive& operator<<(LONGLONG v) { return PutLE(static_cast<ULONGLONG>(v)); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& text);
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
  CArchive& operator>>(char& v) { return Get(&v, 1); }
  CArchive& operator>>(signed char& v) { return Get(&v, 1); }
  CArchive& operator>>(bool& v);
  CArchive& operator>>(WORD& v) { return GetLE(v); }
  CArchive& operator>>(short& v);
  CArchive& operator>>(char16_t& v);
  CArchive& operator>>(DWORD& v) { return GetLE(v); }
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(ULONGLONG& v) { return GetLE(v); }
  CArchive& operator>>(LONGLONG& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& text);
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

  UINT m_nObjectSchema = static_cast<UINT>(-1);

 private:
  CArchive& Put(const void* data, UINT count) {
    Write(data, count);
    return *this;
  }
  CArchive& Get(void* data, UINT count);  // raises endOfFile when short
  template <class T>
  CArchive& PutLE(T v) {
    BYTE b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
    return Put(b, sizeof(T));
  }
  template <class T>
  CArchive& GetLE(T& v) {
    BYTE b[sizeof(T)];
    Get(b, sizeof(T));
    T r = 0;
    for (size_t i = 0; i < sizeof(T); ++i) r |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
    v = r;
    return *this;
  }
  void FillBuffer();
  void CheckMode(bool loading) const;

  UINT m_nMode;
  CFile* m_pFile;
  std::vector<BYTE> m_buffer;  // the unwritten or unread bytes
  size_t m_bufferPos = 0;      // loading: next byte to hand out
  bool m_closed = false;
  // Storing: the index of every class and object already written; loading: what each index
  // names (a class or an object).
  std::map<const void*, DWORD> m_storeMap;
  struct Loaded {
    bool isClass;
    void* what;
  };
  std::vector<Loaded> m_loadArray;
  DWORD m_nextIndex = 1;
};
