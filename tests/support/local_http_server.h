#pragma once

// A small HTTP server on 127.0.0.1 with a port of its own, serving fixed
// HTML pages by path from the test's main context. Pages can then be reached
// under two origins at once: http://127.0.0.1:<port> and http://localhost:<port>.

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::testing {

class LocalHttpServer {
 public:
  // Starts listening; pages maps a path ("/panel/") to its HTML.
  static Result<std::unique_ptr<LocalHttpServer>> start(std::map<std::string, std::string> pages);

  uint16_t port() const { return port_; }

 private:
  explicit LocalHttpServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {}
  static void serve(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                    gpointer self);

  std::map<std::string, std::string> pages_;
  shell::gtk::GObjectPtr<SoupServer> server_;
  uint16_t port_ = 0;
};

}  // namespace zelvo::testing
