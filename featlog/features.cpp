// The two feature handlers of text objects: the string reference (a 32-bit value) and the
// hot-key target (a name).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "coresvc/biostream.h"
#include "featlog/featqueue.h"
#include "streamio.h"
#include "vrplat/lebytes.h"

namespace featlog {

namespace {

LONG readLong(const void* bytes) { return static_cast<LONG>(vrplat::le::Get32(bytes)); }

// Reads exactly count bytes; the end of the data before that is a read error.
int readExact(BIOSTRUCT* stream, void* to, LONG count) {
  int rc = bioRead(stream, to, count);
  if (rc) return rc;
  return stream->transferCount == count ? 0 : BIOERR_READ;
}

// Text length of a value area, which need not hold a terminator.
LONG textLength(const FeatureValue& v) { return static_cast<LONG>(strnlen(v.value, sizeof v.value)); }

class V10IntFeature final : public V10Feature {
 public:
  int Read(void* entity, BIOSTRUCT* stream) const override {
    LONG value = 0;
    int rc = readStreamLong(stream, &value);
    if (rc) return rc;
    const V10EntityAccess& access = EntityAccess();
    if (access.setStringID) access.setStringID(entity, value);
    return 0;
  }
  int Write(BIOSTRUCT* stream) override { return writeStreamLong(stream, values_ ? readLong(values_[0].value) : 0); }
  LONG Size() override { return 4; }
  bool Accepts(LONG count, const FeatureValue* values) const override {
    return count == 1 && values && values[0].kind == FEAT_VALUE_INT && readLong(values[0].value) != 0;
  }
  V10Feature* Clone(LONG count, const FeatureValue* values) const override {
    auto* clone = new (std::nothrow) V10IntFeature;
    if (clone && !clone->copyValues(count, values)) {
      delete clone;
      return nullptr;
    }
    return clone;
  }
};

class V10TextFeature final : public V10Feature {
 public:
  int Read(void* entity, BIOSTRUCT* stream) const override {
    LONG length = 0;
    int rc = readStreamLong(stream, &length);
    if (rc) return rc;
    const V10EntityAccess& access = EntityAccess();
    char* field = access.hotKeyTarget ? access.hotKeyTarget(entity) : nullptr;
    // The name and its terminator must fit the object's field.
    if (length < 0 || !field || length >= access.hotKeyTargetCapacity) return FEATERR_TOOLONG;
    // Read whole before the field changes, so a damaged block leaves the object's name as it was.
    std::string text(static_cast<size_t>(length), '\0');
    rc = readExact(stream, text.data(), length);
    if (rc) return rc;
    std::memcpy(field, text.data(), text.size());
    field[length] = '\0';
    return 0;
  }
  int Write(BIOSTRUCT* stream) override {
    LONG length = Size() - 4;
    int rc = writeStreamLong(stream, length);
    if (!rc && length > 0) rc = bioWrite(stream, values_[0].value, length);
    return rc;
  }
  LONG Size() override {
    if (cachedSize_ < 0) cachedSize_ = 4 + (values_ ? textLength(values_[0]) : 0);
    return cachedSize_;
  }
  bool Accepts(LONG count, const FeatureValue* values) const override {
    return count == 1 && values && values[0].kind == FEAT_VALUE_TEXT && values[0].value[0] != '\0';
  }
  V10Feature* Clone(LONG count, const FeatureValue* values) const override {
    auto* clone = new (std::nothrow) V10TextFeature;
    if (clone && !clone->copyValues(count, values)) {
      delete clone;
      return nullptr;
    }
    return clone;
  }

 private:
  LONG cachedSize_ = -1;
};

}  // namespace

V10Feature::~V10Feature() { std::free(values_); }

bool V10Feature::copyValues(LONG count, const FeatureValue* values) {
  if (count <= 0 || !values) return false;
  values_ = static_cast<FeatureValue*>(std::malloc(static_cast<size_t>(count) * sizeof(FeatureValue)));
  if (!values_) return false;
  std::memcpy(values_, values, static_cast<size_t>(count) * sizeof(FeatureValue));
  count_ = count;
  return true;
}

V10Feature* CreateV10Feature(LONG entityType, LONG featureId, LONG versionKey) {
  if (entityType != FEAT_TEXT_CLASS_KEY || versionKey != FEAT_VERSION_V10) return nullptr;
  if (featureId == FEAT_ID_STRINGID) return new (std::nothrow) V10IntFeature;
  if (featureId == FEAT_ID_HOTKEYTARGET) return new (std::nothrow) V10TextFeature;
  return nullptr;
}

}  // namespace featlog
