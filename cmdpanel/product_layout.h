#pragma once
// Where cmdpanel finds its own things in the product root it was installed
// in, and the environment of the windows it opens.
#include <filesystem>
#include <map>
#include <string>

namespace cmdpanel {

// The folder put in front of a window's PATH: the pager "more" and the
// programs the dialog names without a directory ("makeq"), and nothing
// else, so that no other program of the product hides a system one.
inline constexpr const char* kCommandFolder = "lib/cmdpanel/bin";

inline constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// The root above the program's own bin/.
std::filesystem::path product_root_of(const std::filesystem::path& program_dir);

// What a window's environment gets over cmdpanel's own: PATH with the
// command folder first, and ROOTDIR, which the scripts' "$ROOTDIR/bin/make"
// needs: the one given, or, when it is unset or empty, the product root.
// `path` and `rootdir` are the values of cmdpanel's environment or null.
std::map<std::string, std::string> window_environment(const std::filesystem::path& product_root, const char* path,
                                                      const char* rootdir);

}  // namespace cmdpanel
