// The bare engine's script-message round trip, to compare the application's
// command channel with. A window with one web view loads an empty page whose
// document-start script times sequential postMessage calls to a handler that
// answers null at once, with the same measuring code as the application's
// bench page; the figures arrive on a second handler and go to standard
// output as one JSON line.
//
// With "relay" the calls take the shortest way that keeps the handler out of
// the page's reach: the handler lives in an isolated script world, and each
// call crosses to it and back as one DOM event each way, with no framing.
// That is the least a bridge built like the application's can cost.
//
// Usage: bare_round_trip <measure.js> [calls] [warm-up calls] [relay]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

int exit_status = 1;

// The relay: the isolated world posts each call and answers with an event.
constexpr const char* kRelayWorld = "bench-relay";
constexpr const char* kRelay = R"(
  const handler = window.webkit.messageHandlers.bench;
  document.addEventListener('bench:request', () => {
    handler.postMessage('{"count":1}').then(() => document.dispatchEvent(new Event('bench:response')));
  });
)";
// The page's side: one call at a time, settled by the relay's event.
constexpr const char* kRelayCaller = R"(
  let settle = null;
  document.addEventListener('bench:response', () => settle(null));
  window.benchThroughRelay = () => new Promise((resolve) => {
    settle = resolve;
    document.dispatchEvent(new Event('bench:request'));
  });
)";

gboolean on_round_trip(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* answer = jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_figures(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  exit_status = 0;
  gtk_main_quit();
}

gboolean on_timeout(gpointer) {
  std::fprintf(stderr, "bare_round_trip: the page did not report within the time limit\n");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <measure.js> [calls] [warm-up calls]\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  const long calls = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
  const long warm_up = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 200;
  const bool through_relay = argc > 4 && std::string(argv[4]) == "relay";

  gchar* measure = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(argv[1], &measure, nullptr, &error)) {
    std::fprintf(stderr, "bare_round_trip: %s\n", error->message);
    g_error_free(error);
    return 2;
  }
  const std::string driver =
      std::string(measure) +
      "\nwindow.addEventListener('load', async () => {\n"
      "  const handlers = window.webkit.messageHandlers;\n"
      "  const call = window.benchThroughRelay || (() => handlers.bench.postMessage('{\"count\":1}'));\n"
      "  const figures = await medirIdasEVoltas(call, " +
      std::to_string(calls) + ", " + std::to_string(warm_up) +
      ");\n"
      "  handlers.figures.postMessage(JSON.stringify(figures));\n"
      "});\n";
  g_free(measure);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench",
                                                                         through_relay ? kRelayWorld : nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "figures");
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_round_trip), nullptr);
  g_signal_connect(content, "script-message-received::figures", G_CALLBACK(on_figures), nullptr);
  if (through_relay) {
    for (const auto& [source, world] : {std::pair{kRelay, kRelayWorld}, std::pair<const char*, const char*>{kRelayCaller, nullptr}}) {
      WebKitUserScript* part = world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                        world, nullptr, nullptr)
                                     : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                              nullptr);
      webkit_user_content_manager_add_script(content, part);
      webkit_user_script_unref(part);
    }
  }
  WebKitUserScript* script =
      webkit_user_script_new(driver.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_set_title(GTK_WINDOW(window), "bare round trip");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!DOCTYPE html><html><body>bench</body></html>",
                            "http://127.0.0.1/");
  g_timeout_add_seconds(120, on_timeout, nullptr);
  gtk_main();
  gtk_widget_destroy(window);
  return exit_status;
}
