#include "shell/gtk/desktop/file_manager.h"

#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/glib/file_uri.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

}  // namespace

struct FileManager::Shared {
  GObjectPtr<GDBusConnection> bus;
  UrlOpener* opener = nullptr;  // null once the FileManager is gone
};

namespace {

struct PendingShow {
  std::shared_ptr<FileManager::Shared> shared;
  std::filesystem::path folder;
};

void open_folder(const FileManager::Shared& shared, const std::filesystem::path& folder) {
  if (!shared.opener) return;
  const std::string uri = file_uri(folder);
  // Nothing else is left to try; the user sees that nothing opened.
  if (!uri.empty()) shared.opener->open(uri, "", nullptr);
}

void on_show_items_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (reply) return;
  // No file manager offers the interface (ServiceUnknown), or it failed, did
  // not answer in time, left mid-call or answered something ShowItems does
  // not answer.
  open_folder(*pending->shared, pending->folder);
}

}  // namespace

FileManager::FileManager(GDBusConnection* session_bus, UrlOpener& opener)
    : shared_(std::make_shared<Shared>(Shared{GObjectPtr<GDBusConnection>::ref(session_bus), &opener})) {}

FileManager::~FileManager() { shared_->opener = nullptr; }

void FileManager::show_item(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  const std::string uri = file_uri(file);
  if (!shared_->bus || uri.empty()) {
    open_folder(*shared_, folder);
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  // The startup id is empty: the call does not come from a launcher with a
  // startup notification of its own.
  GVariant* parameters = g_variant_new("(ass)", &uris, "");
  g_dbus_connection_call(shared_->bus.get(), kBusName, kObjectPath, kInterface, "ShowItems", parameters, G_VARIANT_TYPE_UNIT,
                         G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kReplyTimeout.count()), nullptr,
                         on_show_items_reply, new PendingShow{shared_, folder});
}

}  // namespace zelvo::shell::gtk
