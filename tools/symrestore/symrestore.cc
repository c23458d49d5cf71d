/*
 * Appends a symbol table made from a linker map to a stripped DOS executable. run settles the two
 * file names and hands them to restore, which builds the whole block in memory before it writes.
 * open_stripped_executable leaves the file positioned at its end, and the write relies on that
 * position. A map that cannot be read, or a record that does not fit, leaves the executable
 * unchanged; format errors alone still let the table be written but turn the exit status into
 * failure.
 */
#include "tools/symrestore/symrestore.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>

#include "runtime/file_system.h"
#include "runtime/program_name.h"
#include "runtime/report.h"
#include "tools/symrestore/exe_header.h"
#include "tools/symrestore/line_reader.h"
#include "tools/symrestore/map_reader.h"
#include "tools/symrestore/symbol_block.h"

namespace symrestore {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

constexpr const char* kUsage = "Usage: symrestore file.exe [file.map]\n";

// The format must hold at most two %s, since only two strings are passed; fprintf ignores those it
// does not use. Flushing standard output first keeps the two streams in order.
void say(const char* format, const std::string& a = {}, const std::string& b = {}) {
  std::fflush(stdout);
  std::fprintf(stderr, format, a.c_str(), b.c_str());
}

void format_error_message() { say("symrestore: map file format error\n"); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower needs the value of an unsigned char; a plain char above 127 may be negative.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Reads up to `size` bytes, fewer only at the end of the file.
long read_fully(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  // One read may give less than was asked for, so only a full buffer, a read of 0 bytes or an
  // error ends the loop.
  while (done < size) {
    long got = rt::read_fd(fd, buffer + done, size - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

// The executable, open for reading and writing, checked to be a stripped
// DOS executable and positioned at its end.
struct Executable {
  int fd = -1;
  std::int64_t size = 0;
};

std::optional<Executable> open_stripped_executable(const std::string& name) {
  Executable exe;
  exe.fd = rt::open_file(name, O_RDWR);
  if (exe.fd < 0) {
    rt::error_message("file \"%s\"", name.c_str());
    return std::nullopt;
  }
  unsigned char header[kExeHeaderSize];
  long got = read_fully(exe.fd, header, sizeof header);
  // A failed read takes the same path as a header that does not parse and gives the same message.
  auto parsed = got < 0 ? std::nullopt
                        : parse_exe_header(std::span<const std::uint8_t>(header, static_cast<std::size_t>(got)));
  if (!parsed) {
    say("symrestore: file \"%s\" is not in executable format\n", name);
    rt::close_fd(exe.fd);
    return std::nullopt;
  }
  exe.size = rt::seek_fd(exe.fd, 0, SEEK_END);
  // The file must end exactly where its load image ends. A table appended by an earlier run makes
  // it longer, so a second run stops here.
  if (exe.size != load_image_size(*parsed)) {
    say("symrestore: file \"%s\" is not stripped--use strip\n", name);
    rt::close_fd(exe.fd);
    return std::nullopt;
  }
  return exe;
}

void report_refusal(const MapReport& report, const std::string& exe, const std::string& map) {
  std::string where = "map file \"" + map + "\", line " + std::to_string(report.refusal_line);
  if (report.refusal == AddResult::kNameTooLong)
    say("symrestore: %s: name longer than 255 characters; file \"%s\" left unchanged\n", where, exe);
  else
    say("symrestore: %s: symbol table does not fit in 30720 bytes; file \"%s\" left unchanged\n",
        where, exe);
}

int restore(const std::string& exe_name, const std::string& map_name) {
  std::optional<SymbolBlock> block;
  try {
    block.emplace();
  } catch (const std::bad_alloc&) {
    say("symrestore: no space for buffers\n");
    return kFailure;
  }

  auto exe = open_stripped_executable(exe_name);
  if (!exe) return kFailure;
  block->set_file_size(static_cast<std::uint32_t>(exe->size));

  int map_fd = rt::open_file(map_name, O_RDONLY);
  if (map_fd < 0) {
    rt::error_message("map file \"%s\"", map_name.c_str());
    rt::close_fd(exe->fd);
    return kFailure;
  }

  std::string module = module_name(exe_name);
  if (block->add_module(module) != AddResult::kAdded) {
    say("symrestore: module name \"%s\" is longer than 255 characters; file \"%s\" left unchanged\n",
        module, exe_name);
    rt::close_fd(map_fd);
    rt::close_fd(exe->fd);
    return kFailure;
  }

  // To read_map a failed read looks like the end of the input. The error number is kept here so
  // that restore can tell the two apart after the map is closed.
  int read_errno = 0;
  LineReader lines([&](char* buffer, std::size_t size) {
    long got = rt::read_fd(map_fd, buffer, size);
    if (got < 0) read_errno = errno;
    return got;
  });
  MapReport report = read_map(lines, *block);
  rt::close_fd(map_fd);

  for (int i = 0; i < report.immediate_errors; ++i) format_error_message();
  // A map that cannot be read to its end, or records that do not fit, would
  // leave a wrong table behind: the executable is not touched.
  if (read_errno != 0) {
    errno = read_errno;
    rt::error_message("map file \"%s\"", map_name.c_str());
    rt::close_fd(exe->fd);
    return kFailure;
  }
  if (report.refusal != AddResult::kAdded) {
    report_refusal(report, exe_name, map_name);
    rt::close_fd(exe->fd);
    return kFailure;
  }

  block->finish();
  if (report.format_error) format_error_message();

  const auto& bytes = block->bytes();
  // A short write counts as a failure too; cutting the file back to its old size removes the part
  // that was written.
  if (rt::write_fd(exe->fd, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    int saved = errno;
    rt::truncate_fd(exe->fd, exe->size);  // no half-written table
    errno = saved;
    rt::error_message("write error on file \"%s\"", exe_name.c_str());
    rt::close_fd(exe->fd);
    return kFailure;
  }
  if (rt::close_fd(exe->fd) != 0) {
    rt::error_message("write error on file \"%s\"", exe_name.c_str());
    return kFailure;
  }
  return report.format_error || report.immediate_errors > 0 ? kFailure : kSuccess;
}

}  // namespace

std::string module_name(std::string_view exe_path) {
  // The path is cut first, so a dot in a directory name is not taken for an extension:
  // "dir.x/prog" gives "prog". Only the last extension goes: "a.b.exe" gives "a.b".
  auto separator = exe_path.find_last_of("/\\:");
  if (separator != std::string_view::npos) exe_path.remove_prefix(separator + 1);
  auto dot = exe_path.rfind('.');
  if (dot != std::string_view::npos) exe_path = exe_path.substr(0, dot);
  return std::string(exe_path);
}

std::optional<std::string> map_name_for(std::string_view exe_path) {
  constexpr std::string_view kExe = ".exe";
  // The length is checked first because the subtraction would wrap around for a shorter name.
  if (exe_path.size() < kExe.size() || !iequals(exe_path.substr(exe_path.size() - kExe.size()), kExe))
    return std::nullopt;
  return std::string(exe_path.substr(0, exe_path.size() - kExe.size())) + ".map";
}

int run(const std::vector<std::string>& args) {
  rt::set_program_name("symrestore");
  std::vector<std::string> operands;
  for (const auto& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      say("Unknown option \"-%s\"\n", arg.substr(1));
      say(kUsage);
      return kFailure;
    }
    // A lone "-" is dropped without a message, so "- prog.exe" counts as one operand.
    if (arg != "-") operands.push_back(arg);
  }
  if (operands.size() == 1) {
    auto map = map_name_for(operands[0]);
    if (!map) {
      say("symrestore: name \"%s\" must end in .EXE\n", operands[0]);
      return kFailure;
    }
    return restore(operands[0], *map);
  }
  if (operands.size() == 2) return restore(operands[0], operands[1]);
  say(kUsage);
  return kFailure;
}

}  // namespace symrestore
