#include "command_line.h"

#include "comparison.h"
#include "runtime/option_scanner.h"
#include "runtime/program_name.h"

namespace chgscan {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void add_digit(std::int64_t& number, int digit) {
  int value = digit - '0';
  number = number > (kMaxContext - value) / 10 ? kMaxContext : number * 10 + value;
}

// The leading decimal digits of a word.
std::int64_t leading_number(const char* word) {
  std::int64_t number = 0;
  for (; is_digit(*word); ++word) add_digit(number, *word);
  return number;
}

std::string message(const std::string& text) { return rt::program_name() + ": " + text + "\n"; }

}  // namespace

std::variant<Options, UsageError> parse_command_line(int argc, char* const* argv) {
  Options options;
  rt::OptionScanner scanner;
  scanner.option_messages = false;
  // Digits are scanned as letters so that "-c12n" yields c, 1, 2, n one by one;
  // they are accepted only right after a c in the same word.
  const char* letters = "ncC0123456789";
  bool in_c_number = false;   // the letters just scanned are "c" and its digits
  bool c_has_digits = false;
  int words_taken = 0;        // arguments taken by C in the current word

  for (;;) {
    int word = scanner.option_index;
    int letter = scanner.scan_option(argc, argv, letters);
    if (letter == rt::OptionScanner::kEnd) break;
    bool word_goes_on = scanner.option_index == word;

    if (letter == '?') return UsageError{message(std::string("option -") + static_cast<char>(scanner.option_letter) + " unknown")};
    if (letter == 'n') {
      options.edit_script = true;
      in_c_number = false;
    } else if (letter == 'c') {
      options.context = kDefaultContext;
      in_c_number = true;
      c_has_digits = false;
    } else if (letter == 'C') {
      // The number is the next argument not yet taken; scanning goes on with
      // the rest of this word.
      int number_word = word + 1 + words_taken;
      if (number_word >= argc || !is_digit(argv[number_word][0]))
        return UsageError{message("missing number after -C")};
      options.context = leading_number(argv[number_word]);
      ++words_taken;
      in_c_number = false;
    } else if (is_digit(letter) && in_c_number) {
      if (!c_has_digits) options.context = 0;
      c_has_digits = true;
      add_digit(options.context, letter);
    } else {
      return UsageError{message(std::string("option -") + static_cast<char>(letter) + " unknown")};
    }

    if (!word_goes_on) {
      scanner.option_index += words_taken;
      words_taken = 0;
      in_c_number = false;
    }
  }

  if (argc - scanner.option_index != 2) return UsageError{message("wrong number of arguments")};
  options.first = argv[scanner.option_index];
  options.second = argv[scanner.option_index + 1];
  return options;
}

}  // namespace chgscan
