#pragma once
// The job budget shared with nested makes and other clients: a pipe (or a
// named fifo) holding one byte per job slot beyond the one every make owns.
// A job started while another runs takes a byte; it gives the byte back
// when it ends. The pipe is announced to recursive commands in MAKEFLAGS as
// --jobserver-auth=R,W.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class JobServer {
 public:
  // A budget of its own for jobs recipes at once (jobs - 1 bytes in a new
  // pipe); nullptr with the reason in error.
  static std::unique_ptr<JobServer> create(int jobs, std::string& error);
  // Joins the budget a parent announced ("R,W" or "fifo:PATH"); nullptr with
  // the reason in error when the descriptors cannot be used.
  static std::unique_ptr<JobServer> join(std::string_view auth, std::string& error);

  // Gives back every byte still held and closes what was opened here.
  ~JobServer();
  JobServer(const JobServer&) = delete;
  JobServer& operator=(const JobServer&) = delete;

  // Takes one byte without waiting; false when none is there now.
  bool try_acquire();
  // Gives one held byte back.
  void release();
  std::size_t held() const { return tokens_.size(); }
  // Readable when a byte may be there (for poll).
  int wait_fd() const { return poll_fd_; }

  // "--jobserver-auth=R,W" (or "=fifo:PATH") for MAKEFLAGS.
  std::string auth_word() const;
  // The pipe's descriptors are inherited only by recursive commands: on
  // while one is started, off again after.
  void set_inherited(bool inherited);

 private:
  JobServer() = default;

  int read_fd_ = -1;
  int write_fd_ = -1;
  int poll_fd_ = -1;  // a non-blocking description of the read end
  std::string fifo_;  // the named fifo, when joined through one
  bool own_pipe_ = false;
  std::vector<char> tokens_;
};

}  // namespace mk
