/*
 * Shows downloads as a stack of cards over the window's lower right corner, newest on top, and
 * takes finished ones away by itself. add() builds a card and starts the refresh timer, which
 * polls the progress of running entries and, once a finished one has had its time, starts a second
 * timer that fades it out and removes it. finish() and fail() change what the same card shows and
 * does. The widgets belong to the GTK tree and the entries hold only raw pointers to them, so
 * stop() must cut timers and signals before either side goes away.
 */
#include "shell/window/title_strip.h"
#include "shell/gtk/downloads/download_overlay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/downloads/download_progress.h"
#include "shell/gtk/window/screen_css.h"

namespace zelvo::shell::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// Opacity falls from 1.0 by 0.1 every 40 ms, so a fade takes some 0.4 s.
constexpr std::chrono::milliseconds kFadeStepInterval{40};
constexpr double kFadeStep = 0.1;
// After the pointer leaves a finished entry, it stays at least this long.
constexpr std::chrono::milliseconds kStayAfterHover{3'000};

// Every colour is the theme's, with a fixed light colour first for themes
// that do not name theirs: a declaration with an unknown colour is dropped
// and the one before it stays.
constexpr const char* kCss = R"css(
.zelvo-downloads, .zelvo-downloads viewport {
  background: none;
  border: none;
  box-shadow: none;
}
.zelvo-download {
  background-color: #f6f5f4;
  background-color: @theme_bg_color;
  color: #2e3436;
  color: @theme_fg_color;
  border: 1px solid rgba(0, 0, 0, 0.18);
  border: 1px solid alpha(@theme_fg_color, 0.18);
  border-radius: 8px;
  padding: 10px 12px;
  margin: 4px 6px 6px 6px;
  box-shadow: 0 2px 6px rgba(0, 0, 0, 0.3);
}
.zelvo-download-name { font-weight: bold; }
.zelvo-download-status { opacity: 0.75; font-size: smaller; }
.zelvo-download-notice { font-size: smaller; }
.zelvo-download progressbar trough, .zelvo-download progressbar progress { min-height: 4px; }
)css";

void install_css_once() {
  static bool installed = false;
  install_screen_css_once(installed, kCss);
}

void add_class(GtkWidget* widget, const char* name) {
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

void set_accessible_name(GtkWidget* widget, const std::string& name) {
  if (AtkObject* accessible = gtk_widget_get_accessible(widget)) atk_object_set_name(accessible, name.c_str());
}

GtkWidget* text_label(const char* style_class) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  add_class(label, style_class);
  return label;
}

}  // namespace

// One download's card. The map owns it through a unique_ptr, so its address holds still and can
// serve as signal data; the widget pointers own nothing and are good until `frame` is destroyed.
struct DownloadOverlay::Entry {
  DownloadOverlay* owner = nullptr;
  EntryId id = 0;
  GtkWidget* frame = nullptr;  // the event box that the list holds
  GtkWidget* name = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* bar = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* notice = nullptr;
  GtkWidget* actions = nullptr;
  GtkWidget* open = nullptr;

  ProgressSource progress;
  std::function<void()> cancel_action;
  std::function<void()> open_action;
  std::function<void()> show_action;
  TransferRate rate;

  // Set by fail() as well as by finish(): it means that progress is no longer polled, not that the
  // file arrived.
  bool finished = false;
  bool failed = false;  // stays until dismissed
  bool hovered = false;
  bool fading = false;
  double opacity = 1.0;
  // The earliest time for the fade to start; it counts only once the entry is finished, and
  // finish() overwrites what a hover set before.
  Clock::time_point fade_at;
  std::vector<SignalConnection> connections;

  // Runs one of the entry's actions. The action may end the download, and
  // with it this entry, so nothing of the entry is used afterwards.
  static void run(const std::function<void()>& action) {
    if (!action) return;
    // fail() makes the cancel action call remove(), which destroys the entry and the std::function
    // inside it. Running a copy keeps the callable and its captures alive until it returns.
    auto copy = action;
    copy();
  }

  // The action is looked up at the click, so fail() can turn this button into a dismiss button by
  // replacing cancel_action, without a new connection.
  static void on_cancel(GtkButton*, gpointer self) { run(static_cast<Entry*>(self)->cancel_action); }
  static void on_open(GtkButton*, gpointer self) { run(static_cast<Entry*>(self)->open_action); }
  static void on_show(GtkButton*, gpointer self) { run(static_cast<Entry*>(self)->show_action); }

  // A pointer that arrives in the middle of a fade brings the card back to full opacity; `hovered`
  // then keeps refresh() from starting another fade.
  static gboolean on_enter(GtkWidget*, GdkEventCrossing*, gpointer self) {
    auto* entry = static_cast<Entry*>(self);
    entry->hovered = true;
    entry->fading = false;
    entry->opacity = 1.0;
    gtk_widget_set_opacity(entry->frame, 1.0);
    return FALSE;
  }

  static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer self) {
    // Moving onto a button inside the entry is not leaving it.
    if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    auto* entry = static_cast<Entry*>(self);
    entry->hovered = false;
    // This can only postpone the fade. A pointer leaving at 10 s moves a fade due at 12 s to 13 s,
    // while one due at 20 s stays there.
    entry->fade_at = std::max(entry->fade_at, Clock::now() + kStayAfterHover);
    return FALSE;
  }
};

DownloadOverlay::DownloadOverlay(GtkOverlay* overlay) : overlay_(overlay) {
  install_css_once();
  scroller_ = GObjectPtr<GtkWidget>::sink(gtk_scrolled_window_new(nullptr, nullptr));
  GtkScrolledWindow* scroller = GTK_SCROLLED_WINDOW(scroller_.get());
  gtk_scrolled_window_set_policy(scroller, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // Makes the scroller ask for the height of its whole list, which on_child_position then cuts to
  // the room there is. Without it the natural height would not grow with the entries.
  gtk_scrolled_window_set_propagate_natural_height(scroller, TRUE);
  gtk_scrolled_window_set_shadow_type(scroller, GTK_SHADOW_NONE);
  gtk_widget_set_name(scroller_.get(), "zelvo-downloads");
  add_class(scroller_.get(), "zelvo-downloads");
  set_accessible_name(scroller_.get(), "Downloads");
  // The window's first show_all must not reveal an empty list; the list
  // shows itself when it has entries.
  gtk_widget_set_no_show_all(scroller_.get(), TRUE);

  list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(list_, GTK_ALIGN_END);
  gtk_container_add(GTK_CONTAINER(scroller), list_);
  // The box cannot scroll by itself, so GTK has put a viewport between; show_all starts at that
  // child, since on the scroller itself no_show_all would make it do nothing.
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(scroller)));

  gtk_overlay_add_overlay(overlay_, scroller_.get());
  position_ = SignalConnection(overlay_, "get-child-position", G_CALLBACK(&DownloadOverlay::on_child_position), this);
  destroyed_ = SignalConnection(scroller_.get(), "destroy", G_CALLBACK(&DownloadOverlay::on_destroy), this);
}

DownloadOverlay::~DownloadOverlay() {
  // Disconnecting `destroyed_` first means that the removal below cannot call on_destroy on an
  // object half taken down.
  stop();
  // Still in the window unless the window went first.
  if (!gone_) {
    if (GtkWidget* parent = gtk_widget_get_parent(scroller_.get()))
      gtk_container_remove(GTK_CONTAINER(parent), scroller_.get());
  }
}

// Runs from the destructor and from on_destroy, so it may run twice. Clearing entries_ frees only
// the records; the cards stay with their container.
void DownloadOverlay::stop() {
  refresh_timer_.stop();
  fade_timer_.stop();
  position_.disconnect();
  destroyed_.disconnect();
  entries_.clear();
}

void DownloadOverlay::on_destroy(GtkWidget*, gpointer self) {
  // The window is being destroyed with everything in it: from now on the
  // widgets must not be touched.
  auto* overlay = static_cast<DownloadOverlay*>(self);
  // From here on add() returns 0 and, with entries_ empty, finish(), fail() and remove() find
  // nothing to touch.
  overlay->gone_ = true;
  overlay->stop();
}

DownloadOverlay::Entry* DownloadOverlay::find(EntryId id) {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.get();
}

DownloadOverlay::EntryId DownloadOverlay::add(const std::string& file_name, ProgressSource progress,
                                              std::function<void()> cancel) {
  if (gone_) return 0;
  auto entry = std::make_unique<Entry>();
  entry->owner = this;
  entry->id = next_id_++;
  entry->progress = std::move(progress);
  entry->cancel_action = std::move(cancel);

  entry->frame = gtk_event_box_new();
  // A box has no window of its own and gets no crossing events; the event box supplies an
  // input-only one, which draws nothing behind the card.
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(entry->frame), FALSE);
  gtk_widget_add_events(entry->frame, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  set_accessible_name(entry->frame, file_name);
  // Assistive technologies read each download as an item of the list.
  if (AtkObject* accessible = gtk_widget_get_accessible(entry->frame))
    atk_object_set_role(accessible, ATK_ROLE_LIST_ITEM);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  add_class(box, "zelvo-download");
  gtk_container_add(GTK_CONTAINER(entry->frame), box);

  GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  entry->name = text_label("zelvo-download-name");
  gtk_label_set_text(GTK_LABEL(entry->name), file_name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(entry->name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_hexpand(entry->name, TRUE);
  gtk_box_pack_start(GTK_BOX(top), entry->name, TRUE, TRUE, 0);
  entry->cancel = gtk_button_new_with_label("Cancelar");
  gtk_widget_set_can_focus(entry->cancel, FALSE);
  gtk_widget_set_valign(entry->cancel, GTK_ALIGN_CENTER);
  gtk_box_pack_end(GTK_BOX(top), entry->cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);

  entry->bar = gtk_progress_bar_new();
  // Kept out of the show_all below, because a bar makes sense only once a fraction is known;
  // refresh_entry() shows it. The notice and the actions are held back alike, until finish().
  gtk_widget_set_no_show_all(entry->bar, TRUE);
  gtk_box_pack_start(GTK_BOX(box), entry->bar, FALSE, FALSE, 0);

  entry->status = text_label("zelvo-download-status");
  gtk_label_set_line_wrap(GTK_LABEL(entry->status), TRUE);
  gtk_box_pack_start(GTK_BOX(box), entry->status, FALSE, FALSE, 0);

  entry->notice = text_label("zelvo-download-notice");
  gtk_label_set_line_wrap(GTK_LABEL(entry->notice), TRUE);
  gtk_widget_set_no_show_all(entry->notice, TRUE);
  gtk_box_pack_start(GTK_BOX(box), entry->notice, FALSE, FALSE, 0);

  entry->actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_no_show_all(entry->actions, TRUE);
  GtkWidget* open = gtk_button_new_with_label("Abrir");
  GtkWidget* show = gtk_button_new_with_label("Mostrar na pasta");
  entry->open = open;
  for (GtkWidget* button : {open, show}) {
    gtk_widget_set_can_focus(button, FALSE);
    gtk_box_pack_start(GTK_BOX(entry->actions), button, FALSE, FALSE, 0);
    // show_all passes over `actions` with all that is in it, so the buttons are shown one by one;
    // otherwise finish() would show the row without its folder button.
    gtk_widget_show(button);
  }
  gtk_box_pack_start(GTK_BOX(box), entry->actions, FALSE, FALSE, 0);

  Entry* raw = entry.get();
  entry->connections.emplace_back(entry->cancel, "clicked", G_CALLBACK(&Entry::on_cancel), raw);
  entry->connections.emplace_back(open, "clicked", G_CALLBACK(&Entry::on_open), raw);
  entry->connections.emplace_back(show, "clicked", G_CALLBACK(&Entry::on_show), raw);
  entry->connections.emplace_back(entry->frame, "enter-notify-event", G_CALLBACK(&Entry::on_enter), raw);
  entry->connections.emplace_back(entry->frame, "leave-notify-event", G_CALLBACK(&Entry::on_leave), raw);

  gtk_box_pack_start(GTK_BOX(list_), entry->frame, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(list_), entry->frame, 0);
  gtk_widget_show_all(entry->frame);

  const EntryId id = raw->id;
  entries_.emplace(id, std::move(entry));
  refresh_entry(*raw);
  update_visibility();
  start_refreshing();
  return id;
}

void DownloadOverlay::finish(EntryId id, Finished finished) {
  Entry* entry = find(id);
  if (!entry) return;
  entry->finished = true;
  entry->progress = nullptr;
  entry->cancel_action = nullptr;
  entry->open_action = std::move(finished.open);
  entry->show_action = std::move(finished.show_in_folder);
  entry->fade_at = Clock::now() + kFinishedLifetime;
  gtk_label_set_text(GTK_LABEL(entry->name), finished.file_name.c_str());
  set_accessible_name(entry->frame, finished.file_name);
  const std::string status = "Concluído — " + format_byte_amount(finished.size);
  gtk_label_set_text(GTK_LABEL(entry->status), status.c_str());
  gtk_widget_hide(entry->cancel);
  gtk_widget_hide(entry->bar);
  gtk_widget_set_visible(entry->open, entry->open_action != nullptr);
  if (!finished.notice.empty()) {
    gtk_label_set_text(GTK_LABEL(entry->notice), finished.notice.c_str());
    gtk_widget_show(entry->notice);
  }
  gtk_widget_show(entry->actions);
  // The refresh timer also decides when the fade begins, so it has to run past the end of the
  // transfer.
  start_refreshing();
}

void DownloadOverlay::fail(EntryId id, const std::string& status) {
  Entry* entry = find(id);
  if (!entry) return;
  // Finished, so nothing refreshes its status any more, and failed, so it
  // never fades: it goes when the user dismisses it.
  entry->finished = true;
  entry->failed = true;
  entry->progress = nullptr;
  gtk_label_set_text(GTK_LABEL(entry->status), status.c_str());
  gtk_widget_hide(entry->bar);
  gtk_widget_hide(entry->actions);
  // The button that cancelled the download now dismisses its entry.
  entry->cancel_action = [this, id] { remove(id); };
  gtk_button_set_label(GTK_BUTTON(entry->cancel), "Dispensar");
  gtk_widget_show(entry->cancel);
}

void DownloadOverlay::remove(EntryId id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  auto entry = std::move(found->second);
  entries_.erase(found);
  // The list holds the only reference: destroying the frame frees it. The
  // entry's connections go first, so that no handler sees a half-gone entry.
  entry->connections.clear();
  gtk_widget_destroy(entry->frame);
  update_visibility();
}

void DownloadOverlay::refresh_entry(Entry& entry) {
  if (entry.finished || !entry.progress) return;
  const Progress progress = entry.progress();
  entry.rate.add(Clock::now(), progress.received);
  std::string status = describe_received(progress.received, progress.total);
  if (auto fraction = progress_fraction(progress.received, progress.total)) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(entry.bar), *fraction);
    gtk_widget_show(entry.bar);
    // Using *total relies on progress_fraction() giving a value only for a known total. The rate
    // may still have no estimate, and then the amount stands alone.
    if (auto left = entry.rate.time_left(progress.received, *progress.total))
      status += " — " + describe_time_left(*left);
  } else {
    gtk_widget_hide(entry.bar);
  }
  gtk_label_set_text(GTK_LABEL(entry.status), status.c_str());
}

void DownloadOverlay::refresh() {
  const auto now = Clock::now();
  bool start_fading = false;
  for (auto& [id, entry] : entries_) {
    if (!entry->finished) {
      refresh_entry(*entry);
    } else if (!entry->failed && !entry->hovered && !entry->fading && now >= entry->fade_at) {
      // Only a mark: erasing here would invalidate the loop's iterator. fade() removes the entry
      // later.
      entry->fading = true;
      start_fading = true;
    }
  }
  // One timer serves all fading entries; an entry marked while it runs simply joins in.
  if (start_fading && !fade_timer_.running()) {
    fade_timer_.start(kFadeStepInterval, [this] {
      if (!fade()) fade_timer_.stop();
    });
  }
}

// Takes one fade step for every marked entry. False lets the timer stop, also when a hover has
// just rescued the last one.
bool DownloadOverlay::fade() {
  // Ids are collected and removed after the loop, because remove() erases from the map being
  // walked.
  std::vector<EntryId> gone;
  bool any_fading = false;
  for (auto& [id, entry] : entries_) {
    if (!entry->fading) continue;
    entry->opacity -= kFadeStep;
    if (entry->opacity <= 0.0) {
      gone.push_back(id);
    } else {
      gtk_widget_set_opacity(entry->frame, entry->opacity);
      any_fading = true;
    }
  }
  for (EntryId id : gone) remove(id);
  return any_fading;
}

// The timer ends itself on the first tick that finds nothing but failed entries, or none; add()
// and finish() call this to set it going again.
void DownloadOverlay::start_refreshing() {
  if (refresh_timer_.running()) return;
  refresh_timer_.start(kRefreshInterval, [this] {
    // A failed entry only waits to be dismissed: it needs no timer.
    const bool waiting = std::any_of(entries_.begin(), entries_.end(),
                                     [](const auto& entry) { return !entry.second->failed; });
    if (waiting)
      refresh();
    else
      refresh_timer_.stop();
  });
}

void DownloadOverlay::update_visibility() {
  if (entries_.empty())
    gtk_widget_hide(scroller_.get());
  else
    gtk_widget_show(scroller_.get());
}

gboolean DownloadOverlay::on_child_position(GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation,
                                            gpointer self) {
  auto* downloads = static_cast<DownloadOverlay*>(self);
  // FALSE leaves the overlay's other children to GTK's own placement.
  if (widget != downloads->scroller_.get()) return FALSE;
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay));
  // GTK wants a widget's preferred size asked before it is allocated.
  int min_width = 0;
  int natural_width = 0;
  gtk_widget_get_preferred_width(widget, &min_width, &natural_width);
  // In a window narrower than kWidth plus both margins the cards shrink; the lower bound of 1
  // keeps the size valid when even the margins do not fit.
  const int entry_width = std::max(1, std::min(kWidth, width - 2 * kMargin));
  int min_height = 0;
  int natural_height = 0;
  gtk_widget_get_preferred_height_for_width(widget, entry_width, &min_height, &natural_height);
  // Below the title strip and above the bottom margin; what does not fit
  // scrolls.
  const int room = std::max(1, height - kTitleStripHeight - 2 * kMargin);
  const int entry_height = std::max(1, std::min(natural_height, room));
  allocation->x = std::max(0, width - kMargin - entry_width);
  // With entry_height at most `room`, the bottom-aligned y is already at least height - kMargin -
  // (height - kTitleStripHeight - 2 * kMargin), which is kTitleStripHeight + kMargin. The max
  // matters only in a window too low for both, where the card overruns the bottom rather than the
  // title strip.
  allocation->y = std::max(kTitleStripHeight + kMargin, height - kMargin - entry_height);
  allocation->width = entry_width;
  allocation->height = entry_height;
  return TRUE;
}

}  // namespace zelvo::shell::gtk
