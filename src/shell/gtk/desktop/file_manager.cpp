#include "shell/gtk/desktop/file_manager.h"

#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/desktop/user_launch.h"
#include "shell/gtk/glib/file_uri.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
constexpr const char* kFolderType = "inode/directory";

}  // namespace

struct FileManager::Shared {
  GObjectPtr<GDBusConnection> bus;
  UrlOpener* opener = nullptr;                  // null once the FileManager is gone
  NotificationService* notifications = nullptr;  // likewise
};

namespace {

struct PendingShow {
  std::shared_ptr<FileManager::Shared> shared;
  std::filesystem::path folder;
};

void say_not_shown(const FileManager::Shared& shared, const std::filesystem::path& folder) {
  if (!shared.notifications) return;
  shared.notifications->show(Notification{kFolderNotShownTitle, folder_not_shown_body(folder), {}},
                             [](const Status&) {});
}

void open_folder(const std::shared_ptr<FileManager::Shared>& shared, const std::filesystem::path& folder) {
  if (!shared->opener) return;
  const std::string uri = file_uri(folder);
  if (uri.empty()) return say_not_shown(*shared, folder);
  // The opener starts the folder's handler with the user's launch context.
  shared->opener->open(uri, "", [weak = std::weak_ptr(shared), folder](const Status& opened) {
    auto alive = weak.lock();
    if (!opened && alive) say_not_shown(*alive, folder);
  });
}

void on_show_items_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (reply) return;
  // No file manager offers the interface (ServiceUnknown), or it failed, did
  // not answer in time, left mid-call or answered something ShowItems does
  // not answer.
  open_folder(pending->shared, pending->folder);
}

// The program that the startup id announces: the desktop's folder handler,
// or, without one, a description of whichever file manager answers.
GObjectPtr<GAppInfo> folder_handler() {
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(kFolderType, FALSE));
  if (!handler)
    handler = GObjectPtr<GAppInfo>(g_app_info_create_from_commandline(
        "xdg-open", "Gerenciador de arquivos", G_APP_INFO_CREATE_SUPPORTS_STARTUP_NOTIFICATION, nullptr));
  return handler;
}

}  // namespace

std::string folder_not_shown_body(const std::filesystem::path& folder) {
  return "Nenhum gerenciador de arquivos abriu a pasta “" + folder.filename().string() + "”.";
}

FileManager::FileManager(GDBusConnection* session_bus, UrlOpener& opener, NotificationService& notifications)
    : shared_(std::make_shared<Shared>(
          Shared{GObjectPtr<GDBusConnection>::ref(session_bus), &opener, &notifications})) {}

FileManager::~FileManager() {
  shared_->opener = nullptr;
  shared_->notifications = nullptr;
}

void FileManager::show_item(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  const std::string uri = file_uri(file);
  if (!shared_->bus || uri.empty()) {
    open_folder(shared_, folder);
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  // The token of the click that asked for it, which lets a running file
  // manager come forward.
  const std::string startup_id = user_activation_token(folder_handler().get());
  GVariant* parameters = g_variant_new("(ass)", &uris, startup_id.c_str());
  g_dbus_connection_call(shared_->bus.get(), kBusName, kObjectPath, kInterface, "ShowItems", parameters, G_VARIANT_TYPE_UNIT,
                         G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kReplyTimeout.count()), nullptr,
                         on_show_items_reply, new PendingShow{shared_, folder});
}

}  // namespace zelvo::shell::gtk
