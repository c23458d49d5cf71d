// cmdpanel.ini: case-insensitive look-up, changes that keep the rest of the
// file, damaged files, and the integer and text reads of a section.
#include "cmdpanel/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cmdpanel/profile_section.h"
#include "testsupport/test_support.h"

namespace cmdpanel {
namespace {

using test_support::ScratchDir;

TEST(IniFile, FindsSectionsAndKeysWhateverTheirCase) {
  // The first line ends in CRLF and the second has blanks around '='; neither may become part of a
  // name or a value.
  IniFile ini = IniFile::parse("[CmdPanel]\r\nsaveoptions = 1\n[MAKE]\n-BigV=1\n-v=0\n");
  EXPECT_EQ(ini.get("cmdpanel", "SaveOptions"), "1");
  EXPECT_EQ(ini.get("make", "-bigv"), "1");
  // -v and -V would be one key, which is why -V is stored as -BigV.
  EXPECT_EQ(ini.get("make", "-V"), "0");
  EXPECT_EQ(ini.get("make", "-x"), std::nullopt);
}

TEST(IniFile, PutKeepsEveryOtherLineAndTheKeysSpelling) {
  IniFile ini = IniFile::parse("; mine\n[cmdpanel]\nSaveOptions=0\nnot a setting\n\n[other]\nx=1\n");
  ini.put("CMDPANEL", "saveoptions", "1");
  ini.put("cmdpanel", "TempNum", "4");
  ini.put("make", "-r", "1");
  EXPECT_TRUE(ini.dirty());
  // TempNum goes after the section's last non-blank line, ahead of the blank line before [other].
  // The missing section is appended at the end under the name given to put().
  EXPECT_EQ(ini.text(),
            "; mine\n[cmdpanel]\nSaveOptions=1\nnot a setting\nTempNum=4\n\n[other]\nx=1\n\n[make]\n-r=1\n");
}

TEST(IniFile, SaveWritesOnlyChangesAndMakesTheFolder) {
  ScratchDir dir("ini");
  std::string path = dir / "config/cmdpanel.ini";
  IniFile ini = IniFile::load(path);  // missing: empty
  EXPECT_EQ(ini.get("cmdpanel", "SaveOptions"), std::nullopt);
  ini.put("cmdpanel", "SaveOptions", "1");
  ASSERT_EQ(ini.save(), "");
  EXPECT_EQ(test_support::read_file(path), "[cmdpanel]\nSaveOptions=1\n");
  EXPECT_FALSE(ini.dirty());
  EXPECT_EQ(IniFile::load(path).get("CMDPANEL", "saveoptions"), "1");
}

// Permission bits do not stop root, so the places that cannot be written
// are made of the wrong kind of file.
TEST(IniFile, SaveFailsWithTheReasonAndKeepsTheOldFileAndTheChanges) {
  struct {
    const char* name;
    const char* blocker;  // made a file
    const char* ini;      // under the scratch folder
    const char* reason;
  } rows[] = {
      {"its folder is a file", "config", "config/cmdpanel.ini", "Not a directory"},
      {"it is a folder", nullptr, "cmdpanel.ini", "Is a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir("ini");
    if (row.blocker) dir.write(row.blocker, "a file\n");
    else std::filesystem::create_directories(std::filesystem::path(dir / row.ini) / "kept");
    IniFile ini = IniFile::load(dir / row.ini);
    ini.put("cmdpanel", "TempNum", "4");
    EXPECT_EQ(ini.save(), row.reason);
    EXPECT_TRUE(ini.dirty());
    // Nothing half-written is left beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      left.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    std::vector<std::string> expected{"cmdpanel.ini", "cmdpanel.ini/kept"};
    if (row.blocker) expected = {row.blocker};
    EXPECT_EQ(left, expected);
  }
}

TEST(IniFile, ConfigurationDirectory) {
  {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(default_ini_path(), "/cfg/cmdpanel.ini");
  }
  test_support::ScopedEnv home("HOME", "/home/u");
  // An empty or relative XDG_CONFIG_HOME counts as unset, and the path falls back to .config under
  // HOME.
  for (const char* ignored : {"", "relative/dir"}) {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", std::string(ignored));
    EXPECT_EQ(default_ini_path(), "/home/u/.config/cmdpanel.ini") << ignored;
  }
}

TEST(ProfileSection, IntegersReadAsTheProfileServiceReadsThem) {
  IniFile ini = IniFile::parse(
      "[s]\nplain=12\nneg=-1\nsigned=+7\ntrailing=3x\nword=yes\nempty=\nhuge=99999999999999\n\x01\xff garbage\n");
  ProfileSection s(ini, "S");
  struct {
    const char* key;
    int expected;
  } rows[] = {{"plain", 12}, {"neg", -1}, {"signed", 7}, {"trailing", 3}, {"word", 0},
              {"empty", 0},  {"huge", INT_MAX}, {"missing", 5}};
  // The fallback 5 differs from what the present keys should give, so the 0 of "word" and "empty"
  // proves that the key was found and its text read as a number.
  for (const auto& row : rows) EXPECT_EQ(s.get_integer(row.key, 5), row.expected) << row.key;
  s.put_integer("neg", -3);
  s.put_text("name", "x y");
  // Read back as text and in another case, which shows that put_integer stored plain decimal under
  // the existing key.
  EXPECT_EQ(s.get_text("NEG"), "-3");
  EXPECT_EQ(s.get_text("name"), "x y");
  EXPECT_EQ(s.get_text("missing", "d"), "d");
}

}  // namespace
}  // namespace cmdpanel
