// The five exports of featlog, each forwarding to the one feature queue of the process.
#include "featlog/featlog.h"

#include <cstring>

#include "featlog/featqueue.h"
#include "win32/module.h"

namespace {

// Made when the library is loaded; its destructor releases every prototype and clone.
featlog::FeatureQueue g_queue;

const char kTableName[] = "VersionFeatures.vrb";

}  // namespace

LONG InitV10FeaturesQueue(void) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  char* slash = std::strrchr(path, '\\');
  size_t folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  // The table's path must fit the path buffer whole; a cut name would open another file.
  if (folder + sizeof kTableName > MAX_PATH) return 0;
  std::memcpy(path + folder, kTableName, sizeof kTableName);
  return g_queue.LoadTable(path);
}

LONG AddV10Entity(void* entity) { return g_queue.AddEntity(entity); }

LONG PutV10Feature(LONG versionKey, LONG featureId, LONG count, const FeatureValue* values) {
  return g_queue.PutFeature(versionKey, featureId, count, values);
}

LONG PutV10Disk(BIOSTRUCT* stream) { return g_queue.PutDisk(stream); }

LONG GetV10Disk(BIOSTRUCT* stream, LONG highestVersionKey) { return g_queue.GetDisk(stream, highestVersionKey); }
