#include "install/open_destination.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "install/directories.h"
#include "install/messages.h"
#include "install/path_names.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"
#include "runtime/temp_file.h"

namespace install {
namespace {

constexpr std::string_view kReadOnly = "File already exists and is READ-ONLY.\n";

// Nanoseconds count only when the seconds are equal, and equal times count as the same date.
bool same_date_or_newer(const struct stat& destination, const struct stat& source) {
  if (destination.st_mtim.tv_sec != source.st_mtim.tv_sec)
    return destination.st_mtim.tv_sec > source.st_mtim.tv_sec;
  return destination.st_mtim.tv_nsec >= source.st_mtim.tv_nsec;
}

std::string unable_to_create(const std::string& name, std::string_view reason, std::string_view last) {
  return "ERROR\nUnable to create file \"" + name + "\":\n" + std::string(reason) + "\n" +
         std::string(last);
}

mode_t process_mask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The permission bits a new file gets: read and write for everyone, and
// the source's execute bits, so that an installed program can be run;
// less the process's mask.
mode_t new_file_mode(const struct stat& source) { return (0666 | (source.st_mode & 0111)) & ~process_mask(); }

// A temporary file in the directory itself (the namer would fall back to
// another directory, from which the rename could not reach the name).
// `directory` is a host path.
std::optional<rt::TempNamer::Created> create_beside(const std::string& directory) {
  struct stat info {};
  if (rt::stat_file(directory, info) != 0) return std::nullopt;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  auto created = rt::temp_namer().create_temp_file(directory.c_str(), "ins");
  std::string prefix = directory.back() == '/' ? directory : directory + "/";
  if (created && host_path(created->name).compare(0, prefix.size(), prefix) != 0) {
    rt::close_fd(created->fd);
    rt::remove_file(created->name);
    errno = EACCES;
    return std::nullopt;
  }
  if (!created && errno == 0) errno = EACCES;
  return created;
}

// Opens an existing file for appending, also one without the owner's write
// permission when the user agreed: the bit is given for the open only.
int open_for_appending(const std::string& name, const struct stat& existing, bool read_only) {
  if (!read_only) return rt::open_file(name, O_WRONLY | O_APPEND);
  // The permission bits are changed and restored through this read-only descriptor. The old bits
  // can return right after the second open, as a descriptor already open keeps its write access.
  int reader = rt::open_file(name, O_RDONLY);
  if (reader < 0) return -1;
  struct stat writable = existing;
  writable.st_mode |= S_IWUSR;
  int fd = -1;
  if (rt::copy_permission_bits(reader, writable) == 0) {
    fd = rt::open_file(name, O_WRONLY | O_APPEND);
    int saved = errno;
    rt::copy_permission_bits(reader, existing);
    errno = saved;
  }
  int saved = errno;
  rt::close_fd(reader);
  errno = saved;
  return fd;
}

}  // namespace

// "bin/tool.exe" gives "bin/tool.vlm", but "v1.2/readme" gives "v1.2/readme.vlm", because its last
// dot lies before the file name.
std::string backup_name(const std::string& name) {
  std::size_t file = name.find_last_of("/\\:");
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (file != std::string::npos && dot < file)) return name + ".vlm";
  return name.substr(0, dot) + ".vlm";
}

Destination::Destination(Destination&& other) noexcept { *this = std::move(other); }

Destination& Destination::operator=(Destination&& other) noexcept {
  if (this != &other) {
    abandon();
    outcome_ = other.outcome_;
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    host_ = std::move(other.host_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    backup_ = std::exchange(other.backup_, {});
    old_length_ = std::exchange(other.old_length_, -1);
    fresh_ = std::exchange(other.fresh_, false);
  }
  return *this;
}

void Destination::make_executable() {
  struct stat info {};
  if (!fresh_ || fd_ < 0 || rt::stat_fd(fd_, info) != 0) return;
  info.st_mode |= 0111 & ~process_mask();
  rt::copy_permission_bits(fd_, info);
}

Destination::~Destination() { abandon(); }

// The times are set while the descriptor is open, and the rename comes last, so a failure before
// it leaves the target name untouched.
int Destination::commit(const struct stat& source) {
  int result = rt::copy_file_times(fd_, source);
  if (rt::close_fd(std::exchange(fd_, -1)) != 0) result = -1;
  if (result == 0 && !temporary_.empty() && rt::rename_file(temporary_, target_) != 0) result = -1;
  if (result != 0) {
    int saved = errno;
    abandon();
    errno = saved;
    return -1;
  }
  // With the records cleared, a later abandon does nothing, and a backup stays on the disk beside
  // the new file.
  temporary_.clear();
  backup_.clear();
  old_length_ = -1;
  return 0;
}

void Destination::abandon() {
  int saved = errno;
  if (fd_ >= 0) {
    if (old_length_ >= 0) rt::truncate_fd(fd_, old_length_);
    rt::close_fd(std::exchange(fd_, -1));
  }
  if (!temporary_.empty()) rt::remove_file(std::exchange(temporary_, {}));
  if (!backup_.empty()) rt::rename_file(std::exchange(backup_, {}), host_);
  old_length_ = -1;
  errno = saved;
}

Destination open_destination(Session& session, const std::string& name, const struct stat& source,
                             const CopyFlags& flags) {
  Destination destination;
  destination.name_ = name;
  // The file operations work on the host path; the messages show the name.
  const std::string host = host_path(name);
  destination.host_ = host;
  auto finish = [&](Destination::Outcome outcome) {
    destination.outcome_ = outcome;
    return std::move(destination);
  };

  struct stat existing {};
  bool exists = rt::stat_file(host, existing) == 0;
  if (exists && flags.date_test) {
    if (!session.state.force && same_date_or_newer(existing, source)) {
      session.ui.failure_line(format("\"%s\" is same date or newer; not copied.", name.c_str()));
      return finish(Destination::Outcome::up_to_date);
    }
  } else if (exists) {
    if (session.ui.yesno(format("\"%s\" already exists.\nDo you want to overwrite it?", name.c_str()), 0) != 1) {
      session.ui.failure_line(format("File \"%s\" was *not* overwritten.", name.c_str()));
      return finish(Destination::Outcome::refused);
    }
    if (!flags.append_mode) {
      // The rename replaces an older backup in one step, so that a failed
      // rename leaves both files as they were.
      std::string backup = backup_name(name);
      std::string backup_host = host_path(backup);
      if (rt::rename_file(host, backup_host) != 0) {
        session.ui.alert(format("ERROR\nRename \"%s\" to \"%s\" failed:\n%s\n%s", name.c_str(), backup.c_str(),
                                rt::host_error_text(errno).c_str(), "Cannot rename file to be overwritten."),
                         0);
        return finish(Destination::Outcome::reported_failure);
      }
      destination.backup_ = std::move(backup_host);
      exists = false;
    }
  }

  // Asked of the file's bits rather than learnt from a failed open, which
  // the superuser never sees.
  bool read_only = exists && (existing.st_mode & S_IWUSR) == 0;
  if (read_only &&
      session.ui.yesno(unable_to_create(name, kReadOnly, "Proceed with copy anyway?"), 0) != 1)
    return finish(Destination::Outcome::declined);

  if (flags.append_mode && exists) {
    destination.fd_ = open_for_appending(host, existing, read_only);
    struct stat opened {};
    if (destination.fd_ >= 0 && rt::stat_fd(destination.fd_, opened) == 0) destination.old_length_ = opened.st_size;
  } else {
    // A link is replaced where it points, so that it stays a link.
    struct stat link {};
    std::optional<std::string> pointed;
    if (exists && rt::lstat_file(host, link) == 0 && S_ISLNK(link.st_mode)) pointed = rt::canonical_name(host);
    destination.target_ = pointed ? *pointed : host;
    std::string directory = directory_of(destination.target_);
    auto created = create_beside(directory);
    // Made as the user named them, so that a failure shows that name.
    if (!created && errno == ENOENT && host.find('/') != std::string::npos &&
        make_directories(session, pointed ? directory : directory_of(name)))
      created = create_beside(directory);
    if (created) {
      destination.fd_ = created->fd;
      destination.temporary_ = created->name;
      struct stat mode = existing;
      destination.fresh_ = !(exists && !read_only);
      mode.st_mode = destination.fresh_ ? new_file_mode(source) : existing.st_mode;
      rt::copy_permission_bits(destination.fd_, mode);
    }
  }
  if (destination.fd_ < 0) {
    session.ui.alert(unable_to_create(name, rt::host_error_text(errno), kCopyFailed), 0);
    return finish(Destination::Outcome::reported_failure);
  }
  return finish(Destination::Outcome::open);
}

}  // namespace install
