#pragma once
// A fresh directory for one test, removed with everything in it afterwards.
#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class ScratchDir {
 public:
  // `tag` becomes part of the directory's name, to tell leftovers apart.
  explicit ScratchDir(const std::string& tag = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes a file below the directory (making its folders) and returns its
  // full name; `perms`, when given, become its permission bits.
  std::string write(const std::string& name, const std::string& bytes,
                    std::optional<std::filesystem::perms> perms = std::nullopt) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
