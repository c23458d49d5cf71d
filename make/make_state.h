#pragma once
// The run-state of one make: both tables, the record arenas, the global
// attribute word, the run-wide settings, the streams diagnostics write to
// and the environment child programs will see. Every unit takes it by
// reference, so a test can build a fresh make in-process.
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/engine_state.h"
#include "make/environment.h"
#include "make/hash_tables.h"
#include "make/library_members.h"
#include "make/link_index.h"
#include "make/make_limits.h"
#include "make/meta_rules.h"
#include "make/reader_state.h"
#include "make/record_store.h"
#include "make/text_pool.h"
#include "make/records.h"

namespace mk {

// Thrown by quit_make (and by report_fatal when no quit handler ends the
// run) so that main turns it into the exit status and tests can catch it.
struct MakeExit {
  int status;
};

enum class EnvironmentMode {
  kDefault,  // imported before the makefiles
  kLate,     // -e: imported after the makefiles
  kNone,     // -E: not imported
};

// .IF levels: depth and the skip state of each level (0 active, 1 skipping
// before any branch was taken, 2 skipping after one was taken).
struct ConditionalState {
  int depth = 0;
  std::array<std::uint8_t, kMaxIfDepth + 1> skip{};
};

struct MakeState {
  MakeState();
  // A make that sees the given environment strings instead of the process's.
  explicit MakeState(const std::vector<std::string>& environment);
  MakeState(const MakeState&) = delete;  // macros point at member variables
  MakeState& operator=(const MakeState&) = delete;

  // ---- tables and records
  MacroTable macros;
  TargetTable targets;
  RecordStore<rule_block> rule_store;
  RecordStore<prereq_link> link_store;
  // Indexes of long prerequisite lists, by the address of the list head.
  std::unordered_map<prereq_link* const*, PrereqIndex> prereq_indexes;
  RecordStore<recipe_line> recipe_store;
  TextPool recipe_texts;  // the texts of the recipe lines
  RecordStore<pattern_parts> pattern_store;
  RecordStore<member_map> member_store;
  member_map* members = nullptr;       // newest first
  // The libraries of each member cell, newest last (what library_of reads).
  std::unordered_map<const target_cell*, std::vector<target_cell*>> member_libraries;
  target_cell* target_list = nullptr;  // list of targets to make
  std::uint16_t global_attributes = 0;

  // ---- options and run-wide settings
  bool no_execute = false;     // -n
  bool touch = false;          // -t
  bool verbose = false;        // -v
  bool question = false;       // -q
  bool unconditional = false;  // -u
  bool keep_going = false;     // -k (-S clears it)
  bool dump = false;           // -p
  bool read_startup = true;    // -r clears it
  bool export_all = false;     // -x
  EnvironmentMode environment_mode = EnvironmentMode::kDefault;  // -e / -E
  bool targets_given = false;
  bool making_makefiles = false;
  bool warnings_enabled = true;  // off while the built-in rules are read
  // The longest expansion ("Expansion too long" past it). A real run is
  // bounded by memory alone; fuzzing sets a small bound, so that doubling
  // definitions cannot exhaust memory.
  std::size_t expansion_limit = std::numeric_limits<std::size_t>::max();

  // Modes switched on by special targets.
  bool posix = false;
  bool brace_expand = false;
  bool no_auto_depend = false;
  bool suffix_rules_disabled = false;
  // Set by the rule-line parser while it reads targets: member_cell then
  // returns member cells.
  bool want_member_cells = false;

  // ---- where a message comes from
  std::string program_name = "make";
  int include_depth = 0;      // > 0 while a makefile is being read
  std::string current_file;   // name for the "%S: line %d:  " prefix
  int current_line = 0;
  bool importing_environment = false;  // trace prefix "environment: "
  bool evaluating_conditional = false;  // references do not mark macros used
  // Calls of the $(name args) form so far: a line whose expansion is empty
  // but called one (such as $(info ...)) is read, not an error.
  unsigned long function_calls = 0;
  int call_depth = 0;  // $(call ...) nesting

  // ---- conditionals
  ConditionalState conditionals;

  // ---- variables bound to the string-variable macros
  std::string shell;
  std::string group_shell;
  std::string shell_flags;
  std::string dirsepstr = "/\\:";
  std::string shell_metas;
  std::string group_flags;
  std::string group_suffix;
  std::string setdir;
  std::string makedir;
  std::string pwd;

  // ---- outputs and the children's environment
  std::ostream* out = &std::cout;  // -p, -V, traces
  std::ostream* err = &std::cerr;  // diagnostics
  Environment environment;
  // "make: Leaving directory '...'" under -w or -C, written when make ends
  // (by quit_make too); empty when no directory line was asked for.
  std::string leaving_directory_line;

  // Called by report_fatal and report_error to stop make (quit_make with
  // exit); when unset or when it returns, MakeExit{255} is thrown.
  std::function<void(MakeState&)> quit_handler;

  // ---- making the goals (update engine, recipes, file lookup)
  EngineState engine;

  // ---- meta-rules, pattern matchers and suffix rules
  InferenceState inference;

  // ---- reading makefiles (open files, line buffer, pending rule)
  ReaderState reader;

  // ---- object libraries: the member time cache and the library reader
  LibraryMembers libraries;
};

}  // namespace mk
