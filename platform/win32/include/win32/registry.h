// The registry of the Windows substitute: the hives HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_USERS, kept in one text file under $VANDREL_HOME
// (registry.txt). Every change is written at once, atomically; other processes' changes
// are picked up at the next call. A damaged file is reported and left alone: the calls
// then answer ERROR_REGISTRY_CORRUPT until the file is repaired or removed.
#pragma once
#include <string>
#include "win32/types.h"

typedef DWORD REGSAM;
typedef DWORD* PREGSAM;

// Predefined keys, with the values of 64-bit Windows: the 32-bit value sign-extended. The
// registry also takes them zero-extended (as read back from a 32-bit field). Opened keys
// are below 2^31. HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG and HKEY_DYN_DATA are known
// names but are refused with ERROR_INVALID_HANDLE.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))

// Value types. Any other 32-bit type word is stored and returned as it is.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_FULL_RESOURCE_DESCRIPTOR 9u
#define REG_RESOURCE_REQUIREMENTS_LIST 10u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Access rights. They are accepted and kept with the handle; keys are not secured.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu

// Options of RegCreateKeyExA. Volatile keys are kept like the others (this system has no
// boot that would clear them); links and backup semantics are refused.
#define REG_OPTION_RESERVED 0x00000000u
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_OPTION_CREATE_LINK 0x00000002u
#define REG_OPTION_BACKUP_RESTORE 0x00000004u
#define REG_OPTION_OPEN_LINK 0x00000008u

// Dispositions of RegCreateKeyExA.
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

WINBASEAPI LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
WINBASEAPI LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                       REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                       LPDWORD disposition);
WINBASEAPI LONG WINAPI RegOpenCurrentUser(REGSAM access, PHKEY result);
WINBASEAPI LONG WINAPI RegCloseKey(HKEY key);
WINBASEAPI LONG WINAPI RegFlushKey(HKEY key);

WINBASEAPI LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize);
WINBASEAPI LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD dataSize);
// The default value of a subkey (of the key itself when subKey is null or empty), as text.
WINBASEAPI LONG WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize);
WINBASEAPI LONG WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize);

WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
WINBASEAPI LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName);

WINBASEAPI LONG WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
WINBASEAPI LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                     LPSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime);
WINBASEAPI LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD dataSize);
WINBASEAPI LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                                        LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                        LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                        LPDWORD securityDescriptorSize, PFILETIME lastWriteTime);

namespace vrplat {

// Drops the in-memory registry (and every open key handle) and reads the file again, as a
// new process would.
VRPLATAPI void RegistryReload();
// The host path of the registry file.
VRPLATAPI std::string RegistryFilePath();

}  // namespace vrplat
