#include "core/navigation_policy.h"

#include "core/outside_app_schemes.h"

namespace zelvo {
namespace {

TargetClass classify_web(const url::URL& target, RequestingWindow window, RequestKind kind,
                         const Origins& origins) {
  const url::Origin origin = target.origin();
  const bool from_panel = window == RequestingWindow::Panel;
  // The back-office origin is tested first, so a deployment where both sites
  // share an origin behaves as the back-office.
  if (origin.is_same_origin(origins.backoffice_origin)) {
    return from_panel ? TargetClass::BackOffice : TargetClass::Stay;
  }
  if (origin.is_same_origin(origins.panel_origin)) {
    return from_panel ? TargetClass::Stay : TargetClass::Panel;
  }
  if (!from_panel) return TargetClass::Outside;
  // The panel keeps every foreign page that it navigates to in its own
  // window; only its new-window requests leave it, except for popup hosts.
  if (kind == RequestKind::Navigation) return TargetClass::Stay;
  if (target.has_host() && is_popup_host(target.hostname())) return TargetClass::Stay;
  return TargetClass::Outside;
}

bool is_in_window_scheme(std::string_view scheme, RequestKind kind) {
  if (scheme == "blob" || scheme == "about") return true;
  // A data URL may replace a page but never opens a window of its own.
  return scheme == "data" && kind == RequestKind::Navigation;
}

}  // namespace

bool is_popup_host(std::string_view host) {
  for (std::string_view popup_host : kPopupHosts) {
    if (host == popup_host) return true;
    if (host.size() > popup_host.size() && host.ends_with(popup_host) &&
        host[host.size() - popup_host.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

TargetClass classify(const url::URL& target, RequestingWindow window, RequestKind kind, const Origins& origins) {
  const std::string_view scheme = target.scheme();
  if (is_web_scheme(scheme)) return classify_web(target, window, kind, origins);
  if (is_in_window_scheme(scheme, kind)) return TargetClass::Stay;
  if (is_outside_app_scheme(scheme)) return TargetClass::Outside;
  return TargetClass::Refuse;
}

std::string_view to_string(TargetClass target_class) {
  switch (target_class) {
    case TargetClass::Stay:
      return "Stay";
    case TargetClass::BackOffice:
      return "BackOffice";
    case TargetClass::Panel:
      return "Panel";
    case TargetClass::Outside:
      return "Outside";
    case TargetClass::Refuse:
      return "Refuse";
  }
  return "?";
}

}  // namespace zelvo
