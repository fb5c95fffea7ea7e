// The document menu: the verbs a selection offers and the desktop's action for each file.
#include <strings.h>

#include "shellhook.h"

namespace shellhook {

namespace {
#include "tables.inc"

// Ignoring case lets a file named x.rdl match a table row written .RDL.
bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
}  // namespace

const DocumentType* DocumentTypes(int* count) {
  *count = int(sizeof kTypes / sizeof kTypes[0]);
  return kTypes;
}

std::string ExtensionOf(const std::string& file) {
  const std::size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

unsigned VerbMaskOf(const std::string& file) {
  const std::string ext = ExtensionOf(file);
  // The first matching row wins. A name without an extension gets 0, which makes QueryMenu offer
  // nothing for the whole selection.
  for (const VerbMask& m : kMasks)
    if (!ext.empty() && SameText(ext, m.extension)) return m.mask;
  return 0;
}

int DispatchIdOf(const std::string& file, int commandId) {
  const std::string ext = ExtensionOf(file);
  for (const VerbDispatch& d : kDispatch)
    if (d.commandId == commandId && !ext.empty() && SameText(ext, d.extension)) return d.dispatchId;
  return 0;
}

int QueryMenu(DocumentMenu* menu, const std::vector<std::string>& selection) {
  // Reset before the early returns, so a reused menu keeps no command ids from an earlier
  // selection.
  menu->commands.fill(0);
  menu->items.clear();
  menu->files.assign(selection.begin(), selection.begin() + std::ptrdiff_t(std::min(selection.size(), kMaxSelection)));
  if (menu->files.empty()) return 0;
  // Starts with every bit set and loses those a file lacks: masks 6 and 3 leave 2. The empty
  // selection has already returned, or it would be offered everything.
  unsigned allowed = ~0u;
  for (const std::string& f : menu->files)
    if ((allowed &= VerbMaskOf(f)) == 0) return 0;
  // Run and Design (the first two items) are never offered.
  for (std::size_t position = 2; position < sizeof kMenu / sizeof kMenu[0]; ++position) {
    const MenuEntry& e = kMenu[position];
    if ((e.bit & allowed) != e.bit) continue;
    // Must come before the push_back, while the size is still the new item's offset.
    menu->commands[menu->items.size()] = e.commandId;
    menu->items.push_back(MenuItem{e.text, e.commandId});
  }
  return int(menu->items.size());
}

HRESULT InvokeMenu(const DocumentMenu& menu, const char* textVerb, unsigned offset, const VerbCall& call) {
  if (textVerb || offset >= kMaxSelection) return E_FAIL;
  // An offset below 256 but past the last item reads the 0 left by QueryMenu, so nothing is called
  // and the result is still S_OK.
  const int command = menu.commands[offset];
  for (const std::string& f : menu.files)
    if (const int id = command ? DispatchIdOf(f, command) : 0) call(id, f);
  return S_OK;
}

}  // namespace shellhook
