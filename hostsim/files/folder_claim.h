// One run owns the folder it writes into while it runs: a second run into
// the same folder is told who holds it instead of mixing its files with the
// first's. The chunks of one job write their views into one folder side by
// side, so they hold it together, and a run alone holds it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostsim/base/problem.h"

namespace hostsim {

enum class Claim { kAlone, kShared };

// An advisory lock on FOLDER/.hostsim.lock, taken at once or not at all and
// held for the object's life; the file names its holder for the one turned
// away, and goes with its last holder.
class FolderClaim {
 public:
  FolderClaim(const std::string& folder, Claim claim);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;
  // None when the folder is held; why not otherwise.
  const Problem& error() const { return error_; }
  // Another run holds the folder (error() says who), as against a lock file
  // that cannot be made.
  bool taken() const { return taken_; }

 private:
  std::string name_;
  std::intptr_t handle_ = -1;
  Problem error_;
  bool taken_ = false;
};

// Removes from folder and the folders in it the temporary files a write of
// hostsim's left when its process was killed: named as make_temporary_beside
// names them, owned by this user. Call it only while holding the folder alone.
// Returns how many it removed.
size_t remove_left_temporaries(const std::string& folder);

}  // namespace hostsim
