#pragma once
// One section of cmdpanel.ini, read and written the way the private profile
// services of the original platform did it: integers as decimal text, a
// missing key giving the caller's default.
#include <string>
#include <string_view>

#include "cmdpanel/ini_file.h"

namespace cmdpanel {

class ProfileSection {
 public:
  ProfileSection(IniFile& file, std::string section) : file_(file), section_(std::move(section)) {}

  // Missing key: `fallback`. A value that does not begin with a number reads
  // as 0; one beyond the range of int is clamped.
  int get_integer(std::string_view key, int fallback) const;
  std::string get_text(std::string_view key, std::string_view fallback = "") const;
  void put_integer(std::string_view key, int value);
  void put_text(std::string_view key, std::string_view text);

  IniFile& file() { return file_; }

 private:
  IniFile& file_;
  std::string section_;
};

}  // namespace cmdpanel
