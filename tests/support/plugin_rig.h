// hostsim driving the plug-in's entry points, linked in, as the host sees them.
#pragma once

#include <string>
#include <vector>

#include "host/entry_points.h"
#include "host/instance_record.h"
#include "hostsim/sim/sim_host.h"

inline hostsim::PluginEntryPoints linked_plugin() {
  return {PI_Open, PI_Close, PI_Start, PI_Work, PI_Finish, PI_Parameters, PI_Msg, PI_About};
}

struct PluginRig {
  explicit PluginRig(hostsim::Project project, hostsim::HostOptions options = {}) : host(std::move(project), options) {
    host.attach(linked_plugin());
  }
  explicit PluginRig(hostsim::Image image = hostsim::make_image(8, 4, 0x80000000u), hostsim::HostOptions options = {})
      : PluginRig(hostsim::single_image_project(std::move(image)), options) {}
  ~PluginRig() { destroy_instance(instance_of(host.record())); }

  InstanceRecord& record() { return *instance_of(host.record()); }

  // PI_Open, PI_Parameters(0) and the panel's opening, then a fresh call record.
  void open_panel() {
    host.open();
    host.parameters(0);
    host.msg(100);
    host.clear_calls();
  }

  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const hostsim::Call& c : host.calls()) out.push_back(c.op);
    return out;
  }

  hostsim::SimHost host;
};
