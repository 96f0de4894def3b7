#include "shell/gtk/desktop/launcher_badge.h"

#include <string>
#include <string_view>

#include "shell/desktop/launcher_entry.h"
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

// The properties as a floating a{sv}.
GVariant* properties_variant(const LauncherEntryProperties& properties) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (properties.count) g_variant_builder_add(&builder, "{sv}", "count", g_variant_new_int64(*properties.count));
  g_variant_builder_add(&builder, "{sv}", "count-visible", g_variant_new_boolean(properties.count_visible));
  g_variant_builder_add(&builder, "{sv}", "urgent", g_variant_new_boolean(properties.urgent));
  return g_variant_builder_end(&builder);
}

}  // namespace

LauncherBadge::LauncherBadge(GDBusConnection* session_bus, std::string desktop_file_id)
    : bus_(GObjectPtr<GDBusConnection>::ref(session_bus)),
      app_uri_(launcher_entry_app_uri(desktop_file_id)),
      object_path_(launcher_entry_object_path(desktop_file_id)) {
  if (!bus_) return;
  static const GDBusInterfaceVTable vtable = {&LauncherBadge::on_method_call, nullptr, nullptr, {}};
  // Another entry at the same path (a second badge in one process) keeps
  // the path; this one then only signals.
  if (GDBusInterfaceInfo* interface = entry_interface()) {
    registration_ = BusObjectRegistration(
        bus_.get(), g_dbus_connection_register_object(bus_.get(), object_path_.c_str(), interface, &vtable, this,
                                                      nullptr, nullptr));
  }
  for (const char* name : kLauncherDockNames) {
    // A failure here has nobody to report to; the next change tries again.
    dock_watches_.emplace_back(bus_.get(), name, [this](const std::string&) { (void)resend(); }, nullptr);
  }
}

LauncherBadge::~LauncherBadge() {
  dock_watches_.clear();
  registration_.reset();
  if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

void LauncherBadge::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* badge = static_cast<LauncherBadge*>(self);
  if (std::string_view(method) != "Query") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
    return;
  }
  GVariant* properties = properties_variant(launcher_entry_properties(badge->current_));
  g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&properties, 1));
}

Status LauncherBadge::resend() { return emit(current_); }

Status LauncherBadge::set(const Badge& badge) {
  if (auto status = emit(badge); !status) return status;
  current_ = badge;
  return {};
}

Status LauncherBadge::emit(const Badge& badge) {
  if (!bus_) return make_error("no D-Bus session bus: the launcher badge cannot be shown");

  StageTimer timer(CommandStage::Emission);
  GErrorPtr error;
  if (!g_dbus_connection_emit_signal(
          bus_.get(), nullptr, object_path_.c_str(), kInterface, "Update",
          g_variant_new("(s@a{sv})", app_uri_.c_str(), properties_variant(launcher_entry_properties(badge))),
          error.out())) {
    return make_error(error.message());
  }
  // GDBus's worker thread writes the queued signal at once; waiting for that
  // here would cost every badge call a round trip to the worker. The
  // destructor flushes instead.
  return {};
}

}  // namespace zelvo::shell::gtk
