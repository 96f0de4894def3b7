// Start-up cost of WebKit's web-process sandbox: time from spawning a
// process until its first page has finished loading, with the sandbox on and
// off. Runs alternate between the two modes so that drift of the machine
// affects both alike; medians and the difference are printed.
//
// Usage: sandbox_startup [runs]     (needs a display: run under xvfb-run)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kPage =
    "<!doctype html><title>bench</title><style>body{font:16px sans-serif}</style>"
    "<h1>Sandbox start-up</h1><p>A small page with some text.</p>";

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) gtk_main_quit();
}

// The child: one window, one view, one page, then exit.
int load_once(bool sandbox) {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, sandbox ? TRUE : FALSE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://127.0.0.1/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

double spawn_and_time(const char* self, bool sandbox) {
  const char* mode = sandbox ? "--child=on" : "--child=off";
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
  const auto start = std::chrono::steady_clock::now();
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr, &status, &error)) {
    std::fprintf(stderr, "cannot spawn: %s\n", error->message);
    g_error_free(error);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0) return load_once(std::strcmp(argv[1], "--child=on") == 0);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> on;
  std::vector<double> off;
  for (int i = 0; i < runs; ++i) {
    // Alternate which mode goes first.
    const bool first_on = i % 2 == 0;
    (first_on ? on : off).push_back(spawn_and_time(argv[0], first_on));
    (first_on ? off : on).push_back(spawn_and_time(argv[0], !first_on));
  }
  std::printf("process start to first load finished, %d runs each (median, ms)\n", runs);
  std::printf("sandbox on:  %8.1f\n", median(on));
  std::printf("sandbox off: %8.1f\n", median(off));
  std::printf("difference:  %8.1f\n", median(on) - median(off));
  return 0;
}
