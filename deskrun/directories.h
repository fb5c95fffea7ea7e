// The working and private directories: validation of a directory the user names, and the
// clearing of the temporary tables that the engine and the desktop leave in the private
// directory.
#pragma once
#include <string>
#include <vector>

#include "win32/types.h"

struct VNMSession;

namespace deskrun {

// What a validation answers.
enum DirectoryCheck { kDirectoryInvalid = 0, kDirectoryValid = 1, kDirectoryCompleted = 2 };

// Validates a directory text (rewritten to its full form when the answer is 2). With `report`
// the problems are shown to the user (the path services' own messages in boxes owned by
// `owner`) and a directory must pass the write test.
int ValidateDirectoryText(VNMSession* session, std::string& text, bool report, HWND owner = nullptr);

// The write test: a file can be created (and is deleted again) in the directory.
bool CanWriteInDirectory(const std::string& directory);

// How the clean-up removes what it finds: tables through the engine, other files directly.
class TemporaryFileRemover {
 public:
  virtual ~TemporaryFileRemover() = default;
  virtual void DeleteTable(const std::string& path, const char* driverType) = 0;
  virtual void DeleteFile(const std::string& path) = 0;
};

// Removes tables through the database engine's standard database.
class EngineFileRemover : public TemporaryFileRemover {
 public:
  void DeleteTable(const std::string& path, const char* driverType) override;
  void DeleteFile(const std::string& path) override;
};

// Clears the private directory's temporary tables. Only files directly inside the directory
// are touched: the fixed names, the numbered families (the family name, or its 8.3 cut, then
// digits only), names beginning with "__" and extensions "?tl".
void ClearPrivateTables(const std::string& directory, TemporaryFileRemover& remover);

// Whether a bare file name is one of the numbered temporary tables (".DB" or ".DBF").
bool IsNumberedTemporaryTable(const std::string& fileName);

struct StartupOptions;

// Before the desktop window exists: drops an engine configuration file that does not exist and
// private and working directories that do not validate, each with its message (owned by
// `owner`).
void ChooseStartDirectories(StartupOptions& options, HWND owner);
// After the window exists: the private directory falls back to the temporary folder, the
// working directory to the start-up folder given.
void CompleteStartDirectories(StartupOptions& options, const std::string& startFolder);
// The start-up folder of the working directory: the user's documents folder on the system drive
// (under $VANDREL_HOME), never the program's own folder, which every user shares and none owns.
std::string UserStartFolder();
// At the desktop's end, unless the directories are to be kept.
void WriteDirectoriesBack(const StartupOptions& options);
// The directory values of the registry ("WorkDir" or "PrivDir").
std::string RegistryDirectory(const char* which);

}  // namespace deskrun
