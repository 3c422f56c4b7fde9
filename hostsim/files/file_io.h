// Writing files so that nobody ever sees half of one: the bytes go to a
// temporary file in the target's folder, written, flushed to the disk and
// closed with every step checked, then renamed over the target. A failure
// leaves the old file as it was and no temporary behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hostsim/base/problem.h"

namespace hostsim {

// The file a write to path should replace: the end of its chain of symbolic
// links, so that a linked file is updated where it lives and the link stays.
std::string write_target(const std::string& path);

// A new, empty file in the folder of path whose name ends in suffix, made
// exclusively; its name, or empty with problem set. The caller renames it
// over its target or removes it.
std::string make_temporary_beside(const std::string& path, const std::string& suffix, Problem& problem);

// Flushes a closed file's bytes to the disk; a problem when the system
// reports that they did not all get there.
Problem sync_file(const std::string& path);

// Renames temporary over target, keeping the permission bits of a target
// that exists (a new file gets the ones the user's mask allows). On failure
// the temporary is removed. Returns a problem naming target, or none.
Problem replace_with(const std::string& temporary, const std::string& target);

// What a write does with a path that is a symbolic link: put the file where
// the link points (the settings file, which users link on purpose), or
// replace the link with the file (every output: a link planted in an output
// folder must not lead a write to a file elsewhere, a source frame say).
enum class Links { kFollow, kReplace };

// All of the above for bytes in memory. A path that names a device or a pipe
// (/dev/stdout, say) is written straight into, every write checked. Returns
// a problem naming the file, or none.
Problem write_file_atomically(const std::string& path, std::string_view bytes, Links links = Links::kReplace);

// Reads the user's file-creation mask now, once for the program, before any
// thread writes; the writes give new files the permissions it allows.
void read_creation_mask();

// A new, empty folder beside path, made exclusively, named after it; its
// name, or empty with problem set. No existing folder is ever reused.
std::string make_temporary_folder_beside(const std::string& path, Problem& problem);

// An advisory lock on NAME.lock beside a file, held for the object's life, so
// that processes which read, change and write the file take turns.
class FileLock {
 public:
  // waiting is told, before the lock is waited for, when another process holds it.
  explicit FileLock(const std::string& path, const std::function<void(const std::string& lock)>& waiting = nullptr);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // None when the lock is held; otherwise why it is not.
  const Problem& error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  Problem error_;
};

}  // namespace hostsim
