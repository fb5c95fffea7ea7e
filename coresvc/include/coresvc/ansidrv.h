// The language driver of the user interface: text comparison, case mapping and OEM
// conversion follow the engine's ANSI language driver while the engine runs, and the
// Windows ANSI functions otherwise, so that sorting in the interface agrees with tables.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"

// The driver behind the ansi functions. The slot order is fixed; there is no destructor
// slot (the current driver is one static object built in place).
class LanguageDriver {
 public:
  explicit LanguageDriver(DWORD engineDriver) : handle(engineDriver) {}
  virtual int length(LPCSTR text) = 0;
  virtual int compare(LPCSTR a, LPCSTR b) = 0;
  virtual int compareNoCase(LPCSTR a, LPCSTR b) = 0;
  virtual int compareN(LPCSTR a, LPCSTR b, int n) = 0;
  virtual int compareNNoCase(LPCSTR a, LPCSTR b, int n) = 0;
  virtual LPSTR upper(LPSTR text) = 0;
  virtual LPSTR lower(LPSTR text) = 0;
  virtual LPSTR upperN(LPSTR text, int n) = 0;
  virtual LPSTR lowerN(LPSTR text, int n) = 0;
  virtual int equal(LPCSTR a, LPCSTR b) = 0;
  virtual int equalNoCase(LPCSTR a, LPCSTR b) = 0;
  virtual int equalN(LPCSTR a, LPCSTR b, int n) = 0;
  virtual int equalNNoCase(LPCSTR a, LPCSTR b, int n) = 0;
  virtual int charCompare(BYTE a, BYTE b) = 0;
  virtual int charCompareNoCase(BYTE a, BYTE b) = 0;
  virtual int name(LPSTR out) = 0;
  virtual int toAnsi(LPCSTR source, LPSTR destination, int length, WORD* count) = 0;
  virtual int toOem(LPCSTR source, LPSTR destination, int length, WORD* count) = 0;

  DWORD handle;  // the engine's language driver; 0 for the built-in driver
};

SRVAPI int ansiInit(void);
SRVAPI int ansiFini(void);
SRVAPI DWORD ansiSetDriver(DWORD engineDriver);
SRVAPI const BYTE* ansiUpperTable(void);
SRVAPI LPSTR ExpandTabs(LPCSTR text, int width);
// The largest text ExpandTabs makes, terminating zero included.
#define EXPANDTABS_MAX 61438

SRVAPI int ansiStrLen(LPCSTR text);
SRVAPI int ansiStrCmp(LPCSTR a, LPCSTR b);
SRVAPI int ansiStrCmpi(LPCSTR a, LPCSTR b);
SRVAPI int ansiStrnCmp(LPCSTR a, LPCSTR b, int n);
SRVAPI int ansiStrnCmpi(LPCSTR a, LPCSTR b, int n);
SRVAPI LPSTR ansiStrUpper(LPSTR text);
SRVAPI LPSTR ansiStrLower(LPSTR text);
SRVAPI LPSTR ansiStrnUpper(LPSTR text, int n);
SRVAPI LPSTR ansiStrnLower(LPSTR text, int n);
SRVAPI int ansiEq(LPCSTR a, LPCSTR b);
SRVAPI int ansiEqi(LPCSTR a, LPCSTR b);
SRVAPI int ansiEqn(LPCSTR a, LPCSTR b, int n);
SRVAPI int ansiEqni(LPCSTR a, LPCSTR b, int n);
SRVAPI int ansiChrCmp(int a, int b);
SRVAPI int ansiChrCmpi(int a, int b);
SRVAPI int ansiGetName(LPSTR out);
SRVAPI int ansiStrToAnsi(LPCSTR source, LPSTR destination, int length, WORD* count);
SRVAPI int ansiStrToOem(LPCSTR source, LPSTR destination, int length, WORD* count);
