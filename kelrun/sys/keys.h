// Key scripts: the text of keys, braces and modifiers that sendKeys types, compiled into the
// byte codes of a key queue.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include <string>
#include <vector>

namespace kelsys {

// Queue codes beside the virtual keys.
enum : std::uint8_t {
  kKeyMenu = 248,    // + 32-bit command id
  kKeyBreak = 249,   // debugging break, ignored at playback
  kKeyAction = 252,  // + 32-bit action id
  kKeyMessage = 253, // + message, first and second parameter, delay (32-bit each)
  kKeyDelay = 254,   // + 32-bit key delay in milliseconds
};

// Compiles a key script onto the end of the queue; 0, or the first failure (34899 missing brace,
// 34900 unknown key name, 34901 missing parenthesis, 34902 bad repeat count). The exact-mode
// flag carries over between the parts of one queue.
KELTESTAPI int compileKeyScript(const std::string& text, std::vector<std::uint8_t>* queue, bool* exact);

// The speed that divides the delays of message events: 0 or less gives 1, above 200 gives 200.
KELTESTAPI double clampKeySpeed(double speed);
// The speed the player uses now, and its key delay (kept from one playback to the next).
KELTESTAPI double kelKeySpeed();
KELTESTAPI std::uint32_t kelKeyDelay();
// Whether a playback runs (one that its caller did not wait for goes on from a timer).
KELTESTAPI bool kelKeysPlaying();

// The line a recorded event is written as, and the event a recorded line plays back as (the
// mouse messages' points kept in twips).
struct KeyEvent {
  std::uint32_t message, first, second, delay;
};
KELTESTAPI std::string recordedLine(const KeyEvent& e);

}  // namespace kelsys
