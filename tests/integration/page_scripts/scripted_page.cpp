#include "scripted_page.h"

#include <optional>

#include "core/builtin_config.h"
#include "core/script_filling.h"
#include "fake_shell_script.h"

namespace zelvo::testing {

url::Origin origin_of(std::string_view address) {
  std::optional<url::URL> parsed = url::URL::parse(address);
  return parsed ? parsed->origin() : url::Origin();
}

std::vector<UserScript> panel_window_scripts(const nlohmann::json& answers, std::string_view panel,
                                             std::string_view backoffice) {
  // The bridge stand-in goes into every frame, as the real shell's bridge
  // does, so that only the app's own scripts decide what a frame gets.
  return {
      {fake_shell_script(answers), Frames::All},
      {fill_panel_bridge_script(origin_of(panel), origin_of(backoffice), build_builtin_config()->version),
       Frames::TopOnly},
      {fill_titlebar_script(origin_of(panel)), Frames::TopOnly},
  };
}

std::vector<UserScript> backoffice_window_scripts(std::string_view backoffice) {
  return {
      {fake_shell_script(), Frames::All},
      {fill_titlebar_script(origin_of(backoffice)), Frames::TopOnly},
  };
}

EnginePage& shared_page() {
  // Never destroyed: tearing a web view down after main returns races the
  // engine's own shutdown, and the process ends right after the tests anyway.
  static EnginePage* page = new EnginePage();
  return *page;
}

}  // namespace zelvo::testing
