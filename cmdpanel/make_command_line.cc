/*
 * Turns a snapshot of the make dialog's controls into a program name, an argument string and a
 * list of choices to remember. The tables pair control ids with option letters, and Builder walks
 * them in a fixed order, appending text to one buffer of limited length and noting button states
 * as it goes. A step that fails sets the result and returns false, which ends the walk. finish
 * then hands over what was gathered up to that point, so a stopped build may still carry part of a
 * command.
 */
#include "cmdpanel/make_command_line.h"

#include <cctype>

#include "cmdpanel/command_buffer.h"
#include "cmdpanel/quoting.h"

namespace cmdpanel {

using namespace make_id;

// An id without an entry reads as an empty text, so an absent field and one left empty are treated
// alike.
std::string ControlState::text_of(int id) const {
  auto it = text.find(id);
  return it == text.end() ? std::string() : it->second;
}

// 'V' gives "-BigV" and 'v' gives "-v". The longer spelling keeps the two apart in cmdpanel.ini,
// where keys are looked up without regard to case.
std::string option_key(char letter) {
  if (std::isupper(static_cast<unsigned char>(letter))) return std::string("-Big") + letter;
  return std::string("-") + letter;
}

const RadioGroup kModelGroup{"Model", kSmall, {'\0', '\0', '\0'}};
const RadioGroup kEnvironmentGroup{"EnvOpt", kEnvBefore, {'\0', 'e', 'E'}};
// Letters match button ids by position: 44 (kTerminate) is 'S', 45 is 'k' and 46 is 'i'.
const RadioGroup kErrorGroup{"Error", kTerminate, {'S', 'k', 'i'}};
const RadioGroup kUpdateGroup{"Update", kExecute, {'\0', 't', 'n'}};
const CheckOption kDisplayChecks[4] = {{kBuiltinOnly, 'V'}, {kProcessed, 'p'}, {kVerbose, 'v'}, {kSilent, 's'}};
const CheckOption kExportCheck{kExport, 'x'};
const CheckOption kRuleChecks[2] = {{kIgnoreRules, 'r'}, {kUnconditional, 'u'}};

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// One macro definition of a multi-line field, in single quotes and followed
// by a blank.
std::string quoted_definition(const std::string& line, bool shell_mode) {
  return single_quoted(line, shell_mode) + " ";
}

// Splits at '\n', drops one '\r' from the end of a line and skips lines that are then empty, so
// "A=1\r\n\nB=2" gives "A=1" and "B=2". Lines that hold only blanks are kept.
std::vector<std::string> definition_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class Builder {
 public:
  // The controls are held by reference and must outlive the Builder; build_make_command uses it up
  // within one expression.
  Builder(const ControlState& controls, bool shell_mode)
      : controls_(controls), shell_mode_(shell_mode), buffer_(max_command_length(shell_mode)) {}

  // The order of the steps is also the order of the options in the argument text and of the keys
  // in remembered.
  MakeCommand run() {
    if (!program()) return finish();
    for (const CheckOption& c : kDisplayChecks)
      if (!check(c)) return finish();
    if (!radio(kEnvironmentGroup) || !check(kExportCheck) || !radio(kErrorGroup) || !radio(kUpdateGroup))
      return finish();
    for (const CheckOption& c : kRuleChecks)
      if (!check(c)) return finish();
    if (!directory() || !defined_after() || !defined_before() || !makefile() || !targets()) return finish();
    return finish();
  }

 private:
  // Moves the result out, so it may run only once for a Builder.
  MakeCommand finish() {
    out_.arguments = buffer_.text();
    return std::move(out_);
  }
  bool stop(BuildResult result, std::string message = {}) {
    out_.result = result;
    out_.message = std::move(message);
    return false;
  }
  // A part that the buffer refuses ends the build with too_long.
  bool append(const std::string& part) { return buffer_.append(part) || stop(BuildResult::too_long); }
  void remember(const std::string& key, int value) { out_.remembered.emplace_back(key, value); }

  // The index of the chosen button, or -1.
  int chosen(const RadioGroup& g) const {
    for (int i = 0; i < 3; ++i)
      if (controls_.is_checked(g.first_id + i)) return i;
    return -1;
  }

  bool program() {
    int model = chosen(kModelGroup);
    // Without a chosen model there is no program name to pick, so the build stops, with no message
    // to show.
    if (model < 0) return stop(BuildResult::stopped);
    remember(kModelGroup.key, model);
    static const char* const shell_names[3] = {"makeq", "$ROOTDIR/bin/make", "$ROOTDIR/bin32/make"};
    static const char* const dos_names[3] = {"makeq", "%ROOTDIR%\\bin\\make", "%ROOTDIR%\\bin32\\make"};
    out_.program = shell_mode_ ? shell_names[model] : dos_names[model];
    return true;
  }

  bool check(const CheckOption& c) {
    bool set = controls_.is_checked(c.id);
    remember(option_key(c.letter), set ? 1 : 0);
    return !set || append(std::string("-") + c.letter + " ");
  }

  // A group with nothing chosen is passed over and leaves no remembered entry. A button whose
  // letter is '\0' is remembered but adds no text; index 1 of kUpdateGroup adds " -t ".
  bool radio(const RadioGroup& g) {
    int index = chosen(g);
    if (index < 0) return true;
    remember(g.key, index);
    char letter = g.letters[index];
    return letter == '\0' || append(std::string(" -") + letter + " ");
  }

  bool directory() {
    bool set = controls_.is_checked(kChangeDirectory);
    // Noted before the directory is tested, so the choice is kept even when a blank directory
    // stops the build.
    remember("-c", set ? 1 : 0);
    if (!set) return true;
    std::string dir = controls_.text_of(kDirectory);
    if (blank(dir)) return stop(BuildResult::stopped, kNeedDirectory);
    return append("-c " + dir + " ");
  }

  // These definitions go in as bare words without -D, which makes them command-line macros that
  // override those of the makefile.
  bool defined_after() {
    std::string text = controls_.text_of(kDefinedAfter);
    if (text.empty()) return true;
    if (!append(" ")) return false;
    for (const std::string& line : definition_lines(text))
      if (!append(quoted_definition(line, shell_mode_))) return false;
    return true;
  }

  // Every line gets its own -D, so that each definition is made before the
  // makefiles are read (make takes only the one word after -D).
  bool defined_before() {
    std::string text = controls_.text_of(kDefinedBefore);
    if (text.empty()) return true;
    // Only the first -D needs a blank in front, since quoted_definition ends with one: the lines
    // A=1 and B=2 give " -D 'A=1' -D 'B=2' ".
    std::string lead = " -D ";
    for (const std::string& line : definition_lines(text)) {
      if (!append(lead + quoted_definition(line, shell_mode_))) return false;
      lead = "-D ";
    }
    return true;
  }

  bool makefile() {
    bool other = controls_.is_checked(kOtherMakefile);
    remember("-f", other ? 1 : 0);
    if (!other) return true;
    std::string names = controls_.text_of(kMakefileNames);
    if (blank(names)) return stop(BuildResult::stopped, kNeedMakefile);
    return append("-f " + names + " ");
  }

  bool targets() {
    std::string text = controls_.text_of(kTargets);
    // Having no targets is valid: nothing is appended and the result stays ready.
    return text.empty() || append(text + " ");
  }

  const ControlState& controls_;
  bool shell_mode_;
  CommandBuffer buffer_;
  MakeCommand out_;
};

}  // namespace

MakeCommand build_make_command(const ControlState& controls, bool shell_mode) {
  return Builder(controls, shell_mode).run();
}

}  // namespace cmdpanel
