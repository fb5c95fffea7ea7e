// The topic "Orders" that the conversation tests serve, in the test program itself or in the
// serving program of ddepeer.cpp: its item "Total", what it was told, and its advise loops. A
// command "[Set n]" changes the total and tells the loops; "[Quit]" asks the program to end.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dde.h"
#include "win32/memory.h"
#include "win32/user.h"

namespace ddepeer {

// A DDE data block: flags, format, value.
inline HGLOBAL DataBlock(const std::string& value) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4 + value.size() + 1);
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  p[2] = CF_TEXT;
  std::memcpy(p + 4, value.c_str(), value.size());
  GlobalUnlock(g);
  return g;
}

struct Orders {
  std::string total = "10";
  std::vector<std::string> heard;
  HGLOBAL advises = nullptr;
  HSZ topic = nullptr;
  int conversations = 0;
  bool quit = false;
};

// The loops on the item are told that it changed; each asks for the new value.
inline void TellAdvises(Orders& o, const char* item) {
  HCONV served = nullptr;
  char name[32];
  DWORD v1, v2, v3;
  if (!o.advises || DDEGetAdvise(o.advises, 0, &served, name, sizeof name, &v1, &v2, &v3) <= 0) return;
  HGLOBAL empty = DataBlock("");
  DDESendData(o.advises, served, DDETOPIC_ADVSTART, item, &empty);
  if (empty) GlobalFree(empty);
}

inline LRESULT CALLBACK OrdersTopic(HCONV conv, int code, LPCSTR item, void* data, LPARAM user) {
  Orders& o = *reinterpret_cast<Orders*>(user);
  switch (code) {
    case DDETOPIC_CONNECT:
      o.heard.push_back("connect");
      ++o.conversations;
      return 1;
    case DDETOPIC_DISCONNECT:
      o.heard.push_back("disconnect");
      --o.conversations;
      return 0;
    case DDETOPIC_EXECUTE: {
      const std::string command = static_cast<const char*>(data);
      o.heard.push_back("execute " + command);
      if (command == "[Quit]") {
        o.quit = true;
      } else if (command.compare(0, 5, "[Set ") == 0 && command.size() > 6 && command.back() == ']') {
        o.total = command.substr(5, command.size() - 6);
        TellAdvises(o, "Total");
      }
      return 1;
    }
    case DDETOPIC_ADVSTART:
      o.heard.push_back(std::string("advise ") + item);
      o.advises = DDERegisterAdvise(o.advises, conv, item, 1, 2, 3, o.topic);
      return o.advises != nullptr;
    case DDETOPIC_REQUEST:
    case DDETOPIC_ADVREQ: {
      if (std::strcmp(item, "Total") != 0) return 0;
      HGLOBAL value = DataBlock(o.total);
      HDDEDATA answer = DDESendData(code == DDETOPIC_ADVREQ ? o.advises : nullptr, conv, code, item, &value);
      if (value) GlobalFree(value);
      return reinterpret_cast<LRESULT>(answer);
    }
    default: return 0;
  }
}

}  // namespace ddepeer
