// The speech engine of the voice commands: its three controls (voice commands, custom
// dictation, the engine itself), the menu objects of spoken commands and the string lists
// they refer to, all reached through IDispatch. Recognition stands on pocketsphinx with its
// US English model; an utterance is a WAV file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win32/oleauto.h"

namespace vrspeech {

inline constexpr const char* kVoiceCommandProgId = "Dragon.DgnVCmd";
inline constexpr const char* kDictationProgId = "Dragon.DictCustom";
inline constexpr const char* kEngineProgId = "Dragon.EngineControl";
inline constexpr const char* kMicButtonProgId = "Dragon.MicBtn";
inline constexpr const char* kStringsProgId = "Dragon.DgnStrings.1";
// The class ids the desktop's control wrappers are built for.
inline constexpr const char* kVoiceCommandClassId = "{607FC1B2-70AE-11D1-A49F-00A024A3A678}";
inline constexpr const char* kDictationClassId = "{A0E850E3-91DB-11D1-96DC-0080C72FD13C}";

// Whether the recogniser's acoustic model and dictionary are on this machine (the folder of
// $VANDREL_SPEECH_MODEL when set, else the Debian package's).
VRPLATAPI bool RecogniserInstalled();

// Makes the engine's classes creatable in this process and writes their keys under
// HKEY_CLASSES_ROOT, when the recogniser is installed; otherwise removes the keys. Answers
// whether the engine is there.
VRPLATAPI bool RegisterSpeechEngine();

// Creates the control of `progId` (voice commands, custom dictation or the engine) as a
// child window of `parent`. Its events go to `events` (Invoke with the event's number and
// the arguments by reference, last first). Null when the class is not registered.
VRPLATAPI HWND CreateControl(const char* progId, HWND parent, const char* text, int id, int x, int y, int width,
                             int height, IDispatch* events, IDispatch** control);

// Recognises one utterance against the menus of the live voice-command controls and, when the
// command heard is in a switched-on menu, fires the voice-command event of the control whose
// menu holds it. Answers the command's id, 0 when nothing was heard or the command heard is
// in a menu switched off, -1 when the file cannot be read.
VRPLATAPI int HearFile(const char* wavPath);

// The folder whose WAV files a live voice-command control takes as utterances, in name
// order, each removed once heard: "voice" under $VANDREL_HOME.
VRPLATAPI std::string UtteranceFolder();

// Recognises the utterance of `wavPath` against a list of phrases (words separated by
// spaces, matched without case). Answers the index of the phrase heard, -1 for none, -2 when
// the recogniser or the file is not usable.
VRPLATAPI int RecognisePhrase(const std::vector<std::string>& phrases, const char* wavPath);

}  // namespace vrspeech
