#include "shell/gtk/desktop/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/desktop/color_scheme_watch.h"
#include "shell/gtk/window/display_session.h"
#include "shell/gtk/glib/handle.h"
#include "shell/desktop/symbolic_icon_svg.h"
#include "shell/desktop/tray_icon_style.h"

namespace zelvo::shell::gtk {
namespace {

Result<GObjectPtr<GdkPixbuf>> decode_png(std::string_view png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return make_error("the PNG decoder is not available");
  GErrorPtr error;
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(),
                                         error.out());
  // The loader must be closed in every case; closing reports truncated data.
  GErrorPtr close_error;
  bool closed = gdk_pixbuf_loader_close(loader.get(), close_error.out());
  if (!written) return make_error("cannot decode the tray icon: " + error.message());
  if (!closed) return make_error("cannot decode the tray icon: " + close_error.message());
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!image) return make_error("cannot decode the tray icon: the image is empty");
  return GObjectPtr<GdkPixbuf>::ref(image);
}

// The shape of a template image: the alpha of every pixel (opaque where the
// image has no alpha channel).
AlphaMask alpha_mask(const GObjectPtr<GdkPixbuf>& image) {
  AlphaMask mask;
  mask.width = gdk_pixbuf_get_width(image.get());
  mask.height = gdk_pixbuf_get_height(image.get());
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  const int channels = gdk_pixbuf_get_n_channels(image.get());
  const bool has_alpha = gdk_pixbuf_get_has_alpha(image.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(image.get());
  mask.alpha.reserve(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      mask.alpha.push_back(has_alpha ? pixels[y * stride + x * channels + 3] : 0xFF);
    }
  }
  return mask;
}

// The icon files written by this process, removed at exit. Main thread only.
std::vector<std::string>& written_icon_files() {
  static auto* files = new std::vector<std::string>();
  return *files;
}

void remember_icon_file(const std::string& file) {
  auto& files = written_icon_files();
  if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
}

// The indicator protocol passes icons by name and search folder, not as
// data, so the icon goes into one folder per user and tray in the user's
// runtime directory (private to the user, cleared at logout), under a name
// that is the same every run: a run that ends without clean-up leaves a file
// that the next run replaces. The file is replaced atomically (a temporary
// file renamed over it), so a panel never reads a half-written icon.
std::string icon_folder(const std::filesystem::path& runtime_folder, const std::string& id) {
  return (runtime_folder / (id + "-tray")).string();
}

Status write_icon(const std::string& folder, const std::string& file_name, std::string_view content) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return make_error("cannot create " + folder + ": " + g_strerror(errno));
  }
  const std::string file = folder + "/" + file_name;
  GErrorPtr error;
  if (!g_file_set_contents(file.c_str(), content.data(), static_cast<gssize>(content.size()), error.out())) {
    return make_error("cannot write the tray icon: " + error.message());
  }
  remember_icon_file(file);
  return {};
}

// Earlier versions named the icon after the process that wrote it, and a run
// that crashed left its file behind. Files of that form whose process has
// ended go; a running copy's file stays.
void remove_files_of_ended_runs(const std::string& folder, const std::string& id) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return;
  const std::string prefix = id + "-tray-";
  const std::string suffix = ".png";
  while (const gchar* entry = g_dir_read_name(dir)) {
    const std::string_view name(entry);
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) g_unlink((folder + "/" + std::string(name)).c_str());
  }
  g_dir_close(dir);
}

void remove_icon_file(const std::string& file) {
  g_unlink(file.c_str());
  auto& files = written_icon_files();
  files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

struct MenuActivation {
  shell::App* app;
  std::string id;
  std::function<void(shell::App&, const std::string&)> handler;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
  auto* activation = static_cast<MenuActivation*>(data);
  if (activation->handler) activation->handler(*activation->app, activation->id);
}

void free_activation(gpointer data, GClosure*) { delete static_cast<MenuActivation*>(data); }

// Without a StatusNotifier host on the bus, the indicator library falls back
// to an XEmbed status icon, which only an X11 system tray can show: on
// Wayland the status icon has no window, and the library's calls on it end
// in GTK criticals. Indicators of this subclass keep that fallback where an
// X11 system tray runs and go without it elsewhere, where it would only load
// the icon (and an SVG renderer) for nobody to see; a host that turns up
// later still gets the indicator.
AppIndicatorClass* indicator_parent_class = nullptr;

GtkStatusIcon* fallback_where_shown(AppIndicator* indicator) {
  if (!has_xembed_tray(gdk_display_get_default())) return nullptr;
  return indicator_parent_class->fallback ? indicator_parent_class->fallback(indicator) : nullptr;
}

GType indicator_type() {
  static const GType type = g_type_register_static_simple(
      APP_INDICATOR_TYPE, "ZelvoTrayIndicator", sizeof(AppIndicatorClass),
      +[](gpointer klass, gpointer) {
        indicator_parent_class = static_cast<AppIndicatorClass*>(g_type_class_peek_parent(klass));
        static_cast<AppIndicatorClass*>(klass)->fallback = fallback_where_shown;
      },
      sizeof(AppIndicator), nullptr, GTypeFlags(0));
  return type;
}

// What app_indicator_new does, for the subclass: the category goes by its nick.
GObjectPtr<AppIndicator> new_indicator(const std::string& id, const std::string& icon_name) {
  TypeClassPtr categories(static_cast<GTypeClass*>(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY)));
  GEnumValue* category =
      g_enum_get_value(G_ENUM_CLASS(categories.get()), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  GObjectPtr<AppIndicator> indicator(APP_INDICATOR(g_object_new(indicator_type(), "id", id.c_str(), "category",
                                                                category ? category->value_nick : nullptr,
                                                                "icon-name", icon_name.c_str(), nullptr)));
  return indicator;
}

// An indicator with what it needs to redraw its icon: the template's shape,
// the folder its files go to, and the watch of the desktop's colour scheme.
struct LiveIndicator {
  GObjectPtr<AppIndicator> indicator;
  std::string id;
  std::string title;
  std::string folder;
  AlphaMask shape;
  std::unique_ptr<ColorSchemeWatch> scheme;
};

// Indicators stay until the process ends. The list itself is never
// destroyed: tearing indicators down during static destruction would talk to
// a D-Bus connection that may already be gone.
std::vector<std::unique_ptr<LiveIndicator>>& live_indicators() {
  static auto* indicators = new std::vector<std::unique_ptr<LiveIndicator>>();
  return *indicators;
}

// Writes the template's icon in the shade and answers its name. The file of
// the other shade goes: the folder holds one icon per tray.
Result<std::string> write_template_icon(const LiveIndicator& live, TrayIconShade shade) {
  const std::string name = tray_icon_name(live.id, shade);
  Status written = write_icon(live.folder, name + ".svg", symbolic_icon_svg(live.shape, tray_icon_colour(shade)));
  if (!written) return written.error();
  remove_files_of_ended_runs(live.folder, live.id);
  const TrayIconShade other = shade == TrayIconShade::Light ? TrayIconShade::Dark : TrayIconShade::Light;
  remove_icon_file(live.folder + "/" + tray_icon_name(live.id, other) + ".svg");
  return name;
}

// A new shade: a new icon name, so that panels load the new file instead of
// the one they cached. When the file cannot be written the icon stays as it is.
void show_shade(LiveIndicator& live, TrayIconShade shade) {
  auto name = write_template_icon(live, shade);
  if (!name) return;
  app_indicator_set_icon_full(live.indicator.get(), name->c_str(), live.title.c_str());
}

}  // namespace

void remove_tray_icon_files() {
  auto files = std::exchange(written_icon_files(), {});
  for (const auto& file : files) {
    g_unlink(file.c_str());
    // Only an empty folder goes: another running copy may keep its icon there.
    g_rmdir(std::filesystem::path(file).parent_path().c_str());
  }
}

Status create_app_indicator(shell::App& app, shell::TrayDescription description, const TrayIconOptions& options) {
  auto decoded = decode_png(description.png);
  if (!decoded) return decoded.error();
  GObjectPtr<GdkPixbuf> image = std::move(decoded).value();

  auto live = std::make_unique<LiveIndicator>();
  live->id = description.id;
  live->title = description.tooltip;
  live->folder = icon_folder(options.runtime_folder, description.id);

  Result<std::string> icon_name = make_error("no icon");
  if (description.shape_only) {
    live->shape = alpha_mask(image);
    LiveIndicator* record = live.get();
    live->scheme = std::make_unique<ColorSchemeWatch>(options.session_bus,
                                                      [record](TrayIconShade shade) { show_shade(*record, shade); });
    icon_name = write_template_icon(*live, live->scheme->shade());
  } else {
    GCharPtr buffer;
    gsize size = 0;
    GErrorPtr error;
    if (!gdk_pixbuf_save_to_buffer(image.get(), buffer.out(), &size, "png", error.out(), nullptr)) {
      return make_error("cannot encode the tray icon: " + error.message());
    }
    const std::string name = description.id + "-tray";
    Status written = write_icon(live->folder, name + ".png", std::string_view(buffer.get(), size));
    icon_name = written ? Result<std::string>(name) : Result<std::string>(written.error());
  }
  // Without a writable runtime folder the panel gets the themed icon that
  // the application installs; the tray is still there.
  const bool from_folder = icon_name.ok();
  if (!from_folder) {
    if (options.fallback_icon_name.empty()) return icon_name.error();
    icon_name = options.fallback_icon_name;
  }

  GObjectPtr<AppIndicator> indicator = new_indicator(description.id, *icon_name);
  if (!indicator) return make_error("cannot create the tray icon");
  if (from_folder) app_indicator_set_icon_theme_path(indicator.get(), live->folder.c_str());
  app_indicator_set_title(indicator.get(), description.tooltip.c_str());

  auto menu = GObjectPtr<GtkWidget>::sink(gtk_menu_new());
  for (const auto& item : description.menu) {
    // Plain labels: an underscore in the text is shown, not taken as a mnemonic.
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activated),
                          new MenuActivation{&app, item.id, description.on_menu_event}, free_activation,
                          GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), widget);
  }
  gtk_widget_show_all(menu.get());
  app_indicator_set_menu(indicator.get(), GTK_MENU(menu.get()));
  app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_ACTIVE);

  live->indicator = std::move(indicator);
  live_indicators().push_back(std::move(live));
  return {};
}

}  // namespace zelvo::shell::gtk
