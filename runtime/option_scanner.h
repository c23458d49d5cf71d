#pragma once

namespace rt {

// The option scanner. Letters followed by ":" take an argument (attached or
// the next word), by ";" an optional attached one; a letters string that
// begins with ":" switches messages off and reports a missing argument as ':'.
struct OptionScanner {
  static constexpr int kEnd = -1;

  int option_index = 1;                   // next argument to look at
  const char* option_argument = nullptr;  // argument of the option just scanned
  bool option_messages = true;            // print the scanner's own messages
  int option_letter = 0;                  // the letter just scanned

  // Next option letter, '?' or ':' on error, kEnd when the options end.
  int scan_option(int argc, char* const* argv, const char* letters);

 private:
  int position_ = 0;  // offset inside argv[option_index] of the next letter
};

}  // namespace rt
