#include "shell/gtk/page/load_recovery.h"

#include <chrono>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/page/web_view_hooks.h"
#include "shell/gtk/window/web_window.h"
#include "shell/window/title_strip.h"
#include "shell_scripts.h"

namespace zelvo::shell::gtk {

namespace {

// Where the failure of a main-frame load comes from, from the engine's error.
// Only what the network reports counts, and the shell's own stop of a silent
// load (`stalled`).
LoadFailure classify(const GError* error, bool stalled) {
  if (!error) return LoadFailure::Other;
  // The shell, the user or a newer load stopped it.
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
    return stalled ? LoadFailure::Stalled : LoadFailure::Cancelled;
  // GIO's own cancel is the engine giving up on a connection that never came
  // (10 s after the shell's own loads): the server is unreachable.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return LoadFailure::Network;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) return LoadFailure::Policy;
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code == WEBKIT_NETWORK_ERROR_FAILED || error->code == WEBKIT_NETWORK_ERROR_TRANSPORT
               ? LoadFailure::Network
               : LoadFailure::Other;
  // Refused, reset, dropped, timed out, no route; unknown names; TLS.
  if (error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR ||
      error->domain == g_quark_from_static_string("soup-session-error-quark"))
    return LoadFailure::Network;
  return LoadFailure::Other;
}

std::chrono::milliseconds in_ms(std::chrono::seconds seconds) { return seconds; }

}  // namespace

LoadRecovery::LoadRecovery(WebWindow& window, WebKitWebView* view, WebViewHooks& hooks)
    : window_(window), view_(view), hooks_(hooks) {
  auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
    connections_.emplace_back(instance, signal, callback, this);
  };
  connect(view, "load-changed", G_CALLBACK(&LoadRecovery::on_load_changed));
  connect(view, "load-failed", G_CALLBACK(&LoadRecovery::on_load_failed));
  connect(view, "web-process-terminated", G_CALLBACK(&LoadRecovery::on_terminated));
  connect(view, "map", G_CALLBACK(&LoadRecovery::on_map));
  connect(view, "notify::estimated-load-progress", G_CALLBACK(&LoadRecovery::on_progress));
  connect(view, "button-press-event", G_CALLBACK(&LoadRecovery::on_button_press));
  connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(&LoadRecovery::on_network_changed));

  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
  if (parent && GTK_IS_OVERLAY(parent)) {
    progress_ = gtk_progress_bar_new();
    gtk_widget_set_name(progress_, "zelvo-load-progress");
    gtk_widget_set_valign(progress_, GTK_ALIGN_START);
    gtk_widget_set_halign(progress_, GTK_ALIGN_FILL);
    gtk_widget_set_no_show_all(progress_, TRUE);
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(),
                                    "#zelvo-load-progress, #zelvo-load-progress trough {"
                                    " min-height: 3px; padding: 0; border: none; background: transparent; }"
                                    "#zelvo-load-progress progress {"
                                    " min-height: 3px; border: none; border-radius: 0; background: #1f6feb; }",
                                    -1, nullptr);
    // On the screen, so that the bar's trough and progress nodes take it too;
    // the selectors name only this bar.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(progress_), GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_overlay_add_overlay(GTK_OVERLAY(parent), progress_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(parent), progress_, TRUE);
  }
}

LoadRecovery::~LoadRecovery() {
  connections_.clear();
  if (progress_) gtk_widget_destroy(progress_);
}

void LoadRecovery::show_error_page(const std::string& address, ErrorPageCause cause,
                                   const std::string& technical, bool post) {
  const bool retries = retries_by_itself(post);
  if (retries) ++failures_;
  const auto delay = retries ? retry_delay(failures_) : std::chrono::seconds(0);
  failed_address_ = address;
  error_post_ = post;
  error_pending_ = true;
  stall_timer_.cancel();
  const ErrorPageSubject subject{cause, address, technical, post, window_.description().site,
                                 static_cast<int>(delay.count())};
  const std::string page = fill_error_page(scripts::load_error_page, error_page_text(subject));
  // Shown in place of the failed address: the history keeps one entry for
  // it, and a reload asks for the address again (as a GET).
  hooks_.shell_loads(address);
  webkit_web_view_load_alternate_html(view_, page.c_str(), address.c_str(), nullptr);
  if (retries)
    retry_timer_.start(in_ms(delay), [this] { retry(); });
  else
    retry_timer_.cancel();
}

void LoadRecovery::retry() {
  retry_timer_.cancel();
  if ((!showing_error_ && !error_pending_) || error_post_) return;
  // Reloading the error page asks for the address it stands for.
  hooks_.shell_loads(failed_address_);
  webkit_web_view_reload(view_);
}

void LoadRecovery::reload_page() {
  const char* current = webkit_web_view_get_uri(view_);
  if (current) hooks_.shell_loads(current);
  webkit_web_view_reload(view_);
}

void LoadRecovery::watch_for_stall(std::chrono::milliseconds wait) {
  stall_timer_.start(wait, [this] { check_stall(); });
}

void LoadRecovery::check_stall() {
  if (!webkit_web_view_is_loading(view_)) return;
  const auto silent = RecoveryClock::now() - last_received_;
  if (silent < kLoadStallLimit) {
    watch_for_stall(std::chrono::duration_cast<std::chrono::milliseconds>(kLoadStallLimit - silent) +
                    std::chrono::milliseconds(1));
    return;
  }
  const auto load = hooks_.main_load_under_way();
  if (!watched_for_stall(load && load->post, responded_)) {
    // A form's server is still working on the answer: ask again later.
    watch_for_stall(kLoadStallLimit);
    return;
  }
  // The stop ends the load with a cancel, which the flag turns into a stall.
  stalled_ = true;
  webkit_web_view_stop_loading(view_);
}

void LoadRecovery::show_progress() {
  if (!progress_) return;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), webkit_web_view_get_estimated_load_progress(view_));
  gtk_widget_show(progress_);
}

void LoadRecovery::hide_progress() {
  progress_timer_.cancel();
  if (progress_) gtk_widget_hide(progress_);
}

void LoadRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (self->error_pending_) return;
      self->stalled_ = false;
      self->responded_ = false;
      self->last_received_ = RecoveryClock::now();
      self->watch_for_stall(kLoadStallLimit);
      self->progress_timer_.start(std::chrono::seconds(1), [self] { self->show_progress(); });
      return;
    case WEBKIT_LOAD_REDIRECTED:
      self->last_received_ = RecoveryClock::now();
      return;
    case WEBKIT_LOAD_COMMITTED:
      self->responded_ = true;
      self->last_received_ = RecoveryClock::now();
      self->showing_error_ = self->error_pending_;
      self->error_pending_ = false;
      if (!self->showing_error_) self->retry_timer_.cancel();
      return;
    case WEBKIT_LOAD_FINISHED:
      self->stall_timer_.cancel();
      self->hide_progress();
      if (!self->showing_error_ && !self->error_pending_ && !self->stalled_) self->failures_ = 0;
      return;
  }
}

gboolean LoadRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  self->stall_timer_.cancel();
  const LoadFailure failure = classify(error, self->stalled_);
  self->stalled_ = false;
  // A load the window never took as its own (refused, or started by a frame
  // or another origin): nothing stands in for it, the page stays.
  const auto load = self->hooks_.main_load(uri);
  if (!load || !load->own) return TRUE;
  if (!gets_error_page(failure) || !uri) return FALSE;
  const ErrorPageCause cause = failure == LoadFailure::Stalled ? ErrorPageCause::Stalled : ErrorPageCause::Unreachable;
  const std::string technical =
      failure == LoadFailure::Stalled ? std::string() : std::string(error && error->message ? error->message : "");
  self->show_error_page(uri, cause, technical, load->post);
  return TRUE;
}

void LoadRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  // An end the application asked for is not a crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  self->stall_timer_.cancel();
  self->hide_progress();
  const char* current = webkit_web_view_get_uri(view);
  const std::string address = self->showing_error_ && !self->failed_address_.empty()
                                  ? self->failed_address_
                                  : std::string(current ? current : "");
  // Reloading a form's answer would send the form again.
  const bool post = self->showing_error_ ? self->error_post_ : self->hooks_.shows_post_result();
  const bool looping = self->crashes_.crashed(RecoveryClock::now()) == CrashAnswer::ShowErrorPage;
  if (looping || post) {
    self->reload_when_shown_ = false;
    if (address.empty()) return;
    std::string technical = "O processo da página terminou.";
    if (looping)
      technical = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                      ? "O processo da página excedeu o limite de memória várias vezes."
                      : "O processo da página terminou várias vezes seguidas.";
    self->show_error_page(address, ErrorPageCause::Crashed, technical, post);
    return;
  }
  if (gtk_widget_get_mapped(GTK_WIDGET(view))) {
    self->reload_page();
  } else {
    self->reload_when_shown_ = true;
  }
}

void LoadRecovery::on_map(GtkWidget*, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  if (!self->reload_when_shown_) return;
  self->reload_when_shown_ = false;
  self->reload_page();
}

void LoadRecovery::on_progress(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  // The engine tells of every piece of the answer that arrives, one byte
  // included: the connection is alive.
  self->last_received_ = RecoveryClock::now();
  if (self->progress_ && gtk_widget_get_visible(self->progress_))
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(self->progress_),
                                  webkit_web_view_get_estimated_load_progress(self->view_));
}

void LoadRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  if (available && self->showing_error_ && !self->error_post_) self->retry();
}

gboolean LoadRecovery::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  // Only the error page's title strip is handled here; the site's own strip
  // asks through its commands.
  if (!self->showing_error_ || event->button != GDK_BUTTON_PRIMARY || event->y >= kTitleStripHeight) return FALSE;
  GtkWindow* native = self->window_.gtk_window();
  if (!native) return FALSE;
  if (event->type == GDK_2BUTTON_PRESS) {
    self->window_.toggle_maximize();
  } else if (event->type == GDK_BUTTON_PRESS) {
    gtk_window_begin_move_drag(native, static_cast<int>(event->button), static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  }
  return TRUE;
}

}  // namespace zelvo::shell::gtk
