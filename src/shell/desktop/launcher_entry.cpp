/*
 * Turns a badge into launcher entry properties, and a desktop file id into the entry's URI and
 * object path.
 */
#include "shell/desktop/launcher_entry.h"

#include <variant>

#include "shell/desktop/bus_object_path.h"

namespace zelvo::shell {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

}  // namespace

LauncherEntryProperties launcher_entry_properties(const Badge& badge) {
  if (const auto* shown = std::get_if<BadgeCount>(&badge)) return {shown->count, true, false};
  if (std::holds_alternative<BadgeMark>(badge)) return {std::nullopt, false, true};
  return {};
}

std::string launcher_entry_app_uri(std::string_view desktop_file_id) {
  return "application://" + std::string(desktop_file_id);
}

std::string launcher_entry_object_path(std::string_view desktop_file_id) {
  // At most one suffix goes, so an id whose own last element is "desktop" keeps it.
  if (desktop_file_id.ends_with(kDesktopSuffix)) desktop_file_id.remove_suffix(kDesktopSuffix.size());
  std::string path = bus_object_path(desktop_file_id);
  // Appending to "/" would give "//launcher", which is not a valid object path.
  return path == "/" ? "/launcher" : path + "/launcher";
}

}  // namespace zelvo::shell
