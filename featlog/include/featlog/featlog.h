// Cross-version feature records: properties of design objects that the object records of
// the document version in use have no room for (a text object's string reference and hot-key
// target) are gathered while a document is saved and written as a block of tagged records
// after the objects; loading reads the block back into the objects.
#pragma once
#include "win32/types.h"

#define FEATAPI extern "C" __attribute__((visibility("default")))
#define FEATCLASS __attribute__((visibility("default")))

// Result codes of the feature block beside the stream errors passed on.
#define FEATERR_BADRECORD 18       // the record after the objects is neither the block nor the end
#define FEATERR_NOFEATURE 26       // no table entry for the feature, or its group does not fit
#define FEATERR_WRONGENTITY 33042  // the object at the recorded index is not the recorded one
#define FEATERR_TOOLONG 33040      // a length read from a block does not fit its field

#define FEAT_TEXT_CLASS_KEY 7  // class key of text objects
#define FEAT_VERSION_V10 10    // version key of the two text-object features
#define FEAT_ID_STRINGID 0
#define FEAT_ID_HOTKEYTARGET 1
#define FEAT_VALUE_INT 5
#define FEAT_VALUE_TEXT 8
#define FEAT_BLOCK_TAG 74
#define FEAT_END_TAG 0xFE06

#pragma pack(push, 1)
// The value record callers hand to PutV10Feature.
struct FeatureValue {
  LONG reserved;      // not read
  LONG kind;          // FEAT_VALUE_INT or FEAT_VALUE_TEXT
  char value[32001];  // integer: its first four bytes, little-endian; text: NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FeatureValue) == 32009, "feature value record layout");

// How featlog reaches the fields of a design object. The design-object runtime owns the
// object record and registers these accessors when it loads; until it does, no object has a
// class key featlog knows (the class key answers -1), so every feature is refused with 26.
struct V10EntityAccess {
  LONG (*classKey)(const void* entity);
  void (*setStringID)(void* entity, LONG value);
  // The HotKeyTarget field and its capacity in bytes, terminator included.
  char* (*hotKeyTarget)(void* entity);
  LONG hotKeyTargetCapacity;
};

struct BIOSTRUCT;

FEATAPI LONG InitV10FeaturesQueue(void);
FEATAPI LONG AddV10Entity(void* entity);
FEATAPI LONG PutV10Feature(LONG versionKey, LONG featureId, LONG count, const FeatureValue* values);
FEATAPI LONG PutV10Disk(BIOSTRUCT* stream);
FEATAPI LONG GetV10Disk(BIOSTRUCT* stream, LONG highestVersionKey);
// Registers the accessors of the design-object record; null restores the unbuilt form.
FEATAPI void SetV10EntityAccess(const V10EntityAccess* access);
