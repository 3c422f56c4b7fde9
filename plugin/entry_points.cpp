// The entry points that belong to no panel or About: opening the record,
// the parameters call that opens the panel, and the four that do nothing.
// PI_Msg is in panel_events.cpp and PI_About in about.cpp.
#include "host/entry_points.h"

#include <cstring>

#include "alphaview/panel_images.h"
#include "alphaview/panel_window.h"
#include "host/host_ops.h"
#include "host/instance_record.h"
#include "plugin/version.h"
#include "settings/language.h"
#include "settings/settings.h"

extern "C" {

int32_t ML_CDECL PI_Open(HostRecord* host) {
  host->plugin_version_major = kPluginVersionMajor;
  host->plugin_version_minor = kPluginVersionMinor;
  if (host->user_data != nullptr) return 1;
  // Without memory for the record, user_data stays null and the entry points
  // that need the record do nothing.
  InstanceRecord* record = create_instance();
  if (record == nullptr) return 1;
  host->user_data = record;
  host->user_data_size = kInstanceRecordSize;
  std::memcpy(host->plugin_name, kPluginName, sizeof kPluginName);
  // The panel pictures in this record's channel order.
  panel_pictures_for(*host);
  return 1;
}

void ML_CDECL PI_Close(HostRecord*) {}

int32_t ML_CDECL PI_Start(HostRecord*, HostWord, HostWord, HostWord, HostWord) { return 1; }

int32_t ML_CDECL PI_Work(HostRecord*) { return 1; }

void ML_CDECL PI_Finish(HostRecord*) {}

int32_t ML_CDECL PI_Parameters(HostRecord* host, int32_t value) {
  InstanceRecord* record = instance_of(*host);
  if (record == nullptr) return 1;
  record->language = select_language(*host, kSupportedLanguages, 2);
  if (value != 0) return 1;
  load_settings(*host, *record);
  host_open_requester(*host, kPanelWidth, kPanelHeight, record->xpos, record->ypos, kPanelFlags, kPanelTitle);
  return 1;
}

}  // extern "C"
