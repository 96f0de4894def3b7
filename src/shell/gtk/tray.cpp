#include "shell/gtk/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/display_session.h"
#include "shell/gtk/gobject_ptr.h"

namespace zelvo::shell::gtk {
namespace {

// The colour a template image's shape is painted in: a near-white that reads
// well on the dark panels of GNOME, Ubuntu, Cinnamon and most KDE themes.
constexpr guchar kTemplateForeground[3] = {0xF2, 0xF2, 0xF2};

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

// Keeps the alpha of every pixel and paints its colour in the foreground.
Result<GObjectPtr<GdkPixbuf>> recolour_template(const GObjectPtr<GdkPixbuf>& image) {
  GObjectPtr<GdkPixbuf> source = image;
  if (!gdk_pixbuf_get_has_alpha(source.get())) {
    source = GObjectPtr<GdkPixbuf>(gdk_pixbuf_add_alpha(source.get(), FALSE, 0, 0, 0));
  }
  GObjectPtr<GdkPixbuf> copy(gdk_pixbuf_copy(source.get()));
  if (!copy) return make_error("cannot copy the tray icon");
  const int width = gdk_pixbuf_get_width(copy.get());
  const int height = gdk_pixbuf_get_height(copy.get());
  const int stride = gdk_pixbuf_get_rowstride(copy.get());
  const int channels = gdk_pixbuf_get_n_channels(copy.get());
  guchar* pixels = gdk_pixbuf_get_pixels(copy.get());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* pixel = pixels + y * stride + x * channels;
      pixel[0] = kTemplateForeground[0];
      pixel[1] = kTemplateForeground[1];
      pixel[2] = kTemplateForeground[2];
    }
  }
  return copy;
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
// data, so the processed image goes into a folder of the user's runtime
// directory (private to the user, cleared at logout). The file is replaced
// atomically, so a panel never reads a half-written icon.
Result<std::string> write_icon(const GObjectPtr<GdkPixbuf>& image, const std::string& id,
                               const std::string& icon_name) {
  std::string folder = std::string(g_get_user_runtime_dir()) + "/" + id + "-tray";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return make_error("cannot create " + folder + ": " + g_strerror(errno));
  }
  GCharPtr buffer;
  gsize size = 0;
  GErrorPtr error;
  if (!gdk_pixbuf_save_to_buffer(image.get(), buffer.out(), &size, "png", error.out(), nullptr)) {
    return make_error("cannot encode the tray icon: " + error.message());
  }
  std::string file = folder + "/" + icon_name + ".png";
  if (!g_file_set_contents(file.c_str(), buffer.get(), static_cast<gssize>(size), error.out())) {
    return make_error("cannot write the tray icon: " + error.message());
  }
  remember_icon_file(file);
  return folder;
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
// to an XEmbed status icon, which only X11 can show: on Wayland the status
// icon has no window, and the library's calls on it end in GTK criticals.
// Indicators of this subclass keep that fallback on X11 and go without it
// elsewhere; a host that turns up later still gets the indicator.
AppIndicatorClass* indicator_parent_class = nullptr;

GtkStatusIcon* fallback_where_shown(AppIndicator* indicator) {
  if (is_wayland(gdk_display_get_default())) return nullptr;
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
  auto* categories = static_cast<GEnumClass*>(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
  GEnumValue* category = g_enum_get_value(categories, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  GObjectPtr<AppIndicator> indicator(APP_INDICATOR(g_object_new(indicator_type(), "id", id.c_str(), "category",
                                                                category ? category->value_nick : nullptr,
                                                                "icon-name", icon_name.c_str(), nullptr)));
  g_type_class_unref(categories);
  return indicator;
}

// Indicators stay until the process ends. The list itself is never
// destroyed: tearing indicators down during static destruction would talk to
// a D-Bus connection that may already be gone.
std::vector<GObjectPtr<AppIndicator>>& live_indicators() {
  static auto* indicators = new std::vector<GObjectPtr<AppIndicator>>();
  return *indicators;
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

Status create_app_indicator(shell::App& app, shell::TrayDescription description) {
  auto decoded = decode_png(description.png);
  if (!decoded) return decoded.error();
  GObjectPtr<GdkPixbuf> image = std::move(decoded).value();
  if (description.template_image) {
    auto recoloured = recolour_template(image);
    if (!recoloured) return recoloured.error();
    image = std::move(recoloured).value();
  }

  // A name of its own per process: panels cache icons by name, and an icon
  // from an earlier run with other artwork must not be shown instead.
  const std::string icon_name = description.id + "-tray-" + std::to_string(::getpid());
  auto folder = write_icon(image, description.id, icon_name);
  if (!folder) return folder.error();

  GObjectPtr<AppIndicator> indicator = new_indicator(description.id, icon_name);
  if (!indicator) return make_error("cannot create the tray icon");
  app_indicator_set_icon_theme_path(indicator.get(), folder->c_str());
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

  live_indicators().push_back(std::move(indicator));
  return {};
}

}  // namespace zelvo::shell::gtk
