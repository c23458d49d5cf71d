#pragma once
// The make dialog's build step as a pure function: from the state of the
// dialog's controls to the program to run, its argument text, and the
// choices to remember.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cmdpanel {

// Control ids of the make dialog.
namespace make_id {
constexpr int kTargets = 33, kDefaultMakefile = 34, kOtherMakefile = 35, kDefinedBefore = 36,
              kDefinedAfter = 37, kChangeDirectory = 38, kIgnoreRules = 39, kUnconditional = 40,
              kExecute = 41, kTouch = 42, kDisplayOnly = 43, kTerminate = 44, kContinueIndependent = 45,
              kIgnoreErrors = 46, kEnvBefore = 47, kEnvAfter = 48, kEnvNone = 49, kExport = 50, kSmall = 51,
              kLarge = 52, kExtended = 53, kBuiltinOnly = 54, kProcessed = 55, kVerbose = 56, kSilent = 57,
              kMakefileNames = 2083, kDirectory = 2086, kDirectoryLabel = 1062;
}  // namespace make_id

// What the dialog's controls hold: the check boxes that are set and the radio
// buttons that are chosen, by id, and the texts of the edit fields.
struct ControlState {
  std::set<int> checked;
  std::map<int, std::string> text;

  bool is_checked(int id) const { return checked.count(id) != 0; }
  std::string text_of(int id) const;
};

// A check box that stands for one option letter.
struct CheckOption {
  int id;
  char letter;
};
// A group of three radio buttons, remembered as the index of the chosen one;
// letters[i] is the option of button first_id + i, or '\0' for none.
struct RadioGroup {
  const char* key;
  int first_id;
  char letters[3];
};

// The remembered key of a check box: "-" and its letter, or "-Big" and the
// letter when it is upper case.
std::string option_key(char letter);

extern const RadioGroup kModelGroup, kEnvironmentGroup, kErrorGroup, kUpdateGroup;
extern const CheckOption kDisplayChecks[4];  // 54 to 57
extern const CheckOption kExportCheck;       // 50
extern const CheckOption kRuleChecks[2];     // 39, 40

enum class BuildResult { too_long = -1, stopped = 0, ready = 1 };

struct MakeCommand {
  BuildResult result = BuildResult::ready;
  std::string program;
  std::string arguments;
  std::string message;  // shown when the build stopped
  // Each control's remembered key and state, in the order the build
  // processed them.
  std::vector<std::pair<std::string, int>> remembered;
};

MakeCommand build_make_command(const ControlState& controls, bool shell_mode);

// The messages of the build step.
inline constexpr const char* kNeedDirectory = "Must specify directory with '-c' option";
inline constexpr const char* kNeedMakefile = "Must specify filename with '-f' option";

}  // namespace cmdpanel
