#pragma once
// What a cmdpanel session works with: where its own files are, which
// settings file it uses, and how it starts programs and opens documents.
// Tests build their own, with recording starters and their own folders.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QUrl;

namespace cmdpanel {

// Variables the started program gets over cmdpanel's own environment.
using EnvironmentChanges = std::map<std::string, std::string>;

// Starts a program in the background, not waiting for it; gives an empty
// text when it started, else why it did not.
using ProgramStarter =
    std::function<std::string(const std::vector<std::string>& argv, const EnvironmentChanges& environment)>;
using DocumentOpener = std::function<bool(const QUrl& url)>;

struct PanelContext {
  std::filesystem::path program_dir;   // the PIF files and the help files
  std::filesystem::path product_root;  // the root it was installed in: the command folder, ROOTDIR when unset
  std::filesystem::path ini_path;      // cmdpanel.ini
  ProgramStarter start_program;
  DocumentOpener open_document;
};

// The context of the installed program: its own directory and the root
// above it, the user's cmdpanel.ini, detached processes and the desktop's
// viewer.
PanelContext installed_context();

std::string start_detached(const std::vector<std::string>& argv, const EnvironmentChanges& environment);

}  // namespace cmdpanel
