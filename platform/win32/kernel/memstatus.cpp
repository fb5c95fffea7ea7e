// The global memory status from the host's memory figures.
#include "win32/memstatus.h"

#include <sys/sysinfo.h>

#include "win32/errors.h"

WINBASEAPI BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  // The caller sets dwLength before the call; on either failure the structure is left unwritten.
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as 1.
  const DWORDLONG unit = info.mem_unit ? info.mem_unit : 1;
  status->ullTotalPhys = DWORDLONG(info.totalram) * unit;
  status->ullAvailPhys = DWORDLONG(info.freeram + info.bufferram) * unit;
  status->ullTotalPageFile = DWORDLONG(info.totalswap) * unit;
  status->ullAvailPageFile = DWORDLONG(info.freeswap) * unit;
  // The division truncates, so the load rounds up: 1 of 3 parts available gives 100 - 33 = 67. A
  // zero total would divide by zero.
  status->dwMemoryLoad = status->ullTotalPhys ? DWORD(100 - (status->ullAvailPhys * 100) / status->ullTotalPhys) : 0;
  status->ullTotalVirtual = DWORDLONG(1) << 47;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}
