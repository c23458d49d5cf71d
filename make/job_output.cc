/*
 * Buffers a job's text as ordered chunks for two streams, and collects a child's output through a
 * memory file that is created on first use and read back in one go.
 */
#include "make/job_output.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

namespace mk {

void JobOutput::add(bool to_err, std::string_view text) {
  if (text.empty()) return;
  // Only the last chunk may grow, which keeps the order: out "a", out "b", err "c", out "d" gives
  // "ab", "c", "d".
  if (!chunks_.empty() && chunks_.back().to_err == to_err) {
    chunks_.back().text.append(text);
    return;
  }
  chunks_.push_back(Chunk{to_err, std::string(text)});
}

void JobOutput::write_to(std::ostream& out, std::ostream& err) {
  for (const Chunk& chunk : chunks_) {
    // The other stream first, so that the order holds on a shared terminal.
    (chunk.to_err ? out : err).flush();
    (chunk.to_err ? err : out) << chunk.text;
  }
  out.flush();
  err.flush();
  chunks_.clear();
}

CaptureFile::~CaptureFile() {
  if (fd_ >= 0) ::close(fd_);
}

int CaptureFile::fd() {
  // After a failure fd_ stays -1, so the next call tries again.
  if (fd_ < 0) fd_ = ::memfd_create("make-job-output", MFD_CLOEXEC);
  return fd_;
}

std::string CaptureFile::take() {
  std::string text;
  if (fd_ < 0) return text;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || info.st_size <= 0) return text;
  off_t size = info.st_size;
  text.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < text.size()) {
    // Reads at an explicit offset, so the position left by the child's writes doesn't matter.
    ssize_t n = ::pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Drops the unread tail if reading stopped early.
  text.resize(got);
  ::ftruncate(fd_, 0);
  ::lseek(fd_, 0, SEEK_SET);
  return text;
}

}  // namespace mk
