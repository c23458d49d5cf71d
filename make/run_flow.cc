#include "make/run_flow.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "make/command_line.h"
#include "make/conditionals.h"
#include "make/diagnostics.h"
#include "make/directory_lines.h"
#include "make/dump.h"
#include "make/file_lookup.h"
#include "make/hash_tables.h"
#include "make/interrupts.h"
#include "make/job_scheduler.h"
#include "make/job_server.h"
#include "make/line_reader.h"
#include "make/macros.h"
#include "make/make_goals.h"
#include "make/make_state.h"
#include "make/makefile_reader.h"
#include "make/makeflags.h"
#include "make/option_help.h"
#include "make/predefined_macros.h"
#include "make/quit.h"
#include "make/targets.h"
#include "make/version_banner.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"
#include "runtime/program_name.h"

namespace mk {

namespace {

// "-x" errors of the command line: message, usage, status 2.
int usage_error(MakeState& state, const std::string& message) {
  *state.err << state.program_name << ": " << message << "\n" << usage_line(state.program_name);
  state.err->flush();
  quit_make(state, nullptr, false);
  return kExitUsage;
}

// The directory changes at once, so relative names opened later start from there, and of two
// relative -c options the second is resolved inside the first.
void change_directory_option(MakeState& state, const std::string& directory) {
  if (rt::change_directory(directory) != 0) {
    // errno is saved before the report is put together, as the calls made for it may change it.
    int saved = errno;
    report_fatal(state, "Option -c failed to change directory to \"%S\": %s", directory,
                 rt::host_error_text(saved));
  }
  std::optional<std::string> now = rt::current_directory();
  // When the new directory cannot be named, PWD keeps its old value as macro and in the
  // environment.
  if (!now) return;
  macro_define(state, "PWD", *now, kMacroLiteral | kMacroNoExport);
  // As a shell's cd does: the imported environment and the children see
  // the new directory, not the caller's.
  if (state.environment.get("PWD")) state.environment.set("PWD", *now);
}

// Acts on one option letter of the letter buffer; false for an unknown one.
bool act_on_letter(MakeState& state, char letter) {
  switch (letter) {
    case 'e': state.environment_mode = EnvironmentMode::kLate; break;
    case 'E': state.environment_mode = EnvironmentMode::kNone; break;
    case 'i': macro_define(state, ".IGNORE", "y", 0); break;
    case 'k': state.keep_going = true; break;
    case 'n': state.no_execute = true; break;
    case 'p': state.dump = true; break;
    case 'q': state.question = true; break;
    case 'r': state.read_startup = false; break;
    case 's': macro_define(state, ".SILENT", "y", 0); break;
    case 'S': state.keep_going = false; break;
    case 't': state.touch = true; break;
    case 'u': state.unconditional = true; break;
    case 'v': state.verbose = true; break;
    case 'x': state.export_all = true; break;
    case 'w': break;  // the directory lines, decided with -C and -s
    case 'V':
      version_banner(state);
      quit_make(state, nullptr, true);
      break;
    default: return false;
  }
  return true;
}

// -w, --print-directory, or -C without -s (letters of MAKEFLAGS count): the
// line before anything is read, and its pair for the end. -C hands the
// lines down to the children with a w, as GNU make does.
void write_entering_directory_line(MakeState& state, CommandLine& line, int level) {
  const std::string& letters = line.option_letters;
  bool wanted = letters.find('w') != std::string::npos ||
                (line.gnu_change_directory && letters.find('s') == std::string::npos);
  if (!wanted || line.no_print_directory) return;
  if (letters.find('w') == std::string::npos) line.option_letters.push_back('w');
  std::string directory = rt::current_directory().value_or(state.makedir);
  *state.out << directory_line(state.program_name, level, true, directory) << std::flush;
  state.leaving_directory_line = directory_line(state.program_name, level, false, directory);
}

// Tries the environment's MAKESTARTUP first and the macro of that name second. The macro is also
// the fallback when the environment names a file that does not open; the error then shows the
// macro's name, as tried holds the last attempt.
void read_startup_file(MakeState& state) {
  std::string tried;
  IncludeFrame* frame = nullptr;
  if (std::optional<std::string> named = state.environment.get("MAKESTARTUP")) {
    tried = *named;
    frame = Openfile(state, tried, false);
  }
  if (!frame) {
    tried = std::string(macro_value(state, "MAKESTARTUP"));
    frame = Openfile(state, tried, false);
  }
  if (!frame) report_fatal(state, "Configuration file `%S' not found", tried);
  trace(state, "Reading startup file '%S'", tried);
  parse_makefile(state, true);
}

// The prerequisites of .MAKEFILES, made when missing; true when one was
// read.
bool read_default_makefile(MakeState& state) {
  target_cell* makefiles = cell_lookup(state, ".MAKEFILES");
  if (!makefiles || !makefiles->rule) return false;
  // A missing makefile has to be really made even under -n, -t or -q, so these modes are off
  // during the search and put back before the makefile is parsed.
  bool no_execute = state.no_execute, touch = state.touch, question = state.question;
  state.no_execute = state.touch = state.question = false;
  state.making_makefiles = true;
  bool opened = false;
  // The first name that opens ends the search. A missing one is made before the next is tried, so
  // a makefile that can be built wins over a later one that already exists.
  for (prereq_link* link = makefiles->rule->prereqs; link && !opened; link = link->next) {
    target_cell& cell = *link->cell;
    if (Openfile(state, cell.name, false)) {
      opened = true;
    } else if (make_makefile(state, cell)) {
      // The second attempt goes through cell_path, so that a path recorded for the cell is used
      // instead of its bare name.
      const std::string& path = cell_path(cell);
      opened = Openfile(state, path, false) != nullptr;
    }
  }
  state.no_execute = no_execute;
  state.touch = touch;
  state.question = question;
  state.making_makefiles = false;
  if (opened) parse_makefile(state, true);
  return opened;
}

// How many recipes run at once, and the job server they share with nested
// makes: -j N of the command line starts a server of its own; otherwise a
// server announced in MAKEFLAGS is joined, or -jN of MAKEFLAGS alone starts
// one. -n, -q and -t run one recipe at a time.
struct JobSetup {
  // run_make creates a JobScheduler for any value but 1, so 0 counts as parallel too.
  int jobs = 1;  // 0: as many as the joined budget allows
  std::unique_ptr<JobServer> server;
  std::string makeflags_words;  // "-j8 --jobserver-auth=3,4"
};

JobSetup set_up_jobs(MakeState& state, const CommandLine& line) {
  JobSetup setup;
  const bool one_at_a_time = state.no_execute || state.question || state.touch;
  std::string error;
  // A server is joined only if the command line gave no job count of its own; line.jobs is 0 in
  // that case.
  if (!line.jobserver_auth.empty() && line.jobs == 0) {
    if (one_at_a_time) return setup;
    setup.server = JobServer::join(line.jobserver_auth, error);
    if (!setup.server) {
      report_warning(state, "Job server of MAKEFLAGS not usable (%s): one job at a time", error);
      return setup;
    }
    // MAKEFLAGS with -j8 and a server gives jobs 8 and the words "-j8 " plus the auth word;
    // without a count above 1, jobs is 0 and the auth word stands alone.
    setup.jobs = line.makeflags_jobs > 1 ? line.makeflags_jobs : 0;
    if (setup.jobs > 1) setup.makeflags_words = "-j" + std::to_string(setup.jobs) + " ";
    setup.makeflags_words += setup.server->auth_word();
    return setup;
  }
  // The command line's count wins: -j1 against -j8 in MAKEFLAGS gives 1 and returns with no words
  // for nested makes.
  int jobs = line.jobs != 0 ? line.jobs : line.makeflags_jobs;
  if (jobs <= 1) return setup;
  if (!line.jobserver_auth.empty()) {
    report_warning(state, "-j%d given: a job server of its own, not the one of MAKEFLAGS", jobs);
  }
  setup.makeflags_words = "-j" + std::to_string(jobs);
  // With -n -j4 the word "-j4" is still passed on, while this make keeps jobs at 1 and starts no
  // server.
  if (one_at_a_time) return setup;
  setup.jobs = jobs;
  setup.server = JobServer::create(jobs, error);
  // If the server cannot be created, this make still runs its own N jobs; just the sharing is
  // lost.
  if (setup.server) {
    setup.makeflags_words += " " + setup.server->auth_word();
  } else {
    report_warning(state, "No job server (%s): nested makes do not share the %d jobs", error, jobs);
  }
  return setup;
}

}  // namespace

int run_make(MakeState& state, const std::vector<std::string>& args) {
  // 1. Name, special macros, interrupts.
  rt::set_program_name(args.empty() ? "make" : args[0]);
  state.program_name = rt::program_name();
  init_special_macros(state);
  if (!state.quit_handler) {
    state.quit_handler = [](MakeState& s) { quit_make(s, s.engine.current_target, false); };
  }
  install_interrupt_handlers();

  // 2-3. MAKEFLAGS, then the arguments.
  CommandLine line;
  if (std::optional<std::string> makeflags = state.environment.get("MAKEFLAGS"))
    scan_makeflags(*makeflags, line, state.environment.get("MFLAGS").has_value());
  std::vector<std::string> words(args.begin() + (args.empty() ? 0 : 1), args.end());
  scan_arguments(words, line);
  if (line.dump) state.dump = true;
  if (line.verbose) state.verbose = true;
  for (const ImmediateOption& option : line.immediate) {
    switch (option.kind) {
      case ImmediateOption::kChangeDirectory:
        change_directory_option(state, option.argument);
        break;
      case ImmediateOption::kDefine:
        cmdline_macro(state, option.argument);
        break;
      case ImmediateOption::kBanner:
        version_banner(state);
        quit_make(state, nullptr, true);
        break;
      case ImmediateOption::kVersion:
      case ImmediateOption::kHelp:
        if (option.kind == ImmediateOption::kVersion)
          version_banner(state);
        else
          *state.out << help_text(state.program_name) << std::flush;
        return_to_makedir(state);
        restore_interrupt_handlers();
        return 0;
    }
  }
  if (line.failure == CommandLine::kMissingArgument)
    return usage_error(state, std::string("Option -") + line.failed_letter + " argument missing");
  if (line.failure == CommandLine::kTooManyMakefiles)
    report_fatal(state, "Too many makefiles specified.");
  if (line.failure == CommandLine::kBadJobCount)
    return usage_error(state, "Option -j argument is not a number of jobs");
  if (line.failure == CommandLine::kUnknownLongOption)
    return usage_error(state, "Unknown option " + line.failed_word);

  // 4. Targets.
  for (const std::string& name : line.targets) {
    target_list_add(state, member_cell(state, name));
    state.targets_given = true;
  }

  // 5. MAKECMD, then the option letters in order.
  macro_define(state, "MAKECMD", state.program_name,
               kMacroStaticName | kMacroStaticValue | kMacroNoExport | kMacroPrecious);
  for (std::size_t i = 1; i < line.option_letters.size(); ++i) {
    char letter = line.option_letters[i];
    if (!act_on_letter(state, letter))
      return usage_error(state, std::string("Unknown option -") + letter);
  }

  const int level = make_level(state.environment.get("MAKELEVEL"));
  write_entering_directory_line(state, line, level);

  // 6. MFLAGS and MAKEFLAGS, with the job count and server. The children
  // get MAKEFLAGS in a form that GNU make reads as well.
  JobSetup jobs = set_up_jobs(state, line);
  macro_define(state, "MFLAGS", mflags_value(line), kMacroStaticName);
  const std::string makeflags = makeflags_value(line, jobs.makeflags_words);
  const std::string children_makeflags = makeflags_for_children(line, jobs.makeflags_words);
  macro_define(state, "MAKEFLAGS", makeflags, kMacroStaticName);
  macro_export(state, "MAKEFLAGS", children_makeflags);

  // 7-8. Built-in rules and the start-up file; nothing in them is a goal.
  bool targets_given = state.targets_given;
  state.targets_given = true;
  state.warnings_enabled = false;
  parse_makefile(state, false);
  state.warnings_enabled = true;
  if (state.read_startup) read_startup_file(state);
  state.targets_given = targets_given;

  // 9. The environment, unless -e or -E. Its MAKEFLAGS is the children's
  // form, which does not replace the macro's; nor does the MFLAGS a GNU
  // make parent exports, whose letters are not this make's.
  auto keep_makeflags_form = [&] {
    if (macro_value(state, "MAKEFLAGS") == children_makeflags)
      macro_define(state, "MAKEFLAGS", makeflags, kMacroStaticName);
    if (line.makeflags_from_gnu) macro_define(state, "MFLAGS", mflags_value(line), kMacroStaticName);
  };
  import_environment_before_makefiles(state);
  keep_makeflags_form();

  // 10. The makefiles.
  bool read_one = false;
  if (!line.makefiles.empty()) {
    for (const std::string& name : line.makefiles) {
      Openfile(state, name, true);
      parse_makefile(state, true);
    }
    read_one = true;
  } else {
    read_one = read_default_makefile(state);
  }
  if (!read_one && !state.read_startup) report_fatal(state, "No `makefile' present");

  // 11-13. Open conditionals, -e, command-line macros.
  if (cond_open(state)) report_fatal(state, "Missing .END for .IF");
  import_environment_after_makefiles(state);
  keep_makeflags_form();
  for (const std::string& macro : line.macros)
    if (macro.find('=') != std::string::npos) cmdline_macro(state, macro);

  // 14-16. Goal order, the dump, the checks.
  target_list_order(state);
  if (state.dump) dump_all(state);
  if (state.no_execute) state.global_attributes &= static_cast<std::uint16_t>(~kAttrSilent);
  if (!state.targets_given) report_fatal(state, "No target");
  for (target_cell* goal = state.target_list; goal; goal = goal->next_target) {
    if (target_cell* cycle = cycle_check(state, goal))
      report_fatal(state, "Detected circular dependency using [%s]", cycle->name);
  }

  // 17-19. Shell variables, .SETDIR, the exported environment.
  expand_shell_variables(state);
  if (!state.setdir.empty()) {
    clear_member_time_cache(state);
    if (rt::change_directory(state.setdir) != 0 && !(state.global_attributes & kAttrIgnore))
      report_fatal(state, "Unable to change directory to `%S'", state.setdir);
  }
  if (state.export_all) export_all_macros(state);
  // A makefile that set MAKEFLAGS hands down what it set.
  std::string_view now = macro_value(state, "MAKEFLAGS");
  macro_export(state, "MAKEFLAGS", now == makeflags ? children_makeflags : std::string(now));
  macro_export(state, "MAKELEVEL", std::to_string(level + 1));

  // 20-21. Make, then return.
  if (jobs.jobs != 1) {
    state.engine.jobs = std::make_unique<JobScheduler>(state, jobs.jobs, std::move(jobs.server));
    if (line.progress) state.engine.jobs->show_progress(STDOUT_FILENO);
  }
  int status = make_goals(state);
  state.engine.jobs.reset();
  if (!return_to_makedir(state))
    report_error(state, "Unable to return to directory `%S'", state.makedir);
  restore_interrupt_handlers();
  clean_temp_files(state);
  write_leaving_directory_line(state);
  return status;
}

}  // namespace mk
