// The string-list library: numbered lists of texts behind 32-bit handles.
#include "maker/txtlist.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct State {
  std::mutex lock;
  int opens = 0;
  DWORD next = 1;
  std::map<DWORD, std::vector<std::string>> lists;
};
State& S() {
  static State* state = new State;  // outlives the users' unload-time destructors
  return *state;
}

}  // namespace

BOOL TxtListInit() {
  std::lock_guard<std::mutex> guard(S().lock);
  ++S().opens;
  return TRUE;
}

void TxtListClose() {
  std::lock_guard<std::mutex> guard(S().lock);
  if (S().opens == 0) return;
  if (--S().opens == 0) S().lists.clear();
}

BOOL TxtListIsOpen() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().opens > 0;
}

HTXTLIST TxtListCreate() {
  std::lock_guard<std::mutex> guard(S().lock);
  if (S().opens == 0) return 0;
  DWORD id = S().next++;
  if (S().next == 0) S().next = 1;
  S().lists[id];
  return id;
}

BOOL TxtListFree(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().lists.erase(list) ? TRUE : FALSE;
}

int TxtListAdd(HTXTLIST list, LPCSTR text) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  if (it == S().lists.end()) return -1;
  it->second.emplace_back(text ? text : "");
  return static_cast<int>(it->second.size()) - 1;
}

int TxtListCount(HTXTLIST list) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  return it == S().lists.end() ? -1 : static_cast<int>(it->second.size());
}

int TxtListGet(HTXTLIST list, int index, LPSTR buffer, int size) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().lists.find(list);
  if (it == S().lists.end() || index < 0 || index >= static_cast<int>(it->second.size())) return -1;
  const std::string& text = it->second[static_cast<size_t>(index)];
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}
