// What the substitute host finds wrong in a call, sorted by who can be at
// fault: the order of the entry points is the driver's to keep, the rest is
// what the plug-in does against the interface.
#pragma once

#include <cstddef>
#include <string>

namespace hostsim {

enum class ViolationKind {
  kOrder,    // an entry point called before PI_Open: the driver's fault
  kPanel,    // a panel operation the panel's state does not allow (not open, not this panel, no such control)
  kRecord,   // a call-back with a record other than the host's, or PI_Open leaving no record
  kBlock,    // a block word the host cannot use: a null pointer, a rectangle outside the image
  kCommand,  // a command line the host does not take
  kOpcode,   // an opcode or panel sub-operation the host does not know
};

struct Violation {
  ViolationKind kind;
  std::string what;
  size_t call_index;  // position in the call record where it happened
};

// "order", "panel", "record", "block", "command", "opcode".
const char* kind_name(ViolationKind kind);

// Whether the plug-in alone is at fault, whatever the driver did.
inline bool plugin_at_fault(ViolationKind kind) {
  return kind != ViolationKind::kOrder && kind != ViolationKind::kPanel;
}

}  // namespace hostsim
