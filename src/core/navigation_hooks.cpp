/*
 * Carries out the verdicts of decide_navigation for navigations, and the bare target class for new
 * windows. Both hooks pass what leaves the window to send_elsewhere and then refuse it to the
 * engine, so a URL is never both loaded here and opened elsewhere. Each hook keeps its own copy of
 * the origins.
 */
#include "core/navigation_hooks.h"

#include <string>
#include <utility>

#include "core/backoffice_window.h"
#include "core/navigation_decision.h"
#include "core/window_labels.h"
#include "core/window_routines.h"

namespace zelvo {
namespace {

std::string_view label_of(RequestingWindow window) {
  return window == RequestingWindow::Panel ? kPanelWindowLabel : kBackofficeWindowLabel;
}

}  // namespace

// The spawned tasks copy what they need, since the references may be gone when they run; the
// application is held by reference and must outlive them.
void send_elsewhere(shell::App& app, const Origins& origins, TargetClass target_class, const url::URL& target,
                    RequestingWindow from) {
  switch (target_class) {
    case TargetClass::BackOffice:
      app.spawn([&app, origins, target] { open_backoffice(app, origins, target); });
      return;
    case TargetClass::Panel:
      app.spawn([&app, target, panel_url = origins.panel_url] { open_panel_at(app, target, panel_url); });
      return;
    case TargetClass::Outside:
      // The opener answers later; a failure is dropped.
      app.url_opener().open(target.href(), label_of(from), nullptr);
      return;
    case TargetClass::Stay:
    case TargetClass::Refuse:
      return;
  }
}

shell::NavigationHook make_navigation_hook(shell::App& app, const Origins& origins, RequestingWindow window) {
  return [&app, origins, window](const shell::NavigationRequest& request) {
    switch (decide_navigation(request, window, origins)) {
      case NavigationVerdict::Load:
        return true;
      case NavigationVerdict::Launch:
        // The class is given as Outside, not computed: a foreign page launched from the panel at
        // the response stage classifies as Stay, which send_elsewhere would ignore.
        send_elsewhere(app, origins, TargetClass::Outside, request.target, window);
        return false;
      case NavigationVerdict::Switch:
        // Switch does not say which window takes the URL, so the target is classified again; from
        // the panel this gives BackOffice.
        send_elsewhere(app, origins, classify(request.target, window, RequestKind::Navigation, origins),
                       request.target, window);
        return false;
      case NavigationVerdict::Refuse:
        return false;
    }
    return false;
  };
}

shell::NewWindowHook make_new_window_hook(shell::App& app, const Origins& origins, RequestingWindow window,
                                          PopupCounter& counter) {
  return [&app, origins, window, &counter](shell::NewWindowRequest request) -> shell::WindowHandle {
    const TargetClass target_class = classify(request.target, window, RequestKind::NewWindow, origins);
    if (target_class == TargetClass::Stay) return open_popup_window(app, request, counter);
    send_elsewhere(app, origins, target_class, request.target, window);
    return nullptr;
  };
}

}  // namespace zelvo
