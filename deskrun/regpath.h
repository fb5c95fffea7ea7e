// Registry and path services of the desktop: registry texts, the copy of a settings tree into the
// user's hive with its folder tokens ("$PERSONAL$\Data") made real, the resolver of the special
// folders behind the tokens, and small text and path operations over DOS paths.
#pragma once
#include <string>
#include <vector>

#include "win32/registry.h"
#include "win32/types.h"

namespace deskrun {

// ---- registry ----
// The predefined key of a root name (trimmed, exact case): "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA".
bool ParseRootKey(const std::string& name, HKEY* root);
// The text of a value named by the last component of `valuePath` under `root`; empty on failure.
std::string RegGetString(HKEY root, const std::string& valuePath);
// A value's data as a trimmed text when it fits in 255 bytes; else empty.
std::string QueryValueText(HKEY key, const char* name);

// The registry tree copy between full key paths ("HKEY_LOCAL_MACHINE\\..."): the source's values
// that the destination lacks or holds empty (all of them when overwriting), texts of six bytes
// or more with their folder tokens expanded (with `checkPaths`, the folder a token gave is
// created), then each subkey when recursing. Answers its failure bits: 1 destination key,
// 2 source key, 4 bad source path, 8 bad destination path or a source within the destination,
// 0x10 a token's folder that could not be created.
long CopyRegistryTree(const char* source, const char* destination, int recurse, int checkPaths, bool overwrite);

// ---- texts (exact: case counts; otherwise upper-cased copies are compared) ----
bool ContainsText(const std::string& text, const std::string& part, bool exact);
bool EqualsText(const std::string& a, const std::string& b, bool exact);
std::string TextBefore(const std::string& text, const std::string& separator, bool exact = true);
std::string TextAfter(const std::string& text, const std::string& separator, bool exact = true);
std::string TrimText(const std::string& text);
std::string StripLeading(const std::string& text, const std::string& separator);
std::string StripTrailing(const std::string& text, const std::string& separator);
std::string ReplaceText(const std::string& text, const std::string& from, const std::string& to, bool exact);
// The trimmed parts between separators, into the emptied list; their count (0 for an empty text).
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& parts);

// ---- paths ----
std::string JoinPath(const std::string& folder, const std::string& name, bool normalise);
// Doubled backslashes made single (a UNC path keeps its two), one trailing one dropped, and a
// bare drive ("C:") made its root ("C:\").
std::string NormalisePath(const std::string& path, bool trimParts);
std::string ParentPath(const std::string& path);
std::string LastComponent(const std::string& path);
// "C:" of "C:\x", "\\server\share" of a UNC path; empty for a path without a root.
std::string PathRoot(const std::string& path);
bool PathIsFolder(const std::string& path);
bool PathHasFile(const std::string& path);
bool CreateDirectoryPath(const std::string& path);
// Whether a file can be made in the folder (made when missing, and removed again afterwards).
bool CanCreateIn(const std::string& path, bool fixedProbeName);
// A name of five digits not yet used in the folder; empty after 100 tries.
std::string MakeUniqueName(const std::string& folder);
std::string FirstFreeDriveLetter();
bool DriveExists(char letter);

// ---- special folders ----
// The folders behind the tokens, by the shell's folder ids (CSIDL numbers), found once. This
// platform has no shell folder library, so the shell's own rule gives nothing and each folder
// comes from the registry rules ("Shell Folders", "User Shell Folders") and their fallbacks;
// a folder none of them names is empty and its token stays in the text.
class SpecialFolders {
 public:
  SpecialFolders();
  std::string GetFolder(int id, bool create) const;

 private:
  std::string engine_, dao_, odbc_, personal_, commonDesktop_, commonPrograms_, sendTo_, templates_, commonStartMenu_,
      startup_, temp_, fonts_, windows_, programFiles_, system_, program_, pictures_, commonStartup_, suite_;
  std::string programsFor(bool common) const;
  std::string desktopFor(bool common) const;
  std::string startMenuFor(bool common) const;
};

// The text with every token of the table replaced: first by the folders of the maker's token
// list (HKEY_LOCAL_MACHINE\Software\Tolvo\Stowage\9\PathTokens) when `useRegistryList`, then by
// the special folders. False (and `out` untouched) when nothing was replaced.
bool ExpandPathTokens(const std::string& text, const SpecialFolders* resolver, bool useRegistryList, std::string* out);

}  // namespace deskrun
