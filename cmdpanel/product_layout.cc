/*
 * Works out the product root and a window's variables from path text alone, without touching the
 * disk.
 */
#include "cmdpanel/product_layout.h"

namespace cmdpanel {

std::filesystem::path product_root_of(const std::filesystem::path& program_dir) {
  std::filesystem::path dir = program_dir.lexically_normal();
  // A trailing slash leaves an empty last part: "root/bin/" becomes "root/bin" here, so the return
  // gives "root".
  if (!dir.has_filename()) dir = dir.parent_path();  // "root/bin/"
  return dir.parent_path();
}

std::map<std::string, std::string> window_environment(const std::filesystem::path& product_root, const char* path,
                                                      const char* rootdir) {
  std::string host_path = path ? path : kDefaultPath;
  return {
      {"PATH", (product_root / kCommandFolder).string() + ":" + host_path},
      {"ROOTDIR", rootdir && *rootdir ? std::string(rootdir) : product_root.string()},
  };
}

}  // namespace cmdpanel
