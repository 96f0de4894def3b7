#include "shell/gtk/app/launch_forwarding.h"

#include "shell/desktop/launch_arguments.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kApplicationInterface = "org.freedesktop.Application";
constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";
constexpr const char* kActivationTokenVariable = "XDG_ACTIVATION_TOKEN";

// How long a later launch waits for the running copy's answer. The answer
// comes once its handler has run, normally within milliseconds; a copy that
// takes longer has the request all the same and acts on it when it can.
constexpr int kAnswerTimeoutMs = 5000;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// GTK passes a token on only when it is non-empty UTF-8.
std::optional<std::string> usable_token(const std::optional<std::string>& token) {
  if (!token || token->empty() || !g_utf8_validate(token->data(), static_cast<gssize>(token->size()), nullptr))
    return std::nullopt;
  return token;
}

GVariant* platform_data(const LaunchRequest& request) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "cwd", g_variant_new_bytestring(request.cwd.c_str()));
  if (request.desktop_startup_id)
    g_variant_builder_add(&builder, "{sv}", "desktop-startup-id",
                          g_variant_new_string(request.desktop_startup_id->c_str()));
  if (request.activation_token)
    g_variant_builder_add(&builder, "{sv}", "activation-token",
                          g_variant_new_string(request.activation_token->c_str()));
  return g_variant_builder_end(&builder);
}

GVariant* call_parameters(const LaunchRequest& request) {
  if (request.method == LaunchRequest::Method::Activate) return g_variant_new("(@a{sv})", platform_data(request));
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& uri : request.uris) g_variant_builder_add(&uris, "s", uri.c_str());
  return g_variant_new("(as@a{sv})", &uris, platform_data(request));
}

// Errors that say nobody took the call: no owner of the name, an owner that
// does not speak the interface or answers what the interface never answers,
// an owner that left without answering, or a bus that refused or dropped the
// call. The other failures (a copy that did not answer in time) mean that a
// running copy has the request and acts on it when it can.
bool nobody_took_it(const GErrorPtr& error) {
  // The reply is not the empty one that Activate and Open give.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT)) return true;
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
    case G_DBUS_ERROR_ACCESS_DENIED:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_REPLY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<LaunchRequest> make_launch_request(const std::vector<std::string>& arguments, const std::string& cwd,
                                                 const LaunchTokens& tokens) {
  LaunchRequest request;
  request.cwd = cwd;
  // One token serves both desktops: a launcher on either sets one of the two
  // variables, and GTK reads the key of the display it runs on.
  const auto startup_id = usable_token(tokens.desktop_startup_id);
  const auto activation = usable_token(tokens.activation_token);
  request.desktop_startup_id = startup_id ? startup_id : activation;
  request.activation_token = activation ? activation : startup_id;

  // The running copy gets what a first launch would take: the links, and
  // nothing of any other argument (options, words, file names).
  for (const auto& argument : arguments) {
    if (looks_like_uri(argument)) request.uris.push_back(argument);
  }
  request.method = request.uris.empty() ? LaunchRequest::Method::Activate : LaunchRequest::Method::Open;
  return request;
}

std::string application_object_path(std::string_view application_id) {
  std::string path = "/";
  for (char c : application_id) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

LaunchOutcome forward_to_running_copy(std::string_view application_id, int argc, char** argv) {
  const std::string id(application_id);
  if (!g_application_id_is_valid(id.c_str())) return LaunchOutcome::StartHere;

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  GCharPtr cwd(g_get_current_dir());
  auto request = make_launch_request(arguments, cwd.str(),
                                     {.desktop_startup_id = environment(kStartupIdVariable),
                                      .activation_token = environment(kActivationTokenVariable)});
  if (!request) return LaunchOutcome::StartHere;

  // The same shared connection that GApplication takes later, so a normal
  // start does not connect twice.
  GErrorPtr error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return LaunchOutcome::StartHere;

  const char* method = request->method == LaunchRequest::Method::Activate ? "Activate" : "Open";
  // No auto-start: without a running copy the bus answers at once, and this
  // process becomes the running copy itself.
  VariantPtr reply(g_dbus_connection_call_sync(bus.get(), id.c_str(), application_object_path(id).c_str(),
                                               kApplicationInterface, method, call_parameters(*request), G_VARIANT_TYPE_UNIT,
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerTimeoutMs, nullptr,
                                               error.out()));
  if (reply) return LaunchOutcome::Forwarded;
  return nobody_took_it(error) ? LaunchOutcome::StartHere : LaunchOutcome::Forwarded;
}

void adopt_launch_token() {
  const auto activation = usable_token(environment(kActivationTokenVariable));
  if (activation && !usable_token(environment(kStartupIdVariable)))
    g_setenv(kStartupIdVariable, activation->c_str(), TRUE);
  g_unsetenv(kActivationTokenVariable);
}

}  // namespace zelvo::shell::gtk
