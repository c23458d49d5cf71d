#include "make/temp_files.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/file_system.h"
#include "runtime/temp_file.h"

namespace mk {

namespace {

int create_exclusive(const std::string& name) {
  return rt::open_file(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
}

}  // namespace

std::optional<TempFile> TempFiles::create(const std::string& suffix) {
  // Bounded so that a directory full of stale names cannot hang the run.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto created = rt::temp_namer().create_temp_file(nullptr, "mk");
    if (!created) return std::nullopt;
    if (suffix.empty()) {
      names_.insert(names_.begin(), created->name);
      return TempFile{created->name, created->fd};
    }
    // The suffixed name must be created exclusively as well. Every name of
    // the run cut at its last "." is the same, so a second group file falls
    // back to the whole unique name with the suffix after it.
    std::string whole = created->name;
    std::size_t dot = whole.rfind('.');
    std::size_t slash = whole.rfind('/');
    std::string cut = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                          ? whole
                          : whole.substr(0, dot);
    rt::close_fd(created->fd);
    rt::remove_file(whole);
    for (const std::string& candidate : {cut + suffix, whole + suffix}) {
      int fd = create_exclusive(candidate);
      if (fd >= 0) {
        names_.insert(names_.begin(), candidate);
        return TempFile{candidate, fd};
      }
      if (errno != EEXIST) return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string shell_word(std::string_view name) {
  auto literal = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:=@%^").find(c) != std::string_view::npos;
  };
  bool plain = !name.empty();
  for (char c : name) plain = plain && literal(c);
  if (plain) return std::string(name);
  std::string word = "'";
  for (char c : name) {
    if (c == '\'')
      word += "'\\''";
    else
      word.push_back(c);
  }
  word.push_back('\'');
  return word;
}

void TempFiles::remove_all(bool keep, const std::function<void(const std::string&)>& on_kept) {
  for (const std::string& name : names_) {
    if (keep) {
      on_kept(name);
    } else {
      rt::remove_file(name);
    }
  }
  names_.clear();
}

}  // namespace mk
