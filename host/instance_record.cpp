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

// The records made and not yet destroyed. No entry point releases a record,
// since the host never says it is done with one; those left are released
// when the library is unloaded.
struct LiveRecords {
  std::vector<InstanceRecord*> records;
  ~LiveRecords() {
    for (InstanceRecord* r : records) release(r);
  }
};

LiveRecords g_live;

}  // namespace

InstanceRecord* create_instance() {
  auto* record = new (std::nothrow) InstanceRecord{};
  if (record == nullptr) return nullptr;
  try {
    g_live.records.push_back(record);
  } catch (const std::bad_alloc&) {
    delete record;
    return nullptr;
  }
  return record;
}

void destroy_instance(InstanceRecord* record) {
  if (record == nullptr) return;
  std::erase(g_live.records, record);
  release(record);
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
