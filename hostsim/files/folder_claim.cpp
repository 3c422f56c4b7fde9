#include "hostsim/files/folder_claim.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#if defined(_WIN32)
#include <process.h>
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

const char kLockName[] = ".hostsim.lock";

Problem taken_by(const std::string& folder, const std::string& holder) {
  return {folder, "another hostsim run is writing into this folder (" + (holder.empty() ? "its lock" : holder) +
                      "): wait for it to end, or give another --out"};
}

}  // namespace

#if defined(_WIN32)

FolderClaim::FolderClaim(const std::string& folder, Claim claim) : name_((fs::path(folder) / kLockName).string()) {
  HANDLE file = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = {"", "cannot lock " + name_ + ": error " + std::to_string(GetLastError())};
    return;
  }
  OVERLAPPED whole{};
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (claim == Claim::kAlone ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (!LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    CloseHandle(file);
    taken_ = true;
    error_ = taken_by(folder, "");
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FolderClaim::~FolderClaim() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// A killed run's temporaries carry no owner to check here: they are left.
size_t remove_left_temporaries(const std::string&) { return 0; }

#else

namespace {

// "process N, since YYYY-MM-DD HH:MM:SS": what the lock file tells of its holder.
std::string holder_line() {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long pid = ::getpid();
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  return "process " + std::to_string(pid) + ", since " + when;
}

// The lock file's descriptor, locked, and still the file of that name (one
// that its last holder removed is opened again); -1 with errno set, or
// EWOULDBLOCK with holder read when another run holds it.
int lock_named(const std::string& name, Claim claim, std::string& holder) {
  for (;;) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, (claim == Claim::kAlone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      const int error = errno;
      char text[200] = "";
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      holder.assign(text, n > 0 ? static_cast<size_t>(n) : 0);
      ::close(fd);
      errno = error;
      return -1;
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
}

}  // namespace

FolderClaim::FolderClaim(const std::string& folder, Claim claim) : name_((fs::path(folder) / kLockName).string()) {
  std::string holder;
  const int fd = lock_named(name_, claim, holder);
  if (fd < 0 && errno == EWOULDBLOCK) {
    taken_ = true;
    error_ = taken_by(folder, holder);
    return;
  }
  if (fd < 0) {
    error_ = {"", "cannot lock " + name_ + ": " + std::strerror(errno)};
    return;
  }
  // The last holder to come names itself: one is enough to be found.
  const std::string line = holder_line();
  if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.data(), line.size(), 0) < 0) {
    // The name is a courtesy to the run turned away; the lock holds without it.
  }
  handle_ = fd;
}

// The last holder removes the file, so that a folder keeps only what runs
// wrote into it; a holder that is not alone leaves it to the others.
FolderClaim::~FolderClaim() {
  if (handle_ == -1) return;
  const int fd = static_cast<int>(handle_);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(name_.c_str());
  ::close(fd);
}

namespace {

// ".hostsim-" and six letters or digits, then a suffix that starts with a dot,
// or nothing: the names mkstemps gives make_temporary_beside's files.
bool temporary_name(const std::string& name) {
  constexpr size_t kStem = sizeof(".hostsim-") - 1;
  if (name.compare(0, kStem, ".hostsim-") != 0 || name.size() < kStem + 6) return false;
  for (size_t i = kStem; i < kStem + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return name.size() == kStem + 6 || name[kStem + 6] == '.';
}

}  // namespace

size_t remove_left_temporaries(const std::string& folder) {
  size_t removed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    struct stat info {};
    const std::string path = it->path().string();
    if (!temporary_name(it->path().filename().string()) || ::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

#endif

}  // namespace hostsim
