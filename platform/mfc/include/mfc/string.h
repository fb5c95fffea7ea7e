// The framework's text class: an ANSI (Windows-1252) string of its own storage, with the
// operations the system's code uses (comparison, finding, parts, trimming, replacing,
// formatting as the Windows printf family does, and loading from the resources).
#pragma once
#include <cstdarg>
#include <string>
#include "mfc/object.h"

class VRMFCAPI CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCSTR text);              // null gives an empty text; MAKEINTRESOURCE(id) loads text id
  CString(LPCSTR text, int length);  // at most length characters
  CString(char ch, int repeat = 1);
  CString(LPCWSTR text);  // converted from UTF-16 to the ANSI code page
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCSTR text);
  CString& operator=(char ch);
  CString& operator+=(const CString& text);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char ch);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  // Indexes out of range raise the invalid-argument exception.
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  operator LPCSTR() const { return m_text.c_str(); }
  LPCSTR GetString() const { return m_text.c_str(); }

  // Comparison: Compare is exact (byte order), CompareNoCase upper-cases both as the ANSI
  // code page does, Collate and CollateNoCase follow the locale's word order.
  int Compare(LPCSTR other) const;
  int CompareNoCase(LPCSTR other) const;
  int Collate(LPCSTR other) const;
  int CollateNoCase(LPCSTR other) const;

  // Parts. A negative start counts as 0 and a count beyond the end stops at the end.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR set) const;
  CString SpanExcluding(LPCSTR set) const;

  // Changing.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char oldChar, char newChar);
  int Replace(LPCSTR oldText, LPCSTR newText);  // an empty old text replaces nothing
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(LPCSTR set);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(LPCSTR set);
  CString& Trim() { return TrimRight().TrimLeft(); }
  CString& Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
  CString& Trim(LPCSTR set) { return TrimRight(set).TrimLeft(set); }

  // Finding: the index of the first match at or after start, -1 when there is none.
  int Find(char ch, int start = 0) const;
  int Find(LPCSTR text, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR set) const;

  // Formatting with the Windows printf rules: "l" is 32 bits, "I64" and "ll" 64, "I" the
  // pointer size; %S and %C take wide (UTF-16) text; a null %s prints "(null)".
  void Format(LPCSTR format, ...);
  void FormatV(LPCSTR format, va_list args);
  void AppendFormat(LPCSTR format, ...);
  void Format(UINT formatId, ...);  // the format is a resource text

  // Loads text `id` of the current resource module (AfxGetResourceHandle); false and an
  // empty text when there is none.
  BOOL LoadString(UINT id);
  BOOL LoadString(HINSTANCE instance, UINT id);

  // Direct buffer access: GetBuffer gives room for at least minLength characters and a
  // terminator; ReleaseBuffer(-1) takes the length from the terminator.
  LPSTR GetBuffer(int minLength = 0);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void FreeExtra() { m_text.shrink_to_fit(); }

  BSTR AllocSysString() const;  // a BSTR copy (UTF-16), freed with SysFreeString

  const std::string& str() const { return m_text; }

 private:
  std::string m_text;
};

VRMFCAPI CString operator+(const CString& a, const CString& b);
VRMFCAPI CString operator+(const CString& a, LPCSTR b);
VRMFCAPI CString operator+(LPCSTR a, const CString& b);
VRMFCAPI CString operator+(const CString& a, char b);
VRMFCAPI CString operator+(char a, const CString& b);
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// The Windows printf rules into a std::string (what Format uses).
VRMFCAPI std::string VrFormatV(LPCSTR format, va_list args);
