/*
 * Answers HTTP requests from a fixed map of pages through libsoup. start() registers serve(),
 * begins listening and reads the port back; requests then reach serve() with the object as user
 * data.
 */
#include "local_http_server.h"

#include <memory>
#include <utility>

namespace zelvo::testing {

using shell::gtk::GErrorPtr;
using shell::gtk::GObjectPtr;

Result<std::unique_ptr<LocalHttpServer>> LocalHttpServer::start(std::map<std::string, std::string> pages) {
  std::unique_ptr<LocalHttpServer> server(new LocalHttpServer(std::move(pages)));
  server->server_ = GObjectPtr<SoupServer>(soup_server_new(nullptr, nullptr));
  // The null path makes serve() the handler for all paths. The raw pointer stays valid when the
  // unique_ptr is returned, since the object itself does not move.
  soup_server_add_handler(server->server_.get(), nullptr, &LocalHttpServer::serve, server.get(), nullptr);

  GErrorPtr error;
  // Port 0 lets the system pick a free port, which is why it is read back below.
  if (!soup_server_listen_local(server->server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out())) {
    return make_error("cannot listen on 127.0.0.1: " + error.message());
  }
  GSList* uris = soup_server_get_uris(server->server_.get());
  if (uris != nullptr) {
    server->port_ = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  if (server->port_ == 0) {
    return make_error("the server reports no port");
  }
  return server;
}

void LocalHttpServer::serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                            gpointer self) {
  const auto& pages = static_cast<LocalHttpServer*>(self)->pages_;
  const auto page = pages.find(path);
  if (page == pages.end()) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // libsoup copies the body, so the response does not depend on pages_.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page->second.data(),
                                   page->second.size());
}

}  // namespace zelvo::testing
