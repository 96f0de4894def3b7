/*
 * Turns one navigation request into a verdict without acting on it. A request passes through
 * twice: before it goes out, where the target's class is weighed against who started it, and again
 * at the page response, where decide_page_response applies a stricter rule to documents other than
 * the window's own page. A foreign page that another document asks for in the panel therefore gets
 * Load at first, and Launch or Refuse once it proves to be filling the whole window.
 */
#include "core/navigation_decision.h"

#include "core/outside_app_schemes.h"

namespace zelvo {

namespace {

// A web page of the requesting window's own site.
bool is_own_site(const url::URL& target, RequestingWindow window, const Origins& origins) {
  // A blob URL can carry the origin of the site that made it, so the scheme is tested before the
  // origins are compared.
  if (!is_web_scheme(target.scheme())) return false;
  const url::Origin& own = window == RequestingWindow::Panel ? origins.panel_origin : origins.backoffice_origin;
  return target.origin().is_same_origin(own);
}

NavigationVerdict decide_page_response(const shell::NavigationRequest& request, RequestingWindow window,
                                       const Origins& origins) {
  if (request.initiator == shell::Initiator::Page) return NavigationVerdict::Load;
  const url::URL& target = request.target;
  if (is_own_site(target, window, origins)) return NavigationVerdict::Load;
  // Off the web, about, blob and data targets classify as Stay and load; a mailto target is
  // Outside and is refused here.
  if (!is_web_scheme(target.scheme()))
    return classify(target, window, RequestKind::Navigation, origins) == TargetClass::Stay ? NavigationVerdict::Load
                                                                                           : NavigationVerdict::Refuse;
  // The application's other site is not foreign, so even a click on it ends in Refuse below.
  if (is_foreign_site(target, origins) && request.activation == shell::Activation::User)
    return NavigationVerdict::Launch;
  return NavigationVerdict::Refuse;
}

}  // namespace

bool is_foreign_site(const url::URL& target, const Origins& origins) {
  if (!is_web_scheme(target.scheme())) return false;
  const url::Origin origin = target.origin();
  return !origin.is_same_origin(origins.panel_origin) && !origin.is_same_origin(origins.backoffice_origin);
}

NavigationVerdict decide_navigation(const shell::NavigationRequest& request, RequestingWindow window,
                                    const Origins& origins) {
  if (request.stage == shell::NavigationStage::PageResponse) return decide_page_response(request, window, origins);
  const bool by_page = request.initiator == shell::Initiator::Page;
  const bool by_user = request.activation == shell::Activation::User;
  switch (classify(request.target, window, RequestKind::Navigation, origins)) {
    case TargetClass::Stay:
      return NavigationVerdict::Load;
    case TargetClass::BackOffice:
    case TargetClass::Panel:
      // classify names only the other window here, as a window's own site is Stay.
      return by_page ? NavigationVerdict::Switch : NavigationVerdict::Refuse;
    case TargetClass::Outside:
      if (by_page) return NavigationVerdict::Launch;
      // A foreign page (the back-office sends them to the browser) loads in
      // the frame that asked; an outside-app scheme needs the user's click.
      if (is_web_scheme(request.target.scheme())) return NavigationVerdict::Load;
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
