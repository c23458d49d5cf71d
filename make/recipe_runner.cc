/*
 * Turns a rule's recipe into finished commands. run_recipe walks the prerequisites to define the
 * automatic macros, then run_lines expands each line, joins diversions into whole commands and
 * either runs them through run_command or, while a job is being built, stores them as steps of
 * that job. Both routes get their argument vector from command_argv. The macros live in the shared
 * MakeState, so they must be defined before a line is expanded. Failures leave by report_fatal, by
 * quit_for_failure or as a nonzero status.
 */
#include "make/recipe_runner.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "make/command_text.h"
#include "make/diagnostics.h"
#include "make/diversion.h"
#include "make/expander.h"
#include "make/file_lookup.h"
#include "make/interrupts.h"
#include "make/job_scheduler.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/targets.h"
#include "make/text_routines.h"
#include "runtime/child_process.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace mk {

namespace {

// The throw keeps the promise not to return when no handler is set or the handler comes back.
[[noreturn]] void quit_for_failure(MakeState& state) {
  if (state.quit_handler) state.quit_handler(state);
  throw MakeExit{255};
}

void define_automatic(MakeState& state, std::string_view name, std::string_view value) {
  macro_define(state, name, value, kMacroDefault);
}

// The group file being written by one run of a group recipe.
struct GroupFile {
  TempFile file;
  // The text gathers here while the recipe is expanded and reaches the descriptor in one write, in
  // close_group_file.
  std::string content;
};

// The file is written whole when the group ends; under -n there is none.
void write_group_line(GroupFile* group, std::string_view text) {
  if (!group) return;
  group->content.append(text);
  group->content += '\n';
}

void close_group_file(MakeState& state, GroupFile& group) {
  // A short write counts as a failure, as does a failing close, which can be where a delayed write
  // error first shows.
  bool ok = rt::write_fd(group.file.fd, group.content.data(), group.content.size()) ==
            static_cast<long>(group.content.size());
  if (rt::close_fd(group.file.fd) != 0) ok = false;
  group.file.fd = -1;
  if (!ok) report_fatal(state, "Write error on temp file");
}

std::optional<TempFile> new_temp_file(MakeState& state, const std::string& suffix) {
  std::optional<TempFile> file = state.engine.temp_files.create(suffix);
  if (!file) report_fatal(state, "Cannot open '%S'", std::string("mk") + suffix);
  return file;
}

// The job a recipe is collected into under -j N, or null when its lines run
// here one after another.
Job* collecting(MakeState& state) {
  return state.engine.jobs ? state.engine.jobs->building() : nullptr;
}

// A line shown as make runs the recipe: straight out, or into the job to be
// shown before the job's next command.
void echo_line(MakeState& state, Job* job, std::string_view text) {
  if (!job) {
    *state.out << text << '\n';
    return;
  }
  // A step with arguments is complete, so new text opens another. Echo, command, echo thus gives
  // two steps: the first with text and command, the second with text still waiting for its
  // command.
  if (job->steps.empty() || !job->steps.back().argv.empty()) job->steps.emplace_back();
  job->steps.back().echo.append(text);
  job->steps.back().echo += '\n';
}

void add_step(Job& job, std::vector<std::string> argv, bool group, bool ignore, bool recursive) {
  // With no words to run no step is added, and text already echoed stays for the next command.
  if (argv.empty()) return;
  if (job.steps.empty() || !job.steps.back().argv.empty()) job.steps.emplace_back();
  JobStep& step = job.steps.back();
  step.argv = std::move(argv);
  step.group = group;
  step.ignore = ignore;
  step.recursive = recursive;
}

void report_status(MakeState& state, int status) {
  *state.err << format_message("%s: Error code %d ", {state.program_name, status});
}

// Writes the lines of .GROUPPROLOG or .GROUPEPILOG into the group file.
void write_frame(MakeState& state, recipe_line* lines, GroupFile* group, bool echo) {
  for (recipe_line* line = lines; line; line = line->next) {
    std::string text = text_expand(state, line->text);
    if (echo) echo_line(state, collecting(state), text);
    write_group_line(group, text);
  }
}

bool is_recursive(const MakeState& state, const recipe_line& line) {
  // The search is in the line before expansion, since afterwards $(MAKE) has been replaced by its
  // value.
  return (line.flags & kPrefixAlways) ||
         (!state.posix && line.text.find("$(MAKE)") != std::string::npos);
}

// For a recipe that is no group, the result is 1 when a command failed under keep_going, which
// also skips the remaining lines, and 0 otherwise. Without keep_going such a failure does not
// return. Commands collected into a job also give 0, because they have not run yet.
int run_lines(MakeState& state, target_cell& target, rule_block& rule) {
  Job* job = collecting(state);
  bool recursive_group = false;
  std::uint16_t attributes = state.global_attributes | target.attributes;
  const bool group = rule.flags & kRuleGroup;
  std::optional<GroupFile> group_file;
  if (group) {
    // Attributes of the rule itself count only for groups; plain lines go by the global, target
    // and line flags.
    attributes |= rule.attributes;
    if (!state.no_execute) {
      std::optional<TempFile> file = new_temp_file(state, state.group_suffix);
      group_file = GroupFile{*file, {}};
    }
  }
  GroupFile* group_out = group_file ? &*group_file : nullptr;
  const bool group_echo = state.no_execute || !(attributes & kAttrSilent);
  if (group) {
    if (group_echo) echo_line(state, job, "[");
    if (attributes & kAttrProlog) write_frame(state, state.engine.group_prolog, group_out, group_echo);
  }

  DiversionWriter diversion([&state]() { return new_temp_file(state, ""); });
  std::uint16_t command_flags = 0;
  bool command_runs = false;
  bool command_recursive = false;
  int status = 0;
  for (recipe_line* line = rule.recipe; line; line = line->next) {
    // A diversion can span several recipe lines. The flags are taken from the line that begins the
    // command and hold until it is complete, so a prefix on a later line changes nothing.
    if (!diversion.is_open()) {
      command_flags = line->flags;
      command_recursive = is_recursive(state, *line);
      // Group lines pass whatever the mode, as they are only gathered here; a plain line under -n
      // or -q must be recursive to run.
      command_runs = group || !(state.no_execute || state.question) || command_recursive;
    }
    // The group runs as one command, so a single recursive line marks all of it.
    recursive_group = recursive_group || (group && is_recursive(state, *line));
    std::string expanded = text_expand(state, line->text);
    if (DiversionError e = diversion.feed(expanded); e != DiversionError::kNone) {
      report_fatal(state, diversion_message(e), std::string("mk"));
    }
    if (diversion.is_open()) continue;
    std::string command = diversion.take_command();

    if (group) {
      std::string text = rewrite_backslashes(command);
      if (group_echo) echo_line(state, job, text);
      write_group_line(group_out, text);
      continue;
    }

    std::size_t start = command.find_first_not_of(" \t");
    // A command that expands to blanks is neither shown nor run.
    if (start == std::string::npos) continue;
    std::string text = rewrite_backslashes(std::string_view(command).substr(start));
    if (!command_runs) {
      if (!state.question) *state.out << text << '\n';
      continue;
    }
    // -q shows nothing of the lines it still runs (+ and $(MAKE) lines).
    if (!state.question && !((attributes | command_flags) & kAttrSilent)) echo_line(state, job, text);
    // The job carries the ignore flag along, as the command's status is not known here.
    if (job) {
      bool via_shell = false;
      add_step(*job, command_argv(state, text, false, via_shell),
               false, (attributes | command_flags) & kAttrIgnore, command_recursive);
      continue;
    }
    int result = run_command(state, text, false);
    // A command that could not be started gives -1 and is handled below like any failing one.
    if (result == 0) continue;
    report_status(state, result);
    if ((attributes | command_flags) & kAttrIgnore) {
      *state.err << "(Ignored)\n";
      continue;
    }
    *state.err << '\n';
    state.err->flush();
    if (!state.keep_going) quit_for_failure(state);
    status = 1;
    break;
  }
  if (diversion.is_open()) report_fatal(state, "<+ diversion unterminated");
  if (!group) return status;

  if (attributes & kAttrEpilog) write_frame(state, state.engine.group_epilog, group_out, group_echo);
  if (group_echo) echo_line(state, job, "]");
  if (job) {
    // The file must be complete and closed before the step naming it can be started.
    close_group_file(state, *group_file);
    bool via_shell = false;
    add_step(*job, command_argv(state, group_file->file.name, true, via_shell), true,
             attributes & kAttrIgnore, recursive_group);
    return 0;
  }
  if (!state.no_execute) {
    close_group_file(state, *group_file);
    int result = run_command(state, group_file->file.name, true);
    if (result != 0) {
      report_status(state, result);
      if ((attributes & kAttrIgnore) || state.keep_going) {
        state.err->flush();
        *state.out << "(Ignored)\n";
      } else {
        *state.err << '\n';
        state.err->flush();
        quit_for_failure(state);
      }
    }
  }
  return 0;
}

// A command that could not be started is reported as an error, but make
// goes on to report its status as for any failing command.
void report_not_started(MakeState& state, std::string_view program, std::string_view why) {
  // Raised only around the report and then put back, because run_lines reads keep_going afterwards
  // to decide whether to quit.
  bool keep_going = state.keep_going;
  state.keep_going = true;
  report_error(state, "%s: %s", program, why);
  state.keep_going = keep_going;
}

}  // namespace

// With shell "/bin/sh" and flags "-ce", the text "a; b" sent through the shell becomes three
// arguments: "/bin/sh", "-ce" and "a; b". The text stays in one piece because the shell does its
// own splitting. Without the shell, the words of the text are the arguments.
std::vector<std::string> command_argv(MakeState& state, const std::string& command, bool group,
                                      bool& via_shell) {
  std::vector<std::string> argv;
  via_shell = needs_shell(command, state.shell_metas, group, state.posix);
  if (via_shell) {
    const std::string& program = group ? state.group_shell : state.shell;
    if (program.empty()) report_fatal(state, "%s macro not defined", group ? "GROUPSHELL" : "SHELL");
    argv.push_back(program);
    for (std::string& word : split_words(group ? state.group_flags : state.shell_flags)) {
      argv.push_back(std::move(word));
    }
    argv.push_back(command);
  } else {
    argv = split_words(command);
  }
  return argv;
}

int run_command(MakeState& state, const std::string& command, bool group) {
  bool via_shell = false;
  std::vector<std::string> argv = command_argv(state, command, group, via_shell);
  if (argv.empty()) return 0;

  std::vector<std::string> env = state.environment.as_vector();
  // Checked before anything is started, so that arguments and environment that are too large are
  // reported with their reason.
  if (std::optional<std::string> overflow = rt::argument_overflow(argv, env)) {
    // Named after the command's own program, not the shell that would run it.
    std::vector<std::string> words = via_shell && !group ? split_words(command) : argv;
    report_not_started(state, words.empty() ? argv.front() : words.front(), *overflow);
    return -1;
  }
  clear_member_time_cache(state);
  // The child writes to its descriptors directly, so text still buffered here would otherwise
  // appear after the child's output.
  state.out->flush();
  CommandOutcome outcome = state.engine.runner->run(argv, via_shell, env);
  // Control-C goes to the child while it runs; make stops as if it had got
  // the interrupt itself.
  if (outcome.interrupted) record_interrupt(2);
  check_interrupt(state);
  if (!outcome.started) {
    errno = outcome.error;
    // Here the shell is named if there is one, as it is the program that failed to start.
    report_not_started(state, argv.front(), rt::host_error_text(outcome.error));
    return -1;
  }
  return outcome.status;
}

// Defines the macros, then runs the lines once, or once for each word of $^ under the ! operator.
// When jobs are active the lines are collected instead, so the status returned says nothing yet
// about how the commands end.
int run_recipe(MakeState& state, int incoming, target_cell& target, rule_block& rule) {
  std::string with_recipe;
  std::string newer;
  std::string all;
  for (prereq_link* link = rule.prereqs; link; link = link->next) {
    target_cell* p = link->cell;
    if (!p || (link->flags & kLinkOrderOnly)) continue;
    std::string name;
    // A prerequisite made in its own directory is named from here: "a.o" with directory "lib"
    // becomes "lib/a.o".
    if (p->rule && (p->rule->attributes & kAttrSetdir) && !p->rule->directory.empty()) {
      name = p->rule->directory;
      name += '/';
    }
    name += cell_path(*p);
    // A link that belongs to another list still counts for $& and $?, but not for $^.
    bool own = link->owner == nullptr || link->owner == &rule.prereqs;
    if (own && (link->flags & kLinkWithRecipe)) text_join(with_recipe, ' ', name);
    // $? takes a prerequisite that is newer than the target, was inferred, or was requested while
    // everything is remade unconditionally.
    if (cell_older(target, p->time, p->status & kCellMemberTime) || (p->status & kCellInferred) ||
        ((p->status & kCellRequested) && state.unconditional)) {
      text_join(newer, ' ', name);
    }
    text_join(all, ' ', name);
  }

  const target_cell* library =
      (target.attributes & kAttrLibMember) ? library_of(state, &target) : nullptr;
  define_automatic(state, "^", with_recipe);
  define_automatic(state, "?", newer);
  define_automatic(state, "&", all);
  if (library) define_automatic(state, ">", library->name);
  // For such a member $@ is the library and $% still the member, so a recipe can name both.
  if ((target.attributes & kAttrLibRuleMember) && library) {
    define_automatic(state, "@", library->name);
  } else {
    define_automatic(state, "@", cell_path(target));
  }
  define_automatic(state, "%", target.name);
  define_automatic(state, "*", stem_of(rule));

  if (!state.no_execute) state.engine.current_target = &target;
  if (state.engine.jobs && state.engine.jobs->active()) {
    // Begun before run_lines, which asks the scheduler for the job being built to know where its
    // commands go.
    Job& job = state.engine.jobs->begin(target);
    job.environment = state.engine.jobs->environment(state.environment.strings());
    if (!state.engine.dir_stack.empty()) {
      job.directory = state.engine.disk->current_directory().value_or(std::string());
    }
    const target_cell* updated = nullptr;
    if (target.attributes & kAttrLibrary) updated = &target;
    // Tested last, so that the member's library wins over the target itself.
    if (target.attributes & kAttrLibRuleMember) updated = library;
    job.library = updated;
  }
  int status = 0;
  if (!(rule.flags & kRuleBang)) {
    define_automatic(state, "<", with_recipe);
    status = run_lines(state, target, rule);
  } else {
    std::vector<std::string> words = split_words(with_recipe);
    // Without prerequisites the recipe still runs once, with $< empty.
    if (words.empty()) words.emplace_back();
    for (const std::string& word : words) {
      define_automatic(state, "<", word);
      // With $^ as "a.c b.c" the recipe runs twice, $< being "a.c" and then "b.c"; a failure in
      // either run stays in the ORed status.
      status |= run_lines(state, target, rule);
    }
  }
  state.engine.current_target = nullptr;
  // Emptied so that a later recipe without a library does not see this one's name.
  if (library) define_automatic(state, ">", "");
  return incoming | status;
}

void remove_temp_files(MakeState& state) {
  state.engine.temp_files.remove_all(state.verbose, [&state](const std::string& name) {
    trace(state, "Left temp file `%S'", name);
  });
}

}  // namespace mk
