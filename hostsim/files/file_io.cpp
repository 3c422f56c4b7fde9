/*
 * Puts files and folders in place through temporaries made in the target's own folder, so that the
 * last step is a rename within it. The code comes twice, for Windows and for POSIX systems, behind
 * one set of functions. write_file_atomically makes an exclusive temporary, fills it through
 * write_all, flushes and closes it, then hands its name to replace_with. Failures travel back as a
 * Problem worded from errno or GetLastError. FileLock keeps a handle open on a separate .lock
 * file, and closing that handle gives the lock up.
 */
#include "hostsim/files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace hostsim {

namespace {

// Reads errno as it stands at the call, so it belongs before any clean-up call that may change
// errno.
std::string why() { return std::strerror(errno); }

// ".NAME.partial-" for a temporary folder beside NAME.
std::string partial_prefix(const std::string& path) {
  std::string prefix(1, '.');
  prefix += fs::path(path).filename().string();
  prefix += ".partial-";
  return prefix;
}

std::string folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare name such as "out.tga" has an empty parent; "." gives callers a folder they can join to
  // or open.
  return parent.empty() ? std::string(".") : parent.string();
}

// Writes every byte to an open descriptor, retrying short writes.
bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
#if defined(_WIN32)
    // _write returns an int, so a piece is capped at 1 << 30 bytes to keep its count in range; 3
    // GiB takes at least three rounds.
    const int n =
        ::_write(fd, bytes.data() + done, static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30)));
#else
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno. ENOSPC gives the caller's message a reason, and returning
      // here keeps the loop from spinning without progress.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

#if defined(_WIN32)

std::string write_target(const std::string& path) { return path; }

std::string make_temporary_beside(const std::string& path, const std::string& suffix, Problem& problem) {
  static unsigned counter = 0;
  const fs::path folder = folder_of(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        (folder / (".hostsim-" + std::to_string(_getpid()) + "-" + std::to_string(++counter) + suffix)).string();
    // _O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file is never
    // reused.
    const int fd = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      ::_close(fd);
      return name;
    }
    // Only a taken name is worth another try; a missing folder, say, would fail the same way with
    // every counter value.
    if (errno != EEXIST) break;
  }
  problem = {"", "cannot make a temporary file beside " + path + ": " + why()};
  return {};
}

Problem sync_file(const std::string& path) {
  // _commit needs a descriptor open for writing, though nothing is written here.
  const int fd = ::_open(path.c_str(), _O_RDWR | _O_BINARY);
  if (fd < 0 || ::_commit(fd) != 0) {
    Problem p{"", "cannot flush " + path + " to the disk: " + why()};
    if (fd >= 0) ::_close(fd);
    return p;
  }
  ::_close(fd);
  return {};
}

Problem replace_with(const std::string& temporary, const std::string& target) {
  if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The code is read before _unlink, which can overwrite it.
    const std::string code = std::to_string(GetLastError());
    ::_unlink(temporary.c_str());
    return {"", "cannot write " + target + ": error " + code};
  }
  return {};
}

void read_creation_mask() {}

Problem write_file_atomically(const std::string& path, std::string_view bytes, Links) {
  Problem problem;
  const std::string temporary = make_temporary_beside(path, ".tmp", problem);
  if (temporary.empty()) return problem;
  const int fd = ::_open(temporary.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
  // The chain stops at the first step that fails, so errno still belongs to that step when reason
  // is taken on the next line.
  const bool written = fd >= 0 && write_all(fd, bytes) && ::_commit(fd) == 0;
  const std::string reason = why();
  if (fd >= 0 && ::_close(fd) != 0 && written) {
    ::_unlink(temporary.c_str());
    return {"", "cannot write " + path + ": " + why()};
  }
  if (!written) {
    ::_unlink(temporary.c_str());
    return {"", "cannot write " + path + ": " + reason};
  }
  return replace_with(temporary, path);
}

std::string make_temporary_folder_beside(const std::string& path, Problem& problem) {
  static unsigned counter = 0;
  const fs::path folder = folder_of(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = folder / (partial_prefix(path) + std::to_string(_getpid()) + "-" + std::to_string(++counter));
    std::error_code ec;
    if (fs::create_directory(name, ec)) return name.string();
    // An existing folder of that name makes create_directory return false with ec clear, and the
    // loop moves on to the next counter; a set ec ends it.
    if (ec) break;
  }
  problem = {"", "cannot make a folder beside " + path};
  return {};
}

FileLock::FileLock(const std::string& path, const std::function<void(const std::string&)>&) {
  const std::string name = path + ".lock";
  // Sharing for reading and writing lets other processes open the same lock file, so that they
  // queue in LockFileEx instead of failing here.
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The zeroed offset and the two MAXDWORD lengths make a range from byte 0 that may reach past
  // the end, so even an empty file can be locked.
  OVERLAPPED whole{};
  if (file == INVALID_HANDLE_VALUE || !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error_ = {"", "cannot lock " + name + ": error " + std::to_string(GetLastError())};
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

#else

namespace {

// The user's file-creation mask, read once: reading it means setting it, and
// a second thread doing the same in between would keep the mask 0 for good.
mode_t creation_mask() {
  // The static's initialiser runs once even when threads arrive together. The mask is 0 between
  // the two umask calls, which is why read_creation_mask fills this value early.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

}  // namespace

void read_creation_mask() { creation_mask(); }

std::string write_target(const std::string& path) {
  std::string target = path;
  // A chain longer than the system follows is left to fail where it stands.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    // A path that does not exist yet, or is no link, ends the walk and is itself the target.
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    // Some file systems, /proc among them, report size 0 for a link; 4096 bytes are then allowed
    // for its text.
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0) break;
    link.resize(static_cast<size_t>(n));
    // A relative link counts from the folder that holds it: /a/cur pointing to v2/f gives /a/v2/f.
    target = link[0] == '/' ? link : (fs::path(folder_of(target)) / link).string();
  }
  return target;
}

std::string make_temporary_beside(const std::string& path, const std::string& suffix, Problem& problem) {
  std::string name = (fs::path(folder_of(path)) / (".hostsim-XXXXXX" + suffix)).string();
  // mkstemps fills in the six X's in place and needs the suffix length to find them: 4 for ".tga".
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    problem = {"", "cannot write " + path + ": " + why()};
    return {};
  }
  ::close(fd);
  return name;
}

Problem sync_file(const std::string& path) {
  // fsync accepts a read-only descriptor, so a copied file whose permissions forbid writing can
  // still be flushed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    Problem p{"", "cannot write " + path + ": " + why()};
    if (fd >= 0) ::close(fd);
    return p;
  }
  ::close(fd);
  return {};
}

Problem replace_with(const std::string& temporary, const std::string& target) {
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    // Drops the file type bits and keeps the permission, set-id and sticky bits.
    mode = old.st_mode & 07777;
  } else {
    // With a mask of 022 a new file gets 0644.
    mode = 0666 & ~creation_mask();
  }
  // The mode is set before the rename, so the file never stands under its final name with the
  // owner-only mode mkstemps gave it.
  if (::chmod(temporary.c_str(), mode) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string reason = why();
    ::unlink(temporary.c_str());
    return {"", "cannot write " + target + ": " + reason};
  }
  // The new name made durable too, where the folder can be opened.
  const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

Problem write_file_atomically(const std::string& path, std::string_view bytes, Links links) {
  // Resolved for either value of links, since the check below must see the device or pipe behind a
  // link such as /dev/stdout.
  const std::string resolved = write_target(path);
  struct stat info {};
  if (::stat(resolved.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return {"", "cannot write " + path + ": it is a folder"};
    // A device or a pipe has nothing to rename over: its bytes go straight in.
    const int fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && write_all(fd, bytes);
    std::string reason = why();
    if (fd >= 0 && ::close(fd) != 0 && written) {
      written = false;
      reason = why();
    }
    return written ? Problem{} : Problem{"", "cannot write " + path + ": " + reason};
  }
  // The temporary goes beside whichever name is replaced: the link itself, or the file at the end
  // of its chain, which may be in another folder.
  const std::string target = links == Links::kFollow ? resolved : path;
  Problem problem;
  const std::string temporary = make_temporary_beside(target, "", problem);
  if (temporary.empty()) return problem;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  // Flushed before the rename, so that the final name does not come to stand for bytes that have
  // yet to reach the disk.
  bool written = fd >= 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  std::string reason = why();
  // A close can report a late write error. It counts only when all before it went well; otherwise
  // the earlier reason is kept.
  if (fd >= 0 && ::close(fd) != 0 && written) {
    written = false;
    reason = why();
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return {"", "cannot write " + path + ": " + reason};
  }
  return replace_with(temporary, target);
}

std::string make_temporary_folder_beside(const std::string& path, Problem& problem) {
  std::string name = (fs::path(folder_of(path)) / (partial_prefix(path) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    problem = {"", "cannot make a folder beside " + path + ": " + why()};
    return {};
  }
  // mkdtemp keeps the folder to its owner; once renamed it is the user's own.
  ::chmod(name.c_str(), 0777 & ~creation_mask());
  return name;
}

FileLock::FileLock(const std::string& path, const std::function<void(const std::string&)>& waiting) {
  // Named after the resolved file, so that processes reaching it through a link and directly meet
  // at one lock.
  const std::string name = write_target(path) + ".lock";
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = {"", "cannot lock " + name + ": " + why()};
    return;
  }
  // Tried without blocking first, so that waiting is called only when the lock is held elsewhere.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    handle_ = fd;
    return;
  }
  if (errno == EWOULDBLOCK && waiting) waiting(name);
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal ends the wait without the lock, so it is asked for again.
    if (errno == EINTR) continue;
    error_ = {"", "cannot lock " + name + ": " + why()};
    ::close(fd);
    return;
  }
  handle_ = fd;
}

FileLock::~FileLock() {
  // handle_ is -1 when the constructor failed. Closing releases the lock; the .lock file itself
  // stays for the next holder.
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

#endif

}  // namespace hostsim
