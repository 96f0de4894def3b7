#include "shell/gtk/launcher_badge.h"

#include <algorithm>
#include <charconv>
#include <utility>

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

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

LauncherEntryUpdate launcher_entry_for_label(const std::optional<std::string>& label) {
  if (!label || label->empty()) return {};
  if (all_digits(*label)) {
    int64_t count = 0;
    auto [end, error] = std::from_chars(label->data(), label->data() + label->size(), count);
    if (error == std::errc() && end == label->data() + label->size()) return {count, false};
  }
  return {std::nullopt, true};
}

LauncherBadge::LauncherBadge(GDBusConnection* session_bus, std::string desktop_file_id)
    : bus_(GObjectPtr<GDBusConnection>::ref(session_bus)),
      app_uri_("application://" + desktop_file_id),
      object_path_(object_path_for(desktop_file_id)) {}

Status LauncherBadge::set_count(std::optional<int64_t> count) {
  if (auto status = emit({count, false}); !status) return status;
  text_ = count ? std::optional<std::string>(std::to_string(*count)) : std::nullopt;
  return {};
}

Status LauncherBadge::set_label(std::optional<std::string> label) {
  if (auto status = emit(launcher_entry_for_label(label)); !status) return status;
  text_ = label && !label->empty() ? std::move(label) : std::nullopt;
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
