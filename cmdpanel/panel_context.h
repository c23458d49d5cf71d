#pragma once
// What a cmdpanel session works with: where its own files are, which
// settings file it uses, and how it starts programs and opens documents.
// Tests build their own, with recording starters and their own folders.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QUrl;

namespace cmdpanel {

// Starts a program in the background, not waiting for it, with PATH set to
// `path`; false when it could not be started.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv, const std::string& path)>;
using DocumentOpener = std::function<bool(const QUrl& url)>;

struct PanelContext {
  std::filesystem::path program_dir;  // the PIF files, the pager and the help files
  std::filesystem::path ini_path;     // cmdpanel.ini
  ProgramStarter start_program;
  DocumentOpener open_document;
};

// The context of the installed program: its own directory, the user's
// cmdpanel.ini, detached processes and the desktop's viewer.
PanelContext installed_context();

bool start_detached(const std::vector<std::string>& argv, const std::string& path);

}  // namespace cmdpanel
