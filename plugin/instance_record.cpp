/*
 * Allocates and frees the plug-in's record and replaces its malloc-owned text fields.
 */
#include "plugin/instance_record.h"

#include <cstdlib>
#include <cstring>
#include <new>

InstanceRecord* create_instance() { return new (std::nothrow) InstanceRecord{}; }

void destroy_instance(InstanceRecord* record) {
  if (record == nullptr) return;
  std::free(record->path);
  std::free(record->name);
  delete record;
}

// Copies before freeing, so a failed malloc keeps the old text, and text may point into field
// itself.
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
