#include "make/job_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace mk {

namespace {

// The token byte has no meaning; this is the one GNU make writes.
constexpr char kToken = '+';

bool is_pipe(int fd, int want_access) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int access = flags & O_ACCMODE;
  return access == want_access || access == O_RDWR;
}

void set_close_on_exec(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFD, on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC));
}

// The read end shared with the other clients stays blocking for them; this
// make reads through a description of its own that does not block, so that
// a byte taken by another client between poll and read cannot stall it.
int nonblocking_reader(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return own >= 0 ? own : fd;
}

bool parse_fd(std::string_view text, int& fd) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  return ec == std::errc() && end == text.data() + text.size() && fd >= 0;
}

}  // namespace

std::unique_ptr<JobServer> JobServer::create(int jobs, std::string& error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<JobServer> server(new JobServer);
  server->read_fd_ = fds[0];
  server->write_fd_ = fds[1];
  server->own_pipe_ = true;
  std::size_t count = static_cast<std::size_t>(jobs - 1);
  // A pipe holds 64 KiB unless asked for more.
  if (count > 4096) ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(count));
  std::string bytes(count, kToken);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  ssize_t written = ::write(fds[1], bytes.data(), bytes.size());
  ::fcntl(fds[1], F_SETFL, 0);
  if (written != static_cast<ssize_t>(bytes.size())) {
    error = "no room for " + std::to_string(jobs) + " jobs";
    return nullptr;
  }
  server->poll_fd_ = nonblocking_reader(fds[0]);
  return server;
}

std::unique_ptr<JobServer> JobServer::join(std::string_view auth, std::string& error) {
  std::unique_ptr<JobServer> server(new JobServer);
  if (auth.substr(0, 5) == "fifo:") {
    server->fifo_ = std::string(auth.substr(5));
    // The reader first: a fifo without one cannot be opened for writing
    // without waiting.
    server->poll_fd_ = ::open(server->fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    server->read_fd_ = server->poll_fd_;
    server->write_fd_ = ::open(server->fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (server->write_fd_ >= 0) ::fcntl(server->write_fd_, F_SETFL, 0);
    if (!is_pipe(server->read_fd_, O_RDONLY) || !is_pipe(server->write_fd_, O_WRONLY)) {
      error = "cannot open fifo " + server->fifo_;
      return nullptr;
    }
    return server;
  }
  std::size_t comma = auth.find(',');
  int r = -1, w = -1;
  if (comma == std::string_view::npos || !parse_fd(auth.substr(0, comma), r) ||
      !parse_fd(auth.substr(comma + 1), w)) {
    error = "not R,W: " + std::string(auth);
    return nullptr;
  }
  if (!is_pipe(r, O_RDONLY) || !is_pipe(w, O_WRONLY)) {
    error = "descriptors " + std::string(auth) + " are not open pipes";
    return nullptr;
  }
  server->read_fd_ = r;
  server->write_fd_ = w;
  // From here on only recursive commands inherit them.
  set_close_on_exec(r, true);
  set_close_on_exec(w, true);
  server->poll_fd_ = nonblocking_reader(r);
  return server;
}

JobServer::~JobServer() {
  while (!tokens_.empty()) release();
  if (poll_fd_ >= 0 && poll_fd_ != read_fd_) ::close(poll_fd_);
  if (own_pipe_ || !fifo_.empty()) {
    if (read_fd_ >= 0) ::close(read_fd_);
    if (write_fd_ >= 0) ::close(write_fd_);
  }
}

bool JobServer::try_acquire() {
  char byte = 0;
  for (;;) {
    ssize_t n = ::read(poll_fd_, &byte, 1);
    if (n == 1) {
      tokens_.push_back(byte);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void JobServer::release() {
  if (tokens_.empty()) return;
  char byte = tokens_.back();
  for (;;) {
    ssize_t n = ::write(write_fd_, &byte, 1);
    if (n == 1 || !(n < 0 && errno == EINTR)) break;
  }
  tokens_.pop_back();
}

std::string JobServer::auth_word() const {
  if (!fifo_.empty()) return "--jobserver-auth=fifo:" + fifo_;
  return "--jobserver-auth=" + std::to_string(read_fd_) + "," + std::to_string(write_fd_);
}

void JobServer::set_inherited(bool inherited) {
  if (!fifo_.empty()) return;  // a fifo is opened by name
  set_close_on_exec(read_fd_, !inherited);
  set_close_on_exec(write_fd_, !inherited);
}

}  // namespace mk
