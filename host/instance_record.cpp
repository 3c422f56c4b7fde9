#include "host/instance_record.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void release(InstanceRecord* record) {
  std::free(record->path);
  std::free(record->name);
  delete record;
}

struct LiveRecord {
  InstanceRecord* record;
  bool settings_loaded;
};

// The records made and not yet destroyed, and whether each has taken its
// values from the settings store; the record itself has no room for that.
// No entry point releases a record, since the host never says it is done
// with one; those left are released when the library is unloaded.
struct LiveRecords {
  std::vector<LiveRecord> records;
  ~LiveRecords() {
    for (const LiveRecord& r : records) release(r.record);
  }
};

LiveRecords g_live;

}  // namespace

InstanceRecord* create_instance() {
  auto* record = new (std::nothrow) InstanceRecord{};
  if (record == nullptr) return nullptr;
  try {
    g_live.records.push_back(LiveRecord{record, false});
  } catch (const std::bad_alloc&) {
    delete record;
    return nullptr;
  }
  return record;
}

void destroy_instance(InstanceRecord* record) {
  if (record == nullptr) return;
  std::erase_if(g_live.records, [&](const LiveRecord& r) { return r.record == record; });
  release(record);
}

void note_settings_loaded(const InstanceRecord& record) {
  for (LiveRecord& r : g_live.records)
    if (r.record == &record) r.settings_loaded = true;
}

bool settings_loaded(const InstanceRecord& record) {
  for (const LiveRecord& r : g_live.records)
    if (r.record == &record) return r.settings_loaded;
  return false;
}

bool replace_text(char*& field, const char* text, std::size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  std::free(field);
  field = copy;
  return true;
}

bool replace_text(char*& field, const char* text) { return replace_text(field, text, std::strlen(text)); }
