#pragma once
// The destination of one copy: whether an existing file is kept, replaced
// (with a ".vlm" backup when the user is asked) or appended to, and the
// file the copied bytes go to.
//
// Nothing already on the disk is lost by a failed copy: a new or replaced
// file is written under an exclusively created temporary name in the
// destination's directory and renamed into place by commit; abandon
// removes it, puts a backup back under the destination's name, and cuts an
// appended-to file back to its old length.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "install/copying.h"
#include "install/session.h"

namespace install {

class Destination {
 public:
  // declined: the user kept a read-only file (counts as reported_failure
  // for the caller, but the file was not lost to an error).
  enum class Outcome { open, up_to_date, refused, declined, reported_failure };

  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  Destination(Destination&& other) noexcept;
  Destination& operator=(Destination&& other) noexcept;
  // A destination neither committed nor abandoned is abandoned.
  ~Destination();

  Outcome outcome() const { return outcome_; }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Closes the file with the source's access and modification times and
  // puts it in place. 0, or -1 with errno set (the destination is then
  // abandoned).
  int commit(const struct stat& source);
  // Undoes everything this copy did to the destination.
  void abandon();
  // Gives a new file the execute bits (less the process's mask), for a
  // program whose source file lacks them, such as one stored compressed.
  void make_executable();

 private:
  friend Destination open_destination(Session& session, const std::string& name,
                                      const struct stat& source, const CopyFlags& flags);
  Outcome outcome_ = Outcome::reported_failure;
  int fd_ = -1;
  std::string name_;        // as given, for the messages
  std::string host_;        // its host path
  std::string target_;      // host_, or where host_ points when it is a link
  std::string temporary_;   // written here, renamed to target_ on success; empty when appending
  std::string backup_;      // the user's file, put back when the copy fails
  std::int64_t old_length_ = -1;  // of an appended-to file
  bool fresh_ = false;            // a new file, with the permission bits of one
};

// Decides about an existing destination and opens the file to write.
// `source` is the status of the source (its modification time decides the
// date test).
Destination open_destination(Session& session, const std::string& name, const struct stat& source,
                             const CopyFlags& flags);

// The backup name: the text from the last "." of the file name on becomes
// ".vlm" (".vlm" is appended when the file name has none).
std::string backup_name(const std::string& name);

}  // namespace install
