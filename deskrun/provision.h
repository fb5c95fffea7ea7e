// Per-user provisioning at every normal start: the user's copies of the machine's
// configuration, of the toolbar and status-bar layout files and of the framework settings.
#pragma once
#include <string>

namespace deskrun {

// "EN" unless the machine prefers another language.
std::string LanguageCode();
// The configuration folder (value "ConfigDir") and the product folder ("VandrelDir").
std::string ConfigurationFolder();
std::string ProductFolder();
// The help-files location (local machine, "...\\11\\Location of Help Files\\EN"; "11", not "11.0").
std::string HelpFilesLocation();
// Whether help can be shown. Not built: the help viewer; until it exists the help calls keep
// each request unanswered, so the desktop offers no help: its help commands, F1 and the
// dialogs' Help buttons are disabled. The viewer's start is to say that it runs.
bool HelpAvailable();
void SetHelpAvailable(bool available);
std::string LayoutFileName(const char* kind);  // kind "bars" or "sbar"

// Runs the three steps; each fails silently.
void ProvisionUser(bool cleanRegistryCopy);

}  // namespace deskrun
