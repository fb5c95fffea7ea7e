// Universally unique identifiers, made from the host's random source.
#pragma once
#include "win32/guid.h"
#include "win32/types.h"

typedef GUID UUID;
typedef LONG RPC_STATUS;
#define RPC_S_OK 0
#define RPC_S_UUID_NO_ADDRESS 1739

// A new random identifier (version 4, variant 1): RPC_S_OK, or RPC_S_UUID_NO_ADDRESS with
// the identifier zeroed when the host has no random bytes to give.
WINBASEAPI RPC_STATUS WINAPI UuidCreate(UUID* uuid);
