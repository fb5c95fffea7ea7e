// The feature queue: reading the feature table, registering entities, recording features
// into batches under their record budget, and writing and reading the feature block.
#include "featlog/featqueue.h"

#include <cstring>
#include <new>

#include "coresvc/biostream.h"
#include "streamio.h"
#include "vrplat/lebytes.h"
#include "win32/file.h"

namespace featlog {

namespace {

// The bytes a table file must begin with. The array has no terminating null, so it is compared
// with memcmp over its whole size.
const char kMagic[12] = {'V', 'E', 'R', 'V', 'D', 'L', 'L', 'D', 'V', 'R', 'E', 'V'};

// Gives the key that AddEntity also gives a null entity.
LONG classKeyUnbuilt(const void*) { return -1; }

const V10EntityAccess kUnbuiltAccess = {classKeyUnbuilt, nullptr, nullptr, 0};
// Never null: it points either at the fallback above or at g_registered, so EntityAccess can
// dereference it unchecked.
const V10EntityAccess* g_access = &kUnbuiltAccess;
V10EntityAccess g_registered = {};

// A seek that moves fewer bytes than asked counts as a read error, even when the call itself
// reports success.
int skip(BIOSTRUCT* stream, LONG count) {
  int rc = bioSeekForRead(stream, count);
  if (rc) return rc;
  return stream->transferCount == count ? 0 : BIOERR_READ;
}

// The length includes the four bytes of the record's own tag and length: PutDisk passes 8 for a
// record that holds one long.
int openRecord(BIOSTRUCT* stream, LONG length) {
  BIORECORD record{};
  record.tag = FEAT_BLOCK_TAG;
  record.shortLength = static_cast<SHORT>(length);
  return bioOpenRecord(stream, &record);
}

// A read-only view of the table file.
class TableFile {
 public:
  explicit TableFile(const char* path)
      : handle_(
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TableFile() {
    if (ok()) CloseHandle(handle_);
  }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  // A short read fails like an error, so a truncated table is never taken for a whole one.
  bool read(void* to, DWORD count) {
    DWORD got = 0;
    return ReadFile(handle_, to, count, &got, nullptr) && got == count;
  }
  bool readLong(LONG* value) {
    BYTE b[4];
    if (!read(b, 4)) return false;
    *value = static_cast<LONG>(vrplat::le::Get32(b));
    return true;
  }

 private:
  HANDLE handle_;
};

}  // namespace

const V10EntityAccess& EntityAccess() { return *g_access; }

}  // namespace featlog

// A null access, or one without classKey, restores the fallback. Otherwise the struct is copied,
// so the caller's own may go away afterwards.
void SetV10EntityAccess(const V10EntityAccess* access) {
  using namespace featlog;
  if (!access || !access->classKey) {
    g_access = &kUnbuiltAccess;
    return;
  }
  g_registered = *access;
  g_access = &g_registered;
}

namespace featlog {

// ---- batches ----

void FeatureBatch::RegisterGroup(LONG versionKey) {
  if (groups_.count(versionKey)) return;
  auto& group = groups_[versionKey];
  for (LONG index : entities_) group[index];
  remaining_ -= kGroupEntryBytes * static_cast<LONG>(entities_.size());
}

// The group keys stay registered. Without entities they take no room, so the budget returns to the
// full limit.
void FeatureBatch::Empty() {
  entities_.clear();
  types_.clear();
  for (auto& group : groups_) group.second.clear();
  remaining_ = kLimit;
}

// Looks up with find, because operator[] would add entries that the budget has not been charged
// for.
bool FeatureBatch::HasFeature(LONG versionKey, LONG entityIndex, LONG featureId) const {
  auto group = groups_.find(versionKey);
  if (group == groups_.end()) return false;
  auto entity = group->second.find(entityIndex);
  return entity != group->second.end() && entity->second.count(featureId);
}

// The version key must already be registered, or its group would be made here without being
// charged. The clone's size is taken first, since the pointer is empty once moved; the 4 added is
// for the feature's id. An entity's first feature also pays for its entity entry and one group
// entry per registered group: with 3 groups, one entity entry and three group entries.
void FeatureBatch::Store(LONG versionKey, LONG entityIndex, LONG entityType, LONG featureId,
                         std::unique_ptr<V10Feature> clone) {
  LONG c = clone->Size() + 4;
  bool known = false;
  for (LONG index : entities_) known = known || index == entityIndex;
  if (!known) {
    entities_.push_back(entityIndex);
    types_[entityIndex] = entityType;
    for (auto& group : groups_) group.second[entityIndex];
    remaining_ -= kEntityEntryBytes + kGroupEntryBytes * static_cast<LONG>(groups_.size());
  }
  groups_[versionKey][entityIndex][featureId] = std::move(clone);
  remaining_ -= c;
}

// ---- the queue ----

FeatureQueue::FeatureQueue() = default;
FeatureQueue::~FeatureQueue() = default;

V10Feature* FeatureQueue::prototype(LONG versionKey, LONG entityType, LONG featureId) const {
  auto group = table_.find(versionKey);
  if (group == table_.end()) return nullptr;
  auto it = group->second.find(FeatureKey(entityType, featureId));
  return it == group->second.end() ? nullptr : it->second.get();
}

bool FeatureQueue::HasPrototype(LONG versionKey, LONG entityType, LONG featureId) const {
  return prototype(versionKey, entityType, featureId) != nullptr;
}

// The file holds the magic, the number of version keys, the keys, then one section for each
// distinct key. Sections are read in the order table_ iterates, not the order the keys were
// listed. Returning 0 does not undo what has been loaded so far.
LONG FeatureQueue::LoadTable(const char* path) {
  TableFile file(path);
  if (!file.ok()) return 0;
  char magic[12];
  if (!file.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return 0;
  if (!file.readLong(&versionKeyCount_)) return 0;
  for (LONG i = 0; i < versionKeyCount_; i++) {
    LONG key;
    if (!file.readLong(&key)) return 0;
    table_[key];  // a key listed twice keeps its one section
    open_.RegisterGroup(key);
  }
  for (auto& [key, features] : table_) {
    // A section's status is that of the last item read in it.
    bool ok = true;
    LONG entries;
    if (!file.readLong(&entries)) return 0;
    for (LONG e = 0; e < entries; e++) {
      LONG entityType, ids;
      if (!file.readLong(&entityType) || !file.readLong(&ids)) return 0;
      ok = true;
      for (LONG k = 0; k < ids; k++) {
        LONG id;
        if (!file.readLong(&id)) return 0;
        std::unique_ptr<V10Feature> made(CreateV10Feature(entityType, id, key));
        // A null in the middle only leaves that feature out: ids giving made, null, made pass,
        // while made, null at the end of the section makes the load return 0.
        ok = made != nullptr;
        if (made) features.emplace(FeatureKey(entityType, id), std::move(made));
      }
    }
    if (!ok) return 0;
  }
  return 1;
}

// The number returned is the entity's position in entities_, counted from 0 after a reset. A null
// entity takes a number too, which keeps the later ones in step, but PutFeature refuses features
// for it.
LONG FeatureQueue::AddEntity(void* entity) {
  LONG key = entity ? EntityAccess().classKey(entity) : -1;
  entities_.push_back(Entity{entity, key});
  return ++lastEntity_;
}

void FeatureQueue::ResetEntities() {
  entities_.clear();
  lastEntity_ = -1;
  batchBytes_ = 0;
}

// The feature goes to the entity added last. The result is 0 also when the prototype does not
// accept the values or gives no clone, so 0 does not prove that something was recorded.
LONG FeatureQueue::PutFeature(LONG versionKey, LONG featureId, LONG count, const FeatureValue* values) {
  if (entities_.empty() || !entities_.back().object) return FEATERR_NOFEATURE;
  V10Feature* proto = prototype(versionKey, entities_.back().classKey, featureId);
  if (!proto) return FEATERR_NOFEATURE;
  if (!proto->Accepts(count, values)) return 0;
  std::unique_ptr<V10Feature> clone(proto->Clone(count, values));
  if (!clone) return 0;
  AddClone(versionKey, featureId, std::move(clone));
  return 0;
}

void FeatureQueue::AddClone(LONG versionKey, LONG featureId, std::unique_ptr<V10Feature> clone) {
  LONG c = clone->Size() + 4;
  if (c >= open_.remaining()) return;
  // The remaining budget already excludes the bytes stored, yet must still cover them again plus
  // the new clone. With 100 remaining, 60 stored and a clone of 50, 100 < 110 closes the batch.
  if (open_.remaining() < c + batchBytes_) CloseOpenBatch();
  // Within the open batch the first clone of a feature wins.
  if (open_.HasFeature(versionKey, lastEntity_, featureId)) return;
  batchBytes_ += c;
  open_.Store(versionKey, lastEntity_, entities_.back().classKey, featureId, std::move(clone));
}

// The fresh batch gets the same group keys, as Store needs. The closed one is filed under its
// feature bytes, from which WriteBatch works out the record length.
void FeatureQueue::CloseOpenBatch() {
  FeatureBatch done = std::move(open_);
  open_ = FeatureBatch();
  for (auto& group : done.groups()) open_.RegisterGroup(group.first);
  closed_.emplace(batchBytes_, std::move(done));
  batchBytes_ = 0;
}

int FeatureQueue::WriteBatch(BIOSTRUCT* stream, LONG batchBytes, FeatureBatch& batch) {
  LONG e = static_cast<LONG>(batch.entities().size());
  LONG g = static_cast<LONG>(batch.groupCount());
  // One long for the entity count, then an entry for each entity and for each entity's group: 2
  // entities and 3 groups make 2 * (1 + 3) = 8 entries.
  LONG header = 4 + FeatureBatch::kEntityEntryBytes * e * (1 + g);
  int rc = openRecord(stream, 4 + header + batchBytes);
  if (!rc) rc = writeStreamLong(stream, e);
  for (LONG index : batch.entities()) {
    if (rc) break;
    rc = writeStreamLong(stream, index);
    if (!rc) rc = writeStreamLong(stream, batch.entityType(index));
    if (!rc) rc = writeStreamLong(stream, g);
    // S of a group counts it and every later group of this entity.
    std::vector<LONG> groupBytes;
    // Sizes are summed before anything is written, because the first group's number covers the
    // later ones. Groups of 40, 20 and 30 bytes are written with 90, 50 and 30. Both loops walk
    // the same map, so n stays matched to the group.
    for (auto& [key, byEntity] : batch.groups()) {
      LONG bytes = FeatureBatch::kGroupEntryBytes;
      for (auto& [id, feature] : byEntity[index]) bytes += 4 + feature->Size();
      groupBytes.push_back(bytes);
    }
    LONG rest = 0;
    for (LONG bytes : groupBytes) rest += bytes;
    size_t n = 0;
    for (auto& [key, byEntity] : batch.groups()) {
      if (rc) break;
      if (rest >= batch.remaining()) {
        rc = FEATERR_NOFEATURE;
        break;
      }
      FeatureBatch::FeatureMap& features = byEntity[index];
      rc = writeStreamLong(stream, key);
      if (!rc) rc = writeStreamLong(stream, rest);
      if (!rc) rc = writeStreamLong(stream, static_cast<LONG>(features.size()));
      for (auto& [id, feature] : features) {
        if (rc) break;
        rc = writeStreamLong(stream, id);
        if (!rc) rc = feature->Write(stream);
      }
      rest -= groupBytes[n++];
    }
  }
  return rc;
}

// Without recorded features nothing is written. The batches and entities are dropped whether or
// not the writing succeeds, so a failed save has to be queued again from AddEntity on.
LONG FeatureQueue::PutDisk(BIOSTRUCT* stream) {
  if (!open_.entities().empty()) CloseOpenBatch();
  int rc = 0;
  if (!closed_.empty()) {
    rc = openRecord(stream, 8);
    if (!rc) rc = writeStreamLong(stream, static_cast<LONG>(closed_.size()));
    for (auto& [bytes, batch] : closed_) {
      if (rc) break;
      rc = WriteBatch(stream, bytes, batch);
    }
  }
  closed_.clear();
  open_.Empty();
  ResetEntities();
  return rc;
}

// The entities must have been added again in the order used for writing, since the stream names
// them by position; the class key is compared as a check. Features are applied as they are read,
// so an error leaves the earlier ones in place.
int FeatureQueue::ReadBlock(BIOSTRUCT* stream, LONG highest) {
  BYTE tag[2] = {0, 0};
  int rc = bioPeekNewRecord(stream, tag);
  if (rc == 2 || (rc == 0 && stream->transferCount < 2)) return FEATERR_BADRECORD;  // nothing follows
  if (rc) return rc;
  int t = vrplat::le::Get16(tag);
  if (t == FEAT_END_TAG) return 0;
  if (t != FEAT_BLOCK_TAG) return FEATERR_BADRECORD;
  LONG batches = 0;
  if ((rc = skip(stream, 4)) != 0 || (rc = readStreamLong(stream, &batches)) != 0) return rc;
  for (LONG b = 0; b < batches; b++) {
    LONG count = 0;
    if ((rc = skip(stream, 4)) != 0 || (rc = readStreamLong(stream, &count)) != 0) return rc;
    for (LONG e = 0; e < count; e++) {
      LONG index, type, groups;
      if ((rc = readStreamLong(stream, &index)) != 0 || (rc = readStreamLong(stream, &type)) != 0) return rc;
      if (index < 0 || index >= static_cast<LONG>(entities_.size()) || !entities_[static_cast<size_t>(index)].object)
        return FEATERR_WRONGENTITY;
      const Entity& entity = entities_[static_cast<size_t>(index)];
      if (entity.classKey != type) return FEATERR_WRONGENTITY;
      if ((rc = readStreamLong(stream, &groups)) != 0) return rc;
      for (LONG g = 0; g < groups; g++) {
        LONG key, rest;
        if ((rc = readStreamLong(stream, &key)) != 0 || (rc = readStreamLong(stream, &rest)) != 0) return rc;
        if (key > highest) {
          // A newer version's group: skip the rest of this entity entry by its size.
          if (rest < 8) return FEATERR_TOOLONG;
          // The size counts the key and itself, 8 bytes already read: a rest of 50 skips 42. It
          // also covers the entity's later groups, hence the break; groups to be read must stand
          // before any newer one.
          if ((rc = skip(stream, rest - 8)) != 0) return rc;
          break;
        }
        LONG features;
        if ((rc = readStreamLong(stream, &features)) != 0) return rc;
        for (LONG f = 0; f < features; f++) {
          LONG id;
          if ((rc = readStreamLong(stream, &id)) != 0) return rc;
          V10Feature* proto = prototype(key, type, id);
          // Only the id stands before a feature's data, so without a prototype to read it the next
          // id cannot be found.
          if (!proto) return FEATERR_NOFEATURE;
          if ((rc = proto->Read(entity.object, stream)) != 0) return rc;
        }
      }
    }
  }
  return 0;
}

// The entity list is cleared even on failure or a null stream, so the next block starts numbering
// from 0.
LONG FeatureQueue::GetDisk(BIOSTRUCT* stream, LONG highest) {
  int rc = stream ? ReadBlock(stream, highest) : BIOERR_BAD;
  ResetEntities();
  return rc;
}

}  // namespace featlog
