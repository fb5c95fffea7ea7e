// The records that a conversion host and the notebook writer driver pass each other. The host
// owns all of them; the driver fills the two handler slots of the call-back record and the state
// slot of the conversion record. Stream handles are 32-bit values of the host's.
//
// Pointer slots are pointer-sized: in the service table the service of byte offset k in the
// host's 32-bit table stands in slot k / 4, and the conversion and call-back records keep their
// fields in the order of their 32-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct WcvtConversion;

// One token of the host's document.
struct WcvtToken {
  uint8_t code;     // 0
  uint8_t subCode;  // 1
  uint16_t count;   // 2: 16-bit characters of a text token (code 0)
  const void* data;  // 4: the token's data
};

typedef uint16_t (*WcvtHandler)(WcvtConversion* conversion);

struct WcvtDriverRecord {
  uint32_t reserved0;        // 0
  WcvtHandler tokenHandler;  // 4, set by the driver
  WcvtHandler finishHandler;  // 8, set by the driver
  uint32_t reserved12;        // 12
  uint16_t targetRevision;    // 16: above 841 the newer notebook layout
  uint16_t reserved18[2];     // 18
  int16_t status;             // 22: handed back to the status service at the end
};

// The host's services; each answers 0 for success unless said otherwise.
struct WcvtServices {
  uint16_t (*openStream)(uint32_t* stream, uint32_t, uint32_t);  // 0: an empty read-write stream
  uint16_t (*closeStream)(uint32_t* stream);                     // 4
  uint16_t (*tell)(uint32_t stream, uint32_t* position);         // 8: the write position
  // 12: mode 0 to the start for copying out, 1 to an absolute position for reading, 2 to the
  // start for reading back, 4 empty and ready for writing again.
  uint16_t (*seek)(uint32_t stream, uint32_t position, uint16_t mode);
  void* unused16[2];
  uint16_t (*readByte)(uint32_t stream, uint8_t* value);  // 24
  uint16_t (*writeByte)(uint32_t stream, uint8_t value);  // 28
  void* unused32[2];
  uint16_t (*readWord)(uint32_t stream, uint16_t* value);  // 40: low byte first
  uint16_t (*writeWord)(uint32_t stream, uint16_t value);  // 44: low byte first
  void* unused48[7];
  uint16_t (*status)(WcvtConversion* conversion, int16_t status, uint16_t);  // 76
  uint16_t (*flush)(uint32_t stream);                                        // 80
  void* unused84;
  uint16_t (*stringLength)(const char* text);                                        // 88
  uint16_t (*copyText)(char* destination, const char* source, uint16_t most);        // 92
  uint16_t (*copyBytes)(void* destination, const void* source, uint16_t count);      // 96
  void* unused100[3];
  uint16_t (*compareTexts)(const char* a, const char* b);  // 112: 0 when equal
  void* unused116;
  uint16_t (*compareBytes)(const void* a, const void* b, uint16_t count);  // 120: 0 when equal
  // 124: the character in the notebook's character set: up to 255 one byte, else two bytes
  // (high byte first).
  uint16_t (*convertCharacter)(WcvtConversion* conversion, uint16_t character);
  void* unused128[3];
  uint16_t (*allocate)(void** block, uint32_t size);  // 140
  uint16_t (*free)(void** block);                     // 144
  void* unused148[3];
  uint16_t (*copyStream)(uint32_t source, uint32_t destination, uint32_t);  // 160: appends the whole source
  void* unused164[5];
  uint16_t (*copyName)(void* destination, const void* source, uint16_t most);  // 184: at most 80 bytes
};

struct WcvtConversion {
  uint16_t reserved0;
  const WcvtToken* token;      // 2: the current token, during a token call
  uint32_t reserved6[2];
  WcvtDriverRecord* driver;    // 14
  WcvtServices* services;      // 18
  uint32_t reserved22;
  uint32_t output;             // 26: the notebook file's stream
  uint32_t reserved30;
  void* state;                 // 34: the driver's writer state
};

// Starts a conversion: fills the call-back record's handlers; 0 or the failing service's result.
uint16_t WcvtDrvrInitTo(WcvtConversion* conversion);
}

static_assert(offsetof(WcvtServices, copyName) == 46 * sizeof(void*));
static_assert(offsetof(WcvtServices, convertCharacter) == 31 * sizeof(void*));
static_assert(offsetof(WcvtServices, status) == 19 * sizeof(void*));
static_assert(offsetof(WcvtServices, allocate) == 35 * sizeof(void*));

// The finish handler's result for a document without a table.
constexpr uint16_t kWcvtNothingToConvert = 33312;
