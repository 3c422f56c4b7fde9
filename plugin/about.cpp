// PI_About: the plug-in's name and version in the user's language.
#include <cstring>

#include "host/entry_points.h"
#include "host/host_ops.h"
#include "host/host_text.h"
#include "host/instance_record.h"
#include "settings/language.h"

extern "C" int32_t ML_CDECL PI_About(HostRecord* host) {
  InstanceRecord* record = instance_of(*host);
  if (record == nullptr) return 0;
  record->language = select_language(*host, kSupportedLanguages, 2);
  // The name as the record holds it, read no further than its field.
  char name[sizeof host->plugin_name + 1];
  std::memcpy(name, host->plugin_name, sizeof host->plugin_name);
  name[sizeof host->plugin_name] = '\0';
  const std::string text = format_text(message_text(MSG_ABOUT, record->language), name, host->plugin_version_major,
                                       host->plugin_version_minor);
  return host_message(*host, text.c_str());
}
