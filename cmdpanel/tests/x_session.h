#pragma once
// A private X server for one test (Xvfb on a display number it picks
// itself) and programs started in the background against it, all ended
// when the test ends.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cmdpanel {

// A program running in the background with its output in `log`.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                    const std::string& directory, const std::string& log);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit status once the program has ended within the time (-1 when a
  // signal ended it); nullopt while it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL when it does not end within a second.
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class XServer {
 public:
  explicit XServer(const std::string& log);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when the server did not come up.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The environment of this process.
std::map<std::string, std::string> own_environment();

// Polls `ready` every 50 ms until it holds or the time is up.
bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout);

}  // namespace cmdpanel
