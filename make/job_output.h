#pragma once
// The output of one job while several run: the echoed lines, what its
// commands wrote to standard output and standard error, and make's own
// messages about it, kept in order and written whole when the job ends, so
// that the lines of different jobs never interleave.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class JobOutput {
 public:
  void add_out(std::string_view text) { add(false, text); }
  void add_err(std::string_view text) { add(true, text); }
  // Writes everything in order, each part to its stream, and empties.
  void write_to(std::ostream& out, std::ostream& err);

 private:
  struct Chunk {
    bool to_err = false;
    std::string text;
  };
  void add(bool to_err, std::string_view text);
  std::vector<Chunk> chunks_;
};

// A memory file a child writes one of its streams into; its content is
// taken after the child ends.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // The descriptor to give the child; -1 when no file could be made (the
  // child then writes straight through).
  int fd();
  // What was written since the last take; the file is emptied.
  std::string take();

 private:
  int fd_ = -1;
};

}  // namespace mk
