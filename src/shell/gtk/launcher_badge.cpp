#include "shell/gtk/launcher_badge.h"

#include <string>
#include <string_view>
#include <variant>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
constexpr std::string_view kDesktopSuffix = ".desktop";

// An object path made from the desktop file id: docks do not look at the
// path, but a path of our own keeps the signal apart from other senders'.
std::string object_path_for(std::string_view desktop_file_id) {
  if (desktop_file_id.ends_with(kDesktopSuffix)) desktop_file_id.remove_suffix(kDesktopSuffix.size());
  std::string path;
  for (char c : desktop_file_id) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == '.' || c == '-')
      path += c == '.' ? '/' : '_';
    else
      path += plain ? c : '_';
  }
  // Empty elements ("a..b", a leading dot) are not allowed in object paths.
  std::string clean = "/";
  for (char c : path) {
    if (c == '/' && clean.back() == '/') continue;
    clean += c;
  }
  if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean == "/" ? "/launcher" : clean + "/launcher";
}

}  // namespace

LauncherEntryUpdate launcher_entry_for(const Badge& badge) {
  if (const auto* shown = std::get_if<BadgeCount>(&badge)) return {shown->count, false};
  if (std::holds_alternative<BadgeMark>(badge)) return {std::nullopt, true};
  return {};
}

LauncherBadge::LauncherBadge(GDBusConnection* session_bus, std::string desktop_file_id)
    : bus_(GObjectPtr<GDBusConnection>::ref(session_bus)),
      app_uri_("application://" + desktop_file_id),
      object_path_(object_path_for(desktop_file_id)) {}

Status LauncherBadge::set(const Badge& badge) {
  if (auto status = emit(launcher_entry_for(badge)); !status) return status;
  current_ = badge;
  return {};
}

Status LauncherBadge::emit(const LauncherEntryUpdate& update) {
  if (!bus_) return make_error("no D-Bus session bus: the launcher badge cannot be shown");

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (update.count) g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(*update.count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(update.count.has_value()));
  g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(update.urgent));

  GErrorPtr error;
  if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), kInterface, "Update",
                                     g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), error.out())) {
    return make_error(error.message());
  }
  // GDBus's worker thread writes the queued signal at once; waiting for that
  // here would cost every badge call a round trip to the worker. The
  // destructor flushes instead, so a process that quits right after setting
  // the badge does not lose the last signal.
  return {};
}

LauncherBadge::~LauncherBadge() {
  if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

}  // namespace zelvo::shell::gtk
