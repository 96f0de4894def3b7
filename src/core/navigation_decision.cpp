#include "core/navigation_decision.h"

#include "core/outside_app_schemes.h"

namespace zelvo {

bool is_foreign_site(const url::URL& target, const Origins& origins) {
  if (!is_web_scheme(target.scheme())) return false;
  const url::Origin origin = target.origin();
  return !origin.is_same_origin(origins.panel_origin) && !origin.is_same_origin(origins.backoffice_origin);
}

NavigationVerdict decide_navigation(const shell::NavigationRequest& request, RequestingWindow window,
                                    const Origins& origins) {
  const bool by_user = request.activation == shell::Activation::User;
  if (request.stage == shell::NavigationStage::PageResponse) {
    if (request.initiator == shell::Initiator::Page || !is_foreign_site(request.target, origins)) {
      return NavigationVerdict::Load;
    }
    return by_user ? NavigationVerdict::Launch : NavigationVerdict::Refuse;
  }
  switch (classify(request.target, window, RequestKind::Navigation, origins)) {
    case TargetClass::Stay:
      return NavigationVerdict::Load;
    case TargetClass::BackOffice:
    case TargetClass::Panel:
      return NavigationVerdict::Switch;
    case TargetClass::Outside:
      return by_user ? NavigationVerdict::Launch : NavigationVerdict::Refuse;
    case TargetClass::Refuse:
      return NavigationVerdict::Refuse;
  }
  return NavigationVerdict::Refuse;
}

std::string_view to_string(NavigationVerdict verdict) {
  switch (verdict) {
    case NavigationVerdict::Load:
      return "Load";
    case NavigationVerdict::Launch:
      return "Launch";
    case NavigationVerdict::Switch:
      return "Switch";
    case NavigationVerdict::Refuse:
      return "Refuse";
  }
  return "?";
}

}  // namespace zelvo
