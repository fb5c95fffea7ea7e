// The feature queue of a process: the feature table read from VersionFeatures.vrb, the
// registered entities of the document being saved or loaded, and the batches of recorded
// features that become the feature block.
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "featlog/featlog.h"

namespace featlog {

// A feature handler. A prototype (from the table) owns no values; a clone owns a copy of the
// value records it was made from.
class FEATCLASS V10Feature {
 public:
  V10Feature() = default;
  V10Feature(const V10Feature&) = delete;
  V10Feature& operator=(const V10Feature&) = delete;
  virtual ~V10Feature();
  // Reads one feature's data from the stream into the entity: 0 or an error.
  virtual int Read(void* entity, BIOSTRUCT* stream) const = 0;
  // Writes the data of a clone: 0 or a stream error.
  virtual int Write(BIOSTRUCT* stream) = 0;
  // Bytes that Write produces.
  virtual LONG Size() = 0;
  virtual bool Accepts(LONG count, const FeatureValue* values) const = 0;
  // A new feature of the same kind owning a copy of the records; null when memory runs out.
  virtual V10Feature* Clone(LONG count, const FeatureValue* values) const = 0;

 protected:
  bool copyValues(LONG count, const FeatureValue* values);
  LONG count_ = 0;
  FeatureValue* values_ = nullptr;  // count_ records, malloc'ed
};

// The prototype for (entity type, feature id) under a version key, or null.
FEATCLASS V10Feature* CreateV10Feature(LONG entityType, LONG featureId, LONG versionKey);

using FeatureKey = std::pair<LONG, LONG>;  // (entity type, feature id), compared in that order

// One batch of features: what fits one record of the short form.
class FEATCLASS FeatureBatch {
 public:
  static constexpr LONG kLimit = 32767;
  static constexpr LONG kEntityEntryBytes = 12;
  static constexpr LONG kGroupEntryBytes = 12;
  static constexpr LONG kCountBytes = 4;

  void RegisterGroup(LONG versionKey);
  // Empties the batch; its groups stay.
  void Empty();
  bool HasFeature(LONG versionKey, LONG entityIndex, LONG featureId) const;
  // Stores the clone, adding the entity first when it is new here (the budget is lowered).
  void Store(LONG versionKey, LONG entityIndex, LONG entityType, LONG featureId, std::unique_ptr<V10Feature> clone);
  LONG entityType(LONG entityIndex) const {
    auto it = types_.find(entityIndex);
    return it == types_.end() ? -1 : it->second;
  }

  LONG remaining() const { return remaining_; }
  size_t groupCount() const { return groups_.size(); }
  const std::vector<LONG>& entities() const { return entities_; }
  // version key -> entity index -> feature id -> clone
  using FeatureMap = std::map<LONG, std::unique_ptr<V10Feature>>;
  std::map<LONG, std::map<LONG, FeatureMap>>& groups() { return groups_; }

 private:
  LONG remaining_ = kLimit;
  std::vector<LONG> entities_;
  std::map<LONG, LONG> types_;  // entity index -> its class key when it was recorded
  std::map<LONG, std::map<LONG, FeatureMap>> groups_;
};

class FEATCLASS FeatureQueue {
 public:
  FeatureQueue();
  ~FeatureQueue();
  FeatureQueue(const FeatureQueue&) = delete;
  FeatureQueue& operator=(const FeatureQueue&) = delete;

  // Reads the feature table from a file (a DOS path): 1 when read, 0 when not.
  LONG LoadTable(const char* path);
  LONG AddEntity(void* entity);
  LONG PutFeature(LONG versionKey, LONG featureId, LONG count, const FeatureValue* values);
  LONG PutDisk(BIOSTRUCT* stream);
  LONG GetDisk(BIOSTRUCT* stream, LONG highestVersionKey);

  LONG lastEntityIndex() const { return lastEntity_; }
  LONG versionKeyCount() const { return versionKeyCount_; }
  LONG batchFeatureBytes() const { return batchBytes_; }
  size_t closedBatchCount() const { return closed_.size(); }
  bool HasPrototype(LONG versionKey, LONG entityType, LONG featureId) const;
  const FeatureBatch& openBatch() const { return open_; }

 private:
  struct Entity {
    void* object;
    LONG classKey;  // read when registered, so an object freed after its save still writes
  };
  V10Feature* prototype(LONG versionKey, LONG entityType, LONG featureId) const;
  void AddClone(LONG versionKey, LONG featureId, std::unique_ptr<V10Feature> clone);
  void CloseOpenBatch();
  int WriteBatch(BIOSTRUCT* stream, LONG batchBytes, FeatureBatch& batch);
  int ReadBlock(BIOSTRUCT* stream, LONG highestVersionKey);
  void ResetEntities();

  LONG lastEntity_ = -1;
  LONG versionKeyCount_ = 0;
  LONG batchBytes_ = 0;
  std::vector<Entity> entities_;
  std::map<LONG, std::map<FeatureKey, std::unique_ptr<V10Feature>>> table_;
  FeatureBatch open_;
  // Closed batches under their feature bytes, largest first; equal ones in closing order.
  std::multimap<LONG, FeatureBatch, std::greater<LONG>> closed_;
};

// The accessors in force (never null).
FEATCLASS const V10EntityAccess& EntityAccess();

}  // namespace featlog
