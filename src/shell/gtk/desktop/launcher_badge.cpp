#include "shell/gtk/desktop/launcher_badge.h"

#include <string>
#include <string_view>
#include <variant>

#include "shell/invoke/command_timing.h"

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

// The entry's object as the protocol's client library exports it: Query
// answers the entry's properties; Update is the signal the docks listen to.
constexpr const char* kIntrospection = R"(<node>
  <interface name="com.canonical.Unity.LauncherEntry">
    <method name="Query"><arg type="a{sv}" direction="out"/></method>
    <signal name="Update"><arg type="s"/><arg type="a{sv}"/></signal>
  </interface>
</node>)";

GDBusInterfaceInfo* entry_interface() {
  // Parsed once and kept for the process, like GDBus's own interface data.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

GVariant* properties_for(const LauncherEntryUpdate& update) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (update.count) g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(*update.count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(update.count.has_value()));
  g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(update.urgent));
  return g_variant_builder_end(&properties);
}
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
      object_path_(object_path_for(desktop_file_id)) {
  if (!bus_) return;
  static const GDBusInterfaceVTable vtable = {&LauncherBadge::on_method_call, nullptr, nullptr, {}};
  // Another entry at the same path (a second badge in one process) keeps
  // the path; this one then only signals.
  if (GDBusInterfaceInfo* interface = entry_interface()) {
    registration_ = g_dbus_connection_register_object(bus_.get(), object_path_.c_str(), interface, &vtable, this,
                                                      nullptr, nullptr);
  }
  for (const char* name : kLauncherDockNames) {
    dock_watches_.push_back(g_bus_watch_name_on_connection(bus_.get(), name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                           &LauncherBadge::on_dock_appeared, nullptr, this, nullptr));
  }
}

void LauncherBadge::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* badge = static_cast<LauncherBadge*>(self);
  if (std::string_view(method) != "Query") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
    return;
  }
  GVariant* properties = properties_for(launcher_entry_for(badge->current_));
  g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&properties, 1));
}

void LauncherBadge::on_dock_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  // A failure here has nobody to report to; the next change tries again.
  (void)static_cast<LauncherBadge*>(self)->resend();
}

Status LauncherBadge::resend() { return emit(launcher_entry_for(current_)); }

Status LauncherBadge::set(const Badge& badge) {
  if (auto status = emit(launcher_entry_for(badge)); !status) return status;
  current_ = badge;
  return {};
}

Status LauncherBadge::emit(const LauncherEntryUpdate& update) {
  if (!bus_) return make_error("no D-Bus session bus: the launcher badge cannot be shown");

  StageTimer timer(CommandStage::Emission);
  GErrorPtr error;
  if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), kInterface, "Update",
                                     g_variant_new("(s@a{sv})", app_uri_.c_str(), properties_for(update)),
                                     error.out())) {
    return make_error(error.message());
  }
  // GDBus's worker thread writes the queued signal at once; waiting for that
  // here would cost every badge call a round trip to the worker. The
  // destructor flushes instead, so a process that quits right after setting
  // the badge does not lose the last signal.
  return {};
}

LauncherBadge::~LauncherBadge() {
  for (guint watch : dock_watches_) g_bus_unwatch_name(watch);
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
  if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

}  // namespace zelvo::shell::gtk
