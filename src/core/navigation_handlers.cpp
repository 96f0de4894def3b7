/*
 * Acts on a target's class alone: Stay goes ahead where it was asked for, while any other class is
 * refused to the engine after send_elsewhere has passed the URL on or dropped it. The hooks copy
 * the origins and the window but hold references to the application and the popup counter, so both
 * must outlive them.
 */
#include "core/navigation_handlers.h"

#include <utility>

#include "core/backoffice_window.h"
#include "core/window_routines.h"

namespace zelvo {

void send_elsewhere(shell::App& app, const Origins& origins, TargetClass target_class, const url::URL& target) {
  switch (target_class) {
    case TargetClass::BackOffice:
      // The task owns copies of the origins and the target, because nothing here keeps the
      // caller's references alive until it runs.
      app.spawn([&app, origins, target] { open_backoffice(app, origins, target); });
      return;
    case TargetClass::Panel:
      app.spawn([&app, target, panel_url = origins.panel_url] { open_panel_at(app, target, panel_url); });
      return;
    case TargetClass::Outside:
      ignore_failure(app.url_opener().open(target.href()));
      return;
    case TargetClass::Stay:
    case TargetClass::Refuse:
      return;
  }
}

shell::NavigationHook make_navigation_hook(shell::App& app, const Origins& origins, RequestingWindow window) {
  return [&app, origins, window](const url::URL& target) {
    const TargetClass target_class = classify(target, window, RequestKind::Navigation, origins);
    if (target_class == TargetClass::Stay) return true;
    send_elsewhere(app, origins, target_class, target);
    return false;
  };
}

shell::NewWindowHook make_new_window_hook(shell::App& app, const Origins& origins, RequestingWindow window,
                                          PopupCounter& counter) {
  return [&app, origins, window, &counter](shell::NewWindowRequest request) -> shell::WindowHandle {
    const TargetClass target_class = classify(request.target, window, RequestKind::NewWindow, origins);
    // Only this path takes a popup number.
    if (target_class == TargetClass::Stay) return open_popup_window(app, request, counter);
    send_elsewhere(app, origins, target_class, request.target);
    return nullptr;
  };
}

}  // namespace zelvo
