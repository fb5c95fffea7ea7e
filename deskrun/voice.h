// Voice control of the desktop: the four menus of spoken commands registered with the speech
// engine, the menu that fits the active document window switched on, each command heard
// carried out on the active window or the frame, dictation into the current field of a table
// window, and the engine's speaker.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "win32/oleauto.h"

namespace deskrun {

// One spoken command: its id, the resource ids of its spoken text, category and instruction,
// and the spoken text itself.
struct VoiceCommandRow {
  LONG id;
  UINT text, category, instruction;
  const char* spoken;
};
extern const VoiceCommandRow kVoiceCommandTable[138];

// The frame's command that starts voice control.
constexpr UINT kVoiceCommand = 30933;

// Whether the speech engine's components are registered as the desktop's control wrappers
// expect them.
bool VoiceComponentsInstalled();
// Whether voice control runs in this process.
bool VoiceActive();

class VoiceCommands {
 public:
  VoiceCommands();
  ~VoiceCommands();
  VoiceCommands(const VoiceCommands&) = delete;
  VoiceCommands& operator=(const VoiceCommands&) = delete;

  // The frame's voice command: the three controls as child windows of the frame, then the
  // menus registered. Nothing happens while voice control runs.
  void Start(HWND frame);
  // At shut-down.
  void Stop();
  // The menu for the kind of `window` switched on, the other document menus off.
  void ActivateMenu(HWND window);
  // Custom dictation on or off for the active document window.
  void UpdateDictation();
  bool Active() const { return m_active; }

  // The engine's events.
  void OnVoiceCommand(LONG id, IDispatch* values);
  void OnDictationTextRequest(VARIANT_BOOL* handled, LONG* selStart, LONG* selLength, BSTR* text, LONG* textStart,
                              LONG* textLength);
  void OnDictationTextChange(LONG start, LONG length, const std::string& text, LONG selStart, LONG selLength);

  // The speaker dialog's work, for its procedure.
  const std::vector<std::string>& Speakers() const { return m_speakers; }
  const std::string& Speaker() const { return m_speaker; }
  void SetSpeaker(const std::string& name) { m_speaker = name; }
  void ChooseSpeaker();

 private:
  void Initialise(HWND frame);
  // The command of `id` carried out on the active window or the frame.
  void Carry(LONG id, IDispatch* values);
  HWND ActiveDocument() const;
  void SelectSpeaker();

  bool m_active = false;
  IDispatch* m_general = nullptr;
  IDispatch* m_tableView = nullptr;
  IDispatch* m_form = nullptr;
  IDispatch* m_editor = nullptr;
  IDispatch* m_voiceControl = nullptr;
  IDispatch* m_dictationControl = nullptr;
  IDispatch* m_engineControl = nullptr;
  HWND m_frame = nullptr;
  bool m_severalSpeakers = false;
  std::vector<std::string> m_speakers;
  std::string m_speaker;
  IDispatch* m_numbers = nullptr;
  IDispatch* m_voiceEvents = nullptr;
  IDispatch* m_dictationEvents = nullptr;
};

// The speaker kept for the desktop's user ("" when none is kept).
std::string SavedDefaultSpeaker();

}  // namespace deskrun
