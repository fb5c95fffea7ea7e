// New identifiers from the host's random source (getrandom), never from the clock.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "win32/errors.h"
#include "win32/rpc.h"

// Draws 16 bytes from getrandom, continuing after short or interrupted reads, and packs them into
// a random UUID; on failure the result is all zeros.
WINBASEAPI RPC_STATUS WINAPI UuidCreate(UUID* uuid) {
  if (uuid == nullptr) return ERROR_INVALID_PARAMETER;
  BYTE b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::memset(uuid, 0, sizeof *uuid);
      return RPC_S_UUID_NO_ADDRESS;
    }
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80);  // variant 1
  // Packing is big-endian, so the version nibble of b[6] becomes the top hex digit of Data3.
  uuid->Data1 = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3];
  uuid->Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
  uuid->Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
  std::memcpy(uuid->Data4, b + 8, 8);
  return RPC_S_OK;
}
