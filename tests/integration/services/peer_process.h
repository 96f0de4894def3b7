#pragma once

// Child processes that stand in for desktop peers during a test, and the
// waiting that tests with asynchronous peers need.

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch_folder.h"

namespace zelvo::testing {

using namespace std::chrono_literals;

// A child process started from an argument list and stopped by its PID
// (SIGTERM, then SIGKILL if it lingers) when the object goes away.
class PeerProcess {
 public:
  explicit PeerProcess(std::vector<std::string> argv);
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void stop();
  // Waits for a process that ends by itself; answers its exit status, or -1.
  int wait();

 private:
  pid_t pid_ = -1;
};

// A fake peer from tests/support, run by Debian's Python (which has gi).
std::vector<std::string> python_peer(const std::string& script, std::vector<std::string> arguments);

std::filesystem::path support_dir();

// Spins the default main context until `done` answers true or the time is
// up; answers `done()` at the end. The loop keeps running meanwhile, as it
// would in the application.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s);

// Waits until `name` has an owner on the bus (or no owner, when `owned` is
// false).
bool wait_for_bus_name(GDBusConnection* bus, const std::string& name, bool owned = true,
                       std::chrono::milliseconds limit = 5s);

// The JSON lines that a fake peer has logged so far.
std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& file);

// The session bus of the test process, or null when there is none.
GDBusConnection* session_bus();

}  // namespace zelvo::testing
