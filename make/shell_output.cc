/*
 * Runs one command through the configured shell and returns what it printed as macro text.
 * shell_output builds the argument list and environment, starts the child with a pipe as its
 * standard output, reads to end of file and reaps the child. The bytes then go through
 * output_as_text, which uses nothing but its argument.
 */
#include "make/shell_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "make/command_text.h"
#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/make_state.h"
#include "runtime/child_process.h"
#include "runtime/file_system.h"

namespace mk {

std::string output_as_text(std::string_view output) {
  // A carriage return is dropped here only after its newline has gone: "a\r\n\n" becomes "a", but
  // a lone "\r" at the end stays.
  while (!output.empty() && output.back() == '\n') {
    output.remove_suffix(1);
    if (!output.empty() && output.back() == '\r') output.remove_suffix(1);
  }
  std::string text;
  text.reserve(output.size());
  for (std::size_t i = 0; i < output.size(); ++i) {
    char c = output[i];
    if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
    text.push_back(c == '\n' ? ' ' : c);
  }
  return text;
}

std::string shell_output(MakeState& state, std::string_view command) {
  if (state.reader.no_files) return std::string();  // nothing may be started either
  if (state.shell.empty()) report_fatal(state, "%s macro not defined", "SHELL");
  // While the makefiles are read, SHELL = $(ROOTDIR)/bin/sh is not expanded yet.
  auto expanded = [&state](const std::string& text) {
    return text.find('$') == std::string::npos ? text : text_expand(state, text);
  };
  std::string shell = expanded(state.shell);
  std::vector<std::string> argv = {shell};
  for (std::string& word : split_words(expanded(state.shell_flags))) argv.push_back(std::move(word));
  argv.emplace_back(command);
  std::vector<std::string> env = state.environment.as_vector();

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) report_fatal(state, "!Cannot run %S", shell);
  rt::SpawnOptions options;
  options.env = &env;
  options.stdout_fd = pipe_ends[1];
  state.out->flush();
  pid_t child = rt::spawn_child_on_path(shell, argv, options);
  // Closing the pipe ends may overwrite errno, so the spawn's value is kept for the report.
  int spawn_error = errno;
  // While this process holds the write end, the pipe cannot report end of file and the read loop
  // below would block for good.
  rt::close_fd(pipe_ends[1]);
  if (child < 0) {
    rt::close_fd(pipe_ends[0]);
    errno = spawn_error;
    report_fatal(state, "!Cannot run %S", shell);
  }
  std::string output;
  std::vector<char> buffer(1 << 16);
  for (long got; (got = rt::read_fd(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
    output.append(buffer.data(), static_cast<std::size_t>(got));
  rt::close_fd(pipe_ends[0]);
  int wait_status = 0;
  // Waiting reaps the child; its exit status is not examined.
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  return output_as_text(output);
}

}  // namespace mk
