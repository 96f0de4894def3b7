#include "core/popup_window.h"

#include <cstdio>
#include <cstdlib>

#include "core/title_change_hook.h"

namespace zelvo {
namespace {

constexpr std::string_view kPopupLabelPrefix = "popup-";
constexpr std::string_view kPopupFirstPage = "about:blank";
constexpr std::string_view kPopupTitle = "Zelvo";

// The blank first page is a constant; a parser that refused it would be a
// broken build, not a condition to recover from.
std::string blank_first_page() {
  auto blank = url::URL::parse(kPopupFirstPage);
  if (!blank) {
    std::fputs("about:blank é um endereço válido\n", stderr);
    std::abort();
  }
  return blank->href();
}

}  // namespace

PopupCounter& process_popup_counter() {
  static PopupCounter counter;
  return counter;
}

shell::WindowDescription describe_popup_window(uint64_t number, const shell::NewWindowRequest& request) {
  shell::WindowDescription window;
  window.label = std::string(kPopupLabelPrefix) + std::to_string(number);
  window.url = blank_first_page();
  window.title = std::string(kPopupTitle);
  // A popup's page may come from another site than the panel's and call
  // itself anything, "Zelvo" included: its title names the page's origin.
  window.title_names_origin = true;
  window.position = request.position;
  window.inner_size = request.size;
  window.configuration = request.configuration;
  window.on_title_change = make_title_change_hook();
  return window;
}

shell::WindowHandle open_popup_window(shell::App& app, const shell::NewWindowRequest& request,
                                      PopupCounter& counter) {
  auto created = app.create_window(describe_popup_window(counter.take(), request));
  if (!created) return nullptr;
  return *std::move(created);
}

}  // namespace zelvo
