// The desktop state: where the desktop window stood, the windows that were open and the
// settings sections, read from the registry and the two desktop settings files whenever a
// working directory opens, and the placement and two display settings written back.
#pragma once
#include <functional>
#include <string>

#include "deskrun/deskmsg.h"

namespace deskrun {

// Section kinds by name: 1 "Windows", 2 "Folder", 3 "Desktop", 4 any other, 0 an empty name.
int SectionKind(const std::string& name);

// A saved window (code 10 of the module entry), ten words as the modules read it.
struct SavedWindowRecord {
  LPCSTR valueName;  // the registry value's name, null for a file line
  LPCSTR library;    // the module library's file name
  LONG left, top, width, height;
  LONG maximised, minimised;
  DWORD word1, word2;
};

// "%d %d %d %d %d %d": left, top, width, height, minimised, maximised. False unless six
// numbers were read.
bool ParsePlacementLine(const std::string& line, DesktopPlacement& placement);
// "%s %d %d %d %d %d %d %lx %lx"; false with fewer than nine fields. `library` keeps the text.
bool ParseWindowLine(const std::string& line, std::string& library, SavedWindowRecord& record);
// A plain section's "key = value" line: false without "=" or with an empty key.
bool ParseKeyLine(const std::string& line, std::string& key, std::string& value);

// What reading a settings file finds, line by line.
struct SettingsFileSink {
  std::function<void(const std::string& section, const std::string& key, const std::string& value)> pair;
  std::function<void(const std::string& line)> placement;
  std::function<void(const std::string& line)> window;
  std::function<void(const std::string& line)> folder;
};
// Reads the bytes of a settings file: sections, then their lines (at most 1024 characters a
// line; a longer one counts as several).
void ReadSettingsText(const std::string& text, const SettingsFileSink& sink);

// Loading, at every working-directory change after the project was made.
void LoadDesktopState(DesktopRecord& desk, bool restoreWindows);
// Saving: with the placement at the close and on WM_SAVENOW (`forced` for wParam nonzero).
void SaveDesktopState(DesktopRecord& desk, bool withPlacement, bool forced);
// Saves once per run (the close and the destruction both call it).
void SaveDesktopStateOnce(DesktopRecord& desk);

// Applies a placement line to the desktop window (`fromFile` for the D file's).
void ApplyPlacement(DesktopRecord& desk, const DesktopPlacement& placement, bool fromFile);

}  // namespace deskrun
