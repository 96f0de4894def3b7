/*
 * Starts and reaps the peer processes, and gives tests ways to wait for them that keep the default
 * main context running. A positive pid_ means a child not yet reaped; stop() and wait() both reset
 * it to -1, so a PID the system may have reused is never signalled.
 */
#include "peer_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "shell/gtk/glib/handle.h"

extern char** environ;

namespace zelvo::testing {

PeerProcess::PeerProcess(std::vector<std::string> argv) {
  std::vector<char*> arguments;
  for (auto& argument : argv) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  pid_t pid = -1;
  // The child inherits the current environment, including earlier setenv() changes. If the spawn
  // fails, pid_ stays -1 and stop() does nothing.
  if (::posix_spawn(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0) pid_ = pid;
}

void PeerProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Allows 200 polls of 10 ms, about 2 seconds, before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int PeerProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t ended = ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal has no exit status and also gives -1.
  return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path support_dir() { return ZELVO_TEST_SUPPORT_DIR; }

std::vector<std::string> python_peer(const std::string& script, std::vector<std::string> arguments) {
  // The interpreter needs its full path, because posix_spawn does not search PATH.
  std::vector<std::string> argv = {"/usr/bin/python3", (support_dir() / script).string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Asks once more at the deadline, so a condition met during the last iteration still counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    // Sleeps only when no event was ready, which avoids both a busy loop and a delay between
    // pending events.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool wait_for_bus_name(GDBusConnection* bus, const std::string& name, bool owned,
                       std::chrono::milliseconds limit) {
  return spin_until(
      [&] {
        shell::gtk::VariantPtr reply(g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
        // A failed query proves neither state, so it is retried until the limit.
        if (!reply) return false;
        gboolean has_owner = FALSE;
        g_variant_get(reply.get(), "(b)", &has_owner);
        return bool(has_owner) == owned;
      },
      limit);
}

std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions drops a line the peer has only half written; a later read gets it
    // whole.
    auto value = nlohmann::json::parse(line, nullptr, false);
    if (!value.is_discarded()) lines.push_back(std::move(value));
  }
  return lines;
}

GDBusConnection* session_bus() {
  // Connects once per process; a failed attempt is kept as null too.
  static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus;
}

}  // namespace zelvo::testing
